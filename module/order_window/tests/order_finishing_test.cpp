// Finishing an order from the order window through the real bill and the
// fiscal printer simulator: the quick close's two presses, the closes in
// one form, a refusal and a failed finishing that leave the order open
// with its finishing flag clear.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "hostapi/host_slots.h"
#include "module/order_window/tests/finishing_fixture.h"

namespace mesora::test {
namespace {

TEST_F(OrderFinishing, QuickCashShowsTheAmountOnceAndClosesTheSecondTime) {
  EXPECT_EQ(Press(0xA700), dialogs::kHandled);
  EXPECT_STREQ(w_->typedEntry, " 100.00");
  EXPECT_EQ(w_->Ident_dok, 0) << "nothing stored yet";
  EXPECT_EQ(Press(0xA700), dialogs::kEndAsOk);
  ASSERT_GT(w_->Ident_dok, 0);
  EXPECT_FALSE(OpenBill(w_->Ident_dok)) << "moved to the closed bills";
  CRachunek r;
  ClosedBillRecord closed{};
  ASSERT_GE(r.FindClosedBill(w_->Ident_dok, &closed), 0);
  EXPECT_NE(closed.StatusZam & 0x4000u, 0u) << "fiscalised";
  EXPECT_EQ(main_->Counters().receipts, 1);
}

TEST_F(OrderFinishing, RefusalsAndFailedFinishingsLeaveTheOrderOpenWithTheFlagClear) {
  // A card amount above the order: refused before anything is stored.
  std::snprintf(w_->typedEntry, sizeof w_->typedEntry, "150");
  EXPECT_EQ(Press(0x414E), dialogs::kHandled);
  EXPECT_NE(std::string(HostTestBoxText(0, 1)).find("Zbyt duża wartość płatności kartą."), std::string::npos);
  ASSERT_GT(w_->Ident_dok, 0);
  EXPECT_TRUE(OpenBill(w_->Ident_dok));
  EXPECT_EQ(StoredFlags() & 0x1000u, 0u);
  // Too little cash: the shortfall stops it.
  HostTestClearBoxes(0);
  std::snprintf(w_->typedEntry, sizeof w_->typedEntry, "50");
  EXPECT_EQ(Press(0x414D), dialogs::kHandled);
  EXPECT_TRUE(OpenBill(w_->Ident_dok));
  EXPECT_EQ(StoredFlags() & 0x1000u, 0u);
  EXPECT_EQ(main_->Counters().receipts, 0);
  // No fiscal printer: result 7, said; the order stays open, its flag clear.
  HostTestSetFiscalPort(0, -1);
  HostTestSetFiscalPort(1, -1);
  HostTestClearBoxes(0);
  std::snprintf(w_->typedEntry, sizeof w_->typedEntry, "100");
  EXPECT_EQ(Press(0x414D), dialogs::kHandled);
  EXPECT_EQ(w_->lastFinishingCode, 7);
  EXPECT_TRUE(OpenBill(w_->Ident_dok));
  EXPECT_EQ(StoredFlags() & 0x1000u, 0u);
  EXPECT_EQ(w_->status & 0x1000u, 0u);
  bool said = false;
  for (int i = 0; i < HostTestBoxCount(0); ++i)
    said = said || std::string(HostTestBoxText(i, 1)).find("Nie jest skonfigurowana drukarka fiskalna") != std::string::npos;
  EXPECT_TRUE(said);
  // With the printer back the same order closes, fiscalised.
  HostTestSetFiscalPort(0, kMainFiscalCom);
  HostTestSetFiscalPort(1, kAuxFiscalCom);
  std::snprintf(w_->typedEntry, sizeof w_->typedEntry, "100");
  EXPECT_EQ(Press(0x414D), dialogs::kEndAsOk);
  EXPECT_FALSE(OpenBill(w_->Ident_dok));
  EXPECT_EQ(main_->Counters().receipts, 1);
}

TEST_F(OrderFinishing, ClosingWithoutFiscalisationNeedsThePermission) {
  EXPECT_EQ(Press(0x4154), dialogs::kHandled);
  EXPECT_STREQ(HostTestBoxText(0, 1), "Brak uprawnień do zatwierdzania paragonu bez fiskalizacji");
  w_->windowOperator.rights[4] = 0x0040;
  EXPECT_EQ(Press(0x4154), dialogs::kEndAsOk);
  EXPECT_FALSE(OpenBill(w_->Ident_dok));
  EXPECT_EQ(main_->Counters().receipts, 0) << "not fiscalised";
}

TEST_F(OrderFinishing, PaymentMachineTakesOnlyAnAmountThatCoversTheOrder) {
  HostTestPaymentMachineRefuses(0);
  struct Step {
    const char* typed;
    int refuse;
    int answer;
    double taken;  // payments the machine took so far
  } steps[] = {{"50", 0, dialogs::kHandled, 0}, {"100", 1, dialogs::kHandled, 0}, {"100", 0, dialogs::kEndAsOk, 1}};
  for (const Step& s : steps) {
    HostTestPaymentMachineRefuses(s.refuse);
    std::snprintf(w_->typedEntry, sizeof w_->typedEntry, "%s", s.typed);
    EXPECT_EQ(Press(0x418F), s.answer) << s.typed << " " << s.refuse;
    EXPECT_EQ(HostTestPaymentMachinePaid(-1), s.taken) << s.typed << " " << s.refuse;
    if (s.answer == dialogs::kHandled) EXPECT_EQ(StoredFlags() & 0x1000u, 0u);
  }
  EXPECT_EQ(HostTestPaymentMachinePaid(0), 100 * kZl);
  EXPECT_FALSE(OpenBill(w_->Ident_dok));
  HostTestPaymentMachineRefuses(0);
}

}  // namespace
}  // namespace mesora::test
