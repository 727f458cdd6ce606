// The list callbacks of the bill registers: open bills, an order's
// contents and closed bills.
#include <cstdio>
#include <cstdlib>
#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

#include "hostapi/dialogs.h"
#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "hostapi/registers.h"
#include "module/app/bill_list_repairs.h"
#include "module/app/browse_callbacks.h"
#include "module/billing/bill_repair.h"
#include "module/orders/rachunki.h"
#include "module/core/messages.h"
#include "module/core/opcje.h"
#include "module/core/register_catalogue.h"
#include "module/delivery/delivery_form.h"
#include "module/delivery/delivery_registers.h"
#include "module/inc/closed_bill_record.h"
#include "module/inc/order_records.h"
#include "module/inc/trace.h"
#include "module/orders/zamowienie.h"
#include "module/products/order_line.h"
#include "module/products/product_catalogue.h"
#include "module/products/product_records.h"

namespace mesora {

using namespace listkey;

namespace {

constexpr int kOpenBillsServiceTemplate = 31957;
constexpr int kClosedBillsServiceTemplate = 31958;
constexpr int kQuantityTemplate = 31908;
// The host's product chooser over its product register.
constexpr int kProductChooserTable = 690;
constexpr uint16_t kLineAddOn = 0x40, kLinePrintedInKitchen = 0x04, kLineSubtracted = 0x8000;
constexpr int kAddOnStyle = 0x10806;
// The answer is worked out from the same style that AddOrderLine passes to the message box. Change
// the style in one place only, or the second button (index 1, "Odejmowany") is no longer
// recognised.
constexpr int kSecondButton = dialogs::OwnButtonAnswer(kAddOnStyle, 1);

// Whether another station works on the order now: its open bill is locked
// there. An order nobody holds is taken for this station while the
// callback works on it (released by the guard).
class OrderHold {
 public:
  // With identifier 0, or when the register does not open, state_ keeps -2: Busy() is false and
  // the destructor has nothing to release. Otherwise a positive result means another station holds
  // the bill and 0 means this one does.
  explicit OrderHold(int identDok) {
    if (identDok == 0 || bills_.OtworzPlikRachunkow(GASTRO_RACHUNKI) != 0) return;
    opened_ = true;
    char computer[64] = {}, user[64] = {};
    state_ = bills_.LockBillRecord(identDok, computer, user, nullptr);
  }
  // Unlocks only what this object locked itself, and does so before the file is closed. Exceptions
  // are swallowed because one leaving a destructor would end the program.
  ~OrderHold() {
    if (!opened_) return;
    try {
      if (state_ == 0) bills_.UnlockBillRecords();
      bills_.ZamknijPlikRachunkow();
    } catch (...) {
    }
  }
  // A copy would unlock the record and close the file a second time.
  OrderHold(const OrderHold&) = delete;
  OrderHold& operator=(const OrderHold&) = delete;
  // Held by another station.
  bool Busy() const { return state_ > 0; }

 private:
  CRachunki bills_;
  bool opened_ = false;
  int state_ = -2;
};

// The open bill whose contents list runs (F8 edits its delivery data).
OrderHeaderRecord* g_contentsBill = nullptr;
// Whether the running contents list is a closed bill's: its lines stay
// as they were billed.
bool g_closedContents = false;
// The catalogue of the running contents list (from its opening to its
// closing), for the lines F5 adds.
std::unique_ptr<CTowaryGastro> g_contentsCatalogue;

// The order of the bill loaded into an order object, given to `work`, its
// three lists rebuilt and the order stored again (lines, then header).
template <typename Work>
void ReworkOrderOfBill(const OrderHeaderRecord& bill, Work work) {
  // Loads, changes and stores in one go. Any failure on the way returns silently, so callers can't
  // tell from here whether the order was stored.
  MESORA_TRACE(-23070);
  // The bill is put into the shared current header before the order object is created and loaded.
  OrderHeaderRecord* current = CRachunki::Current();
  *current = bill;
  CZamowienie order;
  if (order.OtworzPlikZamowienia(bill.IdentDok) != 0) return;
  const int read = order.WczytajZamowienie();
  order.ZamknijPlikZamowienia();
  // An order that was not read whole must not be stored, or the lines that did load would replace
  // the full contents in the file.
  if (read != 0 || !order.ContentsComplete()) return;
  // The order's number, hall, table and operator are taken from the bill, so a header changed in
  // the list carries over to the stored order.
  order.orderNumber = bill.NrZamowienia;
  order.stoliki.currentHall = bill.NrSali;
  order.tableNumber = bill.NrStolika;
  order.stoliki.operatorNumber = bill.NrOperatora;
  work(order);
  // RebuildCurrentList works on the list that currentList selects, hence the assignment in each
  // round. It runs after work, so the changes made there are included.
  for (int list = 0; list < 3; ++list) {
    order.currentList = list;
    order.RebuildCurrentList();
  }
  // The header is written only when the lines were stored (result 0); a failed line write leaves
  // the header in the register as it was.
  if (order.ZapiszZawartoscSrodkaZamowienia(nullptr, nullptr, nullptr, nullptr) == 0)
    order.ZapiszNaglowekZamowieniaWOtwartych(0, 1);
  order.ZamknijPlikZamowienia();
}

// F9 of the open bills: the order to the kitchen.
int SendBillToKitchen(const ListCall& call);

// F5 of an order's contents: a line of a product chosen from the host's
// product list, then F5 again for the next one.
int AddOrderLine(const ListCall& call);

// The result doubles as the answer to the delete key: 0 lets the row be deleted, 1 keeps it when
// the contents file could not be removed.
int DeleteOrderContents(int identDok) {
  MESORA_TRACE(-23060);
  return HostDeleteRegisterFile(GASTRO_ZAMOWIENIE, nullptr, identDok) >= 0 ? 0 : 1;
}

// Answers 1 so that the delete key can return it directly as a refusal; the other callers ignore
// it.
int TellOrderBusy() {
  ShowMessageBox("uwaga", "Zamówienie zajęte przez innego użytkownika!"_mz, 1);
  return 1;
}

int OpenBillContents(const ListCall& call) {
  MESORA_TRACE(-23061);
  auto* h = static_cast<OrderHeaderRecord*>(call.Current());
  if (!h) return RefreshList();
  if ((h->StatusZam & 0x2000) || h->StatusZam == 64) {
    HostListResumeUnchanged(call.indexFile, call.descriptor, 0);
    return RefreshList();
  }
  // Lives until the function returns, so a lock it took covers the nested list and the totals
  // computed after it.
  OrderHold hold(h->IdentDok);
  if (hold.Busy()) {
    TellOrderBusy();
    return RefreshList();
  }
  if (!h->DataOtwarcia[0]) {
    HostTodayDate(h->DataOtwarcia);
    HostCurrentTime(h->GodzOtwarcia);
  }
  // Numbers are given just once, while the identifier is still 0; opening the bill again keeps
  // them. This has to come before OpenNestedList, which finds the contents by IdentDok.
  if (h->IdentDok == 0) {
    COpcjeOgolne settings;
    h->NrZmiany = settings.ShiftNumber(0);
    h->NrZamowienia = static_cast<int16_t>(settings.NextOrderNumber(1));
    h->IdentDok = NextIdentDok();
  }
  // BrowseOrderItems and AddOrderLine learn through these two globals which bill they serve. The
  // outer values are kept and put back, so a list opened from within another does not lose the
  // outer one's state.
  OrderHeaderRecord* const outer = g_contentsBill;
  const bool outerClosed = g_closedContents;
  g_contentsBill = h;
  g_closedContents = false;
  OpenNestedList(call, GASTRO_ZAMOWIENIE, h->IdentDok, 1270);
  g_contentsBill = outer;
  g_closedContents = outerClosed;
  // Lines may have been added, changed or deleted in the nested list, so the header's totals are
  // computed afresh after it closes.
  RecalcOrderHeaderTotals(h);
  return RefreshList();
}

// Ctrl+W: marks the first stored bill of the identifier asked for (its
// identifier at `identAt`) for this station.
int MarkBillByIdent(const ListCall& call, size_t identAt, size_t recordSize) {
  MESORA_TRACE(-23065);
  double asked = 0;
  // The range asked for, 1 to 2147483647, fits int32_t, so the cast below loses nothing.
  if (HostInputNumber("Ident_dok", &asked, 1, 2147483647.0, 0) != 1) return 0;
  const int32_t wanted = static_cast<int32_t>(asked);
  FILE* file = static_cast<FILE*>(call.dataFile);
  const int32_t count = file ? HostCountRegisterRecords(file) : 0;
  std::vector<uint8_t> record(recordSize);
  // Searches the file itself rather than the rows the list holds. A failed read ends the search,
  // which is then reported as not found.
  for (int32_t i = 0; i < count; ++i) {
    if (od_fseek(file, i, nullptr, call.descriptor, record.data()) != 1) break;
    // The record is handled as raw bytes, so one function serves open and closed bills alike;
    // memcpy takes the identifier out at any offset without alignment trouble.
    int32_t ident;
    std::memcpy(&ident, record.data() + identAt, sizeof ident);
    if (ident != wanted) continue;
    // The whole file is locked just for the moment in which the record lock is set.
    HostLockFile(file);
    HostRecordLock(file, 1, i);
    HostUnlockFile(file);
    static const int32_t kFound[] = {3000, 20, 0, 0};
    HostPlayTones(kFound);
    return 0;
  }
  static const int32_t kMissing[] = {2000, 5, 0, 0};
  HostPlayTones(kMissing);
  ShowMessageBox("uwaga", "Nie znaleziono towaru o takim identyfikatorze", 1);
  return 0;
}

// Ctrl+F4: the bill's identifier shown and, when accepted, written into the
// record; it points the bill at another order, so it needs the service right.
int EditBillIdent(void* record, size_t identAt) {
  MESORA_TRACE(-23066);
  if (!record) return RefreshList();
  int32_t ident;
  std::memcpy(&ident, static_cast<char*>(record) + identAt, sizeof ident);
  double value = ident;
  // The limits are checked again after the dialog, before the value is cast. A cancelled or
  // out-of-range entry leaves the record untouched.
  if (HostInputNumber("Ident_dok", &value, 0, 99999, 0) == 1 && value >= 0 && value <= 99999) {
    ident = static_cast<int32_t>(value);
    std::memcpy(static_cast<char*>(record) + identAt, &ident, sizeof ident);
  }
  return RefreshList();
}

// The service menu: the key chosen, 0 when none.
int ChooseServiceKey(int templateId) {
  // Any answer but the four service keys, such as a cancel, becomes 0. The callers feed the key
  // back into their own callback, so a menu choice passes the same rights check as the key pressed
  // directly.
  MESORA_TRACE(-23067);
  const int answer = HostRunDataDialog(templateId, nullptr, nullptr);
  return answer == kCtrlF2 || answer == kCtrlF3 || answer == kCtrlF4 || answer == kCtrlF5 ? answer : 0;
}

bool ServiceDenied() { return RightDenied(0, 12); }

// F5: a new order in an empty, unused header or in a new one, opened by F4.
int StartNewOrder(const ListCall& call) {
  MESORA_TRACE(-23068);
  auto* h = static_cast<OrderHeaderRecord*>(call.Current());
  // An identifier of 0 alone is not enough: a row that already holds some data is left alone and a
  // new one is appended.
  const bool reusable = h && h->IdentDok == 0 && !HostRecordHasData(h, call.descriptor);
  if (!reusable) {
    OrderHeaderRecord fresh{};
    // Takes the place of the index table when the list has none. Whatever the append leaves in it
    // is freed here; if it is still null, free does nothing.
    int32_t* noTable = nullptr;
    const int appended =
        Nowy_rekord(static_cast<FILE*>(call.dataFile), static_cast<FILE*>(call.indexFile),
                    call.indexTable ? call.indexTable : &noTable, call.recordCount, nullptr, call.registerType,
                    call.descriptor, &fresh, hostapi::kAppendOpenByHost);
    std::free(noTable);
    if (appended != 0) return RefreshList();
    if (call.reload) *call.reload = 1;
  }
  // F4 is posted rather than called, so this callback can return first; OpenBillContents then
  // gives the empty header its date and numbers.
  HostListPostKey(kF4);
  return 0;
}

// Ctrl+F5 of a closed bill: back to the open bills. A bill with a document
// stays closed (re-opening would let it be closed and fiscalised again); the
// closed record is cleared in its file only after the open one is stored.
int ReopenClosedBill(const ListCall& call) {
  MESORA_TRACE(-23069);
  auto* bill = static_cast<ClosedBillRecord*>(call.Current());
  if (!bill || bill->IdentDok == 0) return RefreshList();
  if (bill->RodzajDok != 0) {
    ShowMessageBox("uwaga", "Rachunek z wystawionym dokumentem nie może wrócić do otwartych."_mz, 1);
    return RefreshList();
  }
  OrderHeaderRecord h{};
  std::memcpy(h.DataOtwarcia, bill->DataZamowienia, sizeof h.DataOtwarcia);
  std::memcpy(h.GodzOtwarcia, bill->GodzZamowienia, sizeof h.GodzOtwarcia);
  h.NrZamowienia = bill->NrZamowienia;
  h.NrSali = bill->NrSali;
  h.NrStolika = bill->NrStolika;
  h.NrOperatora = bill->NrOperatora;
  // These three two-byte fields are read by their byte positions, so a change to the layout of
  // ClosedBillRecord before offset 190 would silently fill them with other data.
  std::memcpy(&h.IloscOsob, reinterpret_cast<const char*>(bill) + 172, 2);
  std::memcpy(&h.NrKierowcy, reinterpret_cast<const char*>(bill) + 188, 2);
  std::memcpy(&h.NrPalmtopa, reinterpret_cast<const char*>(bill) + 174, 2);
  h.IdentDok = bill->IdentDok;
  // The amounts are not copied from the closed bill but left to the recalculation, which is called
  // once the identifier is in place.
  RecalcOrderHeaderTotals(&h);
  char name[260] = {};
  HostOpenRegister(GASTRO_RACHUNKI, nullptr, name, 0);
  // The open bills are not the register this list shows, so the record is appended by file name
  // with register 1269's descriptor, not through the handles in call.
  if (Nowy_rekord(nullptr, nullptr, nullptr, nullptr, name, GASTRO_RACHUNKI, BoundModuleDescriptor(1269), &h,
                  hostapi::kAppendOpenByHost) != 0) {
    ShowMessageBox("uwaga", "Błąd dopisania do rachunków otwartych"_mz, 1);
    return RefreshList();
  }
  // The record is overwritten with zeros in its place, not removed, so the numbers of the records
  // after it do not shift.
  ClosedBillRecord cleared{};
  FILE* file = static_cast<FILE*>(call.dataFile);
  const int32_t at = call.CurrentRecordNumber();
  if (file && at >= 0) za_fseek(file, at, nullptr, call.descriptor, &cleared);
  // The row in memory is cleared too, so that it agrees with the file.
  std::memcpy(bill, &cleared, sizeof cleared);
  if (call.reload) *call.reload = 1;
  return RefreshList();
}

int SendBillToKitchen(const ListCall& call) {
  MESORA_TRACE(-23071);
  auto* h = static_cast<OrderHeaderRecord*>(call.Current());
  if (!h || h->IdentDok == 0) return RefreshList();
  // Taken before the order is loaded and kept until the callback returns, so a held order is not
  // changed elsewhere between its reading and its storing.
  OrderHold hold(h->IdentDok);
  if (hold.Busy()) {
    TellOrderBusy();
    return RefreshList();
  }
  ReworkOrderOfBill(*h, [](CZamowienie& order) {
    // Nothing printed is only told to the user: ReworkOrderOfBill goes on to rebuild the lists and
    // store the order either way.
    if (order.SendToKitchen(0, 0, 0, 0, 0) != 0) ShowMessageBox("uwaga", "Nic nie wydrukowano w kuchni", 1);
  });
  if (call.reload) *call.reload = 1;
  return RefreshList();
}

ProductEntry* FindCatalogueProduct(CTowaryGastro& catalogue, int32_t id) {
  // FindProduct takes shorts, and a larger id would wrap onto another product: 65541 would look up
  // 5. The warehouses are tried from 0 upwards and the first match wins.
  if (id <= 0 || id > INT16_MAX) return nullptr;
  for (int w = 0; w < kWarehouseCount; ++w)
    if (ProductEntry* e = catalogue.FindProduct(static_cast<short>(id), static_cast<short>(w))) return e;
  return nullptr;
}

// Builds a complete line from the chosen product, then writes it into an empty row or appends it.
// Each early return adds nothing and posts no further F5, which is how the entering of lines ends.
int AddOrderLine(const ListCall& call) {
  MESORA_TRACE(-23072);
  if (g_closedContents) return RefreshList();
  // The contents list creates the catalogue on opening but does not load it; the loading is done
  // here, at each F5.
  if (!g_contentsCatalogue) g_contentsCatalogue = std::make_unique<CTowaryGastro>();
  g_contentsCatalogue->LoadCatalogue(0);
  int32_t id = 0;
  if (HostChooseRecord(kProductChooserTable, &id) != 1 || id == 0) return RefreshList();
  const ProductEntry* entry = FindCatalogueProduct(*g_contentsCatalogue, id);
  if (!entry) {
    ShowMessageBox("uwaga", "Nie znaleziono produktu w liście dopuszczonych do sprzedaży"_mz, 1);
    return RefreshList();
  }
  COpcjeOgolne settings;
  // Levels from 10 up fall back to price 0: a stored 12 uses pricesB[0], a stored 3 uses
  // pricesB[3].
  const int level = settings.Data().local.defaultPriceLevel < 10 ? settings.Data().local.defaultPriceLevel : 0;
  OrderItemRecord line{};
  CopyProductEntryToRecord(&line, entry);
  line.Identyfikator = entry->productId;
  line.CenaBrutto = line.CenaBezRabatu = line.CenaOryginalna = entry->pricesB[level];
  line.NrCeny = 1;
  // Places the line on the bill's hall, table and order. The pointer is set only while an open
  // bill's contents are shown.
  if (g_contentsBill) {
    line.NrSali = g_contentsBill->NrSali;
    line.NrStolika = g_contentsBill->NrStolika;
    line.NrOperatora = g_contentsBill->NrOperatora;
    line.NrZamowienia = g_contentsBill->NrZamowienia;
  }
  auto* cur = static_cast<OrderItemRecord*>(call.Current());
  // The add-on flag comes with the product's data copied above. An add-on is not asked for a
  // quantity: it follows the line under the cursor.
  if (line.Status & kLineAddOn) {
    if (!cur || cur->Identyfikator == 0) return RefreshList();  // an add-on needs the product it goes with
    // What the kitchen has already printed can't be changed afterwards, so its add-ons are
    // refused.
    if (cur->Status & kLinePrintedInKitchen) {
      ShowMessageBox("uwaga", "Produkt wydrukowany w kuchni. Nie można modyfikować dodatków"_mz, 1);
      return RefreshList();
    }
    const char* const buttons[] = {"Dodawany", "Odejmowany", nullptr};
    if (HostMessageBoxButtons("uwaga", "Dodatek do produktu", kAddOnStyle, buttons) == kSecondButton) {
      // A subtracted add-on carries the product's quantity with the sign turned and a flag of its
      // own: next to a product with Ilosc 2000 it gets -2000.
      line.Ilosc = -cur->Ilosc;
      line.Status |= kLineSubtracted;
    } else {
      line.Ilosc = cur->Ilosc;
    }
    // The shared NrTowaru ties the add-on to its product; a product line gets a new number below.
    line.NrTowaru = cur->NrTowaru;
  } else {
    // The dialog starts from 1000 and edits the value in place; cancelling, zero and a negative
    // quantity all add nothing.
    int32_t quantity = 1000;
    if (HostRunDataDialog(kQuantityTemplate, &quantity, nullptr) == dialogs::kCancel || quantity <= 0)
      return RefreshList();
    // The new number is one above the highest in use, so gaps are not filled: 1, 2, 2, 5 gives 6,
    // and an empty list gives 1. Rows without a product are passed over.
    int16_t highest = 0;
    for (int i = 0; call.records && call.recordCount && i < *call.recordCount; ++i) {
      const auto* r = static_cast<const OrderItemRecord*>(call.records[i]);
      if (r && r->Identyfikator != 0 && r->NrTowaru > highest) highest = r->NrTowaru;
    }
    line.NrTowaru = static_cast<int16_t>(highest + 1);
    line.Ilosc = quantity;
  }
  // Must follow the setting of price, quantity and sign, from which the line is worked out.
  RecalcOrderItem(&line, 0);
  FILE* file = static_cast<FILE*>(call.dataFile);
  const bool reuse = cur && cur->Identyfikator == 0 && !HostRecordHasData(cur, call.descriptor);
  const int32_t at = call.CurrentRecordNumber();
  if (reuse && file && at >= 0) {
    // The file is written first; if that fails, the row in memory keeps its old content and the
    // two still agree.
    if (za_fseek(file, at, nullptr, call.descriptor, &line) != 1) return RefreshList();
    *cur = line;
  } else {
    int32_t* noTable = nullptr;
    const int appended =
        Nowy_rekord(file, static_cast<FILE*>(call.indexFile), call.indexTable ? call.indexTable : &noTable,
                    call.recordCount, nullptr, call.registerType, call.descriptor, &line, hostapi::kAppendOpenByHost);
    std::free(noTable);
    if (appended != 0) return RefreshList();
  }
  if (call.reload) *call.reload = 1;
  // Brings the chooser up again for the next product; leaving it without a choice returns before
  // this point and ends the series.
  HostListPostKey(kF5);
  return 0;
}

// F5 / F6 of a closed bill: its accounting or additional document in the
// host's view of its type.
int ShowClosedBillDocument(const ClosedBillRecord* bill, bool additional) {
  MESORA_TRACE(-23073);
  if (!bill) return RefreshList();
  // Types without a view give 0 and nothing is shown: type 2 opens the invoice view, type 7 none.
  const int view = ClosedDocumentView(additional ? bill->RodzajDok2 : bill->RodzajDok);
  if (view != 0)
    HostShowSalesDocument(0, view, additional ? bill->IdDokumentu2 : bill->IdDokumentu,
                          additional ? bill->KluczDokumentu2 : bill->KluczDokumentu);
  return RefreshList();
}

}  // namespace

// Serves two registers, the open bills and those unsettled with the drivers; registerType tells
// them apart. An answer of 0 lets the host carry on with the key, while 1 to the delete key
// refuses it.
int BrowseOpenBills(int code, int registerType, int* recordCount, void** records, void* recordBeforeEdit,
                    RegisterDescriptor* descriptor, int** indexTable, void* dataFile, void* indexFile,
                    short editKind, short* reload) {
  MESORA_TRACE(-23062);
  const ListCall call{code,       registerType, recordCount, records,  recordBeforeEdit, descriptor,
                      indexTable, dataFile,     indexFile,   editKind, reload};
  auto* h = static_cast<OrderHeaderRecord*>(call.Current());
  switch (code) {
    case kListOpens:
      if (descriptor && descriptor->titleCopy)
        std::snprintf(descriptor->titleCopy, 201, "%s",
                      registerType == GASTRO_RACHUNKI ? "Rachunki otwarte" : "Rachunki nierozliczone z dostawcami");
      return 0;
    case kEnter:
      return HostRegisterRightDenied(registerType, 0, 1) ||RightDenied(46, 7) ? RefreshList() : 0;
    case kF4:
      return OpenBillContents(call);
    case kF5:
      // New orders are started among the open bills only; in the other register the key is left to
      // the host.
      return registerType == GASTRO_RACHUNKI ? StartNewOrder(call) : 0;
    case kF9:
      return SendBillToKitchen(call);
    case kCtrlW:
      return MarkBillByIdent(call, offsetof(OrderHeaderRecord, IdentDok), sizeof(OrderHeaderRecord));
    case kCtrlP: {
      const int key = ChooseServiceKey(kOpenBillsServiceTemplate);
      // The chosen key re-enters this callback and is handled by its own case below. Ctrl+F2 is
      // turned away since it has no case in this list.
      return key == kCtrlF3 || key == kCtrlF4 || key == kCtrlF5 ? BrowseOpenBills(key, registerType, recordCount, records,
                                                                                  recordBeforeEdit, descriptor, indexTable,
                                                                                  dataFile, indexFile, editKind, reload)
                                                                : RefreshList();
    }
    case kCtrlF3:
      if (ServiceDenied()) return RefreshList();
      SerwisoweOdtworzenieRachunkowOtwartych();
      XSerwisoweOdtworzenieRachunkowOtwartych(nullptr);
      if (reload) *reload = 1;
      return RefreshList();
    case kCtrlF4: {
      if (ServiceDenied() || !h) return RefreshList();
      // Still alive while the identifier dialog in the return statement runs, so another station
      // can't take the order during the edit.
      OrderHold hold(h->IdentDok);
      if (hold.Busy()) {
        TellOrderBusy();
        return RefreshList();
      }
      return EditBillIdent(h, offsetof(OrderHeaderRecord, IdentDok));
    }
    case kCtrlF5: {
      if (ServiceDenied() || !h || h->IdentDok == 0) return RefreshList();
      {
        OrderHold hold(h->IdentDok);
        if (hold.Busy()) {
          TellOrderBusy();
          return RefreshList();
        }
      }
      // The list is suspended while its register is changed from outside it, and resumed once the
      // reload is requested.
      HostListSuspend(indexFile, descriptor, 0, 0);
      ServiceMoveBillToClosed(h);
      if (reload) *reload = 1;
      HostListResume(indexFile, descriptor, 0);
      return RefreshList();
    }
    case kDel: {
      if (RightDenied(0, 12) ||RightDenied(46, 7)) return 1;
      // An unsettled bill, or a row without an order, is deleted without a question here and no
      // contents file is touched.
      if (registerType == GASTRO_RACHUNKI_NIEROZLICZONE || !h || h->IdentDok == 0) return 0;
      OrderHold hold(h->IdentDok);
      if (hold.Busy()) return TellOrderBusy();
      if (!AskYesNo("uwaga", "Czy jesteś pewien usunięcia rachunku?"_mz)) return 1;
      // The contents go first: if they can't be deleted, the answer 1 keeps the bill, so no order
      // file is left without its bill.
      return DeleteOrderContents(h->IdentDok);
    }
    default:
      return 0;
  }
}

// Serves the contents of open and closed bills alike; which one is running is known from
// g_contentsBill and g_closedContents, set by the callback that opened the list.
int BrowseOrderItems(int code, int registerType, int* recordCount, void** records, void* recordBeforeEdit,
                     RegisterDescriptor* descriptor, int** indexTable, void* dataFile, void* indexFile,
                     short editKind, short* reload) {
  MESORA_TRACE(-23063);
  const ListCall call{code,       registerType, recordCount, records,  recordBeforeEdit, descriptor,
                      indexTable, dataFile,     indexFile,   editKind, reload};
  auto* line = static_cast<OrderItemRecord*>(call.Current());
  const bool addOn = line && (line->Status & 0x40);
  switch (code) {
    case kListOpens:
      g_contentsCatalogue = std::make_unique<CTowaryGastro>();
      return 0;
    case kListCloses:
      // Nothing is changed by the empty function; the call is made for the rebuilding and storing
      // around it, which brings the order in line with the edited rows. It is skipped when no open
      // bill is behind the list.
      if (g_contentsBill && g_contentsBill->IdentDok != 0) ReworkOrderOfBill(*g_contentsBill, [](CZamowienie&) {});
      g_contentsCatalogue.reset();
      return 0;
    case kF5:
      return AddOrderLine(call);
    case kEnter:
      if (HostRegisterRightDenied(registerType, 0, 1) ||RightDenied(46, 10)) return RefreshList();
      // Edit kind 4 is the quantity, as the message tells. An add-on follows its product's
      // quantity, so it can't be edited on its own.
      if (editKind == 4 && addOn) {
        ShowMessageBox("uwaga",
                       "Dodatkom nie można zmieniać ilości. Ilość dodatku poprawiona zostanie na taką samą jak ilość "
                       "produktu, do którego ten dodatek jest zamawiany (po wyjściu z zamówienia)."_mz,
                       1);
        return RefreshList();
      }
      return 0;
    case kRecordAccepted:
      // The same rule again when the record is accepted: 1 refuses a changed add-on quantity.
      // Other accepted lines are recalculated so their amounts match the edit.
      if (editKind == 4 && addOn) return 1;
      if (line) RecalcOrderItem(line, editKind == 8 ? 1 : 0);
      return 0;
    case kF8:
      // The bill is written to its register only when the delivery form answers 1; other answers
      // store nothing.
      if (g_contentsBill && OrderContentsTakeaway(g_contentsBill, 0) == 1) WriteBillByIdentifier(GASTRO_RACHUNKI, *g_contentsBill);
      return RefreshList();
    case kDel:
      if (RightDenied(46, 10) ||RightDenied(0, 12)) return 1;
      return AskYesNo("uwaga", "Czy usunąć pozycję?"_mz) ? 0 : 1;
    default:
      return 0;
  }
}

// Shows closed bills and their documents; the service keys repair, re-identify or reopen them. As
// in the open list, 0 lets the host go on and 1 to the delete key refuses it.
int BrowseClosedBills(int code, int registerType, int* recordCount, void** records, void* recordBeforeEdit,
                      RegisterDescriptor* descriptor, int** indexTable, void* dataFile, void* indexFile,
                      short editKind, short* reload) {
  MESORA_TRACE(-23064);
  const ListCall call{code,       registerType, recordCount, records,  recordBeforeEdit, descriptor,
                      indexTable, dataFile,     indexFile,   editKind, reload};
  auto* bill = static_cast<ClosedBillRecord*>(call.Current());
  switch (code) {
    case kEnter:
      return HostRegisterRightDenied(registerType, 0, 1) ||RightDenied(46, 8) ? RefreshList() : 0;
    case kF4:
      if (bill && bill->IdentDok != 0) {
        if (RightDenied(46, 8)) return 1;
        // While the flag is set, AddOrderLine refuses new lines in the nested list. The former
        // value is put back for the case that this list was itself opened from another.
        const bool outer = g_closedContents;
        g_closedContents = true;
        OpenNestedList(call, GASTRO_ZAMOWIENIE, bill->IdentDok, 1270);
        g_closedContents = outer;
        return RefreshList();
      }
      ShowMessageBox("Uwaga", "W tej linii brak rachunku", 1);
      return RefreshList();
    case kF5:
    case kF6:
      return ShowClosedBillDocument(bill, code == kF6);
    case kCtrlW:
      return MarkBillByIdent(call, offsetof(ClosedBillRecord, IdentDok), sizeof(ClosedBillRecord));
    case kCtrlP: {
      const int key = ChooseServiceKey(kClosedBillsServiceTemplate);
      // All four service keys have a case here, so any key the menu returns is passed on, and the
      // rights are checked in that case.
      return key != 0 ? BrowseClosedBills(key, registerType, recordCount, records,
                                                                  recordBeforeEdit, descriptor, indexTable, dataFile,
                                                                  indexFile, editKind, reload)
                                              : RefreshList();
    }
    case kCtrlF2:
      if (ServiceDenied()) return RefreshList();
      return RebuildReceiptsFromClosedBills(call);
    case kCtrlF3:
      if (ServiceDenied()) return RefreshList();
      return RebuildClosedBillsFromReceipts(call);
    case kCtrlF4:
      if (ServiceDenied()) return RefreshList();
      return EditBillIdent(bill, offsetof(ClosedBillRecord, IdentDok));
    case kCtrlF5:
      if (ServiceDenied()) return RefreshList();
      return ReopenClosedBill(call);
    case kDel:
      if (RightDenied(0, 12) ||RightDenied(46, 8)) return 1;
      if (!bill) return 1;
      // An entry of a pay-in or pay-out is not an order, so after its own question the row is
      // deleted without looking for a contents file.
      if (bill->StatusZam & 0x2000) return AskYesNo("uwaga", "Czy jesteś pewien zapisu we wpłacie/wypłacie?"_mz) ? 0 : 1;
      if (bill->IdentDok == 0) return 0;
      if (!AskYesNo("uwaga", "Czy jesteś pewien usunięcia rachunku?"_mz)) return 1;
      return DeleteOrderContents(bill->IdentDok);
    default:
      return 0;
  }
}

}  // namespace mesora
