// A CAPI message taken for a CONNECT_IND: the numbers are read only within
// the message's bytes and end within their fields.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz_data_folder.h"
#include "module/callerid/capi.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzDataFolder("callerid_connect_ind");
  // The bytes in a buffer of their own size, so a read past them is caught.
  std::vector<uint8_t> message(data, data + size);
  mesora::CallRecord call;
  const int found = mesora::ParseConnectInd(message.data(), message.size(), &call);
  if (strnlen(call.number, sizeof call.number) == sizeof call.number ||
      strnlen(call.extra, sizeof call.extra) == sizeof call.extra)
    std::abort();
  if (!found && (call.number[0] || call.extra[0])) std::abort();
  (void)mesora::IndicationPlci(message.data(), message.size());
  return 0;
}
