// The payment split's rules: taps on the forms, the term, the summary and
// the checks before a closing key.
#include <gtest/gtest.h>

#include <string>

#include "hostapi/mazovia.h"
#include "module/billing/bill_payment.h"

namespace {

using namespace mesora;

// Checks the payment split on bills built in memory, without a dialog or a register. Amounts are
// held in ten-thousandths of a złoty, so 100 zł is 1000000. The tests either tap forms and the
// term as a user would or set the amounts directly, then look at the amounts, the captions and
// CloseRefusal, which returns null when the bill may be closed.
constexpr double kZl = 10000;

// A bill of 100.00 opened with everything on cash.
BillPayment Bill(double total = 100 * kZl) {
  BillPayment p;
  p.data.total = total;
  p.linesValue = total;
  p.data.cash = total;
  // The amount and the form's bit are separate fields, so both are set to match what a tap on cash
  // would leave.
  p.data.activeForms = FormBit(kPaymentCash);
  p.Summary();
  return p;
}

std::string Change(const BillPayment& p) {
  char text[64];
  ChangeCaption(p.data, text, sizeof text);
  return text;
}

TEST(BillPaymentTaps, CardThenCashOffAndOnAgain) {
  BillPayment p = Bill();
  // Cash stays at 100 beside the card's 30, so 130 is paid and the change is 30. With cash off, 70
  // is missing; tapped on again without an amount, it takes just that 70.
  ASSERT_TRUE(p.TapForm(kPaymentCard, true, "30"));
  EXPECT_DOUBLE_EQ(+p.data.card, 30 * kZl);
  EXPECT_EQ(Change(p), "30.00 zł\n\x05Reszta\x01"_mz);
  ASSERT_TRUE(p.TapForm(kPaymentCash, false, ""));
  EXPECT_DOUBLE_EQ(+p.data.cash, 0);
  EXPECT_TRUE(ChangeIsMissing(p.data));
  // The literal is split because D is a hex digit and would be read as part of \x05.
  EXPECT_EQ(Change(p), "70.00 zł\n\x05" "Dopłata\x01"_mz);
  ASSERT_TRUE(p.TapForm(kPaymentCash, true, ""));
  EXPECT_DOUBLE_EQ(+p.data.cash, 70 * kZl);
  EXPECT_EQ(Change(p), "0.00 zł\n\x05Reszta\x01"_mz);
  EXPECT_EQ(+p.data.activeForms, FormBit(kPaymentCash) | FormBit(kPaymentCard));
  EXPECT_EQ(p.CloseRefusal(true), nullptr);
}

TEST(BillPaymentTaps, TypedAmounts) {
  const struct {
    const char* typed;
    int form;
    bool accepted;
    double amount;
  } cases[] = {
      {"12,5", kPaymentCash, true, 12.5 * kZl},
      {"12.5", kPaymentCard, true, 12.5 * kZl},
      {"-3", kPaymentCash, true, 0},            // negatives end as nothing
      {"-3", kPaymentForeign, true, -3 * kZl},  // but on the foreign currency
      {"0", kPaymentTransfer, true, 100 * kZl},  // zero is nothing typed: the rest
      {"abc", kPaymentCash, false, 100 * kZl},
      {"1e400", kPaymentCash, false, 100 * kZl},
      {"1E5", kPaymentCash, false, 100 * kZl},
      {"12,5,1", kPaymentCash, false, 100 * kZl},
      {"99999999.99", kPaymentCheque, true, 99999999.99 * kZl},
      {"100000000", kPaymentCash, false, 100 * kZl},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    BillPayment p = Bill();
    // A rate other than 1 shows that the foreign amount is kept as typed: -3 gives -3 zł units,
    // not -12.
    p.currencyRate = 4;
    EXPECT_EQ(p.TapForm(c.form, true, c.typed), c.accepted);
    if (c.accepted)
      EXPECT_DOUBLE_EQ(FormAmount(p.data, c.form), c.amount);
    else
      EXPECT_DOUBLE_EQ(+p.data.cash, 100 * kZl) << "a refused text changes nothing";
  }
  const std::string longText(255, '9');
  // Starts at 1 so that the 0 expected below proves that a refused text still writes the amount.
  double amount = 1;
  EXPECT_EQ(ReadTypedAmount(longText.c_str(), &amount), TypedAmount::kInvalid);
  EXPECT_EQ(amount, 0);
}

TEST(BillPaymentTaps, WhatEachFormTakesAsTheRest) {
  BillPayment p = Bill();
  p.data.cash = 20 * kZl;
  p.data.card = 10 * kZl;
  p.data.transfer = 5 * kZl;
  p.data.activeForms = FormBit(kPaymentCash) | FormBit(kPaymentCard) | FormBit(kPaymentTransfer);
  // Cash, card, voucher and cheque leave the transfer out; the other forms
  // take it off.
  EXPECT_DOUBLE_EQ(p.RestFor(kPaymentVoucher), 70 * kZl);
  // 100 less cash 20, card 10 and transfer 5 leaves 65; the voucher above leaves out the 5 and
  // gets 70.
  EXPECT_DOUBLE_EQ(p.RestFor(kPaymentOther1), 65 * kZl);
  // A form's own amount is not taken off: cash loses just the card's 10, not its own 20.
  EXPECT_DOUBLE_EQ(p.RestFor(kPaymentCash), 90 * kZl);
  // The transfer as the rest takes the whole total, and the closing then
  // refuses until the cash goes.
  ASSERT_TRUE(p.TapForm(kPaymentTransfer, true, ""));
  EXPECT_DOUBLE_EQ(+p.data.transfer, 100 * kZl);
  // Sets a term first, so that a missing one can't be the reason for the refusal checked next.
  ASSERT_TRUE(p.TapTerm(""));
  EXPECT_STREQ(p.CloseRefusal(true), "Zbyt duża wartość w polu przelew"_mz);
  ASSERT_TRUE(p.TapForm(kPaymentCash, false, ""));
  ASSERT_TRUE(p.TapForm(kPaymentCard, false, ""));
  EXPECT_EQ(p.CloseRefusal(true), nullptr);
}

TEST(BillPaymentTaps, TheTermOfATransfer) {
  BillPayment p = Bill();
  // The tap is accepted, yet the days stay 0 until a transfer is on.
  ASSERT_TRUE(p.TapTerm("5"));
  EXPECT_EQ(+p.data.termDays, 0) << "no transfer, no term";
  ASSERT_TRUE(p.TapForm(kPaymentCash, false, ""));
  ASSERT_TRUE(p.TapForm(kPaymentTransfer, true, ""));
  EXPECT_STREQ(p.CloseRefusal(true), "Proszę wpisać termin płatności"_mz);
  // The rows share one bill and depend on their order: the first empty text gives 14 days, the
  // refused ones keep the 1 set before them, and the last empty text keeps that 1 too.
  const struct {
    const char* typed;
    bool accepted;
    int days;
    const char* caption;
  } cases[] = {
      {"", true, 14, "termin\n\x05" "14 dni\x01"},
      {"3", true, 3, "termin\n\x05" "3 dni\x01"},
      {"1", true, 1, "termin\n\x05" "1 dzień\x01"_mz},
      {"99999", false, 1, "termin\n\x05" "1 dzień\x01"_mz},
      {"-2", false, 1, "termin\n\x05" "1 dzień\x01"_mz},
      {"x", false, 1, "termin\n\x05" "1 dzień\x01"_mz},
      {"", true, 1, "termin\n\x05" "1 dzień\x01"_mz},  // a term set stays
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(p.TapTerm(c.typed), c.accepted);
    EXPECT_EQ(+p.data.termDays, c.days);
    char caption[64];
    TermCaption(p.data, caption, sizeof caption);
    EXPECT_STREQ(caption, c.caption);
  }
  EXPECT_EQ(p.CloseRefusal(true), nullptr);
}

TEST(BillPaymentChecks, RefusalsBeforeAClosingKey) {
  // Amounts are in złoty and multiplied by kZl below; 100.000011 becomes 1000000.11 against a
  // limit of 1000000, so even a fraction of a unit too much on the card is refused.
  const struct {
    const char* what;
    double cash, card, cashback;
    bool terminal;
    const char* refusal;
  } cases[] = {
      {"paid", 100, 0, 0, false, nullptr},
      {"short", 90, 0, 0, false, "Zbyt mała wpłata"_mz},
      {"card at the lines' value", 0, 100, 0, false, nullptr},
      {"card 0.00001 over", 0, 100.000011, 0, false, "Zbyt duża wartość płatności kartą"_mz},
      {"cashback without a terminal", 0, 100, 20, false, "Cashback jest możliwy tylko z płatnością kartą"_mz},
      {"cashback with a terminal", 0, 100, 20, true, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BillPayment p = Bill();
    p.data.cash = c.cash * kZl;
    p.data.card = c.card * kZl;
    p.data.cashback = c.cashback * kZl;
    p.Summary();
    const char* refusal = p.CloseRefusal(c.terminal);
    if (!c.refusal)
      EXPECT_EQ(refusal, nullptr) << refusal;
    else
      EXPECT_STREQ(refusal, c.refusal);
  }
  // A refund (negative total) skips the checks.
  BillPayment refund = Bill(-20 * kZl);
  refund.data.cash = 0;
  refund.Summary();
  EXPECT_EQ(refund.CloseRefusal(false), nullptr);
  // A hotel charge puts the whole bill on the transfer.
  BillPayment hotel = Bill();
  // The card and the term start non-zero so that the checks below can see ChargeToRoom clear them.
  hotel.data.card = 5 * kZl;
  hotel.data.termDays = 3;
  hotel.ChargeToRoom();
  EXPECT_DOUBLE_EQ(+hotel.data.transfer, 100 * kZl);
  EXPECT_DOUBLE_EQ(+hotel.data.cash + hotel.data.card, 0);
  // Although the transfer carries the whole 100, no form is marked active and no term is left.
  EXPECT_EQ(+hotel.data.activeForms, 0);
  EXPECT_EQ(+hotel.data.termDays, 0);
}

}  // namespace
