// An exchange's byte stream in chunks (the first byte picks the exchange
// and the chunk size): frames never hold their terminator, what waits for
// the next chunk stays within a frame's size, and a call's number ends
// within its field.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_data_folder.h"
#include "module/callerid/exchange.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzDataFolder("callerid_exchange_frames");
  if (size < 1) return 0;
  const bool platan = data[0] & 1;
  const size_t step = 1 + (data[0] >> 1) % 64;
  mesora::ExchangeFrames frames(platan);
  for (size_t at = 1; at < size; at += step) {
    std::vector<std::string> done;
    const size_t n = size - at < step ? size - at : step;
    frames.Add(reinterpret_cast<const char*>(data + at), n, &done);
    if (frames.Pending().size() > mesora::ExchangeFrames::kMaxFrame) std::abort();
    for (const std::string& frame : done) {
      if (frame.find(platan ? "\r" : "\r\n") != std::string::npos) std::abort();
      if (frame.find('\0') != std::string::npos) std::abort();
      mesora::CallRecord call;
      if (mesora::ExchangeFrameCall(platan, frame, &call) && strnlen(call.number, sizeof call.number) == sizeof call.number)
        std::abort();
    }
  }
  return 0;
}
