// Prices of order lines: the whole-order amount discount spread to the
// grosz, the capped discount, price levels, the operator's rights (also for
// the defined discounts), the card's group discounts, the points split and
// the delivery cost by threshold and zone.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "hostapi/host_slots.h"
#include "hostapi/registers.h"
#include "module/core/register_catalogue.h"
#include "module/login/authorise.h"
#include "module/core/opcje.h"
#include "module/core/settings_store.h"
#include "module/delivery/na_wynos.h"
#include "module/orders/card_discounts.h"
#include "module/buttons/order_commands.h"
#include "module/order_window/zamowienie2.h"
#include "module/orders/tests/order_fixture.h"
#include "module/templates/templates.h"

namespace {

using namespace mesora;

// Prices and values are doubles counted in ten-thousandths of a money unit: 33.33 is 333300 and
// one grosz is 100. The tolerance of 0.5 used below is therefore far smaller than a grosz, so a
// result that is one grosz off fails.
constexpr double M = 10000.0;  // one money unit

// Gives a test a new order window over a catalogue held in memory. A test registers products with
// Product() if prices have to be looked up, puts lines in with Lines(), calls a method of the
// window and then reads the same records back through L() and Discount().
class Prices : public test::OrderFolderTest {
 protected:
  void SetUp() override {
    OrderFolderTest::SetUp();
    HostTestSetDialogScript("");
    // A fatal failure in SetUp makes gtest skip the test body, so a test does not go on to use the
    // window that was not created. TearDown still runs, and resetting the empty pointer there does
    // nothing.
    ASSERT_EQ(HostSetTemplateBlock(GetDialogTemplateBlock()), 0);
    w_ = std::make_unique<CZamowienie2>();
    // The window gets a plain pointer to the fixture's catalogue, so the catalogue has to live
    // longer than the window.
    w_->catalogue = &catalogue_;
    w_->windowOperator.number = 1;
    w_->windowOperator.type = kOperatorWaiter;
    // Discounts are in thousandths of a percent: 100000 is 100 % and 10000 is 10 %. Tests about
    // the waiter's maximum lower this value themselves.
    w_->windowOperator.maxDiscount = 100000;
    // Sets ten bits, as many as the price levels that Product() fills.
    w_->windowOperator.allowedPrices = 0x3FF;
  }
  void TearDown() override {
    // Released here and not left to the fixture's destructor, which would run only after the base
    // TearDown.
    w_.reset();
    OrderFolderTest::TearDown();
  }
  // Lines into list 0 of the window, recomputed.
  void Lines(const std::vector<OrderItemRecord>& lines, int list = 0) {
    // Only the list named is replaced. Lines put into another list before stay there and still
    // count in Discount(). On first use the pointer may be null, which free accepts.
    std::free(w_->lists[list]);
    // The block comes from calloc because the next call gives it back with free. One record more
    // than needed is allocated, so an empty vector still asks for a block of non-zero size and a
    // zeroed record follows the last line.
    w_->lists[list] = static_cast<OrderItemRecord*>(std::calloc(lines.size() + 1, sizeof(OrderItemRecord)));
    for (size_t i = 0; i < lines.size(); ++i) {
      w_->lists[list][i] = lines[i];
      // Recomputed in the list's own copy, so results have to be read through L() and not from the
      // record the test passed in.
      RecalcOrderItem(&w_->lists[list][i], 0);
    }
    w_->counts[list] = static_cast<int>(lines.size());
  }
  // The reference points into the list's block and dangles after the next Lines() call for that
  // list, or after anything else that moves the block.
  OrderItemRecord& L(int i, int list = 0) { return w_->lists[list][i]; }
  // Adds up value before discount minus gross value over lists 0 to 2. Lines of 30.00 and 40.00 at
  // 5 % give 1.50 + 2.00 = 3.50, returned as 35000. A markup counts as a negative discount.
  double Discount() const {
    double d = 0;
    for (int list = 0; list < 3; ++list)
      for (int i = 0; i < w_->counts[list]; ++i) d += w_->lists[list][i].WartoscBezRabatu - w_->lists[list][i].WartoscBrutto;
    return d;
  }
  // Registers a product of warehouse 1 whose price rises by 1.00 with each level: a base of 10.00
  // gives 14.00 at index 4. A test can therefore tell from the price which level was used. The
  // entry is added twice, under its own group and under group 0.
  void Product(short id, double price, short group = 1) {
    ProductEntry e{};
    std::snprintf(e.name, sizeof e.name, "P%d", id);
    e.productId = id;
    e.warehouse = 1;
    e.group = group;
    for (int n = 0; n < 10; ++n) {
      e.pricesB[n] = price + n * M;
      // Both price tables hold the same values, so a result here does not depend on which of them
      // is read.
      e.listPrices[n] = price + n * M;
    }
    catalogue_.AddToGroup(&e, group, 0);
    catalogue_.AddToGroup(&e, 0, 0);
  }
  // A quantity of 1000 is one piece. The warehouse and group agree with what Product() registers
  // by default; tests about groups overwrite Grupa afterwards.
  static OrderItemRecord Item(const char* name, int16_t id, double price, int32_t quantity = 1000) {
    OrderItemRecord l = Line(name, id, quantity, price);
    l.NrMag = 1;
    l.Grupa = 1;
    return l;
  }
  // Reads the whole log file. A file that cannot be opened gives an empty string, so the text can
  // be taken before the first entry is written.
  std::string LogText() const {
    std::ifstream in(folder_ / "LOG" / "MESORA.LOG", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // Returns an empty string when no message was shown, which lets a test compare it directly with
  // an expected "no message".
  static std::string LastBox() {
    const int n = HostTestBoxCount(0);
    const char* t = n > 0 ? HostTestBoxText(n - 1, 1) : nullptr;
    return t ? t : "";
  }
  // Declared before w_, so it is destroyed after it. The window keeps a pointer to this object.
  CTowaryGastro catalogue_{CatalogueSettings{}};
  std::unique_ptr<CZamowienie2> w_;
};

// The amounts do not divide evenly. Three lines of 33.33 sharing 10.00 get 3.33 each when rounded,
// which makes 9.99, so the missing grosz has to end up on one of the lines. The last case gives a
// single grosz on 19.99.
TEST_F(Prices, AmountDiscountIsSpreadToTheGrosz) {
  struct Case {
    std::vector<double> prices;
    double amount;
  } cases[] = {{{33.33, 66.67}, 10.00}, {{33.33, 33.33, 33.33}, 10.00}, {{7.77, 12.34, 0.99}, 3.33}, {{19.99}, 0.01}};
  for (const auto& c : cases) {
    std::vector<OrderItemRecord> lines;
    for (double p : c.prices) lines.push_back(Item("A", 1, p * M));
    Lines(lines);
    // The returned amount and the sum taken from the lines are both compared with the request, so
    // a correct return value cannot hide lines that add up to something else.
    const double given = w_->DiscountAll(static_cast<int32_t>(c.amount * M), 0, 1, nullptr, 0, 0);
    EXPECT_NEAR(given, c.amount * M, 0.5) << c.amount;
    EXPECT_NEAR(Discount(), c.amount * M, 0.5) << c.amount;
  }
}

// Of the 100.00 on the order only line A with 30.00 may be discounted. Asking for 80.00 therefore
// gives 30.00, and the other two lines keep their 50.00 and 20.00.
TEST_F(Prices, AmountDiscountSkipsVat8AndLockedLinesAndCapsAtTheTotal) {
  OrderItemRecord vat8 = Item("V", 2, 50 * M);
  vat8.Vat = kVatNeverDiscounted;
  OrderItemRecord locked = Item("L", 3, 20 * M);
  locked.FlagiTow = kProductDiscountLocked;
  Lines({Item("A", 1, 30 * M), vat8, locked});
  // More than the eligible lines are worth: they get 100 % and the total comes back.
  EXPECT_NEAR(w_->DiscountAll(static_cast<int32_t>(80 * M), 0, 1, nullptr, 0, 0), 30 * M, 0.5);
  // Unary plus passes a promoted temporary, so the macro binds its reference to that value and not
  // to the field inside the record. The same is done for record fields throughout.
  EXPECT_EQ(+L(0).Rabat, 100000);
  EXPECT_NEAR(L(1).WartoscBrutto, 50 * M, 0.5);
  EXPECT_NEAR(L(2).WartoscBrutto, 20 * M, 0.5);
  // "Rabat kwotowy" with 0.00 typed removes the discounts again.
  HostTestSetDialogScript("type \"0\"\n");
  // With 1 as the second argument the amount comes from the input dialog, here the scripted 0. The
  // call above passes 0 there and hands over the amount itself.
  w_->DiscountAll(0, 1, 1, &w_->windowOperator, 0, 0);
  EXPECT_EQ(+L(0).Rabat, 0);
  EXPECT_NEAR(L(0).WartoscBrutto, 30 * M, 0.5);
}

// "Rabat kwotowy" (0x416A) in the order window: the typed amount spread
// over lists 0-2, 0.00 taking every eligible line's discount away, the
// waiter's maximum and the pre-bill restriction refusing with the order
// as it was, a cancelled input changing nothing; the change is logged.
TEST_F(Prices, AmountDiscountCommandSpreadsTheTypedAmountWithinTheWaitersRights) {
  // The numbers behind the rows: the 30.00 and 40.00 lines make 70.00, so a maximum of 10 % allows
  // 7.00 exactly and refuses 10.00, which is about 14.3 %. The 3.50 expected after a refusal or a
  // cancel is the starting 5 % of 70.00 still in place.
  struct Case {
    const char* what;
    std::vector<double> prices;  // list 0, then one line of list 1
    int32_t startDiscount;       // every line's discount before
    int32_t maximum;
    bool restrictedAfterPreBill, preBill;
    const char* script;
    double discount;  // the discount on the order afterwards, in money
    const char* box;  // the last message (empty: none)
  } cases[] = {
      {"10.00 over 33.33 and 66.67", {33.33, 66.67}, 0, 100000, false, false, "type \"10\"\n", 10.00, ""},
      {"3.33 to the grosz", {7.77, 12.34, 0.99}, 0, 100000, false, false, "type \"3.33\"\n", 3.33, ""},
      {"more than the order: all of it", {30.00, 40.00}, 0, 100000, false, false, "type \"100\"\n", 70.00, ""},
      {"0.00 takes the discounts away", {20.00, 30.00}, 10000, 100000, false, false, "type \"0\"\n", 0, ""},
      {"above the waiter's 10 %", {30.00, 40.00}, 0, 10000, false, false, "type \"10\"\n", 0,
       "Brak uprawnień do rabatu proc.(maks.: 10%)\nZmień w uprawnieniach operatora."},
      {"within the waiter's 10 %", {30.00, 40.00}, 0, 10000, false, false, "type \"7\"\n", 7.00, ""},
      {"after the pre-bill, restricted", {30.00, 40.00}, 5000, 100000, true, true, "", 3.50,
       "Nie masz uprawnień do zmiany ceny\npo wydruku rachunku wstępnego."},
      {"after the pre-bill, not restricted", {30.00, 40.00}, 0, 100000, false, true, "type \"5\"\n", 5.00, ""},
      {"the input cancelled", {30.00, 40.00}, 5000, 100000, false, false, "key Esc\n", 3.50, ""},
      {"a negative amount is no markup", {30.00, 40.00}, 5000, 100000, false, false, "type \"-10\"\n", 3.50,
       "Kwota rabatu nie może być ujemna."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<OrderItemRecord> lines;
    // All prices but the last go to list 0 and the last one to list 1. Even a row with two prices
    // therefore checks that the amount is spread across lists.
    for (size_t i = 0; i + 1 < c.prices.size(); ++i) lines.push_back(Item("A", 1, c.prices[i] * M));
    Lines(lines);
    Lines({Item("B", 2, c.prices.back() * M)}, 1);
    for (int list : {0, 1})
      for (int i = 0; i < w_->counts[list]; ++i) {
        // Lines() has already recomputed the line without a discount, so the line is recomputed
        // again once Rabat is written; otherwise its values would not show the discount.
        L(i, list).Rabat = c.startDiscount;
        RecalcOrderItem(&L(i, list), 1);
      }
    // Remembers the percent of the lines in list order; the comparison at the end of the case
    // collects them in the same order.
    std::vector<int32_t> before;
    for (int list : {0, 1})
      for (int i = 0; i < w_->counts[list]; ++i) before.push_back(+L(i, list).Rabat);
    // The window lives through all the rows, so the maximum, the rights and the status are
    // assigned anew in each pass. An assignment to the status also removes the pre-bill mark of
    // the row before.
    w_->windowOperator.maxDiscount = c.maximum;
    w_->windowOperator.rights[3] = c.restrictedAfterPreBill ? kRightNoChangeAfterPreBill : 0;
    w_->status = c.preBill ? kOrderPreBill : 0;
    HostTestClearBoxes(0);
    HostTestSetDialogScript(nullptr);
    ASSERT_EQ(HostTestSetDialogScript(c.script), 0);
    // The log grows from row to row. Its length before the command marks where this row's own
    // entries begin.
    const std::string logBefore = LogText();
    w_->WindowCommand(kCmdAmountDiscount);
    EXPECT_STREQ(HostTestDialogFailures(0), "");
    EXPECT_NEAR(Discount(), c.discount * M, 0.5);
    EXPECT_EQ(LastBox(), c.box);
    if (c.script[0]) EXPECT_STREQ(HostTestLastInput(1), "Podaj kwotę rabatu");
    // A row leaves the order as it was when a message is expected or the input is cancelled. The
    // percents are then compared line by line, since the total alone would miss a discount moved
    // from one line to another.
    const bool unchanged = c.box[0] || std::strcmp(c.script, "key Esc\n") == 0;
    if (unchanged) {
      std::vector<int32_t> after;
      for (int list : {0, 1})
        for (int i = 0; i < w_->counts[list]; ++i) after.push_back(+L(i, list).Rabat);
      EXPECT_EQ(after, before);
    }
    // Checked without a condition, so the entry is expected after a refusal or a cancelled input
    // too, when no line has changed.
    EXPECT_NE(LogText().substr(logBefore.size()).find("zmiana(-4)"), std::string::npos);
  }
}

// 0.00 keeps the discount of the lines a whole-order discount never
// changes: VAT code 8, a locked product, a special price list.
TEST_F(Prices, AmountDiscountOfZeroKeepsTheLinesItMayNotChange) {
  OrderItemRecord vat8 = Item("V", 2, 50 * M);
  vat8.Vat = kVatNeverDiscounted;
  OrderItemRecord locked = Item("L", 3, 20 * M);
  locked.FlagiTow = kProductDiscountLocked;
  OrderItemRecord special = Item("S", 4, 10 * M);
  special.ZnacznikiCennika = kItemSpecialPriceList;
  Lines({Item("A", 1, 30 * M), vat8, locked, special});
  // One line goes to list 2, the last of the lists that the command covers; the test above fills
  // lists 0 and 1.
  Lines({Item("B", 5, 15 * M)}, 2);
  // Written straight into the records, this puts 10 % even on lines that a whole-order discount
  // passes over. Without it there would be nothing for the typed 0.00 to leave in place.
  for (OrderItemRecord* l : {&L(0), &L(1), &L(2), &L(3), &L(0, 2)}) {
    l->Rabat = 10000;
    RecalcOrderItem(l, 1);
  }
  HostTestSetDialogScript(nullptr);
  ASSERT_EQ(HostTestSetDialogScript("type \"0.00\"\n"), 0);
  w_->WindowCommand(kCmdAmountDiscount);
  EXPECT_EQ(+L(0).Rabat, 0);
  EXPECT_EQ(+L(0, 2).Rabat, 0);
  EXPECT_NEAR(L(0, 2).WartoscBrutto, 15 * M, 0.5);
  for (int i : {1, 2, 3}) EXPECT_EQ(+L(i).Rabat, 10000) << i;
}

// 10 % of 30.00 uses 3.00 of the 5.00 cap, so the 40.00 line may lose only the remaining 2.00 and
// ends at 38.00 instead of 36.00.
TEST_F(Prices, CappedDiscountCutsTheLineThatReachesTheCap) {
  OrderItemRecord vat8 = Item("B", 2, 40 * M);
  vat8.Vat = kVatNeverDiscounted;  // the capped discount does discount it
  Lines({Item("A", 1, 30 * M), vat8});
  const double cap = 5 * M;
  // Results seen in this test: 2 when a line was cut to fit the cap, bit 0 set when the order was
  // above the cap already, and 0 when no cap was given.
  EXPECT_EQ(w_->ApplyDiscountWithCap(10000, &cap), 2);
  EXPECT_EQ(+L(0).Rabat, 10000);
  EXPECT_NEAR(L(1).CenaBrutto, 38 * M, 0.5);
  EXPECT_NEAR(Discount(), 5 * M, 0.5);
  // Above the cap already: discounts are removed from the last line back.
  Lines({Item("A", 1, 30 * M), Item("B", 2, 40 * M)});
  // 20 % on both lines is 6.00 + 8.00 = 14.00, well above the cap of 1.00 used next.
  L(0).Rabat = 20000;
  L(1).Rabat = 20000;
  RecalcOrderItem(&L(0), 1);
  RecalcOrderItem(&L(1), 1);
  const double small = 1 * M;
  EXPECT_EQ(w_->ApplyDiscountWithCap(0, &small) & 1, 1);
  // A null cap means no limit: the 10 % goes on in full, although 3.00 + 4.00 is more than either
  // cap used before.
  EXPECT_EQ(w_->ApplyDiscountWithCap(10000, nullptr), 0);
  EXPECT_EQ(+L(1).Rabat, 10000);
}

TEST_F(Prices, PriceLevelsAndTheListMarkup) {
  Product(1, 10 * M);
  Product(2, 20 * M);
  OrderItemRecord special = Item("S", 2, 5 * M);
  special.ZnacznikiCennika = kItemSpecialPriceList;
  OrderItemRecord locked = Item("L", 2, 5 * M);
  locked.FlagiTow = kProductDiscountLocked;  // not exempt from the list's markup
  Lines({Item("A", 1, 1 * M), special, locked});
  // The level passed is counted from 0, while the line stores it as a bit: 4 becomes 1 << 4 = 16.
  // The new price is the catalogue's 10.00 + 4.00, not something derived from the 1.00 the line
  // had. The special price list line keeps its 5.00.
  EXPECT_EQ(w_->SetPriceLevelCurrentList(4, 0), 0);  // "Ceny 5"
  EXPECT_EQ(+L(0).NrCeny, 16);
  EXPECT_NEAR(L(0).CenaBrutto, 14 * M, 0.5);
  EXPECT_NEAR(L(1).CenaBrutto, 5 * M, 0.5);
  HostTestSetDialogScript("type \"10\"\n");
  // The argument 1 asks for a markup, which is stored as a negative discount: 10 typed becomes
  // -10000.
  EXPECT_EQ(w_->SetListDiscountPercent(1), 0);
  EXPECT_EQ(+L(0).Rabat, -10000);
  EXPECT_EQ(+L(1).Rabat, 0);
  EXPECT_EQ(+L(2).Rabat, -10000);
  EXPECT_STREQ(HostTestLastInput(0), "Podaj procent narzutu");
}

TEST_F(Prices, RightsRefuseAfterThePreBillAndAboveTheMaximum) {
  Product(1, 10 * M);
  Lines({Item("A", 1, 10 * M)});
  w_->windowOperator.maxDiscount = 10000;
  // 12 % is above the waiter's 10 %, 10 % is accepted.
  HostTestSetDialogScript("type \"12\"\ntype \"10\"\n");
  // The script holds two inputs and each of these calls uses one. The refused 12 returns 1 and
  // leaves the line without a discount; the 10 that equals the maximum passes.
  EXPECT_EQ(w_->SetLineDiscount(0, nullptr), 1);
  EXPECT_NE(LastBox().find("(max: 10%)"), std::string::npos) << LastBox();
  EXPECT_EQ(+L(0).Rabat, 0);
  EXPECT_EQ(w_->SetLineDiscount(0, nullptr), 0);
  EXPECT_EQ(+L(0).Rabat, 10000);
  // After the pre-bill the restricted waiter changes nothing, the others can.
  w_->status |= kOrderPreBill;
  // The pre-bill mark stays set in both passes, so the right in rights[3] is the one thing that
  // decides between refusal and success.
  for (int restricted : {1, 0}) {
    w_->windowOperator.rights[3] = restricted ? kRightNoChangeAfterPreBill : 0;
    HostTestClearBoxes(0);
    // Three answers for the three calls that ask. SetPriceLevelCurrentList and DiscountAll get
    // their values as arguments.
    if (!restricted) HostTestSetDialogScript("type \"5\"\ntype \"5\"\nchoose 0 2\n");
    const int expected = restricted ? 1 : 0;
    EXPECT_EQ(w_->SetLineDiscount(0, nullptr), expected);
    EXPECT_EQ(w_->SetListDiscountPercent(0), expected);
    EXPECT_EQ(w_->ChangeLinePrice(&L(0)), expected);
    EXPECT_EQ(w_->SetPriceLevelCurrentList(1, 0), expected);
    // With 0 as the third argument the result is a status like that of the other calls, 0 done and
    // 1 refused. The earlier calls with 1 there return the discount given.
    EXPECT_DOUBLE_EQ(w_->DiscountAll(1000, 0, 0, &w_->windowOperator, 0, 0), expected);
    if (restricted) {
      EXPECT_NE(LastBox().find("rachunku wstępnego"), std::string::npos);
    }
  }
  // Level 1 is stored as the bit 1 << 1 = 2, left by the pass without the restriction.
  EXPECT_EQ(+L(0).NrCeny, 2);
}

// Whether the price chooser takes a typed price: the waiter's prohibition
// and a pizza-type set refuse it, a product locked by the host too, a
// product whose price is typed by hand always takes it.
TEST_F(Prices, TypedLinePriceFollowsTheRightsAndTheProduct) {
  struct Case {
    const char* what;
    uint16_t lineFlags, productFlags;
    uint32_t productPriceFlags;
    uint16_t prohibitions;
    int expected;  // 0 typed price set, 1 refused
  } cases[] = {
      {"an ordinary line", 0, 0, 0, 0, 0},
      {"the waiter may not change prices", 0, 0, 0, kRightNoTypedPrice, 1},
      {"a pizza-type set", kPizzaSet, 0, 0, 0, 1},
      {"locked by the host", 0, 0, 0x1000000, 0, 1},
      {"price by hand beats the prohibition", 0, kPriceByHand, 0, kRightNoTypedPrice, 0},
      {"price by hand beats the pizza set", kPizzaSet, kPriceByHand, 0, 0, 0},
  };
  int16_t id = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProductEntry e{};
    // A new id for each row, because products of earlier rows stay in the catalogue and would
    // otherwise share the number with different flags.
    e.productId = ++id;
    e.warehouse = 1;
    e.group = 1;
    e.flags = c.productFlags;
    e.priceFlags = c.productPriceFlags;
    catalogue_.AddToGroup(&e, 1, 0);
    OrderItemRecord line = Item("A", id, 10 * M);
    // The pizza mark sits on the order line, while the price-by-hand mark and the host's lock sit
    // on the catalogue entry. The decision has to take both places into account.
    line.FlagiTow = static_cast<int16_t>(c.lineFlags);
    Lines({line});
    w_->windowOperator.rights[3] = c.prohibitions;
    HostTestSetDialogScript(nullptr);
    HostTestSetDialogScript("type \"12\"\n");
    EXPECT_EQ(w_->ChangeLinePrice(&L(0)), c.expected);
    EXPECT_NEAR(L(0).CenaBrutto, (c.expected ? 10 : 12) * M, 0.5);
    // The script reports "no typed price" when it cannot type one. Expecting that text exactly in
    // the refused rows shows that the chooser did not offer the field, and in the other rows that
    // it did.
    EXPECT_EQ(std::string(HostTestDialogFailures(0)).find("no typed price") != std::string::npos, c.expected == 1)
        << "the chooser was offered a typed price";
  }
  HostTestSetDialogScript(nullptr);
}

TEST_F(Prices, DefinedDiscountsKeepTheOperatorsRights) {
  RegisterDescriptor* d = ModuleDescriptor(1286);
  std::vector<DiscountDefinitionRecord> defs(3);
  std::memset(defs.data(), 0, defs.size() * sizeof defs[0]);
  defs[0].type = kDefinedPercent;
  PutText(defs[0].description, "Staly klient");
  defs[0].percent = 15000;
  defs[1].type = 0;  // not offered
  defs[2].type = kDefinedAmount;
  PutText(defs[2].description, "Bon");
  defs[2].amount = 5 * M;
  char name[260] = {};
  // ApplyDefinedDiscount takes no arguments, so the definitions have to be in their register file
  // before it is called.
  ASSERT_TRUE(BuildRegisterFileName(GASTRO_RABATY, 0, name));
  // Returns 1 for three records as well as for one, so the value signals success and is not a
  // count.
  ASSERT_EQ(HostWriteRegisterFile(name, d, defs.data(), 3), 1);
  OrderItemRecord vat8 = Item("V", 2, 10 * M);
  vat8.Vat = kVatNeverDiscounted;
  Lines({Item("A", 1, 20 * M), vat8});
  // The 5 % on the VAT 8 line is there to show later that cancelling the discounts passes this
  // line over.
  L(1).Rabat = 5000;
  RecalcOrderItem(&L(1), 1);
  w_->windowOperator.maxDiscount = 10000;
  // 15 % is above the waiter's maximum; the amount of 5.00 (25 %) too.
  // The chooser's buttons show the rows (the type-0 record is not offered).
  HostTestSetDialogScript(
      "expect-text 16642 \"Wyjdź\"\nexpect-text 16643 \"Anuluj wszystkie\"\n"
      "expect-text 16644 \"Staly klient\"\nexpect-text 16645 \"Bon\"\nexpect-state 16646 0x800 1\n"
      "click 16644\nclick 16645\n");
  // One script serves both calls: the first checks the buttons and clicks 16644, the second clicks
  // 16645. Definitions offered take the buttons from 16644 up, without a gap for the skipped one.
  EXPECT_EQ(w_->ApplyDefinedDiscount(), 1);
  EXPECT_EQ(w_->ApplyDefinedDiscount(), 1);
  EXPECT_EQ(+L(0).Rabat, 0);
  EXPECT_STREQ(HostTestDialogFailures(0), "");
  // With 30 % allowed, 5.00 on the discountable 20.00, that is 25 %, is accepted and leaves 15.00.
  // The 10.00 of the VAT 8 line is not part of the base.
  w_->windowOperator.maxDiscount = 30000;
  HostTestSetDialogScript("click 16645\nclick 16643\n");
  EXPECT_EQ(w_->ApplyDefinedDiscount(), 0);
  EXPECT_NEAR(L(0).WartoscBrutto, 15 * M, 0.5);
  // "Anuluj wszystkie" clears the eligible lines only.
  EXPECT_EQ(w_->ApplyDefinedDiscount(), 0);
  EXPECT_EQ(+L(0).Rabat, 0);
  EXPECT_EQ(+L(1).Rabat, 5000);
  // After the pre-bill the restricted waiter gets nothing.
  w_->status |= kOrderPreBill;
  w_->windowOperator.rights[3] = kRightNoChangeAfterPreBill;
  HostTestSetDialogScript("click 16645\n");
  EXPECT_EQ(w_->ApplyDefinedDiscount(), 1);
  EXPECT_EQ(+L(0).Rabat, 0);
  // Cancelling the chooser leaves: nothing is applied.
  w_->status = 0;
  HostTestSetDialogScript("click 20482\n");
  EXPECT_EQ(w_->ChooseDefinedDiscount(), 0);
  EXPECT_STREQ(HostTestDialogFailures(0), "");
}

TEST_F(Prices, AuthorisationAsksForAnotherPerson) {
  // The second person types his PIN on the PIN pad (login mode 1):
  // operator 2 (a waiter) and 3 (a manager).
  IniFileCall(2, "Gastro", "OpcjeOgolne", "%d", 1);
  // Drops options loaded earlier, so that the login mode just written to the ini file is the one
  // in use.
  COpcjeOgolne::ForgetLoaded();
  {
    CKelner k;
    WaiterRecord r{};
    r.number = 2;
    r.type = kOperatorWaiter;
    PutText(r.identifier, "222");
    ASSERT_EQ(k.SaveOperator(&r), 0);
    r.number = 3;
    r.type = kOperatorManager;
    PutText(r.identifier, "333");
    ASSERT_EQ(k.SaveOperator(&r), 0);
  }
  // A copy, so the changes of number and rights below do not reach the window's operator.
  WaiterRecord me = w_->windowOperator;
  me.rights[2] = kRightNeedsManager;
  struct Case {
    // A result of 0 means authorised. The manager's PIN is accepted; the waiter's PIN, button
    // 0x5002 and the pad answer -1 all give 1.
    int answer, pin, expected;
  } cases[] = {{0x5001, 333, 0}, {0x5001, 222, 1}, {0x5002, 333, 1}, {0x5001, -1, 1}};
  for (const auto& c : cases) {
    HostTestQueueAnswer(c.answer);
    // A pad answer is queued only where the pad is going to open; one left over would be taken by
    // the next row.
    if (c.answer == 0x5001) HostTestQueueNumberPad(c.pin);
    EXPECT_EQ(AuthoriseByOtherOperator(&me), c.expected) << c.pin;
  }
  me.number = 3;  // a manager cannot authorise himself
  HostTestQueueAnswer(0x5001);
  HostTestQueueNumberPad(333);
  EXPECT_EQ(AuthoriseByOtherOperator(&me), 1);
  // With this right another waiter is enough. The person asking now has number 3 and the PIN
  // belongs to number 2, so they are two different people.
  me.rights[2] = kRightNeedsOtherWaiter;
  HostTestQueueAnswer(0x5001);
  HostTestQueueNumberPad(222);
  EXPECT_EQ(AuthoriseByOtherOperator(&me), 0);
  // Without either right no confirmation is needed: the call returns 0 although no answer has been
  // queued.
  me.rights[2] = 0;
  EXPECT_EQ(AuthoriseByOtherOperator(&me), 0);
}

TEST_F(Prices, CardGroupDiscounts) {
  std::vector<int32_t> percents(10, 0);
  // The index is the product group, so this 10 % concerns lines with Grupa 5. The line of group 4
  // finds 0 and stays without a discount.
  percents[5] = 10000;
  HostTestSetCardGroupRecord("K1", 0, percents.data(), 10);
  OrderItemRecord promo = Item("P", 2, 6 * M);
  promo.Grupa = 5;
  promo.Status2 = kItem2PromotionPrice;
  promo.CenaOryginalna = 8 * M;
  OrderItemRecord other = Item("O", 3, 10 * M);
  other.Grupa = 4;
  Lines({promo, other});
  // The discount is taken from the original 8.00 and not from the promotion price of 6.00: 8.00
  // less 10 % is 7.20. The promotion mark goes at the same time.
  w_->ApplyGroupDiscountPercents("K1");
  EXPECT_EQ(+L(0).Rabat, 10000);
  EXPECT_NEAR(L(0).CenaBrutto, 7.2 * M, 0.5);
  EXPECT_EQ(+L(0).Status2 & kItem2PromotionPrice, 0);
  EXPECT_EQ(+L(1).Rabat, 0);
  std::vector<int32_t> amounts(10, 0);
  amounts[5] = 2000;  // x 10 = 2.00
  HostTestSetCardGroupRecord("K2", 1, amounts.data(), 10);
  w_->ApplyGroupDiscountAmounts("K2", 0);
  // 2.00 of the original 8.00 is 25 %. Had the 7.20 left by the previous call been the base, the
  // percent would be about 27.8.
  EXPECT_EQ(+L(0).Rabat, 25000);
}

TEST_F(Prices, PointsSplitAndTheSetAmount) {
  // Points worth 30.00 on an order of 50.00.
  Lines({Item("A", 1, 20 * M), Item("B", 2, 30 * M)});
  BillPaymentAmounts bill;
  bill.total = 50 * M;
  // 300 points at 0.10 are worth 30.00, which goes to pay[2]; the 20.00 they do not cover stays in
  // pay[0].
  BillPaymentsFromItems(bill, *w_, 300, 0.1 * M, nullptr);
  EXPECT_NEAR(bill.pay[2], 30 * M, 0.5);
  EXPECT_NEAR(bill.pay[0], 20 * M, 0.5);
  // Setting 70.00 on a bill of 100.00 all in A, then 120.00.
  BillPaymentAmounts b2;
  b2.total = 100 * M;
  b2.pay[0] = 100 * M;
  OrderHeaderRecord h{};
  h.SposobPlatnosci = 3;
  // The amount set is moved out of pay[0], leaving 30.00 there, and the payment method in the
  // header is reset from 3 to 0.
  BillPaymentsSetAmount(b2, 70 * M, &h);
  EXPECT_NEAR(b2.pay[0], 30 * M, 0.5);
  EXPECT_NEAR(b2.pay[2], 70 * M, 0.5);
  EXPECT_EQ(+h.SposobPlatnosci, 0);
  // The new amount replaces the earlier 70.00 and is not added to it. It is above the 100.00 bill,
  // so pay[0] stops at 0 instead of going negative, while pay[2] takes the full 120.00.
  BillPaymentsSetAmount(b2, 120 * M, &h);
  EXPECT_NEAR(b2.pay[0], 0, 0.5);
  EXPECT_NEAR(b2.pay[2], 120 * M, 0.5);
}

TEST_F(Prices, DeliveryCostByThresholdAndZone) {
  Product(90, 8 * M);
  w_->opcje.Data().deliveryProduct = 90;
  w_->opcje.Data().deliveryWarehouse = 1;
  w_->opcje.Data().global.deliveryCostThreshold = 100 * M;
  DeliveryZoneRecord zone{};
  zone.number = 2;
  PutText(zone.name, "Centrum");
  zone.deliveryCost = 12 * M;
  char name[260] = {};
  ASSERT_TRUE(BuildRegisterFileName(GASTRO_STREFY_DOSTAW, 0, name));
  ASSERT_EQ(HostWriteRegisterFile(name, ModuleDescriptor(1281), &zone, 1), 1);
  // Exactly 100.00 is charged, 100.01 is free (and no zero line is added).
  Lines({Item("A", 1, 100.01 * M)});
  // Free delivery also returns 0, so the number of lines has to be checked to tell it from a
  // charge.
  EXPECT_EQ(w_->AddDeliveryCostByZone(0, 0), 0);
  EXPECT_EQ(w_->counts[0], 1);
  Lines({Item("A", 1, 100 * M)});
  // Gives the existing line an item number, so that the delivery line can be seen to take the next
  // one, 5.
  L(0).NrTowaru = 4;
  w_->tableNumber = 12;
  // Zone 0 selects no zone, so the line costs the 8.00 of the delivery product's first level.
  EXPECT_EQ(w_->AddDeliveryCostByZone(0, 0), 0);
  ASSERT_EQ(w_->counts[0], 2);
  EXPECT_NEAR(L(1).WartoscBrutto, 8 * M, 0.5);
  // The order engine made the line: the window's table, the first price
  // level, the next item number.
  EXPECT_EQ(+L(1).NrStolika, 12);
  EXPECT_EQ(+L(1).NrCeny, 1);
  EXPECT_EQ(+L(1).NrTowaru, 5);
  EXPECT_EQ(+L(1).Ilosc, 1000);
  // The zone reprices the existing line; no second line.
  EXPECT_EQ(w_->AddDeliveryCostByZone(2, 0), 0);
  EXPECT_EQ(w_->counts[0], 2);
  EXPECT_NEAR(L(1).CenaBrutto, 12 * M, 0.5);
  // A zone number missing from the register returns 1 with a message.
  EXPECT_EQ(w_->AddDeliveryCostByZone(7, 0), 1);
  EXPECT_NE(LastBox().find("strefy o podanym numerze"), std::string::npos);
  // The fixed cost line of quantity 3 goes back to 1.
  L(1).Ilosc = 3000;
  RecalcOrderItem(&L(1), 0);
  // Results seen here: 4 when the quantity was put right, 0 when the line was already correct, 2
  // for product number 0 and 1 for a product that is not in the catalogue.
  EXPECT_EQ(w_->EnsureFixedCostItem(90, 1, 0), 4);
  EXPECT_EQ(+L(1).Ilosc, 1000);
  EXPECT_EQ(w_->EnsureFixedCostItem(90, 1, 0), 0);
  EXPECT_EQ(w_->EnsureFixedCostItem(0, 1, 0), 2);
  EXPECT_EQ(w_->EnsureFixedCostItem(91, 1, 0), 1);
}

}  // namespace
