// The waiter's adding walk replayed by the host program with the real
// module on the demo restaurant: products tapped, add-ons and a set's
// component from their choosers, a quantity changed, the kitchen, leaving,
// and the order opened again as it was stored.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "host_run.h"

namespace {

TEST(AddingWalk, TheWaiterTapsProductsAddOnsAndASetOnTable5) {
  const auto top = std::filesystem::temp_directory_path() / ("mesora-adding19-" + std::to_string(getpid()));
  std::filesystem::remove_all(top);
  std::filesystem::create_directories(top);
  const std::string data = (top / "data").string();
  const std::string pictures = (top / "pictures").string();
  std::filesystem::create_directories(pictures);
  itest::CommandRun made = itest::RunCommand("MESORA_BIN_DIR='" MESORA_BIN_DIR "' '" MESORA_SOURCE_DIR
                                             "/demo/make-demo-data.sh' '" + data + "' 2>&1");
  ASSERT_EQ(made.exitCode, 0) << made.output;
  const itest::CommandRun r = itest::RunHostIn(
      data, "",
      "--headless --script '" MESORA_SOURCE_DIR "/demo/scripts/adding19-walk.txt' --pictures '" + pictures + "'");
  // Every expectation of the script held (a failed one ends with 4).
  EXPECT_EQ(r.exitCode, 0) << r.output;
  for (const char* png : {"adding19-1-zupy.png", "adding19-2-dodane.png", "adding19-3-ilosc.png",
                          "adding19-4-ponownie.png"})
    EXPECT_GT(std::filesystem::file_size(std::filesystem::path(pictures) / png), 1000u) << png;
  std::filesystem::remove_all(top);
}

}  // namespace
