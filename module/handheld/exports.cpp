// The catalogue and staff export files of a handheld's package.
#include "module/handheld/exports.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "hostapi/buttons.h"
#include "hostapi/host_slots.h"
#include "module/operators/kelner.h"
#include "module/buttons/table_button.h"
#include "module/texts/decimal_text.h"
#include "module/texts/windows_text.h"
#include "module/floor/stoliki.h"
#include "module/handheld/exchange_dir.h"
#include "module/inc/batch_crew.h"
#include "module/inc/group_bits.h"
#include "module/inc/trace.h"
#include "module/products/product_catalogue.h"

namespace mesora {
namespace {

constexpr int kSetComponentsMax = 100;

void BlankPercents(char* text, size_t size) {
  for (size_t i = 0; i < size && text[i]; ++i)
    if (text[i] == '%') text[i] = ' ';
}

// Opens the export file of the name pattern ("%02d_...") in the handheld's
// folder.
bool OpenExport(ExchangeFile& out, const char* directory, int handheld, const char* pattern) {
  char name[32];
  std::snprintf(name, sizeof name, pattern, handheld);
  return out.Open(HandheldFolderPath(directory, handheld), name);
}

inline int SetKey(int warehouse, int product) { return warehouse * 65536 + product; }

// One component of a set line (the head first when it is the set's first).
void PutComponent(FILE* f, const char* head, int* k, int key, uint16_t flags, int multiplier) {
  if (*k == 0 && head) std::fputs(head, f);
  std::fprintf(f, ";I%02d%d;O%02d%u;M%02d%d", *k, key, *k, unsigned(flags), *k, multiplier);
  ++*k;
}

bool InSlots(const ComponentSlot* slots, int16_t warehouse, int16_t product) {
  for (int i = 0; i < kSetComponentsMax; ++i)
    if (slots[i].warehouse == warehouse && slots[i].productId == product) return true;
  return false;
}

// Components of the special list, as WriteSetComponents, with the set's
// head written before the first one.
void SpecialComponents(FILE* f, const char* head, const ComponentSlot* slots, int group, CTowaryGastro* catalogue,
                       uint16_t flags, int multiplier, int* k) {
  for (int i = 0; i < catalogue->SpecialCount() && *k < kSetComponentsMax; ++i) {
    const ProductEntry* e = catalogue->SpecialEntryAt(i);
    if (!e || (group && e->group != group) || e->productId == 0 || InSlots(slots, e->warehouse, e->productId)) continue;
    PutComponent(f, head, k, SetKey(e->warehouse, e->productId), flags, multiplier);
  }
}

int WriteSets(const char* directory, int handheld, CTowaryGastro* catalogue) {
  MESORA_TRACE(-710501);
  ExchangeFile out;
  if (!OpenExport(out, directory, handheld, "%02d_ZESTAWY.TXT")) return 1;
  for (int s = 0; s < catalogue->SetCount(); ++s) {
    const ProductSetRecord& set = catalogue->SetRecords()[s];
    const ProductEntry* product = catalogue->FindInGroup(-1, set.productId, set.warehouse);
    const int free = product ? product->freeComponents : 0;
    const int group = product ? product->group : 0;
    char head[64];
    std::snprintf(head, sizeof head, "IDZ%d;SKL%d;ISB%d", SetKey(set.warehouse, set.productId), 0, free);
    // The line is made in memory first: it is written only with a component.
    char* buffer = nullptr;
    size_t size = 0;
    FILE* line = open_memstream(&buffer, &size);
    if (!line) return 1;
    int k = 0;
    for (int i = 0; i < kSetComponentsMax && k < kSetComponentsMax; ++i) {
      const ComponentSlot& slot = set.slots[i];
      if (slot.flags & kComponentAllAddOns) {
        SpecialComponents(line, head, set.slots, 0, catalogue, slot.flags, slot.multiplier, &k);
      } else if (slot.flags & kComponentSeveral) {
        SpecialComponents(line, head, set.slots, group, catalogue, slot.flags, slot.multiplier, &k);
      } else if (slot.productId != 0) {
        PutComponent(line, head, &k, SetKey(slot.warehouse, slot.productId), slot.flags, slot.multiplier);
      }
    }
    std::fclose(line);
    if (k > 0) {
      std::string text(buffer, size);
      text += '\n';
      out.PutLine(text.c_str(), false);
    }
    std::free(buffer);
  }
  return out.Finish() == 0 ? 0 : 1;
}

int WriteBarcodes(const char* directory, int handheld, CTowaryGastro* catalogue) {
  MESORA_TRACE(-710502);
  ExchangeFile out;
  if (!OpenExport(out, directory, handheld, "%02d_BARKODY.TXT")) return 1;
  CBarkody& codes = catalogue->Barcodes();
  for (int i = 0; i < codes.Count(); ++i) {
    const BarcodeRecord& b = codes.Records()[i];
    if (b.productId == 0) continue;
    char code[sizeof b.code + 1] = {};
    std::memcpy(code, b.code, sizeof b.code);
    char line[256];
    std::snprintf(line, sizeof line, "IDE%d;SYM%s;MAG%d;MNO%.3f;CEA%.2f;OPC%d\n", b.productId, code, b.warehouse,
                  b.multiplier / 1000.0, b.price / 10000.0, int(b.flags));
    out.PutLine(line, false);
  }
  return out.Finish() == 0 ? 0 : 1;
}

// Calls back with every operator the operators' register lists.
template <class Fn>
void ForEachOperator(CKelner& operators, Fn fn) {
  const int count = operators.LoadedCount();
  WaiterRecord w{};
  for (int i = 0; i < count; ++i) {
    if (operators.GetCurrentOperator(&w) != 0) break;
    fn(w);
    operators.NextOperator();
  }
}

}  // namespace

namespace {

// Whether BlankPercents would blank a '%' of the text.
bool HasPercent(const char* text, size_t size) { return std::memchr(text, '%', strnlen(text, size)) != nullptr; }

// "IDE%d;GRU%d;SYM%.16s;PLU%.16s;NAZ%.120s;JED%.5s;CEA%.2f;CEB%.2f;CEC%.2f;
// CED%.2f;CEE%.2f;VAT%d;MAG%d;TYP%d;DRU%d;FLA%d;NGR%d;TAN%d;TMA%d\n" as
// printf makes it into 1024 bytes, made in a buffer that holds the longest
// line (five amounts of over 300 digits each): its length up to 1023.
constexpr size_t kLineRoom = 4096;
size_t MakeProductLine(const ProductEntry* e, char (&line)[kLineRoom]) {
  char* at = line;
  auto tag = [&](const char* t, size_t n) {
    std::memcpy(at, t, n);
    at += n;
  };
  auto put = [&](const char (&t)[5], int value) {
    tag(t, 4);
    at = std::to_chars(at, at + 16, value).ptr;
  };
  auto price = [&](const char (&t)[5], double value) {
    tag(t, 4);
    at = PutFixed(at, at + 400, value, 2);
  };
  auto text = [&](const char (&t)[5], const char* value, size_t most) { tag(t, 4), tag(value, strnlen(value, most)); };
  tag("IDE", 3);
  at = std::to_chars(at, at + 16, int(e->productId)).ptr;
  put(";GRU", int(e->group));
  text(";SYM", e->symbol, 16);
  text(";PLU", e->code, 16);
  text(";NAZ", e->name, 120);
  text(";JED", e->unit, 5);
  price(";CEA", e->pricesB[0] / 10000.0);
  price(";CEB", e->pricesB[1] / 10000.0);
  price(";CEC", e->pricesB[2] / 10000.0);
  price(";CED", e->pricesB[3] / 10000.0);
  price(";CEE", e->pricesB[4] / 10000.0);
  put(";VAT", int(e->vat));
  put(";MAG", int(e->warehouse));
  put(";TYP", int(e->type));
  put(";DRU", int(e->printers));
  put(";FLA", int(e->flags));
  put(";NGR", int(e->nextGroup));
  put(";TAN", int(e->handheldTan));
  put(";TMA", int(e->handheldTma));
  *at++ = '\n';
  // Up to the line's first zero (the texts hold none), at most 1023 bytes.
  return std::min<size_t>(static_cast<size_t>(at - line), 1023);
}

// The entry's line appended to out in the Windows 1250 bytes the byte
// table gives; false (out as it was) where the host converts it whole.
bool AppendProductLine(const ProductEntry* e, std::string* out) {
  char line[kLineRoom];
  return AppendWindows1250Bytes(line, MakeProductLine(e, line), out);
}

// The product's line in the Windows 1250 bytes, in the thread's text kept
// between lines (valid until the thread's next line).
const std::string& HandheldProductLine(ProductEntry* e) {
  BlankPercents(e->symbol, sizeof e->symbol);
  BlankPercents(e->code, sizeof e->code);
  BlankPercents(e->name, sizeof e->name);
  BlankPercents(e->unit, sizeof e->unit);
  thread_local std::string kept;
  kept.clear();
  char line[kLineRoom];
  const size_t length = MakeProductLine(e, line);
  if (!AppendWindows1250Bytes(line, length, &kept)) kept = ToWindowsText(std::string(line, length).c_str());
  return kept;
}

// The bytes of the line a buffer of `size` takes: up to its first zero, at
// most size - 1.
size_t LineLength(const std::string& converted, int size) {
  return size > 0 ? std::min(std::strlen(converted.c_str()), static_cast<size_t>(size) - 1) : 0;
}

// The converted line appended to out from `start` as the products file
// takes it: the bytes a buffer of 1024 takes, its '\n' at the end written
// "\r\n".
void FinishFileLine(std::string* out, size_t start) {
  out->resize(start + std::min<size_t>(strnlen(out->data() + start, out->size() - start), 1023));
  if (out->size() > start && out->back() == '\n') {
    out->back() = '\r';
    out->push_back('\n');
  }
}

// Whether making the entry's line blanks a '%' of its texts.
bool BlanksPercents(const ProductEntry* e) {
  return HasPercent(e->symbol, sizeof e->symbol) || HasPercent(e->code, sizeof e->code) ||
         HasPercent(e->name, sizeof e->name) || HasPercent(e->unit, sizeof e->unit);
}

bool IsSetType(const ProductEntry* e) { return e->type == 5 || e->type == 6 || e->type == 18; }

// The products file's lines are made on up to this many threads, in runs
// of this many lines, the writing thread writing each run in order as soon
// as it is made.
constexpr unsigned kExportThreads = 4;
constexpr size_t kRunLines = 128;

// A run's bytes; the lines left to the writing thread are not among them,
// each noted at its place in the run.
struct LineRun {
  std::string bytes;
  std::vector<std::pair<size_t, size_t>> writerLines;  // offset in bytes, line
  std::exception_ptr failure;                          // why the run was not made
  std::atomic<bool> made{false};
};

}  // namespace

void WriteHandheldProductLine(char* out, int size, ProductEntry* e) {
  MESORA_TRACE(-710503);
  const std::string& converted = HandheldProductLine(e);
  if (size > 0) {
    const size_t n = LineLength(converted, size);
    std::memcpy(out, converted.data(), n);
    out[n] = 0;
  }
}

void WriteSetComponents(FILE* file, const ComponentSlot* slots, int group, CTowaryGastro* catalogue, uint16_t flags,
                        int multiplier, int* k) {
  MESORA_TRACE(-710504);
  if (file && slots && catalogue && k) SpecialComponents(file, nullptr, slots, group, catalogue, flags, multiplier, k);
}

int ExportProducts(const char* directory, int handheld, CTowaryGastro* catalogue) {
  MESORA_TRACE(-710505);
  if (!catalogue) return 1;
  ExchangeFile out;
  int result = 1;
  if (OpenExport(out, directory, handheld, "%02d_PRODUKTY.TXT")) {
    // The entries in the file's order: each group's in display order, as
    // EntryOfGroup gives them, then the add-on list.
    std::vector<ProductEntry*> entries;
    CGrupyTowaroweDlaGastro& groups = catalogue->Groups();
    std::vector<const ProductEntry*> inOrder;
    for (int g = 0; g < groups.Count(); ++g) {
      catalogue->GroupEntriesInOrder(groups.GroupAt(g), &inOrder);
      for (const ProductEntry* e : inOrder) entries.push_back(const_cast<ProductEntry*>(e));
    }
    for (int i = 0; i < catalogue->SpecialCount(); ++i)
      if (ProductEntry* e = catalogue->SpecialEntryAt(i)) entries.push_back(e);
    // Each line as WriteHandheldProductLine makes it into 1024 bytes. A
    // line is made on any thread where making it changes nothing; a set
    // (priced again from its components), a text with a '%' (blanked in
    // the entry) and a line the byte table cannot convert are left to the
    // writing thread, which makes them in the file's order, so each sees
    // the catalogue as when every line before it was made. It blanks a
    // '%' only once no other thread reads the entries.
    std::vector<LineRun> runs((entries.size() + kRunLines - 1) / kRunLines);
    std::atomic<size_t> taken{0}, madeRuns{0};
    auto makeRun = [&](size_t r) {
      LineRun& run = runs[r];
      try {
        run.bytes.reserve(kRunLines * 160);
        for (size_t i = r * kRunLines; i < std::min(entries.size(), (r + 1) * kRunLines); ++i) {
          const ProductEntry* e = entries[i];
          const size_t start = run.bytes.size();
          if (IsSetType(e) || BlanksPercents(e) || !AppendProductLine(e, &run.bytes))
            run.writerLines.emplace_back(start, i);
          else
            FinishFileLine(&run.bytes, start);
        }
      } catch (...) {
        run.failure = std::current_exception();
      }
      run.made.store(true, std::memory_order_release);
      madeRuns.fetch_add(1, std::memory_order_acq_rel);
    };
    // Runs taken in order until none is left.
    auto makeRuns = [&] {
      for (size_t r; (r = taken.fetch_add(1, std::memory_order_relaxed)) < runs.size();) makeRun(r);
    };
    // The writing thread makes the next run not taken yet while it waits.
    auto waitUntil = [&](auto&& ready) {
      while (!ready()) {
        const size_t r = taken.fetch_add(1, std::memory_order_relaxed);
        if (r < runs.size())
          makeRun(r);
        else
          std::this_thread::yield();
      }
    };
    auto writeRuns = [&] {
      for (LineRun& run : runs) {
        waitUntil([&] { return run.made.load(std::memory_order_acquire); });
        if (run.failure) std::rethrow_exception(run.failure);
        size_t from = 0;
        for (const auto& [at, i] : run.writerLines) {
          out.PutBytes(run.bytes.data() + from, at - from);
          from = at;
          ProductEntry* e = entries[i];
          if (BlanksPercents(e)) waitUntil([&] { return madeRuns.load(std::memory_order_acquire) == runs.size(); });
          if (IsSetType(e)) catalogue->UpdateSetPrices(e);
          const std::string& line = HandheldProductLine(e);
          out.PutText(line.data(), LineLength(line, 1024));
        }
        out.PutBytes(run.bytes.data() + from, run.bytes.size() - from);
      }
    };
    const unsigned threads = std::min<unsigned>(std::clamp(std::thread::hardware_concurrency(), 1u, kExportThreads),
                                                static_cast<unsigned>(std::max<size_t>(runs.size(), 1)));
    if (threads > 1) {
      // The byte table asked of the host here, before the threads use it.
      std::string none;
      AppendWindows1250Bytes("", 0, &none);
      // The calling thread takes the first part: it writes.
      BatchCrew crew(threads - 1);
      crew.Run(crew.Size(), [&](size_t part, size_t) { part == 0 ? writeRuns() : makeRuns(); });
    } else {
      writeRuns();
    }
    result = out.Finish() == 0 ? 0 : 1;
  }
  WriteBarcodes(directory, handheld, catalogue);
  WriteSets(directory, handheld, catalogue);
  return result;
}

int ExportGroups(const char* directory, int handheld, CTowaryGastro* catalogue) {
  MESORA_TRACE(-710506);
  if (!catalogue) return 1;
  ExchangeFile out;
  if (!OpenExport(out, directory, handheld, "%02d_GRUPY.TXT")) return 1;
  CGrupyTowaroweDlaGastro& groups = catalogue->Groups();
  int written = 0;
  for (int i = 0; i < kGroupCount && written < groups.Count(); ++i) {
    const int g = groups.GroupAt(i);
    if (!groups.IsOn(g) || catalogue->GroupCount(g) == 0) continue;
    char line[128];
    std::snprintf(line, sizeof line, "NRG%d;NAZ%s\n", g, groups.GroupName(g));
    out.PutLine(line, true);
    ++written;
  }
  return out.Finish() == 0 ? 0 : 1;
}

int ExportSupergroups(const char* directory, int handheld) {
  MESORA_TRACE(-710507);
  unsigned char sets[570] = {};
  HostReadWriteConfigRecord(-1, 278, sets, sizeof sets);
  ExchangeFile out;
  if (!OpenExport(out, directory, handheld, "%02d_NADGRUPY.TXT")) return 1;
  for (int s = 1; s <= 10; ++s) {
    char bits[kGroupCount] = {};
    UnpackGroupBits(bits, sets + (s - 1) * 57, kGroupCount);
    std::string text(kGroupCount, '0');
    for (int g = 0; g < kGroupCount; ++g)
      if (bits[g]) text[size_t(g)] = '1';
    if (text.find('0') == std::string::npos) continue;
    const std::string line = "NAD" + std::to_string(s) + ";GRP" + text + "\n";
    out.PutLine(line.c_str(), false);
  }
  return out.Finish() == 0 ? 0 : 1;
}

char* ScrambleHandheldPin(char* out, const char* pinText, const char* key) {
  MESORA_TRACE(-710508);
  char* p = out;
  for (size_t i = 0; pinText && pinText[i] && i < 300; ++i) {
    const unsigned char b = static_cast<unsigned char>(pinText[i]) ^ static_cast<unsigned char>(key[i % 5]);
    if (b == 0) break;
    std::snprintf(p, 3, "%02x", unsigned(b));
    p += 2;
  }
  *p = '\0';
  return out;
}

char* ScrambleHandheldPin(char* out, const char* pinText) { return ScrambleHandheldPin(out, pinText, kDefaultPinKey); }

int ExportOperators(const char* directory, int handheld) {
  MESORA_TRACE(-710509);
  ExchangeFile out;
  if (!OpenExport(out, directory, handheld, "%02d_OPERATORZY.TXT")) return 1;
  CKelner operators;
  ForEachOperator(operators, [&](const WaiterRecord& w) {
    if (w.type == 3 || w.type == 4) return;
    char pinText[16], pin[32 + 1];
    std::snprintf(pinText, sizeof pinText, "%d", w.handheldPin);
    ScrambleHandheldPin(pin, pinText);
    char line[256];
    std::snprintf(line, sizeof line, "NRO%d;NAZ%.40s;TYP%d;CEN%d;RAB%.3f;UPS%u;UPO%u;UPZ%u;UPR%u;ZAM%u;PIN%s\n",
                  w.number, w.name, w.type, int(w.allowedPrices), w.maxDiscount / 1000.0, unsigned(w.rights[1]),
                  unsigned(w.rights[2]), unsigned(w.rights[3]), unsigned(w.rights[5]), unsigned(w.rights[6]), pin);
    out.PutLine(line, true);
  });
  return out.Finish() == 0 ? 0 : 1;
}

namespace {

void PutTable(ExchangeFile& out, int operatorNumber, const TableRecord& t) {
  ControlPlace place{};
  OvStolikButton::PlaceFromRecord(&place, t.x, t.y, t.width, t.height, t.slot);
  char description[sizeof t.description + 1] = {};
  std::memcpy(description, t.description, sizeof t.description);
  char line[512];
  std::snprintf(line, sizeof line, "NRO%d;STO%d;SAL%d;WSX%d;WSY%d;SZE%d;WYS%d;WYG%d;MIE%d;IDS%d;OPI%s\n",
                operatorNumber, t.table, t.hall, place.x - 2, place.y - 4, place.w, place.h, t.appearance, t.seats,
                t.slot, description);
  out.PutLine(line, true);
}

}  // namespace

int ExportTables(const char* directory, int handheld) {
  MESORA_TRACE(-710510);
  ExchangeFile out;
  if (!OpenExport(out, directory, handheld, "%02d_STOLIKI.TXT")) return 1;
  CStoliki tables;
  CKelner operators;
  if (tables.Open(1) == 1) {
    for (int i = 0; tables.ReadRecord(i) == 0; ++i) {
      const TableRecord* t = tables.CurrentRecord();
      if (!t || t->hall == 0 || t->table == 0) continue;
      PutTable(out, 0, *t);
    }
    if (tables.LoadAll(0) >= 0) {
      ForEachOperator(operators, [&](const WaiterRecord& w) {
        tables.LoadOperatorTables(w.number);
        for (const TableRecord& t : tables.tables)
          if (t.number == 1) PutTable(out, w.number, t);
      });
    }
    tables.Close();
  }
  return out.Finish() == 0 ? 0 : 1;
}

}  // namespace mesora
