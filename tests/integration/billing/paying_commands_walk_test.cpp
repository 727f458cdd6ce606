// The order window's paying commands that leave the order open, replayed
// by the host program with the real module on the demo restaurant: cash
// paid in on the station's printer (a listener on 127.0.0.1) and out
// through the fiscal printer (the fiscal-sim program on a pty), refused
// amounts, the tip, the takings so far, the receipt copy and the whole
// order given back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "demo_copy.h"
#include "hostapi/mazovia.h"
#include "tests/support/tcp_sink.h"
#include "walk_peers.h"

namespace {

using itest::DemoCopy;
using itest::ReadText;

TEST(PayingCommandsWalk, CashTipTakingsVoucherAndTheWholeOrderGivenBack) {
  DemoCopy demo("mesora-paying-");
  ASSERT_TRUE(demo.MakeUnseeded());
  const std::string data = demo.Data();
  // The station's printer: receipt copies, cash documents and returns.
  testsupport::TcpSink printer;
  std::ofstream(std::filesystem::path(data) / "DrukLocal.ini", std::ios::binary)
      << "[Drukarka0]\nLokalna=1\nAktywna=" << (0x1 | 0x100 | 0x800 | 0x2000 | 0x4000) << ",0\nTCP="
      << printer.Port() << ",\"127.0.0.1\"\nStandard=1\nTyp=10\nZaawansowane=0,32,0,0\n";
  std::ofstream(std::filesystem::path(data) / "DrukKuch.ini", std::ios::binary)
      << "[Drukarka0]\nNaglowekParFisk=\"BON stolik $[Stolik]$ #$[NrZam]$\\n\"\n"
         "PozycjeParFisk=\"$[Ilosc]$ x $[Wartosc]$\\n\"\nStopkaParFisk=\"RAZEM $[Ogolem,0,0]$\\n\"\n";
  const std::string memory = (demo.Top() / "fiscal.mem").string();
  const std::string pty = (demo.Top() / "fiscal.pty").string();
  itest::FiscalPrinterProgram fiscal(memory, pty);
  ASSERT_TRUE(fiscal.Ready());

  const itest::CommandRun r = demo.RunWith("ORVANTA_COM1='" + pty + "' ORVANTA_FISCAL_COM=1", "paying-commands.txt");
  // Every expectation and every keyed answer of the script held: the
  // window stayed on #0012 through every command, and a new order came
  // after the return.
  EXPECT_EQ(r.exitCode, 0) << r.output;

  // The KP of 100.00 and the receipt copy on the station's printer.
  const std::string printed = printer.Received();
  EXPECT_NE(printed.find("100.00"), std::string::npos) << printed;
  EXPECT_NE(printed.find("BON stolik 5 #0012\n1 x 12.00\n"), std::string::npos) << printed;
  // The fiscal printer took 50.00 in and 30.00 out, and printed no receipt.
  const std::string fiscalMemory = ReadText(memory);
  EXPECT_NE(fiscalMemory.find("receipts 0\n"), std::string::npos) << fiscalMemory;
  EXPECT_NE(fiscalMemory.find("cash 2000\n"), std::string::npos) << fiscalMemory;

  // The takings so far: the cash paid in and out (the refused movements
  // not among them) and the return.
  const std::string summary = ReadText(std::filesystem::path(data) / "rap1.txt");
  EXPECT_NE(summary.find("Wpłaty                         150.00\n"_mz), std::string::npos) << summary;
  EXPECT_NE(summary.find("Wypłaty                        -30.00\n"_mz), std::string::npos) << summary;
  EXPECT_NE(summary.find("Ilość zwrotów             1    -12.00\n"_mz), std::string::npos) << summary;
}

}  // namespace
