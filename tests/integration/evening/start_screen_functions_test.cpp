// The start screen's other functions, the search, a new line's quantity
// and the bill lists' service menus painted by the host program from a
// script; a few pixels of the quantity dialog probed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "host_run.h"
#include "platform/canvas.h"

namespace {

// Whether the cells (x, y, w, h) of a painted dialog cells high hold the colour.
bool AreaShows(const platform::Image& p, int cellsHigh, int x, int y, int w, int h, COLORREF colour) {
  const int top = p.Height() - cellsHigh * 20;
  for (int py = top + y * 20; py < top + (y + h) * 20 && py < p.Height(); ++py)
    for (int px = x * 9; px < (x + w) * 9 && px < p.Width(); ++px)
      if (py >= 0 && p.Pixel(px, py) == colour) return true;
  return false;
}

TEST(StartScreensStart23c, ScriptPaintsTheDialogs) {
  const auto folder = std::filesystem::temp_directory_path() / ("mesora-start-functions-screens-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder / "out");
  const itest::CommandRun r = itest::RunHostIn(folder.string(), "",
                                               "--headless --script '" MESORA_SOURCE_DIR
                                               "/demo/scripts/start-screen-functions.txt' --pictures '" +
                                                   (folder / "out").string() + "'");
  EXPECT_EQ(r.exitCode, 0) << r.output;
  for (const char* id : {"31955", "31909", "31908", "31957", "31958"}) {
    const std::string png = std::string("template-") + id + ".png";
    std::error_code ec;
    EXPECT_GT(std::filesystem::file_size(folder / "out" / png, ec), 1000u) << png << "\n" << r.output;
  }
  // The quantity dialog: its caption in dark ink left of the field, and
  // nothing drawn below the buttons.
  const platform::Image p = platform::Image::LoadPng((folder / "out" / "template-31908.png").string());
  ASSERT_FALSE(p.Empty());
  constexpr COLORREF kInk = RGB(20, 20, 20);
  EXPECT_TRUE(AreaShows(p, 9, 2, 1, 12, 2, kInk));
  EXPECT_TRUE(AreaShows(p, 9, 2, 5, 19, 3, kInk));
  EXPECT_FALSE(AreaShows(p, 9, 2, 8, 40, 1, kInk));
  std::filesystem::remove_all(folder);
}

}  // namespace
