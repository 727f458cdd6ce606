#pragma once
// The station's monitors as a list given in text: "WxH+X+Y" items
// separated by commas ("1024x768+0+0,800x600+1024+0"); the host, its
// programs and the customer display read the same list from
// ORVANTA_SCREENS, so scripted runs and tests can lay out several
// monitors under one virtual display.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"

namespace hostapi {

// The monitors of the text, in order. Items that do not read (no size,
// width or height of 0 or less, trailing characters) are skipped, a monitor
// listed twice is kept once, and at most kMaxScreens are taken.
inline constexpr int kMaxScreens = 16;

// The list of ORVANTA_SCREENS; empty when it is not set or holds no
// monitor.

inline std::vector<RECT> ParseScreenList(std::string_view text) {
  std::vector<RECT> out;
  size_t at = 0;
  while (at <= text.size() && out.size() < static_cast<size_t>(kMaxScreens)) {
    size_t end = text.find(',', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string item(text.substr(at, end - at));
    int w = 0, h = 0, x = 0, y = 0;
    char tail = 0;
    if (std::sscanf(item.c_str(), " %dx%d%d%d %c", &w, &h, &x, &y, &tail) == 4 && w > 0 && h > 0) {
      const RECT r{x, y, x + w, y + h};
      bool seen = false;
      for (const RECT& m : out)
        seen = seen || (m.left == r.left && m.top == r.top && m.right == r.right && m.bottom == r.bottom);
      if (!seen) out.push_back(r);
    }
    at = end + 1;
  }
  return out;
}

inline std::vector<RECT> ScreensFromEnvironment() {
  const char* env = std::getenv("ORVANTA_SCREENS");
  return env && *env ? ParseScreenList(env) : std::vector<RECT>();
}

}  // namespace hostapi
