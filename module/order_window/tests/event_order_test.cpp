// An order that serves an event: the order window's events command takes a
// ready event and offers its plan, the manager puts a ready event on its
// table as an open bill.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "demo/product_world.h"
#include "hostapi/event_records.h"
#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/core/register_catalogue.h"
#include "module/core/settings_store.h"
#include "module/operators/kelner.h"
#include "module/floor/stoliki.h"
#include "module/order_window/order_window.h"
#include "module/buttons/order_commands.h"
#include "module/orders/tests/order_fixture.h"
#include "module/order_window/zamowienie2.h"
#include "module/products/product_catalogue.h"
#include "module/products/tests/event_fixture.h"
#include "module/reports/manager_tools.h"

namespace mesora::test {
namespace {

constexpr double M = 10000.0;
constexpr int kYes = 0x5009, kNo = 0x500A;

class EventOrder : public OrderDialogTest {
 protected:
  void SetUp() override {
    OrderDialogTest::SetUp();
    FixToday();
    InstallRegisterTypeHook();
    IniFileCall(2, "Gastro", "Magazyny", "%s", "1111111111");
    demo::ProductWorld w;
    w.AddWarehouse(0, "Kuchnia");
    w.AddGroup(1, "Dania");
    for (auto [id, name] : {std::pair<int16_t, const char*>{1, "Zupa"}, {2, "Schab"}, {3, "Kawa"}}) {
      demo::Product p;
      p.id = id;
      p.group = 1;
      p.name = name;
      p.symbol = name;
      p.gross = 10 * M;
      w.AddProduct(p);
    }
    ASSERT_TRUE(w.Write());
    // Table 5 stands in hall 2.
    CStoliki s;
    ASSERT_EQ(s.Open(1), 1);
    TableRecord r{};
    r.hall = 2;
    r.table = 5;
    r.slot = 1;
    ASSERT_GE(s.SaveTable(&r), 0);
    s.Close();
  }
  void TearDown() override {
    SetPartySource(nullptr);
    RemoveCatalogueHooks();
    OrderDialogTest::TearDown();
  }
  static int16_t StatusOf(int id) {
    void* block = nullptr;
    int32_t count = 0;
    int16_t status = -1;
    if (HostLoadEvents(&block, &count, kEventsAll, 0) != 0) return status;
    for (int i = 0; i < count; ++i)
      if (static_cast<HostEventRecord*>(block)[i].id == id) status = static_cast<HostEventRecord*>(block)[i].status;
    HostFreeEventRecords(block);
    return status;
  }
  // "name price stock" of group 1.
  static std::vector<std::string> Offered(CTowaryGastro& c) {
    std::vector<std::string> out;
    for (int i = 0; i < c.GroupCount(1); ++i) {
      const ProductEntry& e = c.GroupEntries(1)[i];
      char line[160];
      std::snprintf(line, sizeof line, "%s %.2f %d", e.name, e.pricesB[0] / M, e.stock);
      out.push_back(line);
    }
    return out;
  }
};

TEST_F(EventOrder, TheEventsCommandServesAReadyEventFromItsPlan) {
  CTowaryGastro catalogue;
  ASSERT_EQ(catalogue.LoadCatalogue(0), 0);
  ASSERT_EQ(catalogue.GroupCount(1), 3);
  const int wedding = SaveEvent(EventRecord(0, kToday, kEventReady, "Wesele"),
                                {Planned(0, 1, 4000, 12 * M, "Zupa"), Planned(0, 2, 2000, 30 * M, "Schab")});
  const int served = SaveEvent(EventRecord(0, kToday, kEventBeingServed, "Komunia"), {});
  const int other = SaveEvent(EventRecord(0, kToday, kEventReady, "Chrzciny"), {Planned(0, 3, 1000, 5 * M)});
  CZamowienie2 w;
  w.catalogue = &catalogue;
  w.tableNumber = 5;
  w.stoliki.currentHall = 2;
  w.stoliki.operatorNumber = 1;
  w.orderNumber = 7;
  // One soup at the event's price is on the order already.
  Put(w, 0, {Line("Zupa", 1, 1000, 12 * M)});

  // An event not ready is refused; nothing changes.
  ASSERT_EQ(HostTestSetDialogScript("choose 16385 1\nend 0x5001\n"), 0);
  EXPECT_EQ(w.EventCommand(kCmdEvents), dialogs::kHandled);
  EXPECT_EQ(BoxText(0), "Tej imprezy nie można realizować!\nMa status inny niż GOTOWE!");
  EXPECT_EQ(w.eventId, 0);
  EXPECT_EQ(StatusOf(served), kEventBeingServed);
  // "No" to the question changes nothing either.
  HostTestClearBoxes(0);
  HostTestQueueAnswer(kNo);
  ASSERT_EQ(HostTestSetDialogScript("end 0x5001\n"), 0);
  EXPECT_EQ(w.EventCommand(kCmdEvents), dialogs::kHandled);
  EXPECT_EQ(BoxText(0), "Czy chcesz realizować tą imprezę?");
  EXPECT_EQ(StatusOf(wedding), kEventReady);
  EXPECT_EQ(catalogue.GroupCount(1), 3);

  // Yes: the order serves the event, its catalogue is the plan less what
  // the order holds, the event is being served and the order is stored.
  HostTestClearBoxes(0);
  HostTestQueueAnswer(kYes);
  ASSERT_EQ(HostTestSetDialogScript("end 0x5001\n"), 0);
  EXPECT_EQ(w.EventCommand(kCmdEvents), dialogs::kShowData);
  EXPECT_STREQ(HostTestDialogFailures(0), "");
  EXPECT_EQ(w.eventId, wedding);
  EXPECT_EQ(Offered(catalogue), (std::vector<std::string>{"Zupa 12.00 3000", "Schab 30.00 2000"}));
  EXPECT_EQ(StatusOf(wedding), kEventBeingServed);
  EXPECT_STREQ(w.opis, "Wesele");
  const std::vector<OrderHeaderRecord> headers = StoredHeaders();
  ASSERT_EQ(headers.size(), 1u);
  EXPECT_EQ(+headers[0].IdWydarzenia, wedding);
  EXPECT_EQ(StoredLines(headers[0].IdentDok).size(), 1u);
  // The engine holds the order to the plan: 3 more soups, not 4.
  OrderItemRecord more = Line("Zupa", 1, 4000, 12 * M);
  HostTestClearBoxes(0);
  EXPECT_EQ(w.CheckEventQuantity(0, &more, 0, 0), 1);
  more.Ilosc = 3000;
  EXPECT_EQ(w.CheckEventQuantity(0, &more, 0, 0), 0);

  // Another ready event cannot replace the one served.
  HostTestClearBoxes(0);
  ASSERT_EQ(HostTestSetDialogScript("choose 16385 2\nend 0x5001\n"), 0);
  EXPECT_EQ(w.EventCommand(kCmdEvents), dialogs::kHandled);
  EXPECT_EQ(BoxText(0), "To zamówienie obsługuje już imprezę:\nWesele\nNie można zmienić imprezy.");
  EXPECT_EQ(StatusOf(other), kEventReady);

  // Finishing: what the plan still holds is taken onto the order between
  // two separators, then the event is closed as served.
  constexpr int kFinish = 0x4192;
  HostTestClearBoxes(0);
  HostTestQueueAnswer(kYes);
  EXPECT_EQ(w.EventCommand(kFinish), dialogs::kShowData);
  EXPECT_EQ(BoxText(0).rfind("Pozostały jeszcze pozycje nie zamówione.", 0), 0u);
  ASSERT_EQ(w.counts[0], 5);
  EXPECT_TRUE(w.lists[0][1].Status & kItemCourseSeparator);
  EXPECT_EQ(+w.lists[0][2].Ilosc, 3000);
  EXPECT_EQ(+w.lists[0][3].Ilosc, 2000);
  EXPECT_EQ(+w.lists[0][3].CenaBrutto, 30 * M);
  EXPECT_TRUE(w.lists[0][3].Status & kItemNoPreparation);
  EXPECT_TRUE(w.lists[0][4].Status & kItemCourseSeparator);
  HostTestClearBoxes(0);
  HostTestQueueAnswer(kYes);
  EXPECT_EQ(w.EventCommand(kFinish), dialogs::kShowData);
  EXPECT_EQ(BoxText(0), "Czy chcesz zamknąć tę imprezę?");
  EXPECT_EQ(StatusOf(wedding), kEventServed);
  EXPECT_EQ(w.eventId, 0);
  EXPECT_EQ(catalogue.GroupCount(1), 3);
  int32_t previous = 0;
  std::memcpy(&previous, reinterpret_cast<const char*>(&StoredHeaders()[0]) + 546, sizeof previous);
  EXPECT_EQ(previous, wedding);
  EXPECT_EQ(+StoredHeaders()[0].IdWydarzenia, 0);
  // An order that served an event takes no other; a plain order has none
  // to finish.
  HostTestClearBoxes(0);
  ASSERT_EQ(HostTestSetDialogScript("choose 16385 2\nend 0x5001\n"), 0);
  EXPECT_EQ(w.EventCommand(kCmdEvents), dialogs::kHandled);
  EXPECT_EQ(BoxText(0), "To zamówienie wcześniej obsługiwało imprezę:\nWesele\nNie można łączyć imprez.");
  HostTestClearBoxes(0);
  EXPECT_EQ(w.EventCommand(kFinish), dialogs::kHandled);
  EXPECT_EQ(BoxText(0), "Bieżące zamówienie nie jest imprezą!");
}

TEST_F(EventOrder, TheManagerPutsAReadyEventOnItsTableInTheTablesHall) {
  const int wedding = SaveEvent(EventRecord(0, kToday, kEventReady, "Wesele", 5), {Planned(0, 1, 4000, 12 * M)});
  SetPartySource(nullptr);
  // "No" leaves the event ready and stores nothing.
  HostTestQueueAnswer(kNo);
  ASSERT_EQ(HostTestSetDialogScript("end 0x5001\n"), 0);
  EXPECT_EQ(RealisePartyOrder(7), 0);
  EXPECT_EQ(StatusOf(wedding), kEventReady);
  EXPECT_TRUE(StoredHeaders().empty());
  // "Yes" on table 5.
  HostTestClearBoxes(0);
  HostTestQueueAnswer(kYes);
  HostTestQueueNumberPad(5);
  ASSERT_EQ(HostTestSetDialogScript("end 0x5001\n"), 0);
  EXPECT_EQ(RealisePartyOrder(7), 0);
  EXPECT_STREQ(HostTestDialogFailures(0), "");
  EXPECT_EQ(StatusOf(wedding), kEventBeingServed);
  const std::vector<OrderHeaderRecord> headers = StoredHeaders();
  ASSERT_EQ(headers.size(), 1u);
  EXPECT_EQ(+headers[0].IdWydarzenia, wedding);
  EXPECT_EQ(+headers[0].NrStolika, 5);
  EXPECT_EQ(+headers[0].NrSali, 2);
  EXPECT_EQ(std::string(headers[0].Opis), "Wesele");
  EXPECT_EQ(BoxText(1).rfind("Zapisano zamówienie imprezowe #", 0), 0u);
  EXPECT_EQ(BoxText(1).substr(BoxText(1).size() - 12), "na stoliku 5");
  // The event is no longer ready: a second try is refused.
  HostTestClearBoxes(0);
  ASSERT_EQ(HostTestSetDialogScript("end 0x5001\n"), 0);
  EXPECT_EQ(RealisePartyOrder(7), 0);
  EXPECT_EQ(BoxText(0), "Tej imprezy nie można realizować!\nMa status inny niż GOTOWE!");
}

TEST_F(EventOrder, AnEventsOrderOpenedAgainOffersWhatThePlanStillHolds) {
  const int wedding = SaveEvent(EventRecord(0, kToday, kEventReady, "Wesele", 5),
                                {Planned(0, 1, 4000, 12 * M, "Zupa"), Planned(0, 2, 2000, 30 * M, "Schab")});
  WaiterRecord anna{};
  anna.number = 1;
  anna.type = 1;
  std::snprintf(anna.name, sizeof anna.name, "Anna");
  uint16_t rights[9];
  for (uint16_t& r : rights) r = 0xFFFF;
  std::memcpy(reinterpret_cast<char*>(&anna) + offsetof(WaiterRecord, rights), rights, sizeof rights);
  ASSERT_EQ(CKelner().SaveOperator(&anna), 0);
  SetPartySource(nullptr);
  HostTestQueueAnswer(kYes);
  HostTestQueueNumberPad(5);
  ASSERT_EQ(HostTestSetDialogScript("end 0x5001\n"), 0);
  ASSERT_EQ(RealisePartyOrder(1), 0);
  ASSERT_EQ(StatusOf(wedding), kEventBeingServed);
  const int ident = StoredHeaders()[0].IdentDok;
  StoreLines(ident, {Line("Zupa", 1, 1000, 12 * M)});
  CTowaryGastro catalogue;
  ASSERT_EQ(catalogue.LoadCatalogue(0), 0);
  ASSERT_EQ(HostTestSetDialogScript("key Esc\n"), 0);
  short op = 1;
  EXPECT_EQ(PokazOknoZamowienia(5, 2, &op, 0, 0, 0, 3, &catalogue, ident), kOpenRan);
  EXPECT_EQ(Offered(catalogue), (std::vector<std::string>{"Zupa 12.00 3000", "Schab 30.00 2000"}));
  // The next ordinary order reads the ordinary catalogue again.
  EXPECT_EQ(catalogue.NeedsLoading(), 1);
  ASSERT_EQ(catalogue.LoadCatalogue(0), 0);
  EXPECT_EQ(catalogue.GroupCount(1), 3);
}

// A waiter whose prices are level 2 serves an event: the event's catalogue
// holds its prices at level 1, so what he taps (a soup, then two cutlets
// after the window's clock moved on) takes the event's price, not the
// empty level 2.
TEST_F(EventOrder, AWaiterOfAnotherPriceLevelSellsAtTheEventsPrices) {
  SaveEvent(EventRecord(0, kToday, kEventReady, "Wesele", 5),
            {Planned(0, 1, 4000, 12 * M, "Zupa"), Planned(0, 2, 2000, 30 * M, "Schab")});
  WaiterRecord bartek{};
  bartek.number = 1;
  bartek.type = 1;
  bartek.allowedPrices = 2;  // level 2 only
  std::snprintf(bartek.name, sizeof bartek.name, "Bartek");
  for (uint16_t& r : bartek.rights) r = 0xFFFF;
  bartek.rights[3] = 0;
  ASSERT_EQ(CKelner().SaveOperator(&bartek), 0);
  SetPartySource(nullptr);
  HostTestQueueAnswer(kYes);
  HostTestQueueNumberPad(5);
  ASSERT_EQ(HostTestSetDialogScript("end 0x5001\n"), 0);
  ASSERT_EQ(RealisePartyOrder(1), 0);
  const int ident = StoredHeaders()[0].IdentDok;
  CTowaryGastro catalogue;
  ASSERT_EQ(catalogue.LoadCatalogue(0), 0);
  HostTestClearBoxes(0);
  // The group of the event's dishes, a soup and two cutlets (an event's
  // order asks each quantity).
  ASSERT_EQ(HostTestSetDialogScript("click 17756\nclick 17734\ntype \"1\"\ntick 2000\nclick 17735\ntype \"2\"\nkey Esc\n"),
            0);
  short op = 1;
  EXPECT_EQ(PokazOknoZamowienia(5, 2, &op, 0, 0, 0, 3, &catalogue, ident), kOpenRan);
  EXPECT_STREQ(HostTestDialogFailures(0), "");
  EXPECT_EQ(HostTestBoxCount(0), 0) << BoxText(0);
  const std::vector<OrderItemRecord> lines = StoredLines(ident);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(std::string(lines[0].Nazwa), "Zupa");
  EXPECT_EQ(+lines[0].CenaBrutto, 12 * M);
  EXPECT_EQ(std::string(lines[1].Nazwa), "Schab");
  EXPECT_EQ(+lines[1].CenaBrutto, 30 * M);
  EXPECT_EQ(+lines[1].WartoscBrutto, 60 * M);
}

}  // namespace
}  // namespace mesora::test
