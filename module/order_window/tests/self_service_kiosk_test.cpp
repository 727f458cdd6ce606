// The self-service entry of the order window runs the kiosk's screen, which
// stands above the window, through the kiosk the start installs.
#include <gtest/gtest.h>

#include "module/order_window/order_window.h"
#include "module/order_window/self_service_kiosk.h"

namespace mesora {
namespace {

struct RecordedKiosk : SelfServiceKiosk {
  int runs = 0;
  CTowaryGastro* catalogue = nullptr;
  int RunSelfServiceScreen(CTowaryGastro* given) override {
    ++runs;
    catalogue = given;
    return 7;
  }
  SelfServiceStart NextCustomerStart() override { return {}; }
};

TEST(SelfServiceEntry, RunsTheInstalledKiosksScreenAndNothingWithoutOne) {
  RecordedKiosk kiosk;
  auto* const catalogue = reinterpret_cast<CTowaryGastro*>(&kiosk);
  SelfServiceKiosk* before = SetSelfServiceKiosk(&kiosk);
  EXPECT_EQ(RunSelfServiceOrderWindow(catalogue), 7);
  EXPECT_EQ(kiosk.runs, 1);
  EXPECT_EQ(kiosk.catalogue, catalogue);
  SetSelfServiceKiosk(nullptr);
  EXPECT_EQ(RunSelfServiceOrderWindow(catalogue), 0);
  EXPECT_EQ(kiosk.runs, 1);
  SetSelfServiceKiosk(before);
}

}  // namespace
}  // namespace mesora
