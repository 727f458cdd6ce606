// The fiscal daily report from the reports window reaches the fiscal
// printer: the host program with the real module and the fiscal printer
// simulator on its pty; the simulator keeps the report in its fiscal
// memory. With no printer answering the manager hears that it was not
// printed.
#include <gtest/gtest.h>

#include <string>

#include "demo_copy.h"
#include "walk_peers.h"

namespace {

using itest::DemoCopy;
using itest::ReadText;

TEST(FiscalDailyReportWalk, TheReportIsMadeOnTheFiscalPrinter) {
  DemoCopy demo("mesora-fiscal-daily-");
  ASSERT_TRUE(demo.Make("manager openz"));
  const std::string memory = (demo.Top() / "fiscal.mem").string();
  const std::string pty = (demo.Top() / "fiscal.pty").string();
  itest::FiscalPrinterProgram fiscal(memory, pty);
  ASSERT_TRUE(fiscal.Ready());
  const itest::CommandRun r =
      demo.RunWith("ORVANTA_COM1='" + pty + "' ORVANTA_FISCAL_COM=1", "fiscal-daily-report.txt");
  EXPECT_EQ(r.exitCode, 0) << r.output;
  const std::string kept = ReadText(memory);
  // Both reports reached the printer: the reports window's, then the
  // manager tools' after its question.
  EXPECT_NE(kept.find("daily 2\n"), std::string::npos) << kept << r.output;
  EXPECT_NE(r.output.find("Czy wydrukować raport fiskalny dobowy?"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("nie został wydrukowany"), std::string::npos) << r.output;
}

TEST(FiscalDailyReportWalk, NoPrinterAnsweringSaysTheReportWasNotPrinted) {
  DemoCopy demo("mesora-fiscal-daily-none-");
  ASSERT_TRUE(demo.Make("manager openz"));
  const std::string pty = (demo.Top() / "nobody.pty").string();
  const itest::CommandRun r =
      demo.RunWith("ORVANTA_COM1='" + pty + "' ORVANTA_FISCAL_COM=1", "fiscal-daily-report.txt");
  EXPECT_EQ(r.exitCode, 0) << r.output;
  size_t said = 0;
  for (size_t at = r.output.find("Raport fiskalny dobowy nie zosta"); at != std::string::npos;
       at = r.output.find("Raport fiskalny dobowy nie zosta", at + 1))
    ++said;
  EXPECT_EQ(said, 2u) << r.output;
}

}  // namespace
