#pragma once
// An order folder whose kitchen printers print each line as
// "<name> <increase>;" (templates of kitchen_peers.h), with the printer
// caches emptied, short device timeouts and the kitchen display off.
#include <fstream>

#include "hostapi/host_slots.h"
#include "module/printer_settings/printer_record.h"
#include "module/kitchen/tests/kitchen_peers.h"
#include "module/orders/tests/order_fixture.h"

namespace mesora::test {

class OrderKitchenTest : public OrderDialogTest {
 protected:
  void SetUp() override {
    OrderDialogTest::SetUp();
    ClearLocalPrinterCache();
    ClearKitchenPrinterCache();
    HostTestSetDeviceTiming(5, 2000);
    std::ofstream(folder_ / "DrukKuch.ini", std::ios::binary) << kitchentest::KitchenTemplatesIni();
    kitchentest::KitchenDisplay(false);
  }
  void TearDown() override {
    HostTestSetDeviceTiming(0, 0);
    HostTestSetComDevice(1, nullptr);
    ClearLocalPrinterCache();
    ClearKitchenPrinterCache();
    OrderDialogTest::TearDown();
  }
};

}  // namespace mesora::test
