/*
 * Checks how a text of screens, given directly or through ORVANTA_SCREENS, becomes rectangles, and
 * that faulty, repeated and surplus items are dropped.
 */
#include "hostapi/screen_list.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

struct Case {
  const char* text;
  std::vector<RECT> want;
};

// An item is width x height and a signed position, and the right and bottom edges are sums:
// 800x600+1024+0 ends at 1824 and 600, 640x480-640+0 ends at 0. An item without a position is
// skipped.
TEST(ScreenList, ReadsItemsSkipsBadOnesAndRepeats) {
  const Case cases[] = {
      {"1024x768+0+0,800x600+1024+0", {{0, 0, 1024, 768}, {1024, 0, 1824, 600}}},
      {"640x480-640+0", {{-640, 0, 0, 480}}},
      {"bad,640x480+0+0,0x480+0+0,640x480+0+0x,640x480+0+0", {{0, 0, 640, 480}}},
      {"", {}},
      {"1920x1080", {}},
  };
  for (const Case& c : cases) {
    const std::vector<RECT> got = hostapi::ParseScreenList(c.text);
    ASSERT_EQ(got.size(), c.want.size()) << c.text;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].left, c.want[i].left) << c.text;
      EXPECT_EQ(got[i].top, c.want[i].top) << c.text;
      EXPECT_EQ(got[i].right, c.want[i].right) << c.text;
      EXPECT_EQ(got[i].bottom, c.want[i].bottom) << c.text;
    }
  }
  std::string many;
  // The twenty items differ in width and place, so none is dropped as a repeat and the count is
  // cut by kMaxScreens.
  for (int i = 0; i < 20; ++i) many += std::to_string(100 + i) + "x100+" + std::to_string(200 * i) + "+0,";
  EXPECT_EQ(hostapi::ParseScreenList(many).size(), static_cast<size_t>(hostapi::kMaxScreens));
}

TEST(ScreenList, ComesFromTheEnvironment) {
  setenv("ORVANTA_SCREENS", "640x480+0+0,640x480+640+0", 1);
  EXPECT_EQ(hostapi::ScreensFromEnvironment().size(), 2u);
  unsetenv("ORVANTA_SCREENS");
  EXPECT_TRUE(hostapi::ScreensFromEnvironment().empty());
}

}  // namespace
