// A code from a keyboard-wedge scanner: its characters arrive as typed
// keys, the whole code within a moment; a pause of 250 ms or more means the
// code was not scanned.
#include <cstdint>
#include <cstring>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/inc/trace.h"
#include "module/order_window/order_input.h"
#include "module/order_window/zamowienie2.h"

namespace mesora {
namespace {

constexpr int64_t kScannerPauseMs = 250;
constexpr int kKeyZl = -0x5B00;

bool IsCodeCharacter(int key) {
  if (key == ' ' || key == '#' || key == '%') return true;
  if ((key >= '*' && key <= '9') || (key >= 'A' && key <= 'Z') || (key >= 'a' && key <= 'z')) return true;
  return key > 0 && key < 0x100 && IsPolishLetter(static_cast<unsigned char>(key));
}

int Refuse() {
  static const int32_t tone[] = {2000, 300, 0, 0};
  HostPlayTones(tone);
  return 0;
}

}  // namespace

int CZamowienie2::ReadScannerInput(char* buffer, int firstKey, int size) {
  MESORA_TRACE(-63580);
  if (!buffer || size <= 0) return 0;
  buffer[0] = 0;
  int64_t last = HostTickCount();
  for (int key = firstKey;; key = HostNextKey()) {
    if (key == '\r' || key == '=' || key == 0x1016 || key == -0x5A00) return key;
    if (key == -1) {
      // Nothing yet: a scanner goes on at once, a person pauses.
      if (HostTickCount() - last < kScannerPauseMs) continue;
      return 0;
    }
    if (key != kKeyZl && !IsCodeCharacter(key)) {
      HostPostKey(key);
      return -1;
    }
    const char* add = key == kKeyZl ? "zł"_mz : nullptr;
    const char one[2] = {static_cast<char>(key), 0};
    if (!add) add = one;
    const size_t n = std::strlen(buffer), more = std::strlen(add);
    if (n + more >= static_cast<size_t>(size)) return Refuse();
    std::memcpy(buffer + n, add, more + 1);
    // The window reads it as it would read the typed entry.
    char copy[512] = {};
    std::strncpy(copy, buffer, sizeof copy - 1);
    char code[64] = {};
    int32_t quantity = 0;
    double price = 0, percent = 0;
    if (ParseOrderInput(copy, code, sizeof code, &quantity, &price, &percent) < 0) return Refuse();
    last = HostTickCount();
  }
}

}  // namespace mesora
