// A bill closed on a WZ that the station also prints on the system
// printer, whose CUPS scheduler refuses the job (nothing listens on its
// loopback port): the host program with the real module tells the waiter
// that the document was not printed on the system printer; the WZ itself
// is stored and the bill closed.
#include <gtest/gtest.h>

#include <string>

#include "demo_copy.h"
#include "walk_peers.h"

namespace {

using itest::DemoCopy;
using itest::ReadText;

TEST(BillSystemPrinterWalk, ARefusedSystemPrinterJobIsReported) {
  DemoCopy demo("mesora-bill-system-printer-");
  ASSERT_TRUE(demo.Make("systemwz"));
  itest::PutContractor(demo.Data(), 42);
  const itest::CommandRun r = demo.RunWith(
      "ORVANTA_CONTRACTORS=42 ORVANTA_SYSTEM_PRINTER=Dokumenty CUPS_SERVER=127.0.0.1:1", "bill-system-printer-refused.txt");
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(r.output.find("Błąd wydruku dokumentu\nna drukarce systemowej"), std::string::npos) << r.output;
  const std::string log = ReadText(demo.Top() / "data" / "LOG" / "MESORA.LOG");
  EXPECT_NE(log.find("PrzeniesZamowienieDoZamknietych dopisanie rekordu"), std::string::npos) << log;
}

}  // namespace
