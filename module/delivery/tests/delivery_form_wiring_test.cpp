// Where the delivery form sits in other windows: the bill's closing of a
// delivery order, F8 of an order's contents, and the customer's discount
// the order window takes after the form.
#include <cstdio>
#include <cstring>
#include <string>

#include "hostapi/mazovia.h"
#include "module/billing/rachunek.h"
#include "module/operators/kelner.h"
#include "module/core/settings_store.h"
#include "module/delivery/delivery_form.h"
#include "module/delivery/delivery_registers.h"
#include "module/delivery/tests/delivery_fixture.h"
#include "module/inc/order_records.h"
#include "module/order_window/zamowienie2.h"

namespace mesora::test {
namespace {

constexpr double kZl = 10000;

class Wiring : public DeliveryTest {
 protected:
  void SetUp() override {
    DeliveryTest::SetUp();
    IniFileCall(2, "Gastro", "Kierowca", "%d", 0);
    PutZones({Zone(4, "Centrum")});
    // What the start-up installs: the bill confirms a delivery on the form.
    before_ = SetBillDeliveryForm(&EditDeliveryAsOperator);
  }
  void TearDown() override {
    SetBillDeliveryForm(before_);
    DeliveryTest::TearDown();
  }
  BillDeliveryForm before_ = nullptr;
};

TEST_F(Wiring, TheCustomersDiscountReplacesTheOrdersUnlessKept) {
  struct Case {
    int32_t order, customer;  // thousandths / hundredths of a percent
    int answer;               // 0: no question expected
    int32_t after;
  } cases[] = {
      {0, 500, 0, 5000},           // none before: the customer's, unasked
      {5000, 500, 0, 5000},        // the same: unasked
      {3000, 500, 0x5009, 3000},   // kept
      {3000, 500, 0x5008, 5000},   // replaced
      {3000, 0, 0x5008, 0},        // a customer without one takes it off
  };
  for (const Case& c : cases) {
    HostTestClearBoxes(0);
    if (c.answer) HostTestQueueAnswer(c.answer);
    EXPECT_EQ(DiscountAfterDelivery(c.order, c.customer), c.after) << c.order << " " << c.customer;
    ASSERT_EQ(HostTestBoxCount(0), c.answer ? 1 : 0);
    if (c.answer) {
      EXPECT_EQ(BoxText(0), "Czy zachować rabat 3.00%?");
    }
  }
}

// The order window's delivery command with a customer whose discount
// differs from the order's: kept when asked to, else the customer's goes
// on the lines.
TEST_F(Wiring, TheOrderWindowKeepsOrTakesTheCustomersDiscount) {
  ContractorRecord anna = Customer(15, "221234567", "Anna Nowak");
  anna.discount = 500;  // 5.00 %
  PutCustomers(kFirstCustomerRegister, {anna});
  for (const bool keep : {true, false}) {
    SCOPED_TRACE(keep);
    CZamowienie2 w;
    OrderItemRecord pizza = Line("Pizza", 5, 1000, 400000);
    pizza.Rabat = 3000;
    Put(w, 0, {pizza});
    w.cardDiscount = 3000;
    HostTestClearBoxes(0);
    HostTestQueueAnswer(keep ? 0x5009 : 0x5008);
    HostTestSetDialogScript("click 16643\nset 16643 \"221234567\"\nkey Enter\nend 0x5001\n");
    w.EditDeliveryData();
    EXPECT_EQ(std::string(HostTestDialogFailures(0)), "");
    ASSERT_GE(HostTestBoxCount(0), 1);
    EXPECT_EQ(BoxText(0), "Czy zachować rabat 3.00%?");
    EXPECT_EQ(w.cardDiscount, keep ? 3000 : 5000);
    EXPECT_EQ(+w.lists[0][0].Rabat, keep ? 3000 : 5000);
  }
}

TEST_F(Wiring, ContentsF8AsksAboutADeliveryOrderAndFollowsTheCustomer) {
  OrderHeaderRecord h{};
  h.StatusZam = 0x300 | 0x1;
  PutText(h.WynosNazwa, "Jan Kowalski");
  // Cancelled: nothing changes, no form runs.
  HostTestQueueAnswer(0x5002);
  HostTestSetDialogScript("set 16649 \"Ktoś\"\nend 0x5001\n");
  EXPECT_EQ(OrderContentsTakeaway(&h, 0), 0);
  EXPECT_EQ(h.StatusZam, 0x301u);
  EXPECT_EQ(BoxText(0).rfind("Czy zamówienie na wynos?", 0), 0u) << BoxText(0);
  HostTestSetDialogScript(nullptr);
  // "Na miejscu": the delivery flags go, the form does not run.
  HostTestQueueAnswer(0x5003);
  EXPECT_EQ(OrderContentsTakeaway(&h, 0), 1);
  EXPECT_EQ(h.StatusZam, 0x1u);
  EXPECT_EQ(FieldText(h.WynosNazwa), "Jan Kowalski");
  // Not a delivery order: straight to the form; a name without a customer
  // number leaves it an order on site.
  HostTestSetDialogScript("set 16649 \"Nowak\"\nend 0x5001\n");
  EXPECT_EQ(OrderContentsTakeaway(&h, 0), 1);
  EXPECT_EQ(FieldText(h.WynosNazwa), "Nowak");
  EXPECT_EQ(h.StatusZam & 0x300u, 0u);
  // "Na wynos" and a regular customer: a delivery order again.
  h.StatusZam |= 0x100;
  PutCustomers(kFirstCustomerRegister, {Customer(12, "601222333")});
  HostTestQueueAnswer(0x5009);
  HostTestSetDialogScript("click 16643\nset 16643 \"601222333\"\nkey Enter\nend 0x5001\n");
  EXPECT_EQ(OrderContentsTakeaway(&h, 0), 1) << std::string(HostTestDialogFailures(0));
  EXPECT_EQ(+h.IdentKon, 12);
  EXPECT_EQ(h.StatusZam & 0x300u, 0x300u);
  EXPECT_EQ(FieldText(h.WynosNazwa), "Jan Kowalski");
  // The contents list writes the header back by its identifier.
  h.IdentDok = 5151;
  EXPECT_EQ(WriteBillByIdentifier(GASTRO_RACHUNKI, h), 1) << "none stored yet";
  AppendHeader(OrderHeaderRecord{});
  OrderHeaderRecord stored{};
  stored.IdentDok = 5151;
  AppendHeader(stored);
  EXPECT_EQ(WriteBillByIdentifier(GASTRO_RACHUNKI, h), 0);
  const auto headers = StoredHeaders();
  ASSERT_EQ(headers.size(), 2u);
  EXPECT_EQ(FieldText(headers[1].WynosNazwa), "Jan Kowalski");
  EXPECT_EQ(FieldText(headers[0].WynosNazwa), "");
}

// The bill of a delivery order runs the form before anything is written:
// cancelled, the bill stays as it was; confirmed, the form's data goes in
// with the payment.
TEST_F(Wiring, TheBillsClosingConfirmsTheDeliveryDataFirst) {
  const int ident = HostNextNumber(24);
  OrderItemRecord pizza = Line("Pizza", 5, 1000, 400000);
  pizza.IloscKuchnia = 1000;  // sent to the kitchen
  StoreLines(ident, {pizza});
  OrderHeaderRecord h{};
  h.IdentDok = ident;
  h.NrOperatora = 1;
  h.Wartosc = 40 * kZl;
  h.StatusZam = 0x300;
  h.SposobPlatnosci = 1;
  PutText(h.WynosNazwa, "Jan Kowalski");
  AppendHeader(h);
  CKelner operators;
  WaiterRecord w{};
  w.number = 1;
  w.type = 1;
  std::snprintf(w.name, sizeof w.name, "Kelner");
  const uint16_t documents = 0x02, delivery = 0x01;  // invoices; the driver locked on the form
  std::memcpy(reinterpret_cast<char*>(&w) + 196, &documents, 2);
  w.rights[7] = delivery;
  ASSERT_EQ(operators.SaveOperator(&w), 0);
  EXPECT_EQ(DeliveryFormFlagsOf(&w), 0x01);
  EXPECT_EQ(DeliveryFormFlagsOf(nullptr), 0);

  for (const bool confirm : {false, true}) {
    SCOPED_TRACE(confirm);
    CRachunek r;
    ASSERT_TRUE(r.SetActingOperator(1));
    ASSERT_EQ(r.LoadBill(ident), 0);
    r.payment.data.cash = r.payment.data.total;
    // The form runs on F8 (invoice); the driver field is locked for him.
    const std::string script = std::string("type \"40\"\nclick 0x4516\nclick 0x4200\nexpect-state 16653 2 1\nset 16649 \"Nowak\"\n") +
                               (confirm ? "end 0x5001\n" : "end 0x5002\n") + "click 0x5001\n";
    ASSERT_EQ(HostTestSetDialogScript(script.c_str()), 0);
    r.RunBillDialog();
    EXPECT_EQ(std::string(HostTestDialogFailures(0)), "");
    const auto stored = StoredHeaders();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].StatusZam & 0x1000u, 0u);
    if (confirm) {
      EXPECT_EQ(FieldText(stored[0].WynosNazwa), "Nowak");
      EXPECT_DOUBLE_EQ(+stored[0].Gotowka, 40 * kZl) << "the split written after the form";
    } else {
      EXPECT_EQ(FieldText(stored[0].WynosNazwa), "Jan Kowalski");
      EXPECT_DOUBLE_EQ(+stored[0].Gotowka, 0) << "nothing written";
    }
  }
}

}  // namespace
}  // namespace mesora::test
