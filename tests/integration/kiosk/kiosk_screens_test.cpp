// The self-service kiosk's screens painted by the host program from a
// script of their own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "host_run.h"

namespace {

// Replays one script in a single headless run of the host, whose folder holds both its data and
// the pictures; a failed check prints the host's output.
TEST(KioskScreensRun, ScriptPaintsEveryKioskScreen) {
  // The process id keeps test processes running at the same time out of each other's folder.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("mesora-kiosk-screens-" + std::to_string(getpid()));
  // Makes the parent folder too, which must exist before RunHostIn changes into it.
  std::filesystem::create_directories(folder / "out");
  const itest::CommandRun r =
      itest::RunHostIn(folder.string(), "",
                       std::string("--headless --script '") + MESORA_SOURCE_DIR +
                           "/demo/scripts/kiosk-screens.txt' --pictures '" + (folder / "out").string() + "'");
  EXPECT_EQ(r.exitCode, 0) << r.output;
  for (const char* png : {"kiosk-31970-opcje.png", "kiosk-31970-specjalne.png", "kiosk-31971.png", "kiosk-31972.png",
                          "kiosk-31973.png", "kiosk-31977.png", "kiosk-31968.png", "kiosk-31969.png"}) {
    std::error_code ec;
    EXPECT_GT(std::filesystem::file_size(folder / "out" / png, ec), 1000u) << png << "\n" << r.output;
  }
  // Reached after failed checks too, since EXPECT does not end the test.
  std::filesystem::remove_all(folder);
}

}  // namespace
