// The order window's captions: the title, the operator, the change of the
// payments typed, the delivery and bill commands; the button state of an
// order; the table-number prompt.
#include "module/orders/order_captions.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/core/messages.h"
#include "module/inc/trace.h"
#include "module/orders/order_commands.h"
#include "module/orders/order_input.h"
#include "module/orders/zamowienie2.h"

namespace mesora {
namespace {

// Copies at most `limit` bytes of a field of `fieldSize` bytes (it need not
// end with a NUL) into out, which holds limit + 1.
void CopyField(char* out, const char* field, size_t fieldSize, size_t limit) {
  // strnlen stops at the field's end, so a field filled to its last byte without a NUL is not read
  // past.
  size_t n = strnlen(field, fieldSize);
  if (n > limit) n = limit;
  std::memcpy(out, field, n);
  out[n] = 0;
}

template <size_t N, size_t M>
void CopyField(char (&out)[N], const char (&field)[M]) {
  CopyField(out, field, M, N - 1);
}

// Joins a date and a time into one host moment. A pair that HostParseDate refuses gives 0, the
// same value a cleared button state holds.
int64_t MomentOf(const char (&date)[9], const char* time, size_t timeSize) {
  char d[9], t[10];
  CopyField(d, date, sizeof date, 8);
  CopyField(t, time, timeSize, 9);
  int64_t at = 0;
  return HostParseDate(d, t, &at) ? at : 0;
}

// Rounds to a whole ten-thousandth, the unit in which the amounts here are kept, not to a
// hundredth: 12345.6 becomes 12346, shown as 1.23.
double RoundMoney(double v) { return std::round(v); }

}  // namespace

// The state must be valid. It is cleared first, so a missing label or header returns an empty
// state and an empty optional time stays 0.
TableButtonState* FillOrderButtonState(TableButtonState* state, const char* label, const OrderHeaderRecord* header) {
  MESORA_TRACE(-6220);
  std::memset(state, 0, sizeof *state);
  if (!label || !header) return state;
  const OrderHeaderRecord& h = *header;
  state->status = h.StatusZam;
  state->openedAt = MomentOf(h.DataOtwarcia, h.GodzOtwarcia, sizeof h.GodzOtwarcia);
  state->amount = h.Wartosc / 10000.0;
  state->orderNumber = h.NrZamowienia;
  state->hall = h.NrSali;
  state->driver = h.NrKierowcy;
  state->hotelReservation = h.IdRezerwacjiHotel;
  if (h.CzasZamowienia[0]) state->secondTime = MomentOf(h.DataOtwarcia, h.CzasZamowienia, sizeof h.CzasZamowienia);
  CopyField(state->label, label, sizeof state->label - 1, sizeof state->label - 1);
  // Folds from the second character on, leaving the first as it came; an empty label is skipped
  // because its second byte lies past the terminator.
  if (state->label[0]) HostFoldCase(state->label + 1);
  CopyField(state->description, h.Opis);
  // The copies a and n are needed because %s would run on past a field without a NUL; address has
  // room for both, the blank and the terminator.
  char address[sizeof h.WynosAdres + sizeof h.WynosNazwa + 2], a[sizeof h.WynosAdres], n[sizeof h.WynosNazwa];
  CopyField(a, h.WynosAdres);
  CopyField(n, h.WynosNazwa);
  std::snprintf(address, sizeof address, "%s %s", a, n);
  TrimBlanks(address);
  CopyField(state->takeawayAddress, address, sizeof address, sizeof state->takeawayAddress - 1);
  CopyField(state->takeawaySymbol, h.WynosSymbol);
  // The summary is cut to its own field of the header.
  CopyField(state->remark, h.Podsumowanie, sizeof h.Podsumowanie, sizeof state->remark - 1);
  if (h.WynosGodz[0]) state->takeawayTime = MomentOf(h.DataOtwarcia, h.WynosGodz, sizeof h.WynosGodz);
  state->deliveryMode = h.WynosSposobDostawy;
  return state;
}

void SetOperatorCaption(const char* name) {
  MESORA_TRACE(-6221);
  char text[128];
  // Null and empty names both count as no operator. Each branch sets the colour with the text, so
  // the colour of the previous state does not linger.
  if (name && *name) {
    std::snprintf(text, sizeof text, "\001c\001%s", name);
    HostSetControlColor(kOperatorCaptionControl, 0xC8FF80FF);
  } else {
    std::snprintf(text, sizeof text, "%s", "\001c\001Brak operatora\nZaloguj się!"_mz);
    HostSetControlColor(kOperatorCaptionControl, 0xC80000FF);
  }
  HostSetControlText(kOperatorCaptionControl, text);
  HostRedrawControl(kOperatorCaptionControl);
}

std::string CZamowienie2::TitleText() const {
  char text[96];
  const bool delivery = (status & kOrderTakeaway) != 0;
  // The title alternates while opis has text: ticks 0 and 1 show the number, ticks 2 and 3 the
  // first 20 bytes of opis, then the number again.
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

// The text is worked out at the moment of the call, so the alternation in TitleText shows only
// when this is called again as windowTicks advances.
void CZamowienie2::UpdateTitle() {
  MESORA_TRACE(-6222);
  HostSetControlText(kOrderTitleControl, TitleText().c_str());
  HostRedrawControl(kOrderTitleControl);
}

double CZamowienie2::ShowChangeText() {
  MESORA_TRACE(-6223);
  OrderHeaderRecord* h = CRachunki::Current();
  // The factor 0.0001 removes the extra scale of the rate: 100000 at a rate of 42500 gives 425000,
  // shown as 42.50.
  const double euro = RoundMoney(h->Euro * HostCurrencyRate() * 0.0001);
  const double paid = euro + h->Czek + h->Bon + h->Gotowka + h->Karta + h->Przelew;
  // Rounding also removes tiny floating-point remains, which could otherwise show an exact payment
  // as too little.
  const double change = RoundMoney(paid - OrderValueTotal(nullptr, nullptr, 1));
  // The header keeps the sign, while the caption shows the absolute value and tells the cases
  // apart by its words: 77000 gives "Reszta: 7.70", -23000 gives "Za mało: 2.30".
  h->Reszta = change;
  char text[64];
  std::snprintf(text, sizeof text, change < 0 ? " Za mało: %.2f"_mz : " Reszta: %.2f", std::fabs(change) / 10000.0);
  HostSetControlText(kChangeLabelControl, text);
  HostRedrawControl(kChangeLabelControl);
  return change;
}

void CZamowienie2::SetDeliveryButton(int addressEntered) {
  MESORA_TRACE(-6224);
  SetOrderCommandLook(kCmdDelivery, addressEntered ? "\001c\001Adres\nwpisany" : "\001c\001Dostawa\ndo domu", 28162,
                      28163);
}

// Returns 1 when the panel went from mode 6 to 8, 2 when it went to 6 from another mode, and 0
// when no switch was made.
int CZamowienie2::SetBillPanelMode(int mode) {
  MESORA_TRACE(-6225);
  if (HostPanelBusy()) return 0;
  RECT outer{}, inner{};
  if (HostGetControlArea(kBillPanelAreaControl, &outer, &inner) >= 0) HostPlacePanel(&outer);
  const int current = HostPanelMode(-1);
  int result = 0;
  if (mode == 8 && current == 6) {
    HostPanelMode(8);
    result = 1;
  } else if (mode == 6 && current != 6) {
    HostPanelMode(6);
    result = 2;
  } else if (mode != 6 && mode != 8) {
    return 0;
  }
  if (result) panelShown = 0;
  // Reached for modes 6 and 8 even without a switch, so the command's look follows the requested
  // mode, while panelShown is reset only by a real switch.
  if (mode == 8)
    SetOrderCommandLook(kCmdBill, "\001c\001Rachunek szczegółowo"_mz, 28165, 28131);
  else
    SetOrderCommandLook(kCmdBill, "\001c\001Rachunek", 17165, 28131);
  return result;
}

// Returns the accepted number, the pad's negative value on a cancel, or -1 after a refused number.
int CZamowienie2::AskTableNumber(int /*keepFastFood*/) {
  MESORA_TRACE(-6226);
  // Hall and table stay as they are until a number is confirmed: a cancel
  // never leaves the order without its table.
  const int typed = HostNumberPad("Podaj numer stolika", 999, 0, tableNumber > 0 ? tableNumber : 0);
  if (typed < 0) return typed;
  int hall = 0;
  // Zero skips the check and is accepted, which leaves the order with table 0 and hall 0.
  if (typed > 0) {
    char message[160] = {};
    hall = CheckTypedTableNumber(this, typed, message, sizeof message);
    if (hall < 0) {
      ShowMessageBox("Uwaga", message, 0x3C008);
      return -1;
    }
  }
  // The object and the header change together; otherwise the next LoadHeaderFields would bring the
  // old hall and table back.
  tableNumber = typed;
  stoliki.currentHall = hall;
  OrderHeaderRecord* h = CRachunki::Current();
  h->NrSali = static_cast<int16_t>(hall);
  h->NrStolika = static_cast<int16_t>(typed);
  return typed;
}

}  // namespace mesora
