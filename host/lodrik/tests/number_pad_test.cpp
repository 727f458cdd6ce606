// The number pad's own time-out: left alone it closes by itself, each key
// starts the time again, and without a time it waits for OK or Cancel.

#include <gtest/gtest.h>

#include <string>

#include "host/lodrik/core/clock.h"
#include "host/lodrik/dialogs/dialog_host.h"
#include "host/lodrik/dialogs/host_windows.h"
#include "host/lodrik/core/lodrik.h"

namespace {

class NumberPadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    lodrik::ResetDialogScript();
    lodrik::Clock::Fix(1'800'000'000);
  }
  void TearDown() override {
    lodrik::ResetDialogScript();
    lodrik::Clock::Release();
  }
  static void Script(const std::string& text) {
    std::string error;
    auto steps = lodrik::ParseDialogScript(text, &error);
    ASSERT_TRUE(steps) << error;
    lodrik::AppendDialogScript(std::move(*steps));
  }
};

TEST_F(NumberPadTest, ClosesByItselfWhenLeftAloneAndWaitsWhileKeysArePressed) {
  // The pad's keys: digit n is 0x4200 + n (16896 + n); OK is 0x5001.
  struct Case {
    const char* script;
    int autoCloseMs;
    int answer;
    int64_t elapsedMs;  // how far the clock moved
  } cases[] = {
      {"tick 30000\n", 30000, -2, 30000},
      {"tick 29999\nclick 16901\ntick 29999\nclick 20481\n", 30000, 5, 59998},  // each key starts it again
      {"tick 20000\nclick 16899\ntick 30000\n", 30000, -2, 50000},              // a typed number is dropped
      {"tick 600000\nclick 16899\nclick 20481\n", 0, 3, 600000},                // no time: it waits
  };
  for (const Case& c : cases) {
    lodrik::ResetDialogScript();
    Script(c.script);
    const int64_t start = lodrik::Clock::NowMs();
    EXPECT_EQ(lodrik::RunNumberPadWindow("Podaj numer", 9999, 0, true, c.autoCloseMs), c.answer) << c.script;
    EXPECT_EQ(lodrik::Clock::NowMs() - start, c.elapsedMs) << c.script;
  }
}

}  // namespace
