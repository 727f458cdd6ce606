// The pre-bill and the takeaway slip from the order window, printed on
// printers of the bill and takeaway roles listening on 127.0.0.1: what is
// printed and stored for each command, the waiter's prohibitions, a failed
// print, and the installation's "BillPrint" program run before the print;
// the send to the kitchen printer that the settings ask for before a close.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <string>

#include "module/printing/print_jobs.h"
#include "module/printer_settings/printer_record.h"
#include "module/printer_settings/printers.h"
#include "module/kitchen/tests/kitchen_peers.h"
#include "module/order_window/tests/finishing_fixture.h"
#include "module/order_window/user_programs.h"

namespace mesora::test {
namespace {

constexpr int kPreBill = 0x419E;
constexpr int kTakeawaySlip = 0x4158;
constexpr char kPrinted[] = "RACHUNEK 2/0007\nZupa;Kotlet;\nRAZEM 100.00\n";

class PreBill : public OrderFinishing {
 protected:
  void SetUp() override {
    OrderFinishing::SetUp();
    ClearLocalPrinterCache();
    ClearKitchenPrinterCache();
    HostTestSetDeviceTiming(5, 2000);
    kitchentest::TcpKitchenPrinter(0, bill_.Port(), kPrinterActive | kRoleBill);
    kitchentest::TcpKitchenPrinter(1, slip_.Port(), kPrinterActive | kRoleTakeaway);
    kitchentest::TcpKitchenPrinter(2, kitchen_.Port(), kPrinterActive | kRoleKitchen);
    kitchentest::KitchenDisplay(false);
    std::ofstream(folder_ / "DrukKuch.ini", std::ios::binary)
        << "[Drukarka0]\nNaglowekRach=\"RACHUNEK $[Stolik]$/$[NrZam]$\\n\"\nPozycjeRach=\"$[Nazwa]$;\"\n"
           "StopkaRach=\"\\nRAZEM $[Ogolem,0,0]$\\n\"\n"
           "[Drukarka1]\nNaglowekNaWynos=\"WYNOS $[Stolik]$\\n\"\nPozycjeNaWynos=\"$[Nazwa]$;\"\n"
           "StopkaNaWynos=\"\\nRAZEM $[Ogolem,0,0]$\\n\"\n"
           "[Drukarka2]\nNaglowekKuch=\"\"\nPozycjeKuch=\"$[Nazwa]$ $[Roznica]$;\"\nStopkaKuch=\"\"\n";
  }
  void TearDown() override {
    HostTestSetDeviceTiming(0, 0);
    ClearLocalPrinterCache();
    ClearKitchenPrinterCache();
    OrderFinishing::TearDown();
  }
  std::string Said() const { return HostTestBoxCount(0) > 0 ? HostTestBoxText(0, 1) : ""; }
  TcpSink bill_, slip_, kitchen_;
};

TEST_F(PreBill, EachCommandPrintsOnItsRoleAndOnlyThePreBillMarksTheOrder) {
  const struct {
    int command;
    const char* bill;  // everything the bill printer has received so far
    const char* slip;
    bool marked;
  } steps[] = {
      {kTakeawaySlip, "", "WYNOS 2\nZupa;Kotlet;\nRAZEM 100.00\n", false},
      {kPreBill, "RACHUNEK 2/0007\nZupa;Kotlet;\nRAZEM 100.00\n", "WYNOS 2\nZupa;Kotlet;\nRAZEM 100.00\n", true},
      // A second pre-bill is allowed without the prohibition.
      {kPreBill, "RACHUNEK 2/0007\nZupa;Kotlet;\nRAZEM 100.00\nRACHUNEK 2/0007\nZupa;Kotlet;\nRAZEM 100.00\n",
       "WYNOS 2\nZupa;Kotlet;\nRAZEM 100.00\n", true},
  };
  for (const auto& s : steps) {
    EXPECT_EQ(Press(s.command), dialogs::kShowData) << std::hex << s.command;
    EXPECT_EQ(bill_.Received(std::strlen(s.bill)), s.bill) << std::hex << s.command;
    EXPECT_EQ(slip_.Received(std::strlen(s.slip)), s.slip) << std::hex << s.command;
    ASSERT_GT(w_->Ident_dok, 0);
    EXPECT_TRUE(OpenBill(w_->Ident_dok)) << "printed, not closed";
    EXPECT_EQ((StoredFlags() & 0x20u) != 0, s.marked) << std::hex << s.command;
    EXPECT_EQ((w_->status & 0x20u) != 0, s.marked);
    EXPECT_EQ(StoredFlags() & 0x1000u, 0u);
  }
  EXPECT_EQ(HostTestBoxCount(0), 0);
  EXPECT_EQ(main_->Counters().receipts, 0) << "nothing fiscalised";
}

TEST_F(PreBill, ProhibitionsAndAFailedPrintLeaveTheOrderUnmarked) {
  // "Wielokrotny druk rachunku wstępnego" forbidden: the first prints, the
  // second is refused (the takeaway slip too).
  w_->windowOperator.rights[3] = 0x0400;
  EXPECT_EQ(Press(kPreBill), dialogs::kShowData);
  const std::string first = bill_.Received(sizeof kPrinted - 1);
  EXPECT_EQ(first, kPrinted);
  EXPECT_EQ(Press(kPreBill), dialogs::kHandled);
  EXPECT_EQ(Said(), "Brak uprawnień do wielokrotnego druku\nrachunku wstępnego.");
  EXPECT_EQ(Press(kTakeawaySlip), dialogs::kHandled);
  EXPECT_EQ(bill_.Received(), first);
  EXPECT_EQ(slip_.Connections(), 0);

  // "Druk rach.wstępn. przed wydrukiem w kuchni" forbidden and a line the
  // kitchen has not had yet.
  HostTestClearBoxes(0);
  w_->windowOperator.rights[3] = 0x0040;
  w_->status &= ~0x20u;
  w_->lists[0][1].Ilosc = 2000;
  EXPECT_EQ(Press(kPreBill), dialogs::kHandled);
  EXPECT_EQ(Said(), "Brak uprawnień wydruku rach. wstępnego\nprzed wysłaniem do kuchni.");
  EXPECT_EQ(StoredFlags() & 0x20u, 0u);

  // No printer takes the pre-bill: said, the order stays unmarked.
  HostTestClearBoxes(0);
  w_->windowOperator.rights[3] = 0;
  LocalPrinterRecord off{};
  ASSERT_EQ(SaveLocalPrinterSettings(&off, 0, nullptr), 0);
  ClearLocalPrinterCache();
  EXPECT_EQ(Press(kPreBill), dialogs::kShowData);
  EXPECT_EQ(Said(), "Nic nie wydrukowano.");
  EXPECT_EQ(StoredFlags() & 0x20u, 0u);
  EXPECT_EQ(w_->status & 0x20u, 0u);
}

TEST_F(PreBill, TheBillPrintProgramRunsBeforeThePrintAndItsCommandToo) {
  // The program answers 0x41A7 (payment form cash): the order is printed
  // with the form set by it.
  const std::string program = (folder_ / "billprint.sh").string();
  std::ofstream(program) << "#!/bin/sh\necho 'return=16807' >> Zamowienie.txt\n";
  ::chmod(program.c_str(), 0755);
  std::snprintf(w_->opcje.Data().local.programs[kProgramBillPrint], 101, "%s", program.c_str());
  EXPECT_EQ(Press(kPreBill), dialogs::kShowData);
  EXPECT_EQ(bill_.Received(sizeof kPrinted - 1), kPrinted);
  EXPECT_EQ(w_->paymentMethod, 1);
  EXPECT_EQ(static_cast<int>(StoredBill(w_->Ident_dok).SposobPlatnosci), 1);
  EXPECT_NE(StoredFlags() & 0x20u, 0u);
}

TEST_F(PreBill, ACloseSendsToTheKitchenFirstWhenTheSettingsAskForIt) {
  const struct {
    uint16_t options;     // local "other options"
    int answer;
    const char* kitchen;  // what the kitchen printer has received so far
  } cases[] = {
      // Not sent: a line the kitchen has not had keeps the order open.
      {0, dialogs::kHandled, ""},
      {0x0001, dialogs::kEndAsOk, "Kotlet 1;"},           // on leaving the order
      {0x0080, dialogs::kEndAsOk, "Kotlet 1;Kotlet 1;"},  // when paying by the bill
  };
  for (const auto& c : cases) {
    NewWindow();
    w_->opcje.Data().local.otherOptions = c.options;
    w_->lists[0][1].IloscKuchnia = 0;
    w_->lists[0][1].Drukarki = 1 << 2;
    w_->lists[0][1].Status |= kItemKitchen;
    HostTestClearBoxes(0);
    EXPECT_EQ(Press(0x416B), c.answer) << c.options;
    if (c.answer == dialogs::kHandled) EXPECT_EQ(Said().rfind("Lista 1 niewysłana do", 0), 0u) << Said();
    EXPECT_EQ(kitchen_.Received(std::strlen(c.kitchen)), c.kitchen) << c.options;
  }
  EXPECT_EQ(main_->Counters().receipts, 2);
}

}  // namespace
}  // namespace mesora::test
