// The closing journal of a bill: steps recorded before and after, settled
// by their peers after a kill.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>
#include <string>
#include <vector>

#include "tests/killharness/killharness.h"
#include "module/billing/closing_journal.h"
#include "module/billing/fiscal_receipt.h"
#include "module/billing/tests/fiscal_fixture.h"
#include "platform/process.h"

namespace {

using namespace mesora;

class Closing : public test::FiscalFolderTest {};

TEST_F(Closing, StepsAnsweredBegunAndDrawnOnce) {
  std::vector<std::string> ran;
  auto run = [&](const char* what, int answer) {
    return [&ran, what, answer] {
      ran.push_back(what);
      return answer;
    };
  };
  const auto noSettle = [](const ClosingStepEntry&) { return kSettleRunAgain; };
  {
    ClosingJournal j(41);
    ASSERT_TRUE(j.Load());
    EXPECT_FALSE(j.Stored());
    int draws = 0;
    EXPECT_EQ(j.DrawOnce(0, [&] { return ++draws + 500; }), 501);
    EXPECT_EQ(j.DrawOnce(0, [&] { return ++draws + 500; }), 501);
    EXPECT_EQ(j.Step(kClosingDocument, "DOC", 0, 0, run("document", 0), noSettle), 0);
  }
  // A fresh program finds what the first one did.
  ClosingJournal j(41);
  ASSERT_TRUE(j.Load());
  EXPECT_TRUE(j.Stored());
  EXPECT_EQ(j.DrawOnce(0, [] { return 999; }), 501);
  EXPECT_EQ(j.Step(kClosingDocument, "DOC", 0, 0, run("document again", 0), noSettle), 0);
  const std::string ref = j.Reference();
  EXPECT_EQ(ref.rfind("M41-1-", 0), 0u) << ref;
  EXPECT_EQ(j.Reference(), ref);
  // A refusal forgets the step and draws a new reference.
  EXPECT_EQ(j.Step(kClosingTerminal, ref, 0, 0, run("declined", 1), noSettle), 1);
  ASSERT_TRUE(j.Forget(kClosingTerminal, true));
  EXPECT_EQ(j.Entry(kClosingTerminal), nullptr);
  EXPECT_EQ(j.Reference().rfind("M41-2-", 0), 0u);
  EXPECT_EQ(ran, (std::vector<std::string>{"document", "declined"}));
  ASSERT_TRUE(j.Finish());
  ClosingJournal gone(41);
  ASSERT_TRUE(gone.Load());
  EXPECT_FALSE(gone.Stored());
}

TEST_F(Closing, ABegunStepIsSettledByItsPeer) {
  // A step left begun, as a kill between its two records leaves it.
  ClosingJournalRecord begun{};
  std::memcpy(begun.magic, "MZJ1", 4);
  begun.identDok = 42;
  begun.steps[0].step = kClosingHotel;
  begun.steps[0].state = kStepBegun;
  std::strcpy(begun.steps[0].key, "H42");
  struct Case {
    const char* name;
    int settled;
    int answer;
    bool runs;
  } cases[] = {{"done by the peer", 0, 0, false},
               {"refused by the peer", 3, 3, false},
               {"not done", kSettleRunAgain, 7, true},
               {"peer cannot tell", kSettleUnknown, kStepUnsettled, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(HostReplaceDataFile(ClosingJournal::FileName(42).c_str(), &begun, sizeof begun), 0);
    ClosingJournal j(42);
    ASSERT_TRUE(j.Load());
    bool ran = false;
    std::string askedFor;
    EXPECT_EQ(j.Step(
                  kClosingHotel, "H42", 0, 0,
                  [&] {
                    ran = true;
                    return 7;
                  },
                  [&](const ClosingStepEntry& e) {
                    askedFor = e.key;
                    return c.settled;
                  }),
              c.answer);
    EXPECT_EQ(ran, c.runs);
    EXPECT_EQ(askedFor, "H42");
  }
  // Not a journal of this bill, or cut short: the closing does not go on.
  ASSERT_EQ(HostReplaceDataFile(ClosingJournal::FileName(43).c_str(), &begun, sizeof begun), 0);
  EXPECT_FALSE(ClosingJournal(43).Load());
  ASSERT_EQ(HostReplaceDataFile(ClosingJournal::FileName(42).c_str(), &begun, 100), 0);
  EXPECT_FALSE(ClosingJournal(42).Load());
}

// A card receipt closed through the journal: the terminal charge, then the
// fiscal receipt, then the journal goes.
int CloseCardReceipt() {
  ClosingJournal j(4711);
  if (!j.Load()) return 10;
  auto rec = test::FiscalFolderTest::Receipt();
  TerminalResult result;
  if (ChargeTerminalOnce(j, *rec, result) != kTerminalApproved) return 11;
  FiscalReceiptOptions o;
  o.modulePrinter = 1;
  const int printed = PrintFiscalReceiptOnce(j, *rec, 0, [&] { return PrintFiscalReceipt(24, 0, 0, rec.get(), nullptr, 0, o, 0); });
  if (printed != 0) return 12;
  return j.Finish() ? 0 : 13;
}

TEST_F(Closing, AKillAnywhereLeavesOneChargeAndOneReceipt) {
  StopPeers();
  const std::string peers = (std::filesystem::temp_directory_path() / ("mesora-peers-" + Tag(0))).string();
  std::optional<test::PeerPrograms> programs(std::in_place, peers);
  ASSERT_TRUE(programs->Ready());
  const killharness::ChildRun counted = killharness::RunInChild(CloseCardReceipt);
  ASSERT_FALSE(counted.killed);
  ASSERT_EQ(counted.answer, 0);
  std::vector<std::string> problems;
  for (int n = 1; n <= counted.steps; ++n) {
    const std::string& name = counted.names[static_cast<size_t>(n - 1)];
    for (int mode = 0; mode <= (name[0] == 'W' ? 1 : 0); ++mode) {
      const std::string where = "point " + std::to_string(n) + " (" + name + (mode ? ", half written" : "") + "): ";
      programs.reset();
      programs.emplace(peers);
      HostRemoveDataFile(ClosingJournal::FileName(4711).c_str());
      const killharness::ChildRun cut = killharness::RunInChild(CloseCardReceipt, n, mode);
      if (!cut.killed) problems.push_back(where + "not reached");
      // The next start resumes the closing.
      const killharness::ChildRun resumed = killharness::RunInChild(CloseCardReceipt);
      if (resumed.answer != 0) problems.push_back(where + "resumed with " + std::to_string(resumed.answer));
      const auto charges = programs->Charges();
      if (charges.size() != 1 || charges[0].find(" 1000 0 APPROVED ") == std::string::npos)
        problems.push_back(where + testing::PrintToString(charges));
      if (programs->Receipts() != 1) problems.push_back(where + std::to_string(programs->Receipts()) + " fiscal receipts");
      ClosingJournal left(4711);
      if (!left.Load() || left.Stored()) problems.push_back(where + "journal left");
    }
  }
  EXPECT_TRUE(problems.empty()) << testing::PrintToString(problems);
  EXPECT_GE(counted.steps, 8);
}

TEST_F(Closing, AReceiptWhoseEndWentUnansweredIsSettledByTheCounter) {
  // The receipt is printed; the answers from its end on are lost on the
  // line: the host asks the printer's state, the closing its counter; a
  // printer that tells nothing leaves the step for the next try. Never a
  // cancel after the end of a receipt, never a second receipt.
  struct Case {
    int lost;
    int firstAnswer;
  } cases[] = {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {6, 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lost);
    const int before = main_->Counters().receipts;
    const size_t commandsBefore = main_->Commands().size();
    main_->LoseAnswersFrom("RE", c.lost);
    HostTestSetFiscalWait(test::kQuietWait);
    EXPECT_EQ(CloseCardReceipt(), c.firstAnswer);
    HostTestSetFiscalWait(test::kFiscalWait);
    if (c.firstAnswer != 0) {
      EXPECT_EQ(CloseCardReceipt(), 0);
    }
    EXPECT_EQ(main_->Counters().receipts, before + 1);
    EXPECT_EQ(main_->Counters().cancelled, 0);
    const auto commands = main_->Commands();
    const auto end = std::find(commands.begin() + static_cast<long>(commandsBefore), commands.end(), "RE");
    ASSERT_NE(end, commands.end()) << testing::PrintToString(commands);
    EXPECT_EQ(std::count(end, commands.end(), "RC"), 0);
    EXPECT_EQ(std::count(end, commands.end(), "RS"), 0);
    ClosingJournal left(4711);
    ASSERT_TRUE(left.Load());
    EXPECT_FALSE(left.Stored());
  }
}

TEST_F(Closing, ATerminalThatStoppedMidChargeIsAskedBeforeChargingAgain) {
  // The terminal gives no answer: not closed, and the step waits for the
  // terminal; once it answers again the charge is asked for by its
  // reference and made once.
  terminal_->SetSilent(true);
  HostTestSetFiscalWait(test::kQuietWait);
  EXPECT_EQ(CloseCardReceipt(), 11);
  EXPECT_EQ(CloseCardReceipt(), 11);
  HostTestSetFiscalWait(test::kFiscalWait);
  terminal_->SetSilent(false);
  EXPECT_EQ(CloseCardReceipt(), 0);
  ASSERT_EQ(terminal_->Journal().size(), 1u);
  EXPECT_TRUE(terminal_->Journal()[0].approved);
  EXPECT_EQ(main_->Counters().receipts, 1);
  // Charged, its answers lost: asked for by the reference, not charged again.
  terminal_->DropAnswers(1);
  EXPECT_EQ(CloseCardReceipt(), 0);
  EXPECT_EQ(terminal_->Journal().size(), 2u);
  EXPECT_EQ(main_->Counters().receipts, 2);
}

TEST_F(Closing, ADeadPrinterIsNotAskedToPrintTwice) {
  // The printer dies in the receipt: not printed; the next try settles the
  // begun step by the counter (unchanged) and prints it once.
  main_->SetDieAfterLines(1);
  HostTestSetFiscalWait(test::kQuietWait);
  EXPECT_EQ(CloseCardReceipt(), 12);
  HostTestSetFiscalWait(test::kFiscalWait);
  main_->Revive();
  EXPECT_EQ(CloseCardReceipt(), 0);
  EXPECT_EQ(main_->Counters().receipts, 1);
  EXPECT_EQ(terminal_->Journal().size(), 1u);
  // A declined card: nothing closed; the next try charges under a new reference.
  terminal_->DeclineNext("51");
  EXPECT_EQ(CloseCardReceipt(), 11);
  EXPECT_EQ(CloseCardReceipt(), 0);
  ASSERT_EQ(terminal_->Journal().size(), 3u);
  EXPECT_NE(terminal_->Journal()[1].reference, terminal_->Journal()[2].reference);
  EXPECT_EQ(main_->Counters().receipts, 2);
}

}  // namespace
