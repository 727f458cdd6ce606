// Amounts typed into the payment dialog of the host program with the real
// module: a burst of keys arrives whole however long, a slow one sounds
// its two tones, Polish letters are upper-cased and the transfer's term
// button shows its term only while there is a transfer.
#include <gtest/gtest.h>

#include <string>

#include "demo_copy.h"

namespace {

using itest::DemoCopy;

TEST(BillTypedAmountWalk, BurstsTonesLettersAndTheTransfersTerm) {
  DemoCopy demo("mesora-bill-typed-");
  ASSERT_TRUE(demo.Make("transfers"));
  const itest::CommandRun r = demo.Run("bill-typed-amounts.txt");
  // Every expectation of the script held.
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_TRUE(std::filesystem::exists(demo.Pictures() / "bill-typed-amounts.png"));
  itest::KeepPictures(demo, "bill-lists");
}

}  // namespace
