// The order window's captions: the title, the change of the payments
// typed, the delivery and bill commands, the discount, event and customer
// captions, the entry line; the table-number prompt.
#include "module/buttons/order_captions.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <algorithm>
#include <string>
#include <utility>

#include "hostapi/dialogs.h"
#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "hostapi/trubek.h"
#include "hostapi/window_widgets.h"
#include "module/core/messages.h"
#include "module/inc/trace.h"
#include "module/buttons/order_commands.h"
#include "module/order_window/order_input.h"
#include "module/order_window/symbol_button.h"
#include "module/order_window/zamowienie2.h"

namespace mesora {
namespace {

// Amounts are whole numbers of ten-thousandths, held in doubles. Halves round away from zero, so
// 2.5 becomes 3 and -2.5 becomes -3.
double RoundMoney(double v) { return std::round(v); }

}  // namespace

// The bytes \001c\001 in front are markup for the control, not visible text. The order number is
// padded to four digits, so order 37 reads #0037.
std::string CZamowienie2::TitleText() const {
  char text[96];
  const bool delivery = (status & kOrderTakeaway) != 0;
  // A non-empty description takes turns with the number, two ticks each: ticks 0 and 1 show the
  // number, 2 and 3 the description, 4 and 5 the number again. The description is cut to 20 bytes.
  if (opis[0] && (windowTicks / 2) % 2 == 1) {
    std::snprintf(text, sizeof text, "\001c\001%.20s", opis);
  } else if (tableNumber > 0) {
    std::snprintf(text, sizeof text, delivery ? "\001c\001Dostawa do domu%d\n#%04d" : "\001c\001Stolik %d\n#%04d",
                  tableNumber, orderNumber);
  } else {
    std::snprintf(text, sizeof text, delivery ? "\001c\001Dostawa do domu\n#%04d" : "\001c\001#%04d", orderNumber);
  }
  return text;
}

void CZamowienie2::UpdateTitle() {
  MESORA_TRACE(-6222);
  HostSetControlText(kOrderTitleControl, TitleText().c_str());
  HostRedrawControl(kOrderTitleControl);
}

// Besides showing the change, this stores it in the current order header, so a call updates the
// record too. The result is negative while the payments do not cover the total.
double CZamowienie2::ShowChangeText() {
  MESORA_TRACE(-6223);
  OrderHeaderRecord* h = CRachunki::Current();
  // Amount and rate both carry four decimals, so their product needs one factor of 10000 taken
  // out: 100000 (10.00) at 43000 (4.30) gives 430000, which is 43.00.
  const double euro = RoundMoney(h->Euro * HostCurrencyRate() * 0.0001);
  const double paid = euro + h->Czek + h->Bon + h->Gotowka + h->Karta + h->Przelew;
  const double change = RoundMoney(paid - OrderValueTotal(nullptr, nullptr, 1));
  h->Reszta = change;
  char text[64];
  // The sign is told by the wording, so the number is printed without it. Paid 500000 against
  // 432500 leaves 67500 and shows 6.75 as change; paid 400000 leaves -32500 and shows 3.25 as
  // missing.
  std::snprintf(text, sizeof text, change < 0 ? " Za mało: %.2f"_mz : " Reszta: %.2f", std::fabs(change) / 10000.0);
  ShowTotalOnSymbolButton(text, nullptr);
  return change;
}

void CZamowienie2::SetDeliveryButton(int addressEntered) {
  MESORA_TRACE(-6224);
  SetOrderCommandLook(kCmdDelivery, addressEntered ? "\001c\001Adres\nwpisany" : "\001c\001Dostawa\ndo domu", 28162,
                      28163);
}

// Returns 1 after a switch to mode 8, 2 after a switch to mode 6, and 0 when the panel's mode was
// not changed.
int CZamowienie2::SetBillPanelMode(int mode) {
  MESORA_TRACE(-6225);
  if (HostPanelBusy()) return 0;
  RECT outer{}, inner{};
  // The panel is placed over its area before the mode is looked at, so a call with some other mode
  // still repositions it and then returns 0.
  if (HostGetControlArea(kBillPanelAreaControl, &outer, &inner) >= 0) HostPlacePanel(&outer);
  const int current = HostPanelMode(-1);
  int result = 0;
  // Mode 8 is entered from mode 6 alone; from another mode the request leaves the panel's mode as
  // it is.
  if (mode == 8 && current == 6) {
    HostPanelMode(8);
    result = 1;
  } else if (mode == 6 && current != 6) {
    HostPanelMode(6);
    result = 2;
  } else if (mode != 6 && mode != 8) {
    return 0;
  }
  // Only a real switch resets panelShown. The button's look below is set again even when the
  // result is 0.
  if (result) panelShown = 0;
  if (mode == 8)
    SetOrderCommandLook(kCmdBill, "\001c\001Rachunek szczegółowo"_mz, 28165, 28131);
  else
    SetOrderCommandLook(kCmdBill, "\001c\001Rachunek", 17165, 28131);
  return result;
}

// Returns the number typed, 0 when the table was cleared, or a negative value on a cancel or a
// refused number. In the negative cases the order header is not written.
int CZamowienie2::AskTableNumber(int keepFastFood) {
  MESORA_TRACE(-6226);
  // Hall and table stay as they are until a number is confirmed: a cancel
  // never leaves the order without its table.
  const int typed = HostNumberPad("Podaj numer stolika", 999, 0, tableNumber > 0 ? tableNumber : 0);
  if (typed < 0) return typed;
  if (typed > 0) {
    int number = typed;
    char message[320] = {};
    if (!CheckTableNumber(&number, message, sizeof message, 0)) {
      ShowMessageBox("Uwaga", message, 0x3C008);
      return -1;
    }
  } else {
    // Typing 0 takes the order off its table, and the hall is cleared with it so that the two stay
    // in step.
    tableNumber = 0;
    stoliki.currentHall = 0;
  }
  OrderHeaderRecord* h = CRachunki::Current();
  // The header is filled from the window's own fields, not from the typed value, so this must come
  // after the check or the clearing above.
  h->NrSali = static_cast<int16_t>(stoliki.currentHall);
  h->NrStolika = static_cast<int16_t>(tableNumber);
  // A table typed in takes the order out of fast food (the window closes
  // after it is finished) unless "Ręcznie wpisanie nr stolika nie powoduje
  // usunięcia zamówienia z Fastfood" keeps it there.
  if (typed > 0 && !keepFastFood) fastFood = 0;
  return typed;
}

// ---- The background caption, the entry caption and the NIP button ----

namespace {

constexpr uint32_t kOrderCaptionInk = 0xC8F0F0F0;

bool DeliveryOrder(const CZamowienie2& w) { return (w.status & kOrderTakeaway) != 0; }

const char* DeliveryMethodName(const CZamowienie2& w) {
  // Method 0 is shown as method 1.
  const int method = w.takeawayDeliveryMethod ? w.takeawayDeliveryMethod : 1;
  const char* name = HostDeliveryMethodName(method);
  return name ? name : "";
}

// Form 0 means no payment form and gives an empty text without asking the host. Callers test the
// first byte, so null must not get through.
const char* PaymentName(int form) {
  const char* name = form ? HostPaymentFormName(form) : "";
  return name ? name : "";
}

// The tests run left to right and stop at the first mismatch, so an empty or one-byte text is not
// read past its terminating zero.
bool HasByteOrderMark(const char* t) {
  const auto* u = reinterpret_cast<const unsigned char*>(t);
  return (u[0] == 0xEF && u[1] == 0xBB && u[2] == 0xBF) || (u[0] == 0xFF && u[1] == 0xFE) ||
         (u[0] == 0xFE && u[1] == 0xFF);
}

OvBackgroundText* OrderCaptionObject() {
  return dynamic_cast<OvBackgroundText*>(HostControlObjectSlot(kBackgroundCaptionControl));
}

// The large caption behind the order list: its text object takes the
// Windows code page (or UTF-8 behind its mark); without the object the
// control's own caption shows it.
void ShowBackground(const char* text) {
  // The cast gives null when the slot is empty or holds another kind of object, and then the plain
  // control caption is used.
  if (OvBackgroundText* caption = OrderCaptionObject()) {
    if (HasByteOrderMark(text)) {
      caption->SetText(text);
    } else {
      char windows[300];
      // The recoding works on a local copy, cut to 299 bytes, so the caller's text is not handed
      // to it.
      std::snprintf(windows, sizeof windows, "%s", text);
      caption->SetText(HostRecodeText(windows, trubek::kMazovia, trubek::kWindows1250));
    }
  } else {
    HostSetControlText(kBackgroundCaptionControl, text);
  }
  HostSetControlFlag(0, dialogs::kRepaint, 1);
}

}  // namespace

// Discount is in thousandths of a percent: 12500 prints as 12.50%. A delivery order shows the
// method in place of the discount label, and the payment form follows in each case.
std::string CZamowienie2::DiscountCaptionText(int discount) const {
  char text[256] = {};
  const char* payment = PaymentName(paymentMethod);
  if (discount != 0 && DeliveryOrder(*this)) {
    std::snprintf(text, sizeof text, "%s\n%0.2f%% %s", DeliveryMethodName(*this), discount / 1000.0, payment);
  } else if (discount != 0) {
    int n = std::snprintf(text, sizeof text, "Rabat:\n%0.2f%%", discount / 1000.0);
    if (payment[0] && n > 0 && n < static_cast<int>(sizeof text))
      std::snprintf(text + n, sizeof text - static_cast<size_t>(n), "\n%s", payment);
  } else if (DeliveryOrder(*this)) {
    std::snprintf(text, sizeof text, "%s\n%s", DeliveryMethodName(*this), payment);
  } else {
    // Outside delivery, method 0 means none and stays empty here, unlike DeliveryMethodName, which
    // would turn it into method 1.
    const char* method = takeawayDeliveryMethod ? HostDeliveryMethodName(takeawayDeliveryMethod) : "";
    std::snprintf(text, sizeof text, "%s%s%s", method ? method : "", payment[0] ? "\n" : "", payment);
  }
  std::string out = text;
  if (CardInUse()) {
    out += "\n";
    // The length is bounded by the field, so a holder name that fills it without a terminating
    // zero is still read correctly.
    out.append(cardBlock.holder, strnlen(cardBlock.holder, sizeof cardBlock.holder));
  }
  if (out.size() > 255) out.resize(255);
  return out;
}

void CZamowienie2::ShowDiscountCaption(int discount) {
  MESORA_TRACE(-63520);
  ShowBackground(DiscountCaptionText(discount).c_str());
}

void CZamowienie2::ShowEventCaption() {
  MESORA_TRACE(-63521);
  ShowBackground(eventId ? "Impreza" : "");
}

std::string CZamowienie2::CustomerCaptionText() const {
  std::string out(cardBlock.holder, strnlen(cardBlock.holder, sizeof cardBlock.holder));
  // The other card lines appear only when there is a holder name. Empty ones are skipped without
  // leaving a gap: holder A, an empty text179 and B in text162 give A and B on adjoining lines.
  if (!out.empty()) {
    out += "\n";
    const std::pair<const char*, size_t> more[] = {{cardBlock.text179, sizeof cardBlock.text179},
                                                   {cardBlock.text162, sizeof cardBlock.text162},
                                                   {cardBlock.text62, sizeof cardBlock.text62}};
    for (const auto& [t, size] : more) {
      const size_t n = strnlen(t, size);
      if (n == 0) continue;
      if (out.back() != '\n') out += "\n";
      out.append(t, n);
    }
  }
  if (DeliveryOrder(*this)) {
    out += "\n";
    out += DeliveryMethodName(*this);
  }
  return out;
}

void CZamowienie2::ShowCustomerCaption() {
  MESORA_TRACE(-63522);
  // Whoever changes the card or delivery data has to set this flag, or the old caption stays. It
  // is cleared once the new text has been handed over.
  if (!customerCaptionDirty) return;
  ShowBackground(CustomerCaptionText().c_str());
  customerCaptionDirty = false;
}

void CZamowienie2::AttachOrderCaption() {
  MESORA_TRACE(-63540);
  // An existing caption object is kept, so repeated calls neither replace it nor create a second
  // one.
  if (OrderCaptionObject()) return;
  // Light text of the host's fourth font over the order's area.
  auto* caption = new OvBackgroundText(kBackgroundCaptionControl, "", kNoColour);
  platform::FontDescription font = caption->Font();
  font.face = HostGetFont(4);
  caption->SetFont(font);
  caption->SetTextColour(kOrderCaptionInk);
  // A negative result means the host did not take the object, so it is deleted here; otherwise it
  // is left to the host and must not be freed.
  if (HostAttachStaticObject(kBackgroundCaptionControl, caption) < 0) delete caption;
}

void CZamowienie2::ShowBigCaption(const char* text) {
  MESORA_TRACE(-63523);
  if (!text) text = "";
  // A big message: the host's third font, 30 high, of normal weight.
  if (OvBackgroundText* caption = OrderCaptionObject()) {
    // The present font is copied and changed in three fields, so its other settings survive. The
    // new font stays on the object for later captions as well.
    platform::FontDescription font = caption->Font();
    font.face = HostGetFont(3);
    font.height = 30;
    font.weight = 400;
    caption->SetFont(font);
  }
  // The caption is shown in UTF-8 behind its byte-order mark.
  char out[260] = {};
  if (HasByteOrderMark(text)) {
    std::snprintf(out, sizeof out, "%s", text);
  } else {
    // The mark makes ShowBackground pass the text on as it is, without recoding it from Mazovia.
    std::memcpy(out, "\xEF\xBB\xBF", 3);
    const int n = HostConvertCodePage(1, 6, text, static_cast<int>(std::strlen(text)), out + 3, 253);
    // The terminating zero goes right behind the converted bytes: 10 bytes put it at index 13. A
    // failed or empty conversion leaves just the mark, and a full one is cut so the zero lands at
    // index 255.
    out[3 + (n > 0 ? (n < 253 ? n : 252) : 0)] = 0;
  }
  ShowBackground(out);
}

std::string CZamowienie2::EntryHint() const {
  // Values closer to zero than 0.00001 count as not entered, which absorbs rounding noise in the
  // doubles.
  const bool price = std::fabs(enteredPrice) >= 0.00001;
  const bool quantity = std::fabs(enteredQuantity) >= 0.00001;
  // A negative quantity is labelled as a return and keeps its minus sign. Price 4.5 with quantity
  // 2 shows 4.50 and 2, as %g drops trailing zeros.
  const char* label = enteredQuantity < -0.00001 ? "ZWROT:" : "ILOŚĆ:"_mz;
  char text[96] = {};
  if (!price && quantity)
    std::snprintf(text, sizeof text, "\005%s %g\001", label, enteredQuantity);
  else if (price && !quantity)
    std::snprintf(text, sizeof text, "\005CENA: %.2f\001", enteredPrice);
  else if (price)
    std::snprintf(text, sizeof text, "\005CENA: %.2f   %s %g\001", enteredPrice, label, enteredQuantity);
  return text;
}

void CZamowienie2::SetEntryCaption(const char* text, int show) {
  MESORA_TRACE(-63524);
  entryReplace = false;
  std::snprintf(typedEntry, sizeof typedEntry, "%s", text ? text : "");
  // The hint is stored so that AppendEntryText can redraw it under the growing entry. It is not
  // worked out again there, so a changed price or quantity needs a new call here.
  entryHint = show ? EntryHint() : std::string();
  std::string caption = typedEntry;
  if (!entryHint.empty()) caption += "\n" + entryHint;
  HostSetControlText(kCmdSymbol, caption.c_str());
  HostRedrawControl(kCmdSymbol);
}

int CZamowienie2::AppendEntryText(const char* text) {
  MESORA_TRACE(-63525);
  constexpr size_t kMax = sizeof typedEntry - 1;  // 30
  if (entryReplace) entryReplace = false;
  const size_t have = strnlen(typedEntry, sizeof typedEntry);
  if (have >= kMax || !text) return 0;
  // Text that does not fit is cut, not refused: with 28 bytes held, four more add two and still
  // return 1. A full entry returns 0 and is not redrawn.
  const size_t take = std::min(std::strlen(text), kMax - have);
  if (take == 0) return 0;
  std::memcpy(typedEntry + have, text, take);
  typedEntry[have + take] = 0;
  std::string caption = typedEntry;
  if (!entryHint.empty()) caption += "\n" + entryHint;
  HostSetControlText(kCmdSymbol, caption.c_str());
  HostRedrawControl(kCmdSymbol);
  return 1;
}

int CZamowienie2::AppendEntryKey(int key) {
  MESORA_TRACE(-63526);
  // This one key code stands for a two-letter text, which a single byte could not carry.
  if (key == -0x5B00) return AppendEntryText("zł"_mz);
  int r = 0;
  // A pending entryReplace puts a space before the key, so 12 followed by 3 becomes "12 3". That
  // append also clears the flag, so later keys follow directly.
  if (entryReplace) r = AppendEntryText(" ");
  const char c[2] = {static_cast<char>(key), 0};
  // The result is that of the key itself, not of the space. If the space took the last free byte,
  // the key is dropped and 0 is returned.
  r = AppendEntryText(c);
  return r;
}

int CZamowienie2::UpdateNipButton() {
  MESORA_TRACE(-63527);
  char caption[31];
  if (takeawayTaxId[0])
    std::snprintf(caption, sizeof caption, "\001c\001NIP:\n%s", takeawayTaxId);
  else
    std::snprintf(caption, sizeof caption, "%s", "\001c\001NIP\n(brak)");
  // The caption last shown is remembered, so the button is touched only when its text differs. The
  // result is 1 after a change, else 0.
  if (std::strcmp(caption, nipCaption) == 0) return 0;
  std::memcpy(nipCaption, caption, sizeof nipCaption);
  SetOrderCommandLook(kCmdNip, caption, 0x6D6A, 0x6D89);
  return 1;
}

}  // namespace mesora
