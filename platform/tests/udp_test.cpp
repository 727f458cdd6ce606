// Datagrams on loopback and the strict reading of dotted addresses.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include "platform/udp.h"

namespace {

TEST(Udp, DatagramReachesALoopbackReceiver) {
  platform::UdpSocket rx;
  ASSERT_TRUE(rx.Open());
  // Port 0 lets the system pick a free port, which LocalPort then reports to the sender.
  ASSERT_TRUE(rx.Bind(htonl(INADDR_LOOPBACK), 0));
  platform::UdpSocket tx;
  ASSERT_TRUE(tx.Open());
  ASSERT_TRUE(tx.SetNonBlocking());
  // The length is given explicitly because the data contains a zero byte that would end a C
  // string.
  ASSERT_EQ(tx.SendTo("abc\0d", 5, htonl(INADDR_LOOPBACK), rx.LocalPort()), 5);
  char buf[16] = {};
  uint32_t from = 0;
  ASSERT_EQ(rx.ReceiveFrom(buf, sizeof buf, &from, 2000), 5);
  EXPECT_EQ(std::string(buf, 5), std::string("abc\0d", 5));
  EXPECT_EQ(platform::FormatIPv4(from), "127.0.0.1");
  // The only datagram has been taken, so this call runs into its time-out.
  EXPECT_EQ(rx.ReceiveFrom(buf, sizeof buf, &from, 10), 0);
}

TEST(Udp, DottedAddresses) {
  uint32_t a = 0;
  EXPECT_TRUE(platform::ParseIPv4("127.0.0.1", &a));
  EXPECT_EQ(platform::FormatIPv4(a), "127.0.0.1");
  EXPECT_TRUE(platform::ParseIPv4("255.255.255.255", &a));
  // This valid address has the same bits as the error value of inet_addr, so success must be
  // reported separately.
  EXPECT_EQ(a, 0xFFFFFFFFu);
  for (const char* bad : {"", "10.0.0.256", "1.2.3.4.5", "abc", "192.168.1.2555"}) {
    a = 1;
    EXPECT_FALSE(platform::ParseIPv4(bad, &a)) << bad;
  }
}

TEST(Udp, NameLookupGoesThroughTheSeam) {
  platform::SetNameLookup([](const std::string& name, uint32_t* out) {
    if (name != "kasa") return 1;
    *out = htonl(0x7F000002);
    return 0;
  });
  uint32_t a = 0;
  EXPECT_EQ(platform::LookupName("kasa", &a), 0);
  EXPECT_EQ(platform::FormatIPv4(a), "127.0.0.2");
  EXPECT_NE(platform::LookupName("other", &a), 0);
  // The replacement applies to the whole process and would otherwise carry over into later tests.
  platform::SetNameLookup(nullptr);
}

}  // namespace
