/*
 * Loads printer settings from an INI file or from shared binary records and keeps them in memory
 * by printer number. GetLocalPrinterSettings joins the parts: it tries the cache, then reads the
 * INI file, then lets the shared records replace the result unless the printer is kept locally. A
 * cached entry stays until it is overwritten or the cache is cleared, so a change in the store is
 * not seen before that. Reading from a named file bypasses the cache.
 */
#include "module/kitchen/printers.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "hostapi/host_slots.h"
#include "module/core/settings_store.h"
#include "module/inc/trace.h"

namespace mesora {

namespace {

constexpr const char* kLocalFile = "DrukLocal.ini";
// The printer number is added to each: printer 3 uses records 511, 523 and 535. The bases are 12
// apart, so a number above 11 would run into the next kind.
constexpr int kSharedMain = 508, kSharedWarehouses = 520, kSharedGroups = 532;
constexpr int kSharedMainSize = 691;
// The first four bytes of the main record tell its layout; the older one lacks 39 bytes in the
// middle.
constexpr int32_t kSharedMark = 691, kOlderSharedMark = 4660;

// An entry counts as filled only while its cacheMark is 1.
LocalPrinterRecord g_cache[kPrinterCount];

// Needed after each memset of a record, because five of these words start at -1 and not at 0.
void SetPageWords(LocalPrinterRecord* r) {
  r->page0 = 0;
  r->page1 = r->page2 = r->page3 = r->page4 = r->page5 = -1;
}

void Section(char* out, size_t size, int printer) { std::snprintf(out, size, "Drukarka%d", printer); }

// One key of the printer's section (opened) of the file.
const char* g_readFile = nullptr;
// Points at a buffer on ReadLocalPrinterIni's stack, so it is set only while that function reads
// its keys and is cleared before it returns.
const char* g_readSection = nullptr;
template <class... A>
int ReadKey(const char* file, const char* key, const char* format, A... values) {
  return IniFileValueF(file, 0x1008, g_readSection ? g_readSection : "", key, format, values...);
}

// Copies a field of the stored record into the packed record.
#define TAKE_FIELD(record, field, from) \
  std::memcpy(reinterpret_cast<char*>(record) + offsetof(LocalPrinterRecord, field), (from), sizeof((record)->field))

}  // namespace

// Gives 0 when found, 1 when not cached and 2 for a number out of range; the record is filled only
// with 0.
int GetCachedLocalPrinter(LocalPrinterRecord* record, int printer) {
  MESORA_TRACE(-4801);
  if (printer < 0 || printer >= kPrinterCount) return 2;
  if (g_cache[printer].cacheMark != 1) return 1;
  std::memcpy(record, &g_cache[printer], sizeof *record);
  return 0;
}

void CacheLocalPrinter(const LocalPrinterRecord* record, int printer) {
  MESORA_TRACE(-4802);
  if (printer < 0 || printer >= kPrinterCount) return;
  std::memcpy(&g_cache[printer], record, sizeof *record);
  // Set after the copy, which brings along whatever mark the caller's record had.
  g_cache[printer].cacheMark = 1;
}

void ClearLocalPrinterCache() {
  MESORA_TRACE(-4803);
  std::memset(g_cache, 0, sizeof g_cache);
}

int IsPrinterKeptLocally(int printer) {
  MESORA_TRACE(-4804);
  char section[32];
  Section(section, sizeof section, printer);
  // Zero, meaning shared, is the answer unless the read gives another value.
  int value = 0;
  IniFileValueF(kLocalFile, 8, section, "Lokalna", "%d", &value);
  return value;
}

int ReadLocalPrinterIni(LocalPrinterRecord* r, int printer, const char* file) {
  MESORA_TRACE(-4805);
  const char* f = file && *file ? file : kLocalFile;
  // Done before the section is opened, so on answer 1 the caller still gets a cleared record with
  // its page words set.
  std::memset(r, 0, sizeof *r);
  SetPageWords(r);
  char section[32];
  Section(section, sizeof section, printer);
  if ((IniFileValueF(f, 0x1005, section, "", "") & 0xFFFF) != 0) return 1;
  g_readFile = f;
  g_readSection = section;
  int a = 0, b = 0, c = 0, d = 0, e = 0, g = 0, h = 0;
  // Values are read into ints and narrowed afterwards, and only when the read succeeded, so a
  // failed key leaves these fields zero.
  if ((ReadKey(f, "Aktywna", "%d,%d", &a, &b) & 0xFFFF) == 0) {
    r->roles = static_cast<uint16_t>(a);
    r->previewFlags = static_cast<uint16_t>(b);
  }
  ReadKey(f, "Nazwa", "%*s", 41, r->name);
  a = b = c = d = e = g = h = 0;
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
    // Goes through a local buffer, so the record takes name and kind together or not at all.
    char name[81] = {};
    short kind = 0;
    if ((ReadKey(f, "PortLpt", "%*s,%hd", 81, name, &kind) & 0xFFFF) == 0) {
      std::memcpy(r->windowsPrinter, name, sizeof name);
      r->connectionKind = kind;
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
  char flags[452] = {};
  if ((ReadKey(f, "MagazynyDruk", "%*s", 101, flags) & 0xFFFF) == 0) {
    // Each character is one flag and only '0' is off: "101" sets flags 0 and 2. Flags past the end
    // of a short text stay off from the memset.
    for (int i = 0; i < 100 && flags[i]; ++i) r->warehouseFlags[i] = flags[i] != '0';
  } else {
    // Without the key the flags are switched on, unlike those missing from a short list.
    for (int i = 0; i < 100; ++i) r->warehouseFlags[i] = 1;
  }
  // The buffer still holds the warehouse flags, which must not be taken for groups.
  std::memset(flags, 0, sizeof flags);
  if ((ReadKey(f, "GrupyDruk", "%*s", 452, flags) & 0xFFFF) == 0) {
    for (int i = 0; i < 451 && flags[i]; ++i) r->groupFlags[i] = flags[i] != '0';
  } else {
    for (int i = 0; i < 451; ++i) r->groupFlags[i] = 1;
  }
  static const char kLetters[] = "acelnosxz";
  // The place of a letter in kLetters is its index in both arrays. Subtracting 32 gives the ASCII
  // capital, so the first pair of keys is Male_a and Duze_A.
  for (int i = 0; i < 9; ++i) {
    char key[16];
    std::snprintf(key, sizeof key, "Male_%c", kLetters[i]);
    ReadKey(f, key, "%*s", 21, r->lowerSequences[i]);
    std::snprintf(key, sizeof key, "Duze_%c", kLetters[i] - 32);
    ReadKey(f, key, "%*s", 21, r->upperSequences[i]);
  }
  IniFileValueF(f, 0x1006, section, "", "");
  g_readFile = g_readSection = nullptr;
  return 0;
}

int ReadSharedPrinterRecords(LocalPrinterRecord* r, int printer) {
  MESORA_TRACE(-4806);
  if (printer < 0 || printer >= kPrinterCount) return 1;
  // Zero is neither of the known marks, so a record that the host does not fill is refused below.
  uint8_t main[kSharedMainSize] = {};
  int16_t warehouses[101] = {}, groups[451] = {};
  HostReadWriteConfigRecord(-1, kSharedMain + printer, main, sizeof main);
  HostReadWriteConfigRecord(-1, kSharedWarehouses + printer, warehouses, sizeof warehouses);
  HostReadWriteConfigRecord(-1, kSharedGroups + printer, groups, sizeof groups);
  int32_t mark = 0;
  std::memcpy(&mark, main, 4);
  if (mark == kOlderSharedMark) {
    // Brings the older layout to the current one: the 423 bytes from 229 on move up by 39 to end
    // at 691, and the gap is zeroed. The gap lies in the windowsOptions bytes, 217 to 267, of
    // which the older layout has only the first 12. The ranges overlap, hence memmove.
    std::memmove(main + 268, main + 229, 423);
    std::memset(main + 229, 0, 268 - 229);
    mark = kSharedMark;
  }
  // Returns before the record is touched, so the caller keeps what it had read from the INI file.
  if (mark != kSharedMark) return 1;
  std::memset(r, 0, sizeof *r);
  SetPageWords(r);
  TAKE_FIELD(r, model, main + 6);
  TAKE_FIELD(r, roles, main + 8);
  TAKE_FIELD(r, polishStandard, main + 12);
  TAKE_FIELD(r, connectionKind, main + 14);
  // Copies 80 bytes and leaves the closing zero to the memset above; the 40-byte texts below work
  // the same way.
  std::memcpy(r->windowsPrinter, main + 16, 80);
  TAKE_FIELD(r, serialPort, main + 97);
  TAKE_FIELD(r, remoteDevice, main + 99);
  std::memcpy(r->remoteAddress, main + 101, 40);
  TAKE_FIELD(r, previewFlags, main + 144);
  TAKE_FIELD(r, forcedRange, main + 148);
  TAKE_FIELD(r, routingOptions, main + 150);
  TAKE_FIELD(r, journalFlags, main + 154);
  TAKE_FIELD(r, pause, main + 156);
  std::memcpy(r->name, main + 158, 40);
  TAKE_FIELD(r, charactersPerLine, main + 199);
  TAKE_FIELD(r, copies, main + 201);
  TAKE_FIELD(r, options, main + 203);
  TAKE_FIELD(r, speed, main + 205);
  TAKE_FIELD(r, dataBits, main + 207);
  TAKE_FIELD(r, stopBits, main + 209);
  TAKE_FIELD(r, parity, main + 211);
  TAKE_FIELD(r, flowControl, main + 213);
  TAKE_FIELD(r, sixthSerialWord, main + 215);
  std::memcpy(r->windowsOptions, main + 217, 51);
  std::memcpy(r->lowerSequences, main + 268, 189);
  std::memcpy(r->upperSequences, main + 268 + 189, 189);
  std::memcpy(r->tcpAddress, main + 646, 40);
  TAKE_FIELD(r, tcpPort, main + 687);
  // Copied whole as 16-bit flags, so the array sizes 101 and 451 have to match the record's.
  std::memcpy(r->warehouseFlags, warehouses, sizeof warehouses);
  std::memcpy(r->groupFlags, groups, sizeof groups);
  return 0;
}

void GetLocalPrinterSettings(LocalPrinterRecord* record, int printer, const char* file) {
  MESORA_TRACE(-4807);
  const bool withFile = file && *file;
  if (!withFile && GetCachedLocalPrinter(record, printer) == 0) return;
  const int local = IsPrinterKeptLocally(printer);
  // Read for shared printers too, so these values remain when no valid shared record exists.
  ReadLocalPrinterIni(record, printer, file);
  // Settings from a named file are returned as read: they neither enter the cache nor have the
  // kept-locally bit adjusted.
  if (withFile) return;
  if (local) {
    record->options |= kPrinterKeptLocally;
  } else {
    ReadSharedPrinterRecords(record, printer);
    // The bit is forced in both branches, so it follows the Lokalna key whatever the stored
    // options held.
    record->options &= static_cast<uint16_t>(~kPrinterKeptLocally);
  }
  CacheLocalPrinter(record, printer);
}

}  // namespace mesora
