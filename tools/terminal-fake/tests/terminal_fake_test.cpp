/*
 * Plays one scripted conversation against a single terminal, then checks its journal; later
 * answers depend on earlier requests, so the order matters.
 */
#include <gtest/gtest.h>

#include <string>

#include "tools/terminal-fake/terminal_fake.h"

namespace {

TEST(TerminalFake, Protocol) {
  terminalfake::Terminal t;
  // Affects one charge only: R1 is declined, R2 goes through.
  t.DeclineNext("51");
  struct Step {
    const char* request;
    const char* answer;
  } steps[] = {
      {"CHARGE R1 1000 0", "DECLINED R1 51"},
      {"CHARGE R2 2500 500", "APPROVED R2 A00002"},
      {"CHARGE R2 9999 0", "APPROVED R2 A00002"},  // a repeated reference: the first answer
      {"STATUS R2", "APPROVED R2 A00002"},
      {"STATUS R3", "UNKNOWN R3"},
      {"VOID R2", "VOIDED R2"},
      {"STATUS R2", "VOIDED R2"},
      {"CHARGE R4 0 0", "ERROR bad charge"},
      {"CHARGE R4 -5 0", "ERROR bad charge"},
      {"CHARGE R4 5", "ERROR bad charge"},
      {"PAY R4", "ERROR bad request"},
  };
  for (const Step& s : steps) EXPECT_EQ(t.Handle(s.request), s.answer) << s.request;
  const auto journal = t.Journal();
  // The repeated R2 and the rejected R4 lines add no entry.
  ASSERT_EQ(journal.size(), 2u);
  EXPECT_FALSE(journal[0].approved);
  EXPECT_EQ(journal[1].amount, 2500);
  EXPECT_EQ(journal[1].cashback, 500);
  EXPECT_TRUE(journal[1].voided);
  // Counts R1, R2 and the R2 repeat, but not malformed charges.
  EXPECT_EQ(t.ChargeRequests(), 3);
}

}  // namespace
