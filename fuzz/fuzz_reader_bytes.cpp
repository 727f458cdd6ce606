// The authorisation readers' bytes: the first input byte picks the reader
// type and its options, the rest comes in reads of the sizes the next bytes
// give. Whatever arrives, the code handed over stays a text within its
// buffer, the write position within 0-254, and a device's answer within
// its buffer.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstring>

#include "fuzz_data_folder.h"
#include "module/login/login_programming.h"
#include "module/login/login_protocols.h"
#include "module/login/login_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzDataFolder("reader_bytes");
  if (size < 3) return 0;
  static const int kTypes[] = {2, 5, 6, 7, 9, 10, 11};
  mesora::LogerConfig c;
  c.readerType = kTypes[data[0] % 7];
  c.magneticOptions = data[1];
  c.keyPresence = data[1] & 0x80 ? 1 : 0;
  c.byteConversion = data[2] & 0x01;
  c.deviceBusy = (data[2] & 0x02) && c.readerType == 11;
  c.proximity = {static_cast<int16_t>(data[2] >> 7), static_cast<int16_t>(data[2] & 0x04 ? 0x02 : -1),
                 static_cast<int16_t>(data[2] & 0x08 ? 0x03 : -1), static_cast<int16_t>(data[1] & 0x3F), 400,
                 static_cast<uint8_t>(data[1] >> 5)};
  size_t at = 3;
  while (at < size) {
    const size_t n = std::min<size_t>(1 + data[at] % 64, size - at - 1);
    ++at;
    mesora::HandleReaderBytes(&c, data + at, static_cast<int>(n));
    if (n == 0) break;
    at += n;
    char shown[mesora::kIdentifierSize];
    mesora::CopyIdentifier(&c, shown);
    if (std::memchr(c.identifier, 0, sizeof c.identifier) == nullptr) __builtin_trap();
    if (c.position < 0 || c.position > mesora::kIdentifierSize - 1) __builtin_trap();
    if (c.answerLength < 0 || c.answerLength > static_cast<int>(sizeof c.answer)) __builtin_trap();
  }
  // The same bytes as a LongShine answer frame.
  unsigned char out[8];
  const int copied = mesora::LongShineAnswer(data, static_cast<int>(size), out, sizeof out);
  if (copied > static_cast<int>(sizeof out) || copied < -1) __builtin_trap();
  return 0;
}
