// Products put on the order by their buttons: the tap on the running
// window, and the path it shares with a typed code (quantity, rights,
// prompts, the stock asked once, weight barcodes).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "module/order_window/tests/product_adding_fixture.h"

namespace mesora::test {
namespace {

TEST_F(ProductTap, ATapOnTheRunningWindowAddsTheProduct) {
  // One tap, then "2*" typed and a tap on the same button: no quantity pad,
  // one line of three.
  const std::string inputs = HostTestLastInput(3);
  const auto lines = RunWindow("click 17734\ntype \"2*\"\nclick 17734\nkey Esc\n");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(+lines[0].Identyfikator, 1);
  EXPECT_EQ(+lines[0].Ilosc, 3000);
  EXPECT_EQ(+lines[0].CenaBrutto, 12 * M);
  EXPECT_EQ(HostTestLastInput(3), inputs);
}

// A waiter with a default group starts on it, not on the first group;
// the group is what the window stores as the one shown last.
TEST_F(ProductTap, TheWindowOpensOnTheWaitersDefaultGroup) {
  CKelner operators;
  WaiterRecord anna = w_->windowOperator;
  const int16_t drinks = 2;
  std::memcpy(anna.reserved154 + 2, &drinks, sizeof drinks);
  ASSERT_EQ(operators.SaveOperator(&anna), 0);
  IniFileCall(2, "Gastro", "ZamLastPos1", "%d", 1);
  const auto lines = RunWindow("click 17734\nkey Esc\n");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(+lines[0].Identyfikator, 5) << "the first drink";
  int stored = -1;
  IniFileCall(1, "Gastro", "ZamLastPos1", "%d", &stored);
  EXPECT_EQ(stored, 2);
}

// Without a default group the window opens on the group stored for the
// operator, its button page shown; a stored group the catalogue no longer
// has opens the first group.
TEST_F(ProductTap, TheWindowOpensOnTheGroupStoredForTheOperator) {
  const struct {
    int stored;
    int16_t firstProduct;
    int storedAfter;
  } cases[] = {{9, 1, 0}, {2, 5, 2}};
  size_t count = 0;
  for (const auto& c : cases) {
    IniFileCall(2, "Gastro", "ZamLastPos1", "%d", c.stored);
    // The table's order stays open: each run adds one line to it.
    const auto lines = RunWindow("click 17734\nkey Esc\n");
    ASSERT_EQ(lines.size(), ++count) << c.stored;
    EXPECT_EQ(+lines.back().Identyfikator, c.firstProduct) << c.stored;
    int stored = -1;
    IniFileCall(1, "Gastro", "ZamLastPos1", "%d", &stored);
    EXPECT_EQ(stored, c.storedAfter) << c.stored;
  }
}

TEST_F(ProductTap, ButtonAndCodeShareTheRulesOfAdding) {
  struct Case {
    const char* what;
    int16_t product;
    double factor;     // the pending factor (0 none)
    uint16_t forbid;   // "Zakazy"
    int lines;         // lines of the order afterwards
    int32_t quantity;  // of the last line
    const char* box;
  } cases[] = {
      {"plain", 1, 0, 0, 1, 1000, ""},
      {"a half of the weighed cheese", 6, 0.5, 0, 1, 500, ""},
      {"a return without the right", 1, -1, 0x4000, 0, 0, "Nie masz uprawnień do zwrotów."},
      {"a return", 1, -1, 0, 1, -1000, ""},
      {"once per order, two", 2, 2, 0, 0, 0, "Produkt może być dodany w ilości nie większej niż 1."},
  };
  for (const Case& c : cases) {
    for (int byCode = 0; byCode < 2; ++byCode) {
      w_->ClearLists(1);
      HostTestClearBoxes(0);
      Script("");
      w_->windowOperator.rights[kZakazy] = c.forbid;
      w_->enteredQuantity = c.factor;
      ProductEntry* p = Product(c.product);
      ASSERT_NE(p, nullptr);
      if (byCode) {
        char code[20];
        std::snprintf(code, sizeof code, "%s", p->symbol);
        w_->currentGroup = p->group;
        w_->AddProductByCode(code, 0, 0);
      } else {
        w_->AddProductFromPanel(p);
      }
      const std::string what = std::string(c.what) + (byCode ? " by code" : " by button");
      EXPECT_EQ(w_->counts[0], c.lines) << what;
      if (c.lines) EXPECT_EQ(+w_->lists[0][w_->counts[0] - 1].Ilosc, c.quantity) << what;
      EXPECT_EQ(Box(0), c.box) << what;
    }
  }
  // A product allowed once is refused the second time, even with one.
  w_->ClearLists(1);
  w_->enteredQuantity = 0;
  w_->windowOperator.rights[kZakazy] = 0;
  HostTestClearBoxes(0);
  w_->AddProductFromPanel(Product(2));
  w_->AddProductFromPanel(Product(2));
  EXPECT_EQ(w_->counts[0], 1);
  EXPECT_EQ(Box(0), "Produkt może być dodany tylko raz do zamówienia.");
}

TEST_F(ProductTap, NobodyLoggedInOrAGroupNotAllowedAddsNothing) {
  Script("");
  w_->operatorIndex = 0;
  HostTestClearBoxes(0);
  w_->AddProductFromPanel(Product(1));
  EXPECT_EQ(Box(0), "Proszę zalogować operatora");
  w_->operatorIndex = 1;
  // Only group 2 allowed: the soup of group 1 is refused, the cola sold.
  w_->windowOperator.groupAccess[2] = 1;
  HostTestClearBoxes(0);
  w_->AddProductFromPanel(Product(1));
  EXPECT_EQ(Box(0), "Nie masz uprawnień sprzedaży artykułu z grupy:\nDania");
  EXPECT_EQ(w_->counts[0], 0);
  w_->AddProductFromPanel(Product(5));
  EXPECT_EQ(w_->counts[0], 1);
}

TEST_F(ProductTap, ThePromptsOfAProduct) {
  // The code prompt: a code longer than the line's symbol is refused and
  // asked again; the note prompt folds the note.
  HostTestClearBoxes(0);
  Script("set 16641 \"12345678901234567890\"\nkey F12\nset 16641 \"ROCZNIK 2019\"\nkey F12\n");
  w_->AddProductFromPanel(Product(3));
  ASSERT_EQ(w_->counts[0], 1);
  EXPECT_STREQ(w_->lists[0][0].Symbol, "ROCZNIK 2019");
  EXPECT_EQ(Box(0), "Kod produktu może mieć najwyżej 16 znaków.");
  // Left: the line goes with the catalogue's symbol.
  Script("key Esc\n");
  w_->AddProductFromPanel(Product(3));
  ASSERT_EQ(w_->counts[0], 2);
  EXPECT_STREQ(w_->lists[0][1].Symbol, "W1");
}

TEST_F(ProductTap, StockIsAskedOnceForTheQuantityAndWeightCodesMarkTheLine) {
  w_->opcje.Data().local.orderOptions |= 0x0020;  // warn of a short stock
  // Two of the three colas in stock: no question.
  HostTestClearBoxes(0);
  Script("");
  w_->enteredQuantity = 2;
  w_->AddProductFromPanel(Product(5));
  ASSERT_EQ(w_->counts[0], 1);
  EXPECT_EQ(+w_->lists[0][0].Ilosc, 2000);
  EXPECT_EQ(Box(0), "");
  // Four: asked, "no" adds nothing.
  HostTestQueueAnswer(0x500A);
  w_->enteredQuantity = 4;
  w_->AddProductFromPanel(Product(5));
  EXPECT_EQ(w_->counts[0], 1);
  EXPECT_NE(Box(0).find("może mieć za mały stan magazynowy"), std::string::npos);
  w_->opcje.Data().local.orderOptions &= ~0x0020;
  w_->enteredQuantity = 0;

  // A weight barcode is looked up by its product code and gives the
  // weight; a wrong check digit makes it an unknown code.
  const auto weightCode = [](const char* product, int grams, int shift) {
    char code[14];
    std::snprintf(code, sizeof code, "20%5s%05d", product, grams);
    int sum = 0;
    for (int i = 0; i < 12; ++i) sum += (code[i] - '0') * (i % 2 ? 3 : 1);
    return std::string(code) + static_cast<char>('0' + ((10 - sum % 10) % 10 + shift) % 10);
  };
  w_->ClearLists(1);
  w_->currentGroup = 1;
  HostTestClearBoxes(0);
  w_->AddProductByCode(weightCode("12345", 1250, 0).c_str(), 0, 0);
  ASSERT_EQ(w_->counts[0], 1);
  EXPECT_EQ(+w_->lists[0][0].Identyfikator, 6);
  EXPECT_EQ(+w_->lists[0][0].Ilosc, 1250);
  EXPECT_EQ(w_->lists[0][0].Status & 0x0800, 0x0800);
  const std::string bad = weightCode("12345", 1250, 1);
  w_->AddProductByCode(bad.c_str(), 0, 0);
  EXPECT_EQ(w_->counts[0], 1);
  EXPECT_EQ(Box(0), "Nie odnaleziono w bazie towaru\no kodzie:" + bad);
}

TEST_F(ProductTap, ATandemProductComesRightAfterItsPairAndTheChangeIsLogged) {
  Script("");
  w_->AddProductFromPanel(Product(1));
  // The stek's tandem is the cola (from the host record's pair fields): it
  // follows the stek with the stek's quantity and price level.
  ProductEntry* stek = Product(4);
  ASSERT_NE(stek, nullptr);
  stek->handheldTan = 5;
  stek->handheldTma = 0;
  stek->afterChoice = 0;
  stek->nextGroup = 0;
  w_->AddProductFromPanel(Product(12));
  HostTestClearBoxes(0);
  w_->enteredQuantity = 2;
  w_->opcje.Data().local.otherOptions |= 0x0020;  // every product a line of its own
  w_->AddProductFromPanel(stek);
  ASSERT_EQ(w_->counts[0], 4);
  EXPECT_EQ(Box(0), "");
  EXPECT_EQ(+w_->lists[0][2].Identyfikator, 4);
  EXPECT_EQ(+w_->lists[0][3].Identyfikator, 5);
  EXPECT_EQ(+w_->lists[0][3].Ilosc, 2000);
  EXPECT_EQ(+w_->lists[0][3].CenaBrutto, 6 * M);

  // A pair the catalogue does not hold is said; the product stays.
  stek->handheldTan = 99;
  HostTestClearBoxes(0);
  w_->AddProductFromPanel(stek);
  EXPECT_EQ(w_->counts[0], 5);
  EXPECT_EQ(Box(0), "Nie mogę dodać towaru dowiązanego w tandemie.");

  std::ifstream in(folder_ / "LOG" / "MESORA.LOG", std::ios::binary);
  const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(log.find("CZamowienie2 - zmiana(-4) #"), std::string::npos) << log;
  EXPECT_NE(log.find(" nr kelnera:1 stolik:"), std::string::npos) << log;
  EXPECT_NE(log.find("- il=2.000 il.storn=0.000 op.storn=0 - poz.4"), std::string::npos) << log;
}

}  // namespace
}  // namespace mesora::test
