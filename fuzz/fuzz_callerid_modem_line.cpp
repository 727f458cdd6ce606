// A modem's line (up to 255 characters) into a call: a line that is no call
// leaves the record empty; a call's fields all end within their widths and
// its one log line keeps five tabs and no line break.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_data_folder.h"
#include "module/callerid/call_log.h"
#include "module/callerid/modem_decoder.h"

namespace {
bool Ended(const char* field, size_t width) { return strnlen(field, width) < width; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzDataFolder("callerid_modem_line");
  std::string line(reinterpret_cast<const char*>(data), size < 255 ? size : 255);
  line = line.substr(0, line.find('\0'));
  mesora::CallRecord call;
  const int found = mesora::DecodeModemCallerId(line.c_str(), &call);
  if (!found) {
    static const mesora::CallRecord empty{};
    if (std::memcmp(&call, &empty, sizeof call) != 0) std::abort();
    return 0;
  }
  if (!Ended(call.text, sizeof call.text) || !Ended(call.number, sizeof call.number) ||
      !Ended(call.extra, sizeof call.extra) || !Ended(call.date, sizeof call.date) || !Ended(call.time, sizeof call.time))
    std::abort();
  const std::string logged = mesora::CallLogLine(call);
  size_t tabs = 0;
  for (char c : logged) {
    if (c == '\n' || c == '\r') std::abort();
    tabs += c == '\t';
  }
  if (tabs != 5) std::abort();
  return 0;
}
