// The bill and its payment dialog.
#include "module/billing/rachunek.h"

#include "module/hotels/hotel.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/core/log.h"
#include "module/core/messages.h"
#include "module/core/opcje.h"
#include "module/core/register_catalogue.h"
#include "module/inc/host_edge.h"
#include "module/inc/run_dialog.h"
#include "module/inc/table_button_state.h"
#include "module/inc/text_field.h"
#include "module/inc/trace.h"
#include "module/orders/card_discounts.h"
#include "module/orders/id_dok_zamowienia.h"

namespace mesora {

namespace {

// Settles an open bill. SettleTableBill and SettleOrderBill load it, check the acting operator,
// prepare the payment split and run the dialog, whose events arrive in HandleEvent. The split
// lives in payment.data, the record bound to the dialog's controls, so handlers call ReadControls
// before using it and WriteControls after changing it. Typed characters gather in typedText until
// a key uses them as an amount, a term or a NIP. CloseKey copies the split into bill, saves it,
// charges the hotel if asked and issues the documents. Amounts are in ten-thousandths of a zloty.
constexpr int kTemplate = 31838;
constexpr int kShowData = 0x1002;
constexpr uint32_t kRed = 0xC80000FF;
constexpr uint32_t kPaymentEntered = 0x1000;
constexpr int16_t kTermWidth = 9;  // the term button beside the transfer's field (cells)

// The closing keys and the document right of each (rights word at +196).
constexpr struct {
  int key;
  uint16_t right;
} kDocumentKeys[] = {{kBillReceipt, 0x01}, {kBillInvoice, 0x02}, {kBillRw, 0x04}, {kBillWz, 0x08}, {kBillHotel, 0x80}};
// The payment limits of the same word: the form's field is disabled and
// its amount cleared.
constexpr struct {
  int form;
  uint16_t right;
} kPaymentLimits[] = {{kPaymentCash, 0x400},     {kPaymentCard, 0x800},     {kPaymentVoucher, 0x1000},
                      {kPaymentCheque, 0x2000}, {kPaymentTransfer, 0x4000}};
// The data record's own fields, kept out of sight: total, change, NIP,
// term, cashback and the nine amounts (shown on the form buttons).
constexpr int kHiddenFields[] = {0x4520, 0x4521, 0x4522, 0x4523, 0x4524, 0x4530, 0x4531,
                                 0x4532, 0x4533, 0x4534, 0x4535, 0x4536, 0x4537, 0x4538};
const char* const kFormNames[kPaymentForms] = {"Gotówka"_mz, "Karta", "Bon", "Czek", "Euro",
                                               "Przelew", "Inna 1", "Inna 2", "Inna 3"};
// The host's payment form of each of the dialog's forms (0: the second
// currency, named by the host's currency name).
constexpr int kHostForms[kPaymentForms] = {1, 12, 13, 3, 0, 2, 5, 6, 7};

// A form's name on its amount field: the host's (for forms 2, 3, 5-7, 12
// and 13, and the second currency's), else the built-in one.
const char* FormCaptionName(int form) {
  const int host = kHostForms[form];
  const char* name = nullptr;
  if (form == kPaymentForeign)
    name = HostCurrencyName();
  else if (host == 2 || host == 3 || (host >= 5 && host <= 7) || host == 12 || host == 13)
    name = HostPaymentFormName(host);
  return name && *name ? name : kFormNames[form];
}

// Whether the host defines the dialog's form (the other forms 5-7 may be missing).
bool HostDefinesForm(int form) { return kHostForms[form] < 5 || HostPaymentFormIndex(kHostForms[form]) >= 0; }

// Reads a 16-bit word at a byte offset of the record; memcpy works at an odd address too. The
// offset must leave two bytes inside WaiterRecord.
uint16_t RightsWord(const WaiterRecord& w, size_t offset) {
  uint16_t v;
  std::memcpy(&v, reinterpret_cast<const char*>(&w) + offset, sizeof v);
  return v;
}

// Polish letters of the module code page.
bool IsPolishLetter(unsigned char c) {
  static const unsigned char kLetters[] = {0x86, 0x8D, 0x8F, 0x90, 0x91, 0x92, 0x95, 0x98, 0x9C,
                                           0x9E, 0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7};
  return std::memchr(kLetters, c, sizeof kLetters) != nullptr;
}

// What the payment dialog takes as typed: a carriage return, a Polish
// letter of the module code page or a character below 128.
bool IsPaymentEntryChar(int key) {
  return key == '\r' || (key >= 0 && key < 128) || (key >= 0 && key < 0x100 && IsPolishLetter(static_cast<unsigned char>(key)));
}

// The type named in the call decides how many bytes are written, so callers spell it out: two for
// int16_t, eight for double.
template <class T>
void PutAt(OrderHeaderRecord& h, size_t at, T v) {
  std::memcpy(reinterpret_cast<char*>(&h) + at, &v, sizeof v);
}

}  // namespace

namespace {
// Null until SetBillDeliveryForm is called; while it is null, CloseKey does not close a takeaway
// bill.
BillDeliveryForm g_deliveryForm = nullptr;
}  // namespace

// Returns the form set before, so a caller can put it back afterwards.
BillDeliveryForm SetBillDeliveryForm(BillDeliveryForm form) { return std::exchange(g_deliveryForm, form); }

BillClosingChecks& ClosingChecks() {
  // The host's fiscal printers, card terminal and NIP check; tests put
  // their own in their place.
  static BillClosingChecks checks{
      [] { return HostFiscalPrinterDefined(0) != 0 || HostFiscalPrinterDefined(1) != 0; },
      [](double cash, double card, double cheque, double voucher) {
        return HostPaymentTerminalRequired(cash, card, cheque, voucher) != 0;
      },
      [](const char* nip) { return HostIsValidNip(nip) != 0; }};
  return checks;
}

// Checks the ten digits of a NIP by its weighted sum modulo 11. For 111-111-11-11 the sum is 45
// and the remainder 1, equal to the last digit, so it passes. For 123456789 the sum is 230 and the
// remainder 10, so no last digit fits. A null or empty text fails for want of digits.
bool NipDigitsValid(const char* nip) {
  MESORA_TRACE(-5230);
  static const int kWeights[9] = {6, 5, 7, 2, 3, 4, 5, 6, 7};
  int digits[10];
  int n = 0;
  for (const char* p = nip ? nip : ""; *p; ++p) {
    if (*p == '-' || *p == ' ') continue;
    // An eleventh digit is refused before it could be written past the array; letters, such as a
    // country prefix, are refused as well.
    if (!std::isdigit(static_cast<unsigned char>(*p)) || n == 10) return false;
    digits[n++] = *p - '0';
  }
  if (n != 10) return false;
  int sum = 0;
  for (int i = 0; i < 9; ++i) sum += digits[i] * kWeights[i];
  return sum % 11 != 10 && sum % 11 == digits[9];
}

bool MaySettleBill(const WaiterRecord* acting, const OrderHeaderRecord& bill) {
  MESORA_TRACE(-5201);
  if (!acting) return false;
  const uint8_t rights = reinterpret_cast<const uint8_t*>(acting)[190];
  // Three ways to be let through: bit 0x40 in the rights byte, being the bill's own operator, or a
  // bill with no operator (0). An unknown acting operator was refused above, even for a bill
  // without an operator.
  return (rights & 0x40) || acting->number == bill.NrOperatora || bill.NrOperatora == 0;
}

CRachunek::CRachunek() {
  MESORA_TRACE(-5202);
  // The rate is read once per bill object. If it is zero or less, Start clears the foreign amount.
  currencyRate = HostCurrencyRate();
  payment.currencyRate = currencyRate;
}

CRachunek::~CRachunek() { MESORA_TRACE(-5203); }

// An unknown or non-positive number leaves a zeroed record and actingKnown false. MaySettleBill is
// then given null and refuses, and ApplyDocumentRights disables the document keys.
bool CRachunek::SetActingOperator(int operatorNumber) {
  MESORA_TRACE(-5204);
  actingKnown = operatorNumber > 0 && operators.FindOperatorByNumber(&acting, operatorNumber) > 0;
  if (!actingKnown) std::memset(&acting, 0, sizeof acting);
  return actingKnown;
}

int CRachunek::LoadBill(int identDok) {
  MESORA_TRACE(-5205);
  if (identDok < 1 || OtworzPlikRachunkow(GASTRO_RACHUNKI) != 0) return -1;
  const int at = FindBillByIdent(identDok);
  // Copies the record while the file is open. Later changes go to this copy and reach the register
  // only through WriteBillHeader.
  if (at >= 0) bill = *Current();
  // Closed before the result is tested, so the file is not left open when the bill is not found.
  ZamknijPlikRachunkow();
  if (at < 0) return -1;
  orderNumber = bill.NrZamowienia;
  waiterNumber = bill.NrOperatora;
  // A bill without a known waiter gets an empty waiter record instead of the one from an earlier
  // load.
  if (waiterNumber <= 0 || operators.FindOperatorByNumber(&billWaiter, waiterNumber) <= 0)
    std::memset(&billWaiter, 0, sizeof billWaiter);
  OtworzPlikZamowienia(identDok);
  WczytajZamowienie();
  ZamknijPlikZamowienia();
  // The amount due is summed from the lines just read and not taken from the header.
  payment.linesValue = LinesValue();
  payment.data.total = payment.linesValue;
  PutText(payment.data.nip, bill.WynosNip);
  return 0;
}

double CRachunek::LinesValue() const {
  MESORA_TRACE(-5206);
  double sum = 0;
  for (int list = 0; list < 3; ++list)
    for (int i = 0; i < counts[list]; ++i) sum += lists[list][i].WartoscBrutto;
  return sum;
}

double CRachunek::LinesDiscount() const {
  MESORA_TRACE(-5207);
  double sum = 0;
  for (int list = 0; list < 3; ++list)
    for (int i = 0; i < counts[list]; ++i) sum += lists[list][i].WartoscBezRabatu - lists[list][i].WartoscBrutto;
  return sum;
}

int CRachunek::RunBillDialog() {
  MESORA_TRACE(-5208);
  PutText(payment.data.nip, bill.WynosNip);
  const int key = RunDialogWithSlots(this, kTemplate, &payment.data, 1);
  // The NIP is copied back whichever key ended the dialog, so it stays in the bill in memory even
  // when nothing was closed.
  PutText(bill.WynosNip, payment.data.nip);
  return key;
}

// Overwrites the whole of payment.data with what the controls hold. Changes made in the record but
// not yet shown through WriteControls are lost here.
void CRachunek::ReadControls() {
  MESORA_TRACE(-5209);
  HostUpdateDialogData(&payment.data, dialogs::kControlsToData);
}

void CRachunek::WriteControls() {
  MESORA_TRACE(-5210);
  HostUpdateDialogData(&payment.data, dialogs::kDataToControls);
}

void CRachunek::ShowTyped() {
  MESORA_TRACE(-5211);
  HostSetControlText(kBillTyped, typedText);
}

void CRachunek::PaymentSummaryTexts() {
  MESORA_TRACE(-5212);
  // Refreshes the derived amounts first, since the total, the change and its colour below are read
  // from them.
  payment.Summary();
  char text[128];
  std::snprintf(text, sizeof text, "%.2f zł\n\x05Razem\x01"_mz, payment.data.total / 10000.0);
  HostSetControlText(kBillTotal, text);
  ChangeCaption(payment.data, text, sizeof text);
  HostSetControlText(kBillChange, text);
  HostSetControlColor(kBillChange, ChangeIsMissing(payment.data) ? kRed : 0xFFFFFFFFu);
  for (int f = 0; f < kPaymentForms; ++f) {
    const double amount = FormAmount(payment.data, f);
    // A form the host does not define gets an empty caption; a defined one without an amount shows
    // only its name.
    const char* name = HostDefinesForm(f) ? FormCaptionName(f) : "";
    if (IsNoAmount(amount))
      std::snprintf(text, sizeof text, "%s", name);
    else if (f == kPaymentForeign)
      std::snprintf(text, sizeof text, "\x05%.2f\x01\n%s", amount / 10000.0, name);
    else
      std::snprintf(text, sizeof text, "\x05%.2f zł\x01\n%s"_mz, amount / 10000.0, name);
    HostSetControlText(kBillFieldFirst + f, text);
  }
  // The term belongs to a transfer: without one the button stays empty,
  // and the transfer's field takes its room (the width of the other forms).
  TermCaption(payment.data, text, sizeof text);
  const bool transfer = !IsNoAmount(payment.data.transfer);
  // A transfer without a term shows "termin" as a prompt; without a transfer the text is used as
  // it is.
  HostSetControlText(kBillTerm, text[0] || !transfer ? text : "termin");
  const int field = kBillFieldFirst + kPaymentTransfer;
  HostPlacement place{};
  // The zero mask changes nothing, so the call serves to read the field's flags. A hidden field is
  // left alone: Start hides it and the term button on a hotel bill, and resizing here would bring
  // the button back.
  if (!(HostSetControlFlag(field, 0, 0) & dialogs::kHidden) && HostGetControlPlacement(field, &place) == 0) {
    HostPlacement beside{};
    HostGetControlPlacement(kBillFieldFirst + kPaymentCash, &beside);
    // With a transfer the field gives up nine cells for the term button and one for the gap: 20
    // cells become 10. The cash field serves as the measure because its width is not changed here.
    place.width = transfer ? static_cast<int16_t>(beside.width - kTermWidth - 1) : beside.width;
    HostSetControlPlacement(field, &place);
    HostSetControlFlag(kBillTerm, dialogs::kHidden, transfer ? 0 : 1);
  }
  if (payment.data.nip[0])
    std::snprintf(text, sizeof text, "NIP\n\x05%s\x01", payment.data.nip);
  else
    std::snprintf(text, sizeof text, "NIP");
  HostSetControlText(kBillNip, text);
  if (IsNoAmount(payment.data.cashback))
    std::snprintf(text, sizeof text, "\x01" "c\x01" "Cashback");
  else
    std::snprintf(text, sizeof text, "\x01" "c\x01%.2f", payment.data.cashback / 10000.0);
  HostSetControlText(kBillCashback, text);
}

void CRachunek::ApplyDocumentRights() {
  MESORA_TRACE(-5213);
  // The operator at the station decides, not the bill's waiter; without
  // an operator's record no document key is open.
  const uint16_t rights = actingKnown ? RightsWord(acting, 196) : 0;
  // A set bit opens the key. The payment limits in the same word work the other way round, where a
  // set bit forbids the form.
  for (const auto& k : kDocumentKeys) HostSetControlFlag(k.key, dialogs::kDisabled, (rights & k.right) ? 0 : 1);
}

void CRachunek::ApplyPaymentRestrictions() {
  MESORA_TRACE(-5226);
  // A customer card may forbid forms (its flag byte at +973): the form's
  // amount goes, and its toggle and amount with it.
  if (customerCard && customerCard[4] != 0) {
    static const struct {
      uint8_t bit;
      int form;
    } kForbidden[] = {{1, kPaymentCash}, {2, kPaymentCard}, {4, kPaymentVoucher}, {8, kPaymentTransfer}};
    for (const auto& f : kForbidden) {
      if (!(customerCard[973] & f.bit)) continue;
      // Amount and active bit are cleared together; a cleared amount with its bit still set would
      // leave the form switched on.
      SetFormAmount(payment.data, f.form, 0);
      payment.data.activeForms &= static_cast<uint16_t>(~FormBit(f.form));
      HostSetControlFlag(kBillToggleFirst + f.form, dialogs::kDisabled, 1);
      HostSetControlFlag(kBillFieldFirst + f.form, dialogs::kDisabled, 1);
      if (f.form == kPaymentTransfer) HostSetControlFlag(kBillTerm, dialogs::kDisabled, 1);
    }
  }
  // The other forms the host does not define are not offered.
  for (int f : {kPaymentOther1, kPaymentOther2, kPaymentOther3}) {
    if (HostDefinesForm(f)) continue;
    SetFormAmount(payment.data, f, 0);
    payment.data.activeForms &= static_cast<uint16_t>(~FormBit(f));
    HostSetControlFlag(kBillToggleFirst + f, dialogs::kDisabled, 1);
    HostSetControlFlag(kBillFieldFirst + f, dialogs::kDisabled, 1);
  }
  // Runs after both loops, when the bits of all forbidden forms are already cleared.
  payment.DropInactive();
}

void CRachunek::ApplyWaiterPaymentLimits() {
  MESORA_TRACE(-5214);
  // Without an operator's record no payment limit is applied here; ApplyDocumentRights has by then
  // disabled the document keys.
  if (!actingKnown) return;
  const uint16_t rights = RightsWord(acting, 196);
  for (const auto& l : kPaymentLimits) {
    // A set bit forbids the form. The foreign currency and the three other forms have no bit in
    // kPaymentLimits and so are not limited here.
    if (!(rights & l.right)) continue;
    HostSetControlFlag(kBillFieldFirst + l.form, dialogs::kDisabled, 1);
    SetFormAmount(payment.data, l.form, 0);
    payment.data.activeForms &= static_cast<uint16_t>(~FormBit(l.form));
    if (l.form == kPaymentTransfer) HostSetControlFlag(kBillTerm, dialogs::kDisabled, 1);
  }
}

int CRachunek::Start() {
  MESORA_TRACE(-5215);
  for (int id : kHiddenFields) HostSetControlFlag(id, dialogs::kHidden, 1);
  ReadControls();
  // With the payment declaration required the waiter types what was paid
  // in cash: nothing is offered.
  if (COpcjeOgolne().Data().global.restaurantOptions & kPaymentDeclarationRequired) payment.data.cash = 0;
  // Without a positive rate a foreign amount could not be converted.
  if (currencyRate <= 0) payment.data.foreignAmount = 0;
  // The toggles are rebuilt from the amounts, so each form with money on it starts switched on. A
  // bill that already names a way of payment starts with none switched on.
  payment.data.activeForms = 0;
  if (bill.SposobPlatnosci == 0)
    for (int f = 0; f < kPaymentForms; ++f)
      if (!IsNoAmount(FormAmount(payment.data, f))) payment.data.activeForms |= FormBit(f);
  ApplyPaymentRestrictions();
  ApplyDocumentRights();
  if (bill.IdRezerwacjiHotel != 0) {
    // Charged to the room or left: only "Hotel" and "Wyjście".
    for (int key : {kBillWz, kBillReceipt, kBillInvoice, kBillRw, kBillCashback})
      HostSetControlFlag(key, dialogs::kDisabled, 1);
    for (int f = 0; f < kPaymentForms; ++f) {
      HostSetControlFlag(kBillToggleFirst + f, dialogs::kHidden, 1);
      HostSetControlFlag(kBillFieldFirst + f, dialogs::kHidden, 1);
    }
    HostSetControlFlag(kBillTerm, dialogs::kHidden, 1);
  }
  if (bill.StatusZam & kOrderTakeaway) {
    const double prepaid = bill.ZaplaconoPunktami;
    // Clears the split of a takeaway bill, except that a voucher amount stays when the bill has a
    // prepaid amount, since ApplyPrepaidAmount put it there.
    for (int f = 0; f < kPaymentForms; ++f)
      if (f != kPaymentVoucher || IsNoAmount(prepaid)) SetFormAmount(payment.data, f, 0);
    static const struct {
      int hostForm, form;
    } kChosen[] = {{1, kPaymentCash},      {12, kPaymentCard},  {13, kPaymentVoucher}, {3, kPaymentCheque},
                   {2, kPaymentTransfer},  {5, kPaymentOther1}, {6, kPaymentOther2},  {7, kPaymentOther3}};
    // Stays -1 when the bill names no form from the table, and then no field is disabled.
    // Otherwise the chosen one alone remains open: host form 12 leaves only the card.
    int chosen = -1;
    for (const auto& c : kChosen)
      if (c.hostForm == bill.SposobPlatnosci) chosen = c.form;
    for (int f = 0; f < kPaymentForms; ++f) {
      HostSetControlFlag(kBillToggleFirst + f, dialogs::kHidden, 1);
      HostSetControlFlag(kBillFieldFirst + f, dialogs::kDisabled, chosen >= 0 && f != chosen);
    }
  }
  WriteControls();
  // Must follow the takeaway block, which sets the disabled flag of every amount field anew and
  // would undo the operator's limits.
  ApplyWaiterPaymentLimits();
  PaymentSummaryTexts();
  ShowTyped();
  // Written a second time, because the limits may have cleared amounts after the first write.
  WriteControls();
  return kShowData;
}

int CRachunek::Typed(int character) {
  MESORA_TRACE(-5216);
  const int c = static_cast<unsigned char>(character);
  if (c == 8) {
    // Backspace on an empty text does nothing.
    if (const size_t n = std::strlen(typedText)) typedText[n - 1] = 0;
  } else {
    // A refused key answers kDefault, which leaves it to the dialog.
    if (!IsPaymentEntryChar(c)) return dialogs::kDefault;
    AppendTypedText(c);
  }
  ShowTyped();
  return kBillTyped;
}

void CRachunek::AppendTypedText(int first) {
  MESORA_TRACE(-5231);
  // A reader or a quick hand leaves further keys waiting: they come with
  // the first, at most 13 characters; the key that ends the burst goes back
  // to the dialog (a carriage return, the reader's end, is dropped).
  constexpr size_t kBurst = 13;
  constexpr int64_t kSlowMs = 200;
  static const int32_t kSlowTones[] = {2500, 8, 5, 3000, 5, 0, 0};
  // Length before the burst. It tells whether a leading space may be dropped and whether the new
  // characters fit.
  const size_t had = std::strlen(typedText);
  std::string burst;
  const int64_t started = HostTickCount();
  // Starts with the key already received, then drains the waiting ones until none is left (-1).
  for (int key = first;; key = HostNextKey()) {
    if (key == -1 || key == '\r') break;
    // After 13 characters the next key is put back rather than lost, and arrives later as a new
    // typed key.
    if (!IsPaymentEntryChar(key) || burst.size() == kBurst) {
      HostPostKey(key);
      break;
    }
    // Drops spaces only at the very start of the text; a space after other characters is kept.
    if (!(key == ' ' && had == 0 && burst.empty())) burst += static_cast<char>(key);
  }
  if (HostTickCount() - started >= kSlowMs) HostPlayTones(kSlowTones);
  // A burst that does not fit is dropped whole, so a scanned code is never kept in part.
  if (had + burst.size() >= sizeof typedText - 1) return;
  std::memcpy(typedText + had, burst.data(), burst.size());
  typedText[had + burst.size()] = 0;
  HostUpperCase(typedText);
}

int CRachunek::FormTap(int form) {
  MESORA_TRACE(-5217);
  // Kept so that the amounts can be put back when TapForm refuses the typed text.
  const BillPaymentData before = payment.data;
  ReadControls();
  // The typed text's first comma is the decimal point.
  const bool on = payment.data.activeForms & FormBit(form);
  // Only the tapped form's toggle is taken from the controls; the others return to their state
  // before the tap.
  payment.data.activeForms = before.activeForms;
  if (on)
    payment.data.activeForms |= FormBit(form);
  else
    payment.data.activeForms &= static_cast<uint16_t>(~FormBit(form));
  const bool accepted = payment.TapForm(form, on, typedText);
  if (accepted) {
    // Applied after each accepted tap, so a form the card forbids, or one of the other forms the
    // host lacks, cannot regain an amount.
    ApplyPaymentRestrictions();
    payment.Summary();
  }
  if (!accepted) {
    payment.data = before;
    WriteControls();
    ShowMessageBoxF("Uwaga", "Nieprawidłowa kwota: %s"_mz, 0x2001, typedText);
  }
  // Cleared after the message, which still shows the text, and in both cases, so the next amount
  // starts empty.
  typedText[0] = 0;
  ShowTyped();
  WriteControls();
  PaymentSummaryTexts();
  return kBillTyped;
}

int CRachunek::NipKey() {
  MESORA_TRACE(-5218);
  // The key works two ways: with typed text it stores a new NIP, without it it removes the stored
  // one. With neither it asks for a number first.
  if (!typedText[0]) {
    if (!payment.data.nip[0]) {
      ShowMessageBox("Uwaga", "Najpierw wpisz NIP", 0x2001);
      return dialogs::kHandled;
    }
    payment.data.nip[0] = 0;
  } else {
    PutText(payment.data.nip, typedText);
  }
  typedText[0] = 0;
  ShowTyped();
  const auto valid = ClosingChecks().validNip ? ClosingChecks().validNip : &NipDigitsValid;
  // A badly formed NIP brings only a warning; it stays in the data and is shown on the button.
  if (payment.data.nip[0] && !valid(payment.data.nip))
    ShowMessageBox("Uwaga", "Niewłaściwy format numeru NIP"_mz, 0x2001);
  WriteControls();
  PaymentSummaryTexts();
  return dialogs::kHandled;
}

int CRachunek::CashbackKey() {
  MESORA_TRACE(-5219);
  // Without typed text the key removes an existing cashback; with text it sets the amount.
  if (!typedText[0]) {
    if (IsNoAmount(payment.data.cashback)) {
      ShowMessageBox("Uwaga", "Najpierw wpisz kwotę"_mz, 0x2001);
      return dialogs::kHandled;
    }
    payment.data.cashback = 0;
  } else {
    double amount = 0;
    // Refused text is left in place, unlike in FormTap, so the operator can correct it.
    if (ReadTypedAmount(typedText, &amount) == TypedAmount::kInvalid || amount < 0) {
      ShowMessageBoxF("Uwaga", "Nieprawidłowa kwota: %s"_mz, 0x2001, typedText);
      return dialogs::kHandled;
    }
    payment.data.cashback = amount;
  }
  typedText[0] = 0;
  ShowTyped();
  WriteControls();
  PaymentSummaryTexts();
  return dialogs::kHandled;
}

// Replaces the current register record with the edited copy and saves it, so Current() must still
// refer to this bill's record. CloseKey takes a non-zero answer as a failed save.
int CRachunek::WriteBillHeader() {
  MESORA_TRACE(-5220);
  *Current() = bill;
  return ZapiszNaglowekZamowieniaWOtwartych(0, 1);
}

// kHandled keeps the dialog open, with the bill still unsettled; kDefault lets it end. The steps
// run from checks to saving, then the hotel charge and the documents, so a refusal in the checks
// leaves the register untouched.
int CRachunek::CloseKey(int key) {
  MESORA_TRACE(-5221);
  // A receipt needs a fiscal printer; a check that is not set counts as no printer.
  if (key == kBillReceipt && !(ClosingChecks().fiscalPrinterDefined && ClosingChecks().fiscalPrinterDefined())) {
    ShowMessageBox("Uwaga",
                   "Błąd. Nie jest skonfigurowana drukarka fiskalna. Zdefiniuj drukarkę fiskalną."_mz, 0x2001);
    return dialogs::kHandled;
  }
  if (CheckAddOnsBeforeApprove(1) == 0) return dialogs::kHandled;
  ReadControls();
  payment.Summary();
  // A room charge replaces the split and skips CloseRefusal. The other keys must pass it, and null
  // from it means the payment may be closed.
  if (key == kBillHotel) {
    payment.ChargeToRoom();
  } else {
    const BillPaymentData& d = payment.data;
    const bool terminal =
        ClosingChecks().terminalCard && ClosingChecks().terminalCard(d.cash, d.card, d.cheque, d.voucher);
    if (const char* refusal = payment.CloseRefusal(terminal)) {
      ShowMessageBox("Uwaga", refusal, 0x2001);
      return dialogs::kHandled;
    }
  }
  const BillPaymentData& d = payment.data;
  bill.Gotowka = d.cash;
  bill.Reszta = d.change;
  bill.Karta = d.card;
  bill.Czek = d.cheque;
  bill.Bon = d.voucher;
  bill.Euro = d.foreignAmount;
  bill.Przelew = d.transfer;
  // Byte offsets in the bill record: two bytes for the term at 448, then three eight-byte amounts
  // side by side at 550, 558 and 566. They depend on the record's layout and must move with it.
  PutAt<int16_t>(bill, 448, d.termDays);
  PutAt<double>(bill, 550, d.other1);
  PutAt<double>(bill, 558, d.other2);
  PutAt<double>(bill, 566, d.other3);
  PutText(bill.WynosNip, d.nip);
  // A delivery bill confirms its delivery data first; cancelled, it stays.
  if ((bill.StatusZam & kOrderTakeaway) &&
      !(g_deliveryForm && g_deliveryForm(&bill, actingKnown ? &acting : &billWaiter) == 1))
    return dialogs::kHandled;
  // Set before saving, so that the stored header carries it.
  bill.StatusZam |= kPaymentEntered;
  // The lines are saved first and the header only when that worked; if either fails the flag is
  // taken back in memory and the dialog stays open.
  if (ZapiszZawartoscSrodkaZamowienia(nullptr, nullptr, nullptr, nullptr) != 0 || WriteBillHeader() != 0) {
    bill.StatusZam &= ~kPaymentEntered;
    return dialogs::kHandled;
  }
  if (key == kBillHotel) {
    // Charged to the room first; the closing then goes on as with 0x4400.
    CHotelDialog hotel;
    // A bill without a reservation lets the operator pick one. A bill that has one shows room,
    // limit and guest, and only the answer 0x5009 goes on.
    if (bill.IdRezerwacjiHotel == 0) {
      if (hotel.ChooseReservation(&bill) != 0) return dialogs::kHandled;
    } else {
      HotelReservationRecord stay;
      if (hotel.GetBillReservation(&stay, &bill, 1) != 0) return dialogs::kHandled;
      char limit[64] = "";
      if (!IsNoAmount(stay.amountLimit)) std::snprintf(limit, sizeof limit, "Limit: %.2f ", stay.amountLimit / 10000.0);
      if (ShowMessageBoxF("uwaga", "Pokój: %d\n%s%s\nCzy zamknąć kredytem hotelowym?"_mz, 0x2009,
                          static_cast<int>(stay.room), limit, stay.guest) != 0x5009)
        return dialogs::kHandled;
    }
    // Passes both the charging call and the query for earlier charges, tied to the bill's number.
    // Any answer but kHotelCharged stops before documents are issued.
    const int charged = ChargeHotelOnce(
        bill.IdentDok, [&] { return hotel.SendBillToHotel(&bill, lists, counts, 1); },
        [&] { return hotel.ChargedBefore(bill.IdentDok); });
    if (charged != kHotelCharged) return dialogs::kHandled;
    // Saved again because the hotel calls were given the bill itself and may have changed it.
    WriteBillHeader();
    PrintHotelSlip();
    ShowMessageBox("Uwaga", "Dopisano do rezerwacji hotelowej.", 0x2001);
    // The key is replaced so that IssueFinalDocuments receives the cashback code; the branch above
    // is the last place that sees kBillHotel.
    key = kBillCashback;
  }
  HostShowScreenKeyboard(0);
  if (IssueFinalDocuments(key, bill.IdentDok, 0) == 1) {
    // Nothing closed: the bill stays open with its split.
    bill.StatusZam &= ~kPaymentEntered;
    WriteBillHeader();
    HostShowScreenKeyboard(1);
    return dialogs::kHandled;
  }
  return dialogs::kDefault;
}

int CRachunek::HandleEvent(short controlId, short eventCode) {
  MESORA_TRACE(-5223);
  // Dialogs 1 and 2 share one handler and 3 has its own; any other value means the payment dialog.
  if (activeDialog == 1 || activeDialog == 2) return HandleEvent3(controlId, eventCode);
  if (activeDialog == 3) return HandleEvent4(controlId, eventCode);
  return GuardedDialogEvent(controlId, eventCode, [&]() -> int {
    switch (eventCode) {
      case dialogs::kStart:
        return Start();
      case dialogs::kTypedKey:
        // For a typed key the control number carries the character.
        return Typed(controlId);
      case dialogs::kChange:
        ReadControls();
        PaymentSummaryTexts();
        WriteControls();
        return kShowData;
      case dialogs::kCommand:
        break;
      default:
        return dialogs::kDefault;
    }
    // Made unsigned, as an id from 0x8000 up would be negative in a short and miss the ranges
    // below.
    const int id = static_cast<unsigned short>(controlId);
    if (id >= kBillFieldFirst && id < kBillFieldFirst + kPaymentForms) {
      // A tap on an amount field flips its form's toggle.
      const int form = id - kBillFieldFirst;
      ReadControls();
      payment.data.activeForms ^= FormBit(form);
      // The flipped toggle must reach the controls first, because FormTap reads it back from them.
      WriteControls();
      return FormTap(form);
    }
    if (id >= kBillToggleFirst && id < kBillToggleFirst + kPaymentForms) return FormTap(id - kBillToggleFirst);
    switch (id) {
      case kBillClear:
        typedText[0] = 0;
        ShowTyped();
        return dialogs::kHandled;
      case kBillTerm: {
        ReadControls();
        // A refused term is named in the message before the typed text is cleared.
        if (!payment.TapTerm(typedText))
          ShowMessageBoxF("Uwaga", "Nieprawidłowy termin płatności: %s"_mz, 0x2001, typedText);
        typedText[0] = 0;
        ShowTyped();
        WriteControls();
        PaymentSummaryTexts();
        return kBillTyped;
      }
      case kBillNip: return NipKey();
      case kBillCashback: return CashbackKey();
      case kBillReceipt:
      case kBillInvoice:
      case kBillWz:
      case kBillRw:
      case kBillHotel:
        return CloseKey(id);
      case kBillTotal:
      case kBillChange:
      case kBillTyped:
      case 0x1B:
        // The display texts and Escape (0x1B) are answered as handled, so none of them ends the
        // dialog.
        return dialogs::kHandled;
      default:
        return dialogs::kDefault;
    }
  });
}

// The split as the bill object keeps its eight amounts (the record is
// packed: its fields are copied, never pointed at).
static BillPaymentAmounts SplitOf(const BillPaymentData& d) {
  BillPaymentAmounts split;
  const double amounts[8] = {d.cash, d.card, d.voucher, d.cheque, d.foreignAmount, d.transfer, d.other1, d.other2};
  for (int i = 0; i < 8; ++i) split.pay[i] = amounts[i];
  split.total = d.total;
  return split;
}

// Writes back the eight amounts only; other3 and the total in the record keep their values.
static void PutSplit(const BillPaymentAmounts& split, BillPaymentData& d) {
  d.cash = split.pay[0];
  d.card = split.pay[1];
  d.voucher = split.pay[2];
  d.cheque = split.pay[3];
  d.foreignAmount = split.pay[4];
  d.transfer = split.pay[5];
  d.other1 = split.pay[6];
  d.other2 = split.pay[7];
}

void ApplyPrepaidAmount(CRachunek& r) {
  MESORA_TRACE(-5227);
  const double prepaid = r.bill.ZaplaconoPunktami;
  // Without a prepaid amount the split stays exactly as it was.
  if (IsNoAmount(prepaid)) return;
  // The prepaid amount goes on the voucher, taken from the other forms
  // first.
  BillPaymentAmounts split = SplitOf(r.payment.data);
  BillPaymentsSetAmount(split, prepaid, &r.bill);
  PutSplit(split, r.payment.data);
}

namespace {

// The kinds of card whose record the bill keeps: their forbidden payment
// forms and their number on the documents apply.
bool CardKindApplies(int kind) { return (kind >= 1 && kind <= 4) || kind == 11 || (kind >= 21 && kind <= 39); }

// Byte offsets in the host's card record. The kind takes two bytes at 963, so the points begin
// right after it at 965; all are read with memcpy because such addresses are not aligned.
constexpr int kCardKindAt = 963;
constexpr int kCardTypeAt = 2;
constexpr int kPointsCardType = 3;
constexpr int kCardPointsAt = 965;
constexpr int kCardPointValueAt = 974;

// The card the bill names, looked up in the host's cards: false (after its
// message) when it is unknown, past its last day or blocked, and the bill
// is then not settled.
bool LookUpBillCard(CRachunek& r) {
  // One byte longer than the field, so that a number filling the field completely still ends with
  // a zero.
  char number[sizeof r.bill.KartaRabatowa + 1] = {};
  std::memcpy(number, r.bill.KartaRabatowa, sizeof r.bill.KartaRabatowa);
  if (number[0] == 0) return true;
  uint8_t card[sizeof r.foundCard] = {};
  const int kind = HostFindCustomerCard(number, card);
  const char* refused = kind == 0    ? "Nie odnaleziono karty klienta nr %s.\nRachunku nie rozliczono."_mz
                        : kind == -1 ? "Karta klienta nr %s straciła ważność.\nRachunku nie rozliczono."_mz
                        : kind < 0   ? "Karta klienta nr %s jest zablokowana.\nRachunku nie rozliczono."_mz
                                     : nullptr;
  if (refused) {
    ShowMessageBoxF("Uwaga", refused, 0x3C008, number);
    return false;
  }
  // A valid card of another kind, 5 or 12 for instance, does not stop the bill, but its record is
  // not kept and sets no limits.
  if (!CardKindApplies(kind)) return true;
  const int16_t kindField = static_cast<int16_t>(kind);
  // The kind found by the search is written into the record, so that the kept copy carries it.
  std::memcpy(card + kCardKindAt, &kindField, sizeof kindField);
  std::memcpy(r.foundCard, card, sizeof card);
  // Points into the bill object itself, so the pointer is good only as long as that object lives.
  r.customerCard = r.foundCard;
  return true;
}

// A points card's bill: the split as the card's points pay for its lines.
void ApplyPointsCard(CRachunek& r) {
  // Does nothing without a card or with one whose type is not 3. SettleTableBill does not call it,
  // so the points split is made only in SettleOrderBill.
  if (!r.customerCard) return;
  int16_t type = 0;
  std::memcpy(&type, r.customerCard + kCardTypeAt, sizeof type);
  if (type != kPointsCardType) return;
  int32_t points = 0;
  double pointValue = 0;
  std::memcpy(&points, r.customerCard + kCardPointsAt, sizeof points);
  std::memcpy(&pointValue, r.customerCard + kCardPointValueAt, sizeof pointValue);
  BillPaymentAmounts split = SplitOf(r.payment.data);
  BillPaymentsFromItems(split, r, points, pointValue, r.customerCard);
  PutSplit(split, r.payment.data);
}

}  // namespace

int SettleTableBill(int hall, int table, int operatorIndex) {
  MESORA_TRACE(-5224);
  CRachunek r;
  OrderChoiceCriteria criteria;
  criteria.hall = hall;
  criteria.table = table;
  // The order is requested with a lock, so each exit after the choice calls UnlockBillRecords; a
  // new early return must do the same.
  criteria.lock = 1;
  criteria.kindFlags = kKindTable;
  const int ident = ChooseOpenOrder(criteria);
  // No order chosen: the answer is 0, the same as for a bill that was refused.
  if (ident < 1) return 0;
  const int operatorNumber = r.operators.GetOperatorNumber(operatorIndex);
  r.SetActingOperator(operatorNumber);
  if (r.LoadBill(ident) != 0) {
    r.UnlockBillRecords();
    return 0;
  }
  if (!MaySettleBill(r.actingKnown ? &r.acting : nullptr, r.bill)) {
    ShowMessageBox("Uwaga", "To zamówienie zostało utworzone\nprzez innego operatora!"_mz, 0x43C008);
    r.UnlockBillRecords();
    return 0;
  }
  if (!LookUpBillCard(r)) {
    r.UnlockBillRecords();
    return 0;
  }
  // Offers the whole total in cash first, so that ApplyPrepaidAmount has a sum to take the prepaid
  // part from.
  r.payment.data.cash = r.payment.data.total;
  ApplyPrepaidAmount(r);
  const int key = r.RunBillDialog();
  r.UnlockBillRecords();
  return key;
}

int SettleOrderBill(int hall, int table, int operatorNumber, int orderNumber, int identDok, const void* customerCard) {
  MESORA_TRACE(-5225);
  if (identDok < 1) return 0;
  CRachunek r;
  // Only the pointer is kept, so the caller's card record must outlive this call; null means no
  // card.
  r.customerCard = static_cast<const uint8_t*>(customerCard);
  r.SetActingOperator(operatorNumber);
  if (r.LoadBill(identDok) != 0) return 0;
  if (!MaySettleBill(r.actingKnown ? &r.acting : nullptr, r.bill)) {
    ShowMessageBox("Uwaga", "To zamówienie zostało utworzone\nprzez innego operatora!"_mz, 0x43C008);
    return 0;
  }
  // Pricing comes first, before the steps that divide the payment. The points split follows and
  // the prepaid amount comes last, so it is moved to the voucher from the split the points left.
  PriceForContractor(r);
  ApplyPointsCard(r);
  ApplyPrepaidAmount(r);
  return r.RunBillDialog();
}

}  // namespace mesora
