// The manager's tools: every command of the screen reaches its job, the
// stock recount's order and stop, a party put on a table (refused unless
// ready, left alone on "no") and the batch fiscalisation's counts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hostapi/dialogs.h"
#include "hostapi/document_records.h"
#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/billing/documents.h"
#include "module/orders/rachunki.h"
#include "module/core/register_catalogue.h"
#include "module/core/register_files.h"
#include "module/core/settings_store.h"
#include "module/inc/text_field.h"
#include "module/reports/manager_tools.h"
#include "module/reports/tests/reports_fixture.h"
#include "module/reports/tests/stored_receipts.h"

namespace mesora {
namespace {

using namespace hostdoc;

// The tests call the manager's tools and compare what reached the host: logged calls and pushed
// keys, message boxes, open bills and receipt flags. Answers and table numbers are queued before
// the call that asks for them, and they are used up in that order. SetUp starts each test with
// empty logs, while TearDown takes back the party source and the recount answers, which would
// otherwise outlast the test. The batch fiscalisation tests build on the same fixture and add
// stored receipts.
class ManagerTools : public test::ReportsFolder {
 protected:
  void SetUp() override {
    ReportsFolder::SetUp();
    InstallRegisterTypeHook();
    // Reading a log with 1 also empties it, so calls left by an earlier test are not taken for
    // this one's.
    HostTestManagerCalls(1);
    HostTestPushedKeys(1);
  }
  void TearDown() override {
    SetPartySource(nullptr);
    // The answers are kept outside the fixture; the -1 set for 805 in one test would stop the
    // recount in another.
    for (int kind : {811, 24, 805, 118, 121}) HostTestSetStockRecountAnswer(kind, 0);
    ReportsFolder::TearDown();
  }
  static std::vector<OrderHeaderRecord> OpenBills() { return OpenBillRecords(); }
};

TEST_F(ManagerTools, EachCommandRunsItsJobByKeyOrButton) {
  // The ids are held as int because 0x8600 is 34304, beyond a short. The cast at the call turns it
  // into -31232, and the dialog has to recognise it in that form.
  struct Case {
    int id;
    const char* calls;
  } cases[] = {
      {0x3C00, "HostFiscalDailyReport(1,0,1);"},
      {0x3F00, "HostFiscalPrinterReports(1,0,0);"},
      {0x4400, "HostConfigurationArchive(dialog);"},
      {0x8600, "HostProductGroupsDialog();"},
      {0x5F00, "HostKsefExchange(0,0);"},
      {0x6000, "HostKsefExchange(1,0);"},
      {16813, "HostKsefExchange(0,0);"},  // the button of Ctrl+F2
      {0x3E00,
       "HostRecountStock(811,\"\",0xE0001);HostRecountStock(24,\"\",0xE0001);HostRecountStock(805,\"\",0xE0001);"
       "HostRecountStock(118,\"\",0xE0001);HostRecountStock(121,\"\",0xE0001);"},
  };
  CMenagerDialog dialog(9);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(dialog.HandleEvent(static_cast<short>(c.id), dialogs::kCommand), dialogs::kHandled);
    // The whole log is compared and emptied, so each case sees its own calls only and an extra
    // call fails it.
    EXPECT_STREQ(HostTestManagerCalls(1), c.calls);
  }
  EXPECT_EQ(dialog.HandleEvent(static_cast<short>(0x4200), dialogs::kCommand), dialogs::kHandled);
  // The drawer is opened by a pushed key, so this command shows up in the key log and not among
  // the host calls.
  EXPECT_STREQ(HostTestPushedKeys(1), "drawer;");
  // Another event, or a key of no command, is left to the host.
  EXPECT_EQ(dialog.HandleEvent(static_cast<short>(0x3C00), dialogs::kStart), dialogs::kDefault);
  // An id that belongs to no command gets the default answer, and the empty log below shows that
  // neither unhandled event started a job.
  EXPECT_EQ(dialog.HandleEvent(static_cast<short>(0x4500), dialogs::kCommand), dialogs::kDefault);
  EXPECT_STREQ(HostTestManagerCalls(1), "");
}

TEST_F(ManagerTools, StockRecountStopsAtTheFirstRefusal) {
  HostTestSetStockRecountAnswer(805, -1);
  HostTestSetStockRecountAnswer(24, 3);  // another answer goes on
  // The result counts the kinds done before the refusal: 811 and 24 make 2. The refused 805 is in
  // the log but not in the count, and 118 and 121 are not called.
  EXPECT_EQ(UpdateStockLevels("26.12.19", 1), 2);
  EXPECT_STREQ(HostTestManagerCalls(1),
               "HostRecountStock(811,\"26.12.19\",0xE0001);HostRecountStock(24,\"26.12.19\",0xE0001);"
               "HostRecountStock(805,\"26.12.19\",0xE0001);");
}

// The party the chooser gives, and the statuses stored.
PartyEvent g_party;
std::vector<int16_t> g_statuses;
// The callbacks capture nothing, so the party they give and the statuses they receive pass through
// the two globals above. The party id given with a status is ignored.
const PartySource kTestParties{
    [](PartyEvent* out) {
      *out = g_party;
      return true;
    },
    [](int32_t, int16_t status) {
      g_statuses.push_back(status);
      return true;
    }};

TEST_F(ManagerTools, PartyIsPutOnATableOnlyWhenReadyAndConfirmed) {
  // Only status 3 leads to the question. An answer of 0 means that no question is expected, and
  // the expected box is then the refusal.
  struct Case {
    int16_t status;
    int answer;  // of "Czy chcesz realizować tą imprezę?" (0 none asked)
    const char* box;     // the first box shown
    bool realised;
  } cases[] = {
      {2, 0, "Tej imprezy nie można realizować!\nMa status inny niż GOTOWE!", false},
      {4, 0, "Tej imprezy nie można realizować!\nMa status inny niż GOTOWE!", false},
      {3, 0x500A, "Czy chcesz realizować tą imprezę?", false},
      {3, 0x5009, "Czy chcesz realizować tą imprezę?", true},
  };
  SetPartySource(&kTestParties);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    HostTestClearBoxes(0);
    g_statuses.clear();
    g_party = PartyEvent{};
    g_party.id = 4711;
    g_party.status = c.status;
    std::strcpy(g_party.name, "Wesele Nowaków"_mz);
    // An answer is queued only where a question is expected; a spare one could be taken by the
    // question of a later case.
    if (c.answer) HostTestQueueAnswer(c.answer);
    // A refused case may leave its number unused. Every case queues the same 12, so a leftover
    // cannot change the table of the last one.
    HostTestQueueNumberPad(12);
    const size_t before = OpenBills().size();
    // The result is 0 for a refusal, a "no" and a success alike, so only the box, the statuses and
    // the open bills tell them apart.
    EXPECT_EQ(RealisePartyOrder(7), 0);
    ASSERT_GE(HostTestBoxCount(0), 1);
    EXPECT_EQ(std::string(HostTestBoxText(0, 1)), c.box);
    const std::vector<OrderHeaderRecord> bills = OpenBills();
    if (!c.realised) {
      EXPECT_TRUE(g_statuses.empty());
      EXPECT_EQ(bills.size(), before);
      // The checks below read the last open bill, which in a refused case is not the party's and
      // may not exist.
      continue;
    }
    // Comparing the whole list shows that the status was stored once, not merely that it was
    // stored.
    EXPECT_EQ(g_statuses, std::vector<int16_t>{kPartyRealised});
    ASSERT_EQ(bills.size(), before + 1);
    const OrderHeaderRecord& b = bills.back();
    EXPECT_EQ(+b.IdWydarzenia, 4711);
    EXPECT_EQ(+b.NrOperatora, 7);
    EXPECT_EQ(+b.NrStolika, 12);
    EXPECT_EQ(+b.NrSali, 1);
    EXPECT_NE(+b.IdentDok, 0);
    EXPECT_EQ(FieldText(b.Opis), std::string("Wesele Nowaków"_mz));
    EXPECT_NE(Boxes().find(" na stoliku 12"), std::string::npos) << Boxes();
  }
}

// Stores receipts and reads their flags back by the identifier that storing returned. Prices are
// in ten-thousandths, so 100000 is 10.00, and flag 0x800 marks a fiscalised receipt.
class BatchFiscalisation : public ManagerTools {
 protected:
  static int32_t Receipt(const char* date, uint16_t flags, int32_t product, double price) {
    return test::StoreReceipt(date, flags, product, price);
  }
  static uint16_t FlagsOf(int32_t identifier) { return test::StoredReceiptFlags(identifier); }
};

TEST_F(BatchFiscalisation, AFiscalisedReceiptIsNeitherFiscalisedNorCounted) {
  const int32_t done = Receipt("26.12.19", 0x800, 5, 100000);
  const int32_t a = Receipt("26.12.19", 0, 5, 100000);
  const int32_t b = Receipt("26.12.18", 0, 5, 100000);
  const int32_t outside = Receipt("26.11.30", 0, 6, 50000);
  BatchFiscalSettings s;
  // Only the start is set. With the end left empty the period has no upper limit here, and the
  // receipt of 26.11.30 falls out of it.
  std::strcpy(s.from, "26.12.01");
  s.options = kBatchCollective;
  HostTestQueueAnswer(0x500A);  // the collective receipt only marked
  const BatchFiscalCounts n = BatchFiscaliseReceipts(s);
  EXPECT_EQ(n.all, 4);
  // Of the four receipts one is too early, which leaves 3; one of those already has 0x800, which
  // leaves 2 to fiscalise.
  EXPECT_EQ(n.inPeriod, 3);
  EXPECT_EQ(n.toFiscalise, 2);
  EXPECT_EQ(n.fiscalised, 2);
  EXPECT_EQ(n.notFiscalised, 0);
  EXPECT_EQ(FlagsOf(a) & 0x800, 0x800);
  EXPECT_EQ(FlagsOf(b) & 0x800, 0x800);
  EXPECT_EQ(FlagsOf(outside) & 0x800, 0);
  EXPECT_EQ(FlagsOf(done), 0x800);
  // Two receipts at 10.00 give 20.00; the one fiscalised before would have made it 30.00.
  EXPECT_NE(Boxes().find("Zbiorczy paragon jest na kwotę:20.00"), std::string::npos) << Boxes();
}

TEST_F(BatchFiscalisation, AskingEachReceiptSkipsOnNoAndStopsOnCancel) {
  const int32_t first = Receipt("26.12.19", 0, 5, 100000);
  const int32_t second = Receipt("26.12.19", 0, 5, 100000);
  const int32_t third = Receipt("26.12.19", 0, 5, 100000);
  BatchFiscalSettings s;
  s.options = kBatchAskEach | kBatchCollective;
  // The answers meet the receipts in stored order: no for the first, yes for the second, cancel at
  // the third.
  for (int answer : {0x500A, 0x5009, 0x5002}) HostTestQueueAnswer(answer);
  const BatchFiscalCounts n = BatchFiscaliseReceipts(s);
  // The count of receipts to fiscalise includes the one skipped and the one cancelled; only the
  // second was done.
  EXPECT_EQ(n.toFiscalise, 3);
  EXPECT_EQ(n.fiscalised, 1);
  EXPECT_EQ(FlagsOf(first) & 0x800, 0);
  EXPECT_EQ(FlagsOf(second) & 0x800, 0x800);
  EXPECT_EQ(FlagsOf(third) & 0x800, 0);
}

// The closed bills of the receipts a pass fiscalised carry the fiscalised
// flag 0x4000 (the receipt as the bill's first or second document); a
// collective receipt that did not print leaves every bill as it was.
TEST_F(BatchFiscalisation, TheClosedBillsOfFiscalisedReceiptsAreFlagged) {
  struct Case {
    const char* what;
    std::vector<int> answers;  // the collective receipt's question
    bool flagged;
  };
  // The order of the cases matters. The second one's bills have the higher numbers, and the filter
  // below drops the bills of the first by that.
  for (const Case& c : {Case{"marked only", {0x500A}, true}, Case{"printing failed", {0x5009}, false}}) {
    SCOPED_TRACE(c.what);
    EnsureBillSumFields();
    const int32_t first = Receipt("26.12.19", 0, 5, 100000);
    const int32_t second = Receipt("26.12.19", 0, 6, 50000);
    const int32_t outside = Receipt("26.11.30", 0, 6, 50000);
    CRachunki bills;
    // An ASSERT that fails in here leaves only the lambda, not the test.
    auto closed = [&](int32_t identDok, int16_t kind, int32_t document, int16_t kind2, int32_t document2) {
      ClosedBillRecord b{};
      b.IdentDok = identDok;
      b.RodzajDok = kind;
      b.IdDokumentu = document;
      b.RodzajDok2 = kind2;
      b.IdDokumentu2 = document2;
      b.Wartosc = 100000;
      ASSERT_EQ(bills.AppendClosedBillRecord(b), 0);
    };
    // Both cases share one register. With base 200 the second reads 201 to 204 and passes over 101
    // to 104, which the first case left flagged.
    const int32_t base = c.flagged ? 100 : 200;
    closed(base + 1, kClosedKindReceipt, first, 0, 0);
    // The receipt is the second document here, so a search by the first document alone would miss
    // this bill.
    closed(base + 2, kClosedKindInvoice, 777, kClosedKindReceipt, second);
    closed(base + 3, kClosedKindReceipt, outside, 0, 0);
    closed(base + 4, kClosedKindInvoice, first, 0, 0);  // an invoice of that number is not the receipt
    BatchFiscalSettings s;
    std::strcpy(s.from, "26.12.01");
    s.options = kBatchCollective;
    for (int a : c.answers) HostTestQueueAnswer(a);
    BatchFiscaliseReceipts(s);
    std::vector<uint32_t> flags;
    ASSERT_EQ(bills.OtworzPlikRachunkowZakonczonych(), 0);
    for (int n = 0; n < bills.closedCount && bills.OdczytajRekordRachunkuZakonczonego(n) == 0; ++n)
      if (CRachunki::ClosedCurrent()->IdentDok > base) flags.push_back(CRachunki::ClosedCurrent()->StatusZam & 0x4000);
    bills.ZamknijPlikRachunkowZakonczonych();
    const uint32_t f = c.flagged ? 0x4000 : 0;
    // The flags come in the order the bills were added: the two bills of receipts in the period,
    // then the receipt outside it, then the invoice that merely shares a number.
    EXPECT_EQ(flags, (std::vector<uint32_t>{f, f, 0, 0}));
    // Receipt and bill have to agree: when printing fails, neither is marked.
    EXPECT_EQ(FlagsOf(first) & 0x800, c.flagged ? 0x800 : 0);
    // The outside receipt stays for the next case's pass (not in period).
  }
}

TEST_F(BatchFiscalisation, CollectiveLinesMergeByProductPriceAndVat) {
  SalesHeader r{};
  r.identifier = Receipt("26.12.19", 0, 5, 100000);
  CollectiveLines lines;
  EXPECT_EQ(AddReceiptToCollective(r, &lines), 0);
  // Adding the same receipt again is not refused. Its quantity is added to the line already there,
  // 1000 + 1000 = 2000.
  EXPECT_EQ(AddReceiptToCollective(r, &lines), 0);
  // The same product at 9.00 instead of 10.00 must open a second line, as merging them would lose
  // one of the prices.
  r.identifier = Receipt("26.12.19", 0, 5, 90000);
  EXPECT_EQ(AddReceiptToCollective(r, &lines), 0);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(+lines[0].quantity, 2000);
  EXPECT_EQ(+lines[1].quantity, 1000);
  r.identifier = 999999;
  // A receipt that is not stored gives -3, so the caller can tell it from one that was added.
  EXPECT_EQ(AddReceiptToCollective(r, &lines), -3);
}

TEST_F(ManagerTools, BatchSettingsRoundTripAndRejectGarbage) {
  BatchFiscalSettings s;
  std::strcpy(s.from, "26.12.01");
  s.options = kBatchOfferDates | kBatchCollective;
  ASSERT_TRUE(StoreBatchFiscalSettings(s));
  BatchFiscalSettings back = LoadBatchFiscalSettings();
  EXPECT_STREQ(back.from, "26.12.01");
  EXPECT_STREQ(back.to, "");
  EXPECT_EQ(back.options, 6);
  // The texts lack the commas, give a date of nine characters where eight fit, an option number
  // that is not accepted, and no number at all. Each must load with options 0.
  for (const char* garbage : {"26.12.01", "123456789,,1", ",,99", ",,x"}) {
    SCOPED_TRACE(garbage);
    // The text goes straight into the settings, past the storing function, because that one would
    // not write such values.
    IniFileCall(2, "Gastro", "ZbiorczaFiskalizacja", "%s", garbage);
    back = LoadBatchFiscalSettings();
    EXPECT_EQ(back.options, 0);
    EXPECT_EQ(std::strlen(back.from) <= 8, true);
  }
}

}  // namespace
}  // namespace mesora
