/*
 * Drives the printer simulator in process: Frame builds the request bytes, Feed takes them, and
 * Body checks the answer's frame and turns it into text such as OK|1|0. The fixture joins these
 * steps in Do, with a running sequence number, and gives each test a folder whose memory file
 * carries state from one Simulator to the next. Command order matters: RS opens a receipt, RL adds
 * lines, RP adds payments and RE closes it. The tests compare answers first, then counters and
 * print-outs.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tools/fiscal-sim/fiscal_sim.h"

namespace {

using fiscalsim::Simulator;

// The body is a two-digit sequence, the command and the fields, so 5 and ST give 05ST. The
// checksum covers this body alone, not the STX and ETX around it. Sequences 0 to 99 fit the two
// digits that Body reads back.
std::string Frame(int seq, const std::string& command, const std::vector<std::string>& fields = {}) {
  std::string body = (seq < 10 ? "0" : "") + std::to_string(seq) + command;
  // US leads each field, so a command without fields carries no separator and an empty field still
  // shows as one.
  for (const auto& f : fields) body += '\x1F' + f;
  return "\x02" + body + "\x03" + fiscalsim::Checksum(body);
}

// The answer's body ("OK..." or "ER..." with US between fields), checked
// for its frame and sequence.
std::string Body(const std::string& answer, int seq) {
  if (answer.size() < 12 || answer[0] != '\x02') return "<none:" + answer + ">";
  const size_t etx = answer.find('\x03');
  const std::string body = answer.substr(1, etx - 1);
  // These checks don't stop the test; the body is still returned, and the caller's comparison adds
  // its own message.
  EXPECT_EQ(answer.substr(etx + 1), fiscalsim::Checksum(body));
  EXPECT_EQ(std::stoi(body.substr(0, 2)), seq % 100);
  std::string out = body.substr(2);
  for (char& c : out)
    if (c == '\x1F') c = '|';
  return out;
}

class Sim : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep tests that run side by side out of each other's memory
    // files.
    folder_ = std::filesystem::temp_directory_path() / ("fiscalsim-" + std::to_string(::getpid()) + "-" +
                                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::string Memory() const { return (folder_ / "fiscal.mem").string(); }
  std::string Do(Simulator& sim, const std::string& command, const std::vector<std::string>& fields = {}) {
    // Each command needs a new number: a frame sent again is answered again without being done.
    // The count belongs to the fixture, so it runs on when a test makes a second Simulator.
    ++seq_;
    return Body(sim.Feed(Frame(seq_, command, fields)), seq_);
  }
  std::filesystem::path folder_;
  int seq_ = 0;
};

// The inner scope ends the first device before another opens the same file, so the counters
// checked last can only have come from that file.
TEST_F(Sim, AReceiptGoesIntoTheFiscalMemory) {
  {
    Simulator sim(Memory());
    EXPECT_EQ(Do(sim, "ST"), "OK|0|0");
    EXPECT_EQ(Do(sim, "RS", {"REF1"}), "OK");
    EXPECT_EQ(Do(sim, "ST"), "OK|1|0");
    // Quantity is in thousandths: 2000 times 1250 over 1000 is the line value 2500. The next
    // line's 1500 times 333 over 1000 is 499.5, so 500 is the value accepted.
    EXPECT_EQ(Do(sim, "RL", {"Zupa", "2000", "1250", "2500", "A"}), "OK|1");
    EXPECT_EQ(Do(sim, "RL", {"Kawa", "1500", "333", "500", "B"}), "OK|2");  // 499.5 rounds up
    // RP answers the sum paid so far: 1000, then 1000 + 2500 = 3500.
    EXPECT_EQ(Do(sim, "RP", {"K", "1000"}), "OK|1000");
    EXPECT_EQ(Do(sim, "RP", {"C", "2500"}), "OK|3500");
    // The stated total must match the lines, 2500 + 500 = 3000. With 3500 paid, the second number
    // answered is the change, 500.
    EXPECT_EQ(Do(sim, "RE", {"3000"}), "OK|1|500");
    // The drawer holds 2000: the C payment of 2500 less the change of 500. The K payment of 1000
    // doesn't enter it.
    EXPECT_EQ(Do(sim, "CN"), "OK|1|3000|REF1|3000|2000|0");
    ASSERT_EQ(sim.Printouts().size(), 1u);
    EXPECT_EQ(sim.Printouts()[0].lines.at(0), "R 1 3000");
  }
  // The memory outlives the device, and no file is left aside.
  Simulator again(Memory());
  EXPECT_EQ(again.Counters().receipts, 1);
  EXPECT_EQ(again.Counters().lastReference, "REF1");
  EXPECT_EQ(again.Counters().cash, 2000);
  EXPECT_FALSE(std::filesystem::exists(Memory() + ".new"));
}

TEST_F(Sim, DailyReportSumsTheDaysReceiptsAndStartsTheNextDay) {
  {
    Simulator sim(Memory());
    EXPECT_EQ(Do(sim, "RS", {"A1"}), "OK");
    // The refused report must leave the receipt open, as the lines that follow go on with it.
    EXPECT_EQ(Do(sim, "DZ"), "ER|4|print-out open");
    EXPECT_EQ(Do(sim, "RL", {"Zupa", "1000", "1250", "1250", "A"}), "OK|1");
    EXPECT_EQ(Do(sim, "RP", {"C", "1250"}), "OK|1250");
    EXPECT_EQ(Do(sim, "RE", {"1250"}), "OK|1|0");
    // The answer holds the report number, the receipts of the day and their sum.
    EXPECT_EQ(Do(sim, "DZ"), "OK|1|1|1250");
    EXPECT_EQ(sim.Printouts().back().lines.at(0), "Z 1 1 1250");
  }
  // The next report, after a restart, has a day of its own.
  Simulator again(Memory());
  // The day's count and sum start from zero while the report number goes on to 2. The grand total
  // is not reset by a report and stays 1250.
  EXPECT_EQ(Do(again, "DZ"), "OK|2|0|0");
  EXPECT_EQ(again.Counters().grandTotal, 1250);
}

// The periodic report sums the daily reports of a span of days or of
// report numbers, both bounds in; the days are kept in the fiscal memory.
TEST_F(Sim, PeriodicReportSumsTheDailyReportsOfItsSpan) {
  {
    Simulator sim(Memory());
    const struct {
      const char* date;
      const char* price;  // one receipt of that day ("" none)
    } days[] = {{"20261222", "1000"}, {"20261223", ""}, {"20261224", "2500"}};
    // Each day is closed by DZ, also the one without a receipt, so that an empty day still leaves
    // a report for the spans below to count.
    for (const auto& d : days) {
      sim.SetDate(d.date);
      if (*d.price) {
        EXPECT_EQ(Do(sim, "RS", {d.date}), "OK");
        EXPECT_EQ(Do(sim, "RL", {"Zupa", "1000", d.price, d.price, "A"}), "OK|1");
        EXPECT_EQ(Do(sim, "RP", {"C", d.price}), "OK|" + std::string(d.price));
        EXPECT_EQ(Do(sim, "RE", {d.price}).substr(0, 2), "OK");
      }
      EXPECT_EQ(Do(sim, "DZ").substr(0, 2), "OK");
    }
  }
  Simulator sim(Memory());
  // Answers give reports, receipts and amount. The first span takes all three days: 3 reports, 2
  // receipts, 1000 + 2500 = 3500. Starting at 20261223 leaves 2 reports and the one receipt of
  // 2500. A span with no reports is a valid zero answer, while reversed bounds or a seven-digit
  // date are refused.
  const struct {
    std::vector<std::string> fields;
    const char* answer;
  } cases[] = {
      {{"D", "20261222", "20261224"}, "OK|3|2|3500"},
      {{"D", "20261223", "20261231"}, "OK|2|1|2500"},
      {{"D", "20261225", "20261231"}, "OK|0|0|0"},
      {{"N", "1", "2"}, "OK|2|1|1000"},
      {{"N", "3", "3"}, "OK|1|1|2500"},
      {{"N", "3", "1"}, "ER|3|span"},
      {{"D", "2026122", "20261224"}, "ER|3|span"},
      {{"X", "1", "2"}, "ER|3|kind, from, to"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fields[0] + " " + c.fields[1] + " " + c.fields[2]);
    EXPECT_EQ(Do(sim, "DP", c.fields), c.answer);
  }
  // The first case's print-out: a head line with the span and its sums, then a line for each daily
  // report with number, date, receipts and amount. It sits at index 0 because this Simulator
  // printed nothing before it.
  const std::vector<std::string> first = {"P D 20261222 20261224 3 2 3500", "Z 1 20261222 1 1000",
                                          "Z 2 20261223 0 0", "Z 3 20261224 1 2500"};
  ASSERT_FALSE(sim.Printouts().empty());
  EXPECT_EQ(sim.Printouts()[0].lines, first);
  sim.SetPaperOut(true);
  EXPECT_EQ(Do(sim, "DP", {"N", "1", "3"}), "ER|8|paper out");
}

// Each case brings the printer to a state, sends one command that must be refused, and compares ST
// from before and after.
TEST_F(Sim, RefusalsKeepTheReceiptAsItWas) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::vector<std::string>>> before;
    std::string command;
    std::vector<std::string> fields;
    std::string answer;
  };
  const std::vector<std::pair<std::string, std::vector<std::string>>> open = {{"RS", {"R"}}};
  const std::vector<std::pair<std::string, std::vector<std::string>>> oneLine = {
      {"RS", {"R"}}, {"RL", {"Zupa", "1000", "1000", "1000", "A"}}};
  // The values miss by as little as possible: 2499 against 2500, and 1001 against 1000. The
  // quantity 1e3 checks that only plain digits count as a number, and the short payment case sends
  // no RP at all.
  const Case cases[] = {
      {"line off its value", open, "RL", {"Zupa", "2000", "1250", "2499", "A"}, "ER|5|line value off"},
      {"line without a receipt", {}, "RL", {"Zupa", "1000", "1000", "1000", "A"}, "ER|4|no receipt open"},
      {"quantity not a number", open, "RL", {"Zupa", "1e3", "1000", "1000", "A"}, "ER|3|line fields"},
      {"total off the lines", oneLine, "RE", {"1001"}, "ER|6|total off the lines"},
      {"short payment", oneLine, "RE", {"1000"}, "ER|7|short payment"},
      {"second receipt", open, "RS", {"S"}, "ER|4|receipt already open"},
      {"unknown command", {}, "ZZ", {}, "ER|2|unknown command"},
      {"cash out above the drawer", {}, "CO", {"100"}, "ER|12|not enough cash"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removed before the Simulator is made, so that no case sees the counters of an earlier one.
    std::filesystem::remove(Memory());
    Simulator sim(Memory());
    // A failed preparation ends the test, since the refusal checked next would then say nothing
    // about its case.
    for (const auto& [command, fields] : c.before) ASSERT_EQ(Do(sim, command, fields).substr(0, 2), "OK");
    const std::string before = Do(sim, "ST");
    EXPECT_EQ(Do(sim, c.command, c.fields), c.answer);
    EXPECT_EQ(Do(sim, "ST"), before);
    EXPECT_EQ(sim.Counters().receipts, 0);
  }
}

TEST_F(Sim, FramesAndRepeats) {
  Simulator sim(Memory());
  // A spoiled checksum is refused; bytes outside frames are dropped.
  std::string bad = Frame(5, "ST");
  // Picks a character that differs from the present one, so the checksum is wrong whatever it was.
  bad.back() = bad.back() == '0' ? '1' : '0';
  EXPECT_EQ(Body(sim.Feed("noise" + bad), 5), "ER|1|bad checksum");
  // A frame in pieces is answered when whole.
  const std::string f = Frame(6, "RS", {"R"});
  // The first four bytes are STX, 06 and R, so the cut falls inside the command.
  EXPECT_EQ(sim.Feed(f.substr(0, 4)), "");
  EXPECT_EQ(Body(sim.Feed(f.substr(4)), 6), "OK");
  // The same frame again (its answer was lost) is answered again, not done again.
  EXPECT_EQ(Body(sim.Feed(f), 6), "OK");
  // A frame torn off by the next one: the next one is answered.
  EXPECT_EQ(Body(sim.Feed(Frame(7, "ST").substr(0, 5) + Frame(8, "ST")), 8), "OK|1|0");
  // The spoiled frame, the repeat and the torn frame leave no entry; only commands that were
  // carried out once are listed.
  EXPECT_EQ(sim.Commands(), (std::vector<std::string>{"RS", "ST"}));
}

TEST_F(Sim, Knobs) {
  Simulator sim(Memory());
  sim.SetPaperOut(true);
  EXPECT_EQ(Do(sim, "RS", {"R"}), "ER|8|paper out");
  sim.SetPaperOut(false);
  // The count is of receipt lines: the first RL passes and the second fails. The receipt stays
  // open after the error, so RC has to clear it.
  sim.SetErrorAtLine(2);
  EXPECT_EQ(Do(sim, "RS", {"R"}), "OK");
  EXPECT_EQ(Do(sim, "RL", {"A", "1000", "100", "100", "A"}), "OK|1");
  EXPECT_EQ(Do(sim, "RL", {"B", "1000", "100", "100", "A"}), "ER|11|printer error");
  EXPECT_EQ(Do(sim, "RC"), "OK");
  sim.SetErrorAtLine(0);
  sim.SetSilent(true);
  // Fed directly with a number of its own, as Body isn't needed for silence and the fixture's
  // count stays untouched.
  EXPECT_EQ(sim.Feed(Frame(40, "ST")), "");
  sim.SetSilent(false);
  // Death after the first line: the open receipt is lost, nothing answers
  // until revived.
  sim.SetDieAfterLines(1);
  EXPECT_EQ(Do(sim, "RS", {"R"}), "OK");
  EXPECT_EQ(Do(sim, "RL", {"A", "1000", "100", "100", "A"}), "<none:>");
  EXPECT_EQ(Do(sim, "ST"), "<none:>");
  sim.Revive();
  EXPECT_EQ(Do(sim, "ST"), "OK|0|0");
  // One cancelled by RC above and one lost when the device died.
  EXPECT_EQ(sim.Counters().cancelled, 2);
  // Non-fiscal text keeps its width.
  EXPECT_EQ(Do(sim, "NS", {"5", "2", "42", "19"}), "OK");
  EXPECT_EQ(Do(sim, "NL", {"12345"}), "OK");
  EXPECT_EQ(Do(sim, "NL", {"123456"}), "ER|9|line too long");
  EXPECT_EQ(Do(sim, "NE"), "OK");
  // The line of six characters was refused without ending the print-out, so NE still succeeds and
  // only the line of five is on the paper.
  EXPECT_EQ(sim.Printouts().back().lines, (std::vector<std::string>{"N 5 2 42 19", "12345"}));
}

}  // namespace
