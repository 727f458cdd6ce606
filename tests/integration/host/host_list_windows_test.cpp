// The host's list windows (demo/scripts/host-list-windows.txt) on a copy of the
// demo restaurant: the operators' key bar (a tap on F9 opens their work
// time), an operator renamed through the list's edit form, an
// order's delivery data given from its contents list (F8), the closed
// bills and the events to come; the options pages painted page by page
// under their tabs. The script checks what the reopened lists show; this test
// checks that it ran through and probes the pictures it painted.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>

#include "demo_copy.h"

namespace {

using itest::DemoCopy;

constexpr COLORREF kTitleBar = RGB(44, 82, 130);
constexpr COLORREF kListHeader = RGB(208, 214, 222);
constexpr COLORREF kFieldBack = RGB(255, 255, 255);
constexpr COLORREF kInk = RGB(20, 20, 20);
constexpr COLORREF kButtonFace = RGB(222, 226, 232);

// Whether any pixel of the cells (x, y, w, h) under the title bar shows the colour.
bool CellsShow(const platform::Image& p, int x, int y, int w, int h, COLORREF colour) {
  for (int py = 26 + y * 20; py < 26 + (y + h) * 20 && py < p.Height(); ++py)
    for (int px = x * 9; px < (x + w) * 9 && px < p.Width(); ++px)
      if (p.Pixel(px, py) == colour) return true;
  return false;
}

TEST(HostListWindows, TheListWindowsEditTheirRecordsInAFormAndPaintThemselves) {
  DemoCopy demo("mesora-lists-");
  ASSERT_TRUE(demo.Make("manager"));
  const itest::CommandRun r = demo.Run("host-list-windows.txt");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  auto picture = [&](const char* name) { return platform::Image::LoadPng((demo.Pictures() / name).string()); };
  // The operators list: the title bar, the header of the column captions
  // over the rows, the first row marked as the current one.
  const platform::Image operators = picture("lists-operators.png");
  ASSERT_FALSE(operators.Empty());
  EXPECT_EQ(operators.Pixel(operators.Width() / 2, 5), kTitleBar);
  EXPECT_TRUE(CellsShow(operators, 1, 1, 20, 1, kListHeader));
  EXPECT_TRUE(CellsShow(operators, 1, 2, 20, 1, RGB(44, 82, 130)));
  EXPECT_TRUE(CellsShow(operators, 1, 3, 40, 1, kInk));  // the second operator's row
  // Under the host's keys the operators' key bar: two rows of buttons
  // (F2 at the left of the first, F8 of the second), each with its caption.
  for (int row : {24, 25}) {
    EXPECT_TRUE(CellsShow(operators, 2, row, 12, 1, kButtonFace)) << row;
    EXPECT_TRUE(CellsShow(operators, 2, row, 12, 1, kInk)) << row;
  }
  EXPECT_TRUE(CellsShow(operators, 86, 24, 20, 1, kInk));  // F7 at the right of the first row
  // Its F9, tapped, opened the work time with the host's print key alone.
  const platform::Image work = picture("lists-work-time.png");
  ASSERT_FALSE(work.Empty());
  EXPECT_TRUE(CellsShow(work, 2, 24, 7, 1, kButtonFace));
  EXPECT_FALSE(CellsShow(work, 12, 24, 10, 1, kButtonFace));
  // The operator's form: white fields with text right of their labels.
  const platform::Image form = picture("lists-operator-form.png");
  ASSERT_FALSE(form.Empty());
  EXPECT_TRUE(CellsShow(form, 1, 3, 20, 1, kInk));  // the name's label
  EXPECT_TRUE(CellsShow(form, 24, 3, 30, 1, kFieldBack));
  EXPECT_TRUE(CellsShow(form, 24, 3, 30, 1, kInk));
  // The events to come: the planned wedding in the first row.
  const platform::Image events = picture("lists-events.png");
  ASSERT_FALSE(events.Empty());
  EXPECT_TRUE(CellsShow(events, 1, 2, 60, 1, RGB(255, 255, 255)));  // the current row's light text
  EXPECT_FALSE(CellsShow(events, 1, 3, 60, 1, kInk));              // no second event
  for (const char* other : {"lists-open-bills.png", "lists-contents.png", "lists-closed-bills.png"})
    EXPECT_FALSE(picture(other).Empty()) << other;
}

TEST(HostListWindows, TheOptionsPagesShowOnePageAtATimeUnderTheirTabs) {
  const auto folder = std::filesystem::temp_directory_path() / ("mesora-lists-options-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder / "out");
  const itest::CommandRun r = itest::RunHostIn(folder.string(), "",
                                               "--headless --script '" MESORA_SOURCE_DIR
                                               "/demo/scripts/options-pages.txt' --pictures '" +
                                                   (folder / "out").string() + "'");
  EXPECT_EQ(r.exitCode, 0) << r.output;
  auto picture = [&](const std::string& name) { return platform::Image::LoadPng((folder / "out" / name).string()); };
  for (const auto& [id, pages] : {std::pair{31837, 7}, std::pair{31920, 2}, std::pair{31928, 9}})
    for (int page = 1; page <= pages; ++page) {
      const std::string name = "lists-" + std::to_string(id) + "-" + std::to_string(page) + ".png";
      EXPECT_FALSE(picture(name).Empty()) << name << "\n" << r.output;
    }
  // The local page's products: a check box at the top left; its look: a
  // label there, the products' boxes not painted; both pictures of one
  // size, smaller than the pages side by side were.
  const platform::Image products = picture("lists-31837-1.png");
  const platform::Image look = picture("lists-31837-3.png");
  ASSERT_FALSE(products.Empty());
  ASSERT_FALSE(look.Empty());
  EXPECT_EQ(products.Width(), look.Width());
  EXPECT_EQ(products.Height(), look.Height());
  EXPECT_LT(products.Height(), 26 + 47 * 20);
  EXPECT_TRUE(CellsShow(products, 1, 2, 2, 1, kFieldBack));
  EXPECT_FALSE(CellsShow(look, 1, 2, 2, 1, kFieldBack));
  EXPECT_TRUE(CellsShow(look, 1, 2, 20, 1, kInk));
  std::filesystem::remove_all(folder);
}

}  // namespace
