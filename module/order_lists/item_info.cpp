// The information windows of an order line and of a product, and the
// zeroing of a product's stock from the product's window.
#include "module/order_lists/item_info.h"

#include <algorithm>
#include <cstring>

#include "hostapi/dialogs.h"
#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/operators/kelner.h"
#include "module/core/messages.h"
#include "module/core/register_catalogue.h"
#include "module/inc/text_field.h"
#include "module/inc/trace.h"
#include "module/orders/sets.h"
#include "module/printer_settings/printers.h"

namespace mesora {
namespace {

// A pair rather than an index by bit number, so one bit can have several rows and the rows can
// stand in another order than the bits. Each text ends with its own line break, as Append adds
// none.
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

// The index is the bit number in an order line's Status: 0x0005 gives entries 0 and 2.
// OrderItemInfoText reads exactly 13 entries, so an added or moved text must keep its place in
// step with the bits and with that loop's limit.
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

// Adds to a terminated text and cuts what does not fit: with size 10 and "abcdef" held, room is 3,
// so "wxyz" adds "wxy" and the terminator lands in the last byte.
void Append(char* text, int size, const char* more) {
  const size_t n = strnlen(text, static_cast<size_t>(size));
  // Covers a full buffer and one with no terminator within size; both stay untouched, and the
  // subtraction below cannot wrap round.
  if (n + 1 >= static_cast<size_t>(size)) return;
  const size_t room = static_cast<size_t>(size) - n - 1;
  const size_t m = std::min(std::strlen(more), room);
  std::memcpy(text + n, more, m);
  text[n + m] = 0;
}

// The kitchen printers of a mask: "\n%d. %s" with each printer's name
// from its local settings, "\n%d. Drukarka %d" for one without a name.
std::string PrinterListText(uint16_t mask) {
  std::string printers;
  // Bits 0 to 11 are read and shown as printers 1 to 12, so mask 0x0005 lists 1 and 3. Higher bits
  // are ignored.
  for (int i = 0; i < 12; ++i) {
    if (!(mask & (1u << i))) continue;
    // Cleared for each printer, so a name read for the previous one cannot show up under the next.
    LocalPrinterRecord r{};
    GetLocalPrinterSettings(&r, i, nullptr);
    const std::string name = FieldText(r.name);
    printers += name.empty() ? TextPrintf("\n%d. Drukarka %d", i + 1, i + 1) : TextPrintf("\n%d. %s", i + 1, name.c_str());
  }
  return printers;
}

// The name is empty for a number of 0 or less, which is not looked up, and for an operator that is
// not found; the windows then show the number with empty brackets.
std::string OperatorName(int number) {
  CKelner operators;
  WaiterRecord w{};
  if (number <= 0 || operators.FindOperatorByNumber(&w, number) <= 0) return {};
  return FieldText(w.name);
}

}  // namespace

// The text must already be terminated, since the flags go after what it holds. The heading is
// added even when no flag is set, and the result counts the earlier text too, not just the part
// added.
int ProductFlagsText(uint16_t flags, char* text, int size) {
  MESORA_TRACE(-311401);
  if (!text || size <= 0) return 0;
  Append(text, size, "\nFLAGI PRODUKTU:\n");
  for (const FlagText& f : kProductFlags)
    if (flags & f.bit) Append(text, size, f.text);
  return static_cast<int>(strnlen(text, static_cast<size_t>(size)));
}

// A time in the future counts as 0. Units are cut, not rounded: 93,784 seconds make 1,563 minutes,
// 26 hours and 1 day, shown as 1 day 2 hours; 5,400 seconds show as 1 hour 30 minutes.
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
  // The converted date is for display only; the time difference below takes the date as the line
  // stores it.
  HostConvertDateText(date, data.c_str());
  HostTodayDate(today);
  HostCurrentTime(now);
  const std::string elapsed = ElapsedSinceText(HostDateTimeDiff(data.c_str(), today, godz.c_str(), now));
  const std::string vat = TextPrintf("%2.2f%% (%d)", HostVatRate(l.Vat), static_cast<int>(l.Vat));
  // A price mask of 0 means the line has a price of its own. Otherwise the level found from the
  // mask is shown one higher, so level 0 reads as 1.
  const std::string level =
      l.NrCeny ? TextPrintf("%d", PriceLevelFromMask(l.NrCeny) + 1) : std::string("własna"_mz);
  char text[4096] = {};
  // Quantities and the discount are held in thousandths, prices in ten-thousandths: Ilosc 1500
  // shows as 1.5 and CenaBrutto 125000 as 12.50. This call writes from the start of the buffer, so
  // it must come before every Append.
  std::snprintf(text, sizeof text,
                "%-.40s %s Jm:%s VAT:%s\nPozycję dodano o godz: %s w dniu %s %s.\nPozycję dodał operator:%d (%s)\n"
                "Nr zamówienia:#%04d na stoliku: %d/%d\nIlość zamówiona: %g\nIlość zlecona kuchni: %g\n"
                "Nr ceny: %s (%.2f) Rabat %.3f Cena po rabacie:%.2f\n"_mz,
                FieldText(l.Nazwa).c_str(), FieldText(l.Symbol).c_str(), FieldText(l.Jm).c_str(), vat.c_str(),
                godz.c_str(), date, elapsed.c_str(), static_cast<int>(l.NrOperatora),
                OperatorName(l.NrOperatora).c_str(), static_cast<int>(l.NrZamowienia), static_cast<int>(l.NrStolika),
                static_cast<int>(l.NrSali), l.Ilosc / 1000.0, l.IloscKuchnia / 1000.0, level.c_str(),
                l.CenaBezRabatu / 10000.0, l.Rabat / 1000.0, l.CenaBrutto / 10000.0);
  for (int b = 0; b < 13; ++b)
    if (l.Status & (1u << b)) Append(text, sizeof text, kStatusTexts[b]);
  const std::string printers = PrinterListText(l.Drukarki);
  if (!printers.empty()) {
    Append(text, sizeof text, "\nProdukt drukowany jest na drukarkach:");
    Append(text, sizeof text, printers.c_str());
  }
  ProductFlagsText(static_cast<uint16_t>(l.FlagiTow), text, sizeof text);
  // The cancellation goes in last, so it is the first part to be cut if the buffer fills up. The
  // formatted string is a temporary that lives until Append has copied it.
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
  ShowMessageBox("Uwaga", OrderItemInfoText(*line).c_str(), 1);
}

namespace {

constexpr int kProductRegister = 49;

// The host's record of the product loaded into its current record: the
// record, null when it cannot be loaded or is another product.
unsigned char* LoadHostProduct(const ProductEntry& e) {
  // The pointer returned belongs to the host and shows its current record, so a caller must copy
  // what it needs before another load. The current product number and warehouse are set for the
  // load and not put back afterwards.
  RegisterDescriptor* d = HostGetRegisterDescriptor(kProductRegister);
  void* record = d ? HostInitRegisterBuffer(d, 255) : nullptr;
  if (!record) return nullptr;
  *HostCurrentProductNumberRef() = e.productId;
  *HostCurrentWarehouseRef() = e.warehouse;
  if (!HostLoadProduct(-1, 0)) return nullptr;
  auto* r = static_cast<unsigned char*>(record);
  int16_t id = 0;
  // Copied byte by byte because the record is a plain byte buffer, where a field need not be
  // aligned for its type.
  std::memcpy(&id, r + host_product::kProductId, sizeof id);
  return id == e.productId ? r : nullptr;
}

// The stock is signed and in thousandths, as in ProductEntry, so -2000 is a shortage of 2 units.
int32_t HostStockOf(const unsigned char* r) {
  int32_t stock = 0;
  std::memcpy(&stock, r + host_product::kStock, sizeof stock);
  return stock;
}

// Types 7 to 16 share one text. A type not known here gives an empty text, which adds nothing to
// the window.
const char* ProductTypeText(int type) {
  switch (type) {
    case 1: return "Produkt jest dodatkiem dostępnym w swojej grupie\n"_mz;
    case 2: return "Produkt jest dodatkiem dostępnym w każdej grupie\n"_mz;
    case 3: return "Produkt jest normalnym towarem oraz dodatkiem dostępnym w każdej grupie\n"_mz;
    case 4: return "Zestaw z ceną własną (składniki są z cenami zerowymi)\n"_mz;
    case 19: return "Zestaw z ceną własną (składniki tworzą cenę po rabatowaniu)\n"_mz;
    case 18: return "Zestaw z ceną własną (zestaw i składniki drukowane na paragonie)\n"_mz;
    case 5: return "Zestaw z ceną wyliczana ze składników (główna pozycja zestawu ma cenę zerową)\n"_mz;
    case 6: return "Zestaw z ceną wyliczana ze składników (składniki są z cenami zerowymi)\n"_mz;
    case 17: return "Zestaw pomocniczy (pobierane są tylko składniki)\n"_mz;
    default: return type >= 7 && type <= 16 ? "Produkt jest dodatkiem w jednej z nadgrup\n"_mz : "";
  }
}

}  // namespace

// The stock comes as a parameter, not from the entry, so that the window can show the host's
// figure while the entry keeps its own. Stock is in thousandths and prices in ten-thousandths.
std::string ProductInfoText(const ProductEntry& e, int32_t stock) {
  MESORA_TRACE(-311404);
  const std::string vat = TextPrintf("%2.2f%% (%d)", HostVatRate(e.vat), static_cast<int>(e.vat));
  char text[3072] = {};
  std::snprintf(text, sizeof text,
                "%-.40s VAT:%s\nSymbol: %s PKWIU:%s\nIndeks: %s\nStan magazynowy: %g %s\nNr magazynu: %d\n"
                "Cena 1: %.2f\nCena 2: %.2f\nCena 3: %.2f\n",
                FieldText(e.name).c_str(), vat.c_str(), FieldText(e.symbol).c_str(),
                FieldText(e.classification).c_str(), FieldText(e.code).c_str(), stock / 1000.0,
                FieldText(e.unit).c_str(), static_cast<int>(e.warehouse), e.pricesB[0] / 10000.0,
                e.pricesB[1] / 10000.0, e.pricesB[2] / 10000.0);
  ProductFlagsText(e.flags, text, sizeof text);
  Append(text, sizeof text, ProductTypeText(e.type));
  const std::string printers = PrinterListText(e.printers);
  if (!printers.empty()) {
    Append(text, sizeof text, "\nProdukt drukowany jest na drukarkach:");
    Append(text, sizeof text, printers.c_str());
  }
  return text;
}

int ZeroProductStock(ProductEntry* e) {
  MESORA_TRACE(-311405);
  if (!e) return 1;
  // The host's record is read first: the entry shows 0 only when the
  // correction was booked and the product stored.
  unsigned char* r = LoadHostProduct(*e);
  if (!r) {
    ShowMessageBoxF("Uwaga", "Nie znaleziono towaru o Id=%d"_mz, 1, static_cast<int>(e->productId));
    return 1;
  }
  const int32_t stock = HostStockOf(r);
  // Nothing to correct: no movement is booked, and only the entry is brought into line with the
  // host.
  if (stock == 0) {
    e->stock = 0;
    return 0;
  }
  char date[9] = {};
  HostStockCorrectionDate(date);
  // The correction runs against the sign of the stock, and one side is always 0: -2000 books 2000
  // in, 3500 books 3500 out.
  const int32_t in = stock < 0 ? -stock : 0;
  const int32_t out = stock > 0 ? stock : 0;
  // The order matters: each step runs only if the one before it succeeded. The first three calls
  // report success with 0, the last with a value other than 0, hence the different test.
  const bool booked = HostAddStockMovement(e->warehouse, e->productId, in, out, date, "Korekta stanu Mesora") == 0 &&
                      HostPostStockMovements() == 0 &&
                      HostUpdateStockProduct(e->warehouse, e->productId) == 0 &&
                      HostLoadProduct(2, 0) != 0;
  if (!booked) {
    ShowMessageBoxF("Uwaga", "Nie zaksięgowano korekty stanu towaru o Id=%d.\nStan magazynowy: %g"_mz, 0x3C008,
                    static_cast<int>(e->productId), stock / 1000.0);
    // The entry takes the stock read before the booking was tried, so the panel goes on showing a
    // figure that came from the host.
    e->stock = stock;
    return 1;
  }
  e->stock = 0;
  return 0;
}

void ShowProductInfo(ProductEntry* entry, int allowZeroing) {
  MESORA_TRACE(-311406);
  if (!entry) return;
  // The entry's stock is the fallback. The host's figure replaces it for display only; the entry
  // is not changed by just opening the window.
  int32_t stock = entry->stock;
  if (const unsigned char* r = LoadHostProduct(*entry)) stock = HostStockOf(r);
  const std::string text = ProductInfoText(*entry, stock);
  if (!allowZeroing) {
    ShowMessageBox("info o produkcie", text.c_str(), 1);
    return;
  }
  // The first literal is split after \x05 because a hex escape takes in every hex digit that
  // follows, and the F12 would become part of it. The null ends the list.
  const char* buttons[] = {"\x05" "F12\x01 OK", "~Z~eruj stan", nullptr};
  constexpr int kStyle = 0x805;
  // The answer's value depends on the window style, so both calls must get the same kStyle. The
  // result of the zeroing is not needed here, as ZeroProductStock shows its own message on
  // failure.
  if (HostMessageBoxButtons("Uwaga", text.c_str(), kStyle, buttons) == dialogs::OwnButtonAnswer(kStyle, 1))
    ZeroProductStock(entry);
}

}  // namespace mesora
