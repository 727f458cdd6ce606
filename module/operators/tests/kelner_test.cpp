// The operators register and CKelner: loading by type mask, saving,
// look-ups, login stamps and the shift's work time.
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/core/register_catalogue.h"
#include "module/core/counters.h"
#include "module/operators/kelner.h"
#include "module/core/opcje.h"
#include "module/core/registers.h"
#include "module/inc/tests/failing_growth.h"
#include "module/operators/tests/operators_fixture.h"
#include "module/inc/tests/broken_file.h"

namespace {

using namespace mesora;

// Zeroes the whole record before filling it, so fields that are not passed read as empty strings
// or zero. The strcpy calls check no length, so names and identifiers given here must fit their
// fields. Number 0 makes the empty record that several tests store on purpose.
WaiterRecord Operator(int16_t number, int16_t type, const char* name, const char* identifier = "") {
  WaiterRecord w;
  std::memset(&w, 0, sizeof w);
  w.number = number;
  w.type = type;
  std::strcpy(w.name, name);
  std::strcpy(w.identifier, identifier);
  std::memcpy(w.rights, kDefaultRights, sizeof w.rights);
  w.closingWord = 0x1234;
  return w;
}

class Operators : public test::OperatorsFolderTest {
 protected:
  void SetUp() override {
    OperatorsFolderTest::SetUp();
  }
  void TearDown() override {
    // Releases a clock that a test fixed, also when the test stopped early at a failed ASSERT, so
    // that the next test does not start at a frozen time.
    HostTestReleaseClock(0);
    DataFolderTest::TearDown();
  }
  // Stores the records as they are, empty ones included.
  static void Store(const std::vector<WaiterRecord>& records) {
    char name[260];
    HostBuildRegisterFileName(1860, name, "MMM", ".UNR", 85);
    for (const WaiterRecord& w : records)
      EXPECT_EQ(Nowy_rekord(nullptr, nullptr, nullptr, nullptr, name, 1860, ModuleDescriptor(1271), &w, -1), 0);
  }
  // Positions in the list count from 1, so the loop includes LoadedCount() itself. The numbers
  // come back in list order, so comparing them checks the order as well as the contents.
  static std::vector<int> Numbers(CKelner& k) {
    std::vector<int> n;
    for (int i = 1; i <= k.LoadedCount(); ++i) n.push_back(k.GetOperatorNumber(i));
    return n;
  }
};

TEST_F(Operators, EmptyRegisterGivesTheDefaultManager) {
  CKelner k;
  EXPECT_EQ(k.LoadState(), 1);
  ASSERT_EQ(k.LoadedCount(), 1);
  const WaiterRecord* w = k.GetOperator(1);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(+w->number, 1);
  EXPECT_STREQ(w->name, "Operator domyślny"_mz);
  EXPECT_EQ(+w->type, kOperatorManager);
  EXPECT_EQ(+w->allowedPrices, 255);
  EXPECT_EQ(+w->rights[3], 0);
  EXPECT_EQ(+w->rights[4], 0xFFFF);
  EXPECT_EQ(k.GetOperator(0), nullptr);
  // Asking for number -1 returns the lowest free number instead of a position: the default manager
  // holds 1, so 2 is free.
  EXPECT_EQ(k.FindOperatorByNumber(nullptr, -1), 2);
}

// Types 1 to 5 are each chosen by bit type - 1, so type 3 needs 0x04. Type 0 comes along with bit
// 0x01, type 9 comes with every mask tried, even 0, and the record with number 0 is left out each
// time.
TEST_F(Operators, LoadMasksAndTheManagerInMemory) {
  Store({Operator(1, 0, "Nieustalony"), Operator(2, 1, "Kelner"), Operator(0, 2, "pusty"),
         Operator(3, 2, "Menedzer"), Operator(4, 3, "Kierowca"), Operator(5, 4, "Lokalny"),
         Operator(6, 5, "Kucharz"), Operator(7, 9, "Inny")});
  struct Case {
    int mask;
    std::vector<int> numbers;
  } cases[] = {
      {31, {1, 2, 3, 4, 5, 6, 7}}, {0x01, {1, 2, 7}}, {0x02, {3, 7}}, {0x04, {4, 7}},
      {0x08, {5, 7}},              {0x10, {6, 7}},    {0, {7}},
  };
  CKelner k;
  // One open register serves all the loads below; each load replaces the list of the one before.
  ASSERT_EQ(k.OtworzPlikTabeliKelner(), 0);
  for (const Case& c : cases) {
    EXPECT_EQ(k.WczytajKelnerow(c.mask), 1);
    EXPECT_EQ(Numbers(k), c.numbers) << "mask " << c.mask;
  }
  // Waiters only: the first of them manages, in the list only.
  k.WczytajKelnerow(0x01);
  // Mask 0x01 loads types 0, 1 and 9. No manager is among them, so the first entry, stored with
  // type 0, reads as one while the second keeps its own type.
  EXPECT_EQ(+k.GetOperator(1)->type, kOperatorManager);
  EXPECT_EQ(+k.GetOperator(2)->type, kOperatorWaiter);
  k.WczytajKelnerow(31);
  EXPECT_EQ(+k.GetOperator(1)->type, kOperatorUndetermined);  // a manager is among them
  k.ZamknijPlikTabeliKelner();
  CKelner fresh;
  ASSERT_EQ(fresh.OtworzPlikTabeliKelner(), 0);
  fresh.WczytajKelnerow(0x04);  // one driver (and the type above 5)
  EXPECT_EQ(+fresh.GetOperator(1)->type, kOperatorManager);
  fresh.ZamknijPlikTabeliKelner();
  // A separate CKelner looks the driver up in the register: the type is still the stored one, so
  // the promotion seen above was not written back.
  WaiterRecord stored;
  CKelner again;
  again.FindOperatorByNumber(&stored, 4);
  EXPECT_EQ(+stored.type, kOperatorDriver);
}

TEST_F(Operators, AListThatCannotGrowIsLoggedAndLeftEmpty) {
  // Must be created before Store: the list then has to grow to take two operators, and that growth
  // is what is made to fail.
  CKelner k;  // an empty register: room for one operator
  Store({Operator(2, 1, "Kelner"), Operator(3, 2, "Menedzer")});
  ASSERT_EQ(k.OtworzPlikTabeliKelner(), 0);
  {
    // Growth fails only while this object lives; the end of the block lets the later load succeed.
    test::FailingGrowth noMemory;
    EXPECT_EQ(k.WczytajKelnerow(31), -1);
  }
  EXPECT_EQ(k.LoadedCount(), 0);
  EXPECT_EQ(k.GetOperator(1), nullptr);
  // On the emptied list each look-up gives its own answer for nothing found: 1 here, 0 from the
  // two below.
  EXPECT_EQ(k.GetCurrentOperator(nullptr), 1);
  EXPECT_EQ(k.NextOperator(), 0);
  EXPECT_EQ(k.FindOperatorByCode(nullptr, "1234"), 0);
  // Two operators are stored, yet the request is for three records, so the expected log line
  // carries three times the record size.
  const std::string line = "X CKelner::WczytajKelnerow safe_realloc(&kelx," + std::to_string(3 * sizeof(WaiterRecord)) +
                           ") - NIEUDANE";
  EXPECT_NE(Read(LogFile()).find(line), std::string::npos) << Read(LogFile());
  // With memory again the whole list comes back.
  EXPECT_EQ(k.WczytajKelnerow(31), 1);
  EXPECT_EQ(Numbers(k), (std::vector<int>{2, 3}));
  k.ZamknijPlikTabeliKelner();
}

TEST_F(Operators, SaveOverwritesAppendsAndDropsEmptyRecords) {
  // The empty records stand between and after the real ones, so the count below shows whether both
  // places are cleaned up.
  Store({Operator(1, 2, "Anna"), Operator(0, 1, "pusty"), Operator(2, 1, "Bartek"), Operator(0, 1, "pusty2")});
  CKelner k;
  WaiterRecord w = Operator(2, 1, "Bartosz", "4321");
  EXPECT_EQ(k.SaveOperator(&w), 0);
  w = Operator(9, 1, "Celina", "K-77");
  // Number 9 is not in the register, so this save appends where the one before overwrote. The
  // operator saved last also becomes the current one.
  EXPECT_EQ(k.SaveOperator(&w), 0);
  EXPECT_EQ(Numbers(k), (std::vector<int>{1, 2, 9}));
  WaiterRecord current;
  ASSERT_EQ(k.GetCurrentOperator(&current), 0);
  EXPECT_EQ(+current.number, 9);

  // Counts the records in the file itself, not in the list: four stored plus one appended less two
  // empty gives three.
  char name[260];
  HostBuildRegisterFileName(1860, name, "MMM", ".UNR", 85);
  SAFEFILE data;
  int32_t count = 0;
  OpenRegisterFile(&data, 1860, name, ModuleDescriptor(1271), &count);
  EXPECT_EQ(count, 3);  // the empty records are gone
  data.Close();
  CKelner again;
  WaiterRecord got;
  ASSERT_EQ(again.FindOperatorByNumber(&got, 2), 2);  // overwritten in place: still second
  EXPECT_STREQ(got.name, "Bartosz");
  EXPECT_STREQ(got.identifier, "4321");
  EXPECT_EQ(+got.closingWord, 0x1234);

  EXPECT_EQ(again.DeleteOperator(2), 0);
  EXPECT_EQ(Numbers(again), (std::vector<int>{1, 9}));
  EXPECT_EQ(again.DeleteOperator(5), 1);  // none with that number
}

// Stands in for the floor's table lists: which operators were emptied.
struct RecordedTableAssignments : OperatorTableAssignments {
  // Keeps the operator numbers in the order of the calls, so a missing, repeated or extra call
  // shows in the comparison.
  std::vector<int> cleared;
  int ClearOperatorTables(int operatorNumber) override {
    cleared.push_back(operatorNumber);
    return 1;
  }
  int ChooseTables(int, int, const char*) override { return -1; }
};

TEST_F(Operators, DeletingAnOperatorEmptiesItsTableAssignment) {
  Store({Operator(1, 2, "Anna"), Operator(2, 1, "Bartek"), Operator(9, 1, "Celina")});
  RecordedTableAssignments tables;
  // The former assignment is kept and put back before the test ends, because the installed object
  // is a local one and must not stay installed after it is gone.
  OperatorTableAssignments* before = SetOperatorTableAssignments(&tables);
  CKelner k;
  EXPECT_EQ(k.DeleteOperator(2), 0);
  EXPECT_EQ(Numbers(k), (std::vector<int>{1, 9}));
  EXPECT_EQ(tables.cleared, (std::vector<int>{2}));
  // An operator whose record is already gone keeps no table list either.
  EXPECT_EQ(k.DeleteOperator(5), 1);
  EXPECT_EQ(tables.cleared, (std::vector<int>{2, 5}));
  SetOperatorTableAssignments(before);
  // With nothing installed the operator still goes.
  EXPECT_EQ(k.DeleteOperator(9), 0);
  EXPECT_EQ(Numbers(k), (std::vector<int>{1}));
  // Unchanged from before: once the recorder is taken out, a deletion no longer reaches it.
  EXPECT_EQ(tables.cleared, (std::vector<int>{2, 5}));
}

TEST_F(Operators, AnUnreadableRecordEndsTheListWithABoxOnlyWhenAttended) {
  char name[260];
  HostBuildRegisterFileName(1860, name, "MMM", ".UNR", 85);
  Store({Operator(1, 2, "Anna")});
  // The file size before and after the second Store tells how long the tail to break is, without
  // the test knowing the file's layout.
  const auto one = std::filesystem::file_size(name);
  Store({Operator(1, 2, "Anna"), Operator(2, 1, "Bartek")});
  // The second record's slot (both copies) is broken in place.
  const auto slot = std::filesystem::file_size(name) - one;
  ASSERT_TRUE(test::BreakFileTail(name, static_cast<long>(slot)));
  // Both rounds return -1 and keep the operator read before the break. Only the box differs: it
  // appears while the counter is 0 and is held back when it is 1.
  for (int unattended : {0, 1}) {
    HandheldServiceCounter() = unattended;
    HostTestClearBoxes(0);
    CKelner k;
    EXPECT_EQ(k.LoadState(), -1) << unattended;
    EXPECT_EQ(Numbers(k), (std::vector<int>{1})) << unattended;
    EXPECT_EQ(HostTestBoxCount(0), unattended ? 0 : 1) << unattended;
    if (!unattended) EXPECT_EQ(std::string(HostTestBoxText(0, 1)), "Lista kelnerów niekompletna!");
  }
  // The counter is shared by the whole program, so it is set back for the tests that follow.
  HandheldServiceCounter() = 0;
  EXPECT_NE(Read(LogFile()).find("X CKelner::WczytajKelnerow od_fseek(1,"), std::string::npos) << Read(LogFile());
}

TEST_F(Operators, CodesMatchExactlyAndAnEmptyCodeNeverMatches) {
  Store({Operator(1, 2, "Anna", ""), Operator(2, 1, "Bartek", "AbC123"), Operator(3, 1, "Celina", "1234")});
  CKelner k;
  WaiterRecord out;
  // The cases cover other letter case, a code one character short, one character too long, and one
  // of 41 characters. Anna's identifier is empty, yet the empty code finds nobody, so an operator
  // without a code cannot be reached by typing none.
  struct Case {
    const char* code;
    int index;
  } cases[] = {{"AbC123", 2}, {"abc123", 0}, {"AbC12", 0}, {"AbC1234", 0}, {"1234", 3}, {"", 0},
               {"0123456789012345678901234567890123456789X", 0}};
  for (const Case& c : cases) EXPECT_EQ(k.FindOperatorByCode(&out, c.code), c.index) << c.code;
  EXPECT_EQ(k.FindOperatorByCode(nullptr, nullptr), 0);
  EXPECT_EQ(k.FindOperatorByCode(&out, "1234"), 3);
  EXPECT_STREQ(out.name, "Celina");
  // The search before made Celina, third of three, the current operator; at the end of the list
  // the position stays 3 and does not wrap to 1.
  EXPECT_EQ(k.NextOperator(), 3);  // already the last one
  // The codes never reach the log.
  EXPECT_EQ(Read(LogFile()).find("AbC123"), std::string::npos);
  EXPECT_EQ(Read(LogFile()).find("1234"), std::string::npos);
}

// The search starts at the lowest number present, not at 1, and takes the first gap above it,
// whatever the stored order: {2, 3} gives 4, {5, 1, 2} gives 3 and {7} gives 8.
TEST_F(Operators, FirstFreeNumber) {
  struct Case {
    std::vector<int16_t> numbers;
    int firstFree;
    const char* nameBelow;
  } cases[] = {
      {{2, 3}, 4, "3"}, {{1, 2, 3, 5}, 4, "3"}, {{5, 1, 2}, 3, "2"}, {{1}, 2, "1"}, {{7}, 8, "7"},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string sub = "set" + std::to_string(++n);
    // Each case gets its own data folder, so its register holds only its own numbers.
    HostTestSetDataFolder((folder_ / sub).c_str());
    std::filesystem::create_directories(folder_ / sub);
    std::vector<WaiterRecord> records;
    for (int16_t x : c.numbers) records.push_back(Operator(x, 2, std::to_string(x).c_str()));
    Store(records);
    CKelner k;
    EXPECT_EQ(k.FindOperatorByNumber(nullptr, -1), c.firstFree) << sub;
    char name[41];
    // With -1 the name is that of the operator just below the free number. The names are the
    // numbers as text, so {1, 2, 3, 5} gives "3".
    EXPECT_STREQ(k.GetOperatorName(-1, name), c.nameBelow) << sub;
    EXPECT_STREQ(k.GetOperatorName(99, name), "");
  }
}

TEST_F(Operators, LoginStampsAndTheShiftsWorkTime) {
  Store({Operator(1, 2, "Anna"), Operator(2, 1, "Bartek"), Operator(3, 1, "Celina")});
  GastroOptionsRecord r{};
  HostReadWriteConfigRecord(1, 183, &r, sizeof r);
  ASSERT_EQ(HostTestFixClockAt("2026-12-18", "08:00:00"), 0);
  CKelner k;
  EXPECT_EQ(k.RecordLoginTime(1, 0), 0);  // no shift open: last login only
  EXPECT_EQ(k.RecordLoginTime(1, 0), 1);  // the same operator again: nothing
  WaiterRecord w;
  CKelner look;
  look.FindOperatorByNumber(&w, 1);
  EXPECT_STREQ(w.lastLoginTime, "08:00:00");
  EXPECT_STREQ(w.workStartDate, "");

  // From here a shift counts as open, so a login sets the start of work too, which Anna's at 08:00
  // did not.
  SetShiftOpen(0);
  ASSERT_EQ(HostTestFixClockAt("2026-12-18", "09:00:00"), 0);
  EXPECT_EQ(k.RecordLoginTime(2, 0), 0);  // shift open: the work starts
  ASSERT_EQ(HostTestFixClockAt("2026-12-18", "17:30:00"), 0);
  EXPECT_EQ(k.RecordLoginTime(0, 1), 0);  // 0 logs the remembered operator out
  ASSERT_EQ(HostTestFixClockAt("2026-12-18", "18:00:00"), 0);
  EXPECT_EQ(k.RecordLoginTime(2, 0), 1);  // after a log-out: the old stamp stays
  // A new CKelner has no earlier list, so these stamps are the ones kept in the register.
  CKelner check;
  check.FindOperatorByNumber(&w, 2);
  EXPECT_STREQ(w.workStartTime, "09:00:00");
  EXPECT_STREQ(w.workEndTime, "17:30:00");
  EXPECT_STREQ(w.lastLoginTime, "09:00:00");

  EXPECT_EQ(k.CloseWorkTime(0, 12), 0);
  // Anna: start empty, end empty: both from her last login, zero: no record.
  ASSERT_EQ(k.ReadWorkTimeRecord(0), 0);
  WorkTimeRecord t;
  // The record read lands in the descriptor's shared buffer; the copy keeps it apart from the
  // further read below.
  std::memcpy(&t, ModuleDescriptor(1282)->currentRecord, sizeof t);
  EXPECT_EQ(+t.operatorNumber, 2);
  EXPECT_STREQ(t.operatorName, "Bartek");
  EXPECT_EQ(+t.shiftNumber, 12);
  // From 09:00 to 17:30 is 8 hours and 30 minutes, 30600 seconds.
  EXPECT_EQ(+t.seconds, 8 * 3600 + 1800);
  EXPECT_STREQ(t.startTime, "09:00:00");
  EXPECT_STREQ(t.endTime, "17:30:00");
  EXPECT_EQ(k.ReadWorkTimeRecord(1), 1);  // the only one
  k.CloseWorkTimeFile();
  CKelner cleared;
  // Closing clears the stamps of all three: Bartek, who got a record, Anna, whose time was zero,
  // and Celina, who never logged in.
  for (int n : {1, 2, 3}) {
    cleared.FindOperatorByNumber(&w, n);
    EXPECT_STREQ(w.workStartDate, "") << n;
    EXPECT_STREQ(w.workEndDate, "") << n;
    EXPECT_STREQ(w.lastLoginDate, "") << n;
  }
}

}  // namespace
