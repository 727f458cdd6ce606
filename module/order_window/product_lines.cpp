// The order window's lines from products: the stock check, the line built
// from a product, and the quantity and amount limits of an order.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/core/register_catalogue.h"
#include "module/core/messages.h"
#include "module/inc/money.h"
#include "module/inc/trace.h"
#include "module/orders/order_line_lists.h"
#include "module/order_window/zamowienie2.h"
#include "module/products/order_line.h"

namespace mesora {
namespace {

// Builds an order line from a chosen product and holds the order to its stock, agreement and
// amount limits. PrepareLineFromProduct checks the stock, then fills the current line record in
// place, taking up the price and note entered beforehand. The Check methods return 0 to let the
// order go on and another value to stop it, mostly after showing the reason themselves;
// EventQuantityLeft returns a quantity instead. Quantities are in thousandths and amounts in
// ten-thousandths throughout, and a limit of 0 means there is none.
constexpr int kProductRegister = 49;

// Sale options of the order screen (the "OpcjeOgolne" order options).
constexpr uint16_t kAskPriceAll = 0x0004;
constexpr uint16_t kAskPriceByHand = 0x0008;
constexpr uint16_t kAskPriceZero = 0x0080;
constexpr uint16_t kRefuseZeroPrice = 0x0100;

// This is the register's one current record, not a new one: what is written through the pointer
// replaces the line held there.
OrderItemRecord* CurrentLine() {
  return static_cast<OrderItemRecord*>(CurrentRecordOf(1270));
}

}  // namespace

// Returns 0 when the stock is enough, when the user agrees to go on, or when the register can not
// be opened; 1 when it is too low; -1 when the product is not found. Callers here stop only on 1.
int CheckProductStock(short warehouse, int product, int wanted, int* stock, int ask) {
  MESORA_TRACE(-3613);
  RegisterDescriptor* d = HostGetRegisterDescriptor(kProductRegister);
  void* record = d ? HostInitRegisterBuffer(d, 255) : nullptr;
  if (!d || !record) return 0;
  *HostCurrentProductNumberRef() = product;
  *HostCurrentWarehouseRef() = warehouse;
  // The load call is not given the product, so the current product and warehouse must be set
  // before it. The id is compared afterwards because the buffer could hold another product.
  const int loaded = HostLoadProduct(-1, 0);
  const auto* r = static_cast<const unsigned char*>(record);
  int16_t id = 0;
  std::memcpy(&id, r + host_product::kProductId, sizeof id);
  if (!loaded || id != product) {
    ShowMessageBoxF("Uwaga"_mz, "Nie znaleziono towaru o Id=%d"_mz, 1, product);
    return -1;
  }
  int32_t have = 0;
  // The fields lie at byte offsets in a raw record, so they are copied out and not read through a
  // cast pointer, which could be misaligned.
  std::memcpy(&have, r + host_product::kStock, sizeof have);
  // Stored before the comparison, so the caller learns the stock also when it is too low.
  if (stock) *stock = have;
  if (have >= wanted) return 0;
  if (!ask) return 1;
  char name[121] = {};
  HostCopyText(name, reinterpret_cast<const char*>(r + host_product::kName), 120);
  const int answer = ShowMessageBoxF(
      "Uwaga"_mz,
      "Produkt:\n%s\nmoże mieć za mały stan magazynowy.\nObecny stan magazynowy:%.3f\nCzy kontynuować?"_mz, 0x10006,
      name, have / 1000.0);
  return answer == 0x5009 ? 0 : 1;
}

// Returns 0 when the line is ready and 1 when it is refused. A refusal at the price step comes
// after the current record has been filled, so the caller must go by the result and not by the
// record.
int CZamowienie2::PrepareLineFromProduct(ProductEntry* entry, int quantity, int priceLevel, int checkStock) {
  MESORA_TRACE(-3614);
  if (!entry || priceLevel < 0 || priceLevel > 9) return 1;
  const bool selfService = runMode == kWindowSelfService;
  if (checkStock) {
    int stock = 0;
    // Self-service customers are not asked whether to go on; a shortage simply ends in the message
    // below.
    const int r = CheckProductStock(entry->warehouse, entry->productId, quantity, &stock, selfService ? 0 : 1);
    // For a product not found no stock was read, so the entry keeps its old figure, and the line
    // is still built.
    if (r != -1) entry->stock = stock;
    if (r == 1) {
      if (selfService) ShowMessageBox("Uwaga"_mz, "W tej chwili brak towaru"_mz, 1);
      return 1;
    }
  }
  OrderItemRecord* line = CurrentLine();
  if (!line) return 1;
  // The record may hold an earlier line, and fields not set below would carry over from it. The
  // product's fields come next, so the order's own values are written over them.
  std::memset(line, 0, sizeof *line);
  CopyProductEntryToRecord(line, entry);
  line->Ilosc = quantity;
  line->NrSali = static_cast<int16_t>(stoliki.currentHall);
  line->NrStolika = static_cast<int16_t>(tableNumber);
  line->NrZamowienia = orderNumber;
  line->NrOperatora = static_cast<int16_t>(stoliki.operatorNumber);
  // Without a preset discount the line keeps the one that came with the product.
  if (presetDiscount != 0) line->Rabat = presetDiscount;
  line->Identyfikator = entry->productId;
  // Decided once here, as enteredPrice is cleared further down. The entered price is in whole
  // currency units: 12.5 becomes 125000.
  const bool typed = std::fabs(enteredPrice) >= kZero;
  line->CenaBrutto = EnteredPriceOr(entry->pricesB[priceLevel]);
  if (typed)
    line->CenaBezRabatu = enteredPrice * 10000.0;
  else
    line->CenaBezRabatu = (line->Status2 & 0x2000) ? entry->pricesB[priceLevel] : entry->listPrices[priceLevel];
  line->CenaOryginalna = entry->listPrices[priceLevel];
  if (catalogue && catalogue->FoundByBarcode()) {
    if (const BarcodeRecord* b = catalogue->Barcodes().LastFound()) {
      line->Mnoznik = b->multiplier;
      PutText(line->Symbol, b->code);
      PutText(line->Uwagi, b->description);
    }
  }
  // A note entered beforehand replaces the barcode's description. It is cleared at once, so it
  // serves one line only.
  if (pendingNote[0]) {
    PutText(line->Uwagi, pendingNote);
    pendingNote[0] = 0;
  }
  // The entered price is also used up by one line. Such a line returns before a price level is
  // recorded and before the price question and the zero-price ban.
  if (typed) {
    enteredPrice = 0;
    return 0;
  }
  // The level is stored as a bit, not as a number: level 0 gives 1, level 3 gives 8.
  line->NrCeny = static_cast<uint16_t>(1u << priceLevel);
  const uint16_t options = opcje.Data().local.orderOptions;
  const bool zero = std::fabs(line->CenaBrutto) < kZero;
  const bool ask = (options & kAskPriceAll) || ((options & kAskPriceByHand) && (line->FlagiTow & kPriceByHand)) ||
                   ((options & kAskPriceZero) && zero);
  if (ask && askLinePrice) askLinePrice(this, line);
  // The price is measured again, and the earlier result not reused, because the question may have
  // changed it.
  if ((options & kRefuseZeroPrice) && std::fabs(line->CenaBrutto) < kZero) {
    ShowMessageBox("Uwaga"_mz, "Zakaz pobrania pozycji z zerową ceną"_mz, 0x3C008);
    return 1;
  }
  return 0;
}

int CZamowienie2::CheckQuantityChange(int newQuantity, OrderItemRecord* line) {
  MESORA_TRACE(-3615);
  if (!line) return 0;
  const bool selfService = runMode == kWindowSelfService;
  // The line's old quantity is taken out of the order's total and the new one put in. With 5000 of
  // the product in the order, 2000 of it on this line, a change to 4000 asks for 7000.
  const int wanted = ProductQuantityInOrder(line->NrMag, line->Identyfikator) - line->Ilosc + newQuantity;
  int stock = 0;
  const int r = CheckProductStock(line->NrMag, line->Identyfikator, wanted, &stock, selfService ? 0 : 1);
  // The catalogue entry gets the stock just read, so later readers of the entry see the fresh
  // figure.
  if (r != -1 && catalogue)
    if (ProductEntry* e = catalogue->FindProduct(line->Identyfikator, line->NrMag)) e->stock = stock;
  if (r != 1) return 0;
  if (selfService) {
    char name[122] = {};
    std::memcpy(name, line->Nazwa, sizeof line->Nazwa);
    // With nothing in stock there is no smaller quantity to suggest, so the message leaves the
    // maximum out.
    if (stock < 1)
      ShowMessageBoxF("Uwaga"_mz, "%-.40s\nW tej chwili brak towaru."_mz, 1, name);
    else
      ShowMessageBoxF("Uwaga"_mz, "%-.40s\nNie można sprzedać w takiej ilości\nMaksymalna ilość to %.3g"_mz, 1, name,
                      stock / 1000.0);
  }
  return 1;
}

namespace {

// Ordered of the line's product at its price over lists 0-2, without the
// re-order copies of the event catalogue; skip: the position of the
// current list left out (-1 none).
int OrderedAtPrice(const CZamowienie& o, const OrderItemRecord& line, int skip) {
  double ordered = 0;
  for (int l = 0; l < 3; ++l)
    for (int i = 0; o.lists[l] && i < o.counts[l]; ++i) {
      const OrderItemRecord& x = o.lists[l][i];
      if (l == o.currentList && i == skip) continue;
      // The same product at another price is counted apart, since the agreement is looked up by
      // price as well.
      if (x.NrMag == line.NrMag && x.Identyfikator == line.Identyfikator &&
          std::fabs(x.CenaBrutto - line.CenaBrutto) <= kZero && !(x.FlagiTow & kEventReorderCopy))
        ordered += x.Ilosc;
    }
  return static_cast<int>(ordered);
}

}  // namespace

// With change set, the line at index is left out and newQuantity counts in its place; otherwise
// the line's own quantity is added on top of the lists. Example: 10000 agreed and 6000 on other
// lines, so a change to 5000 makes 11000 and is refused.
int CZamowienie2::CheckEventQuantity(int index, const OrderItemRecord* line, int change, int newQuantity) {
  MESORA_TRACE(-3618);
  if (!line || eventId == 0 || (line->FlagiTow & kEventReorderCopy) || !eventAgreement) return 0;
  int agreed = 0;
  // A lookup that fails sets no limit, so the line passes.
  if (eventAgreement(eventId, line->NrMag, line->Identyfikator, line->CenaBrutto, &agreed) != 0) return 0;
  const int total = OrderedAtPrice(*this, *line, change ? index : -1) + (change ? newQuantity : line->Ilosc);
  if (agreed != 0 && total > agreed) {
    ShowMessageBoxF("Uwaga"_mz,
                    "Produkt nie może być dodany w większej ilości\n(Zgodnie z umową o imprezę)\nMaksymalna ilośc "
                    "tego produktu to: %.2f"_mz,
                    0x2001, agreed / 1000.0);
    return 1;
  }
  return 0;
}

int CZamowienie2::EventQuantityLeft(const OrderItemRecord* line) {
  MESORA_TRACE(-3619);
  if (!line || eventId == 0 || (line->FlagiTow & kEventReorderCopy) || !eventAgreement) return 0;
  int agreed = 0;
  if (eventAgreement(eventId, line->NrMag, line->Identyfikator, line->CenaBrutto, &agreed) != 0) return 0;
  // The result is negative when more than the agreed quantity is already ordered. A 0 can mean
  // that nothing is left or that no agreement applies, and the caller can not tell which.
  return agreed - OrderedAtPrice(*this, *line, -1);
}

int CZamowienie2::CheckQuantityLimits() {
  MESORA_TRACE(-3616);
  if (!catalogue) return 0;
  // A product is totalled over the whole order (lists 0-2), so the same
  // product in two courses is held to one minimum and maximum.
  for (int l = 0; l < 3; ++l) {
    for (int i = 0; i < counts[l]; ++i) {
      const OrderItemRecord& line = lists[l][i];
      if (line.Identyfikator == 0) continue;
      // A product is checked at its first line only; the search goes over the earlier lists and
      // the lines above this one. The same number in another warehouse is a separate product.
      bool seen = false;
      for (int pl = 0; pl <= l && !seen; ++pl)
        for (int pi = 0; pi < (pl == l ? i : counts[pl]) && !seen; ++pi)
          seen = lists[pl][pi].Identyfikator == line.Identyfikator && lists[pl][pi].NrMag == line.NrMag;
      if (seen) continue;
      const ProductEntry* e = catalogue->FindProduct(line.Identyfikator, line.NrMag);
      // A product the catalogue does not hold has no known limits and is passed over.
      if (!e) continue;
      const int total = ProductQuantityInOrder(line.NrMag, line.Identyfikator);
      // With a minimum of 2000, two lines of 1000 in different courses pass and a single one is
      // refused. The first breach ends the check, so the user sees one message at a time.
      if (e->minimumPerOrder != 0 && total < e->minimumPerOrder) {
        ShowMessageBoxF("Uwaga"_mz,
                        "Za mała ilość produktu: %.40s\nZamówiono %.4g, natomiast minimalna dopuszczalna ilość tego "
                        "produktu w zamówieniu to %.4g\nUsuń produkt lub zmień ilość."_mz,
                        0x2001, e->name, total / 1000.0, e->minimumPerOrder / 1000.0);
        return 1;
      }
      if (e->maximumPerOrder != 0 && total > e->maximumPerOrder) {
        ShowMessageBoxF("Uwaga"_mz,
                        "Za duża ilość produktu: %.40s\nZamówiono %.4g, natomiast maksymalna dopuszczalna ilość tego "
                        "produktu w zamówieniu to %.4g\nUsuń produkt lub zmień ilość."_mz,
                        0x2001, e->name, total / 1000.0, e->maximumPerOrder / 1000.0);
        return 1;
      }
    }
  }
  return 0;
}

int CZamowienie2::CheckOrderLimit() {
  MESORA_TRACE(-3617);
  const double limit = amountLimit;
  if (std::fabs(limit) < kZero) return 0;
  const double total = OrderValueTotal(nullptr, nullptr, 0, 0);
  // A total equal to the limit is still accepted. Both are in ten-thousandths: a limit of 1000000
  // is shown as 100.00.
  if (total > limit) {
    ShowMessageBoxF("Uwaga"_mz, "Ustalony limit dla tego zamówienia: %.2f\nzostał przekroczony.\nProszę zmienić zamówienie."_mz,
                    0x2001, limit / 10000.0);
    return 1;
  }
  return 0;
}

}  // namespace mesora
