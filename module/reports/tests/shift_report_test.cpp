// The shift report: X only shows, Z marks the shift's bills once its
// report is stored and moves the shift on; the questions before it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/orders/rachunki.h"
#include "module/operators/kelner.h"
#include "module/core/opcje.h"
#include "module/core/register_catalogue.h"
#include "module/core/register_files.h"
#include "module/core/settings_store.h"
#include "module/inc/text_field.h"
#include "module/reports/report_lines.h"
#include "module/reports/shift_report.h"
#include "module/reports/tests/reports_fixture.h"

namespace mesora {
namespace {

constexpr double kZl = 10000;
constexpr int kYes = 20489, kNo = 20490;

class ShiftReport : public test::ReportsFolder {
 protected:
  void SetUp() override {
    ReportsFolder::SetUp();
    HostTestFixClockAt("26.03.14", "22:00:00");
    // Operators' reports: every box off, no dialog for a waiter.
    ASSERT_EQ(IniFileCall(2, "Gastro", "RaportZmiany", "%d", 0), 0);
  }
  static void AddBill(int ident, double zl, uint32_t flags, int station = 0, int report = 0) {
    ClosedBillRecord b{};
    b.IdentDok = ident;
    b.RodzajDok = ident ? 1 : kClosedKindCash;
    b.Wartosc = zl * kZl;
    b.Gotowka = ident ? zl * kZl : 0;
    b.StatusZam = flags;
    b.NrOperatoraRozliczenia = 1;
    b.NrStanowiska = static_cast<int16_t>(station);
    b.NrRaportuZmiany = static_cast<int16_t>(report);
    b.FlagiRaportu = report ? 0x02 : 0;
    PutText(b.DataZamkniecia, "26.03.14");
    PutText(b.GodzZamkniecia, "12:00:00");
    CRachunki bills;
    ASSERT_EQ(bills.AppendClosedBillRecord(b), 0);
  }
  static std::vector<ClosedBillRecord> Stored() {
    std::vector<ClosedBillRecord> out;
    CRachunki bills;
    if (bills.OtworzPlikRachunkowZakonczonych() != 0) return out;
    for (int n = 0; bills.OdczytajRekordRachunkuZakonczonego(n) == 0; ++n) out.push_back(*CRachunki::ClosedCurrent());
    return out;
  }
  static int Shift() {
    COpcjeOgolne o;
    return o.ShiftNumber(0);
  }
  static WaiterRecord Waiter() {
    WaiterRecord w{};
    w.number = 1;
    w.type = 1;
    return w;
  }
};

TEST_F(ShiftReport, XShowsZMarksAndMovesOn) {
  AddBill(1, 80, 0x4000);
  AddBill(0, 100, 0x2000);           // KP: a cash record of the shift
  AddBill(2, 50, 0x4000, 0, 3);      // in shift 3's report already
  const int shift = Shift();
  const WaiterRecord w = Waiter();
  ASSERT_EQ(PrintShiftReport(&w, 0, 1, 0), 0);
  EXPECT_NE(Report().find("***RAPORT ZMIANY X***"), std::string::npos);
  EXPECT_EQ(Shift(), shift);
  for (const ClosedBillRecord& b : Stored()) EXPECT_EQ(b.FlagiRaportu & 0x02, b.IdentDok == 2 ? 0x02 : 0);
  ASSERT_EQ(PrintShiftReport(&w, 1, 1, 0), 0);
  const std::string z = Report();
  char line[64];
  std::snprintf(line, sizeof line, "Nr:%04d (", shift);
  EXPECT_NE(z.find("***RAPORT ZMIANY Z***"), std::string::npos) << z;
  EXPECT_NE(z.find(line), std::string::npos) << z;
  std::snprintf(line, sizeof line, "%-26s%11.2f", "Ogółem"_mz, 80.0);
  EXPECT_NE(z.find(line), std::string::npos) << z;
  EXPECT_EQ(Shift(), shift + 1);
  const std::vector<ClosedBillRecord> after = Stored();
  ASSERT_EQ(after.size(), 3u);
  EXPECT_EQ(+after[0].NrRaportuZmiany, shift);
  EXPECT_EQ(+after[1].NrRaportuZmiany, shift);
  EXPECT_EQ(+after[2].NrRaportuZmiany, 3);
  for (const ClosedBillRecord& b : after) EXPECT_EQ(b.FlagiRaportu & 0x02, 0x02);
  const std::vector<ReportArchiveRecord> archived = ArchiveRecords();
  ASSERT_EQ(archived.size(), 2u);
  EXPECT_EQ(+archived[0].kind, kReportShiftX);
  EXPECT_EQ(+archived[1].kind, kReportShiftZ);
  EXPECT_EQ(+archived[1].shift, shift);
  // Nothing left: the next Z asks first, and "no" changes nothing.
  HostTestClearBoxes(0);
  HostTestQueueAnswer(kNo);
  ASSERT_EQ(PrintShiftReport(&w, 1, 1, 0), 0);
  EXPECT_EQ(Boxes(), "Raport zmiany wykonany lub nie ma nowych rachunków\nCzy mimo to wykonać raport?\n");
  EXPECT_EQ(Shift(), shift + 1);
}

// More bills than one read of the register gives and than the pass sums
// at a time, the shift's among those of earlier reports: each of the
// shift's bills is summed once and marked, the others stay as they were.
TEST_F(ShiftReport, ManyBillsAreEachSummedOnceAndMarked) {
  constexpr int kBills = 2509;
  std::vector<ClosedBillRecord> records(kBills);
  double expected = 0;
  for (int i = 0; i < kBills; ++i) {
    ClosedBillRecord& b = records[size_t(i)];
    b.IdentDok = i + 1;
    b.RodzajDok = 1;
    b.Wartosc = (1 + i % 90) * kZl;
    b.Gotowka = b.Wartosc;
    b.StatusZam = 0x4000;
    b.NrOperatoraRozliczenia = 1;
    const bool earlier = i % 7 == 3;
    b.FlagiRaportu = earlier ? 0x02 : 0;
    b.NrRaportuZmiany = static_cast<int16_t>(earlier ? 5 : 0);
    PutText(b.DataZamkniecia, "26.03.14");
    PutText(b.GodzZamkniecia, "12:00:00");
    if (!earlier) expected += b.Wartosc;
  }
  EnsureBillSumFields();
  char name[260] = {};
  BuildRegisterFileName(GASTRO_RACHUNKI_ZAMKNIETE, 0, name);
  ASSERT_EQ(HostWriteRegisterFile(name, CRachunki::ClosedDescriptor(), records.data(), kBills), 1);
  const int shift = Shift();
  const WaiterRecord w = Waiter();
  ASSERT_EQ(PrintShiftReport(&w, 1, 1, 0), 0);
  char line[64];
  std::snprintf(line, sizeof line, "%-26s%11.2f", "Ogółem"_mz, expected / kZl);
  const std::string z = Report();
  EXPECT_NE(z.find(line), std::string::npos) << z;
  const std::vector<ClosedBillRecord> after = Stored();
  ASSERT_EQ(after.size(), size_t(kBills));
  for (int i = 0; i < kBills; ++i) {
    SCOPED_TRACE(i);
    const ClosedBillRecord& b = after[size_t(i)];
    EXPECT_EQ(b.FlagiRaportu & 0x02, 0x02);
    EXPECT_EQ(+b.NrRaportuZmiany, i % 7 == 3 ? 5 : shift);
  }
}

TEST_F(ShiftReport, AZWhoseReportCannotBeStoredChangesNothing) {
  AddBill(1, 80, 0x4000);
  const int shift = Shift();
  // The report file cannot be written aside.
  std::filesystem::create_directories(ReportTextPath() + ".$$$");
  const WaiterRecord w = Waiter();
  ASSERT_EQ(PrintShiftReport(&w, 1, 1, 0), 0);
  EXPECT_EQ(Boxes(), "Nie udało się zapisać raportu - zmiana nie została zamknięta\n");
  EXPECT_EQ(Shift(), shift);
  EXPECT_EQ(Stored()[0].FlagiRaportu & 0x02, 0);
  EXPECT_TRUE(ArchiveRecords().empty());
}

// A Z stopped on the progress bar is an incomplete Z: titled and archived
// as a Z, ending with the abort line; the shift stays open and its number.
TEST_F(ShiftReport, AZStoppedOnTheProgressBarIsAnIncompleteZ) {
  AddBill(1, 80, 0x4000);
  const int shift = Shift();
  const WaiterRecord w = Waiter();
  HostTestCancelProgressAt(0);
  ASSERT_EQ(PrintShiftReport(&w, 1, 1, 0), 0);
  HostTestCancelProgressAt(-1);
  const std::string z = Report();
  EXPECT_NE(z.find("***RAPORT ZMIANY Z***"), std::string::npos) << z;
  EXPECT_NE(z.find("Przerwano ESC - Raport niepełny"_mz), std::string::npos) << z;
  EXPECT_EQ(Shift(), shift);
  const std::vector<ReportArchiveRecord> archived = ArchiveRecords();
  ASSERT_EQ(archived.size(), 1u);
  EXPECT_EQ(+archived[0].kind, kReportShiftZ);
}

TEST_F(ShiftReport, QuestionsBeforeTheReport) {
  struct Case {
    const char* what;
    uint32_t flags;
    int station;  // of the bill
    int16_t shiftOptions;
    int answer;
    const char* box;
    bool marked;
  };
  const Case cases[] = {
      {"unfiscalised, declined", 0, 0, 0, kNo,
       "Są rachunki niezafiskalizowane na kwotę: 80.00\nKontynuować?\n", false},
      {"unfiscalised, accepted", 0, 0, 0, kYes, "Są rachunki niezafiskalizowane na kwotę: 80.00\nKontynuować?\n", true},
      {"another station's bill only", 0x4000, 2, kShiftPerStationReport, kNo,
       "Nie ustawiono numeru stanowiska dla raportów\nw opcjach lokalnych.\nRaport zmiany będzie dotyczył wszystkich "
       "stanowisk.\n",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    AddBill(1, 80, c.flags, c.station);
    HostTestClearBoxes(0);
    HostTestQueueAnswer(c.answer);
    const WaiterRecord w = Waiter();
    ASSERT_EQ(PrintShiftReport(&w, 1, 1, c.shiftOptions), 0);
    EXPECT_EQ(Boxes(), c.box);
    EXPECT_EQ(Stored()[0].FlagiRaportu & 0x02, c.marked ? 0x02 : 0);
    HostTestClearBoxes(0);
  }
}

// A bill changed after the Z's pass read it, before its marks, keeps its
// change and stays unmarked for the next Z; the report sums it as read.
TEST_F(ShiftReport, ABillChangedBeforeTheMarksGoesToTheNextZ) {
  struct Case {
    const char* what;
    void (*meanwhile)();
    double nextTotal;  // of the next Z; 0: nothing left
  };
  const Case cases[] = {
      {"written again unchanged", [] { ASSERT_EQ(CRachunki().ChangeClosedBill(2, [](ClosedBillRecord&) {}), 0); }, 0},
      {"value changed",
       [] {
         ASSERT_EQ(CRachunki().ChangeClosedBill(2,
                                                [](ClosedBillRecord& b) {
                                                  b.Wartosc = 50 * kZl;
                                                  b.Gotowka = 50 * kZl;
                                                }),
                   0);
       },
       50},
  };
  struct NoHook {
    ~NoHook() { SetShiftZBeforeMarkingHook(nullptr); }
  } noHook;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    AddBill(1, 80, 0x4000);
    AddBill(2, 45, 0x4000);
    AddBill(3, 20, 0x4000);
    const int shift = Shift();
    const WaiterRecord w = Waiter();
    SetShiftZBeforeMarkingHook(c.meanwhile);
    ASSERT_EQ(PrintShiftReport(&w, 1, 1, 0), 0);
    SetShiftZBeforeMarkingHook(nullptr);
    char line[64];
    std::snprintf(line, sizeof line, "%-26s%11.2f", "Ogółem"_mz, 145.0);
    EXPECT_NE(Report().find(line), std::string::npos) << Report();
    EXPECT_EQ(Shift(), shift + 1);
    const std::vector<ClosedBillRecord> after = Stored();
    ASSERT_EQ(after.size(), 3u);
    const bool left = c.nextTotal != 0;
    EXPECT_EQ(after[0].FlagiRaportu & 0x02, 0x02);
    EXPECT_EQ(after[1].FlagiRaportu & 0x02, left ? 0 : 0x02);
    EXPECT_EQ(double{after[1].Wartosc}, (left ? c.nextTotal : 45) * kZl);
    EXPECT_EQ(after[2].FlagiRaportu & 0x02, 0x02);
    EXPECT_EQ(+after[2].NrRaportuZmiany, shift);
    if (!left) continue;
    ASSERT_EQ(PrintShiftReport(&w, 1, 1, 0), 0);
    std::snprintf(line, sizeof line, "%-26s%11.2f", "Ogółem"_mz, c.nextTotal);
    EXPECT_NE(Report().find(line), std::string::npos) << Report();
    const ClosedBillRecord next = Stored()[1];
    EXPECT_EQ(next.FlagiRaportu & 0x02, 0x02);
    EXPECT_EQ(+next.NrRaportuZmiany, shift + 1);
  }
}

// Another station changes bills and closes one more after the Z's pass
// read the register, before its marks: over the stretches the marks are
// written in, every bill the report summed and nobody touched is marked
// once with the shift's number; the changed ones keep their change and,
// with the new one, stay for the next Z.
TEST_F(ShiftReport, AnotherStationsChangesBetweenTheReadAndTheMarks) {
  constexpr int kBills = 5000;
  constexpr int kNewBill = kBills + 1;
  static const int changed[] = {1, 2048, 2049, 4097, kBills};
  std::vector<ClosedBillRecord> bills(kBills);
  for (int i = 0; i < kBills; ++i) {
    ClosedBillRecord& b = bills[size_t(i)];
    b = ClosedBillRecord{};
    b.IdentDok = 1 + i;
    b.RodzajDok = 1;
    b.Wartosc = b.Gotowka = 1 * kZl;
    b.StatusZam = 0x4000;
    b.NrOperatoraRozliczenia = 1;
    PutText(b.DataZamkniecia, "26.03.14");
    PutText(b.GodzZamkniecia, "12:00:00");
  }
  char name[260] = {};
  BuildRegisterFileName(GASTRO_RACHUNKI_ZAMKNIETE, 0, name);
  ASSERT_TRUE(HostWriteRegisterFile(name, CRachunki::ClosedDescriptor(), bills.data(), kBills));
  struct NoHook {
    ~NoHook() { SetShiftZBeforeMarkingHook(nullptr); }
  } noHook;
  static bool otherStationDone;
  otherStationDone = false;
  SetShiftZBeforeMarkingHook([] {
    const pid_t child = fork();
    if (child == 0) {
      bool ok = true;
      for (int ident : changed)
        ok = CRachunki().ChangeClosedBill(ident, [](ClosedBillRecord& b) { b.Wartosc = b.Gotowka = 7 * kZl; }) == 0 && ok;
      ClosedBillRecord added{};
      added.IdentDok = kNewBill;
      added.RodzajDok = 1;
      added.Wartosc = added.Gotowka = 3 * kZl;
      added.StatusZam = 0x4000;
      ok = CRachunki().AppendClosedBillRecord(added) == 0 && ok;
      _exit(ok ? 0 : 1);
    }
    int status = -1;
    otherStationDone = child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
                       WEXITSTATUS(status) == 0;
  });
  const int shift = Shift();
  const WaiterRecord w = Waiter();
  ASSERT_EQ(PrintShiftReport(&w, 1, 1, 0), 0);
  SetShiftZBeforeMarkingHook(nullptr);
  ASSERT_TRUE(otherStationDone);
  char line[64];
  std::snprintf(line, sizeof line, "%-26s%11.2f", "Ogółem"_mz, double(kBills));
  EXPECT_NE(Report().find(line), std::string::npos) << Report();
  const std::vector<ClosedBillRecord> after = Stored();
  ASSERT_EQ(after.size(), size_t(kNewBill));
  int marked = 0;
  for (const ClosedBillRecord& b : after) {
    const int ident = b.IdentDok;
    const bool touched = ident == kNewBill || std::find(std::begin(changed), std::end(changed), ident) != std::end(changed);
    SCOPED_TRACE(ident);
    ASSERT_EQ(b.FlagiRaportu & 0x02, touched ? 0 : 0x02);
    ASSERT_EQ(+b.NrRaportuZmiany, touched ? 0 : shift);
    if (touched && ident != kNewBill) ASSERT_EQ(double{b.Wartosc}, 7 * kZl);
    marked += (b.FlagiRaportu & 0x02) != 0;
  }
  EXPECT_EQ(marked, kBills - int(std::size(changed)));
  // The next Z takes exactly what was left.
  ASSERT_EQ(PrintShiftReport(&w, 1, 1, 0), 0);
  std::snprintf(line, sizeof line, "%-26s%11.2f", "Ogółem"_mz, 7.0 * std::size(changed) + 3);
  EXPECT_NE(Report().find(line), std::string::npos) << Report();
  for (const ClosedBillRecord& b : Stored()) ASSERT_EQ(b.FlagiRaportu & 0x02, 0x02) << +b.IdentDok;
}

// The marks made in several threads, each over its share of a host call's
// bills, leave the register's files and the report byte for byte as one
// thread leaves them: calls and shares that end just before, on and just
// after the last bill, shares of exactly or one over the slots written in
// one stretch, among bills of earlier shifts.
TEST_F(ShiftReport, MarksInThreadsLeaveTheBytesOfOneThread) {
  constexpr int kBills = 1700;
  // One slot: the record and its trailer, twice; a stretch is 1 MB.
  constexpr int kSlotsPerStretch = (1 << 20) / (2 * (int(sizeof(ClosedBillRecord)) + 8));
  const auto earlier = [](int i) { return i % 97 == 5 ? 4 : i % 89 == 7 ? 6 : 0; };
  int taken = 0;
  for (int i = 0; i < kBills; ++i) taken += earlier(i) == 0;
  struct Case {
    int threads, billsPerCall;
  };
  const Case cases[] = {
      {4, taken - 1},  {4, taken},     {4, taken + 1},      {4, taken / 2},        {3, taken / 2 + 1},
      {2, taken},      {2, 2 * kSlotsPerStretch}, {2, 2 * kSlotsPerStretch + 2}, {5, 64 * 5}, {0, 0},
  };
  struct Files {
    std::string report, data, index;
  };
  struct Defaults {
    ~Defaults() { SetShiftZMarkingThreads(0, 0); }
  } defaults;
  const auto z = [&](int threads, int billsPerCall) {
    TearDown();
    SetUp();
    std::vector<ClosedBillRecord> records(kBills);
    for (int i = 0; i < kBills; ++i) {
      ClosedBillRecord& b = records[size_t(i)];
      b.IdentDok = i + 1;
      b.RodzajDok = 1;
      b.Wartosc = (1 + i % 90) * kZl + i;
      b.Gotowka = b.Wartosc;
      b.StatusZam = 0x4000;
      b.NrOperatoraRozliczenia = static_cast<int16_t>(1 + i % 3);
      b.NrRaportuZmiany = static_cast<int16_t>(earlier(i));
      b.FlagiRaportu = earlier(i) ? 0x02 : 0;
      PutText(b.DataZamkniecia, "26.03.14");
      PutText(b.GodzZamkniecia, "12:00:00");
    }
    EnsureBillSumFields();
    char name[260] = {};
    BuildRegisterFileName(GASTRO_RACHUNKI_ZAMKNIETE, 0, name);
    EXPECT_EQ(HostWriteRegisterFile(name, CRachunki::ClosedDescriptor(), records.data(), kBills), 1);
    SetShiftZMarkingThreads(threads, billsPerCall);
    const WaiterRecord w = Waiter();
    EXPECT_EQ(PrintShiftReport(&w, 1, 1, 0), 0);
    SetShiftZMarkingThreads(0, 0);
    const std::string file = std::filesystem::path(name).filename();
    return Files{Report(), Text(file), Text(file + ".IDX")};
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.threads << " threads, " << c.billsPerCall << " bills a call");
    const Files one = z(1, c.billsPerCall);
    const Files many = z(c.threads, c.billsPerCall);
    ASSERT_FALSE(one.data.empty());
    EXPECT_EQ(many.report, one.report);
    EXPECT_TRUE(many.data == one.data);
    EXPECT_EQ(many.index, one.index);
    // Every bill of the shift was marked.
    int marked = 0;
    for (const ClosedBillRecord& b : Stored()) marked += b.FlagiRaportu & 0x02 ? 1 : 0;
    EXPECT_EQ(marked, kBills);
  }
}

// The report's pass read in stretches on several threads, each summed on
// its own and the stretches joined in register order, gives the report,
// marks and files of the pass of one thread: stretches that end inside
// the shift's bills, on the register's end and one record past it, per
// operator (one first seen late in the register) with internal issues,
// cash in and out and deliveries among bills of earlier shifts; and where
// a bill's amount is not whole, a bill cannot be read mid-register, one
// was deleted (the last one taking its place) or the user stops the pass.
TEST_F(ShiftReport, APassReadInStretchesReportsAndMarksWhatOneThreadDoes) {
  constexpr int kBills = 1000;
  enum Odd { kNone, kNotWhole, kUnreadable, kDeleted, kCancelled };
  struct Case {
    int threads, stretch;
    Odd odd;
  };
  const Case cases[] = {
      {4, 7, kNone},        {3, kBills - 1, kNone}, {2, 1, kNone},      {8, 50, kNone},
      {4, 64, kNotWhole},   {4, 64, kUnreadable},   {3, 333, kUnreadable}, {4, 64, kDeleted},
      {4, 64, kCancelled},
  };
  struct Files {
    std::string report, data, index;
  };
  struct Defaults {
    ~Defaults() { SetShiftPassStretches(0, 0); }
  } defaults;
  const auto z = [&](int threads, int stretch, Odd odd) {
    TearDown();
    SetUp();
    EXPECT_EQ(IniFileCall(2, "Gastro", "RaportZmiany", "%d", kShiftByOperator | kShiftDescriptions), 0);
    std::vector<ClosedBillRecord> records(kBills);
    for (int i = 0; i < kBills; ++i) {
      ClosedBillRecord& b = records[size_t(i)];
      const bool earlier = i % 11 == 4;
      b.IdentDok = i % 37 == 9 ? 0 : i + 1;
      b.RodzajDok = b.IdentDok == 0 ? kClosedKindCash : i % 13 == 2 ? kClosedKindRw : kClosedKindReceipt;
      b.Wartosc = (b.RodzajDok == kClosedKindCash && i % 2 ? -1 : 1) * ((1 + i % 90) * kZl + i);
      b.Gotowka = b.RodzajDok == kClosedKindCash ? 0 : b.Wartosc;
      b.StatusZam = b.RodzajDok == kClosedKindCash ? 0x2000 : 0x4000 | (i % 5 == 1 ? 0x100 : 0);
      b.WynosSposobDostawy = static_cast<int16_t>(i % 4);
      b.NrOperatoraRozliczenia = static_cast<int16_t>(i >= 600 ? 9 : 1 + i % 3);
      std::snprintf(b.Opis, sizeof b.Opis, "Opis %d", i);
      b.NrRaportuZmiany = static_cast<int16_t>(earlier ? 4 : 0);
      b.FlagiRaportu = earlier ? 0x02 : 0;
      PutText(b.DataZamkniecia, "26.03.14");
      PutText(b.GodzZamkniecia, "12:00:00");
    }
    if (odd == kNotWhole) records[300].Wartosc = records[300].Gotowka = 12.5;
    EnsureBillSumFields();
    char name[260] = {};
    BuildRegisterFileName(GASTRO_RACHUNKI_ZAMKNIETE, 0, name);
    EXPECT_EQ(HostWriteRegisterFile(name, CRachunki::ClosedDescriptor(), records.data(), kBills), 1);
    if (odd == kUnreadable) {
      // Both copies of a bill inside a stretch, after the first ones.
      const int fd = ::open(name, O_WRONLY | O_CLOEXEC);
      EXPECT_GE(fd, 0);
      const off_t slot = 2 * (off_t(sizeof(ClosedBillRecord)) + 8);
      const std::vector<char> junk(size_t(slot), '\x5A');
      EXPECT_EQ(::pwrite(fd, junk.data(), junk.size(), 512 + 700 * slot), ssize_t(junk.size()));
      ::close(fd);
    }
    if (odd == kDeleted) {
      CRachunki bills;
      EXPECT_EQ(bills.OtworzPlikRachunkowZakonczonych(), 0);
      EXPECT_EQ(bills.DeleteClosedBillRecord(100), 0);
      bills.ZamknijPlikRachunkowZakonczonych();
    }
    SetShiftPassStretches(threads, stretch);
    if (odd == kCancelled) HostTestCancelProgressAt(0);
    const WaiterRecord w = Waiter();
    EXPECT_EQ(PrintShiftReport(&w, 1, 1, 0), 0);
    HostTestCancelProgressAt(-1);
    SetShiftPassStretches(0, 0);
    const std::string file = std::filesystem::path(name).filename();
    return Files{Report(), Text(file), Text(file + ".IDX")};
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.threads << " threads, stretches of " << c.stretch << ", odd " << c.odd);
    // One stretch longer than the register: the pass of one thread.
    const Files one = z(1, 1 << 30, c.odd);
    const Files many = z(c.threads, c.stretch, c.odd);
    ASSERT_FALSE(one.data.empty());
    EXPECT_EQ(many.report, one.report);
    EXPECT_TRUE(many.data == one.data);
    EXPECT_EQ(many.index, one.index);
    int marked = 0;
    for (const ClosedBillRecord& b : Stored()) marked += b.FlagiRaportu & 0x02 ? 1 : 0;
    // The read that meets the unreadable bill ends the pass; a stopped Z
    // marks nothing.
    if (c.odd == kUnreadable || c.odd == kCancelled) {
      EXPECT_LT(marked, c.odd == kUnreadable ? 700 : 100);
      continue;
    }
    EXPECT_EQ(marked, c.odd == kDeleted ? kBills - 1 : kBills);
    EXPECT_NE(one.report.find("Operator:9"), std::string::npos) << one.report;
    EXPECT_NE(one.report.find("KP/KW"), std::string::npos) << one.report;
  }
}

}  // namespace
}  // namespace mesora
