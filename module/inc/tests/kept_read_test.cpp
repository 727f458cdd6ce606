// A read kept holds only for the register's files standing exactly as they
// did before it (every one of the eight values, the same path), vouched for
// by the host, and for the same key; a read the host did not vouch for is
// never kept.
#include <gtest/gtest.h>

#include <cstring>

#include "module/inc/kept_read.h"

namespace mesora {
namespace {

RegisterStanding Standing(int answer) {
  RegisterStanding s;
  std::strcpy(s.path, "/data/GASTRO/REZ.UNR");
  for (int i = 0; i < 8; ++i) s.values[i] = 1000 + i;
  s.answer = answer;
  return s;
}

TEST(KeptRead, HoldsOnlyForTheSameVouchedStandingAndKey) {
  const RegisterStanding before = Standing(1);
  KeptRead<int> kept;
  EXPECT_FALSE(kept.Holds(before, 7)) << "nothing kept";
  kept.Keep(before, 7);
  ASSERT_TRUE(kept.Holds(before, 7));
  EXPECT_FALSE(kept.Holds(before, 8)) << "another key";
  for (const int answer : {0, -1}) EXPECT_FALSE(kept.Holds(Standing(answer), 7)) << "not vouched: " << answer;
  for (int i = 0; i < 8; ++i) {
    RegisterStanding now = before;
    now.values[i] += 1;
    EXPECT_FALSE(kept.Holds(now, 7)) << "value " << i << " changed";
  }
  RegisterStanding elsewhere = before;
  std::strcat(elsewhere.path, "x");
  EXPECT_FALSE(kept.Holds(elsewhere, 7)) << "another register";
  EXPECT_TRUE(kept.Holds(before, 7)) << "asking changes nothing";

  // A read the host did not vouch for drops what was kept and is not kept.
  for (const int answer : {0, -1}) {
    kept.Keep(before, 7);
    kept.Keep(Standing(answer), 7);
    EXPECT_FALSE(kept.Kept()) << answer;
    EXPECT_FALSE(kept.Holds(before, 7)) << answer;
  }
  kept.Keep(before, 7);
  kept.Drop();
  EXPECT_FALSE(kept.Holds(before, 7)) << "dropped";
}

}  // namespace
}  // namespace mesora
