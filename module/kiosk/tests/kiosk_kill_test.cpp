// The kiosk's paid booking killed at each of its step points (the kitchen,
// the order's save, the closing's money steps, the e-mail) and the station
// started again: the card is charged at most once, a charged order gets its
// receipt and leaves the open bills, the order store stays whole.
#include <gtest/gtest.h>
#include <valgrind/valgrind.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "hostapi/host_slots.h"
#include "module/billing/rachunek.h"
#include "module/billing/tests/closing_fixture.h"
#include "module/kiosk/kiosk_screen.h"
#include "module/kiosk/tests/kiosk_window_fixture.h"
#include "tests/killharness/killharness.h"

namespace mesora::test {
namespace {

class KioskKills : public ClosingFolderTest {
 protected:
  static int BookPaidOrder();
};

// The customer's order of Zupa and Kotlet paid by card on the kiosk.
int KioskKills::BookPaidOrder() {
  CZamowienie2 w;
  PrepareKioskWindow(w);
  KioskScreen s(w);
  ReadWriteSelfServiceConfig(-1, &s.config, &s.texts);
  s.config.endOptions = kKioskEndPaymentRequired;
  s.variant = 1;
  OrderItemRecord soup = Line("Zupa", 5, 1000, 60 * kZl);
  OrderItemRecord cutlet = Line("Kotlet", 6, 1000, 40 * kZl);
  soup.NrMag = cutlet.NrMag = 1;
  Put(w, 0, {soup, cutlet});
  HostTestSetDialogScript("click 20481\n");
  s.FinishOrder();
  return s.lastCloseCode == 0 ? 0 : 1;
}

TEST_F(KioskKills, AKilledBookingNeverChargesTwice) {
  const std::unique_ptr<PeerPrograms> programs = ForkablePeers("kiosk");
  ASSERT_TRUE(programs);
  ASSERT_EQ(HostSetTemplateBlock(GetDialogTemplateBlock()), 0);
  killharness::DataFolder folder(folder_.string());
  folder.Snapshot();
  const killharness::ChildRun counted = killharness::RunInChild(BookPaidOrder);
  ASSERT_FALSE(counted.killed);
  ASSERT_EQ(counted.answer, 0);
  ASSERT_EQ(programs->Charges().size(), 1u);
  std::vector<std::string> names = counted.names;
  for (const char* point : {"kiosk: kuchnia", "kiosk: zamkniecie"})
    EXPECT_NE(std::find(names.begin(), names.end(), std::string("C ") + point), names.end())
        << point << " in " << testing::PrintToString(names);
  // Under valgrind (every child slow) only the kiosk's own points and the
  // terminal's; else every point.
  const bool few = RUNNING_ON_VALGRIND;
  std::vector<std::string> problems;
  for (int n = 1; n <= counted.steps; ++n) {
    const std::string& point = names[static_cast<size_t>(n - 1)];
    const bool peer = point.find("kiosk") != std::string::npos || point.find("terminal") != std::string::npos ||
                      point.find("fiskal") != std::string::npos;
    if (few && point.find("kiosk") == std::string::npos && point.find("terminal") == std::string::npos) continue;
    if (!peer && few) continue;
    const bool write = point[0] == 'W';
    for (int mode = 0; mode <= (write ? 1 : 0); ++mode) {
      const std::string where = "point " + std::to_string(n) + " (" + point + (mode ? ", half written" : "") + "): ";
      folder.Restore();
      const std::size_t charges = programs->Charges().size();
      const int receipts = programs->Receipts();
      if (!killharness::RunInChild(BookPaidOrder, n, mode).killed) problems.push_back(where + "not reached");
      // The station starts again: cut closings go on first.
      const killharness::ChildRun resumed = killharness::RunInChild([] { return ResumeCutClosings() == 0 ? 0 : 1; });
      if (resumed.answer != 0) problems.push_back(where + "resumed with " + std::to_string(resumed.answer));
      const std::size_t charged = programs->Charges().size() - charges;
      const int printed = programs->Receipts() - receipts;
      if (charged > 1) problems.push_back(where + testing::PrintToString(programs->Charges()));
      if (printed != static_cast<int>(charged))
        problems.push_back(where + std::to_string(charged) + " charges, " + std::to_string(printed) + " receipts");
      const killharness::ChildRun check = killharness::RunInChild([&] {
        killharness::Problems found = killharness::CheckOrderStore();
        const std::size_t open = killharness::OpenOrders().size();
        // Charged: closed; not charged: at most the one open bill for the staff.
        if (open > (charged ? 0u : 1u)) found.push_back(std::to_string(open) + " open bills");
        for (const std::string& p : found) std::fprintf(stderr, "kiosk-kill: %s\n", p.c_str());
        return static_cast<int>(found.size());
      });
      if (check.answer != 0) problems.push_back(where + std::to_string(check.answer) + " store problems");
    }
  }
  folder.Restore();
  EXPECT_TRUE(problems.empty()) << testing::PrintToString(problems);
}

}  // namespace
}  // namespace mesora::test
