// Internet orders booked as open bills: the order's header and delivery
// data, its lines mapped to the catalogue's products, the table of the
// reserved range, and the two loops that fetch orders from the host's
// internet-order service.
#include "module/kiosk/web_orders.h"

#include <cmath>
#include <cstring>
#include <string>

#include "hostapi/dialogs.h"
#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/orders/rachunki.h"
#include "module/core/log.h"
#include "module/core/messages.h"
#include "module/screen/runmode.h"
#include "module/inc/order_records.h"
#include "module/inc/table_button_state.h"
#include "module/inc/text_field.h"
#include "module/inc/trace.h"
#include "module/order_window/order_window.h"
#include "module/orders/zamowienie.h"
#include "module/products/order_line.h"
#include "module/products/product_catalogue.h"

namespace mesora {
namespace {

// Pulls orders from the host into two lists of raw byte records, one for orders and one for lines,
// and turns one order per round into a stored bill. Both loops follow the same path: Fetch refills
// the lists and answers an index or a negative code, ImportInternetOrder books the order at that
// index, and SendBookedOrder or the order window takes over by document number. The header being
// built is the shared one behind CRachunki::Current(), so booking, reading back and sending must
// run one after another. Lines belong to an order by its position in the list, which holds only
// until the next Fetch clears both lists.
constexpr int kProductRegister = 49;
constexpr int kWarningStyle = 0x841;  // OK and Ignore: "~N~ie informuj więcej" answers Ignore
constexpr int kDontWarnAgain = dialogs::OwnButtonAnswer(kWarningStyle, 1);
constexpr int kBoxCancel = 0x5002;
// Answers of the service.
constexpr int kServiceOff = -1, kServiceCancelled = -2, kNoNewOrders = -3, kNoOrderFile = -4, kBadOrderFile = -5;

// Copies the bytes out because a field may lie at an offset unaligned for its type, where reading
// through a cast pointer would be undefined. Nothing is checked here: T must have the field's
// exact size and the offset must lie inside the record.
template <class T>
T Get(const uint8_t* record, int offset) {
  T v;
  std::memcpy(&v, record + offset, sizeof v);
  return v;
}

// A text of the service's record, cut to the field (the service's texts
// are zero-ended, but a record is never trusted to be).
template <size_t N>
void TakeWebText(char (&field)[N], const uint8_t* record, int offset, int width) {
  // The smaller of the field's room and the record's width: a 42-byte name buffer with width 40
  // takes at most 40 bytes. The search for the zero stops there too, so an unterminated text
  // cannot run into the next field.
  const int n = static_cast<int>(N) - 1 < width ? static_cast<int>(N) - 1 : width;
  const void* end = std::memchr(record + offset, 0, static_cast<size_t>(n));
  const size_t len = end ? static_cast<size_t>(static_cast<const uint8_t*>(end) - (record + offset))
                         : static_cast<size_t>(n);
  // Clearing the whole field supplies the ending zero, since at most N - 1 bytes are copied over
  // it.
  std::memset(field, 0, N);
  std::memcpy(field, record + offset, len);
}

// The catalogue's entry of a product, or the host's product made into one
// (in `local`): null when neither has it.
const ProductEntry* FindOrLoadProduct(CTowaryGastro* catalogue, int product, int warehouse, ProductEntry* local) {
  // The entry returned belongs either to the catalogue or to the caller's `local`, so `local` must
  // live as long as the result is used. The fallback also changes the host's current product and
  // warehouse, and does not put them back.
  MESORA_TRACE(-279001);
  if (catalogue)
    if (ProductEntry* e = catalogue->FindProduct(static_cast<short>(product), static_cast<short>(warehouse))) return e;
  RegisterDescriptor* d = HostGetRegisterDescriptor(kProductRegister);
  void* record = d ? HostInitRegisterBuffer(d, 255) : nullptr;
  if (!record) return nullptr;
  *HostCurrentProductNumberRef() = product;
  *HostCurrentWarehouseRef() = static_cast<int16_t>(warehouse);
  // The two host references set above select what is loaded, so they must be written before this
  // call.
  if (!HostLoadProduct(-1, 0)) return nullptr;
  std::memset(local, 0, sizeof *local);
  MakeProductEntry(local, static_cast<short>(warehouse), record);
  // An entry made from a record that carries another product number counts as not found.
  if (local->productId != product) return nullptr;
  return local;
}

// The mapping warnings of one order, until the user turns them off.
struct Warnings {
  // One object serves all lines of an order, so turning the warnings off lasts to the end of that
  // order and the next one warns again.
  bool on = true;
  void Show(const char* format, const char* webName) {
    if (!on) return;
    std::string text = format;
    // Each format passed in must contain %s; without it find gives npos and replace throws.
    text.replace(text.find("%s"), 2, webName);
    if (ShowButtonsMessage("uwaga", text.c_str(), kWarningStyle, "~O~K"_mz, "~N~ie informuj więcej"_mz, nullptr) == kDontWarnAgain)
      on = false;
  }
};

constexpr const char* kNotMapped = "Towar: \x02%s\x01\nnie jest przypisany do towaru w Mesora\n";
constexpr const char* kBadlyMapped =
    "Towar: \x02%s\x01\nzostał nieprawidłowo przypisany do towaru w Mesora\n(lub jest na magazynie "
    "nieobsługiwanym przez Mesora)"_mz;

// One web line into the line buffer: false when the line is left out.
bool MakeLine(const uint8_t* w, const WebOrderSettingsRecord& s, CTowaryGastro* catalogue, Warnings* warnings,
              OrderItemRecord* line) {
  // Data is laid down in layers, later ones overriding earlier: web name and note, then the mapped
  // product or the defaults of the settings, then the substitute, then the web line's own
  // quantity, price and add-on marks.
  MESORA_TRACE(-279002);
  char webName[42] = {};
  TakeWebText(webName, w, web_line::kName, 40);
  std::memset(line, 0, sizeof *line);
  const int product = Get<int32_t>(w, web_line::kProduct), warehouse = Get<int32_t>(w, web_line::kWarehouse);
  PutText(line->Nazwa, webName);
  TakeWebText(line->Uwagi, w, web_line::kNote, 40);
  ProductEntry local{};
  bool found = false;
  if (product != 0) {
    if (const ProductEntry* e = FindOrLoadProduct(catalogue, product, warehouse, &local)) {
      CopyProductEntryToRecord(line, e);
      found = true;
    } else {
      warnings->Show(kBadlyMapped, webName);
    }
  }
  // Without a product the tax rate, printers and unit come from the settings. The line was zeroed,
  // so its kitchen flag depends on the printers alone: printers 1 gives a kitchen line, printers 0
  // one without preparation.
  if (!found) {
    line->Vat = s.vat;
    line->Drukarki = s.printers;
    TakeWebText(line->Jm, reinterpret_cast<const uint8_t*>(s.unit), 0, 5);
    if (s.printers != 0) line->FlagiTow |= 1;
    line->Status = (line->FlagiTow & 1) ? kItemKitchen : kItemNoPreparation;
  }
  // The substitute product.
  const int substitute = Get<int32_t>(w, web_line::kSubstitute);
  bool substituted = false;
  // Needs both a request on the line and a substitute in the settings. Value 1 takes over the
  // whole product, other non-zero values only its tax rate; in both cases the line is later
  // numbered as the substitute.
  if (substitute != 0 && s.substituteProduct != 0) {
    ProductEntry other{};
    if (const ProductEntry* e = FindOrLoadProduct(catalogue, s.substituteProduct, s.substituteStore, &other)) {
      if (substitute == 1) CopyProductEntryToRecord(line, e);
      else line->Vat = static_cast<uint16_t>(e->vat);
      substituted = true;
    } else {
      warnings->Show(kBadlyMapped, webName);
    }
  }
  // The copied product may have brought its own name, so the web name is put back unless bit 0x02
  // keeps the product's. Bit 0x04 does the same for the printers.
  if (!(s.keepFlags & 0x02)) PutText(line->Nazwa, webName);
  if (!(s.keepFlags & 0x04)) line->Drukarki = s.printers;
  // Drops an add-on mark that came with the product, so that only the web line's own mark below
  // decides.
  line->Status &= static_cast<uint16_t>(~kItemAddOn);
  line->TypTow = 0;
  // Thousandths of the quantity, rounded: 1.005 is 1,005 and not 1,004.
  const double quantity = Get<double>(w, web_line::kQuantity), value = Get<double>(w, web_line::kValue);
  line->Ilosc = std::isfinite(quantity) ? static_cast<int32_t>(std::llround(quantity * 1000.0)) : 0;
  // The web value is for the whole line, while the price is per unit in ten-thousandths: value
  // 50.0 with Ilosc 2000 gives 50 / 2 * 10000 = 250000. The test for zero prevents a division by
  // zero; such a line keeps the price it had.
  if (line->Ilosc != 0 && std::isfinite(value)) line->CenaBrutto = value / (line->Ilosc / 1000.0) * 10000.0;
  line->NrTowaru = Get<int16_t>(w, web_line::kItem);
  line->Identyfikator = static_cast<int16_t>(substituted ? s.substituteProduct : product);
  line->NrMag = static_cast<int16_t>(substituted ? s.substituteStore : warehouse);
  // 1 marks an add-on, -1 an add-on that is deducted; other values leave a plain line.
  const int16_t addOn = Get<int16_t>(w, web_line::kAddOn);
  if (addOn == 1) line->Status |= kItemAddOn;
  if (addOn == -1) line->Status |= kItemAddOn | kItemDeducted;
  // The price before discount is filled in only when the product left it at practically zero,
  // hence the tolerance instead of an exact comparison.
  if (std::fabs(line->CenaBezRabatu) < 0.00001) line->CenaBezRabatu = line->CenaBrutto;
  return true;
}

// Fetches with the waiting notice shown.
int Fetch(int lastIndex, void* orders, void* lines, int* openOnScreen) {
  MESORA_TRACE(-279003);
  // Emptied before each request, so an index or line of the previous answer must not be used after
  // this point.
  HostWebTabClear(orders);
  HostWebTabClear(lines);
  ShowMessageBox("Uwaga"_mz, "Wczytanie zamówień z internetu, proszę czekać"_mz, 0x200);
  const int r = HostNextWebOrder(lastIndex, orders, lines, openOnScreen);
  HostCloseMessageWindow();
  return r;
}

// The two lists of the service, freed with the loop.
struct WebLists {
  // Must not be copied: the destructor frees both lists, and a copy would free them a second time.
  // Ok() is to be checked before the first fetch, as either list may be null.
  void* orders = HostWebTabCreate(kWebOrderSize, kWebListGrowth);
  void* lines = HostWebTabCreate(kWebOrderLineSize, kWebListGrowth);
  ~WebLists() {
    HostWebTabFree(orders);
    HostWebTabFree(lines);
  }
  bool Ok() const { return orders && lines; }
};

constexpr const char* kServiceOffText = "System zamówień internetowych\njest wyłączony lub niezdefiniowany."_mz;
constexpr const char* kBadFileText =
    "Plik z zamówieniami internetowymi jest niepełny lub nie jest plikiem zamówień - nic nie wczytano."_mz;

// The booked order read back and sent to the kitchen; its lines and
// header stored after a send that did not fail. The kitchen's answer.
int SendBookedOrder(int ident, int op) {
  MESORA_TRACE(-279004);
  CZamowienie o;
  if (o.OtworzPlikZamowienia(ident) != 0) return -1;
  const int read = o.WczytajZamowienie();
  // Closed before the result is looked at, so a failed read does not leave the file open.
  o.ZamknijPlikZamowienia();
  if (read != 0) return -1;
  const OrderHeaderRecord* h = CRachunki::Current();
  // The sending object is given its number, hall, table and operator here, from the header just
  // read, before the kitchen call.
  o.orderNumber = h->NrZamowienia;
  o.stoliki.currentHall = h->NrSali;
  o.tableNumber = h->NrStolika;
  o.stoliki.operatorNumber = op;
  const int sent = o.SendToKitchen(0, 0, 0, 0, 0);
  if (sent < 0) return sent;
  // The header is stored only once the lines are. A failed store does not change the answer, which
  // tells of the kitchen alone.
  if (o.ZapiszZawartoscSrodkaZamowienia(nullptr, nullptr, nullptr, nullptr) == 0)
    o.ZapiszNaglowekZamowieniaWOtwartych(1, 0);
  return sent;
}

}  // namespace

int NextRangeTable(WebOrderSettingsRecord* s) {
  MESORA_TRACE(-279005);
  // A bound of 0 means no range is set: the answer is 0 and the counter stays as it was.
  if (s->firstTable == 0 || s->lastTable == 0) return 0;
  int table = s->lastTableGiven + 1;
  // Wraps round, and also catches a counter outside the range. For tables 10 to 12, last 10 gives
  // 11, last 12 gives 13 and so 10, and last 0 gives 1 and so 10. The change is in memory only;
  // saving it is the caller's task.
  if (table < s->firstTable || table > s->lastTable) table = s->firstTable;
  s->lastTableGiven = static_cast<int16_t>(table);
  return table;
}

int ImportInternetOrder(int index, void* orders, void* lines, int op, int* ident, CTowaryGastro* catalogue) {
  MESORA_TRACE(-279006);
  // Zeroed first, so every failing return leaves the caller with 0. An index without an order
  // returns before an order number is taken.
  if (ident) *ident = 0;
  WebOrderSettingsRecord s{};
  HostWebOrderSettingsRecord(-1, &s, sizeof s);
  const auto* w = static_cast<const uint8_t*>(HostWebTabAt(orders, index));
  if (!w) return kWebNoSuchOrder;
  CZamowienie o;
  OrderHeaderRecord* h = CRachunki::Current();
  // The header is shared, so whatever an earlier order left in it has to go before this one is
  // filled in.
  std::memset(h, 0, sizeof *h);
  o.orderNumber = static_cast<int16_t>(o.opcje.NextOrderNumber(1));
  o.stoliki.operatorNumber = op;
  h->NrOperatora = static_cast<int16_t>(op);
  TakeWebText(o.takeawayAddress, w, web_order::kAddress, 50);
  TakeWebText(o.takeawayName, w, web_order::kName, 100);
  TakeWebText(o.takeawaySymbol, w, web_order::kPhone, 16);
  TakeWebText(o.takeawayInfo, w, web_order::kNote, 60);
  TakeWebText(o.opis, w, web_order::kDescription, 20);
  TakeWebText(o.takeawayTime, w, web_order::kTime, 8);
  TakeWebText(o.takeawayDay, w, web_order::kDay, 8);
  TakeWebText(o.takeawayTaxId, w, web_order::kTaxId, 13);
  o.takeawayDeliveryMethod = static_cast<int16_t>(Get<uint16_t>(w, web_order::kMethod));
  o.zoneNumber = static_cast<int16_t>(Get<uint16_t>(w, web_order::kZone));
  o.paymentMethod = static_cast<int16_t>(Get<uint16_t>(w, web_order::kPayment));
  // Inverted: a record value of 0 sets the delivery data mark, anything else clears it.
  o.hasDeliveryData = Get<int32_t>(w, web_order::kMomentGiven) == 0 ? 1 : 0;
  const int32_t hall = Get<int32_t>(w, web_order::kHall), table = Get<int32_t>(w, web_order::kTable);
  if (hall != 0) o.stoliki.currentHall = hall;
  if (table != 0) o.tableNumber = table;
  o.status = o.takeawayDeliveryMethod != 3 ? 0x300u : 0u;
  char date[16] = {}, time[16] = {};
  HostTodayDate(date);
  HostCurrentTime(time);
  // A time of hours and minutes gets seconds added: "18:30" becomes "18:30:00", which fits the 16
  // bytes.
  if (std::strlen(time) == 5) std::strcat(time, ":00");
  // The table of the range for an order without one.
  bool rangeMoved = false;
  if (o.tableNumber == 0) {
    // The counter is compared rather than assumed to move: in a range of the single table 10 it
    // goes from 10 to 11 and back to 10, and nothing needs saving.
    const int16_t before = s.lastTableGiven;
    const int given = NextRangeTable(&s);
    if (given != 0) {
      o.tableNumber = given;
      o.stoliki.currentHall = s.rangeHall;
    }
    rangeMoved = s.lastTableGiven != before;
  }
  // Needed before the lines, which take their hall and table from this header.
  o.CopyToHeader(h);
  // The lines.
  Warnings warnings;
  const int lineCount = HostWebTabCount(lines);
  for (int i = 0; i < lineCount; ++i) {
    const auto* l = static_cast<const uint8_t*>(HostWebTabAt(lines, i));
    // Lines of other orders and lines not to import are passed over before
    // any warning about them.
    if (!l || Get<int32_t>(l, web_line::kWarehouse) < 0) continue;
    if ((l[web_line::kFlags] & 0x02) || Get<int32_t>(l, web_line::kOrder) != index) continue;
    if (Get<int32_t>(l, web_line::kProduct) == 0) {
      // Two independent bits: 0x02 warns about a line without a product, 0x01 leaves it out. With
      // 0x02 alone the line is booked after the warning, with the defaults of the settings.
      if (s.unmappedFlags & 0x02) {
        char webName[42] = {};
        TakeWebText(webName, l, web_line::kName, 40);
        warnings.Show(kNotMapped, webName);
      }
      if (s.unmappedFlags & 0x01) continue;
    }
    if (Get<int32_t>(l, web_line::kDiscount) != 0) {
      const double value = Get<double>(l, web_line::kValue);
      if (std::isfinite(value))
        o.DiscountAll(static_cast<int32_t>(std::llround(-value * 10000.0)), 0, 1, nullptr, 1, 0);
      continue;
    }
    OrderItemRecord line{};
    if (!MakeLine(l, s, catalogue, &warnings, &line)) continue;
    if (line.NrSali == 0 && line.NrStolika == 0) {
      line.NrSali = h->NrSali;
      line.NrStolika = h->NrStolika;
    }
    if (line.NrOperatora == 0) line.NrOperatora = h->NrOperatora;
    // Marks a line tied to no product number.
    if (line.Identyfikator == 0) line.Status2 = 4;
    PutText(line.Data, date);
    PutText(line.Godz, time);
    RecalcOrderItem(&line, 1);
    // The course number picks one of the three lists, for example 4 goes to list 1, and must be
    // set before the insertion.
    o.currentList = line.NrDania % 3;
    o.InsertItem(-3, &line);
  }
  for (int list = 0; list < 3; ++list) {
    // The rebuild works on the current list, so each one is made current in turn.
    o.currentList = list;
    o.RebuildCurrentList();
  }
  o.status |= kOrderFromInternet;
  // Copied again because the lines, the discount and the status bit came after the first copy.
  o.CopyToHeader(h);
  // Nothing is booked unless both the lines and the header are stored; the
  // range's counter moves only with a booked order.
  if (o.ZapiszZawartoscSrodkaZamowienia(nullptr, nullptr, date, time) != 0 || o.Ident_dok == 0) {
    ModuleLogF("Zamowienia internetowe: nie zapisano zamowienia #%04d", o.orderNumber);
    // Gives back the number taken at the start, as no bill carries it.
    o.opcje.ReleaseOrderNumber(o.orderNumber);
    return kWebNotSaved;
  }
  h = CRachunki::Current();
  o.CopyToHeader(h);
  // The document number is known good only after the lines are stored, so the header receives it
  // here, just before its own store.
  h->IdentDok = o.Ident_dok;
  if (o.ZapiszNaglowekZamowieniaWOtwartych(1, 0) != 0) {
    ModuleLogF("Zamowienia internetowe: nie zapisano naglowka zamowienia %d", o.Ident_dok);
    // Removes the lines already stored, which would otherwise remain as an order file without a
    // header.
    o.UsunPlikZamowienia();
    return kWebNotSaved;
  }
  if (rangeMoved) HostWebOrderSettingsRecord(1, &s, sizeof s);
  if (ident) *ident = o.Ident_dok;
  ModuleLogF("Zamowienia internetowe: zamowienie #%04d zapisane jako %d", o.orderNumber, o.Ident_dok);
  return 0;
}

int ProcessInternetOrders() {
  MESORA_TRACE(-279007);
  WebLists lists;
  if (!lists.Ok()) return 0;
  CTowaryGastro catalogue;
  catalogue.LoadCatalogue(0);
  int openOnScreen = 0;
  int r = Fetch(0, lists.orders, lists.lines, &openOnScreen);
  // The index of the last order handed over, passed to each following fetch.
  int last = 0;
  for (;;) {
    if (r == kServiceOff) {
      ShowMessageBox("Uwaga"_mz, kServiceOffText, 0x3C008);
      break;
    }
    if (r == kServiceCancelled) break;
    if (r >= 0) {
      last = r;
      ShowMessageBox("Uwaga"_mz, "Wczytanie zamówienia z internetu, proszę czekać"_mz, 0x200);
      int ident = 0;
      // A failed booking shows no message here; the loop goes on with the next fetch.
      if (ImportInternetOrder(r, lists.orders, lists.lines, 0, &ident, &catalogue) == 0 && ident > 0)
        SendBookedOrder(ident, 0);
      HostCloseMessageWindow();
    } else if (r == kBadOrderFile) {
      ShowMessageBox("Uwaga"_mz, kBadFileText, 0x3C008);
      break;
    } else if (HostTimedMessageBox(20000, "Uwaga"_mz, "W tej chwili brak jest zamówień - za chwilę ponowne sprawdzenie."_mz,
                                   9) == kBoxCancel) {
      break;
    }
    r = Fetch(last, lists.orders, lists.lines, &openOnScreen);
  }
  // The loop is left by break and not by return so that this is reached.
  if (CurrentRunMode() != kRunModeNone) HostQuitProgram(0);
  return 0;
}

int MenuInternetOrders(int) {
  MESORA_TRACE(-279009);
  return ProcessInternetOrders();
}

int ProcessInternetOrdersFromStartScreen(short* op, int operatorNumber, CTowaryGastro* catalogue) {
  MESORA_TRACE(-279008);
  WebLists lists;
  if (!lists.Ok()) return 0;
  // Passed to each fetch, which may change it: 1 opens the booked order in the order window, other
  // values send it straight to the kitchen.
  int openOnScreen = 1;
  // With the switch at 0 a "nothing yet" answer is asked again at once, a
  // few times only: a service that never answers does not hold the screen.
  int retries = 0;
  for (;;) {
    const int r = Fetch(0, lists.orders, lists.lines, &openOnScreen);
    if (r == kServiceOff) {
      ShowMessageBox("Uwaga"_mz, kServiceOffText, 0x3C008);
      return 0;
    }
    if (r == kServiceCancelled) return 0;
    if (r == kNoNewOrders) {
      ShowMessageBox("Uwaga"_mz, "Brak nowych zamówień."_mz, 0x2001);
      return 0;
    }
    if (r == kNoOrderFile) {
      ShowMessageBox("Uwaga"_mz, "Brak nowych zamówień\n(brak pliku z zamówieniami)."_mz, 0x2001);
      return 0;
    }
    if (r == kBadOrderFile) {
      ShowMessageBox("Uwaga"_mz, kBadFileText, 0x3C008);
      return 0;
    }
    if (r < 0) {
      // Only negative answers other than -1 to -5 get here. With the switch at 0 the first two in
      // a row are asked again and the third ends with the message.
      if (openOnScreen == 0 && ++retries < 3) continue;
      ShowMessageBox("Uwaga"_mz, "Brak nowych zamówień."_mz, 0x2001);
      return 0;
    }
    retries = 0;
    int ident = 0;
    // Ends the loop instead of going on to the next order, so the operator learns of the failure
    // at once.
    if (ImportInternetOrder(r, lists.orders, lists.lines, operatorNumber, &ident, catalogue) != 0 || ident <= 0) {
      ShowMessageBox("Uwaga"_mz, "Nie zapisano zamówienia z internetu - spróbuj ponownie."_mz, 0x3C008);
      return 0;
    }
    if (openOnScreen == 1) {
      PokazOknoZamowienia(0, 0, op, 1, 0, 1, 1, catalogue, ident);
    } else if (SendBookedOrder(ident, operatorNumber) < 0) {
      // The order is already booked at this point, so it is opened in the window for the operator
      // to send by hand rather than booked again.
      ShowMessageBox("Uwaga"_mz, "Problem z wydrukiem zamówienia w kuchni - spróbuj ręcznie."_mz, 0x2001);
      PokazOknoZamowienia(0, 0, op, 1, 0, 1, 1, catalogue, ident);
    }
  }
}

}  // namespace mesora
