// The split of an order on the item-moving screen: the order chosen on a
// table is read into a window, the lines the waiter moves go into a new
// order, and both are stored so that a failure loses nothing.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/billing/closing_journal.h"
#include "module/core/register_catalogue.h"
#include "module/core/log.h"
#include "module/core/messages.h"
#include "module/core/registers.h"
#include "module/inc/host_edge.h"
#include "module/inc/trace.h"
#include "module/orders/id_dok_zamowienia.h"
#include "module/order_commands/move_items.h"
#include "module/orders/order_line_lists.h"
#include "module/order_window/split.h"
#include "module/order_window/zamowienie2.h"
#include "module/inc/run_dialog.h"

namespace mesora {
namespace {

constexpr int16_t kWeighedProduct = 0x0004;  // FlagiTow
constexpr uint16_t kRightSplitOthers = 0x20;  // rights word 3
constexpr const char* kSplitName = "PodzialZamowienia";

void LogFailure(const char* what) {
  ModuleLogF("PC=%s: %c %s %s - %sUDANE", GetCachedComputerName(), 'X', kSplitName, what, "NIE");
}

}  // namespace

int PodzialZamowienia(int table, int hall, int operatorIndex, void* context) {
  MESORA_TRACE(-31204);
  CZamowienie2 window(context);
  window.stoliki.currentHall = hall;
  window.tableNumber = table;
  WaiterRecord* op = operatorIndex > 0 ? window.GetOperator(operatorIndex) : nullptr;
  const int operatorNumber = op ? op->number : 0;
  int result = 1;
  auto finish = [&window, &result]() {
    window.UnlockBillRecords();
    return result;
  };

  OrderChoiceCriteria criteria;
  criteria.table = table;
  criteria.hall = hall;
  criteria.lock = 1;
  criteria.kindFlags = kKindTable | kKindTakeaway;
  criteria.waiter = operatorNumber;
  const int chosen = ChooseOpenOrder(criteria);
  if (chosen <= 0) return finish();
  const OrderHeaderRecord source = *CRachunki::Current();
  if (source.IdWydarzenia != 0) {
    window.UnlockBillRecords();
    ShowMessageBox("Uwaga", "Nie można dzielić zamówienia typu 'impreza'."_mz, 0x2001);
    return 1;
  }
  // The lines a closing cut short charged stay on its bill.
  if (RefusedForPendingClosing(source.IdentDok, kSplitName)) return finish();
  if (op && !(op->rights[2] & kRightSplitOthers) && source.NrOperatora != 0 && source.NrOperatora != op->number) {
    ShowMessageBox("Uwaga", "To zamówienie zostało utworzone\nprzez innego operatora!"_mz, 0x43C008);
    return finish();
  }
  if (window.OtworzPlikZamowienia(source.IdentDok) != 0) {
    LogFailure("OtworzPlikZamowienia zwróciło błąd"_mz);
    return finish();
  }
  window.Ident_dok = source.IdentDok;
  if (window.WczytajZamowienie() != 0) {
    window.ZamknijPlikZamowienia();
    LogFailure("WczytajZamowienie zwróciło błąd"_mz);
    return finish();
  }
  window.ZamknijPlikZamowienia();
  window.orderNumber = source.NrZamowienia;
  if (window.orderNumber == 0) window.orderNumber = static_cast<int16_t>(window.opcje.NextOrderNumber(1));
  window.stoliki.operatorNumber = operatorNumber;
  window.status = source.StatusZam;
  // The second order starts empty in the second set of lists.
  for (int l = 0; l < kOrderLists; ++l) window.savedCounts[l] = 0;

  const int answer = RunSplitDialog(window);
  if (answer == dialogs::kCancel || answer == -1) return finish();

  int moved = 0;
  for (int l = 0; l < kOrderLists; ++l) moved += window.savedCounts[l];
  if (moved == 0) {
    // Nothing moved: the order stays as stored.
    result = 0;
    return finish();
  }
  // The new order is saved first: until it is stored the source keeps
  // every line, so a failure loses nothing.
  window.Ident_dok = 0;
  if (window.ZapiszZawartoscSrodkaZamowienia(window.savedLists, window.savedCounts, nullptr, nullptr) != 0 ||
      window.Ident_dok == 0) {
    LogFailure("zapis nowego zamówienia");
    // A header appended for the new order without its lines goes again.
    if (window.Ident_dok != 0) window.UsunPlikZamowienia();
    window.Ident_dok = source.IdentDok;
    return finish();
  }
  OrderHeaderRecord* h = CRachunki::Current();
  h->StatusZam = (h->StatusZam & ~kOrderPreBill) | (source.StatusZam & kOrderPreBill);
  if (h->NrZamowienia == 0) h->NrZamowienia = source.NrZamowienia ? source.NrZamowienia : window.orderNumber;
  if (h->NrOperatora == 0) h->NrOperatora = static_cast<int16_t>(operatorNumber);
  if (window.ZapiszNaglowekZamowieniaWOtwartych(1, 0) != 0) LogFailure("ZapiszNaglowekZamowieniaWOtwartych");
  const int newIdent = window.Ident_dok;
  // Then the source without the moved lines, under its own header.
  window.Ident_dok = source.IdentDok;
  *CRachunki::Current() = source;
  if (window.ZapiszZawartoscSrodkaZamowienia(nullptr, nullptr, nullptr, nullptr) != 0) {
    // The moved lines are stored in the new order and still in the source:
    // nothing is lost, and the log tells which orders to look at.
    ModuleLogF("PC=%s: X %s zamówienie %d zapisane, zamówienie %d bez zmian - NIEUDANE"_mz, GetCachedComputerName(),
               kSplitName, newIdent, source.IdentDok);
    return finish();
  }
  window.ZapiszNaglowekZamowieniaWOtwartych(1, 0);
  result = 0;
  return finish();
}

}  // namespace mesora
