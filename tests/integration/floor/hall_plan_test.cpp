// The working screen over a dressed hall painted by the host program from
// a script (demo/scripts/hall-plan-dressed.txt): background, decor elements, one
// of them turned, and the tables in their state colours, the noticed ones
// blinking red from one tick to the next; the bottom row inside the
// screen; the colour scheme chosen in the basic options on the working
// screen's first button (demo/scripts/hall-colour-scheme.txt).
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "demo_copy.h"

namespace {

using itest::DemoCopy;
using itest::PixelOf;

// The painted screen: cells of 9 x 20 pixels under a title of 26; the plan
// (control 17427) starts at cell 2, 4 and is 88 x 21 cells.
constexpr int kCellW = 9, kCellH = 20, kTitle = 26;
constexpr int kPlanLeft = 2 * kCellW, kPlanTop = kTitle + 4 * kCellH;
constexpr int kPlanW = 88 * kCellW, kPlanH = 21 * kCellH;

// A point of the plan given in plan units (0..9999).
POINT PlanPoint(int x, int y) { return POINT{kPlanLeft + x * kPlanW / 10000, kPlanTop + kPlanH * y / 10000}; }

// A point on the rim of the (round) table in a slot of the first row, left
// of its texts: the table's body colour.
POINT TableBody(int slot) { return POINT{kPlanLeft + 8 * kCellW * (slot - 1) + 6, kPlanTop + 30}; }

int Channel(COLORREF c, int shift) { return static_cast<int>((c >> shift) & 0xFF); }

// Near a colour (the plan may come through its JPEG cache).
::testing::AssertionResult Near(COLORREF actual, COLORREF wanted) {
  for (int shift : {0, 8, 16})
    if (std::abs(Channel(actual, shift) - Channel(wanted, shift)) > 12)
      return ::testing::AssertionFailure() << std::hex << actual << " is not near " << wanted;
  return ::testing::AssertionSuccess();
}

// Today's date of the host as its records write it, and 18:40 of it in
// seconds since 1970 (the host runs in UTC).
std::string TodayUtc(long long* at1840) {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char date[16];
  std::strftime(date, sizeof date, "%y.%m.%d", &tm);
  tm.tm_hour = 18;
  tm.tm_min = 40;
  tm.tm_sec = 0;
  *at1840 = static_cast<long long>(timegm(&tm));
  return date;
}

// One walk over the dressed hall for the tests of its pictures.
class HallPlan : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    demo_ = new DemoCopy("mesora-hall-plan-");
    long long clock = 0;
    const std::string today = TodayUtc(&clock);
    made_ = demo_->Make("tables hall " + today);
    if (made_)
      run_ = demo_->RunWith("TZ=UTC ORVANTA_CLOCK=" + std::to_string(clock), "hall-plan-dressed.txt", "--computer KASA1");
  }
  static void TearDownTestSuite() {
    delete demo_;
    demo_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(made_);
    ASSERT_EQ(run_.exitCode, 0) << run_.output;
  }
  static itest::fs::path Picture(const char* name) { return demo_->Pictures() / name; }

  static inline DemoCopy* demo_ = nullptr;
  static inline ::testing::AssertionResult made_ = ::testing::AssertionFailure();
  static inline itest::CommandRun run_{};
};

TEST_F(HallPlan, ScriptPaintsBackgroundDecorAndTablesInTheirStatesWithNoticesBlinking) {
  const auto a = Picture("hall-plan-a.png");
  const auto b = Picture("hall-plan-b.png");
  const auto at = [](const itest::fs::path& png, POINT p) { return PixelOf(png, p.x, p.y); };

  const COLORREF green = RGB(0, 128, 0);
  EXPECT_TRUE(Near(at(a, PlanPoint(5000, 9500)), green)) << "background";
  // The elements' centres: the sofa, the palm, the turned bar.
  EXPECT_TRUE(Near(at(a, PlanPoint(2000, 5000)), RGB(0, 0, 200)));
  EXPECT_TRUE(Near(at(a, PlanPoint(8500, 4000)), RGB(200, 200, 0)));
  const POINT bar = PlanPoint(5000, 7000);
  EXPECT_TRUE(Near(at(a, bar), RGB(200, 0, 200)));
  // The bar (200 x 50) turned 30 degrees counter-clockwise: its upper right
  // corner lies up at (+74, -72) from the centre; the corner where it
  // would be unturned (+100, -25) and where a clockwise turn would put it
  // (+99, +28) show the background.
  EXPECT_TRUE(Near(at(a, POINT{bar.x + 63, bar.y - 61}), RGB(200, 0, 200))) << "turned corner";
  EXPECT_TRUE(Near(at(a, POINT{bar.x + 95, bar.y - 23}), green)) << "unturned corner";
  EXPECT_TRUE(Near(at(a, POINT{bar.x + 84, bar.y + 24}), green)) << "clockwise corner";

  // The tables' bodies in their state colours (a free table's is drawn
  // through its opacity): 1 free, 5 open, 7 ready in the kitchen
  // (printed), 3 reserved, 4 finished and waiting.
  const COLORREF kFree = RGB(0xC0, 0xC0, 0xFF), kOpen = RGB(0xFF, 0xC0, 0x88), kPrinted = RGB(0x88, 0xC0, 0xFF),
                 kReserved = RGB(0xCD, 0x8C, 0x95), kFinished = RGB(0xF0, 0xF0, 0xF0), kRed = RGB(255, 0, 0);
  const struct {
    int slot;
    COLORREF colour;
  } states[] = {{1, kFree}, {5, kOpen}, {3, kReserved}, {4, kFinished}};
  for (const auto& s : states) {
    EXPECT_TRUE(Near(at(a, TableBody(s.slot)), s.colour)) << "slot " << s.slot;
    EXPECT_EQ(at(b, TableBody(s.slot)), at(a, TableBody(s.slot))) << "slot " << s.slot << " does not blink";
  }
  // The ready order's table: red and its own colour on alternate ticks.
  const COLORREF readyA = at(a, TableBody(7)), readyB = at(b, TableBody(7));
  EXPECT_TRUE((readyA == kRed && readyB == kPrinted) || (readyA == kPrinted && readyB == kRed))
      << std::hex << readyA << " " << readyB;
}

// Dark (text) pixels of a picture in a band of rows between two columns.
int DarkPixels(const platform::Image& p, int left, int right, int top, int bottom) {
  int n = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) {
      const COLORREF c = p.Pixel(x, y);
      if (Channel(c, 0) < 0x60 && Channel(c, 8) < 0x60 && Channel(c, 16) < 0x60) ++n;
    }
  return n;
}

TEST_F(HallPlan, TheBottomRowsCaptionsEndInsideTheScreen) {
  const platform::Image a = platform::Image::LoadPng(Picture("hall-plan-a.png").string());
  // 30 rows under the title; the bottom row takes the last four.
  ASSERT_EQ(a.Height(), kTitle + 30 * kCellH);
  const int rowTop = kTitle + 26 * kCellH, bottom = a.Height();
  // The captions under a picture ("Usuń\nzakończony" in column 55,
  // "Zanieś\nna\nstolik" in 64): their last line is painted and ends
  // above the screen's lowest rows.
  for (int column : {55, 64}) {
    const int left = column * kCellW + 2, right = (column + 9) * kCellW - 2;
    EXPECT_GT(DarkPixels(a, left, right, rowTop, rowTop + kCellH), 20) << "the picture, column " << column;
    EXPECT_GT(DarkPixels(a, left, right, bottom - 3 * kCellH / 2, bottom - 4), 20) << "column " << column;
    EXPECT_EQ(DarkPixels(a, left, right, bottom - 3, bottom), 0) << "column " << column;
  }
}

TEST(HallScheme, TheSchemeChosenInTheOptionsIsStoredAndWornByTheWorkingScreensFirstButton) {
  DemoCopy demo("mesora-hall-scheme-");
  ASSERT_TRUE(demo.Make("manager tables"));
  const itest::CommandRun run = demo.Run("hall-colour-scheme.txt");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const std::string ini = itest::ReadText(itest::fs::path(demo.Data()) / "Lodrik.INI");
  EXPECT_NE(ini.find("[Wyglad]\nSchemat=2\n"), std::string::npos) << ini;
  // The first button (16721, cell 30, 0): the green scheme's face.
  const COLORREF face = PixelOf(demo.Pictures() / "hall-scheme.png", 30 * kCellW + 5, kTitle + 6);
  EXPECT_TRUE(Near(face, RGB(0xCC, 0xE8, 0xCC)));
}

}  // namespace
