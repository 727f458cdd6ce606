// The closing of a bill end to end: documents in the host's store, the
// card terminal, the fiscal printers, the closed register and the journal.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "hostapi/document_records.h"
#include "hostapi/mazovia.h"
#include "module/billing/closing_journal.h"
#include "module/billing/rachunek.h"
#include "module/hotels/hotel.h"
#include "module/core/settings_store.h"
#include "module/templates/templates.h"
#include "hostapi/hotel_records.h"
#include "module/core/opcje.h"
#include "module/billing/tests/closing_fixture.h"
#include "tests/killharness/killharness.h"

namespace {

using namespace mesora;
using test::kZl;

class BillClosing : public test::ClosingFolderTest {};

TEST_F(BillClosing, EachKeyStoresItsDocumentMovesTheBillAndPrintsWhatItShould) {
  // Zupa 60.00 and Kotlet 40.00 = 100.00.
  const struct Case {
    const char* name;
    int key;
    double cash, card;
    int hotelReservation;
    int answer;
    int documentKind;  // the document stored
    int16_t closedKind;
    bool closedFiscalised;
    int receipts;  // fiscal receipts on the main printer
    size_t charges;
  } cases[] = {
      {"cash receipt", kCloseReceipt, 100, 0, 0, 0, hostdoc::kReceipt, 1, true, 1, 0},
      {"card receipt", kCloseReceipt, 30, 70, 0, 0, hostdoc::kReceipt, 1, true, 1, 1},
      {"non-fiscal receipt", kCloseNonFiscal, 100, 0, 0, 3, hostdoc::kReceipt, 1, false, 0, 0},
      {"fiscalised elsewhere", kCloseFiscalisedElsewhere, 100, 0, 0, 3, hostdoc::kReceipt, 1, false, 0, 0},
      {"invoice", kBillInvoice, 0, 100, 0, 3, hostdoc::kInvoice, 2, false, 0, 1},
      {"WZ", kBillWz, 100, 0, 0, 3, hostdoc::kDeliveryNote, 4, false, 0, 0},
      {"RW", kBillRw, 100, 0, 0, 3, hostdoc::kInternalIssue, 3, false, 0, 0},
      {"hotel charge", kCloseRwAfterHotel, 0, 0, 812, 3, hostdoc::kInternalIssue, 8, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int ident = NewBill(c.cash, c.card, c.hotelReservation);
    // The sales documents' contractor list.
    if (c.documentKind != hostdoc::kInternalIssue) HostTestScriptContractorChoice(kContractor);
    CRachunek r;
    ASSERT_TRUE(Load(r, ident));
    const int receiptsBefore = main_->Counters().receipts;
    const size_t chargesBefore = terminal_->Journal().size();
    const int documentsBefore = HostTestDocumentCount(c.documentKind);
    EXPECT_EQ(r.IssueFinalDocuments(c.key, ident, 0), c.answer);
    EXPECT_EQ(HostTestDocumentCount(c.documentKind), documentsBefore + 1);
    ClosedBillRecord closed{};
    ASSERT_GE(r.FindClosedBill(ident, &closed), 0);
    EXPECT_EQ(+closed.RodzajDok, c.closedKind);
    EXPECT_EQ((closed.StatusZam & 0x4000u) != 0, c.closedFiscalised);
    EXPECT_EQ(main_->Counters().receipts - receiptsBefore, c.receipts);
    EXPECT_EQ(terminal_->Journal().size() - chargesBefore, c.charges);
    EXPECT_FALSE(OpenBill(ident)) << "no open bill left";
    EXPECT_FALSE(JournalLeft(ident));
    EXPECT_EQ(WriteOffProblems(static_cast<int>(&c - cases) + 1), std::vector<std::string>{});
  }
  // The receipt fiscalised elsewhere is marked so in its document.
  const auto receipts = Receipts();
  ASSERT_GE(receipts.size(), 4u);
  EXPECT_NE(receipts[3].flags & 0x800, 0) << "fiscalised elsewhere";
  EXPECT_EQ(receipts[2].flags & 0x800, 0) << "non-fiscal";
  EXPECT_NE(receipts[0].flags & 0x800, 0) << "fiscalised here";
}

// A bill another station is editing (it holds the bill's lock) is not
// closed under it: nothing is charged or stored, so the other station's
// change cannot leave a charge and a document of other lines than the
// closed bill's; once that station lets go, the bill closes once.
TEST_F(BillClosing, ABillAnotherStationEditsIsNeitherChargedNorStoredUnderIt) {
  const int ident = NewBill(0, 100, 0, kContractor);
  int locked[2], release[2];
  ASSERT_EQ(::pipe(locked), 0);
  ASSERT_EQ(::pipe(release), 0);
  killharness::Station other("KASA2", [&] {
    CRachunki bills;
    const char answer = bills.LockBillRecord(ident, nullptr, nullptr, nullptr) == 0 ? 'y' : 'n';
    (void)!::write(locked[1], &answer, 1);
    char c;
    (void)!::read(release[0], &c, 1);
  });
  char answer = 0;
  ASSERT_EQ(::read(locked[0], &answer, 1), 1);
  ASSERT_EQ(answer, 'y');
  EXPECT_EQ(CloseBill(ident, kBillInvoice, false), 11);
  EXPECT_TRUE(terminal_->Journal().empty()) << "not charged";
  EXPECT_EQ(HostTestDocumentCount(hostdoc::kInvoice), 0);
  EXPECT_TRUE(OpenBill(ident));
  EXPECT_FALSE(JournalLeft(ident));
  (void)!::write(release[1], "x", 1);
  other.Wait();
  EXPECT_EQ(CloseBill(ident, kBillInvoice, false), 0);
  EXPECT_EQ(terminal_->Journal().size(), 1u);
  EXPECT_EQ(HostTestDocumentCount(hostdoc::kInvoice), 1);
  EXPECT_FALSE(OpenBill(ident));
  for (int fd : {locked[0], locked[1], release[0], release[1]}) ::close(fd);
}

TEST_F(BillClosing, ACardChargeLeftUnansweredIsAskedForBeforeTheBillIsClosedInCash) {
  // The card closing gets no answer; the bill is then set to be paid in
  // cash and closed again once the terminal answers: what the terminal
  // charged decides the split of the document, the receipt and the
  // closed bill alike.
  const struct Case {
    const char* name;
    bool charged;  // the terminal made the charge, then stopped until it answered later
  } cases[] = {{"charged, then the terminal stopped", true}, {"not charged, the terminal silent", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int ident = NewBill(0, 100, 0);
    const size_t chargesBefore = terminal_->Journal().size();
    const int receiptsBefore = main_->Counters().receipts;
    if (c.charged) {
      terminal_->StopAfterNextCharge();
    } else {
      terminal_->SetSilent(true);
    }
    HostTestSetFiscalWait(test::kQuietWait);
    {
      CRachunek r;
      ASSERT_TRUE(Load(r, ident));
      EXPECT_EQ(r.IssueFinalDocuments(kCloseReceipt, ident, 1), 1) << "not closed";
    }
    HostTestSetFiscalWait(test::kFiscalWait);
    terminal_->SetSilent(false);
    EXPECT_EQ(main_->Counters().receipts, receiptsBefore);
    ChangeStoredBill(ident, [](OrderHeaderRecord& h) {
      h.Gotowka = 100 * kZl;
      h.Karta = 0;
    });
    CRachunek r;
    ASSERT_TRUE(Load(r, ident));
    EXPECT_EQ(r.IssueFinalDocuments(kCloseReceipt, ident, 1), 0);
    const double card = c.charged ? 100 * kZl : 0;
    EXPECT_EQ(terminal_->Journal().size() - chargesBefore, c.charged ? 1u : 0u) << "no second charge";
    EXPECT_EQ(main_->Counters().receipts, receiptsBefore + 1);
    const auto receipts = Receipts();
    ASSERT_FALSE(receipts.empty());
    EXPECT_DOUBLE_EQ(receipts.back().card, card);
    EXPECT_DOUBLE_EQ(receipts.back().cash, 100 * kZl - card);
    ClosedBillRecord closed{};
    ASSERT_GE(r.FindClosedBill(ident, &closed), 0);
    EXPECT_DOUBLE_EQ(closed.Karta, card);
    EXPECT_FALSE(JournalLeft(ident));
  }
}

TEST_F(BillClosing, AReceiptNotPrintedLeavesItsDocumentToBeFiscalisedAsAFirstPrint) {
  // The printer is out of paper: the bill is closed, its document stored
  // and not marked fiscalised; fiscalised later it is a first print.
  const int ident = NewBill(100, 0, 0);
  HostTestScriptContractorChoice(kContractor);
  CRachunek r;
  ASSERT_TRUE(Load(r, ident));
  main_->SetPaperOut(true);
  r.IssueFinalDocuments(kCloseReceipt, ident, 0);
  main_->SetPaperOut(false);
  EXPECT_EQ(main_->Counters().receipts, 0);
  ClosedBillRecord closed{};
  ASSERT_GE(r.FindClosedBill(ident, &closed), 0);
  EXPECT_EQ(closed.StatusZam & 0x4000u, 0u);
  auto receipts = Receipts();
  ASSERT_EQ(receipts.size(), 1u);
  EXPECT_EQ(receipts[0].flags & 0x800, 0) << "not fiscalised";
  EXPECT_EQ(HostFiscalizeDocument(hostdoc::kReceipt, receipts[0].identifier, 1, 0, 1, 1), 0) << HostFiscalLastError();
  EXPECT_EQ(main_->Counters().receipts, 1);
  receipts = Receipts();
  EXPECT_NE(receipts[0].flags & 0x800, 0) << "fiscalised by its first print";
}

TEST_F(BillClosing, AFailureBeforeTheMoveClosesNothingAndARetryDoesNoStepTwice) {
  const int ident = NewBill(30, 70, 0);
  CRachunek r;
  ASSERT_TRUE(Load(r, ident));
  // The contractor list cancelled: nothing happens, no journal.
  EXPECT_EQ(r.IssueFinalDocuments(kCloseReceipt, ident, 0), 1);
  EXPECT_TRUE(OpenBill(ident));
  EXPECT_FALSE(JournalLeft(ident));
  EXPECT_EQ(terminal_->Journal().size(), 0u);
  // Declined: nothing closed; the journal is gone (nothing was done).
  terminal_->DeclineNext("51");
  HostTestScriptContractorChoice(0);
  EXPECT_EQ(r.IssueFinalDocuments(kCloseReceipt, ident, 0), 1);
  EXPECT_TRUE(OpenBill(ident));
  EXPECT_EQ(HostTestDocumentCount(hostdoc::kReceipt), 0);
  // Charged, then the document cannot be stored: nothing closed, the
  // charge is kept for the next try.
  HostTestFailDocumentStep(2, 1);
  HostTestScriptContractorChoice(0);
  EXPECT_EQ(r.IssueFinalDocuments(kCloseReceipt, ident, 0), 1);
  HostTestFailDocumentStep(0, 0);
  EXPECT_TRUE(OpenBill(ident));
  EXPECT_TRUE(JournalLeft(ident));
  ASSERT_EQ(terminal_->Journal().size(), 2u);
  // Another key on the next try goes on with the closing begun: the card
  // is not charged again, one receipt, one document.
  HostTestScriptContractorChoice(0);
  EXPECT_EQ(r.IssueFinalDocuments(kBillInvoice, ident, 0), 0);
  EXPECT_EQ(terminal_->Journal().size(), 2u);
  EXPECT_EQ(HostTestDocumentCount(hostdoc::kReceipt), 1);
  EXPECT_EQ(HostTestDocumentCount(hostdoc::kInvoice), 0);
  EXPECT_EQ(main_->Counters().receipts, 1);
  EXPECT_FALSE(OpenBill(ident));
  EXPECT_FALSE(JournalLeft(ident));
  // Closed already: nothing more, the card is not charged again.
  EXPECT_EQ(r.IssueFinalDocuments(kCloseReceipt, ident, 0), 1);
  EXPECT_EQ(HostTestDocumentCount(hostdoc::kReceipt), 1);
  EXPECT_EQ(terminal_->Journal().size(), 2u);
}

TEST_F(BillClosing, AReceiptThePrinterRefusesLeavesTheBillClosedWithoutItsFiscalFlag) {
  const int ident = NewBill(100, 0, 0);
  main_->SetPaperOut(true);
  aux_->SetPaperOut(true);
  HostTestScriptContractorChoice(0);
  CRachunek r;
  ASSERT_TRUE(Load(r, ident));
  EXPECT_EQ(r.IssueFinalDocuments(kCloseReceipt, ident, 0), 2);
  ClosedBillRecord closed{};
  ASSERT_GE(r.FindClosedBill(ident, &closed), 0);
  EXPECT_EQ(closed.StatusZam & 0x4000u, 0u);
  EXPECT_FALSE(JournalLeft(ident));
}

TEST_F(BillClosing, TheOrderWindowsFinishingOffersTheReceiptAgain) {
  const int ident = NewBill(100, 0, 0);
  main_->SetPaperOut(true);
  aux_->SetPaperOut(true);
  // "Czy ponowić": yes (still no paper), then no.
  HostTestQueueAnswer(0x5009);
  HostTestQueueAnswer(0x500A);
  CRachunek r;
  EXPECT_EQ(ZakonczZamowienieParagonFiskalizujDrukuj(1, 0, 1, 2, 1, 1, 0, ident, nullptr, nullptr), 2);
  EXPECT_EQ(HostTestBoxCount(0), 2);
  EXPECT_NE(BoxText(0).find("ponowić"), std::string::npos) << BoxText(0);
  ClosedBillRecord closed{};
  ASSERT_GE(r.FindClosedBill(ident, &closed), 0);
  EXPECT_EQ(closed.StatusZam & 0x4000u, 0u);
  // Direct finishing with a working printer.
  main_->SetPaperOut(false);
  aux_->SetPaperOut(false);
  const int second = NewBill(100, 0, 0);
  EXPECT_EQ(ZakonczZamowienieParagonFiskalizujDrukuj(1, 0, 1, 2, 1, 1, 0, second, nullptr, nullptr), 0);
  ASSERT_GE(r.FindClosedBill(second, &closed), 0);
  EXPECT_NE(closed.StatusZam & 0x4000u, 0u);
  EXPECT_EQ(ZakonczZamowienieParagonFiskalizujDrukuj(1, 0, 1, 2, 1, 1, 0, 0, nullptr, nullptr), 1);
}

TEST_F(BillClosing, RemoteClosingsAnswerWithTheirTexts) {
  const struct {
    int mode;
    int answer;
    const char* text;
  } cases[] = {
      {1, 0, "OK"},
      {4, 0, "OK - bez fiskalizacji (zafiskalizowany na bonowniku)"},
      {0, 0, "OK Uwaga - nie wydrukowano paragonu - np.drukowanie wyłączone w opcjach lokalnych"_mz},
      {2, 0, "OK Uwaga - nie wydrukowano paragonu - np.drukowanie wyłączone w opcjach lokalnych"_mz},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    const int ident = NewBill(100, 0, 0);
    OrderHeaderRecord bill = StoredBill(ident);
    char result[256] = "x";
    EXPECT_EQ(FinishOrderForRemote(&bill, ident, result, 0, 1, c.mode), c.answer);
    EXPECT_STREQ(result, c.text);
    EXPECT_FALSE(OpenBill(ident));
  }
  // A stored value the lines do not make: nothing changes.
  const int ident = NewBill(100, 0, 0);
  OrderHeaderRecord bill = StoredBill(ident);
  bill.Wartosc = 90 * kZl;
  char result[256] = "";
  EXPECT_EQ(FinishOrderForRemote(&bill, ident, result, 0, 1, 1), 1);
  EXPECT_NE(std::string(result).find("Zsynchronizuj"), std::string::npos) << result;
  EXPECT_TRUE(OpenBill(ident));
  EXPECT_EQ(HostTestBoxCount(0), 0) << "a remote closing shows nothing";
}

TEST_F(BillClosing, AGeneralInvoiceJoinsTheDocumentOfItsGoods) {
  // Without the three descriptions the invoice is refused.
  {
    COpcjeOgolne o;
    o.Data().local.printOptions = 0x01;  // invoices always with the general descriptions
    o.Save();
  }
  const int refused = NewBill(100, 0, 0);
  HostTestScriptContractorChoice(kContractor);
  CRachunek r0;
  ASSERT_TRUE(Load(r0, refused));
  EXPECT_EQ(r0.IssueFinalDocuments(kBillInvoice, refused, 0), 1);
  ASSERT_EQ(HostTestBoxCount(0), 1);
  EXPECT_EQ(BoxText(0), "Zdefiniuj opisy ogólne i ponów.\n(konfiguracja - Opcje globalne)");
  EXPECT_TRUE(OpenBill(refused));
  EXPECT_EQ(DropContractorAnswers(), 1) << "refused before the contractor list";
  {
    COpcjeOgolne o;
    for (int i = 0; i < 3; ++i) std::snprintf(o.Data().descriptions.entries[i].text, 121, "Usługa %d", i + 1);
    o.Save();
  }
  const struct {
    const char* name;
    uint16_t warehouseDocument;  // 0: the goods on a receipt, else on an RW
    int answer;
    int goodsKind;
    int16_t closedKind;
    int receipts;
  } cases[] = {
      {"goods on a receipt", 0, 0, hostdoc::kReceipt, 1, 1},
      {"goods on an RW", 1, 3, hostdoc::kInternalIssue, 11, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      COpcjeOgolne o;
      o.Data().local.generalInvoiceWarehouseDocument = c.warehouseDocument;
      o.Save();
    }
    const int ident = NewBill(100, 0, 0);
    HostTestScriptContractorChoice(kContractor);
    CRachunek r;
    ASSERT_TRUE(Load(r, ident));
    const int receipts = main_->Counters().receipts;
    const int invoices = HostTestDocumentCount(hostdoc::kInvoice);
    EXPECT_EQ(r.IssueFinalDocuments(kBillInvoice, ident, 0), c.answer);
    EXPECT_EQ(main_->Counters().receipts - receipts, c.receipts);
    ASSERT_EQ(HostTestDocumentCount(hostdoc::kInvoice), invoices + 1);
    hostdoc::SalesHeader invoice{};
    HostTestReadDocument(hostdoc::kInvoice, invoices, &invoice, sizeof invoice, nullptr, 0);
    EXPECT_EQ((invoice.flags & 0x400) != 0, c.goodsKind == hostdoc::kReceipt) << "an invoice to a receipt";
    if (c.goodsKind == hostdoc::kReceipt) {
      EXPECT_EQ(+Receipts().back().invoiceIdentifier, +invoice.identifier);
    }
    ClosedBillRecord closed{};
    ASSERT_GE(r.FindClosedBill(ident, &closed), 0);
    EXPECT_EQ(+closed.RodzajDok, c.closedKind);
    EXPECT_EQ(+closed.RodzajDok2, 2) << "the invoice is the second document";
    EXPECT_STREQ(closed.NrDok2, invoice.invoiceNumberText);
    EXPECT_EQ(+closed.KluczDokumentu2, +invoice.identifier);
    EXPECT_EQ((closed.StatusZam & 0x4000u) != 0, c.receipts == 1);
    EXPECT_FALSE(OpenBill(ident));
    EXPECT_FALSE(JournalLeft(ident));
  }
}

TEST_F(BillClosing, AHotelStayIsChargedOnceEvenWhenItsClosingIsTriedAgain) {
  ASSERT_EQ(HostSetTemplateBlock(GetDialogTemplateBlock()), 0);
  ASSERT_EQ(IniFileCall(2, "Gastro", "Hotel", "%d,%s", 0, "") & 0xFFFF, 0);  // the host's own hotel module
  ASSERT_EQ(HostTestPutHotelStay(7, 12, 0, "Jan Kowalski"), 0);
  const int ident = NewBill(0, 0, 7);
  const auto settle = [&](bool rwFails) {
    CRachunek r;
    ASSERT_TRUE(Load(r, ident));
    HostTestQueueAnswer(0x5009);  // "Czy zamknąć kredytem hotelowym?"
    if (rwFails) HostTestFailDocumentStep(2, 1);
    ASSERT_EQ(HostTestSetDialogScript(rwFails ? "click 0x3F00\nclick 0x5001\n" : "click 0x3F00\n"), 0);
    EXPECT_EQ(r.RunBillDialog(), rwFails ? kBillExit : kBillHotel);
    HostTestFailDocumentStep(0, 0);
    EXPECT_EQ(HostTestDialogFailures(0), std::string());
  };
  // The RW cannot be stored: charged, not closed, the payment mark gone.
  settle(true);
  EXPECT_EQ(HostTestStayCharges(7, nullptr, 0), 2);
  ASSERT_TRUE(OpenBill(ident));
  EXPECT_EQ(StoredBill(ident).StatusZam & 0x1000u, 0u);
  // Tried again: closed by its RW, the stay charged once.
  settle(false);
  std::vector<hosthotel::ChargeRecord> charges(4);
  ASSERT_EQ(HostTestStayCharges(7, charges.data(), 4), 2);
  EXPECT_STREQ(charges[0].name, "Zupa");
  EXPECT_EQ(+charges[0].identDok, ident);
  EXPECT_EQ(+charges[1].room, 12);
  CRachunek r;
  ClosedBillRecord closed{};
  ASSERT_GE(r.FindClosedBill(ident, &closed), 0);
  EXPECT_EQ(+closed.RodzajDok, 8) << "RW Hotel";
  EXPECT_FALSE(JournalLeft(ident));
  // A room without a stay is not charged.
  CHotelDialog hotel;
  OrderHeaderRecord empty{};
  empty.NrPokoju = 30;
  EXPECT_EQ(hotel.SendBillToHotel(&empty, r.lists, r.counts, 0), kHotelRoomEmpty);
}

}  // namespace
