// Order identifiers drawn from the host's counter of order identifiers.
#include "module/core/order_ident.h"

#include <map>
#include <mutex>
#include <string>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/core/log.h"
#include "module/core/messages.h"
#include "module/core/registers.h"
#include "module/inc/trace.h"

namespace mesora {
namespace {

constexpr int kIdentCounter = 24;
constexpr int kExtraDraws = 1000;
// The last identifier handed out by this program, for each data folder
// whose counter it drew from: another data folder has a counter of its own.
std::mutex g_lastMutex;
std::map<std::u16string, int> g_lastIdent;

std::u16string DataFolder() {
  char16_t path[1024];
  return HostBuildDataPath(path, static_cast<int>(sizeof path / sizeof path[0]), 0, "") < 0 ? std::u16string()
                                                                                             : std::u16string(path);
}

int LastIdentOf(const std::u16string& folder) {
  std::lock_guard lock(g_lastMutex);
  const auto at = g_lastIdent.find(folder);
  return at == g_lastIdent.end() ? 0 : at->second;
}

void KeepLastIdent(const std::u16string& folder, int ident) {
  std::lock_guard lock(g_lastMutex);
  g_lastIdent[folder] = ident;
}

}  // namespace

bool UnattendedMode() { return HandheldServiceCounter().load() != 0; }

int NextIdentDok() {
  MESORA_TRACE(-3101);
  const std::u16string folder = DataFolder();
  const int last = LastIdentOf(folder);
  int drawn = HostNextNumber(kIdentCounter);
  bool warned = false;
  for (int extra = 0; drawn > 0 && drawn <= last; ++extra) {
    if (!warned) {
      warned = true;
      static const char* const kText =
          "Program zidentyfikował nieprawidłowe działanie komputera.\n(identyfikator otrzymany loadsavecon()=%ld "
          "jest mniejszy niż ostatni użyty:%ld)\nProgram spróbuje naprawić sytuację, ale proszę ten fakt zgłosić "
          "serwisowi."_mz;
      if (UnattendedMode())
        ModuleLogF(kText, static_cast<long>(drawn), static_cast<long>(last));
      else
        ShowMessageF("Uwaga"_mz, kText, 1, static_cast<long>(drawn), static_cast<long>(last));
    }
    if (extra == kExtraDraws) {
      // A counter that stays behind would give a number already in use,
      // and two orders would share one file: no identifier at all.
      ModuleLogF("PC=%s: X NextIdentDok licznik identyfikatorów (%d) nie przekroczył %d - NIEUDANE"_mz,
                 GetCachedComputerName(), drawn, last);
      return 0;
    }
    drawn = HostNextNumber(kIdentCounter);
  }
  if (drawn <= 0) {
    ModuleLogF("PC=%s: X NextIdentDok HostNextNumber(%d) - NIEUDANE", GetCachedComputerName(), kIdentCounter);
    return 0;
  }
  KeepLastIdent(folder, drawn);
  return drawn;
}

}  // namespace mesora
