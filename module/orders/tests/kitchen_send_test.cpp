// The order's lines to the kitchen: courses and held-back marks, what
// counts as sent when printers fail or are missing, the kitchen display,
// one line on its own, reprints, and changed quantities announced.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "module/printer_settings/printer_record.h"
#include "module/kitchen/tests/kitchen_peers.h"
#include "module/orders/tests/kitchen_fixture.h"
#include "module/orders/tests/order_fixture.h"
#include "module/orders/zamowienie.h"

namespace mesora {
namespace {

using namespace kitchentest;

class OrderKitchen : public test::OrderKitchenTest {
 protected:
  // Nothing of the line has been sent yet, so its whole quantity is pending. Quantities are in
  // thousandths and printers is a bit mask: 0x1 is printer 0, 0x2 is printer 1 and 0x3 both.
  static OrderItemRecord Dish(const char* name, uint16_t printers = 0x1, int quantity = 1000) {
    return KitchenLine(name, quantity, 0, printers);
  }
  static OrderItemRecord Separator() { return KitchenLine("--", 1000, 0, 0, kItemCourseSeparator); }
  // Gathers the boxes shown since the last clearing, so a test that clears them first sees those
  // of its own step.
  static std::vector<std::string> Boxes() {
    std::vector<std::string> out;
    for (int i = 0; i < HostTestBoxCount(0); ++i) out.push_back(BoxText(i));
    return out;
  }
  // Compares by substring because a message may carry the line's name before the fixed text.
  static bool AnyBoxHas(const std::string& text) {
    for (const std::string& b : Boxes())
      if (b.find(text) != std::string::npos) return true;
    return false;
  }
  static constexpr const char* kLinePending = "Pozycja zostanie wydrukowana następnym razem";
  static constexpr const char* kOnePrinterFailed = "Na jednej z drukarek nie wydrukowano zamówienia";
};

TEST_F(OrderKitchen, CoursesHoldOnceAndNoPreparation) {
  TcpSink a;
  TcpKitchenPrinter(0, a.Port());
  CZamowienie o;
  Put(o, 0, {Dish("A"), Separator(), Dish("B"), Separator(), Dish("C")});
  // The last argument picks the course. Separators divide the list into A, B and C, so course 2 is
  // B alone and the other two stay pending.
  EXPECT_EQ(o.SendToKitchen(0, 0, 0, 0, 2), 0);
  EXPECT_EQ(a.Received(1), "B 1;") << "the first separator opens course 2";
  EXPECT_EQ(+o.lists[0][2].IloscKuchnia, 1000);
  EXPECT_EQ(+o.lists[0][0].IloscKuchnia, 0);
  EXPECT_EQ(+o.lists[0][4].IloscKuchnia, 0);
  EXPECT_EQ(o.SendToKitchen(0, 0, 0, 0, 1), 0);
  // The sink keeps what it received from earlier sends, so each expected text repeats the earlier
  // output.
  EXPECT_EQ(a.Received(5), "B 1;A 1;");
  EXPECT_EQ(+o.lists[0][4].IloscKuchnia, 0);

  // Hold-once waits one send; a line needing no preparation never goes.
  CZamowienie p;
  OrderItemRecord later = Dish("Deser");
  // The hold-once mark: this line is skipped by one send, which also removes the mark, and goes
  // out with the next.
  later.Status2 = 0x0010;
  OrderItemRecord drink = Dish("Woda");
  drink.Status |= kItemNoPreparation;
  Put(p, 0, {Dish("Zupa"), later, drink});
  HostTestClearBoxes(0);
  EXPECT_EQ(p.SendToKitchen(1, 0, 0, 0, 0), 0);
  EXPECT_EQ(a.Received(14), "B 1;A 1;Zupa 1;");
  EXPECT_EQ(+p.lists[0][1].IloscKuchnia, 0);
  EXPECT_EQ(p.lists[0][1].Status2 & 0x0010, 0) << "hold-once is used up";
  // The message counts printed lines, so the held dessert and the drink are not in it.
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Ilość wydrukowanych pozycji w kuchni: 1"});
  EXPECT_EQ(p.SendToKitchen(0, 0, 0, 0, 0), 0);
  EXPECT_EQ(a.Received(22), "B 1;A 1;Zupa 1;Deser 1;");
  EXPECT_EQ(+p.lists[0][1].IloscKuchnia, 1000);
  EXPECT_EQ(+p.lists[0][2].IloscKuchnia, 0) << "never sent, never counted";

  // Nothing pending: nothing printed, marked or shown.
  HostTestClearBoxes(0);
  // Taken before the send, to show that no new connection is opened when nothing is pending.
  const int connections = a.Connections();
  p.lists[0][2].Status2 = 0;
  // 1 reports that there was nothing to send. The drink still has a kitchen quantity of 0 but does
  // not count as pending.
  EXPECT_EQ(p.SendToKitchen(1, 0, 0, 0, 0), 1);
  EXPECT_EQ(a.Connections(), connections);
  EXPECT_EQ(HostTestBoxCount(0), 0);
}

// A line counts as sent once one of its printers has printed it. The warning tells of the other
// printer, and a line that reached none keeps its kitchen quantity and is named in a box.
TEST_F(OrderKitchen, FailedPrintersKeepTheirLinesPending) {
  TcpSink a, b;
  const int dead = DeadPort();
  struct Case {
    const char* what;
    bool secondPrints;
    bool display;
    std::vector<bool> sent;  // Both, Second, Neither
    bool partialWarning;
  };
  const Case cases[] = {
      {"both printers print: no warning", true, false, {true, true, false}, false},
      {"printer 2 fails: a 1+2 line is sent with the warning", false, false, {true, false, false}, true},
      {"the display on changes nothing for a failed printer", false, true, {true, false, false}, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // The printer settings are cached, so without this the second printer of the previous case
    // would stay in use.
    ClearLocalPrinterCache();
    TcpKitchenPrinter(0, a.Port());
    TcpKitchenPrinter(1, k.secondPrints ? b.Port() : dead);
    KitchenDisplay(k.display);
    HostTestClearBoxes(0);
    CZamowienie o;
    // The lines stand in the order of the sent column: both printers, the second one alone, and
    // none.
    Put(o, 0, {Dish("Obie", 0x3), Dish("Druga", 0x2), Dish("Nikt", 0)});
    EXPECT_EQ(o.SendToKitchen(0, 0, 0, 0, 0), 0);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(o.lists[0][i].IloscKuchnia == 1000, k.sent[i]) << i;
    EXPECT_EQ(AnyBoxHas(kOnePrinterFailed), k.partialWarning);
    EXPECT_TRUE(AnyBoxHas(std::string("Pozycja: Nikt\n") + kLinePending)) << "a line without a printer is said";
    // The line for printer 2 has no other way to the kitchen, so it is announced as pending
    // exactly when that printer fails.
    EXPECT_EQ(AnyBoxHas(std::string("Pozycja: Druga\n") + kLinePending), !k.secondPrints);
    if (k.display) {
      std::vector<std::string> names;
      for (const KitchenItemRecord& r : KitchenRecords()) names.push_back(r.name);
      EXPECT_EQ(names, std::vector<std::string>{"Obie"}) << "only what went to a printer that printed";
    }
  }
}

// No printer is set up at all. With the display off the send ends with -1 and marks nothing; with
// it on the lines go there, count as sent, and the result is 2.
TEST_F(OrderKitchen, NoPrintersTheDisplayDecides) {
  CZamowienie o;
  Put(o, 0, {Dish("Zupa"), Dish("Stek", 0x2)});
  KitchenDisplay(false);
  EXPECT_EQ(o.SendToKitchen(1, 0, 0, 0, 0), -1);
  EXPECT_EQ(+o.lists[0][0].IloscKuchnia, 0);
  EXPECT_EQ(+o.lists[0][1].IloscKuchnia, 0);
  EXPECT_EQ(o.SendToKitchen(1, 0, 1, 0, 0), -1) << "no display asked for";
  KitchenDisplay(true);
  EXPECT_EQ(o.SendToKitchen(1, 0, 0, 0, 0), 2);
  EXPECT_EQ(+o.lists[0][0].IloscKuchnia, 1000);
  EXPECT_EQ(+o.lists[0][1].IloscKuchnia, 1000);
  // Both lines are recorded although their printer masks differ, as no printer takes part.
  EXPECT_EQ(KitchenRecords().size(), 2u);
}

TEST_F(OrderKitchen, ChoosingPrintersCanCancel) {
  TcpSink a;
  TcpKitchenPrinter(0, a.Port());
  CZamowienie o;
  // This option makes the send ask for the printers first. No dialog script is given, and the send
  // ends as a cancelled choice: -1, no connection, and the line still pending for the next call.
  o.opcje.Data().local.printOptions |= 0x0800;
  Put(o, 0, {Dish("Zupa")});
  EXPECT_EQ(o.SendToKitchen(0, 0, 0, 0, 0), -1);
  EXPECT_EQ(+o.lists[0][0].IloscKuchnia, 0);
  EXPECT_EQ(a.Connections(), 0);
  // The handheld import's own print mode never asks.
  EXPECT_EQ(o.SendToKitchen(0, 1, 0, 0, 0), 0);
  EXPECT_EQ(a.Received(1), "Zupa 1;");
}

TEST_F(OrderKitchen, OneLineReprintAndListsMarked) {
  TcpSink a;
  TcpKitchenPrinter(0, a.Port());
  CZamowienie o;
  OrderItemRecord held = Dish("Stek", 0x1, 3000);
  // The held-back mark does not stop a line that is sent on its own.
  held.Status2 = 0x2;
  OrderItemRecord more = Dish("Frytki", 0x1, 2000);
  more.IloscKuchnia = 1000;
  Put(o, 0, {held, more});
  EXPECT_EQ(o.SendLineToKitchen(0), 1);
  EXPECT_EQ(a.Received(1), "Stek 3;");
  EXPECT_EQ(+o.lists[0][0].IloscKuchnia, 3000);
  // A reprint takes the full quantity 2, although 1 has been sent already and the increase would
  // be just 1.
  o.ReprintLineInKitchen(1);
  EXPECT_EQ(a.Received(13), "Stek 3;Frytki 2;") << "printed in full";
  EXPECT_EQ(+o.lists[0][1].IloscKuchnia, 1000) << "the order is not changed";

  // A line whose printer fails stays pending and is said.
  ClearLocalPrinterCache();
  TcpKitchenPrinter(0, DeadPort());
  HostTestClearBoxes(0);
  // The result is 1 even though the printer failed. Whether the line went out shows in its kitchen
  // quantity, which stays at 1000 of 2000, and in the box.
  EXPECT_EQ(o.SendLineToKitchen(1), 1);
  EXPECT_EQ(+o.lists[0][1].IloscKuchnia, 1000);
  EXPECT_TRUE(AnyBoxHas(kLinePending));

  OrderItemRecord water = Dish("Woda", 0x1, 2000);
  water.Status |= kItemNoPreparation;
  Put(o, 1, {Dish("Kawa", 0x1, 2000), water});
  // Raises the kitchen quantity to the ordered one without printing. The water needs no
  // preparation and is left at 0.
  o.MarkListSentWithoutPrinting(1);
  EXPECT_EQ(+o.lists[1][0].IloscKuchnia, 2000);
  EXPECT_EQ(+o.lists[1][1].IloscKuchnia, 0);
  EXPECT_EQ(+o.lists[0][1].IloscKuchnia, 1000) << "other lists untouched";
}

TEST_F(OrderKitchen, TheFireCallPrintsALineSentAlreadyOnItsOwnTemplate) {
  std::string ini = KitchenTemplatesIni();
  // 12 is the length of the section heading with its line break, so the new template lands
  // directly below the heading and belongs to that printer. The heading has to be present, because
  // the position is not checked.
  ini.insert(ini.find("[Drukarka0]\n") + 12, "NaOgien=\"Teraz: $[Nazwa]$;\"\n");
  // The temporary stream is closed at the end of the statement. The file is therefore complete
  // before the cache is emptied and the templates are read again.
  std::ofstream(folder_ / "DrukKuch.ini", std::ios::binary) << ini;
  ClearKitchenPrinterCache();
  TcpSink a;
  TcpKitchenPrinter(0, a.Port());
  CZamowienie o;
  OrderItemRecord sent = Dish("Stek", 0x1, 2000);
  // The kitchen has the full quantity, so an ordinary send would find no increase. The fire call
  // prints the line regardless.
  sent.IloscKuchnia = 2000;
  Put(o, 0, {sent, Separator()});
  EXPECT_EQ(o.FireLine(0), 1);
  EXPECT_EQ(a.Received(12), "Teraz: Stek;");
  EXPECT_EQ(+o.lists[0][0].IloscKuchnia, 2000) << "the order is not changed";
  EXPECT_EQ(o.FireLine(1), 0) << "a separator is no dish";
  EXPECT_EQ(o.FireLine(2), 0) << "past the last line";
  // A printer that takes nothing: not printed.
  ClearLocalPrinterCache();
  TcpKitchenPrinter(0, DeadPort());
  EXPECT_EQ(o.FireLine(0), 0);
}

TEST_F(OrderKitchen, CancellationNamesItsAddOns) {
  TcpSink a;
  TcpKitchenPrinter(0, a.Port());
  CZamowienie o;
  // 1000 is ordered and 3000 was sent, so the kitchen has to be told -2.
  OrderItemRecord main = KitchenLine("Stek", 1000, 3000, 0x1, 0, 0x2);  // held back: printed all the same
  main.NrTowaru = 4;
  PutText(main.Uwagi, "krwisty");
  std::vector<OrderItemRecord> lines = {main};
  const char* names[] = {"Zero", "Sos czosnkowy", "b", "c", "d", "e"};
  for (const char* n : names) {
    OrderItemRecord addOn = KitchenLine(n, 1000, 1000, 0x1, kItemAddOn);
    addOn.NrTowaru = 4;
    // An add-on with quantity 0 is left out of the printed names.
    if (std::string(n) == "Zero") addOn.Ilosc = 0;
    lines.push_back(addOn);
  }
  OrderItemRecord other = KitchenLine("Obcy", 1000, 1000, 0x1, kItemAddOn);
  other.NrTowaru = 5;
  // A foreign add-on is placed directly after the dish, to show that add-ons are matched by item
  // number and not by their position.
  lines.insert(lines.begin() + 1, other);
  Put(o, 0, lines);
  EXPECT_EQ(o.AnulujPozycjeZamowieniaWKuchni(0), 1);
  // The first name is cut to ten characters, and after four names the fifth, e, is left out. The
  // dish's own note is not printed and is unchanged afterwards.
  EXPECT_EQ(a.Received(1), "S:Stek -2 Sos czosnk,b,c,d;");
  EXPECT_STREQ(o.lists[0][0].Uwagi, "krwisty");
  // Once printed, the kitchen quantity comes down from 3000 to the ordered 1000, so the same
  // cancellation is not pending again, and the held-back mark is removed.
  EXPECT_EQ(+o.lists[0][0].IloscKuchnia, 1000);
  EXPECT_EQ(o.lists[0][0].Status2 & 0x2, 0);

  // A cancellation that reaches no printer stays to be announced.
  ClearLocalPrinterCache();
  TcpKitchenPrinter(0, DeadPort());
  // Creates a second cancellation of one portion. With the printer dead the kitchen quantity stays
  // at 1000 against 0 ordered, and that difference keeps it pending.
  o.lists[0][0].Ilosc = 0;
  HostTestClearBoxes(0);
  EXPECT_EQ(o.AnulujPozycjeZamowieniaWKuchni(0), 1);
  EXPECT_EQ(+o.lists[0][0].IloscKuchnia, 1000);
  EXPECT_STREQ(o.lists[0][0].Uwagi, "krwisty");
  EXPECT_TRUE(AnyBoxHas(kLinePending));
}

}  // namespace
}  // namespace mesora
