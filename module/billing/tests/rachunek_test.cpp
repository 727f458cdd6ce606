// The payment dialog of a bill, driven by script.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "module/billing/rachunek.h"
#include "module/core/settings_store.h"
#include "module/inc/table_button_state.h"
#include "module/orders/tests/order_fixture.h"

namespace {

using namespace mesora;

// Runs the bill's payment, issue, payment correction and return dialogs from scripts and checks
// what they leave in the CRachunek, the stored orders and the message boxes. The usual path is to
// load the fixture's order, set a script, run the dialog, then read Failures() for the steps that
// did not hold. The script has to be set before the dialog runs, and it ends with a click that
// closes the dialog, mostly 0x5001 for exit. Amounts are in ten-thousandths of a zloty, so kZl
// turns zlotys into stored units: 100 * kZl is 1000000.
constexpr double kZl = 10000;

// Each test starts from one open order of operator 1 on table 2 of room 1: soup at 60.00 and
// cutlet at 40.00, one piece each, 100.00 together. The tests' expected splits and shortages are
// all worked out from that total.
class PaymentDialog : public mesora::test::OrderDialogTest {
 protected:
  void SetUp() override {
    OrderDialogTest::SetUp();
    ident_ = HostNextNumber(24);
    OrderItemRecord soup = Line("Zupa", 5, 1000, 600000), cutlet = Line("Kotlet", 6, 1000, 400000);
    soup.IloscKuchnia = cutlet.IloscKuchnia = 1000;  // sent to the kitchen
    StoreLines(ident_, {soup, cutlet});
    OrderHeaderRecord h{};
    h.IdentDok = ident_;
    h.NrSali = 1;
    h.NrStolika = 2;
    h.NrOperatora = 1;
    h.Wartosc = 100 * kZl;
    AppendHeader(h);
    // The bill belongs to operator 1, who holds five document rights. Operators 2 and 3 are both
    // strangers to it with the same single document right; they differ in the flag that lets 2
    // settle others' bills.
    SaveOperator(1, 0x01 | 0x02 | 0x04 | 0x08 | 0x80, 0);
    SaveOperator(2, 0x02, 0x40);  // invoices only; settles others' bills
    SaveOperator(3, 0x02, 0);
    // ClosingChecks() gives access to checks shared by the whole process. They are kept here and
    // set to their defaults, so that a test may replace one of them; TearDown puts the kept ones
    // back.
    hostChecks_ = ClosingChecks();
    ClosingChecks() = BillClosingChecks{};
  }
  void TearDown() override {
    ClosingChecks() = hostChecks_;
    OrderDialogTest::TearDown();
  }
  BillClosingChecks hostChecks_;
  static void SaveOperator(int number, uint16_t documents, uint8_t settleOthers) {
    CKelner operators;
    WaiterRecord r{};
    r.number = static_cast<int16_t>(number);
    r.type = 1;
    std::snprintf(r.name, sizeof r.name, "Kelner %d", number);
    // The rights have no named field here, so they are written at their byte offsets in the
    // record: the document mask at 196 and the settling flag at 190.
    std::memcpy(reinterpret_cast<char*>(&r) + 196, &documents, 2);
    reinterpret_cast<uint8_t*>(&r)[190] = settleOthers;
    ASSERT_EQ(operators.SaveOperator(&r), 0);
  }
  // A bill of the order for operator `acting`, 100.00 on cash.
  void Load(CRachunek& r, int acting) {
    // A failed ASSERT leaves only this helper; the test that called it is marked failed but runs
    // on.
    ASSERT_TRUE(r.SetActingOperator(acting));
    ASSERT_EQ(r.LoadBill(ident_), 0);
    // LoadBill alone does not settle how the total is paid, so the tests start with the whole of
    // it on cash.
    r.payment.data.cash = r.payment.data.total;
  }
  static std::string Failures() { return HostTestDialogFailures(0); }
  int ident_ = 0;
};

// 0x4118 is the card key and 0x4117 the cash key. A typed 30 on card leaves the cash at 100, so
// change is 30. The cash key then takes the cash off, 30 - 100 = -70, and pressed again puts back
// just the missing 70. A comma works as the decimal sign, and text that is no number brings a box
// and changes no amount.
TEST_F(PaymentDialog, ThirtyOnCardThenCashOffAndOn) {
  const struct {
    const char* steps;
    double cash, card, change;
  } cases[] = {
      {"type \"30\"\nclick 0x4118\n", 100, 30, 30},
      {"type \"30\"\nclick 0x4118\nclick 0x4117\n", 0, 30, -70},
      {"type \"30\"\nclick 0x4118\nclick 0x4117\nclick 0x4117\n", 70, 30, 0},
      {"type \"12,5\"\nclick 0x4516\n", 12.5, 0, -87.5},  // a tap on the cash field flips its toggle
      {"type \"-3\"\nclick 0x4117\n", 0, 0, -100},
      {"type \"abc\"\nanswer 0x5001\nclick 0x4118\n", 100, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.steps);
    CRachunek r;
    Load(r, 1);
    EXPECT_DOUBLE_EQ(r.payment.data.total, 100 * kZl);
    ASSERT_EQ(HostTestSetDialogScript((std::string(c.steps) + "click 0x5001\n").c_str()), 0);
    EXPECT_EQ(r.RunBillDialog(), kBillExit);
    EXPECT_EQ(Failures(), "");
    EXPECT_DOUBLE_EQ(+r.payment.data.cash, c.cash * kZl);
    EXPECT_DOUBLE_EQ(+r.payment.data.card, c.card * kZl);
    EXPECT_DOUBLE_EQ(+r.payment.data.change, c.change * kZl);
  }
}

// One burst takes thirteen keys. Of the seventeen in the first case the fourteenth, a 4 with code
// 0034, goes back to the dialog, and the display still ends up with all seventeen in order.
TEST_F(PaymentDialog, ABurstOfKeysTakesThirteenAndGivesTheNextBack) {
  const struct {
    const char* steps;
    const char* typed;  // what the display shows
    const char* back;   // the keys given back to the dialog
    const char* sounds;
  } cases[] = {
      {"burst \"12345678901234567\"\n", "12345678901234567", "0034;", ""},
      {"burst \"1234567890123\"\n", "1234567890123", "", ""},
      // A reader's carriage return ends its code and is dropped.
      {"burst \"4711\\r\"\n", "4711", "", ""},
      // A key the dialog does not take as typed goes back (and is dropped
      // there); a slow reader sounds its two tones.
      {"burst \"12é\"\n", "12", "0082;", ""},
      {"burst \"123\" 100\n", "123", "", "tones:2500/8/5,3000/5/0;"},
      {"burst \" zł\"\n", "ZŁ", "", ""},
  };
  // The text holds at most 254 characters: a burst that would reach 255
  // adds nothing.
  const std::string full(254, '7');
  // 254 characters are already there, so a burst of two would pass the limit. It is dropped whole
  // rather than cut to fit.
  const std::string longSteps = "type \"" + full + "\"\nburst \"12\"\n";
  std::vector<std::array<std::string, 4>> all;
  for (const auto& c : cases) all.push_back({c.steps, c.typed, c.back, c.sounds});
  all.push_back({longSteps, full, "", ""});
  for (const auto& c : all) {
    // The trace is cut to 40 characters because the last case carries 254 digits.
    SCOPED_TRACE(c[0].substr(0, 40));
    CRachunek r;
    Load(r, 1);
    // Takes away the keys and sounds recorded so far, so the checks after the dialog see this
    // case's alone.
    HostTestPostedKeys(1);
    HostTestPlayedSounds(1);
    const std::string script = "tick 1\n" + c[0] + "expect-text 0x4515 \"" + c[1] + "\"\nclick 0x5001\n";
    ASSERT_EQ(HostTestSetDialogScript(script.c_str()), 0);
    EXPECT_EQ(r.RunBillDialog(), kBillExit);
    EXPECT_EQ(HostTestDialogFailures(1), std::string());
    EXPECT_EQ(HostTestPostedKeys(1), c[2]);
    EXPECT_EQ(HostTestPlayedSounds(1), c[3]);
  }
  // The scripts stepped the host's clock with tick; it is let go here so that later tests do not
  // run on it.
  HostTestReleaseClock(0);
}

TEST_F(PaymentDialog, APointsCardPaysWhatItsPointsAreWorth) {
  // 300 points worth 0.10 each: 30.00 of the 100.00 on the voucher, the
  // rest on cash, so nothing is missing; any other card leaves the whole
  // bill unpaid (no contractor names a form).
  const struct {
    int16_t type;
    const char* change;
  } cases[] = {{3, "0.00 zł\\n\\x05Reszta\\x01"}, {1, "100.00 zł\\n\\x05Dopłata\\x01"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    // A raw card record: the type at 2, the number at 4, the points at 965 and the value of one
    // point at 974. memcpy is used because the last two do not lie on the alignment of their
    // types.
    uint8_t card[1285] = {};
    std::memcpy(card + 2, &c.type, sizeof c.type);
    std::strcpy(reinterpret_cast<char*>(card) + 4, "7001");
    const int32_t points = 300;
    const double pointValue = 0.1 * kZl;
    std::memcpy(card + 965, &points, sizeof points);
    std::memcpy(card + 974, &pointValue, sizeof pointValue);
    // SettleOrderBill keeps its bill to itself, so the split is judged from the text the dialog
    // shows. The doubled backslashes leave the escapes for the script to read.
    const std::string script = std::string("expect-text 0x4509 \"") + c.change + "\"\nclick 0x5001\n";
    ASSERT_EQ(HostTestSetDialogScript(script.c_str()), 0);
    EXPECT_EQ(SettleOrderBill(1, 2, 1, 0, ident_, card), kBillExit);
    EXPECT_EQ(Failures(), "");
  }
}

TEST_F(PaymentDialog, TheActingOperatorsRightsOpenTheKeys) {
  // Operator 2 may issue invoices only, whoever the bill's waiter is.
  CRachunek r;
  Load(r, 2);
  // expect-state names a control, a state bit and whether that bit is set. Bit 2 marks a key as
  // closed: the invoice key 0x4200 is open to operator 2, the other three are not.
  ASSERT_EQ(HostTestSetDialogScript("expect-state 0x4200 2 0\nexpect-state 0x4100 2 1\nexpect-state 0x4300 2 1\n"
                                    "expect-state 0x3F00 2 1\nclick 0x5001\n"),
            0);
  EXPECT_EQ(r.RunBillDialog(), kBillExit);
  EXPECT_EQ(Failures(), "");
  EXPECT_TRUE(MaySettleBill(&r.acting, r.bill)) << "the right to settle others' bills";
  WaiterRecord other{};
  other.number = 3;
  EXPECT_FALSE(MaySettleBill(&other, r.bill));
  OrderHeaderRecord noWaiter = r.bill;
  // A bill without a waiter belongs to nobody, so operator 3 may settle it without the right that
  // others' bills need.
  noWaiter.NrOperatora = 0;
  EXPECT_TRUE(MaySettleBill(&other, noWaiter));
  EXPECT_FALSE(MaySettleBill(nullptr, noWaiter)) << "no operator's record settles nothing";
  // Through the entry point: an operator without a record, and another
  // waiter without the right, settle nothing (no dialog runs).
  HostTestSetDialogScript(nullptr);
  // The third argument is the operator's number: 9 has no record and 3 lacks the right. Each
  // refusal returns 0 and shows one box, hence the two counted below.
  EXPECT_EQ(SettleOrderBill(1, 2, 9, 0, ident_, nullptr), 0);
  EXPECT_EQ(SettleOrderBill(1, 2, 3, 0, ident_, nullptr), 0);
  EXPECT_EQ(HostTestBoxCount(0), 2);
}

TEST_F(PaymentDialog, AClosingThatClosesNothingKeepsTheSplitAndTheBillOpen) {
  CRachunek r;
  Load(r, 1);
  ClosingChecks().fiscalPrinterDefined = [] { return false; };
  // The first key brings the printer box. Then 40 goes on card, the cash is taken off and 50 typed
  // in its place, so 0x4200 finds 90 of 100 and brings the second box. Two more presses of the
  // cash key drop the 50 and put on the missing 60, and 0x4200 goes through to the closing.
  ASSERT_EQ(HostTestSetDialogScript("click 0x4100\n"  // no fiscal printer: stays
                                    "type \"40\"\nclick 0x4118\nclick 0x4117\ntype \"50\"\nclick 0x4117\n"
                                    "click 0x4200\n"  // short by 10.00
                                    "click 0x4117\nclick 0x4117\nclick 0x4200\n"  // paid: the closing closes nothing
                                    "click 0x5001\n"),
            0);
  EXPECT_EQ(r.RunBillDialog(), kBillExit);
  EXPECT_EQ(Failures(), "");
  ASSERT_EQ(HostTestBoxCount(0), 2);
  EXPECT_NE(BoxText(0).find("drukarka fiskalna"), std::string::npos) << BoxText(0);
  EXPECT_EQ(BoxText(1), "Zbyt mała wpłata");
  const auto stored = StoredHeaders();
  // Still one stored order: the attempt has written its split but has not removed the bill.
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_DOUBLE_EQ(+stored[0].Karta, 40 * kZl) << "the split is written";
  EXPECT_DOUBLE_EQ(+stored[0].Gotowka, 60 * kZl);
  EXPECT_EQ(stored[0].StatusZam & 0x1000u, 0u) << "payment mark cleared: nothing closed";
}

TEST_F(PaymentDialog, TheTablesBillIsSettledByAnOperatorAllowedToAndItsLockReleased) {
  CKelner operators;
  // SettleTableBill takes the operator's place in the loaded list, counted from 1, and not the
  // number, so the places of operators 1 and 3 are looked up first.
  int waiterIndex = 0, otherIndex = 0;
  for (int i = 1; i <= operators.LoadedCount(); ++i) {
    if (operators.GetOperatorNumber(i) == 1) waiterIndex = i;
    if (operators.GetOperatorNumber(i) == 3) otherIndex = i;
  }
  // Both places must have been found; a missing one would leave 0 and make the product 0.
  ASSERT_GT(waiterIndex * otherIndex, 0);
  HostTestSetDialogScript(nullptr);
  EXPECT_EQ(SettleTableBill(1, 2, otherIndex), 0) << "another waiter without the right";
  EXPECT_EQ(HostTestBoxCount(0), 1);
  EXPECT_EQ(SettleTableBill(1, 9, waiterIndex), 0) << "no order on the table";
  ASSERT_EQ(HostTestSetDialogScript("type \"30\"\nclick 0x4118\nclick 0x5001\n"), 0);
  EXPECT_EQ(SettleTableBill(1, 2, waiterIndex), kBillExit);
  EXPECT_EQ(Failures(), "");
  CRachunki bills;
  ASSERT_EQ(bills.OtworzPlikRachunkow(GASTRO_RACHUNKI), 0);
  // -1 means that no record is locked. A lock left behind would keep the bill from the next one to
  // open it.
  EXPECT_EQ(HostLockedRecordNumber(bills.openData), -1) << "the bill's lock released after the dialog";
}

TEST_F(PaymentDialog, NipAndCashbackKeys) {
  CRachunek r;
  Load(r, 1);
  // Of the six keys pressed before the exit, four bring a box. The right NIP and the typed 20 pass
  // without a word, so the order of the boxes tells which step each one came from.
  ASSERT_EQ(HostTestSetDialogScript("click 0x3E00\n"                          // nothing typed, no NIP
                                    "type \"1234563218\"\nclick 0x3E00\n"     // a right NIP
                                    "type \"1234567890\"\nclick 0x3E00\n"     // wrong check digit: kept, said
                                    "click 0x4400\n"                          // nothing typed, no cashback
                                    "type \"20\"\nclick 0x4400\n"
                                    "click 0x4100\n"                          // cashback without a terminal
                                    "click 0x5001\n"),
            0);
  // With a printer reported as defined, 0x4100 gets past that check and it is the cashback that
  // stops it.
  ClosingChecks().fiscalPrinterDefined = [] { return true; };
  EXPECT_EQ(r.RunBillDialog(), kBillExit);
  EXPECT_EQ(Failures(), "");
  ASSERT_EQ(HostTestBoxCount(0), 4);
  EXPECT_EQ(BoxText(0), "Najpierw wpisz NIP");
  EXPECT_EQ(BoxText(1), "Niewłaściwy format numeru NIP");
  EXPECT_EQ(BoxText(2), "Najpierw wpisz kwotę");
  EXPECT_EQ(BoxText(3), "Cashback jest możliwy tylko z płatnością kartą");
  // The digits weighted 6, 5, 7, 2, 3, 4, 5, 6, 7 add up to 230, and 230 mod 11 is 10, which no
  // check digit can match. For 1234563218 the sum is 118 and 118 mod 11 is 8, its last digit.
  EXPECT_STREQ(r.payment.data.nip, "1234567890");
  EXPECT_STREQ(r.bill.WynosNip, "1234567890");
  EXPECT_DOUBLE_EQ(+r.payment.data.cashback, 20 * kZl);
  // The dashes do not count; the ten digits are the right NIP from the script.
  EXPECT_TRUE(NipDigitsValid("123-456-32-18"));
  EXPECT_FALSE(NipDigitsValid("123456321"));
}

TEST_F(PaymentDialog, ACustomerCardForbidsItsForms) {
  uint8_t card[1285] = {};
  // Seven characters are copied without a terminator; the zeroed array supplies it.
  std::memcpy(card + 4, "KARTA 7", 7);
  card[973] = 1 | 8;  // no cash, no transfer
  CRachunek r;
  Load(r, 1);
  // The bill is given a pointer to the local array, which is declared before r and so outlives it.
  r.customerCard = card;
  ASSERT_EQ(HostTestSetDialogScript("expect-state 0x4117 2 1\nexpect-state 0x4516 2 1\nexpect-state 0x451F 2 1\n"
                                    "expect-state 0x4118 2 0\nclick 0x4118\nclick 0x5001\n"),
            0);
  EXPECT_EQ(r.RunBillDialog(), kBillExit);
  EXPECT_EQ(Failures(), "");
  EXPECT_DOUBLE_EQ(+r.payment.data.cash, 0) << "the cash the bill opened with is gone";
  // The forbidden cash has been dropped to 0, so the card key with nothing typed finds the whole
  // 100.00 missing and takes it.
  EXPECT_DOUBLE_EQ(+r.payment.data.card, 100 * kZl) << "the card takes the rest";
}

TEST_F(PaymentDialog, TheHostNamesTheFormsAndAnOtherFormItLacksIsNotOffered) {
  HostTestSetPaymentFormName(12, "Visa");
  HostTestSetPaymentFormName(6, "");  // other 2 not defined
  HostTestSetCurrencyName("USD");
  CRachunek r;
  Load(r, 1);
  r.payment.data.cash = 90 * kZl;
  r.payment.data.other2 = 10 * kZl;
  // 0x4517 and 0x451A show the names set above. Both controls of the undefined form, 0x411E and
  // 0x451D, are closed, while 0x451C next to them stays open.
  ASSERT_EQ(HostTestSetDialogScript("expect-text 0x4517 \"Visa\"\nexpect-text 0x451A \"USD\"\n"
                                    "expect-text 0x4518 \"Bon\"\nexpect-state 0x411E 2 1\nexpect-state 0x451D 2 1\n"
                                    "expect-state 0x451C 2 0\nclick 0x5001\n"),
            0);
  EXPECT_EQ(r.RunBillDialog(), kBillExit);
  // nullptr brings back the host's own names, which belong to the process and not to this test.
  HostTestSetPaymentFormName(12, nullptr);
  HostTestSetPaymentFormName(6, nullptr);
  HostTestSetCurrencyName(nullptr);
  EXPECT_EQ(Failures(), "");
  EXPECT_DOUBLE_EQ(+r.payment.data.other2, 0) << "the form the host lacks takes nothing";
}

// The prepaid amount moves from cash to the voucher: 30 leaves 70 on cash. With 120 on a bill of
// 100 the voucher takes the full 120 and the cash stops at 0 instead of going to -20. Without a
// prepaid amount the split and the chosen form stay as they were.
TEST_F(PaymentDialog, APrepaidAmountGoesOnTheVoucher) {
  const struct {
    double prepaid, cash, voucher;
  } cases[] = {{0, 100, 0}, {30, 70, 30}, {100, 0, 100}, {120, 0, 120}};
  for (const auto& c : cases) {
    CRachunek r;
    Load(r, 1);
    r.bill.ZaplaconoPunktami = c.prepaid * kZl;
    r.bill.SposobPlatnosci = 1;
    ApplyPrepaidAmount(r);
    EXPECT_DOUBLE_EQ(+r.payment.data.cash, c.cash * kZl) << c.prepaid;
    EXPECT_DOUBLE_EQ(+r.payment.data.voucher, c.voucher * kZl) << c.prepaid;
    EXPECT_EQ(+r.bill.SposobPlatnosci, c.prepaid ? 0 : 1) << "the chosen form is dropped";
  }
}

TEST_F(PaymentDialog, AHotelGuestsBillShowsOnlyHotelAndExit) {
  CRachunek r;
  Load(r, 1);
  // The reservation number alone turns the dialog into the hotel one. Its closing keys are shut by
  // bit 2, and the amount fields are made read-only by 0x800.
  r.bill.IdRezerwacjiHotel = 77;
  ASSERT_EQ(HostTestSetDialogScript("expect-state 0x4100 2 1\nexpect-state 0x4200 2 1\nexpect-state 0x4400 2 1\n"
                                    "expect-state 0x3F00 2 0\nexpect-state 0x4117 0x800 1\n"
                                    "expect-state 0x4516 0x800 1\nclick 0x5001\n"),
            0);
  EXPECT_EQ(r.RunBillDialog(), kBillExit);
  EXPECT_EQ(Failures(), "");
}

TEST_F(PaymentDialog, HotelChargeForAnyProgramKeepsTheRoomNumber) {
  // The type goes into the Hotel setting, pad is what the number pad will return (-1 for cancel),
  // and room is the number the bill should keep. A failed charge leaves the room at 0 although 12
  // was entered.
  const struct {
    int type, pad;
    int16_t room;
    const char* lastBox;
  } cases[] = {
      {1, -1, 0, ""},  // the number pad cancelled: nothing sent, nothing said
      {3, 12, 0, "Błąd dopisania do rezerwacji hotelowej"},  // DM Plaza without its folder
      {9, 12, 0, "Nie ustawiono typu programu hotelowego"},
      {1, 12, 12, "Dopisano do rezerwacji hotelowej."},  // last: it closes the bill
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type * 100 + c.pad);
    HostTestClearBoxes(0);
    // The low word of the result is 0 when the setting has been written.
    ASSERT_EQ(IniFileCall(2, "Gastro", "Hotel", "%d,%s", c.type, "") & 0xFFFF, 0);
    CRachunek r;
    Load(r, 1);
    r.bill.NrPokoju = 0;
    r.bill.IdRezerwacjiHotel = 0;
    HostTestQueueNumberPad(c.pad);
    // A charged bill is closed by its RW and the dialog ends with the key.
    const bool charged = c.room != 0;
    // A successful charge ends the dialog by itself, so a further exit click would have no dialog
    // to go to.
    ASSERT_EQ(HostTestSetDialogScript(charged ? "click 0x3F00\n" : "click 0x3F00\nclick 0x5001\n"), 0);
    EXPECT_EQ(r.RunBillDialog(), charged ? kBillHotel : kBillExit);
    EXPECT_EQ(Failures(), "");
    const int boxes = HostTestBoxCount(0);
    EXPECT_EQ(boxes ? BoxText(boxes - 1) : std::string(), c.lastBox);
    const auto stored = StoredHeaders();
    if (charged) {
      EXPECT_TRUE(stored.empty()) << "closed";
      ClosedBillRecord closed{};
      ASSERT_GE(r.FindClosedBill(ident_, &closed), 0);
      EXPECT_EQ(+closed.RodzajDok, 8) << "RW Hotel";
      EXPECT_DOUBLE_EQ(+closed.Przelew, 100 * kZl) << "the whole bill on the room's transfer";
      // The order is gone from the open ones, so the checks on the stored header below cannot
      // apply.
      continue;
    }
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(+stored[0].NrPokoju, c.room);
    // The split is written before the outcome of the charge is known: it is on the transfer even
    // when the number pad was cancelled.
    EXPECT_DOUBLE_EQ(+stored[0].Przelew, 100 * kZl) << "the whole bill on the room's transfer";
  }
}

TEST_F(PaymentDialog, ThePaymentWindowIsPainted) {
  const std::filesystem::path pictures = std::filesystem::path(MESORA_BIN_DIR) / "pictures";
  std::filesystem::create_directories(pictures);
  HostTestSetPictureFolder(pictures.string().c_str());
  CRachunek r;
  Load(r, 1);
  // The picture is taken with 30.00 on card and the cash switched off, so the window shows an
  // amount still missing.
  ASSERT_EQ(HostTestSetDialogScript("type \"30\"\nclick 0x4118\nclick 0x4117\npng 31838.png\nclick 0x5001\n"), 0);
  EXPECT_EQ(r.RunBillDialog(), kBillExit);
  HostTestSetPictureFolder(nullptr);
  EXPECT_EQ(Failures(), "");
  EXPECT_GT(std::filesystem::file_size(pictures / "31838.png"), 1000u);
}

// The arguments are the line's value, its quantity in thousandths and the price: 90.00 for one
// piece priced at 100.00 is 10 % off. A quantity or price of 0 gives 0 instead of a division by
// zero.
TEST(BillLines, DiscountPercentFromValue) {
  EXPECT_DOUBLE_EQ(DiscountPercentFromValue(90 * kZl, 1000, 100 * kZl), 10);
  EXPECT_DOUBLE_EQ(DiscountPercentFromValue(90 * kZl, 0, 100 * kZl), 0);
  EXPECT_DOUBLE_EQ(DiscountPercentFromValue(90 * kZl, 1000, 0), 0);
}

// Adds a manager, operator 4, to the order and operators of PaymentDialog, for the dialogs that
// show the bill's lines as a list. The payment correction opens its fields to that operator and
// not to a waiter.
class BillLists : public PaymentDialog {
 protected:
  void SetUp() override {
    PaymentDialog::SetUp();
    WaiterRecord manager{};
    CKelner operators;
    manager.number = 4;
    manager.type = kOperatorManager;
    ASSERT_EQ(operators.SaveOperator(&manager), 0);
  }
  static std::string Row(CRachunek& r, int row) {
    // A null row text becomes an empty string, since std::string must not be built from a null
    // pointer.
    const char* t = r.HandleEvent22(row);
    return t ? t : "";
  }
};

TEST_F(BillLists, HandingOutCountsAndWarnsBeyondTheOrder) {
  CRachunek r;
  Load(r, 1);
  EXPECT_EQ(r.RowCount(), 2);
  int list = -1, position = -1;
  EXPECT_TRUE(r.RowToLine(1, &list, &position));
  // Folds both results into one number: list 0 and position 1 give 1.
  EXPECT_EQ(list * 10 + position, 1);
  EXPECT_FALSE(r.RowToLine(2, &list, &position));
  // The literal is cut after each \x01 that a digit follows, because a hex escape swallows the hex
  // digits after it.
  EXPECT_EQ(Row(r, 0), "1\r\x01" "1\r\x01" "0\r\x01Zupa\r\x01" "60.00\r\x01" "0.00\r");
  // On the first row 0x002B hands out 1 and 0x3C00 adds the typed 1.5, making 2.5 against 1
  // ordered, which brings the warning. On the second row one is handed out and taken back once the
  // question is answered with 0x5009, so it ends at 0.
  ASSERT_EQ(HostTestSetDialogScript("choose 0x4001 0\nclick 0x002D\n"  // nothing handed out: nothing asked
                                    "click 0x002B\nclick 0x3C00\ntype \"1.5\"\n"
                                    "choose 0x4001 1\nclick 0x002B\nanswer 0x5009\nclick 0x002D\n"
                                    "click 0x4000\n"),
            0);
  EXPECT_EQ(r.RunIssueDialog(), 0x4000) << "\"Usuń\" ends the dialog for the caller";
  EXPECT_EQ(Failures(), "");
  EXPECT_EQ(CRachunek::HandedOut(r.lists[0][0]), 2500);
  EXPECT_EQ(CRachunek::HandedOut(r.lists[0][1]), 0);
  ASSERT_EQ(HostTestBoxCount(0), 2);
  EXPECT_EQ(BoxText(0), "Przekroczono ilość zamówioną!");
  EXPECT_EQ(BoxText(1), "Czy zmniejszyć ilość wydaną o jeden?");
  r.skipRow = false;
  EXPECT_EQ(Row(r, 0).substr(0, 4), "1\r\x02" "1") << "more than ordered: red";
}

TEST_F(BillLists, OnlyAManagerAtTheStationChangesThePaymentForms) {
  for (int acting : {1, 4}) {
    SCOPED_TRACE(acting);
    HostTestClearBoxes(0);
    CRachunek r;
    Load(r, acting);
    r.issueData.cash = 5 * kZl;
    // The amounts show as money.
    const std::string script = acting == 4 ? "expect-state 0x4103 0x800 1\nclick 0x3F00\nexpect-state 0x4103 0x800 0\n"
                                             "expect-text 0x4103 \"5.00\"\n"
                                             "click 0x410E\nexpect-state 0x3F00 0x800 1\nexpect-text 0x4105 \"100.00\"\n"
                                             "click 0x5001\n"
                                           : "click 0x3F00\nexpect-state 0x4103 0x800 1\nclick 0x5001\n";
    ASSERT_EQ(HostTestSetDialogScript(script.c_str()), 0);
    EXPECT_EQ(r.RunPaymentCorrectionDialog(), kBillExit);
    EXPECT_EQ(Failures(), "");
    if (acting == 4) {
      EXPECT_EQ(HostTestBoxCount(0), 0);
      EXPECT_DOUBLE_EQ(+r.issueData.card, 100 * kZl);
      EXPECT_DOUBLE_EQ(+r.issueData.cash, 0);
    } else {
      ASSERT_EQ(HostTestBoxCount(0), 1);
      EXPECT_NE(BoxText(0).find("Menedżer"), std::string::npos);
    }
  }
}

TEST_F(BillLists, ReturnsTakeAtMostWhatWasSold) {
  CRachunek r;
  Load(r, 1);
  // The list opens with the full sold quantities, so half a soup and the untouched cutlet give
  // 30.00 + 40.00 = 70.00. After 0x3E00 sets them to 0 there is nothing to return and quantities
  // are asked for; one cutlet then gives 40.00, and the confirmed answer ends the dialog.
  ASSERT_EQ(HostTestSetDialogScript("click 0x3C00\ntype \"2\"\n"   // more than the 1 sold: refused
                                    "click 0x3C00\ntype \"0.5\"\n"
                                    "answer 0x5002\nclick 0x3D00\n"   // the amount asked, not confirmed
                                    "click 0x3E00\nclick 0x3D00\n"    // all cleared: quantities asked for
                                    "choose 0x4001 1\nclick 0x3C00\ntype \"1\"\n"
                                    "answer 0x5009\nclick 0x3D00\n"),
            0);
  EXPECT_EQ(r.RunReturnDialog(), 0x3D00);
  // The script reports the refused 2 as a failed step, so here an entry in Failures() is what is
  // expected.
  EXPECT_NE(Failures().find("refuses \"2\""), std::string::npos) << Failures();
  EXPECT_EQ(+r.lists[0][0].Ilosc, 0);
  EXPECT_EQ(+r.lists[0][1].Ilosc, 1000);
  ASSERT_EQ(HostTestBoxCount(0), 3);
  EXPECT_EQ(BoxText(0), "Kwota zwrotu dla klienta: 70.00. Wykonać zwrot?");
  EXPECT_EQ(BoxText(1), "Proszę wprowadzić ilości zwracanych towarów");
  EXPECT_EQ(BoxText(2), "Kwota zwrotu dla klienta: 40.00. Wykonać zwrot?");
}

TEST_F(BillLists, TheListWindowsArePainted) {
  const std::filesystem::path pictures = std::filesystem::path(MESORA_BIN_DIR) / "pictures";
  std::filesystem::create_directories(pictures);
  HostTestSetPictureFolder(pictures.string().c_str());
  CRachunek r;
  // Operator 4 is needed because 0x3F00, clicked before the second picture, opens the fields to a
  // manager.
  Load(r, 4);
  // Each dialog gets a script of its own, set just before it runs and ending in the exit click.
  HostTestSetDialogScript("png 31934.png\nclick 0x5001\n");
  r.RunIssueDialog();
  HostTestSetDialogScript("click 0x3F00\npng 31865.png\nclick 0x5001\n");
  r.RunPaymentCorrectionDialog();
  HostTestSetDialogScript("png 31884.png\nclick 0x5001\n");
  r.RunReturnDialog();
  HostTestSetPictureFolder(nullptr);
  EXPECT_EQ(Failures(), "");
  for (const char* name : {"31934.png", "31865.png", "31884.png"})
    EXPECT_GT(std::filesystem::file_size(pictures / name), 1000u) << name;
}

}  // namespace
