#include "module/core/opcje.h"

#include <strings.h>
#include <time.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/core/settings_store.h"
#include "module/core/shared_files.h"
#include "module/inc/trace.h"

namespace mesora {
namespace {

constexpr const char* kSection = "Gastro";
constexpr const char* kProgramKeys[7] = {"EnterProgram", "ExitProgram",   "BeforePrint",        "BillPrint",
                                         "AfterPrint",   "AfterQuantity", "BeforeRachunekPrint"};

bool Ok(int status) { return (status & 0xFFFF) == 0; }

// Copies a text into a fixed field, always terminated; a source field is
// read no further than its own size.
template <size_t N, size_t M>
void SetText(char (&field)[N], const char (&text)[M]) {
  const size_t n = std::min(strnlen(text, M), N - 1);
  std::memcpy(field, text, n);
  field[n] = 0;
}

void ReadRecord(int record, void* buffer, int size) { HostReadWriteConfigRecord(-1, record, buffer, size); }
bool WriteRecord(int record, const void* buffer, int size) {
  return HostReadWriteConfigRecord(1, record, const_cast<void*>(buffer), size) == size;
}

// A text of "0"/"1" characters read into flags: any character other than
// '0' switches the entry on; a short text leaves the rest off.
void FlagsFromText(const char* text, uint16_t* flags, int count) {
  const size_t n = std::strlen(text);
  for (int i = 0; i < count && static_cast<size_t>(i) < n; ++i) flags[i] = text[i] != '0' ? 1 : 0;
}
void TextFromFlags(const uint16_t* flags, int count, char* text) {
  for (int i = 0; i < count; ++i) text[i] = flags[i] == 1 ? '1' : '0';
  text[count] = 0;
}

// The fields record 183 and the options hold alike: read into the options
// on loading and written back on saving (the counters and the shift start
// are read only; see RecordToData).
struct SharedOptionField {
  size_t record;  // offset in GastroOptionsRecord
  size_t data;    // offset in OptionsData
  size_t size;
};
template <typename RecordField, typename DataField>
constexpr size_t SharedFieldSize() {
  static_assert(std::is_same_v<RecordField, DataField>, "a shared field has one type in both places");
  return sizeof(RecordField);
}
#define SHARED_FIELD(recordField, dataField)                                  \
  SharedOptionField{offsetof(GastroOptionsRecord, recordField), offsetof(OptionsData, dataField), \
                    SharedFieldSize<decltype(GastroOptionsRecord::recordField), decltype(OptionsData::dataField)>()}
constexpr SharedOptionField kSharedOptionFields[] = {
    SHARED_FIELD(maxOrderNumber, global.maxOrderNumber),
    SHARED_FIELD(numberingFlags, global.numberingFlags),
    SHARED_FIELD(restaurantOptions, global.restaurantOptions),
    SHARED_FIELD(fiscalErrorMode, global.fiscalErrorMode),
    SHARED_FIELD(modulePrinter, global.modulePrinter),
    SHARED_FIELD(handheldPrinter, global.handheldPrinter),
    SHARED_FIELD(setOptions, global.setOptions),
    SHARED_FIELD(auxSetPriceLevel, global.auxSetPriceLevel),
    SHARED_FIELD(zoneCommissionThreshold, global.zoneCommissionThreshold),
    SHARED_FIELD(deliveryCostThreshold, global.deliveryCostThreshold),
    SHARED_FIELD(deliveryOptions, global.deliveryOptions),
    SHARED_FIELD(keyCommands, global.keyCommands),
    SHARED_FIELD(disabledKeys, global.disabledKeys),
    SHARED_FIELD(deliveryProduct, deliveryProduct),
    SHARED_FIELD(deliveryWarehouse, deliveryWarehouse),
    SHARED_FIELD(timeOptions, global.timeOptions),
    SHARED_FIELD(tariffs, global.tariffs),
    SHARED_FIELD(colours, colours),
    SHARED_FIELD(tipPercent, global.tipPercent),
    SHARED_FIELD(tipExemption, global.tipExemption),
};
#undef SHARED_FIELD

// Record fields shared with the global page (all but the restart date).
void RecordToData(const GastroOptionsRecord& r, OptionsData& d) {
  for (const SharedOptionField& f : kSharedOptionFields)
    std::memcpy(reinterpret_cast<char*>(&d) + f.data, reinterpret_cast<const char*>(&r) + f.record, f.size);
  GlobalOptionsPage& g = d.global;
  g.orderNumber = r.orderCounter;
  g.shiftNumber = r.shiftNumber;
  g.reservationNumber = r.reservationCounter;
  std::memcpy(g.shiftStartDate, r.shiftStartDate, 8);
  g.shiftStartDate[8] = 0;
  std::memcpy(g.shiftStartTime, r.shiftStartTime, 8);
  g.shiftStartTime[8] = 0;
}

// The same back, except the shift start (changed only by the shift
// operations) and the counters, which the caller decides about.
void DataToRecord(const OptionsData& d, GastroOptionsRecord& r) {
  for (const SharedOptionField& f : kSharedOptionFields)
    std::memcpy(reinterpret_cast<char*>(&r) + f.record, reinterpret_cast<const char*>(&d) + f.data, f.size);
}

}  // namespace

void* HostGeneralSettingsRecord() {
  MESORA_TRACE(-61303);
  RegisterDescriptor* d = HostGetRegisterDescriptor(64);
  if (!d) return nullptr;
  HostInitRegisterBuffer(d, 255);
  return d->currentRecord;
}

void CKonfigWygladu::Read() {
  MESORA_TRACE(-61304);
  for (int i = 0; i < count_; ++i)
    HostLookConfigRead(section_, rows_[i].key, rows_[i].defaultText, &rows_[i].font);
}

int CKonfigWygladu::Store() {
  MESORA_TRACE(-61305);
  int status = 0;
  for (int i = 0; i < count_; ++i)
    if (HostLookConfigStore(section_, rows_[i].key, &rows_[i].font) != 0) status = -1;
  return status;
}

int CKonfigWygladu::Edit(int page) {
  MESORA_TRACE(-61390);
  if (page < 0 || page >= count_) return 0;
  LookFontRecord font = rows_[page].font;
  if (HostChooseFont(&font) != 1) return 0;
  rows_[page].font = font;
  return page + 1 < count_ ? 2 : 1;
}

void ProductButtonLookRows(LookConfigRow rows[3]) {
  MESORA_TRACE(-61306);
  rows[0] = {"Przycisk produktu: nazwa produktu", "CzcionkaZamTowar", ",10b,85%,#000080", {}};
  rows[1] = {"Przycisk produktu: symbol/PLU/kod", "CzcionkaZamSymbol", ",9n,85%,#800000", {}};
  rows[2] = {"Przycisk produktu: cena produktu", "CzcionkaZamCena", ",9n,85%,#800000", {}};
}

LogerLineParams LoadLogerParams() {
  MESORA_TRACE(-112404);
  int v[6] = {};
  if ((IniFileCall(1, "Loger", "Param", "%d,%d,%d,%d,%d,%d", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]) & 0xFFFF) != 0)
    for (int& x : v) x = 0;
  auto clamp = [](int x) { return static_cast<int16_t>(x < 0 ? 0 : x > 32767 ? 32767 : x); };
  return {clamp(v[0]), clamp(v[1]), clamp(v[2]), clamp(v[3]), clamp(v[4]), clamp(v[5])};
}

int SaveLogerParams(const LogerLineParams& p) {
  MESORA_TRACE(-112405);
  return IniFileCall(2, "Loger", "Param", "%d,%d,%d,%d,%d,%d", p.port, p.speedIndex, p.dataBits, p.parity, p.stopBits,
                     p.adapter);
}

COpcjeOgolne::COpcjeOgolne() {
  MESORA_TRACE(-61307);
  std::memset(loginModeOrder_, 0, sizeof loginModeOrder_);
  Load();
  // The authorisation reader's line: port, its settings and the adapter.
  const LogerLineParams line = LoadLogerParams();
  data_.login.readerPort = static_cast<uint16_t>(line.port);
  const int16_t settings[6] = {line.port, line.speedIndex, line.dataBits, line.parity, line.stopBits, line.adapter};
  std::memcpy(data_.readerPortSettings, settings, sizeof data_.readerPortSettings);
  data_.login.adapterType = static_cast<uint16_t>(line.adapter);
  LocalOptionsPage& p = data_.local;
  p.markerPlugins = p.markerLook = p.markerOther = p.markerPrint = p.markerAlarms = p.markerStation = -1;
}

uint16_t COpcjeOgolne::ReadWriteKeys(int mode, OptionsData* data) {
  MESORA_TRACE(-61308);
  const bool reading = mode == 1 || mode == 8;
  LocalOptionsPage& p = data->local;
  uint16_t last = 0;
  auto note = [&](int status) {
    if (!Ok(status)) last = static_cast<uint16_t>(status);
    return Ok(status);
  };

  // "OpcjeOgolne": 22 values.
  int16_t v[22] = {};
  if (reading) {
    v[8] = 1;
    note(IniFileCall(mode, kSection, "OpcjeOgolne",
                     "%hd,%hd,%hd,%hd,%hd,%hd,%hd,%hd,%hd,%hd,%hd,%hd,%hd,%hd,%hd,%hd,%hd,%hd,%hd,%hd,%hd,%hd", &v[0],
                     &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10], &v[11], &v[12], &v[13],
                     &v[14], &v[15], &v[16], &v[17], &v[18], &v[19], &v[20], &v[21]));
    data->login.loginMode = v[0];
    data->login.autoLogout = v[1];
    p.defaultPriceLevel = v[2];
    p.groupOrder = v[3];
    p.productOrder = v[4];
    p.otherOptions = v[5];
    p.setComponentOrder = v[6];
    p.printOptions = v[7];
    p.fiscaliseDocuments = v[8];
    p.orderOptions = v[9];
    p.generalInvoiceWarehouseDocument = v[10];
    p.captionCase = v[11];
    p.stockOptions = v[12];
    p.alarmOptions = v[13];
    data->magneticOptions = v[14];
    data->magneticType = v[15];
    data->furtherReaderValue = v[16];
    data->oneWireMode = v[17];
    p.addonOrder = v[18];
    p.openBillsOrder = v[19];
    p.ownOrdersFirst = v[20];
    p.barcodeOrder = v[21];
  } else {
    const uint16_t w[22] = {data->login.loginMode, data->login.autoLogout, p.defaultPriceLevel, p.groupOrder,
                            p.productOrder,        p.otherOptions,         p.setComponentOrder, p.printOptions,
                            p.fiscaliseDocuments,  p.orderOptions,         p.generalInvoiceWarehouseDocument,
                            p.captionCase,         p.stockOptions,         p.alarmOptions,      data->magneticOptions,
                            data->magneticType,    data->furtherReaderValue, data->oneWireMode, p.addonOrder,
                            p.openBillsOrder,      p.ownOrdersFirst,       p.barcodeOrder};
    note(IniFileCall(mode, kSection, "OpcjeOgolne",
                     "%hd,%hd,%hd,%hd,%hd,%hd,%hd,%hd,%hd,%hd,%hd,%hd,%hd,%hd,%hd,%hd,%hd,%hd,%hd,%hd,%hd,%hd",
                     int16_t(w[0]), int16_t(w[1]), int16_t(w[2]), int16_t(w[3]), int16_t(w[4]), int16_t(w[5]),
                     int16_t(w[6]), int16_t(w[7]), int16_t(w[8]), int16_t(w[9]), int16_t(w[10]), int16_t(w[11]),
                     int16_t(w[12]), int16_t(w[13]), int16_t(w[14]), int16_t(w[15]), int16_t(w[16]), int16_t(w[17]),
                     int16_t(w[18]), int16_t(w[19]), int16_t(w[20]), int16_t(w[21])));
  }

  // "OpcjeCzytnikaMagKlaw": type, tracks 1-3, read time.
  int16_t mk[5] = {};
  if (reading) {
    note(IniFileCall(mode, kSection, "OpcjeCzytnikaMagKlaw", "%hd,%hd,%hd,%hd,%hd", &mk[0], &mk[1], &mk[2], &mk[3],
                     &mk[4]));
    for (int i = 0; i < 5; ++i) data->keyboardMagnetic[i] = static_cast<uint16_t>(mk[i]);
  } else {
    uint16_t k[5];
    std::memcpy(k, data->keyboardMagnetic, sizeof k);
    note(IniFileCall(mode, kSection, "OpcjeCzytnikaMagKlaw", "%hd,%hd,%hd,%hd,%hd", int16_t(k[0]), int16_t(k[1]),
                     int16_t(k[2]), int16_t(k[3]), int16_t(k[4])));
  }

  // "PrzyciskTowarowy", "FolderZdjec", "SkalaZdjec".
  if (reading) {
    int16_t content = 7;
    note(IniFileCall(mode, kSection, "PrzyciskTowarowy", "%hd", &content));
    p.productButtonContent = static_cast<uint16_t>(content);
    char folder[260] = "OBRAZY";
    note(IniFileCall(mode, kSection, "FolderZdjec", "%*s", static_cast<int>(sizeof folder), folder));
    SetText(p.pictureFolder, folder);
    int16_t scale = 50;
    note(IniFileCall(mode, kSection, "SkalaZdjec", "%hd", &scale));
    p.pictureScale = static_cast<uint16_t>(scale);
  } else {
    note(IniFileCall(mode, kSection, "PrzyciskTowarowy", "%d", static_cast<int>(p.productButtonContent)));
    char folder[260];
    SetText(folder, p.pictureFolder);
    note(IniFileCall(mode, kSection, "FolderZdjec", "%s", folder));
    note(IniFileCall(mode, kSection, "SkalaZdjec", "%hd", int16_t(p.pictureScale)));
  }

  // Texts: "LogerFilename", "KuchniaAlarmWave".
  auto text = [&](const char* key, char* field, int size) {
    if (reading) {
      char buffer[261] = {};
      if (note(IniFileCall(mode, kSection, key, "%*s", size, buffer))) std::snprintf(field, size_t(size), "%s", buffer);
      else field[0] = 0;
    } else {
      char buffer[261];
      std::snprintf(buffer, sizeof buffer, "%.*s", size - 1, field);
      note(IniFileCall(mode, kSection, key, "%s", buffer));
    }
  };
  text("LogerFilename", data->login.readerFile, sizeof data->login.readerFile);
  text("KuchniaAlarmWave", p.alarmSound, sizeof p.alarmSound);

  // "UserProgram": program, flags.
  if (reading) {
    char program[101] = {};
    int16_t flags = 0;
    note(IniFileCall(mode, kSection, "UserProgram", "%*s,%hd", static_cast<int>(sizeof program), program, &flags));
    SetText(p.userProgram, program);
    p.userProgramFlags = static_cast<uint16_t>(flags);
  } else {
    char program[101];
    SetText(program, p.userProgram);
    note(IniFileCall(mode, kSection, "UserProgram", "%s,%hd", program, int16_t(p.userProgramFlags)));
  }
  for (int i = 0; i < 7; ++i) text(kProgramKeys[i], p.programs[i], sizeof p.programs[i]);

  // "OpcjeCzytnika": start, stop, count, option bits, interval, mode.
  if (reading) {
    int16_t r[6] = {-1, -1, 0, 0, 1000, 0};
    note(IniFileCall(mode, kSection, "OpcjeCzytnika", "%hd,%hd,%hd,%hd,%hd,%hd", &r[0], &r[1], &r[2], &r[3], &r[4],
                     &r[5]));
    data->proximity[0] = r[5];
    data->proximity[1] = r[0];
    data->proximity[2] = r[1];
    data->proximity[3] = r[2];
    data->proximity[4] = r[4];
    data->proximity[5] = r[3];
  } else {
    int16_t x[6];
    std::memcpy(x, data->proximity, sizeof x);
    note(IniFileCall(mode, kSection, "OpcjeCzytnika", "%hd,%hd,%hd,%hd,%hd,%hd", x[1], x[2], x[3], x[5], x[4], x[0]));
  }

  // "OpcjeCzytnikaMeraProjekt": mode, reader code.
  if (reading) {
    int16_t m = 0;
    char code[41] = {};
    note(IniFileCall(mode, kSection, "OpcjeCzytnikaMeraProjekt", "%hd,%*s", &m, static_cast<int>(sizeof code), code));
    data->meraMode = static_cast<uint16_t>(m);
    SetText(data->meraCode, code);
  } else {
    char code[41];
    SetText(code, data->meraCode);
    note(IniFileCall(mode, kSection, "OpcjeCzytnikaMeraProjekt", "%d,%s", static_cast<int>(data->meraMode), code));
  }
  return last;
}

namespace {

// What one load of the settings found, kept for the process: a later load
// takes it while none of the files it came from changed. A file counts as
// unchanged when its nanosecond modification time and size are the same
// and that time lay well before the load began; a file written within
// that margin may change again within the same tick of the file system's
// clock without its stamp showing it, so it is read again every time
// until its stamp is older. The margin is above the longest tick of the
// kernel's coarse clock that file times take (10 ms at 100 Hz).
struct FileStamp {
  int found = 0;
  int64_t modifiedNs = 0, size = 0;
  bool operator==(const FileStamp&) const = default;
};
constexpr int64_t kStampMarginNs = 20'000'000;

struct LoadedSettings {
  bool valid = false;
  bool recent = false;
  std::vector<std::string> files;
  std::vector<FileStamp> stamps;
  GastroOptionsRecord record{};
  OptionsData data{};
};
std::mutex g_loadedLock;
// Never freed: settings objects may be built while the process ends.
LoadedSettings* const g_loaded = new LoadedSettings;

// The files a load reads: records 183, 190 and 278, the host's general
// settings record and the INI store (the look configuration and the keys).
std::vector<std::string> SettingsFiles() {
  std::vector<std::string> files;
  for (const char* name : {"CONFIG/REC00183.CFG", "CONFIG/REC00190.CFG", "CONFIG/REC00278.CFG", "CONFIG/HOST0064.CFG"}) {
    char16_t path[300];
    files.push_back(HostBuildDataPath(path, 300, 0, name) > 0 ? NativePath(path) : std::string());
  }
  const char* ini = HostIniFolder();
  files.push_back(std::string(ini ? ini : "") + "/Lodrik.INI");
  return files;
}

std::vector<FileStamp> StampsOf(const std::vector<std::string>& files) {
  std::vector<FileStamp> stamps(files.size());
  for (size_t i = 0; i < files.size(); ++i)
    if (!files[i].empty()) stamps[i].found = HostFileStamp(files[i].c_str(), &stamps[i].modifiedNs, &stamps[i].size);
  return stamps;
}

// The file system's clock (file times come from it, not from the host's).
int64_t FileClockNs() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

}  // namespace

void COpcjeOgolne::ForgetLoaded() {
  MESORA_TRACE(-61330);
  std::lock_guard lock(g_loadedLock);
  g_loaded->valid = false;
}

void COpcjeOgolne::Load() {
  MESORA_TRACE(-61309);
  const std::vector<std::string> files = SettingsFiles();
  const std::vector<FileStamp> stamps = StampsOf(files);
  std::lock_guard lock(g_loadedLock);
  LoadedSettings& kept = *g_loaded;
  if (kept.valid && !kept.recent && kept.files == files && kept.stamps == stamps) {
    record_ = kept.record;
    data_ = kept.data;
  } else {
    const int64_t started = FileClockNs();
    ReadStores();
    kept.valid = true;
    kept.recent = false;
    for (const FileStamp& s : stamps) kept.recent = kept.recent || (s.found && s.modifiedNs >= started - kStampMarginNs);
    kept.files = files;
    kept.stamps = stamps;
    kept.record = record_;
    kept.data = data_;
  }
  loadedOrderNumber_ = record_.orderCounter;
  loadedShiftNumber_ = record_.shiftNumber;
  loadedReservationNumber_ = record_.reservationCounter;
}

void COpcjeOgolne::ReadStores() {
  MESORA_TRACE(-61331);
  std::memset(&data_, 0, sizeof data_);

  // The product buttons' fonts from the look configuration.
  LookConfigRow rows[3];
  ProductButtonLookRows(rows);
  {
    CKonfigWygladu look(rows, 3, kSection);
    look.Read();
    for (int i = 0; i < 3; ++i) HostFormatFontText(data_.local.fontTexts[i], 64, &rows[i].font);
  }

  const bool opened = Ok(IniFileCall(5, kSection, nullptr, nullptr));
  char warehouses[101];
  char groups[451];
  std::memset(warehouses, '0', 100);
  warehouses[100] = 0;
  // The product groups are read as the catalogue reads them: a missing
  // key or a character past a short text leaves the group on. Read as
  // off, the next Save would switch off every product button.
  std::memset(groups, '1', 450);
  groups[450] = 0;
  if (opened) {
    char text[451] = {};
    if (Ok(IniFileCall(8, kSection, "Magazyny", "%*s", 101, text))) SetText(warehouses, text);
    std::memset(text, 0, sizeof text);
    if (Ok(IniFileCall(8, kSection, "Grupy", "%*s", 451, text))) std::memcpy(groups, text, strnlen(text, 450));
  }
  {
    uint16_t w[100] = {}, g[451] = {};
    FlagsFromText(warehouses, w, 100);
    FlagsFromText(groups, g, 450);
    std::memcpy(data_.warehouses, w, sizeof w);
    std::memcpy(data_.groups, g, sizeof g);
  }

  // Super-groups: a super-group holding every group counts as none.
  ReadRecord(kGroupMasksRecordNo, &data_.groupMasks, sizeof data_.groupMasks);
  for (int k = 0; k < 10; ++k) {
    uint16_t flags[451] = {};
    UnpackGroupBits(flags, data_.groupMasks.bits[k], 450);
    bool all = true;
    for (int i = 0; i < 450 && all; ++i) all = flags[i] != 0;
    if (all) std::memset(flags, 0, sizeof flags);
    std::memcpy(data_.superGroups[k], flags, sizeof flags);
  }

  if (opened) {
    ReadWriteKeys(8, &data_);
    int notice = 0;
    if (Ok(IniFileCall(8, kSection, "CzasPowiadomieniaPrzedRezerwacja", "%d", &notice)))
      data_.global.reservationNotice = static_cast<int16_t>(notice);
  }
  {
    char m[4][9] = {};
    IniFileCall(1, kSection, "TestCzas", "%8s,%8s,%8s,%8s", m[0], m[1], m[2], m[3]);
    std::memcpy(data_.global.testMoments, m, sizeof m);
  }

  ReadRecord(kGastroOptionsRecordNo, &record_, sizeof record_);
  RecordToData(record_, data_);
  for (int i = 0; i < 8; ++i)
    if (data_.colours[i] == 0) data_.colours[i] = kDefaultColours[i];

  ReadDescriptions((data_.global.restaurantOptions & kDescriptionsPerStation) != 0, &data_.descriptions);
  if (!data_.descriptions.entries[0].text[0]) {
    char t[121] = {}, c[21] = {};
    if (Ok(IniFileCall(1, kSection, "OpisFaktury", "%120s,%20s", t, c))) {
      SetText(data_.descriptions.entries[0].text, t);
      SetText(data_.descriptions.entries[0].code, c);
    }
  }

  HostSyncSettingsRecord(-1);
  if (auto* host = static_cast<const uint8_t*>(HostGeneralSettingsRecord())) {
    uint16_t production;
    std::memcpy(&production, host + kProductionOptionOffset, sizeof production);
    data_.local.productionOption = production;
  }

  if (opened) IniFileCall(6, kSection, nullptr, nullptr);

  int station = 0;
  if (!Ok(IniFileCall(1, "RaportKasjerow", "NrStanowiska", "%d", &station))) station = 0;
  data_.local.stationNumber = static_cast<int16_t>(station);
}

namespace {

// The descriptions where the restaurant option keeps them: false when
// they could not be written.
bool WriteDescriptionsOf(const OptionsData& data) {
  MESORA_TRACE(-61335);
  if (data.global.restaurantOptions & kDescriptionsPerStation) {
    for (int i = 0; i < 3; ++i) {
      char key[32], t[121], c[21];
      std::snprintf(key, sizeof key, "OpisyOgolne%d", i);
      SetText(t, data.descriptions.entries[i].text);
      SetText(c, data.descriptions.entries[i].code);
      if (!Ok(IniFileCall(9, kSection, key, "%s,%s", t, c))) return false;
    }
    return true;
  }
  return WriteRecord(kGeneralDescriptionsRecordNo, &data.descriptions, sizeof data.descriptions);
}

// The options' data into every store but record 183: false at the first
// store that refused (the stores before it hold the new values).
bool WriteStoreValues(COpcjeOgolne& options) {
  MESORA_TRACE(-61334);
  OptionsData& data_ = options.Data();
  char warehouses[101], groups[451];
  {
    uint16_t w[100], g[451];
    std::memcpy(w, data_.warehouses, sizeof w);
    std::memcpy(g, data_.groups, sizeof g);
    TextFromFlags(w, 100, warehouses);
    TextFromFlags(g, 450, groups);
  }
  if (!Ok(IniFileCall(9, kSection, "Magazyny", "%s", warehouses))) return false;
  if (!Ok(IniFileCall(9, kSection, "Grupy", "%s", groups))) return false;

  for (int k = 0; k < 10; ++k) {
    uint16_t flags[451];
    std::memcpy(flags, data_.superGroups[k], sizeof flags);
    PackGroupBits(flags, data_.groupMasks.bits[k], 450);
    HostBindFlagList(0, flags, 450);
  }
  if (!WriteRecord(kGroupMasksRecordNo, &data_.groupMasks, sizeof data_.groupMasks)) return false;

  if (!WriteDescriptionsOf(data_)) return false;
  // The old single description key gives way to the descriptions stored
  // above (a key already gone is no failure).
  const int removed = IniFileCall(4, kSection, "OpisFaktury", nullptr);
  if (!Ok(removed) && (removed & 0xFFFF) != 1) return false;

  if (options.ReadWriteKeys(11, &data_) != 0) return false;
  if (!Ok(IniFileCall(9, kSection, "CzasPowiadomieniaPrzedRezerwacja", "%hd", data_.global.reservationNotice)))
    return false;
  if (!Ok(IniFileCall(9, "RaportKasjerow", "NrStanowiska", "%hd", data_.local.stationNumber))) return false;

  HostSyncSettingsRecord(-1);
  if (auto* host = static_cast<uint8_t*>(HostGeneralSettingsRecord())) {
    const uint16_t production = data_.local.productionOption;
    std::memcpy(host + kProductionOptionOffset, &production, sizeof production);
    if (HostSyncSettingsRecord(1) != 0) return false;
  }

  {
    char m[4][9];
    std::memcpy(m, data_.global.testMoments, sizeof m);
    for (auto& t : m) t[8] = 0;
    if (!Ok(IniFileCall(9, kSection, "TestCzas", "%s,%s,%s,%s", m[0], m[1], m[2], m[3]))) return false;
  }

  LookConfigRow rows[3];
  ProductButtonLookRows(rows);
  for (int i = 0; i < 3; ++i) {
    char text[65];
    SetText(text, data_.local.fontTexts[i]);
    LookFontRecord font{};
    if (HostParseFontText(&font, text) != 0) HostParseFontText(&font, rows[i].defaultText);
    std::memcpy(&rows[i].font, &font, sizeof font);
  }
  CKonfigWygladu look(rows, 3, kSection);
  return look.Store() == 0;
}

// The same, the keys of the settings section written in one go.
bool WriteStores(COpcjeOgolne& options) {
  const bool batched = Ok(IniFileCall(5, kSection, nullptr, nullptr));
  const bool written = WriteStoreValues(options);
  const bool committed = !batched || Ok(IniFileCall(6, kSection, nullptr, nullptr));
  return written && committed;
}

}  // namespace

int COpcjeOgolne::Save() {
  MESORA_TRACE(-61310);
  ForgetLoaded();
  // What the stores hold now, to be put back when a store refuses the new
  // options: a save changes every store or none.
  auto before = std::make_unique<COpcjeOgolne>();
  before->ReadStores();
  // Record 183 under its lock, held until the other stores are written:
  // the counters are written back only when they were changed on the
  // page, the shift start never.
  const bool locked = HostLockConfigRecord(kGastroOptionsRecordNo) == 0;
  ReadRecord(kGastroOptionsRecordNo, &record_, sizeof record_);
  const GastroOptionsRecord stored = record_;
  DataToRecord(data_, record_);
  if (data_.global.orderNumber != loadedOrderNumber_) record_.orderCounter = data_.global.orderNumber;
  if (data_.global.shiftNumber != loadedShiftNumber_) record_.shiftNumber = data_.global.shiftNumber;
  if (data_.global.reservationNumber != loadedReservationNumber_)
    record_.reservationCounter = data_.global.reservationNumber;
  // The shared record goes first: when it cannot be written, no other
  // store is touched either.
  bool written = WriteRecord(kGastroOptionsRecordNo, &record_, sizeof record_);
  if (written && !WriteStores(*this)) {
    // Back to what was stored: the other stores as they were read, then
    // the shared record.
    WriteStores(*before);
    WriteRecord(kGastroOptionsRecordNo, &stored, sizeof stored);
    record_ = stored;
    written = false;
  }
  if (locked) HostUnlockConfigRecord(kGastroOptionsRecordNo);
  ForgetLoaded();
  if (!written) return -1;
  loadedOrderNumber_ = data_.global.orderNumber;
  loadedShiftNumber_ = data_.global.shiftNumber;
  loadedReservationNumber_ = data_.global.reservationNumber;
  return 0;
}

void COpcjeOgolne::ReadDescriptions(bool perStation, GeneralDescriptionsRecord* out) {
  MESORA_TRACE(-61332);
  ReadRecord(kGeneralDescriptionsRecordNo, out, sizeof *out);
  if (!perStation) return;
  for (int i = 0; i < 3; ++i) {
    char key[32], t[121] = {}, c[21] = {};
    std::snprintf(key, sizeof key, "OpisyOgolne%d", i);
    if (Ok(IniFileCall(1, kSection, key, "%*s,%*s", 121, t, 21, c))) {
      SetText(out->entries[i].text, t);
      SetText(out->entries[i].code, c);
    }
  }
}

void COpcjeOgolne::WriteDescriptions() {
  MESORA_TRACE(-61333);
  WriteDescriptionsOf(data_);
}

bool COpcjeOgolne::HasGeneralDescriptions() const {
  MESORA_TRACE(-61311);
  for (const auto& e : data_.descriptions.entries)
    if (!e.text[0]) return false;
  return true;
}

const char* LoginModeCaption(int mode) {
  static const char* const kCaptions[kLoginModeCount] = {
      "Ręcznie - wybór z listy kelnerów"_mz,
      "Ręcznie - poprzez PIN"_mz,
      "Karta magnetyczna (czytnik na porcie szeregowym)"_mz,
      "Kod odczytany z pliku"_mz,
      "Pastylka DALLAS czytnik klasyczny i-Button"_mz,
      "Pastylka DALLAS czytnik Dataprocess"_mz,
      "Pastylka 1-Wire czytnik innego producenta"_mz,
      "Pastylka DALLAS czytnik Jarltech 1300"_mz,
      "Ręcznie lub skaner udający klawiaturę"_mz,
      "Karta zbliżeniowa RFID/Clamshell/Unique 19200 8N1"_mz,
      "Czytnik-skaner na porcie szeregowym (dowolny)"_mz,
      "Czytnik LongShine SKH300 (par. 9600 8E1)"_mz,
      "Karta magnetyczna (czytnik symulujący klawiaturę)"_mz,
      "Czytnik USB 1-Wire MP00202 (Mera Projekt)"_mz,
  };
  return mode >= 0 && mode < kLoginModeCount ? kCaptions[mode] : "";
}

int COpcjeOgolne::CompareSort(const void* a, const void* b) {
  MESORA_TRACE(-61320);
  const int x = *static_cast<const int*>(a), y = *static_cast<const int*>(b);
  return strcasecmp(LoginModeCaption(x), LoginModeCaption(y));
}

void COpcjeOgolne::SortLoginModes(int order[kLoginModeCount]) {
  MESORA_TRACE(-61321);
  for (int i = 0; i < kLoginModeCount; ++i) order[i] = i;
  std::qsort(order, kLoginModeCount, sizeof(int), &COpcjeOgolne::CompareSort);
}

}  // namespace mesora
