#pragma once
// The station's monitors as a list given in text: "WxH+X+Y" items
// separated by commas ("1024x768+0+0,800x600+1024+0"); the host, its
// programs and the customer display read the same list from
// ORVANTA_SCREENS, so scripted runs and tests can lay out several
// monitors under one virtual display.
#include <string_view>
#include <vector>

#include "types.h"

namespace platform {

// The monitors of the text, in order. Items that do not read (no size,
// width or height of 0 or less, trailing characters) are skipped, a monitor
// listed twice is kept once, and at most kMaxScreens are taken.
inline constexpr int kMaxScreens = 16;
std::vector<RECT> ParseScreenList(std::string_view text);

// The list of ORVANTA_SCREENS; empty when it is not set or holds no
// monitor.
std::vector<RECT> ScreensFromEnvironment();

}  // namespace platform
