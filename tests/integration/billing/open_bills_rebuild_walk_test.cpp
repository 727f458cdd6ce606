// The service rebuild of the open bills from the manager's tools, through
// the host program with the real module: an order whose open bill was lost
// and whose order file sits only in the archive of older months is found
// and its open bill made again; a file cut short still gives its bill
// back (its header without the lines it lost), a file gone gives none.
#include <gtest/gtest.h>

#include <string>

#include "demo_copy.h"

namespace {

using itest::DemoCopy;

TEST(OpenBillsRebuildWalk, AnOrderFileInTheArchiveOfOlderMonthsGetsItsOpenBillBack) {
  const struct {
    const char* seed;
    const char* told;
  } cases[] = {
      {"manager archivedorder", "Ilość odtworzonych rachunków otwartych: 1"},
      {"manager archivedorder cut", "Ilość odtworzonych rachunków otwartych: 1"},
      {"manager archivedorder missing", "Ilość odtworzonych rachunków otwartych: 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seed);
    DemoCopy demo("mesora-rebuild-archive-");
    ASSERT_TRUE(demo.Make(c.seed));
    const itest::CommandRun r = demo.Run("open-bills-rebuild.txt");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("Czy wyszukać zagubione zamówienia?"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(c.told), std::string::npos) << r.output;
    // The registers read cleanly, cut file or not.
    EXPECT_EQ(r.output.find("Wystąpiły błędy"), std::string::npos) << r.output;
  }
}

}  // namespace
