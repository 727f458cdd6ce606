// Every control of a closed bill's contents (31865) and of its return
// (31884) pressed in the host program with the real module: the bill is
// closed at the order window, its contents or its return opened from
// "Rachunki zamknięte", and each control then shows what it does.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "demo_copy.h"
#include "walk_peers.h"

namespace {

using itest::DemoCopy;
using itest::ReadText;

struct Walked {
  itest::CommandRun run;
  std::string log;
};

// Table 5's bill closed and the closed bills opened on it (the manager's
// PIN at the start screen when manager), then `opening` and `steps`; the
// walk ends back on the closed bills.
Walked WalkClosedBill(const std::string& seeds, bool manager, const std::string& opening, const std::string& steps) {
  DemoCopy demo("mesora-closed-bill-dialogs-");
  Walked w;
  if (!(seeds.empty() ? demo.MakeUnseeded() : demo.Make(seeds))) return w;
  itest::PutContractor(demo.Data(), 42);
  std::string walk = ReadText(MESORA_SOURCE_DIR "/demo/scripts/closed-bill-of-table5.txt");
  if (manager) walk.replace(walk.find("pad 1111", walk.find("menu \"Restauracja\"")), 8, "pad 3333");
  const std::filesystem::path script = demo.Top() / "walk.txt";
  std::ofstream(script) << walk << opening << steps << "expect-text 0x460A \"Rachunki zamknięte\"\nkey Esc\n";
  w.run = itest::RunHostIn(demo.Data(), "ORVANTA_CONTRACTORS=42",
                           "--headless --script '" + script.string() + "' --pictures '" + demo.Pictures().string() + "'");
  w.log = ReadText(demo.Top() / "data" / "LOG" / "MESORA.LOG");
  itest::KeepPictures(demo, "bill-lists");
  return w;
}

TEST(ClosedBillDialogsWalk, EachControlOfTheContentsActs) {
  // The soup's row with what was handed out: its style (3 all of it, 2
  // more than ordered, 4 nothing, the soup never sent to the kitchen).
  const std::string soup = "Rosół z makaronem\\r";
  const struct {
    const char* control;
    bool manager;       // the manager (3333) opens the closed bills, else Anna
    std::string steps;  // after the contents opened, before "Wyjście"
    const char* shown;  // in the host program's output ("" nothing asked)
    const char* logged; // in the module's log ("" nothing rewritten)
  } cases[] = {
      {"Wyjście", false, "png closed-bill-contents.png\n", "", ""},
      {"paging", false,
       "click 0x7600\nexpect-value 0x4001 1\nclick 0x8400\nexpect-value 0x4001 0\nclick 0x5100\n"
       "expect-value 0x4001 1\nclick 0x4900\nexpect-value 0x4001 0\n",
       "", ""},
      {"Wydaj", false, "click 0x3C00\ntype \"1\"\nexpect-text 0x4001 \"1\\r\\x031\\r\\x031\\r\\x03" + soup +
                          "\\x0312.00\\r\\x030.00\\r\"\n",
       "", ""},
      {"Wydaj+", false, "click 0x002B\nclick 0x002B\nexpect-text 0x4001 \"1\\r\\x021\\r\\x022\\r\\x02" + soup +
                           "\\x0212.00\\r\\x020.00\\r\"\n",
       "Przekroczono ilość zamówioną!", ""},
      {"Wydaj-", false, "click 0x002B\nanswer 0x5009\nclick 0x002D\nexpect-text 0x4001 \"1\\r\\x041\\r\\x040\\r\\x04" +
                           soup + "\\x0412.00\\r\\x040.00\\r\"\n",
       "Czy zmniejszyć ilość wydaną o jeden?", ""},
      {"Przywołaj", false, "click 0x3E00\n", "Nie jest ustawiony typ przywoływacza.", ""},
      {"Płatności", false, "click 0x3F00\nexpect-state 0x410C 0x800 1\nexpect-state 0x4103 0x800 1\n",
       "Zamiana form płatności dostępna tylko\ndla operatora typu 'Menedżer'", ""},
      {"Płatności (manager)", true,
       "click 0x3F00\nexpect-state 0x3F00 0x800 1\nexpect-state 0x410C 0x800 0\nexpect-state 0x4109 0x800 0\n"
       "png closed-bill-contents-forms.png\n",
       "", ""},
      {"Gotówka:", true, "click 0x3F00\nclick 0x410E\nclick 0x410C\n", "", "G 50.00->30.00 K 0.00->0.00"},
      {"Karta:", true, "click 0x3F00\nclick 0x410E\n", "", "G 50.00->0.00 K 0.00->30.00 B 0.00->0.00 C 0.00->0.00"},
      {"Bon:", true, "click 0x3F00\nclick 0x4110\n", "", "G 50.00->0.00 K 0.00->0.00 B 0.00->30.00 C 0.00->0.00"},
      {"Czek:", true, "click 0x3F00\nclick 0x4112\n", "", "G 50.00->0.00 K 0.00->0.00 B 0.00->0.00 C 0.00->30.00"},
      {"Napiwek", false, "click 0x4100\ntype \"5\"\n", "", "napiwek 0.00->5.00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.control);
    const Walked w = WalkClosedBill("", c.manager, "key 0x4200\nexpect-text 0 \"Podgląd zamówienia\"\n",
                                    c.steps + "click 0x5001\n");
    const itest::CommandRun& r = w.run;
    EXPECT_EQ(r.exitCode, 0) << r.output;
    if (*c.shown) EXPECT_NE(r.output.find(c.shown), std::string::npos) << r.output;
    // The bill paid 50.00 in cash for its 30.00 (20.00 change) is right as
    // it stands: leaving its forms as they were asks nothing.
    EXPECT_EQ(r.output.find("Suma płatności nie zgadza się"), std::string::npos) << r.output;
    if (*c.logged)
      EXPECT_NE(w.log.find(c.logged), std::string::npos) << w.log;
    else
      EXPECT_EQ(w.log.find("korekta płatności"), std::string::npos) << w.log;
  }
}

TEST(ClosedBillDialogsWalk, EachControlOfTheReturnActs) {
  const struct {
    const char* control;
    std::string steps;  // after the return opened, to its end
    const char* shown;  // in the host program's output ("" nothing asked)
    bool returned;      // a return was issued and recorded
  } cases[] = {
      {"Wyjście", "png closed-bill-return.png\nclick 0x5001\n", "", false},
      {"paging",
       "click 0x7600\nexpect-value 0x4001 1\nclick 0x8400\nexpect-value 0x4001 0\nclick 0x5100\n"
       "expect-value 0x4001 1\nclick 0x4900\nexpect-value 0x4001 0\nclick 0x5001\n",
       "", false},
      // The two coffees (18.00) become one to return.
      {"Ilość",
       "choose 0x4001 1\nclick 0x3C00\ntype \"1\"\n"
       "expect-text 0x4001 \"2\\r\\x04Kawa czarna\\r\\x041\\r\\x049.00\\r\\x040.00\\r\"\nclick 0x5001\n",
       "", false},
      {"Czyść", "click 0x3E00\nkey F3\nclick 0x5001\n", "Proszę wprowadzić ilości zwracanych towarów", false},
      {"OK (no)", "answer 0x5002 \"Wykonać zwrot?\"\nkey F3\nexpect-text 0 \"Zwrot zamówienia\"\nclick 0x5001\n",
       "Kwota zwrotu dla klienta: 30.00. Wykonać zwrot?", false},
      {"OK (yes)",
       "answer 0x5009 \"Wykonać zwrot?\"\nanswer 0x5002 \"Czy wydrukować zwrot?\"\nkey F3\n"
       "expect-text 0x460A \"Rachunki zamknięte\"\nclick 0x7600\nexpect-value 0x4101 1\n",
       "Kwota zwrotu dla klienta: 30.00. Wykonać zwrot?", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.control);
    const Walked w = WalkClosedBill("returns", false, "key 0x3D00\nexpect-text 0 \"Zwrot zamówienia\"\n", c.steps);
    EXPECT_EQ(w.run.exitCode, 0) << w.run.output;
    if (*c.shown) EXPECT_NE(w.run.output.find(c.shown), std::string::npos) << w.run.output;
    EXPECT_EQ(w.log.find("CListaZamknietych::PrintReturn") != std::string::npos, c.returned) << w.log;
  }
}

}  // namespace
