// "Zamknij hotel" at the order window, replayed by the host program with
// the real module on the demo restaurant and its KWHotel exchange folder:
// the reservation chosen, the question, one charge in KWHotel's
// transactions, the hotel slip on the station's printer (a listener on
// 127.0.0.1) and a new order at the table afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "demo_copy.h"
#include "tests/support/tcp_sink.h"

namespace {

using itest::DemoCopy;
using itest::ReadText;

TEST(HotelCloseWalk, Table5IsChargedToRoom12OnceAndLeavesTheTable) {
  DemoCopy demo("mesora-hotel-close-");
  ASSERT_TRUE(demo.MakeUnseeded());
  const std::string data = demo.Data();
  testsupport::TcpSink printer;
  std::ofstream(std::filesystem::path(data) / "DrukLocal.ini", std::ios::binary)
      << "[Drukarka0]\nLokalna=1\nAktywna=" << (0x1 | 0x2000) << ",0\nTCP=" << printer.Port()
      << ",\"127.0.0.1\"\nStandard=1\nTyp=10\nZaawansowane=0,32,0,0\n";
  std::ofstream(std::filesystem::path(data) / "DrukKuch.ini", std::ios::binary)
      << "[Drukarka0]\nNaglowekHotel=\"HOTEL stolik $[Stolik]$ #$[NrZam]$\\n\"\n";

  const itest::CommandRun r = demo.Run("hotel-close.txt");
  // Every expectation and keyed answer held: the question and the message
  // came, and table 5's next order is new.
  EXPECT_EQ(r.exitCode, 0) << r.output;
  const std::string transactions = ReadText(std::filesystem::path(data) / "dyski" / "c" / "Integracja" / "Transakcje.txt");
  int lines = 0;
  for (char c : transactions) lines += c == '\n';
  EXPECT_EQ(lines, 1) << "the order's one line, charged once:\n" << transactions;
  const std::string slip = "HOTEL stolik 5 #0012\n\nRazem:          12.00\n";
  const std::string printed = printer.Received(slip.size());
  EXPECT_EQ(printed.substr(0, slip.size()), slip);
}

}  // namespace
