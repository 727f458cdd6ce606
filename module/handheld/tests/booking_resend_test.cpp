// A new order's file sent again after its order was finished (the handheld
// never got the answer): answered again, never booked as a second order
// nor closed a second time; also when the booking was killed between the
// finish and the answer.
#include <gtest/gtest.h>
#include <valgrind/valgrind.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "hostapi/mazovia.h"
#include "module/handheld/booked_files.h"
#include "module/handheld/exchange_dir.h"
#include "module/handheld/tests/booking_fixture.h"
#include "tests/killharness/killharness.h"

namespace mesora {
namespace {

using Resend = test::BookingTest;

TEST_F(Resend, AFinishingFileSentAgainIsAnsweredAgain) {
  struct Case {
    const char* kom;
    int handheldId;
    int receipts;
    bool existing;  // the file names an order booked before
  };
  int closed = 0;
  for (const Case& c : {Case{"PARAGON", 1, 1, false}, Case{"NIEFISKALNY", 2, 0, false}, Case{"RW", 3, 0, false},
                        Case{"PARAGON", 4, 1, true}}) {
    SCOPED_TRACE(c.handheldId);
    int existing = 0;
    if (c.existing) {
      ASSERT_EQ(Book(Order("", {"1"}, 0, "", c.handheldId)), 2);
      existing = StoredHeaders()[0].IdentDok;
    }
    const std::string file = Order(c.kom, c.existing ? std::vector<std::string>{"1", "2"} : std::vector<std::string>{"1"},
                                   existing, "", c.handheldId);
    const int receiptsBefore = main_->Counters().receipts;
    ASSERT_EQ(Book(file), c.existing ? 1 : 2);
    ++closed;
    ASSERT_EQ(ClosedRecords(), closed);
    const int ident = ClosedIdent(closed - 1);
    const std::string answer = Answer(ident, c.handheldId);
    EXPECT_EQ(answer.rfind("OK", 0), 0u) << answer;
    EXPECT_EQ(main_->Counters().receipts - receiptsBefore, c.receipts);
    const int receipts = main_->Counters().receipts;
    const std::string kitchen = kitchen_->Received();
    // The answer lost: the same file comes again, and again.
    for (int again = 0; again < 2; ++again) {
      char name[64];
      HandheldAnswerFileName(name, sizeof name, 3, c.handheldId, ident);
      std::filesystem::remove(exchange_ / name);
      EXPECT_EQ(Book(file), 0);
      EXPECT_EQ(Answer(ident, c.handheldId), answer);
      EXPECT_EQ(ClosedRecords(), closed) << "no second order";
      EXPECT_TRUE(StoredHeaders().empty());
      EXPECT_EQ(main_->Counters().receipts, receipts);
    }
    EXPECT_EQ(kitchen_->Received(), kitchen) << "nothing printed again in the kitchen";
  }
  // Another file under a finished order's ids is a new order.
  EXPECT_EQ(Book(Order("PARAGON", {"2"})), 2);
  EXPECT_EQ(ClosedRecords(), closed + 1);
  EXPECT_EQ(main_->Counters().receipts, 3);
  EXPECT_EQ(StoredHeaders().size(), 0u);
}

TEST_F(Resend, RecordsOfOldBookingsArePurged) {
  ASSERT_EQ(Book(Order("", {"1"})), 2);
  BookedFileRecord old{};
  old.handheld = 3;
  old.handheldOrderId = 9;
  old.identDok = 77;
  std::snprintf(old.date, sizeof old.date, "20000101");
  ASSERT_TRUE(RememberBookedFile(old));
  EXPECT_EQ(PurgeBookedFiles(kBookedFileDays), 1);
  EXPECT_FALSE(ReadBookedFile(3, 9, nullptr));
  BookedFileRecord kept{};
  ASSERT_TRUE(ReadBookedFile(3, 1, &kept)) << "today's booking stays";
  EXPECT_EQ(kept.identDok, StoredHeaders()[0].IdentDok);
}

class ResendKill : public test::BookingTest {
 protected:
  void SetUp() override {
    BookingTest::SetUp();
    // The printer and terminal as programs: the harness forks.
    StopPeers();
    programs_.emplace((std::filesystem::temp_directory_path() / ("mesora-handheld-peers-" + Tag(0))).string());
    ASSERT_TRUE(programs_->Ready());
  }
  void TearDown() override {
    programs_.reset();
    BookingTest::TearDown();
  }
  // Every pass of the exchange over the folder.
  int Pass() {
    ImportHandheldOrders(dir_.c_str(), nullptr, catalogue_.get());
    return 0;
  }
  std::optional<test::PeerPrograms> programs_;
};

TEST_F(ResendKill, KilledBetweenTheFinishAndTheAnswer) {
  Upload("03_a.pal", Order("PARAGON", {"1"}));
  killharness::DataFolder folder(folder_.string());
  folder.Snapshot();
  const killharness::ChildRun counted = killharness::RunInChild([&] { return Pass(); });
  ASSERT_FALSE(counted.killed);
  // The answer is the last file moved into place before the order file goes.
  int answerPoint = 0;
  for (int n = 1; n <= counted.steps; ++n)
    if (counted.names[size_t(n - 1)] == "R wymiana: przeniesienie") answerPoint = n;
  ASSERT_GT(answerPoint, 1) << testing::PrintToString(counted.names);
  folder.Restore();
  const int receipts = programs_->Receipts();
  ASSERT_TRUE(killharness::RunInChild([&] { return Pass(); }, answerPoint).killed);
  EXPECT_EQ(ClosedRecords(), 1) << "finished before the kill";
  EXPECT_EQ(programs_->Receipts() - receipts, 1);
  // The handheld sends the file again beside the one left taken aside.
  Upload("03_b.pal", Order("PARAGON", {"1"}));
  EXPECT_FALSE(killharness::RunInChild([&] { return Pass(); }).killed);
  EXPECT_EQ(ClosedRecords(), 1) << "no second order";
  EXPECT_TRUE(StoredHeaders().empty());
  EXPECT_EQ(programs_->Receipts() - receipts, 1);
  EXPECT_EQ(Answer(ClosedIdent(0)), "OK");
  EXPECT_EQ(ListExchangeFiles(dir_, "*.pal*"), std::vector<std::string>{});
  EXPECT_EQ(killharness::CheckOrderStore(), killharness::Problems{});
}

// New and existing orders closed with a receipt or charged to the host's
// hotel, killed at the points of a pass (the answer's always, the others
// at random, every one with MESORA_HANDHELD_KILLS=all; the seed printed,
// MESORA_HANDHELD_KILL_SEED repeats one); then the handheld sends the file
// again and the next pass, itself killed at random, and one more pass run.
// Each order is booked once with each item once, closed once with one
// receipt or hotel charge, answered, and nothing is left half-written.
TEST_F(ResendKill, EveryOrderBookedOnceWhateverTheKills) {
  constexpr int kStay = 7;
  ASSERT_EQ(HostTestPutHotelStay(kStay, 12, 0, "Jan Kowalski"), 0);
  ASSERT_EQ(IniFileCall(2, "Gastro", "Hotel", "%d,%s", 0, "") & 0xFFFF, 0);
  const struct Case {
    const char* name;
    const char* kom;
    bool existing;
    int receipts;
    int charges;  // lines charged to the stay
    double value;
  } cases[] = {
      {"new PARAGON", "PARAGON", false, 1, 0, 10},
      {"existing PARAGON", "PARAGON", true, 1, 0, 20},
      {"new HOTEL", "HOTEL", false, 0, 1, 10},
      {"existing HOTEL", "HOTEL", true, 0, 2, 20},
  };
  const char* kills = std::getenv("MESORA_HANDHELD_KILLS");
  const bool all = kills && std::string(kills) == "all";
  const char* seedText = std::getenv("MESORA_HANDHELD_KILL_SEED");
  const unsigned seed = seedText ? static_cast<unsigned>(std::strtoul(seedText, nullptr, 10)) : std::random_device{}();
  std::printf("MESORA_HANDHELD_KILL_SEED=%u\n", seed);
  RecordProperty("seed", std::to_string(seed));
  std::mt19937 random(seed);
  // Under valgrind every child is slow: the answer's point only.
  const int share = RUNNING_ON_VALGRIND ? 0 : 3;

  // Each case starts from the folder as it is now.
  namespace fs = std::filesystem;
  const fs::path base = fs::path(folder_.string() + ".base");
  fs::remove_all(base);
  fs::copy(folder_, base, fs::copy_options::recursive);
  const auto startCase = [&] {
    for (const auto& e : fs::directory_iterator(folder_)) fs::remove_all(e.path());
    for (const auto& e : fs::directory_iterator(base)) fs::copy(e.path(), folder_ / e.path().filename(), fs::copy_options::recursive);
  };
  killharness::DataFolder folder(folder_.string());
  killharness::Problems problems;
  int handheldId = 10;
  for (const Case& c : cases) {
    startCase();
    ++handheldId;
    int ident = 0;
    if (c.existing) {
      ASSERT_EQ(Book(Order("", {"1"}, 0, ";HTL12", handheldId)), 2) << c.name;
      ident = StoredHeaders()[0].IdentDok;
    }
    const std::string file = Order(c.kom, c.existing ? std::vector<std::string>{"1", "1"} : std::vector<std::string>{"1"},
                                   ident, ";HTL12", handheldId);
    Upload("03_a.pal", file);
    folder.Snapshot();
    const killharness::ChildRun counted = killharness::RunInChild([&] { return Pass(); });
    ASSERT_FALSE(counted.killed) << c.name;
    std::set<int> points;
    int answerPoint = 0;
    for (int n = 1; n <= counted.steps; ++n)
      if (counted.names[size_t(n - 1)] == "R wymiana: przeniesienie") answerPoint = n;
    points.insert(answerPoint);
    for (int n = 1; n <= counted.steps; ++n)
      if (all) points.insert(n);
    std::uniform_int_distribution<int> anyPoint(1, counted.steps);
    for (int i = 0; i < share; ++i) points.insert(anyPoint(random));
    for (int n : points) {
      const std::string& name = counted.names[size_t(n - 1)];
      const int mode = name[0] == 'W' ? int(random() % 2) : 0;
      const int resendKill = int(random() % 2) ? anyPoint(random) : 0;
      const std::string where = std::string(c.name) + " point " + std::to_string(n) + " (" + name +
                                (mode ? ", half written" : "") + "), resend killed at " + std::to_string(resendKill) + ": ";
      folder.Restore();
      const int receipts = programs_->Receipts();
      const size_t kitchen = kitchen_->Received().size();
      if (!killharness::RunInChild([&] { return Pass(); }, n, mode).killed) problems.push_back(where + "not reached");
      Upload("03_b.pal", file);
      killharness::RunInChild([&] { return Pass(); }, resendKill);
      // The last pass as the exchange's start makes it.
      killharness::RunInChild([&] {
        PurgeBookedFiles(kBookedFileDays);
        return Pass();
      });
      for (const std::string& p : killharness::CheckOrderStore()) problems.push_back(where + p);
      if (!StoredHeaders().empty()) problems.push_back(where + "open orders left");
      if (ClosedRecords() != 1) problems.push_back(where + std::to_string(ClosedRecords()) + " closed");
      const int closedIdent = ClosedIdent(0);
      if (ident && closedIdent != ident) problems.push_back(where + "another order closed");
      ClosedBillRecord closed{};
      if (CRachunki().FindClosedBill(closedIdent, &closed) < 0 || closed.Wartosc != c.value * test::kZl)
        problems.push_back(where + "closed for " + std::to_string(closed.Wartosc / test::kZl));
      if (programs_->Receipts() - receipts != c.receipts)
        problems.push_back(where + std::to_string(programs_->Receipts() - receipts) + " receipts");
      if (HostTestStayCharges(kStay, nullptr, 0) != c.charges)
        problems.push_back(where + std::to_string(HostTestStayCharges(kStay, nullptr, 0)) + " hotel charges");
      // Printed in the kitchen; a kill after the ticket went out and before
      // the order recorded it prints it once more (a ticket is never lost).
      const std::string printed = kitchen_->Received(kitchen + 1).substr(kitchen);
      if (printed != "Zupa 1;" && printed != "Zupa 1;Zupa 1;") problems.push_back(where + "kitchen: " + printed);
      const std::string answer = Answer(closedIdent, handheldId);
      if (answer.rfind("OK", 0) != 0) problems.push_back(where + "answered " + answer);
      char answerName[64];
      HandheldAnswerFileName(answerName, sizeof answerName, 3, handheldId, closedIdent);
      for (const std::string& left : Files())
        if (left != answerName) problems.push_back(where + "left in the exchange folder: " + left);
      std::error_code ec;
      for (const auto& e : std::filesystem::directory_iterator(folder_ / "BONOWNIKI", ec))
        if (e.path().extension() != ".ZAP" || e.file_size() != sizeof(BookedFileRecord))
          problems.push_back(where + "left: " + e.path().filename().string());
    }
  }
  startCase();
  fs::remove_all(base);
  EXPECT_EQ(problems, killharness::Problems{});
}

}  // namespace
}  // namespace mesora
