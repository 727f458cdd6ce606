// Every button of the manager's reports window (31848) and every key of
// the report archive's menu (31882) pressed in the host program with the
// real module on the demo restaurant (its shift not yet open, table 5's
// order open): each shows what it does, a refusal with its reason, a
// question, the report's own dialog or the report itself.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "demo_copy.h"

namespace {

namespace fs = std::filesystem;
using itest::DemoCopy;
using itest::ReadText;

struct Case {
  const char* control;
  std::string steps;   // after the window opened
  const char* shown;   // in the host program's output ("" none)
  const char* report;  // in the report file rap1.txt ("" none written)
};

// Each case on a copy of its own: the opening script, then its steps.
void RunCases(const char* opening, const std::vector<Case>& cases) {
  const std::string prefix = ReadText(std::string(MESORA_SOURCE_DIR "/demo/scripts/") + opening);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.control);
    DemoCopy demo("mesora-reports-window-");
    ASSERT_TRUE(demo.Make("manager"));
    const fs::path script = demo.Top() / "walk.txt";
    std::ofstream(script) << prefix << c.steps;
    const itest::CommandRun r = itest::RunHostIn(
        demo.Data(), "", "--headless --script '" + script.string() + "' --pictures '" + demo.Pictures().string() + "'");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    if (*c.shown) EXPECT_NE(r.output.find(c.shown), std::string::npos) << r.output;
    const fs::path report = fs::path(demo.Data()) / "rap1.txt";
    if (*c.report)
      EXPECT_NE(ReadText(report).find(c.report), std::string::npos) << ReadText(report);
    else
      EXPECT_FALSE(fs::exists(report));
  }
}

TEST(ReportsWindowWalk, EachButtonActs) {
  const char* closed = "Zmiana została zamknięta.\nNie można wykonać raportu.";
  const std::vector<Case> cases = {
      {"Raport kelnera (poglądowy)", "click 16642\n", closed, ""},
      {"Raport kelnera", "click 16653\n", closed, ""},
      {"Raport zmiany (poglądowy)", "click 16644\n", closed, ""},
      {"Raport zmiany", "click 16645\n", closed, ""},
      {"Raport stornowań", "answer 0x5009\nclick 16643\n", "Brak danych do wydrukowania", ""},
      {"Rachunki otwarte", "answer 0x5009\nclick 16646\n", "Czy drukować raport dla wszystkich operatorów?",
       "*RACHUNKI OTWARTE*"},
      // Without all operators the manager chooses one, by name.
      {"Rachunki otwarte (one)",
       "answer 0x5002\nclick 16646\nexpect-text 16385 \"1\\x01\\rAnna\\x01\\r\\x05Kelner\\x01\\r\"\n"
       "png reports-window-operators.png\nclick 17409\n",
       "Czy drukować raport dla wszystkich operatorów?", ""},
      {"Raport zmiany okresowy", "click 16647\nexpect-text 0 \"Wprowadź zakres dat lub numerów\"\nend 0x5002\n", "", ""},
      {"Raport kelnera okresowy",
       "click 16648\nchoose 16385 0\nexpect-text 0 \"Wprowadź zakres dat lub numerów\"\nend 0x5002\n", "", ""},
      {"Raport stolików", "click 16649\nexpect-text 0 \"Wprowadź zakres dat lub numerów zmian\"\nend 0x5002\n", "", ""},
      {"Raport kierowców", "click 16650\nexpect-text 0 \"Wprowadź zakres dat\"\nend 0x5002\n", "", ""},
      {"Raport fiskalny", "click 16651\n", "Nie masz uprawnień do zamykania zmiany,\ngdy są nie zamknięte wszystkie rachunki.",
       ""},
      {"Czas pracy", "click 16652\nexpect-text 0 \"Wprowadź zakres raportów zmiany\"\nend 0x5002\n", "", ""},
      {"Raport terminala", "click 16654\n",
       "Raport terminala płatniczego nie został wykonany.\nTerminal płatniczy nie jest skonfigurowany", ""},
      {"operator", "pad 1111\nclick 17415\nexpect-text 17415 \"\\x01c\\x01   1 Anna\"\n", "", ""},
      {"Wyjście", "png reports-window.png\nclick 17409\nexpect-text 0 \"Mesora - Restauracja\"\n", "", ""},
  };
  RunCases("reports-window.txt", cases);
}

TEST(ReportsWindowWalk, EachKeyOfTheArchivesMenuActs) {
  const std::vector<Case> cases = {
      {"F1 Raport kelnera X", "key F1\nchoose 16385 0\nexpect-text 0 \"Raport kelnera\"\nend 0x5002\n", "", ""},
      {"F2 Raport kelnera Z", "key F2\nchoose 16385 0\n", "Brak danych do wydrukowania", ""},
      {"F3 Raport zmiany X", "key F3\nexpect-text 0 \"Raport zmiany\"\nend 0x5002\n", "", ""},
      {"F4 Raport zmiany Z", "key F4\n", "Nie wszystkie rachunki są zamknięte. Czy zakończyć zmianę?", ""},
      {"F5 Rachunki otwarte", "key F5\nchoose 16385 0\n", "", "#0012"},
      {"F6 Raport zmiany okresowy", "key F6\nexpect-text 0 \"Wprowadź zakres dat lub numerów\"\nend 0x5002\n", "", ""},
      {"F7 Raport kelnera okresowy",
       "key F7\nchoose 16385 0\nexpect-text 0 \"Wprowadź zakres dat lub numerów\"\nend 0x5002\n", "", ""},
      {"F8 Raport stolików", "key F8\nexpect-text 0 \"Wprowadź zakres dat lub numerów zmian\"\nend 0x5002\n", "", ""},
      {"F9 Raport kierowców", "key F9\nexpect-text 0 \"Wprowadź zakres dat\"\nend 0x5002\n", "", ""},
      {"F10 Czas pracy", "key F10\nexpect-text 0 \"Wprowadź zakres raportów zmiany\"\nend 0x5002\n", "", ""},
      {"F11 Raport stornowań", "answer 0x5009\nkey F11\n", "Brak danych do wydrukowania", ""},
      {"Zamknij", "png reports-archive-menu.png\nkey Esc\nexpect-text 0 \"Archiwum raportów\"\n", "", ""},
  };
  RunCases("reports-archive-menu.txt", cases);
}

}  // namespace
