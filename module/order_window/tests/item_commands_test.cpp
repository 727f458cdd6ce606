// The order window's item commands: add-ons and set components from the
// name cell, the armed commands on the next line or product, Backspace,
// the scales, and the product information with its stock zeroing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "module/printing/tests/printer_peers.h"
#include "module/order_lists/item_info.h"
#include "module/order_window/tests/product_adding_fixture.h"

namespace mesora::test {
namespace {

using ItemCommands = ProductTap;

std::vector<int16_t> Products(const CZamowienie2& w) {
  std::vector<int16_t> ids;
  for (int i = 0; i < w.counts[0]; ++i) ids.push_back(static_cast<int16_t>(+w.lists[0][i].Identyfikator));
  return ids;
}

TEST_F(ItemCommands, AddOnsFromTheNameCellFollowTheirDish) {
  Script("");
  ASSERT_EQ(w_->AddProductFromPanel(Product(1)), dialogs::kShowData);
  w_->addOnMode = 1;
  // First row chosen, second row pressed twice: taken off.
  Script("click 16642\nclick 16643\nclick 16643\nend 0x5001\n");
  w_->NameCellTapped(0);
  ASSERT_EQ(w_->counts[0], 3);
  const OrderItemRecord* l = w_->lists[0];
  EXPECT_EQ(+l[0].Identyfikator, 1);
  EXPECT_EQ(+l[1].Ilosc, 1000);
  EXPECT_EQ(l[1].Status & 0x8040, 0x0040);
  EXPECT_EQ(+l[2].Ilosc, -1000);
  EXPECT_EQ(l[2].Status & 0x8040, 0x8040);
  EXPECT_EQ(+l[1].NrTowaru, +l[0].NrTowaru);
  EXPECT_EQ(+l[2].NrTowaru, +l[0].NrTowaru);

  struct Case {
    const char* what;
    uint16_t forbid;
    int32_t kitchen;
    const char* box;
  } cases[] = {
      {"taking off without the right", 0x0100, 0, "Brak uprawnień do odejmowania dodatków."},
      {"a dish in the kitchen", 0, 1000, "Ten produkt został już wysłany do kuchni.\nNie można dodać dodatków"},
  };
  for (const Case& c : cases) {
    w_->windowOperator.rights[kZakazy] = c.forbid;
    w_->lists[0][0].IloscKuchnia = c.kitchen;
    HostTestClearBoxes(0);
    Script("click 16643\nclick 16643\nend 0x5001\n");
    w_->NameCellTapped(0);
    EXPECT_EQ(w_->counts[0], 3) << c.what;
    EXPECT_EQ(Box(0), c.box) << c.what;
  }
}

TEST_F(ItemCommands, ASetTakesItsComponentsAtOnceAndChangesThem) {
  // The set asks its components when added: Frytki ticked.
  Script("click 16642\nend 0x5001\n");
  w_->AddProductFromPanel(Product(9));
  EXPECT_EQ(Products(*w_), (std::vector<int16_t>{9, 12, 10}));
  ASSERT_EQ(w_->counts[0], 3);
  EXPECT_EQ(w_->lists[0][0].Status & 0x0200, 0x0200);
  EXPECT_EQ(+w_->lists[0][0].CenaBrutto, 26 * M);
  EXPECT_EQ(+w_->lists[0][2].CenaBrutto, 0);
  // Again from the name cell: Frytki off, Ryż on.
  w_->addOnMode = 1;
  w_->openSet = w_->lists[0][0].NrZestawu;
  Script("click 16642\nclick 16643\nend 0x5001\n");
  w_->NameCellTapped(0);
  EXPECT_EQ(Products(*w_), (std::vector<int16_t>{9, 12, 10, 11}));
  ASSERT_EQ(w_->counts[0], 4);
  EXPECT_EQ(w_->lists[0][2].Status & kItemCancelled, kItemCancelled);
  EXPECT_EQ(w_->lists[0][3].Status & (kItemCancelled | kItemSetComponent), kItemSetComponent);
  EXPECT_EQ(+w_->lists[0][3].NrZestawu, +w_->lists[0][0].NrZestawu);
  // Sent to the kitchen, the set keeps its components.
  w_->lists[0][0].IloscKuchnia = 1000;
  HostTestClearBoxes(0);
  w_->OpenSetComponents(0);
  EXPECT_EQ(Box(0), "Ten produkt został już wysłany do kuchni.\nNie można zmienić składników.");
}

TEST_F(ItemCommands, ArmedCommandsShapeTheNextLineOrProduct) {
  Script("");
  // Takeaway armed: the next product goes out, then the mode is off.
  w_->HandleEvent(0x4162, dialogs::kCommand);
  EXPECT_TRUE(w_->IsArmed(0x4162));
  w_->AddProductFromPanel(Product(1));
  ASSERT_EQ(w_->counts[0], 1);
  EXPECT_EQ(w_->lists[0][0].Status & 0x2000, 0x2000);
  EXPECT_FALSE(w_->IsArmed(0x4162));
  // The line timer asks its minutes, then the tapped line takes them.
  HostTestQueueNumberPad(15);
  w_->HandleEvent(0x4160, dialogs::kCommand);
  EXPECT_TRUE(w_->IsArmed(0x4160));
  EXPECT_EQ(w_->ApplyArmedToLine(0), dialogs::kShowData);
  EXPECT_EQ(+w_->lists[0][0].MinutaWpisu, 15);
  EXPECT_FALSE(w_->IsArmed(0x4160));
  // One armed at a time.
  w_->HandleEvent(0x000C, dialogs::kCommand);
  w_->HandleEvent(0x4162, dialogs::kCommand);
  EXPECT_FALSE(w_->IsArmed(0x000C));
  w_->HandleEvent(0x4162, dialogs::kCommand);
  EXPECT_EQ(w_->ApplyArmedToLine(0), CZamowienie2::kNotMine);
  // A separator after the tapped line; tapped again, it goes.
  w_->AddProductFromPanel(Product(5));
  w_->HandleEvent(0x000C, dialogs::kCommand);
  w_->ApplyArmedToLine(0);
  ASSERT_EQ(w_->counts[0], 3);
  EXPECT_EQ(w_->lists[0][1].Status & kItemCourseSeparator, kItemCourseSeparator);
  EXPECT_EQ(+w_->lists[0][2].Identyfikator, 5);
  w_->HandleEvent(0x000C, dialogs::kCommand);
  w_->ApplyArmedToLine(1);
  EXPECT_EQ(Products(*w_), (std::vector<int16_t>{1, 5}));
}

TEST_F(ItemCommands, BackspaceCancelsTheLastLineWithTheWaitersRights) {
  Script("");
  w_->AddProductFromPanel(Product(1));
  w_->AddProductFromPanel(Product(5));
  w_->windowOperator.rights[kZakazy] = 0x0008;
  HostTestClearBoxes(0);
  w_->HandleEvent(0x0008, dialogs::kCommand);
  EXPECT_EQ(Box(0), "Stornowanie ostatniej pozycji.\nKelner nie ma uprawnień do stornowania.");
  EXPECT_EQ(+w_->lists[0][1].Ilosc, 1000);
  w_->windowOperator.rights[kZakazy] = 0;
  w_->HandleEvent(0x0008, dialogs::kCommand);
  EXPECT_EQ(+w_->lists[0][1].Ilosc, 0);
  // The next one takes the line before.
  w_->HandleEvent(0x0008, dialogs::kCommand);
  EXPECT_EQ(+w_->lists[0][0].Ilosc, 0);
  // With the key given to the entry, Backspace only edits the text.
  w_->AddProductFromPanel(Product(1));
  w_->opcje.Record().disabledKeys |= 0x0008;
  std::snprintf(w_->typedEntry, sizeof w_->typedEntry, "12");
  w_->HandleEvent(0x0008, dialogs::kCommand);
  EXPECT_STREQ(w_->typedEntry, "1");
  EXPECT_EQ(+w_->lists[0][w_->counts[0] - 1].Ilosc, 1000);
  w_->opcje.Record().disabledKeys &= ~0x0008;
}

TEST_F(ItemCommands, TheScaleGivesTheQuantity) {
  PtyPrinter scale([](const std::string& got) { return got.find('\x05') != std::string::npos ? "  1.250kg\r\n" : ""; });
  HostTestSetComDevice(1, scale.Path().c_str());
  Script("");
  // Scale 1 armed: the weighed cheese takes 1.250; the soup sold whole
  // takes 2 when the waiter agrees.
  w_->HandleEvent(0x41AC, dialogs::kCommand);
  w_->AddProductFromPanel(Product(6));
  ASSERT_EQ(w_->counts[0], 1);
  EXPECT_EQ(+w_->lists[0][0].Ilosc, 1250);
  HostTestQueueAnswer(0x5001);
  w_->AddProductFromPanel(Product(1));
  ASSERT_EQ(w_->counts[0], 2);
  EXPECT_EQ(+w_->lists[0][1].Ilosc, 2000);
  w_->HandleEvent(0x41AC, dialogs::kCommand);
  // Scale 1 for the last line.
  w_->lists[0][1].Ilosc = 1000;
  w_->HandleEvent(0x41AE, dialogs::kCommand);
  EXPECT_EQ(+w_->lists[0][1].Ilosc, 1000) << "cancelled: the line as it was";
  HostTestSetComDevice(1, nullptr);
}

TEST_F(ItemCommands, ProductInformationAndZeroingTheStock) {
  Script("");
  // Armed, the product is shown instead of added.
  w_->HandleEvent(0x417F, dialogs::kCommand);
  HostTestClearBoxes(0);
  w_->AddProductFromPanel(Product(5));
  EXPECT_EQ(w_->counts[0], 0);
  EXPECT_NE(Box(0).find("Stan magazynowy: 3 szt"), std::string::npos) << Box(0);
  EXPECT_FALSE(w_->IsArmed(0x417F));

  struct Case {
    int16_t product;
    int32_t stock;
    int answer;
    bool fail;
    int32_t moved;  // the correction booked (in positive)
    int32_t after;  // the host's stock afterwards
  } cases[] = {
      {13, -2000, 0x5003, false, 2000, 0}, {14, 5000, 0x5003, false, -5000, 0}, {15, 0, 0x5003, false, 0, 0},
      {14, 5000, 0x5009, false, 0, 5000},  {14, 5000, 0x5003, true, 0, 5000},
  };
  for (const Case& c : cases) {
    SetHostStock(c.product, c.stock);
    const int32_t before = HostTestStock(0, c.product);
    ProductEntry* p = Product(c.product);
    ASSERT_NE(p, nullptr);
    if (c.fail) HostTestFailStockPosting(1);
    HostTestClearBoxes(0);
    HostTestQueueAnswer(c.answer);
    ShowProductInfo(p, 1);
    EXPECT_EQ(HostTestStock(0, c.product) - before, c.moved) << c.product << " " << c.stock;
    EXPECT_EQ(HostStock(c.product), c.after) << c.product << " " << c.stock;
    if (c.answer == 0x5003) EXPECT_EQ(+p->stock, c.after) << c.product << ": the entry follows the host";
    if (c.fail) EXPECT_NE(Box(1).find("Nie zaksięgowano korekty stanu"), std::string::npos);
    HostTestFailStockPosting(0);
  }
}

}  // namespace
}  // namespace mesora::test

namespace mesora::test {
namespace {

TEST_F(ProductTap, TheKeyboardViewIsReadAndStoredOnlyWhenItChanged) {
  int& state = CZamowienie2::KeyboardView();
  const int before = state, savedBefore = CZamowienie2::SavedKeyboardView();
  struct Case {
    const char* stored;  // in the settings, null: no number (the view 2)
    int state;           // before the read
    int read;            // the state after it
    bool writes;         // the next store writes
  } cases[] = {{"5", 0, 2, true}, {"-1", 1, 2, true}, {"1", 1, 1, false}, {"0", 2, 0, true}, {nullptr, 1, 2, true}};
  for (const Case& c : cases) {
    IniFileCall(2, "Gastro", "MesoraWidokKlawiaturki", "%s", c.stored ? c.stored : "");
    state = c.state;
    CZamowienie2::SavedKeyboardView() = c.state;
    CZamowienie2::SaveKeyboardView(1);
    EXPECT_EQ(state, c.read) << (c.stored ? c.stored : "none");
    // A marker in the settings shows whether the store wrote.
    IniFileCall(2, "Gastro", "MesoraWidokKlawiaturki", "%s", "7");
    CZamowienie2::SaveKeyboardView(2);
    int now = -1;
    IniFileCall(1, "Gastro", "MesoraWidokKlawiaturki", "%d", &now);
    EXPECT_EQ(now, c.writes ? c.read : 7) << (c.stored ? c.stored : "none");
    CZamowienie2::SaveKeyboardView(2);
  }
  state = before;
  CZamowienie2::SavedKeyboardView() = savedBefore;
}

TEST_F(ItemCommands, TheArmedFireCallsTheKitchenForTheTappedLine) {
  Script("");
  w_->AddProductFromPanel(Product(1));
  w_->HandleEvent(0x414A, dialogs::kCommand);
  EXPECT_TRUE(w_->IsArmed(0x414A));
  // No kitchen printer takes the call: the waiter is told, the line stays.
  HostTestClearBoxes(0);
  EXPECT_EQ(w_->ApplyArmedToLine(0), dialogs::kShowData);
  EXPECT_FALSE(w_->IsArmed(0x414A));
  EXPECT_EQ(Box(0), "Nic nie wydrukowano w kuchni");
  EXPECT_EQ(+w_->lists[0][0].Ilosc, 1000);
}

}  // namespace
}  // namespace mesora::test
