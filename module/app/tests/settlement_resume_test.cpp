// A driver's settlement killed at each step of its writes, then the module
// started again: the start carries the settlement's journal out before the
// station works, so both orders are settled in both registers or neither,
// and no journal is left for the next settlement or the board to find.
#include <gtest/gtest.h>

#include "module/core/plugin.h"
#include "module/core/tests/plugin_fixture.h"
#include "module/delivery/tests/settlement_kill_fixture.h"
#include "tests/killharness/killharness.h"

namespace mesora::test {
namespace {

using SettlementResume = SettlementKill;

TEST_F(SettlementResume, TheModulesStartFinishesASettlementCutShort) {
  killharness::Problems problems;
  const int points = KillAtEveryPoint(
      [] {
        killharness::Problems p;
        if (PluginEntry(HostQuery(), nullptr) != 0) p.push_back("the module did not start");
        PluginEntry(nullptr, nullptr);
        return p;
      },
      problems);
  EXPECT_GE(points, 6);
  EXPECT_EQ(problems, killharness::Problems{});
}

}  // namespace
}  // namespace mesora::test
