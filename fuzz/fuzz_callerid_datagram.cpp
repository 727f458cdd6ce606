// A call notice datagram of another station or a phone application: its
// fields end within their widths and hold no tab or line break, so the
// call's log line always has its five fields.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_data_folder.h"
#include "module/callerid/call_log.h"
#include "module/core/udp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzDataFolder("callerid_datagram");
  mesora::CallRecord call;
  mesora::ParseCallNotice(reinterpret_cast<const char*>(data), size, &call);
  for (const auto& [field, width] : {std::pair<const char*, size_t>{call.number, sizeof call.number},
                                     {call.extra, sizeof call.extra},
                                     {call.text, sizeof call.text}}) {
    const size_t n = strnlen(field, width);
    if (n == width) std::abort();
    for (size_t i = 0; i < n; ++i)
      if (field[i] == '\t' || field[i] == '\r' || field[i] == '\n') std::abort();
  }
  size_t tabs = 0;
  for (char c : mesora::CallLogLine(call)) tabs += c == '\t';
  if (tabs != 5) std::abort();
  return 0;
}
