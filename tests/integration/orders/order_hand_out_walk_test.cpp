// A paid order waiting at the counter, replayed by the host program with
// the real module on the demo restaurant: opening its table shows the
// hand-out instead of the order window; its buttons hand out, warn, take
// back, send the number to the ready-order display (a UDP socket on
// 127.0.0.1) and call the guest's pager (a pty), and "Usuń" takes the order
// off the open orders.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "demo_copy.h"
#include "tests/support/pty_reader.h"

namespace {

using itest::DemoCopy;

// A UDP socket on 127.0.0.1 that keeps what arrives.
class UdpSink {
 public:
  UdpSink() {
    fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &size) != 0)
      return;
    port_ = ntohs(a.sin_port);
  }
  ~UdpSink() {
    if (fd_ >= 0) ::close(fd_);
  }
  int Port() const { return port_; }
  // The datagrams that came within a second of the last one.
  std::vector<std::string> Received() {
    std::vector<std::string> got;
    pollfd p{fd_, POLLIN, 0};
    while (::poll(&p, 1, 1000) > 0) {
      char b[512];
      const ssize_t n = ::recv(fd_, b, sizeof b, 0);
      if (n < 0) break;
      got.emplace_back(b, static_cast<size_t>(n));
    }
    return got;
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

TEST(OrderHandOutWalk, AFinishedOrderIsHandedOutCalledAndRemovedAtTheCounter) {
  DemoCopy demo("mesora-hand-out-");
  UdpSink tv;
  testsupport::PtyReader pager;
  ASSERT_GT(tv.Port(), 0);
  ASSERT_FALSE(pager.Path().empty());
  ASSERT_TRUE(demo.Make("table7finished pager 4 tv " + std::to_string(tv.Port())));

  const itest::CommandRun r = demo.RunWith("ORVANTA_COM4='" + pager.Path() + "'", "order-handed-out-at-counter.txt");
  // Every expectation and keyed answer held: the rows as handed out, the
  // new order #0014 on table 7 after "Usuń".
  EXPECT_EQ(r.exitCode, 0) << r.output;
  // "Nr na TV": the order's number three times.
  const std::vector<std::string> datagrams = tv.Received();
  ASSERT_EQ(datagrams.size(), 3u) << r.output;
  for (const std::string& d : datagrams) EXPECT_NE(d.find("13"), std::string::npos) << d;
  // "Przywołaj": the guest's pager called with the order's number.
  EXPECT_EQ(pager.Received(6), "\x01" "0013\x03") << r.output;
  std::error_code ec;
  EXPECT_GT(std::filesystem::file_size(demo.Pictures() / "counter-hand-out.png", ec), 1000u);
  itest::KeepPictures(demo, "bill-lists");
}

}  // namespace
