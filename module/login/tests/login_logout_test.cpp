// The automatic log-out: the delay of each choice and the login modes that
// let a screen log its operator out.
#include <gtest/gtest.h>

#include "module/login/login_logout.h"

namespace {

using namespace mesora;

TEST(AutoLogout, DueOnlyPastTheChosenDelay) {
  OptionsData s{};
  s.login.loginMode = 1;
  struct Case {
    int choice, idle, due;
  } cases[] = {{0, 100000, 0}, {1, 20, 0}, {1, 21, 1}, {2, 40, 0}, {2, 41, 1}, {3, 60, 0},
               {3, 61, 1},     {4, 120, 0}, {4, 121, 1}, {5, 100000, 0}, {0xFFFF, 100000, 0}};
  for (const Case& c : cases) {
    s.login.autoLogout = static_cast<uint16_t>(c.choice);
    EXPECT_EQ(IsAutoLogoutDue(&s, c.idle) != 0, c.due != 0) << c.choice << " " << c.idle;
  }
  EXPECT_EQ(IsAutoLogoutDue(nullptr, 1000), 0);
}

TEST(AutoLogout, ModesThatLetTheOperatorGo) {
  // mode, 1-Wire key option, USB reader option, logged out
  struct Case {
    int mode, key, mera, out;
  } cases[] = {{0, 0, 0, 1},  {1, 0, 0, 1},  {2, 0, 0, 1},  {3, 1, 1, 0},  {4, 0, 1, 0},  {4, 1, 0, 1},
               {5, 1, 1, 0},  {6, 0, 0, 0},  {6, 1, 0, 1},  {7, 0, 0, 1},  {8, 0, 0, 1},  {9, 0, 0, 1},
               {10, 0, 0, 1}, {11, 0, 0, 1}, {12, 0, 0, 1}, {13, 1, 0, 0}, {13, 0, 1, 1}, {14, 1, 1, 0}};
  OptionsData s{};
  s.login.autoLogout = kAutoLogout20s;
  for (const Case& c : cases) {
    s.login.loginMode = static_cast<uint16_t>(c.mode);
    s.oneWireMode = static_cast<uint16_t>(c.key);
    s.meraMode = static_cast<uint16_t>(c.mera);
    EXPECT_EQ(ShouldLogoutOperator(&s) != 0, c.out != 0) << c.mode;
    EXPECT_EQ(IsAutoLogoutDue(&s, 21) != 0, c.out != 0) << c.mode;
  }
}

}  // namespace
