// The kitchen run mode of the host program: the display opens as its first
// screen, its views and archive are painted by a script, and leaving it
// ends the program; the terminal's other screens painted by a script.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "host_run.h"

namespace {

class KitchenTerminalRun : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() /
              ("mesora-kitchen-run-" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder_ / "out");
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  itest::CommandRun Run(const std::string& options, const char* script) {
    return itest::RunHostIn(folder_.string(), "", "--headless " + options + " --script '" + MESORA_SOURCE_DIR +
                                                      "/demo/scripts/" + script + "' --pictures '" +
                                                      (folder_ / "out").string() + "'");
  }
  std::filesystem::path folder_;
};

TEST_F(KitchenTerminalRun, KitchenModeShowsTheDisplayInEachViewAndEndsWithIt) {
  const itest::CommandRun r = Run("-wh=kuchnia", "kitchen-display.txt");
  // Leaving the display ends the kitchen program (exit code 1).
  EXPECT_EQ(r.exitCode, 1) << r.output;
  EXPECT_NE(r.output.find("Terminal kuchenny jest obecnie wyłączony."), std::string::npos) << r.output;
  for (const char* png : {"kitchen-31872-view0.png", "kitchen-31872-view1.png", "kitchen-31872-view2.png",
                          "kitchen-31872-view3.png", "kitchen-31872-view4.png", "kitchen-31942.png"}) {
    std::error_code ec;
    EXPECT_GT(std::filesystem::file_size(folder_ / "out" / png, ec), 1000u) << png << "\n" << r.output;
  }
}

// The kitchen program ends on its own when the cook leaves; what of its
// script failed on the way is still told, and the run ends with 4.
TEST_F(KitchenTerminalRun, AFailedStepOfTheKitchensScriptIsTold) {
  const std::filesystem::path script = folder_ / "kitchen.txt";
  std::ofstream(script) << "expect-text 0 \"Kuchnia\"\nclick 17409\n";
  const itest::CommandRun r = itest::RunHostIn(folder_.string(), "", "--headless -wh=kuchnia --script '" +
                                                                         script.string() + "'");
  EXPECT_EQ(r.exitCode, 4) << r.output;
  EXPECT_NE(r.output.find("line 1: expect-text 0: \"Mesora - KUCHNIA\" shown, \"Kuchnia\" expected"),
            std::string::npos)
      << r.output;
}

TEST_F(KitchenTerminalRun, ScriptPaintsTheTerminalsOtherScreens) {
  const itest::CommandRun r = Run("", "kitchen-screens.txt");
  EXPECT_EQ(r.exitCode, 0) << r.output;
  for (const char* png : {"template-31871.png", "template-31871-alarmy.png", "template-31870.png",
                          "template-31873.png", "template-31942.png"}) {
    std::error_code ec;
    EXPECT_GT(std::filesystem::file_size(folder_ / "out" / png, ec), 1000u) << png << "\n" << r.output;
  }
}

}  // namespace
