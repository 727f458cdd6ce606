// The closed bills end to end: the host program with the real module on the
// demo restaurant closes two orders of table 5 at the order window, each on
// its fiscal receipt (the fiscal printer simulator on a pty), then the
// closed-bills browser invoices both receipts to a contractor, prints one
// fiscal receipt again and returns an item.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "demo_copy.h"
#include "walk_peers.h"
#include "host/lodrik/core/lodrik.h"
#include "hostapi/lodrik_exports.h"
#include "tests/support/tcp_sink.h"
#include "tools/fiscal-sim/fiscal_sim.h"

namespace {

using itest::PutContractor;

// What the printer received once it holds `text` (ten seconds at most).
std::string WaitForText(testsupport::TcpSink& printer, const std::string& text) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  std::string received = printer.Received();
  while (received.find(text) == std::string::npos && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    received = printer.Received();
  }
  return received;
}

size_t Occurrences(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(ClosedBillsScript, TwoReceiptsClosedAtTheWindowAreInvoicedOneFiscalisedAgainAndReturned) {
  itest::DemoCopy demo("mesora-closed-bills-");
  // The demo's waiters hold every prohibition: Anna is let take returns
  // and print a fiscal receipt again in this copy. Printer 1 (returns and
  // invoices to receipts) is a listener.
  testsupport::TcpSink lan;
  ASSERT_TRUE(demo.Make("returns documents " + std::to_string(lan.Port())));
  PutContractor(demo.Data(), 42);
  fiscalsim::Simulator printer((demo.Top() / "fiscal.mem").string());
  ASSERT_TRUE(printer.StartPty());
  const itest::CommandRun r =
      demo.RunWith("ORVANTA_FISCAL_COM=51 ORVANTA_COM51='" + printer.SlavePath() +
                       "' ORVANTA_FISCAL_WAIT_MS=3000 ORVANTA_CONTRACTORS=42",
                   "closed-bills-walk.txt");
  printer.Stop();
  // Every expectation of the script held and each keyed answer found its
  // question (a failed one ends with 4).
  ASSERT_EQ(r.exitCode, 0) << r.output;
  // Exactly the receipts asked for: the two closings' and the repeat of the
  // first; the invoice to the receipts and the return print none
  // ("R <number> <total in grosze>").
  std::vector<std::string> totals;
  for (const fiscalsim::Printout& p : printer.Printouts())
    if (!p.lines.empty() && p.lines[0].rfind("R ", 0) == 0) totals.push_back(p.lines[0].substr(p.lines[0].rfind(' ') + 1));
  EXPECT_EQ(printer.Counters().receipts, 3) << r.output;
  EXPECT_EQ(totals, (std::vector<std::string>{"1200", "900", "1200"})) << r.output;
  // The refund asked and confirmed, then its print-out.
  EXPECT_NE(r.output.find("Kwota zwrotu dla klienta: 12.00. Wykonać zwrot?\n[odpowiedź 0x5009]"), std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find("Czy wydrukować zwrot?\n[odpowiedź 0x5009]"), std::string::npos) << r.output;
  for (const char* unsaid : {"Nie wydrukowano", "Nie wybrano kontrahenta", "Błąd wydruku zwrotu", "nie zapisano"})
    EXPECT_EQ(r.output.find(unsaid), std::string::npos) << unsaid << "\n" << r.output;
  const std::string log = itest::ReadText(std::filesystem::path(demo.Data()) / "LOG" / "MESORA.LOG");
  // The two receipts' documents and the invoice's, each stored whole.
  EXPECT_EQ(Occurrences(log, "dokument został poprawnie dopisany"), 3u) << log;
  EXPECT_EQ(Occurrences(log, "zwrot został poprawnie dopisany"), 1u) << log;
  // The invoice of both receipts and the return reached the LAN printer.
  const std::string printed = WaitForText(lan, "ZW 1/2026");
  EXPECT_NE(printed.find("Do par:PAR 1/2026,PAR 2/2026"), std::string::npos) << printed;
  // The invoice is worth the two receipts (12.00 and 9.00), counted once.
  EXPECT_NE(printed.find("Do zapłaty: 21.00"), std::string::npos) << printed;
  EXPECT_NE(printed.find("Zwrot\nNumer: ZW 1/2026"), std::string::npos) << printed;
  for (const char* png : {"closed-bills-0-kawa.png", "closed-bills-1-paragon.png", "closed-bills-2-zaznaczony.png", "closed-bills-3-faktura.png",
                          "closed-bills-4-fiskalizacja.png", "closed-bills-5-zwrot.png", "closed-bills-6-po-zwrocie.png",
                          "closed-bills-7-ostatni.png", "closed-bills-8-faktura-pozycje.png"})
    EXPECT_GT(std::filesystem::file_size(demo.Pictures() / png), 1000u) << png;
  itest::KeepPictures(demo, "bill-lists");
}

}  // namespace
