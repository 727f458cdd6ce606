#pragma once
// A driver's settlement killed at each step of its writes: two delivery
// orders of driver 7, closed and on the way, in the unsettled register and
// the closed bills; the settlement of both; and the check that a program
// started afterwards sees both settled in both registers or neither, the
// registers whole and no journal left.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "hostapi/host_slots.h"
#include "module/orders/rachunki.h"
#include "module/core/register_files.h"
#include "module/delivery/dispatch.h"
#include "module/delivery/settlement.h"
#include "module/delivery/tests/delivery_fixture.h"
#include "module/inc/closed_bill_record.h"
#include "module/inc/order_records.h"
#include "tests/killharness/killharness.h"

namespace mesora::test {

inline std::string RegisterPath(int type) {
  char name[260] = {};
  BuildRegisterFileName(type, 0, name);
  return name;
}

inline void CheckRegister(const std::string& path, int registerId, const char* what, killharness::Problems& out) {
  char report[4096] = {};
  if (HostTestCheckRegister(path.c_str(), registerId, report, sizeof report) > 0)
    out.push_back(std::string(what) + ": " + report);
}

class SettlementKill : public DeliveryTest {
 protected:
  void TearDown() override {
    DeliveryReportPrinterHook() = printer_;
    DeliveryTest::TearDown();
  }
  static int PrintedFine(const char*, int) { return 0; }

  // The two orders in both registers.
  void PutOrders() {
    EnsureBillSumFields();
    DeliveryReportPrinterHook() = &PrintedFine;
    for (int32_t id : {301, 302}) {
      OrderHeaderRecord h{};
      h.IdentDok = id;
      h.NrZamowienia = static_cast<int16_t>(id - 300);
      h.Wartosc = 20 * 10000.0;
      h.Gotowka = 20 * 10000.0;
      h.SposobPlatnosci = 1;
      h.NrKierowcy = 7;
      h.StatusZam = kFinishedFlag | 0x300;
      PutText(h.DataOtwarcia, "26.12.19");
      rows_.push_back(h);
      ASSERT_EQ(Nowy_rekord(nullptr, nullptr, nullptr, nullptr, RegisterPath(GASTRO_RACHUNKI_NIEROZLICZONE).c_str(),
                            GASTRO_RACHUNKI_NIEROZLICZONE, ModuleDescriptor(1269), &h, -1),
                0);
      ClosedBillRecord c{};
      FillClosedBillRecord(&c, &h);
      c.IdentDok = id;
      c.StatusZam = h.StatusZam | kOnTheWayFlag;
      CRachunki bills;
      ASSERT_EQ(bills.AppendClosedBillRecord(c), 0);
    }
  }
  // Both marked orders settled (the question answered yes): 0 done.
  int Settle() {
    static const int32_t marks[] = {1, 1};
    HostTestQueueAnswer(0x5009);  // "Czy rozliczyć?"
    return SettleDriver(rows_.data(), marks, 2, 1) == 1 ? 0 : 1;
  }
  // What the folder holds now.
  killharness::Problems SettledWholeOrNot(const std::string& folder) const {
    killharness::Problems p;
    int settled = 0;
    for (const OrderHeaderRecord& r : rows_) {
      CRachunki bills;
      ClosedBillRecord c{};
      if (bills.FindClosedBill(r.IdentDok, &c) < 0) {
        p.push_back("closed bill " + std::to_string(r.IdentDok) + " missing");
        continue;
      }
      const bool closedSettled = (c.StatusZam & (kOnTheWayFlag | kTakeawayUnsettledFlag)) == 0;
      bool unsettled = false;
      for (const auto& h : StoredHeaders(GASTRO_RACHUNKI_NIEROZLICZONE)) unsettled |= h.IdentDok == r.IdentDok;
      if (closedSettled == unsettled) p.push_back("order " + std::to_string(r.IdentDok) + " settled in one register only");
      settled += closedSettled;
    }
    if (settled != 0 && settled != 2) p.push_back("settled " + std::to_string(settled) + " of 2");
    CheckRegister(RegisterPath(GASTRO_RACHUNKI_NIEROZLICZONE), 1269, "unsettled bills", p);
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::path(folder) / "DOSTAWY" / "ROZLICZENIE.JNL", ec))
      p.push_back("journal left");
    return p;
  }

  // Kills the settlement at each of its step points; after each kill
  // `again` runs as the program started next (its problems kept), then the
  // folder is checked. The number of points.
  int KillAtEveryPoint(const std::function<killharness::Problems()>& again, killharness::Problems& problems) {
    killharness::DataFolder folder;
    PutOrders();
    if (::testing::Test::HasFatalFailure()) return 0;
    folder.Snapshot();
    return killharness::KillAtEveryPoint(
        folder, [&] { return Settle(); },
        [&] {
          killharness::Problems p = again();
          for (std::string& found : SettledWholeOrNot(folder.Path())) p.push_back(found);
          return p;
        },
        problems);
  }

  std::vector<OrderHeaderRecord> rows_;
  DeliveryReportPrinter printer_ = DeliveryReportPrinterHook();
};

}  // namespace mesora::test
