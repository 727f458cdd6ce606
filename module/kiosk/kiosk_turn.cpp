// A customer's turn at the kiosk.
#include "module/kiosk/kiosk_turn.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/core/binding.h"
#include "module/core/log.h"
#include "module/core/messages.h"
#include "module/inc/text_field.h"
#include "module/inc/trace.h"

namespace mesora {
namespace {

constexpr int kIdleAfterMs = 60000;
constexpr int kNumberPadTemplate = 2290;

}  // namespace

// The first tap only opens a series, so with threshold 4 the fifth tap completes it: left goes 4,
// 3, 2, 1, 0. The window runs from the first tap, not from the previous one. After a first tap at
// 1000, a tap at 4000 still counts and one at 4001 opens a new series.
bool KioskTapCounter::Tap(int64_t nowMs) {
  if (firstTap == 0 || nowMs - firstTap > windowMs) {
    firstTap = nowMs;
    left = threshold;
    return false;
  }
  if (--left > 0) return false;
  firstTap = 0;
  left = 0;
  return true;
}

void KioskActivity::Touch() {
  if (abandonSeconds != 0) lastActivity = Time64();
}

int KioskActivity::Expire() {
  // Second 1 lies so far back that, with a positive abandonSeconds, Abandoned answers true for the
  // current time.
  if (abandonSeconds != 0) lastActivity = 1;
  return -2;
}

bool KioskActivity::Abandoned(int64_t nowSeconds) const {
  // The limit itself still passes: with 120 seconds and the last activity at 1000, 1120 is not
  // abandoned and 1121 is.
  return abandonSeconds > 0 && nowSeconds - lastActivity > abandonSeconds;
}

int KioskActivity::CheckIdle(int active, bool orderEmpty) {
  MESORA_TRACE(-270040);
  if (!active) {
    HostKioskIdleHandle(0, idleHandle);
    idleHandle = 0;
    idleStart = -1;
    return 0;
  }
  // Only a positive idleStart is a running timer. Both 0 and -1 stop here, so a started idle
  // action is not started again.
  if (!orderEmpty || idleStart <= 0) return 0;
  if (HostTickCount() - idleStart <= kIdleAfterMs) return 0;
  const int previous = idleHandle;
  idleHandle = HostKioskIdleHandle(2, previous);
  // With a handle the timer holds (0) until the next customer starts it.
  idleStart = idleHandle > 0 ? 0 : -1;
  return idleHandle;
}

int AskAdminExitCode(int64_t exitCode, int autoCloseMs) {
  MESORA_TRACE(-270041);
  const int64_t typed =
      HostTimedHiddenNumberPad(autoCloseMs, "Kod administratora"_mz, INT64_C(9999999999), kNumberPadTemplate);
  // A negative answer of the pad ends quietly, before the wrong-code message.
  if (typed < 0) return -2;
  if (exitCode != 0 && typed == exitCode) return 4115;
  if (exitCode == 0) ModuleLogF("Samoobsluga: kod wyjscia nie jest ustawiony - wyjscie kodem niedostepne");
  ShowMessageBox("Uwaga"_mz, "Niepoprawny kod wyjścia/administratora"_mz, 0x6001);
  return -2;
}

// The answer is also the number of bytes to skip. Each test stops at the first byte that differs,
// so a terminated text shorter than a mark is not read past its end.
int DetectTextBom(const char* text) {
  if (!text) return 0;
  const auto* b = reinterpret_cast<const unsigned char*>(text);
  if (b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) return 3;
  if ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF)) return 2;
  return 0;
}

// The limits are tested in turn and the first one exceeded ends the check, so the customer gets
// one message at a time.
int CheckKioskLimits(const KioskOrderSums& s, const KioskLimits& l) {
  MESORA_TRACE(-270042);
  const int wait = l.autoCloseMs;
  // The whole-number division drops a started piece: with a maximum of 10, 10999 thousandths pass
  // and 11000 are refused.
  if (l.maxPieces > 0 && s.pieces / 1000 > l.maxPieces) {
    ShowTimedMessageF(wait, "Uwaga"_mz, "Przekroczona ilość sztuk w zamówieniu\n(maksymalnie %d). Popraw zamówienie."_mz,
                      1, l.maxPieces);
    return 1;
  }
  // Kilograms x 10,000 against thousandths: the maximum / 10.
  if (l.maxMass > 0 && static_cast<double>(s.massKg) > l.maxMass / 10) {
    ShowTimedMessageF(wait, "Uwaga"_mz, "Przekroczona masa zamówienia\n(maksymalnie %.4g). Popraw zamówienie."_mz, 1,
                      l.maxMass / 10000);
    return 1;
  }
  if (l.maxValue > 0 && s.value > l.maxValue) {
    ShowTimedMessageF(wait, "Uwaga"_mz,
                      "Przekroczony limit wartości zamówienia\n(maksymalnie %.4g). Popraw zamówienie."_mz, 1,
                      l.maxValue / 10000);
    return 1;
  }
  for (int i = 0; i < 2; ++i) {
    // A stored maximum of 25000 means 2.5 of the unit, or 2500 thousandths: 2500 passes and 2501
    // is refused.
    if (l.maxUnit[i] > 0 && static_cast<double>(s.inUnit[i]) > l.maxUnit[i] / 10) {
      ShowTimedMessageF(wait, "Uwaga"_mz,
                        "Przekroczona została dopuszczalna ilość %s,\nktóra wynosi %.4g %s. Popraw zamówienie."_mz, 1,
                        l.unit[i] ? l.unit[i] : "", l.maxUnit[i] / 10000, l.unit[i] ? l.unit[i] : "");
      return 1;
    }
  }
  return 0;
}

void KioskOrderDescription(char* out, std::size_t size, const char* customerText, const char* cardId) {
  if (!out || size == 0) return;
  // One byte of the buffer is kept for the terminator. A customer text of 10 bytes leaves 11 for
  // the rest: " IDO:" and six bytes of the card identifier.
  const std::size_t room = size - 1 < 21 ? size - 1 : 21;
  std::string d(customerText ? customerText : "", customerText ? strnlen(customerText, 20) : 0);
  if (cardId && *cardId) d += std::string(" IDO:") + cardId;
  if (d.size() > room) d.resize(room);
  std::memcpy(out, d.data(), d.size());
  out[d.size()] = 0;
}

int FillKioskTemplateFields(char* out, std::size_t size, const char* text, int orderNumber, int table) {
  if (!out || size == 0) return 0;
  std::string result;
  const std::string in = text ? text : "";
  std::size_t at = 0;
  while (at < in.size()) {
    const std::size_t open = in.find("$[", at);
    if (open == std::string::npos) {
      result += in.substr(at);
      break;
    }
    const std::size_t close = in.find("]$", open + 2);
    if (close == std::string::npos) {
      result += in.substr(at);
      break;
    }
    result += in.substr(at, open - at);
    const std::string name = in.substr(open + 2, close - open - 2);
    int value = -1;
    // Only the start of the name is compared, so further characters before "]$" are ignored. With
    // order 17, "Nr $[NrZam]$!" has open at 3 and close at 10, reading resumes at 12, and the
    // result is "Nr 17!".
    if (name.rfind("NrZam", 0) == 0) value = orderNumber;
    else if (name.rfind("Stolik", 0) == 0) value = table;
    if (value > 0) result += std::to_string(value);
    else if (value < 0) result += in.substr(open, close + 2 - open);  // not a field of ours
    at = close + 2;
  }
  if (result.size() > size - 1) result.resize(size - 1);
  std::memcpy(out, result.data(), result.size());
  out[result.size()] = 0;
  return static_cast<int>(result.size());
}

}  // namespace mesora
