/*
 * Formats raw bytes as text, switches the host's touch-screen mode around a dialog and supplies
 * the module lock. Both formatters build on HexDigit and end their output with a zero.
 */
#include "module/core/helpers.h"

#include <cstring>

#include "hostapi/host_slots.h"
#include "module/core/binding.h"
#include "module/inc/trace.h"

namespace mesora {

char HexDigit(int value) {
  const int v = value & 0xF;
  return static_cast<char>(v > 9 ? 'A' + v - 10 : '0' + v);
}

void BytesToHex(const void* bytes, char* output, int length, const char* separator) {
  MESORA_TRACE(-1211);
  if (!output) return;
  const auto* b = static_cast<const unsigned char*>(bytes);
  const size_t sepLength = separator ? std::strlen(separator) : 0;
  char* o = output;
  // A null source gives an empty text. The separator also follows the last byte: 0A FF with a
  // space becomes "0A FF " with the space at the end.
  for (int i = 0; b && i < length; ++i) {
    *o++ = HexDigit(b[i] >> 4);
    *o++ = HexDigit(b[i]);
    if (sepLength) {
      std::memcpy(o, separator, sepLength);
      o += sepLength;
    }
  }
  *o = 0;
}

int EscapeBytesForLog(const void* source, char* destination, int length, int destinationSize) {
  MESORA_TRACE(-1212);
  if (!destination || destinationSize <= 0) return 0;
  const auto* s = static_cast<const unsigned char*>(source);
  // Room kept at the end for "..." and the zero.
  const int limit = destinationSize - 4;
  int o = 0;
  for (int i = 0; s && i < length; ++i) {
    char escaped[5];
    int n;
    const unsigned char c = s[i];
    if (c == '\n') {
      n = 2, escaped[0] = '\\', escaped[1] = 'n';
    } else if (c == '\r') {
      n = 2, escaped[0] = '\\', escaped[1] = 'r';
    } else if (c < 0x20 || c > 0x7F) {
      n = 4, escaped[0] = '\\', escaped[1] = 'x', escaped[2] = HexDigit(c >> 4), escaped[3] = HexDigit(c);
    } else {
      n = 1, escaped[0] = static_cast<char>(c);
    }
    // With 20 bytes, 15 plain characters fit whole; a sixteenth is replaced by "...", giving 18
    // characters. An escape is never split.
    if (o >= destinationSize - 5 || o + n > limit) {
      // The bound on o protects tiny destinations: 3 bytes receive ".." and the zero.
      for (int k = 0; k < 3 && o < destinationSize - 1; ++k) destination[o++] = '.';
      break;
    }
    std::memcpy(destination + o, escaped, static_cast<size_t>(n));
    o += n;
  }
  destination[o] = 0;
  return o;
}

ScreenStateGuard::ScreenStateGuard() {
  MESORA_TRACE(-1213);
  try {
    int32_t& flag = HostTouchScreenFlag();
    saved_ = flag;
    flag = 1;
    // Set before the keyboard calls, so the flag is still restored if one of them is unbound and
    // throws.
    active_ = true;
    if (saved_ == 0) {
      HostScreenKeyboardInit(0);
      HostScreenKeyboardPlace(-2);
    }
  } catch (const UnboundHostFunction&) {
    // A host without a touch screen: nothing to switch.
  }
}

ScreenStateGuard::~ScreenStateGuard() {
  MESORA_TRACE(-1214);
  if (!active_) return;
  try {
    // Only the guard that found the mode off ends the keyboard; a nested one saved 1 and leaves it
    // alone.
    if (saved_ == 0) HostSelectScreenKeyboard(-1);
  } catch (const UnboundHostFunction&) {
  }
  HostTouchScreenFlag() = saved_;
}

std::recursive_mutex& ModuleCriticalSection() {
  static std::recursive_mutex section;
  return section;
}

}  // namespace mesora
