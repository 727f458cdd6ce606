// The captions the order window shares with the working screen and the
// reports: the button state of an order, the operator's caption, the
// internet orders' alert, and the typed text's helpers.
#include "module/buttons/order_captions.h"

#include <cstdio>
#include <cstring>
#include <cstdlib>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/core/messages.h"
#include "module/inc/text_field.h"
#include "module/inc/trace.h"

namespace mesora {
namespace {

// Copies at most `limit` bytes of a field of `fieldSize` bytes (it need not
// end with a NUL) into out, which holds limit + 1.
void CopyField(char* out, const char* field, size_t fieldSize, size_t limit) {
  // The length is bounded by the field before the cut to limit, so a field filled to its last byte
  // is not read past its end.
  size_t n = strnlen(field, fieldSize);
  if (n > limit) n = limit;
  std::memcpy(out, field, n);
  out[n] = 0;
}

template <size_t N, size_t M>
void CopyField(char (&out)[N], const char (&field)[M]) {
  CopyField(out, field, M, N - 1);
}

// An unreadable date or time gives 0, which the callers treat as no moment.
int64_t MomentOf(const char (&date)[9], const char* time, size_t timeSize) {
  char d[9], t[10];
  CopyField(d, date, sizeof date, 8);
  CopyField(t, time, timeSize, 9);
  int64_t at = 0;
  return HostParseDate(d, t, &at) ? at : 0;
}

}  // namespace

TableButtonState* FillOrderButtonState(TableButtonState* state, const char* label, const OrderHeaderRecord* header) {
  MESORA_TRACE(-6220);
  // Clearing comes first, so a null label or header returns an all-zero state and each field
  // skipped below stays zero.
  std::memset(state, 0, sizeof *state);
  if (!label || !header) return state;
  const OrderHeaderRecord& h = *header;
  state->status = h.StatusZam;
  state->openedAt = MomentOf(h.DataOtwarcia, h.GodzOtwarcia, sizeof h.GodzOtwarcia);
  // The header holds the amount in ten-thousandths: 125000 becomes 12.5.
  state->amount = h.Wartosc / 10000.0;
  state->orderNumber = h.NrZamowienia;
  state->hall = h.NrSali;
  state->driver = h.NrKierowcy;
  state->hotelReservation = h.IdRezerwacjiHotel;
  if (h.CzasZamowienia[0]) state->secondTime = MomentOf(h.DataOtwarcia, h.CzasZamowienia, sizeof h.CzasZamowienia);
  CopyField(state->label, label, sizeof state->label - 1, sizeof state->label - 1);
  // The first character keeps its case and only the rest is folded. The check keeps the call from
  // starting beyond the terminator of an empty label.
  if (state->label[0]) HostFoldCase(state->label + 1);
  CopyField(state->description, h.Opis);
  char address[sizeof h.WynosAdres + sizeof h.WynosNazwa + 2], a[sizeof h.WynosAdres], n[sizeof h.WynosNazwa];
  CopyField(a, h.WynosAdres);
  CopyField(n, h.WynosNazwa);
  std::snprintf(address, sizeof address, "%s %s", a, n);
  // Either part may be empty, which would leave the joining blank at one end.
  TrimBlanks(address);
  CopyField(state->takeawayAddress, address, sizeof address, sizeof state->takeawayAddress - 1);
  CopyField(state->takeawaySymbol, h.WynosSymbol);
  // The summary is cut to its own field of the header.
  CopyField(state->remark, h.Podsumowanie, sizeof h.Podsumowanie, sizeof state->remark - 1);
  if (h.WynosGodz[0]) state->takeawayTime = MomentOf(h.DataOtwarcia, h.WynosGodz, sizeof h.WynosGodz);
  state->deliveryMode = h.WynosSposobDostawy;
  return state;
}

int64_t LastChangeMoment(const OrderHeaderRecord& h) {
  MESORA_TRACE(-6227);
  if (!h.GodzZmiany[0]) return 0;
  const int64_t opened = MomentOf(h.DataOtwarcia, h.GodzOtwarcia, sizeof h.GodzOtwarcia);
  int64_t changed = MomentOf(h.DataOtwarcia, h.GodzZmiany, sizeof h.GodzZmiany);
  if (changed <= 0) return 0;
  // The time of change has no date of its own and is read on the opening day. An order opened at
  // 23:50 and changed at 00:10 would seem changed before it was opened, so a day is added. Changes
  // a full day or more after opening cannot be told apart.
  if (opened > 0 && changed < opened) changed += 24 * 3600;
  return changed;
}

void SetOperatorCaption(const char* name) {
  MESORA_TRACE(-6221);
  char text[128];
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

// The caller keeps *said between calls. A falling count is stored silently, so after 3 and then 1
// a rise to 2 is announced again.
void AnnounceWebOrders(int* said) {
  MESORA_TRACE(-6239);
  const int waiting = HostPendingWebOrderCount();
  if (waiting == *said) return;
  if (waiting > *said) {
    char sound[261] = {};
    const int flags = HostWebOrderSettings(-1, sound, sizeof sound);
    HostWebOrderAlert(flags & 1, flags & 2 ? sound : nullptr);
    ShowMessageBoxF("Uwaga", "Zamówienia internetowe do obsłużenia: %d"_mz, 0x2001, waiting);
  }
  *said = waiting;
}

// size counts the terminator: a buffer of 5 takes four bytes, and a full one is left unchanged
// with result 0.
int AppendCharToText(char* text, char c, int size) {
  const size_t n = std::strlen(text);
  if (static_cast<int>(n) >= size - 1) return 0;
  text[n] = c;
  text[n + 1] = 0;
  return 1;
}

// Reading stops at the first character that does not fit a number: "12abc" gives 12, and text
// without a leading number gives 0, just like null.
double ParseEnteredNumber(const char* text) { return text ? std::strtod(text, nullptr) : 0; }

}  // namespace mesora
