// A booking killed at any step of its files: the order file stays taken
// aside (or in place), and the next pass of the exchange books it, so the
// order is there once with each item once and no lock is left.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "module/handheld/exchange_dir.h"
#include "module/handheld/tests/handheld_fixture.h"
#include "module/kitchen/tests/kitchen_peers.h"
#include "module/orders/tests/world_catalogue.h"
#include "tests/killharness/killharness.h"

namespace mesora {
namespace {

// Stages one order file in a data folder of its own, snapshots that folder, and hands the harness
// two steps: a pass of the exchange to be killed, and a check that runs a further pass before it
// looks at the stored order. The catalogue is a member, so both passes share it and teardown drops
// it before the hooks go.
class BookingKill : public test::HandheldTest {
 protected:
  std::unique_ptr<CTowaryGastro> catalogue_;
  void TearDown() override {
    catalogue_.reset();
    RemoveCatalogueHooks();
    HandheldFixture::TearDown();
  }
};

TEST_F(BookingKill, AKilledBookingIsBookedOnceByTheNextPass) {
  catalogue_ = std::make_unique<CTowaryGastro>();
  test::LoadWorldCatalogue(*catalogue_, {{1, 100000}});
  killharness::DataFolder folder;
  InstallRegisterTypeHook();
  ClearLocalPrinterCache();
  kitchentest::TcpKitchenPrinter(0, kitchen_->Port());
  std::ofstream(std::filesystem::path(folder.Path()) / "DrukKuch.ini", std::ios::binary)
      << kitchentest::KitchenTemplatesIni();
  EnsureBillSumFields();
  const std::string dir = folder.Path() + "/wymiana/";
  std::filesystem::create_directories(dir);
  std::ofstream(dir + "05_1.pal", std::ios::binary)
      << "NR#0000;SAL1;STO2;OPE0;IDE0;PAL5;IDP1;KOM\r\n"
         "SYMS1;NAZZupa;ILO2;CEN10.00;DAN0;TOW1;ZES0;IDE1;MAG0;DRU1;STA1\r\n"
      << char(kHandheldEndMark);
  // Taken only now, so the printer settings and the waiting order file belong to the state kept.
  folder.Snapshot();
  CTowaryGastro* catalogue = catalogue_.get();
  killharness::Problems problems;
  const int points = killharness::KillAtEveryPoint(
      folder, [&] {
        ImportHandheldOrders(dir.c_str(), nullptr, catalogue);
        return std::filesystem::exists(dir + "05_1.pal") ? 1 : 0;
      },
      [&]() -> killharness::Problems {
        ImportHandheldOrders(dir.c_str(), nullptr, catalogue);
        killharness::Problems p = killharness::CheckOrderStore();
        const auto open = killharness::OpenOrders();
        // Ends the check here because open[0] needs an order: 0 means the booking was lost, 2 that
        // it was made twice.
        if (open.size() != 1) return {"open orders: " + std::to_string(open.size())};
        const auto lines = killharness::OrderLines(open[0]);
        // The file has one item line, so 2 lines would mean the second pass added it again.
        if (lines.size() != 1) p.push_back("lines: " + std::to_string(lines.size()));
        // The trailing star also matches names that go on after ".pal", not just 05_1.pal itself.
        for (const auto& name : ListExchangeFiles(dir, "*.pal*")) p.push_back("left: " + name);
        return p;
      },
      problems);
  // Keeps the test from passing on a booking that ended after a few steps.
  EXPECT_GT(points, 4);
  EXPECT_EQ(problems, killharness::Problems{});
  HostTestSetDataFolder(folder_.c_str());
  ReopenLogPaths();
}

}  // namespace
}  // namespace mesora
