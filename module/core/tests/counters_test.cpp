// The shared counters and shift state of record 183, also between two
// stations drawing at once.
#include <sys/wait.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "module/core/tests/opcje_fixture.h"

namespace {

using namespace mesora;

using Counters = SettingsFolder;

// Each row stores a counter and a maximum, draws one number and checks both the answer and the
// counter left behind. The prefix takes the thousands place of the answer only: 1234 comes back as
// 2234 while the record goes on to 1235.
TEST_F(Counters, OrderNumbersWrapAndCarryTheStationPrefix) {
  struct Case {
    uint16_t counter, maximum;
    int mode, prefix, station;
    uint16_t returned, stored;
  } cases[] = {
      {9999, 0, 1, 0, 0, 9999, 1},      // the last number wraps to 1
      {50, 50, 1, 0, 0, 50, 1},         // at the maximum
      {51, 50, 1, 0, 0, 51, 1},         // set by hand above the maximum
      {7, 0xFFFF, 1, 0, 0, 0, 0},       // numbering off
      {0, 0xFFFF, 2, 0, 0, 0, 0},
      {5, 0, 0, 0, 0, 5, 5},            // mode 0 never advances
      {0, 0, 2, 0, 0, 0, 1},            // a zero counter is handed out once, then 1
      {1234, 0, 2, 1, 12, 2234, 1235},  // station 12: prefix 2
      {1234, 0, 2, 1, 0, 1234, 1235},   // no station number: no prefix
      {1234, 0, 2, 0, 12, 1234, 1235},  // prefix off
  };
  for (const Case& c : cases) {
    GastroOptionsRecord r{};
    r.orderCounter = c.counter;
    r.maxOrderNumber = c.maximum;
    Write183(r);
    HostTestSetNumberingPrefix(c.prefix);
    HostSetStationNumber(c.station);
    // Created after the record, prefix and station are set, and anew for each row, so nothing held
    // in the object carries over from the row before.
    COpcjeOgolne o;
    EXPECT_EQ(+o.NextOrderNumber(c.mode), c.returned) << c.counter << " mode " << c.mode;
    // The unary + makes a temporary int, so EXPECT_EQ, which takes references, does not bind to
    // the record's field.
    EXPECT_EQ(+Read183().orderCounter, c.stored) << c.counter << " mode " << c.mode;
  }
}

// The stored date is one day behind the fixed clock, so the first call drops 57 and starts from 1.
// Mode 0 leaves the counter at 1, then two draws in mode 1 give 1 and 2 and leave 3.
TEST_F(Counters, DailyRestartOnTheFirstOrderOfANewDay) {
  GastroOptionsRecord r{};
  r.numberingFlags = kRestartDaily;
  r.orderCounter = 57;
  // Nine bytes are the eight characters of the yy.mm.dd date and the closing zero.
  std::memcpy(r.restartDate, "26.12.17", 9);
  Write183(r);
  ASSERT_EQ(HostTestFixClockAt("2026-12-18", "09:00:00"), 0);
  COpcjeOgolne o;
  EXPECT_EQ(+o.NextOrderNumber(0), 1);  // mode 0 applies the restart too
  EXPECT_EQ(+o.NextOrderNumber(1), 1);
  EXPECT_EQ(+o.NextOrderNumber(1), 2);
  GastroOptionsRecord after = Read183();
  EXPECT_STREQ(after.restartDate, "26.12.18");
  EXPECT_EQ(+after.orderCounter, 3);
}

// A number typed on the pad replaces the counter for good: 42 is returned and 43 stored, although
// the record held 20.
TEST_F(Counters, AskingForTheNumberBeforeTheRecordIsHeld) {
  GastroOptionsRecord r{};
  r.numberingFlags = kAskOrderNumber;
  r.orderCounter = 20;
  Write183(r);
  COpcjeOgolne o;
  // The host counts the pads shown over the whole program.
  const int padsBefore = std::stoi(HostTestShownReport(4));
  HostTestQueueNumberPad(42);
  EXPECT_EQ(+o.NextOrderNumber(1), 42);
  EXPECT_EQ(+Read183().orderCounter, 43);
  EXPECT_EQ(std::string(HostTestShownReport(3)), "Podaj nr zamówienia");
  EXPECT_EQ(std::stoi(HostTestShownReport(4)) - padsBefore, 1);
  // Cancelled: the counter's number.
  HostTestQueueNumberPad(-1);
  EXPECT_EQ(+o.NextOrderNumber(1), 43);
  // Mode 2 never asks.
  EXPECT_EQ(+o.NextOrderNumber(2), 44);
  // The cancelled pad counts as shown, so two were shown in three draws.
  EXPECT_EQ(std::stoi(HostTestShownReport(4)) - padsBefore, 2);
}

// The counter holds the next number, so with 10 stored the last one given out is 9. Releasing 5
// changes nothing, while releasing 9 moves the counter back to 9.
TEST_F(Counters, ReleaseGivesBackOnlyTheLastNumber) {
  GastroOptionsRecord r{};
  r.orderCounter = 10;
  Write183(r);
  COpcjeOgolne o;
  EXPECT_EQ(+o.ReleaseOrderNumber(5), 0);
  EXPECT_EQ(+Read183().orderCounter, 10);
  o.ReleaseOrderNumber(9);
  EXPECT_EQ(+Read183().orderCounter, 9);
  // 0 ("no number") never becomes the counter.
  r.orderCounter = 1;
  // With the counter at 1, the number just before it is 0, so a bare "one less than the counter"
  // test would accept the release below.
  Write183(r);
  o.ReleaseOrderNumber(0);
  EXPECT_EQ(+Read183().orderCounter, 1);
  o.ResetOrderNumbering();
  EXPECT_EQ(+Read183().orderCounter, 1);
}

// Argument 0 reads the shift number and 1 draws it. Drawing 9999 wraps the stored number to 1 and,
// with kRestartOnShift, also takes the order counter from 300 to 1.
TEST_F(Counters, ShiftAndReservationNumbers) {
  GastroOptionsRecord r{};
  r.shiftNumber = 9999;
  r.orderCounter = 300;
  r.numberingFlags = kRestartOnShift;
  Write183(r);
  COpcjeOgolne o;
  EXPECT_EQ(+o.ShiftNumber(0), 9999);
  EXPECT_EQ(+o.ShiftNumber(1), 9999);
  EXPECT_EQ(+Read183().shiftNumber, 1);
  EXPECT_EQ(+Read183().orderCounter, 1);  // restarted with the shift
  EXPECT_EQ(+o.ShiftNumber(1), 1);
  EXPECT_EQ(+Read183().shiftNumber, 2);

  // Even a plain read stores the 1 that replaces the 0, so the first draw returns 1 again.
  EXPECT_EQ(+o.NextReservationNumber(0), 1);  // 0 becomes 1
  EXPECT_EQ(+Read183().reservationCounter, 1);
  EXPECT_EQ(+o.NextReservationNumber(1), 1);
  EXPECT_EQ(+o.NextReservationNumber(1), 2);
  // Starts from the stored record, because Write183 with the old r would put back the shift and
  // order numbers from before the draws.
  r = Read183();
  r.reservationCounter = 10000;
  Write183(r);
  // A counter beyond the range is not handed out; numbering starts again at 1.
  EXPECT_EQ(+o.NextReservationNumber(1), 1);
}

// In both calls a null pointer asks and a pointer to a value writes.
TEST_F(Counters, WaiterReportAndCashDeclarationBits) {
  COpcjeOgolne o;
  const int on = 1;
  EXPECT_EQ(+o.WaiterReportDone(nullptr, -1), 0);
  o.WaiterReportDone(&on, 5);
  o.WaiterReportDone(&on, 3);
  EXPECT_EQ(+o.WaiterReportDone(nullptr, 5), 1);
  EXPECT_EQ(+o.WaiterReportDone(nullptr, 4), 0);
  // With -1 the answer is not a count: waiters 5 and 3 are marked, and it is 3.
  EXPECT_EQ(+o.WaiterReportDone(nullptr, -1), 3);
  // Writing with -1 clears the marks of all waiters, even though the value passed is 1.
  o.WaiterReportDone(&on, -1);
  EXPECT_EQ(+o.WaiterReportDone(nullptr, -1), 0);

  // Station-wide flag.
  EXPECT_EQ(+o.CashDeclared(&on, 1, 7), 1);
  EXPECT_EQ(+Read183().cashDeclaredFlag, 1);
  // The second argument carries the new state; the pointer still leads to 1 while the flag is
  // being cleared.
  EXPECT_EQ(+o.CashDeclared(&on, 0, 7), 0);
  // Per operator: 0 and 200 share bit 0.
  o.Data().global.numberingFlags = kCashPerOperator;
  // The mode was changed in the object's own data, not through Write183. Operator 0 is the lowest
  // bit of the first byte, hence the stored 1 below.
  EXPECT_EQ(+o.CashDeclared(&on, 1, 0), 1);
  EXPECT_EQ(+o.CashDeclared(nullptr, 0, 200), 1);
  EXPECT_EQ(+Read183().cashDeclarations[0], 1);
  EXPECT_EQ(+o.CashDeclared(&on, 1, 9), 1);
  EXPECT_EQ(+o.CashDeclared(nullptr, 0, 8), 0);
  // Per station: the station's bit whatever the operator.
  o.Data().global.numberingFlags = kShiftPerStation;
  o.Data().local.stationNumber = 9;
  // Nothing is written in this mode first: the bit set above for operator 9 is the one station 9
  // reads, so operator 1 gets 1.
  EXPECT_EQ(+o.CashDeclared(nullptr, 0, 1), 1);
  o.CashDeclared(&on, 0, -1);  // clears all
  EXPECT_EQ(+o.CashDeclared(nullptr, 0, 1), 0);
}

TEST_F(Counters, ShiftOpenPerStation) {
  GastroOptionsRecord r{};
  Write183(r);
  EXPECT_EQ(+IsShiftOpen(), 0);
  ASSERT_EQ(HostTestFixClockAt("2026-12-18", "07:30:00"), 0);
  // The argument is 0 to open the shift and 1 to close it, the reverse of what IsShiftOpen
  // answers.
  SetShiftOpen(0);
  EXPECT_EQ(+IsShiftOpen(), 1);
  EXPECT_STREQ(Read183().shiftStartTime, "07:30:00");
  SetShiftOpen(1);
  EXPECT_EQ(+IsShiftOpen(), 0);

  // r still has the empty shift fields it began with, so this write also wipes the start time
  // stored above.
  r.numberingFlags = kShiftPerStation;
  Write183(r);
  // Only the low 16 bits of the status tell success, so the rest is masked off.
  ASSERT_EQ(IniFileCall(9, "RaportKasjerow", "NrStanowiska", "%d", 1) & 0xFFFF, 0);
  SetShiftOpen(0);
  EXPECT_EQ(+IsShiftOpen(), 1);
  EXPECT_NE(IniText().find("Stanowisko1=26.12.18,07:30:00"), std::string::npos);
  ASSERT_EQ(IniFileCall(9, "RaportKasjerow", "NrStanowiska", "%d", 2) & 0xFFFF, 0);
  EXPECT_EQ(+IsShiftOpen(), 0);  // station 2 has no shift of its own
  // Filled beforehand so that the empty date below proves the call wrote to the buffer.
  char date[9] = "x", time[9] = "y";
  EXPECT_EQ(+StationShiftStart(0, date, time), 1);
  EXPECT_STREQ(date, "");
}

// Two processes under different computer names draw 60 numbers each from one record. Modes 2 and 1
// alternate, so both ways of drawing compete for the counter.
TEST_F(Counters, TwoStationsDrawingAtOnceNeverGetTheSameNumber) {
  GastroOptionsRecord r{};
  r.orderCounter = 1;
  Write183(r);
  constexpr int kEach = 60;
  std::vector<pid_t> children;
  for (int s = 0; s < 2; ++s) {
    const pid_t pid = fork();
    if (pid == 0) {
      HostTestSetComputerName(s == 0 ? "KASA1" : "KASA2");
      std::ofstream out(folder_ / ("numbers" + std::to_string(s)));
      COpcjeOgolne o;
      for (int i = 0; i < kEach; ++i) out << o.NextOrderNumber(i % 2 ? 1 : 2) << "\n";
      out.close();
      // _exit keeps the child from running the exit handlers it inherited from the test program.
      // The stream is closed first, so a failed write shows in the exit code.
      _exit(out ? 0 : 1);
    }
    children.push_back(pid);
  }
  // Both children must have ended before their files are read, or numbers could be missing.
  for (pid_t pid : children) {
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::set<int> seen;
  for (int s = 0; s < 2; ++s) {
    std::ifstream in(folder_ / ("numbers" + std::to_string(s)));
    int n;
    while (in >> n) EXPECT_TRUE(seen.insert(n).second) << "number " << n << " handed out twice";
  }
  // 120 different numbers with 1 the lowest and 120 the highest leave no room for a gap, and the
  // next to give out is 121.
  EXPECT_EQ(+seen.size(), 2u * kEach);
  EXPECT_EQ(+*seen.begin(), 1);
  EXPECT_EQ(+*seen.rbegin(), 2 * kEach);
  EXPECT_EQ(+Read183().orderCounter, 2 * kEach + 1);
}

}  // namespace
