// The order window's operator field walked by the host program with the
// real module on the demo restaurant, where Anna serves table 5 and Bartek
// does not: a waiter logs in by the position typed into it and his own PIN,
// within his rights, and so does the waiter who comes back after a refused
// one logged the window out.
#include <gtest/gtest.h>

#include <string>

#include "demo_copy.h"

namespace {

TEST(OrderOperatorFieldScript, ThePositionTypedTakesThatOperatorByHisPinWithinHisRights) {
  itest::DemoCopy demo("mesora-order-operator-field-");
  ASSERT_TRUE(demo.Make("serves 1 5"));
  const itest::CommandRun r = demo.Run("order-window-operator-field.txt");
  EXPECT_EQ(r.exitCode, 0) << r.output;
  // What the waiters were told, in turn: Bartek is refused table 5 by the
  // field and by the PIN key, Anna never.
  const std::string told[] = {"Nieznany operator.", "Nieznany operator.",
                              "Operator Bartek nie ma uprawnień\ndo obsługi stolika nr 5",
                              "Operator Bartek nie ma uprawnień\ndo obsługi stolika nr 5"};
  std::size_t at = 0;
  for (const std::string& t : told) {
    at = r.output.find(t, at);
    ASSERT_NE(at, std::string::npos) << t << "\n" << r.output;
    ++at;
  }
  EXPECT_EQ(r.output.find("Nieznany operator.", at), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("Operator Anna nie ma"), std::string::npos) << r.output;
}

}  // namespace
