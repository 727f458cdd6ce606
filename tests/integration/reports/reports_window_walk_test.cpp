// Every button of the manager's reports window (31848), every key of the
// report archive's menu (31882) and the controls of the reports' period
// dialogs pressed in the host program with the real module on the demo
// restaurant (its shift not yet open, table 5's order open): each shows
// what it does, a refusal with its reason, a question, the report's own
// dialog or the report itself.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "demo_copy.h"

namespace {

namespace fs = std::filesystem;
using itest::DemoCopy;
using itest::ReadText;

// One press and its proof. The two empty strings differ in force: an empty `shown` leaves the
// output unchecked, while an empty `report` demands that no rap1.txt exists. A case with both
// empty rests on the exit code, which the expect lines of its steps decide. The pointers are not
// copied, so their texts must outlive the run, as literals do.
struct Case {
  const char* control;
  std::string steps;   // after the window opened
  const char* shown;   // in the host program's output ("" none)
  const char* report;  // in the report file rap1.txt ("" none written)
};

// Each case on a copy of its own: the opening script, then its steps.
void RunCases(const char* opening, const std::vector<Case>& cases) {
  // Nothing is put between this text and the steps, so the opening script has to end with a
  // newline and leave open the screen the steps start from.
  const std::string prefix = ReadText(std::string(MESORA_SOURCE_DIR "/demo/scripts/") + opening);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.control);
    DemoCopy demo("mesora-reports-window-");
    // A copy that fails returns from RunCases and drops the remaining cases; the EXPECT checks
    // below let the loop go on to the next one.
    ASSERT_TRUE(demo.Make("manager"));
    const fs::path script = demo.Top() / "walk.txt";
    // The unnamed stream is destroyed at the end of this statement, which writes the file out and
    // closes it before the host reads it.
    std::ofstream(script) << prefix << c.steps;
    const itest::CommandRun r = itest::RunHostIn(
        demo.Data(), "", "--headless --script '" + script.string() + "' --pictures '" + demo.Pictures().string() + "'");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    if (*c.shown) EXPECT_NE(r.output.find(c.shown), std::string::npos) << r.output;
    itest::KeepPictures(demo, "report-screens");
    // The file is looked for in this case's own copy, so a report written by an earlier case
    // cannot decide this one.
    const fs::path report = fs::path(demo.Data()) / "rap1.txt";
    if (*c.report)
      EXPECT_NE(ReadText(report).find(c.report), std::string::npos) << ReadText(report);
    else
      EXPECT_FALSE(fs::exists(report));
  }
}

// With the shift not open, the four waiter and shift reports give the same refusal. Only the open
// bills, asked for all operators, write a report here; the other cases also check that none
// appeared.
TEST(ReportsWindowWalk, EachButtonActs) {
  const char* closed = "Zmiana została zamknięta.\nNie można wykonać raportu.";
  // In the steps \n ends a script line, while a doubled backslash leaves \x01, \r or \n as plain
  // characters inside a quoted text for the host to read. An answer line stands before the click
  // that raises its question.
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
       "expect-text 17665 \"1\\x01\"\nexpect-text 17666 \"Anna\\x01\\nKelner\\x01\"\n"
       "png reports-window-operators.png\nclick 17409\n",
       "Czy drukować raport dla wszystkich operatorów?", ""},
      {"Raport zmiany okresowy", "click 16647\nexpect-text 0 \"Wprowadź zakres dat lub numerów\"\nend 0x5002\n", "", ""},
      {"Raport kelnera okresowy",
       "click 16648\nclick 17665\nexpect-text 0 \"Wprowadź zakres dat lub numerów\"\nend 0x5002\n", "", ""},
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

// F1, F2, F5 and F7 need a further click on 17665 before their dialog, message or report comes. F5
// is the one key expected to leave a report; F4 stops at its question, so rap1.txt must be absent.
TEST(ReportsWindowWalk, EachKeyOfTheArchivesMenuActs) {
  const std::vector<Case> cases = {
      {"F1 Raport kelnera X", "key F1\nclick 17665\nexpect-text 0 \"Raport kelnera\"\nend 0x5002\n", "", ""},
      {"F2 Raport kelnera Z", "key F2\nclick 17665\n", "Brak danych do wydrukowania", ""},
      {"F3 Raport zmiany X", "key F3\nexpect-text 0 \"Raport zmiany\"\nend 0x5002\n", "", ""},
      {"F4 Raport zmiany Z", "key F4\n", "Nie wszystkie rachunki są zamknięte. Czy zakończyć zmianę?", ""},
      {"F5 Rachunki otwarte", "key F5\nclick 17665\n", "", "#0012"},
      {"F6 Raport zmiany okresowy", "key F6\nexpect-text 0 \"Wprowadź zakres dat lub numerów\"\nend 0x5002\n", "", ""},
      {"F7 Raport kelnera okresowy",
       "key F7\nclick 17665\nexpect-text 0 \"Wprowadź zakres dat lub numerów\"\nend 0x5002\n", "", ""},
      {"F8 Raport stolików", "key F8\nexpect-text 0 \"Wprowadź zakres dat lub numerów zmian\"\nend 0x5002\n", "", ""},
      {"F9 Raport kierowców", "key F9\nexpect-text 0 \"Wprowadź zakres dat\"\nend 0x5002\n", "", ""},
      {"F10 Czas pracy", "key F10\nexpect-text 0 \"Wprowadź zakres raportów zmiany\"\nend 0x5002\n", "", ""},
      {"F11 Raport stornowań", "answer 0x5009\nkey F11\n", "Brak danych do wydrukowania", ""},
      {"Zamknij", "png reports-archive-menu.png\nkey Esc\nexpect-text 0 \"Archiwum raportów\"\n", "", ""},
  };
  // The steps begin with a key press, so this opening has to end with the archive's menu in front.
  RunCases("reports-archive-menu.txt", cases);
}

// The dialogs are reached by the window's buttons: 16647 opens 31857, 16649 opens 31883 and 16650
// opens 31895.
TEST(ReportsWindowWalk, ThePeriodDialogsControlsAct) {
  // This month's first and last day as the host writes dates (YY.MM.DD).
  const std::time_t now = std::time(nullptr);
  // localtime returns a pointer to a shared static object, so its value is copied at once.
  std::tm today = *std::localtime(&now);
  std::tm last = today;
  last.tm_mon += 1;
  // Day 0 of the next month is the last day of this one: from 10 February 2028 it is day 0 of
  // March, so 29 February. In December the month becomes 12, which mktime carries into January and
  // back to 31 December.
  last.tm_mday = 0;
  // Called for its effect on `last`: it brings the fields into range, without which strftime would
  // be given day 0.
  std::mktime(&last);
  char first[16], lastDay[16];
  // The day is written as a literal 01, so `today` needs no change.
  std::strftime(first, sizeof first, "%y.%m.01", &today);
  std::strftime(lastDay, sizeof lastDay, "%y.%m.%d", &last);
  // The kind's radio: by shift numbers the dates are closed, by dates the numbers.
  const auto kinds = [](const char* open, const char* radio) {
    // Both ways are tried, so a field that closes must also open again. The date 0x4016 and the
    // shift number 0x4108 must show opposite states, 1 going with the closed one. The leading
    // std::string makes the + signs join text, as two char pointers cannot be added.
    return std::string("click ") + open + "\nchoose " + radio + " 1\nexpect-state 0x4016 2 1\nexpect-state 0x4108 2 0\n" +
           "choose " + radio + " 0\nexpect-state 0x4016 2 0\nexpect-state 0x4108 2 1\nend 0x5002\n";
  };
  // 31857 follows these words with a question, so its OK case spells out the longer text instead.
  const char* nothing = "Brak danych do wydrukowania";
  const char* early = "Koniec zakresu dat jest wcześniejszy od początku";
  const auto backwards = [](const char* open, const char* title) {
    // The start, 20 December, is later than the end, 10 December, so F12 must be refused. The
    // title expected afterwards proves the dialog is still in front, and the last line then closes
    // it.
    return std::string("click ") + open + "\nset 0x4016 \"26.12.20\"\nset 0x4017 \"26.12.10\"\nkey F12\n" +
           "expect-text 0 \"" + title + "\"\nend 0x5002\n";
  };
  // Control numbers belong to their dialog: 16758 is the kind's radio in 31883 but the whole month
  // in 31895. The Kategorie cases end twice, first the categories and then the period dialog under
  // them. The space after "Grupa 3" keeps a name such as "Grupa 30" from matching.
  const std::vector<Case> cases = {
      {"31857 Rodzaj", kinds("16647", "17167"), "", ""},
      {"31857 F4 Grupy", "click 16647\ngroup 3\ngroup -1\nkey F4\nend 0x5002\n", "Grupa 3 ", ""},
      {"31857 F5 Kategorie", "click 16647\nkey F5\nexpect-text 0 \"Kategorie\"\nend 0x5002\nend 0x5002\n", "", ""},
      {"31857 OK", "click 16647\npng period-31857.png\nkey F12\n", "Brak danych do wydrukowania\nCzy mimo to wykonać raport?", ""},
      {"31857 Anuluj", "click 16647\nkey Esc\nexpect-text 0 \"Raporty kelnerskie\"\n", "", ""},
      {"31883 Rodzaj", kinds("16649", "16758"), "", ""},
      {"31883 F5 Kategorie", "click 16649\nkey F5\nexpect-text 0 \"Kategorie\"\nend 0x5002\nend 0x5002\n", "", ""},
      {"31883 OK", "click 16649\npng period-31883.png\nkey F12\n", nothing, ""},
      {"31895 Cały miesiąc, Cały dzień",
       std::string("click 16650\nclick 16758\nexpect-text 0x4016 \"") + first + "\"\nexpect-text 0x4017 \"" + lastDay +
           "\"\nclick 16759\nexpect-text 0x4105 \"00:00:00\"\nexpect-text 0x4107 \"23:59:59\"\nend 0x5002\n",
       "", ""},
      {"31895 F4 Grupy", "click 16650\ngroup 3\ngroup -1\nkey F4\nend 0x5002\n", "Grupa 3 ", ""},
      {"31895 OK", "click 16650\npng period-31895.png\nkey F12\n", nothing, ""},
      // A range that ends before it starts is refused and the dialog stays.
      {"31857 dates backwards", backwards("16647", "Wprowadź zakres dat lub numerów"), early, ""},
      {"31883 dates backwards", backwards("16649", "Wprowadź zakres dat lub numerów zmian"), early, ""},
      {"31895 dates backwards", backwards("16650", "Wprowadź zakres dat"), early, ""},
      {"31857 shifts backwards",
       "click 16647\nchoose 17167 1\nset 0x4108 \"9\"\nset 0x4109 \"3\"\nkey F12\n"
       "expect-text 0 \"Wprowadź zakres dat lub numerów\"\nend 0x5002\n",
       "Numer początkowy zmiany jest większy od końcowego", ""},
  };
  RunCases("reports-window.txt", cases);
}

}  // namespace
