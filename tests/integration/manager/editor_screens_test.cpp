// The hall editor's templates painted by the host program from a script.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "host_run.h"

namespace {

TEST(EditorScreens, ScriptPaintsTheHallEditorsScreens) {
  // The process id in the name keeps test processes running at the same time out of each other's
  // folders.
  const auto folder = std::filesystem::temp_directory_path() / ("mesora-editor-screens-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder / "out");
  // MESORA_SOURCE_DIR must be a string literal, since it is joined to its neighbours at compile
  // time; the single quotes keep paths with spaces whole.
  const itest::CommandRun r = itest::RunHostIn(folder.string(), "",
                                               "--headless --script '" MESORA_SOURCE_DIR
                                               "/demo/scripts/hall-editor-screens.txt' --pictures '" +
                                                   (folder / "out").string() + "'");
  // EXPECT rather than ASSERT lets a failed run still reach the picture checks and the folder's
  // removal below.
  EXPECT_EQ(r.exitCode, 0) << r.output;
  for (const char* png : {"template-32202.png", "template-32203.png", "template-32176.png", "template-32173.png",
                          "template-32174.png"}) {
    std::error_code ec;
    EXPECT_GT(std::filesystem::file_size(folder / "out" / png, ec), 1000u) << png << "\n" << r.output;
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
