// Dispatching and settling marked delivery orders on the list's rows and
// the bill registers.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "hostapi/mazovia.h"
#include "module/billing/closing_journal.h"
#include "module/orders/rachunki.h"
#include "module/core/opcje.h"
#include "module/core/register_files.h"
#include "module/delivery/dispatch.h"
#include "module/delivery/settlement.h"
#include "module/delivery/tests/delivery_fixture.h"
#include "module/inc/closed_bill_record.h"
#include "module/inc/order_records.h"

namespace mesora::test {
namespace {

// Runs address printing, departure marking, driver assignment and driver settlement against real
// register files, with the two print hooks replaced by fakes. A test builds order rows in memory,
// stores the same orders with Store, queues the answers to the expected questions, and then calls
// the function under test. It checks the outcome in up to three places: the captured print and
// message boxes, the caller's rows, and the registers read back from disk. Answers must be queued
// before the call that asks for them. The fakes share one result, g_printAnswer, so a single
// assignment makes reports and slips fail alike.
constexpr double M = 10000.0;
// Button answers for HostTestQueueAnswer. One is queued for each question a call is expected to
// ask.
constexpr int kYes = 0x5009, kNo = 0x500A;
constexpr int kListNo = 0x5003;  // "Nie" of the detail question

std::string g_printed;
// Result both fakes give back: 0 counts as printed, and the tests use 1 for a failed print.
int g_printAnswer = 0;
// Copies the report while the call is running, so the test doesn't depend on the file afterwards.
// Binary mode keeps the Mazovia bytes and line ends exactly as written. Each call replaces the
// previous text, so only the last report can be checked.
int FakePrinter(const char* file, int) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  g_printed = s.str();
  return g_printAnswer;
}
std::vector<int32_t> g_slips;
// Notes the bill's id before answering, so a slip that fails is listed too. The unary plus makes a
// temporary copy, so push_back doesn't bind a reference to the record's own field.
int FakeSlips(const OrderHeaderRecord& bill, int) {
  g_slips.push_back(+bill.IdentDok);
  return g_printAnswer;
}

// Fixture for both suites below, which are aliases of it. It swaps the print hooks for the fakes
// during a test and provides helpers that build, store and read back bills.
class Orders : public DeliveryTest {
 protected:
  // The hooks hand out references to settings that outlast the test, so their old values are saved
  // before the fakes go in. The captured text, slip list and print result are globals and are
  // reset here, or one test would see another's.
  void SetUp() override {
    DeliveryTest::SetUp();
    EnsureBillSumFields();
    g_printed.clear();
    g_slips.clear();
    g_printAnswer = 0;
    reports_ = DeliveryReportPrinterHook();
    slips_ = DeliverySlipPrinterHook();
    DeliveryReportPrinterHook() = &FakePrinter;
    DeliverySlipPrinterHook() = &FakeSlips;
  }
  // Puts the saved printers back before the base fixture is taken down, so later tests don't call
  // these fakes.
  void TearDown() override {
    DeliveryReportPrinterHook() = reports_;
    DeliverySlipPrinterHook() = slips_;
    DeliveryTest::TearDown();
  }
  DeliveryReportPrinter reports_ = nullptr;
  DeliverySlipPrinter slips_ = nullptr;
  // Builds an order in memory only. Amounts are scaled by M, so 42.5 becomes 425000. The default
  // flags make a finished order; passing 0x300 alone makes an unfinished one. The address is two
  // columns of 25 characters, street then town, which is why the street is padded. The date is
  // year first: 26.12.19 is printed as 2026.12.19.
  static OrderHeaderRecord Order(int32_t id, int16_t number, double amount, int16_t driver, int16_t zone = 0,
                                 int16_t code = 1, uint32_t flags = kFinishedFlag | 0x300) {
    OrderHeaderRecord h{};
    h.IdentDok = id;
    h.NrZamowienia = number;
    h.Wartosc = amount * M;
    h.NrKierowcy = driver;
    h.NrStrefy = zone;
    h.SposobPlatnosci = code;
    h.StatusZam = flags;
    PutText(h.DataOtwarcia, "26.12.19");
    PutText(h.WynosSymbol, "221234567");
    PutText(h.WynosNazwa, "Jan Kowalski");
    std::snprintf(h.WynosAdres, sizeof h.WynosAdres, "%-25.25s%-25.25s", "Polna 3", "Radom");
    return h;
  }
  static std::string File(int registerType) {
    char name[260] = {};
    BuildRegisterFileName(registerType, 0, name);
    return name;
  }
  // Appends the records in the given order, and later checks index StoredHeaders by that order. A
  // failed ASSERT_EQ leaves only this helper, not the test that called it.
  static void Store(int registerType, const std::vector<OrderHeaderRecord>& records) {
    for (const OrderHeaderRecord& h : records)
      ASSERT_EQ(Nowy_rekord(nullptr, nullptr, nullptr, nullptr, File(registerType).c_str(), registerType,
                            ModuleDescriptor(1269), &h, -1),
                0);
  }
  // Writes the closed bill that settlement looks for. The on-the-way flag is added on top of the
  // order's flags, so that a test can see whether settling cleared it. Id and flags are set after
  // the fill, so they hold whatever the fill does.
  static void StoreClosed(const OrderHeaderRecord& h) {
    ClosedBillRecord c{};
    FillClosedBillRecord(&c, &h);
    c.IdentDok = h.IdentDok;
    c.StatusZam = h.StatusZam | kOnTheWayFlag;
    CRachunki bills;
    ASSERT_EQ(bills.AppendClosedBillRecord(c), 0);
  }
  // True when the bill is found; index 0 is a valid position, hence the comparison with >= 0.
  static bool Closed(int32_t id, ClosedBillRecord* out) {
    CRachunki bills;
    return bills.FindClosedBill(id, out) >= 0;
  }
};

using Dispatch = Orders;

// The two marked orders lie in different registers, and both must get the flag on disk. Zone 2
// gives a commission of 3.00, so the totals are 42.50 + 10.00 = 52.50 and 52.50 - 3.00 = 49.50.
// The unmarked 5.00 stays out of the sum.
TEST_F(Dispatch, AddressListOfFinishedOrdersAsksOnlyForDetailAndMarksAfterPrinting) {
  PutZones({Zone(2, "Centrum", 3 * M)});
  std::vector<OrderHeaderRecord> rows = {Order(11, 7, 42.5, 3, 2, 12), Order(12, 8, 10, 4, 9), Order(13, 9, 5, 4)};
  Store(GASTRO_RACHUNKI_NIEROZLICZONE, {rows[0], rows[2]});
  Store(GASTRO_RACHUNKI, {rows[1]});
  const int32_t marks[] = {1, 1, 0};
  HostTestQueueAnswer(kListNo);
  EXPECT_EQ(PrintDeliveryAddresses(rows.data(), marks, 3, 1, 0), 0);
  // One box means that only the detail question was asked: the marked orders are finished and have
  // drivers.
  ASSERT_EQ(HostTestBoxCount(0), 1);
  EXPECT_EQ(std::string(HostTestBoxText(0, 1)).rfind("Czy drukować szczegółowo z zawartościami rachunków?", 0), 0u);
  const std::string dashes = "------------------------------\n";
  const std::string expected = std::string("**ADRESY DOSTAW**\n**   NA WYNOS  **\n") + dashes +
                               " Lp.    Kiero- Prowi-    Kwota\n" + "         wca    zja           \n" + dashes +
                               "  1       3     3.00     42.50\n" + "Zamówienie:#0007 Karta\n"_mz + "221234567\n" +
                               "Jan Kowalski\nPolna 3\nRadom\n" + dashes +
                               // zone 9 is not loaded: commission 0.00
                               "  2       4     0.00     10.00\n" + "Zamówienie:#0008 Gotówka\n"_mz + "221234567\n" +
                               "Jan Kowalski\nPolna 3\nRadom\n" + dashes + "\nRazem:      52.50" +
                               "\nProwizja:    3.00\nKwota do rozliczenia: 49.50\n";
  EXPECT_EQ(g_printed, expected);
  EXPECT_NE(rows[0].StatusZam & kOnTheWayFlag, 0u);
  EXPECT_NE(rows[1].StatusZam & kOnTheWayFlag, 0u);
  EXPECT_EQ(rows[2].StatusZam & kOnTheWayFlag, 0u);
  EXPECT_NE(StoredHeaders(GASTRO_RACHUNKI_NIEROZLICZONE)[0].StatusZam & kOnTheWayFlag, 0u);
  // Index 1 here is order 13, since order 12 was stored in the other register.
  EXPECT_EQ(StoredHeaders(GASTRO_RACHUNKI_NIEROZLICZONE)[1].StatusZam & kOnTheWayFlag, 0u);
  EXPECT_NE(StoredHeaders(GASTRO_RACHUNKI)[0].StatusZam & kOnTheWayFlag, 0u);
}

TEST_F(Dispatch, WithoutCommissionTheListEndsAfterRazemAndAFailedPrintMarksNothing) {
  std::vector<OrderHeaderRecord> rows = {Order(21, 1, 12, 2)};
  Store(GASTRO_RACHUNKI_NIEROZLICZONE, rows);
  const int32_t marks[] = {1};
  g_printAnswer = 1;
  HostTestQueueAnswer(kListNo);
  EXPECT_EQ(PrintDeliveryAddresses(rows.data(), marks, 1, 1, 0), 1);
  // The expected tail is 19 characters long: a newline, 6 for the label, 6 spaces, 5 for the
  // amount and a newline. Matching the very end shows that no commission lines follow.
  EXPECT_EQ(g_printed.substr(g_printed.size() - 19), "\nRazem:      12.00\n");
  EXPECT_EQ(rows[0].StatusZam & kOnTheWayFlag, 0u);
  EXPECT_EQ(StoredHeaders(GASTRO_RACHUNKI_NIEROZLICZONE)[0].StatusZam & kOnTheWayFlag, 0u);
  // The detailed slips likewise: a slip not printed marks nothing.
  HostTestQueueAnswer(kYes);
  PrintDeliveryAddresses(rows.data(), marks, 1, 1, 0);
  // The slip was attempted, so the missing flag below comes from the failed print and not from a
  // skipped one.
  EXPECT_EQ(g_slips, std::vector<int32_t>{21});
  EXPECT_EQ(StoredHeaders(GASTRO_RACHUNKI_NIEROZLICZONE)[0].StatusZam & kOnTheWayFlag, 0u);
  g_printAnswer = 0;
  HostTestQueueAnswer(kYes);
  EXPECT_EQ(PrintDeliveryAddresses(rows.data(), marks, 1, 1, 0), 0);
  EXPECT_NE(StoredHeaders(GASTRO_RACHUNKI_NIEROZLICZONE)[0].StatusZam & kOnTheWayFlag, 0u);
}

// Order 31 has no driver and order 32 lacks the finished flag, so each mark triggers one obstacle.
// With rights 0x40 a missing driver is refused outright; with 0 it becomes a question, answered no
// here. Every case must stop at its first box and return 1.
TEST_F(Dispatch, RefusalsBeforeAnythingIsPrinted) {
  std::vector<OrderHeaderRecord> rows = {Order(31, 1, 12, 0), Order(32, 2, 5, 1, 0, 1, 0x300)};
  Store(GASTRO_RACHUNKI_NIEROZLICZONE, rows);
  struct Case {
    std::vector<int32_t> marks;
    int rights;
    std::vector<int> answers;
    const char* firstBox;
  } cases[] = {
      {{0, 0}, 0, {}, "Nie zaznaczono, które adresy wydrukować."},
      {{1, 0}, 0x40, {}, "Nie masz uprawnień do operacji.\nNiektóre zamówienia nie mają przypisanego kierowcy."},
      {{1, 0}, 0, {kNo}, "Niektóre zamówienia nie mają przypisanego kierowcy.\nKontynuować?"},
      {{0, 1}, 0, {kNo}, "Są zamówienia(1) niezamknięte.\nCzy zamknąć je z ustaloną płatnością?"},
  };
  for (const Case& c : cases) {
    HostTestClearBoxes(0);
    for (int a : c.answers) HostTestQueueAnswer(a);
    EXPECT_EQ(PrintDeliveryAddresses(rows.data(), c.marks.data(), 2, 1, c.rights), 1);
    ASSERT_GE(HostTestBoxCount(0), 1);
    EXPECT_STREQ(HostTestBoxText(0, 1), c.firstBox);
    EXPECT_EQ(HostTestBoxCount(0), 1) << c.firstBox;
  }
  // Checked once after the loop, which covers all four cases because nothing clears the text
  // between them.
  EXPECT_TRUE(g_printed.empty());
}

// Order 41 leaves at 10:00 and is marked again at 10:30 together with order 42. Only 42 may take
// the later time, in the register as well as in the rows.
TEST_F(Dispatch, OnTheWayTwiceKeepsTheFirstDepartureTime) {
  std::vector<OrderHeaderRecord> rows = {Order(41, 1, 12, 2), Order(42, 2, 12, 2)};
  Store(GASTRO_RACHUNKI_NIEROZLICZONE, rows);
  const int32_t first[] = {1, 0}, both[] = {1, 1};
  ASSERT_EQ(HostTestFixClockAt("2026-12-19", "10:00:00"), 0);
  MarkOrdersOnTheWay(rows.data(), first, 2, 1);
  // One order on the way among the marked ones is enough; order 42 has not left yet.
  EXPECT_EQ(AnyOrderOnTheWay(rows.data(), both, 2), 1);
  ASSERT_EQ(HostTestFixClockAt("2026-12-19", "10:30:00"), 0);
  MarkOrdersOnTheWay(rows.data(), both, 2, 1);
  const auto stored = StoredHeaders(GASTRO_RACHUNKI_NIEROZLICZONE);
  EXPECT_EQ(FieldText(stored[0].CzasZamowienia), "10:00:00");
  EXPECT_EQ(FieldText(stored[1].CzasZamowienia), "10:30:00");
  EXPECT_EQ(FieldText(rows[0].CzasZamowienia), "10:00:00");
  EXPECT_NE(stored[1].StatusZam & kOnTheWayFlag, 0u);
  // Unfinished orders and the answer no: nothing is marked.
  std::vector<OrderHeaderRecord> open = {Order(43, 3, 12, 2, 0, 1, 0x300)};
  Store(GASTRO_RACHUNKI_NIEROZLICZONE, open);
  const int32_t one[] = {1};
  HostTestQueueAnswer(kNo);
  MarkOrdersOnTheWay(open.data(), one, 1, 1);
  // Order 43 was appended after the two earlier ones, so it is at index 2.
  EXPECT_EQ(StoredHeaders(GASTRO_RACHUNKI_NIEROZLICZONE)[2].StatusZam & kOnTheWayFlag, 0u);
}

TEST_F(Dispatch, DriverAssignedToMarkedOrdersAndAnOrderThatHasHimIsNotRewritten) {
  std::vector<OrderHeaderRecord> rows = {Order(51, 1, 12, 5), Order(52, 2, 12, 3), Order(53, 3, 12, 3)};
  Store(GASTRO_RACHUNKI_NIEROZLICZONE, rows);
  const int32_t onlyFirst[] = {1, 0, 0};
  int64_t before = 0, after = 0, size = 0;
  // The stamp taken before and after the call shows whether the register was written; comparing
  // the driver number could not, as it is 5 either way.
  ASSERT_EQ(HostFileStamp(File(GASTRO_RACHUNKI_NIEROZLICZONE).c_str(), &before, &size), 1);
  HostTestQueueAnswer(kYes);
  EXPECT_EQ(UstalKierowceNaWynos(5, rows.data(), onlyFirst, 3), 0);
  ASSERT_EQ(HostFileStamp(File(GASTRO_RACHUNKI_NIEROZLICZONE).c_str(), &after, &size), 1);
  EXPECT_EQ(before, after);
  // Order 51 already has driver 5, order 52 changes from 3 to 5, and order 53 is unmarked and
  // keeps 3.
  const int32_t two[] = {1, 1, 0};
  HostTestQueueAnswer(kYes);
  EXPECT_EQ(UstalKierowceNaWynos(5, rows.data(), two, 3), 0);
  const auto stored = StoredHeaders(GASTRO_RACHUNKI_NIEROZLICZONE);
  EXPECT_EQ(+stored[1].NrKierowcy, 5);
  EXPECT_EQ(+stored[2].NrKierowcy, 3);
  EXPECT_EQ(+rows[1].NrKierowcy, 5);
  HostTestQueueAnswer(kNo);
  const int32_t third[] = {0, 0, 1};
  // Answering no also returns 0, so the result doesn't tell whether a driver was assigned; the
  // register does.
  EXPECT_EQ(UstalKierowceNaWynos(7, rows.data(), third, 3), 0);
  EXPECT_EQ(+StoredHeaders(GASTRO_RACHUNKI_NIEROZLICZONE)[2].NrKierowcy, 3);
}

// One blocked order must not stop the rest: 61 keeps driver 3 while 62, marked in the same call,
// gets driver 5.
TEST_F(Dispatch, AnOrderWhoseClosingWasCutShortKeepsItsDriverAndTheOthersTakeTheirs) {
  std::vector<OrderHeaderRecord> rows = {Order(61, 1, 12, 3), Order(62, 2, 12, 3)};
  Store(GASTRO_RACHUNKI_NIEROZLICZONE, rows);
  // The first one's closing charged the card and was cut off.
  ClosingJournal journal = ClosingCutAfterTheCharge(61);
  HostTestClearBoxes(0);
  const int32_t both[] = {1, 1};
  HostTestQueueAnswer(kYes);
  UstalKierowceNaWynos(5, rows.data(), both, 2);
  bool told = false;
  // The notice may come before or after other boxes, so each one is searched for its opening
  // words.
  for (int i = 0; i < HostTestBoxCount(0); ++i)
    told = told || std::string(HostTestBoxText(i, 1)).rfind("Zamknięcie tego rachunku nie zostało dokończone", 0) == 0;
  EXPECT_TRUE(told);
  const auto stored = StoredHeaders(GASTRO_RACHUNKI_NIEROZLICZONE);
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(+stored[0].NrKierowcy, 3);
  EXPECT_EQ(+stored[1].NrKierowcy, 5);
  // The interrupted closing can still be finished after the attempt to change the driver.
  ASSERT_TRUE(journal.Finish());
}

using Settlement = Orders;

TEST_F(Settlement, DateColumnFollowsTheLineWidth) {
  // The pairs 25/26, 30/31 and 33/34 pin the edges where the width steps from 0 to 2, 6 and 10.
  // The cases from 34 up equal the line width less 24: 37 gives 13 and 48 gives 24.
  struct Case {
    int width, date;
  } cases[] = {{37, 13}, {25, 0}, {26, 2}, {30, 2}, {31, 6}, {33, 6}, {34, 10}, {48, 24}};
  for (const Case& c : cases) EXPECT_EQ(SettlementDateWidth(c.width), c.date) << c.width;
}

// The question covers all three marked orders, 80 + 50 + 20 = 150 with 50 + 20 = 70 in cash. Order
// 103 has no closed bill, so only 130 is settled. Less the 5.00 tip, that makes 125 in total. The
// driver owes 50 cash - 5 tip - 2 commission = 43.
TEST_F(Settlement, PrintsSumsTipsAndCommissionThenSettlesWhatHasAClosedBill) {
  COpcjeOgolne options;
  // An order must exceed this limit to earn commission. Order 101 with 80 does; order 102 with
  // exactly 50 does not, so its 2.00 is printed as not counted.
  options.Data().global.zoneCommissionThreshold = 50 * M;
  options.Save();
  PutZones({Zone(2, "Centrum", 2 * M)});
  OrderHeaderRecord a = Order(101, 12, 80, 4, 2, 12);
  a.Karta = 50 * M;
  a.Przelew = 30 * M;
  a.KwotaSerwisu = 5 * M;
  PutText(a.CzasZamowienia, "10:15:00");
  OrderHeaderRecord b = Order(102, 13, 50, 4, 2, 1);  // exactly the limit
  b.Gotowka = 50 * M;
  OrderHeaderRecord c = Order(103, 14, 20, 4);  // its closed bill is missing
  c.Gotowka = 20 * M;
  std::vector<OrderHeaderRecord> rows = {a, b, c};
  Store(GASTRO_RACHUNKI_NIEROZLICZONE, rows);
  StoreClosed(a);
  StoreClosed(b);
  const int32_t marks[] = {1, 1, 1};
  HostTestQueueAnswer(kYes);
  // The result is 1 although one order was left over, and a declined settlement gives 1 too, so
  // the boxes and registers have to be checked as well.
  EXPECT_EQ(SettleDriver(rows.data(), marks, 3, 1), 1);
  ASSERT_EQ(HostTestBoxCount(0), 2);
  EXPECT_STREQ(HostTestBoxText(0, 1), "Kwota do rozliczenia za rachunki na wynos: 150.00\n(w tym gotówka:70.00)\nCzy rozliczyć?");
  EXPECT_EQ(std::string(HostTestBoxText(1, 1)).rfind("Rozliczono rachunki tylko do kwoty: 130.00.", 0), 0u);
  const std::string dashes(36, '-');
  // Fragments are searched for separately, so a mismatch names the part that differs. The letters
  // KP follow the order paid by card and transfer; the cash order has none.
  for (const std::string& line : {
           dashes + "\nLp Nr    Data         Kier.   Kwota\n" + dashes + "\n",
           std::string(" 1 0012    2026.12.19    4    80.00KP\nPolna 3                  Radom 10:15\n"),
           std::string(" 2 0013    2026.12.19    4    50.00\n"),
           std::string("UWAGA:\nRozliczono do kwoty 130.00\n\n"),
           std::string("Gotówka:   50.00\nKarta:     50.00\nPrzelew:   30.00\n"_mz),
           std::string("\nNapiwki:   -5.00\nRazem:    125.00"),
           std::string("\nProwizja nie uwzglęniona:2.00\n(Limit 50.00 na zamówienie)\n"_mz),
           std::string("\nProwizja:   2.00\n\nKwota do rozliczenia: 43.00\n\n\n\n" + std::string(36, '.') + "\n" +
                       std::string(15, ' ') + "podpis\n\n"),
       })
    EXPECT_NE(g_printed.find(line), std::string::npos) << line << "\n--- in ---\n" << g_printed;
  // No payment of another kind was made, so that line is left out, and the order without a closed
  // bill is not listed.
  EXPECT_EQ(g_printed.find("Inne"), std::string::npos);
  EXPECT_EQ(g_printed.find("0014"), std::string::npos);
  // Settled: the closed bills lose 0x800 and 0x200; only the order without
  // one stays to be settled.
  for (int32_t id : {101, 102}) {
    ClosedBillRecord r{};
    ASSERT_TRUE(Closed(id, &r));
    EXPECT_EQ(r.StatusZam & (kOnTheWayFlag | kTakeawayUnsettledFlag), 0u) << id;
    EXPECT_EQ(+r.NrKierowcy, 4);
  }
  const auto left = StoredHeaders(GASTRO_RACHUNKI_NIEROZLICZONE);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(+left[0].IdentDok, 103);
}

// The report is printed before any register changes, so a failed print returns -1 and leaves both
// the closed bill's flag and the unsettled order in place.
TEST_F(Settlement, AFailedPrintSettlesNothing) {
  OrderHeaderRecord a = Order(201, 1, 30, 2);
  a.Gotowka = 30 * M;
  std::vector<OrderHeaderRecord> rows = {a};
  Store(GASTRO_RACHUNKI_NIEROZLICZONE, rows);
  StoreClosed(a);
  const int32_t marks[] = {1};
  g_printAnswer = 1;
  HostTestQueueAnswer(kYes);
  EXPECT_EQ(SettleDriver(rows.data(), marks, 1, 1), -1);
  ClosedBillRecord r{};
  ASSERT_TRUE(Closed(201, &r));
  EXPECT_NE(r.StatusZam & kOnTheWayFlag, 0u);
  EXPECT_EQ(StoredHeaders(GASTRO_RACHUNKI_NIEROZLICZONE).size(), 1u);
  // Declined or nothing marked: nothing at all.
  HostTestClearBoxes(0);
  HostTestQueueAnswer(kNo);
  EXPECT_EQ(SettleDriver(rows.data(), marks, 1, 1), 1);
  const int32_t none[] = {0};
  EXPECT_EQ(SettleDriver(rows.data(), none, 1, 1), 1);
  // The single box is the question that was declined; the call with nothing marked shows none.
  EXPECT_EQ(HostTestBoxCount(0), 1);
}

}  // namespace
}  // namespace mesora::test
