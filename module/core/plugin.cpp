// The plug-in entry, its exports by ordinal and the compatibility checks
// that decide whether the module may start and explain why it did not.
#include "module/core/plugin.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "build_date.h"
#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/core/binding.h"
#include "module/core/messages.h"
#include "module/inc/host_edge.h"
#include "module/inc/trace.h"

namespace mesora {
namespace {
// Holds the module-wide state and the entry points through which the host starts, stops and
// questions the module. The host calls an exported ordinal, which runs the matching Plugin
// function behind an exception guard and works on the single PluginState. The Check functions
// share one pattern: they compare that state with the host and, given a buffer, also write a
// Polish explanation. CheckModuleBuildDate runs them silently for a verdict, while
// RunCompatibilityChecks runs them with a buffer to tell the user what failed.
constexpr const char* kModuleName = "Mesora";
constexpr int kReportBuffer = 3072;
constexpr uint32_t kNoConfigEntry = 0xB669FD2E;
}  // namespace

// The state is built on first use, so code running while the library loads can reach it whatever
// the order of static initialisers.
PluginState& Plugin() {
  static PluginState state;
  return state;
}

// Cuts the path to 299 characters and treats null as empty. moduleFileName points into modulePath
// and is not a copy, so both change together. The slash search starts after the last backslash, so
// a path mixing both separators still ends at its last part.
void SetModulePath(const char* path) {
  PluginState& p = Plugin();
  std::snprintf(p.modulePath, sizeof p.modulePath, "%s", path ? path : "");
  const char* name = p.modulePath;
  if (const char* b = std::strrchr(name, '\\')) name = b + 1;
  if (const char* s = std::strrchr(name, '/')) name = s + 1;
  p.moduleFileName = name;
}

// A call after a successful bind does nothing; while the library is not found, hostCore stays null
// and the next call tries again. PluginEntry later replaces hostQuery with the function the host
// passes in.
void BindHostCore() {
  PluginState& p = Plugin();
  if (p.hostCore) return;
  p.hostCore = platform::LoadedLibrary("liblodrik.so", "lodrik");
  if (p.hostCore) p.hostQuery = reinterpret_cast<HostQueryFn>(platform::GetProcAddress(p.hostCore, 30006u));
}

// The first mismatch recorded for a name wins. Only the pointer to tableName is kept, so the
// string must outlive the list.
void AddRecordSizeMismatch(int32_t moduleSize, int32_t hostSize, const char* tableName) {
  PluginState& p = Plugin();
  for (const RecordSizeMismatch& m : p.sizeMismatches)
    if (std::strcmp(m.tableName, tableName) == 0) return;
  p.sizeMismatches.push_back({moduleSize, hostSize, tableName});
}

void ClearRecordSizeMismatches() { Plugin().sizeMismatches.clear(); }

// Reports the bits of the host's answer that lie outside mask: mask 5 with answer 7 gives 2.
// Without a query function the answer counts as all ones. A mask of -1 asks nothing and repeats
// the last stored result, which is all ones before the first real check. The result can be
// negative as an int, so test it against zero, not by sign.
int CheckHostFeatures(int mask, char* out, int size) {
  MESORA_TRACE(-1021);
  PluginState& p = Plugin();
  uint32_t missing;
  if (mask == -1) {
    missing = p.lastFeatureAnswer;
  } else {
    const uint32_t answer = p.hostQuery ? static_cast<uint32_t>(p.hostQuery(1, mask)) : 0xFFFFFFFF;
    missing = answer & ~static_cast<uint32_t>(mask);
    p.lastFeatureAnswer = missing;
  }
  if (missing && out && size > 0)
    std::snprintf(out, static_cast<size_t>(size), "Program nie obsługuje cech 0x%08X,\nktóre są niezbędne dla modułu '%s'."_mz,
                  missing, kModuleName);
  return static_cast<int>(missing);
}

// The sign depends on the buffer: without one the count comes back negated, with one it is
// positive. Callers must test accordingly.
int CheckMissingHostFunctions(char* out, int size) {
  MESORA_TRACE(-1022);
  PluginState& p = Plugin();
  const int count = p.missingCount;
  if (!out) return -count;
  if (count && size > 0) {
    char list[256];
    if (count == 1) {
      std::snprintf(list, sizeof list, "funkcję o numerze %hu"_mz, p.missingOrdinals[0]);
    } else {
      uint16_t kept[8];
      // Only eight ordinals are stored, so a larger count still lists eight. The loop is an
      // insertion sort into kept: 30, 10, 20 becomes 30, then 10 30, then 10 20 30.
      const int n = std::min(count, 8);
      for (int i = 0; i < n; ++i) {  // ascending
        int j = i;
        for (; j > 0 && kept[j - 1] > p.missingOrdinals[i]; --j) kept[j] = kept[j - 1];
        kept[j] = p.missingOrdinals[i];
      }
      std::string text = "funkcje o numerach";
      for (int i = 0; i < n; ++i) {
        char one[16];
        std::snprintf(one, sizeof one, " %hu,", kept[i]);
        text += one;
      }
      std::snprintf(list, sizeof list, "%s", text.c_str());
    }
    std::snprintf(out, static_cast<size_t>(size),
                  "Wtyczka \"%s\" potrzebuje zaimportować\n%s z modułu głównego,\njednak moduł główny %s nie posiada. "
                  "Aby naprawić tę sytuację\nzainstaluj aktualizację programu oraz wtyczki.\n\n"
                  "WTYCZKA NIE ZOSTANIE ZAŁADOWANA!!!\n"_mz,
                  kModuleName, list, count == 1 ? "jej" : "ich");
  }
  return count;
}

// The verdict depends only on the list being empty; the buffer merely adds the table of
// differences, cut to size.
int CheckRecordSizes(char* out, int size) {
  MESORA_TRACE(-1023);
  PluginState& p = Plugin();
  if (p.sizeMismatches.empty()) return 0;
  if (out && size > 0) {
    std::string text;
    char line[512];
    std::snprintf(line, sizeof line,
                  "Rozmiary rekordów niektórych tabel nie zgadzają się\nmiędzy programem a wtyczką '%s' (moduł '%s'):\n\n"
                  "\x01tl18l33\x01TABELA\tWE WTYCZCE\tW PROGRAMIE\n"_mz,
                  kModuleName, p.moduleFileName);
    text += line;
    for (const RecordSizeMismatch& n : p.sizeMismatches) {
      char hostSize[16];
      if (n.hostSize) std::snprintf(hostSize, sizeof hostSize, "%d", n.hostSize);
      else std::snprintf(hostSize, sizeof hostSize, "brak");
      std::snprintf(line, sizeof line, "\x01tp25p40\x01%s\t%d\t%s\n", n.tableName, n.moduleSize, hostSize);
      text += line;
    }
    std::snprintf(line, sizeof line, "\nModuł \x02%s\x01\nNIE zostanie załadowany!"_mz, p.moduleFileName);
    text += line;
    std::snprintf(out, static_cast<size_t>(size), "%s", text.c_str());
  }
  return -1;
}

// The dates are packed as year << 16 | month << 8 | day, so comparing them as numbers compares
// them in time: the 31st of January, ending in 0x011F, is below the 1st of February, ending in
// 0x0201. With exact set the dates must be equal; otherwise a newer host is accepted. A module
// date of 0x7FFFFFFF is refused whatever the host's date.
int CheckModuleDate(uint32_t hostDate, uint32_t moduleDate, int exact, char* out, int size) {
  MESORA_TRACE(-1024);
  const PluginState& p = Plugin();
  if (moduleDate == 0x7FFFFFFF) {
    if (out && size > 0)
      std::snprintf(out, static_cast<size_t>(size), "Ładowanie tej wersji modułu '%s'\njest zabronione!"_mz,
                    p.moduleFileName);
    return -1;
  }
  const bool ok = exact ? hostDate == moduleDate : hostDate >= moduleDate;
  if (ok) return 0;
  if (out && size > 0)
    std::snprintf(out, static_cast<size_t>(size),
                  "Moduł '%s' pochodzi z dnia %02u.%02u.%04u r.\x07 program z dnia %02u.%02u.%04u r.\n"
                  "Jest zatem nowszy niż program, dlatego nie zostanie załadowany!"_mz,
                  p.moduleFileName, moduleDate & 0xFF, (moduleDate >> 8) & 0xFF, moduleDate >> 16, hostDate & 0xFF,
                  (hostDate >> 8) & 0xFF, hostDate >> 16);
  return -1;
}

int CheckModuleBuildDate() {
  MESORA_TRACE(-1025);
  // Asking with a real mask also refreshes lastFeatureAnswer, which a later call with -1 reads.
  if (CheckHostFeatures(5, nullptr, 0) != 0) return -1;
  const uint32_t moduleDate = HostPackedDate(MESORA_BUILD_DATE);
  const uint32_t hostDate = HostPackedDate(nullptr);
  if (CheckModuleDate(hostDate, moduleDate, 1, nullptr, 0) != 0) return -1;
  if (CheckRecordSizes(nullptr, 0) != 0) return -1;
  return 0;
}

int QueryHostCode3() {
  const PluginState& p = Plugin();
  // A host answer of 0 complements to -1, the same value as having no query function.
  return p.hostQuery ? ~p.hostQuery(3) : -1;
}

void RunCompatibilityChecks() {
  MESORA_TRACE(-1026);
  const PluginState& p = Plugin();
  char text[kReportBuffer];
  text[0] = 0;
  // The order matters: evaluation stops at the first failure, so text holds that check's
  // explanation alone. The count is compared with > 0 because a buffer is passed.
  if (CheckHostFeatures(-1, text, sizeof text) || CheckMissingHostFunctions(text, sizeof text) > 0 ||
      CheckRecordSizes(text, sizeof text)) {
    // The report goes in as an argument to "%s", so a percent sign within it is not read as a
    // format.
    ShowTimedMessageF(15000, "STOP!!!", "%s", 0xF001, 28206, text);
    return;
  }
  if (CheckModuleBuildDate() != 0) {
    ShowTimedMessageF(15000, "STOP!!!",
                      "Moduł \"%s\" i program występują w różnych wersjach!\n\n"
                      "Został zakualizowany tylko program albo tylko moduł,\na nie oba jednocześnie! "
                      "Aby naprawić tę sytuację\nzainstaluj aktualizację programu wraz z modułem \"%s\".\n\n"
                      "MODUŁ NIE ZOSTANIE ZAŁADOWANY!!!\n"_mz,
                      0xF001, 28206, p.moduleFileName, p.moduleFileName);
    return;
  }
  ShowTimedMessageF(15000, "STOP!!!", "Moduł \"%s\" nie został poprawnie zainicjowany,\nwięc NIE BĘDZIE AKTYWNY!"_mz,
                    0xF001, 28206, p.moduleFileName);
}

int PluginEntry(HostQueryFn query, ModuleNameRecord* record) {
  MESORA_TRACE(-1001);
  PluginState& p = Plugin();
  // A null query is the host's request to stop.
  if (!query) return p.moduleStop ? p.moduleStop() : 0;
  p.hostQuery = query;
  // Seven bytes are the six letters and the terminator. The name is written before the refusal
  // test, so a refused module is still named.
  if (record) std::memcpy(record->name, kModuleName, 7);
  if (p.loadRefused || !p.moduleStart) return -1;
  return p.moduleStart();
}

int PluginVerify(int show) {
  MESORA_TRACE(-1002);
  // The checks only inform the user; the return value is 0 whatever they find.
  if (Plugin().startAttempted && show) RunCompatibilityChecks();
  return 0;
}

int PluginRunEntry() {
  MESORA_TRACE(-1003);
  int (*entry)() = Plugin().runEntry;
  return entry ? entry() : 0;
}

int PluginConfigEntry(void* argument) {
  MESORA_TRACE(-1004);
  int (*entry)(void*) = Plugin().configEntry;
  return entry ? entry(argument) : static_cast<int>(kNoConfigEntry);
}

int PluginProbe(int32_t) { return -1; }

}  // namespace mesora

// The exports by ordinal. Nothing may unwind into the host: an exception
// stops at the host edge, is reported to the host and ends as a refusal.
#define MESORA_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
template <class F>
int Guarded(F&& body) {
  // An exception in a wrapped export becomes -1, the value PluginEntry also uses to refuse.
  return mesora::GuardedCallback(-1, std::forward<F>(body));
}
}  // namespace

MESORA_EXPORT int mesora_ord_30001(HostQueryFn query, ModuleNameRecord* record) {
  return Guarded([&] { return mesora::PluginEntry(query, record); });
}
MESORA_EXPORT int mesora_ord_30008(int show) {
  return Guarded([&] { return mesora::PluginVerify(show); });
}
MESORA_EXPORT int mesora_ord_30009() {
  return Guarded([&] { return mesora::PluginRunEntry(); });
}
MESORA_EXPORT int mesora_ord_30010(void* argument) {
  return Guarded([&] { return mesora::PluginConfigEntry(argument); });
}
// Needs no guard, since PluginProbe only returns a constant.
MESORA_EXPORT int mesora_ord_30100(int32_t ignored) { return mesora::PluginProbe(ignored); }
