// Order identifiers drawn from the host's counter of order identifiers.
#include <atomic>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/core/log.h"
#include "module/core/messages.h"
#include "module/core/registers.h"
#include "module/inc/trace.h"
#include "module/orders/zamowienie.h"

namespace mesora {
namespace {

constexpr int kIdentCounter = 24;
constexpr int kExtraDraws = 1000;
// The last identifier handed out by this program.
std::atomic<int> g_lastIdent{0};

}  // namespace

bool UnattendedMode() { return HandheldServiceCounter().load() != 0; }

int NextIdentDok() {
  MESORA_TRACE(-3101);
  const int last = g_lastIdent.load();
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
      ModuleLogF("PC=%s: X NextIdentDok licznik identyfikatorów (%d) nie przekroczył %d - NIEUDANE",
                 GetCachedComputerName(), drawn, last);
      return 0;
    }
    drawn = HostNextNumber(kIdentCounter);
  }
  if (drawn <= 0) {
    ModuleLogF("PC=%s: X NextIdentDok HostNextNumber(%d) - NIEUDANE", GetCachedComputerName(), kIdentCounter);
    return 0;
  }
  g_lastIdent.store(drawn);
  return drawn;
}

}  // namespace mesora
