// The bill lists' keys that reach other work: a closed bill's documents in
// the host's views, the receipts and closed bills re-created from each
// other, the kitchen send of an open bill and the lines F5 adds to an
// order's contents.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "demo/product_world.h"
#include "hostapi/document_records.h"
#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "hostapi/registers.h"
#include "module/app/bill_list_repairs.h"
#include "module/app/list_columns.h"
#include "module/app/tests/browse_fixture.h"
#include "module/billing/receipt_register.h"
#include "module/core/settings_store.h"
#include "module/inc/closed_bill_record.h"
#include "module/inc/order_records.h"
#include "module/inc/text_field.h"
#include "module/orders/id_dok_zamowienia.h"
#include "module/templates/templates.h"
#include "platform/canvas.h"

namespace mesora {
namespace {

using namespace listkey;
using test::FakeList;

// Drives the bill lists by pressing keys on a fake list window, then checks what reached the
// registers, the message boxes and the host's logs. Answers, periods and chooser picks are queued
// before the press, because the press runs to its end in one call and takes them on the way. The
// results are then read back from the stored registers through a newly opened file, not from the
// list's own rows. Two tests press no key: one calls the header rule directly, the other has the
// host paint the list.
constexpr int kYes = 0x5009;

// The helpers keep the links between registers: closed bills go to 1862 with descriptor 1273, open
// bills to 1858 with 1269, and order lines to 1859 with 1270 in a file of their own for each order
// identifier.
class BillListKeys : public test::Browse {
 protected:
  // Logs and boxes are emptied here so that Box(0) is the first box of the running test, not one
  // left by an earlier test.
  void SetUp() override {
    Browse::SetUp();
    ASSERT_EQ(HostSetTemplateBlock(GetDialogTemplateBlock()), 0);
    HostTestStartServicesLog(1);
    HostTestQueuePeriod("");
    HostTestClearBoxes(0);
  }
  // The catalogue of one product in group 1 of warehouse 0, an add-on when
  // `addOn` (its options give it type 1).
  static bool WriteOneProduct(int16_t id, const char* group, const char* name, const char* symbol, double gross,
                              bool addOn) {
    IniFileCall(2, "Gastro", "Magazyny", "%s", "1111111111");
    demo::ProductWorld world;
    world.AddWarehouse(0, "Kuchnia");
    world.AddGroup(1, group);
    demo::Product p;
    p.id = id;
    p.group = 1;
    p.name = name;
    p.symbol = symbol;
    p.gross = gross;
    world.AddProduct(p);
    if (addOn) world.AddOption(demo::Option(0, id, 1));
    return world.Write();
  }
  // Order 41's contents, holding the one line `stored`, open in `list`.
  void OpenContents(FakeList& list, SAFEFILE& data, const OrderItemRecord& stored) {
    // The line is put both in the file and in the list's current row, because a key works on the
    // row while the checks read the file.
    Append(1859, 1270, &stored, 41);
    *list.Row<OrderItemRecord>(0) = stored;
    // The caller owns the file object and must keep it alive as long as the list is used.
    list.dataFile = OpenStored(&data, 1859, 1270, 41);
    EXPECT_EQ(list.Press(kListOpens, 1859), 0);
  }
  void TearDown() override {
    HostTestQueuePeriod("");
    HostTestStartServicesLog(1);
    Browse::TearDown();
  }
  // The amounts are the same for each bill, and the receipt test counts on them: cash 100000, card
  // 20000, transfer 5000.
  static ClosedBillRecord Bill(const char* date, int16_t kind, int32_t number, int32_t identifier, int16_t order) {
    ClosedBillRecord b{};
    PutText(b.DataZamkniecia, date);
    b.RodzajDok = kind;
    b.IdDokumentu = number;
    b.KluczDokumentu = identifier;
    b.NrZamowienia = order;
    b.Gotowka = 100000;
    b.Karta = 20000;
    b.Przelew = 5000;
    PutText(b.NrDok, "PAR 1/26");
    return b;
  }
  // The amounts stay zero unless the test sets them. The order is named nowhere but in the info
  // text, so that text is what ties a receipt to its order.
  static hostdoc::SalesHeader Receipt(const char* date, int32_t number, int32_t identifier, const char* info) {
    hostdoc::SalesHeader d{};
    PutText(d.documentDate, date);
    d.number = number;
    d.identifier = identifier;
    PutText(d.orderInfo, info);
    return d;
  }
  void AppendBill(const ClosedBillRecord& b) { Append(1862, 1273, &b); }
  // The header is taken by value because Nowy_rekord wants a pointer it may write through; the
  // test's own record stays as it was.
  void AppendReceipt(hostdoc::SalesHeader d) {
    ReceiptRegister r;
    ASSERT_TRUE(r.Open());
    // No index table is passed in. Whatever the call leaves in the pointer is freed below, and
    // freeing null does nothing.
    int32_t* noTable = nullptr;
    ASSERT_EQ(Nowy_rekord(r.file.Get(), nullptr, &noTable, &r.count, nullptr, hostdoc::kReceipt, r.descriptor, &d,
                          hostapi::kAppendOpenByHost),
              0);
    std::free(noTable);
  }
  // A register that cannot be opened gives an empty list, the same as one without records. A
  // record that cannot be read is left out, so the size checks in the tests also prove that the
  // records are readable.
  std::vector<hostdoc::SalesHeader> Receipts() {
    std::vector<hostdoc::SalesHeader> out;
    ReceiptRegister r;
    if (!r.Open()) return out;
    for (int32_t i = 0; i < r.count; ++i) {
      hostdoc::SalesHeader d;
      if (r.Read(i, &d)) out.push_back(d);
    }
    return out;
  }
  std::vector<ClosedBillRecord> ClosedBills() {
    std::vector<ClosedBillRecord> out;
    SAFEFILE data;
    FILE* f = OpenStored(&data, 1862, 1273);
    // With no file the count is 0 and the loop does not run.
    const int32_t n = f ? HostCountRegisterRecords(f) : 0;
    for (int32_t i = 0; i < n; ++i) {
      ClosedBillRecord r;
      if (od_fseek(f, i, nullptr, BoundModuleDescriptor(1273), &r) == 1) out.push_back(r);
    }
    return out;
  }
  // Presses a key on the closed bills list over the stored register.
  int PressClosed(int key) {
    // Each press opens the register anew, so it sees the bills an earlier press added. The file is
    // declared before the list and is therefore destroyed after it.
    SAFEFILE data;
    FakeList list(1273, 616, 1);
    list.dataFile = OpenStored(&data, 1862, 1273);
    return list.Press(key, 1862);
  }
};

TEST_F(BillListKeys, ClosedBillDocumentsOpenInTheViewOfTheirType) {
  struct Case {
    int16_t type;
    // Types 2 and 5 share view 811, types 3, 8, 10 and 11 share 118, and 7 and 9 open nothing. For
    // type 1 the two keys must log "sales-document 0 24 7 9" and "sales-document 0 24 17 19".
    int view;  // 0: nothing shown
  } cases[] = {{1, 24}, {2, 811}, {5, 811}, {4, 805}, {6, 69}, {3, 118}, {8, 118}, {10, 118}, {11, 118}, {7, 0}, {9, 0}};
  FakeList list(1273, 616, 1);
  auto* bill = list.Row<ClosedBillRecord>(0);
  // The two documents get different numbers so that a key opening the wrong one shows in the log:
  // F5 takes the first pair, F6 the second.
  bill->IdDokumentu = 7, bill->KluczDokumentu = 9, bill->IdDokumentu2 = 17, bill->KluczDokumentu2 = 19;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    bill->RodzajDok = c.type;
    bill->RodzajDok2 = c.type;
    EXPECT_EQ(list.Press(kF5, 1862), 0);
    EXPECT_EQ(list.Press(kF6, 1862), 0);
    const std::string want =
        c.view ? "sales-document 0 " + std::to_string(c.view) + " 7 9\nsales-document 0 " + std::to_string(c.view) +
                     " 17 19\n"
               : "";
    // Reading the log with 1 also empties it, so each case is compared with its own lines alone.
    EXPECT_EQ(HostTestStartServicesLog(1), want);
  }
}

TEST_F(BillListKeys, MissingReceiptsOfThePeriodAreMadeFromClosedBills) {
  // Two of the four bills are to be checked, 501 and 502: 503 is closed after the period and 504
  // is of another type. Of those two, 502 has no receipt, which gives the 2 and the 1 in the
  // boxes.
  AppendBill(Bill("26.03.02", 1, 501, 601, 11));   // has its receipt
  AppendBill(Bill("26.03.03", 1, 502, 602, 12));   // has none
  AppendBill(Bill("26.04.01", 1, 503, 603, 13));   // after the period
  AppendBill(Bill("26.03.03", 2, 504, 604, 14));   // an invoice
  AppendReceipt(Receipt("26.03.02", 501, 601, "Zamówienie: #0011"));
  HostTestQueuePeriod("26.03.01 26.03.31");
  // One answer for each question: first whether to go on, then whether to create the missing
  // receipts.
  HostTestQueueAnswer(kYes);
  HostTestQueueAnswer(kYes);
  EXPECT_EQ(PressClosed(kCtrlF2), 0);
  EXPECT_EQ(Box(0), "Do skontrolowania 2 paragonów. Kontynuować?");
  EXPECT_EQ(Box(1), "Brakuje 1 paragonów. Czy je odtworzyć?");
  EXPECT_EQ(Box(2), "Dopisano 1 paragonów. ");
  const auto receipts = Receipts();
  ASSERT_EQ(receipts.size(), 2u);
  // New receipts are appended, so the one just made follows the stored 501.
  const hostdoc::SalesHeader& made = receipts[1];
  // The number and identifier come from the bill's IdDokumentu and KluczDokumentu. Without them
  // the second run would not recognise this receipt and would make it again.
  EXPECT_EQ(+made.number, 502);
  EXPECT_EQ(+made.identifier, 602);
  EXPECT_EQ(+made.two, 2);
  EXPECT_EQ(FieldText(made.orderInfo), "Zamówienie: #0012"_mz);
  EXPECT_EQ(FieldText(made.documentDate), "26.03.03");
  EXPECT_EQ(FieldText(made.numberText), "PAR 1/26");
  // Cash 100000 and card 20000 give 120000; the transfer of 5000 is not added.
  EXPECT_DOUBLE_EQ(+made.billValue, 120000);
  EXPECT_DOUBLE_EQ(+made.value, 120000);
  EXPECT_DOUBLE_EQ(+made.transfer, 5000);
  // 120000 less the transfer of 5000.
  EXPECT_DOUBLE_EQ(+made.transferLeft, 115000);
  // Run again: every receipt is there, the run ends after its question.
  HostTestClearBoxes(0);
  HostTestQueuePeriod("26.03.01 26.03.31");
  // One answer is enough here, since nothing is missing and the second question is not reached.
  HostTestQueueAnswer(kYes);
  EXPECT_EQ(PressClosed(kCtrlF2), 0);
  EXPECT_EQ(HostTestBoxCount(0), 1);
  EXPECT_EQ(Receipts().size(), 2u);
}

TEST_F(BillListKeys, ACancelledPeriodOrQuestionChangesNothing) {
  AppendBill(Bill("26.03.03", 1, 502, 602, 12));
  // The period cancelled; then the question answered no.
  EXPECT_EQ(PressClosed(kCtrlF2), 0);
  HostTestQueuePeriod("26.03.01 26.03.31");
  // 0x500A is the "no" answer.
  HostTestQueueAnswer(0x500A);
  EXPECT_EQ(PressClosed(kCtrlF2), 0);
  EXPECT_EQ(Receipts().size(), 0u);
  HostTestQueueAnswer(0x500A);
  EXPECT_EQ(PressClosed(kCtrlF3), 0);
  // The one bill is the one stored at the start.
  EXPECT_EQ(ClosedBills().size(), 1u);
}

// The scan of the receipts stopped by the user (the second receipt would
// have matched): no question follows, no receipt is made.
TEST_F(BillListKeys, AStoppedReceiptScanMakesNoReceipt) {
  AppendBill(Bill("26.03.03", 1, 502, 602, 12));
  AppendBill(Bill("26.03.04", 1, 503, 603, 13));
  // This receipt matches neither bill. It takes up the first step of the scan, so that the stop
  // comes before the matching one is reached.
  AppendReceipt(Receipt("26.03.03", 77, 1, "Zamówienie: #0001"));
  AppendReceipt(Receipt("26.03.03", 502, 602, "Zamówienie: #0012"));
  HostTestQueuePeriod("26.03.01 26.03.31");
  HostTestQueueAnswer(kYes);
  // The second "yes" is there on purpose: if the stopped run still asked about missing receipts,
  // it would be told to create them and the count of 2 below would fail.
  HostTestQueueAnswer(kYes);
  // A scan cut short has not seen receipt 502 and would count it as missing. Going on from there
  // would create a duplicate, so the run has to end.
  HostTestCancelProgressAt(1);
  EXPECT_EQ(PressClosed(kCtrlF2), 0);
  HostTestCancelProgressAt(-1);
  EXPECT_EQ(HostTestBoxCount(0), 1);
  EXPECT_EQ(Box(0), "Do skontrolowania 2 paragonów. Kontynuować?");
  EXPECT_EQ(Receipts().size(), 2u);
  // Not stopped, the same scan finds the one receipt missing.
  HostTestClearBoxes(0);
  HostTestQueuePeriod("26.03.01 26.03.31");
  HostTestQueueAnswer(kYes);
  // Answered "no": the box text is what matters here, and nothing needs to be created.
  HostTestQueueAnswer(0x500A);
  EXPECT_EQ(PressClosed(kCtrlF2), 0);
  EXPECT_EQ(Box(1), "Brakuje 1 paragonów. Czy je odtworzyć?");
}

TEST_F(BillListKeys, ClosedBillsAreMadeFromReceiptsWithTheirOrdersLines) {
  AppendBill(Bill("26.03.02", 1, 501, 601, 11));
  AppendReceipt(Receipt("26.03.02", 501, 601, "Zamówienie: #0011"));
  // The info text carries two numbers: from "#0042/3" the rebuilt bill gets order 42 and
  // NrRaportuZmiany 3.
  hostdoc::SalesHeader lost = Receipt("26.03.05", 77, 701, "Zamówienie: #0042/3");
  lost.cash = 50000;
  lost.card = 10000;
  lost.billValue = 60000;
  // 13 * 60 + 7 is minute 787 of the day, which comes back as the closing time 13:07:00.
  lost.openingMinute = 13 * 60 + 7;
  lost.flags = 0x800;
  PutText(lost.numberText, "PAR 9/26");
  PutText(lost.waiterText, "4");
  AppendReceipt(lost);
  AppendReceipt(Receipt("26.03.06", 78, 702, "no order mark"));  // not from an order
  // The order of the lost bill: two lines with products; the later one
  // gives the place, the earlier time the header's time.
  OrderItemRecord a{}, b{};
  a.Identyfikator = 5, a.Ilosc = 1000, a.NrSali = 1, a.NrStolika = 3, a.NrOperatora = 4, a.NrZamowienia = 42;
  PutText(a.Data, "26.03.05"), PutText(a.Godz, "12:00:00");
  // The second line differs in table, NrDania and time, so the checks can tell which line each
  // header field came from.
  b = a;
  b.NrStolika = 8, b.NrDania = 1;
  PutText(b.Godz, "12:30:00");
  // The lines are filed under 77, the receipt's number, and not under order number 42; the rebuild
  // finds them by that number.
  Append(1859, 1270, &a, 77);
  Append(1859, 1270, &b, 77);
  HostTestQueueAnswer(kYes);
  HostTestQueuePeriod("26.03.01 26.03.31");
  EXPECT_EQ(PressClosed(kCtrlF3), 0);
  // One of three receipts leads to a new bill: 501 already has its bill and 78 names no order.
  EXPECT_EQ(Box(1), "Ilość dopisanych rachunków: 1.");
  auto bills = ClosedBills();
  ASSERT_EQ(bills.size(), 2u);
  const ClosedBillRecord& made = bills[1];
  // The receipt's number goes into both IdentDok and IdDokumentu, so the new bill still leads to
  // the order's lines.
  EXPECT_EQ(+made.IdentDok, 77);
  EXPECT_EQ(+made.IdDokumentu, 77);
  EXPECT_EQ(+made.KluczDokumentu, 701);
  EXPECT_EQ(+made.RodzajDok, 1);
  EXPECT_EQ(+made.NrZamowienia, 42);
  EXPECT_EQ(+made.NrRaportuZmiany, 3);
  EXPECT_EQ(+made.NrOperatora, 4);
  EXPECT_EQ(+made.NrOperatoraRozliczenia, 4);
  // Table 8 is from the 12:30 line, while the order time checked below is from the 12:00 line.
  EXPECT_EQ(+made.NrStolika, 8);
  EXPECT_EQ(FieldText(made.DataZamowienia), "26.03.05");
  EXPECT_EQ(FieldText(made.GodzZamowienia), "12:00:00");
  EXPECT_EQ(FieldText(made.GodzZamkniecia), "13:07:00");
  EXPECT_EQ(FieldText(made.NrDok), "PAR 9/26");
  EXPECT_EQ(FieldText(made.NrDok2), "Odtworzono");
  EXPECT_EQ(+made.StatusZam, 0x1000u | 0x4000u);
  EXPECT_DOUBLE_EQ(+made.Gotowka, 50000);
  EXPECT_DOUBLE_EQ(+made.Wartosc, 60000);
  // A second run finds the bill it made.
  HostTestQueueAnswer(kYes);
  HostTestQueuePeriod("26.03.01 26.03.31");
  EXPECT_EQ(PressClosed(kCtrlF3), 0);
  EXPECT_EQ(ClosedBills().size(), 2u);
}

// The first line that counts sets both time and place. After that an earlier line changes the time
// alone and a later line changes the place alone.
TEST_F(BillListKeys, TheHeaderOfARebuiltBillFollowsItsLines) {
  auto line = [](const char* date, const char* time, int16_t table, int16_t product) {
    OrderItemRecord l{};
    PutText(l.Data, date);
    PutText(l.Godz, time);
    l.NrStolika = table;
    l.Identyfikator = product;
    return l;
  };
  // The date is compared before the time. In the third case 26.03.06 09:00 is later than 26.03.05
  // 12:00 although its hour is smaller, so the table becomes 5 and the time stays 12:00:00. In the
  // last case table 6 has no product and 10:00:00 has no date, so the third line is the first to
  // count.
  struct Case {
    const char* name;
    std::vector<OrderItemRecord> lines;
    const char* time;
    int16_t table;
  } cases[] = {
      {"one line", {line("26.03.05", "12:00:00", 3, 1)}, "12:00:00", 3},
      {"an earlier line gives only its time", {line("26.03.05", "12:00:00", 3, 1), line("26.03.05", "11:00:00", 4, 1)},
       "11:00:00", 3},
      {"a later line gives its place", {line("26.03.05", "12:00:00", 3, 1), line("26.03.06", "09:00:00", 5, 1)},
       "12:00:00", 5},
      {"lines without a product or a date do not count",
       {line("26.03.05", "12:00:00", 6, 0), line("", "10:00:00", 7, 1), line("26.03.05", "12:00:00", 3, 1)},
       "12:00:00", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The function takes three lists with their counts; an unused list is null with count 0.
    const OrderItemRecord* lists[3] = {c.lines.data(), nullptr, nullptr};
    const int counts[3] = {static_cast<int>(c.lines.size()), 0, 0};
    OrderHeaderRecord h{};
    ASSERT_TRUE(HeaderFromOrderLines(lists, counts, &h));
    EXPECT_EQ(FieldText(h.GodzOtwarcia), c.time);
    EXPECT_EQ(+h.NrStolika, c.table);
  }
  // When no line counts there is nothing to build a header from, and the result is false.
  const OrderItemRecord none = line("26.03.05", "12:00:00", 6, 0);
  const OrderItemRecord* lists[3] = {&none, nullptr, nullptr};
  const int counts[3] = {1, 0, 0};
  OrderHeaderRecord h{};
  EXPECT_FALSE(HeaderFromOrderLines(lists, counts, &h));
}

TEST_F(BillListKeys, AnOpenBillSentToTheKitchenWithoutPrintersSaysNothingWasPrinted) {
  OrderHeaderRecord h{};
  // IdentDok 41 is what leads to the lines appended under 41 below; NrZamowienia is a separate
  // number and plays no part in finding them.
  h.IdentDok = 41;
  h.NrZamowienia = 5;
  Append(1858, 1269, &h);
  OrderItemRecord a{};
  a.Identyfikator = 5, a.Ilosc = 1000, a.CenaBrutto = 10000;
  Append(1859, 1270, &a, 41);
  FakeList list(1269, 746, 1);
  *list.Row<OrderHeaderRecord>(0) = h;
  EXPECT_EQ(list.Press(kF9, 1858), 0);
  EXPECT_EQ(Box(0), "Nic nie wydrukowano w kuchni");
  // The list is asked to reload even though nothing was printed.
  EXPECT_EQ(list.reload, 1);
}

}  // namespace
}  // namespace mesora

namespace mesora {
namespace {

TEST_F(BillListKeys, F5AddsAChosenProductAfterTheHighestItemAndAsksForTheNext) {
  ASSERT_TRUE(WriteOneProduct(1, "Napoje", "Piwo", "P1", 25000, false));
  // The stored line has item number 3 although it is alone, so the expected 4 shows that the new
  // number follows the highest item and not the count of lines.
  OrderItemRecord stored{};
  stored.Identyfikator = 1, stored.Ilosc = 1000, stored.NrTowaru = 3;
  SAFEFILE data;
  FakeList list(1270, 509, 1);
  OpenContents(list, data, stored);
  // A failed ASSERT inside a helper leaves just the helper, so the test has to stop itself here.
  ASSERT_FALSE(HasFatalFailure());
  // A product the catalogue does not hold is refused; the beer goes in
  // with the quantity the dialog offers (1.000).
  HostTestQueueChooserAnswer("99");
  EXPECT_EQ(list.Press(kF5, 1859), 0);
  EXPECT_EQ(Box(0), "Nie znaleziono produktu w liście dopuszczonych do sprzedaży");
  HostTestQueueChooserAnswer("1");
  ASSERT_EQ(HostTestSetDialogScript("expect-text 0 \"Wprowadź\"\nclick 20481\n"), 0);
  // Emptied just before the press, so that the post found below comes from this press and not from
  // opening the list or from the refused product.
  HostTestListLog(1);
  EXPECT_EQ(list.Press(kF5, 1859), 0);
  EXPECT_STREQ(HostTestDialogFailures(1), "");
  // The next product is asked for by a key posted to the list, not within the same press, which is
  // why one queued answer is enough.
  EXPECT_NE(std::string(HostTestListLog(1)).find("post 16128"), std::string::npos);
  // The list is closed before the file is opened a second time and counted.
  EXPECT_EQ(list.Press(kListCloses, 1859), 0);
  HostTestQueueChooserAnswer(nullptr);
  int32_t count = 0;
  SAFEFILE again;
  OpenRegisterFile(&again, 1859, RegisterName(1859, 41).c_str(), BoundModuleDescriptor(1270), &count);
  // The stored line and the beer; the refused product 99 left no record.
  ASSERT_EQ(count, 2);
  OrderItemRecord added{};
  // Records are counted from 0, so 1 is the line just added.
  ASSERT_EQ(od_fseek(again.Get(), 1, nullptr, BoundModuleDescriptor(1270), &added), 1);
  EXPECT_EQ(+added.Identyfikator, 1);
  EXPECT_EQ(+added.NrTowaru, 4);
  EXPECT_EQ(+added.Ilosc, 1000);
  EXPECT_EQ(+added.NrCeny, 1);
  EXPECT_DOUBLE_EQ(+added.CenaBrutto, 25000);
}

// An add-on chosen by F5 asks "Dodatek do produktu" with the buttons
// "Dodawany" and "Odejmowany", answered as the host answers the caller's
// own buttons: the second (0x5003) takes the current line's quantity
// away, the first (0x5009) and Esc add it. A current line already printed
// in the kitchen takes no add-on.
TEST_F(BillListKeys, F5AddsAnAddOnToTheCurrentLineOrTakesItAwayByTheButtonPressed) {
  ASSERT_TRUE(WriteOneProduct(2, "Dodatki", "Sos", "S1", 3000, true));
  OrderItemRecord stored{};
  // The quantity 2000 is the one the add-ons must take over, with its sign turned when they are
  // taken away.
  stored.Identyfikator = 1, stored.Ilosc = 2000, stored.NrTowaru = 3;
  SAFEFILE data;
  FakeList list(1270, 509, 1);
  OpenContents(list, data, stored);
  ASSERT_FALSE(HasFatalFailure());
  // 0x5009 and 0x5002 both give +2000 without the mark; 0x5003 gives -2000 with it.
  const struct {
    int answer;
    int32_t quantity;
    bool subtracted;
  } cases[] = {{0x5009, 2000, false}, {0x5003, -2000, true}, {0x5002, 2000, false}};
  for (const auto& c : cases) {
    HostTestQueueChooserAnswer("2");
    HostTestQueueAnswer(c.answer);
    EXPECT_EQ(list.Press(kF5, 1859), 0);
  }
  const int asked = HostTestBoxCount(0);
  // Must hold before the loop, which reads exactly these boxes.
  ASSERT_EQ(asked, 3);
  for (int i = 0; i < asked; ++i) EXPECT_EQ(Box(i), "Dodatek do produktu\n[0:Dodawany][1:Odejmowany]");
  // Printed in the kitchen: refused, nothing asked or added.
  list.Row<OrderItemRecord>(0)->Status |= 0x04;
  HostTestQueueChooserAnswer("2");
  EXPECT_EQ(list.Press(kF5, 1859), 0);
  // One more box than before, and it is the refusal: the add-on question was not asked a fourth
  // time.
  ASSERT_EQ(HostTestBoxCount(0), 4);
  EXPECT_EQ(Box(3), "Produkt wydrukowany w kuchni. Nie można modyfikować dodatków");
  EXPECT_EQ(list.Press(kListCloses, 1859), 0);
  HostTestQueueChooserAnswer(nullptr);
  int32_t count = 0;
  SAFEFILE again;
  OpenRegisterFile(&again, 1859, RegisterName(1859, 41).c_str(), BoundModuleDescriptor(1270), &count);
  // The stored line and the three add-ons; the refused press added nothing.
  ASSERT_EQ(count, 4);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(testing::Message() << "answer 0x" << std::hex << cases[i].answer);
    OrderItemRecord added{};
    // Index 0 is the stored line, so case i is found at i + 1.
    ASSERT_EQ(od_fseek(again.Get(), i + 1, nullptr, BoundModuleDescriptor(1270), &added), 1);
    EXPECT_EQ(+added.Identyfikator, 2);
    // An add-on keeps item number 3 of its line, where an ordinary product would get 4; the shared
    // number is what ties them together.
    EXPECT_EQ(+added.NrTowaru, 3) << "the current line's item";
    EXPECT_EQ(+added.Ilosc, cases[i].quantity);
    // A line taken away has both the negative quantity and the bit 0x8000; an added one has
    // neither.
    EXPECT_EQ((added.Status & 0x8000) != 0, cases[i].subtracted);
  }
}

}  // namespace
}  // namespace mesora

namespace mesora {
namespace {

// The host's list window of the closed bills painted as it opens: the
// title bar, the column captions on the header, the one bill's row marked
// as the current one, white rows under it.
TEST_F(BillListKeys, TheClosedBillsListIsPaintedWithItsColumns) {
  // The columns are installed before the window opens, because the captions checked at the end are
  // painted from them.
  InitOrdersListGlobals();
  InstallListColumns();
  AppendBill(Bill("26.03.02", 1, 501, 601, 11));
  const std::string out = std::string(MESORA_BIN_DIR) + "/..";
  // Pictures are written to this folder until null is passed, so that is done right after the list
  // closes.
  HostTestListPictures(out.c_str());
  HostTestListLog(1);  // no keys: the list opens and closes
  EXPECT_EQ(HostBrowseRegister(1862, RegisterName(1862).c_str(), BoundModuleDescriptor(1273)), 1);
  HostTestListPictures(nullptr);
  const platform::Image p = platform::Image::LoadPng(out + "/list-1273.png");
  ASSERT_FALSE(p.Empty());
  // The header starts at 46 and the first row at 66. The samples at 48, 68 and 88 therefore fall
  // two pixels inside the header, the bill's row and the empty row under it.
  constexpr int kHeader = 26 + 20, kRow = kHeader + 20;
  EXPECT_EQ(p.Pixel(p.Width() / 2, 3), RGB(44, 82, 130));
  // Sampled near the right edge to hit the background and not a letter; the captions are looked
  // for separately, from the left.
  EXPECT_EQ(p.Pixel(p.Width() - 12, kHeader + 2), RGB(208, 214, 222));
  // The current row has the same colour as the title bar.
  EXPECT_EQ(p.Pixel(p.Width() - 12, kRow + 2), RGB(44, 82, 130));
  EXPECT_EQ(p.Pixel(p.Width() - 12, kRow + 22), RGB(255, 255, 255));
  bool ink = false;
  // One pixel of the text colour is enough, and both loops stop at it; the exact shape of the
  // letters is not checked.
  for (int y = kHeader; y < kRow && !ink; ++y)
    for (int x = 9; x < 200 && !ink; ++x) ink = p.Pixel(x, y) == RGB(20, 20, 20);
  EXPECT_TRUE(ink);  // the captions
}

}  // namespace
}  // namespace mesora
