// The header totals from the stored lines.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "hostapi/host_slots.h"
#include "module/core/register_catalogue.h"
#include "module/core/registers.h"
#include "module/inc/money.h"
#include "module/core/register_files.h"
#include "module/inc/trace.h"
#include "module/orders/zamowienie.h"

namespace mesora {
namespace {

// Copies a fixed text field into a zero-ended string.
template <size_t N>
void TakeText(char (&out)[N + 1], const char (&field)[N]) {
  std::memcpy(out, field, N);
  out[N] = 0;
}

}  // namespace

void RecalcOrderHeaderTotals(OrderHeaderRecord* header) {
  MESORA_TRACE(-3103);
  if (!header || header->IdentDok == 0) return;
  OrderHeaderRecord& h = *header;
  h.StatusZam &= 0xDFF0u;
  h.KwotaRabatu = 0;
  h.OdjeteDodatki = 0;
  h.IloscStorn = 0;
  std::memset(h.Podsumowanie, 0, sizeof h.Podsumowanie);
  char latest[16] = " 0:00:00";
  if (h.GodzZmiany[0]) {
    std::memcpy(latest, h.GodzZmiany, sizeof h.GodzZmiany);
    latest[sizeof h.GodzZmiany] = 0;
  }
  EnsureBillSumFields();
  RegisterDescriptor* d = ModuleDescriptor(1270);
  char name[260] = {};
  if (!BuildRegisterFileName(GASTRO_ZAMOWIENIE, h.IdentDok, name)) return;
  int64_t ignored = 0;
  if (!HostFileStamp(name, &ignored, nullptr)) return;  // no order file
  SAFEFILE file;
  int32_t count = 0;
  OpenRegisterFile(&file, GASTRO_ZAMOWIENIE, name, d, &count);
  HostClearRegisterSums(d);
  if (!file.IsOpen()) return;
  bool handedOut = true;
  char today[16] = {};
  HostTodayDate(today);
  // The record holds times of day only: a time counts from the order's
  // opening round the clock, so a line entered after midnight is later than
  // one entered before it (the table's "time since the last change" counts
  // from the opening's date the same way). Lines entered together share
  // their times: the host is asked once for each time in a row.
  char opened[sizeof h.GodzOtwarcia + 1] = " 0:00:00";
  if (h.GodzOtwarcia[0]) TakeText(opened, h.GodzOtwarcia);
  auto sinceOpening = [&](const char* t) {
    int64_t s = HostDateTimeDiff(today, today, opened, t) % 86400;
    return s < 0 ? s + 86400 : s;
  };
  int64_t latestAt = h.GodzZmiany[0] ? sinceOpening(latest) : -1;
  char askedTime[16] = {};
  int64_t askedAt = 0;
  auto later = [&](const char* t) {
    if (!t[0]) return false;
    if (!askedTime[0] || std::strcmp(askedTime, t) != 0) {
      askedAt = sinceOpening(t);
      std::snprintf(askedTime, sizeof askedTime, "%s", t);
    }
    if (askedAt <= latestAt) return false;
    latestAt = askedAt;
    return true;
  };
  OrderItemRecord line;
  for (int32_t i = 0; i < count; ++i) {
    const int r = od_fseek(file.Get(), i, nullptr, d, &line);
    if (r < 0) break;
    if (r == 0) continue;
    HostUpdateRegisterSums(d, &line, 1);
    if (std::fabs(line.CenaBezRabatu) >= kZero) h.KwotaRabatu += line.WartoscBezRabatu - line.WartoscBrutto;
    if (line.IloscStorno != 0) ++h.IloscStorn;
    if (line.Ilosc != line.IloscWydana && (line.Status & 0x300) != kItemSetComponent) handedOut = false;
    if (line.Status & kItemDeducted) h.OdjeteDodatki += line.WartoscOdjeta;
    if (line.Status & kItemMarksOrder) h.StatusZam |= kOrderMarked;
    h.StatusZam |= line.Status & (kItemKitchen | kItemPrinted | kItemPrintAgain);
    if ((line.Status & 0x40C0) == 0 || (line.Status & kItemSetMain)) {
      char nameText[sizeof line.Nazwa + 1];
      TakeText(nameText, line.Nazwa);
      char piece[200];
      if (line.Ilosc == 1000)
        std::snprintf(piece, sizeof piece, "%-.12s,", nameText);
      else
        std::snprintf(piece, sizeof piece, "%g*%-.12s,", line.Ilosc / 1000.0, nameText);
      const size_t used = std::strlen(h.Podsumowanie);
      if (used + std::strlen(piece) + 1 < sizeof h.Podsumowanie)
        std::memcpy(h.Podsumowanie + used, piece, std::strlen(piece) + 1);
    }
    char t[3][10];
    TakeText(t[0], line.Godz);
    TakeText(t[1], line.GodzStorno);
    TakeText(t[2], line.GodzZmiany);
    for (const char* x : {t[0], t[1], t[2]})
      if (later(x)) std::snprintf(latest, sizeof latest, "%s", x);
  }
  if (handedOut)
    h.StatusZam |= kOrderHandedOut;
  else
    h.StatusZam &= ~kOrderHandedOut;
  PutText(h.GodzZmiany, latest);
  HostWriteRegisterSums(d, file.Get());
  h.Wartosc = HostRegisterSum(d, kItemSumValue);
  h.WartoscStorn = HostRegisterSum(d, kItemSumCancelledValue);
}

void RepairIndexList(int count, int32_t* index) {
  MESORA_TRACE(-3104);
  if (!index) return;
  for (int i = 0; i < count; ++i) {
    if (index[i] >= 1 && index[i] <= count) continue;
    for (int j = 0; j < count; ++j) index[j] = j + 1;
    if (!UnattendedMode()) HostMessageBox("Uwaga", "Naprawiono indeksy", 0x2001);
    return;
  }
}

}  // namespace mesora
