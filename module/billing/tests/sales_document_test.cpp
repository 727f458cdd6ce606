// The bill's sales documents and internal issues in the host's document
// registers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hostapi/mazovia.h"
#include "module/billing/tests/documents_fixture.h"
#include "module/core/opcje.h"

namespace {

using namespace mesora;
using namespace hostdoc;
using mesora::test::DocumentFolderTest;

// Drives sales documents and internal issues from an order to the register and stock, then reads
// the stored result back. The tests share one sequence: Put fills an order list, Open turns it
// into document lines, and AssignNumber and Total complete the header before Save. Issue runs that
// sequence for documents that should be stored. OpenSoupReceipt stops before Save so that a test
// can arrange a failure first.
class SalesDocuments : public DocumentFolderTest {
 protected:
  using Sale = Stored<SalesHeader, SalesLine>;
  using Rw = Stored<RwHeader, RwLine>;

  // The value is assigned, not or-ed, so passing 0 clears options left by an earlier call.
  static void SetPrintOption(uint16_t bit) {
    COpcjeOgolne o;
    o.Data().local.printOptions = bit;
    o.Save();
  }
  // A receipt of 2 soups at 10.00, opened, numbered and totalled.
  static void OpenSoupReceipt(CZamowienie& order, SalesDocument& d) {
    // Quantities are in thousandths and prices in ten-thousandths: 2000 is 2 pieces and 100000 is
    // 10.00.
    Put(order, 0, {Goods("Zupa", 3, 2000, 100000)});
    // A failed ASSERT returns from this helper only, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    ASSERT_EQ(d.Open(order, kReceipt, 0, 0, 1, nullptr), 0);
    d.AssignNumber();
    d.Total();
  }
  // Opens, numbers, totals and saves a document of the kind.
  static int Issue(SalesDocument& d, CZamowienie& order, int kind, const char* card = nullptr) {
    // An order that cannot be opened ends here with -1, before a number is assigned.
    if (d.Open(order, kind, 0, 0, 7, card) != 0) return -1;
    d.AssignNumber();
    d.Total();
    // The flags come after Total because the amount left on a transfer is worked out from
    // header.value, which Total fills.
    SetDocumentPaymentFlags(d.header);
    DocumentCard c;
    c.text = card;
    return d.Save(1, c);
  }
};

// The two order lists end up in one receipt: 2 soups at 10.00 and 1 coffee at 5.00 make 25.00,
// stored as 250000.
TEST_F(SalesDocuments, AReceiptIsStoredNumberedWithItsLinesAndTakesTheGoodsOffStock) {
  SetPrintOption(0x08);  // "Pokazuj komunikaty o zatwierdzeniu dok."
  CZamowienie order;
  Put(order, 0, {Goods("Zupa", 3, 2000, 100000)});
  Put(order, 1, {Line("Kawa", 0, 1000, 50000)});
  SalesDocument d;
  ASSERT_EQ(Issue(d, order, kReceipt), kDocumentWritten);
  EXPECT_EQ(BoxText(0), "Zapisano paragon: " + std::string(d.header.numberText) + "\nna kwotę: 25.00\n");
  const auto receipts = Documents<SalesHeader, SalesLine>(kReceipt);
  ASSERT_EQ(receipts.size(), 1u);
  const Sale& r = receipts[0];
  char today[16] = {};
  // The date text starts with the two-digit year, so number 12 in a year ending in 31 gives "PAR
  // 12/2031".
  HostTodayDate(today);
  // The number text is cut at its field (16 characters): the numbers of a
  // long test run grow large.
  const std::string numberText = "PAR " + std::to_string(+r.header.number) + "/20" + std::string(today, 2);
  // One character of the field is kept for the closing zero, hence the minus 1.
  EXPECT_EQ(std::string(r.header.numberText), numberText.substr(0, sizeof r.header.numberText - 1));
  EXPECT_GT(+r.header.identifier, 0);
  EXPECT_EQ(+r.header.two, 2);
  EXPECT_STREQ(r.header.waiterText, "7");
  EXPECT_STREQ(r.header.documentDate, today);
  EXPECT_DOUBLE_EQ(+r.header.value, 250000);
  ASSERT_EQ(r.lines.size(), 2u);
  EXPECT_STREQ(r.lines[0].warehouseText, "M1");
  EXPECT_EQ(+r.lines[1].position, 2);
  // Stock is counted in thousandths too, so two soups leave -2000. The coffee has product 0 and
  // nothing to take off.
  EXPECT_EQ(HostTestStock(1, 3), -2000);
  EXPECT_NE(ModuleLog().find("+ CRachunek::ZapiszDokumentSprzedazyWRejestrze dokument został poprawnie dopisany - UDANE"),
            std::string::npos);
  // The number the caller offers for a receipt is its number.
  SalesDocument offered;
  ASSERT_EQ(offered.Open(order, kReceipt, 0, 555, 7, nullptr), 0);
  EXPECT_EQ(+offered.header.number, 555);
}

TEST_F(SalesDocuments, APackageIsSoldAsItsUnitsWithAPositiveRoundingLine) {
  // Unit prices are rounded to whole hundredths. A third of 10.00 becomes 3.33, and three units
  // give 9.99, so a line of 0.01 (100) makes up the rest. A sixth becomes 1.67, and six units give
  // 10.02; the difference would be negative, so no line is added. Halves divide exactly.
  const struct {
    int32_t package;
    int32_t units;
    double unitPrice;
    double rounding;  // 0: no rounding line
  } cases[] = {{3000, 3000, 33300, 100}, {6000, 6000, 16700, 0}, {2000, 2000, 50000, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.package);
    CZamowienie order;
    OrderItemRecord sok = Goods("Sok", 7, 1000, 100000);
    // One package (1000) with a multiplier of 3000 is sold as 3000, that is three units.
    sok.Mnoznik = c.package;
    Put(order, 0, {sok});
    SalesDocument d;
    ASSERT_EQ(d.Open(order, kReceipt, 0, 0, 1, nullptr), 0);
    // This must be an ASSERT, since lines[1] is read below when a rounding line is expected.
    ASSERT_EQ(d.lines.size(), c.rounding ? 2u : 1u);
    EXPECT_EQ(+d.lines[0].quantity, c.units);
    EXPECT_DOUBLE_EQ(+d.lines[0].netPrice, c.unitPrice);
    EXPECT_EQ(+d.lines[0].packageSize, c.package);
    if (c.rounding) {
      const SalesLine& w = d.lines[1];
      EXPECT_STREQ(w.name, "Wyrównanie Sok"_mz);
      EXPECT_DOUBLE_EQ(+w.netPrice, c.rounding);
      EXPECT_EQ(+w.quantity, 1000);
      // The rounding line carries an amount but names neither a product nor a warehouse.
      EXPECT_EQ(+w.product, 0);
      EXPECT_EQ(+w.type, 1);
      EXPECT_EQ(w.warehouseText[0], 0);
      EXPECT_EQ(+w.position, 2);
      // The total is 3 x 33300 + 100 = 100000.
      d.Total();
      EXPECT_DOUBLE_EQ(+d.header.value, 100000) << "the package's price in all";
    }
  }
}

TEST_F(SalesDocuments, AddOnsTakenOffLowerTheirMainLineOrTheWholeDocument) {
  // Soup 20.00 without its add-on worth 3.00: the soup costs 17.00.
  CZamowienie order;
  // The last argument ties the add-on to its main line: both carry 1 here, while the soup of the
  // second order carries 2.
  OrderItemRecord off = Goods("Grzanki", 4, 1000, 30000, 1);
  off.Status = kItemAddOn | kItemDeducted;
  // The deduction is given as a negative value before discount.
  off.WartoscBezRabatu = -30000;
  Put(order, 0, {Goods("Zupa", 3, 1000, 200000, 1), off});
  SalesDocument d;
  ASSERT_EQ(d.Open(order, kReceipt, 0, 0, 1, nullptr), 0);
  ASSERT_EQ(d.lines.size(), 2u);
  // The main line absorbs the deduction in its price: 200000 - 30000 = 170000.
  EXPECT_DOUBLE_EQ(+d.lines[0].netPrice, 170000);
  EXPECT_DOUBLE_EQ(+d.lines[1].netPrice, 0) << "the add-on taken off costs nothing";
  EXPECT_DOUBLE_EQ(d.documentDiscount, 0);
  // Bread 2.00 cannot carry 3.00: the document takes it, over all lines.
  CZamowienie small;
  Put(small, 0, {Goods("Chleb", 5, 1000, 20000, 1), off, Goods("Zupa", 3, 1000, 100000, 2)});
  SalesDocument s;
  ASSERT_EQ(s.Open(small, kReceipt, 0, 0, 1, nullptr), 0);
  // The whole 3.00 moves to the document, not just the 1.00 that the bread could not carry.
  EXPECT_DOUBLE_EQ(s.documentDiscount, 30000);
  s.Total();
  // The lines come to 20000 + 100000, less 30000. The tolerance of 100 is 0.01, since sharing the
  // discount out over lines can leave a rounding difference.
  EXPECT_NEAR(s.header.value, 90000, 100);
}

// The set itself is priced 0. It takes over 50000 + 30000 from its components, which then drop to
// 0 so that their prices are not counted twice.
TEST_F(SalesDocuments, ASetPricedFromItsComponentsCarriesTheirPrices) {
  CZamowienie order;
  OrderItemRecord set = Goods("Zestaw", 20, 1000, 0), soup = Goods("Zupa", 3, 1000, 50000), tea = Goods("Herbata", 4, 1000, 30000);
  set.TypTow = 6;
  set.Status = kItemSetMain;
  soup.Status = tea.Status = kItemSetComponent;
  set.NrZestawu = soup.NrZestawu = tea.NrZestawu = 1;
  OrderItemRecord other = Goods("Kawa", 6, 2000, 40000);
  other.NrZestawu = 1;  // another quantity: not part of the set's price
  Put(order, 0, {set, soup, tea, other});
  SalesDocument d;
  ASSERT_EQ(d.Open(order, kReceipt, 0, 0, 1, nullptr), 0);
  ASSERT_EQ(d.lines.size(), 4u);
  EXPECT_DOUBLE_EQ(+d.lines[0].netPrice, 80000);
  EXPECT_DOUBLE_EQ(+d.lines[1].netPrice, 0);
  EXPECT_DOUBLE_EQ(+d.lines[2].netPrice, 0);
  EXPECT_DOUBLE_EQ(+d.lines[3].netPrice, 40000);
  d.Total();
  // The set gives 80000 and two coffees at 40000 give the other 80000.
  EXPECT_DOUBLE_EQ(+d.header.value, 80000 + 80000);
}

TEST_F(SalesDocuments, EqualGoodsAreSummedWhenTheOptionSaysSo) {
  for (const uint16_t option : {uint16_t{0}, uint16_t{0x200}}) {
    SCOPED_TRACE(option);
    SetPrintOption(option);
    CZamowienie order;
    // The coffee between the two soups shows that equal goods need not be neighbours to be summed:
    // 1000 + 2000 = 3000 on the first soup line.
    Put(order, 0, {Goods("Zupa", 3, 1000, 100000), Goods("Kawa", 6, 1000, 50000), Goods("Zupa", 3, 2000, 100000)});
    SalesDocument d;
    ASSERT_EQ(d.Open(order, kReceipt, 0, 0, 1, nullptr), 0);
    ASSERT_EQ(d.lines.size(), 3u) << "the count stays";
    EXPECT_EQ(+d.lines[0].quantity, option ? 3000 : 1000);
    // The summed line is emptied in place rather than removed, so the indices of the other lines
    // do not move.
    EXPECT_EQ(+d.lines[2].quantity, option ? 0 : 2000);
    EXPECT_EQ(+d.lines[2].product, option ? 0 : 3);
  }
}

TEST_F(SalesDocuments, ACustomerCardAddsItsLineAndRecordsItsTransaction) {
  HostTestCardTransactions(1);
  CZamowienie order;
  Put(order, 0, {Goods("Zupa", 3, 1000, 100000)});
  SalesDocument d;
  // Issue passes the card text twice: to Open, and to Save inside a DocumentCard.
  ASSERT_EQ(Issue(d, order, kReceipt, "KARTA 0042"), kDocumentWritten);
  const auto receipts = Documents<SalesHeader, SalesLine>(kReceipt);
  ASSERT_EQ(receipts.size(), 1u);
  // One line is the soup and the second is the card.
  ASSERT_EQ(receipts[0].lines.size(), 2u);
  const SalesLine& card = receipts[0].lines[1];
  EXPECT_STREQ(card.name, "KARTA 0042");
  EXPECT_STREQ(card.symbol, "karta rabatowa");
  EXPECT_EQ(+card.type, 0x80000);
  EXPECT_EQ(HostTestCardTransactions(1), 1);
  EXPECT_EQ(receipts[0].header.flags & 0x8000, 0x8000);
}

TEST_F(SalesDocuments, AnInvoiceWithGeneralDescriptionsHasOneLinePerVatCode) {
  CZamowienie order;
  OrderItemRecord a = Goods("Zupa", 3, 1000, 100000), b = Goods("Kawa", 6, 2000, 50000), c = Goods("Wino", 8, 1000, 300000);
  // Soup and coffee share a VAT code and are merged, while the wine has its own, so the goods
  // leave two lines.
  a.Vat = b.Vat = 33;
  c.Vat = 18;
  Put(order, 0, {a, b, c, Line("Dowóz", 0, 1000, 80000)});
  SalesDocument d;
  ASSERT_EQ(d.Open(order, kInvoice, 1, 0, 1, nullptr), 0);
  d.lines[3].type = 1;  // a service keeps its line
  d.Total();
  GeneralDescriptionsRecord g{};
  // Entry 0 ends up on the lines with code 33 and entry 1 on the line with code 18.
  std::strcpy(g.entries[0].text, "Usługa gastronomiczna");
  std::strcpy(g.entries[1].text, "Napoje");
  std::strcpy(g.entries[0].code, "56.10");
  d.UseGeneralDescriptionsOnInvoice(g);
  ASSERT_EQ(d.lines.size(), 3u);
  EXPECT_STREQ(d.lines[0].name, "Usługa gastronomiczna");
  EXPECT_STREQ(d.lines[0].code, "56.10");
  // The merged line holds the value of both goods: 1 x 100000 + 2 x 50000.
  EXPECT_DOUBLE_EQ(+d.lines[0].price, 200000);
  EXPECT_STREQ(d.lines[1].name, "Napoje");
  EXPECT_DOUBLE_EQ(+d.lines[1].price, 300000);
  EXPECT_STREQ(d.lines[2].name, "Dowóz");
  // Positions are numbered from 1 again after the merge, without gaps.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(+d.lines[static_cast<size_t>(i)].position, i + 1);
  // The lines were replaced, so the total is worked out again. It must equal the sum before
  // merging: 200000 + 300000 + 80000.
  d.Total();
  EXPECT_DOUBLE_EQ(+d.header.value, 580000);
  d.AssignNumber();
  // Only the prefix is compared, because the number depends on the documents issued before.
  EXPECT_EQ(std::string(d.header.invoiceNumberText).substr(0, 3), "FV ");
  ASSERT_EQ(d.Save(0, DocumentCard{}), kDocumentWritten);
  EXPECT_EQ(HostTestDocumentCount(kInvoice), 1);
}

TEST_F(SalesDocuments, AFailedWriteLeavesNoDocumentNoContentAndNoWriteOff) {
  // The lambdas capture nothing, so they convert to the plain function pointers this table holds.
  const struct {
    const char* step;
    void (*arm)();
  } cases[] = {
      {"content file not created", [] { HostTestInjectFailures(4, 1); }},
      {"content not written", [] { HostTestFailDocumentStep(2, 1); }},
      {"register entry not made", [] { HostTestInjectFailures(3, 1); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    CZamowienie order;
    SalesDocument d;
    ASSERT_NO_FATAL_FAILURE(OpenSoupReceipt(order, d));
    // The failure is armed after the receipt is opened and numbered, so that it strikes inside
    // Save.
    c.arm();
    EXPECT_NE(d.Save(0, DocumentCard{}), kDocumentWritten);
    // Whichever step fails, the register, the content files and the stock must all look as they
    // did before Save.
    EXPECT_EQ(HostTestDocumentCount(kReceipt), 0);
    EXPECT_EQ(FilesEndingIn(".PAR"), 0);
    EXPECT_EQ(HostTestStock(1, 3), 0);
    // Everything is disarmed here, so a failure that was not used up cannot reach the next case.
    HostTestInjectFailures(3, 0);
    HostTestInjectFailures(4, 0);
    HostTestFailDocumentStep(0, 0);
  }
  // Stock that could not be moved leaves the stored document standing; it
  // is moved later, once however often that is asked for.
  CZamowienie order;
  SalesDocument d;
  ASSERT_NO_FATAL_FAILURE(OpenSoupReceipt(order, d));
  HostTestFailDocumentStep(4, 1);
  EXPECT_EQ(d.Save(0, DocumentCard{}), kDocumentWritten);
  EXPECT_EQ(HostTestDocumentCount(kReceipt), 1);
  EXPECT_EQ(HostTestStock(1, 3), 0);
  // The second round proves that the movement is not repeated: stock stays at -2000 instead of
  // reaching -4000.
  for (int again = 0; again < 2; ++again) {
    EXPECT_EQ(EnsureDocumentStock(kReceipt, d.header.identifier, d.header.number), 0);
    EXPECT_EQ(HostTestStock(1, 3), -2000);
  }
  EXPECT_EQ(EnsureDocumentStock(kReceipt, d.header.identifier + 1, 0), 1) << "no such document";
  // A document without lines counts as written and stores nothing.
  SalesDocument empty;
  EXPECT_EQ(ZapiszDokumentSprzedazyWRejestrze(empty, kReceipt, kReceiptContent, ".PAR"), kDocumentWritten);
  // The one receipt counted is the soup receipt stored above.
  EXPECT_EQ(HostTestDocumentCount(kReceipt), 1);
}

TEST_F(SalesDocuments, PaymentFlagsFollowTheAmounts) {
  SalesHeader h{};
  h.cash = 10000;
  h.card = 20000;
  SetDocumentPaymentFlags(h);
  // Cash and card together give 0x60.
  EXPECT_EQ(+h.paymentFlags, 0x60);
  h.value = 500000;
  h.transfer = 200000;
  h.voucher = 10000;
  // The earlier flags are overwritten here, so the 0x60 in the next result has to be derived again
  // from the amounts.
  h.paymentFlags = 0x7A00;
  SetDocumentPaymentFlags(h);
  EXPECT_EQ(+h.paymentFlags, 0x4E0) << "transfer: 0x7A00 cleared, 0x400 set";
  // Only the transfer is subtracted from the value: 500000 - 200000. Cash, card and voucher do not
  // lower it.
  EXPECT_DOUBLE_EQ(+h.transferLeft, 300000);
}

TEST_F(SalesDocuments, ContractorPricesRepriceTheOrder) {
  CZamowienie order;
  OrderItemRecord service = Line("Dowóz", 0, 1000, 80000);
  Put(order, 0, {Goods("Zupa", 3, 1000, 100000), service});
  std::vector<uint8_t> contractor(2048, 0);
  const int32_t group = 10;
  // Offset 225 is not aligned for a 32-bit integer, so the group is copied in bytewise rather than
  // written through a cast pointer.
  std::memcpy(contractor.data() + 225, &group, 4);
  ApplyContractorPrices(order, contractor.data());
  // The discount is in thousandths of a percent: 10000 is 10 percent, which brings 100000 down to
  // 90000.
  EXPECT_EQ(+order.lists[0][0].Rabat, 10000);
  EXPECT_DOUBLE_EQ(+order.lists[0][0].CenaBrutto, 90000);
  EXPECT_EQ(+order.lists[0][1].Rabat, 0) << "no product, no contractor price";
  EXPECT_DOUBLE_EQ(+order.lists[0][1].CenaBrutto, 80000);
}

TEST_F(SalesDocuments, AnRwTakesItsDestinationAndDescription) {
  RwDestination kitchen{};
  std::strcpy(kitchen.name, "Kuchnia");
  std::strcpy(kitchen.text, "Zużycie własne");
  kitchen.kind = 5;
  ASSERT_EQ(HostTestPutRwDestination(&kitchen, sizeof kitchen), 0);
  // The two cancelled cases run first and expect 2. The register is read after the loop, so
  // anything they had stored would be counted there.
  const struct {
    const char* step;
    int choice;  // scripted destination, -1 cancel
    bool confirm;
    int answer;
  } cases[] = {{"cancelled choice", -1, true, 2}, {"cancelled description", 0, false, 2}, {"saved", 0, true, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    CZamowienie order;
    Put(order, 0, {Goods("Zupa", 3, 2000, 100000)});
    RwDocument rw;
    ASSERT_EQ(rw.Open(order, 4), 0);
    rw.Total();
    HostTestScriptRwDestination(c.choice);
    int kind = 0;
    char description[21] = {};
    // The unary plus turns both lambdas into function pointers; without it the two branches would
    // have different types.
    auto edit = c.confirm ? +[](char*, int) { return true; } : +[](char*, int) { return false; };
    EXPECT_EQ(rw.SaveWithHotelTransfer(0, 1, &kind, 0, 0, edit, description), c.answer);
    if (c.answer == 0) {
      EXPECT_EQ(kind, 5);
      EXPECT_STREQ(description, "Kuchnia");
    }
  }
  const auto rws = Documents<RwHeader, RwLine>(kInternalIssue);
  ASSERT_EQ(rws.size(), 1u);
  // The destination's name goes to the description field and its text to the destination field.
  EXPECT_STREQ(rws[0].header.description, "Kuchnia");
  EXPECT_STREQ(rws[0].header.destination, "Zużycie własne");
  EXPECT_EQ(+rws[0].header.state, 3);
  EXPECT_EQ(std::string(rws[0].header.numberText).substr(0, 3), "RW ");
  EXPECT_DOUBLE_EQ(+rws[0].header.value, 200000);
  ASSERT_EQ(rws[0].lines.size(), 1u);
  EXPECT_EQ(+rws[0].lines[0].listQuantity[0], 2000);
  // One issue of two soups was taken off, so the cancelled runs moved no stock.
  EXPECT_EQ(HostTestStock(1, 3), -2000);
  // A hotel charge is saved without asking and names its reservation and room.
  CZamowienie hotel;
  Put(hotel, 0, {Goods("Zupa", 3, 1000, 100000)});
  RwDocument rw;
  ASSERT_EQ(rw.Open(hotel, 4), 0);
  rw.Total();
  // The second argument is 0, so no destination or description is asked for and the pointers may
  // be null.
  ASSERT_EQ(rw.SaveWithHotelTransfer(0, 0, nullptr, 77, 12, nullptr, nullptr), 0);
  const auto all = Documents<RwHeader, RwLine>(kInternalIssue);
  ASSERT_EQ(all.size(), 2u);
  // The reservation number 77 goes to the destination and the room 12 to the description.
  EXPECT_STREQ(all[1].header.destination, "Nr rezerwacji: 77");
  EXPECT_STREQ(all[1].header.description, "Mesora->Hotel(12)");
}

}  // namespace
