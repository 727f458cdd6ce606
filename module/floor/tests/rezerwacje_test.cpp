/*
 * Drives reservation storage, loading and notices through a register on the test host, with the
 * clock pinned so that "today" is known. Records enter through `Add`, which calls
 * `AddReservation`, and change through `ZmienStatusRezerwacji`. `Stored` reads them back without
 * `CRezerwacje`, so writing is checked apart from the loading and reloading that class does.
 * Number and shift come from counters held by the fixture, which googletest builds anew for each
 * test, so numbering restarts at 1 unless a test sets the counter itself.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "floor_fixture.h"
#include "hostapi/host_slots.h"
#include "module/core/register_catalogue.h"
#include "module/floor/rezerwacje.h"

namespace {

using namespace mesora;

// The general settings' counters as the module keeps them: 0 or a value
// above 9999 restarts at 1.
struct Counters {
  int reservation = 0;
  int shift = 12;
  // Returns the number from before the increment. At 9999 it hands out 9999 and leaves 10000,
  // which the range check turns into 1 on the next call. The range check also runs when `advance`
  // is 0, so even a mere look can reset the counter.
  int NextReservationNumber(int advance) {
    if (reservation <= 0 || reservation > 9999) reservation = 1;
    const int r = reservation;
    if (advance) ++reservation;
    return r;
  }
  int ShiftNumber(int) { return shift; }
};

std::string RegisterPath() {
  char name[260];
  HostBuildRegisterFileName(1876, name, "MMM", ".UNR", 'U');
  return name;
}

// The dates in the tests are chosen around 25.03.10 12:00, so moving this clock changes which
// reservations are due or loaded.
class Reservations : public test::FloorTest {
 protected:
  void SetUp() override {
    test::FloorTest::SetUp();
    ASSERT_EQ(HostTestFixClockAt("25.03.10", "12:00:00"), 0);
  }
  // Returns the number predicted from the counter, since `AddReservation` may advance it during
  // the call. The prediction repeats the wrap rule of `NextReservationNumber`, and the two must
  // stay in step. A failed result is reported with EXPECT because ASSERT can't be used in a
  // function that returns a value.
  int Add(const char* from, const char* fromTime, const char* to, const char* toTime, int hall = 1, int table = 3,
          const char* name = "Kowalski") {
    const int number = counters_.reservation <= 0 || counters_.reservation > 9999 ? 1 : counters_.reservation;
    EXPECT_EQ(AddReservation(from, fromTime, to, toTime, name, hall, table, 4, counters_, nullptr, nullptr, nullptr, 0),
              0);
    return number;
  }
  // A register that can't be opened gives an empty list, the same as one without records. Reading
  // also ends at the first record that fails, so a short result can mean a read error.
  static std::vector<ReservationRecord> Stored() {
    std::vector<ReservationRecord> out;
    RegisterDescriptor* d = ModuleDescriptor(1285);
    int32_t count = 0;
    FILE* f = HostOpenRegisterFile(1876, RegisterPath().c_str(), d, &count);
    if (!f) return out;
    ReservationRecord r;
    for (int32_t i = 0; i < count && od_fseek(f, i, nullptr, d, &r) > 0; ++i) out.push_back(r);
    HostCloseRegisterFiles(1, nullptr, &f, nullptr);
    return out;
  }
  // A set drops order and duplicates: comparisons with it show which reservations were loaded, not
  // their sequence.
  static std::set<int> LoadedNumbers(const CRezerwacje& r) {
    std::set<int> out;
    for (int i = 0; i < r.count; ++i) out.insert(r.items[i].number);
    return out;
  }
  Counters counters_;
};

TEST_F(Reservations, NewReservationDefaultsTimesTakesNumberAndShiftAndShowsIt) {
  // Starts at the last valid number, so the two additions cross the wrap: 9999, then 1.
  counters_.reservation = 9999;
  // Both times are left empty to bring out the defaults 00:00 and 23:59; the name has 64
  // characters, 14 more than are kept.
  Add("25.03.10", "", "25.03.11", "", 2, 7, "Nowak z rodzina i przyjaciolmi, stolik przy oknie, tort na deser");
  Add("25.03.10", "18:30", "25.03.10", "21:00");
  const auto stored = Stored();
  ASSERT_EQ(stored.size(), 2u);
  const ReservationRecord& a = stored[0];
  EXPECT_STREQ(a.startTime, "00:00");
  EXPECT_STREQ(a.endTime, "23:59");
  EXPECT_STREQ(a.startDate, "25.03.10");
  EXPECT_STREQ(a.endDate, "25.03.11");
  EXPECT_EQ(a.number, 9999);
  EXPECT_EQ(a.shift, 12);
  EXPECT_EQ(a.hall, 2);
  EXPECT_EQ(a.table, 7);
  EXPECT_EQ(a.operatorNo, 4);
  EXPECT_EQ(a.status, kReservationNew);
  EXPECT_EQ(a.noticed, 0);
  EXPECT_EQ(std::strlen(a.name), 50u) << "the name is cut to 50 characters";
  EXPECT_EQ(stored[1].number, 1) << "9999 is followed by 1";
  EXPECT_STREQ(stored[1].startTime, "18:30");

  ASSERT_EQ(HostTestBoxCount(0), 2);
  EXPECT_STREQ(HostTestBoxText(0, 0), "Komunikat");
  EXPECT_STREQ(HostTestBoxText(0, 1), "Utworzono nową rezerwację nr 9999");
  EXPECT_STREQ(HostTestBoxText(1, 1), "Utworzono nową rezerwację nr 1");
}

TEST_F(Reservations, LoadsTodayAndTomorrowIncludingSpanningPeriods) {
  // Today is 25.03.10.
  struct Case {
    const char *from, *to;
    bool loaded;
  } cases[] = {
      {"25.03.09", "25.03.10", true},   // began yesterday, ends today
      {"25.03.08", "25.03.09", false},  // ended yesterday
      {"25.03.08", "25.03.14", true},   // began before today, ends after tomorrow
      {"25.03.11", "25.03.11", true},   // tomorrow
      {"25.03.12", "25.03.13", false},  // the day after tomorrow
      {"25.03.10", "25.03.10", true},
  };
  std::set<int> expected;
  for (const Case& c : cases) {
    // Numbers run 1 to 6 in the order of the cases, so the expected set is 1, 3, 4 and 6. The
    // third period has both ends outside today and tomorrow, which a test of the end dates alone
    // would miss.
    const int n = Add(c.from, "10:00", c.to, "12:00");
    if (c.loaded) expected.insert(n);
  }
  // An empty record (number 0) is skipped by every reader.
  ReservationRecord empty{};
  // Dated today, so the dates can't be what keeps this record out; only its number 0 can.
  std::strcpy(empty.startDate, "25.03.10");
  std::strcpy(empty.endDate, "25.03.10");
  ASSERT_EQ(Nowy_rekord(nullptr, nullptr, nullptr, nullptr, RegisterPath().c_str(), 1876, ModuleDescriptor(1285), &empty, -1),
            0);

  CRezerwacje r;
  EXPECT_EQ(r.LoadAll(), -1) << "not open";
  ASSERT_EQ(r.Open(), 0);
  EXPECT_EQ(r.LoadAll(), 1);
  r.Close();
  // Read after `Close`: the loaded items outlive the open register.
  EXPECT_EQ(LoadedNumbers(r), expected);
}

TEST_F(Reservations, StatusChangeAndDeletion) {
  const int a = Add("25.03.10", "18:00", "25.03.10", "20:00");
  const int b = Add("25.03.10", "19:00", "25.03.10", "21:00");
  ZmienStatusRezerwacji(kReservationConfirmed, b);
  auto stored = Stored();
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[0].status, kReservationNew);
  EXPECT_EQ(stored[1].status, kReservationConfirmed);

  // Deletion is asked for as a status, but the record leaves the register instead of keeping that
  // value.
  ZmienStatusRezerwacji(kReservationDelete, a);
  stored = Stored();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].number, b);
  ZmienStatusRezerwacji(kReservationCancelled, a);  // gone: nothing changes
  stored = Stored();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].status, kReservationConfirmed);
  ZmienStatusRezerwacji(kReservationDelete, b);
  EXPECT_TRUE(Stored().empty());
}

TEST_F(Reservations, NoRegisterFileNoChangeAndNoNotice) {
  ZmienStatusRezerwacji(kReservationConfirmed, 1);
  EXPECT_EQ(HostTestBoxCount(0), 0);
  EXPECT_TRUE(Stored().empty());
}

// An old register of 272-byte records is read as 274-byte records: the
// value at 168 widened, the noticed flag moved from 170 to 172.
TEST_F(Reservations, OldRecordsAreConvertedOnReading) {
  // Zero filling ends the strings, as the copies below bring no terminator: the date takes bytes 2
  // to 9 and byte 10 stays 0.
  unsigned char old[272] = {};
  std::memcpy(old + 2, "25.03.10", 8);
  std::memcpy(old + 11, "18:00", 5);
  std::memcpy(old + 20, "25.03.10", 8);
  std::memcpy(old + 29, "20:00", 5);
  const int16_t number = 42, hall = 2, table = 9, status = 2, value = -5, noticed = 1;
  std::memcpy(old + 38, &number, 2);
  std::memcpy(old + 42, &hall, 2);
  std::memcpy(old + 44, &table, 2);
  std::memcpy(old + 66, &status, 2);
  std::memcpy(old + 68, "Wiśniewski", 11);
  // A negative value shows that widening keeps the sign; filled up with zeros, -5 would read as
  // 65531.
  std::memcpy(old + 168, &value, 2);
  std::memcpy(old + 170, &noticed, 2);
  RegisterDescriptor oldLayout;
  oldLayout.registerId = 1285;
  oldLayout.recordSize = 272;
  ASSERT_EQ(HostWriteRegisterFile(RegisterPath().c_str(), &oldLayout, old, 1), 1);

  CRezerwacje r;
  ASSERT_EQ(r.Open(), 0);
  ASSERT_EQ(r.LoadAll(), 1);
  r.Close();
  ASSERT_EQ(r.count, 1);
  const ReservationRecord& got = r.items[0];
  EXPECT_EQ(got.number, 42);
  EXPECT_EQ(got.hall, 2);
  EXPECT_EQ(got.table, 9);
  EXPECT_EQ(got.status, 2);
  EXPECT_STREQ(got.startTime, "18:00");
  EXPECT_STREQ(got.name, "Wiśniewski");
  EXPECT_EQ(got.value, -5);
  EXPECT_EQ(got.noticed, 1) << "the noticed flag survives";
}

TEST_F(Reservations, ReloadFollowsFileHallAndDueCount) {
  const int a = Add("25.03.10", "13:00", "25.03.10", "15:00", 1, 3);
  Add("25.03.10", "12:30", "25.03.10", "14:00", 2, 5);
  CRezerwacje r;
  const int lead = 30;
  // The result is 1 when something changed since the last call and 0 otherwise. At 12:00 with a
  // lead of 30, the 12:30 reservation of hall 2 is due from this very minute, the 13:00 one of
  // hall 1 not yet.
  EXPECT_EQ(r.Reload(lead, 1), 1);
  EXPECT_EQ(r.dueCount, 0) << "13:00 is due from 12:30";
  EXPECT_EQ(r.Reload(lead, 1), 0);
  EXPECT_EQ(r.Reload(lead, 2), 1) << "another hall";
  EXPECT_EQ(r.dueCount, 1);
  EXPECT_EQ(r.Reload(lead, 2), 0);
  EXPECT_EQ(r.Reload(lead, 1), 1);

  // Another station changes a status in place.
  ZmienStatusRezerwacji(kReservationConfirmed, a);
  EXPECT_EQ(r.Reload(lead, 1), 1);
  EXPECT_EQ(r.items[0].status, kReservationConfirmed);
  EXPECT_EQ(r.Reload(lead, 1), 0);

  // No change of the file, but the reservation of hall 1 becomes due.
  HostTestAdvanceClock(31LL * 60 * 1000);
  // The clock now stands at 12:31, past 12:30 when the 13:00 reservation becomes due, so the due
  // count alone causes this reload.
  EXPECT_EQ(r.Reload(lead, 1), 1);
  EXPECT_EQ(r.dueCount, 1);
  EXPECT_EQ(r.Reload(lead, 1), 0);
}

TEST_F(Reservations, DueAndTodayMoments) {
  ReservationRecord r{};
  std::strcpy(r.startDate, "25.03.11");
  std::strcpy(r.startTime, "00:10");
  std::strcpy(r.endDate, "25.03.11");
  std::strcpy(r.endTime, "02:00");
  ASSERT_EQ(HostTestFixClockAt("25.03.10", "23:50:00"), 0);
  // 00:10 less 20 minutes is 23:50, the current moment, so the limit itself counts as due; with 19
  // minutes it would be 23:51.
  EXPECT_EQ(IsReservationDue(&r, 20), 1) << "the lead time reaches back over midnight";
  EXPECT_EQ(IsReservationDue(&r, 19), 0);
  EXPECT_EQ(IsReservationToday(&r), 0);
  ASSERT_EQ(HostTestFixClockAt("25.03.11", "00:05:00"), 0);
  EXPECT_EQ(IsReservationToday(&r), 1);
  // One second past the end time, the reservation is neither due nor today's, though the date
  // still matches.
  ASSERT_EQ(HostTestFixClockAt("25.03.11", "02:00:01"), 0);
  EXPECT_EQ(IsReservationDue(&r, 20), 0);
  EXPECT_EQ(IsReservationToday(&r), 0);
}

TEST_F(Reservations, CheckNoticesAndVisits) {
  const int due = Add("25.03.10", "12:10", "25.03.10", "14:00", 1, 3);
  Add("25.03.10", "18:00", "25.03.10", "20:00", 1, 4);
  const int done = Add("25.03.10", "11:00", "25.03.10", "13:00", 1, 5);
  ZmienStatusRezerwacji(kReservationFulfilled, done);

  CRezerwacje r;
  int today = -1;
  // With a lead of 15, the 12:10 reservation is due from 11:55. Without a list it can have no
  // entry, which calls for a rebuild.
  EXPECT_EQ(r.CheckNotices(nullptr, 15, 0, &today), 1) << "a due reservation without an entry";
  EXPECT_EQ(today, 2) << "the fulfilled one is not counted";

  // The list holds the due reservation: nothing to rebuild.
  std::vector<char> block(sizeof(NoticeList) + 2 * sizeof(NoticeEntry));
  // The entries lie in the same block behind the header, so the block is sized for both and
  // `capacity` must match the two entries allowed for.
  auto* list = reinterpret_cast<NoticeList*>(block.data());
  list->count = 1;
  list->capacity = 2;
  NoticeEntries(list)[0] = NoticeEntry{1, 3, static_cast<int16_t>(due)};
  EXPECT_EQ(r.CheckNotices(list, 15, 0, &today), 0);
  // An entry of a reservation that is no longer due: rebuild.
  NoticeEntries(list)[1] = NoticeEntry{1, 5, static_cast<int16_t>(done)};
  list->count = 2;
  EXPECT_EQ(r.CheckNotices(list, 15, 0, &today), 1);

  int visited = 0;
  // Captures nothing, so it converts to a plain function pointer; the tally therefore travels
  // through the first pointer argument. Its result decides whether a record is kept, and the tally
  // of 3 against 2 kept shows that rejected records are visited too.
  auto onlyDue = [](const ReservationRecord* rec, void* first, void*, int) -> int {
    ++*static_cast<int*>(first);
    return IsReservationDue(rec, 15);
  };
  EXPECT_EQ(r.ReloadRange(onlyDue, &visited, nullptr, 1), 2) << "the due one and the fulfilled one still in its period";
  EXPECT_EQ(visited, 3);
  // Goes by time and hall, so the fulfilled reservation counts here, unlike in `CheckNotices`.
  EXPECT_EQ(r.CountDueForHall(15, 1), 2);
  EXPECT_EQ(r.CountDueForHall(15, 2), 0);
}

}  // namespace
