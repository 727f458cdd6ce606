// The reservations list: its filters, marks and status changes, adding with
// the overlap question, the form's end time, and the screen painted.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "floor_fixture.h"
#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/operators/kelner.h"
#include "module/core/opcje.h"
#include "module/core/register_catalogue.h"
#include "module/floor/reservations_list.h"
#include "module/floor/rezerwacje.h"
#include "module/inc/host_edge.h"
#include "module/inc/text_field.h"
#include "module/templates/templates.h"
#include "platform/canvas.h"
#include "tests/killharness/killharness.h"

namespace mesora::test {
namespace {

namespace fs = std::filesystem;

struct Stored {
  int number;
  const char* date;
  const char* from;
  const char* to;
  int hall, table;
  int16_t status = kReservationNew;
};

class ReservationsList : public FloorTest {
 protected:
  void SetUp() override {
    FloorTest::SetUp();
    ASSERT_EQ(HostSetTemplateBlock(GetDialogTemplateBlock()), 0);
    ASSERT_EQ(HostTestFixClockAt("26.12.19", "12:00:00"), 0);
    pictures_ = fs::path(MESORA_BIN_DIR) / "pictures" / "floor";
    fs::create_directories(pictures_);
    HostTestSetPictureFolder(pictures_.string().c_str());
  }
  void TearDown() override {
    HostTestSetPictureFolder(nullptr);
    HostTestSetDialogScript(nullptr);
    FloorTest::TearDown();
  }
  static void Store(std::initializer_list<Stored> all) {
    for (const Stored& s : all) {
      ASSERT_EQ(AddReservationNumbered(s.date, s.from, s.date, s.to, "Kowalski", s.hall, s.table, 1, s.number, 3,
                                       nullptr, nullptr, nullptr),
                0);
      if (s.status != kReservationNew) ChangeReservationStatus(s.status, [&](int n) { return n == s.number; }, false, "test");
    }
    HostTestClearBoxes(0);
  }
  // Table 5 of hall 1: 7 and 3 today, 4 tomorrow; 5 at table 6, 6 in hall
  // 2 and 12 in hall 3, a month ago.
  static void StoreSix() {
    Store({{3, "26.12.19", "18:00", "20:00", 1, 5},
         {4, "26.12.20", "18:00", "20:00", 1, 5},
         {5, "26.12.19", "13:00", "14:00", 1, 6},
         {6, "26.12.19", "13:00", "14:00", 2, 5},
         {12, "26.11.02", "13:00", "14:00", 3, 9},
         {7, "26.12.19", "10:00", "11:00", 1, 5}});
  }
  static std::vector<ReservationRecord> All() {
    std::vector<ReservationRecord> out;
    CListaRezerwacji list;
    list.dateMode = 0;
    list.LoadList();
    return list.items;
  }
  static std::vector<int> Numbers(const std::vector<ReservationRecord>& items) {
    std::vector<int> out;
    for (const auto& r : items) out.push_back(r.number);
    return out;
  }
  static ReservationForm Form(const char* date, const char* from, const char* to, const char* name = "Nowak") {
    ReservationForm f{};
    PutText(f.startDate, date);
    PutText(f.startTime, from);
    PutText(f.endDate, date);
    PutText(f.endTime, to);
    PutText(f.text, name);
    return f;
  }
  fs::path pictures_;
};

TEST_F(ReservationsList, FiltersByTableHallDateAndTypedText) {
  StoreSix();
  struct Case {
    const char* what;
    int table, hall, dateMode;
    const char* text;
    std::vector<int> numbers;
  };
  const Case cases[] = {
      {"table 5 of hall 1 today", 5, 1, 1, "", {7, 3}},
      {"later", 5, 1, 2, "", {4}},
      {"every table of hall 1", -1, 1, 0, "", {7, 5, 3, 4}},
      {"a reservation number", 5, 1, 0, "#0012", {12}},
      {"a date fragment", 5, 1, 0, "2026.12.20", {4}},
      {"nothing matches", 5, 1, 0, "#0099", {}},
  };
  for (const Case& c : cases) {
    CListaRezerwacji list;
    list.tableFilter = c.table;
    list.hallFilter = c.hall;
    list.dateMode = c.dateMode;
    PutText(list.data.filterText, c.text);
    EXPECT_EQ(list.LoadList(), static_cast<int>(c.numbers.size())) << c.what;
    EXPECT_EQ(Numbers(list.items), c.numbers) << c.what;
  }
}

TEST_F(ReservationsList, OnlyAManagerIsOfferedTheDeleteEntry) {
  CKelner k;
  for (int type : {kOperatorWaiter, kOperatorManager}) {
    WaiterRecord w{};
    w.number = static_cast<int16_t>(type == kOperatorManager ? 2 : 1);
    w.type = static_cast<int16_t>(type);
    std::snprintf(w.name, sizeof w.name, "Operator %d", type);
    ASSERT_EQ(k.SaveOperator(&w), 0);
  }
  struct Case {
    int operatorNo;
    intptr_t entries;
  };
  for (const Case c : {Case{1, 5}, Case{2, 6}, Case{0, 5}, Case{9, 5}}) {
    CListaRezerwacji list;
    list.operatorNumber = c.operatorNo;
    EXPECT_EQ(list.HandleEvent13(-1), c.entries) << c.operatorNo;
  }
  CListaRezerwacji list;
  EXPECT_STREQ(reinterpret_cast<const char*>(list.HandleEvent13(4)), " anulowana");
  EXPECT_STREQ(reinterpret_cast<const char*>(list.HandleEvent13(5)), " (skasuj rezerwację)"_mz);
}

TEST_F(ReservationsList, MarkedReservationsTakeTheStatusTogetherAndLoseTheirMarks) {
  Store({{1, "26.12.19", "12:00", "13:00", 1, 5},
         {2, "26.12.19", "13:00", "14:00", 1, 5},
         {3, "26.12.19", "14:00", "15:00", 1, 5},
         {4, "26.12.19", "15:00", "16:00", 1, 5}});
  CListaRezerwacji list;
  for (int n : {1, 3, 4}) EXPECT_EQ(list.ToggleMark(n, 1), 0);
  EXPECT_EQ(list.ToggleMark(3, 0), 1);
  EXPECT_EQ(list.ZmienStatusZaznaczonych(kReservationCancelled), 3);
  EXPECT_TRUE(list.marks.empty());
  std::vector<int> statuses;
  for (const auto& r : All()) statuses.push_back(r.status);
  EXPECT_EQ(statuses, (std::vector<int>{4, 1, 4, 4}));
  // Deleting the marked ones goes over each of them, also the record moved
  // into a hole.
  list.ToggleMark(1, 1);
  list.ToggleMark(4, 1);
  EXPECT_EQ(list.ZmienStatusZaznaczonych(kReservationDelete), 2);
  EXPECT_EQ(Numbers(All()), (std::vector<int>{2, 3}));
}

// A blank reservation starting on a day of December 2026 at hour:minute,
// lasting to the day's end.
void StartOn(ReservationRecord& r, int day, int hour, int minute) {
  std::memset(&r, 0, sizeof r);
  std::snprintf(r.startDate, sizeof r.startDate, "26.12.%02d", day);
  std::memcpy(r.endDate, r.startDate, sizeof r.endDate);
  std::snprintf(r.startTime, sizeof r.startTime, "%02d:%02d", hour, minute);
  std::memcpy(r.endTime, "23:59", 6);
}

// A register of many reservations (read in stretches): the list sorted by
// start and number over all of them, and the marked ones changed and
// deleted wherever they stand, also those moved into a hole.
TEST_F(ReservationsList, ManyReservationsSortAndTakeTheStatusAcrossTheWholeRegister) {
  constexpr int kCount = 700;
  std::vector<ReservationRecord> stored(kCount);
  for (int i = 0; i < kCount; ++i) {
    ReservationRecord& r = stored[size_t(i)];
    StartOn(r, 1 + i * 7 % 28, 10 + i % 5, i % 3 * 15);
    r.number = static_cast<int16_t>(kCount - i);
    r.hall = 1;
    r.table = static_cast<int16_t>(1 + i % 9);
    r.status = kReservationNew;
  }
  char name[260] = {};
  ASSERT_TRUE(HostBuildRegisterFileName(GASTRO_REZERWACJE, name, "MMM", ".UNR", 'U'));
  ASSERT_EQ(HostWriteRegisterFile(name, BoundModuleDescriptor(1285), stored.data(), kCount), 1);
  std::vector<const ReservationRecord*> expected;
  for (const auto& r : stored) expected.push_back(&r);
  std::stable_sort(expected.begin(), expected.end(), [](const ReservationRecord* a, const ReservationRecord* b) {
    return CListaRezerwacji::CompareSort(*a, *b) < 0;
  });
  std::vector<int> order;
  for (const ReservationRecord* r : expected) order.push_back(r->number);
  const std::vector<ReservationRecord> all = All();
  EXPECT_EQ(Numbers(all), order);
  ASSERT_EQ(all.size(), size_t(kCount));
  for (const auto& r : all) EXPECT_EQ(std::memcmp(&r, &stored[size_t(kCount - r.number)], sizeof r), 0);

  CListaRezerwacji list;
  std::vector<int> marked;
  for (int n = 1; n <= kCount; n += 37) marked.push_back(n);
  for (int n : {kCount, kCount - 1, 2}) marked.push_back(n);  // the first records and one of the last
  for (int n : marked) list.ToggleMark(n, 1);
  EXPECT_EQ(list.ZmienStatusZaznaczonych(kReservationConfirmed), int(marked.size()));
  for (const auto& r : All()) {
    const bool isMarked = std::find(marked.begin(), marked.end(), r.number) != marked.end();
    EXPECT_EQ(r.status, isMarked ? kReservationConfirmed : kReservationNew) << r.number;
  }
  for (int n : marked) list.ToggleMark(n, 1);
  EXPECT_EQ(list.ZmienStatusZaznaczonych(kReservationDelete), int(marked.size()));
  std::vector<int> left = Numbers(All());
  std::sort(left.begin(), left.end());
  std::vector<int> kept;
  for (int n = 1; n <= kCount; ++n)
    if (std::find(marked.begin(), marked.end(), n) == marked.end()) kept.push_back(n);
  EXPECT_EQ(left, kept);
}

// Reservations written straight into the register, in list order.
void WriteRegister(const std::vector<ReservationRecord>& records) {
  char name[260] = {};
  ASSERT_TRUE(HostBuildRegisterFileName(GASTRO_REZERWACJE, name, "MMM", ".UNR", 'U'));
  ASSERT_EQ(HostWriteRegisterFile(name, BoundModuleDescriptor(1285), records.data(), int32_t(records.size())), 1);
}

// Every record of the register, empty ones too, read one by one.
std::vector<ReservationRecord> StoredRecords() {
  std::vector<ReservationRecord> out;
  ReservationsFile f;
  if (f.Open(nullptr) != 1) return out;
  for (int32_t i = 0; i < f.count; ++i) {
    ReservationRecord r;
    if (od_fseek(f.data, i, f.table, BoundModuleDescriptor(1285), &r) != 1) return {};
    out.push_back(r);
  }
  return out;
}

// A register over three stretches of reading (512 records each), empty
// records and numbers stored twice on their edges: record i starts on day
// 1 + i * 5 % 28 at one of a few hours, with number 1 + i.
std::vector<ReservationRecord> StretchedRegister() {
  constexpr int kCount = 1100;
  std::vector<ReservationRecord> stored(kCount);
  for (int i = 0; i < kCount; ++i) {
    ReservationRecord& r = stored[size_t(i)];
    StartOn(r, 1 + i * 5 % 28, 10 + i % 4, i % 2 * 30);
    r.number = static_cast<int16_t>(1 + i);
    r.hall = static_cast<int16_t>(1 + i % 3);
    r.table = static_cast<int16_t>(1 + i % 7);
    r.status = kReservationNew;
    std::snprintf(r.name, sizeof r.name, "Gość %d", i);
    r.value = i;
  }
  for (int i : {511, 512, 1023}) stored[size_t(i)].number = 0;
  stored[1099].number = 5;    // also at position 4
  stored[1024].number = 512;  // also at position 511, empty there
  stored[513].number = 7;     // also at position 6
  return stored;
}

// The marked records take the status each once wherever they stand, also
// on the edges of the stretches read; every other byte stays. One
// reservation's change reaches only the first record of its number.
TEST_F(ReservationsList, TheStatusReachesEveryMarkedRecordOnceAndNothingElse) {
  const std::vector<ReservationRecord> stored = StretchedRegister();
  WriteRegister(stored);
  const std::vector<int> marked = {1, 5, 511, 512, 515, 1023, 1026, 1099};
  CListaRezerwacji list;
  for (int n : marked) list.ToggleMark(n, 1);
  // At positions 0, 4 and 1099, 510, 1024, 514, 1022, 1025, 1098.
  EXPECT_EQ(list.ZmienStatusZaznaczonych(kReservationConfirmed), 9);
  std::vector<ReservationRecord> expected = stored;
  for (ReservationRecord& r : expected)
    if (r.number != 0 && std::find(marked.begin(), marked.end(), r.number) != marked.end())
      r.status = kReservationConfirmed;
  std::vector<ReservationRecord> after = StoredRecords();
  ASSERT_EQ(after.size(), expected.size());
  for (size_t i = 0; i < after.size(); ++i)
    EXPECT_EQ(std::memcmp(&after[i], &expected[i], sizeof after[i]), 0) << "record " << i;

  ZmienStatusRezerwacji(kReservationFulfilled, 7);
  expected[6].status = kReservationFulfilled;
  after = StoredRecords();
  ASSERT_EQ(after.size(), expected.size());
  for (size_t i = 0; i < after.size(); ++i)
    EXPECT_EQ(std::memcmp(&after[i], &expected[i], sizeof after[i]), 0) << "record " << i;
  // A number no record holds changes nothing.
  EXPECT_EQ(ChangeReservationStatus(kReservationCancelled, [](int n) { return n == 3000; }, false, "test"), 0);
  EXPECT_EQ(StoredRecords().size(), expected.size());
}

// What the list shows of stored records, worked out record by record: the
// date mode, then hall and table, or instead the typed text in the start
// date as shown or in "#%04d" of the number; sorted by start and number,
// equal ones in the register's order.
std::vector<ReservationRecord> Listed(const std::vector<ReservationRecord>& stored, int dateMode, int hall, int table,
                                      const std::string& text) {
  char today[9] = {};
  HostTodayDate(today);
  std::vector<ReservationRecord> out;
  for (const ReservationRecord& r : stored) {
    if (r.number == 0) continue;
    const int against = HostCompareDates(r.startDate, today);
    if ((dateMode == 1 && against != 0) || (dateMode == 2 && against <= 0)) continue;
    int match = (hall < 0 || r.hall == hall) && (table < 0 || r.table == table) ? 1 : 0;
    if (!text.empty()) {
      char shown[11] = {}, number[16] = {};
      HostConvertDateText(shown, r.startDate);
      std::snprintf(number, sizeof number, "#%04d", r.number);
      match = (std::strstr(shown, text.c_str()) ? 1 : 0) + (std::strstr(number, text.c_str()) ? 1 : 0);
    }
    if (match) out.push_back(r);
  }
  std::stable_sort(out.begin(), out.end(), [](const ReservationRecord& a, const ReservationRecord& b) {
    return CListaRezerwacji::CompareSort(a, b) < 0;
  });
  return out;
}

// Every listed reservation once, in the list's order, with all its bytes,
// whether the register is read afresh or what an unchanged register gave
// is used again.
TEST_F(ReservationsList, EveryFilterListsEachReservationOnceInOrderReadAfreshOrKept) {
  ASSERT_EQ(HostTestFixClockAt("26.12.12", "12:00:00"), 0);
  const std::vector<ReservationRecord> stored = StretchedRegister();
  WriteRegister(stored);
  struct Case {
    int dateMode, hall, table;
    const char* text;
  };
  const Case cases[] = {{0, -1, -1, ""},     {1, -1, -1, ""},        {2, -1, -1, ""},   {1, 2, 3, ""},
                        {0, 1, -1, ""},      {0, -1, -1, "#0005"},   {0, -1, -1, "#1"}, {2, 3, 4, "2026.12.2"},
                        {0, -1, -1, "12.1"}, {0, -1, -1, "nothing"}};
  for (int round = 0; round < 3; ++round) {
    // Round 0 reads a register just written; the others, later, one that
    // stands as it did.
    if (round > 0) std::this_thread::sleep_for(std::chrono::milliseconds(30));
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << "round " << round << " mode " << c.dateMode << " hall " << c.hall
                                        << " table " << c.table << " text " << c.text);
      CListaRezerwacji list;
      list.dateMode = c.dateMode;
      list.hallFilter = c.hall;
      list.tableFilter = c.table;
      PutText(list.data.filterText, c.text);
      const std::vector<ReservationRecord> expected = Listed(stored, c.dateMode, c.hall, c.table, c.text);
      ASSERT_EQ(list.LoadList(), int(expected.size()));
      ASSERT_EQ(list.items.size(), expected.size());
      for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(std::memcmp(&list.items[i], &expected[i], sizeof expected[i]), 0) << "row " << i;
    }
  }
  EXPECT_EQ(All().size(), stored.size() - 3);
}

// On the day summer time begins an hour is missing: its starts are ordered
// by the moments the zone gives them, and another zone orders an unchanged
// register kept from before anew.
TEST_F(ReservationsList, TheOrderFollowsTheTimeZoneAlsoOfAKeptRegister) {
  const char* was = std::getenv("TZ");
  const std::string before = was ? was : "";
  const auto useZone = [](const char* zone) {
    if (zone) {
      setenv("TZ", zone, 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  };
  useZone("Europe/Warsaw");
  std::vector<ReservationRecord> stored;
  for (const auto& [number, time] : std::vector<std::pair<int, const char*>>{
           {1, "03:30"}, {2, "02:30"}, {3, "03:00"}, {4, "01:59"}, {5, "02:00"}}) {
    ReservationRecord r{};
    std::memcpy(r.startDate, "26.03.29", 9);
    std::memcpy(r.endDate, "26.03.29", 9);
    PutText(r.startTime, time);
    PutText(r.endTime, "23:59");
    r.number = static_cast<int16_t>(number);
    r.status = kReservationNew;
    stored.push_back(r);
  }
  WriteRegister(stored);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  std::vector<int> orders[2];
  const char* zones[2] = {"Europe/Warsaw", "UTC"};
  for (int z = 0; z < 2; ++z) {
    useZone(zones[z]);
    for (int load = 0; load < 2; ++load) {
      const std::vector<int> listed = Numbers(All());
      EXPECT_EQ(listed, Numbers(Listed(stored, 0, -1, -1, ""))) << zones[z] << " load " << load;
      orders[z] = listed;
    }
  }
  EXPECT_EQ(orders[1], (std::vector<int>{4, 5, 2, 3, 1}));
  EXPECT_NE(orders[0], orders[1]);
  useZone(was ? before.c_str() : nullptr);
}

// What another station changes between two loads of the list, at once
// after the list's read (within the file system's time stamp) or later, in
// another process: a record rewritten in place (the file keeps its
// length), one added and one deleted.
TEST_F(ReservationsList, ReloadsOfAnUnchangedRegisterSeeEveryChangeOfAnotherStation) {
  Store({{1, "26.12.19", "12:00", "13:00", 1, 5}, {2, "26.12.19", "14:00", "15:00", 1, 5}});
  const auto inChild = [](const std::function<bool()>& change) {
    const killharness::ChildRun run = killharness::RunInChild([&] { return change() ? 1 : 0; });
    return !run.killed && run.answer == 1;
  };
  const auto load = [] {
    CListaRezerwacji list;
    list.dateMode = 0;
    list.LoadList();
    return list.items;
  };
  ASSERT_EQ(load().size(), 2u);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  ASSERT_EQ(load().size(), 2u);
  for (int i = 0; i < 20; ++i) {
    const std::string name = "Nowak " + std::to_string(i);
    ASSERT_TRUE(inChild([&] {
      ReservationForm form = Form("26.12.19", "12:00", "13:00", name.c_str());
      CListaRezerwacji other;
      return other.UpdateReservation(1, &form) == 1;
    }));
    const std::vector<ReservationRecord> items = load();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_STREQ(items[0].name, name.c_str()) << i;
    // Every other change comes to a register kept as it stood.
    if (i % 2 == 1) {
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      ASSERT_EQ(load().size(), 2u);
    }
  }
  ASSERT_TRUE(inChild([&] {
    return AddReservationNumbered("26.12.19", "09:00", "26.12.19", "10:00", "Wiśniewski", 1, 5, 1, 3, 3, nullptr,
                                  nullptr, nullptr) == 0;
  }));
  EXPECT_EQ(Numbers(load()), (std::vector<int>{3, 1, 2}));
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  ASSERT_EQ(load().size(), 3u);
  ASSERT_TRUE(inChild([&] {
    return ChangeReservationStatus(kReservationDelete, [](int n) { return n == 1; }, true, "test") == 1;
  }));
  EXPECT_EQ(Numbers(load()), (std::vector<int>{3, 2}));
}

TEST_F(ReservationsList, AnOverlapIsAskedAboutPerReservationAndANoAddsNothing) {
  Store({{1, "26.12.19", "18:00", "19:00", 1, 5},
         {2, "26.12.19", "19:00", "21:00", 1, 5},
         {3, "26.12.19", "18:00", "22:00", 1, 5, kReservationCancelled},
         {4, "26.12.19", "18:00", "22:00", 1, 6},
         {5, "26.12.19", "21:30", "22:00", 1, 5}});
  CListaRezerwacji list;
  list.newTable = 5;
  list.newHall = 1;
  // The list's own filters do not hide an overlap.
  list.tableFilter = 6;
  PutText(list.data.filterText, "#0004");
  COpcjeOgolne o;
  o.Data().global.reservationNumber = 20;
  o.Save();
  ReservationForm form = Form("26.12.19", "18:30", "20:00");
  HostTestQueueAnswer(0x5009);
  HostTestQueueAnswer(0x5002);
  EXPECT_EQ(list.NewReservation(&form), 0);
  ASSERT_EQ(HostTestBoxCount(0), 2);
  EXPECT_NE(std::string(HostTestBoxText(0, 1)).find("(nr rezerwacji 1)"), std::string::npos);
  EXPECT_NE(std::string(HostTestBoxText(1, 1)).find("(nr rezerwacji 2)"), std::string::npos);
  EXPECT_EQ(All().size(), 5u);
  HostTestClearBoxes(0);
  HostTestQueueAnswer(0x5009);
  HostTestQueueAnswer(0x5009);
  EXPECT_EQ(list.NewReservation(&form), 1);
  EXPECT_EQ(Numbers(All()), (std::vector<int>{1, 3, 4, 20, 2, 5}));
}

TEST_F(ReservationsList, ANewNumberPassesOverTheNumbersStillStored) {
  Store({{9999, "26.12.19", "10:00", "11:00", 1, 5}, {1, "26.12.19", "11:00", "12:00", 1, 5},
         {2, "26.12.19", "12:00", "13:00", 1, 5}});
  COpcjeOgolne o;
  o.Data().global.reservationNumber = 9999;
  o.Save();
  CListaRezerwacji list;
  list.newTable = 7;
  list.newHall = 1;
  ReservationForm form = Form("26.12.20", "10:00", "11:00");
  EXPECT_EQ(list.NewReservation(&form), 1);
  std::vector<int> numbers = Numbers(All());
  std::sort(numbers.begin(), numbers.end());
  EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3, 9999}));
}

TEST_F(ReservationsList, BadFormsAreRefusedWithAReasonAndNothingIsWritten) {
  Store({{1, "26.12.19", "12:00", "13:00", 1, 5}});
  struct Case {
    ReservationForm form;
    const char* told;
  };
  ReservationForm longName = Form("26.12.19", "12:00", "13:00");
  std::memset(longName.text, 'x', sizeof longName.text);
  const Case cases[] = {
      {Form("26.02.31", "12:00", "13:00"), "Nieprawidłowa data rozpoczęcia rezerwacji."},
      {Form("26.12.19", "25:99", "13:00"), "Nieprawidłowa godzina rozpoczęcia rezerwacji."},
      {Form("26.12.19", "12:00", "9:3"), "Nieprawidłowa godzina zakończenia rezerwacji."},
      {Form("26.12.19", "14:00", "13:00"), "Koniec rezerwacji jest wcześniej niż jej początek."},
      {longName, "Uwagi rezerwacji mogą mieć najwyżej 50 znaków."},
  };
  for (const Case& c : cases) {
    HostTestClearBoxes(0);
    CListaRezerwacji list;
    ReservationForm add = c.form, edit = c.form;
    EXPECT_EQ(list.NewReservation(&add), 0) << c.told;
    EXPECT_EQ(list.UpdateReservation(1, &edit), 0) << c.told;
    ASSERT_EQ(HostTestBoxCount(0), 2) << c.told;
    EXPECT_STREQ(HostTestBoxText(0, 1), c.told);
    EXPECT_STREQ(HostTestBoxText(1, 1), c.told);
  }
  const std::vector<ReservationRecord> after = All();
  ASSERT_EQ(after.size(), 1u);
  EXPECT_STREQ(after[0].startTime, "12:00");
  // A good edit is written and its notice is due again.
  ReservationForm good = Form("26.12.19", "12:30", "13:30", "Nowak");
  CListaRezerwacji list;
  EXPECT_EQ(list.UpdateReservation(1, &good), 1);
  EXPECT_STREQ(All()[0].startTime, "12:30");
  EXPECT_STREQ(All()[0].name, "Nowak");
  // An edit of a reservation no longer stored says so.
  HostTestClearBoxes(0);
  EXPECT_EQ(list.UpdateReservation(77, &good), 0);
  EXPECT_EQ(HostTestBoxCount(0), 1);
}

TEST_F(ReservationsList, ARegisterThatCannotBeOpenedIsToldAndNothingIsWritten) {
  Store({{1, "26.12.19", "12:00", "13:00", 1, 5}});
  struct Case {
    const char* what;
    int (*act)(CListaRezerwacji& list, ReservationForm* form);
    const char* told;
    int failures = 1;  // register opens that fail
  };
  const Case cases[] = {
      {"add", [](CListaRezerwacji& l, ReservationForm* f) { return l.NewReservation(f); },
       "Nie udało się odczytać rezerwacji.\nNowej rezerwacji nie dodano, bo nie można sprawdzić terminu."},
      {"edit", [](CListaRezerwacji& l, ReservationForm* f) { return l.UpdateReservation(1, f); },
       "Nie udało się otworzyć listy rezerwacji.\nZmiany rezerwacji nie zapisano."},
      {"reload", [](CListaRezerwacji& l, ReservationForm*) { return l.LoadList() == -2 ? 0 : 1; }, nullptr},
      {"open", [](CListaRezerwacji&, ReservationForm*) { return OpenReservations(5, 1, "", 1) == -2 ? 0 : 1; },
       "Nie udało się odczytać listy rezerwacji.", 50},
  };
  for (const Case& c : cases) {
    HostTestClearBoxes(0);
    CListaRezerwacji list;
    list.newTable = 9;
    ReservationForm form = Form("26.12.19", "15:00", "16:00");
    HostTestInjectFailures(4, c.failures);
    const int answer = c.act(list, &form);
    HostTestInjectFailures(4, 0);
    EXPECT_LE(answer, 0) << c.what;
    if (c.told) {
      ASSERT_EQ(HostTestBoxCount(0), 1) << c.what;
      EXPECT_STREQ(HostTestBoxText(0, 1), c.told);
    }
  }
  const std::vector<ReservationRecord> after = All();
  ASSERT_EQ(after.size(), 1u);
  EXPECT_STREQ(after[0].startTime, "12:00");
}

TEST_F(ReservationsList, TheEndTimeOfAnEmptyEndIsAnHourLaterAcrossMidnight) {
  ASSERT_EQ(HostTestSetDialogScript("set 16641 \"26.12.19\"\nset 16642 \"23:30\"\nclick 16644\n"
                                    "expect-text 16643 \"26.12.20\"\nexpect-text 16644 \"00:30\"\nend 20481\n"),
            0);
  ReservationForm form{};
  EXPECT_EQ(HostRunDataDialog(kReservationFormTemplate, &form, HostEdge<&ReservationEndTimeHandler, 0>), 0x5001);
  EXPECT_STREQ(HostTestDialogFailures(0), "");
  EXPECT_STREQ(form.endDate, "26.12.20");
  EXPECT_STREQ(form.endTime, "00:30");
}

// On a touch station with the on-screen keyboard the list shows the
// keyboard under its keys, so a search text can be typed without a
// keyboard; elsewhere it shows none.
TEST_F(ReservationsList, ATouchStationGetsTheKeyboardUnderTheList) {
  Store({{8, "26.12.19", "12:00", "13:00", 1, 5}});
  for (int touch : {0, 1}) {
    SCOPED_TRACE(touch);
    HostElementPanelLock() = 1;
    HostTouchScreenFlag() = touch;
    HostScreenKeyboardOption() = 1;
    HostTestScreenCalls(1);
    ASSERT_EQ(HostTestSetDialogScript(touch ? "png reservations-31946-keyboard.png\nend 20482\n" : "end 20482\n"), 0);
    EXPECT_EQ(OpenReservations(5, 1, "Rezerwacje stolików"_mz, 1), -1);
    EXPECT_STREQ(HostTestDialogFailures(0), "");
    // The keyboard's place: the left and bottom of control 26036 (cells
    // 42..99 x 23..30 under a title of 26 pixels).
    EXPECT_EQ(std::string(HostTestScreenCalls(1)), touch ? "Layout(2,5);PlaceAt(378,646);Show(1);" : "");
  }
  HostElementPanelLock() = 0;
  HostTouchScreenFlag() = 0;
  HostScreenKeyboardOption() = 0;
}

TEST_F(ReservationsList, OkGivesTheRowsNumberAndCancelGivesMinusOne) {
  Store({{8, "26.12.19", "12:00", "13:00", 1, 5}, {9, "26.12.19", "14:00", "15:00", 1, 5}});
  struct Case {
    const char* script;
    int answer;
  };
  const Case cases[] = {{"choose 16641 0\nend 20481\n", 8}, {"end 20481\n", 9}, {"end 20482\n", -1}};
  for (const Case& c : cases) {
    ASSERT_EQ(HostTestSetDialogScript(c.script), 0);
    EXPECT_EQ(OpenReservations(5, 1, "Rezerwacje stolików"_mz, 1), c.answer) << c.script;
    EXPECT_STREQ(HostTestDialogFailures(0), "") << c.script;
  }
  // An empty list closed with OK: 0.
  ASSERT_EQ(HostTestSetDialogScript("end 20481\n"), 0);
  EXPECT_EQ(OpenReservations(6, 1, "Rezerwacje stolików"_mz, 1), 0);
}

TEST_F(ReservationsList, ThePaintedListShowsTheMarkedRowsAndTheChooserCancelsThem) {
  Store({{1, "26.12.19", "12:00", "13:00", 1, 5}, {2, "26.12.20", "13:00", "14:00", 1, 5},
         {3, "26.12.21", "14:00", "15:00", 1, 6}});
  std::ifstream in(fs::path(MESORA_SOURCE_DIR) / "demo" / "scripts" / "reservations-list.txt");
  std::stringstream script;
  script << in.rdbuf();
  ASSERT_FALSE(script.str().empty());
  ASSERT_EQ(HostTestSetDialogScript(script.str().c_str()), 0);
  EXPECT_EQ(OpenReservations(5, 1, "Rezerwacje stolików"_mz, 1), -1);
  EXPECT_STREQ(HostTestDialogFailures(0), "");
  const platform::Image plain = platform::Image::LoadPng((pictures_ / "reservations-31946.png").string());
  const platform::Image marked = platform::Image::LoadPng((pictures_ / "reservations-31946-marks.png").string());
  ASSERT_FALSE(plain.Empty());
  ASSERT_FALSE(marked.Empty());
  ASSERT_EQ(plain.Width(), marked.Width());
  ASSERT_EQ(plain.Height(), marked.Height());
  // The marks change the listed rows only; the empty rows below them stay
  // as they were.
  const int cellHeight = plain.Height() / 30, cellWidth = plain.Width() / 100;
  auto differs = [&](int fromRow, int toRow) {
    int n = 0;
    for (int y = fromRow * cellHeight; y < toRow * cellHeight; ++y)
      for (int x = cellWidth; x < 90 * cellWidth; ++x)
        if (plain.Pixel(x, y) != marked.Pixel(x, y)) ++n;
    return n;
  };
  EXPECT_GT(differs(3, 6), 0);
  EXPECT_EQ(differs(8, 21), 0);
  // The chooser's " anulowana" went to the two marked reservations.
  std::vector<int> statuses;
  for (const auto& r : All()) statuses.push_back(r.status);
  EXPECT_EQ(statuses, (std::vector<int>{4, 4, 1}));
  EXPECT_FALSE(platform::Image::LoadPng((pictures_ / "reservations-31949.png").string()).Empty());
}

// Every control of the list pressed, opened from table 5 of hall 1 by
// waiter 1: the date keys, the paging keys, the mark, the search with a
// typed text and its clearing, the status chooser, the edit and add forms;
// OK then gives the current row's reservation, so each case shows where
// the list stands, and what was stored is read back. The list stays open
// through all of them.
TEST_F(ReservationsList, EveryControlDoesItsOwnAndTheListStays) {
  struct Case {
    std::string what;
    std::string steps;
    int answer;  // the reservation OK gives
    std::function<void(const std::vector<ReservationRecord>&)> check = nullptr;
    const char* box = "";  // what the one box shown says, "" none
  };
  auto find = [](const std::vector<ReservationRecord>& all, int number) -> const ReservationRecord* {
    for (const auto& r : all)
      if (r.number == number) return &r;
    return nullptr;
  };
  const std::vector<Case> cases = {
      {"opened on the last of today's rows of the table", "", 3},
      {"the title does nothing", "click 17930\n", 3},
      {"the first row", "click 0x8400\n", 7},
      {"a page on and back", "click 0x8400\nclick 0x5100\nclick 0x4900\n", 7},
      {"the last row", "click 0x8400\nclick 0x7600\n", 3},
      {"Pokaż wszystkie: every date of the hall", "click 0x4400\nclick 0x7600\n", 4},
      {"Pokaż przyszłe", "click 0x8500\nclick 0x8400\n", 4},
      {"Pokaż dzisiejsze: every table of the hall", "click 0x4400\nclick 0x3E00\nclick 0x8400\nclick 0x5100\n"
                                                    "click 0x7600\n", 3},
      {"Zaznacz moves to the next row", "click 0x8400\nexpect-value 16641 0\nclick 0x4000\nexpect-value 16641 1\n", 3},
      {"Szukaj the typed number", "set 16642 \"#0004\"\nclick 16647\n", 4},
      {"Szukaj a number typed on the keys", "focus 16642\ntype \"#0004\"\nexpect-text 16642 \"#0004\"\nclick 16647\n", 4},
      {"Del clears the text and searches again", "set 16642 \"#0004\"\nclick 16647\nkey 0x5300\n", 7},
      {"Zmień status of the current row", "click 0x4200\nclick 16645\n", 3,
       [&](const std::vector<ReservationRecord>& all) {
         ASSERT_NE(find(all, 3), nullptr);
         EXPECT_EQ(find(all, 3)->status, kReservationFulfilled);
       }},
      {"Edytuj the current row", "click 0x4300\nexpect-text 0 \"Rezerwacja stolika\"\nset 16645 \"Wesele\"\n"
                                 "click 0x5001\n", 3,
       [&](const std::vector<ReservationRecord>& all) {
         ASSERT_NE(find(all, 3), nullptr);
         EXPECT_STREQ(find(all, 3)->name, "Wesele");
       }},
      {"Dodaj nową", "click 16640\nexpect-text 0 \"Rezerwacja stolika\"\nset 16641 \"26.12.19\"\n"
                     "set 16642 \"21:00\"\nset 16643 \"26.12.19\"\nset 16644 \"22:00\"\nset 16645 \"Nowak\"\n"
                     "click 0x5001\nclick 0x7600\n", 1,
       [&](const std::vector<ReservationRecord>& all) {
         // The first number free.
         ASSERT_NE(find(all, 1), nullptr);
         EXPECT_EQ(find(all, 1)->table, 5);
         EXPECT_STREQ(find(all, 1)->name, "Nowak");
       },
       "Utworzono nową rezerwację nr 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ChangeReservationStatus(kReservationDelete, [](int) { return true; }, true, "test");
    StoreSix();
    HostTestSetDialogScript(nullptr);
    ASSERT_EQ(HostTestSetDialogScript((c.steps + "expect-text 0 \"Rezerwacje stolików\"\nclick 0x5001\n").c_str()), 0);
    EXPECT_EQ(OpenReservations(5, 1, "Rezerwacje stolików"_mz, 1), c.answer);
    EXPECT_STREQ(HostTestDialogFailures(0), "");
    ASSERT_EQ(HostTestBoxCount(0), *c.box ? 1 : 0);
    if (*c.box) {
      EXPECT_STREQ(HostTestBoxText(0, 1), c.box);
    }
    if (c.check) c.check(All());
  }
}

}  // namespace
}  // namespace mesora::test
