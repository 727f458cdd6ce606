// A bill closed on a WZ that the station also prints on the system
// printer: the host program with the real module sends the whole document
// to the CUPS queue (a private scheduler whose raw queue ends at a test
// listener); when the scheduler refuses the job (nothing listens on its
// loopback port) it tells the waiter that the document was not printed on
// the system printer, and the WZ itself is stored and the bill closed.
#include <gtest/gtest.h>

#include <string>

#include "demo_copy.h"
#include "tests/support/private_cups.h"
#include "tests/support/tcp_sink.h"
#include "walk_peers.h"

namespace {

using itest::DemoCopy;
using itest::ReadText;

TEST(BillSystemPrinterWalk, ARefusedSystemPrinterJobIsReported) {
  DemoCopy demo("mesora-bill-system-printer-");
  ASSERT_TRUE(demo.Make("systemwz"));
  itest::PutContractor(demo.Data(), 42);
  const itest::CommandRun r = demo.RunWith(
      "ORVANTA_CONTRACTORS=42 ORVANTA_SYSTEM_PRINTER=Dokumenty CUPS_SERVER=127.0.0.1:1", "bill-on-system-printer.txt");
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(r.output.find("Błąd wydruku dokumentu\nna drukarce systemowej"), std::string::npos) << r.output;
  const std::string log = ReadText(demo.Top() / "data" / "LOG" / "MESORA.LOG");
  EXPECT_NE(log.find("PrzeniesZamowienieDoZamknietych dopisanie rekordu"), std::string::npos) << log;
}

TEST(BillSystemPrinterWalk, TheWholeDocumentReachesTheQueue) {
  testsupport::PrivateCups cups;
  if (!cups.Running()) GTEST_SKIP() << "cupsd cannot run here";
  testsupport::TcpSink printer;
  ASSERT_TRUE(cups.AddRawQueue("Dokumenty", printer.Port()));
  DemoCopy demo("mesora-bill-system-printer-queue-");
  ASSERT_TRUE(demo.Make("systemwz"));
  itest::PutContractor(demo.Data(), 42);
  const itest::CommandRun r = demo.RunWith(
      "ORVANTA_CONTRACTORS=42 ORVANTA_SYSTEM_PRINTER=Dokumenty CUPS_SERVER=" + cups.Server(), "bill-on-system-printer.txt");
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(r.output.find("na drukarce systemowej"), std::string::npos) << r.output;
  // The heading, the buyer, the position, the total, the payment and the
  // cashier: the document as a whole.
  std::string got;
  for (int i = 0; i < 100 && got.find("Kasjer") == std::string::npos; ++i) got = printer.Received(1, 1);
  for (const char* part : {"WZ nr ", "Nabywca: ", "1. Rosół z makaronem\n   1 ", " x 12.00 = 12.00\n",
                           "Razem: 12.00\n", "Kasjer: Anna (1)\n"})
    EXPECT_NE(got.find(part), std::string::npos) << part << "\n" << got;
}

}  // namespace
