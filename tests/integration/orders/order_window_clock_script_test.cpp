// The order window's clock and kitchen preview walked by the host program
// with the real module on the demo restaurant.
#include <gtest/gtest.h>

#include <filesystem>

#include "demo_copy.h"

namespace {

TEST(OrderWindowClockScript, TheWindowsClockAndKitchenPreview) {
  itest::DemoCopy demo("mesora-order-clock-");
  ASSERT_TRUE(demo.MakeUnseeded());
  const itest::CommandRun r = demo.Run("order-window-clock-and-preview.txt");
  // Every expectation of the script held (a failed one ends with 4).
  EXPECT_EQ(r.exitCode, 0) << r.output;
  for (const char* png : {"order-clock-1-zegar.png", "order-clock-2-kuchnia.png"}) {
    std::error_code ec;
    EXPECT_GT(std::filesystem::file_size(demo.Pictures() / png, ec), 1000u) << png << "\n" << r.output;
  }
}

}  // namespace
