// A waiter sends table 5's order of the demo restaurant to the kitchen
// through the host program: the kitchen printer (a listener on 127.0.0.1)
// gets a ticket whose order-wide fields are filled as on the bill, and a
// kitchen printer of a fiscal model prints on the fiscal printer (the
// simulator on a pseudo-terminal), or fails and says so without one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "demo_copy.h"
#include "tests/support/pty_reader.h"
#include "tests/support/tcp_sink.h"
#include "tools/fiscal-sim/fiscal_sim.h"

namespace {

using itest::DemoCopy;

// Header and footer show the order-wide fields; each line its name, its
// increase and its group's name.
constexpr const char* kFieldTemplates =
    "[Drukarka0]\nNaglowekKuch=\"H:$[Sala]$/$[Stolik]$|$[Kelner]$|$[NrZam]$|$[IlOsob]$|$[Ogolem]$|"
    "$[SposobDostawy]$|$[Internetowe]$\\n\"\nPozycjeKuch=\"$[Nazwa]$ $[Roznica]$ <$[GrupaNazwa]$>\\n\"\n"
    "PodzialDania=\"\"\nPodzialPozycji=\"\"\nStopkaKuch=\"E:$[Ogolem]$|$[ZNapiwkiem]$\\n\"\n";

TEST(KitchenTicketsWalk, TheTicketOfTable5CarriesTheOrdersFields) {
  testsupport::TcpSink kitchen;
  DemoCopy demo("mesora-kitchen-tickets-");
  ASSERT_TRUE(demo.Make("kitchen " + std::to_string(kitchen.Port())));
  std::ofstream(demo.Top() / "data" / "DrukKuch.ini", std::ios::binary) << kFieldTemplates;
  const itest::CommandRun r = demo.Run("kitchen-tickets.txt");
  EXPECT_EQ(r.exitCode, 0) << r.output;
  // Hall 1, table 5, Anna, #0012, no guests given; the order's total
  // (the Rosół 12.00 and the Żurek 14.00) in the header and the footer;
  // the new Żurek with its group.
  EXPECT_EQ(kitchen.Received(1, 3),
            "H:1/5|Anna|0012|0|26.00||\n\xA1urek staropolski 1 <Zupy>\nE:26.00|26.00\n");
}

// Table 5's order sent to the kitchen printer of a fiscal model (on its
// own port), whose ticket shows the table and each line, with the host's
// fiscal printer on the simulator's line.
itest::CommandRun SendToTheFiscalPrinter(const DemoCopy& demo, const std::string& ownPort,
                                         const std::string& fiscalLine) {
  std::ofstream(demo.Top() / "data" / "DrukKuch.ini", std::ios::binary)
      << "[Drukarka0]\nNaglowekKuch=\"Stolik $[Stolik]$\\n\"\nPozycjeKuch=\"$[Nazwa]$ $[Roznica]$\\n\"\n"
         "PodzialDania=\"\"\nPodzialPozycji=\"\"\nStopkaKuch=\"\\n\"\n";
  return demo.RunWith("ORVANTA_COM4='" + ownPort + "' ORVANTA_COM51='" + fiscalLine + "' ORVANTA_FISCAL_COM=51",
                      "kitchen-tickets.txt");
}

TEST(KitchenTicketsWalk, AFiscalModelKitchenPrinterPrintsOnTheFiscalPrinter) {
  testsupport::PtyReader ownPort;
  ASSERT_FALSE(ownPort.Path().empty());
  fiscalsim::Simulator fiscal((std::filesystem::temp_directory_path() /
                               ("mesora-kitchen-fiscal-walk-" + std::to_string(::getpid())))
                                  .string());
  ASSERT_TRUE(fiscal.StartPty());
  {
    DemoCopy demo("mesora-kitchen-fiscal-");
    ASSERT_TRUE(demo.Make("fiscalkitchen 4"));
    const itest::CommandRun r = SendToTheFiscalPrinter(demo, ownPort.Path(), fiscal.SlavePath());
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.output.find("Problem z wydrukiem w kuchni"), std::string::npos) << r.output;
  }
  std::vector<std::string> text;
  for (const auto& p : fiscal.Printouts())
    if (!p.lines.empty() && p.lines[0].rfind("N ", 0) == 0) text = p.lines;
  ASSERT_GE(text.size(), 3u) << "the ticket as a non-fiscal print-out";
  EXPECT_EQ(text[1], "Stolik 5");
  EXPECT_EQ(ownPort.Received(0), "") << "the kitchen printer's own port takes nothing";
  fiscal.Stop();
  std::remove(fiscal.MemoryFile().c_str());

  // Without a fiscal printer the ticket fails: the waiter is told the
  // line goes with the next send.
  DemoCopy demo("mesora-kitchen-fiscal-none-");
  ASSERT_TRUE(demo.Make("fiscalkitchen 4"));
  const itest::CommandRun r = demo.RunWith("ORVANTA_COM4='" + ownPort.Path() + "'", "kitchen-tickets.txt");
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(r.output.find("Problem z wydrukiem w kuchni."), std::string::npos) << r.output;
}

// Model 51 (Emar Tempo PRO) takes its lines indented by one space and
// padded to its 38 characters, the other fiscal models as they are.
TEST(KitchenTicketsWalk, AFiscalTempoProPrintsItsLinesIndentedAndPadded) {
  testsupport::PtyReader ownPort;
  ASSERT_FALSE(ownPort.Path().empty());
  struct Case {
    const char* model;
    std::string table;  // the ticket's "Stolik 5" line as printed
  } cases[] = {{"51", " Stolik 5" + std::string(38 - 9, ' ')},
               {"40", "Stolik 5" + std::string(40 - 8, ' ')},
               {"12", "Stolik 5"}};
  for (const Case& c : cases) {
    fiscalsim::Simulator fiscal((std::filesystem::temp_directory_path() /
                                 ("mesora-kitchen-tempo-walk-" + std::to_string(::getpid())))
                                    .string());
    ASSERT_TRUE(fiscal.StartPty());
    {
      DemoCopy demo("mesora-kitchen-tempo-");
      ASSERT_TRUE(demo.Make(std::string("fiscalkitchen 4 ") + c.model));
      const itest::CommandRun r = SendToTheFiscalPrinter(demo, ownPort.Path(), fiscal.SlavePath());
      EXPECT_EQ(r.exitCode, 0) << c.model << r.output;
      EXPECT_EQ(r.output.find("Problem z wydrukiem w kuchni"), std::string::npos) << c.model << r.output;
    }
    std::vector<std::string> text;
    for (const auto& p : fiscal.Printouts())
      if (!p.lines.empty() && p.lines[0].rfind("N ", 0) == 0) text = p.lines;
    ASSERT_GE(text.size(), 3u) << c.model << ": the ticket as a non-fiscal print-out";
    EXPECT_EQ(text[1], c.table) << c.model;
    fiscal.Stop();
    std::remove(fiscal.MemoryFile().c_str());
  }
}

// A delivery order's ticket: the hour it is due "or sooner" and the day.
TEST(KitchenTicketsWalk, ADeliveryTicketCarriesTheHourAndTheDay) {
  testsupport::TcpSink kitchen;
  DemoCopy demo("mesora-kitchen-delivery-");
  ASSERT_TRUE(demo.Make("kitchen " + std::to_string(kitchen.Port()) + " deliverydue"));
  std::ofstream(demo.Top() / "data" / "DrukKuch.ini", std::ios::binary)
      << "[Drukarka0]\nNaglowekWynos=\"G:$[NaGodz]$|D:$[NaDzien]$|$[Klient]$\\n\"\n"
         "PozycjeKuch=\"$[Nazwa]$ $[Roznica]$\\n\"\nPodzialDania=\"\"\nPodzialPozycji=\"\"\nStopkaKuch=\"\"\n";
  const itest::CommandRun r = demo.Run("delivery-kitchen-ticket.txt");
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(kitchen.Received(1, 1), "G:12:30(lub szybciej)|D:26-12-26|Jan Nowak\nKotlet schabowy 1\n")
      << r.output;
}

}  // namespace
