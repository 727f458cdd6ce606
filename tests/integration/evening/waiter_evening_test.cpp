// A waiter's evening at the order window, replayed and painted by the host
// program with the real module on the demo restaurant: cash into the
// drawer, a tip, a bill paid on the fiscal receipt (the fiscal-sim program
// on a pty), the next order charged to a hotel room (KWHotel's exchange
// folder), the guests of the other hotels around, each hotel with its own
// program (DM Plaza through a peer in the exchange folder, Biznes Hotel's
// credit file, Roomadmin and PMS Previo at a web peer on 127.0.0.1, Chart
// in the test MariaDB), and the takings at the end.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "demo_copy.h"
#include "hostapi/mazovia.h"
#include "tests/support/hotel_web_peer.h"
#include "tests/support/mariadb_server.h"
#include "walk_peers.h"

namespace {

using itest::DemoCopy;
using itest::PixelOf;
using itest::ReadText;

// DM Plaza in its exchange folder: each request of a guest ("p...") is
// answered with Jan Kowalski, each charge ("r...") with OK.
class DMPlazaFolderPeer {
 public:
  explicit DMPlazaFolderPeer(std::filesystem::path folder) : folder_(std::move(folder)) {
    thread_ = std::thread([this] {
      while (!stop_) {
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(folder_, ec)) {
          const std::string name = e.path().filename().string();
          if (name.size() < 5 || name.compare(name.size() - 4, 4, ".dat") != 0) continue;
          if (name[0] == 'p') Answer(e.path(), 'o', std::string("Jan Kowalski") + std::string(23, ' ') + "00004711\r\nFirma\r\n");
          if (name[0] == 'r') Answer(e.path(), 'z', "OK\r\n"), ++charges_;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    });
  }
  ~DMPlazaFolderPeer() {
    stop_ = true;
    thread_.join();
  }
  int Charges() const { return charges_; }

 private:
  // The request read (and taken away), the answer put beside it whole.
  void Answer(const std::filesystem::path& request, char letter, const std::string& text) {
    const std::string stem = request.filename().string().substr(1);
    std::error_code ec;
    std::filesystem::remove(request, ec);
    const std::filesystem::path aside = folder_ / "answer.tmp";
    std::ofstream(aside, std::ios::binary) << text;
    std::filesystem::rename(aside, folder_ / (letter + stem), ec);
  }
  std::filesystem::path folder_;
  std::atomic<bool> stop_{false};
  std::atomic<int> charges_{0};
  std::thread thread_;
};

TEST(WaiterEvening, CashTipBillEveryHotelProgramAndTakingsArePaintedAndKept) {
  DemoCopy demo("mesora-evening-");
  ASSERT_TRUE(demo.MakeUnseeded());
  const std::string data = demo.Data();
  itest::PutContractor(data, 42);
  const std::string memory = (demo.Top() / "fiscal.mem").string();
  const std::string pty = (demo.Top() / "fiscal.pty").string();
  itest::FiscalPrinterProgram fiscal(memory, pty);
  ASSERT_TRUE(fiscal.Ready());

  // The other hotels' programs and their peers.
  if (::access("/usr/bin/curl", X_OK) != 0) GTEST_SKIP() << "the hotels' web services need curl";
  std::string noDatabase;
  const testsupport::MariaDbServer* chart = testsupport::TestMariaDb(&noDatabase);
  if (!chart) GTEST_SKIP() << "Chart's hotel needs the test MariaDB: " << noDatabase;
  mesora::test::HotelWebPeer web("", "");
  ASSERT_GT(web.port(), 0) << "the web peer did not start";
  web.Answer(200, "{}", "application/json", 0, "POST");
  web.Answer(200,
             R"([{"roomReservationId":31,"room":{"roomId":501,"roomName":"A12"},"guests":[{"id":9001,"name":"Anna Zak"}]}])",
             "application/json", 0, "GET");
  const int account = static_cast<int>(getpid()) * 10 + 9;
  const std::string konto = std::to_string(account);
  ASSERT_EQ(testsupport::AdminSql(*chart, "source " + std::string(MESORA_SOURCE_DIR) +
                                              "/module/hotels/tests/data/chart_schema.sql"),
            0);
  ASSERT_EQ(testsupport::AdminSql(*chart, "SET NAMES utf8mb4; DELETE FROM dbo.konta WHERE pokoj = '9812' OR id_konta = " +
                                              konto + "; DELETE FROM dbo.obciaz WHERE konto = " + konto +
                                              "; INSERT INTO dbo.konta (id_konta, nazwa, pokoj) VALUES (" + konto +
                                              ", 'Jan Kowalski', '9812')"),
            0);
  ::setenv("MESORA_SEED_HOTEL_WEB", web.url().c_str(), 1);
  ::setenv("MESORA_SEED_HOTEL_CA", web.caFile().c_str(), 1);
  ::setenv("MESORA_SEED_CHART_PORT", std::to_string(chart->port).c_str(), 1);
  ::setenv("MESORA_SEED_CHART_USER", chart->user.c_str(), 1);
  ::setenv("MESORA_SEED_CHART_PASSWORD", chart->password.c_str(), 1);
  const itest::CommandRun seeded =
      itest::RunCommand("'" MESORA_BIN_DIR "/mesora_walks_seed' '" + data + "' hotelprograms 2>&1");
  for (const char* name : {"MESORA_SEED_HOTEL_WEB", "MESORA_SEED_HOTEL_CA", "MESORA_SEED_CHART_PORT",
                           "MESORA_SEED_CHART_USER", "MESORA_SEED_CHART_PASSWORD"})
    ::unsetenv(name);
  ASSERT_EQ(seeded.exitCode, 0) << seeded.output;
  const std::filesystem::path exchange = std::filesystem::path(data) / "dyski" / "c" / "Integracja";
  DMPlazaFolderPeer plaza(exchange);

  const itest::CommandRun r =
      demo.RunWith("ORVANTA_COM1='" + pty + "' ORVANTA_FISCAL_COM=1 ORVANTA_CONTRACTORS=42 ODBCSYSINI='" +
                       chart->odbcSysIni + "'",
                   "waiter-evening.txt");
  EXPECT_EQ(r.exitCode, 0) << r.output;
  // Each step painted.
  for (const char* picture : {"evening-1-stolik.png", "evening-2-wplata.png", "evening-3-rachunek.png",
                              "evening-4-kawa.png", "evening-5-pokoj.png", "evening-hotel-dmplaza.png",
                              "evening-hotel-biznes.png", "evening-hotel-roomadmin.png", "evening-hotel-previo.png",
                              "evening-hotel-chart.png", "evening-6-utarg.png"})
    EXPECT_NE(PixelOf(demo.Pictures() / picture, 10, 10), COLORREF(0xFFFFFFFF)) << picture;
  // One receipt of 12.00; the coffee went to the hotel, once.
  const std::string fiscalMemory = ReadText(memory);
  EXPECT_NE(fiscalMemory.find("receipts 1\n"), std::string::npos) << fiscalMemory;
  EXPECT_NE(fiscalMemory.find("last-total 1200\n"), std::string::npos) << fiscalMemory;
  const std::string transactions =
      ReadText(std::filesystem::path(data) / "dyski" / "c" / "Integracja" / "Transakcje.txt");
  int charged = 0;
  for (char c : transactions) charged += c == '\n';
  EXPECT_EQ(charged, 1) << transactions;
  // Each of the other hotels took its guest's coffee once: DM Plaza's
  // charge, Biznes Hotel's credit, Roomadmin's and PMS Previo's posts,
  // Chart's charge of the line.
  EXPECT_EQ(plaza.Charges(), 1);
  const std::string credits = ReadText(exchange / "plik.xml");
  size_t credit = 0;
  for (size_t at = credits.find("<kredyt>"); at != std::string::npos; at = credits.find("<kredyt>", at + 1)) ++credit;
  EXPECT_EQ(credit, 1u) << credits;
  int posts = 0;
  for (const std::string& request : web.Requests()) posts += request.find("\"POST\"") != std::string::npos;
  EXPECT_EQ(posts, 2);
  std::string chartCharges;
  testsupport::AdminSql(*chart, "SELECT COUNT(*) FROM dbo.obciaz WHERE konto = " + konto, &chartCharges);
  EXPECT_EQ(std::atoi(chartCharges.c_str()), 1) << chartCharges;
  // The takings: the change paid in, the receipt and the tip with it.
  const std::string summary = ReadText(std::filesystem::path(data) / "rap1.txt");
  EXPECT_NE(summary.find("Wpłaty                         200.00\n"_mz), std::string::npos) << summary;
  EXPECT_NE(summary.find("Napiwki                          4.00\n"_mz), std::string::npos) << summary;
  EXPECT_NE(summary.find("Ilość paragonów           1     12.00\n"_mz), std::string::npos) << summary;
}

}  // namespace
