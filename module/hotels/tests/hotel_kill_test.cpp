// Closings charged to KWHotel and to Chart killed at every step point of
// the charge and of the closing after it: the next run charges the room
// exactly once and closes the bill once. Where the hotel cannot tell
// whether a cut charge reached it, the person at the station is asked.
#include <gtest/gtest.h>
#include <valgrind/valgrind.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "hostapi/document_records.h"
#include "hostapi/host_slots.h"
#include "module/hotels/hotel.h"
#include "module/hotels/hotel_files.h"
#include "module/billing/rachunek.h"
#include "module/billing/tests/closing_fixture.h"
#include "module/hotels/tests/chart_room.h"
#include "module/hotels/tests/hotel_fixture.h"
#include "module/hotels/tests/hotel_test_support.h"
#include "module/core/settings_store.h"
#include "module/inc/text_field.h"
#include "module/templates/templates.h"
#include "tests/killharness/killharness.h"
#include "tests/support/mariadb_server.h"

namespace {

using namespace mesora;

constexpr int kYes = 0x5009, kNo = 0x5002;
constexpr int kAsked = 1000;  // added to a run's answer when the person was asked

class HotelClosingKills : public test::ClosingFolderTest {
 protected:
  void SetUp() override {
    test::ClosingFolderTest::SetUp();
    StopPeers();
    ASSERT_EQ(HostSetTemplateBlock(GetDialogTemplateBlock()), 0);
  }
  void TearDown() override {
    HostTestSetDialogScript(nullptr);
    test::ClosingFolderTest::TearDown();
  }
  static void Configure(int16_t kind, const std::string& folder, const HotelChartSettings* chart = nullptr) {
    CHotelDialog hotel;
    hotel.ReadConfig();
    hotel.config.type = kind;
    PutText(hotel.config.folder, folder.c_str());
    if (chart) hotel.config.chart = *chart;
    ASSERT_EQ(hotel.WriteConfig(), 0);
  }
  // The closing by the hotel key as the payment dialog makes it: the
  // charge, then the RW; the person's answers queued for the run, and
  // kAsked added when a box asked whether the bill was charged.
  static int CloseToHotel(int ident) {
    const int answer = CloseBill(ident, kCloseRwAfterHotel, true);
    return answer + (hoteltest::AnyBoxHas("Czy rachunek został już dopisany") ? kAsked : 0);
  }
  // The closing killed at each step point (every n-th of those that reach
  // no peer), then run again with the person answering what the hotel
  // holds (charged()): check() gives the problems of the room's charge.
  struct Runs {
    int points = 0, asked = 0;
  };
  Runs KillAndRerun(int ident, const std::function<void()>& restore, const std::function<bool()>& charged,
                    const std::function<std::vector<std::string>()>& check, std::vector<std::string>& problems) {
    killharness::DataFolder folder(folder_.string());
    folder.Snapshot();
    const auto close = [ident] { return CloseToHotel(ident); };
    Runs runs;
    const killharness::ChildRun counted = killharness::RunInChild(close);
    EXPECT_EQ(counted.answer, 0);
    if (counted.answer != 0) return runs;
    for (const std::string& p : check()) problems.push_back("uncut run: " + p);
    // Every point of the hotel's files and calls, the journal's records
    // before the first and after the last of them; of the others a few.
    const char* kills = std::getenv("MESORA_CLOSING_KILLS");
    const bool all = kills && std::string(kills) == "all";
    const auto peer = [](const std::string& point) {
      return point.find("hotel:") != std::string::npos || point.find("chart:") != std::string::npos;
    };
    int firstPeer = 0, lastPeer = 0;
    for (int n = 1; n <= counted.steps; ++n)
      if (peer(counted.names[static_cast<size_t>(n - 1)])) {
        if (!firstPeer) firstPeer = n;
        lastPeer = n;
      }
    for (int n = 1; n <= counted.steps; ++n) {
      const std::string& point = counted.names[static_cast<size_t>(n - 1)];
      const bool charge = peer(point) || n < firstPeer || (n > lastPeer && n <= lastPeer + 4);
      if (!all && !charge && n % (RUNNING_ON_VALGRIND ? 60 : 15) != 0) continue;
      const bool write = point[0] == 'W';
      for (int mode = 0; mode <= (write ? 1 : 0); ++mode) {
        const std::string where = "point " + std::to_string(n) + " (" + point + (mode ? ", half written" : "") + "): ";
        folder.Restore();
        restore();
        ++runs.points;
        if (!killharness::RunInChild(close, n, mode).killed) problems.push_back(where + "not reached");
        HostTestClearBoxes(0);
        HostTestQueueAnswer(charged() ? kYes : kNo);
        const killharness::ChildRun next = killharness::RunInChild(close);
        HostTestClearBoxes(0);
        if (next.answer >= kAsked) ++runs.asked;
        if (next.answer % kAsked != 0) problems.push_back(where + "the next run answered " + std::to_string(next.answer));
        for (const std::string& p : check()) problems.push_back(where + p);
        if (ClosedRecords() != 1) problems.push_back(where + std::to_string(ClosedRecords()) + " closed records");
        if (HostTestDocumentCount(hostdoc::kInternalIssue) != 1)
          problems.push_back(where + std::to_string(HostTestDocumentCount(hostdoc::kInternalIssue)) + " RW documents");
        if (OpenBill(ident)) problems.push_back(where + "open bill left");
        if (JournalLeft(ident)) problems.push_back(where + "journal left");
      }
    }
    folder.Restore();
    restore();
    return runs;
  }
};

TEST_F(HotelClosingKills, KWHotelIsChargedOnceWhereverTheClosingWasCut) {
  const std::string exchange = (folder_ / "wymiana").string();
  Configure(kHotelKWHotel, exchange);
  test::HotelTest::WriteAll(exchange + "/Rezerwacje.txt",
                            "101;Jan Kowalski;901;11;2000-01-01;2099-12-31 23:00;0;0;1000.00;0.00\r\n"
                            "102;Anna Nowak;902;12;2000-01-01;2099-12-31 23:00\r\n");
  const int ident = NewBill(0, 0, 901);
  const auto lines = [&] {
    int n = 0;
    for (const std::string& line : SplitKeepingEndings(test::HotelTest::ReadAll(exchange + "/Transakcje.txt")))
      if (line.rfind("901;", 0) == 0 && line.back() == '\n') ++n;
    return n;
  };
  std::vector<std::string> problems;
  const Runs runs = KillAndRerun(
      ident, [] {}, [&] { return lines() == 2; },
      [&] {
        std::vector<std::string> out;
        const std::string transactions = test::HotelTest::ReadAll(exchange + "/Transakcje.txt");
        // Both lines once, and nothing else (no torn start of them).
        if (lines() != 2 || SplitKeepingEndings(transactions).size() != 2) out.push_back("Transakcje.txt: " + transactions);
        const std::string reservations = test::HotelTest::ReadAll(exchange + "/Rezerwacje.txt");
        if (reservations != "101;Jan Kowalski;901;11;2000-01-01;2099-12-31 23:00;0;1;1000.00;100.00;\r\n"
                            "102;Anna Nowak;902;12;2000-01-01;2099-12-31 23:00\r\n")
          out.push_back("Rezerwacje.txt: " + reservations);
        if (!std::filesystem::exists(exchange + "/Towary.txt")) out.push_back("no Towary.txt");
        for (const char* aside : {"/Rezerwacje.tmp", "/Towary.txt.tmp"})
          if (std::filesystem::exists(exchange + aside)) out.push_back(std::string(aside) + " left");
        return out;
      },
      problems);
  EXPECT_GT(runs.points, 10);
  EXPECT_TRUE(problems.empty()) << testing::PrintToString(problems);
}

// Chart on the project's schema in MariaDB: the room's person chosen on the
// chooser, every line a call in one transaction. Chart cannot say whether
// a bill was charged: after a cut charge the person is asked.
TEST_F(HotelClosingKills, ChartIsChargedOnceAndThePersonIsAskedAfterACutCharge) {
  std::string why;
  const testsupport::MariaDbServer* server = testsupport::TestMariaDb(&why);
  if (!server) GTEST_SKIP() << why;
  const int room = 1 + static_cast<int>(getpid() % 9000), account = static_cast<int>(getpid()) * 10 + 5;
  const auto sql = [&](const std::string& text, std::string* out = nullptr) {
    return test::ChartSql(*server, text, out);
  };
  HotelChartSettings chart{};
  ASSERT_EQ(test::PrepareChartRoom(*server, account, room, &chart), 0);
  Configure(kHotelChart, "", &chart);
  const int ident = NewBill(0, 0, 0);
  // The room typed on the pad is the one the bill offers.
  ChangeStoredBill(ident, [&](OrderHeaderRecord& h) { h.NrPokoju = static_cast<int16_t>(room); });
  // The chooser takes the first person.
  ASSERT_EQ(HostTestSetDialogScript("key F12\nkey F12\n"), 0);
  const auto charges = [&] {
    std::string out;
    sql("SELECT nazwa, ident_dok FROM dbo.obciaz WHERE konto = " + std::to_string(account) + " ORDER BY id", &out);
    return out;
  };
  std::vector<std::string> problems;
  const std::string once = "Zupa\t" + std::to_string(ident) + "\nKotlet\t" + std::to_string(ident) + "\n";
  const Runs runs = KillAndRerun(
      ident, [&] { sql("DELETE FROM dbo.obciaz WHERE konto = " + std::to_string(account)); },
      [&] { return !charges().empty(); },
      [&] {
        std::vector<std::string> out;
        if (charges() != once) out.push_back("charges: " + charges());
        return out;
      },
      problems);
  sql("DELETE FROM dbo.konta WHERE id_konta = " + std::to_string(account) +
      "; DELETE FROM dbo.obciaz WHERE konto = " + std::to_string(account));
  EXPECT_GT(runs.points, 5);
  EXPECT_GT(runs.asked, 0) << "a charge cut in the hotel's call is settled by the person";
  EXPECT_TRUE(problems.empty()) << testing::PrintToString(problems);
}

}  // namespace
