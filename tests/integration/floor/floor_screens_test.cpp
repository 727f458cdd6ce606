// The hall screens' templates painted by the host program from a script.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "host_run.h"

namespace {

TEST(FloorScreens, ScriptPaintsTheHallScreens) {
  // The process id in the name keeps test processes running at the same time out of each other's
  // folders.
  const auto folder = std::filesystem::temp_directory_path() / ("mesora-floor-screens-" + std::to_string(getpid()));
  // Creates the parent folder along with "out", so the host's working folder exists before the run
  // too.
  std::filesystem::create_directories(folder / "out");
  const itest::CommandRun r = itest::RunHostIn(folder.string(), "",
                                               "--headless --script '" MESORA_SOURCE_DIR
                                               "/demo/scripts/hall-screens.txt' --pictures '" +
                                                   (folder / "out").string() + "'");
  // A failed expectation does not end the test, so the pictures are still looked at and the folder
  // is still removed below.
  EXPECT_EQ(r.exitCode, 0) << r.output;
  for (const char* png : {"template-32200.png", "template-32201.png", "template-32181.png"}) {
    std::error_code ec;
    EXPECT_GT(std::filesystem::file_size(folder / "out" / png, ec), 1000u) << png << "\n" << r.output;
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
