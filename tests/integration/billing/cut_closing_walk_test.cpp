// A bill whose closing was cut short after its card was charged, walked on
// the demo restaurant by the host program: at the table it is neither
// handed to another waiter nor given guests until that closing is
// finished; each try is refused with the closing's message and the bill
// stays as it was.
#include <gtest/gtest.h>

#include <string>

#include "demo_copy.h"

namespace {

using itest::DemoCopy;

TEST(CutClosingWalk, ABillWhoseClosingWasCutShortIsNeitherHandedOverNorGivenGuests) {
  DemoCopy demo("mesora-cut-closing-");
  ASSERT_TRUE(demo.Make("tables table7cut"));
  const std::string before =
      itest::RunCommand("'" MESORA_BIN_DIR "/mesora_walks_seed' '" + demo.Data() + "' open 2>&1").output;
  ASSERT_NE(before.find("Otwarty: #0013 stolik 7 operator 1 osoby 0"), std::string::npos) << before;
  const itest::CommandRun r = demo.Run("cut-closing-holds-bill.txt");
  EXPECT_EQ(r.exitCode, 0) << r.output;
  const std::string refused =
      "Zamknięcie tego rachunku nie zostało dokończone\n(płatność lub paragon są już zapisane).\n"
      "Najpierw dokończ zamknięcie rachunku.";
  const size_t first = r.output.find(refused);
  ASSERT_NE(first, std::string::npos) << r.output;
  EXPECT_NE(r.output.find(refused, first + 1), std::string::npos) << "the guests refused too\n" << r.output;
  EXPECT_EQ(r.output.find("Podaj ilość osób"), std::string::npos) << "not asked\n" << r.output;
  const std::string after =
      itest::RunCommand("'" MESORA_BIN_DIR "/mesora_walks_seed' '" + demo.Data() + "' open 2>&1").output;
  EXPECT_EQ(after, before) << "the bill stays Anna's, without guests";
}

}  // namespace
