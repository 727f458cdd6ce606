// The payment split of a bill.
#include "module/billing/bill_payment.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "hostapi/mazovia.h"
#include "module/inc/trace.h"

namespace mesora {

namespace {

// Keeps the split of a bill's total over its payment forms consistent while the user taps and
// types. TapForm reads the typed text, sets one form's amount, then lets DropInactive align
// amounts with their bits and Summary work out the change. CloseRefusal and the captions only read
// the result, so they need a Summary after the last edit. Forms are reached by index through a
// table of offsets into the packed record.
constexpr double kLargestAmount = 99999999.99;

// One grosz is 100 units, so 12345 becomes 12300 and 12350 becomes 12400.
double Grosze(double value) { return std::round(value / 100.0) * 100.0; }

}  // namespace

namespace {
// Entry order must equal the PaymentForm order. A form added without an entry would get offset 0
// and overwrite activeForms.
constexpr size_t kFormOffsets[kPaymentForms] = {
    offsetof(BillPaymentData, cash),     offsetof(BillPaymentData, card),   offsetof(BillPaymentData, voucher),
    offsetof(BillPaymentData, cheque),   offsetof(BillPaymentData, foreignAmount),
    offsetof(BillPaymentData, transfer), offsetof(BillPaymentData, other1), offsetof(BillPaymentData, other2),
    offsetof(BillPaymentData, other3)};
}  // namespace

double FormAmount(const BillPaymentData& d, int form) {
  MESORA_TRACE(-5411);
  if (form < 0 || form >= kPaymentForms) return 0;
  double v;
  std::memcpy(&v, reinterpret_cast<const char*>(&d) + kFormOffsets[form], sizeof v);
  return v;
}

// Changes the amount alone: the form's bit and the change stay as they were until DropInactive and
// Summary run. An unknown form is ignored.
void SetFormAmount(BillPaymentData& d, int form, double amount) {
  MESORA_TRACE(-5412);
  if (form < 0 || form >= kPaymentForms) return;
  std::memcpy(reinterpret_cast<char*>(&d) + kFormOffsets[form], &amount, sizeof amount);
}

// The tolerance lies far below one grosz (100) and absorbs the residue of floating-point sums.
bool IsNoAmount(double value) {
  MESORA_TRACE(-5413);
  return std::fabs(value) < 0.00001;
}

// Typing "1 234,5" becomes "1234.5" and then 12345000. A plain "0" counts as nothing, so TapForm
// then follows the toggle.
TypedAmount ReadTypedAmount(const char* typed, double* amount) {
  MESORA_TRACE(-5401);
  *amount = 0;
  std::string t;
  bool comma = false;
  for (const char* p = typed ? typed : ""; *p; ++p) {
    if (*p == ' ') continue;
    // Only the first comma turns into a point; a second one stays and fails the character check.
    if (*p == ',' && !comma) {
      comma = true;
      t += '.';
      continue;
    }
    t += *p;
  }
  if (t.empty()) return TypedAmount::kNothing;
  // Shuts out forms that strtod would accept, such as "1e5", "inf" or hexadecimal.
  for (char c : t)
    if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+')) return TypedAmount::kInvalid;
  char* end = nullptr;
  const double v = std::strtod(t.c_str(), &end);
  // A leftover character means that only part of the text was a number, as in "1-2" or "1.2.3"; a
  // lone "-" converts nothing and fails here too.
  if (!end || *end || !std::isfinite(v) || std::fabs(v) > kLargestAmount) return TypedAmount::kInvalid;
  *amount = std::round(v * 10000.0);
  return IsNoAmount(*amount) ? TypedAmount::kNothing : TypedAmount::kNumber;
}

// A form's own amount is not subtracted, so a repeated tap gives the same rest. With a total of
// 1000000 and 400000 on card, cash gets 600000. An overpaid bill gives a negative rest, which
// TapForm turns into 0.
double BillPayment::RestFor(int form) const {
  MESORA_TRACE(-5402);
  const BillPaymentData& d = data;
  switch (form) {
    case kPaymentCash: return d.total - d.cheque - d.voucher - d.card - d.other1 - d.other2 - d.other3;
    case kPaymentCard: return d.total - d.cheque - d.voucher - d.cash - d.other1 - d.other2 - d.other3;
    case kPaymentVoucher: return d.total - d.cheque - d.cash - d.card - d.other1 - d.other2 - d.other3;
    case kPaymentCheque: return d.total - d.cash - d.voucher - d.card - d.other1 - d.other2 - d.other3;
    // Comes from the lines' value, not from the other forms: 1000000 at rate 4.3 gives 232600. The
    // check also prevents a division by zero.
    case kPaymentForeign: return currencyRate > 0 ? Grosze(linesValue / currencyRate) : 0;
    case kPaymentTransfer: return d.total;
    case kPaymentOther1: return d.total - d.cash - d.voucher - d.card - d.cheque - d.transfer - d.other2 - d.other3;
    case kPaymentOther2: return d.total - d.cash - d.voucher - d.card - d.cheque - d.transfer - d.other1 - d.other3;
    default: return d.total - d.cash - d.voucher - d.card - d.cheque - d.transfer - d.other1 - d.other2;
  }
}

bool BillPayment::TapForm(int form, bool toggleOn, const char* typed) {
  MESORA_TRACE(-5403);
  if (form < 0 || form >= kPaymentForms) return false;
  double typedAmount = 0;
  const TypedAmount kind = ReadTypedAmount(typed, &typedAmount);
  // Leaves before the first write, so a bad text changes nothing.
  if (kind == TypedAmount::kInvalid) return false;
  const uint16_t bit = FormBit(form);
  // A typed number wins over the toggle and switches the form on even if the tap left it off.
  if (kind == TypedAmount::kNumber) {
    SetFormAmount(data, form, typedAmount);
    data.activeForms |= bit;
  } else if (toggleOn) {
    SetFormAmount(data, form, RestFor(form));
    data.activeForms |= bit;
  } else {
    SetFormAmount(data, form, 0);
    data.activeForms &= static_cast<uint16_t>(~bit);
  }
  for (int f = 0; f < kPaymentForms; ++f)
    if (f != kPaymentForeign && FormAmount(data, f) < -0.00001) SetFormAmount(data, f, 0);
  // Must come before Summary, which adds up all amounts without looking at the bits.
  DropInactive();
  Summary();
  return true;
}

// Without a transfer the tap succeeds and does nothing. An empty text keeps a term already set,
// and so does a typed 0.
bool BillPayment::TapTerm(const char* typed) {
  MESORA_TRACE(-5404);
  if (IsNoAmount(data.transfer)) return true;
  const std::string t = typed ? typed : "";
  if (t.empty()) {
    if (data.termDays == 0) data.termDays = 14;
    return true;
  }
  char* end = nullptr;
  const long days = std::strtol(t.c_str(), &end, 10);
  // The upper bound is what the 16-bit termDays can hold.
  if (!end || *end || days < 0 || days > 32767) return false;
  if (days != 0) data.termDays = static_cast<int16_t>(days);
  return true;
}

void BillPayment::DropInactive() {
  MESORA_TRACE(-5405);
  for (int f = 0; f < kPaymentForms; ++f) {
    if (!(data.activeForms & FormBit(f)) || IsNoAmount(FormAmount(data, f))) {
      SetFormAmount(data, f, 0);
      data.activeForms &= static_cast<uint16_t>(~FormBit(f));
    }
  }
  // Checked after the loop, which may just have cleared the transfer.
  if (IsNoAmount(data.transfer)) data.termDays = 0;
}

void BillPayment::Summary() {
  MESORA_TRACE(-5406);
  const BillPaymentData& d = data;
  foreignInBase = Grosze(currencyRate * d.foreignAmount);
  // Foreign money counts by its converted value: 250000 at rate 4 covers a total of 1000000 and
  // leaves no change.
  data.change = Grosze(d.voucher + d.cheque + d.cash + d.card + foreignInBase + d.transfer + d.other1 + d.other2 +
                       d.other3 - d.total);
  // Also turns a negative zero from rounding into plain 0, which would otherwise print as "-0.00".
  if (IsNoAmount(data.change)) data.change = 0;
}

// The first failing rule gives the message, so the order decides what the user sees. The tests on
// the change rely on the value Summary stored.
const char* BillPayment::CloseRefusal(bool terminalCard) const {
  MESORA_TRACE(-5407);
  const BillPaymentData& d = data;
  if (d.total < 0) return nullptr;  // a refund
  if (d.change < 0 && !IsNoAmount(d.change)) return "Zbyt mała wpłata"_mz;
  if (!IsNoAmount(d.change) && !IsNoAmount(d.transfer)) return "Zbyt duża wartość w polu przelew"_mz;
  if (d.card - linesValue > 0.00001) return "Zbyt duża wartość płatności kartą"_mz;
  if (!IsNoAmount(d.transfer) && d.termDays <= 0) return "Proszę wpisać termin płatności"_mz;
  if (!IsNoAmount(d.cashback) && !terminalCard) return "Cashback jest możliwy tylko z płatnością kartą"_mz;
  return nullptr;
}

void BillPayment::ChargeToRoom() {
  MESORA_TRACE(-5408);
  const double total = data.total;
  for (int f = 0; f < kPaymentForms; ++f) SetFormAmount(data, f, 0);
  data.transfer = total;
  // The bit stays off although transfer holds the total, so a later DropInactive would wipe the
  // amount.
  data.activeForms = 0;
  data.termDays = 0;
  data.change = 0;
}

bool ChangeIsMissing(const BillPaymentData& d) {
  MESORA_TRACE(-5414);
  return d.change < 0 && !IsNoAmount(d.change);
}

void ChangeCaption(const BillPaymentData& d, char* out, size_t size) {
  MESORA_TRACE(-5409);
  // The missing amount is stored as negative and printed positive: -25000 shows as 2.50. The
  // literal is split after \x05 because the D of the next word would be read as another hex digit.
  if (ChangeIsMissing(d))
    std::snprintf(out, size, "%.2f zł\n\x05" "Dopłata\x01"_mz, -d.change / 10000.0);
  else
    std::snprintf(out, size, "%.2f zł\n\x05Reszta\x01"_mz, d.change / 10000.0);
}

void TermCaption(const BillPaymentData& d, char* out, size_t size) {
  MESORA_TRACE(-5410);
  if (IsNoAmount(d.transfer) || d.termDays == 0) {
    // With a size of zero there is no room even for the terminator, so nothing is written.
    if (size) out[0] = 0;
    return;
  }
  std::snprintf(out, size, d.termDays == 1 ? "termin\n\x05%d dzień\x01"_mz : "termin\n\x05%d dni\x01", d.termDays);
}

}  // namespace mesora
