// The open-bills register part of the order objects.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "module/orders/rachunki.h"
#include "module/inc/table_button_state.h"
#include "module/orders/tests/order_fixture.h"

namespace {

using namespace mesora;
using mesora::test::OrderFolderTest;

// Bills here carry nothing but an identifier and an amount, every other field being zero, which is
// enough for tests of positions, sums and locks. Records reach the register through AppendHeader
// and are checked through StoredHeaders, apart from the CRachunki object under test.
class BillRegisters : public OrderFolderTest {
 protected:
  static OrderHeaderRecord Bill(int ident, double amount) {
    OrderHeaderRecord h{};
    h.IdentDok = ident;
    h.Wartosc = amount;
    return h;
  }
};

TEST_F(BillRegisters, PositionsOutsideTheRegisterAndAClosedRegisterAreRefused) {
  CRachunki bills;
  // Before the register is opened both calls answer -1, which keeps that case apart from the 1
  // given further down for a position outside an open register.
  EXPECT_EQ(bills.OdczytajRekordRachunku(0), -1);
  EXPECT_EQ(bills.ZapiszRekordRachunku(0), -1);
  AppendHeader(Bill(1, 10000));
  AppendHeader(Bill(2, 20000));
  ASSERT_EQ(bills.OtworzPlikRachunkow(GASTRO_RACHUNKI), 0);
  EXPECT_EQ(bills.openCount, 2);
  // Positions count from 0, so two bills fill 0 and 1: position 2 is the first one past the end
  // and -1 lies before the start.
  EXPECT_EQ(bills.OdczytajRekordRachunku(2), 1);
  EXPECT_EQ(bills.OdczytajRekordRachunku(-1), 1);
  EXPECT_EQ(bills.ZapiszRekordRachunku(2), 1);
  // The lookup answers with a position, not an identifier: bill 2 was appended second and so is
  // found at position 1.
  ASSERT_EQ(bills.FindBillByIdent(2), 1);
  // ZapiszRekordRachunku is given a position and no record. It writes what the static Current()
  // holds, so the table set here must turn up in the stored record at position 1.
  CRachunki::Current()->NrStolika = 12;
  EXPECT_EQ(bills.ZapiszRekordRachunku(1), 0);
  EXPECT_EQ(bills.FindBillByIdent(0), -1);
  EXPECT_EQ(bills.FindBillByIdent(3), -1);
  // Closing a register that is already closed answers 0 as well, so callers may close without
  // asking first.
  EXPECT_EQ(bills.ZamknijPlikRachunkow(), 0);
  EXPECT_EQ(bills.ZamknijPlikRachunkow(), 0);
  EXPECT_EQ(StoredHeaders()[1].NrStolika, 12);
}

TEST_F(BillRegisters, DeletingABillTakesItOutOfTheRunningSums) {
  CRachunki bills;
  ASSERT_EQ(bills.OtworzPlikRachunkow(GASTRO_RACHUNKI), 0);
  // The sums are built up by hand beside the file: after the three bills the amount stands at
  // 10000 + 20000 + 40000 = 70000.
  for (auto h : {Bill(1, 10000), Bill(2, 20000), Bill(3, 40000)}) {
    HostUpdateRegisterSums(CRachunki::Descriptor(), &h, 1);
    AppendHeader(h);
  }
  // The sums go out through openData, so this has to come before the close. Opening again lets the
  // deletes start from a register that already holds the three bills and their sums.
  HostWriteRegisterSums(CRachunki::Descriptor(), bills.openData);
  bills.ZamknijPlikRachunkow();
  ASSERT_EQ(bills.OtworzPlikRachunkow(GASTRO_RACHUNKI), 0);
  EXPECT_EQ(bills.UsunRekordRachunku(0), 0) << "identifier 0 touches nothing";
  EXPECT_EQ(bills.UsunRekordRachunku(2), 0);
  // The same identifier a second time is a missing bill and answers 1, unlike identifier 0, which
  // answers 0 without a search result to report.
  EXPECT_EQ(bills.UsunRekordRachunku(2), 1);
  EXPECT_EQ(bills.openCount, 2);
  // The sums are read back from the register first, so the check is on what the delete stored and
  // not on what the loop above left in memory: 70000 - 20000 = 50000.
  HostReadRegisterSums(CRachunki::Descriptor(), bills.openData);
  EXPECT_DOUBLE_EQ(HostRegisterSum(CRachunki::Descriptor(), 1), 50000);
  bills.ZamknijPlikRachunkow();
  ASSERT_EQ(StoredHeaders().size(), 2u);
}

// Three answers are told apart: -1 for a register without bills, -2 when there are bills but not
// the one asked for, and 0 once the bill is locked. The test never opens the register itself, so
// LockBillRecord has to manage without that. The copy is looked at only after the lock that
// succeeded.
TEST_F(BillRegisters, LockAnswersForMissingBillsAndCopiesTheLockedOne) {
  CRachunki bills;
  OrderHeaderRecord copy;
  EXPECT_EQ(bills.LockBillRecord(5, nullptr, nullptr, &copy), -1) << "empty register";
  AppendHeader(Bill(5, 70000));
  EXPECT_EQ(bills.LockBillRecord(6, nullptr, nullptr, &copy), -2);
  EXPECT_EQ(bills.LockBillRecord(5, nullptr, nullptr, &copy), 0);
  EXPECT_DOUBLE_EQ(+copy.Wartosc, 70000);
  EXPECT_EQ(bills.UnlockBillRecords(), 1);
}

}  // namespace

namespace {

// Bills here have a place and a status, and their order number equals their identifier, so bill 2
// is also order 2. The tests change, delete, load and walk such bills through CRachunki and then
// compare with the stored headers.
class OpenBillChanges : public OrderFolderTest {
 protected:
  static OrderHeaderRecord Bill(int ident, int16_t hall, int16_t table, uint32_t status = 0) {
    OrderHeaderRecord h{};
    h.IdentDok = ident;
    h.NrSali = hall;
    h.NrStolika = table;
    h.NrZamowienia = static_cast<int16_t>(ident);
    h.StatusZam = status;
    return h;
  }
  // A missing bill comes back as a zeroed record, not as a failure. Checks made through this
  // therefore expect values other than zero, since a zero would also match a bill that is not
  // there.
  OrderHeaderRecord Stored(int ident) const {
    for (const auto& h : StoredHeaders())
      if (h.IdentDok == ident) return h;
    return OrderHeaderRecord{};
  }
};

TEST_F(OpenBillChanges, OneBillIsChangedWhereItIs) {
  for (int i = 1; i <= 3; ++i) AppendHeader(Bill(i, 1, static_cast<int16_t>(i)));
  CRachunki bills;
  EXPECT_EQ(bills.UstawStatusZeDanieNaStoliku(2), 0) << "not open: nothing, no failure";
  EXPECT_EQ(bills.SetBillOperator(2, 7), 0);
  ASSERT_EQ(bills.OtworzPlikRachunkow(GASTRO_RACHUNKI), 0);
  EXPECT_EQ(bills.UstawStatusZeDanieNaStoliku(2), 0);
  // The two setters differ on a missing bill: the status call reports it with 1, while
  // SetBillOperator below answers 0.
  EXPECT_EQ(bills.UstawStatusZeDanieNaStoliku(9), 1);
  EXPECT_EQ(bills.SetBillOperator(3, 7), 0);
  EXPECT_EQ(bills.SetBillOperator(9, 7), 0) << "a missing bill is no failure";
  // The arguments are identifier, hall and table: bill 1 moves from hall 1, table 1 to hall 2,
  // table 21.
  EXPECT_EQ(bills.SetBillTable(1, 2, 21), 0);
  bills.ZamknijPlikRachunkow();
  EXPECT_EQ(+Stored(2).StatusZam, kOrderDishCarried);
  EXPECT_EQ(+Stored(3).NrOperatora, 7);
  EXPECT_EQ(+Stored(1).NrSali, 2);
  EXPECT_EQ(+Stored(1).NrStolika, 21);
  // Still three records: the changes were made in place, and the calls for the missing bill 9
  // added none.
  EXPECT_EQ(StoredHeaders().size(), 3u);
}

TEST_F(OpenBillChanges, DeletesByPositionAndByPlaceAndTheHandheldLookup) {
  for (int i = 1; i <= 4; ++i) {
    // The bills stand at tables 11 to 14 of hall 1. Bill 3 alone has a handheld number and a
    // handheld order, so a hit at position 2 can only be that bill.
    OrderHeaderRecord h = Bill(i, 1, static_cast<int16_t>(10 + i));
    h.NrPalmtopa = static_cast<int16_t>(i == 3 ? 5 : 0);
    const int32_t handheldOrder = i == 3 ? 777 : 0;
    // The handheld's order number has no field of its own in the record; it lies in the first four
    // bytes of reserved462, and memcpy puts it there whatever the alignment.
    std::memcpy(h.reserved462, &handheldOrder, sizeof handheldOrder);
    AppendHeader(h);
  }
  CRachunki bills;
  EXPECT_EQ(bills.UsunRekordRachunkuWgNrRekordu(0), -1);
  ASSERT_EQ(bills.OtworzPlikRachunkow(GASTRO_RACHUNKI), 0);
  int ident = 0;
  // With handheld 0 the search goes by the identifier passed in, and that is 0 too, so nothing is
  // found although 777 is a stored order number.
  EXPECT_EQ(bills.WyszukajRekordRachunkuDlaPondrel(&ident, 0, 777), -1) << "all identifiers zero";
  // A search by handheld does not need the identifier pointer; where one is given, the identifier
  // of the bill found is written through it.
  EXPECT_EQ(bills.WyszukajRekordRachunkuDlaPondrel(nullptr, 5, 777), 2);
  EXPECT_EQ(bills.WyszukajRekordRachunkuDlaPondrel(&ident, 5, 777), 2);
  EXPECT_EQ(ident, 3) << "the identifier of the bill found by the handheld";
  ident = 4;
  EXPECT_EQ(bills.WyszukajRekordRachunkuDlaPondrel(&ident, 0, 0), 3);
  ident = 9;
  EXPECT_EQ(bills.WyszukajRekordRachunkuDlaPondrel(&ident, 0, 0), -1);
  // Four bills fill positions 0 to 3, so -1 and 4 are the nearest positions outside.
  for (int n : {-1, 4}) EXPECT_EQ(bills.UsunRekordRachunkuWgNrRekordu(n), 1) << n;
  // Bill 2 stands at hall 1, table 12. This call differs from the next one in the table alone, and
  // that is enough to leave the bill where it is.
  EXPECT_EQ(bills.UsunRekordRachunkuWgStolikaSaliNrZamowienia(2, 1, 99, 2), 1) << "another table";
  EXPECT_EQ(bills.UsunRekordRachunkuWgStolikaSaliNrZamowienia(2, 1, 12, 2), 0);
  EXPECT_EQ(bills.UsunRekordRachunkuWgNrRekordu(0), 0);
  EXPECT_EQ(bills.openCount, 2);
  bills.ZamknijPlikRachunkow();
  std::vector<int> left;
  for (const auto& h : StoredHeaders()) left.push_back(+h.IdentDok);
  // Sorted first, so the check does not depend on the order the deletes leave the records in.
  // Bills 3 and 4 remaining shows that position 0 held bill 1.
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<int>{3, 4}));
}

TEST_F(OpenBillChanges, LoadsAndRefreshesFollowTheFile) {
  AppendHeader(Bill(1, 1, 1));
  AppendHeader(Bill(2, 2, 1));
  AppendHeader(Bill(3, 1, 2));
  CRachunki bills;
  EXPECT_EQ(bills.LoadOpenBills(0), -1) << "not open";
  HostTestReleaseClock(0);
  // A refresh answers 1 when it loaded the bills and 0 when it had no need to. It works here
  // without the register having been opened, unlike LoadOpenBills above. Hall 1 has bills 1 and 3.
  ASSERT_EQ(bills.RefreshHallBills(1), 1);
  EXPECT_EQ(bills.billCount, 2);
  // Unchanged (once the stamp is older than the file system's tick): not
  // loaded again.
  // (A slow run may have trusted the first stamp already.)
  ::usleep(40000);
  ASSERT_GE(bills.RefreshHallBills(1), 0);
  EXPECT_EQ(bills.RefreshHallBills(1), 0);
  // Hall 0 stands for all halls. The file is the same as before, so it is the change of hall that
  // forces this load.
  EXPECT_EQ(bills.RefreshHallBills(0), 1) << "another hall";
  EXPECT_EQ(bills.billCount, 3);
  // A change of one record in place, right after the stamp was taken:
  // the length stays, the nanosecond stamp moves on.
  ::usleep(40000);
  ASSERT_GE(bills.RefreshHallBills(1), 0);
  ASSERT_EQ(bills.OtworzPlikRachunkow(GASTRO_RACHUNKI), 0);
  // Bill 2 moves from hall 2 to hall 1, so a refresh that missed the change would still count two
  // bills there instead of three.
  ASSERT_EQ(bills.SetBillTable(2, 1, 9), 0);
  bills.ZamknijPlikRachunkow();
  EXPECT_EQ(bills.RefreshHallBills(1), 1);
  EXPECT_EQ(bills.billCount, 3);

  ASSERT_EQ(bills.OtworzPlikRachunkow(GASTRO_RACHUNKI), 0);
  std::vector<int> seen;
  auto collect = [](const OrderHeaderRecord* h, void* data) {
    static_cast<std::vector<int>*>(data)->push_back(+h->IdentDok);
    return h->IdentDok == 2 ? 0 : 1;
  };
  // The walk answers 1 even when the callback ends it early by returning 0, so the result does not
  // tell a stopped walk from a full one.
  EXPECT_EQ(bills.ForEachOpenBill(collect, &seen), 1);
  EXPECT_EQ(seen, (std::vector<int>{1, 2})) << "stops where the callback says";
  AppendHeader(Bill(4, 1, 3));
  seen.clear();
  EXPECT_EQ(bills.ForEachOpenBill([](const OrderHeaderRecord* h, void* d) {
    static_cast<std::vector<int>*>(d)->push_back(+h->IdentDok);
    return 1;
  }, &seen), 1);
  EXPECT_EQ(seen.size(), 4u) << "a bill appended meanwhile is seen";
  // 3 - 2 is hall 1, where all four bills stand by now, bill 2 having been moved there.
  EXPECT_EQ(bills.LoadOpenBills(3 - 2), 1);
  EXPECT_EQ(bills.billCount, 4);
}

TEST_F(OpenBillChanges, LoadsAndWalksOverManyBillsGiveEveryBillInItsOrder) {
  // More bills than one host call gives, of three halls.
  constexpr int kBills = 1300;
  std::vector<OrderHeaderRecord> written;
  // The hall is 1 + i % 3, so hall 2 gets bills 1, 4, 7 and so on to 1300, which makes 434 of them
  // spread over the whole file.
  for (int i = 1; i <= kBills; ++i) written.push_back(Bill(i, static_cast<int16_t>(1 + i % 3), static_cast<int16_t>(i % 40)));
  char name[260] = {};
  BuildRegisterFileName(GASTRO_RACHUNKI, 0, name);
  ASSERT_TRUE(HostWriteRegisterFile(name, CRachunki::Descriptor(), written.data(), kBills));
  CRachunki bills;
  ASSERT_EQ(bills.OtworzPlikRachunkow(GASTRO_RACHUNKI), 0);
  ASSERT_EQ(bills.LoadOpenBills(2), 1);
  std::vector<int> hall2, expected2;
  for (int i = 0; i < bills.billCount; ++i) hall2.push_back(+bills.bills[i].IdentDok);
  for (const auto& h : written)
    if (h.NrSali == 2) expected2.push_back(+h.IdentDok);
  EXPECT_EQ(hall2, expected2) << "one hall's bills in file order";
  ASSERT_EQ(bills.LoadOpenBills(0), 1);
  ASSERT_EQ(bills.billCount, kBills);
  // Whole records are compared as bytes, so a difference shows in any field, not just in those
  // Bill sets.
  EXPECT_EQ(std::memcmp(bills.bills, written.data(), sizeof(OrderHeaderRecord) * kBills), 0) << "every byte";

  // The walk in index order, as a read of each position gives it.
  std::vector<int> byIndex;
  for (int n = 0; n < bills.openCount; ++n) {
    OrderHeaderRecord h;
    // Each position is read singly through the index, which gives an expected order that owes
    // nothing to the walk under test.
    ASSERT_EQ(od_fseek(bills.openData, n, bills.openIndexTable, CRachunki::Descriptor(), &h), 1);
    byIndex.push_back(+h.IdentDok);
  }
  struct Walk {
    CRachunki* bills;
    std::vector<int> seen;
    // Identifiers start at 1, so the 0 set at first matches no bill and the first walk runs to the
    // end.
    int stopAt;
  } walk{&bills, {}, 0};
  auto visit = [](const OrderHeaderRecord* h, void* d) {
    auto* w = static_cast<Walk*>(d);
    w->seen.push_back(+h->IdentDok);
    // A register call of the callback's own changes nothing of the walk.
    if (w->seen.size() % 100 == 1) w->bills->FindBillByIdent(kBills - 3);
    return h->IdentDok == w->stopAt ? 0 : 1;
  };
  EXPECT_EQ(bills.ForEachOpenBill(visit, &walk), 1);
  EXPECT_EQ(walk.seen, byIndex);
  walk.seen.clear();
  walk.stopAt = byIndex[700];
  EXPECT_EQ(bills.ForEachOpenBill(visit, &walk), 1);
  // The callback notes the bill before it asks to stop, so the bill at index 700 is included and
  // 701 are seen.
  EXPECT_EQ(walk.seen, std::vector<int>(byIndex.begin(), byIndex.begin() + 701)) << "stops where the callback says";
  bills.ZamknijPlikRachunkow();
}

TEST_F(OpenBillChanges, TheKitchensDishReadyMarksOrMakesTheBill) {
  AppendHeader(Bill(1, 1, 1, kOrderDishCarried));
  CRachunki bills;
  // Starts with text in it, so that the empty message checked below shows the call cleared it.
  char message[512] = "x";
  EXPECT_EQ(bills.MarkDishReady(1, nullptr, message), 0) << "not open: nothing";
  ASSERT_EQ(bills.OtworzPlikRachunkow(GASTRO_RACHUNKI), 0);
  EXPECT_EQ(bills.MarkDishReady(1, nullptr, message), 0);
  EXPECT_STREQ(message, "");
  // The status is compared as a whole: the mark replaces kOrderDishCarried and is not added to it.
  EXPECT_EQ(+Stored(1).StatusZam, kOrderKitchenReady);
  // A kitchen item of an order without an open bill: a bill is made.
  uint8_t item[455] = {};
  // The item is laid out by byte offset, and the offsets must agree with KitchenItemRecord. Only 8
  // characters are copied for the date and the time; the zeroed array ends the strings.
  std::memcpy(item + 2, "19.12.26", 8);
  std::memcpy(item + 11, "12:30:00", 8);
  const int16_t hall = 2, table = 7, waiter = 4, number = 31;
  std::memcpy(item + 190, &hall, 2);
  std::memcpy(item + 192, &table, 2);
  std::memcpy(item + 194, &waiter, 2);
  std::memcpy(item + 196, &number, 2);
  const auto* kitchen = reinterpret_cast<const KitchenItemRecord*>(item);
  // No bill 5 exists, so one is made: its identifier comes from the call, its table, order number
  // and opening time from the item.
  EXPECT_EQ(bills.MarkDishReady(5, kitchen, message), 0);
  const OrderHeaderRecord made = Stored(5);
  EXPECT_EQ(+made.StatusZam, 0x8040u);
  EXPECT_EQ(+made.NrStolika, 7);
  EXPECT_EQ(+made.NrZamowienia, 31);
  EXPECT_STREQ(made.GodzOtwarcia, "12:30:00");
  EXPECT_EQ(bills.MarkDishReady(6, nullptr, message), -1) << "no bill and no item";
  EXPECT_NE(std::string(message).find("kucharza"), std::string::npos);
}

TEST_F(OpenBillChanges, DishReadyKeepsALockTheStationHeldAndDropsItsOwn) {
  AppendHeader(Bill(1, 1, 1));
  AppendHeader(Bill(2, 1, 2));
  CRachunki bills;
  ASSERT_EQ(bills.OtworzPlikRachunkow(GASTRO_RACHUNKI), 0);
  ASSERT_EQ(bills.LockBillRecord(2, nullptr, nullptr, nullptr), 0);
  char message[512];
  EXPECT_EQ(bills.MarkDishReady(2, nullptr, message), 0);
  // The host names a locked record by position, so 1 is bill 2.
  EXPECT_EQ(HostLockedRecordNumber(bills.openData), 1) << "the order screen's lock stays";
  // Marking bill 1 concerns position 0, another record than the one the station holds, and the
  // lock on position 1 must survive it.
  EXPECT_EQ(bills.MarkDishReady(1, nullptr, message), 0);
  EXPECT_EQ(HostLockedRecordNumber(bills.openData), 1) << "the lock taken for the mark is gone";
}

}  // namespace
