// The manager's walk (demo/scripts/manager28-walk.txt) replayed by the host
// program with the real module on a copy of the demo restaurant: products
// made, priced, copied, deleted; a set's components; an article's add-ons;
// a group's defaults; the group buttons' order and picture; an event taken
// on an order; the drivers' delivery board; the station's user program on
// an order. The script checks
// the screens as it goes and what was stored when the products open again;
// this test checks what the walk left in the data folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "demo_copy.h"

namespace {

namespace fs = std::filesystem;
using itest::DemoCopy;
using itest::PixelOf;
using itest::ReadText;

TEST(ManagerWalk, ProductsGroupsAnEventAndAUserProgramOnTheDemoRestaurant) {
  DemoCopy demo("mesora-manager28-");
  // The station's user program: it keeps each order it was given, sets the
  // quantity of the line that had one piece to two and answers 5.
  const std::string seen = demo.Top().string();
  const std::string program =
      demo.UserProgram("n=$(ls \"" + seen + "\"/seen-*.txt 2>/dev/null | wc -l)\n"
                       "cp Zamowienie.txt \"" + seen + "/seen-$n.txt\"\n"
                       "sed -i 's/^Ilosc=1.000$/Ilosc=2.000/' Zamowienie.txt\n"
                       "echo 'RETURN=5' >> Zamowienie.txt\n");
  ASSERT_TRUE(demo.Make("manager tables delivery program '" + program + "'"));
  // A picture for the group buttons.
  fs::create_directories(fs::path(demo.Data()) / "GRUPY");
  fs::copy_file(MESORA_SOURCE_DIR "/host/lodrik/icons/28097.png", fs::path(demo.Data()) / "GRUPY" / "pizza.png");

  const itest::CommandRun r = demo.Run("manager28-walk.txt");
  // Every expectation of the script held (a failed one ends with 4).
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(r.output.find("Czy usunąć towar Zupa pomidorowa_17?"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("Czy ustawić domyślne parametry dla wszystkich towarów z grupy Dania główne?"),
            std::string::npos)
      << r.output;
  // Once taken, the event is being served: the order's second try is refused.
  EXPECT_NE(r.output.find("Tej imprezy nie można realizować!\nMa status inny niż GOTOWE!"), std::string::npos)
      << r.output;
  // The board's settlement of the three delivered orders is asked for; with
  // no printer chosen for its print-out nothing is settled.
  EXPECT_NE(r.output.find("Kwota do rozliczenia za rachunki na wynos: 90.50\n(w tym gotówka:60.50)\nCzy rozliczyć?"),
            std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find("Rozliczenie nie zostało wydrukowane.\nNic nie rozliczono."), std::string::npos) << r.output;
  // Pizza's picture is stored for its group.
  EXPECT_NE(ReadText(fs::path(demo.Data()) / "GRUPY" / "GRUPY.INI").find("3=pizza.png"), std::string::npos);
  // The program got table 5's order with one soup, then, run again, the
  // two soups it had stored.
  const std::string first = ReadText(demo.Top() / "seen-0.txt");
  const std::string second = ReadText(demo.Top() / "seen-1.txt");
  EXPECT_NE(first.find("NrStolika=5\n"), std::string::npos) << first;
  EXPECT_NE(first.find("\nIlosc=1.000\n"), std::string::npos) << first;
  EXPECT_NE(second.find("\nIlosc=2.000\n"), std::string::npos) << second;
  EXPECT_EQ(second.find("\nIlosc=1.000\n"), std::string::npos) << second;

  for (const char* png : {"manager28-31832.png", "manager28-31840.png", "manager28-31858.png", "manager28-31853.png",
                          "manager28-31853-dodatki.png", "manager28-31954.png", "manager28-31878.png",
                          "manager28-31885.png", "manager28-32198.png", "manager28-32199.png", "manager28-31935.png",
                          "manager28-31936.png", "manager28-impreza.png", "manager28-32192.png", "manager28-31877.png",
                          "manager28-drukarki.png", "manager28-32192-po.png", "manager28-program.png"}) {
    std::error_code ec;
    EXPECT_GT(fs::file_size(demo.Pictures() / png, ec), 1000u) << png;
  }
  // The plan's first group is offered (selected) on the event's order, the
  // second beside it; the group buttons show Pizza's row selected one
  // place down, below Dodatki's.
  constexpr COLORREF kSelected = 0x88C0FF;
  EXPECT_EQ(PixelOf(demo.Pictures() / "manager28-impreza.png", 420, 135), kSelected);
  EXPECT_NE(PixelOf(demo.Pictures() / "manager28-impreza.png", 510, 135), kSelected);
  EXPECT_EQ(PixelOf(demo.Pictures() / "manager28-32199.png", 265, 280), kSelected);
  EXPECT_NE(PixelOf(demo.Pictures() / "manager28-32199.png", 265, 225), kSelected);
}

}  // namespace
