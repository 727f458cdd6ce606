// Two stations on one data folder (demo/scripts/stations-*.txt): the host
// programs of KASA1 and KASA2 run at once on a copy of the demo restaurant,
// their scripts meeting at signals. KASA1 holds table 7's order open while
// KASA2 tries to join table 5 into it (refused, naming KASA1); once KASA1
// has left, the join goes through and the order moves to table 1. A third
// run finds one order on table 1 with the lines of both, and nobody's
// lock on it.
#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "demo_copy.h"

namespace {

namespace fs = std::filesystem;
using itest::DemoCopy;
using itest::PixelOf;
using itest::ReadText;

TEST(StationsWalk, AJoinRefusedWhileTheOtherStationHoldsTheOrderThenJoinedAndMoved) {
  DemoCopy demo("mesora-stations-");
  const std::string seen = (demo.Top() / "seen.txt").string();
  const std::string program = demo.UserProgram("cp Zamowienie.txt \"" + seen + "\"\n");
  ASSERT_TRUE(demo.Make("tables table7 program '" + program + "'"));

  // Station 1 in the background; each waits for the other's signals (with
  // a bound, so a lost signal fails the script rather than hanging).
  auto first = std::async(std::launch::async, [&] { return demo.Run("two-stations-station1.txt", "--computer KASA1"); });
  const itest::CommandRun second = demo.Run("two-stations-station2.txt", "--computer KASA2");
  const itest::CommandRun one = first.get();
  EXPECT_EQ(one.exitCode, 0) << one.output;
  EXPECT_EQ(second.exitCode, 0) << second.output;
  // The first try is refused with the holding station's name; the second
  // asks again and is not refused.
  const std::string refusal = "Nie można połączyć zamówień,\ngdy edytuje je inny użytkownik\n(KASA1)";
  const size_t refused = second.output.find(refusal);
  ASSERT_NE(refused, std::string::npos) << second.output;
  EXPECT_EQ(second.output.find(refusal, refused + 1), std::string::npos) << second.output;
  EXPECT_NE(second.output.find("Czy dołączyć rachunek ze stolika 5\ndo stolika 7?", refused), std::string::npos)
      << second.output;
  EXPECT_EQ(second.output.find("Nie udało się"), std::string::npos) << second.output;

  // The hall after the move: table 1 has the order, tables 5 and 7 none.
  const fs::path moved = demo.Pictures() / "stations-moved.png";
  const COLORREF table1 = PixelOf(moved, 60, 160), table5 = PixelOf(moved, 340, 160), table7 = PixelOf(moved, 485, 160);
  EXPECT_NE(table1, table5);
  EXPECT_EQ(table5, table7);
  const fs::path joined = demo.Pictures() / "stations-joined.png";
  EXPECT_EQ(PixelOf(joined, 485, 160), table1) << "table 7 holds the joined order";
  EXPECT_EQ(PixelOf(joined, 340, 160), table5) << "table 5 is free";

  // Table 1's order opens at once and holds both lines.
  const itest::CommandRun check = demo.Run("two-stations-check.txt", "--computer KASA1");
  EXPECT_EQ(check.exitCode, 0) << check.output;
  EXPECT_EQ(check.output.find("Zamówienie zajęte"), std::string::npos) << check.output;
  const std::string order = ReadText(seen);
  EXPECT_NE(order.find("NrZamowienia=13\nNrSali=1\nNrStolika=1\n"), std::string::npos) << order;
  EXPECT_NE(order.find("\nNazwa=Kotlet schabowy\n"), std::string::npos) << order;
  // The soup of table 5's order (its name in the Windows code page).
  EXPECT_NE(order.find("\nNazwa=Ros\xF3\xB3 z makaronem\n"), std::string::npos) << order;
  EXPECT_EQ(order.find("[Poz3]"), std::string::npos) << order;
}

TEST(StationsWalk, TheHallEditorPlacesADecorElementMovesItAndKeepsIt) {
  DemoCopy demo("mesora-hall-editor-");
  ASSERT_TRUE(demo.Make("manager"));
  // One decor picture: a red square of 160 pixels.
  const fs::path elements = fs::path(demo.Data()) / "WTYCZKI" / "MESORA" / "ELEMENTY";
  fs::create_directories(elements);
  std::vector<uint32_t> red(160 * 160, 0xFFCC2020u);
  ASSERT_TRUE(platform::Image::FromArgb(160, 160, red).WritePng((elements / "kwiaty.png").string()));

  const itest::CommandRun r = demo.Run("two-stations-hall-editor.txt");
  EXPECT_EQ(r.exitCode, 0) << r.output;
  // Placed at the tap (the plan starts at 18, 106 of the screen), selected
  // with its handles; then 100 pixels to the right, also when opened again.
  constexpr COLORREF kRed = 0x2020CC, kPlan = 0xC0C0C0;
  const fs::path pictures = demo.Pictures();
  EXPECT_EQ(PixelOf(pictures / "stations-editor-added.png", 418, 406), kRed);
  EXPECT_NE(PixelOf(pictures / "stations-editor-added.png", 398, 386), kPlan) << "a handle";
  for (const char* png : {"stations-editor-moved.png", "stations-editor-again.png"}) {
    EXPECT_EQ(PixelOf(pictures / png, 418, 406), kPlan) << png;
    EXPECT_EQ(PixelOf(pictures / png, 518, 406), kRed) << png;
  }
}

}  // namespace
