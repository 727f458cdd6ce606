// The bill's contractor in the payment dialog (its prices and default
// payment form), the payment declaration, and the remembered sign of the
// chosen contractor's account.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "module/billing/rachunek.h"
#include "module/billing/tests/closing_fixture.h"
#include "module/core/opcje.h"
#include "module/templates/templates.h"

namespace {

using namespace mesora;
using namespace mesora::test;

// Checks how a bill's contractor changes its prices and the form its total is put on, how the
// payment declaration changes the opening of the dialog, and how the sign of the chosen
// contractor's account is kept in the options record. The tests store contractors, options and a
// bill first, then load the bill into a CRachunek and reprice it, run its scripted dialog or issue
// its documents. The helpers reach the stored records by byte offset, past the classes under test.
// SetUp and TearDown both drop the dialog script, so none is carried from one test to the next.
class BillContractor : public ClosingFolderTest {
 protected:
  void SetUp() override {
    ClosingFolderTest::SetUp();
    ASSERT_EQ(HostSetTemplateBlock(GetDialogTemplateBlock()), 0);
    HostTestSetDialogScript(nullptr);
  }
  void TearDown() override {
    HostTestSetDialogScript(nullptr);
    ClosingFolderTest::TearDown();
  }
  // A contractor of discount group `group`, price level `level` and
  // default payment form `form` (the host's code).
  static void PutContractor(int number, int32_t group, int32_t level, int16_t form) {
    // The group, level and form lie at odd byte offsets of a raw record, so memcpy puts them in
    // without an unaligned typed write.
    std::vector<uint8_t> c(2048, 0);
    std::snprintf(reinterpret_cast<char*>(c.data()) + 53, 100, "Kontrahent %d", number);
    std::memcpy(c.data() + 225, &group, 4);
    std::memcpy(c.data() + 229, &level, 4);
    std::memcpy(c.data() + 233, &form, 2);
    ASSERT_EQ(HostTestPutContractor(number, c.data(), 2048), 0);
  }
  static int16_t StoredSign() {
    GastroOptionsRecord r{};
    HostReadWriteConfigRecord(-1, kGastroOptionsRecordNo, &r, sizeof r);
    int16_t sign;
    std::memcpy(&sign, reinterpret_cast<const char*>(&r) + 712, sizeof sign);
    return sign;
  }
  static void StoreSign(int16_t sign) {
    GastroOptionsRecord r{};
    // The record is read first and written back whole, so the settings around the sign keep their
    // values. Here -1 reads and 1 writes.
    HostReadWriteConfigRecord(-1, kGastroOptionsRecordNo, &r, sizeof r);
    std::memcpy(reinterpret_cast<char*>(&r) + 712, &sign, sizeof sign);
    ASSERT_EQ(HostReadWriteConfigRecord(1, kGastroOptionsRecordNo, &r, sizeof r), static_cast<int>(sizeof r));
    COpcjeOgolne::ForgetLoaded();
  }
};

// Group 10 takes 100.00 down to 90.00 and group 20 to 80.00, and the lines must add up to the same
// new total. The bill's own form 13 wins over contractor 54's form 3. Contractor 99 has no record,
// so even the bill's form 1 puts nothing on cash.
TEST_F(BillContractor, TheContractorRepricesTheBillAndPutsItOnItsForm) {
  PutContractor(51, 10, 0, 1);   // 10 % off, cash
  PutContractor(52, 0, 2, 2);    // a price level (the stand-in keeps the prices), transfer
  PutContractor(53, 0, 0, 12);   // card: nothing anywhere
  PutContractor(54, 0, 0, 3);    // cheque
  PutContractor(55, 20, 0, 13);  // 20 % off, voucher
  const struct {
    const char* what;
    int32_t contractor;
    int16_t chosenForm;  // the bill's own (+116)
    int16_t term;        // the bill's (+448)
    bool found;
    double total, cash, voucher, cheque, transfer;
    int16_t termDays;
  } cases[] = {
      {"discount group, cash", 51, 0, 0, true, 90, 90, 0, 0, 0, 0},
      {"price level, transfer with the bill's term", 52, 0, 7, true, 100, 0, 0, 0, 100, 7},
      {"card: no amount anywhere", 53, 0, 0, true, 100, 0, 0, 0, 0, 0},
      {"the bill's form before the contractor's", 54, 13, 0, true, 100, 0, 100, 0, 0, 0},
      {"discount and the default voucher", 55, 0, 0, true, 80, 0, 80, 0, 0, 0},
      {"a contractor without a record: nothing", 99, 1, 0, false, 100, 0, 0, 0, 0, 0},
      {"no contractor", 0, 1, 0, false, 100, 0, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const int ident = NewBill(0, 0, 0);
    // The stored bill has to change before LoadBill, which fills r from it.
    ChangeStoredBill(ident, [&](OrderHeaderRecord& h) {
      h.IdentKon = c.contractor;
      h.SposobPlatnosci = c.chosenForm;
      std::memcpy(reinterpret_cast<char*>(&h) + 448, &c.term, sizeof c.term);
    });
    CRachunek r;
    ASSERT_TRUE(r.SetActingOperator(1));
    ASSERT_EQ(r.LoadBill(ident), 0);
    EXPECT_EQ(PriceForContractor(r), c.found);
    const BillPaymentData& d = r.payment.data;
    EXPECT_DOUBLE_EQ(+d.total, c.total * kZl);
    EXPECT_DOUBLE_EQ(r.LinesValue(), c.total * kZl) << "the lines carry the contractor's prices";
    EXPECT_DOUBLE_EQ(+d.cash, c.cash * kZl);
    EXPECT_DOUBLE_EQ(+d.voucher, c.voucher * kZl);
    EXPECT_DOUBLE_EQ(+d.cheque, c.cheque * kZl);
    EXPECT_DOUBLE_EQ(+d.transfer, c.transfer * kZl);
    EXPECT_DOUBLE_EQ(+d.card, 0);
    // EXPECT_EQ takes its operands by reference; the unary plus hands it a plain value instead of
    // the record's field.
    EXPECT_EQ(+d.termDays, c.termDays);
  }
}

TEST_F(BillContractor, ACardContractorsBillOpensShortOfItsWholeTotal) {
  PutContractor(53, 0, 0, 12);
  const int ident = NewBill(0, 0, 0);
  SetContractor(ident, 53);
  CRachunek r;
  ASSERT_TRUE(r.SetActingOperator(1));
  ASSERT_EQ(r.LoadBill(ident), 0);
  PriceForContractor(r);
  ASSERT_EQ(HostTestSetDialogScript("click 0x5001\n"), 0);
  EXPECT_EQ(r.RunBillDialog(), kBillExit);
  EXPECT_EQ(HostTestDialogFailures(0), std::string());
  // No form holds an amount, so change is 0 - 100.00.
  EXPECT_DOUBLE_EQ(+r.payment.data.change, -100 * kZl);
  EXPECT_EQ(+r.payment.data.activeForms, 0);
  // Left without closing: the stored lines keep their prices.
  CRachunek again;
  ASSERT_EQ(again.LoadBill(ident), 0);
  EXPECT_DOUBLE_EQ(again.LinesValue(), 100 * kZl);
}

TEST_F(BillContractor, ThePaymentDeclarationOpensTheDialogWithNothingOnCash) {
  for (bool declaration : {false, true}) {
    SCOPED_TRACE(declaration);
    {
      // The setting is saved before the bill is made and loaded, so the dialog opens under this
      // case's value.
      COpcjeOgolne o;
      o.Data().global.restaurantOptions = declaration ? kPaymentDeclarationRequired : 0;
      ASSERT_EQ(o.Save(), 0);
    }
    const int ident = NewBill(0, 0, 0);
    CRachunek r;
    ASSERT_TRUE(r.SetActingOperator(1));
    ASSERT_EQ(r.LoadBill(ident), 0);
    r.payment.data.cash = r.payment.data.total;  // as the table's bill opens
    r.payment.data.card = 20 * kZl;
    // With the declaration the waiter types the cash paid.
    ASSERT_EQ(HostTestSetDialogScript(declaration ? "type \"80\"\nclick 0x4117\nclick 0x5001\n" : "click 0x5001\n"), 0);
    EXPECT_EQ(r.RunBillDialog(), kBillExit);
    EXPECT_EQ(HostTestDialogFailures(0), std::string());
    // Without the declaration 100.00 cash and 20.00 card exceed the total by 20.00. With it the
    // dialog drops the cash it was given, and the typed 80.00 plus 20.00 on card meet the total
    // exactly.
    EXPECT_DOUBLE_EQ(+r.payment.data.cash, declaration ? 80 * kZl : 100 * kZl);
    EXPECT_DOUBLE_EQ(+r.payment.data.card, 20 * kZl) << "only cash is left to declare";
    EXPECT_DOUBLE_EQ(+r.payment.data.change, declaration ? 0 : 20 * kZl);
  }
}

TEST_F(BillContractor, TheChosenContractorsSignIsRememberedWhenItChanges) {
  // Starts from 1 because the positive kContractor stores 0; from 0 the first closing would show
  // no change.
  StoreSign(1);
  ASSERT_EQ(StoredSign(), 1);
  const int ident = NewBill(100, 0, 0);
  HostTestScriptContractorChoice(kContractor);
  CRachunek r;
  ASSERT_TRUE(Load(r, ident));
  EXPECT_EQ(r.IssueFinalDocuments(kBillWz, ident, 0), 3);
  EXPECT_EQ(StoredSign(), 0) << "a positive account";
  EXPECT_FALSE(RememberContractorSign(kContractor)) << "unchanged: nothing saved";
  EXPECT_TRUE(RememberContractorSign(-5));
  EXPECT_EQ(StoredSign(), 1);
  // No ForgetLoaded comes between, so RememberContractorSign itself has to keep later settings
  // reads in step with the store.
  EXPECT_EQ(COpcjeOgolne().Record().unused712, 1) << "the next settings read see it";
  // A remote closing asks for no contractor and leaves the sign.
  const int remote = NewBill(100, 0, 0);
  CRachunek r2;
  ASSERT_TRUE(Load(r2, remote));
  EXPECT_EQ(r2.IssueFinalDocuments(kCloseNonFiscal, remote, 1), 3);
  // The sign is 1 at this point, so remembering the positive kContractor again would have turned
  // it to 0.
  EXPECT_EQ(StoredSign(), 1);
}

}  // namespace
