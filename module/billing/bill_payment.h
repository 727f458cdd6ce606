#pragma once
// The payment split of a bill as the payment dialog edits it: the dialog's
// data record and the rules of its taps and keys, apart from the screen.
// Money is a double scaled by 10,000.
#include <cstddef>
#include <cstdint>

namespace mesora {

#pragma pack(push, 1)
struct BillPaymentData {
  uint16_t activeForms;  // one bit per payment form (kPaymentForm*)
  double total;          // to pay
  double change;         // paid minus total, whole grosze; negative: missing
  char nip[14];
  double cash;
  double card;
  double voucher;
  double cheque;
  double foreignAmount;  // counted in the second currency
  int16_t termDays;      // a transfer's term
  double transfer;
  double other1;         // the host's payment forms 5, 6, 7
  double other2;
  double other3;
  double cashback;       // cash handed out against the card payment
};
#pragma pack(pop)
static_assert(sizeof(BillPaymentData) == 114);
static_assert(offsetof(BillPaymentData, total) == 2 && offsetof(BillPaymentData, nip) == 18);
static_assert(offsetof(BillPaymentData, cash) == 32 && offsetof(BillPaymentData, foreignAmount) == 64);
static_assert(offsetof(BillPaymentData, termDays) == 72 && offsetof(BillPaymentData, transfer) == 74);
static_assert(offsetof(BillPaymentData, other3) == 98 && offsetof(BillPaymentData, cashback) == 106);

// The payment forms in the dialog's order (bit 1 << form).
enum PaymentForm : int {
  kPaymentCash = 0,
  kPaymentCard,
  kPaymentVoucher,
  kPaymentCheque,
  kPaymentForeign,
  kPaymentTransfer,
  kPaymentOther1,
  kPaymentOther2,
  kPaymentOther3,
  kPaymentForms
};
inline constexpr uint16_t FormBit(int form) { return static_cast<uint16_t>(1u << form); }
// A form's amount (the record is packed: read and written by value).
double FormAmount(const BillPaymentData& d, int form);
void SetFormAmount(BillPaymentData& d, int form, double amount);
// Below 0.00001 in magnitude counts as nothing.
bool IsNoAmount(double value);

// What a typed text holds as an amount: nothing (empty or zero), a number
// (its value x 10,000 into *amount; the first comma is the decimal point),
// or not an amount (letters, beyond 99,999,999.99, not finite).
enum class TypedAmount { kNothing, kNumber, kInvalid };
TypedAmount ReadTypedAmount(const char* typed, double* amount);

// The rules of the payment dialog on one split.
class BillPayment {
 public:
  BillPaymentData data{};
  double linesValue = 0;     // the value of the order's lines
  double currencyRate = 0;   // the second currency's rate (0: none)
  double foreignInBase = 0;  // the foreign amount in the base currency

  // A tap on a form's toggle (toggleOn: the state the tap left it in) with
  // the typed text: a typed number becomes the form's amount (its bit on),
  // nothing typed gives the form the rest of the bill when switched on, and
  // no amount when switched off. Negative amounts (but the foreign one)
  // end as 0. False for a typed text that is not an amount (nothing
  // changes).
  bool TapForm(int form, bool toggleOn, const char* typed);
  // The term button: only with a transfer; a typed number of days, or 14
  // for a zero term with nothing typed. False for a term that is not a
  // number of days (1 to 32767).
  bool TapTerm(const char* typed);
  // Every form whose bit is off loses its amount, every form without an
  // amount its bit; no transfer, no term.
  void DropInactive();
  // Recomputes foreignInBase and change.
  void Summary();
  // Before a closing key: the first reason the split cannot close the bill
  // (a message text), or null. terminalCard: the card payment goes
  // through the terminal (cashback needs it).
  const char* CloseRefusal(bool terminalCard) const;
  // The split charged to a hotel room: all of it on the transfer.
  void ChargeToRoom();

  // The amount a form takes as the rest of the bill.
  double RestFor(int form) const;
};

// The texts the dialog shows: the change caption ("Reszta" or, missing,
// "Dopłata" with the missing amount) and the term button ("" without a
// transfer or term).
bool ChangeIsMissing(const BillPaymentData& d);
void ChangeCaption(const BillPaymentData& d, char* out, size_t size);
void TermCaption(const BillPaymentData& d, char* out, size_t size);

}  // namespace mesora
