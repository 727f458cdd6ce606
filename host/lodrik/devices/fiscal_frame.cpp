/*
 * Builds the command frames for a fiscal printer and takes its answers apart. Frame joins
 * sequence, command and fields and ends them with a checksum. AnswerReader::Push gathers an answer
 * one byte per call, and checks checksum and layout before a Reply is filled. The reader keeps its
 * state after a final result, so Reset must come before another frame is read with it.
 */
#include "host/lodrik/devices/fiscal_frame.h"

#include <libdeflate.h>

#include <cstdio>
#include <cstdlib>

namespace lodrik::fiscal {

namespace {

constexpr char kStx = 0x02, kEtx = 0x03, kSep = 0x1F;

std::string Crc(const std::string& body) {
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08X", libdeflate_crc32(0, body.data(), body.size()));
  return hex;
}

}  // namespace

std::string Frame(int seq, const std::string& command, const std::vector<std::string>& fields) {
  // Brings any number into 0 to 99, negatives too: 123 gives 23 and -1 gives 99, so the sequence
  // is always two digits.
  const int n = ((seq % 100) + 100) % 100;
  std::string body = {static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)};
  body += command;
  for (const auto& f : fields) {
    body += kSep;
    // Control bytes would break the frame: a text carries none.
    for (char c : f) body += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
  }
  return std::string(1, kStx) + body + kEtx + Crc(body);
}

void AnswerReader::Reset() {
  state_ = kIdle;
  body_.clear();
  crc_.clear();
  reply_ = Reply{};
}

AnswerReader::Take AnswerReader::Push(unsigned char byte) {
  switch (state_) {
    case kIdle:
      if (byte == kStx) state_ = kBody;
      return kMore;
    case kBody:
      if (byte == kEtx) {
        state_ = kCrc;
        return kMore;
      }
      if (byte == kStx) {
        body_.clear();  // a frame begun again: the torn one is dropped
        return kMore;
      }
      body_ += static_cast<char>(byte);
      if (body_.size() > kMaxBody) return kOverlong;
      return kMore;
    case kCrc:
      crc_ += static_cast<char>(byte);
      // Only the eighth digit leaves the switch; the checks below therefore run on a complete
      // frame.
      if (crc_.size() < 8) return kMore;
      break;
  }
  if (crc_ != Crc(body_)) return kBadCrc;
  if (body_.size() < 4 || body_[0] < '0' || body_[0] > '9' || body_[1] < '0' || body_[1] > '9')
    return kBadLayout;
  reply_ = Reply{};
  reply_.seq = (body_[0] - '0') * 10 + (body_[1] - '0');
  const std::string kind = body_.substr(2, 2);
  std::vector<std::string> fields;
  if (body_.size() > 4) {
    if (body_[4] != kSep) return kBadLayout;
    std::string cur;
    for (size_t i = 5; i < body_.size(); ++i) {
      if (body_[i] == kSep) {
        fields.push_back(cur);
        cur.clear();
      } else {
        cur += body_[i];
      }
    }
    // The last field has no separator after it, so it is added here; a lone separator after the
    // kind gives one empty field.
    fields.push_back(cur);
  }
  if (kind == "OK") {
    reply_.ok = true;
    reply_.fields = std::move(fields);
    return kDone;
  }
  if (kind != "ER" || fields.empty()) return kBadLayout;
  char* end = nullptr;
  const long n = std::strtol(fields[0].c_str(), &end, 10);
  // The whole field must be a number from 1 to 999: "12x" and "0" are refused.
  if (fields[0].empty() || *end || n <= 0 || n > 999) return kBadLayout;
  reply_.error = static_cast<int>(n);
  fields.erase(fields.begin());
  reply_.fields = std::move(fields);
  return kDone;
}

}  // namespace lodrik::fiscal
