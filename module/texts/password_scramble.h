#pragma once
// Passwords kept in stored records (the web kitchen's, the hotels'): each
// character up to the first NUL is combined by exclusive or with one key
// byte, so the same call obscures and restores. This only keeps a password
// from being read at a glance in the file; it is no protection.
#include <cstddef>
#include <cstdint>

namespace mesora {

// The key byte: "KluczHasel" of section "Gastro" (1..31), else 0x1F. Such
// a key never turns a typed character (0x20 and above) into a NUL.
uint8_t PasswordScrambleKey();

// Obscures (or restores) the password in a field of `size` bytes: at most
// size characters up to the first NUL, then the last byte is set to NUL.
void ScramblePassword(char* field, size_t size);

template <size_t N>
inline void ScramblePassword(char (&field)[N]) {
  ScramblePassword(field, N);
}

}  // namespace mesora
