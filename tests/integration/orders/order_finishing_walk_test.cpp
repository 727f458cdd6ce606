// Finishing an order at the window, replayed by the host program with the
// real module on the demo restaurant: table 5's order gets its pre-bill on
// the station's bill printer (a listener on 127.0.0.1), then is closed in
// cash on the fiscal printer (the fiscal-sim program on a pty); table 5
// opened again has a new order.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "demo_copy.h"
#include "walk_peers.h"
#include "tests/support/tcp_sink.h"

namespace {

using itest::DemoCopy;
using itest::PixelOf;
using itest::ReadText;

using itest::FiscalPrinterProgram;

TEST(OrderFinishingWalk, Table5GetsItsPreBillThenIsClosedInCash) {
  DemoCopy demo("mesora-finishing-");
  ASSERT_TRUE(demo.MakeUnseeded());
  const std::string data = demo.Data();
  const auto top = demo.Top();

  // The station's bill printer (kept locally, TCP) and its layout.
  testsupport::TcpSink printer;
  std::ofstream(std::filesystem::path(data) / "DrukLocal.ini", std::ios::binary)
      << "[Drukarka0]\nLokalna=1\nAktywna=5,0\nTCP=" << printer.Port()
      << ",\"127.0.0.1\"\nStandard=1\nTyp=10\nZaawansowane=0,32,0,0\n";
  std::ofstream(std::filesystem::path(data) / "DrukKuch.ini", std::ios::binary)
      << "[Drukarka0]\nNaglowekRach=\"RACHUNEK WSTEPNY stolik $[Stolik]$ #$[NrZam]$\\n\"\n"
         "PozycjeRach=\"$[Ilosc]$ x $[Wartosc]$\\n\"\nStopkaRach=\"RAZEM $[Ogolem,0,0]$\\n\"\n";
  const std::string memory = (top / "fiscal.mem").string();
  const std::string pty = (top / "fiscal.pty").string();
  FiscalPrinterProgram fiscal(memory, pty);
  ASSERT_TRUE(fiscal.Ready());

  const itest::CommandRun r = demo.RunWith("ORVANTA_COM1='" + pty + "' ORVANTA_FISCAL_COM=1", "order-finishing.txt");
  // Every expectation of the script held (a failed one ends with 4), and
  // nothing was refused on the way.
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(r.output.find("[okno"), std::string::npos) << r.output;
  const std::string preBill = "RACHUNEK WSTEPNY stolik 5 #0012\n1 x 12.00\nRAZEM 12.00\n";
  EXPECT_EQ(printer.Received(preBill.size()), preBill);
  // One receipt of 12.00 in cash.
  const std::string fiscalMemory = ReadText(memory);
  EXPECT_NE(fiscalMemory.find("receipts 1\n"), std::string::npos) << fiscalMemory;
  EXPECT_NE(fiscalMemory.find("cash 1200\n"), std::string::npos) << fiscalMemory;
  const std::string log = ReadText(std::filesystem::path(data) / "LOG" / "MESORA.LOG");
  EXPECT_NE(log.find("PokazOknoZamowienia - start #0013 nr kelnera:1"), std::string::npos) << log;

  // The pre-bill's picture shows the order's line (its row's colour), the
  // new order's none.
  const auto first = demo.Pictures() / "finishing-1-rachunek-wstepny.png";
  const auto second = demo.Pictures() / "finishing-2-nowe-zamowienie.png";
  ASSERT_NE(PixelOf(first, 141, 55), COLORREF(0xFFFFFFFF));
  EXPECT_EQ(PixelOf(first, 141, 55), PixelOf(first, 31, 55)) << "one row across its cells";
  EXPECT_NE(PixelOf(first, 141, 55), PixelOf(second, 141, 55)) << "the new order has no line";
  EXPECT_EQ(PixelOf(second, 141, 55), PixelOf(second, 141, 95)) << "empty rows alike";
}

// The ticket printed after the receipt says how the bill was paid.
TEST(OrderFinishingWalk, TheTicketAfterTheReceiptSaysHowItWasPaid) {
  DemoCopy demo("mesora-finishing-ticket-");
  ASSERT_TRUE(demo.MakeUnseeded());
  const std::string data = demo.Data();
  // The station's printer of tickets after fiscalisation (roles 0x4001).
  testsupport::TcpSink printer;
  std::ofstream(std::filesystem::path(data) / "DrukLocal.ini", std::ios::binary)
      << "[Drukarka0]\nLokalna=1\nAktywna=16385,0\nTCP=" << printer.Port()
      << ",\"127.0.0.1\"\nStandard=1\nTyp=10\nZaawansowane=0,32,0,0\n";
  std::ofstream(std::filesystem::path(data) / "DrukKuch.ini", std::ios::binary)
      << "[Drukarka0]\nNaglowekParFisk=\"#$[NrZam]$ zaplacono:$[PlatnWykonana]$\\n\"\nPozycjeParFisk=\"\"\n"
         "StopkaParFisk=\"\"\n";
  const std::string memory = (demo.Top() / "fiscal.mem").string();
  const std::string pty = (demo.Top() / "fiscal.pty").string();
  FiscalPrinterProgram fiscal(memory, pty);
  ASSERT_TRUE(fiscal.Ready());
  const itest::CommandRun r = demo.RunWith("ORVANTA_COM1='" + pty + "' ORVANTA_FISCAL_COM=1", "order-paid-in-cash.txt");
  EXPECT_EQ(r.exitCode, 0) << r.output;
  const std::string ticket = "#0012 zaplacono:Got\xA2wka\n";
  EXPECT_EQ(printer.Received(ticket.size(), 1), ticket) << r.output;
}

}  // namespace
