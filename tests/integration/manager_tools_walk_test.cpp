// The manager's tools (31915) in the host program with the real module on
// the demo restaurant: each button whose job shows itself is pressed and
// shows it (its question, its dialog, its result). The host's own services
// behind F4, F5, F8, F10, F12, Ctrl+F2 and Ctrl+F3 (stock, fiscal printer
// reports, drawer, configuration archive, product groups, KSeF) are only
// recorded by the stand-in host.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "demo_copy.h"

namespace {

namespace fs = std::filesystem;
using itest::DemoCopy;
using itest::ReadText;

TEST(ManagerToolsWalk, EachButtonShowsItsJob) {
  // Back on the start screen, Anna opens table 7: its new order's number.
  const std::string nextOrder = "click 0x5002\nkey Esc\npad 1111\npad 7\nmenu \"Stolik - zamówienie\"\n"
                                "expect-text 16675 \"\\x01c\\x01Stolik 7\\n#";
  const struct {
    const char* button;
    std::string steps;  // after the tools opened
    const char* shown;  // in the host program's output ("" none)
  } cases[] = {
      {"F2 Raport fiskalny dobowy", "click 16801\n", "Czy wydrukować raport fiskalny dobowy?"},
      {"F3 Fiskalizacja zbiorcza",
       "click 16802\nexpect-text 0 \"Fiskalizacja niezafiskalizowanych paragonów\"\nend 0x5002\n", ""},
      {"F6 Impreza do realizacji", "click 16805\nexpect-text 0 \"Lista imprez\"\nend 0x5002\n", ""},
      {"Shift+F6 Kalkulacja do realizacji",
       "click 16806\nexpect-text 0 \"Kalkulacja(zamówienie) z okresu\"\nend 0x5002\n",
       "Funkcja umożliwia przeniesienie kalkulacji\nznajdującej się w tabeli zamówień programu:"},
      {"F7 Usuwanie rachunków zamkniętych",
       "click 16807\nexpect-text 0 \"Wprowadź datę okresu usuwania\"\nend 0x5002\n", ""},
      {"F9 Serwisowe odtworzenie rachunków", "click 16809\n", "Ilość odtworzonych rachunków otwartych: 0"},
      // The order numbering starts again: the next order is #0001, not #0013.
      {"F11 Zeruj numerator zamówień", "click 16811\n" + nextOrder + "0001\"\nkey Esc\n", ""},
      {"(without F11)", nextOrder + "0013\"\nkey Esc\n", ""},
      {"Wyjście", "png manager-tools.png\nclick 0x5002\nexpect-text 0 \"Mesora - Restauracja\"\n", ""},
  };
  const std::string prefix = ReadText(MESORA_SOURCE_DIR "/demo/scripts/manager-tools.txt");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    DemoCopy demo("mesora-manager-tools-");
    ASSERT_TRUE(demo.Make("manager"));
    const fs::path script = demo.Top() / "walk.txt";
    std::ofstream(script) << prefix << c.steps;
    const itest::CommandRun r = itest::RunHostIn(
        demo.Data(), "", "--headless --script '" + script.string() + "' --pictures '" + demo.Pictures().string() + "'");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    if (*c.shown) EXPECT_NE(r.output.find(c.shown), std::string::npos) << r.output;
    itest::KeepPictures(demo, "report-screens");
  }
}

}  // namespace
