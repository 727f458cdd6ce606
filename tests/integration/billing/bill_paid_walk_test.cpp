// A bill paid in the payment dialog of the order window leaves its table:
// the host program with the real module on the demo restaurant closes
// table 5's orders one after the other from "Rachunek" with each closing
// key of the payment dialog (receipt on the fiscal printer simulator,
// invoice, WZ and RW to a contractor); after each the next order at the
// table is a new one and nothing paid is written back to the open orders.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "demo_copy.h"
#include "walk_peers.h"

namespace {

using itest::DemoCopy;
using itest::ReadText;

TEST(BillPaidWalk, EachClosingKeyOfTheBillLeavesTheTableForANewOrder) {
  DemoCopy demo("mesora-bill-paid-");
  ASSERT_TRUE(demo.MakeUnseeded());
  const std::string data = demo.Data();
  itest::PutContractor(data, 42);
  const std::string memory = (demo.Top() / "fiscal.mem").string();
  const std::string pty = (demo.Top() / "fiscal.pty").string();
  itest::FiscalPrinterProgram fiscal(memory, pty);
  ASSERT_TRUE(fiscal.Ready());

  const itest::CommandRun r = demo.RunWith(
      "ORVANTA_COM1='" + pty + "' ORVANTA_FISCAL_COM=1 ORVANTA_CONTRACTORS=42,42,42,42", "bill-paid-leaves-table.txt");
  // Every expectation of the script held: each order after a paid bill
  // was a new one (#0013 to #0016).
  EXPECT_EQ(r.exitCode, 0) << r.output;
  // One receipt, of the first order's 12.00.
  const std::string fiscalMemory = ReadText(memory);
  EXPECT_NE(fiscalMemory.find("receipts 1\n"), std::string::npos) << fiscalMemory;
  EXPECT_NE(fiscalMemory.find("last-total 1200\n"), std::string::npos) << fiscalMemory;
  const std::string log = ReadText(std::filesystem::path(data) / "LOG" / "MESORA.LOG");
  // Each order moved to the closed bills once.
  for (int ident = 1; ident <= 4; ++ident) {
    const std::string moved = "PrzeniesZamowienieDoZamknietych dopisanie rekordu";
    const std::string of = "o Ident_dok=" + std::to_string(ident) + " - UDANE\n";
    int times = 0;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
      if (line.find(moved) != std::string::npos && (line + "\n").find(of) != std::string::npos) ++times;
    EXPECT_EQ(times, 1) << ident;
  }
  // No paid order came back to be closed again.
  EXPECT_EQ(log.find("jest już zamknięty"), std::string::npos) << log;
  EXPECT_NE(log.find("PokazOknoZamowienia - start #0016"), std::string::npos) << log;
}

}  // namespace
