/*
 * Reads and writes a printer's connection record in two forms: keys of an INI section, and three
 * binary records in the host's configuration. GetLocalPrinterSettings tries the cache, then reads
 * the INI form, and for a printer not kept locally replaces it with the shared records if they
 * pass their checks. SaveLocalPrinterSettings writes one form, then the "Lokalna" mark that picks
 * the form at the next load, and last the cache. A call naming a file uses the INI form in that
 * file and changes neither mark nor cache.
 */
#include "module/printer_settings/printers.h"
#include "module/printer_settings/printer_cache.h"
#include "module/printer_settings/printer_record.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include <string>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/core/log.h"
#include "module/core/settings_store.h"
#include "module/inc/trace.h"

namespace mesora {

namespace {

constexpr const char* kLocalFile = "DrukLocal.ini";
// The printer number is added to these bases: printer 3 has records 511, 523 and 535. They lie
// twelve apart, so a thirteenth printer would make the ranges overlap.
constexpr int kSharedMain = 508, kSharedWarehouses = 520, kSharedGroups = 532;
constexpr int kSharedMainSize = 691;
// The first four bytes of the main record tell its layout; the older one is shifted into the
// present form when read.
constexpr int32_t kSharedMark = 691, kOlderSharedMark = 4660;

PrinterCache<LocalPrinterRecord> g_cache;

// Must follow the clearing of the record, which would otherwise leave 0 in the words that need -1.
void SetPageWords(LocalPrinterRecord* r) {
  r->page0 = 0;
  r->page1 = r->page2 = r->page3 = r->page4 = r->page5 = -1;
}

void Section(char* out, size_t size, int printer) { std::snprintf(out, size, "Drukarka%d", printer); }

// One key of the printer's section (opened) of the file.
const char* g_readFile = nullptr;
// Points at a local buffer of ReadLocalPrinterIni, so it is set before the first ReadKey and reset
// before that function returns.
const char* g_readSection = nullptr;
// Each "%*s" takes two values, the buffer size and then the buffer. Callers mask the result with
// 0xFFFF and take 0 as read.
template <class... A>
int ReadKey(const char* file, const char* key, const char* format, A... values) {
  return IniFileValueF(file, 0x1008, g_readSection ? g_readSection : "", key, format, values...);
}

// A flags text ('1' set, '0' clear), every flag set when the key is
// missing; a shorter text leaves the flags behind it clear and is logged.
// flags: count int16 values in a packed record, written byte-wise.
void ReadFlags(const char* f, const char* section, const char* key, void* flags, int count) {
  // Fits the longest text, 451 group flags and the zero.
  char text[452] = {};
  auto set = [flags](int i, int16_t v) { std::memcpy(static_cast<char*>(flags) + 2 * i, &v, 2); };
  if ((ReadKey(f, key, "%*s", count + 1, text) & 0xFFFF) != 0) {
    for (int i = 0; i < count; ++i) set(i, 1);
    return;
  }
  const int length = static_cast<int>(std::strlen(text));
  // Any character but '0' sets its flag. Flags behind the text are not touched; they are clear
  // because the caller zeroed the record.
  for (int i = 0; i < length; ++i) set(i, text[i] != '0');
  if (length < count)
    ModuleLogF("Drukarki: [%s] %s ma %d z %d znaków - pozostałe wyłączone"_mz, section, key, length, count);
}

// A text for a quoted value of one line: quotes and line breaks cannot be
// held, they become apostrophes and blanks.
std::string Quoted(const char* text, size_t size) {
  // The size stops the loop in a field filled to its last byte without a zero. An inner quote
  // changes for good: Bar "A" reads back as Bar 'A'.
  std::string out = "\"";
  for (size_t i = 0; i < size && text[i]; ++i) {
    const char c = text[i];
    out += c == '"' ? '\'' : (c == '\n' || c == '\r') ? ' ' : c;
  }
  return out + "\"";
}

// Where the fields lie in the shared record 508+n.
struct SharedPlace {
  int at;
  size_t field;
  size_t size;
};
// PLACE copies a whole field, PLACE_N just the given number of its first bytes.
#define PLACE(at, field) {at, offsetof(LocalPrinterRecord, field), sizeof(LocalPrinterRecord::field)}
#define PLACE_N(at, field, n) {at, offsetof(LocalPrinterRecord, field), n}
// One table serves reading and writing, so the two cannot drift apart. The offsets are those of
// stored records and must not move. Some leave gaps: windowsPrinter fills bytes 16 to 95 and
// serialPort starts at 97, so byte 96 is written as 0.
constexpr SharedPlace kSharedPlaces[] = {
    PLACE(6, model), PLACE(8, roles), PLACE(12, polishStandard), PLACE(14, connectionKind),
    PLACE_N(16, windowsPrinter, 80), PLACE(97, serialPort), PLACE(99, remoteDevice), PLACE_N(101, remoteAddress, 40),
    PLACE(144, previewFlags), PLACE(148, forcedRange), PLACE(150, routingOptions), PLACE(154, journalFlags),
    PLACE(156, pause), PLACE_N(158, name, 40), PLACE(199, charactersPerLine), PLACE(201, copies),
    PLACE(203, options), PLACE(205, speed), PLACE(207, dataBits), PLACE(209, stopBits), PLACE(211, parity),
    PLACE(213, flowControl), PLACE(215, sixthSerialWord), PLACE_N(217, windowsOptions, 48),
    PLACE(268, lowerSequences), PLACE(457, upperSequences), PLACE_N(646, tcpAddress, 40), PLACE(687, tcpPort),
};
#undef PLACE
#undef PLACE_N

}  // namespace

int GetCachedLocalPrinter(LocalPrinterRecord* record, int printer) {
  MESORA_TRACE(-4801);
  return g_cache.Get(record, printer);
}

void CacheLocalPrinter(const LocalPrinterRecord* record, int printer) {
  MESORA_TRACE(-4802);
  g_cache.Put(record, printer);
}

void ClearLocalPrinterCache() {
  MESORA_TRACE(-4803);
  g_cache.Clear();
}

// A missing key leaves 0, so a printer counts as shared until it is marked otherwise.
int IsPrinterKeptLocally(int printer) {
  MESORA_TRACE(-4804);
  char section[32];
  Section(section, sizeof section, printer);
  int value = 0;
  IniFileValueF(kLocalFile, 8, section, "Lokalna", "%d", &value);
  return value;
}

// A number key that cannot be read leaves its fields at zero, while a missing flags key sets its
// flags. Answers 1 with an empty record when the section does not open, else 0 even if keys are
// missing.
int ReadLocalPrinterIni(LocalPrinterRecord* r, int printer, const char* file) {
  MESORA_TRACE(-4805);
  const char* f = file && *file ? file : kLocalFile;
  std::memset(r, 0, sizeof *r);
  SetPageWords(r);
  char section[32];
  Section(section, sizeof section, printer);
  if ((IniFileValueF(f, 0x1005, section, "", "") & 0xFFFF) != 0) return 1;
  g_readFile = f;
  g_readSection = section;
  // Numbers are read as int for "%d" and narrowed to the record's fields after a successful read.
  // They return to 0 before each key, so none carries over.
  int a = 0, b = 0, c = 0, d = 0, e = 0, g = 0, h = 0;
  if ((ReadKey(f, "Aktywna", "%d,%d", &a, &b) & 0xFFFF) == 0) {
    r->roles = static_cast<uint16_t>(a);
    r->previewFlags = static_cast<uint16_t>(b);
  }
  ReadKey(f, "Nazwa", "%*s", 41, r->name);
  a = b = c = d = e = g = h = 0;
  // Here sixthSerialWord comes before flowControl; the shared record holds the two the other way
  // round.
  if ((ReadKey(f, "Port", "%d,%d,%d,%d,%d,%d,%d", &a, &b, &c, &d, &e, &g, &h) & 0xFFFF) == 0) {
    r->serialPort = static_cast<int16_t>(a);
    r->speed = static_cast<int16_t>(b);
    r->dataBits = static_cast<int16_t>(c);
    r->stopBits = static_cast<int16_t>(d);
    r->parity = static_cast<int16_t>(e);
    r->sixthSerialWord = static_cast<int16_t>(g);
    r->flowControl = static_cast<int16_t>(h);
  }
  // "PortLpt" belongs to the host's printer chooser: its name and kind.
  {
    char name[81] = {}, text[30] = {};
    short kind = 0, shortValue = 0;
    int32_t longs[4] = {};
    // Read into locals first, so after a failure name, kind and options stay zero together. The
    // options are packed as four 4-byte numbers at 0, an int16 at 16 and 30 bytes of text at 18,
    // 48 bytes in all.
    if ((ReadKey(f, "PortLpt", "%*s,%hd,%ld,%ld,%ld,%ld,%hd,%*s", 81, name, &kind, &longs[0], &longs[1], &longs[2],
                 &longs[3], &shortValue, 30, text) &
         0xFFFF) == 0) {
      std::memcpy(r->windowsPrinter, name, sizeof name);
      r->connectionKind = kind;
      std::memcpy(r->windowsOptions, longs, sizeof longs);
      std::memcpy(r->windowsOptions + 16, &shortValue, 2);
      std::memcpy(r->windowsOptions + 18, text, sizeof text);
    }
  }
  a = 0;
  if ((ReadKey(f, "Zdalny", "%d,%*s", &a, 41, r->remoteAddress) & 0xFFFF) == 0) r->remoteDevice = static_cast<int16_t>(a);
  a = 0;
  if ((ReadKey(f, "TCP", "%d,%*s", &a, 41, r->tcpAddress) & 0xFFFF) == 0) r->tcpPort = static_cast<int16_t>(a);
  a = 0;
  if ((ReadKey(f, "Standard", "%d", &a) & 0xFFFF) == 0) r->polishStandard = static_cast<int16_t>(a);
  a = 0;
  if ((ReadKey(f, "Typ", "%d", &a) & 0xFFFF) == 0) r->model = static_cast<int16_t>(a);
  a = b = 0;
  if ((ReadKey(f, "ZakresDruk", "%d,%d", &a, &b) & 0xFFFF) == 0) {
    r->forcedRange = static_cast<int16_t>(a);
    r->routingOptions = static_cast<uint16_t>(b);
  }
  a = 0;
  if ((ReadKey(f, "Log", "%d", &a) & 0xFFFF) == 0) r->journalFlags = static_cast<uint16_t>(a);
  a = b = c = d = 0;
  if ((ReadKey(f, "Zaawansowane", "%d,%d,%d,%d", &a, &b, &c, &d) & 0xFFFF) == 0) {
    r->charactersPerLine = static_cast<int16_t>(a);
    r->options = static_cast<uint16_t>(b);
    r->copies = static_cast<int16_t>(c);
    r->pause = static_cast<int16_t>(d);
  }
  // The address is built with offsetof because a field of the packed record need not be aligned
  // for an int16 pointer. This text holds 100 flags where the shared record has 101, so the last
  // stays clear.
  ReadFlags(f, section, "MagazynyDruk", reinterpret_cast<char*>(r) + offsetof(LocalPrinterRecord, warehouseFlags), 100);
  ReadFlags(f, section, "GrupyDruk", reinterpret_cast<char*>(r) + offsetof(LocalPrinterRecord, groupFlags), 451);
  static const char kLetters[] = "acelnosxz";
  for (int i = 0; i < 9; ++i) {
    char key[16];
    std::snprintf(key, sizeof key, "Male_%c", kLetters[i]);
    ReadKey(f, key, "%*s", 21, r->lowerSequences[i]);
    // Subtracting 32 makes the ASCII capital: index 0 reads Male_a and Duze_A, so both arrays
    // share one index per letter.
    std::snprintf(key, sizeof key, "Duze_%c", kLetters[i] - 32);
    ReadKey(f, key, "%*s", 21, r->upperSequences[i]);
  }
  IniFileValueF(f, 0x1006, section, "", "");
  g_readFile = g_readSection = nullptr;
  return 0;
}

// On 1 the record is untouched, so the INI values the caller read before stay in force.
int ReadSharedPrinterRecords(LocalPrinterRecord* r, int printer) {
  MESORA_TRACE(-4806);
  if (printer < 0 || printer >= kPrinterCount) return 1;
  uint8_t main[kSharedMainSize] = {};
  int16_t warehouses[101] = {}, groups[451] = {};
  // The first argument is -1 to read and 1 to write. A size of 0 passes the check below: an absent
  // main record then fails on its mark of 0, while absent flag records leave their flags clear.
  const int sizes[3] = {HostReadWriteConfigRecord(-1, kSharedMain + printer, main, sizeof main),
                         HostReadWriteConfigRecord(-1, kSharedWarehouses + printer, warehouses, sizeof warehouses),
                         HostReadWriteConfigRecord(-1, kSharedGroups + printer, groups, sizeof groups)};
  // A record the host cannot read whole is no printer's record: the INI form stays.
  const int expected[3] = {kSharedMainSize, static_cast<int>(sizeof warehouses), static_cast<int>(sizeof groups)};
  for (int i = 0; i < 3; ++i)
    if (sizes[i] != 0 && sizes[i] != expected[i]) {
      ModuleLogF("Drukarki: rekord konfiguracji %d ma %d bajtów zamiast %d - pominięty"_mz,
                 (i == 0 ? kSharedMain : i == 1 ? kSharedWarehouses : kSharedGroups) + printer, sizes[i], expected[i]);
      return 1;
    }
  int32_t mark = 0;
  std::memcpy(&mark, main, 4);
  if (mark == kOlderSharedMark) {
    // The older layout is 39 bytes shorter ahead of this point: 423 bytes move from 229 to 268 and
    // end exactly at 691, so tcpPort goes from 648 to 687. The ranges overlap, hence memmove. The
    // cleared gap leaves the first 12 bytes of windowsOptions from the older record.
    std::memmove(main + 268, main + 229, 423);
    std::memset(main + 229, 0, 268 - 229);
    mark = kSharedMark;
  }
  if (mark != kSharedMark) return 1;
  // Wipes the INI values as well, so the result is never a mix of the two forms.
  std::memset(r, 0, sizeof *r);
  SetPageWords(r);
  auto* bytes = reinterpret_cast<uint8_t*>(r);
  for (const auto& p : kSharedPlaces) std::memcpy(bytes + p.field, main + p.at, p.size);
  // The chooser's last int16 and byte: read, never written.
  std::memcpy(r->windowsOptions + 48, main + 265, 3);
  std::memcpy(r->warehouseFlags, warehouses, sizeof warehouses);
  std::memcpy(r->groupFlags, groups, sizeof groups);
  return 0;
}

void GetLocalPrinterSettings(LocalPrinterRecord* record, int printer, const char* file) {
  MESORA_TRACE(-4807);
  const bool withFile = file && *file;
  if (!withFile && GetCachedLocalPrinter(record, printer) == 0) return;
  const int local = IsPrinterKeptLocally(printer);
  // Read even for a shared printer, as the fallback when ReadSharedPrinterRecords refuses.
  ReadLocalPrinterIni(record, printer, file);
  if (withFile) return;
  if (local) {
    record->options |= kPrinterKeptLocally;
  } else {
    ReadSharedPrinterRecords(record, printer);
    // The bit follows the station's mark, not the stored options, because SaveLocalPrinterSettings
    // later picks its target by it.
    record->options &= static_cast<uint16_t>(~kPrinterKeptLocally);
  }
  CacheLocalPrinter(record, printer);
}

int WriteLocalPrinterIni(const LocalPrinterRecord* r, int printer, const char* file) {
  MESORA_TRACE(-4808);
  // path must live as long as f, which points into it.
  const std::string path = file && *file ? std::string(file) : DataFilePath(kLocalFile);
  const char* f = path.c_str();
  char section[32];
  Section(section, sizeof section, printer);
  int status = IniFileValueF(f, 0x2805, section, "", "") & 0xFFFF;
  if (status != 0) return status;
  // After the first failure further calls do nothing, so status keeps the error that came first.
  auto put = [&](const char* key, const char* format, auto... values) {
    if (status == 0) status = IniFileValueF(f, 0x2809, "", key, format, values...) & 0xFFFF;
  };
  // Unary plus turns the 16-bit fields into int values, as "%d" expects.
  put("Aktywna", "%d,%d", +r->roles, +r->previewFlags);
  put("Nazwa", "%s", Quoted(r->name, sizeof r->name).c_str());
  put("Port", "%d,%d,%d,%d,%d,%d,%d", +r->serialPort, +r->speed, +r->dataBits, +r->stopBits, +r->parity,
      +r->sixthSerialWord, +r->flowControl);
  {
    int32_t longs[4];
    int16_t shortValue;
    // One byte more than is copied, so the text ends in a zero even when its 30 bytes are full.
    char text[31] = {};
    std::memcpy(longs, r->windowsOptions, sizeof longs);
    std::memcpy(&shortValue, r->windowsOptions + 16, 2);
    std::memcpy(text, r->windowsOptions + 18, 30);
    put("PortLpt", "%s,%hd,%ld,%ld,%ld,%ld,%hd,%s", Quoted(r->windowsPrinter, sizeof r->windowsPrinter).c_str(),
        static_cast<int>(r->connectionKind), longs[0], longs[1], longs[2], longs[3], static_cast<int>(shortValue),
        Quoted(text, 30).c_str());
  }
  put("Zdalny", "%d,%s", +r->remoteDevice, Quoted(r->remoteAddress, sizeof r->remoteAddress).c_str());
  put("TCP", "%d,%s", +r->tcpPort, Quoted(r->tcpAddress, sizeof r->tcpAddress).c_str());
  put("Standard", "%d", +r->polishStandard);
  put("Typ", "%d", +r->model);
  put("ZakresDruk", "%d,%d", +r->forcedRange, +r->routingOptions);
  put("Log", "%d", +r->journalFlags);
  put("Zaawansowane", "%d,%d,%d,%d", +r->charactersPerLine, +r->options, +r->copies, +r->pause);
  // Serves both texts: after 100 warehouse flags the zero at index 100 ends the string, then 451
  // group flags run over it up to the zero at 451. Swapping the order would need the buffer
  // cleared in between.
  char flags[452] = {};
  for (int i = 0; i < 100; ++i) flags[i] = r->warehouseFlags[i] ? '1' : '0';
  put("MagazynyDruk", "%s", flags);
  for (int i = 0; i < 451; ++i) flags[i] = r->groupFlags[i] ? '1' : '0';
  put("GrupyDruk", "%s", flags);
  static const char kLetters[] = "acelnosxz";
  for (int i = 0; i < 9; ++i) {
    char key[16];
    std::snprintf(key, sizeof key, "Male_%c", kLetters[i]);
    put(key, "%s", Quoted(r->lowerSequences[i], 21).c_str());
    std::snprintf(key, sizeof key, "Duze_%c", kLetters[i] - 32);
    put(key, "%s", Quoted(r->upperSequences[i], 21).c_str());
  }
  // The section is closed after a failed write too, and the earlier status wins over the closing
  // one.
  const int closed = IniFileValueF(f, 0x2806, section, "", "") & 0xFFFF;
  return status != 0 ? status : closed;
}

int WriteSharedPrinterRecords(const LocalPrinterRecord* r, int printer) {
  MESORA_TRACE(-4809);
  if (printer < 0 || printer >= kPrinterCount) return 1;
  uint8_t main[kSharedMainSize] = {};
  // The present mark goes in each time, so saving a printer read from the older layout converts
  // its record.
  std::memcpy(main, &kSharedMark, 4);
  const auto* bytes = reinterpret_cast<const uint8_t*>(r);
  for (const auto& p : kSharedPlaces) std::memcpy(main + p.at, bytes + p.field, p.size);
  int16_t warehouses[101], groups[451];
  std::memcpy(warehouses, r->warehouseFlags, sizeof warehouses);
  std::memcpy(groups, r->groupFlags, sizeof groups);
  // The flags first: a reader takes nothing until the main record with its
  // mark is in place.
  if (HostReadWriteConfigRecord(1, kSharedWarehouses + printer, warehouses, sizeof warehouses) < 0) return 1;
  // A failure here leaves the former main record in place, next to warehouse flags that are
  // already new.
  if (HostReadWriteConfigRecord(1, kSharedGroups + printer, groups, sizeof groups) < 0) return 1;
  if (HostReadWriteConfigRecord(1, kSharedMain + printer, main, sizeof main) < 0) return 1;
  return 0;
}

void SetPrinterKeptLocally(int printer, int local) {
  MESORA_TRACE(-4810);
  char section[32];
  Section(section, sizeof section, printer);
  IniFileValueF(kLocalFile, 9, section, "Lokalna", "%d", local ? 1 : 0);
}

int SaveLocalPrinterSettings(const LocalPrinterRecord* record, int printer, const char* file) {
  MESORA_TRACE(-4811);
  const bool withFile = file && *file;
  const bool local = (record->options & kPrinterKeptLocally) != 0;
  // A named file gets the INI form even for a shared printer; without one, the record's own option
  // bit decides.
  const int status = withFile || local ? WriteLocalPrinterIni(record, printer, file)
                                       : WriteSharedPrinterRecords(record, printer);
  if (status != 0) return status;
  // An export file never changes how this station keeps its printers.
  if (withFile) return 0;
  // Changed after the data is stored: with the mark first, a failed write would point the next
  // load at a form lacking these settings.
  SetPrinterKeptLocally(printer, local);
  CacheLocalPrinter(record, printer);
  return 0;
}

void ReadSystemPrinterOptions(int16_t* a, int16_t* b, int16_t* c) {
  MESORA_TRACE(-4812);
  *a = *b = *c = 0;
  // The zeros set above stand when the key is missing.
  IniFileValueF(kLocalFile, 8, "DrukSystemowy", "Opcje", "%hd,%hd,%hd", a, b, c);
}

void WriteSystemPrinterOptions(int16_t a, int16_t b, int16_t c) {
  MESORA_TRACE(-4813);
  IniFileValueF(kLocalFile, 9, "DrukSystemowy", "Opcje", "%d,%d,%d", +a, +b, +c);
}

}  // namespace mesora
