// The order window's events command (0x4168, Ctrl+C): the waiter chooses
// a ready event, the order serves it from then on and its catalogue offers
// the event's plan.
#include <cstring>

#include "hostapi/mazovia.h"
#include "module/core/messages.h"
#include "module/inc/text_field.h"
#include "module/inc/trace.h"
#include "module/orders/order_commands.h"
#include "module/orders/product_panel.h"
#include "module/orders/zamowienie2.h"
#include "module/products/event_dialog.h"

namespace mesora {
namespace {

// Ctrl+C arrives as character code 3 and does the same as kCmdEvents.
constexpr int kCtrlC = 0x03;
constexpr int kYesNo = 0x2009, kYes = 0x5009;
constexpr int kWarning = 0x3C008;
// The header's field of the event an order served before.
constexpr size_t kPreviousEventAt = 546;

}  // namespace

// All questions and refusals come before the first change: until the user says yes, the order, its
// catalogue and the event's status stay as they were. Then come the catalogue, the host's status
// and last the order itself.
int CZamowienie2::EventCommand(int command) {
  MESORA_TRACE(-281080);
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
  // Copied whole, because FreeEvents releases the record found points to, while the id, status and
  // name are needed to the end.
  const HostEventRecord event = *found;
  events.FreeEvents();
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
  int32_t previous = 0;
  // Read by memcpy: offset 546 is not a multiple of 4, so the field may lie unaligned for an
  // int32_t.
  std::memcpy(&previous, reinterpret_cast<const char*>(CRachunki::Current()) + kPreviousEventAt, sizeof previous);
  if (previous != 0) {
    ShowMessageBoxF("Uwaga", "To zamówienie wcześniej obsługiwało imprezę:\n%s\nNie można łączyć imprez."_mz,
                    kWarning, label.c_str());
    return dialogs::kHandled;
  }
  if (ShowMessageBox("Uwaga", "Czy chcesz realizować tą imprezę?"_mz, kYesNo) != kYes) return dialogs::kHandled;

  // The ordinary catalogue comes back when the event cannot be taken.
  auto ordinary = [&](const char* why) {
    // A failed LoadEventCatalogue may leave the groups empty, and a failed status leaves the
    // event's products in them; either way the ordinary load has to replace them.
    ShowMessageBox("Uwaga", why, kWarning);
    catalogue->LoadCatalogue(0);
    if (productPanel) productPanel->ShowFirstGroup();
    return dialogs::kShowData;
  };
  const OrderItemRecord* const orderLists[3] = {lists[0], lists[1], lists[2]};
  const int orderCounts[3] = {counts[0], counts[1], counts[2]};
  // What the order already holds counts against the plan: 10000 planned and 3000 ordered at the
  // same price leave a stock of 7000.
  if (catalogue->LoadEventCatalogue(event.id, orderLists, orderCounts) != 0)
    return ordinary("Nie można wczytać produktów imprezy."_mz);
  // Set only after the plan is loaded, so an event whose products cannot be read keeps its ready
  // status. eventId is still 0 here, so a refusal leaves the order without an event.
  if (events.SetEventStatus(event.id, kEventBeingServed) != 0) return ordinary("Nie można zapisać stanu imprezy."_mz);

  eventId = event.id;
  CRachunki::Current()->IdWydarzenia = event.id;
  const std::string name = FieldText(event.name);
  PutText(orderLabel, name.c_str());
  PutText(opis, name.c_str());
  // A failed save is only reported: the host already has the event as being served, so the order
  // keeps it and goes on.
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
