// Slide sections: any bytes parse to 0 or one of the four errors; a record
// that parsed writes a section that parses again to the same texts.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "slide_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  display::SlideRecord r;
  const int e = display::ParseSlideSection(&r, reinterpret_cast<const char*>(data), size);
  if (e > 0 || e < -4) std::abort();
  if (r.version != 256 || strnlen(r.text, sizeof r.text) == sizeof r.text) std::abort();
  if (e != 0) return 0;
  std::string text = display::SlideSectionText(r, nullptr, 1);
  // Back into the zero-terminated form, the header left out.
  std::string section;
  size_t at = text.find("]\r\n") + 3;
  while (at < text.size()) {
    const size_t end = text.find("\r\n", at);
    section += text.substr(at, end - at) + '\0';
    at = end + 2;
  }
  display::SlideRecord back;
  if (display::ParseSlideSection(&back, section.data(), section.size()) != 0) {
    // A background or font name that ends in a backslash cannot be quoted
    // back (they are kept as written, without escapes).
    const size_t n = strnlen(r.background, sizeof r.background);
    const size_t f = strnlen(r.fontName, sizeof r.fontName);
    if ((n == 0 || r.background[n - 1] != '\\') && (f == 0 || r.fontName[f - 1] != '\\')) std::abort();
    return 0;
  }
  if (std::strcmp(back.text, r.text) != 0) std::abort();
  return 0;
}
