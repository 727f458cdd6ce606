// Repair of the bill registers: identifier lists, order file names and the
// re-creation of lost open bills.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hostapi/host_slots.h"
#include "module/billing/bill_repair.h"
#include "module/core/register_catalogue.h"
#include "module/core/register_files.h"
#include "module/orders/rachunki.h"
#include "module/orders/tests/order_fixture.h"

namespace {

using namespace mesora;

// Checks the repair of the bill registers from the bottom up: reading an order's number out of its
// file name, keeping and comparing lists of identifiers, and the repair itself. The repair tests
// build their state through the fixture: order files, headers of open bills and records of closed
// ones. The answer to the question must be queued before the call, because the box is shown and
// answered inside it. The outcome is then read from the last message box and, where bills are
// re-created, from the stored headers.
TEST(OrderFileNames, NumbersAreReadOnlyFromWellFormedNames) {
  const struct {
    const char* name;
    int number;
  } cases[] = {
      {"I123.GAS", 123}, {"i7.gas", 7},   {"I0.GAS", 0},     {"I12.GAZ", -1}, {"X5.GAS", -1},
      {"I-5.GAS", -1},   {"I.GAS", -1},   {"I12", -1},       {"I12.GASX", -1}, {"I12x.GAS", -1},
      {"I99999999999.GAS", -1}, {"I2147483647.GAS", 2147483647}, {"I2147483648.GAS", -1}, {"", -1},
  };
  // The number must fit an int: 2147483647 is read as it stands, while 2147483648 gives -1 like a
  // malformed name instead of wrapping round. Zero is a valid number, so a caller has to test for
  // -1 and not for zero.
  for (const auto& c : cases) EXPECT_EQ(ParseOrderFileNumber(c.name, 'I', ".GAS"), c.number) << c.name;
  EXPECT_EQ(ParseOrderFileNumber(nullptr, 'I', ".GAS"), -1);
}

// Builds its list with addByValue, which keeps repeats where InsertSorted drops them; the
// duplicate counts below need those repeats.
GrowArray Sorted(std::initializer_list<uint32_t> values) {
  GrowArray a(2);
  for (uint32_t v : values) a.addByValue(v);
  a.Sort();
  return a;
}

TEST(IdentifierLists, SortedInsertsAndCounts) {
  GrowArray a(2);
  for (uint32_t v : {50u, 10u, 30u, 10u, 40u, 50u, 20u}) ASSERT_GE(a.InsertSorted(v), 0);
  ASSERT_EQ(a.count(), 5) << "repeats are not inserted again";
  for (int i = 0; i < a.count(); ++i) EXPECT_EQ(a[i], 10u * (i + 1));
  EXPECT_EQ(a.InsertSorted(30), 2) << "the index of the value already there";
  EXPECT_EQ(a.InsertAt(6), -1);
  EXPECT_EQ(a.InsertAt(-1), -1);
  EXPECT_TRUE(a.Contains(40));
  EXPECT_FALSE(a.Contains(45));
  a.Clear();
  EXPECT_EQ(a.count(), 0);
  EXPECT_EQ(a.capacity(), 0);

  EXPECT_EQ(CountDuplicates(Sorted({})), 0);
  EXPECT_EQ(CountDuplicates(Sorted({7})), 0);
  // Extra copies are counted, not distinct values: 7 three times gives 2 and 9 twice gives 1, so
  // 3.
  EXPECT_EQ(CountDuplicates(Sorted({7, 7, 7, 8, 9, 9})), 3);
  EXPECT_EQ(CountCommonValues(Sorted({1, 5, 9}), Sorted({5})), 1);
  EXPECT_EQ(CountCommonValues(Sorted({1, 5, 9}), Sorted({})), 0);
  EXPECT_EQ(CountCommonValues(Sorted({}), Sorted({1})), 0);
  EXPECT_EQ(CountCommonValues(Sorted({1, 5, 9, 12}), Sorted({0, 5, 6, 9, 13})), 2);
  // As a signed int 0xF0000000 is negative and would sort before 1.
  const uint32_t big = 0xF0000000u, small = 1;
  EXPECT_GT(CompareUnsigned(&big, &small), 0) << "unsigned order";
  const int x = 3, y = 8;
  EXPECT_EQ(CompareInts(&x, &y), -5);
}

TEST(IdentifierLists, AFailedGrowthIsAnswered) {
  GrowArray a(4);
  const GrowthRealloc saved = GrowthReallocHook();
  GrowthReallocHook() = [](void*, size_t) -> void* { return nullptr; };
  const int added = a.addByValue(1);
  const int inserted = a.InsertSorted(1);
  // The hook outlives the list, so it is put back before the checks and later tests grow their
  // lists normally.
  GrowthReallocHook() = saved;
  EXPECT_EQ(added, -1);
  EXPECT_EQ(inserted, -1);
  EXPECT_EQ(a.count(), 0);
}

class LostBills : public mesora::test::OrderFolderTest {
 protected:
  void SetUp() override {
    OrderFolderTest::SetUp();
    // Identifiers are offsets from a number just drawn from counter 24, so the tests do not depend
    // on where the counter stands.
    base_ = HostNextNumber(24);
  }
  void StoreOrder(int ident, int16_t table, const char* time) {
    OrderItemRecord l = Line("Zupa", 5, 1000, 120000);
    PutText(l.Data, "19.12.26");
    PutText(l.Godz, time);
    l.NrStolika = table;
    l.NrSali = 1;
    l.NrOperatora = 3;
    l.NrZamowienia = static_cast<int16_t>(ident % 1000);
    StoreLines(ident, {l});
  }
  static OrderHeaderRecord Bill(int ident) {
    OrderHeaderRecord h{};
    h.IdentDok = ident;
    return h;
  }
  static std::string Caption() { return HostTestBoxText(HostTestBoxCount(0) - 1, 0); }
  static std::string Text() { return BoxText(HostTestBoxCount(0) - 1); }
  int base_ = 0;
};

TEST_F(LostBills, OrdersWithoutABillGetOneAndTheCounterMovesOn) {
  CRachunki bills;
  ClosedBillRecord closed{};
  closed.IdentDok = base_ + 5;
  ASSERT_EQ(bills.AppendClosedBillRecord(closed), 0);
  AppendHeader(Bill(base_ + 9));
  StoreOrder(base_ + 3, 12, "10:15:00");
  StoreOrder(base_ + 5, 13, "10:16:00");  // closed already
  StoreOrder(base_ + 9, 14, "10:17:00");  // open
  // The known bills are 5 and 9 from the base. Orders 3 and 40 lie outside that span on either
  // side and are still found, so the search reaches past the known identifiers.
  StoreOrder(base_ + 40, 15, "10:18:00");
  HostTestQueueAnswer(0x5009);
  SerwisoweOdtworzenieRachunkowOtwartych();
  EXPECT_EQ(Caption(), "Uwaga");
  EXPECT_NE(Text().find(": 2"), std::string::npos) << Text();
  std::vector<int> idents;
  for (const auto& h : StoredHeaders()) {
    idents.push_back(+h.IdentDok);
    if (h.IdentDok == base_ + 3) {
      EXPECT_EQ(+h.NrStolika, 12);
      EXPECT_STREQ(h.GodzOtwarcia, "10:15:00");
      EXPECT_EQ(+h.NrOperatora, 3);
    }
  }
  EXPECT_EQ(idents, (std::vector<int>{base_ + 9, base_ + 3, base_ + 40}));
  // Drawing base_ left the next number at base_ + 1; the 100 skipped make it base_ + 101.
  EXPECT_EQ(HostNextNumber(24), base_ + 101) << "the counter moved on by 100";
}

TEST_F(LostBills, NoAnswerOrNoKnownBillRecreatesNothing) {
  StoreOrder(base_ + 3, 12, "10:15:00");
  SerwisoweOdtworzenieRachunkowOtwartych();
  EXPECT_EQ(Caption(), "Wystąpiły błędy") << "nothing known to span";
  EXPECT_NE(Text().find(": 0"), std::string::npos);
  AppendHeader(Bill(base_ + 9));
  HostTestQueueAnswer(0x5002);
  SerwisoweOdtworzenieRachunkowOtwartych();
  EXPECT_EQ(Caption(), "Uwaga");
  EXPECT_NE(Text().find(": 0"), std::string::npos);
  EXPECT_EQ(StoredHeaders().size(), 1u);
}

TEST_F(LostBills, TheExtraCheckCountsBillsKeptTwice) {
  HostTestQueueAnswer(0x5002);
  XSerwisoweOdtworzenieRachunkowOtwartych(nullptr);
  EXPECT_EQ(HostTestBoxCount(0), 1) << "only the question when not asked to";
  CRachunki bills;
  for (int ident : {base_ + 1, base_ + 2, base_ + 2}) {
    ClosedBillRecord closed{};
    closed.IdentDok = ident;
    ASSERT_EQ(bills.AppendClosedBillRecord(closed), 0);
  }
  // Closed holds 1, 2, 2 and open holds 1, 1, 3: 1 is repeated among the open, 2 among the closed,
  // and 1 is in both.
  for (int ident : {base_ + 1, base_ + 1, base_ + 3}) AppendHeader(Bill(ident));
  HostTestQueueAnswer(0x5009);
  XSerwisoweOdtworzenieRachunkowOtwartych(nullptr);
  const std::string text = Text();
  // Kept twice: once among the open, once among the closed, one in both.
  for (const char* count : {"otwartych:\t\x02" "1", "zamkniętych:\t\x02" "1", "zdublowanych:\t\x02" "1"})
    EXPECT_NE(text.find(count), std::string::npos) << count << " in " << text;
}

TEST_F(LostBills, TheExtraCheckReadsEveryRecordOfALargeRegister) {
  // Records read many at a time: a bill kept twice far apart in a register
  // of several blocks, and one kept in both registers at its end, are found.
  std::vector<ClosedBillRecord> closed(1300);
  for (size_t i = 0; i < closed.size(); ++i) {
    closed[i] = ClosedBillRecord{};
    closed[i].IdentDok = base_ + 1 + int(i);
  }
  // Slot 1200 gives up its own identifier, base_ + 1201, to repeat that of slot 0. The last slot
  // holds base_ + 1300, the one the open bill shares.
  closed[1200].IdentDok = base_ + 1;  // kept twice
  closed[700].IdentDok = 0;           // a cash record: no identifier
  char name[260] = {};
  BuildRegisterFileName(GASTRO_RACHUNKI_ZAMKNIETE, 0, name);
  ASSERT_TRUE(HostWriteRegisterFile(name, CRachunki::ClosedDescriptor(), closed.data(), int32_t(closed.size())));
  AppendHeader(Bill(base_ + 1300));
  HostTestQueueAnswer(0x5009);
  XSerwisoweOdtworzenieRachunkowOtwartych(nullptr);
  const std::string text = Text();
  // The count is a separate literal because a hex escape takes as many hex digits as follow:
  // joined, \x02 and the digit would become one character.
  for (const char* count : {"otwartych:\t\x02" "0", "zamkniętych:\t\x02" "1", "zdublowanych:\t\x02" "1"})
    EXPECT_NE(text.find(count), std::string::npos) << count << " in " << text;
  EXPECT_EQ(+CRachunki::ClosedCurrent()->IdentDok, base_ + 1300) << "the last record read stays current";
}

}  // namespace
