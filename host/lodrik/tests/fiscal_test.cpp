// The host's fiscal printers against the simulator on a pty.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "host/lodrik/core/lodrik.h"
#include "host/lodrik/tests/fiscal_calls.h"
#include "hostapi/fiscal_records.h"
#include "hostapi/trubek.h"
#include "tools/fiscal-sim/fiscal_sim.h"

namespace {

// These port numbers are mapped to the simulators' pty paths in SetUp, so no real serial port is
// opened.
constexpr int kMainCom = 41, kAuxCom = 42;
// Answers are waited for long enough for a loaded machine, but where the
// printer stays quiet on purpose only briefly.
constexpr int kWait = 1500, kQuietWait = 300;

// The host keeps its error text in Mazovia, while the expected texts in this file are UTF-8.
std::string LastError() {
  return lodrik::ConvertText(trubek::kMazovia, trubek::kUtf8, lodrik_ord_62604());
}

// Appends a line and keeps lineCount and total in step with it, so the record adds up until a test
// spoils it on purpose.
void Line(TransactionRecord& r, const char* name, int quantity, double price, char vat = 'A') {
  TransactionLine l{};
  std::snprintf(l.name, sizeof l.name, "%s", name);
  l.vat = vat;
  l.quantity = quantity;
  l.price = price;
  // Price is in ten-thousandths and quantity in thousandths, and the value is rounded to a whole
  // grosz, a step of 100. 2000 at 125000 gives 250000; 1500 at 3333 gives 4999.5, rounded to 5000.
  l.value = std::round(price * quantity / 1000.0 / 100.0) * 100.0;
  std::memcpy(&r.lines[r.lineCount++], &l, sizeof l);
  r.total += l.value;
}

// Zupa 2 x 12.50 and Kawa 1 x 5.00: 30.00, paid 10.00 by card and 25.00 cash.
std::unique_ptr<TransactionRecord> Receipt() {
  auto r = std::make_unique<TransactionRecord>();
  // Zeroing makes lineCount, total and flags start at 0, which Line relies on to fill the first
  // slot.
  std::memset(r.get(), 0, sizeof *r);
  std::snprintf(r->reference, sizeof r->reference, "B17-1");
  Line(*r, "Zupa", 2000, 125000);
  Line(*r, "Kawa", 1000, 50000, 'B');
  // Card and cash make 350000 against a total of 300000, so each receipt also has 5.00 of change.
  r->card = 100000;
  r->cash = 250000;
  return r;
}

class Fiscal : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the name keeps test processes that run at the same time out of each
    // other's folder.
    folder_ = std::filesystem::temp_directory_path() / ("lodrik-fiscal-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
    main_ = std::make_unique<fiscalsim::Simulator>((folder_ / "main.mem").string());
    aux_ = std::make_unique<fiscalsim::Simulator>((folder_ / "aux.mem").string());
    ASSERT_TRUE(main_->StartPty());
    ASSERT_TRUE(aux_->StartPty());
    // Two mappings are needed: a port number to the pty's path, and then a printer, 0 for main and
    // 1 for auxiliary, to the port number.
    lodrik_ord_61090(kMainCom, main_->SlavePath().c_str());
    lodrik_ord_61090(kAuxCom, aux_->SlavePath().c_str());
    lodrik_ord_62690(0, kMainCom);
    lodrik_ord_62690(1, kAuxCom);
    lodrik_ord_62692(kWait);
  }
  void TearDown() override {
    // The printers and ports are unset before the simulators go, so the host is not left set up
    // with a pty that has no one behind it.
    lodrik_ord_62690(0, -1);
    lodrik_ord_62690(1, -1);
    lodrik_ord_62692(0);
    lodrik_ord_61090(kMainCom, nullptr);
    lodrik_ord_61090(kAuxCom, nullptr);
    main_.reset();
    aux_.reset();
    std::filesystem::remove_all(folder_);
  }
  std::filesystem::path folder_;
  std::unique_ptr<fiscalsim::Simulator> main_, aux_;
};

TEST_F(Fiscal, AReceiptOnTheChosenPrinters) {
  struct Case {
    int32_t flags;
    // The counts run on through the cases, as the simulators are not reset between them. No flags
    // means the main printer, so it goes 1, 2, 2, 3 while the auxiliary one goes 0, 0, 1, 2.
    int mainReceipts, auxReceipts;
  } cases[] = {{0, 1, 0}, {kTransactionMainPrinter, 2, 0}, {kTransactionAuxiliaryPrinter, 2, 1},
               {kTransactionMainPrinter | kTransactionAuxiliaryPrinter, 3, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    auto r = Receipt();
    r->flags = c.flags;
    ASSERT_EQ(lodrik_ord_62600(24, 0, 0, r.get(), 0, -1), 0) << LastError();
    EXPECT_EQ(main_->Counters().receipts, c.mainReceipts);
    EXPECT_EQ(aux_->Counters().receipts, c.auxReceipts);
    // The record takes the auxiliary printer's number only when that printer is used alone. In the
    // last case both print, and the main one's 3 is kept, not the 2.
    EXPECT_EQ(r->fiscalNumber, c.flags == kTransactionAuxiliaryPrinter ? c.auxReceipts : c.mainReceipts);
    EXPECT_EQ(LastError(), "");
  }
  const auto printed = main_->Printouts().back().lines;
  // The simulator works in grosze: the total of 300000 is printed as 3000 and the price of 125000
  // as 1250. The first line holds the receipt's number and total.
  EXPECT_EQ(printed, (std::vector<std::string>{"R 3 3000", "Zupa 2000 x 1250 = 2500 A", "Kawa 1000 x 500 = 500 B"}));
  // The counter and the last receipt, as the closing asks them.
  EXPECT_EQ(lodrik_ord_62602(), 3);
  int32_t number = 0;
  double total = 0;
  ASSERT_EQ(lodrik_ord_62603(1, &number, &total), 0);
  // Printer 1 is the auxiliary one, which has printed two receipts; its total comes back in the
  // host's ten-thousandths.
  EXPECT_EQ(number, 2);
  EXPECT_DOUBLE_EQ(total, 300000);
  EXPECT_EQ(main_->Counters().cash, 3 * 2000);  // 25.00 cash less 5.00 change, three times
}

TEST_F(Fiscal, FailuresAreClearAndLeaveNoReceipt) {
  struct Case {
    const char* name;
    // A case spoils either the simulator or the record before the receipt is sent. An empty error
    // means that the host is expected to recover and print.
    std::function<void(fiscalsim::Simulator&, TransactionRecord&)> spoil;
    std::string error;
    int waitMs = kWait;
  };
  const Case cases[] = {
      {"paper out", [](auto& s, auto&) { s.SetPaperOut(true); }, "Drukarka fiskalna zgłasza błąd 8: paper out"},
      {"error at line 2", [](auto& s, auto&) { s.SetErrorAtLine(2); },
       "Drukarka fiskalna zgłasza błąd 11: printer error"},
      {"line off its value", [](auto&, auto& r) { r.lines[1].value += 100; },
       "Drukarka fiskalna zgłasza błąd 5: line value off"},
      {"total off the lines", [](auto&, auto& r) { r.total += 100; },
       "Drukarka fiskalna zgłasza błąd 6: total off the lines"},
      {"short payment", [](auto&, auto& r) { r.cash = 100000; }, "Drukarka fiskalna zgłasza błąd 7: short payment"},
      {"silence", [](auto& s, auto&) { s.SetSilent(true); }, "Drukarka fiskalna nie odpowiada", kQuietWait},
      {"bad checksum", [](auto& s, auto&) { s.GarbleNextAnswer(fiscalsim::kBadCrc); },
       ""},  // asked again: the repeat is answered whole
      {"cut answer", [](auto& s, auto&) { s.GarbleNextAnswer(fiscalsim::kCutFrame); }, ""},
      {"bad checksum again", [](auto& s, auto&) { s.GarbleNextAnswer(fiscalsim::kBadCrc, 2); },
       "Błędna suma kontrolna odpowiedzi drukarki fiskalnej"},
      {"cut answer again", [](auto& s, auto&) { s.GarbleNextAnswer(fiscalsim::kCutFrame, 2); },
       "Niepełna odpowiedź drukarki fiskalnej", kQuietWait},
      {"overlong answer", [](auto& s, auto&) { s.GarbleNextAnswer(fiscalsim::kOverlong); },
       "Za długa odpowiedź drukarki fiskalnej"},
      {"death mid-receipt", [](auto& s, auto&) { s.SetDieAfterLines(1); }, "Drukarka fiskalna nie odpowiada",
       kQuietWait},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = Receipt();
    // Receipts are counted from here, because earlier cases have already printed some on the same
    // simulator.
    const int before = main_->Counters().receipts;
    c.spoil(*main_, *r);
    // The short wait covers only the spoiled call. The normal one is back before the next receipt,
    // which has to succeed even on a slow machine.
    lodrik_ord_62692(c.waitMs);
    const auto start = std::chrono::steady_clock::now();
    const int answer = lodrik_ord_62600(24, 0, 0, r.get(), 0, -1);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, std::chrono::seconds(5));  // every wait is bounded
    lodrik_ord_62692(kWait);
    if (c.error.empty()) {
      EXPECT_EQ(answer, 0) << LastError();
      // Exactly one more receipt: asking again after a damaged answer must not print the same sale
      // twice.
      EXPECT_EQ(main_->Counters().receipts, before + 1);
    } else {
      EXPECT_EQ(answer, 1);
      EXPECT_EQ(LastError(), c.error);
      EXPECT_EQ(main_->Counters().receipts, before);
    }
    // Every kind of fault is cleared, whichever the case used, so none reaches the next receipt.
    main_->SetPaperOut(false);
    main_->SetErrorAtLine(0);
    main_->SetSilent(false);
    main_->Revive();
    main_->GarbleNextAnswer(fiscalsim::kNone, 0);
    // The printer takes the next receipt whole, whatever was left open.
    auto next = Receipt();
    ASSERT_EQ(lodrik_ord_62600(24, 0, 0, next.get(), 0, -1), 0) << LastError();
    // Counted from the start of the case: two if the spoiled receipt was printed after all,
    // otherwise only this one.
    EXPECT_EQ(main_->Counters().receipts, before + (c.error.empty() ? 2 : 1));
  }
}

TEST_F(Fiscal, ARetryPrintsOnlyWhereItDidNot) {
  // The main printer works and the auxiliary one fails, so the first call prints half of the job
  // and answers 1.
  aux_->SetPaperOut(true);
  auto r = Receipt();
  r->flags = kTransactionMainPrinter | kTransactionAuxiliaryPrinter;
  EXPECT_EQ(lodrik_ord_62600(24, 0, 0, r.get(), 0, -1), 1);
  aux_->SetPaperOut(false);
  // The same record is sent again with both flags still set. The main printer has to stay at one
  // receipt, and the record keeps that receipt's number, 1.
  EXPECT_EQ(lodrik_ord_62600(24, 0, 0, r.get(), 0, -1), 0) << LastError();
  EXPECT_EQ(main_->Counters().receipts, 1);
  EXPECT_EQ(aux_->Counters().receipts, 1);
  EXPECT_EQ(r->fiscalNumber, 1);
}

TEST_F(Fiscal, PrintersNotConfigured) {
  // Port 0 counts as no printer, so the auxiliary one reports 0 and a receipt meant for it is
  // refused.
  lodrik_ord_62690(1, 0);
  EXPECT_EQ(lodrik_ord_62601(0), 1);
  EXPECT_EQ(lodrik_ord_62601(1), 0);
  auto r = Receipt();
  r->flags = kTransactionAuxiliaryPrinter;
  EXPECT_EQ(lodrik_ord_62600(24, 0, 0, r.get(), 0, -1), 1);
  EXPECT_EQ(LastError(), "Drukarka fiskalna nie jest skonfigurowana");
  // Here the printer is configured but its device does not exist, which is a different error. Only
  // part of the message is compared.
  lodrik_ord_61090(kMainCom, (folder_ / "no-such-device").string().c_str());
  EXPECT_EQ(lodrik_ord_62602(), -1);
  EXPECT_NE(LastError().find("Nie można otworzyć portu drukarki fiskalnej"), std::string::npos);
}

TEST_F(Fiscal, NonFiscalTextAndCash) {
  const std::string path = (folder_ / "wydruk.txt").string();
  // 90 characters at width 40 are broken into 40, 40 and 10. Both CRLF and LF end a line, the
  // empty line is kept, and the last line end adds no empty line of its own.
  std::ofstream(path) << std::string(90, 'x') << "\r\n\nkoniec\n";
  ASSERT_EQ(lodrik_ord_62605(0, path.c_str(), 40, 2, 42, 19), 0) << LastError();
  EXPECT_EQ(main_->Printouts().back().lines,
            (std::vector<std::string>{"N 40 2 42 19", std::string(40, 'x'), std::string(40, 'x'),
                                      std::string(10, 'x'), "", "koniec"}));
  // The hand-on of a fiscal model's print-out reaches the printer.
  std::ofstream(path, std::ios::trunc) << "Stolik 5\n";
  ASSERT_EQ(lodrik_ord_61030(14, path.c_str(), 38, 2, 42, 19), 0) << LastError();
  EXPECT_EQ(main_->Printouts().back().lines, (std::vector<std::string>{"N 38 2 42 19", "Stolik 5"}));
  // The second argument is the direction, 0 for cash in and 1 for cash out. 150.00 in and 50.00
  // out leave 100.00, which the simulator counts as 10000 grosze.
  EXPECT_EQ(lodrik_ord_62607(0, 0, 1500000), 0);
  EXPECT_EQ(lodrik_ord_62607(0, 1, 500000), 0);
  EXPECT_EQ(main_->Counters().cash, 10000);
  // 500.00 is more than the 100.00 in the drawer, so the printer refuses and its error comes
  // through as the last error.
  EXPECT_EQ(lodrik_ord_62607(0, 1, 5000000), 1);
  EXPECT_EQ(LastError(), "Drukarka fiskalna zgłasza błąd 12: not enough cash");
}

}  // namespace
