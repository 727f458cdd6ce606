// Datagrams and call notices on loopback, exactly as the listeners of the
// other stations receive them.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstring>
#include <string>
#include <vector>

#include "module/core/udp.h"
#include "platform/udp.h"

namespace {

using namespace mesora;

// The log sink is a plain function that carries no state of its own, so the lines it catches go to
// a global that SetUp empties.
std::vector<std::string> g_lines;
void Catch(const char* line) { g_lines.emplace_back(line); }

// The sink, the name lookup and the broadcast target are process-wide, so TearDown resets them;
// otherwise one test's settings would reach the next.
class UdpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_lines.clear();
    SetUdpLogSink(&Catch);
  }
  void TearDown() override {
    SetUdpLogSink(nullptr);
    platform::SetNameLookup(nullptr);
    CallBroadcastTarget() = {};
  }
  // A receiver on a loopback address and a free port.
  void Listen(const char* address) {
    // Port 0 lets the system pick a free port, which is then read back for the senders. A failed
    // ASSERT here leaves only Listen, and the test body goes on.
    uint32_t a = 0;
    ASSERT_TRUE(platform::ParseIPv4(address, &a));
    ASSERT_TRUE(rx_.Open());
    ASSERT_TRUE(rx_.Bind(a, 0));
    port_ = rx_.LocalPort();
  }
  // An empty string means a timeout, an error or an empty datagram; the tests that expect silence
  // pass a short wait.
  std::string Receive(int timeoutMs = 2000) {
    char buf[2048];
    const long n = rx_.ReceiveFrom(buf, sizeof buf, nullptr, timeoutMs);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
  }
  platform::UdpSocket rx_;
  int port_ = 0;
};

TEST_F(UdpTest, DatagramToADottedAddress) {
  Listen("127.0.0.1");
  // The literal is split because "\034" would be read as one octal escape. The length 5 carries
  // the zero byte and the text after it.
  EXPECT_EQ(SendUdpDatagram("12\0" "34", "127.0.0.1", 0, port_, 5), 0);
  EXPECT_EQ(Receive(), std::string("12\0" "34", 5));
  // Length 0: the text without its terminating zero.
  EXPECT_EQ(SendUdpDatagram("NR 17", "127.0.0.1", 0, port_, 0), 0);
  EXPECT_EQ(Receive(), "NR 17");
  EXPECT_EQ(g_lines, (std::vector<std::string>{"S[127.0.0.1]:", "SendEnd", "S[127.0.0.1]:", "SendEnd"}));
}

TEST_F(UdpTest, LastPart255IsABroadcast) {
  Listen("127.255.255.255");
  // Without the broadcast permission the kernel would refuse this send.
  EXPECT_EQ(SendUdpDatagram("x", "127.255.255.255", 0, port_, 0), 0);
  EXPECT_EQ(Receive(), "x");
}

TEST_F(UdpTest, NamesAreLookedUp) {
  Listen("127.0.0.1");
  platform::SetNameLookup([](const std::string& name, uint32_t* out) {
    // A result other than 0 means the name is unknown; a found address is handed back in network
    // byte order.
    if (name != "kuchnia") return 1;
    *out = htonl(INADDR_LOOPBACK);
    return 0;
  });
  EXPECT_EQ(SendUdpDatagram("ok", "kuchnia", 0, port_, 0), 0);
  EXPECT_EQ(Receive(), "ok");
  EXPECT_EQ(g_lines, (std::vector<std::string>{"S[kuchnia]:", "Adres IP:[127.0.0.1]", "SendEnd"}));
  g_lines.clear();
  EXPECT_EQ(SendUdpDatagram("lost", "bar", 0, port_, 0), -1);
  // A failed lookup logs no address line, but the closing "SendEnd" still comes.
  EXPECT_EQ(g_lines, (std::vector<std::string>{"S[bar]:", "SendEnd"}));
  EXPECT_EQ(Receive(50), "");
}

TEST_F(UdpTest, NothingIsSentToABadAddressOrToNobody) {
  // Listening for broadcasts: a bad address must not become 255.255.255.255.
  Listen("127.255.255.255");
  // A part above 255, five parts, a part of four digits, and letters after digits. All are
  // reported as bad addresses and not looked up as names.
  for (const char* bad : {"10.0.0.256", "1.2.3.4.5", "192.168.1.2555", "12abc"}) {
    g_lines.clear();
    EXPECT_EQ(SendUdpDatagram("zle", bad, 0, port_, 0), -1) << bad;
    EXPECT_EQ(g_lines, (std::vector<std::string>{std::string("S[") + bad + "]:",
                                                 std::string("Niepoprawny adres IP:[") + bad + "]", "SendEnd"}));
  }
  // A name with the broadcast switch on is no address either.
  EXPECT_EQ(SendUdpDatagram("zle", "kuchnia", 1, port_, 0), -1);
  g_lines.clear();
  // An empty address is turned down before the first log line, unlike the bad ones above.
  EXPECT_EQ(SendUdpDatagram("zle", "", 0, port_, 0), -1);
  EXPECT_TRUE(g_lines.empty());
  // One wait at the end covers all the sends above, since anything sent would be queued on the
  // socket by now.
  EXPECT_EQ(Receive(50), "");
}

TEST_F(UdpTest, CallNoticeBytes) {
  Listen("127.255.255.255");
  CallBroadcastTarget().address = "127.255.255.255";
  CallBroadcastTarget().port = port_;
  CallRecord call{};
  std::strcpy(call.text, "Jan Kowalski");
  std::strcpy(call.number, "600100200");
  std::strcpy(call.extra, "221");
  std::strcpy(call.date, "2024-05-01");
  std::strcpy(call.time, "12:00:00");
  BroadcastCall(&call, "linia 1");
  // The order is number, extra, line, text, parted by tabs and ended by a carriage return; date
  // and time are not sent.
  EXPECT_EQ(Receive(), "600100200\t221\tlinia 1\tJan Kowalski\r");

  // Fields that fill their whole width end there; no text: an empty field.
  std::memset(call.number, '9', sizeof call.number);
  std::memset(call.text, 'A', sizeof call.text);
  call.extra[0] = 0;
  BroadcastCall(&call, nullptr);
  EXPECT_EQ(Receive(), std::string(40, '9') + "\t\t\t" + std::string(100, 'A') + "\r");
}

TEST_F(UdpTest, CallNoticeToAUnicastTarget) {
  Listen("127.0.0.1");
  CallBroadcastTarget().address = "127.0.0.1";
  CallBroadcastTarget().port = port_;
  CallRecord call{};
  std::strcpy(call.number, "Nr zastrzeżony");
  BroadcastCall(&call, "");
  EXPECT_EQ(Receive(), "Nr zastrzeżony\t\t\t\r");
}

}  // namespace
