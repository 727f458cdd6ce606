// The period of the periodic reports: its settings text (empty texts,
// garbled and short values), the group filter, the bills it takes and the
// period dialogs.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "hostapi/host_slots.h"
#include "module/core/settings_store.h"
#include "module/inc/text_field.h"
#include "module/reports/closed_extract.h"
#include "module/reports/report_range.h"
#include "module/reports/tests/reports_fixture.h"

namespace mesora {
namespace {

using test::ReportsFolder;

// Arguments come in another order than the formatted text: here each date is followed by its time,
// while the text runs kind, both dates, both shift numbers, both times, options. The numbers are
// narrowed to 16 bits, so a caller has to pass values that fit.
ReportRangeRecord Range(int kind, const char* dateFrom, const char* timeFrom, const char* dateTo, const char* timeTo,
                        int shiftFrom, int shiftTo, int options) {
  // Starts from zeros because Same compares whole records byte by byte: bytes left over in a field
  // or between fields would make two equal periods differ.
  ReportRangeRecord r{};
  r.kind = static_cast<int16_t>(kind);
  PutText(r.dateFrom, dateFrom);
  PutText(r.dateTo, dateTo);
  PutText(r.timeFrom, timeFrom);
  PutText(r.timeTo, timeTo);
  r.shiftFrom = static_cast<int16_t>(shiftFrom);
  r.shiftTo = static_cast<int16_t>(shiftTo);
  r.options = static_cast<int16_t>(options);
  return r;
}

// Stricter than comparing the formatted texts: bytes behind the end of a short text count too, so
// a record passes only if it was also cleared there.
bool Same(const ReportRangeRecord& a, const ReportRangeRecord& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

std::string Show(const ReportRangeRecord& r) { return FormatReportRange(r); }

// A bad field costs only itself: it becomes empty or zero, is counted, and the fields after it are
// still read at their own places.
TEST(ReportRangeText, ParsesEveryFieldOrFallsBackPerField) {
  struct Case {
    const char* text;
    // The parser's return value. An empty date or time is not counted, a missing field is:
    // "1,,,10,12" has five of the eight fields, so both times and the options are missing and the
    // count is 3. A surplus field adds one.
    int wrong;
    const char* expected;  // as formatted again
  };
  // Formatting the result again checks the whole record in one text. In "1,,,-3,40000,,,3" both
  // shift numbers are refused for different reasons: -3 fits 16 bits but is negative, 40000 is
  // above 32767. A time given as 08:00 is kept as typed, without seconds added.
  const Case cases[] = {
      {"1,26.01.01,26.01.31,10,12,08:00:00,23:59:59,3", 0, "1,26.01.01,26.01.31,10,12,08:00:00,23:59:59,3"},
      {"0,,,0,0,,,3", 0, "0,,,0,0,,,3"},                                      // empty texts read back
      {"0,26.02.01,,0,0,,,2", 0, "0,26.02.01,,0,0,,,2"},                      // a date from only
      {"0,26.02.01,26.02.28,0,0,08:00,,1", 0, "0,26.02.01,26.02.28,0,0,08:00,,1"},  // HH:MM
      {"5,26.01.01,26.01.31,1,2,,,3", 1, "0,26.01.01,26.01.31,1,2,,,3"},      // kind 5
      {"0,26.13.01,26.01.31,0,0,,,3", 1, "0,,26.01.31,0,0,,,3"},              // month 13
      {"0,2026.01.01,,0,0,,,3", 1, "0,,,0,0,,,3"},                            // 10 characters
      {"0,,,0,0,25:00:00,12:3,3", 2, "0,,,0,0,,,3"},                          // times that are none
      {"1,,,-3,40000,,,3", 2, "1,,,0,0,,,3"},                                 // shift numbers out of range
      {"1,,,10,12", 3, "1,,,10,12,,,0"},                                      // short: the rest zero
      {"garbage", 8, "0,,,0,0,,,0"},
      {"", 8, "0,,,0,0,,,0"},
      {"0,,,0,0,,,3,9", 1, "0,,,0,0,,,3"},                                    // one field too many
      {"0,,,0,0,,,1e400", 1, "0,,,0,0,,,0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ReportRangeRecord r;
    // Filled with a non-zero pattern so that a field the parser forgets to set shows up in the
    // formatted text instead of passing as an empty one.
    std::memset(&r, 0x55, sizeof r);
    EXPECT_EQ(ParseReportRange(c.text, r), c.wrong);
    EXPECT_EQ(Show(r), c.expected);
  }
}

TEST_F(ReportsFolder, PeriodSettingWithEmptyTextsReadsBackWhole) {
  ReportRangeRecord r;
  // With no period stored the read returns false and still has to clear the record, so a caller
  // can go on with an empty period.
  EXPECT_FALSE(ReadReportRange(kPeriodicShiftKey, r));
  EXPECT_TRUE(Same(r, ReportRangeRecord{}));
  // A period by numbers has no dates or times: the settings text holds
  // empty fields, and the numbers and options after them still read back.
  const ReportRangeRecord stored = Range(1, "", "", "", "", 10, 12, 0x1 | 0x8 | 0x800);
  // Formatted, this record is "1,,,10,12,,,2057", the options being 1 + 8 + 2048. The runs of
  // commas are what a reader that skips empty fields would get wrong, moving 10 and 12 into the
  // dates.
  ASSERT_EQ(StoreReportRange(kPeriodicShiftKey, stored), 0);
  EXPECT_TRUE(ReadReportRange(kPeriodicShiftKey, r));
  EXPECT_TRUE(Same(r, stored)) << Show(r);
  // A garbled value written by hand loses only its bad field.
  ASSERT_EQ(IniFileCall(2, "Gastro", kPeriodicShiftKey, "%s", "0,26.01.01,xx,0,0,10:00:00,,3"), 0);
  // True means that a value was found, not that every field of it was good: here the end date "xx"
  // is dropped and the result is still true.
  EXPECT_TRUE(ReadReportRange(kPeriodicShiftKey, r));
  EXPECT_EQ(Show(r), "0,26.01.01,,0,0,10:00:00,,3");
}

TEST_F(ReportsFolder, PeriodAndGroupsStoredAgainUnchangedLeaveTheSettingsFileUnwritten) {
  // Each write replaces the settings file by a new one: a store of the
  // texts the file already holds leaves it as it is; a changed one is
  // written and reads back.
  const ReportRangeRecord stored = Range(0, "26.01.01", "", "26.12.31", "", 0, 0, 3);
  uint8_t flags[kReportGroupCount];
  // Every third group is out, beginning with group 0, so the stored text has both characters and
  // setting flags[0] to 1 further down is a real change.
  for (int g = 0; g < kReportGroupCount; ++g) flags[g] = g % 3 != 0;
  ASSERT_EQ(StoreReportRange(kExtractRangeKey, stored), 0);
  ASSERT_EQ(StoreGroupFilter(kExtractGroupsKey, flags), 0);
  const std::string ini = (folder_ / "Lodrik.INI").string();
  struct stat before {};
  ASSERT_EQ(::stat(ini.c_str(), &before), 0);
  ASSERT_EQ(StoreReportRange(kExtractRangeKey, stored), 0);
  ASSERT_EQ(StoreGroupFilter(kExtractGroupsKey, flags), 0);
  struct stat after {};
  ASSERT_EQ(::stat(ini.c_str(), &after), 0);
  // The inode number gives away a file replaced by a new one, the modification time one written in
  // place; both have to stay the same for the file to count as unwritten.
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  // The counterpart of the check above: a store that never wrote anything would pass that one, so
  // one changed field and one changed group must reach the file.
  ReportRangeRecord changed = stored;
  PutText(changed.dateTo, "26.06.30");
  flags[0] = 1;
  ASSERT_EQ(StoreReportRange(kExtractRangeKey, changed), 0);
  ASSERT_EQ(StoreGroupFilter(kExtractGroupsKey, flags), 0);
  ReportRangeRecord r;
  ASSERT_TRUE(ReadReportRange(kExtractRangeKey, r));
  EXPECT_TRUE(Same(r, changed)) << Show(r);
  uint8_t again[kReportGroupCount];
  ASSERT_TRUE(ReadGroupFilter(kExtractGroupsKey, again));
  EXPECT_EQ(std::memcmp(again, flags, sizeof flags), 0);
}

TEST_F(ReportsFolder, GroupFilterShortGarbledAndMissing) {
  uint8_t flags[kReportGroupCount];
  // None stored: every group taken.
  EXPECT_FALSE(ReadGroupFilter(kPeriodicShiftGroupsKey, flags));
  // ASSERT stops at the first wrong group, which the message names, instead of reporting up to 450
  // failures.
  for (int g = 0; g < kReportGroupCount; ++g) ASSERT_EQ(flags[g], 1) << g;
  // Ten characters: they decide their groups, the others stay taken; any
  // character but '0' takes its group.
  ASSERT_EQ(IniFileCall(2, "Gastro", kPeriodicShiftGroupsKey, "%s", "10x0000000"), 0);
  EXPECT_TRUE(ReadGroupFilter(kPeriodicShiftGroupsKey, flags));
  EXPECT_EQ(flags[0], 1);
  EXPECT_EQ(flags[1], 0);
  EXPECT_EQ(flags[2], 1);
  EXPECT_EQ(flags[9], 0);
  EXPECT_EQ(flags[10], 1);
  EXPECT_EQ(flags[449], 1);
  // Stored whole: 450 characters that read back the same.
  flags[449] = 0;
  ASSERT_EQ(StoreGroupFilter(kPeriodicShiftGroupsKey, flags), 0);
  // Room for the 450 characters and the terminator, with a few bytes to spare.
  char text[460] = {};
  // The star in the format takes the buffer's size from the arguments, before the buffer itself.
  // It has to be an int there, hence the cast from size_t.
  ASSERT_EQ(IniFileCall(1, "Gastro", kPeriodicShiftGroupsKey, "%*s", static_cast<int>(sizeof text), text), 0);
  EXPECT_EQ(std::strlen(text), 450u);
  // Groups 0 to 10. The 'x' read for group 2 comes back as '1', since the flags are stored and not
  // the characters they came from; group 10, which the short text did not reach, is '1' as well.
  EXPECT_EQ(std::string(text, 11), "10100000001");
  EXPECT_EQ(text[449], '0');
  uint8_t again[kReportGroupCount];
  ReadGroupFilter(kPeriodicShiftGroupsKey, again);
  EXPECT_EQ(std::memcmp(flags, again, sizeof flags), 0);
  // Groups outside 0..449 are never taken.
  EXPECT_FALSE(GroupTaken(flags, -1));
  // 450 is the first index past the array, so the bounds have to be tested before the flag is
  // read.
  EXPECT_FALSE(GroupTaken(flags, 450));
  EXPECT_TRUE(GroupTaken(flags, 0));
  EXPECT_FALSE(GroupTaken(flags, 1));
}

// A closed bill with only the fields the period check is tested on. Ident 0 stands for a cash
// record without an order, and a bill not yet reported is given shift number 0.
ClosedBillRecord Bill(int ident, const char* date, const char* time, int reportNo, bool reported) {
  ClosedBillRecord b{};
  b.IdentDok = ident;
  PutText(b.DataZamkniecia, date);
  PutText(b.GodzZamkniecia, time);
  b.NrRaportuZmiany = static_cast<int16_t>(reportNo);
  // Bit 0x02 tells a bill already taken into a shift report from one of the current shift; the
  // tests set it apart from the report number.
  b.FlagiRaportu = reported ? 0x02 : 0;
  return b;
}

// The options are passed beside the range, whose own are 0 here: 0x1 takes reported bills, 0x2
// those of the current shift, 0x3 both.
TEST_F(ReportsFolder, ClosedBillInRangeTakesTheChosenShiftsAndWindow) {
  const ReportRangeRecord shifts10to12 = Range(1, "", "", "", "", 10, 12, 0);
  const ReportRangeRecord shifts0to12 = Range(1, "", "", "", "", 0, 12, 0);
  const ReportRangeRecord january = Range(0, "26.01.01", "", "26.01.31", "", 0, 0, 0);
  const ReportRangeRecord evening = Range(0, "26.01.10", "18:00:00", "26.01.10", "22:00:00", 0, 0, 0);
  struct Case {
    const char* what;
    ClosedBillRecord bill;
    const ReportRangeRecord* range;
    int options;
    bool taken;
  };
  // By numbers, a current shift's bill counts as shift 0, so 10-12 leaves it out and 0-12 takes
  // it. By dates the shift numbers play no part: the evening's bills of shift 3 are taken although
  // the range holds 0 to 0. Both ends belong to the period, and an empty end time reaches
  // 23:59:59.
  const Case cases[] = {
      {"reported in shift 11", Bill(1, "26.01.05", "10:00:00", 11, true), &shifts10to12, 0x1, true},
      {"reported in shift 10 (bound)", Bill(1, "26.01.05", "10:00:00", 10, true), &shifts10to12, 0x1, true},
      {"reported in shift 13", Bill(1, "26.01.05", "10:00:00", 13, true), &shifts10to12, 0x1, false},
      {"reported, only the current shift wanted", Bill(1, "26.01.05", "10:00:00", 11, true), &shifts10to12, 0x2, false},
      {"current shift, range 10-12", Bill(1, "26.01.05", "10:00:00", 0, false), &shifts10to12, 0x2, false},
      {"current shift, range 0-12", Bill(1, "26.01.05", "10:00:00", 0, false), &shifts0to12, 0x2, true},
      {"current shift, closed wanted", Bill(1, "26.01.05", "10:00:00", 0, false), &shifts0to12, 0x1, false},
      {"neither shift bit", Bill(1, "26.01.05", "10:00:00", 11, true), &shifts10to12, 0, false},
      {"a cash record (no order)", Bill(0, "26.01.05", "10:00:00", 11, true), &shifts10to12, 0x3, false},
      {"the month's last second, time to empty", Bill(1, "26.01.31", "23:59:59", 0, false), &january, 0x3, true},
      {"the month's first second", Bill(1, "26.01.01", "00:00:00", 0, false), &january, 0x3, true},
      {"the next month", Bill(1, "26.02.01", "00:00:00", 0, false), &january, 0x3, false},
      {"the day before", Bill(1, "25.12.31", "23:59:59", 0, false), &january, 0x3, false},
      {"within the evening", Bill(1, "26.01.10", "21:59:59", 3, true), &evening, 0x3, true},
      {"evening's end", Bill(1, "26.01.10", "22:00:00", 3, true), &evening, 0x3, true},
      {"after the evening", Bill(1, "26.01.10", "22:00:01", 3, true), &evening, 0x3, false},
      {"a bill date that is none", Bill(1, "xx", "10:00:00", 3, true), &january, 0x3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The null pointer means that no covered period is collected; only the answer matters here.
    EXPECT_EQ(ClosedBillInRange(c.bill, *c.range, nullptr, static_cast<int16_t>(c.options)), c.taken);
  }
}

TEST_F(ReportsFolder, CoveredPeriodIsTheBillsNotTheTypedOne) {
  const ReportRangeRecord year = Range(0, "26.01.01", "", "26.12.31", "", 0, 0, 0);
  ReportRangeRecord covered{};
  // Not in register order of time: the covered period still runs from the
  // earliest to the latest bill.
  const ClosedBillRecord bills[] = {
      Bill(1, "26.03.05", "12:00:00", 7, true), Bill(2, "26.02.10", "09:15:00", 5, true),
      Bill(3, "26.03.05", "18:30:00", 9, true), Bill(4, "26.02.10", "09:14:59", 6, true),
      Bill(5, "27.01.01", "00:00:00", 99, true),  // outside: changes nothing
  };
  // The covered record is carried from call to call and widened by each bill taken, so it has to
  // start empty.
  for (const ClosedBillRecord& b : bills) ClosedBillInRange(b, year, &covered, 0x1);
  EXPECT_STREQ(covered.dateFrom, "26.02.10");
  // Bill 4 is one second earlier than bill 2 on the same day, so the time has to be compared once
  // the dates are equal.
  EXPECT_STREQ(covered.timeFrom, "09:14:59");
  EXPECT_STREQ(covered.dateTo, "26.03.05");
  EXPECT_STREQ(covered.timeTo, "18:30:00");
  // The shift bounds are widened on their own, not copied from the earliest bill: that is bill 4
  // of shift 6, yet the lower bound is bill 2's 5. The unary plus hands the macro an int copy
  // instead of a reference to the record's field.
  EXPECT_EQ(+covered.shiftFrom, 5);
  EXPECT_EQ(+covered.shiftTo, 9);
}

class PeriodDialog : public ReportsFolder {
 protected:
  ReportRangeRecord Last() {
    ReportRangeRecord r{};
    HostTestDialogRecord(&r, sizeof r);
    return r;
  }
};

TEST_F(PeriodDialog, SwitchingTheKindClearsTheOtherFields) {
  // Filled on both sides, dates as well as shifts 4 and 5, so that the clearing shows in whichever
  // half the kind does not use.
  ReportRangeRecord r = Range(0, "26.01.01", "08:00:00", "26.01.31", "", 4, 5, 0x3);
  // F5 keeps the categories marked (category 1): a set of none is refused.
  std::vector<uint8_t> marks(8192, 0);
  // One bit for each category, lowest first: bit 1 of byte 0 is category 1.
  marks[0] = 0x2;
  ASSERT_EQ(HostWriteMarkSet(506, marks.data()), 0);
  // At the start the shift numbers of a period by dates are cleared and
  // disabled; by numbers the dates and times are, and back again.
  ASSERT_EQ(HostTestSetDialogScript("expect-text 0x4016 \"26.01.01\"\n"
                                    "expect-value 0x4108 0\n"
                                    "expect-state 0x4108 2 1\nexpect-state 0x4016 2 0\n"
                                    "expect-state 0x4117 0x800 1\n"
                                    "choose 17167 1\n"
                                    "expect-text 0x4016 \"\"\nexpect-text 0x4105 \"\"\n"
                                    "expect-state 0x4016 2 1\nexpect-state 0x4107 2 1\nexpect-state 0x4109 2 0\n"
                                    "set 0x4108 \"10\"\nset 0x4109 \"12\"\n"
                                    "click 0x4113\n"
                                    "key F4\nkey F5\nclick 20482\n"
                                    "key F12\n"),
            0);
  EXPECT_EQ(RunPeriodicShiftRangeDialog(&r), dialogs::kOk);
  EXPECT_STREQ(HostTestDialogFailures(1), "");
  // The dates are gone and 10 and 12 are the typed numbers. The options went from 3 to 11, so the
  // script added 0x8.
  EXPECT_EQ(Show(r), "1,,,10,12,,,11");
  // Runs on the record the first dialog left, which is by numbers 10 to 12; choosing dates now has
  // to clear these numbers.
  ASSERT_EQ(HostTestSetDialogScript("choose 17167 0\nexpect-value 0x4108 0\nexpect-state 0x4016 2 0\n"
                                    "set 0x4016 \"26.02.01\"\nkey F12\n"),
            0);
  EXPECT_EQ(RunPeriodicShiftRangeDialog(&r), dialogs::kOk);
  EXPECT_STREQ(HostTestDialogFailures(1), "");
  EXPECT_EQ(Show(r), "0,26.02.01,,0,0,,,11");
}

TEST_F(PeriodDialog, WrongTextsKeepTheDialogOpen) {
  // Shared by all the cases: each one ends in a cancel that must leave it alone, so the next
  // starts from the same record.
  ReportRangeRecord r = Range(0, "", "", "", "", 0, 0, 0x2);
  struct Case {
    const char* set;
    const char* message;
  };
  // The first date has the right form but is no calendar day, and 24:00:00 is one second past the
  // last valid time. The last case needs the kind by numbers chosen first, as the shift fields are
  // disabled for dates.
  const Case cases[] = {
      {"set 0x4016 \"26.02.30\"", "Niepoprawna data początkowa (RR.MM.DD)"},
      {"set 0x4017 \"jutro\"", "Niepoprawna data końcowa (RR.MM.DD)"},
      {"set 0x4105 \"24:00:00\"", "Niepoprawna godzina początkowa (GG:MM:SS)"},
      {"set 0x4107 \"-1:00\"", "Niepoprawna godzina końcowa (GG:MM:SS)"},
      {"choose 17167 1\nset 0x4108 \"12\"\nset 0x4109 \"10\"", "Numer początkowy zmiany jest większy od końcowego"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set);
    HostTestClearBoxes(0);
    // OK is refused (the dialog stays), Esc then leaves the record as it was.
    ASSERT_EQ(HostTestSetDialogScript((std::string(c.set) + "\nkey F12\nkey Esc\n").c_str()), 0);
    // The cancel result also proves the refusal: had F12 been accepted, the dialog would have
    // ended with OK before Esc was reached.
    EXPECT_EQ(RunPeriodicShiftRangeDialog(&r), dialogs::kCancel);
    EXPECT_STREQ(HostTestDialogFailures(1), "");
    EXPECT_EQ(Boxes(), std::string(c.message) + "\n");
    EXPECT_EQ(Show(r), "0,,,0,0,,,2");
  }
}

TEST_F(PeriodDialog, WaiterDialogAndTheThirdSlot) {
  ReportRangeRecord waiter = Range(1, "", "", "", "", 1, 3, 0);
  ASSERT_EQ(HostTestSetDialogScript("expect-value 0x4109 3\nclick 0x4110\nclick 0x4116\nkey F12\n"), 0);
  EXPECT_EQ(RunPeriodicWaiterRangeDialog(&waiter), dialogs::kOk);
  EXPECT_STREQ(HostTestDialogFailures(1), "");
  // The two clicks set 0x1 and 0x40 between them, 65 in all, starting from options of 0.
  EXPECT_EQ(Show(waiter), "1,,,1,3,,,65");
  // Slot 3 serves its own record with the same handling.
  ReportRangeRecord slot1 = Range(0, "26.01.01", "", "", "", 0, 0, 0);
  // The two records differ in their date, so the script's first line shows which of them the
  // dialog works on.
  ReportRangeRecord slot3 = Range(0, "26.03.01", "", "", "", 0, 0, 0);
  CRaportZmianyOkresowyDialog dialog;
  dialog.range = &slot1;
  dialog.extractRange = &slot3;
  ASSERT_EQ(HostTestSetDialogScript("expect-text 0x4016 \"26.03.01\"\nchoose 17167 1\nkey F12\n"), 0);
  // The 3 picks the slot. The thunk is made for this dialog object and is used while the dialog
  // runs, so it is released only after HostRunDialog has returned.
  HostThunk* thunk = HostMakeThunk(&dialog, 3);
  EXPECT_EQ(HostRunDialog(&dialog, 31861, &slot3, &thunk, 1), dialogs::kOk);
  HostReleaseThunk(thunk);
  EXPECT_STREQ(HostTestDialogFailures(1), "");
  // Switching to numbers cleared the date, and OK accepts 0 to 0 since the lower number is not
  // above the upper one.
  EXPECT_EQ(Show(slot3), "1,,,0,0,,,0");
  // Slot 1's record keeps its date although the same dialog object points at it: the handling must
  // follow the slot and not a fixed member.
  EXPECT_EQ(Show(slot1), "0,26.01.01,,0,0,,,0");
}

}  // namespace
}  // namespace mesora
