// The fiscal receipt of a closing against the printer simulators.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "module/billing/fiscal_receipt.h"
#include "module/billing/tests/fiscal_fixture.h"
#include "module/operators/kelner.h"

namespace {

using namespace mesora;

// Fills a transaction record from a payment split and prints it on simulated fiscal printers, then
// reads their receipt counters to see what came out. FiscalFolderTest starts both simulators,
// main_ and aux_, anew for each test. PrintFiscalReceipt returns 0 once the receipt is printed and
// 1 when it is not; the options choose the printer and what follows a failure. Amounts are in
// ten-thousandths of a zloty and quantities in thousandths, so 125000 is 12.50 and 2000 is two
// pieces.
class FiscalReceipt : public test::FiscalFolderTest {};

TEST_F(FiscalReceipt, TheRecordFromTheSplitAndLines) {
  const ReceiptLine lines[] = {{"Zupa", 'A', 2000, 125000, 250000}, {"Kawa", 'B', 1000, 50000, 50000}};
  ReceiptPayment pay;
  pay.total = 300000;
  pay.cash = 250000;
  pay.card = 100000;
  pay.cashback = 20000;
  auto rec = Receipt();
  std::strcpy(rec->reference, "KEPT");
  rec->cardTaken = 1;
  ASSERT_TRUE(FillTransactionRecord(*rec, 24, 77, pay, lines, 2));
  EXPECT_EQ(std::string(rec->reference), "KEPT");
  EXPECT_EQ(rec->cardTaken, 1);
  // Paid is cash plus card, 250000 + 100000 = 350000, and change is what exceeds the total, 350000
  // - 300000 = 50000. The cashback of 20000 enters neither.
  EXPECT_DOUBLE_EQ(rec->paid, 350000);
  EXPECT_DOUBLE_EQ(rec->change, 50000);
  EXPECT_EQ(rec->documentNumber, 77);
  EXPECT_EQ(rec->lineCount, 2);
  // One line over the record's capacity is refused.
  std::vector<ReceiptLine> many(kTransactionLines + 1, lines[0]);
  EXPECT_FALSE(FillTransactionRecord(*rec, 24, 77, pay, many.data(), static_cast<int>(many.size())));
}

TEST_F(FiscalReceipt, PrintersByTheOptions) {
  struct Case {
    // The handheld flag picks which printer setting counts: {2, 1, 0} follows the 2 to the
    // auxiliary printer, {2, 1, 1} the 1 to the main one. The module's 0 and the handheld's 3
    // print on both.
    int modulePrinter, handheldPrinter, handheld;
    int main, aux;
  } cases[] = {{1, 2, 0, 1, 0}, {2, 1, 0, 0, 1}, {0, 1, 0, 1, 1}, {2, 1, 1, 1, 0}, {1, 3, 1, 1, 1}};
  uint8_t* context = HostPrintContext();
  std::memset(context, 'k', kPrintContextSize);
  WaiterRecord cashier{};
  cashier.number = 7;
  std::strcpy(cashier.name, "Anna");
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.modulePrinter << "/" << c.handheldPrinter << "/" << c.handheld);
    // The simulators count on across the cases, so each case compares the growth.
    const int mainBefore = main_->Counters().receipts, auxBefore = aux_->Counters().receipts;
    FiscalReceiptOptions o;
    o.modulePrinter = c.modulePrinter;
    o.handheldPrinter = c.handheldPrinter;
    auto rec = Receipt();
    EXPECT_EQ(PrintFiscalReceipt(24, 0, 0, rec.get(), &cashier, 0, o, c.handheld), 0) << HostFiscalLastError();
    EXPECT_EQ(main_->Counters().receipts - mainBefore, c.main);
    EXPECT_EQ(aux_->Counters().receipts - auxBefore, c.aux);
  }
  // The print context is given back as it was.
  for (int i = 0; i < kPrintContextSize; ++i) ASSERT_EQ(context[i], 'k') << i;
}

TEST_F(FiscalReceipt, TheCardAmountComesOffOnce) {
  uint8_t* card = static_cast<uint8_t*>(HostInitRegisterBuffer(HostGetRegisterDescriptor(kCustomerCardRegister), 255));
  ASSERT_NE(card, nullptr);
  const double balance = 1000000;
  std::memcpy(card + kCustomerCardBalance, &balance, sizeof balance);
  main_->SetPaperOut(true);
  FiscalReceiptOptions o;
  o.modulePrinter = 1;
  auto rec = Receipt();
  // Not printed, and asked again ("Czy ponowić"), and then printed.
  EXPECT_EQ(PrintFiscalReceipt(24, 0, 0, rec.get(), nullptr, 300000, o, 0), 1);
  // The same record is passed again: three calls with 300000 take the balance from 1000000 to
  // 700000, not to 100000.
  EXPECT_EQ(PrintFiscalReceipt(24, 0, 0, rec.get(), nullptr, 300000, o, 0), 1);
  main_->SetPaperOut(false);
  EXPECT_EQ(PrintFiscalReceipt(24, 0, 0, rec.get(), nullptr, 300000, o, 0), 0);
  double after;
  std::memcpy(&after, card + kCustomerCardBalance, sizeof after);
  EXPECT_DOUBLE_EQ(after, 700000);
  EXPECT_EQ(main_->Counters().receipts, 1);
}

TEST_F(FiscalReceipt, WhenTheReceiptMustBePrinted) {
  FiscalReceiptOptions o;
  o.modulePrinter = 1;
  o.mustPrint = true;
  // At the station: repeated, the operator told each time, until printed.
  main_->SetErrorAtLine(1);
  // PrintFiscalReceipt blocks while it repeats, so another thread has to mend the printer. It
  // waits for a third RS, or for about 500 x 5 ms.
  std::thread mend([this] {
    for (int i = 0; i < 500; ++i) {
      int starts = 0;
      for (const auto& c : main_->Commands()) starts += c == "RS";
      if (starts >= 3) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Reached after the time limit too; otherwise the call below could go on repeating.
    main_->SetErrorAtLine(0);
  });
  auto rec = Receipt();
  EXPECT_EQ(PrintFiscalReceipt(24, 0, 0, rec.get(), nullptr, 0, o, 0), 0);
  mend.join();
  EXPECT_GE(HostTestBoxCount(0), 2);
  EXPECT_STREQ(HostTestBoxText(0, 1), "Do dalszej pracy wymagane jest poprawne wydrukowanie\nparagonu fiskalnego.");
  EXPECT_EQ(main_->Counters().receipts, 1);

  // Unattended (a remote closing): a few tries, then it gives up; no box.
  HostTestClearBoxes(0);
  main_->SetSilent(true);
  HostTestSetFiscalWait(test::kQuietWait);
  o.unattended = true;
  rec = Receipt();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(PrintFiscalReceipt(24, 0, 0, rec.get(), nullptr, 0, o, 1), 1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(HostTestBoxCount(0), 0);
  EXPECT_EQ(main_->Counters().receipts, 1);
}

}  // namespace
