// The host's input box in the real window (orvanta --window under Xvfb):
// F3 "Test" of "Sposób autoryzacji kelnerów" asks for a card's code in
// the host's input form, the person types it (xdotool) and the box that
// follows says what was read; Esc in the form reads nothing.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/xvfb.h"
#include "demo_copy.h"
#include "window_host.h"

namespace {

TEST(InputBoxWindow, TheCardCodeTypedIsWhatTheReaderTestSays) {
  static std::string error;
  static const std::string display = testsupport::StartXvfb("1280x800x24", &error);
  if (error == "Xvfb is not installed") GTEST_SKIP() << error;
  ASSERT_FALSE(display.empty()) << error;
  if (!testsupport::OnPath("xdotool")) GTEST_SKIP() << "xdotool is not installed";
  itest::DemoCopy demo("mesora-input-box-window-");
  ASSERT_TRUE(demo.MakeUnseeded());
  itest::WindowHost host(demo, "", "menu \"Autoryzacja\"\n");
  const auto page = host.Await("Sposób autoryzacji kelnerów");
  ASSERT_TRUE(page) << host.WaitsIn();
  // Esc: nothing read, the page waits again.
  page->Keys("F3");
  const auto cancelled = host.Await("Wczytaj kod karty lub pastylki");
  ASSERT_TRUE(cancelled) << host.WaitsIn();
  cancelled->Keys("Escape");
  ASSERT_TRUE(host.Await("Sposób autoryzacji kelnerów")) << host.WaitsIn();
  // The code typed and taken with Enter.
  page->Keys("F3");
  const auto form = host.Await("Wczytaj kod karty lub pastylki");
  ASSERT_TRUE(form) << host.WaitsIn();
  form->Type("0012345678");
  form->Keys("Return");
  const auto said = host.Await("uwaga");
  ASSERT_TRUE(said) << host.WaitsIn();
  said->Keys("Return");
  ASSERT_TRUE(host.Await("Sposób autoryzacji kelnerów")) << host.WaitsIn();
  page->Keys("Escape");
  const itest::CommandRun r = host.End();
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(r.output.find("Wczytano:0012345678"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("Wczytano:\n"), std::string::npos) << r.output;
}

}  // namespace
