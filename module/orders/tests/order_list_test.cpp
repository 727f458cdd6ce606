// The open-orders list: choosing, the record locks between stations and
// between programs of one computer, the lookups and the register scan.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "module/operators/kelner.h"
#include "module/inc/tests/failing_growth.h"
#include "module/orders/id_dok_zamowienia.h"
#include "module/templates/templates.h"
#include "module/orders/zamowienie.h"
#include "module/orders/tests/order_fixture.h"

namespace {

using namespace mesora;
using mesora::test::OrderFolderTest;

// Checks how an open order is chosen, locked, looked up and sorted, mostly against register files
// in the temporary folder. Tests append headers made by Header and call Choose, which passes its
// criteria to ChooseOpenOrder; when several orders fit, that calls Runner::Run instead of opening
// a window, and Run notes the rows and gives the preset answer. The chosen header is then read
// from CRachunki::Current(), a buffer shared by the whole program. The lock tests use a forked
// child as the other holder, while the sorting and period tests compare records in memory.
OrderHeaderRecord Header(int ident, int number, int hall, int table, int waiter, uint32_t status = 0,
                         double amount = 0) {
  OrderHeaderRecord h{};
  h.IdentDok = ident;
  h.NrZamowienia = static_cast<int16_t>(number);
  h.NrSali = static_cast<int16_t>(hall);
  h.NrStolika = static_cast<int16_t>(table);
  h.NrOperatora = static_cast<int16_t>(waiter);
  h.StatusZam = status;
  h.Wartosc = amount;
  return h;
}

// What the list window did, and what it answers.
struct Runner {
  // Static because the runner is installed as a plain function pointer and has no object to keep
  // state in. The values therefore outlive a test and are set again in SetUp.
  static inline int calls = 0;
  static inline int answer = kListOk;
  static inline int row = 0;
  static inline std::vector<std::string> rows;
  static int Run(CIdDokZamowienia& list, int) {
    ++calls;
    rows.clear();
    // HandleEvent22 has two uses here: row -1 with no buffer returns the number of rows, and a row
    // from 0 up writes that row's text into the buffer.
    for (int r = 0; r < list.HandleEvent22(-1, nullptr, 0); ++r) {
      char text[200];
      list.HandleEvent22(r, text, sizeof text);
      rows.emplace_back(text);
    }
    // The row is set whatever the answer is. It counts only with kListOk; with the other answers
    // ChooseOpenOrder returns 0 or -1 and leaves the header buffer empty.
    list.chosenRow = static_cast<int16_t>(row);
    return answer;
  }
};

class OrdersList : public OrderFolderTest {
 protected:
  // The base SetUp comes first because it creates the data folder. Runner::rows is not cleared
  // here but at the start of Run, so it tells something only after a call in the same test.
  void SetUp() override {
    OrderFolderTest::SetUp();
    Runner::calls = 0;
    Runner::answer = kListOk;
    Runner::row = 0;
    SetOrdersListRunner(&Runner::Run);
  }
  void TearDown() override {
    // The runner is program-wide, so it is taken out again. With nullptr the list goes back to the
    // host's dialog runtime.
    SetOrdersListRunner(nullptr);
    OrderFolderTest::TearDown();
  }
  // A table or hall of -1 means no restriction. The result is the order's identifier, 0 for no
  // order or a new one, and -1 when the choice was cancelled or the order is locked elsewhere.
  static int Choose(int table, int hall, int kind, int lock = 1, int waiter = 0, int display = 0) {
    OrderChoiceCriteria c;
    c.table = table;
    c.hall = hall;
    c.kindFlags = kind;
    c.lock = lock;
    c.waiter = waiter;
    c.displayFlags = display;
    return ChooseOpenOrder(c);
  }
};

TEST_F(OrdersList, OneOrderOnTheTableIsTakenAndLockedWithoutTheList) {
  AppendHeader(Header(11, 1, 1, 5, 2, 0, 125000));
  AppendHeader(Header(12, 2, 1, 6, 2));
  // Order 12 is in the same hall but on table 6, so a single candidate remains and the runner is
  // not called.
  EXPECT_EQ(Choose(5, 1, kKindTable), 11);
  EXPECT_EQ(Runner::calls, 0);
  EXPECT_EQ(+(CRachunki::Current()->IdentDok), 11);
  EXPECT_DOUBLE_EQ(+(CRachunki::Current()->Wartosc), 125000);
  // No order on the table: 0 and an empty header buffer.
  EXPECT_EQ(Choose(9, 1, kKindTable), 0);
  EXPECT_EQ(+(CRachunki::Current()->IdentDok), 0);
}

TEST_F(OrdersList, SeveralOrdersGoThroughTheListInHallTableAndNumberOrder) {
  AppendHeader(Header(21, 7, 2, 3, 1, 0, 100000));
  AppendHeader(Header(22, 4, 1, 8, 1, 0, 25000));
  AppendHeader(Header(23, 5, 1, 8, 3, 0, 5000));
  // Rows count from 0 in sorted order, not in file order: row 1 is order 23, the third one
  // appended.
  Runner::row = 1;
  EXPECT_EQ(Choose(-1, -1, kKindTable), 23);
  EXPECT_EQ(Runner::calls, 1);
  // Sorted by hall, then table, then number: 4 and 5 on table 8 of hall 1 come before 7 on table 3
  // of hall 2. Amounts are in ten-thousandths, so 25000 is shown as 2.50.
  EXPECT_EQ(Runner::rows,
            (std::vector<std::string>{" 4\r2.50\r1, Stolik 8\r", " 5\r0.50\r3, Stolik 8\r", " 7\r10.00\r1, Stolik 3/2\r"}));
  EXPECT_EQ(+(CRachunki::Current()->IdentDok), 23);

  Runner::answer = kListNew;
  EXPECT_EQ(Choose(-1, -1, kKindTable), 0);
  EXPECT_EQ(+(CRachunki::Current()->IdentDok), 0);
  Runner::answer = 0x5002;
  EXPECT_EQ(Choose(-1, -1, kKindTable), -1);
  EXPECT_EQ(+(CRachunki::Current()->IdentDok), 0);
}

TEST_F(OrdersList, TheListWindowRunsOnTheHostsDialogRuntime) {
  SetOrdersListRunner(nullptr);
  // OrdersList derives from OrderFolderTest, which does not load the dialog templates, so the real
  // window needs them installed here.
  ASSERT_EQ(HostSetTemplateBlock(GetDialogTemplateBlock()), 0);
  AppendHeader(Header(26, 1, 1, 2, 1));
  AppendHeader(Header(27, 2, 1, 3, 1));
  // Each window uses up one line of the script. The three lines answer the first three calls, and
  // the fourth call finds nothing left.
  ASSERT_EQ(HostTestSetDialogScript("end 0x5001\nend 0x4101\nend 0x5002\n"), 0);
  EXPECT_EQ(Choose(-1, -1, kKindTable), 26);
  EXPECT_EQ(Choose(-1, -1, kKindTable), 0) << "Nowy";
  EXPECT_EQ(Choose(-1, -1, kKindTable), -1);
  EXPECT_EQ(Choose(-1, -1, kKindTable), -1) << "a script that ran out cancels";
}

TEST_F(OrdersList, AListThatCannotGrowIsAbandonedAndSaysSo) {
  AppendHeader(Header(41, 1, 1, 1, 1));
  CIdDokZamowienia list;
  BufferedRegisterFile f;
  int32_t record = -1;
  {
    // Growth of the header list fails only while this object lives. The inner block ends its life
    // before the same list is loaded again below, which has to succeed.
    mesora::test::FailingGrowth noMemory;
    EXPECT_EQ(list.WczytajZamowienia(&f, GASTRO_RACHUNKI, -1, -1, kKindTable, &record, 0), -1);
  }
  EXPECT_TRUE(list.headers.empty());
  ASSERT_EQ(HostTestBoxCount(0), 1);
  EXPECT_EQ(BoxText(0).rfind("Zaniechano wczytywania zamówień z", 0), 0u) << BoxText(0);
  EXPECT_TRUE(BoxText(0).ends_with("powodu braku pamięci.")) << BoxText(0);
  std::ifstream in(folder_ / "LOG" / "MESORA.LOG", std::ios::binary);
  std::stringstream log;
  log << in.rdbuf();
  const std::string line =
      "X WczytajZamowienia_cb safe_realloc(&cid.rg," + std::to_string(100 * sizeof(OrderHeaderRecord)) + ") - NIEUDANE";
  EXPECT_NE(log.str().find(line), std::string::npos) << log.str();
  // With memory again the same list loads.
  EXPECT_EQ(list.WczytajZamowienia(&f, GASTRO_RACHUNKI, -1, -1, kKindTable, &record, 0), 1);
}

TEST_F(OrdersList, KindFlagsChooseWhichHeadersAreLoaded) {
  AppendHeader(Header(31, 1, 1, 1, 1));
  AppendHeader(Header(32, 2, 1, 2, 2, kOrderTakeaway));
  AppendHeader(Header(33, 3, 1, 3, 2, 0x40));
  // Status 0x40 alone passes both the ready and the ready-not-served filter; with 0x80 added only
  // the ready one still takes it. 0x8000 is what the paid filter looks for.
  AppendHeader(Header(34, 4, 1, 4, 1, 0x40 | 0x80));
  AppendHeader(Header(35, 5, 1, 5, 0, 0x8000));
  AppendHeader(Header(0, 6, 1, 6, 1));  // never stored
  struct Case {
    int kind, waiter;
    std::vector<int> idents;
  } cases[] = {
      {kKindTable, 0, {31, 33, 34, 35}},
      {kKindTakeaway, 0, {32}},
      {kKindTable | kKindTakeaway, 0, {31, 32, 33, 34, 35}},
      {kKindTable | kKindReadyNotServed, 0, {33}},
      {kKindReady, 0, {33, 34}},
      {kKindPaid, 0, {35}},
      {kKindTable | kKindOwnWaiter, 1, {31, 34, 35}},
  };
  for (auto& c : cases) {
    CIdDokZamowienia list;
    BufferedRegisterFile f;
    int32_t record = -1;
    EXPECT_EQ(list.WczytajZamowienia(&f, GASTRO_RACHUNKI, -1, -1, c.kind, &record, c.waiter),
              static_cast<int>(c.idents.size()));
    std::vector<int> got;
    for (const OrderHeaderRecord& h : list.headers) got.push_back(+h.IdentDok);
    EXPECT_EQ(got, c.idents) << "kind " << c.kind;
  }
  // The waiter's own orders (and those without a waiter) when no table or
  // hall is given and the operator may not continue another's orders.
  Runner::row = 1;
  // No operator is saved in this folder, so waiter 2 has no right to others' orders, and the
  // restriction applies without kKindOwnWaiter being passed. That leaves 33 and 35, and row 1 is
  // 35.
  EXPECT_EQ(Choose(-1, -1, kKindTable, 0, 2), 35);
  EXPECT_EQ(Runner::rows.size(), 2u);
}

TEST_F(OrdersList, TakeawayAndUnsettledBillsTogetherWithoutALock) {
  AppendHeader(Header(41, 1, 1, 0, 1, kOrderTakeaway));
  AppendHeader(Header(42, 2, 1, 3, 1));
  OrderHeaderRecord unsettled = Header(43, 3, 1, 0, 1, 0x100);
  char name[260] = {};
  BuildRegisterFileName(GASTRO_RACHUNKI_NIEROZLICZONE, 0, name);
  // AppendHeader writes only to the open-bills register, so the unsettled bill is stored in its
  // own register directly.
  ASSERT_EQ(Nowy_rekord(nullptr, nullptr, nullptr, nullptr, name, GASTRO_RACHUNKI_NIEROZLICZONE,
                        ModuleDescriptor(1269), &unsettled, -1),
            0);
  Runner::row = 1;
  // The two registers are merged into one list: 41 from the open bills and 43 from the unsettled
  // ones, while 42 is a table order and stays out. Hall and table are equal, so number 1 precedes
  // 3 and row 1 is 43.
  EXPECT_EQ(Choose(-1, -1, kKindTakeaway | kKindUnsettled | kKindBoard), 43);
  EXPECT_EQ(Runner::rows.size(), 2u);
  // No lock was taken: another computer gets the takeaway order at once.
  HostTestSetComputerName("KASA2");
  CIdDokZamowienia other;
  EXPECT_EQ(other.ZablokujRekord(41, nullptr, nullptr), 0);
}

TEST_F(OrdersList, AnOrderLockedOnAnotherComputerIsBusyUntilThatStationReleasesIt) {
  AppendHeader(Header(51, 1, 1, 5, 2));
  test::OrderHeldElsewhere other(51, "KASA2");
  // The constructor waits for the child's report, so by now the lock is either held or known to
  // have failed. Without it the busy checks below would prove nothing.
  ASSERT_TRUE(other.Held());
  EXPECT_EQ(Choose(5, 1, kKindTable), -1);
  ASSERT_EQ(HostTestBoxCount(0), 1);
  EXPECT_EQ(BoxText(0), "Zamówienie zajęte przez użytkownika\nz komputera \"KASA2\"");
  char holder[16] = {};
  CIdDokZamowienia list;
  // ZablokujRekord returns 0 when the lock is obtained and a positive value when someone else has
  // it; it then writes the holder's computer name into the buffer.
  EXPECT_GT(list.ZablokujRekord(51, holder, nullptr), 0);
  EXPECT_STREQ(holder, "KASA2");
  // Release returns only after the child has confirmed the unlocking, so the next Choose cannot
  // run ahead of it.
  EXPECT_TRUE(other.Release());
  EXPECT_EQ(Choose(5, 1, kKindTable), 51);
}

TEST_F(OrdersList, ProgramsOfOneComputerExcludeEachOtherWhenLocksAreThePrograms) {
  AppendHeader(Header(61, 1, 1, 5, 2));
  for (int scope : {0, 1}) {
    int toChild[2], toParent[2];
    ASSERT_EQ(pipe(toChild), 0);
    ASSERT_EQ(pipe(toParent), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // After the fork each process has its own copy of the scope, so the child sets it here and
      // the parent sets it separately below.
      HostSetLockScope(scope);
      CIdDokZamowienia list;
      char c = list.ZablokujRekord(61, nullptr, nullptr) == 0 ? 'L' : 'F';
      (void)!write(toParent[1], &c, 1);
      (void)!read(toChild[0], &c, 1);
      // A fresh CRachunki can release what the CIdDokZamowienia object locked, because the held
      // locks are not kept in either object.
      CRachunki().UnlockBillRecords();
      // _exit skips the exit handlers and the flushing of output buffers copied from the parent,
      // which would otherwise run or print twice.
      _exit(0);
    }
    HostSetLockScope(scope);
    char c = 0;
    // The read blocks until the child has tried to lock. This order matters: the parent's own
    // attempt below must come while the child holds the record.
    ASSERT_EQ(read(toParent[0], &c, 1), 1);
    ASSERT_EQ(c, 'L');
    CIdDokZamowienia list;
    char holder[16] = {};
    if (scope == 0)
      EXPECT_EQ(list.ZablokujRekord(61, holder, nullptr), 0) << "one computer shares its locks";
    else
      EXPECT_GT(list.ZablokujRekord(61, holder, nullptr), 0) << "another program of this computer holds it";
    CRachunki().UnlockBillRecords();
    // The child keeps its lock until this byte arrives, and it is sent only after the parent's
    // attempt has been checked.
    ASSERT_EQ(write(toChild[1], "x", 1), 1);
    int status = 0;
    waitpid(child, &status, 0);
    close(toChild[0]), close(toChild[1]), close(toParent[0]), close(toParent[1]);
  }
  HostSetLockScope(0);
}

TEST_F(OrdersList, FindingAnOrderByItsNumberAsksAboutEveryFurtherOccurrence) {
  AppendHeader(Header(71, 9, 1, 1, 1));
  AppendHeader(Header(72, 8, 1, 2, 1));
  AppendHeader(Header(73, 9, 1, 3, 1));
  EXPECT_EQ(ZnajdzIdentZamowieniaWgNumeruZamowienia(8), 72);
  EXPECT_EQ(ZnajdzIdentZamowieniaWgNumeruZamowienia(5), -1);
  struct Case {
    int answer, ident;
  } cases[] = {{0x5009, 73}, {0x5003, 71}, {0x5004, -1}, {0x5002, -1}};  // the buttons in turn, Esc
  for (auto& c : cases) {
    HostTestClearBoxes(0);
    // The answer is queued before the search because the question box is shown, and answered,
    // inside the call. Number 9 is first found as 71 and then as 73: 0x5009 takes the later one,
    // 0x5003 stays with the earlier, and the other two give up.
    HostTestQueueAnswer(c.answer);
    EXPECT_EQ(ZnajdzIdentZamowieniaWgNumeruZamowienia(9), c.ident) << c.answer;
    ASSERT_EQ(HostTestBoxCount(0), 1);
    EXPECT_EQ(BoxText(0).rfind("Znaleziono kolejne (2) zamówienie o tym samym numerze #0009.\n", 0), 0u);
  }
}

TEST_F(OrdersList, FindingAnOpenOrderByALineSymbol) {
  // No register exists yet, which gives -2. Once there is one, a symbol found on no line gives 0,
  // as for SOK below.
  EXPECT_EQ(FindOpenOrderByItemCode("KAWA"), -2);
  AppendHeader(Header(81, 1, 1, 1, 1));
  AppendHeader(Header(82, 2, 1, 2, 1));
  OrderItemRecord tea = Line("HERBATA", 1, 1000, 10000);
  // The coffee is on list 2 and the tea on list 0, so the search has to go through more than the
  // first list.
  OrderItemRecord coffee = Line("KAWA", 2, 1000, 10000, 2);
  OrderItemRecord cancelled = Line("SOK", 3, 0, 10000, 3);
  StoreLines(81, {tea, cancelled});
  StoreLines(82, {tea, coffee});
  EXPECT_EQ(FindOpenOrderByItemCode("KAWA"), 82);
  // Both orders contain the tea; the one that comes first in the register is returned.
  EXPECT_EQ(FindOpenOrderByItemCode("HERBATA"), 81);
  EXPECT_EQ(FindOpenOrderByItemCode("SOK"), 0) << "cancelled lines are not looked at";
}

TEST_F(OrdersList, ScanOfAnEmptyRegisterLogsThatItHasNoRecords) {
  // Starting from 7, a value the scan is not expected to give, shows that -2 was really written.
  int result = 7;
  auto never = [](int*, const char*, const RecordPlace&, char*, void*) { return 1; };
  PrzegladRekordow(nullptr, GASTRO_RACHUNKI, CRachunki::Descriptor(), &result, never, "test", nullptr);
  EXPECT_EQ(result, -2) << "missing register";
  // Appending a header and deleting it leaves a register that exists but has no records, unlike
  // the missing file above. The second deletion of 91 returns 1, as the record is gone.
  AppendHeader(Header(91, 1, 1, 1, 1));
  CRachunki bills;
  ASSERT_EQ(bills.OtworzPlikRachunkow(GASTRO_RACHUNKI), 0);
  ASSERT_EQ(bills.UsunRekordRachunku(91), 0);
  EXPECT_EQ(bills.UsunRekordRachunku(91), 1);
  bills.ZamknijPlikRachunkow();
  result = 0;
  PrzegladRekordow(nullptr, GASTRO_RACHUNKI, CRachunki::Descriptor(), &result, never, "test", nullptr);
  EXPECT_EQ(result, 0);
  const std::string log = [&] {
    std::ifstream in(folder_ / "LOG" / "MESORA.LOG", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }();
  EXPECT_NE(log.find("NIE MA REKORDÓW"), std::string::npos);
  EXPECT_NE(log.find("(brak pliku)"), std::string::npos);
}

TEST_F(OrdersList, SortModesAndRowMarks) {
  CIdDokZamowienia list;
  OrderHeaderRecord early = Header(1, 5, 2, 1, 4), late = Header(2, 3, 1, 9, 7);
  PutText(early.DataOtwarcia, "24.03.15");
  PutText(early.GodzOtwarcia, "10:00:00");
  PutText(late.DataOtwarcia, "24.03.15");
  PutText(late.GodzOtwarcia, "12:00:00");
  EXPECT_GT(list.CompareSort(early, late), 0) << "hall 2 after hall 1";
  list.sortMode = 1;
  // Mode 1 goes by opening time: 10:00 comes before 12:00 although its hall number is higher.
  EXPECT_LT(list.CompareSort(early, late), 0);
  list.sortMode = 2;
  EXPECT_GT(list.CompareSort(early, late), 0);
  list.sortByWaiter = 1;
  list.waiter = 7;
  EXPECT_GT(list.CompareSort(early, late), 0) << "this operator's orders first";
  list.waiter = 1;
  // Waiter 1 owns neither order, so waiter 4 comes before 7. The waiter is compared ahead of the
  // sort mode, since mode 2 alone puts the late order first.
  EXPECT_LT(list.CompareSort(early, late), 0) << "then by waiter number";
}

// The list order is the one a row-by-row insertion by CompareSort gives,
// for every sort mode, with the waiter's orders first or not, with ties
// (equal keys keep their load order) and with dates the host cannot read.
TEST_F(OrdersList, SortedRowsMatchAnInsertionByCompareSort) {
  struct Case {
    int mode, byWaiter;
    bool badDate;
  };
  const char* dates[] = {"24.03.15", "24.03.14", "2024.03.16", "99.12.31", "00.01.01"};
  const char* times[] = {"10:00:00", "12:00:00", "10:00", "23:59:59", ""};
  for (const Case c : {Case{0, 0, false}, Case{0, 1, false}, Case{1, 0, false}, Case{2, 0, false},
                       Case{1, 1, false}, Case{2, 1, true}, Case{1, 0, true}}) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " waiter " << c.byWaiter << " bad " << c.badDate);
    std::vector<OrderHeaderRecord> input;
    unsigned seed = 7;
    // A fixed seed gives the same headers on every run. Unsigned overflow wraps by definition, and
    // the division drops the low bits, which repeat quickly in such a generator; the result lies
    // in 0 to n - 1.
    auto next = [&seed](unsigned n) { return (seed = seed * 1103515245u + 12345u) / 65536u % n; };
    for (int i = 0; i < 300; ++i) {
      // Few distinct keys, so most headers tie with others.
      OrderHeaderRecord h = Header(i + 1, int(next(6)), 1 + int(next(3)), 1 + int(next(4)), 1 + int(next(4)));
      PutText(h.DataOtwarcia, dates[next(5)]);
      PutText(h.GodzOtwarcia, times[next(5)]);
      input.push_back(h);
    }
    if (c.badDate) PutText(input[150].DataOtwarcia, "");
    CIdDokZamowienia list;
    list.sortMode = c.mode;
    list.sortByWaiter = c.byWaiter;
    list.waiter = 3;
    std::vector<OrderHeaderRecord> expected = input;
    // Only a strictly smaller header moves up, so equal ones never pass each other and keep their
    // load order. SortRows must therefore be stable too.
    for (size_t i = 1; i < expected.size(); ++i)
      for (size_t j = i; j > 0 && list.CompareSort(expected[j], expected[j - 1]) < 0; --j)
        std::swap(expected[j], expected[j - 1]);
    for (const OrderHeaderRecord& h : input) ASSERT_TRUE(list.headers.Append(h, input.size()));
    list.SortRows();
    std::vector<int> got, want;
    for (size_t i = 0; i < input.size(); ++i) {
      // Identifiers are unique, 1 to 300, so comparing them also reveals two tied headers that
      // changed places.
      got.push_back(+list.headers[i].IdentDok);
      want.push_back(+expected[i].IdentDok);
    }
    EXPECT_EQ(got, want);
  }
}

TEST(OrderPeriods, OverlapWhenTheLaterStartsBeforeTheOtherEnds) {
  // Builds the raw layout PeriodsOverlap reads: start date at 0, start time at 9, end date at 15,
  // end time at 24. The zero fill ends each text; the eight characters of a date, for instance,
  // leave byte 8 as zero.
  auto period = [](const char* d0, const char* t0, const char* d1, const char* t1) {
    std::vector<char> p(40, 0);
    std::memcpy(p.data(), d0, std::strlen(d0));
    std::memcpy(p.data() + 9, t0, std::strlen(t0));
    std::memcpy(p.data() + 15, d1, std::strlen(d1));
    std::memcpy(p.data() + 24, t1, std::strlen(t1));
    return p;
  };
  auto a = period("24.03.15", "18:00", "24.03.15", "20:00");
  struct Case {
    std::vector<char> b;
    int overlap;
  } cases[] = {
      {period("24.03.15", "19:00", "24.03.15", "21:00"), 1},
      {period("24.03.15", "20:00", "24.03.15", "22:00"), 0},  // starts as the other ends
      {period("24.03.15", "16:00", "24.03.15", "18:30"), 1},
      {period("24.03.15", "16:00", "24.03.15", "18:00"), 0},
      {period("24.03.14", "12:00", "24.03.16", "12:00"), 1},
      {period("24.03.16", "18:00", "24.03.16", "20:00"), 0},
  };
  for (auto& c : cases) {
    // Both argument orders are tried, as the answer must not depend on which period comes first.
    EXPECT_EQ(PeriodsOverlap(a.data(), c.b.data()), c.overlap);
    EXPECT_EQ(PeriodsOverlap(c.b.data(), a.data()), c.overlap);
  }
}

TEST(OrdersListGlobals, RegistersSixFormats) {
  InitOrdersListGlobals();
  const OrdersListFormats& f = OrdersListFormatIds();
  // The identifiers are read only after InitOrdersListGlobals has run, then compared pair by pair:
  // six of them make 15 pairs.
  const std::vector<uint16_t> ids{f.orderStatus, f.operatorTypes, f.documentKinds,
                                  f.lineFlags,   f.kitchenStates, f.discountKinds};
  for (size_t i = 0; i < ids.size(); ++i)
    for (size_t j = i + 1; j < ids.size(); ++j) EXPECT_NE(ids[i], ids[j]);
}

}  // namespace

namespace mesora {
namespace {

TEST_F(OrderFolderTest, OnlyTheRightLetsAWaiterContinueOthersOrders) {
  CKelner operators;
  for (int number : {1, 2}) {
    WaiterRecord r{};
    r.number = static_cast<int16_t>(number);
    r.type = 1;
    std::snprintf(r.name, sizeof r.name, "Kelner %d", number);
    // Both operators have the same type and a non-zero value here, so only bit 0x10 can make the
    // difference. The value goes in as two raw bytes, four bytes into the rights field.
    uint16_t rights3 = number == 2 ? 0x10 : 0x08;
    std::memcpy(reinterpret_cast<char*>(&r) + offsetof(WaiterRecord, rights) + 4, &rights3, 2);
    ASSERT_EQ(operators.SaveOperator(&r), 0);
  }
  EXPECT_FALSE(OperatorMayContinueOthersOrders(1));
  EXPECT_TRUE(OperatorMayContinueOthersOrders(2));
  EXPECT_FALSE(OperatorMayContinueOthersOrders(7));  // no such operator
}

}  // namespace
}  // namespace mesora
