// The order window's on-screen keyboard walked by the host program with the
// real module on the demo restaurant: what the host says of its keyboard
// (shown with its layout and the point it was put under, hidden, chosen).
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "demo_copy.h"

namespace {

TEST(OrderScreenKeyboardScript, TheViewAndTheSearchShowTheirKeyboardsAndLeavingHidesIt) {
  itest::DemoCopy demo("mesora-order-screen-keyboard-");
  ASSERT_TRUE(demo.MakeUnseeded());
  const itest::CommandRun r = demo.Run("order-window-screen-keyboard.txt");
  EXPECT_EQ(r.exitCode, 0) << r.output;
  // The host's lines of its keyboard, one after the other. The place is the
  // lower left corner of the keyboard's place in the window (70,20 31x6).
  std::istringstream lines(r.output);
  std::string said;
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("[klawiatura ekranowa", 0) == 0) said += line + "\n";
  EXPECT_EQ(said,
            // The view on at the start (nothing stored), off and on by the key.
            "[klawiatura ekranowa 1: układ 6,5, pod 621,526]\n"
            "[klawiatura ekranowa ukryta]\n"
            "[klawiatura ekranowa 1: układ 6,5, pod 621,526]\n"
            // The search by name types in text mode on its layout; its end
            // hides that keyboard and gives the view's back.
            "[klawiatura ekranowa 2: układ 7,5, pod 621,526]\n"
            "[klawiatura ekranowa ukryta]\n"
            "[klawiatura ekranowa 1: układ 6,5, pod 621,526]\n"
            // Leaving the order hides it and chooses keyboard 2.
            "[klawiatura ekranowa ukryta]\n"
            "[klawiatura ekranowa nr 2]\n")
      << r.output;
}

}  // namespace
