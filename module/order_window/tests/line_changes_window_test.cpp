// Lines changed on the running order window: a product charged by its
// time until "Nalicz czas", the question before a printed line is
// cancelled, an event's agreed quantity, a set's maximum of components, a
// line's price level passed to its add-ons and a customer card that follows
// the changed order.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "hostapi/card_records.h"
#include "module/core/opcje.h"
#include "module/core/time_charges.h"
#include "module/kitchen/tests/kitchen_peers.h"
#include "module/login/authorise.h"
#include "module/order_window/tests/product_adding_fixture.h"
#include "module/printer_settings/printer_record.h"

namespace mesora::test {
namespace {

constexpr int kQuantityCell = 17665;  // row 0, column 0
constexpr int kValueCell = 17667;     // row 0, column 2
constexpr int kComponentQuantityCell = 17671;  // row 2, column 0

class LineChangesWindow : public ProductTap {
 protected:
  void SetUp() override {
    ProductTap::SetUp();
    // Anna may take levels 1 and 2 and cancels without a second person.
    WaiterRecord anna = w_->windowOperator;
    anna.allowedPrices = 0x3;
    anna.rights[2] = static_cast<uint16_t>(anna.rights[2] & ~(kRightNeedsManager | kRightNeedsOtherWaiter));
    ASSERT_EQ(CKelner().SaveOperator(&anna), 0);
    // The window took its operators when it was made.
    ASSERT_NE(w_->GetOperator(1), nullptr);
    *w_->GetOperator(1) = anna;
    w_->windowOperator = anna;
    w_->tableNumber = 5;
    w_->stoliki.currentHall = 1;
    w_->stoliki.operatorNumber = 1;
    std::memset(CRachunki::Current(), 0, sizeof(OrderHeaderRecord));
    ClearLocalPrinterCache();
    ClearKitchenPrinterCache();
    HostTestSetDeviceTiming(5, 2000);
    std::ofstream(folder_ / "DrukKuch.ini", std::ios::binary) << kitchentest::KitchenTemplatesIni();
    kitchentest::KitchenDisplay(false);
    HostTestSetCardState(0, 0, 1);
    HostTestCardCalls(1);
  }
  void TearDown() override {
    HostTestSetDeviceTiming(0, 0);
    HostTestSetCardState(0, 0, 1);
    ClearLocalPrinterCache();
    ClearKitchenPrinterCache();
    ProductTap::TearDown();
  }
  // The window run over w_'s own order (its lines as put) with the script.
  void RunOwn(const char* script) {
    Script(script);
    int& view = CZamowienie2::KeyboardView();
    const int before = view;
    view = 2;
    w_->RunOrderWindow(0);
    view = before >= 0 ? before : 2;
    EXPECT_EQ(HostTestDialogFailures(0), std::string());
  }
  // A line of product `id` of the catalogue at level 1.
  OrderItemRecord Of(int16_t id, int32_t quantity) {
    const ProductEntry* p = Product(id);
    OrderItemRecord l = Line(p->name, id, quantity, p->pricesB[0]);
    PutText(l.Symbol, p->symbol);
    l.NrMag = p->warehouse;
    l.Grupa = p->group;
    l.NrCeny = 1;
    l.NrTowaru = 1;
    l.CenaBezRabatu = p->listPrices[0];
    RecalcOrderItem(&l, 0);
    return l;
  }
  // Group 1 (the soup's) charged by time: 1.000 an hour.
  void ChargeGroup1ByTheHour() {
    GastroOptionsRecord r{};
    HostReadWriteConfigRecord(-1, kGastroOptionsRecordNo, &r, sizeof r);
    r.timeOptions = kTimeChargeOn;
    r.tariffs[0] = TimeTariff{1, 1, 0, 0, 10000.0, 0, 1};
    ASSERT_GT(HostReadWriteConfigRecord(1, kGastroOptionsRecordNo, &r, sizeof r), 0);
    COpcjeOgolne::ForgetLoaded();
    w_->opcje.Load();
  }
  static bool Said(const std::string& text) {
    for (int i = 0; i < HostTestBoxCount(0); ++i)
      if (text == HostTestBoxText(i, 1)) return true;
    return false;
  }
};

// The soup of a group charged by time starts its charge when tapped; two
// hours later "Nalicz czas" finds it by its code and makes the hours its
// quantity.
TEST_F(LineChangesWindow, ATimeChargedProductRunsUntilChargeTimeFindsIt) {
  ChargeGroup1ByTheHour();
  ASSERT_EQ(HostTestFixClockAt("26.12.18", "10:00:00"), 0);
  RunOwn("click 17734\ntick 7200000\nkey 0x4190\nset 16641 \"Z1\"\nkey F12\nkey Esc\n");
  ASSERT_EQ(w_->counts[0], 1);
  const OrderItemRecord& line = w_->lists[0][0];
  EXPECT_EQ(std::string(line.Godz, 8), "10:00:00");
  EXPECT_EQ(+line.Ilosc, 2000);
  EXPECT_EQ(line.Status2 & CZamowienie2::kLineTimeChargeRunning, 0);
  EXPECT_STREQ(line.Uwagi, "Czas:2 godz 0 min od 10:00:00");
}

// The quantity cell of a soup charged by time offers the charge so far
// and notes the time since the soup was entered, in hours up to two days,
// then in days and hours.
TEST_F(LineChangesWindow, TheQuantityCellOfATimeChargedLineOffersItsChargeAndNotesTheTime) {
  ChargeGroup1ByTheHour();
  const struct {
    const char* date;
    const char* time;
    int32_t quantity;
    const char* note;
  } cases[] = {{"26.12.19", "16:00:00", 30000, "Czas:30 godz 0 min od 10:00:00"},
               {"26.12.20", "12:00:00", 50000, "Czas:2 dni 2 godz"}};
  for (const auto& c : cases) {
    OrderItemRecord soup = Of(1, 1000);
    PutText(soup.Data, "26.12.18");
    PutText(soup.Godz, "10:00:00");
    soup.Status2 = CZamowienie2::kLineTimeChargeRunning;
    Put(*w_, 0, {soup});
    ASSERT_EQ(HostTestFixClockAt(c.date, c.time), 0);
    char script[64];
    std::snprintf(script, sizeof script, "click %d\nkey Enter\nkey Esc\n", kQuantityCell);
    RunOwn(script);
    ASSERT_EQ(w_->counts[0], 1) << c.note;
    EXPECT_EQ(+w_->lists[0][0].Ilosc, c.quantity) << c.note;
    EXPECT_STREQ(w_->lists[0][0].Uwagi, c.note);
    w_->ClearLists(1);
  }
}

// A printed soup tapped down to 0: with the question switched on the waiter
// is asked first; "no" keeps it, "yes" cancels it in the kitchen.
TEST_F(LineChangesWindow, CancellingAPrintedLineAsksFirstWhenTheSettingsSaySo) {
  const char* question = "Zamówiony produkt: Zupa\nbędzie anulowany. Kontynuować?";
  const struct {
    int ask;
    const char* answer;  // the script's answer to the question
    int32_t quantity;
    bool cancelPrinted;
  } cases[] = {{1, "0x5002", 1000, false}, {1, "0x5009", 0, true}, {0, "", 0, true}};
  for (const auto& c : cases) {
    TcpSink printer;
    ClearLocalPrinterCache();
    kitchentest::TcpKitchenPrinter(0, printer.Port());
    IniFileCall(2, "Gastro", "ZamPytajPrzedAnulowaniem", "%d", c.ask);
    Product(1)->printers = 0x1;
    Product(1)->flags |= kHasPrinters;
    OrderItemRecord soup = Of(1, 1000);
    soup.Status = kItemKitchen | kItemPrinted;
    soup.IloscKuchnia = 1000;
    soup.Drukarki = 0x1;
    Put(*w_, 0, {soup});
    HostTestClearBoxes(0);
    char script[256];
    std::snprintf(script, sizeof script, "%s%s%s%sclick %d\ntype \"0\"\nkey Esc\n", c.answer[0] ? "answer " : "",
                  c.answer, c.answer[0] ? " \"anulowany\"" : "", c.answer[0] ? "\n" : "", kQuantityCell);
    RunOwn(script);
    int32_t left = 0;
    for (int i = 0; i < w_->counts[0]; ++i) left += w_->lists[0][i].Ilosc;
    EXPECT_EQ(Said(question), c.ask != 0) << c.answer;
    EXPECT_EQ(left, c.quantity) << c.answer;
    // The cancelled soup is kept among the cancelled lines.
    EXPECT_EQ(w_->counts[3] > 0, c.cancelPrinted) << c.answer;
    EXPECT_EQ(printer.Received(c.cancelPrinted ? 8 : 0).find("S:Zupa -1") != std::string::npos, c.cancelPrinted)
        << c.answer;
    w_->ClearLists(1);
  }
}

// An event's order: the soup may grow to the quantity agreed, not beyond.
TEST_F(LineChangesWindow, AnEventsOrderKeepsWithinTheAgreedQuantity) {
  w_->eventId = 7;
  w_->eventAgreement = [](int, short, short, double, int* agreed) {
    *agreed = 2000;
    return 0;
  };
  const struct {
    const char* typed;
    int32_t quantity;
    bool refused;
  } cases[] = {{"3", 1000, true}, {"2", 2000, false}};
  for (const auto& c : cases) {
    Put(*w_, 0, {Of(1, 1000)});
    HostTestClearBoxes(0);
    char script[128];
    std::snprintf(script, sizeof script, "click %d\ntype \"%s\"\nkey Esc\n", kQuantityCell, c.typed);
    RunOwn(script);
    EXPECT_EQ(+w_->lists[0][0].Ilosc, c.quantity) << c.typed;
    EXPECT_EQ(Said("Produkt nie może być dodany w większej ilości\n(Zgodnie z umową o imprezę)\n"
                   "Maksymalna ilośc tego produktu to: 2.00"),
              c.refused)
        << c.typed;
    w_->ClearLists(1);
  }
}

// The set takes one component: with Frytki chosen, a tap on the Ryż not
// chosen is refused; with none chosen it is taken.
TEST_F(LineChangesWindow, ASetTakesNoMoreComponentsThanItsMaximum) {
  Product(9)->maxComponents = 1;
  const struct {
    bool friesChosen;
    bool refused;
  } cases[] = {{true, true}, {false, false}};
  for (const auto& c : cases) {
    OrderItemRecord set = Of(9, 1000), fries = Of(10, 1000), rice = Of(11, 1000);
    set.Status = kItemSetMain;
    set.TypTow = 4;
    for (OrderItemRecord* l : {&set, &fries, &rice}) l->NrZestawu = 1;
    fries.Status = static_cast<uint16_t>(kItemSetComponent | (c.friesChosen ? 0 : kItemCancelled));
    rice.Status = kItemSetComponent | kItemCancelled;
    Put(*w_, 0, {set, fries, rice});
    w_->setsFolded = 0;
    HostTestClearBoxes(0);
    char script[64];
    std::snprintf(script, sizeof script, "click %d\nkey Esc\n", kComponentQuantityCell);
    RunOwn(script);
    ASSERT_EQ(w_->counts[0], 3);
    EXPECT_EQ((w_->lists[0][2].Status & kItemCancelled) != 0, c.refused) << c.friesChosen;
    EXPECT_EQ(Said("Max liczba składników w tym zestawie to 1.\nAby dodać - usuń inny składnik."), c.refused)
        << c.friesChosen;
    w_->ClearLists(1);
  }
}

// The soup's price level chosen on its value cell goes to its add-on: the
// second level is a złoty above the first (13.00 and 4.00).
TEST_F(LineChangesWindow, ALinesPriceLevelGoesToItsAddOns) {
  OrderItemRecord soup = Of(1, 1000), addOn = Of(7, 1000);
  addOn.Status = kItemAddOn;
  Put(*w_, 0, {soup, addOn});
  char script[64];
  std::snprintf(script, sizeof script, "click %d\nchoose 0 1\nkey Esc\n", kValueCell);
  RunOwn(script);
  ASSERT_EQ(w_->counts[0], 2);
  EXPECT_EQ(+w_->lists[0][0].CenaBrutto, 13 * M);
  EXPECT_EQ(+w_->lists[0][0].NrCeny, 2);
  EXPECT_EQ(+w_->lists[0][1].NrCeny, 2);
  EXPECT_EQ(+w_->lists[0][1].CenaBrutto, 4 * M);
}

// A set with no price of its own at the level chosen on its value cell
// gives its components their own prices at that level (Frytki 8.00, Ryż
// 6.00).
TEST_F(LineChangesWindow, ASetWithoutAPriceAtTheLevelGivesItToItsComponents) {
  for (ProductEntry* e : {Product(9), cat_.FindInGroup(1, 9, 0)}) {
    ASSERT_NE(e, nullptr);
    e->pricesB[1] = e->listPrices[1] = 0;
  }
  OrderItemRecord set = Of(9, 1000), fries = Of(10, 1000), rice = Of(11, 1000);
  set.Status = kItemSetMain;
  set.TypTow = 4;
  for (OrderItemRecord* l : {&set, &fries, &rice}) l->NrZestawu = 1;
  fries.Status = rice.Status = kItemSetComponent;
  Put(*w_, 0, {set, fries, rice});
  w_->setsFolded = 0;
  char script[64];
  std::snprintf(script, sizeof script, "click %d\nchoose 0 1\nkey Esc\n", kValueCell);
  RunOwn(script);
  ASSERT_EQ(w_->counts[0], 3);
  EXPECT_EQ(+w_->lists[0][0].CenaBrutto, 0.0);
  EXPECT_EQ(+w_->lists[0][1].NrCeny, 2);
  EXPECT_EQ(+w_->lists[0][1].CenaBrutto, 8 * M);
  EXPECT_EQ(+w_->lists[0][2].CenaBrutto, 6 * M);
}

// A 10 % card on the order follows it: the soup added after the card is
// discounted too, without the waiter asking again.
TEST_F(LineChangesWindow, ACardInUseFollowsTheChangedOrder) {
  CardRecord card{};
  std::snprintf(card.holder, sizeof card.holder, "1234");
  HostTestQueueCardAnswer(1, 10000, 0, &card);  // the card command
  HostTestQueueCardAnswer(1, 10000, 0, &card);  // applied again after the soup
  RunOwn("click 17734\nkey 0x4153\nfocus 16642\ntype \"1234\"\nkey F12\nclick 17734\nkey Esc\n");
  double value = 0;
  for (int i = 0; i < w_->counts[0]; ++i) value += w_->lists[0][i].WartoscBrutto;
  EXPECT_NEAR(value, 2 * 12 * M * 0.9, 1);
  EXPECT_NE(std::string(HostTestCardCalls(0)), "");
}

}  // namespace
}  // namespace mesora::test
