// The handheld exchange's screens painted by the host program from a script
// of their own: the settings dialog from its menu entry, its advanced
// options and the exchange window's template.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "host_run.h"

namespace {

TEST(HandheldScreensRun, ScriptPaintsTheSettingsAndTheExchangeWindow) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("mesora-handheld-screens-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder / "out");
  const itest::CommandRun r =
      itest::RunHostIn(folder.string(), "",
                       std::string("--headless --script '") + MESORA_SOURCE_DIR +
                           "/demo/scripts/handheld-screens.txt' --pictures '" + (folder / "out").string() + "'");
  EXPECT_EQ(r.exitCode, 0) << r.output;
  for (const char* png : {"handheld-exchange-31888.png", "handheld-exchange-31898.png", "handheld-exchange-31890.png"}) {
    std::error_code ec;
    EXPECT_GT(std::filesystem::file_size(folder / "out" / png, ec), 1000u) << png << "\n" << r.output;
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
