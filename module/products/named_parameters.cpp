/*
 * Converts the host's named product parameters into two compact register files, one with the
 * options of each product and one with its sets. The class loads the parameter records that match
 * a list of definitions, sorts them and finds single ones; the calls must come in the order
 * AddParameter, Open, LoadAll, Close, Sort, FindParameter. MigrateNamedParameters drives this and
 * writes one record for each pair of product and warehouse. The presence of the options file marks
 * the work as done, so a failed run deletes that file.
 */
#include "module/products/named_parameters.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "hostapi/safefile.h"
#include "module/core/register_catalogue.h"
#include "module/core/messages.h"
#include "module/core/registers.h"
#include "module/inc/trace.h"

namespace mesora {

namespace {
constexpr int kParameterRegister = 227;
constexpr int kParameterTableFile = 433;

// The migration reads several entries of the table below by position (1, 2, 9 and 11), so entries
// must not be moved or inserted in front of those without changing the indexes there.
struct ParameterDef {
  const char* name;
  short type;
  uint16_t flag;  // for yes/no parameters
};
// Names as the host stores them (Mazovia).
const ParameterDef kParameters[] = {
    {"Drukarki"_mz, 12, 0},
    {"Dodatek"_mz, 11, 0},
    {"Dostępny"_mz, 11, 0},
    {"Bez opisu ogólnego"_mz, 8, 0x0010},
    {"Pytaj o cenę"_mz, 8, 0x0008},
    {"Wagowy"_mz, 8, 0x0004},
    {"Potwierdzenie wagi"_mz, 8, 0x0080},
    {"Zakaz zmiany ilosci"_mz, 8, 0x0020},
    {"Obowiązek dodatków"_mz, 8, 0x0040},
    {"Zestaw"_mz, 13, 0},
    {"Zestaw typu pizza"_mz, 8, 0x0100},
    {"Max ilość składników"_mz, 11, 0},
};

// Copies the first two bytes of the value instead of casting the pointer, because the byte array
// need not be aligned for a 16-bit read.
int16_t Value16(const HostParameterRecord* r) {
  int16_t v;
  std::memcpy(&v, r->value, 2);
  return v;
}

int ByteCompare(const char* a, const char* b) {
  const int c = std::strncmp(a, b, 41);
  return c < 0 ? -1 : c > 0;
}
}  // namespace

CTowaryParametryDodatkoweGastro::CTowaryParametryDodatkoweGastro() : table_(kParameterTableFile) {}

CTowaryParametryDodatkoweGastro::~CTowaryParametryDodatkoweGastro() = default;

// A negative warehouse stands for any warehouse, and the product number left at 0 for any product.
// Answers 1 and adds nothing when the list is full.
int CTowaryParametryDodatkoweGastro::AddParameter(short warehouse, const char* name, short type) {
  MESORA_TRACE(-2191);
  if (definitionCount_ >= kMaxDefinitions) return 1;
  HostParameterRecord& d = definitions_[definitionCount_++];
  d = HostParameterRecord{};
  d.warehouse = warehouse;
  d.type = type;
  HostCopyText(d.name, name, 40);
  return 0;
}

void CTowaryParametryDodatkoweGastro::Open() {
  MESORA_TRACE(-2192);
  // A table that does not open counts as empty, so LoadAll then reads nothing.
  if (table_.Open(&tableCount_) != 0) tableCount_ = 0;
}

void CTowaryParametryDodatkoweGastro::Close() { table_.Close(); }

// A record is kept as soon as one definition fits it. A definition with a name is judged by the
// name alone, and its type is not looked at; without a name the type decides, a negative one
// fitting any type.
bool CTowaryParametryDodatkoweGastro::Matches(const HostParameterRecord& r) const {
  for (int i = 0; i < definitionCount_; ++i) {
    const HostParameterRecord& d = definitions_[i];
    if (d.warehouse >= 0 && d.warehouse != r.warehouse) continue;
    if (d.productId != 0 && d.productId != r.productId) continue;
    if (d.name[0] ? HostCompareTexts(d.name, r.name) == 0 : (d.type < 0 || d.type == r.type)) return true;
  }
  return false;
}

void CTowaryParametryDodatkoweGastro::LoadAll() {
  MESORA_TRACE(-2193);
  RegisterDescriptor* d = HostGetRegisterDescriptor(kParameterRegister);
  if (!d) return;
  HostInitRegisterBuffer(d, 255);
  records_.Free();
  HostParameterRecord r;
  for (int32_t i = 0; i < tableCount_; ++i) {
    if (progress_) {
      HostProgressSetPosition(i);
      HostProgressUpdate();
    }
    // A failed read ends the loading, and the records gathered so far are kept.
    if (!table_.ReadRecord(i, d, &r)) break;
    // Ends the name by force before it is compared as text, since the stored field may be filled
    // to its last byte.
    r.name[sizeof r.name - 1] = 0;
    if (r.productId == 0) continue;
    // With no definitions at all, each record that has a product number is kept.
    if (definitionCount_ && !Matches(r)) continue;
    r.recordNumber = i;
    if (!records_.Append(r, 1000)) break;
  }
}

// Sorts by product, warehouse, type and name. Product and warehouse come first because the
// migration detects a new pair by comparing neighbouring records.
int CTowaryParametryDodatkoweGastro::CompareSort(const void* a, const void* b) {
  HostParameterRecord x, y;
  std::memcpy(&x, a, sizeof x);
  std::memcpy(&y, b, sizeof y);
  if (x.productId != y.productId) return x.productId < y.productId ? -1 : 1;
  if (x.warehouse != y.warehouse) return x.warehouse - y.warehouse;
  if (x.type != y.type) return x.type - y.type;
  return ByteCompare(x.name, y.name);
}

void CTowaryParametryDodatkoweGastro::Sort() {
  CSortSearchBase::Sort(records_.data(), Count(), sizeof(HostParameterRecord));
}

// The key fills the same four fields that CompareSort orders by, so the records must have been
// sorted. Answers null when none are loaded.
HostParameterRecord* CTowaryParametryDodatkoweGastro::FindParameter(short warehouse, int productId, const char* name,
                                                                    short type) {
  key_ = HostParameterRecord{};
  key_.productId = productId;
  key_.warehouse = warehouse;
  key_.type = type;
  HostCopyText(key_.name, name, 40);
  found_ = records_.empty() ? nullptr
                            : static_cast<HostParameterRecord*>(Search(&key_, records_.data(), Count(), sizeof key_));
  return found_;
}

namespace {

void Failed(bool progressOpen) {
  if (progressOpen) HostProgressEnd(0);
  ShowMessageBox("uwaga", "Nieudane przeformatowanie danych"_mz, 0x2001);
  // Without the options file the next call of the migration starts over instead of taking the work
  // as finished. This matters also when only the sets failed.
  HostDeleteRegisterFile(GASTRO_OPCJE_TOWAROW, nullptr, 0);
}

}  // namespace

// Answers 1 when the descriptors, the path or the options file cannot be had. The answer is 0 when
// the file already exists, when the work succeeded, and also after a failure that was reported by
// Failed.
int MigrateNamedParameters() {
  MESORA_TRACE(-2194);
  RegisterDescriptor* optionsDesc = ModuleDescriptor(1277);
  RegisterDescriptor* setsDesc = ModuleDescriptor(1278);
  if (!optionsDesc || !setsDesc) return 1;
  HostInitRegisterBuffer(optionsDesc, 106);
  RegisterDescriptor* ignored = nullptr;
  char optionsFile[300] = {}, setsFile[300] = {};
  if (!HostOpenRegister(GASTRO_OPCJE_TOWAROW, &ignored, optionsFile, 0) || !*optionsFile) return 1;
  std::error_code ec;
  if (std::filesystem::exists(optionsFile, ec)) return 0;

  // The host's progress display, over the parameter table's records.
  HostProgressBegin("Zmiana formatu"_mz, 0, 0);
  HostShowStatusText("Zmiana formatu"_mz);
  HostShowStatusText("wczytanie danych"_mz);
  auto params = std::make_unique<CTowaryParametryDodatkoweGastro>();
  for (const ParameterDef& p : kParameters) params->AddParameter(-1, p.name, p.type);
  params->Open();
  params->ShowProgress();
  params->LoadAll();
  params->Close();
  params->Sort();

  HostShowStatusText("zapis danych"_mz);
  SAFEFILE options;
  int32_t count = 0;
  OpenRegisterFile(&options, GASTRO_OPCJE_TOWAROW, optionsFile, optionsDesc, &count);
  if (!options.IsOpen()) {
    HostProgressEnd(0);
    return 1;
  }
  const HostParameterRecord* all = params->Records();
  const int n = params->Count();
  // True for the first record of each run with the same product and warehouse. Records 7/1, 7/1,
  // 7/2 give true, false, true, so the two loops below handle each pair once.
  auto newPair = [&](int i) {
    return i == 0 || all[i].productId != all[i - 1].productId || all[i].warehouse != all[i - 1].warehouse;
  };
  bool failed = false;
  int32_t written = 0;
  for (int i = 0; i < n && !failed; ++i) {
    if (!newPair(i)) continue;
    const short w = all[i].warehouse;
    const int id = all[i].productId;
    ProductOptionRecord o{};
    for (const ParameterDef& p : kParameters) {
      const HostParameterRecord* r = params->FindParameter(w, id, p.name, p.type);
      if (!r) continue;
      if (p.type == 12) o.printers = static_cast<uint16_t>(Value16(r));
      // Each yes/no parameter with a nonzero value adds its own bit: "Pytaj o cenę" and "Wagowy"
      // together give 0x0008 | 0x0004 = 0x000C.
      if (p.type == 8 && Value16(r)) o.flags |= p.flag;
    }
    // The three numeric parameters share type 11 and differ only by name, so they are fetched one
    // by one instead of in the loop above.
    if (const HostParameterRecord* r = params->FindParameter(w, id, kParameters[11].name, 11))
      o.maxComponents = Value16(r);
    if (const HostParameterRecord* r = params->FindParameter(w, id, kParameters[2].name, 11))
      o.availability = Value16(r);
    if (const HostParameterRecord* r = params->FindParameter(w, id, kParameters[1].name, 11)) o.type = Value16(r);
    o.warehouse = w;
    o.productId = static_cast<int16_t>(id);
    if (HostAppendFileRecord(options.Get(), optionsDesc, &o) <= 0)
      failed = true;
    else
      ++written;
  }
  // The number of records is known only now, so the header is written last. The file is closed
  // before Failed may delete it.
  HostWriteRegisterHeader(options.Get(), written);
  options.Close();
  if (failed) {
    Failed(true);
    return 0;
  }

  // Sets.
  if (!HostOpenRegister(GASTRO_ZESTAWY, &ignored, setsFile, 0) || !*setsFile) {
    Failed(true);
    return 0;
  }
  SAFEFILE sets;
  OpenRegisterFile(&sets, GASTRO_ZESTAWY, setsFile, setsDesc, &count);
  if (!sets.IsOpen()) {
    Failed(true);
    return 0;
  }
  // The header starts with a count of zero and gets the real one after the last record has been
  // appended.
  HostWriteRegisterHeader(sets.Get(), 0);
  written = 0;
  for (int i = 0; i < n && !failed; ++i) {
    if (!newPair(i)) continue;
    const HostParameterRecord* r = params->FindParameter(all[i].warehouse, all[i].productId, kParameters[9].name, 13);
    if (!r) continue;
    ProductSetRecord s{};
    s.warehouse = all[i].warehouse;
    s.productId = static_cast<int16_t>(all[i].productId);
    bool any = false;
    for (int e = 0; e < 20; ++e) {
      // Entries are 8 bytes long and start at byte 4 of the value: entry 3 has its product at byte
      // 28, its warehouse at 30 and its flags at 32. An entry without a product leaves its slot
      // zeroed, and later entries keep their positions.
      const uint8_t* entry = r->value + 4 + 8 * e;
      int16_t id, warehouse;
      uint16_t flags;
      std::memcpy(&id, entry, 2);
      std::memcpy(&warehouse, entry + 2, 2);
      std::memcpy(&flags, entry + 4, 2);
      if (id == 0) continue;
      s.slots[e].warehouse = warehouse;
      s.slots[e].productId = id;
      s.slots[e].flags = flags;
      s.slots[e].multiplier = 0;
      any = true;
    }
    // A set with no products in it gets no record.
    if (!any) continue;
    if (HostAppendFileRecord(sets.Get(), setsDesc, &s) <= 0)
      failed = true;
    else
      ++written;
  }
  HostWriteRegisterHeader(sets.Get(), written);
  sets.Close();
  if (failed) {
    Failed(true);
    return 0;
  }
  HostProgressEnd(0);
  return 0;
}

}  // namespace mesora
