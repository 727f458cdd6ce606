// The closed-bills browser: which records each filter lists, the shift
// steps, search, marks, row texts and the buttons each kind leaves usable.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <functional>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "hostapi/mazovia.h"
#include "module/billing/closed_list.h"
#include "module/billing/closed_preview.h"
#include "module/core/register_catalogue.h"
#include "module/core/register_files.h"
#include "module/orders/id_dok_zamowienia.h"
#include "module/inc/table_button_state.h"
#include "module/orders/tests/order_fixture.h"
#include "platform/canvas.h"

namespace {

using namespace mesora;

constexpr double kZl = 10000;

class ClosedList : public mesora::test::OrderDialogTest {
 protected:
  void SetUp() override {
    OrderDialogTest::SetUp();
    SetShift(12);
    SaveOperator(1, 1, 0);
    SaveOperator(2, 2, 0);  // a manager
  }
  static void SetShift(int shift) {
    COpcjeOgolne o;
    while (o.ShiftNumber(0) != shift) o.ShiftNumber(1);
  }
  static void SaveOperator(int number, int type, uint16_t prohibitions) {
    CKelner operators;
    WaiterRecord r{};
    r.number = static_cast<int16_t>(number);
    r.type = static_cast<int16_t>(type);
    std::snprintf(r.name, sizeof r.name, "Operator %d", number);
    r.rights[kRightsWordProhibitions] = prohibitions;
    ASSERT_EQ(operators.SaveOperator(&r), 0);
  }
  // A closed receipt of order `number` (identifier 1000 + number).
  static ClosedBillRecord Bill(int number, double value, int16_t kind = kClosedKindReceipt, int16_t report = 0,
                               bool reported = false) {
    ClosedBillRecord r{};
    std::strcpy(r.DataZamkniecia, "26.12.19");
    std::snprintf(r.GodzZamkniecia, sizeof r.GodzZamkniecia, "12:%02u:00", static_cast<unsigned>(10 + number % 50) % 60u);
    r.Wartosc = value * kZl;
    r.Gotowka = value * kZl;
    r.RodzajDok = kind;
    std::snprintf(r.NrDok, sizeof r.NrDok, "PAR/%d/2026", number % 10000);
    r.NrZamowienia = static_cast<int16_t>(number);
    r.NrRaportuZmiany = report;
    r.FlagiRaportu = reported ? 0x02 : 0;
    r.NrSali = 1;
    r.NrStolika = 5;
    r.NrOperatora = 1;
    r.NrOperatoraRozliczenia = 1;
    r.IdentDok = kind == kClosedKindInvoiceToReceipts ? 0 : 1000 + number;
    r.IdDokumentu = 5000 + number;
    return r;
  }
  static void Store(const std::vector<ClosedBillRecord>& records) {
    CRachunki bills;
    for (const ClosedBillRecord& r : records) ASSERT_EQ(bills.AppendClosedBillRecord(r), 0);
  }
  static std::vector<int> Orders(const CListaZamknietych& l) {
    std::vector<int> out;
    for (const ClosedBillRecord& r : l.rows) out.push_back(r.NrZamowienia);
    return out;
  }
  static std::string Failures() { return HostTestDialogFailures(0); }
};

TEST_F(ClosedList, EachShiftFilterListsItsRecords) {
  ClosedBillRecord returnNow = Bill(3, -20, kClosedKindReturn);
  ClosedBillRecord returnBefore = Bill(4, -30, kClosedKindReturn, 11, true);
  ClosedBillRecord invoiceNow = Bill(5, 0, kClosedKindInvoiceToReceipts, 12);
  invoiceNow.NrSali = invoiceNow.NrStolika = 0;
  ClosedBillRecord invoiceBefore = Bill(6, 0, kClosedKindInvoiceToReceipts, 11, true);
  ClosedBillRecord empty{};
  ClosedBillRecord otherTable = Bill(7, 15);
  otherTable.NrStolika = 6;
  Store({Bill(1, 80), Bill(2, 12.5, kClosedKindReceipt, 11, true), returnNow, returnBefore, invoiceNow, invoiceBefore,
         empty, otherTable});
  const struct {
    int shift, hall, table;
    std::vector<int> orders;
  } cases[] = {
      {kShiftCurrent, -1, -1, {1, 3, 5, 7}},  // an earlier shift's return and invoice do not show
      {11, -1, -1, {2, 4, 6}},
      {0, -1, -1, {1, 3, 7}},  // not in any report yet
      {kShiftAll, -1, -1, {1, 2, 3, 4, 5, 6, 7}},
      {kShiftCurrent, 1, 5, {1, 3, 5}},  // the invoice without a table shows under a table filter
      {kShiftCurrent, 2, -1, {5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "shift " << c.shift << " hall " << c.hall << " table " << c.table);
    CListaZamknietych l;
    l.shiftFilter = c.shift;
    l.hallFilter = c.hall;
    l.tableFilter = c.table;
    EXPECT_EQ(l.LoadList(), static_cast<int>(c.orders.size()));
    EXPECT_EQ(Orders(l), c.orders);
    EXPECT_EQ(+l.unreadable, 0);
  }
}

TEST_F(ClosedList, ARecordReportedLaterLeavesTheCurrentShift) {
  Store({Bill(1, 10), Bill(2, 20)});
  CListaZamknietych l;
  EXPECT_EQ(l.LoadList(), 2);
  ClosedBillRecord reported = Bill(1, 10);
  ASSERT_EQ(l.bills.ChangeClosedBill(reported.IdentDok, [](ClosedBillRecord& r) {
    r.FlagiRaportu |= 0x02;
    r.NrRaportuZmiany = 12;
  }), 0);
  EXPECT_EQ(l.LoadList(), 1);
  EXPECT_EQ(Orders(l), std::vector<int>{2});
}

TEST_F(ClosedList, RowsRunOldestFirstWhateverTheFileOrder) {
  // Bills 1, 2, 3 stored in this order with these moments. "9:30:00" is not
  // in the host's own form: it is compared by its moment (before 18:00),
  // not by its characters (after "18:00:00").
  const struct {
    const char* dates[3];
    const char* times[3];
    std::vector<int> orders;
  } cases[] = {
      {{"26.12.19", "26.12.19", "26.12.18"}, {"18:00:00", "09:30:00", "23:00:00"}, {3, 2, 1}},
      {{"26.12.19", "26.12.19", "26.12.19"}, {"18:00:00", "19:00:00", "9:30:00"}, {3, 1, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.times[2]);
    std::vector<ClosedBillRecord> bills;
    for (int i = 0; i < 3; ++i) {
      bills.push_back(Bill(1 + i, 10));
      std::strcpy(bills.back().DataZamkniecia, c.dates[i]);
      std::strcpy(bills.back().GodzZamkniecia, c.times[i]);
    }
    char name[260] = {};
    BuildRegisterFileName(GASTRO_RACHUNKI_ZAMKNIETE, 0, name);
    ASSERT_TRUE(HostWriteRegisterFile(name, CRachunki::ClosedDescriptor(), bills.data(), 3));
    CListaZamknietych l;
    ASSERT_EQ(l.LoadList(), 3);
    EXPECT_EQ(Orders(l), c.orders);
  }
}

// A register in order but for one record, wherever it stands against the
// stretches the list reads at a time (a record at the start of one is
// compared with the last of the one before), is listed sorted, each record
// once.
TEST_F(ClosedList, OneRecordOutOfOrderIsSortedInWhereverItStands) {
  constexpr int kCount = 1100;
  for (int out : {1, 511, 512, 513, 1024, kCount - 1}) {
    SCOPED_TRACE(out);
    std::vector<ClosedBillRecord> bills;
    for (int i = 0; i < kCount; ++i) {
      ClosedBillRecord r = Bill(1 + i, 10);
      std::snprintf(r.GodzZamkniecia, sizeof r.GodzZamkniecia, "%02d:%02d:%02d", 1 + i / 3600, i / 60 % 60, i % 60);
      if (i == out) std::strcpy(r.GodzZamkniecia, "00:00:01");
      bills.push_back(r);
    }
    char name[260] = {};
    BuildRegisterFileName(GASTRO_RACHUNKI_ZAMKNIETE, 0, name);
    ASSERT_TRUE(HostWriteRegisterFile(name, CRachunki::ClosedDescriptor(), bills.data(), kCount));
    CListaZamknietych l;
    l.shiftFilter = kShiftAll;
    ASSERT_EQ(l.LoadList(), kCount);
    std::vector<int> expected{1 + out};
    for (int i = 0; i < kCount; ++i)
      if (i != out) expected.push_back(1 + i);
    EXPECT_EQ(Orders(l), expected);
  }
}

TEST_F(ClosedList, AListOfManyThousandRecordsHoldsEachOnceInOrder) {
  // Rows in a block of their own past a few megabytes: every record, in
  // order, and a load again gives the same.
  constexpr int kCount = 20000;
  std::vector<ClosedBillRecord> records;
  for (int i = 0; i < kCount; ++i) {
    ClosedBillRecord r = Bill(1 + i % 9000, 1 + i % 50);
    std::snprintf(r.GodzZamkniecia, sizeof r.GodzZamkniecia, "%02d:%02d:%02d", i / 3600 % 24, i / 60 % 60, i % 60);
    r.IdentDok = 1 + i;
    records.push_back(r);
  }
  char name[260] = {};
  BuildRegisterFileName(GASTRO_RACHUNKI_ZAMKNIETE, 0, name);
  ASSERT_TRUE(HostWriteRegisterFile(name, CRachunki::ClosedDescriptor(), records.data(), kCount));
  for (int pass = 0; pass < 2; ++pass) {
    CListaZamknietych l;
    l.shiftFilter = kShiftAll;
    ASSERT_EQ(l.LoadList(), kCount);
    for (int i = 0; i < kCount; ++i)
      ASSERT_EQ(std::memcmp(&l.rows[size_t(i)], &records[size_t(i)], sizeof records[0]), 0) << i;
  }
  // A shorter register of other records: listed while a list of the
  // longer one stays open (which keeps its rows), and again once that list
  // closed and left its block, over the records that block held.
  constexpr int kShorter = kCount * 3 / 4;
  std::vector<ClosedBillRecord> other(records.begin(), records.begin() + kShorter);
  for (ClosedBillRecord& r : other) {
    r.IdentDok += 100000;
    std::strcpy(r.NrDok, "INNY");
  }
  auto listsOther = [&] {
    CListaZamknietych l;
    l.shiftFilter = kShiftAll;
    ASSERT_EQ(l.LoadList(), kShorter);
    for (int i = 0; i < kShorter; ++i)
      ASSERT_EQ(std::memcmp(&l.rows[size_t(i)], &other[size_t(i)], sizeof other[0]), 0) << i;
  };
  {
    CListaZamknietych first;
    first.shiftFilter = kShiftAll;
    ASSERT_EQ(first.LoadList(), kCount);
    ASSERT_TRUE(HostWriteRegisterFile(name, CRachunki::ClosedDescriptor(), other.data(), kShorter));
    listsOther();
    listsOther();
    for (int i = 0; i < kCount; ++i)
      ASSERT_EQ(std::memcmp(&first.rows[size_t(i)], &records[size_t(i)], sizeof records[0]), 0) << i;
  }
  listsOther();
}

// A register read in stretches by several threads lists what one read of
// it lists: registers that end just under, on and over a stretch's edge,
// with the current shift's records, a record out of order and an
// unreadable one at the edges, under each filter.
TEST_F(ClosedList, StretchesReadByThreadsListWhatOneReadLists) {
  constexpr int kStretch = 8;
  for (int count : {kStretch + 1, 2 * kStretch - 1, 2 * kStretch, 2 * kStretch + 1, 5 * kStretch, 5 * kStretch + 1}) {
    std::vector<ClosedBillRecord> bills;
    for (int i = 0; i < count; ++i) {
      // The current shift's records at every edge (the first and last of
      // each stretch), the others reported.
      const bool edge = i % kStretch == 0 || i % kStretch == kStretch - 1;
      ClosedBillRecord r = Bill(1 + i, 10 + i, kClosedKindReceipt, edge ? 0 : 11, !edge);
      std::snprintf(r.GodzZamkniecia, sizeof r.GodzZamkniecia, "12:%02d:%02d", i / 60, i % 60);
      if (i == kStretch) std::strcpy(r.GodzZamkniecia, "11:00:00");  // first of a stretch, before the last one
      bills.push_back(r);
    }
    char name[260] = {};
    BuildRegisterFileName(GASTRO_RACHUNKI_ZAMKNIETE, 0, name);
    ASSERT_TRUE(HostWriteRegisterFile(name, CRachunki::ClosedDescriptor(), bills.data(), count));
    for (bool torn : {false, true}) {
      if (torn) {
        // Both copies of the last record of the first stretch unreadable.
        const int fd = ::open(name, O_WRONLY);
        ASSERT_GE(fd, 0);
        const off_t slot = 2 * (616 + 8);
        std::vector<char> junk(static_cast<size_t>(slot), '\x5A');
        ASSERT_EQ(::pwrite(fd, junk.data(), junk.size(), 512 + (kStretch - 1) * slot),
                  static_cast<ssize_t>(junk.size()));
        ::close(fd);
      }
      const struct {
        int shift;
        const char* search;
      } filters[] = {{kShiftCurrent, ""}, {kShiftAll, ""}, {11, ""}, {kShiftAll, "PAR/1"}};
      for (const auto& f : filters) {
        SCOPED_TRACE(testing::Message() << count << " records, torn " << torn << ", shift " << f.shift << " search "
                                        << f.search);
        auto load = [&](int32_t stretch, CListaZamknietych& l) {
          l.stretchRecords = stretch;
          l.threadedJoinRows = 1;
          l.shiftFilter = f.shift;
          std::strcpy(l.data.search, f.search);
          return l.LoadList();
        };
        CListaZamknietych one, stretched;
        const int n = load(1 << 30, one);
        ASSERT_GT(n, 0);
        ASSERT_EQ(load(kStretch, stretched), n);
        EXPECT_EQ(+stretched.unreadable, +one.unreadable);
        EXPECT_EQ(+one.unreadable, torn ? 1 : 0);
        ASSERT_EQ(stretched.rows.size(), one.rows.size());
        for (size_t i = 0; i < one.rows.size(); ++i)
          ASSERT_EQ(std::memcmp(&stretched.rows[i], &one.rows[i], sizeof one.rows[i]), 0) << i;
      }
    }
  }
}

// Rows streamed in: exactly the bytes asked for, at every start a row can
// have (8-, 16- and unevenly aligned) and for lengths with and without an
// 8-byte tail, none of the bytes around them touched.
TEST(ClosedRowsStreaming, CopiesExactlyTheBytesAtEveryAlignment) {
  for (size_t offset : {0, 4, 8, 13}) {
    for (size_t bytes : {8, 16, 24, 40, 616, 13}) {
      alignas(16) unsigned char to[16 + 640 + 16];
      unsigned char from[640];
      std::memset(to, 0xA5, sizeof to);
      for (size_t i = 0; i < sizeof from; ++i) from[i] = static_cast<unsigned char>(i * 7 + 1);
      StreamRowBytes(to + 16 + offset, from, bytes);
      FenceStreamedRows();
      for (size_t i = 0; i < sizeof to; ++i) {
        const bool inside = i >= 16 + offset && i < 16 + offset + bytes;
        const int want = inside ? from[i - 16 - offset] : 0xA5;
        ASSERT_EQ(+to[i], want) << "offset " << offset << ", " << bytes << " bytes, at " << i;
      }
    }
  }
}

TEST_F(ClosedList, AnUnreadableRecordMidRegisterIsCountedAndTheRestListed) {
  Store({Bill(1, 10), Bill(2, 20), Bill(3, 30)});
  char name[260] = {};
  BuildRegisterFileName(GASTRO_RACHUNKI_ZAMKNIETE, 0, name);
  // Both copies of record 1 torn: garbage over its whole slot.
  const int fd = ::open(name, O_WRONLY);
  ASSERT_GE(fd, 0);
  const off_t slot = 2 * (616 + 8);
  std::vector<char> junk(static_cast<size_t>(slot), '\x5A');
  ASSERT_EQ(::pwrite(fd, junk.data(), junk.size(), 512 + slot), static_cast<ssize_t>(junk.size()));
  ::close(fd);
  CListaZamknietych l;
  EXPECT_EQ(l.LoadList(), 2);
  EXPECT_EQ(Orders(l), (std::vector<int>{1, 3}));
  EXPECT_EQ(+l.unreadable, 1);
  // The browser says so before it shows the list.
  HostTestClearBoxes(0);
  ASSERT_EQ(HostTestSetDialogScript("key Esc\n"), 0);
  EXPECT_EQ(l.RunList(-1, -1, "Rachunki zamknięte"_mz, 1), -1);
  ASSERT_GE(HostTestBoxCount(0), 1);
  EXPECT_NE(std::string(HostTestBoxText(0, 1)).find("nie odczytano 1"), std::string::npos);
}

TEST_F(ClosedList, NoRegisterFileAndNoRowsAnswerWithoutTheDialog) {
  CListaZamknietych l;
  EXPECT_EQ(l.LoadList(), 0);
  EXPECT_EQ(ShowClosedBillsList(-1, -1, "Rachunki zamknięte"_mz, 1), -1) << "no rows: the dialog runs empty";
}

TEST_F(ClosedList, ShiftStepsAndTheFooter) {
  CListaZamknietych l;
  l.operatorFound = l.operators.FindOperatorByNumber(&l.op, 1) > 0;
  auto footer = [&] { return l.FooterText(); };
  EXPECT_EQ(footer(), "Zmiana nr:" + std::string("bieżąca"_mz) + "\r\r");
  l.StepShift(-1);
  EXPECT_EQ(+l.shiftFilter, 11);
  EXPECT_EQ(footer(), "Zmiana nr:11\r\r");
  l.StepShift(+1);
  EXPECT_EQ(+l.shiftFilter, kShiftCurrent);
  l.shiftFilter = 1;
  l.StepShift(-1);
  EXPECT_EQ(+l.shiftFilter, 0);
  EXPECT_EQ(footer(), "Zmiana nr:wszystkie\r\r");
  l.StepShift(-1);
  EXPECT_EQ(+l.shiftFilter, 11) << "from 0 one back goes to the shift before the current one";
  l.shiftFilter = kShiftAll;
  l.StepShift(+1);
  EXPECT_EQ(+l.shiftFilter, kShiftCurrent);
}

TEST_F(ClosedList, SearchFindsOrderNumbersAmountsAndNumbersOrReturnsToTheShift) {
  Store({Bill(12, 80), Bill(13, 12.5, kClosedKindReceipt, 11, true), Bill(14, 7)});
  const struct {
    const char* text;
    std::vector<int> orders;
    int shift;
  } cases[] = {
      {"#0012", {12}, kShiftAll},
      {"#12.50", {13}, kShiftAll},  // any shift
      {"PAR/14", {14}, kShiftAll},
      {"2026.12.19", {12, 13, 14}, kShiftAll},
      {"%s%d", {12, 14}, kShiftCurrent},  // nothing matches: back to the current shift
      {"#9999", {12, 14}, kShiftCurrent},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    CListaZamknietych l;
    std::strcpy(l.data.search, c.text);
    HostTestClearBoxes(0);
    l.Search();
    EXPECT_EQ(Orders(l), c.orders);
    EXPECT_EQ(+l.shiftFilter, c.shift);
    if (c.shift == kShiftCurrent) {
      EXPECT_STREQ(l.data.search, "");
      ASSERT_EQ(HostTestBoxCount(0), 1);
      EXPECT_STREQ(HostTestBoxText(0, 1), "Brak rachunków spełniających kryteria");
      EXPECT_EQ(+l.data.cursor, 1) << "the cursor on the last row";
    }
  }
}

// The search finds an order number and an amount by the texts "#%04d" and
// "#%.2f" give, whatever their sign, size or rounding, and the shown date
// of every record of a run of one day.
TEST_F(ClosedList, SearchTextsAreTheFormattedOnesAtTheEdges) {
  const struct {
    int number;
    double stored;  // Wartosc as stored (ten-thousandths)
  } bills[] = {{0, 0}, {-5, -125}, {-32768, 1e15}, {32767, 5}, {7, 15}, {8, 12345678.5}, {9, -0.4}};
  std::vector<ClosedBillRecord> stored;
  for (const auto& b : bills) {
    ClosedBillRecord r = Bill(b.number, 0);
    r.Wartosc = b.stored;
    std::snprintf(r.NrDok, sizeof r.NrDok, "X");
    stored.push_back(r);
  }
  ClosedBillRecord otherDay = Bill(100, 1);
  std::strcpy(otherDay.DataZamkniecia, "26.12.20");
  stored.push_back(otherDay);
  Store(stored);
  for (const auto& b : bills) {
    char number[32], amount[400];
    std::snprintf(number, sizeof number, "#%04d", static_cast<int16_t>(b.number));
    std::snprintf(amount, sizeof amount, "#%.2f", b.stored / 10000.0);
    for (const char* text : {static_cast<const char*>(number), static_cast<const char*>(amount)}) {
      SCOPED_TRACE(text);
      CListaZamknietych l;
      l.shiftFilter = kShiftAll;
      std::strcpy(l.data.search, text);
      ASSERT_GE(l.LoadList(), 1);
      bool found = false;
      for (const ClosedBillRecord& r : l.rows) found = found || r.NrZamowienia == static_cast<int16_t>(b.number);
      EXPECT_TRUE(found);
    }
  }
  for (const char* day : {"2026.12.19", "2026.12.20"}) {
    CListaZamknietych l;
    l.shiftFilter = kShiftAll;
    std::strcpy(l.data.search, day);
    EXPECT_EQ(l.LoadList(), std::strcmp(day, "2026.12.20") == 0 ? 1 : 7) << day;
  }
}

// The search by amount and order number finds exactly the records whose
// "#%.2f" and "#%04d" texts (as printf writes them) hold the text: whole,
// part or prefix, for amounts of whole hundredths, fractions of them,
// negative, zero and very large ones, and for texts with a '#' elsewhere.
TEST_F(ClosedList, SearchByAmountOrNumberFindsExactlyThePrintedTexts) {
  const double amounts[] = {0,         -0.0,        100,       -100,       500,        -500,        1200,       125000,
                            -125000,   12345600,    99999900,  1e13,        1e14,       123456789012300.0,
                            12345678.5, 50,         -1e15,     9999999999999900.0, 4.9999999e13};
  std::vector<ClosedBillRecord> stored;
  int number = 1;
  for (double a : amounts) {
    ClosedBillRecord r = Bill(number++, 0);
    r.Wartosc = a;
    std::strcpy(r.NrDok, "X");
    stored.push_back(r);
  }
  Store(stored);
  const char* texts[] = {"#0.00", "#-0.00", "#0.01", "#0.05", "#-0.05", "#0.12", "#12.50", "#-12.50", "12",
                         ".5",    "#1234",  "0.0",   "#1000000000.00", "#9", "#-", "1#", "#0001", "#00", "0#"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    std::vector<int> expected;
    for (const ClosedBillRecord& r : stored) {
      char amount[400], order[32];
      std::snprintf(amount, sizeof amount, "#%.2f", r.Wartosc / 10000.0);
      std::snprintf(order, sizeof order, "#%04d", r.NrZamowienia);
      if (std::strstr(amount, text) || std::strstr(order, text) || std::strstr("2026.12.19", text))
        expected.push_back(r.NrZamowienia);
    }
    CListaZamknietych l;
    l.shiftFilter = kShiftAll;
    std::strcpy(l.data.search, text);
    const int found = l.LoadList();
    std::vector<int> got = found > 0 ? Orders(l) : std::vector<int>();
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, expected);
  }
}

TEST_F(ClosedList, MarkingTwiceUnmarksAndOnlyManagersSeeTheSums) {
  Store({Bill(1, 80), Bill(2, 20)});
  for (int op : {1, 2}) {
    SCOPED_TRACE(op);
    CListaZamknietych l;
    l.operatorFound = l.operators.FindOperatorByNumber(&l.op, op) > 0;
    ASSERT_EQ(l.LoadList(), 2);
    l.ToggleMark(0);
    EXPECT_EQ(l.FindMark(1001, 0), 1);
    l.ToggleMark(1);
    l.ToggleMark(1);
    EXPECT_EQ(l.marks.size(), 1u);
    EXPECT_EQ(l.FindMark(1002, 0), 0);
    const std::string expected = op == 2 ? std::string("Zmiana nr:") + "bieżąca"_mz + "\rZaznaczone: 80.00\rRazem: 100.00"
                                         : std::string("Zmiana nr:") + "bieżąca"_mz + "\r\r";
    EXPECT_EQ(l.FooterText(), expected);
  }
}

TEST_F(ClosedList, RowTexts) {
  ClosedBillRecord bill = Bill(12, 80);
  std::strcpy(bill.GodzZamkniecia, "12:41:07");
  bill.Karta = 10 * kZl;
  bill.StatusZam = kOrderFiscalised;
  std::memcpy(bill.Opis, "Stolik\rprzy oknie %s!!!", 21);  // a "\r" and no terminator
  ClosedBillRecord invoice = Bill(13, 55, kClosedKindInvoiceToReceipts, 12);
  std::strcpy(invoice.GodzZamkniecia, "13:00:00");
  Store({bill, invoice});
  CListaZamknietych l;
  ASSERT_EQ(l.LoadList(), 2);
  EXPECT_STREQ(l.HandleEvent12(-1), "2");
  l.ToggleMark(0);
  EXPECT_EQ(std::string(l.HandleEvent12(0)),
            "\x01" "1\xAF\r\x02#0012\x01\r2026.12.19\r12:41\r\x03Paragon\r\x03PAR/12/2026\r\x04\r\x04\r80.00\r1\r"
            "\x01GKF\r5\r1\r0\rStolik przy oknie %s!\r");
  const std::string second = l.HandleEvent12(1);
  EXPECT_EQ(second.substr(0, 8), "\x01" "2\xAE\r\x02\x01\r2") << "no order number for an invoice to receipts";
  EXPECT_NE(second.find("\r\r1\r\x02G\r"), std::string::npos) << "and no value";
  EXPECT_STREQ(l.HandleEvent12(2), "");
}

// The name of every document kind, as the browser's rows show it and as
// the closed-bills register's own list format gives it.
TEST_F(ClosedList, EveryDocumentKindHasItsName) {
  const char* const names[] = {"",         "Paragon",    "Faktura",     "RW",
                               "WZ",       "Fakt.par.",  "Zwrot",       "KP/KW",
                               "RW Hotel", "Stan Pocz.", "RW surowiec", "RW fak.ogólna"_mz};
  InitOrdersListGlobals();
  std::vector<ClosedBillRecord> bills;
  for (int16_t kind = 0; kind < 12; ++kind) {
    SCOPED_TRACE(kind);
    const std::string want = names[kind];
    char out[64] = {};
    HostFormatFieldValue(out, 0, &kind, kClosedKindFormat);
    EXPECT_EQ(std::string(out), want) << "the browser's";
    char listed[64] = {};
    HostFormatColumnValue(OrdersListFormatIds().documentKinds, kind, listed, sizeof listed);
    EXPECT_EQ(std::string(listed), want) << "the register list's";
    ClosedBillRecord b = Bill(kind + 1, 10, kind, 12);
    b.RodzajDok2 = kind == 0 ? kClosedKindInvoice : kClosedKindNone;  // a row of kind 0 carries a document
    bills.push_back(b);
  }
  Store(bills);
  CListaZamknietych l;
  ASSERT_EQ(l.LoadList(), 12);
  for (int row = 1; row < 12; ++row) {
    SCOPED_TRACE(row);
    const std::string text = l.HandleEvent12(static_cast<int16_t>(row));
    const char colour = row == 1 ? '\x03' : '\x04';
    EXPECT_NE(text.find(std::string(1, colour) + names[l.rows[row].RodzajDok] + "\r"), std::string::npos)
        << text;
  }
}

TEST_F(ClosedList, ButtonStatesPerKind) {
  // Bits: Zwrot, Zaznacz, Faktura, Drukuj ogólny, Drukuj, Fiskalizuj (1 disabled); Zawartość never.
  const struct {
    int16_t kind, general;
    const char* disabled;
  } cases[] = {
      {kClosedKindReceipt, kClosedKindNone, "000100"},
      {kClosedKindReceipt, kClosedKindInvoice, "000000"},
      {kClosedKindInvoice, kClosedKindNone, "000100"},
      {kClosedKindRw, kClosedKindNone, "000101"},
      {kClosedKindWz, kClosedKindNone, "000100"},
      {kClosedKindInvoiceToReceipts, kClosedKindNone, "111100"},
      {kClosedKindReturn, kClosedKindInvoice, "111101"},
      {kClosedKindNone, kClosedKindInvoice, "000011"},
      {kClosedKindRwHotel, kClosedKindNone, "000101"},
  };
  const int ids[] = {0x3D00, 0x4000, 0x4100, 0x4300, 0x4400, 0x8500};
  int number = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " general " << c.general);
    CRachunki().AppendClosedBillRecord([&] {
      ClosedBillRecord r = Bill(++number, 10, c.kind, 12);
      r.RodzajDok2 = c.general;
      r.NrSali = r.NrStolika = 0;
      return r;
    }());
    std::string script = "choose 0x4101 " + std::to_string(number - 1) + "\n";
    for (int i = 0; i < 6; ++i)
      script += "expect-state " + std::to_string(ids[i]) + " 2 " + std::string(1, c.disabled[i]) + "\n";
    script += "expect-state 0x4200 2 0\nkey Esc\n";
    ASSERT_EQ(HostTestSetDialogScript(script.c_str()), 0);
    EXPECT_EQ(ShowClosedBillsList(-1, -1, "Rachunki zamknięte"_mz, 1), -1);
    EXPECT_EQ(Failures(), "");
  }
  // The prohibition "Zwrot" keeps the return off, as does an operator not found.
  SaveOperator(3, 1, kProhibitReturn);
  for (int op : {3, 99}) {
    ASSERT_EQ(HostTestSetDialogScript("choose 0x4101 0\nexpect-state 0x3D00 2 1\nkey Esc\n"), 0);
    ShowClosedBillsList(-1, -1, "Rachunki zamknięte"_mz, op);
    EXPECT_EQ(Failures(), "") << op;
  }
}

TEST_F(ClosedList, TheChosenRowIsTheAnswer) {
  Store({Bill(1, 10), Bill(2, 20)});
  ASSERT_EQ(HostTestSetDialogScript("choose 0x4101 0\nclick 0x5001\n"), 0);
  EXPECT_EQ(ShowClosedBillsList(-1, -1, "Rachunki zamknięte"_mz, 1), 1001);
  EXPECT_EQ(+CRachunki::ClosedCurrent()->NrZamowienia, 1);
  ASSERT_EQ(HostTestSetDialogScript("key Esc\n"), 0);
  EXPECT_EQ(ShowClosedBillsList(-1, -1, "Rachunki zamknięte"_mz, 1), -1);
  EXPECT_EQ(+CRachunki::ClosedCurrent()->IdentDok, 0) << "the current record cleared";
}

// The list opened again over a register another process has changed
// between the openings shows what a fresh read shows: as many rows, and
// the chosen row as the register holds it. The change comes at once after
// a read the register's standing vouched for, or after a read it did not
// (the register stamped at the read's time or later, as a coarse clock
// stamps every change within its tick alike: here the stamp is held where
// it was). Unchanged, the list shows the same rows again.
TEST_F(ClosedList, AReopenedListShowsEveryChangeOfAnotherProcess) {
  std::vector<ClosedBillRecord> bills;
  for (int n = 1; n <= 12; ++n) bills.push_back(Bill(n, 10 * n));
  Store(bills);
  char name[260] = {};
  ASSERT_TRUE(BuildRegisterFileName(GASTRO_RACHUNKI_ZAMKNIETE, 0, name));
  const auto inChild = [](const std::function<bool()>& change) {
    const pid_t pid = fork();
    if (pid == 0) _exit(change() ? 0 : 1);
    int status = -1;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  };
  // The register's modification time (a minute on: later than any read).
  const auto stamp = [&](bool ahead) {
    const int64_t at = static_cast<int64_t>(std::time(nullptr)) + 60;
    const timespec times[2] = {{0, UTIME_OMIT}, ahead ? timespec{at, 0} : timespec{0, UTIME_NOW}};
    return utimensat(AT_FDCWD, name, times, 0) == 0;
  };
  // Opens the list, chooses the row of order `ident` (0: the last row) and
  // compares what it shows with a fresh read of the register.
  const auto opensAsFresh = [&](int ident) {
    CListaZamknietych fresh;
    ASSERT_GT(fresh.LoadList(), 0);
    size_t row = fresh.rows.size() - 1;
    for (size_t i = 0; i < fresh.rows.size(); ++i)
      if (fresh.rows[i].IdentDok == ident) row = i;
    const std::string script = "expect-value 0x4101 " + std::to_string(fresh.rows.size() - 1) + "\nchoose 0x4101 " +
                               std::to_string(row) + "\nclick 0x5001\n";
    ASSERT_EQ(HostTestSetDialogScript(script.c_str()), 0);
    const int32_t chosen = fresh.rows[row].IdentDok;  // the record is packed: no reference to its field
    EXPECT_EQ(ShowClosedBillsList(-1, -1, "Rachunki zamknięte"_mz, 1), chosen);
    EXPECT_EQ(std::memcmp(CRachunki::ClosedCurrent(), &fresh.rows[row], sizeof(ClosedBillRecord)), 0) << ident;
    EXPECT_EQ(Failures(), "");
  };
  const auto pause = [] { std::this_thread::sleep_for(std::chrono::milliseconds(30)); };
  opensAsFresh(0);
  pause();
  for (int ident : {0, 0, 1003, 1007}) opensAsFresh(ident);

  // Each change takes the number of its turn (1 on): the fiscal and the
  // payment marks go on and off again, the report marks one bill more.
  const struct {
    const char* what;
    std::function<bool(int)> change;
    int shownIdent;
  } changes[] = {
      {"another station's bill closed",
       [&](int turn) { return CRachunki().AppendClosedBillRecord(Bill(100 + turn, 5)) == 0; }, 0},
      {"the shift report's mark",
       [](int turn) {
         return CRachunki().ChangeClosedBill(1008 + turn, [](ClosedBillRecord& r) {
           r.FlagiRaportu |= 0x02;
           r.NrRaportuZmiany = 12;
         }) == 0;
       },
       0},
      {"the fiscal mark", [](int turn) { return CRachunki().SetClosedBillFiscalised(1003, turn % 2) == 0; }, 1003},
      {"the payment settled by card",
       [](int turn) {
         return CRachunki().ChangeClosedBill(1004, [&](ClosedBillRecord& r) {
           r.Karta = turn % 2 ? r.Wartosc : 0;
           r.Gotowka = r.Wartosc - r.Karta;
         }) == 0;
       },
       1004},
      {"a record deleted",
       [](int) {
         CRachunki b;
         if (b.OtworzPlikRachunkowZakonczonych() != 0) return false;
         const bool deleted = b.DeleteClosedBillRecord(0) == 0;
         b.ZamknijPlikRachunkowZakonczonych();
         return deleted;
       },
       0},
  };
  for (const auto& c : changes) {
    int turn = 0;
    for (const bool vouched : {true, false}) {
      SCOPED_TRACE(testing::Message() << c.what << (vouched ? "" : ", the stamp held"));
      if (vouched) {
        ASSERT_TRUE(stamp(false));
        pause();
      } else {
        ASSERT_TRUE(stamp(true));
      }
      opensAsFresh(c.shownIdent);
      for (int twice = 0; twice < 2; ++twice) {
        ++turn;
        ASSERT_TRUE(inChild([&] { return c.change(turn) && (vouched || stamp(true)); }));
        // Reopened at once, or when the change's own stamp is past too.
        if (vouched && twice == 1) pause();
        opensAsFresh(c.shownIdent);
        if (vouched) {
          pause();
          opensAsFresh(c.shownIdent);
        }
      }
    }
  }
  ASSERT_TRUE(stamp(false));
  pause();
  opensAsFresh(0);
  opensAsFresh(1004);
}

// The paging keys "|<", "<<", ">>", ">|" and End over 40 closed bills:
// the cursor row after each press, the row buttons following it (the
// last row is an invoice to receipts, which takes no return); then the
// document preview over 30 positions.
TEST_F(ClosedList, PagingMovesTheCursorFromTheFirstRowToTheLastAndBack) {
  std::vector<ClosedBillRecord> bills;
  for (int n = 1; n <= 39; ++n) bills.push_back(Bill(n, 10));
  bills.push_back(Bill(40, 10, kClosedKindInvoiceToReceipts, 12));  // of the current shift
  Store(bills);
  constexpr int kPage = 16;
  std::string script = "expect-value 0x4101 39\nclick 0x8400\nexpect-value 0x4101 0\nexpect-state 0x3D00 2 0\n";
  for (int row = 0; row < 39;) {
    row = std::min(39, row + kPage);
    script += "click 0x5100\nexpect-value 0x4101 " + std::to_string(row) + "\n";
  }
  script += "expect-state 0x3D00 2 1\n";
  for (int row = 39; row > 0;) {
    row = std::max(0, row - kPage);
    script += "click 0x4900\nexpect-value 0x4101 " + std::to_string(row) + "\n";
  }
  script += "expect-state 0x3D00 2 0\nclick 0x7600\nexpect-value 0x4101 39\nclick 0x8400\nkey 0x4F00\n"
            "expect-value 0x4101 39\nclick 0x5001\n";
  ASSERT_EQ(HostTestSetDialogScript(script.c_str()), 0);
  EXPECT_EQ(ShowClosedBillsList(-1, -1, "Rachunki zamknięte"_mz, 1), 0) << "the invoice row has no order";
  EXPECT_EQ(+CRachunki::ClosedCurrent()->NrZamowienia, 40);
  EXPECT_EQ(Failures(), "");

  hostdoc::SalesLine line{};
  std::strcpy(line.name, "Zupa");
  line.quantity = 1000;
  line.value = 15 * kZl;
  CPokazDokSprzedazyZawartosc preview(0, 811);
  preview.positions.assign(30, line);
  constexpr int kPreviewPage = 11;
  script = "click 0x7600\nexpect-value 0x4001 29\nclick 0x8400\nexpect-value 0x4001 0\n";
  for (int row = 0; row < 29;) {
    row = std::min(29, row + kPreviewPage);
    script += "click 0x5100\nexpect-value 0x4001 " + std::to_string(row) + "\n";
  }
  for (int row = 29; row > 0;) {
    row = std::max(0, row - kPreviewPage);
    script += "click 0x4900\nexpect-value 0x4001 " + std::to_string(row) + "\n";
  }
  script += "key Esc\n";
  ASSERT_EQ(HostTestSetDialogScript(script.c_str()), 0);
  preview.Run();
  EXPECT_EQ(Failures(), "");
}

TEST_F(ClosedList, TheSearchTextGrowsFromTheCharacterButtonsUpToForty) {
  Store({Bill(12, 80), Bill(14, 7)});
  std::string script;
  for (const char* k : {"0x1023", "0x1030", "0x1030", "0x1031", "0x1034"}) script += std::string("click ") + k + "\n";
  script += "expect-text 0x4102 \"#0014\"\nclick 0x4107\nexpect-value 0x4101 0\nkey 8\n"
            "expect-text 0x4102 \"#001\"\n";
  const std::string forty(40, 'A');
  script += "set 0x4102 \"" + forty + "\"\nclick 0x1042\nexpect-text 0x4102 \"" + forty + "\"\nclick 0x5001\n";
  ASSERT_EQ(HostTestSetDialogScript(script.c_str()), 0);
  EXPECT_EQ(ShowClosedBillsList(-1, -1, "Rachunki zamknięte"_mz, 1), 1014);
  EXPECT_EQ(Failures(), "");
}

TEST_F(ClosedList, AppendClosedRecordWritesADocumentRecord) {
  CListaZamknietych l;
  ASSERT_EQ(l.AppendClosedRecord(77, 78, 9, "FV/1/2026/ABCDEFGHIJK", kClosedKindInvoiceToReceipts, 1, 5, 12), 0);
  ASSERT_EQ(l.LoadList(), 1);
  const ClosedBillRecord& r = l.rows[0];
  EXPECT_EQ(+r.IdDokumentu, 77);
  EXPECT_EQ(+r.KluczDokumentu, 78);
  EXPECT_EQ(+r.IdentKon, 9);
  EXPECT_STREQ(r.NrDok, "FV/1/2026/ABCDEF") << "cut to 16";
  EXPECT_EQ(+r.NrRaportuZmiany, 12);
  EXPECT_EQ(+r.NrZmiany, 12);
  EXPECT_EQ(+r.IdentDok, 0);
  EXPECT_EQ(+r.StatusZam, 0u);
  EXPECT_EQ(+r.Wartosc, 0.0);
  EXPECT_EQ(std::strlen(r.DataZamkniecia), 8u);
}

}  // namespace

namespace {

std::string ScriptText(const char* name) {
  std::ifstream in(std::string(MESORA_SOURCE_DIR) + "/demo/scripts/" + name);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST_F(ClosedList, TheScreensArePainted) {
  const std::filesystem::path pictures = std::filesystem::path(MESORA_BIN_DIR) / "pictures";
  std::filesystem::create_directories(pictures);
  HostTestSetPictureFolder(pictures.string().c_str());
  Store({Bill(11, 30), Bill(12, 80), Bill(13, 12.5)});
  ASSERT_EQ(HostTestSetDialogScript(ScriptText("closed-bills-browser.txt").c_str()), 0);
  EXPECT_EQ(ShowClosedBillsList(-1, -1, "Rachunki zamknięte"_mz, 1), -1);
  ASSERT_EQ(HostTestSetDialogScript(ScriptText("closed-bills-browser-manager.txt").c_str()), 0);
  EXPECT_EQ(ShowClosedBillsList(-1, -1, "Rachunki zamknięte"_mz, 2), -1);
  hostdoc::SalesLine line{};
  std::strcpy(line.name, "Zupa");
  line.quantity = 1500;
  line.value = 15 * kZl;
  CPokazDokSprzedazyZawartosc preview(0, 811);
  preview.positions = {line, line};
  ASSERT_EQ(HostTestSetDialogScript(ScriptText("closed-bills-invoice-preview.txt").c_str()), 0);
  preview.Run();
  HostTestSetPictureFolder(nullptr);
  EXPECT_EQ(Failures(), "");
  // The list's current row is drawn highlighted: the last row of the shift
  // (third), the first of the search; the preview's first row.
  const struct {
    const char* name;
    int row;  // rows below the column titles
    int x;
  } probes[] = {{"closed-31859-shift.png", 2, 30}, {"closed-31859-search.png", 0, 30}, {"closed-31859-manager.png", 0, 30},
                {"closed-31911.png", 0, 30}};
  for (const auto& p : probes) {
    SCOPED_TRACE(p.name);
    const platform::Image image = platform::Image::LoadPng((pictures / p.name).string());
    ASSERT_GT(image.Width(), 0);
    const int y = 26 + (1 + 1 + p.row) * 20 + 10;
    EXPECT_EQ(image.Pixel(p.x, y), RGB(44, 82, 130));
    EXPECT_NE(image.Pixel(p.x, y + 20), RGB(44, 82, 130)) << "the next row is not";
  }
}

}  // namespace
