// The display's command line: any text gives 0 or an option error, and the
// values stay in their ranges.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "display_options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string text;
  for (size_t i = 0; i + 1 < size; i += 2) text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
  display::DisplayOptions o;
  const int r = display::ParseDisplayOptions(text, "/lib/", &o);
  if (r != 0 && r != -3 && r != -4 && r != -5) std::abort();
  if (r == 0 && !o.stop) {
    if (o.port < 1 || o.port > 65535 || o.positions < 1 || o.positions > 42) std::abort();
    if (o.slideFile.size() > 259 || o.slideFolderLength > o.slideFile.size()) std::abort();
  }
  display::Placement p;
  if (display::ParseRegion(o.region, &p) && (p.w <= 0 || p.h <= 0)) std::abort();
  (void)display::SkipCommandLineToken(text.c_str());
  return 0;
}
