#pragma once
// The framing the host speaks with its fiscal printers (tools/fiscal-sim/
// README.md describes it): STX, two digits of sequence, the command and its
// fields each after a US byte, ETX, then the CRC-32 of the bytes between
// STX and ETX as 8 upper-case hexadecimal digits. An answer has the same
// frame with "OK" or "ER" (error number, text) in place of the command.
#include <cstddef>
#include <string>
#include <vector>

namespace lodrik::fiscal {

inline constexpr size_t kMaxBody = 1024;

std::string Frame(int seq, const std::string& command, const std::vector<std::string>& fields);

struct Reply {
  int seq = -1;
  bool ok = false;
  int error = 0;                    // the error number of an ER answer
  std::vector<std::string> fields;  // after OK, or the error text after ER
};

// Takes an answer byte by byte. Bytes before STX are skipped.
class AnswerReader {
 public:
  enum Take { kMore, kDone, kBadCrc, kOverlong, kBadLayout };
  Take Push(unsigned char byte);
  bool Started() const { return state_ != kIdle; }
  const Reply& Answer() const { return reply_; }
  void Reset();

 private:
  enum State { kIdle, kBody, kCrc } state_ = kIdle;
  std::string body_, crc_;
  Reply reply_;
};

}  // namespace lodrik::fiscal
