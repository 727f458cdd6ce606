// The manager's tools' templates painted by the host program from a script.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "host_run.h"

namespace {

// Replays a demo script in the headless host program, with pictures going to a scratch folder that
// lasts only for the test.
TEST(ManagerScreens, ScriptPaintsTheManagersScreens) {
  // The process id keeps test processes running side by side out of each other's folder.
  const auto folder = std::filesystem::temp_directory_path() / ("mesora-manager-screens-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder / "out");
  // The empty second argument adds no environment settings.
  const itest::CommandRun r = itest::RunHostIn(folder.string(), "",
                                               "--headless --script '" MESORA_SOURCE_DIR
                                               "/demo/scripts/manager-tools-screens.txt' --pictures '" +
                                                   (folder / "out").string() + "'");
  EXPECT_EQ(r.exitCode, 0) << r.output;
  for (const char* png : {"template-31915.png", "template-31916.png", "template-31918.png", "template-31919.png"}) {
    std::error_code ec;
    EXPECT_GT(std::filesystem::file_size(folder / "out" / png, ec), 1000u) << png << "\n" << r.output;
  }
  // EXPECT checks don't end the test, so the folder is removed even after one fails.
  std::filesystem::remove_all(folder);
}

}  // namespace
