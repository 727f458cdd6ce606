// The basic options screen, the options pages, the reader dialogs, the
// general descriptions and a product's restaurant options painted by the
// host program from a script.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "host_run.h"

namespace {

TEST(StartOptionsScreens, ScriptPaintsTheOptionsScreens) {
  const auto folder =
      std::filesystem::temp_directory_path() / ("mesora-start-options-screens-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder / "out");
  const itest::CommandRun r = itest::RunHostIn(folder.string(), "",
                                               "--headless --script '" MESORA_SOURCE_DIR
                                               "/demo/scripts/basic-options-screens.txt' --pictures '" +
                                                   (folder / "out").string() + "'");
  EXPECT_EQ(r.exitCode, 0) << r.output;
  for (const char* id : {"31832", "31837", "31920", "31928", "31917", "31937", "31847", "31894", "31891", "31886",
                         "31892"}) {
    const std::string png = std::string("template-") + id + ".png";
    std::error_code ec;
    EXPECT_GT(std::filesystem::file_size(folder / "out" / png, ec), 1000u) << png << "\n" << r.output;
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
