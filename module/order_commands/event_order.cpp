// The order window's events commands: 0x4168 (and Ctrl+C) the waiter
// chooses a ready event, the order serves it from then on and its
// catalogue offers the event's plan; 0x4192 finishes the event, taking
// what the plan still holds onto the order first when the waiter wants.
#include <cmath>
#include <cstring>
#include <vector>

#include "hostapi/mazovia.h"
#include "module/core/messages.h"
#include "module/core/register_catalogue.h"
#include "module/inc/text_field.h"
#include "module/inc/trace.h"
#include "module/buttons/order_commands.h"
#include "module/order_window/product_panel.h"
#include "module/order_window/zamowienie2.h"
#include "module/products/event_dialog.h"

namespace mesora {
namespace {

constexpr int kCtrlC = 0x03;
constexpr int kCmdFinishEvent = 0x4192;
constexpr int kYesNo = 0x2009, kYes = 0x5009;
constexpr int kWarning = 0x3C008;
// The header's field of the event an order served before.
constexpr size_t kPreviousEventAt = 546;

// 0x4192 on the window: the event's answer.
int FinishEvent(CZamowienie2& w) {
  MESORA_TRACE(-281081);
  // Only an order that serves an event gets further.
  if (w.eventId == 0) {
    ShowMessageBox("Uwaga", "Bieżące zamówienie nie jest imprezą!"_mz, kWarning);
    return dialogs::kHandled;
  }
  if (!w.catalogue) return dialogs::kHandled;
  CTowaryGastro& catalogue = *w.catalogue;
  // What the plan still holds of each product at its price, in the
  // display order of the groups (a product at one price counted once).
  struct Left {
    ProductEntry* entry;
    int quantity;
  };
  std::vector<Left> left;
  int64_t total = 0;
  CGrupyTowaroweDlaGastro& groups = catalogue.Groups();
  for (int gi = 0; gi < groups.Count(); ++gi) {
    const int g = groups.GroupAt(gi);
    for (int i = 0; i < catalogue.GroupCount(g); ++i) {
      ProductEntry* e = &catalogue.GroupEntries(g)[i];
      bool seen = false;
      // An entry is skipped when the same product, warehouse and price is already collected: a
      // product at 12.00 in two groups is listed once, at 12.00 and 10.00 twice.
      for (const Left& l : left)
        seen |= l.entry->productId == e->productId && l.entry->warehouse == e->warehouse &&
                std::fabs(l.entry->pricesB[0] - e->pricesB[0]) < 0.00001;
      if (seen || (e->flags & kEventReorderCopy)) continue;
      // EventQuantityLeft takes an order line, so a trial line is prepared just to ask it. Nothing
      // goes onto the order in this pass.
      if (w.PrepareLineFromProduct(e, 1000, 0, 0) != 0) {
        ShowMessageBox("Uwaga", "Błąd przepisania pozycji towarowej."_mz, kWarning);
        return dialogs::kHandled;
      }
      const auto* line = static_cast<const OrderItemRecord*>(CurrentRecordOf(1270));
      const int quantity = line ? w.EventQuantityLeft(line) : 0;
      if (quantity > 0) {
        left.push_back({e, quantity});
        total += quantity;
      }
    }
  }
  if (total > 0) {
    if (ShowMessageBox("Uwaga",
                       "Pozostały jeszcze pozycje nie zamówione.\nNie można zakończyć zamówienia.\nCzy pobrać je "
                       "wszystkie do rachunku?"_mz,
                       kYesNo) != kYes)
      return dialogs::kHandled;
    auto separator = [&] {
      OrderItemRecord s{};
      s.Status = kItemCourseSeparator;
      return w.InsertItem(-2, &s) >= 0;
    };
    // A course separator goes before and after the lines taken from the plan, setting them apart
    // from what was ordered earlier.
    bool added = separator();
    for (const Left& l : left) {
      // The first failure ends the loop; lines added before it stay on the order, and the list is
      // still rebuilt below.
      if (!added) break;
      const ProductSetRecord* set = IsSetType(l.entry->type) ? catalogue.FindSet(l.entry->productId, l.entry->warehouse)
                                                             : nullptr;
      if (w.PrepareLineFromProduct(l.entry, l.quantity, 0, 0) != 0) {
        added = false;
        break;
      }
      auto* line = static_cast<OrderItemRecord*>(CurrentRecordOf(1270));
      if (!line) {
        added = false;
        break;
      }
      // Served from the plan: no kitchen ticket is asked for.
      line->Drukarki = 0;
      // Clearing the printers alone is not enough: the kitchen bit goes too, and the line is
      // marked as needing no preparation.
      line->Status = static_cast<uint16_t>((line->Status & ~kItemKitchen) | kItemNoPreparation);
      RecalcOrderItem(line, 1);
      // The two calls report success differently: AddSetToOrder must answer above 0, while
      // InsertItem succeeds from index 0 on.
      if (set)
        added = w.AddSetToOrder(set, l.entry->type, l.quantity, 0, 0, 0, 0) > 0;
      else
        added = w.InsertItem(-3, line) >= 0;
    }
    if (added) added = separator();
    if (!added) ShowMessageBox("Uwaga", "Błąd dodania pozycji towarowej."_mz, kWarning);
    w.RebuildCurrentList();
    w.itemsListChanged[0] = 1;
    // Taking the rest does not close the event. The command has to be given again and reaches the
    // closing question once nothing is left.
    return dialogs::kShowData;
  }
  if (ShowMessageBox("Uwaga", "Czy chcesz zamknąć tę imprezę?"_mz, kYesNo) != kYes) return dialogs::kHandled;
  // The status is saved before the order lets go of the event, so on failure the order still
  // serves it and the command can be repeated.
  if (catalogue.events.SetEventStatus(w.eventId, kEventServed) != 0) {
    ShowMessageBox("Uwaga", "Nie można zapisać stanu imprezy."_mz, kWarning);
    return dialogs::kHandled;
  }
  // The header keeps the event it served; the order serves none now.
  OrderHeaderRecord* h = CRachunki::Current();
  // Offset 546 is not a multiple of four, so the number is copied bytewise instead of through an
  // int32_t pointer. EventCommand reads it back to refuse a second event.
  const int32_t served = w.eventId;
  std::memcpy(reinterpret_cast<char*>(h) + kPreviousEventAt, &served, sizeof served);
  w.eventId = 0;
  w.eventPriceLevel = -1;
  // The event is cleared in the window and the header before the header is saved, so the saved
  // order no longer serves it.
  h->IdWydarzenia = 0;
  w.CopyToHeader();
  w.ZapiszNaglowekZamowieniaWOtwartych(1, 0);
  catalogue.SetNeedsLoading();
  catalogue.LoadCatalogue(0);
  catalogue.events.Clear();
  w.ShowEventCaption();
  if (w.productPanel) w.productPanel->ShowFirstGroup();
  return dialogs::kShowData;
}

}  // namespace

// Returns kNotMine for a command that is not about events. Taking an event first passes the checks
// that change nothing, then loads its catalogue, saves its status, and only then ties the order to
// it.
int CZamowienie2::EventCommand(int command) {
  MESORA_TRACE(-281080);
  if (command == kCmdFinishEvent) return FinishEvent(*this);
  if (command != kCmdEvents && command != kCtrlC) return kNotMine;
  if (!catalogue) return dialogs::kHandled;
  CImprezaMesoraDialog& events = catalogue->events;
  if (events.LoadEvents(eventId) < 0) {
    ShowMessageBox("Uwaga", "Nie można odczytać listy imprez."_mz, kWarning);
    return dialogs::kHandled;
  }
  const int chosen = events.ChooseEvent(eventId);
  const HostEventRecord* found = events.ChosenEvent();
  if (chosen == 0 || !found) {
    events.FreeEvents();
    return dialogs::kHandled;
  }
  // Copied before FreeEvents, since the pointer belongs to the list that call releases.
  const HostEventRecord event = *found;
  events.FreeEvents();
  // A served event has its name written to orderLabel, so the refusals below can show it.
  const std::string label = FieldText(orderLabel);
  if (event.status != kEventReady) {
    ShowMessageBox("Uwaga", "Tej imprezy nie można realizować!\nMa status inny niż GOTOWE!"_mz, kWarning);
    return dialogs::kHandled;
  }
  if (eventId != 0) {
    ShowMessageBoxF("Uwaga", "To zamówienie obsługuje już imprezę:\n%s\nNie można zmienić imprezy."_mz, kWarning,
                    label.c_str());
    return dialogs::kHandled;
  }
  // FinishEvent fills this field, so an order that has finished one event cannot take another.
  int32_t previous = 0;
  std::memcpy(&previous, reinterpret_cast<const char*>(CRachunki::Current()) + kPreviousEventAt, sizeof previous);
  if (previous != 0) {
    ShowMessageBoxF("Uwaga", "To zamówienie wcześniej obsługiwało imprezę:\n%s\nNie można łączyć imprez."_mz,
                    kWarning, label.c_str());
    return dialogs::kHandled;
  }
  if (ShowMessageBox("Uwaga", "Czy chcesz realizować tą imprezę?"_mz, kYesNo) != kYes) return dialogs::kHandled;

  // The ordinary catalogue comes back when the event cannot be taken.
  auto ordinary = [&](const char* why) {
    ShowMessageBox("Uwaga", why, kWarning);
    catalogue->LoadCatalogue(0);
    if (productPanel) productPanel->ShowFirstGroup();
    return dialogs::kShowData;
  };
  const OrderItemRecord* const orderLists[3] = {lists[0], lists[1], lists[2]};
  const int orderCounts[3] = {counts[0], counts[1], counts[2]};
  // From here on the catalogue may hold the event's plan, so a failure has to go through
  // ordinary() to bring the usual products back.
  if (catalogue->LoadEventCatalogue(event.id, orderLists, orderCounts) != 0)
    return ordinary("Nie można wczytać produktów imprezy."_mz);
  // Saved while eventId is still 0, so a failure leaves the order without an event.
  if (events.SetEventStatus(event.id, kEventBeingServed) != 0) return ordinary("Nie można zapisać stanu imprezy."_mz);

  eventId = event.id;
  eventPriceLevel = kEventCatalogueLevel;
  CRachunki::Current()->IdWydarzenia = event.id;
  const std::string name = FieldText(event.name);
  PutText(orderLabel, name.c_str());
  PutText(opis, name.c_str());
  // An order without an identifier has its lines saved before its header. A failure only warns:
  // the event is already marked as being served and stays with the order.
  if (Ident_dok == 0 && ZapiszZawartoscSrodkaZamowienia(nullptr, nullptr, nullptr, nullptr) != 0)
    ShowMessageBox("Uwaga", "Nie można zapisać zamówienia imprezy."_mz, kWarning);
  CopyToHeader();
  ZapiszNaglowekZamowieniaWOtwartych(1, 0);
  ShowEventCaption();
  UpdateTitle();
  if (productPanel) productPanel->ShowFirstGroup();
  return dialogs::kShowData;
}

}  // namespace mesora
