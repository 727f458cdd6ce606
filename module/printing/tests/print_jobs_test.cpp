// Print jobs: printers by role, the bill's templates per kind of line,
// tickets after fiscalisation, technical notices, the journal; routing of
// order lines to printers.
#include <gtest/gtest.h>

#include <cstring>

#include "hostapi/mazovia.h"
#include "module/operators/kelner.h"
#include "module/core/register_catalogue.h"
#include "module/delivery/na_wynos.h"
#include "module/floor/stoliki.h"
#include "module/printing/print_jobs.h"
#include "module/printing/print_routing.h"
#include "module/printing/tests/printer_folder_fixture.h"
#include "module/printing/tests/printer_peers.h"
#include "module/templates/templates.h"

namespace mesora {
namespace {

// Runs print jobs against TCP sinks and compares the bytes that arrive; the routing test works on
// the order lines alone. A test saves its printers with their roles, writes a template section for
// each into DrukKuch.ini, and prints a PrintOrder whose lists point at lines the test itself owns.
// The sources that describe the table and the zone are set for the whole process, as is the device
// timing, so SetUp installs them and TearDown takes them out again.
class Jobs : public KitchenFolder {
 protected:
  void SetUp() override {
    KitchenFolder::SetUp();
    HostTestClearBoxes(0);
    HostTestSetDeviceTiming(5, 2000);
    // What the start-up installs: the table and the zone named from their registers.
    SetPrintContextSources(&DescribePrintedTable, &DescribePrintedZone);
  }
  void TearDown() override {
    SetPrintContextSources(nullptr, nullptr);
    HostTestSetDeviceTiming(0, 0);
    KitchenFolder::TearDown();
  }
  // A TCP printer kept locally with the roles, printing to the sink.
  void Printer(int printer, int roles, const TcpSink& sink, int journal = 0) {
    LocalPrinterRecord r{};
    r.model = 10;
    r.roles = static_cast<uint16_t>(kPrinterActive | roles);
    r.options = kPrinterKeptLocally;
    r.polishStandard = 1;
    r.journalFlags = static_cast<uint16_t>(journal);
    std::strcpy(r.tcpAddress, "127.0.0.1");
    r.tcpPort = static_cast<int16_t>(sink.Port());
    ASSERT_EQ(SaveLocalPrinterSettings(&r, printer, nullptr), 0);
  }
  // Money is given in whole units and stored times 10000, so 12.5 becomes 125000. Value and unit
  // price get the same amount, which agrees only for a quantity of 1000, one piece.
  static OrderItemRecord Line(const char* name, int quantity, double value, uint16_t flags = 0) {
    OrderItemRecord l{};
    std::strcpy(l.Nazwa, name);
    l.Ilosc = quantity;
    l.WartoscBrutto = value * 10000;
    l.CenaBrutto = value * 10000;
    l.Status = flags;
    return l;
  }
};

TEST_F(Jobs, BillsByRoleAndKindOfLine) {
  TcpSink a, b, other;
  Printer(0, kRoleBill, a);
  Printer(3, kRoleBill, b);
  Printer(5, kRoleKitchen, other);
  Write("DrukKuch.ini",
        "[Drukarka0]\nNaglowekRach=\"H\\n\"\nPozycjeRach=\"L:$[Nazwa]$\\n\"\nDodatekRach=\"A:$[Nazwa]$\\n\"\n"
        "StopkaRach=\"T:$[Ogolem,0,0]$\\n\"\n"
        "[Drukarka3]\nNaglowekRach=\"H\\n\"\nPozycjeRach=\"L:$[Nazwa]$\\n\"\nDodatekRach=\"A:$[Nazwa]$\\n\"\n"
        "StopkaRach=\"T:$[Ogolem,0,0]$\\n\"\n");
  // Status 0x40 sends Ser to the "A:" template, and 0x80 keeps Woda off the bill. The total is
  // 12.50 + 2.00 = 14.50.
  OrderItemRecord lines[3] = {Line("Pizza", 1000, 12.5), Line("Ser", 1000, 2, 0x40), Line("Woda", 0, 0, 0x80)};
  PrintOrder order;
  order.lists[0] = lines;
  order.counts[0] = 3;
  ASSERT_EQ(PrintBill(order, 1), 0);
  // The 24 bytes are 2 for the header, 8 for Pizza, 6 for Ser and 8 for the total.
  EXPECT_EQ(a.Received(24), "H\nL:Pizza\nA:Ser\nT:14.50\n");
  EXPECT_EQ(b.Received(24), a.Received(24)) << "two printers with the role, two deliveries";
  EXPECT_EQ(other.Connections(), 0);

  // Every line cancelled: nothing printed anywhere.
  lines[0].Status = lines[1].Status = 0x80;
  EXPECT_EQ(PrintBill(order, 1), 1);
  // The sink keeps what it got before, so an unchanged 24 means that the second call sent nothing.
  EXPECT_EQ(a.Received().size(), 24u);
}

TEST_F(Jobs, TicketsAfterFiscalisationAndNotices) {
  TcpSink sink;
  Printer(0, kRoleAfterFiscal | kRoleTechnical, sink, 0x1);
  Write("DrukKuch.ini", "[Drukarka0]\nNaglowekParFisk=\"#$[NrZam,0,0]$\\n\"\nStopkaParFisk=\"\"\n"
                        "NaglowekMessage=\"\"\nStopkaMessage=\"--\\n\"\n");
  PrintOrder order;
  order.orderNumber = 12;
  order.table = 5;
  ASSERT_EQ(PrintReceiptCopy(order, 1), 0) << "a ticket of its header alone";
  EXPECT_EQ(sink.Received(6), "#0012\n");
  // The 3 is the table left; the new one, 5, comes from order.table.
  ASSERT_EQ(PrintTableChangeNotice(order, 3, 1), 0);
  // The text begins with the ticket's "#0012", which is still in the sink; the notice itself
  // starts at the asterisks.
  const std::string notice = "#0012\n** ZMIANA STOLIKA **\n\nNr zamówienia: #0012\nStolik 3 -> 5\n\n\n\n\n\n\n--\n"_mz;
  EXPECT_EQ(sink.Received(notice.size()), notice);
  // The journal of the printer: its dated archive.
  int logs = 0;
  // Journal folders count from 1, so printer 0 writes to MESORA_DR1. There is one file even after
  // two jobs.
  for (auto& e : std::filesystem::directory_iterator(folder_ / "LOGS" / "MESORA_DR1")) logs += e.is_regular_file();
  EXPECT_EQ(logs, 1);

  // No printer takes technical notices: asked to, the job says so.
  LocalPrinterRecord r;
  GetLocalPrinterSettings(&r, 0, nullptr);
  // The record was read back first, so only the roles change and the printer keeps its address and
  // port.
  r.roles = kPrinterActive;
  ASSERT_EQ(SaveLocalPrinterSettings(&r, 0, nullptr), 0);
  // With 1 as the last argument a missing printer gives a message box and the answer 1; with 0 the
  // call answers 0 and shows nothing. SetUp cleared the boxes, so the one counted is this call's.
  EXPECT_EQ(PrintTechnicalNotice("x", 1, 1), 1);
  EXPECT_EQ(HostTestBoxCount(0), 1);
  EXPECT_EQ(PrintTechnicalNotice("x", 1, 0), 0);
}

TEST_F(Jobs, TheContextNamesTheOperatorTheTableAndTheZone) {
  InstallRegisterTypeHook();
  {
    CKelner operators;
    WaiterRecord w{};
    w.number = 4;
    w.type = kOperatorWaiter;
    std::strcpy(w.name, "Anna");
    ASSERT_EQ(operators.SaveOperator(&w), 0);
  }
  {
    CStoliki tables;
    ASSERT_EQ(tables.Open(1), 1);
    TableRecord t{};
    t.hall = 2;
    t.table = 7;
    std::strcpy(t.description, "Przy oknie");
    ASSERT_GE(tables.SaveTable(&t), 0);
    tables.Close();
  }
  DeliveryZoneRecord zone{};
  zone.number = 3;
  std::strcpy(zone.name, "Centrum");
  // Also in ten-thousandths: 55000 prints as 5.50.
  zone.deliveryCost = 55000;
  ASSERT_EQ(Nowy_rekord(nullptr, nullptr, nullptr, nullptr, "", GASTRO_STREFY_DOSTAW, ModuleDescriptor(1281), &zone, 0),
            0);
  TcpSink sink;
  Printer(0, kRoleBill | kRoleTechnical, sink);
  Write("DrukKuch.ini",
        "[Drukarka0]\nNaglowekRach=\"$[Kelner]$|$[OpisStolika]$|$[StrefaNazwa]$|$[StrefaCena,0,0]$\\n\"\n"
        "PozycjeRach=\"L\\n\"\nStopkaRach=\"\"\nNaglowekMessage=\"$[Kelner]$|$[OpisStolika]$:\"\n"
        "StopkaMessage=\"\"\n");
  OrderItemRecord line = Line("Pizza", 1000, 12.5);
  // Operator 9 and table 8 are not stored: their fields print empty and the bill still goes out. A
  // zone that is not looked up prints an empty name and a price of 0.00.
  const struct {
    int operatorNumber, table;
    const char* address;
    const char* printed;
  } cases[] = {
      {4, 7, "Polna 1", "Anna|Przy oknie|Centrum|5.50\nL\n"},
      // Without a phone or an address the zone is not looked up.
      {4, 7, "", "Anna|Przy oknie||0.00\nL\n"},
      {9, 8, "Polna 1", "||Centrum|5.50\nL\n"},
  };
  // The sink gathers the bills of all the cases, so the expected length grows and only the tail is
  // compared with the current case.
  size_t received = 0;
  for (const auto& c : cases) {
    OrderHeaderRecord bill{};
    bill.NrStrefy = 3;
    std::strcpy(bill.WynosAdres, c.address);
    PrintOrder order;
    order.lists[0] = &line;
    order.counts[0] = 1;
    order.hall = 2;
    order.table = c.table;
    order.operatorNumber = c.operatorNumber;
    order.bill = &bill;
    ASSERT_EQ(PrintBill(order, 1), 0);
    received += std::strlen(c.printed);
    const std::string got = sink.Received(received);
    EXPECT_EQ(got.substr(got.size() - std::strlen(c.printed)), c.printed) << c.operatorNumber << " " << c.address;
  }
  // A technical notice names them too.
  ASSERT_EQ(PrintTechnicalNotice("x", 4, 0), 0);
  // The notice is 8 bytes, taken from where the bills end; the table's description stays empty
  // between the bar and the colon.
  EXPECT_EQ(sink.Received(received + 8).substr(received), "Anna|:x\n") << "a notice has no table";
}

TEST_F(Jobs, ReportsFrameHighlightedLinesPerPrinter) {
  TcpSink a, b;
  Printer(0, kRoleReport, a);
  Printer(1, kRoleReport, b);
  Write("DrukKuch.ini",
        "[Drukarka0]\nNaglowekRaport=\"\"\nStopkaRaport=\"--\"\nWyroznienieStartRaport=\"\\x1bE\\x01\"\n"
        "WyroznienieStopRaport=\"\\x1bE\\x00\"\n"
        "[Drukarka1]\nNaglowekRaport=\"\"\nStopkaRaport=\"--\"\nWyroznienieStartRaport=\"[\"\n"
        "WyroznienieStopRaport=\"]\"\n");
  // The line that starts with an asterisk is framed with each printer's own marks, and its
  // trailing spaces are dropped. The plain line keeps its space.
  Write("rap1.txt", "Suma \n*Razem:  12.00   \n");
  // Two printers take reports: the chooser asks, both stay ticked.
  ASSERT_EQ(HostSetTemplateBlock(GetDialogTemplateBlock()), 0);
  ASSERT_EQ(HostTestSetDialogScript("click 20481\n"), 0);
  ASSERT_EQ(PrintReport(Path("rap1.txt").c_str(), 1, 0), 0);
  HostTestSetDialogScript(nullptr);
  // The length is given because the stop mark ends in a zero byte, which would cut the text short.
  // The literals are split after \x1b because E would be read as one more hex digit.
  const std::string first = std::string("Suma \n\x1b" "E\x01*Razem:  12.00\x1b" "E\0\n--", 29);
  EXPECT_EQ(a.Received(first.size()), first);
  EXPECT_EQ(b.Received(24), "Suma \n[*Razem:  12.00]\n--") << "the report file was not changed by the first";
  EXPECT_EQ(Text("rap1.txt"), "Suma \n*Razem:  12.00   \n");
}

TEST_F(Jobs, RoutingOfOrderLines) {
  OrderItemRecord lines[4] = {Line("kuchnia", 1000, 1), Line("bar", 1000, 1), Line("storno", 0, 0, 0x80),
                              Line("wysłane", 1000, 1)};
  // Drukarki has one bit per printer, so 1 << 2 means printer 2.
  lines[0].Drukarki = 1 << 2;
  lines[1].Drukarki = 1 << 5;
  lines[2].Drukarki = 1 << 5;
  lines[3].Drukarki = 1 << 5;
  // The quantity sent to the kitchen equals the quantity ordered, so nothing is left to send and
  // routing passes this line by.
  lines[3].IloscKuchnia = 1000;
  OrderItemRecord* lists[3] = {lines, nullptr, nullptr};
  const int counts[3] = {4, 0, 0};
  LocalPrinterRecord whole{};
  // Option 0x1 adds the printer to a line's mask, 0x2 further down puts it in place of the mask:
  // 32 becomes 36 with the first and then 4 with the second.
  whole.routingOptions = 0x1;
  ApplyPrinterRouting(lists, counts, &whole, 2);
  EXPECT_EQ(+lines[1].Drukarki, (1 << 5) | (1 << 2)) << "the bar line goes to printer 2 as well";
  EXPECT_EQ(+lines[2].Drukarki, 1 << 5) << "a cancelled line keeps its mask";
  EXPECT_EQ(+lines[3].Drukarki, 1 << 5) << "a line sent already keeps its mask";
  LocalPrinterRecord exclusive{};
  exclusive.routingOptions = 0x2;
  ApplyPrinterRouting(lists, counts, &exclusive, 2);
  EXPECT_EQ(+lines[1].Drukarki, 1 << 2);
  // Routing only changes masks; this separate step sets 0x1000 in Status2 of the lines the
  // exclusive printer has taken.
  MarkExclusivePrinted(lists, counts, &exclusive, 2);
  EXPECT_EQ(lines[0].Status2 & 0x1000, 0x1000);
  SetPrintedOnMark(1, lists, counts, 2);
  EXPECT_EQ(lines[0].reserved473[0], 1 << 2);
  // The mask has 17 bits set, but only the twelve printers are counted.
  EXPECT_EQ(CountPrintersInMask(0x1FFFF), 12);
  EXPECT_EQ(DocumentKindGroup(1836), 2);
  EXPECT_EQ(DocumentKindGroup(24), 0);
  // A kind that is in no group gives 0, the same answer as 24.
  EXPECT_EQ(DocumentKindGroup(999), 0);
  EXPECT_EQ(DocumentKindGroup(805), 4);
}

}  // namespace
}  // namespace mesora
