// The waiter's script replayed by the host program with the real module on
// the demo restaurant: table 5's order opened by PIN, another waiter logged
// in at the window, a search, the kitchen, leaving, and the order opened
// again as it was stored; then the order charged to a hotel room (KWHotel's
// file exchange), and a phoned-in delivery order taken from a call the
// station's modem (a pseudo-terminal peer) reported.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "host_run.h"
#include "platform/canvas.h"

namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The regular customer's record in the customer register 6 (records of
// 2,048 bytes after the register's header): her address and zone.
struct StoredCustomer {
  bool found = false;
  std::string address;
  int zone = 0;
};
StoredCustomer CustomerOf(const fs::path& data, const std::string& name) {
  const std::string file = ReadText(data / "MMMu6.UNR");
  StoredCustomer c;
  const size_t at = file.find(name);
  if (at == std::string::npos || at < 53 || at - 53 + 2048 > file.size()) return c;
  const size_t record = at - 53;
  c.found = true;
  c.address = file.substr(record + 154, 50);
  int16_t zone = 0;
  std::memcpy(&zone, file.data() + record + 315, sizeof zone);
  c.zone = zone;
  return c;
}

TEST(WaiterScript, TheDemoWaiterServesTable5ChargesARoomAndTakesAPhonedOrder) {
  const auto top = fs::temp_directory_path() / ("mesora-waiter-" + std::to_string(getpid()));
  fs::remove_all(top);
  fs::create_directories(top);
  const fs::path data = top / "data";
  const std::string pictures = (top / "pictures").string();
  fs::create_directories(pictures);
  itest::CommandRun made = itest::RunCommand("MESORA_BIN_DIR='" MESORA_BIN_DIR "' '" MESORA_SOURCE_DIR
                                             "/demo/make-demo-data.sh' '" + data.string() + "' 2>&1");
  ASSERT_EQ(made.exitCode, 0) << made.output;
  EXPECT_NE(made.output.find("Demo floor written: 3 waiters, 3 tables, the order of table 5"), std::string::npos)
      << made.output;
  ASSERT_EQ(CustomerOf(data, "Anna Nowak").address.rfind("Polna 3", 0), 0u) << "the demo's customer before the call";
  // Bartek serves table 5: he takes its order over at the window.
  const itest::CommandRun seeded =
      itest::RunCommand("'" MESORA_BIN_DIR "/mesora_walks_seed' '" + data.string() + "' serves 2 5 2>&1");
  ASSERT_EQ(seeded.exitCode, 0) << seeded.output;
  // This station's caller identification: a modem on COM2, which the
  // modem peer makes a pseudo-terminal of its own.
  {
    std::ofstream ini(data / "Lodrik.INI", std::ios::app | std::ios::binary);
    ini << "[CallerID]\r\nPort=2,0,0,0,0\r\nParam=1,t01s.txt,baza.mdb\r\n";
  }
  const fs::path modemLog = top / "modem.log";
  // The host's clock stands at the test's start: the call is logged and
  // taken back on the same day also when a run spans midnight.
  const std::string clock = std::to_string(static_cast<long long>(std::time(nullptr)));
  const itest::CommandRun r = itest::RunCommand(
      "cd '" + data.string() + "' && env ORVANTA_DATA='" + data.string() + "' ORVANTA_CLOCK=" + clock +
      " ORVANTA_COMPUTER=KASA1 LSAN_OPTIONS=suppressions=" MESORA_SOURCE_DIR "/cmake/lsan.supp python3 '" MESORA_SOURCE_DIR
      "/demo/modem-line.py' --log '" + modemLog.string() + "' -- timeout 60 '" MESORA_BIN_DIR
      "/orvanta' --headless --script '" MESORA_SOURCE_DIR "/demo/scripts/waiter.txt' --pictures '" + pictures +
      "' 2>&1");
  // Every expectation of the script held (a failed one ends with 4).
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(r.output.find("Nic nie wydrukowano."), std::string::npos) << r.output;
  const std::string log = ReadText(data / "LOG" / "MESORA.LOG");
  const size_t first = log.find("PokazOknoZamowienia - start #0012 nr kelnera:1");
  const size_t again = log.find("PokazOknoZamowienia - start #0012 nr kelnera:2");
  EXPECT_NE(first, std::string::npos) << log;
  EXPECT_NE(again, std::string::npos) << log;
  EXPECT_LT(first, again) << log;
  // The tap on table 5 of the working screen reached the table modes: in
  // the order mode the demo's waiter, who has no tables assigned, is refused.
  EXPECT_NE(r.output.find("Nie masz uprawnień\ndo obsługi tego stolika!"), std::string::npos) << r.output;

  // The room charge: the ended stay refused, then one line of the bill in
  // KWHotel's transactions for reservation 501, and the reservation's use
  // (one entry, 12.00) written into its line.
  EXPECT_NE(r.output.find("Rezerwacja nie jest aktualna - zakres dat."), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("Dopisano do rezerwacji hotelowej."), std::string::npos) << r.output;
  const fs::path exchange = data / "dyski" / "c" / "Integracja";
  const std::string transactions = ReadText(exchange / "Transakcje.txt");
  EXPECT_EQ(transactions.rfind("501;", 0), 0u) << transactions;
  EXPECT_NE(transactions.find(";Ros\xF3\xB3 z makaronem;12.00;1.000;12.00;"), std::string::npos) << transactions;
  EXPECT_EQ(std::count(transactions.begin(), transactions.end(), '\n'), 1) << transactions;
  EXPECT_NE(ReadText(exchange / "Rezerwacje.txt").find(";0;1;500.00;12.00;\r\n"), std::string::npos);

  // The call: the modem was switched on and rang, the call is in the day's
  // log, and the customer was kept up to date from the delivery form.
  EXPECT_EQ(ReadText(modemLog).rfind("modem: ATE0X0 | AT#CID=2", 0), 0u) << ReadText(modemLog);
  std::string calls;
  for (const auto& day : fs::directory_iterator(data / "LOGS" / "TELEFONY")) calls += ReadText(day.path());
  EXPECT_NE(calls.find("\t221234567\t"), std::string::npos) << calls;
  const StoredCustomer anna = CustomerOf(data, "Anna Nowak");
  ASSERT_TRUE(anna.found);
  EXPECT_EQ(anna.address.rfind("Akacjowa", 0), 0u) << anna.address;
  EXPECT_EQ(anna.zone, 2);

  for (const char* png : {"waiter-1-stolik-5.png", "waiter-2-zalogowany.png", "waiter-3-szukanie.png",
                          "waiter-4-ponownie.png", "waiter-5-start.png", "waiter-6-sala.png", "waiter-6-otwarte-rachunki.png", "waiter-7-rachunek.png",
                          "waiter-8-pokoj.png", "waiter-9-dostawa.png", "waiter-10-spis.png",
                          "waiter-11-zapisany.png"})
    EXPECT_GT(fs::file_size(fs::path(pictures) / png), 1000u) << png;
  // The room chooser: its title bar, room 12's row highlighted, the ended
  // stay's row below it not; the form: its background and the zone of the
  // street chosen highlighted.
  const platform::Image rooms = platform::Image::LoadPng(pictures + "/waiter-8-pokoj.png");
  ASSERT_GT(rooms.Width(), 0);
  EXPECT_EQ(rooms.Pixel(30, 5), RGB(44, 82, 130));
  EXPECT_EQ(rooms.Pixel(60, 75), RGB(44, 82, 130));
  EXPECT_EQ(rooms.Pixel(60, 95), RGB(255, 255, 255));
  const platform::Image form = platform::Image::LoadPng(pictures + "/waiter-11-zapisany.png");
  ASSERT_GT(form.Width(), 0);
  EXPECT_EQ(form.Pixel(22, 436), RGB(255, 255, 224));
  EXPECT_EQ(form.Pixel(200, 335), RGB(44, 82, 130));
  EXPECT_EQ(form.Pixel(200, 315), RGB(255, 255, 255));
  fs::remove_all(top);
}

}  // namespace
