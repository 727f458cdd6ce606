// Every field of a kitchen ticket is filled as on the bill: the table's
// description, the guests, the delivery zone, the order's totals, the
// bill's data and the product groups, for a table order, a delivery order
// and an internet order, each ticket and bill taken by a TCP listener.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hostapi/mazovia.h"
#include "module/core/register_catalogue.h"
#include "module/delivery/na_wynos.h"
#include "module/floor/stoliki.h"
#include "module/inc/text_field.h"
#include "module/printing/kitchen_tickets.h"
#include "module/kitchen/tests/kitchen_peers.h"
#include "module/operators/kelner.h"
#include "module/printing/print_jobs.h"
#include "module/printing/tests/printer_folder_fixture.h"
#include "module/templates/templates.h"

namespace mesora {
namespace {

using namespace kitchentest;

// The order-wide fields, one after the other.
constexpr const char* kFields =
    "$[Sala]$/$[Stolik]$|$[OpisStolika]$|$[IlOsob]$|$[Kelner]$|$[NrZam]$|$[SposobDostawy]$|$[Internetowe]$|"
    "$[StartData]$ $[StartGodz]$|$[Klient]$|$[Adres]$|$[Tel]$|$[NaGodz]$|$[Strefa]$|$[StrefaNazwa]$|"
    "$[StrefaCena]$|$[Platnosc]$|$[Ogolem]$|$[RabatOgolem]$|$[Napiwek]$|$[ZNapiwkiem]$\\n";
// Shared by the kitchen and the bill template, so both must print the same lines. The double
// backslash puts a backslash and an n into the template file; the printed ticket has a real line
// feed there.
constexpr const char* kLine = "$[Nazwa]$ $[Ilosc]$ $[GrupaNazwa]$\\n";

// Prints one order as a kitchen ticket and then as a bill, and expects the same field values on
// both. SetUp fills the registers the fields are looked up in, keyed by the numbers the test puts
// into its order: waiter 4, table 5 in hall 1, zone 3, groups 7 and 8.
class KitchenTicketFields : public KitchenFolder {
 protected:
  void SetUp() override {
    KitchenFolder::SetUp();
    // Done before the first register is written, as the saves below work on registers.
    InstallRegisterTypeHook();
    HostTestClearBoxes(0);
    HostTestSetDeviceTiming(5, 2000);
    // What the start-up installs: the table and the zone named from their registers.
    SetPrintContextSources(&DescribePrintedTable, &DescribePrintedZone);
    CKelner operators;
    WaiterRecord w{};
    w.number = 4;
    w.type = kOperatorWaiter;
    std::strcpy(w.name, "Anna");
    ASSERT_EQ(operators.SaveOperator(&w), 0);
    CStoliki tables;
    // Opens the tables of hall 1 and answers 1 here, unlike the kitchen register, where 0 means
    // opened.
    ASSERT_EQ(tables.Open(1), 1);
    TableRecord t{};
    t.hall = 1;
    t.table = 5;
    std::strcpy(t.description, "Przy oknie");
    ASSERT_GE(tables.SaveTable(&t), 0);
    tables.Close();
    DeliveryZoneRecord zone{};
    zone.number = 3;
    std::strcpy(zone.name, "Centrum");
    // Amounts are in ten-thousandths: 55000 prints as 5.50.
    zone.deliveryCost = 55000;
    ASSERT_EQ(
        Nowy_rekord(nullptr, nullptr, nullptr, nullptr, "", GASTRO_STREFY_DOSTAW, ModuleDescriptor(1281), &zone, 0),
        0);
    ASSERT_EQ(HostWriteProductGroup(7, "Zupy"), 0);
    // The _mz suffix stands on the stored name and on the expected text alike, so the comparison
    // is between bytes of the same encoding.
    ASSERT_EQ(HostWriteProductGroup(8, "Dania mięsne"_mz), 0);
    // Printer 0 the kitchen's, printer 1 the bills'.
    TcpKitchenPrinter(0, kitchen_.Port());
    TcpKitchenPrinter(1, bills_.Port(), kPrinterActive | kRoleBill);
    const std::string fields = kFields, line = kLine;
    // The letter in front tells which template was used: K or W for the kitchen header, R for the
    // bill's, E for a footer. Header and footer both hold the whole field list, so a field filled
    // for only one of them is noticed.
    Write("DrukKuch.ini", "[Drukarka0]\nNaglowekKuch=\"K:" + fields + "\"\nNaglowekWynos=\"W:" + fields +
                              "\"\nPozycjeKuch=\"" + line + "\"\nPodzialDania=\"\"\nPodzialPozycji=\"\"\n"
                              "StopkaKuch=\"E:" + fields + "\"\n[Drukarka1]\nNaglowekRach=\"R:" + fields +
                              "\"\nPozycjeRach=\"" + line + "\"\nStopkaRach=\"E:" + fields + "\"\n");
  }
  void TearDown() override {
    // The sources are global function pointers; cleared so that later tests do not look up tables
    // and zones through them.
    SetPrintContextSources(nullptr, nullptr);
    HostTestSetDeviceTiming(0, 0);
    KitchenFolder::TearDown();
  }
  // Sets price and value, with and without discount, to the same amount. This fits because the
  // quantity is one piece, and it makes the expected discount 0.00.
  static OrderItemRecord Line(const char* name, double price, int group) {
    OrderItemRecord l = KitchenLine(name, 1000, 0, 0x1);
    l.CenaBrutto = price * 10000;
    l.CenaBezRabatu = l.CenaBrutto;
    l.WartoscBrutto = l.CenaBrutto;
    l.WartoscBezRabatu = l.CenaBrutto;
    l.Grupa = static_cast<int16_t>(group);
    return l;
  }
  // Members, so both listeners exist before SetUp needs their ports and stay open through all
  // cases.
  TcpSink kitchen_, bills_;
};

// The totals follow from the lines: 12.50 + 24.40 = 36.90, and with the tip of 2.00 the last field
// is 38.90. Hall, table, waiter and order number stay the same in all cases, so differences come
// from the customer, the delivery kind and the internet flag.
TEST_F(KitchenTicketFields, FilledOnTheTicketAsOnTheBill) {
  struct Case {
    const char* what;
    const char* address;
    const char* phone;
    int deliveryKind;
    uint32_t flags;
    char header;  // the kitchen header used: K ordinary, W with a customer
    const char* fields;
  } cases[] = {
      // A table order's zone number is the bill's; without a customer its
      // name and price are not looked up.
      {"a table order", "", "", 0, 0, 'K',
       "1/5|Przy oknie|3|Anna|0012|||24.12.26 12:30:00||||12:45|3||0.00|Gotówka|36.90|0.00|2.00|38.90\n"_mz},
      {"a delivery order", "Polna 1", "600100200", 1, 0, 'W',
       "1/5|Przy oknie|3|Anna|0012|DOSTAWA DO DOMU||24.12.26 12:30:00|Jan Nowak|Polna 1|600100200|12:45|3|Centrum|"
       "5.50|Gotówka|36.90|0.00|2.00|38.90\n"_mz},
      {"an internet order", "Polna 1", "600100200", 2, 0x10, 'W',
       "1/5|Przy oknie|3|Anna|0012|ODBIÓR WŁASNY|**INTERNETOWE**|24.12.26 12:30:00|Jan Nowak|Polna 1|600100200|"
       "12:45|3|Centrum|5.50|Gotówka|36.90|0.00|2.00|38.90\n"_mz},
  };
  // Running totals of the bytes expected so far at each listener, which keep their text from case
  // to case.
  size_t kitchenAt = 0, billsAt = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<OrderItemRecord> lines = {Line("Zupa", 12.50, 7), Line("Stek", 24.40, 8)};
    OrderHeaderRecord bill{};
    bill.NrZamowienia = 12;
    bill.IloscOsob = 3;
    std::strcpy(bill.DataOtwarcia, "24.12.26");
    std::strcpy(bill.GodzOtwarcia, "12:30:00");
    std::strcpy(bill.WynosGodz, "12:45:00");
    // The name is set only together with an address; without both the order counts as a table
    // order and takes the K header.
    std::strcpy(bill.WynosNazwa, *c.address ? "Jan Nowak" : "");
    std::strcpy(bill.WynosAdres, c.address);
    std::strcpy(bill.WynosSymbol, c.phone);
    bill.NrStrefy = 3;
    bill.SposobPlatnosci = 1;
    // The tip is taken from this amount and prints as 2.00.
    bill.KwotaSerwisu = 2 * 10000.0;
    bill.WynosSposobDostawy = static_cast<int16_t>(c.deliveryKind);
    bill.StatusZam = c.flags;
    PrintOrder o;
    o.lists[0] = lines.data();
    o.counts[0] = 2;
    o.hall = 1;
    o.table = 5;
    o.operatorNumber = 4;
    o.orderNumber = 12;
    o.bill = &bill;
    int printed = 0;
    ASSERT_EQ(PrintKitchenTickets(o, &printed, 0, 0, 3, 0x0FFF), 0);
    EXPECT_EQ(printed, 0x1);
    const std::string groupLines = std::string("Zupa 1 Zupy\nStek 1 ") + "Dania mięsne"_mz + "\n";
    const std::string fields = c.fields;
    // The same field text is expected twice, before and after the lines.
    const std::string ticket = std::string(1, c.header) + ":" + fields + groupLines + "E:" + fields;
    kitchenAt += ticket.size();
    // Waits for the total so far and cuts off this case's part. If less arrived than the earlier
    // cases had sent, substr would throw and fail the test.
    const std::string gotTicket = kitchen_.Received(kitchenAt).substr(kitchenAt - ticket.size());
    EXPECT_EQ(gotTicket, ticket);

    // Uses the same order object after the kitchen print, so it also shows that printing the
    // ticket left the order's data fit for the bill.
    ASSERT_EQ(PrintBill(o, 1), 0);
    const std::string onBill = "R:" + fields + groupLines + "E:" + fields;
    billsAt += onBill.size();
    EXPECT_EQ(bills_.Received(billsAt).substr(billsAt - onBill.size()), onBill);
  }
}

}  // namespace
}  // namespace mesora
