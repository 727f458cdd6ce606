// A booking killed at the points around its kitchen tickets (above all
// after they went out, before the order's lines record them), then booked
// again by the next pass: the kitchen prints each ticket once, the
// order's lines end known to the kitchen, and no note is left.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <valgrind/valgrind.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "module/handheld/booked_files.h"
#include "module/handheld/exchange_dir.h"
#include "module/handheld/tests/booking_fixture.h"
#include "module/kitchen/tests/kitchen_peers.h"
#include "tests/killharness/killharness.h"

namespace mesora {
namespace {

class KitchenKill : public test::BookingTest {
 protected:
  int Pass() {
    ImportHandheldOrders(dir_.c_str(), nullptr, catalogue_.get());
    return 0;
  }
  // What the kitchen printer took since `from`: a mark of the test's own
  // is sent after everything else, and the listener takes connections in
  // order, so all that came before it is read once the mark is.
  std::string PrintedSince(size_t from) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(kitchen_->Port()));
    const bool sent = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::write(fd, "|", 1) == 1;
    ::close(fd);
    if (!sent) return "(no mark)";
    // Five seconds at most (the mark may still wait in the backlog).
    for (int i = 0; i < 500; ++i) {
      const std::string all = kitchen_->Received(from + 1);
      const size_t mark = all.find('|', from);
      if (mark != std::string::npos) {
        marks_ = mark + 1;
        return all.substr(from, mark - from);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return "(the mark did not come)";
  }
  size_t marks_ = 0;
};

TEST_F(KitchenKill, TicketsThatWentOutAreNotPrintedAgainAfterAKill) {
  Upload("03_a.pal", Order("", {"2"}));
  killharness::DataFolder folder(folder_.string());
  folder.Snapshot();
  const killharness::ChildRun counted = killharness::RunInChild([&] { return Pass(); });
  ASSERT_FALSE(counted.killed);
  ASSERT_EQ(PrintedSince(0), "Zupa 2;");
  int sentPoint = 0;
  for (int n = 1; n <= counted.steps; ++n)
    if (counted.names[size_t(n - 1)] == "C bonownik: bony w kuchni") sentPoint = n;
  ASSERT_GT(sentPoint, 1) << testing::PrintToString(counted.names);
  // From the last writes before the tickets to the lines' save and past
  // it (booking_kill_test.cpp kills at every point); under valgrind, where
  // every child is slow, from the tickets to their record.
  const int first = RUNNING_ON_VALGRIND ? sentPoint : std::max(1, sentPoint - 4);
  const int last = std::min(counted.steps, sentPoint + (RUNNING_ON_VALGRIND ? 3 : 10));
  killharness::Problems problems;
  for (int n = first; n <= last; ++n) {
    for (int mode : {0, 1}) {
      const std::string& name = counted.names[size_t(n - 1)];
      if (mode == 1 && name[0] != 'W') continue;
      const std::string where = "point " + std::to_string(n) + " (" + name + (mode ? ", half written" : "") + "): ";
      folder.Restore();
      const size_t from = marks_;
      if (!killharness::RunInChild([&] { return Pass(); }, n, mode).killed) problems.push_back(where + "not reached");
      // The next pass as the exchange's start makes it.
      killharness::RunInChild([&] {
        PurgeBookedFiles(kBookedFileDays);
        return Pass();
      });
      const std::string printed = PrintedSince(from);
      if (printed != "Zupa 2;") problems.push_back(where + "kitchen: " + printed);
      for (const std::string& p : killharness::CheckOrderStore()) problems.push_back(where + p);
      const auto open = StoredHeaders();
      if (open.size() != 1) {
        problems.push_back(where + std::to_string(open.size()) + " open orders");
        continue;
      }
      CZamowienie o;
      if (o.OtworzPlikZamowienia(open[0].IdentDok) != 0 || o.WczytajZamowienie() != 0) {
        problems.push_back(where + "the order cannot be read");
        continue;
      }
      o.ZamknijPlikZamowienia();
      if (o.counts[0] != 1 || o.lists[0][0].Ilosc != 2000 || o.lists[0][0].IloscKuchnia != 2000)
        problems.push_back(where + "lines not as sent");
      std::error_code ec;
      for (const auto& e : std::filesystem::directory_iterator(folder_ / "BONOWNIKI", ec))
        if (e.path().extension() != ".ZAP") problems.push_back(where + "left: " + e.path().filename().string());
      if (!ListExchangeFiles(dir_, "*.pal*").empty()) problems.push_back(where + "order file left");
    }
  }
  EXPECT_EQ(problems, killharness::Problems{});
}

// Two kitchen printers take the line (printer mask 3); a kill anywhere
// before the tickets are recorded, then the next pass: each printer's
// ticket went out once (one that went out before the kill is marked at
// once and not sent again), the lines end known to the kitchen.
TEST_F(KitchenKill, APrinterWhoseTicketWentOutIsNotSentAgainWhenAKillCutsTheNext) {
  kitchentest::TcpKitchenPrinter(1, kitchen_->Port());
  std::string order = Order("", {"2"});
  const size_t printers = order.find(";DRU1;");
  ASSERT_NE(printers, std::string::npos);
  order.replace(printers, 6, ";DRU3;");
  Upload("03_a.pal", order);
  killharness::DataFolder folder(folder_.string());
  folder.Snapshot();
  const killharness::ChildRun counted = killharness::RunInChild([&] { return Pass(); });
  ASSERT_FALSE(counted.killed);
  ASSERT_EQ(PrintedSince(0), "Zupa 2;Zupa 2;");
  int sentPoint = 0;
  for (int n = 1; n <= counted.steps; ++n)
    if (counted.names[size_t(n - 1)] == "C bonownik: bony w kuchni") sentPoint = n;
  ASSERT_GT(sentPoint, 1);
  const auto tickets = [](const std::string& printed) {
    size_t n = 0;
    for (size_t at = printed.find("Zupa 2;"); at != std::string::npos; at = printed.find("Zupa 2;", at + 1)) ++n;
    return n;
  };
  killharness::Problems problems;
  int tried = 0, between = 0;
  // Under valgrind a quarter of the points, yet always those at and just
  // after a printer's ticket went out (the kills between the printers).
  const auto atTicket = [&](int k) {
    return k >= 1 && counted.names[size_t(k - 1)].find("bon drukarki wys") != std::string::npos;
  };
  for (int n = 1; n <= sentPoint; ++n) {
    if (RUNNING_ON_VALGRIND && n % 4 != 0 && n != sentPoint && !atTicket(n) && !atTicket(n - 1)) continue;
    const std::string where = "point " + std::to_string(n) + " (" + counted.names[size_t(n - 1)] + "): ";
    folder.Restore();
    const size_t from = marks_;
    if (!killharness::RunInChild([&] { return Pass(); }, n).killed) problems.push_back(where + "not reached");
    ++tried;
    const size_t beforeNext = tickets(PrintedSince(from));
    if (beforeNext == 1) ++between;
    const size_t next = marks_;
    killharness::RunInChild([&] {
      PurgeBookedFiles(kBookedFileDays);
      return Pass();
    });
    const std::string printed = PrintedSince(next);
    if (beforeNext + tickets(printed) != 2)
      problems.push_back(where + std::to_string(beforeNext) + " tickets before the kill, then: " + printed);
    const auto open = StoredHeaders();
    CZamowienie o;
    if (open.size() != 1 || o.OtworzPlikZamowienia(open[0].IdentDok) != 0 || o.WczytajZamowienie() != 0) {
      problems.push_back(where + "the order cannot be read");
      continue;
    }
    o.ZamknijPlikZamowienia();
    if (o.counts[0] != 1 || o.lists[0][0].IloscKuchnia != 2000) problems.push_back(where + "lines not as sent");
  }
  folder.Restore();
  std::printf("two kitchen printers: %d points, %d kills, %d between the printers, %zu faults\n", counted.steps, tried,
              between, problems.size());
  EXPECT_GT(between, 0) << "some kills come after the first printer's ticket";
  EXPECT_EQ(problems, killharness::Problems{});
}

// A note whose tickets did not all go, or of another file, makes nothing
// known; old notes go with the purge.
TEST_F(KitchenKill, OnlyAMarkedNoteOfTheSameFileCounts) {
  constexpr int64_t kToday = 1766000000;
  HostTestFixClock(kToday);
  uint8_t digest[kBookedDigestBytes] = {1, 2, 3};
  uint8_t other[kBookedDigestBytes] = {9};
  ASSERT_TRUE(BeginBookedKitchen(3, 1, 77, digest));
  EXPECT_FALSE(BookedKitchenSent(3, 1, 77, digest));
  ASSERT_TRUE(MarkBookedKitchenSent(3, 1));
  EXPECT_TRUE(BookedKitchenSent(3, 1, 77, digest));
  EXPECT_FALSE(BookedKitchenSent(3, 1, 78, digest));
  EXPECT_FALSE(BookedKitchenSent(3, 1, 77, other));
  EXPECT_FALSE(BookedKitchenSent(3, 2, 77, digest));
  EXPECT_EQ(PurgeBookedFiles(kBookedFileDays), 0);
  HostTestFixClock(kToday + 5 * 86400);
  EXPECT_EQ(PurgeBookedFiles(kBookedFileDays), 1);
  EXPECT_FALSE(BookedKitchenSent(3, 1, 77, digest));
  EndBookedKitchen(3, 1);
  EXPECT_FALSE(MarkBookedKitchenSent(3, 1)) << "no note to mark";
}

}  // namespace
}  // namespace mesora
