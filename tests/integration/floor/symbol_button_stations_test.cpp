// The working screen of one station shows what another station does to the
// open orders (demo/scripts/symbol-station-*.txt): KASA1 and KASA2 run at
// once on a copy of the demo restaurant, their scripts meeting at signals.
// KASA2 watches hall 1 on its own fixed clock; KASA1 opens table 7's order
// (shown on KASA2 after its tenth tick, not at the ninth), then marks it
// ready (table 7 then blinks on KASA2 from tick to tick).
#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <string>
#include <vector>

#include "demo_copy.h"

namespace {

using itest::DemoCopy;
using itest::PixelOf;

// Table 7's button on the working screen's picture (slot 7 of hall 1).
constexpr int kTable7X = 485, kTable7Y = 160;

bool Reddish(COLORREF c) { return (c & 0xFF) > 0xC0 && ((c >> 8) & 0xFF) < 0x60 && ((c >> 16) & 0xFF) < 0x60; }

TEST(SymbolButtonStations, AnOrderOpenedOnOneStationShowsOnTheOthersTenthTickAndItsReadyMarkBlinks) {
  DemoCopy demo("mesora-symbol-stations-");
  ASSERT_TRUE(demo.Make("tables"));
  // Hall 1's background: a green picture, stretched over the plan.
  const itest::fs::path hall = itest::fs::path(demo.Data()) / "WTYCZKI" / "MESORA" / "SALA";
  itest::fs::create_directories(hall);
  const std::vector<uint32_t> green(100 * 100, 0xFF008000u);
  ASSERT_TRUE(platform::Image::FromArgb(100, 100, green).WritePng((hall / "01.png").string()));
  auto first = std::async(std::launch::async, [&] { return demo.Run("symbol-button-station-a.txt", "--computer KASA1"); });
  const itest::CommandRun second = demo.Run("symbol-button-station-b.txt", "--computer KASA2");
  const itest::CommandRun one = first.get();
  ASSERT_EQ(one.exitCode, 0) << one.output;
  ASSERT_EQ(second.exitCode, 0) << second.output;

  const auto table7 = [&](const char* png) { return PixelOf(demo.Pictures() / png, kTable7X, kTable7Y); };
  // The plan between the tables shows the background (through the plan's
  // JPEG cache: nearly its colour).
  const COLORREF plan = PixelOf(demo.Pictures() / "symbol-b-0.png", 300, 400);
  EXPECT_LT(std::abs(static_cast<int>((plan >> 8) & 0xFF) - 0x80), 8) << std::hex << plan;
  EXPECT_LT(plan & 0xFF, 8u) << std::hex << plan;
  const COLORREF free = table7("symbol-b-0.png");
  EXPECT_EQ(table7("symbol-b-9.png"), free) << "not re-read before the tenth tick";
  const COLORREF open = table7("symbol-b-10.png");
  EXPECT_NE(open, free) << "the order shows after the tenth tick";
  EXPECT_FALSE(Reddish(open));
  // Ready: red on every other tick.
  const COLORREF ready[] = {table7("symbol-b-ready-1.png"), table7("symbol-b-ready-2.png"),
                            table7("symbol-b-ready-3.png")};
  EXPECT_NE(ready[0], ready[1]);
  EXPECT_EQ(ready[0], ready[2]);
  EXPECT_NE(Reddish(ready[0]), Reddish(ready[1])) << std::hex << ready[0] << " " << ready[1];
}

}  // namespace
