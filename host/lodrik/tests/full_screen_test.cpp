// The host's full-screen scaling class, used as a plug-in uses it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "hostapi/full_screen.h"

extern "C" const char* lodrik_ord_69190();

namespace {

// Copies the host's text into a string, so EXPECT_EQ compares characters rather than addresses.
std::string State() { return lodrik_ord_69190(); }

// The scale is in thousandths against a 100x30 grid, each axis on its own: 80 columns give 100 *
// 1000 / 80 = 1250, and 60 rows give 30 * 1000 / 60 = 500.
TEST(FullScreen, TheGridSetsTheScaleAndEachScopeGivesBackWhatItFound) {
  const std::string none = "scopes=0 grid=0x0 scale=1000,1000 background=none font=";
  ASSERT_EQ(State(), none);
  struct Case {
    int width, height;
    const char* state;
  } cases[] = {
      {100, 30, "scopes=1 grid=100x30 scale=1000,1000 background=none font=DejaVu Sans"},
      {80, 24, "scopes=1 grid=80x24 scale=1250,1250 background=none font=DejaVu Sans"},
      {200, 60, "scopes=1 grid=200x60 scale=500,500 background=none font=DejaVu Sans"},
      {0, 30, "scopes=1 grid=0x0 scale=1000,1000 background=none font="},  // refused: nothing changes
      {100, -1, "scopes=1 grid=0x0 scale=1000,1000 background=none font="},
  };
  for (const Case& c : cases) {
    {
      // The inner block ends the object's life before the next check, so the destructor alone has
      // to bring the state back to none.
      SkalujDuzyEkran scope(nullptr, 0);
      scope.SetGrid(c.width, c.height, nullptr, -1);
      EXPECT_EQ(State(), c.state) << c.width << "x" << c.height;
    }  // the end of the object restores
    EXPECT_EQ(State(), none);
  }
  SkalujDuzyEkran outer(nullptr, 0);
  outer.SetBackground(0xC8E0FFFF);  // the opacity byte is not the screen's
  outer.SetGrid(100, 30, nullptr, -1);
  {
    SkalujDuzyEkran inner(nullptr, 0);
    inner.SetBackground(0x88C0FF);
    inner.SetGrid(50, 15, nullptr, -1);
    EXPECT_EQ(State(), "scopes=2 grid=50x15 scale=2000,2000 background=88c0ff font=DejaVu Sans");
    // Restore gives back the outer grid and background, but the scope still counts as open until
    // its object is destroyed, hence scopes=2 below.
    inner.Restore();
    inner.Restore();  // once only
    EXPECT_EQ(State(), "scopes=2 grid=100x30 scale=1000,1000 background=e0ffff font=DejaVu Sans");
  }
  outer.Restore();
  EXPECT_EQ(State(), "scopes=1 grid=0x0 scale=1000,1000 background=none font=");
}

TEST(FullScreen, TheHostsOwnScaleDescriptionNamesItsFontAndTheGrid) {
  SkalujDuzyEkran scope(nullptr, 0);
  uint8_t d[kScaleSettingsSize];
  // The 0xAA fill shows that the texts, their terminators and the numbers were written by the
  // call. The fields are then copied out with memcpy, which needs no alignment at their offsets.
  std::memset(d, 0xAA, sizeof d);
  scope.GetScaleSettings(d, 100, 30);
  EXPECT_STREQ(reinterpret_cast<const char*>(d), "DejaVu Sans");
  EXPECT_STREQ(reinterpret_cast<const char*>(d + 68), "DejaVu Sans");
  int16_t weight = 0, a = 0, b = 0;
  std::memcpy(&weight, d + 32, 2);
  std::memcpy(&a, d + 110, 2);
  std::memcpy(&b, d + 112, 2);
  EXPECT_EQ(weight, 400);
  EXPECT_EQ(a, 100);
  EXPECT_EQ(b, 30);
}

}  // namespace
