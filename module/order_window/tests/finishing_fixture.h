#pragma once
// The order window on table 2 of hall 1 with Zupa 60.00 and Kotlet 40.00
// (both known in the kitchen), waiter 1 logged in, over the closing
// fixture's data folder, fiscal printers and terminal.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "hostapi/host_slots.h"
#include "module/billing/tests/closing_fixture.h"
#include "module/order_window/zamowienie2.h"

namespace mesora::test {

class OrderFinishing : public ClosingFolderTest {
 protected:
  void SetUp() override {
    ClosingFolderTest::SetUp();
    ASSERT_EQ(HostSetTemplateBlock(GetDialogTemplateBlock()), 0);
    NewWindow();
    HostTestSetDialogScript(nullptr);
  }
  void TearDown() override {
    w_.reset();
    HostTestSetDialogScript(nullptr);
    ClosingFolderTest::TearDown();
  }
  // A new window with the order of two lines (the earlier one goes).
  void NewWindow() {
    w_.reset();
    w_ = std::make_unique<CZamowienie2>();
    w_->tableNumber = 2;
    w_->stoliki.currentHall = 1;
    w_->stoliki.operatorNumber = 1;
    w_->orderNumber = 7;
    w_->operatorIndex = 1;
    w_->windowOperator.number = 1;
    for (int k = 0; k < 9; ++k) w_->windowOperator.rights[k] = 0;
    w_->windowOperator.rights[6] = 0xFFFF;
    OrderItemRecord soup = Line("Zupa", 5, 1000, 60 * kZl), cutlet = Line("Kotlet", 6, 1000, 40 * kZl);
    soup.IloscKuchnia = cutlet.IloscKuchnia = 1000;
    soup.NrMag = cutlet.NrMag = 1;
    Put(*w_, 0, {soup, cutlet});
  }
  int Press(int command) { return w_->HandleEvent(static_cast<short>(command), 1); }
  uint32_t StoredFlags() const { return StoredBill(w_->Ident_dok).StatusZam; }
  std::unique_ptr<CZamowienie2> w_;
};

}  // namespace mesora::test
