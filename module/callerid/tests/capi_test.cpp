// ISDN through a CAPI library of our own that plays a scripted queue and
// journals every message put: the messages built, CONNECT_IND into calls
// (restricted, damaged, of another application), and stops right after
// starts.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "module/callerid/capi.h"
#include "module/callerid/tests/callerid_fixture.h"

namespace mesora::test {
namespace {

// The tests drive the module through a stand-alone CAPI library that reads hex messages from a
// script file and writes what it is given to a journal file, both in the test's own folder. The
// builders and the parser are called directly; the other tests write a script, switch the line on
// and watch the journal, the log, the notices and the boxes. The reader works beside the test, so
// its results are polled with a time limit.
std::string Hex(const uint8_t* bytes, size_t n) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 15];
  }
  return out;
}

// A CONNECT_IND: PLCI 0x0101, CIP 1, the called and calling numbers.
std::string ConnectInd(const std::string& called, const std::string& calling, uint16_t application = 0) {
  // The lengths are given explicitly because these literals hold zero bytes, which would otherwise
  // end them.
  std::string body = std::string("\x01\x01\x00\x00", 4) + std::string("\x01\x00", 2);
  // The length byte counts the type byte too: "221000000" gives 10, then 0x81 and the digits.
  body += char(called.size() + 1) + std::string("\x81", 1) + called;
  // Two bytes precede the calling digits, so "601234567" gives 11. Without a number those two
  // bytes stay, with 0xA0 marking it as restricted.
  body += calling.empty() ? std::string("\x02\x00\xA0", 3) : char(calling.size() + 2) + std::string("\x00\x80", 2) + calling;
  body += std::string(5, '\0');
  std::string m = std::string(2, '\0') + char(application & 0xFF) + char(application >> 8) + "\x02\x82" + std::string("\x05\x00", 2) + body;
  // The length is known only now. Just its low byte is set, so a message must stay under 256
  // bytes; the one with two nine-digit numbers is 8 + 6 + 11 + 12 + 5 = 42, or 0x2A.
  m[0] = char(m.size());
  return Hex(reinterpret_cast<const uint8_t*>(m.data()), m.size());
}

class Capi : public CallerIdTest {
 protected:
  void SetUp() override {
    CallerIdTest::SetUp();
    saved_ = CapiLinkTiming();
    CapiLinkTiming().idleMs = 5;
    script_ = folder_ / "capi-script.txt";
    journal_ = folder_ / "capi-journal.txt";
    ::setenv("CAPI_FAKE_SCRIPT", script_.c_str(), 1);
    ::setenv("CAPI_FAKE_JOURNAL", journal_.c_str(), 1);
    Ini("Param", "2,t01s.txt,baza.mdb");
    Ini("CapiLibrary", CAPI_FAKE_PATH);
  }
  void TearDown() override {
    // The base class switches the line off first, so the timing is put back when the reader no
    // longer uses it.
    CallerIdTest::TearDown();
    CapiLinkTiming() = saved_;
    ::unsetenv("CAPI_FAKE_SCRIPT");
    ::unsetenv("CAPI_FAKE_JOURNAL");
  }
  // Replaces the earlier script; the temporary stream closes at the end of the statement, so the
  // text is in the file before the line is switched on.
  void Script(const std::string& text) { std::ofstream(script_) << text; }
  // Reads the whole file anew on each pass, and at least once. When time runs out it returns the
  // lines found so far, so callers check the count themselves.
  std::vector<std::string> Journal(size_t atLeast = 0, int timeoutMs = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::vector<std::string> lines;
    do {
      lines.clear();
      std::ifstream in(journal_);
      for (std::string line; std::getline(in, line);) lines.push_back(line);
      if (lines.size() >= atLeast) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (std::chrono::steady_clock::now() < end);
    return lines;
  }
  CapiTiming saved_;
  std::filesystem::path script_, journal_;
};

TEST_F(Capi, MessagesAreBuiltAsCapiLaysThemOut) {
  uint8_t m[32];
  ASSERT_EQ(BuildListenReq(m, 7, 1), 26u);
  // Numbers are laid low byte first: 1A00 is the length 26, 0700 the application 7 and 0100 the
  // message number 1.
  EXPECT_EQ(Hex(m, 26), "1A0007000580" "0100" "01000000" "7F000000" "01000000" "00000000" "0000");
  ASSERT_EQ(BuildConnectResp(m, 7, 2, 0x0101), 19u);
  EXPECT_EQ(Hex(m, 19), "130007000283" "0200" "01010000" "0200" "0000000000");
  ASSERT_EQ(BuildPlciResp(m, kCapiInfo, 7, 3, 0x0101), 12u);
  EXPECT_EQ(Hex(m, 12), "0C0007000883" "0300" "01010000");
}

TEST_F(Capi, ConnectIndicationsAreParsedWithinTheirLength) {
  struct Case {
    std::string message;  // hex
    int found;
    const char* number;
    const char* extra;
  };
  const std::string good = ConnectInd("221000000", "601234567");
  // The third message is cut to 20 bytes: the called number starts at byte 14 and claims 10 more,
  // so neither number is taken, yet the call counts. The last has 10 bytes, too few for a whole
  // PLCI after the 8-byte header, and is no call.
  const Case cases[] = {
      {good, 1, "601234567", "221000000"},
      {ConnectInd("221000000", ""), 1, "", "221000000"},
      {good.substr(0, 2 * 20), 1, "", ""},
      {"0A000700048201010000", 0, "", ""},
  };
  for (const Case& c : cases) {
    std::string bytes;
    for (size_t i = 0; i + 1 < c.message.size(); i += 2) bytes += char(std::stoi(c.message.substr(i, 2), nullptr, 16));
    // Nothing is set here, and empty fields are expected even when the result is 0, so the parser
    // must fill the record in every case.
    CallRecord call;
    EXPECT_EQ(ParseConnectInd(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &call), c.found) << c.message;
    EXPECT_STREQ(call.number, c.number) << c.message;
    EXPECT_STREQ(call.extra, c.extra) << c.message;
  }
}

TEST_F(Capi, CallsAreLoggedSentAndRejected) {
  Script(ConnectInd("221000000", "601234567") + "\n" + ConnectInd("221000000", "999", 9) + "\n" +
         ConnectInd("221000000", "") + "\n" + "0C0000000482" "0100" "01010000\n");
  ASSERT_EQ(CallerIdOn(), 1);
  const std::vector<std::string> journal = Journal(4);
  // The listen request, two call answers and one disconnect answer; the message for application 9
  // gets none. Message numbers run on from 1, so the last is 4.
  ASSERT_EQ(journal.size(), 4u);
  EXPECT_EQ(journal[0].substr(0, 8), "0580 26 ");
  EXPECT_EQ(journal[1], "0283 19 130007000283" "0200" "01010000" "0200" "0000000000");
  EXPECT_EQ(journal[2].substr(0, 8), "0283 19 ");
  EXPECT_EQ(journal[3], "0483 12 0C0007000483" "0400" "01010000");
  const std::vector<std::string> lines = WaitLogLines(2);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "2026.12.19\t10:30:00\t601234567\t221000000\t\t");
  // A restricted number is logged and sent too; the other application's
  // call is not.
  EXPECT_EQ(lines[1], "2026.12.19\t10:30:00\t\t221000000\t\t");
  // A notice has no date or time: number, extra and text, each ended by a tab, then a carriage
  // return.
  EXPECT_EQ(Notice(), "601234567\t221000000\t\t\r");
  EXPECT_EQ(Notice(), "\t221000000\t\t\r");
  const auto start = std::chrono::steady_clock::now();
  CallerIdOff(kCallerIdIsdn);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
  // Checked without waiting: the reader must be gone when the switch-off returns.
  EXPECT_EQ(CapiReaderRunning(), 0);
}

// Unloading the library while the reader still runs its code would crash the process, so the
// switch-off has to outwait a reader that has barely started; twenty rounds vary the timing.
TEST_F(Capi, OffRightAfterOnNeverUnloadsUnderTheReader) {
  Script("");
  for (int i = 0; i < 20; ++i) {
    CapiCallerOn();
    CapiCallerOff();
    ASSERT_EQ(CapiReaderRunning(), 0) << i;
  }
}

TEST_F(Capi, AMissingLibraryOrCapiIsShownAndTheDeviceStillCountsAsOn) {
  Script("installed 4105\n");
  EXPECT_EQ(CallerIdOn(), 1);
  EXPECT_EQ(Boxes().back(), "CAPI nie jest zainstalowane\n");
  Ini("CapiLibrary", "/nonexistent/libcapi20.so.3");
  EXPECT_EQ(CallerIdOn(), 1);
  EXPECT_EQ(Boxes().back(), "Nie można załadowac biblioteki /nonexistent/libcapi20.so.3\n");
  // The script takes the code in decimal and the box shows it in hexadecimal: 8193 is 0x2001.
  Script("listen 8193\n");
  Ini("CapiLibrary", CAPI_FAKE_PATH);
  EXPECT_EQ(CallerIdOn(), 1);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // The refused listen turns up in the reader, after CallerIdOn has returned 1, so the test waits
  // for the reader to end by itself.
  while (CapiReaderRunning() && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  CallerIdOff(kCallerIdIsdn);
  EXPECT_EQ(Boxes().back(), "Bład CAPI:2001\n");
}

}  // namespace
}  // namespace mesora::test
