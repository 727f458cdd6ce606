// The closed-bills browser at work on real closed bills: fiscalising again
// on the fiscal printer simulator, returns, the payment correction and the
// invoice to receipts.
#include <gtest/gtest.h>

#include <valgrind/valgrind.h>

#include <algorithm>
#include <fstream>
#include <filesystem>
#include <cmath>
#include <cstdio>

#include <cstring>
#include <string>
#include <vector>

#include "hostapi/document_records.h"
#include "hostapi/mazovia.h"
#include "module/reports/closed_extract.h"
#include "module/billing/closed_list.h"
#include "module/billing/closed_preview.h"
#include "module/billing/closed_records.h"
#include "module/billing/documents.h"
#include "demo/product_world.h"
#include "module/billing/closing_journal.h"
#include "module/billing/tests/closing_fixture.h"
#include "module/billing/tests/documents_fixture.h"
#include "module/billing/tests/extract_period.h"
#include "module/core/register_catalogue.h"
#include "module/core/register_files.h"
#include "module/core/settings_store.h"
#include "module/inc/table_button_state.h"
#include "module/printer_settings/printers.h"
#include "module/printing/tests/printer_peers.h"
#include "module/reports/report_range.h"
#include "module/templates/templates.h"
#include "tests/killharness/killharness.h"

namespace {

using namespace mesora;
using mesora::test::kZl;

// Drives the closed-bills browser over bills closed in the fixture's folder: fiscalising, returns,
// payment correction, invoices to receipts, the extract of lines and the issue at the counter. A
// typical test closes bills with Close, loads a browser with Open for one operator, finds the row
// with RowOf and calls the action on it. Dialog scripts and answers are queued before the call
// that uses them. Results are read back from the register, the documents, the fiscal printer's
// counter and the last message box. Two tests kill an action at its step points and then repeat
// it.
class ClosedActions : public mesora::test::ClosingFolderTest {
 protected:
  void SetUp() override {
    ClosingFolderTest::SetUp();
    ASSERT_EQ(HostSetTemplateBlock(GetDialogTemplateBlock()), 0);
    HostTestSetDialogScript(nullptr);
    HostTestFiscalizedDocuments(1, nullptr, nullptr);
    // Operator 1 may issue invoices; 2 is a manager; 3 may not fiscalise
    // twice nor return.
    SetRights(1, 1, kRightInvoice, 0, 0);
    SaveOperator(2, 2, kRightInvoice, 0, kRightOthersClosedBills);
    SaveOperator(3, 1, 0, kProhibitRepeatFiscal | kProhibitReturn, 0);
  }
  void TearDown() override {
    HostTestSetDialogScript(nullptr);
    ClosingFolderTest::TearDown();
  }
  // Starts from an empty record, so rights not passed are cleared; SetRights below instead changes
  // a stored operator.
  static void SaveOperator(int number, int type, uint16_t bill, uint16_t prohibitions, uint16_t operations) {
    CKelner operators;
    WaiterRecord r{};
    r.number = static_cast<int16_t>(number);
    r.type = static_cast<int16_t>(type);
    std::snprintf(r.name, sizeof r.name, "Operator %d", number);
    r.rights[kRightsWordBill] = bill;
    r.rights[kRightsWordProhibitions] = prohibitions;
    r.rights[kRightsWordOperations] = operations;
    ASSERT_EQ(operators.SaveOperator(&r), 0);
  }
  static void SetRights(int number, int type, uint16_t bill, uint16_t prohibitions, uint16_t operations) {
    CKelner operators;
    WaiterRecord r{};
    ASSERT_GT(operators.FindOperatorByNumber(&r, number), 0);
    r.type = static_cast<int16_t>(type);
    // Bill rights are added to those the operator has, while the prohibitions and operations that
    // follow are replaced.
    r.rights[kRightsWordBill] = static_cast<uint16_t>(r.rights[kRightsWordBill] | bill);
    r.rights[kRightsWordProhibitions] = prohibitions;
    r.rights[kRightsWordOperations] = operations;
    ASSERT_EQ(operators.SaveOperator(&r), 0);
  }
  // A bill of 100.00 closed with the key (a sales document: for the
  // contractor).
  int Close(int key, double cash = 100, double card = 0) {
    const int ident = NewBill(cash, card, 0);
    // The contractor must be scripted before the documents are issued, since the choice is made
    // inside that call; RW is closed without one.
    if (key != kBillRw) HostTestScriptContractorChoice(kContractor);
    CRachunek r;
    EXPECT_TRUE(Load(r, ident));
    r.IssueFinalDocuments(key, ident, 0);
    return ident;
  }
  // A browser of every closed record for operator `op`.
  static void Open(CListaZamknietych& l, int op) {
    l.operatorNumber = op;
    // An unknown number leaves operatorFound false and the list is still loaded, which the test
    // with operator 99 uses.
    l.operatorFound = l.operators.FindOperatorByNumber(&l.op, op) > 0;
    l.shiftFilter = kShiftAll;
    ASSERT_GE(l.LoadList(), 0);
  }
  static int RowOf(const CListaZamknietych& l, int ident) {
    // When a bill is stored twice the first of its rows is found; -1 means the bill is not in the
    // list. Records without an order share identifier 0 and cannot be told apart this way.
    for (size_t i = 0; i < l.rows.size(); ++i)
      if (l.rows[i].IdentDok == ident) return static_cast<int>(i);
    return -1;
  }
  static std::vector<ClosedBillRecord> Stored() {
    std::vector<ClosedBillRecord> out;
    ForEachClosedRecord([&](const ClosedBillRecord& r) { out.push_back(r); });
    return out;
  }
  static std::string LastBox() {
    const int n = HostTestBoxCount(0);
    // Gives an empty text when no box has been shown since the last clearing, so a test can also
    // check that there was no message.
    return n > 0 ? HostTestBoxText(n - 1, 1) : "";
  }
  int FiscalReceipts() const { return main_->Counters().receipts; }
};

TEST_F(ClosedActions, FiscalisingByKind) {
  const int receipt = Close(kCloseNonFiscal), invoice = Close(kBillInvoice, 0, 100), wz = Close(kBillWz),
            rw = Close(kBillRw);
  // RW is the one kind refused: no receipt, a message, and the flag stays clear. The other three
  // give one receipt each and no message.
  const struct {
    const char* name;
    int ident;
    int receipts;
    const char* box;  // "" none
  } cases[] = {
      {"receipt", receipt, 1, ""},
      {"invoice", invoice, 1, ""},
      {"WZ", wz, 1, ""},
      {"RW", rw, 0, "RW nie można fiskalizować?"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CListaZamknietych l;
    Open(l, 1);
    const int row = RowOf(l, c.ident);
    ASSERT_GE(row, 0);
    HostTestClearBoxes(0);
    const int before = FiscalReceipts();
    l.FiscaliseRow(row);
    EXPECT_EQ(FiscalReceipts() - before, c.receipts);
    EXPECT_EQ(LastBox(), c.box);
    ClosedBillRecord stored{};
    ASSERT_GE(l.bills.FindClosedBill(c.ident, &stored), 0);
    EXPECT_EQ((stored.StatusZam & kOrderFiscalised) != 0, c.receipts == 1);
    // The flag is checked twice because it lives in two places: the stored record and the row
    // already loaded, which has to change without a reload.
    EXPECT_EQ((l.rows[static_cast<size_t>(row)].StatusZam & kOrderFiscalised) != 0, c.receipts == 1);
  }
}

TEST_F(ClosedActions, ARepeatNeedsTheRightAndALostFlagIsAskedAbout) {
  const int ident = Close(kCloseNonFiscal);
  {
    CListaZamknietych l;
    Open(l, 1);
    l.FiscaliseRow(RowOf(l, ident));
  }
  ASSERT_EQ(FiscalReceipts(), 1);
  // Fiscalised: operator 3 may not repeat it, operator 1 may.
  for (int op : {3, 1}) {
    CListaZamknietych l;
    Open(l, op);
    HostTestClearBoxes(0);
    l.FiscaliseRow(RowOf(l, ident));
    if (op == 3) {
      EXPECT_EQ(LastBox(), "Brak uprawnień do wielokrotnej fiskalizacji");
    }
  }
  // One receipt from the first call and one from operator 1; the refused call of operator 3 adds
  // none.
  EXPECT_EQ(FiscalReceipts(), 2);
  // The record's flag lost (the store still knows): no receipt unasked.
  ClosedBillRecord like{};
  // The identifier is the one field filled in, so it is what picks the records to change; the
  // answer 1 says that one was changed.
  like.IdentDok = ident;
  ASSERT_EQ(ChangeClosedRecords(like, [](ClosedBillRecord& r) { r.StatusZam &= ~0x4000u; }), 1);
  // No (0x500A) comes first, so the count stays at 2 and then goes to 3. Either answer puts the
  // flag back into the record, which is why it is cleared again at the end of the pass.
  for (int answer : {0x500A, 0x5009}) {
    CListaZamknietych l;
    Open(l, 1);
    HostTestQueueAnswer(answer);
    l.FiscaliseRow(RowOf(l, ident));
    EXPECT_EQ(FiscalReceipts(), answer == 0x5009 ? 3 : 2);
    ClosedBillRecord stored{};
    ASSERT_GE(l.bills.FindClosedBill(ident, &stored), 0);
    EXPECT_NE(stored.StatusZam & kOrderFiscalised, 0u) << "the record takes the store's flag";
    ASSERT_EQ(ChangeClosedRecords(like, [](ClosedBillRecord& r) { r.StatusZam &= ~0x4000u; }), 1);
  }
}

TEST_F(ClosedActions, AnInvoiceToReceiptsRowAsksAndFlagsItsOwnRecord) {
  const int ident = Close(kBillInvoice, 0, 100);
  ClosedBillRecord invoice{};
  ASSERT_GE(CRachunki().FindClosedBill(ident, &invoice), 0);
  // A cash record (identifier 0) first, then the kind-5 record naming the
  // stored invoice.
  CListaZamknietych l;
  ClosedBillRecord cash{};
  cash.RodzajDok = kClosedKindCash;
  cash.StatusZam = 0x2000;
  cash.Wartosc = 5 * kZl;
  std::strcpy(cash.DataZamkniecia, "00.01.01");
  // A kind-5 record has identifier 0 as well. Fiscalising that found its record by identifier
  // alone could flag this cash record instead.
  ASSERT_EQ(CRachunki().AppendClosedBillRecord(cash), 0);
  ASSERT_EQ(l.AppendClosedRecord(invoice.IdDokumentu, invoice.KluczDokumentu, kContractor, "FV/1", kClosedKindInvoiceToReceipts,
                                 0, 0, 1),
            0);
  for (int answer : {0x500A, 0x5009}) {
    Open(l, 1);
    int row = -1;
    for (size_t i = 0; i < l.rows.size(); ++i)
      if (l.rows[i].RodzajDok == kClosedKindInvoiceToReceipts) row = static_cast<int>(i);
    ASSERT_GE(row, 0);
    HostTestQueueAnswer(answer);
    const int before = FiscalReceipts();
    l.FiscaliseRow(row);
    EXPECT_EQ(FiscalReceipts() - before, answer == 0x5009 ? 1 : 0);
  }
  for (const ClosedBillRecord& r : Stored()) {
    if (r.RodzajDok == kClosedKindCash) EXPECT_EQ(+r.StatusZam, 0x2000u) << "the cash record keeps its flags";
    if (r.RodzajDok == kClosedKindInvoiceToReceipts) EXPECT_NE(r.StatusZam & kOrderFiscalised, 0u);
  }
}

TEST_F(ClosedActions, AReturnIsRecordedAndNeverGivenTwice) {
  const int ident = Close(kCloseReceipt);
  const int returnsBefore = HostTestDocumentCount(hostdoc::kReceiptReturn);
  // Esc on 31884, and the prohibited operator: nothing.
  {
    CListaZamknietych l;
    Open(l, 1);
    ASSERT_EQ(HostTestSetDialogScript("key Esc\n"), 0);
    EXPECT_EQ(l.PrintReturn(RowOf(l, ident)), 1);
    Open(l, 3);
    HostTestClearBoxes(0);
    EXPECT_EQ(l.PrintReturn(RowOf(l, ident)), 1);
    EXPECT_EQ(LastBox(), "Brak uprawnień do zwrotu.");
  }
  EXPECT_EQ(HostTestDocumentCount(hostdoc::kReceiptReturn), returnsBefore);
  // One of the two lines given back (Zupa 60.00), then the rest, then
  // nothing more.
  const struct {
    // In the first step row 1, counted from 0, is Kotlet; its quantity is set to 0 so that Zupa
    // alone goes back, for -60.00. The second step accepts what is offered, the Kotlet left over,
    // for -40.00.
    const char* script;
    double value;
  } steps[] = {
      {"choose 0x4001 1\nclick 0x3C00\ntype \"0\"\nanswer 0x5009\nclick 0x3D00\n", -60},
      {"answer 0x5009\nclick 0x3D00\n", -40},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.script);
    CListaZamknietych l;
    Open(l, 1);
    ASSERT_EQ(HostTestSetDialogScript(s.script), 0);
    // "Czy wydrukować zwrot?" is left unanswered: not printed.
    EXPECT_EQ(l.PrintReturn(RowOf(l, ident)), 0);
    EXPECT_EQ(HostTestDialogFailures(0), std::string());
    const std::vector<ClosedBillRecord> all = Stored();
    ASSERT_FALSE(all.empty());
    // The return is appended last in the register. It has an identifier of its own and names the
    // returned bill through ReturnedOrderOf.
    const ClosedBillRecord& back = all.back();
    EXPECT_EQ(+back.RodzajDok, kClosedKindReturn);
    EXPECT_EQ(ReturnedOrderOf(back), ident);
    EXPECT_DOUBLE_EQ(+back.Wartosc, s.value * kZl);
    EXPECT_NE(+back.IdentDok, 0);
    EXPECT_NE(+back.IdentDok, ident);
    EXPECT_EQ(+back.NrRaportuZmiany, 0) << "not in a report yet";
  }
  EXPECT_EQ(HostTestDocumentCount(hostdoc::kReceiptReturn), returnsBefore + 2);
  CListaZamknietych l;
  Open(l, 1);
  HostTestClearBoxes(0);
  // Both lines have gone back, so nothing is left to offer: the answer is 1, as for a cancelled
  // return, with a message and no new document.
  EXPECT_EQ(l.PrintReturn(RowOf(l, ident)), 1);
  EXPECT_EQ(LastBox(), "Towary tego rachunku zostały już zwrócone.");
  EXPECT_EQ(HostTestDocumentCount(hostdoc::kReceiptReturn), returnsBefore + 2);
}

// A return from the closed bills killed at any step point of the host's
// file code is made once: the next return of the bill finishes the one cut
// short (without asking again what to give back once its lines are kept),
// with one return document, one closed record of it keeping the negated
// lines; its document has the identifier and number of a return that was
// not cut, and the next ones drawn follow them.
TEST_F(ClosedActions, AReturnCutShortIsMadeOnceByTheNextReturnOfTheBillWithItsNumbers) {
  const int ident = Close(kCloseReceipt);
  // A known counter makes the number predictable: the first return drawn gets 41, in the uncut run
  // and again after the folder is restored.
  ASSERT_EQ(HostTestSetCounter(hostdoc::kReceiptReturn, 40), 0);
  const char* const everything = "answer 0x5009\nclick 0x3D00\n";
  // Used for the uncut run, the killed run and the repeat. It reports failure through its answer
  // instead of an assertion, so check can add it to the problems of that kill point.
  const auto giveBack = [&](const char* script) {
    HostTestSetDialogScript(nullptr);
    HostTestSetDialogScript(script);
    HostTestClearBoxes(0);
    CListaZamknietych l;
    l.operatorNumber = 1;
    l.operatorFound = l.operators.FindOperatorByNumber(&l.op, 1) > 0;
    l.shiftFilter = kShiftAll;
    if (l.LoadList() < 0) return 1;
    const int r = l.PrintReturn(RowOf(l, ident));
    HostTestSetDialogScript(nullptr);
    return r == 0 ? 0 : 1;
  };
  killharness::DataFolder folder(folder_.string());
  folder.Snapshot();
  hostdoc::ReturnHeader whole{};
  const auto check = [&] {
    killharness::Problems out;
    ClosingJournal journal(ReturnJournalIdent(ident));
    // A journal that cannot be read counts as cut, like one that is still stored; loaded and not
    // stored means that no return is under way.
    const bool cut = !journal.Load() || journal.Stored();
    // Entry 10 holds the lines chosen for the return. Once it is answered, the repeat gets a
    // script without steps, because the choice is not asked again; before that the script has to
    // choose afresh.
    const ClosingStepEntry* lines = journal.Stored() ? journal.Entry(10) : nullptr;
    const bool linesKept = lines && lines->state == kStepAnswered;
    hostdoc::ReturnHeader made{};
    // A return that finished before the kill is left alone: repeating it would be refused, since
    // its goods have already gone back.
    if (cut || !FindReturnOfOrder(ident, &made)) {
      // Once its lines are kept, the cut return is finished as chosen.
      if (giveBack(linesKept ? "" : everything) != 0) out.push_back("the next return failed");
    }
    if (HostTestDocumentCount(hostdoc::kReceiptReturn) != 1)
      out.push_back(std::to_string(HostTestDocumentCount(hostdoc::kReceiptReturn)) + " return documents");
    if (!FindReturnOfOrder(ident, &made)) return out;
    int closed = 0;
    double value = 0;
    int32_t kept = 0;
    ForEachClosedRecord([&](const ClosedBillRecord& r) {
      if (r.RodzajDok == kClosedKindReturn && ReturnedOrderOf(r) == ident) ++closed, value = r.Wartosc, kept = r.IdentDok;
    });
    if (closed != 1) out.push_back(std::to_string(closed) + " closed records of the return");
    // The whole bill is 100.00, so the record must hold its negative; the tolerance of 1 allows
    // for rounding in the doubles.
    if (std::fabs(value + 100 * kZl) > 1) out.push_back("returned " + std::to_string(value));
    const std::vector<OrderItemRecord> negated = StoredLines(kept);
    int64_t quantity = 0;
    for (const OrderItemRecord& l : negated) quantity += l.Ilosc;
    // Two lines must be there with a negative total: a repeat that stored them again or left out
    // the sign would show here.
    if (negated.size() != 2 || quantity >= 0) out.push_back("the return's lines: " + std::to_string(negated.size()));
    ClosingJournal after(ReturnJournalIdent(ident));
    if (!after.Load() || after.Stored()) out.push_back("journal left");
    for (const std::string& p : mesora::test::ReturnNumberProblems(made, whole)) out.push_back(p);
    return out;
  };
  // check compares against whole, so the uncut return has to be made before the kills start. The
  // folder is restored after it, or the bill would already be returned and the counter moved.
  whole = mesora::test::ReturnMadeUncut([&] { return giveBack(everything); }, ident, folder_ / "zwrot-bez-przerwy.txt");
  folder.Restore();
  ASSERT_EQ(+whole.number, 41);
  killharness::Problems problems;
  EXPECT_GE(killharness::KillAtEveryPoint(folder, [&] { return giveBack(everything); }, check, problems), 5);
  EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
}

TEST_F(ClosedActions, RecordsWithoutAnOrderOrItsFileAreRefusedWithAMessage) {
  const int ident = Close(kCloseReceipt);
  char name[260] = {};
  BuildRegisterFileName(GASTRO_ZAMOWIENIE, ident, name);
  // The closed record stays while its order file is gone, which makes one of the two rows tested;
  // the other is the cash record below, which has no order.
  ASSERT_EQ(std::remove(name), 0);
  ClosedBillRecord cash{};
  cash.RodzajDok = kClosedKindCash;
  cash.StatusZam = 0x2000;
  ASSERT_EQ(CRachunki().AppendClosedBillRecord(cash), 0);
  CListaZamknietych l;
  // Operator 2 has no prohibitions and may open the bills of others, so a refusal comes from the
  // missing order and not from rights.
  Open(l, 2);
  for (size_t row = 0; row < l.rows.size(); ++row) {
    SCOPED_TRACE(row);
    HostTestClearBoxes(0);
    EXPECT_EQ(l.PrintReturn(static_cast<int>(row)), 1);
    EXPECT_FALSE(LastBox().empty());
    HostTestClearBoxes(0);
    EXPECT_EQ(l.CorrectPaymentSplit(static_cast<int>(row)), 1);
    EXPECT_FALSE(LastBox().empty());
  }
}

TEST_F(ClosedActions, PaymentCorrection) {
  // F5 as a manager, then all on card (0x410E) and back.
  const std::string toCard = "click 0x3F00\nclick 0x410E\nclick 0x5001\n";
  const struct {
    const char* name;
    std::string script;
    std::vector<int> answers;
    double cash, card, change;
    // Whether the register file is rewritten; a correction that ends with the payments it began
    // with must leave the file untouched.
    bool written;
  } cases[] = {
      {"nothing changed", "click 0x5001\n", {}, 100, 0, 0, false},
      {"all on card", toCard, {}, 0, 100, 0, true},
      {"a short sum answered no keeps the forms", "click 0x3F00\nset 0x4103 \"90\"\nclick 0x5001\n", {0x500A}, 100, 0, 0,
       false},
      {"a short sum corrected", "click 0x3F00\nset 0x4103 \"90\"\nclick 0x5001\nclick 0x3F00\nset 0x4103 \"100\"\nclick 0x5001\n",
       {0x5009}, 100, 0, 0, false},
  };
  // In the last two cases cash is set to 90 against a bill of 100.00, which raises a question.
  // 0x500A leaves with the old payments; 0x5009 goes back to the window, where the script sets 100
  // again. Both end as they began, so nothing is written.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int ident = Close(kCloseNonFiscal);
    // The bill stored twice: both records are corrected.
    ClosedBillRecord first{};
    ASSERT_GE(CRachunki().FindClosedBill(ident, &first), 0);
    ASSERT_EQ(CRachunki().AppendClosedBillRecord(first), 0);
    char name[260] = {};
    BuildRegisterFileName(GASTRO_RACHUNKI_ZAMKNIETE, 0, name);
    int64_t before = 0, after = 0;
    // Taken after the second copy is appended, otherwise that write would count as one made by the
    // correction.
    HostFileStamp(name, &before, nullptr);
    CListaZamknietych l;
    Open(l, 2);
    ASSERT_EQ(HostTestSetDialogScript(c.script.c_str()), 0);
    for (int a : c.answers) HostTestQueueAnswer(a);
    EXPECT_EQ(l.CorrectPaymentSplit(RowOf(l, ident)), 0);
    EXPECT_EQ(HostTestDialogFailures(0), std::string());
    HostFileStamp(name, &after, nullptr);
    EXPECT_EQ(after != before, c.written);
    int seen = 0;
    for (const ClosedBillRecord& r : Stored()) {
      if (r.IdentDok != ident) continue;
      ++seen;
      EXPECT_DOUBLE_EQ(+r.Gotowka, c.cash * kZl);
      EXPECT_DOUBLE_EQ(+r.Karta, c.card * kZl);
    }
    EXPECT_EQ(seen, 2);
  }
}

TEST_F(ClosedActions, AReportedBillIsNotRewritten) {
  const int ident = Close(kCloseNonFiscal);
  ClosedBillRecord like{};
  like.IdentDok = ident;
  // Bit 0x02 of FlagiRaportu marks the bill as taken into a shift report; from then on its
  // payments are fixed, so the move to card below changes nothing in the register.
  ASSERT_EQ(ChangeClosedRecords(like, [](ClosedBillRecord& r) { r.FlagiRaportu |= 0x02; }), 1);
  CListaZamknietych l;
  Open(l, 2);
  ASSERT_EQ(HostTestSetDialogScript("click 0x3F00\nclick 0x410E\nclick 0x5001\n"), 0);
  HostTestClearBoxes(0);
  l.CorrectPaymentSplit(RowOf(l, ident));
  EXPECT_EQ(LastBox(), "Rachunek jest już w raporcie zmiany:\njego płatności, napiwku i opisu nie można zmienić.");
  ClosedBillRecord stored{};
  ASSERT_GE(l.bills.FindClosedBill(ident, &stored), 0);
  EXPECT_DOUBLE_EQ(+stored.Karta, 0.0);
}

TEST_F(ClosedActions, TheContentsOfAnotherOperatorsBillNeedTheRight) {
  const int ident = Close(kCloseNonFiscal);
  const struct {
    int op;
    bool refused;
  } cases[] = {{3, true}, {99, true}, {1, false}, {2, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.op);
    CListaZamknietych l;
    // Operator 3 is known but lacks the right and 99 is not registered at all; both are refused.
    // Operator 1 looks at a bill of his own, and 2 has the right to see the bills of others.
    Open(l, c.op);
    ASSERT_EQ(HostTestSetDialogScript("click 0x5001\n"), 0);
    HostTestClearBoxes(0);
    l.RowAction(0x4200, RowOf(l, ident));
    EXPECT_EQ(LastBox() == "Brak uprawnień do poglądu zamówienia\nnie zakończonego przez Ciebie", c.refused);
    HostTestSetDialogScript(nullptr);
  }
}

}  // namespace

namespace {

// Adds to ClosedActions the reading of stored invoices and of kind-5 closed records, the trace an
// invoice to receipts leaves in the register. After a successful issue three things have to agree:
// the invoice, its kind-5 record, and the receipts that name the invoice.
class InvoiceToReceipts : public ClosedActions {
 protected:
  static std::vector<hostdoc::SalesHeader> Invoices() {
    std::vector<hostdoc::SalesHeader> out;
    for (int i = 0; i < HostTestDocumentCount(hostdoc::kInvoice); ++i) {
      hostdoc::SalesHeader h{};
      HostTestReadDocument(hostdoc::kInvoice, i, &h, sizeof h, nullptr, 0);
      out.push_back(h);
    }
    return out;
  }
  // The invoice to the receipt of the bill under the cursor, for operator 1.
  static int IssueForRow(int ident) {
    CListaZamknietych l;
    Open(l, 1);
    // No row is marked here, so the invoice is made for the row under the cursor; with marks set
    // by ToggleMark it covers the marked rows.
    l.data.cursor = static_cast<uint16_t>(RowOf(l, ident));
    HostTestScriptContractorChoice(kContractor);
    return l.IssueInvoiceToReceipts();
  }
  static int InvoiceLines(int position) { return HostTestReadDocument(hostdoc::kInvoice, position, nullptr, 0, nullptr, 0); }
  static std::vector<ClosedBillRecord> Kind5() {
    std::vector<ClosedBillRecord> out;
    for (const ClosedBillRecord& r : Stored())
      if (r.RodzajDok == kClosedKindInvoiceToReceipts) out.push_back(r);
    return out;
  }
};

TEST_F(InvoiceToReceipts, OneReceiptUnderTheCursor) {
  const int ident = Close(kCloseReceipt);
  // 0x1002 is the answer when an invoice was made; the refusals tested below give -2.
  EXPECT_EQ(IssueForRow(ident), 0x1002);
  const auto invoices = Invoices();
  ASSERT_EQ(invoices.size(), 1u);
  const hostdoc::SalesHeader& h = invoices[0];
  EXPECT_NE(h.flags & 0x400, 0);
  EXPECT_EQ(FieldText(h.numberText), std::string("DO PARAGONÓW"_mz));
  EXPECT_EQ(FieldText(h.orderInfo), "Do par:" + FieldText(Receipts()[0].numberText));
  EXPECT_EQ(InvoiceLines(0), 2);
  EXPECT_EQ(+Receipts()[0].invoiceIdentifier, +h.identifier) << "the receipt names its invoice";
  const auto records = Kind5();
  ASSERT_EQ(records.size(), 1u);
  // With a single receipt NrSali and NrStolika are taken over from its bill; with several NrSali
  // is 0, as a later test checks.
  EXPECT_EQ(+records[0].NrSali, 1);
  EXPECT_EQ(+records[0].NrStolika, 2);
  // The record has no order of its own. It leads to the invoice through KluczDokumentu, which
  // holds the identifier, and IdDokumentu, which holds the number.
  EXPECT_EQ(+records[0].IdentDok, 0);
  EXPECT_EQ(+records[0].KluczDokumentu, +h.identifier);
  EXPECT_EQ(+records[0].IdDokumentu, +h.number);
  // The preview of the invoice shows its lines.
  CPokazDokSprzedazyZawartosc preview(h.identifier, hostdoc::kInvoice);
  EXPECT_EQ(preview.positions.size(), 2u);
}

TEST_F(InvoiceToReceipts, TheBuyerIsTheContractorChosenNotTheOneLeftCurrent) {
  std::vector<uint8_t> other(2048, 0);
  std::strcpy(reinterpret_cast<char*>(other.data()) + 53, "Anna Nowak");
  ASSERT_EQ(HostTestPutContractor(43, other.data(), 2048), 0);
  const int ident = Close(kCloseReceipt);  // contractor 42 left current by the closing
  CListaZamknietych l;
  Open(l, 1);
  l.data.cursor = static_cast<uint16_t>(RowOf(l, ident));
  HostTestScriptContractorChoice(43);
  EXPECT_EQ(l.IssueInvoiceToReceipts(), 0x1002);
  ASSERT_EQ(Invoices().size(), 1u);
  EXPECT_EQ(FieldText(Invoices()[0].customerName), "Anna Nowak");
  EXPECT_EQ(+Invoices()[0].contractorAccount, 43);
  // A contractor the register no longer holds makes no invoice.
  HostTestClearBoxes(0);
  const int second = Close(kCloseReceipt);
  CListaZamknietych again;
  Open(again, 1);
  again.data.cursor = static_cast<uint16_t>(RowOf(again, second));
  // Nothing was stored under 77, so a choice is made but there is no contractor behind it. The one
  // left current by the closing must not be used in its place.
  HostTestScriptContractorChoice(77);
  EXPECT_EQ(again.IssueInvoiceToReceipts(), -2);
  EXPECT_EQ(Invoices().size(), 1u);
  EXPECT_EQ(LastBox(), "Nie wybrano kontrahenta faktury.");
}

// The invoice to two receipts killed at each of its step points and then
// issued again for the same receipts: one invoice, with the first number
// and nothing drawn twice, its receipts linked to it, one kind-5 record and
// no journal left.
TEST_F(InvoiceToReceipts, AKillAnywhereThenIssuedAgainLeavesOneInvoiceNumberedOnceAndRecordedOnce) {
  const int first = Close(kCloseNonFiscal), second = Close(kCloseNonFiscal);
  const auto issue = [&] {
    CListaZamknietych l;
    Open(l, 1);
    l.ToggleMark(RowOf(l, first));
    l.ToggleMark(RowOf(l, second));
    HostTestScriptContractorChoice(kContractor);
    return l.IssueInvoiceToReceipts() == 0x1002 ? 0 : 1;
  };
  killharness::DataFolder folder(folder_.string());
  folder.Snapshot();
  // An uncut run in a child process counts the step points and names them. The folder is restored
  // before the first kill, so the invoice made here does not remain.
  const killharness::ChildRun counted = killharness::RunInChild(issue);
  ASSERT_FALSE(counted.killed);
  ASSERT_EQ(counted.answer, 0);
  // Valgrind makes a run slow, so there every fourth point is tried, and the last one in any case.
  const int every = RUNNING_ON_VALGRIND ? 4 : 1;
  std::vector<std::string> problems;
  int tried = 0;
  for (int n = 1; n <= counted.steps; ++n) {
    if (n % every != 0 && n != counted.steps) continue;
    folder.Restore();
    const std::string where =
        "point " + std::to_string(n) + " (" + counted.names[static_cast<size_t>(n - 1)] + "): ";
    if (!killharness::RunInChild(issue, n).killed) problems.push_back(where + "not reached");
    ++tried;
    if (killharness::RunInChild(issue).answer != 0) problems.push_back(where + "issued again: not made");
    const auto invoices = Invoices();
    // The checks below read the first invoice, so a count other than one ends this pass.
    if (invoices.size() != 1) {
      problems.push_back(where + std::to_string(invoices.size()) + " invoices");
      continue;
    }
    const int32_t id = invoices[0].identifier, number = invoices[0].number;
    if (number != 1) problems.push_back(where + "invoice number " + std::to_string(number));
    // Asking draws the number, which does not matter, as the folder is restored before the next
    // pass and after the loop.
    if (const int next = HostNextNumber(hostdoc::kInvoice); next != 2)
      problems.push_back(where + "next invoice number " + std::to_string(next));
    const auto records = Kind5();
    if (records.size() != 1 || records[0].KluczDokumentu != id)
      problems.push_back(where + std::to_string(records.size()) + " kind-5 records");
    for (const auto& r : Receipts())
      if (r.invoiceIdentifier != id) problems.push_back(where + "a receipt not linked");
    // The journal is filed under the smaller of the two bill identifiers.
    ClosingJournal j(InvoiceToReceiptsJournalIdent(std::min(first, second)));
    if (!j.Load() || j.Stored()) problems.push_back(where + "journal left");
  }
  folder.Restore();
  std::printf("invoice to receipts: %d points, %d kills, %zu faults\n", counted.steps, tried, problems.size());
  EXPECT_TRUE(problems.empty()) << testing::PrintToString(problems);
}

TEST_F(InvoiceToReceipts, ManyReceiptsOneInvoiceAndTheTextStaysShort) {
  std::vector<int> idents;
  for (int i = 0; i < 10; ++i) idents.push_back(Close(kCloseNonFiscal));
  CListaZamknietych l;
  Open(l, 1);
  for (int ident : idents) l.ToggleMark(RowOf(l, ident));
  ASSERT_EQ(l.marks.size(), 10u);
  HostTestScriptContractorChoice(kContractor);
  EXPECT_EQ(l.IssueInvoiceToReceipts(), 0x1002);
  const auto invoices = Invoices();
  ASSERT_EQ(invoices.size(), 1u);
  const std::string info = FieldText(invoices[0].orderInfo);
  EXPECT_LT(info.size(), 101u);
  // The list of receipt numbers is cut short with a comma and three dots, which must be the last
  // four characters.
  EXPECT_EQ(info.find(",..."), info.size() - 4) << info;
  EXPECT_EQ(info.find(",..."), info.rfind(",...")) << "once";
  // Ten bills of two lines and 100.00 give 20 lines and 1000.00; equal products of different
  // receipts are not merged.
  EXPECT_EQ(InvoiceLines(0), 20);
  EXPECT_DOUBLE_EQ(+invoices[0].billValue, 1000 * kZl);
  const auto records = Kind5();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(+records[0].NrSali, 0) << "several receipts: no table";
  for (const auto& r : Receipts()) EXPECT_EQ(+r.invoiceIdentifier, +invoices[0].identifier);
}

TEST_F(InvoiceToReceipts, AnInvoicedReceiptAsksAndTheBlockingRightStops) {
  const int ident = Close(kCloseNonFiscal);
  auto issue = [&](int op, std::vector<int> answers) {
    CListaZamknietych l;
    Open(l, op);
    l.data.cursor = static_cast<uint16_t>(RowOf(l, ident));
    for (int a : answers) HostTestQueueAnswer(a);
    return l.IssueInvoiceToReceipts();
  };
  HostTestScriptContractorChoice(kContractor);
  ASSERT_EQ(issue(1, {}), 0x1002);
  EXPECT_EQ(issue(1, {0x500A}), -2) << "asked, answered no";
  SaveOperator(4, 1, kRightInvoice | kRightBlockRepeatInvoice, 0, 0);
  HostTestClearBoxes(0);
  // Even with a yes queued, the blocking right wins over the invoice right that this operator also
  // has.
  EXPECT_EQ(issue(4, {0x5009}), -2);
  EXPECT_EQ(LastBox(), "Brak uprawnień do wielokrotnego wystawienia faktury do paragonu");
  EXPECT_EQ(Invoices().size(), 1u);
  HostTestScriptContractorChoice(kContractor);
  EXPECT_EQ(issue(1, {0x5009}), 0x1002) << "asked, answered yes";
  EXPECT_EQ(Invoices().size(), 2u);
  // Without the right to invoice, or a record that is no receipt: refused.
  SaveOperator(5, 1, 0, 0, 0);
  HostTestClearBoxes(0);
  EXPECT_EQ(issue(5, {}), -2);
  EXPECT_EQ(LastBox(), "Kelner nie ma uprawnień do wystawiania faktur");
}

TEST_F(InvoiceToReceipts, AReceiptWithoutItsOrderMakesNoInvoice) {
  const int kept = Close(kCloseNonFiscal), purged = Close(kCloseNonFiscal);
  char name[260] = {};
  BuildRegisterFileName(GASTRO_ZAMOWIENIE, purged, name);
  ASSERT_EQ(std::remove(name), 0);
  CListaZamknietych l;
  Open(l, 1);
  l.ToggleMark(RowOf(l, kept));
  l.ToggleMark(RowOf(l, purged));
  HostTestClearBoxes(0);
  // One receipt lacking its order stops the whole invoice. Nothing may be written for the other
  // one either, which is why no receipt has a link afterwards.
  EXPECT_EQ(l.IssueInvoiceToReceipts(), -2);
  EXPECT_NE(LastBox().find("Nie ma zamówienia paragonu"), std::string::npos) << LastBox();
  EXPECT_TRUE(Invoices().empty());
  EXPECT_TRUE(Kind5().empty());
  for (const auto& r : Receipts()) EXPECT_EQ(+r.invoiceIdentifier, 0);
}

// The invoice reaches the station's LAN printer of invoices to receipts (two
// copies).
TEST_F(InvoiceToReceipts, TheInvoicePrintsOnTheLanPrinterOfInvoicesToReceipts) {
  TcpSink sink;
  LocalPrinterRecord printer{};
  printer.model = 10;
  printer.roles = kPrinterActive | 0x1000;  // invoices to receipts
  printer.options = kPrinterKeptLocally;
  printer.charactersPerLine = 40;
  std::strcpy(printer.tcpAddress, "127.0.0.1");
  printer.tcpPort = static_cast<int16_t>(sink.Port());
  ASSERT_EQ(SaveLocalPrinterSettings(&printer, 0, nullptr), 0);
  // The printer settings may have been read before this one was saved, so the cached list is
  // dropped; the second clearing at the end keeps this printer out of later tests.
  ClearLocalPrinterCache();
  ASSERT_EQ(IssueForRow(Close(kCloseNonFiscal)), 0x1002);
  const std::string got = sink.Received(100, 1);
  int copies = 0;
  for (size_t at = got.find("Faktura VAT"); at != std::string::npos; at = got.find("Faktura VAT", at + 1)) ++copies;
  EXPECT_EQ(copies, 2) << got;
  EXPECT_NE(got.find("Zupa"), std::string::npos) << got;
  EXPECT_NE(got.find("Kotlet"), std::string::npos) << got;
  ClearLocalPrinterCache();
}

// The receipts' lines together may not reach 5,000 positions: the order of
// the second receipt is grown after closing so that the invoice would hold
// `total` lines.
TEST_F(InvoiceToReceipts, FiveThousandPositionsAreRefused) {
  const struct {
    size_t total;
    bool made;
  } cases[] = {{4999, true}, {5000, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.total);
    const int first = Close(kCloseNonFiscal), second = Close(kCloseNonFiscal);
    std::vector<OrderItemRecord> lines;
    // The first bill has two lines, so the second gets total - 2: 4997 make 4999, 4998 make 5000.
    for (size_t i = 0; i + 2 < c.total; ++i) {
      OrderItemRecord l = Line("Kawa", static_cast<int16_t>(100 + i % 20000), 1000, (1 + i % 7) * kZl);
      l.IloscKuchnia = 1000;
      lines.push_back(l);
    }
    StoreLines(second, lines);
    const size_t before = Invoices().size();
    CListaZamknietych l;
    Open(l, 1);
    l.ToggleMark(RowOf(l, first));
    l.ToggleMark(RowOf(l, second));
    HostTestClearBoxes(0);
    HostTestScriptContractorChoice(kContractor);
    EXPECT_EQ(l.IssueInvoiceToReceipts(), c.made ? 0x1002 : -2);
    ASSERT_EQ(Invoices().size(), before + (c.made ? 1 : 0));
    if (c.made) {
      EXPECT_EQ(InvoiceLines(static_cast<int>(before)), static_cast<int>(c.total));
    } else {
      EXPECT_EQ(LastBox(), "Przekroczona dopuszczalna ilość\npozycji na dokumencie");
      const auto receipts = Receipts();
      ASSERT_GE(receipts.size(), 2u);
      // Receipts of the first case are stored too; the last two belong to this one.
      for (size_t k = receipts.size() - 2; k < receipts.size(); ++k)
        EXPECT_EQ(+receipts[k].invoiceIdentifier, 0) << "no receipt linked";
    }
  }
}

// With general descriptions an invoice holds one line per VAT code; a
// product flagged 0x10 in its options keeps its own line.
TEST_F(InvoiceToReceipts, AnInvoiceWithTheGeneralDescriptionIsStored) {
  {
    // The options are saved and their object released before the bill is closed, so a browser
    // opened later finds them stored.
    COpcjeOgolne o;
    o.Load();
    o.Data().local.printOptions = 0x01;
    for (auto& e : o.Data().descriptions.entries) std::snprintf(e.text, sizeof e.text, "%s", "Usługa gastronomiczna"_mz);
    o.Save();
  }
  const int ident = Close(kCloseNonFiscal);
  EXPECT_EQ(IssueForRow(ident), 0x1002);
  const auto invoices = Invoices();
  ASSERT_EQ(invoices.size(), 1u);
  EXPECT_EQ(InvoiceLines(0), 1) << "one general line for the one VAT code";
  EXPECT_EQ(Kind5().size(), 1u);
}

TEST_F(InvoiceToReceipts, AProductFlaggedToKeepItsLineStaysOutOfTheGeneralLine) {
  const struct {
    // 0x10 on product 6 keeps Kotlet as a line of its own beside the general one; without it both
    // products fall into the single general line.
    uint16_t cutletFlags;
    std::vector<std::string> names;
  } cases[] = {
      {0x10, {"Usługa gastronomiczna"_mz, "Kotlet"}},
      {0, {"Usługa gastronomiczna"_mz}},
  };
  IniFileCall(2, "Gastro", "Magazyny", "%s", "1111111111");  // the catalogue takes warehouse 1
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cutletFlags);
    demo::ProductWorld world;
    world.AddWarehouse(1, "Magazyn");
    world.AddGroup(1, "Dania");
    // Numbers 5 and 6 and the prices 60 and 40 match the two lines of a bill made by NewBill, so
    // the product options apply to them.
    for (int16_t id : {5, 6}) {
      demo::Product p;
      p.warehouse = 1;
      p.id = id;
      p.group = 1;
      p.name = id == 5 ? "Zupa" : "Kotlet";
      p.gross = (id == 5 ? 60 : 40) * kZl;
      world.AddProduct(p);
    }
    world.AddOption(demo::Option(1, 6, 0, c.cutletFlags));
    ASSERT_TRUE(world.Write());
    const int ident = NewBill(100, 0, 0);
    CZamowienie order;
    ASSERT_TRUE(LoadOrderOf(order, ident, true));
    SalesDocument invoice;
    ASSERT_EQ(invoice.Open(order, hostdoc::kInvoice, 0, 0, 1, nullptr), 0);
    invoice.Total();
    CListaZamknietych l;
    // Set in this browser's memory and not saved, so the loop leaves the stored options as they
    // were.
    for (auto& e : l.options.Data().descriptions.entries)
      std::snprintf(e.text, sizeof e.text, "%s", "Usługa gastronomiczna"_mz);
    l.CollapseToGeneralLines(invoice);
    std::vector<std::string> names;
    for (const auto& line : invoice.lines) names.push_back(FieldText(line.name));
    EXPECT_EQ(names, c.names);
    // Totals are worked out anew after lines were folded together; the value must still be 100.00
    // whichever lines remain.
    invoice.Total();
    EXPECT_DOUBLE_EQ(+invoice.header.value, 100 * kZl);
  }
}

TEST(SalesDocumentPreview, RowTexts) {
  CPokazDokSprzedazyZawartosc preview(0, hostdoc::kInvoice);
  // Negative rows are requests: -1 asks for the number of positions and -2 for the sum, while a
  // row past the end gives an empty text.
  EXPECT_STREQ(preview.HandleEvent22(-1), "0");
  hostdoc::SalesLine a{}, b{};
  std::strcpy(a.name, "Zupa");
  // Quantities are thousandths: 1500 shows as 1.5 and 2000 as 2, without trailing zeros.
  a.quantity = 1500;
  a.value = 15 * kZl;
  a.discount = 5000;
  std::strcpy(b.name, "Kawa");
  b.quantity = 2000;
  b.value = 8 * kZl;
  const double second = 10 * kZl;
  // The second value is written at byte 176 of the line; copying its bytes avoids assuming that
  // the place is aligned for a double.
  std::memcpy(reinterpret_cast<char*>(&b) + 176, &second, sizeof second);
  preview.positions = {a, b};
  EXPECT_STREQ(preview.HandleEvent22(0), "1\r1.5\rZupa\r15.00\r5.00\r");
  EXPECT_STREQ(preview.HandleEvent22(1), "2\r2\rKawa\r10.00\r0.00\r") << "the higher of the two values";
  EXPECT_STREQ(preview.HandleEvent22(-2), "Suma: 25.00");
  EXPECT_STREQ(preview.HandleEvent22(2), "");
}

}  // namespace

namespace {

// Adds the extract register to ClosedActions: the lines of bills closed in a period, written as
// records that a list window shows. The tests enter both ways, through the window's command 0x3E00
// and through the report called directly.
class ClosedExtract : public ClosedActions {
 protected:
  // The extract register emptied and open, as its list window holds it.
  struct Extract {
    std::string name;
    FILE* file = nullptr;
    int32_t count = 0;
    // Writes a register with no records, then opens it and keeps the handle, so the code under
    // test has to work while the file is held open.
    Extract() {
      char buffer[260] = {};
      BuildRegisterFileName(GASTRO_WYCIAG_ZAMKNIETYCH, 0, buffer);
      name = buffer;
      EXPECT_EQ(HostWriteRegisterFile(name.c_str(), ModuleDescriptor(1280), nullptr, 0), 1);
      file = HostOpenRegisterFile(GASTRO_WYCIAG_ZAMKNIETYCH, name.c_str(), ModuleDescriptor(1280), &count);
      EXPECT_NE(file, nullptr);
    }
    ~Extract() {
      if (file) std::fclose(file);
    }
    // Opens the register anew instead of using the held handle, so it sees what was written to the
    // file. Records that cannot be read are left out.
    std::vector<ClosedBillExtractRecord> Records() const {
      std::vector<ClosedBillExtractRecord> out;
      int32_t n = 0;
      FILE* f = HostOpenRegisterFile(GASTRO_WYCIAG_ZAMKNIETYCH, name.c_str(), ModuleDescriptor(1280), &n);
      for (int32_t i = 0; f && i < n; ++i) {
        ClosedBillExtractRecord r;
        if (od_fseek(f, i, nullptr, ModuleDescriptor(1280), &r) > 0) out.push_back(r);
      }
      if (f) std::fclose(f);
      return out;
    }
  };
};

TEST_F(ClosedExtract, EveryLineOfTheBillsInThePeriodVoidedOnesTooGroupsFiltered) {
  const int ident = Close(kCloseNonFiscal);
  // A voided line (list 3) and a line of group 7 added to the order.
  std::vector<OrderItemRecord> lines = {Line("Zupa", 5, 1000, 60 * kZl), Line("Kotlet", 6, 1000, 40 * kZl)};
  OrderItemRecord voided = Line("Deser", 8, 0, 10 * kZl, 3);
  voided.Grupa = 2;
  OrderItemRecord other = Line("Piwo", 9, 1000, 9 * kZl);
  other.Grupa = 7;
  lines.push_back(voided);
  lines.push_back(other);
  // Replaces the lines the bill was closed with, so the expected records come from this set alone.
  StoreLines(ident, lines);
  ClosedBillRecord cash{};
  cash.RodzajDok = kClosedKindCash;
  cash.StatusZam = 0x2000;
  // Dated today, the cash record falls in the period; having no order, it must add no lines.
  HostTodayDate(cash.DataZamkniecia);
  ASSERT_EQ(CRachunki().AppendClosedBillRecord(cash), 0);
  // One flag per group, indexed by its number: 7 is switched off, so Piwo drops out while Deser in
  // group 2 stays.
  std::vector<uint8_t> flags(450, 1);
  flags[7] = 0;
  ASSERT_EQ(StoreGroupFilter(kExtractGroupsKey, flags.data()), 0);
  ASSERT_TRUE(mesora::test::ExtractPeriodToday());
  Extract x;
  ASSERT_EQ(HostTestSetDialogScript("click 20481\n"), 0);
  short reload = 0;
  EXPECT_EQ(BrowseClosedBillExtract(0x3E00, GASTRO_WYCIAG_ZAMKNIETYCH, &x.count, nullptr, nullptr, ModuleDescriptor(1280),
                                    nullptr, x.file, nullptr, 0, &reload),
            0);
  EXPECT_EQ(reload, 0) << "the host is asked to read the register again instead";
  EXPECT_EQ(HostTestDialogFailures(0), std::string());
  const auto records = x.Records();
  ASSERT_EQ(records.size(), 3u) << "Zupa, Kotlet and the voided Deser; not the group switched off";
  EXPECT_STREQ(records[0].name, "Zupa");
  EXPECT_STREQ(records[2].name, "Deser");
  EXPECT_EQ(+records[2].group, 2);
  EXPECT_DOUBLE_EQ(+records[1].value, 40 * kZl);
  EXPECT_EQ(+x.count, 3);
  // Cancelled: the register stays empty.
  ASSERT_EQ(HostTestSetDialogScript("key Esc\n"), 0);
  // The three records of the first run are gone as well, so cancelling does not bring back the
  // earlier extract.
  EXPECT_EQ(BrowseClosedBillExtract(0x3E00, GASTRO_WYCIAG_ZAMKNIETYCH, &x.count, nullptr, nullptr, ModuleDescriptor(1280),
                                    nullptr, x.file, nullptr, 0, &reload),
            0);
  EXPECT_TRUE(x.Records().empty());
}

// An order purged from the archive or broken on the disk gives no lines;
// the bills after it still give theirs, and nothing of the broken order is
// taken half.
TEST_F(ClosedExtract, AnOrderGoneOrBrokenGivesNoLinesTheOthersStillDo) {
  std::vector<int> idents;
  for (const char* name : {"Zupa", "Kotlet", "Deser"}) {
    idents.push_back(Close(kCloseNonFiscal));
    StoreLines(idents.back(), {Line(name, 5, 1000, 10 * kZl), Line(name, 6, 1000, 20 * kZl)});
  }
  char path[260] = {};
  BuildRegisterFileName(GASTRO_ZAMOWIENIE, idents[0], path);
  ASSERT_EQ(std::remove(path), 0);
  // Both copies of every line of the second order overwritten.
  BuildRegisterFileName(GASTRO_ZAMOWIENIE, idents[1], path);
  {
    FILE* f = std::fopen(path, "r+b");
    ASSERT_NE(f, nullptr);
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    ASSERT_GT(size, 512);
    // The first 512 bytes stay as they were and the damage is in what follows them; the size check
    // above makes sure there is something to overwrite.
    std::fseek(f, 512, SEEK_SET);
    const std::vector<char> garbage(static_cast<size_t>(size - 512), 'x');
    std::fwrite(garbage.data(), 1, garbage.size(), f);
    std::fclose(f);
  }
  ASSERT_TRUE(mesora::test::ExtractPeriodToday());
  Extract x;
  ASSERT_EQ(HostTestSetDialogScript("click 20481\n"), 0);
  // The two lines of the third bill are what remains: the first order has no file and the second
  // gives nothing readable.
  EXPECT_EQ(PrintClosedBillsReport(x.file, &x.count), 2);
  const auto records = x.Records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_STREQ(records[0].name, "Deser");
  EXPECT_STREQ(records[1].name, "Deser");
}

}  // namespace

namespace {

TEST_F(ClosedActions, IssueAtTheCounterSavesOnlyWhatChanged) {
  const int ident = Close(kCloseNonFiscal);
  // The open bills' current record holds another table: it is not used.
  CRachunki::Current()->NrStolika = 9;
  const std::string file = OrderFile(ident);
  int64_t before = 0, after = 0;
  // The file's stamp is compared around the first run: a window closed without handing anything
  // out must not rewrite the order.
  HostFileStamp(file.c_str(), &before, nullptr);
  ASSERT_EQ(HostTestSetDialogScript("click 0x5001\n"), 0);
  EXPECT_EQ(IssueOrderQuantities(ident), 0x5001);
  HostFileStamp(file.c_str(), &after, nullptr);
  EXPECT_EQ(after, before) << "nothing handed out: nothing written";
  // Row 1 counts from 0, so the second line is handed out; its quantity 1000 is one piece, and the
  // first line stays at 0.
  ASSERT_EQ(HostTestSetDialogScript("choose 0x4001 1\nclick 0x002B\nclick 0x5001\n"), 0);
  EXPECT_EQ(IssueOrderQuantities(ident), 0x5001);
  EXPECT_EQ(HostTestDialogFailures(0), std::string());
  CRachunek check;
  ASSERT_TRUE(LoadOrderOf(check, ident, true));
  EXPECT_EQ(CRachunek::HandedOut(check.lists[0][0]), 0);
  EXPECT_EQ(CRachunek::HandedOut(check.lists[0][1]), 1000);
  HostTestClearBoxes(0);
  // Identifier 0 stands for a record without an order, such as cash.
  EXPECT_EQ(IssueOrderQuantities(0), -1);
  EXPECT_EQ(LastBox(), "Ten dokument nie ma zamówienia.");
}

}  // namespace
