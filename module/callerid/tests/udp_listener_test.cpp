// The network listener on loopback: its port and senders as set, the
// datagrams it takes and the ones it drops, and a call identified by one
// station and logged by another.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>

#include "module/callerid/tests/callerid_fixture.h"
#include "module/callerid/tests/modem_peer.h"
#include "module/callerid/serial_modem.h"
#include "module/callerid/udp_listener.h"

namespace mesora::test {
namespace {

class UdpListener : public CallerIdTest {
 protected:
  void SetUp() override {
    CallerIdTest::SetUp();
    // A free port for the listener (taken and let go again).
    platform::UdpSocket probe;
    ASSERT_TRUE(probe.Open());
    ASSERT_TRUE(probe.Bind(Loopback(), 0));
    port_ = probe.LocalPort();
    probe.Close();
    Ini("UdpPort", std::to_string(port_).c_str());
    Ini("Param", "3,t01s.txt,baza.mdb");
  }
  static uint32_t Loopback(const char* address = "127.0.0.1") {
    uint32_t a = 0;
    platform::ParseIPv4(address, &a);
    return a;
  }
  void Send(const std::string& datagram, const char* from = "127.0.0.1") {
    platform::UdpSocket s;
    ASSERT_TRUE(s.Open());
    ASSERT_TRUE(s.Bind(Loopback(from), 0));
    ASSERT_EQ(s.SendTo(datagram.data(), datagram.size(), Loopback(), port_), static_cast<long>(datagram.size()));
  }
  uint16_t port_ = 0;
};

TEST_F(UdpListener, DatagramsBecomeCalls) {
  ASSERT_EQ(CallerIdOn(), 1);
  EXPECT_EQ(UdpListenerPort(), port_);
  // A station's rebroadcast keeps the caller's name (its fourth field); an
  // application's three fields; a number alone; tabs and line breaks.
  Send("221234567\t0221\t\tJan Kowalski\r");
  Send("600100200\t\tAnna");
  Send("500");
  Send("700\t1\t2\t3\t4\t5\r\nrest");
  const std::vector<std::string> lines = WaitLogLines(4);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "2026.12.19\t10:30:00\t221234567\t0221\tJan Kowalski\t");
  EXPECT_EQ(lines[1], "2026.12.19\t10:30:00\t600100200\t\tAnna\t");
  EXPECT_EQ(lines[2], "2026.12.19\t10:30:00\t500\t\t\t");
  EXPECT_EQ(lines[3], "2026.12.19\t10:30:00\t700\t1\t3\t");
}

TEST_F(UdpListener, EmptyOversizedAndRepeatedDatagramsAreDropped) {
  ASSERT_EQ(CallerIdOn(), 1);
  Send("");
  Send(std::string(1024, '1'));
  Send("221234567\t\tJan");
  Send("221234567\t\tJan");  // the same record: one call
  Send("999");
  ASSERT_EQ(WaitLogLines(2).size(), 2u);
  HostTestAdvanceClock(25000);
  Send("221234567\t\tJan");  // 25 seconds later: logged again
  ASSERT_EQ(WaitLogLines(3).size(), 3u);
  Send(std::string(1023, '2'));
  const std::vector<std::string> lines = WaitLogLines(4);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "2026.12.19\t10:30:00\t221234567\t\tJan\t");
  EXPECT_EQ(lines[1], "2026.12.19\t10:30:00\t999\t\t\t");
  EXPECT_EQ(lines[2], "2026.12.19\t10:30:25\t221234567\t\tJan\t");
  EXPECT_EQ(lines[3].substr(20, 40), std::string(39, '2') + "\t");
}

TEST_F(UdpListener, OnlyAcceptedSendersAreHeard) {
  Ini("UdpSenders", "127.0.0.7 127.0.1.");
  ASSERT_EQ(CallerIdOn(), 1);
  Send("111", "127.0.0.1");
  Send("222", "127.0.0.7");
  Send("333", "127.0.1.9");
  const std::vector<std::string> lines = WaitLogLines(2);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("\t222\t"), std::string::npos);
  EXPECT_NE(lines[1].find("\t333\t"), std::string::npos);
  EXPECT_TRUE(AcceptedCallSender(Loopback("192.168.1.5"), ""));
  EXPECT_FALSE(AcceptedCallSender(Loopback("8.8.8.8"), ""));
  EXPECT_TRUE(AcceptedCallSender(Loopback("8.8.8.8"), "*"));
}

TEST_F(UdpListener, APortTakenWithoutSharingFailsAndNoOtherPortIsTaken) {
  platform::UdpSocket holder;
  ASSERT_TRUE(holder.Open());
  ASSERT_TRUE(holder.Bind(0, port_));
  EXPECT_EQ(CallerIdOn(), 0);
  EXPECT_EQ(UdpListenerPort(), 0);
  EXPECT_NE(Boxes().front().find("bind() error"), std::string::npos);
  holder.Close();
  // A holder that shares the port: both listen.
  ASSERT_TRUE(holder.Open());
  ASSERT_TRUE(holder.AllowAddressReuse());
  ASSERT_TRUE(holder.Bind(0, port_));
  EXPECT_EQ(CallerIdOn(), 1);
  EXPECT_EQ(UdpListenerPort(), port_);
}

TEST_F(UdpListener, StopIsShort) {
  ASSERT_EQ(CallerIdOn(), 1);
  const auto start = std::chrono::steady_clock::now();
  CallerIdOff(kCallerIdNetwork);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
  EXPECT_EQ(UdpListenerPort(), 0);
}

// Station A (this process) identifies a call with its modem; station B (a
// child process with its own data folder and computer name) listens and
// logs it.
TEST_F(UdpListener, AModemCallOfOneStationIsLoggedByAnother) {
  const std::filesystem::path other = folder_ / "stacja-b";
  std::filesystem::create_directories(other);
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(ready[0]);
    ::setenv("ORVANTA_COMPUTER", "STACJA-B", 1);
    HostTestSetDataFolder(other.c_str());
    IniFileCall(9, "CallerID", "Param", "%d,%s,%s", 3, "t01s.txt", "baza.mdb");
    IniFileCall(9, "CallerID", "UdpPort", "%d", port_);
    const int on = CallerIdOn();
    char c = on == 1 ? '1' : '0';
    (void)!::write(ready[1], &c, 1);
    const std::filesystem::path log = other / "LOGS" / "TELEFONY" / "2026-12-19.LOG";
    for (int i = 0; i < 1000 && !std::filesystem::exists(log); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    CallerIdOff(kCallerIdNetwork);
    ::_exit(std::filesystem::exists(log) ? 0 : 3);
  }
  ::close(ready[1]);
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ::close(ready[0]);
  ASSERT_EQ(c, '1');
  // A's modem, its notices to B's port.
  ModemPeer modem;
  HostTestSetComDevice(3, modem.Path().c_str());
  Ini("Port", "3,0,0,0,0");
  Ini("Param", "1,t01s.txt,baza.mdb");
  ASSERT_EQ(CallerIdOn(), 1);
  CallBroadcastTarget().port = port_;
  modem.Send("+CLIP: \"+48221234567\",145\r\n");
  ASSERT_EQ(WaitLogLines(1).size(), 1u);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::ifstream in(other / "LOGS" / "TELEFONY" / "2026-12-19.LOG");
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "2026.12.19\t10:30:00\t221234567\t\t\t\r");
  CallerIdOff(kCallerIdModem);
  HostTestSetComDevice(3, nullptr);
}

// A flood of datagrams from a sender the station does not accept (and of
// oversized ones) fills no log: the first of the sender's minute is
// logged with a short beginning of what came, then one line with the
// count. MESORA_FLOOD_SECONDS makes the flood longer (3 s in the suite).
TEST_F(UdpListener, AFloodFromARefusedSenderIsCountedNotLogged) {
  Ini("UdpSenders", "127.0.0.7");
  ASSERT_EQ(CallerIdOn(), 1);
  const auto logBytes = [&] {
    uintmax_t total = 0;
    std::error_code ec;
    for (std::filesystem::recursive_directory_iterator it(folder_ / "LOG", ec), end; !ec && it != end;
         it.increment(ec))
      if (it->is_regular_file(ec)) total += it->file_size(ec);
    return total;
  };
  // An accepted sender's long notice: its line carries a short beginning.
  Send(std::string(1000, '\x1b'), "127.0.0.7");
  ASSERT_EQ(WaitLogLines(1).size(), 1u);
  const uintmax_t before = logBytes();
  int seconds = 3;
  if (const char* s = std::getenv("MESORA_FLOOD_SECONDS")) seconds = std::max(1, std::min(60, std::atoi(s)));
  platform::UdpSocket flood;
  ASSERT_TRUE(flood.Open());
  ASSERT_TRUE(flood.Bind(Loopback("127.0.0.9"), 0));
  std::string datagram(1000, '\0');
  for (size_t i = 0; i < datagram.size(); ++i) datagram[i] = static_cast<char>((i * 131 + 7) & 0xFF);
  const std::string oversized(2000, 'x');
  long sent = 0;
  const auto start = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - start < std::chrono::seconds(seconds)) {
    for (int i = 0; i < 100; ++i) {
      datagram[0] = static_cast<char>(sent);
      sent += flood.SendTo(datagram.data(), datagram.size(), Loopback(), port_) > 0;
    }
    sent += flood.SendTo(oversized.data(), oversized.size(), Loopback(), port_) > 0;
  }
  // The listener stops: the minute's count is written.
  CallerIdOff(kCallerIdNetwork);
  const uintmax_t added = logBytes() - before;
  const std::string log = Read(LogFile());
  std::printf("%d s flood: %ld datagrams sent from a refused sender, %ju bytes of logs added\n", seconds, sent, added);
  EXPECT_LT(added, 1024u * 1024u);
  EXPECT_LT(added, 1024u);
  std::vector<std::string> refused;
  for (const std::string& line : [&] {
         std::vector<std::string> lines;
         std::stringstream in(log);
         for (std::string l; std::getline(in, l);) lines.push_back(l);
         return lines;
       }()) {
    EXPECT_LT(line.size(), 200u) << line;
    if (line.find("R[127.0.0.9]") != std::string::npos) refused.push_back(line);
  }
  ASSERT_EQ(refused.size(), 2u) << log;
  EXPECT_NE(refused[0].find("nadawca spoza listy - pominięto:"), std::string::npos) << refused[0];
  EXPECT_NE(refused[0].find("..."), std::string::npos);
  EXPECT_NE(refused[1].find("pominięto jeszcze "), std::string::npos) << refused[1];
  std::printf("the log's count: %s\n", refused[1].c_str());
  EXPECT_EQ(LogLines().size(), 1u);  // no call from the flood

  // A minute later the sender is logged again, and the minute before it
  // is summed up when the next refusal comes.
  ASSERT_EQ(CallerIdOn(), 1);
  Send("111", "127.0.0.9");
  Send("222", "127.0.0.9");
  Send("555", "127.0.0.7");  // once it is logged, the two before it were seen
  ASSERT_EQ(WaitLogLines(2).size(), 2u);
  HostTestAdvanceClock(61000);
  Send("333", "127.0.0.9");
  Send("444", "127.0.0.7");
  ASSERT_EQ(WaitLogLines(3).size(), 3u);
  CallerIdOff(kCallerIdNetwork);
  const std::string after = Read(LogFile()).substr(log.size());
  EXPECT_NE(after.find("R[127.0.0.9]: nadawca spoza listy - pominięto:111"), std::string::npos) << after;
  EXPECT_NE(after.find("R[127.0.0.9]: pominięto jeszcze 1 datagramów w ciągu minuty"), std::string::npos) << after;
  EXPECT_NE(after.find("R[127.0.0.9]: nadawca spoza listy - pominięto:333"), std::string::npos) << after;
  EXPECT_EQ(after.find("222"), std::string::npos) << after;
}

}  // namespace
}  // namespace mesora::test
