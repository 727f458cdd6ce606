// The report server's answers: the "Adres:" line and the file name of a
// Content-Disposition header. A taken address keeps to its limits; a taken
// file name never leaves the local folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "report_names.h"
#include "server_address.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (const auto a = reportsender::ParseAddressLine(text)) {
    if (a->port < 1 || a->port > 65534 || a->host.empty() || a->host.size() >= 260 || a->user.size() > 100 ||
        a->password.size() > 100)
      std::abort();
  }
  const std::string name = reportsender::ContentDispositionFileName(text);
  if (name.find_first_of("/\\") != std::string::npos || name == "." || name == ".." || name.size() > 2023) std::abort();
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7F) std::abort();
  return 0;
}
