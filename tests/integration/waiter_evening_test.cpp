// A waiter's evening at the order window, replayed and painted by the host
// program with the real module on the demo restaurant: cash into the
// drawer, a tip, a bill paid on the fiscal receipt (the fiscal-sim program
// on a pty), the next order charged to a hotel room (KWHotel's exchange
// folder) and the takings at the end.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "demo_copy.h"
#include "hostapi/mazovia.h"
#include "walk_peers.h"

namespace {

using itest::DemoCopy;
using itest::PixelOf;
using itest::ReadText;

TEST(WaiterEvening, CashTipBillHotelAndTakingsArePaintedAndKept) {
  DemoCopy demo("mesora-evening-");
  ASSERT_TRUE(demo.MakeUnseeded());
  const std::string data = demo.Data();
  itest::PutContractor(data, 42);
  const std::string memory = (demo.Top() / "fiscal.mem").string();
  const std::string pty = (demo.Top() / "fiscal.pty").string();
  itest::FiscalPrinterProgram fiscal(memory, pty);
  ASSERT_TRUE(fiscal.Ready());

  const itest::CommandRun r =
      demo.RunWith("ORVANTA_COM1='" + pty + "' ORVANTA_FISCAL_COM=1 ORVANTA_CONTRACTORS=42", "waiter-evening.txt");
  EXPECT_EQ(r.exitCode, 0) << r.output;
  // Each step painted.
  for (const char* picture : {"evening-1-stolik.png", "evening-2-wplata.png", "evening-3-rachunek.png",
                              "evening-4-kawa.png", "evening-5-pokoj.png", "evening-6-utarg.png"})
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
  // The takings: the change paid in, the receipt and the tip with it.
  const std::string summary = ReadText(std::filesystem::path(data) / "rap1.txt");
  EXPECT_NE(summary.find("Wpłaty                         200.00\n"_mz), std::string::npos) << summary;
  EXPECT_NE(summary.find("Napiwki                          4.00\n"_mz), std::string::npos) << summary;
  EXPECT_NE(summary.find("Ilość paragonów           1     12.00\n"_mz), std::string::npos) << summary;
}

}  // namespace
