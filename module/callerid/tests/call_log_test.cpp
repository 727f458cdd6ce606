// The call sink and the day's call log: repeats, "Ring", the log's lines
// as written and as read back (also when the file is damaged), the newest
// call and the call list of the delivery form.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/callerid/config_dialog.h"
#include "module/callerid/tests/callerid_fixture.h"

namespace mesora::test {
namespace {

class CallLog : public CallerIdTest {};

// A literal's bytes, zero bytes inside it included (not its terminator).
template <size_t N>
std::string Bytes(const char (&text)[N]) {
  return std::string(text, N - 1);
}

// The calls the host's line reader and field splitter make of a log file:
// what the load must give, call for call.
std::vector<CallRecord> HostReadersCalls(const std::string& path) {
  std::vector<CallRecord> calls;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return calls;
  char line[256];
  bool skipping = false;
  for (int length; (length = HostReadLine(file, line, sizeof line)) >= 0;) {
    if (length >= 255 || skipping) {
      skipping = length >= 255;
      continue;
    }
    if (!std::strchr(line, '\t')) continue;
    CallRecord e{};
    HostGetDelimitedField(line, 0, "\t", e.date, sizeof e.date);
    HostGetDelimitedField(line, 1, "\t", e.time, sizeof e.time);
    HostGetDelimitedField(line, 2, "\t", e.number, sizeof e.number);
    HostGetDelimitedField(line, 3, "\t", e.extra, sizeof e.extra);
    HostGetDelimitedField(line, 4, "\t", e.text, sizeof e.text);
    calls.push_back(e);
  }
  std::fclose(file);
  return calls;
}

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

TEST_F(CallLog, ALongLogLoadsEachLineAsTheHostsLineReaderCutsIt) {
  // Lines of every length around the 255 characters of a line, with a
  // carriage return, a zero byte, a field over its width or too few
  // fields, over more than one read block (lines cross the blocks'
  // edges); each call is what the host's line reader and field splitter
  // make of the same file.
  const std::string kinds[] = {
      "2026.12.19\t09:00:00\t600000000\t0221\tKlient\t",
      "2026.12.19\t09:00:01\t600000001\t\t" + std::string(120, 'o') + "\t",
      "2026.12.19\t09:00:02\t" + std::string(60, '5') + "\tx\ty\tz\tza piatym",
      Bytes("2026.12.19\t09:00:03\t60\0\t0000\tzero\t"),
      Bytes("\0\t09:00:04\t600000004\t\t\t"),
      "\t",
      "bez tabulatorow",
      "",
      "2026.12.19\t09:00:05\t600000005\t\t" + std::string(221, 'a'),
      "2026.12.19\t09:00:06\t600000006\t\t" + std::string(222, 'a'),
      "2026.12.19\t09:00:07\t600000007\t\t" + std::string(223, 'a'),
      "2026.12.19\t09:00:08\t600000008\t\t" + std::string(221, 'a') + "\r",
      "2026.12.19\t09:00:09\t600000009\t\t" + std::string(600, 'b'),
  };
  std::string text;
  for (int i = 0; text.size() < 300000; ++i) text += kinds[i % std::size(kinds)] + (i % 3 ? "\n" : "\r\n");
  text += "2026.12.19\t09:59:59\t699999999";  // the last line without its end
  WriteLog(text);

  const std::vector<CallRecord> expected = HostReadersCalls(LogPath().string());
  ASSERT_GT(expected.size(), 1000u);

  CKonfiguracjaCallerID dialog;
  ASSERT_EQ(dialog.LoadCallLog(), 1);
  ASSERT_EQ(dialog.log.entries.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i)
    ASSERT_EQ(std::memcmp(&dialog.log.entries[i], &expected[i], sizeof(CallRecord)), 0) << "call " << i;
  EXPECT_STREQ(dialog.log.entries.back().number, "699999999");
  // The list's first row is the newest call.
  EXPECT_STREQ(reinterpret_cast<const char*>(dialog.HandleEvent23(0)), "1\r09:59:59\r699999999\r\r\r");
}

TEST_F(CallLog, LinesOfEveryShapeLoadAsTheHostsLineReaderCutsThem) {
  // Lines built at random of a few bytes that matter (tabs, carriage
  // returns, zero bytes, line feeds) among text, of every length from
  // none to past a piece (many around the bytes read at once, with few
  // tabs), their ends falling anywhere in the read blocks;
  // files ending on a block's edge, just before or after it, or in the
  // middle of a line.
  struct Case {
    unsigned seed;
    size_t size;
    bool lastLineEnded;
  };
  const Case cases[] = {
      {1, 40, true},      {2, 63, false},     {3, 1000, true},     {4, 65536, true},   {5, 65535, false},
      {6, 65537, true},   {7, 65536 + 255, false}, {8, 65536 + 256, true}, {9, 200000, true}, {10, 300001, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("seed " + std::to_string(c.seed) + ", " + std::to_string(c.size) + " bytes");
    std::mt19937 random(c.seed);
    const auto below = [&](unsigned n) { return static_cast<unsigned>(random() % n); };
    std::string text;
    while (text.size() < c.size) {
      // Mostly calls of five fields of every width around the record's,
      // sometimes a line of any bytes at all.
      std::string line;
      const unsigned kind = below(5);
      if (kind == 0) {
        // Around the lengths read at once (a few tabs anywhere in it).
        line.assign(44 + below(32), 'x');
        for (unsigned tabs = below(7); tabs > 0; --tabs) line[below(static_cast<unsigned>(line.size()))] = '\t';
      } else if (kind != 1) {
        const size_t widths[] = {10, 8, 39, 39, 99};
        const int fields = 1 + static_cast<int>(below(7));
        for (int f = 0; f < fields; ++f) {
          const size_t width = widths[std::min(f, 4)];
          const size_t length = below(3) == 0 ? width - 1 + below(3) : below(static_cast<unsigned>(width + 2));
          for (size_t i = 0; i < length; ++i) line.push_back(static_cast<char>('0' + below(10)));
          if (f + 1 < fields || below(2)) line.push_back('\t');
        }
      } else {
        static const char kBytes[] = {'\t', '\r', '\0', 'a', 'b', ' ', '7', '\x9f'};
        const size_t length = below(4) == 0 ? 250 + below(12) : below(300);
        for (size_t i = 0; i < length; ++i) line.push_back(kBytes[below(sizeof kBytes)]);
      }
      if (below(5) == 0) line.insert(below(static_cast<unsigned>(line.size() + 1)), 1, below(2) ? '\r' : '\0');
      text += line + (below(3) == 0 ? "\r\n" : "\n");
    }
    text.resize(c.size);
    if (c.lastLineEnded) text.back() = '\n';
    WriteLog(text);

    const std::vector<CallRecord> expected = HostReadersCalls(LogPath().string());
    CKonfiguracjaCallerID dialog;
    ASSERT_EQ(dialog.LoadCallLog(), 1);
    ASSERT_EQ(dialog.log.entries.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
      ASSERT_EQ(std::memcmp(&dialog.log.entries[i], &expected[i], sizeof(CallRecord)), 0) << "call " << i;
  }
}

TEST_F(CallLog, FieldsAndLinesEndingAtTheEdgesOfTheBytesReadAtOnceLoadWhole) {
  // The load reads a line 16 bytes at a time, up to its first 64, and puts
  // a field 16 bytes at a time: fields and lines that end just before, on
  // or just after those edges, with a carriage return before the line end
  // on either side of the 60th byte, each line followed by a line of its
  // own and ended or not; every call as the host's readers make it.
  const auto s = [](size_t n, char c = 'a') { return std::string(n, c); };
  struct Shape {
    std::string line;  // without its end
    size_t calls;      // calls it holds
  };
  std::vector<Shape> shapes;
  for (size_t n : {0, 1, 15, 16, 17, 31, 32, 33, 47, 48, 49, 54})  // the text
    shapes.push_back({"\t\t\t\t" + s(n, 't') + "\t", 1});
  for (size_t n : {38, 39, 40, 41}) {  // the number and the extra text
    shapes.push_back({"\t\t" + s(n, '5') + "\t\tx\t", 1});
    shapes.push_back({"\t\t\t" + s(n, '7') + "\tx\t", 1});
  }
  for (size_t date : {9, 10, 11, 12})  // the date and the time
    for (size_t time : {7, 8, 9, 10}) shapes.push_back({s(date, 'd') + "\t" + s(time, 'g') + "\t600\t\tx\t", 1});
  for (size_t n : {13, 14, 15, 16, 29, 30, 31, 32, 45, 46, 47, 48, 56, 57, 58, 59, 60, 61, 62, 63, 64, 65})
    shapes.push_back({"2026.12.19\t" + s(n - 11, '6'), 1});  // the line end about an edge
  for (size_t n : {57, 58, 59, 60}) {
    shapes.push_back({s(n - 2, 'a') + "\tb\r", 1});  // its carriage return about the 60th byte
    shapes.push_back({s(n - 1, 'a') + "\t", 1});
  }
  shapes.push_back({"a\tb\tc\td\te\tf\tg\th", 1});  // more fields than five
  shapes.push_back({"a\tb", 1});
  shapes.push_back({"\t", 1});
  shapes.push_back({"bez tabulatorow", 0});
  shapes.push_back({"", 0});
  shapes.push_back({"\r", 0});
  shapes.push_back({Bytes("a\tb\0\tc\t"), 1});  // a zero byte within the first 16
  for (const Shape& shape : shapes) {
    for (const char* end : {"\n", "\r\n", ""}) {
      SCOPED_TRACE(testing::PrintToString(shape.line) + " ended " + testing::PrintToString(std::string(end)));
      const std::string next = "2026.12.19\t11:00:00\t700\t\tnext\t\n";
      WriteLog(shape.line + end + (*end ? next : ""));
      const std::vector<CallRecord> expected = HostReadersCalls(LogPath().string());
      ASSERT_EQ(expected.size(), shape.calls + (*end ? 1 : 0));
      CKonfiguracjaCallerID dialog;
      ASSERT_EQ(dialog.LoadCallLog(), 1);
      ASSERT_EQ(dialog.log.entries.size(), expected.size());
      for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(std::memcmp(&dialog.log.entries[i], &expected[i], sizeof(CallRecord)), 0) << "call " << i;
    }
  }
}

TEST_F(CallLog, TheCallListShowsEveryCallOnceNewestFirst) {
  // A log over two read blocks, its lines of the lengths around those
  // read at once; the call list shows each call in one row, the newest
  // first, as the list's host shows it.
  std::string text;
  for (int i = 0; text.size() < 70000; ++i)
    text += "2026.12.19\t09:" + std::to_string(10 + i % 50) + ":00\t" + std::to_string(600000000 + i) + "\t" +
            std::string(i % 7, '2') + "\tKlient " + std::string(i % 40, 'k') + "\t" + (i % 2 ? "\n" : "\r\n");
  WriteLog(text);
  const std::vector<CallRecord> calls = HostReadersCalls(LogPath().string());
  ASSERT_GT(calls.size(), 1000u);
  const auto quoted = [](const std::string& row) {
    std::string out;
    char code[8];
    for (unsigned char c : row) {
      std::snprintf(code, sizeof code, "\\x%02x", c);
      out += std::isalnum(c) || c == ' ' || c == ':' ? std::string(1, static_cast<char>(c)) : std::string(code);
    }
    return out;
  };
  std::string script;
  for (size_t row = 0; row < calls.size(); ++row) {
    const CallRecord& call = calls[calls.size() - 1 - row];
    const std::string shown = std::to_string(row + 1) + "\r" + call.time + "\r" + call.number + "\r" + call.text +
                              "\r" + call.extra + "\r";
    script += "choose 16385 " + std::to_string(row) + "\nexpect-text 16385 \"" + quoted(shown) + "\"\n";
  }
  script += "choose 16385 " + std::to_string(calls.size() - 1) + "\nkey F12\n";
  ASSERT_EQ(HostTestSetDialogScript(script.c_str()), 0);
  char number[40] = "";
  EXPECT_EQ(PickCallFromLog(number), 20481);
  EXPECT_STREQ(HostTestDialogFailures(1), "");
  EXPECT_STREQ(number, calls.front().number);
}

TEST_F(CallLog, NoLogNoCall) {
  ASSERT_FALSE(std::filesystem::exists(LogPath().parent_path().parent_path()));
  CallRecord out = Call("keep", "00:00:00");
  EXPECT_EQ(LastLoggedCall(&out), 0);
  EXPECT_STREQ(out.number, "keep");
  EXPECT_TRUE(std::filesystem::is_directory(LogPath().parent_path())) << "the log's folders are made";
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
