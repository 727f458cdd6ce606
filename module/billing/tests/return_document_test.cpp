// The receipt return of an order in the host's document registers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hostapi/mazovia.h"
#include "module/billing/tests/documents_fixture.h"

namespace {

using namespace mesora;
using namespace hostdoc;
using mesora::test::DocumentFolderTest;

// Orders are filled by list, issued as returns, and then checked in the stored documents, the
// content files, the stock and the module log.
class ReturnDocument : public DocumentFolderTest {
 protected:
  using Return = Stored<ReturnHeader, ReturnLine>;
  static std::vector<Return> Returns() { return Documents<ReturnHeader, ReturnLine>(kReceiptReturn); }

  // The warehouse number is what makes a line goods: such lines are returned as type 2 with
  // warehouse text "M1" and move stock, while a bare Line with product 0 comes back as type 1
  // without a warehouse.
  static OrderItemRecord Goods(const char* name, int16_t product, int32_t quantity, double price) {
    OrderItemRecord l = Line(name, product, quantity, price);
    l.NrMag = 1;
    l.Vat = 1;
    std::strcpy(l.Jm, "szt.");
    return l;
  }
  // An order whose lists hold the lines (list 3 holds a cancelled line).
  void Fill(CZamowienie& order, const std::vector<OrderItemRecord>& list0, const std::vector<OrderItemRecord>& list1 = {}) {
    // Set on each fill because a successful return overwrites it with the number of the return.
    order.Ident_dok = 4711;
    Put(order, 0, list0);
    Put(order, 1, list1);
    Put(order, 3, {Goods("Storno", 9, 1000, 70000)});
  }
  // Nothing of a return is anywhere: no entry, no content, no stock moved.
  void ExpectNothingStored() {
    // Stock is checked for product 3 in warehouse 1 alone, so a test relying on this has to sell
    // that product.
    EXPECT_EQ(HostTestDocumentCount(kReceiptReturn), 0);
    EXPECT_EQ(FilesEndingIn(".PAR"), 0);
    EXPECT_EQ(FilesEndingIn(".MAG"), 0);
    EXPECT_EQ(HostTestStock(1, 3), 0);
  }
};

TEST_F(ReturnDocument, GivesBackTheQuantitiesOfTheOrderWithPackagesConverted) {
  CZamowienie order;
  // Quantities are in thousandths and prices in ten-thousandths: this is one package at 10.00, and
  // the multiplier of 3000 below makes it three pieces.
  OrderItemRecord package = Goods("Sok 3-pak", 7, 1000, 100000);
  package.Mnoznik = 3000;
  // A line with quantity 0 has nothing to give back and gets no line in the return, which is why
  // three lines are expected from four.
  OrderItemRecord cancelled = Goods("Zupa", 3, 0, 100000);
  OrderItemRecord service = Line("Kawa", 0, 1000, 50000);
  Fill(order, {Goods("Zupa", 3, 2000, 100000), cancelled, package}, {service});
  int id = 0;
  char text[32] = "?";
  const int number = IssueReturnDocument(order, "Zwrot stolika 4"_mz, &id, text);
  ASSERT_GT(number, 0);
  EXPECT_GT(id, 0);
  char today[16] = {};
  HostTodayDate(today);
  // The first two characters of the host's date are the year, to which the text adds the century.
  EXPECT_EQ(std::string(text), "ZW " + std::to_string(number) + "/20" + std::string(today, 2));
  EXPECT_EQ(order.Ident_dok, number);

  const auto returns = Returns();
  ASSERT_EQ(returns.size(), 1u);
  const Return& r = returns[0];
  EXPECT_EQ(+r.header.number, number);
  EXPECT_EQ(+r.header.identifier, id);
  // The return keeps the order's former identifier, although the order itself already carries the
  // new number.
  EXPECT_EQ(+r.header.sourceIdentifier, 4711);
  EXPECT_EQ(+r.header.one, 1);
  EXPECT_STREQ(r.header.description, "Zwrot stolika 4"_mz);
  // 2 x 10.00, 3 x 3.33 (the package of 3 at 10.00) and 1 x 5.00.
  EXPECT_DOUBLE_EQ(r.header.value, 200000 + 99900 + 50000);
  // The total is 349900, not 350000: 100000 / 3 is cut to 33300, a whole hundredth, and three such
  // pieces make 99900.
  EXPECT_DOUBLE_EQ(+r.header.registerValue, +r.header.value);
  ASSERT_EQ(r.lines.size(), 3u);
  const struct {
    const char* name;
    int16_t product, type;
    int32_t quantity;
    double price;
    const char* warehouseText;
  } expected[] = {{"Zupa", 3, 2, 2000, 100000, "M1"}, {"Sok 3-pak", 7, 2, 3000, 33300, "M1"}, {"Kawa", 0, 1, 1000, 50000, ""}};
  for (int i = 0; i < 3; ++i) {
    const ReturnLine& l = r.lines[static_cast<size_t>(i)];
    SCOPED_TRACE(expected[i].name);
    EXPECT_STREQ(l.name, expected[i].name);
    EXPECT_EQ(+l.product, expected[i].product);
    EXPECT_EQ(+l.type, expected[i].type);
    EXPECT_EQ(+l.quantity, expected[i].quantity);
    EXPECT_DOUBLE_EQ(+l.price, expected[i].price);
    EXPECT_STREQ(l.warehouseText, expected[i].warehouseText);
    EXPECT_EQ(+l.position, i + 1);
  }
  // The goods are back in stock; nothing was produced.
  EXPECT_EQ(HostTestStock(1, 3), 2000);
  EXPECT_EQ(HostTestStock(1, 7), 3000);
  EXPECT_EQ(HostTestStock(1, 9), 0) << "cancelled lines (list 3) are not returned";
}

TEST_F(ReturnDocument, GoodsGivenBackBeforeAreNotRefundedAgain) {
  CZamowienie order;
  // 3 sold, 1 given back earlier: 2 are left to give back.
  Fill(order, {Goods("Zupa", 3, 3000, 100000), Goods("Zupa", 3, -1000, 100000)});
  ASSERT_GT(IssueReturnDocument(order, "", nullptr, nullptr), 0);
  auto returns = Returns();
  ASSERT_EQ(returns.size(), 1u);
  ASSERT_EQ(returns[0].lines.size(), 1u);
  EXPECT_EQ(+returns[0].lines[0].quantity, 2000);
  // An order whose lines were all given back returns nothing more.
  Fill(order, {Goods("Zupa", 3, -3000, 100000)});
  // Nothing left to return answers 0 and makes no document, so the count and the stock below are
  // still those of the first return.
  EXPECT_EQ(IssueReturnDocument(order, "", nullptr, nullptr), 0);
  EXPECT_EQ(HostTestDocumentCount(kReceiptReturn), 1);
  EXPECT_EQ(HostTestStock(1, 3), 2000);
}

TEST_F(ReturnDocument, AFailedStepLeavesNoReturnContentOrStockBehind) {
  const struct {
    const char* step;
    void (*arm)();
    const char* logged;
  } cases[] = {
      {"content file not created", [] { HostTestInjectFailures(4, 1); }, "błąd utworzenia pliku zwrotu"},
      {"content not written", [] { HostTestFailDocumentStep(2, 1); }, "błąd w 'Zachowaj_malloc'"},
      {"register entry not made", [] { HostTestInjectFailures(3, 1); },
       "zwrotu nie będzie w rejestrze, choć jego zawartość została zapisana"},
  };
  // Each case lets the issue get further before it fails. By the last one the content has already
  // been saved, and it must be gone again, with the stock unmoved.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    CZamowienie order;
    Fill(order, {Goods("Zupa", 3, 2000, 100000)});
    c.arm();
    // An odd starting value shows that a failed return does not write to the caller's identifier.
    int id = -5;
    EXPECT_EQ(IssueReturnDocument(order, "", &id, nullptr), 0);
    EXPECT_EQ(id, -5);
    EXPECT_EQ(order.Ident_dok, 4711);
    ExpectNothingStored();
    EXPECT_NE(ModuleLog().find(std::string("X CZamowienie::ZapiszDokumentZwrotWRejestrze ") + c.logged + " - NIEUDANE"),
              std::string::npos)
        << ModuleLog();
    // Disarmed before the next case, so that each one meets just its own failure.
    HostTestInjectFailures(3, 0);
    HostTestInjectFailures(4, 0);
    HostTestFailDocumentStep(0, 0);
  }
  // The store works again afterwards.
  CZamowienie order;
  Fill(order, {Goods("Zupa", 3, 2000, 100000)});
  EXPECT_GT(IssueReturnDocument(order, "", nullptr, nullptr), 0);
  EXPECT_EQ(HostTestStock(1, 3), 2000);
  EXPECT_NE(ModuleLog().find("+ CZamowienie::ZapiszDokumentZwrotWRejestrze zwrot został poprawnie dopisany - UDANE"),
            std::string::npos);
}

TEST_F(ReturnDocument, TheFiveThousandthLineStopsTheWholeReturn) {
  // 4999 lines are the most a return takes. One more refuses all of it instead of cutting it
  // short. The cancelled line Fill puts in list 3 does not count towards the limit.
  for (const int lines : {4999, 5000}) {
    SCOPED_TRACE(lines);
    // Clears the boxes of the round before, so that box 0 belongs to this one.
    HostTestClearBoxes(0);
    CZamowienie order;
    // Product 0 has no warehouse, so these lines test the limit without moving stock.
    std::vector<OrderItemRecord> list(static_cast<size_t>(lines), Line("Woda", 0, 1000, 10000));
    Fill(order, list);
    const int number = IssueReturnDocument(order, "", nullptr, nullptr);
    if (lines == 4999) {
      EXPECT_GT(number, 0);
      ASSERT_EQ(Returns().size(), 1u);
      EXPECT_EQ(Returns()[0].lines.size(), 4999u);
    } else {
      EXPECT_EQ(number, 0);
      EXPECT_EQ(BoxText(0), "Przekroczona dopuszczalna ilość\npozycji na dokumencie");
      EXPECT_EQ(HostTestDocumentCount(kReceiptReturn), 1) << "only the one before";
    }
  }
}

}  // namespace
