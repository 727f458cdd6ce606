// The product screens painted by the host program from their layouts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "host_run.h"

namespace {

// Runs the host program headless on the product screens' script, with a temporary folder for its
// pictures, and judges the run by its exit code and the painted files.
TEST(ProductScreensRun, ScriptPaintsEveryProductScreen) {
  // The process id keeps test programs running at the same time out of each other's pictures.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("mesora-product-screens-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder / "out");
  const itest::CommandRun r =
      itest::RunHostIn(folder.string(), "", std::string("--headless --script '") + MESORA_SOURCE_DIR +
                                                "/demo/scripts/product-screens.txt' --pictures '" +
                                                (folder / "out").string() + "'");
  EXPECT_EQ(r.exitCode, 0) << r.output;
  for (const char* png : {"template-31840.png", "template-31853.png", "template-31878.png", "template-31885.png",
                          "template-31858.png", "template-31954.png", "template-32199.png", "template-32198.png"}) {
    std::error_code ec;
    EXPECT_GT(std::filesystem::file_size(folder / "out" / png, ec), 1000u) << png << "\n" << r.output;
  }
  // A failed EXPECT does not end the test, so the folder goes after a failure too; the output in
  // the messages is what remains.
  std::filesystem::remove_all(folder);
}

}  // namespace
