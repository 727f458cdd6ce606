#pragma once
// Small helpers shared by the module: hex and printable texts of raw bytes,
// the touch-screen guard of full-screen dialogs and the module lock.
#include <cstdint>
#include <mutex>

namespace mesora {

// The character '0'-'9' or 'A'-'F' of the low four bits of value.
char HexDigit(int value);

// Writes each of length bytes as two upper-case hexadecimal digits followed
// by the separator (none when null) and ends the text with a zero. output
// holds length * (2 + separator length) + 1 bytes.
void BytesToHex(const void* bytes, char* output, int length, const char* separator);

// Copies length bytes as printable text: "\n" and "\r" as backslash-n and
// backslash-r, any other byte below 0x20 or above 0x7F as "\xHH". When the
// destination (destinationSize bytes, always ended with a zero) cannot take
// the rest, "..." is written and copying stops. Returns the length written.
int EscapeBytesForLog(const void* source, char* destination, int length, int destinationSize);

// Around a full-screen module dialog: switches the host into touch-screen
// mode and, when it was not in it, prepares the on-screen keyboard; the end
// of the scope switches the keyboard off again and restores the flag.
class ScreenStateGuard {
 public:
  ScreenStateGuard();
  ~ScreenStateGuard();
  ScreenStateGuard(const ScreenStateGuard&) = delete;
  ScreenStateGuard& operator=(const ScreenStateGuard&) = delete;

 private:
  int32_t saved_ = 0;
  bool active_ = false;
};

// The module critical section (re-entrant on one thread).
std::recursive_mutex& ModuleCriticalSection();

// Holds a critical section for its scope: the module's by default, or the
// one given (none: holds nothing).
class CriticalSectionLock {
 public:
  CriticalSectionLock() : CriticalSectionLock(&ModuleCriticalSection()) {}
  explicit CriticalSectionLock(std::recursive_mutex* section) : section_(section) {
    if (section_) section_->lock();
  }
  ~CriticalSectionLock() {
    if (section_) section_->unlock();
  }
  CriticalSectionLock(const CriticalSectionLock&) = delete;
  CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;

 private:
  std::recursive_mutex* section_;
};

}  // namespace mesora
