// The web kitchen's configuration painted by the host program from its
// script: reached from the kitchen terminal configuration with F3, with an
// own server and with the demonstration configuration.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "host_run.h"

namespace {

TEST(KitchenWebScreens, ScriptPaintsTheConfigurationForBothServers) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("mesora-kitchen-web-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder / "out");
  const itest::CommandRun r =
      itest::RunHostIn(folder.string(), "", "--headless --script '" + std::string(MESORA_SOURCE_DIR) +
                                                "/demo/scripts/web-kitchen-configuration.txt' --pictures '" +
                                                (folder / "out").string() + "'");
  EXPECT_EQ(r.exitCode, 0) << r.output;
  for (const char* png : {"web-kitchen-31953-own.png", "web-kitchen-31953-demo.png"}) {
    std::error_code ec;
    EXPECT_GT(std::filesystem::file_size(folder / "out" / png, ec), 1000u) << png << "\n" << r.output;
  }
  EXPECT_NE(r.output.find("Ustawiono konfigurację demonstracyjną."), std::string::npos) << r.output;
  std::filesystem::remove_all(folder);
}

}  // namespace
