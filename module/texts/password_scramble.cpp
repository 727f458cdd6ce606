#include "module/texts/password_scramble.h"

#include <climits>

#include "module/core/settings_store.h"
#include "module/inc/trace.h"

namespace mesora {

namespace {
constexpr uint8_t kDefaultKey = 0x1F;
}

uint8_t PasswordScrambleKey() {
  MESORA_TRACE(-64400);
  int key = INT_MIN;
  if ((IniFileCall(1, "Gastro", "KluczHasel", "%d", &key) & 0xFFFF) != 0) return kDefaultKey;
  // A key of 0x20 or more could turn a typed character into a NUL.
  if (key < 1 || key >= 0x20) return kDefaultKey;
  return static_cast<uint8_t>(key);
}

void ScramblePassword(char* field, size_t size) {
  MESORA_TRACE(-64401);
  if (!field || size == 0) return;
  const uint8_t key = PasswordScrambleKey();
  for (size_t i = 0; i < size && field[i] != 0; ++i) field[i] = static_cast<char>(static_cast<uint8_t>(field[i]) ^ key);
  field[size - 1] = 0;
}

}  // namespace mesora
