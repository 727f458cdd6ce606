// The information windows of an order line.
#include "module/orders/item_info.h"

#include <algorithm>
#include <cstring>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/core/kelner.h"
#include "module/core/messages.h"
#include "module/inc/text_field.h"
#include "module/inc/trace.h"
#include "module/orders/sets.h"

namespace mesora {
namespace {

// Pairs one bit of the product flags with the line printed for it. Each text carries its own
// newline, because the lines are appended one after another with no separator.
struct FlagText {
  uint16_t bit;
  const char* text;
};
// In the order the window lists them; 0x80 and 0x1000 have two lines.
const FlagText kProductFlags[] = {
    {0x0001, "Należy wysłać do przygotowania w kuchni\n"_mz},
    {0x0002, "Produkt nie wymaga przygotowania\n"_mz},
    {0x0004, "Produkt wymaga wpisania wagi po pobraniu do zamówienia\n"_mz},
    {0x0200, "Po wybraniu produktu automatycznie odczytywana jest ilość z wagi\n"_mz},
    {0x1000, "Po wybraniu produktu, który jest zestawem pyta o składniki zestawu\n"_mz},
    {0x0080, "Produkt wymaga potwierdzenia wagi po przygotowaniu w kuchni\n"_mz},
    {0x0008, "Produkt wymaga wpisania ceny po pobraniu do zamówienia\n"_mz},
    {0x0010, "Gdy wydruk z opisem ogólnym ten towar drukowany będzie normalnie\n"_mz},
    {0x0020, "Nie można zmienić ilości po pobraniu\n"_mz},
    {0x0040, "Do tego towaru należy ustalić dodatki\n"_mz},
    {0x0080, "Należy potwierdzić wagę produktu po przygotowaniu w kuchni i zważeniu\n"_mz},
    {0x0100, "Opcjonalne składniki powiększąją cenę zestawu powyżej ceny skł. podst.\n"_mz},
    {0x0400, "Zakaz rabatowania, zmiany ceny lub towar jest z ceną happy hours\n"_mz},
    {0x0800, "Może wystąpić jednokrotnie z ilością ==1.000\n"_mz},
    {0x1000,
     "Jeżeli towar jest zestawem, to będzie pytał o składniki zestawu (podobne do pytania o dodatki - dodatki "
     "obowiązkowe)\n"_mz},
    {0x2000, "Jako dodatek wystąpi zawsze jako jedna porcja ==1.000\n"_mz},
    {0x4000, "Ten towar służy domawianiu w imprezie\n"_mz},
};

// Indexed by bit number: entry b is the text for bit b of a line's Status, so the order is fixed.
// A Status of 0x81 prints entries 0 and 7. The loop in OrderItemInfoText runs over exactly these
// 13 entries and must change together with the table.
const char* const kStatusTexts[] = {
    "Towar przygotowywany w kuchni/barze\n"_mz,
    "Produkt nie wymaga przygotowania\n"_mz,
    "Wydrukowano w kuchni\n"_mz,
    "Należy ponowić wydruk w kuchni/barze\n"_mz,
    "Nie wpisano ceny\n"_mz,
    "Nie wpisano wagi towaru\n"_mz,
    "Produkt jest dodatkiem\n"_mz,
    "Produkt anulowany\n"_mz,
    "Produkt należy do zestawu\n"_mz,
    "Produkt jest główną pozycją zestawu\n"_mz,
    "Nie ustalono obowiązkowego dodatku\n"_mz,
    "Ilość produktu została wprowadzona kodem wagowym\n"_mz,
    "Nie zatwierdzono wagi towaru po przygotowaniu w kuchni\n"_mz,
};

// Adds to a zero-ended text in a buffer of size bytes, cutting what doesn't fit and still ending
// it with a zero. With size 10 and "abcdef" present, room is 3, so at most three more characters
// go in and the zero lands at index 9. A full buffer is left as it is.
void Append(char* text, int size, const char* more) {
  const size_t n = strnlen(text, static_cast<size_t>(size));
  if (n + 1 >= static_cast<size_t>(size)) return;
  const size_t room = static_cast<size_t>(size) - n - 1;
  const size_t m = std::min(std::strlen(more), room);
  std::memcpy(text + n, more, m);
  text[n + m] = 0;
}

// Gives an empty string for a number of zero or below, without a lookup, and for an operator that
// isn't found; the window then shows empty brackets after the number.
std::string OperatorName(int number) {
  CKelner operators;
  WaiterRecord w{};
  if (number <= 0 || operators.FindOperatorByNumber(&w, number) <= 0) return {};
  return FieldText(w.name);
}

}  // namespace

// Appends to what the buffer already holds, so the text must be zero-ended on entry, and the
// length returned includes the earlier part. The heading is written even when no flag is set. A
// flag of 0x0080 alone gives two lines, since two table rows carry it.
int ProductFlagsText(uint16_t flags, char* text, int size) {
  MESORA_TRACE(-311401);
  if (!text || size <= 0) return 0;
  Append(text, size, "\nFLAGI PRODUKTU:\n");
  for (const FlagText& f : kProductFlags)
    if (flags & f.bit) Append(text, size, f.text);
  return static_cast<int>(strnlen(text, static_cast<size_t>(size)));
}

// Below one day it gives hours and minutes, from one day on days and hours with the minutes
// dropped: 3900 seconds become 1 hour 5 minutes, 93784 become 1 day 2 hours. A negative span, such
// as a line time ahead of the clock, counts as zero.
std::string ElapsedSinceText(long seconds) {
  if (seconds < 0) seconds = 0;
  const long minutes = seconds / 60, hours = minutes / 60, days = hours / 24;
  if (days >= 1) return TextPrintf("(%ld dni %ld godz temu)", days, hours - 24 * days);
  return TextPrintf("(%ld godz %ld min temu)", hours, minutes - 60 * hours);
}

std::string OrderItemInfoText(const OrderItemRecord& l) {
  MESORA_TRACE(-311402);
  char date[32] = {}, today[16] = {}, now[16] = {};
  const std::string data = FieldText(l.Data), godz = FieldText(l.Godz);
  HostConvertDateText(date, data.c_str());
  HostTodayDate(today);
  HostCurrentTime(now);
  // The difference takes both dates first and then both times. It gets the date as stored in the
  // line, not the converted one, which is only for display.
  const std::string elapsed = ElapsedSinceText(HostDateTimeDiff(data.c_str(), today, godz.c_str(), now));
  const std::string vat = TextPrintf("%2.2f%% (%d)", HostVatRate(l.Vat), static_cast<int>(l.Vat));
  // Zero means the price belongs to no level and prints as the line's own; otherwise the level
  // found from the mask is shown counted from 1.
  const std::string level =
      l.NrCeny ? TextPrintf("%d", PriceLevelFromMask(l.NrCeny) + 1) : std::string("własna"_mz);
  char text[4096] = {};
  // Quantities and the discount are stored in thousandths and prices times 10,000: an Ilosc of
  // 1500 prints as 1.5, a CenaBrutto of 125000 as 12.50.
  std::snprintf(text, sizeof text,
                "%-0.40s %s Jm:%s VAT:%s\nPozycję dodano o godz: %s w dniu %s %s.\nPozycję dodał operator:%d (%s)\n"
                "Nr zamówienia:#%04d na stoliku: %d/%d\nIlość zamówiona: %g\nIlość zlecona kuchni: %g\n"
                "Nr ceny: %s (%.2f) Rabat %.3f Cena po rabacie:%.2f\n"_mz,
                FieldText(l.Nazwa).c_str(), FieldText(l.Symbol).c_str(), FieldText(l.Jm).c_str(), vat.c_str(),
                godz.c_str(), date, elapsed.c_str(), static_cast<int>(l.NrOperatora),
                OperatorName(l.NrOperatora).c_str(), static_cast<int>(l.NrZamowienia), static_cast<int>(l.NrStolika),
                static_cast<int>(l.NrSali), l.Ilosc / 1000.0, l.IloscKuchnia / 1000.0, level.c_str(),
                l.CenaBezRabatu / 10000.0, l.Rabat / 1000.0, l.CenaBrutto / 10000.0);
  for (int b = 0; b < 13; ++b)
    if (l.Status & (1u << b)) Append(text, sizeof text, kStatusTexts[b]);
  std::string printers;
  // Bit i stands for printer i + 1, so 0x5 lists printers 1 and 3. The list is collected first so
  // that the heading appears only when there is something under it.
  for (int i = 0; i < 12; ++i)
    if (l.Drukarki & (1u << i)) printers += TextPrintf("\n%d. Drukarka %d", i + 1, i + 1);
  if (!printers.empty()) {
    Append(text, sizeof text, "\nProdukt drukowany jest na drukarkach:");
    Append(text, sizeof text, printers.c_str());
  }
  ProductFlagsText(static_cast<uint16_t>(l.FlagiTow), text, sizeof text);
  // The cancellation part comes last, so it is the first to be cut if the buffer fills up.
  if (l.Status & kItemCancelled) {
    char cancelled[32] = {};
    const std::string d = FieldText(l.DataStorno);
    HostConvertDateText(cancelled, d.c_str());
    Append(text, sizeof text,
           TextPrintf("\n\nPozycję anulowano o godz: %s w dniu %s.\nPozycję anulował operator:%d (%s)"_mz,
                      FieldText(l.GodzStorno).c_str(), cancelled, static_cast<int>(l.NrOperatoraStorno),
                      OperatorName(l.NrOperatoraStorno).c_str())
               .c_str());
  }
  return text;
}

void ShowOrderItemInfo(const OrderItemRecord* line) {
  MESORA_TRACE(-311403);
  if (!line) return;
  // The finished text holds a percent sign from the VAT rate, so it must go to the plain message
  // box and not to the formatting one.
  ShowMessageBox("Uwaga", OrderItemInfoText(*line).c_str(), 1);
}

}  // namespace mesora
