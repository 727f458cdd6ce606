// The service rebuild of the open bills from the manager's tools, through
// the host program with the real module: an order whose open bill was lost
// and whose order file sits only in the archive of older months is found
// and its open bill made again.
#include <gtest/gtest.h>

#include <string>

#include "demo_copy.h"

namespace {

using itest::DemoCopy;

TEST(OpenBillsRebuildWalk, AnOrderFileInTheArchiveOfOlderMonthsGetsItsOpenBillBack) {
  DemoCopy demo("mesora-rebuild-archive-");
  ASSERT_TRUE(demo.Make("manager archivedorder"));
  const itest::CommandRun r = demo.Run("open-bills-rebuild.txt");
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(r.output.find("Czy wyszukać zagubione zamówienia?"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("Ilość odtworzonych rachunków otwartych: 1"), std::string::npos) << r.output;
}

}  // namespace
