// The call sink and the day's call log: repeats, "Ring", the log's lines
// as written and as read back (also when the file is damaged), the newest
// call and the call list of the delivery form.
#include <gtest/gtest.h>

#include <string>

#include "hostapi/mazovia.h"
#include "module/callerid/config_dialog.h"
#include "module/callerid/tests/callerid_fixture.h"

namespace mesora::test {
namespace {

class CallLog : public CallerIdTest {};

TEST_F(CallLog, RepeatsWithinNineteenSecondsAreLoggedOnce) {
  struct Step {
    const char* number;
    const char* time;
    bool logged;
    const char* date = "2026.12.19";
  };
  // A "Ring" is never logged, and the next call is compared with it, not
  // with the call before it; only the time fields are compared.
  const Step steps[] = {
      {"221234567", "10:00:00", true},  {"221234567", "10:00:10", false}, {"221234567", "10:00:35", true},
      {"Ring", "10:00:36", false},      {"221234567", "10:00:37", true},  {"600100200", "10:00:38", true},
      {"221234567", "10:00:40", true},  {"221234567", "10:00:45", false, "2026.12.20"},
  };
  size_t expected = 0;
  for (const Step& s : steps) {
    CallRecord call = Call(s.number, s.time, "Jan");
    PutText(call.date, s.date);
    HandleIncomingCall(&call);
    expected += s.logged ? 1 : 0;
    EXPECT_EQ(LogLines().size(), expected) << s.number << " " << s.time;
    const CallRecord last = LastCallRecord();
    EXPECT_EQ(std::memcmp(&call, &last, sizeof call), 0);
  }
}

TEST_F(CallLog, ALineIsTheFiveFieldsEachEndedByATabAndNeverSplits) {
  CallRecord call = Call("221234567", "10:30:00", "Jan\tKowalski\r\nul. Długa", "0221");
  HandleIncomingCall(&call);
  ASSERT_EQ(LogLines().size(), 1u);
  EXPECT_EQ(LogLines()[0], "2026.12.19\t10:30:00\t221234567\t0221\tJan Kowalski  ul. Długa\t");
  CKonfiguracjaCallerID dialog;
  ASSERT_EQ(dialog.LoadCallLog(), 1);
  ASSERT_EQ(dialog.log.entries.size(), 1u);
  EXPECT_STREQ(dialog.log.entries[0].text, "Jan Kowalski  ul. Długa");
  EXPECT_STREQ(dialog.log.entries[0].extra, "0221");
}

TEST_F(CallLog, DamagedLogsLoadWhatTheyHold) {
  // A line without tabs, a line of 300 characters and a cut last line.
  WriteLog("2026.12.19\t08:00:00\t111\t\tA\t\n"
           "bez tabulatorow\n" +
           std::string(300, 'x') + "\n"
           "2026.12.19\t08:01:00\t222\t\tB\t\r\n"
           "2026.12.19\t08:02");
  CKonfiguracjaCallerID dialog;
  ASSERT_EQ(dialog.LoadCallLog(), 1);
  ASSERT_EQ(dialog.log.entries.size(), 3u);
  EXPECT_STREQ(dialog.log.entries[0].number, "111");
  EXPECT_STREQ(dialog.log.entries[1].number, "222");
  EXPECT_STREQ(dialog.log.entries[1].text, "B");
  EXPECT_STREQ(dialog.log.entries[2].time, "08:02");
  EXPECT_STREQ(dialog.log.entries[2].number, "");
  CallRecord last{};
  ASSERT_EQ(LastLoggedCall(&last), 1);
  EXPECT_STREQ(last.time, "08:02");
}

TEST_F(CallLog, AThousandAndOneLinesLoadWhole) {
  std::string text;
  for (int i = 0; i < 1001; ++i) text += "2026.12.19\t09:00:00\t" + std::to_string(500000000 + i) + "\t\t\t\n";
  WriteLog(text);
  CKonfiguracjaCallerID dialog;
  ASSERT_EQ(dialog.LoadCallLog(), 1);
  ASSERT_EQ(dialog.log.entries.size(), 1001u);
  EXPECT_STREQ(dialog.log.entries[1000].number, "500001000");
  // The newest call is the first row.
  EXPECT_EQ(dialog.HandleEvent23(-1), 1001);
  EXPECT_STREQ(reinterpret_cast<const char*>(dialog.HandleEvent23(0)), "1\r09:00:00\r500001000\r\r\r");
  EXPECT_STREQ(reinterpret_cast<const char*>(dialog.HandleEvent22(1000)), "1001\r2026.12.19\r09:00:00\r500000000\r\r\r");
}

TEST_F(CallLog, NoLogNoCall) {
  CallRecord out = Call("keep", "00:00:00");
  EXPECT_EQ(LastLoggedCall(&out), 0);
  EXPECT_STREQ(out.number, "keep");
  WriteLog("");
  EXPECT_EQ(LastLoggedCall(&out), 0);
  CKonfiguracjaCallerID dialog;
  EXPECT_EQ(dialog.LoadCallLog(), 1);
  EXPECT_EQ(dialog.HandleEvent23(-1), 0);
}

TEST_F(CallLog, TheCallListGivesTheChosenNumber) {
  for (const char* n : {"111", "222", "333"}) {
    CallRecord call = Call(n, n[0] == '1' ? "08:00:00" : n[0] == '2' ? "08:10:00" : "08:20:00");
    HandleIncomingCall(&call);
  }
  // Row 1 is the second newest call.
  ASSERT_EQ(HostTestSetDialogScript("choose 16385 1\nkey F12\n"), 0);
  char number[40] = "x";
  EXPECT_EQ(PickCallFromLog(number), 20481);
  EXPECT_STREQ(number, "222");
  EXPECT_STREQ(HostTestDialogFailures(1), "");
  ASSERT_EQ(HostTestSetDialogScript("choose 16385 0\nkey Esc\n"), 0);
  EXPECT_EQ(PickCallFromLog(number), 20482);
  EXPECT_STREQ(number, "222");
}

TEST_F(CallLog, TheReloadMarkSkipsOneRowRequest) {
  WriteLog("2026.12.19\t08:00:00\t111\t\t\t\n");
  CKonfiguracjaCallerID dialog;
  dialog.LoadCallLog();
  dialog.log.reloaded = 1;
  EXPECT_EQ(dialog.HandleEvent23(-1), 1);
  EXPECT_EQ(dialog.HandleEvent23(0), 0);
  EXPECT_NE(dialog.HandleEvent23(0), 0);
}

TEST_F(CallLog, KeepsItsLastCallsAndOnlyTheirPrintableCharacters) {
  Ini("CallLogCalls", "3");
  CallerIdStateRecord().options = LoadCallerIdExtraOptions();
  ASSERT_EQ(CallerIdStateRecord().options.callLogCalls, 3);
  // A day's log of ten calls the sink has not written yet.
  std::string old;
  for (int i = 0; i < 10; ++i) old += "2026.12.19\t09:00:0" + std::to_string(i) + "\t50" + std::to_string(i) + "\t\t\t\r\n";
  WriteLog(old);
  struct Step {
    const char* number;
    const char* text;
    std::string logged;  // the line after date and time, as the file holds it
  };
  const Step steps[] = {
      {"600100200", "Anna", "600100200\t\tAnna\t"},
      {"12\x1b[2J3\x07", "Jan\xff\x7f\x01 Kowalski", "12[2J3\t\tJan Kowalski\t"},
      {"700", "\x1b]0;x\x07", "700\t\t]0;x\t"},
      {"800", "Zażółć"_mz, std::string("800\t\t") + "Zażółć"_mz + "\t"},
  };
  int minute = 10;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.number);
    CallRecord call = Call(step.number, ("10:" + std::to_string(minute++) + ":00").c_str(), step.text);
    HandleIncomingCall(&call);
    const std::vector<std::string> lines = LogLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines.back().substr(20), step.logged);
  }
  EXPECT_EQ(LogLines()[0].substr(20), "12[2J3\t\tJan Kowalski\t");
  CKonfiguracjaCallerID dialog;
  ASSERT_EQ(dialog.LoadCallLog(), 1);
  EXPECT_EQ(dialog.log.entries.size(), 3u);
}

}  // namespace
}  // namespace mesora::test
