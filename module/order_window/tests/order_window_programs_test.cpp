// The installation's programs on the order window: the order handed over in
// "Zamowienie.txt", the program run from its words (no shell between), its
// "RETURN=" answer, and the failures said to the waiter.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "hostapi/host_slots.h"
#include "module/order_window/user_programs.h"
#include "module/orders/tests/order_fixture.h"
#include "module/order_window/zamowienie2.h"

namespace mesora::test {
namespace {

constexpr double M = 10000.0;

TEST(UserPrograms, CommandLinesSplitIntoWordsOnly) {
  struct Case {
    const char* line;
    std::vector<std::string> words;
  } cases[] = {
      {"/opt/p", {"/opt/p"}},
      {"  /opt/p  a   b ", {"/opt/p", "a", "b"}},
      {"/opt/p \"a b;rm -rf x\" $HOME `id`", {"/opt/p", "a b;rm -rf x", "$HOME", "`id`"}},
      {"\"/opt/my prog\" \"\"", {"/opt/my prog", ""}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitProgramLine(c.line), c.words) << c.line;
}

class UserProgramHooks : public OrderFolderTest {
 protected:
  // A program of the test's own in the data folder.
  std::string Program(const std::string& body) {
    static int n = 0;
    const std::string path = (folder_ / ("program" + std::to_string(++n) + ".sh")).string();
    std::ofstream(path) << "#!/bin/sh\n" << body;
    ::chmod(path.c_str(), 0755);
    return path;
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

TEST_F(UserProgramHooks, TheProgramGetsTheOrderAndAnswersWithACommand) {
  CZamowienie2 w;
  w.orderNumber = 12;
  w.tableNumber = 5;
  w.stoliki.currentHall = 2;
  Put(w, 0, {Line("zupa", 1, 2000, 6 * M)});
  // The program keeps its arguments and the order it got, and answers.
  const std::string program = Program(
      "printf '%s|' \"$@\" > \"$ORVANTA_DATA/args.txt\"\n"
      "cp Zamowienie.txt \"$ORVANTA_DATA/seen.txt\"\n"
      "echo 'return=16795' >> Zamowienie.txt\n");
  std::snprintf(w.opcje.Data().local.programs[kProgramBeforePrint], 101, "%s \"a b;touch x\" $HOME",
                program.c_str());
  EXPECT_EQ(w.RunUserProgramHook(kProgramBeforePrint), 16795);
  EXPECT_EQ(Read((folder_ / "args.txt").string()), "a b;touch x|$HOME|");
  EXPECT_FALSE(std::ifstream((folder_ / "x").string()).good());
  const std::string seen = Read((folder_ / "seen.txt").string());
  EXPECT_NE(seen.find("[Zamowienie]\nNrZamowienia=12\nNrSali=2\nNrStolika=5\n"), std::string::npos) << seen;
  EXPECT_NE(seen.find("[Poz1]\nDanie=0\nPozWDaniu=0\nWybrana=0\n"), std::string::npos) << seen;
  EXPECT_NE(seen.find("\nNazwa=zupa\nSymbol=zupa\nJm=\nIlosc=2.000\n"), std::string::npos) << seen;
  EXPECT_NE(seen.find("\nCenaBrutto=6.00\n"), std::string::npos) << seen;
  EXPECT_NE(seen.find("\nWartoscBrutto=12.00\n"), std::string::npos) << seen;
  // No program for the moment: nothing runs.
  EXPECT_EQ(w.RunUserProgramHook(kProgramAfterPrint), 0);
  EXPECT_EQ(HostTestBoxCount(0), 0);
}

TEST_F(UserProgramHooks, FailuresAreSaidAndAnswerMinusThree) {
  CZamowienie2 w;
  struct Case {
    std::string line;
    int result;
    const char* box;  // the start of the message
  } cases[] = {
      {Program("exit 2\n"), -3, "Program użytkownika '"},
      {(folder_ / "nie-ma.sh").string(), -3, "Nie można uruchomić programu użytkownika '"},
      {Program("exit 0\n"), 0, ""},  // no answer: 0
      {"wybor.MENU", -2, "Nie można otworzyć pliku menu"},
  };
  for (const Case& c : cases) {
    HostTestClearBoxes(0);
    std::snprintf(w.opcje.Data().local.programs[kProgramExit], 101, "%s", c.line.c_str());
    EXPECT_EQ(w.RunUserProgramHook(kProgramExit), c.result) << c.line;
    EXPECT_EQ(BoxText(0).rfind(c.box, 0), 0u) << BoxText(0);
  }
}

}  // namespace
}  // namespace mesora::test
