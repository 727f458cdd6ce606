/*
 * Tests the receipt feed, which takes datagrams from a UDP port and hands them to a callback, and
 * the check that keeps picture names inside the slide folder. The callback fills a list under a
 * mutex and wakes the test through a condition variable.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "display_scene.h"
#include "platform/udp.h"
#include "receipt_feed.h"

using namespace display;

TEST(ReceiptFeedThread, ATakenPortIsTriedAgainAndDatagramsArriveWhole) {
  platform::UdpSocket holder;  // the old display still holds the port
  ASSERT_TRUE(holder.Open());
  ASSERT_TRUE(holder.Bind(htonl(INADDR_LOOPBACK), 0));
  // Port 0 let the system choose, so the number has to be read back.
  const uint16_t port = holder.LocalPort();
  std::mutex lock;
  std::condition_variable arrived;
  std::vector<std::string> got;
  ReceiptFeedThread feed;
  // Start succeeds although the port is taken; Bound tells when the bind has worked.
  ASSERT_TRUE(feed.Start("127.0.0.1", port, [&](std::string d) {
    std::lock_guard<std::mutex> l(lock);
    got.push_back(std::move(d));
    arrived.notify_all();
  }));
  EXPECT_FALSE(feed.Bound());
  holder.Close();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!feed.Bound() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(feed.Bound());
  platform::UdpSocket tx;
  ASSERT_TRUE(tx.Open());
  const std::string longest(kMaxDatagram, 'x');
  const std::string tooLong(kMaxDatagram + 50, 'y');
  tx.SendTo(longest.data(), longest.size(), htonl(INADDR_LOOPBACK), port);
  tx.SendTo(tooLong.data(), tooLong.size(), htonl(INADDR_LOOPBACK), port);
  {
    // The size is tested under the lock, so datagrams that came before the wait count too.
    std::unique_lock<std::mutex> l(lock);
    ASSERT_TRUE(arrived.wait_for(l, std::chrono::seconds(20), [&] { return got.size() == 2; }));
  }
  EXPECT_EQ(got[0], longest);
  EXPECT_EQ(got[1], tooLong.substr(0, kMaxDatagram));  // cut to the largest datagram
  feed.Stop();
  EXPECT_FALSE(feed.Bound());
  // Five parts make no IPv4 address, so Start fails at once.
  EXPECT_FALSE(feed.Start("0.0.0.0.1", port, nullptr));
}

TEST(ReceiptFeedThread, GraphicNamesStayInTheSlideFolder) {
  struct Case {
    const char* name;
    const char* path;
  } cases[] = {
      {"pizza.png", "/srv/slajdy/pizza.png"},
      {"menu\\pizza.png", "/srv/slajdy/menu\\pizza.png"},
      {"/etc/passwd", ""},
      {"C:\\x.png", ""},
      {"\\\\srv\\share\\x.png", ""},
      {"\\x.png", ""},
      {"../x.png", ""},
      {"menu\\..\\..\\x.png", ""},
      {"..", ""},
      {"a..b.png", "/srv/slajdy/a..b.png"},
  };
  // A ".." is refused only as a whole path part, with either slash, so "a..b.png" passes.
  for (const Case& c : cases) EXPECT_EQ(ConfinedGraphicPath(c.name, "/srv/slajdy/"), c.path) << c.name;
}
