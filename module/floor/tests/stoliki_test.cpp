/*
 * Exercises the tables register and the waiters' lists through files on disk, checking return
 * codes, stored records and message boxes. Store fills a register through its own object and
 * closes it; other objects then read the same file, so what is compared has been through the disk.
 * Refresh or LoadAll fills the tables array up to tableCount, the number field of an entry carries
 * its mark, and SaveOperatorTables turns the marks into the list of operatorNumber. Some tests
 * damage a file, or write it from a second object, to fix when data must be read again.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "floor_fixture.h"
#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/core/register_catalogue.h"
#include "module/floor/stoliki.h"
#include "module/inc/tests/broken_file.h"

namespace {

using namespace mesora;
using Pair = std::pair<int, int>;

// The zeroed record supplies the terminator that strncpy leaves out when it fills all but the last
// byte of description, and it also starts state and number at 0.
TableRecord Table(int hall, int table, int seats = 4, const char* description = "") {
  TableRecord r{};
  r.hall = static_cast<int16_t>(hall);
  r.table = static_cast<int16_t>(table);
  r.seats = static_cast<int16_t>(seats);
  std::strncpy(r.description, description, sizeof r.description - 1);
  r.slot = 1;
  return r;
}

std::string TablesPath() {
  char name[260];
  HostBuildRegisterFileName(1857, name, "MMM", ".UNR", 'U');
  return name;
}

class Tables : public test::FloorTest {
 protected:
  // Can be called repeatedly in one test: records with a new hall and table pair are added to
  // those already there. A failed ASSERT leaves only this helper, not the calling test.
  void Store(std::initializer_list<TableRecord> records) {
    CStoliki s;
    ASSERT_EQ(s.Open(1), 1);
    for (const TableRecord& r : records) ASSERT_GE(s.SaveTable(&r), 0);
    s.Close();
  }
  // Compares as a set, so the order of loading does not matter, but a pair loaded twice would
  // collapse into one. That is why the tests check the returned count as well.
  static std::set<Pair> Loaded(const CStoliki& s) {
    std::set<Pair> out;
    for (int i = 0; i < s.tableCount; ++i) out.insert({s.tables[i].hall, s.tables[i].table});
    return out;
  }
  static std::set<Pair> Marked(const CStoliki& s) {
    std::set<Pair> out;
    for (int i = 0; i < s.tableCount; ++i)
      if (s.tables[i].number == 1) out.insert({s.tables[i].hall, s.tables[i].table});
    return out;
  }
  // Opens a fresh object so the count comes from the file and not from what a test's own object
  // remembers. It answers -1 on a failed open because ASSERT cannot be used in a function that
  // returns a value.
  static int Count() {
    CStoliki s;
    if (s.Open(1) != 1) return -1;
    const int n = s.recordCount;
    s.Close();
    return n;
  }
};

TEST_F(Tables, EmptyRegister) {
  CStoliki s;
  ASSERT_EQ(s.Open(1), 1);
  EXPECT_EQ(s.LoadAll(0), 0);
  // On an empty register the two calls differ: asking for all halls (0) gives 0, while asking for
  // one particular hall gives -1.
  EXPECT_EQ(s.LoadAll(3), -1);
  s.Close();
  uint32_t mask[4] = {};
  // HallMask is called on a closed object here, so it has to open the register by itself.
  EXPECT_EQ(s.HallMask(mask), 0);
  EXPECT_EQ(mask[0], 0u);
}

TEST_F(Tables, SaveRewritesInPlaceAppendsNewAndRenumbersThroughDelete) {
  Store({Table(1, 10, 4, "okno"), Table(1, 11), Table(2, 20), Table(0, 30), Table(4, 0)});
  // All five records are stored, including those with hall 0 or table 0. recordCount counts them
  // although loading leaves them out: 5 stored, 3 loaded.
  EXPECT_EQ(Count(), 5);

  CStoliki s;
  ASSERT_EQ(s.Open(1), 1);
  EXPECT_EQ(s.LoadAll(0), 3) << "records with hall 0 or table 0 are never loaded";
  EXPECT_EQ(Loaded(s), (std::set<Pair>{{1, 10}, {1, 11}, {2, 20}}));
  EXPECT_EQ(s.LoadAll(1), 2);

  // In place: the count stays, the stored state flags stay.
  TableRecord changed = Table(1, 10, 6, "taras");
  changed.state = 0x3;
  EXPECT_EQ(s.SaveTable(&changed), 1);
  EXPECT_EQ(s.recordCount, 5);
  // The probe starts with 0 seats, so the 6 can only come from the stored record; only hall and
  // table serve as the key.
  TableRecord probe = Table(1, 10, 0);
  s.FindRecord(&probe);
  EXPECT_EQ(probe.seats, 6);
  EXPECT_STREQ(probe.description, "taras");
  EXPECT_EQ(probe.state, 0) << "the screens never change the state flags";

  // A record with hall 0 is never matched.
  TableRecord empty = Table(0, 30, 9);
  s.FindRecord(&empty);
  // The caller's 9 survives; a match would have replaced it with the 4 that Store wrote.
  EXPECT_EQ(empty.seats, 9);

  // Renumbering: delete hands back the stored record, save it under a new number.
  TableRecord moved = Table(1, 10, 0);
  // The delete has to come before the new number is set, since the key must still be (1, 10) for
  // the record to be found.
  EXPECT_EQ(s.DeleteTable(&moved), 1);
  EXPECT_STREQ(moved.description, "taras");
  moved.table = 12;
  // SaveTable answers 0 for an added record and 1 for one rewritten in place. The deletion took
  // the count to 4 and this brings it back to 5.
  EXPECT_EQ(s.SaveTable(&moved), 0);
  EXPECT_EQ(s.recordCount, 5);
  EXPECT_EQ(s.LoadAll(1), 2);
  EXPECT_EQ(Loaded(s), (std::set<Pair>{{1, 11}, {1, 12}}));
  TableRecord again = Table(1, 12, 0);
  s.FindRecord(&again);
  EXPECT_EQ(again.seats, 6);
  TableRecord gone = Table(1, 10, 0);
  // The old number is gone, so a second delete finds nothing and answers 0.
  EXPECT_EQ(s.DeleteTable(&gone), 0);
  s.Close();

  uint32_t mask[4] = {};
  EXPECT_EQ(s.HallMask(mask), 2);
  // Hall 4 sets no bit because its only record has table 0. Halls 1 and 2 give 2 + 4 = 6.
  EXPECT_EQ(mask[0], (1u << 1) | (1u << 2));
}

TEST_F(Tables, HallMaskUsesFourWords) {
  Store({Table(31, 1), Table(32, 1), Table(64, 2), Table(99, 3), Table(99, 4)});
  CStoliki s;
  uint32_t mask[4] = {};
  // The answer counts distinct halls, so the two tables of hall 99 count once: five records, four
  // halls. The word is hall / 32 and the bit is hall % 32; hall 99 = 3 * 32 + 3 lands in word 3,
  // bit 3.
  EXPECT_EQ(s.HallMask(mask), 4);
  EXPECT_EQ(mask[0], 1u << 31);
  EXPECT_EQ(mask[1], 1u << 0);
  EXPECT_EQ(mask[2], 1u << 0);
  EXPECT_EQ(mask[3], 1u << 3);
}

// A read failure in the middle of the scan must not append a second record
// of the table the scan did not reach.
TEST_F(Tables, FailedScanDoesNotAppendADuplicate) {
  Store({Table(1, 1)});
  const auto one = std::filesystem::file_size(TablesPath());
  Store({Table(1, 2)});
  const auto two = std::filesystem::file_size(TablesPath());
  // The size of one stored record is measured rather than assumed: each Store closes the file, so
  // the growth between the two sizes is exactly the second record.
  const auto slot = two - one;
  Store({Table(1, 3)});
  // The second record's slot is overwritten (both copies): it can no
  // longer be read. (A file cut short is repaired to its whole records
  // when it is opened.)
  {
    const std::string zeros(slot, '\0');
    FILE* f = std::fopen(TablesPath().c_str(), "rb+");
    ASSERT_NE(f, nullptr);
    // The first record ends at offset one, which is where the second begins; records 1 and 3 stay
    // intact.
    std::fseek(f, static_cast<long>(one), SEEK_SET);
    std::fwrite(zeros.data(), 1, zeros.size(), f);
    std::fclose(f);
  }

  CStoliki s;
  ASSERT_EQ(s.Open(1), 1);
  ASSERT_EQ(s.recordCount, 3);
  TableRecord rec = Table(1, 3, 8);
  // Table (1, 3) is already stored, but behind the unreadable record. The scan has to answer -1;
  // treating the failure as "not found" would add a fourth record.
  EXPECT_EQ(s.SaveTable(&rec), -1);
  EXPECT_EQ(s.recordCount, 3);
  s.Close();
  EXPECT_EQ(Count(), 3);
  uint32_t mask[4] = {};
  EXPECT_EQ(s.HallMask(mask), -1);
  // A failed scan also leaves the mask empty, even though hall 1 was readable in the first record.
  EXPECT_EQ(mask[0], 0u);
}

// A register cut short loads nothing (not a hall with tables missing) and
// tells the user which register failed; so does a waiter's list cut short,
// which marks no table. Both are read again once the file is whole.
TEST_F(Tables, ACutRegisterLoadsNothingAndSaysSo) {
  Store({Table(1, 1), Table(1, 2), Table(1, 3)});
  CStoliki s;
  ASSERT_EQ(s.Refresh(1), 3);
  for (int k = 0; k < s.tableCount; ++k) s.tables[k].number = 1;
  // The list is saved under this number; while it is 0, SaveOperatorTables writes nothing.
  s.operatorNumber = 7;
  ASSERT_EQ(s.SaveOperatorTables(), 1);
  char list[260];
  HostBuildRegisterFileName(7, list, "MMM", ".GAS", 'S');

  struct Case {
    std::string path;
    const char* what;
  } cases[] = {{TablesPath(), "tables"}, {list, "waiter's list"}};
  for (const Case& c : cases) {
    // The intact bytes are held in memory so the same file can be put back after the failure has
    // been checked.
    const auto whole = std::filesystem::file_size(c.path);
    std::vector<char> keep(whole);
    FILE* f = std::fopen(c.path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fread(keep.data(), 1, keep.size(), f), keep.size());
    std::fclose(f);
    ASSERT_TRUE(test::BreakFileTail(c.path, static_cast<long>(whole / 3)));
    // Boxes left from the previous round would spoil the count of exactly one below.
    HostTestClearBoxes(0);

    CStoliki cut;
    if (c.path == TablesPath()) {
      EXPECT_EQ(cut.Refresh(1), -1) << c.what;
      EXPECT_EQ(cut.tableCount, 0) << c.what;
    } else {
      // With only the waiter's list damaged, the tables still load; the failure must show up in
      // LoadOperatorTables and leave the three tables unmarked.
      ASSERT_EQ(cut.Refresh(1), 3);
      EXPECT_EQ(cut.LoadOperatorTables(7), -1) << c.what;
      EXPECT_EQ(Marked(cut), std::set<Pair>{}) << c.what;
    }
    ASSERT_EQ(HostTestBoxCount(0), 1) << c.what;
    EXPECT_STREQ(HostTestBoxText(0, 0), "Błąd");
    EXPECT_NE(std::string(HostTestBoxText(0, 1)).find("Problemy z odczytem rejestru"), std::string::npos)
        << HostTestBoxText(0, 1);

    // Whole again: read at once, although the stamp may look the same.
    f = std::fopen(c.path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(keep.data(), 1, keep.size(), f), keep.size());
    std::fclose(f);
    // The same object is used again, so a failed read must not be remembered as up to date. The
    // answer may be 0 in the list case, where the register itself never changed, hence the check
    // of tableCount.
    EXPECT_GE(cut.Refresh(1), 0) << c.what;
    EXPECT_EQ(cut.tableCount, 3) << c.what;
    EXPECT_EQ(cut.LoadOperatorTables(7), 1) << c.what;
    EXPECT_EQ(Marked(cut), (std::set<Pair>{{1, 1}, {1, 2}, {1, 3}})) << c.what;
  }
}

// Two stations' objects on one register: the reader reloads exactly when
// the writer changed the file, also for writes in quick succession.
TEST_F(Tables, RefreshOnlyAfterAChangeAcrossTwoHandles) {
  Store({Table(1, 1), Table(1, 2), Table(2, 5)});
  CStoliki reader, writer;
  // Refresh answers the number of tables loaded, or 0 when neither the hall nor the file changed;
  // 0 does not mean an empty hall.
  EXPECT_EQ(reader.Refresh(1), 2);
  EXPECT_EQ(reader.Refresh(1), 0) << "unchanged: nothing read";
  EXPECT_EQ(reader.tableCount, 2) << "the array stays";
  EXPECT_EQ(reader.Refresh(2), 1) << "another hall is read even when the file did not change";
  EXPECT_EQ(reader.Refresh(2), 0);

  // The file size is the same after each of these writes, so a reader that compared sizes alone
  // would miss them. The seats value i proves that the newest write was the one read.
  for (int i = 1; i <= 20; ++i) {
    ASSERT_EQ(writer.Open(1), 1);
    TableRecord r = Table(2, 5, i);
    ASSERT_EQ(writer.SaveTable(&r), 1);  // in place: the size stays
    writer.Close();
    ASSERT_EQ(reader.Refresh(2), 1) << "write " << i;
    ASSERT_EQ(reader.tables[0].seats, i);
    ASSERT_EQ(reader.Refresh(2), 0) << "write " << i;
  }
  // Opens that load nothing (the hall mask) never hide a change from the array.
  ASSERT_EQ(writer.Open(1), 1);
  TableRecord seven = Table(2, 5, 77);
  ASSERT_EQ(writer.SaveTable(&seven), 1);
  writer.Close();
  uint32_t mask[4] = {};
  EXPECT_EQ(reader.HallMask(mask), 2);
  EXPECT_EQ(reader.Refresh(2), 1);
  EXPECT_EQ(reader.tables[0].seats, 77);

  // An append changes the size as well.
  ASSERT_EQ(writer.Open(1), 1);
  TableRecord r = Table(2, 6);
  ASSERT_EQ(writer.SaveTable(&r), 0);
  writer.Close();
  EXPECT_EQ(reader.Refresh(2), 2);
}

struct OperatorCase {
  const char* name;
  int currentHall;
  // A negative value means nothing is loaded at all: the test then sets tableCount to 0 by hand.
  int loadHall;             // hall loaded before marking (0 = all)
  std::set<Pair> stored;    // the operator's list before
  std::set<Pair> marks;     // loaded tables marked before saving
  std::set<Pair> expected;  // the list after
};

void PrintTo(const OperatorCase& c, std::ostream* os) { *os << c.name; }

class OperatorTables : public Tables, public ::testing::WithParamInterface<OperatorCase> {};

// Asks about each loaded table in turn, so the object must hold all halls, and a list entry whose
// table is missing from the register would not be seen.
std::set<Pair> ListOf(int op, const CStoliki& all) {
  std::set<Pair> out;
  for (int i = 0; i < all.tableCount; ++i)
    if (CStoliki::IsOperatorTable(op, all.tables[i].hall, all.tables[i].table))
      out.insert({all.tables[i].hall, all.tables[i].table});
  return out;
}

TEST_P(OperatorTables, SaveReplacesTheHallWorkedOn) {
  const OperatorCase& c = GetParam();
  Store({Table(1, 1), Table(1, 2), Table(1, 3), Table(2, 7), Table(2, 8)});
  CStoliki s;
  // The operator's list before: all halls loaded, the stored pairs marked.
  ASSERT_EQ(s.Refresh(0), 5);
  // No operatorNumber is assigned before the first save, so that save relies on this call having
  // left 7 in the object.
  ASSERT_EQ(s.LoadOperatorTables(7), 1);
  for (int i = 0; i < s.tableCount; ++i) s.tables[i].number = c.stored.count({s.tables[i].hall, s.tables[i].table});
  // With currentHall at -1 the save replaces the list for all halls, which gives each case a known
  // starting list.
  s.currentHall = -1;
  ASSERT_EQ(s.SaveOperatorTables(), 1);

  if (c.loadHall < 0) {
    s.tableCount = 0;  // nothing loaded
  } else {
    // For loadHall 0 the answer is 0, because all halls are already loaded and the file is
    // unchanged. The old marks are then still in the array, and the loop overwrites each of them.
    ASSERT_GE(s.Refresh(c.loadHall), 0);
    for (int i = 0; i < s.tableCount; ++i) s.tables[i].number = c.marks.count({s.tables[i].hall, s.tables[i].table});
  }
  s.currentHall = c.currentHall;
  s.operatorNumber = 7;
  EXPECT_EQ(s.SaveOperatorTables(), 1);

  CStoliki all;
  ASSERT_EQ(all.Refresh(0), 5);
  EXPECT_EQ(ListOf(7, all), c.expected);
  EXPECT_EQ(ListOf(8, all), std::set<Pair>{}) << "another operator's list is not touched";
}

// In the first case the list is (1,1) and (2,7), and hall 1 is worked on with (1,2) and (1,3)
// marked. Entry (1,1) drops out because its hall is replaced, while (2,7) stays because hall 2 was
// not.
INSTANTIATE_TEST_SUITE_P(
    Cases, OperatorTables,
    ::testing::Values(
        OperatorCase{"HallOneReplacedHallTwoKept", 1, 1, {{1, 1}, {2, 7}}, {{1, 2}, {1, 3}}, {{1, 2}, {1, 3}, {2, 7}}},
        OperatorCase{"HallOneCleared", 1, 1, {{1, 1}, {2, 8}}, {}, {{2, 8}}},
        OperatorCase{"AllHallsReplaced", -1, 0, {{1, 1}, {2, 7}}, {{2, 8}}, {{2, 8}}},
        OperatorCase{"AllHallsNothingLoadedEmpties", -1, -1, {{1, 1}, {2, 7}}, {}, {}},
        OperatorCase{"OtherHallWorkedOnKeepsHallOne", 2, 2, {{1, 1}, {2, 7}}, {{2, 8}}, {{1, 1}, {2, 8}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Tables, OperatorListEmptyRecordsGoAndZeroOperatorSavesNothing) {
  Store({Table(1, 1), Table(2, 7)});
  // A list holding an empty record and one of hall 2.
  char name[260];
  HostBuildRegisterFileName(7, name, "MMM", ".GAS", 'S');
  RegisterDescriptor* d = ModuleDescriptor(1272);
  // The first record stays all zero and is the empty one; the second is table 7 of hall 2.
  WaiterTableRecord recs[2] = {};
  recs[1].hall = 2;
  recs[1].table = 7;
  ASSERT_EQ(HostWriteRegisterFile(name, d, recs, 2), 1);

  CStoliki s;
  ASSERT_EQ(s.Refresh(1), 1);
  s.currentHall = 1;
  EXPECT_EQ(s.SaveOperatorTables(), 0) << "operator 0: nothing happens";
  s.operatorNumber = 7;
  EXPECT_EQ(s.SaveOperatorTables(), 1);
  int32_t count = -1;
  // The file is opened directly because IsOperatorTable could not reveal a leftover empty record.
  // Hall 1 has no marked table, so only (2, 7) remains.
  FILE* file = HostOpenRegisterFile(1861, name, d, &count);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(count, 1) << "the empty record is removed, hall 2 stays";
  HostCloseRegisterFiles(1, nullptr, &file, nullptr);
}

TEST_F(Tables, OperatorMarksAreReadAgainOnlyAfterAChange) {
  Store({Table(1, 1), Table(1, 2)});
  CStoliki s;
  ASSERT_EQ(s.Refresh(1), 2);
  // The answer is 1 when the marks were read and 0 when they were still current. The first call
  // answers 1 even though this test has saved no list for operator 7.
  EXPECT_EQ(s.LoadOperatorTables(7), 1);
  EXPECT_EQ(s.LoadOperatorTables(7), 0) << "unchanged list of the same operator";
  EXPECT_EQ(s.LoadOperatorTables(8), 1) << "another operator";
  EXPECT_EQ(s.LoadOperatorTables(8), 0);
  ASSERT_EQ(s.Open(1), 1);  // a real open clears the list time
  s.Close();
  EXPECT_EQ(s.LoadOperatorTables(8), 1);

  // Another station's object writes operator 8's list.
  CStoliki other;
  ASSERT_EQ(other.Refresh(1), 2);
  // Entry 1 is table (1, 2), as the marks read back below confirm.
  other.tables[1].number = 1;
  other.operatorNumber = 8;
  ASSERT_EQ(other.SaveOperatorTables(), 1);
  EXPECT_EQ(s.LoadOperatorTables(8), 1);
  EXPECT_EQ(Marked(s), (std::set<Pair>{{1, 2}}));
  EXPECT_EQ(CStoliki::IsOperatorTable(8, 1, 2), 1);
  EXPECT_EQ(CStoliki::IsOperatorTable(8, 1, 1), 0);
  EXPECT_EQ(CStoliki::IsOperatorTable(9, 1, 2), 0);
}

struct HallCase {
  const char* name;
  int table;
  // A positive value is the hall; 0 answers table 0, -1 a missing table and -2 a number found in
  // more than one hall.
  int expected;
  const char* text;  // UTF-8
};

void PrintTo(const HallCase& c, std::ostream* os) { *os << c.name; }

class HallOfTable : public Tables, public ::testing::WithParamInterface<HallCase> {};

TEST_P(HallOfTable, AnswersAndTexts) {
  const HallCase& c = GetParam();
  Store({Table(1, 1), Table(2, 7), Table(5, 7), Table(3, 9), Table(0, 4)});
  // The caller's buffer: the text is written there and nothing is shown.
  char message[200] = "x";
  EXPECT_EQ(FindHallOfTable(c.table, message, sizeof message), c.expected);
  EXPECT_EQ(HostTestBoxCount(0), 0);
  EXPECT_EQ(std::strlen(message) > 0, *c.text != 0);
  // No buffer: the same text in a warning box.
  EXPECT_EQ(FindHallOfTable(c.table, nullptr, 0), c.expected);
  if (*c.text) {
    ASSERT_EQ(HostTestBoxCount(0), 1);
    EXPECT_STREQ(HostTestBoxText(0, 0), "Ostrzeżenie");
    EXPECT_STREQ(HostTestBoxText(0, 1), c.text);
    EXPECT_STREQ(HostTestBoxText(0, 2), "16385");
  } else {
    EXPECT_EQ(HostTestBoxCount(0), 0);
    EXPECT_STREQ(message, "");
  }
}

// Table 7 is stored in halls 2 and 5, hence -2. Table 4 exists only in a record with hall 0, which
// counts as missing.
INSTANTIATE_TEST_SUITE_P(
    Cases, HallOfTable,
    ::testing::Values(HallCase{"Unique", 9, 3, ""}, HallCase{"Zero", 0, 0, ""},
                      HallCase{"Repeated", 7, -2,
                               "Numer stolika: 7 występuje wielokrotnie.\nNie można ustalić na której sali."},
                      HallCase{"Missing", 12, -1, "Brak stolika o numerze 12"},
                      HallCase{"OnlyInAnEmptyRecord", 4, -1, "Brak stolika o numerze 4"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Tables, FindHallOfTableCutsTheTextToTheCallersBuffer) {
  Store({Table(1, 1)});
  char small[8];
  // Filling the buffer with x makes a missing terminator visible: 8 bytes hold 7 characters and
  // the final zero.
  std::memset(small, 'x', sizeof small);
  EXPECT_EQ(FindHallOfTable(12, small, sizeof small), -1);
  EXPECT_EQ(std::strlen(small), 7u);
  EXPECT_EQ(std::string(small), "Brak st");
}

}  // namespace
