// A magnetic card's text as a keyboard-like reader types it: the tracks
// stay within 255 characters each, and the identifier built from them
// within the operator's identifier.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "module/operators/kelner.h"
#include "module/login/login.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const std::string text(reinterpret_cast<const char*>(data) + 3, size - 3);
  char t1[256], t2[256], t3[256];
  const int bits = mesora::ParseMagneticTracks(text.c_str(), t1, t2, t3);
  if (bits & ~7) __builtin_trap();
  for (const char* t : {t1, t2, t3})
    if (strnlen(t, 256) > 255) __builtin_trap();
  char id[sizeof(mesora::WaiterRecord::identifier)] = {};
  mesora::CardFieldToPin(data[0] % 7, id, sizeof id, t1, "^");
  mesora::CardFieldToPin(data[1] % 7, id, sizeof id, t2, "=");
  mesora::CardFieldToPin(data[2] % 7, id, sizeof id, t3, "=");
  if (strnlen(id, sizeof id) > sizeof id - 1) __builtin_trap();
  // Nothing but characters of the tracks' texts.
  for (const char* p = id; *p; ++p)
    if (text.find(*p) == std::string::npos) __builtin_trap();
  return 0;
}
