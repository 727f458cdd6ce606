// The order window's clock and kitchen preview walked by the host program
// with the real module on the demo restaurant.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "host_run.h"

namespace {

TEST(Window18Script, TheWindowsClockAndKitchenPreview) {
  const auto top = std::filesystem::temp_directory_path() / ("mesora-window18-" + std::to_string(getpid()));
  std::filesystem::remove_all(top);
  std::filesystem::create_directories(top / "pictures");
  const std::string data = (top / "data").string();
  const itest::CommandRun made = itest::RunCommand("MESORA_BIN_DIR='" MESORA_BIN_DIR "' '" MESORA_SOURCE_DIR
                                                   "/demo/make-demo-data.sh' '" + data + "' 2>&1");
  ASSERT_EQ(made.exitCode, 0) << made.output;
  const itest::CommandRun r = itest::RunHostIn(data, "",
                                               "--headless --script '" MESORA_SOURCE_DIR
                                               "/demo/scripts/window18-window.txt' --pictures '" +
                                                   (top / "pictures").string() + "'");
  // Every expectation of the script held (a failed one ends with 4).
  EXPECT_EQ(r.exitCode, 0) << r.output;
  for (const char* png : {"window18-1-zegar.png", "window18-2-kuchnia.png"}) {
    std::error_code ec;
    EXPECT_GT(std::filesystem::file_size(top / "pictures" / png, ec), 1000u) << png << "\n" << r.output;
  }
  std::filesystem::remove_all(top);
}

}  // namespace
