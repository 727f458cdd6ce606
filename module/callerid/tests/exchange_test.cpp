// Office exchanges on 127.0.0.1: frames cut from the byte stream, the
// Slican login and the Platan start-up, call reports, silence and a link
// the exchange closes.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "module/callerid/exchange.h"
#include "module/callerid/tests/callerid_fixture.h"
#include "module/callerid/tests/exchange_peer.h"

namespace mesora::test {
namespace {

// Checks how exchange bytes become calls, first on plain strings and then over a loopback
// connection. The frame tests cut chunks into frames and pick the number out of a frame. The link
// tests create an ExchangePeer, set its answers, write its port to the ini file with Configure and
// call CallerIdOn, which does the whole login or start-up before it returns. Calls sent by the
// peer afterwards arrive at their own pace, so those tests wait for the call log to grow.
TEST(ExchangeFramesTest, ChunksAreCutAtTheirTerminatorsAndTheRestKept) {
  struct Case {
    bool platan;
    std::vector<std::string> chunks;
    std::vector<std::string> frames;
    std::string pending;
  };
  // Slican frames end at CR LF, so a lone CR stays inside "x\ry"; Platan frames end at CR, and the
  // LF after it is dropped, leaving "DM" pending. A NUL byte is dropped too. 1024 bytes without a
  // terminator are thrown away and the next frame is still found, while 1000 bytes are kept.
  const Case cases[] = {
      {false, {"aRING 1 2", "21234567\r", "\n"}, {"aRING 1 221234567"}, ""},
      {false, {"a\r\nb\r\nc"}, {"a", "b"}, "c"},
      {false, {"x\ry\r\n"}, {"x\ry"}, ""},
      {true, {"OK\rC11 1 2 600\r\nDM"}, {"OK", "C11 1 2 600"}, "DM"},
      {true, {std::string("O\0K\r", 4)}, {"OK"}, ""},
      {true, {std::string(1024, 'z'), "OK\r"}, {"OK"}, ""},
      {false, {std::string(1000, 'z'), "\r\n"}, {std::string(1000, 'z')}, ""},
  };
  for (const Case& c : cases) {
    ExchangeFrames frames(c.platan);
    std::vector<std::string> got;
    // One ExchangeFrames object takes all the chunks of a case, since the unfinished rest has to
    // carry over from one Add to the next.
    for (const std::string& chunk : c.chunks) frames.Add(chunk.data(), chunk.size(), &got);
    EXPECT_EQ(got, c.frames) << c.chunks[0].substr(0, 20);
    EXPECT_EQ(frames.Pending(), c.pending) << c.chunks[0].substr(0, 20);
  }
}

TEST(ExchangeFramesTest, CallNumbersOfTheReports) {
  struct Case {
    bool platan;
    const char* frame;
    const char* number;
  };
  // Slican gives the number as the third word. Platan gives it between the ampersands after DM,
  // where "600 100-200" loses its space and hyphen, or else as the third value after C11 or the
  // second after C10.
  const Case cases[] = {
      {false, "aRING 12 221234567 34", "221234567"},
      {false, "RING 12", ""},
      {false, "RING", ""},
      {false, "aOK", ""},
      {true, "DM&600 100-200&x C11 1 2 999", "600100200"},
      {true, "xx C11 1 2 500 700", "500"},
      {true, "C10 1 22 123", "22"},
      {true, "DM", ""},
      {true, "OK", ""},
  };
  for (const Case& c : cases) {
    CallRecord call;
    EXPECT_EQ(ExchangeFrameCall(c.platan, c.frame, &call), c.number[0] ? 1 : 0) << c.frame;
    EXPECT_STREQ(call.number, c.number) << c.frame;
  }
}

class Exchange : public CallerIdTest {
 protected:
  void SetUp() override {
    CallerIdTest::SetUp();
    saved_ = ExchangeLinkTiming();
    Ini("ExchangeStepMs", "5");
  }
  // The link timing is shared by the whole process, so it is put back, once the base class has
  // finished with the station.
  void TearDown() override {
    CallerIdTest::TearDown();
    ExchangeLinkTiming() = saved_;
  }
  // Call this after creating the peer, whose port the system picks, and before CallerIdOn. The
  // password 42 goes out padded to four digits, as "0042".
  void Configure(int type, int port, const char* address = "127.0.0.1") {
    Ini("Param", (std::to_string(type) + ",t01s.txt,baza.mdb").c_str());
    Ini("TCP", (std::to_string(port) + "," + address + ",0").c_str());
    Ini("SlicanPass", "42");
  }
  std::string ModuleLog() { return Read(LogFile()); }
  ExchangeTiming saved_;
};

TEST_F(Exchange, SlicanLogsInAndReportsSplitAndJoinedRings) {
  ExchangePeer pbx("\r\n");
  // The answer's line end comes as a separate chunk, so the login has to wait for the complete
  // frame.
  pbx.Answer("aLOGA 0042", {"aOK LOGA", "\r\n"});
  Configure(kCallerIdSlican, pbx.Port());
  ASSERT_EQ(CallerIdOn(), 1);
  EXPECT_EQ(pbx.Lines(), std::vector<std::string>{"aLOGA 0042"});
  pbx.Send("aRING 1 2212");
  // Completes the number begun above (2212 and 34567 give 221234567), adds a whole second report
  // and leaves "aRI" unfinished, which must not produce a call.
  pbx.Send("34567 x\r\naRING 1 600100200\r\naRI");
  ASSERT_EQ(WaitLogLines(2).size(), 2u);
  EXPECT_EQ(LogLines()[0], "2026.12.19\t10:30:00\t221234567\t\t\t");
  EXPECT_EQ(LogLines()[1], "2026.12.19\t10:30:00\t600100200\t\t\t");
  // Exchange calls are not sent to the other stations.
  EXPECT_EQ(Notice(100), "");
  CallerIdOff(kCallerIdSlican);
  // The password must not reach the module log; the login line is written with asterisks in its
  // place.
  EXPECT_EQ(ModuleLog().find("0042"), std::string::npos);
  EXPECT_NE(ModuleLog().find("S:[aLOGA ****"), std::string::npos);
}

TEST_F(Exchange, SlicanRefusalAndSilenceFail) {
  ExchangePeer refusing("\r\n");
  refusing.Answer("aLOGA 0042", {"aNA 7\r\n"});
  Configure(kCallerIdSlican, refusing.Port());
  EXPECT_EQ(CallerIdOn(), 0);
  const std::vector<std::string> boxes = Boxes();
  ASSERT_GE(boxes.size(), 2u);
  EXPECT_EQ(boxes[boxes.size() - 2],
            "Centralka zgłosiła błąd nr:  7\n(Sprawdź błąd w dokumentacji protokołu Slican CTIP)");
  EXPECT_EQ(boxes.back(), "Nie włączono urządzenia identyfikacji telefonicznej!");
  // With no answer set this peer accepts the connection and says nothing, so the login has to give
  // up by itself.
  ExchangePeer silent("\r\n");
  Configure(kCallerIdSlican, silent.Port());
  EXPECT_EQ(CallerIdOn(), 0);
  EXPECT_EQ(TcpCallerActive(), 0);
}

TEST_F(Exchange, PlatanAsksOnceAndGoesOnWhenTold) {
  ExchangePeer pbx("\r");
  pbx.Answer("CRC OFF", {"ERROR 5\r"});
  pbx.Answer("ECHO OFF", {"ERROR 6\r"});
  pbx.Answer("CTI ON", {"OK\r"});
  Configure(kCallerIdPlatan, pbx.Port());
  // Queued before CallerIdOn because the question is asked during it. Two commands are refused,
  // yet one answer is enough and one box appears.
  HostTestQueueAnswer(0x5009);
  ASSERT_EQ(CallerIdOn(), 1);
  EXPECT_EQ(pbx.Lines(), (std::vector<std::string>{"CRC OFF", "ECHO OFF", "CTI ON"}));
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0],
            "Błąd inicjacji centralki Platan - odpowiedź inna niż 'OK'.\nCzy włączyć identyfikację pomimo problemów?");
  // DM wins over C11; the silence sends "CTI ON" again.
  pbx.Send("DM&221 234 567&x C11 1 2 999\r");
  ASSERT_EQ(WaitLogLines(1).size(), 1u);
  EXPECT_EQ(LogLines()[0], "2026.12.19\t10:30:00\t221234567\t\t\t");
  EXPECT_EQ(pbx.WaitLines(4).size(), 4u);
  EXPECT_EQ(pbx.Lines()[3], "CTI ON");
  CallerIdOff(kCallerIdPlatan);
}

TEST_F(Exchange, PlatanNoIsAFailure) {
  ExchangePeer pbx("\r");
  Configure(kCallerIdPlatan, pbx.Port());
  HostTestQueueAnswer(0x500A);
  EXPECT_EQ(CallerIdOn(), 0);
  // Nothing may be sent after the refusal to go on, so the first command stays the only one.
  EXPECT_EQ(pbx.Lines(), std::vector<std::string>{"CRC OFF"});
  EXPECT_NE(Boxes()[0].find("nie otrzymano odpowiedzi"), std::string::npos);
}

TEST_F(Exchange, AClosedLinkIsToldAndStopsCleanly) {
  ExchangePeer pbx("\r\n");
  pbx.Answer("aLOGA 0042", {"aOK\r\n"});
  Configure(kCallerIdSlican, pbx.Port());
  ASSERT_EQ(CallerIdOn(), 1);
  pbx.Hangup();
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // The module notices the hangup some time after the call returns, so the log is polled, for at
  // most five seconds.
  while (std::chrono::steady_clock::now() < end && ModuleLog().find("zamknęła połączenie") == std::string::npos)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_NE(ModuleLog().find("zamknęła połączenie"), std::string::npos);
  CallerIdOff(kCallerIdSlican);
  EXPECT_NE(Boxes().back().find("zamknęła połączenie"), std::string::npos);
}

TEST_F(Exchange, AnAddressThatCannotBeFoundIsShown) {
  // Makes the lookup of any name fail inside the process, so the result does not depend on the
  // machine's network.
  platform::SetNameLookup([](const std::string&, uint32_t*) { return 11001; });
  Configure(kCallerIdSlican, 5524, "centrala.nieznana");
  EXPECT_EQ(CallerIdOn(), 0);
  platform::SetNameLookup(nullptr);
  EXPECT_NE(Boxes()[0].find("Nie można odnaleźć adresu:[centrala.nieznana]"), std::string::npos);
}

}  // namespace
}  // namespace mesora::test
