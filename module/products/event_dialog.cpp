// The events chooser "Lista imprez" (31935) and the viewer of an event's
// planned products "Szczegóły imprezy" (31936), over the host's events.
#include "module/products/event_dialog.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/inc/host_edge.h"
#include "module/inc/run_dialog.h"
#include "module/inc/text_field.h"
#include "module/inc/trace.h"

namespace mesora {
namespace {

constexpr short kUp = 18432, kDown = 20480, kFirst = 18688, kLast = 20736;
constexpr short kDetails = 0x3D00;

// A stored text as one column: bounded by its field, without the column
// and line breaks a row could not show.
template <size_t N>
std::string Column(const char (&field)[N]) {
  // A '\r' splits the columns of a row, so a name stored as "A\rB" would push "B" into the next
  // column and shift the rest. Each break becomes one blank, which keeps the text's length.
  std::string s = FieldText(field);
  for (char& c : s)
    if (c == '\r' || c == '\n' || c == '\t') c = ' ';
  return s;
}

std::string FieldFormat(int16_t value, int format) {
  char out[80] = {};
  // A negative answer of the host gives an empty column, whatever was written to the buffer before
  // it failed.
  if (HostFormatFieldValue(out, 0, &value, format) < 0) out[0] = 0;
  out[sizeof out - 1] = 0;
  return out;
}

}  // namespace

CImprezaMesoraDialog::CImprezaMesoraDialog() = default;

CImprezaMesoraDialog::~CImprezaMesoraDialog() {
  // The holder owns both host blocks, so a local one, as in EventAgreedQuantity, gives its lists
  // back on every return.
  GuardedCallback([this] { Clear(); });
}

void CImprezaMesoraDialog::FreeEvents() {
  MESORA_TRACE(-281060);
  // Pointer and count are reset together: EventAt then answers null for any position, even with
  // chosen_ still set. Records taken from EventAt or ChosenEvent earlier must not be used after
  // this.
  HostFreeEventRecords(events_);
  events_ = nullptr;
  eventCount_ = 0;
}

void CImprezaMesoraDialog::FreeProducts() {
  MESORA_TRACE(-281061);
  HostFreeEventRecords(products_);
  products_ = nullptr;
  productCount_ = 0;
}

int CImprezaMesoraDialog::Clear() {
  MESORA_TRACE(-281062);
  FreeEvents();
  FreeProducts();
  currentEvent_ = 0;
  eventPosition_ = productPosition_ = 0;
  chosen_ = -1;
  return -1;
}

int CImprezaMesoraDialog::LoadEvents(int eventId) {
  MESORA_TRACE(-281063);
  // The old list goes first, so after a failure the earlier events are no longer offered. The
  // count is kept only with a block, and the host's answer is passed on for the caller to test.
  FreeEvents();
  void* block = nullptr;
  int32_t count = 0;
  const int answer = HostLoadEvents(&block, &count, kEventsToday, eventId);
  events_ = static_cast<HostEventRecord*>(block);
  eventCount_ = events_ ? count : 0;
  lastFilter_ = kEventsToday;
  return answer;
}

int CImprezaMesoraDialog::LoadEventProducts(int eventId) {
  MESORA_TRACE(-281064);
  // Id 0 is turned away before anything is freed: the earlier products and current event stay. Any
  // other id drops the old plan and becomes the current event even when the load then fails.
  if (eventId == 0) return 1;
  FreeProducts();
  currentEvent_ = eventId;
  void* block = nullptr;
  int32_t count = 0;
  if (HostLoadEventProducts(eventId, &block, &count) != 0) {
    // Whatever block the host left is given back on failure too; products_ is already null and its
    // count 0 from FreeProducts.
    HostFreeEventRecords(block);
    return 1;
  }
  products_ = static_cast<HostEventProductRecord*>(block);
  productCount_ = products_ ? count : 0;
  return 0;
}

int CImprezaMesoraDialog::ChooseEvent(int eventId) {
  MESORA_TRACE(-281065);
  // Works on the list as loaded, so LoadEvents must run first. An eventId not in the list starts
  // the chooser at position 0, and the choice of an earlier run is forgotten at once.
  chosen_ = -1;
  currentEvent_ = eventId;
  eventPosition_ = 0;
  for (int i = 0; i < eventCount_; ++i)
    if (events_[i].id == eventId) eventPosition_ = static_cast<int16_t>(i);
  const int saved = screen_;
  // HandleEvent and HandleSlot pick the procedure and the rows by screen_. It is saved and put
  // back because the details screen opens from within this one, and the chooser must find its own
  // template again afterwards.
  screen_ = kEventListTemplate;
  const int end = RunDialogWithSlots(this, kEventListTemplate, &eventPosition_, 2);
  screen_ = saved;
  if (end != dialogs::kOk || !events_) return 0;
  // A position past the last event (">" moves there) chooses nothing.
  if (eventPosition_ < 0 || eventPosition_ >= eventCount_) return 0;
  // The choice is an index into events_, not a copy: ChosenEvent holds only until the list is
  // freed or read again.
  chosen_ = eventPosition_;
  return events_[chosen_].id;
}

int CImprezaMesoraDialog::ShowEventDetails() {
  MESORA_TRACE(-281066);
  productPosition_ = 0;
  const int saved = screen_;
  // Serves the products already in products_, so LoadEventProducts comes first. While this runs,
  // events and row requests go to the product side.
  screen_ = kEventDetailsTemplate;
  const int end = RunDialogWithSlots(this, kEventDetailsTemplate, &productPosition_, 2);
  screen_ = saved;
  return end;
}

int CImprezaMesoraDialog::SetEventStatus(int eventId, short status) {
  MESORA_TRACE(-281067);
  // Only the host's record changes; a list already loaded shows the old status until it is read
  // again.
  return HostSetEventStatus(eventId, status);
}

std::string CImprezaMesoraDialog::EventRow(int i) {
  MESORA_TRACE(-281068);
  const HostEventRecord* e = EventAt(i);
  if (!e) return "";
  char date[16] = {};
  char stored[9] = {};
  // The date field is copied as 8 characters without a terminator; the ninth, zeroed byte ends the
  // text.
  std::memcpy(stored, e->date, 8);
  HostConvertDateText(date, stored);
  return TextPrintf("%s\r%s\r%s\r%s\r%.2f\r%s\r%s\r%d\r%s", Column(e->name).c_str(), Column(e->part).c_str(), date,
                    FieldFormat(e->status, 205).c_str(), e->amount / 10000.0, FieldFormat(e->timeFrom, 207).c_str(),
                    FieldFormat(e->timeTo, 207).c_str(), e->table, Column(e->notes).c_str());
}

std::string CImprezaMesoraDialog::ProductRow(int i) {
  MESORA_TRACE(-281069);
  if (i < 0 || i >= productCount_) return "";
  const HostEventProductRecord& p = products_[i];
  // A re-order price of practically zero leaves its column blank instead of showing 0.00.
  const std::string reorder =
      std::fabs(p.reorderPrice) < 0.00001 ? std::string() : TextPrintf("%.2f", p.reorderPrice / 10000.0);
  // Quantities are in thousandths and prices in ten-thousandths: 1500 shows as 1.5 and 125000 as
  // 12.50. Row numbers start at 1.
  return TextPrintf("%d\r%s\r%.7g\r%.2f\r%s", i + 1, Column(p.name).c_str(), p.quantity / 1000.0, p.price / 10000.0,
                    reorder.c_str());
}

int CImprezaMesoraDialog::EventListProcedure(short controlId, short eventCode) {
  MESORA_TRACE(-281070);
  if (eventCode == dialogs::kStart) {
    HostSetControlIcon(kUp, 28022, 28029, 0, nullptr);
    HostSetControlIcon(kDown, 28023, 28028, 0, nullptr);
    return dialogs::kDefault;
  }
  if (eventCode != dialogs::kCommand) return dialogs::kDefault;
  const int id = static_cast<uint16_t>(controlId);
  switch (id) {
    case kUp:
    case kDown:
      // The position is fetched from the controls first, as the user may have moved in the list
      // since; a step from the stored value would jump back. Only the top is bounded here: EventAt
      // and ChooseEvent refuse a position past the end.
      HostUpdateDialogData(&eventPosition_, dialogs::kControlsToData);
      eventPosition_ = static_cast<int16_t>(eventPosition_ + (id == kUp ? -1 : 1));
      if (eventPosition_ < 0) eventPosition_ = 0;
      HostUpdateDialogData(&eventPosition_, dialogs::kDataToControls);
      HostSetControlFlag(kEventList, dialogs::kRepaint, 1);
      return dialogs::kHandled;
    case kEventsFinished:
    case kEventsAll:
    case kEventsFuture:
    case kEventsToday:
      // The ids of these four keys serve as the host's filter values too, so the id is passed on
      // as it is.
      Reload(id);
      return kEventList;
    case kEventBackToReady: {
      HostUpdateDialogData(&eventPosition_, dialogs::kControlsToData);
      const HostEventRecord* e = EventAt(eventPosition_);
      if (!e) return dialogs::kHandled;
      // e points into the list that Reload frees, so its id is used before that and nothing of it
      // after.
      HostSetEventStatus(e->id, kEventReady);
      // The list is read again so that it shows the status stored.
      Reload(lastFilter_);
      return kEventList;
    }
    case kDetails: {
      HostUpdateDialogData(&eventPosition_, dialogs::kControlsToData);
      const HostEventRecord* e = EventAt(eventPosition_);
      // Loading the plan also makes this event the current one, which a later Reload passes to the
      // host. The products are freed when the screen closes, or when it never opened.
      if (e && LoadEventProducts(e->id) == 0) ShowEventDetails();
      FreeProducts();
      return dialogs::kHandled;
    }
    default:
      return dialogs::kDefault;
  }
}

void CImprezaMesoraDialog::Reload(int filter) {
  MESORA_TRACE(-281071);
  FreeEvents();
  void* block = nullptr;
  int32_t count = 0;
  HostLoadEvents(&block, &count, filter, currentEvent_);
  events_ = static_cast<HostEventRecord*>(block);
  eventCount_ = events_ ? count : 0;
  lastFilter_ = filter;
  // Tells HandleSlot to answer the next row request of the events list with 0, once.
  reload_ = 1;
}

int CImprezaMesoraDialog::ProductListProcedure(short controlId, short eventCode) {
  MESORA_TRACE(-281072);
  if (eventCode == dialogs::kStart) {
    HostSetControlIcon(kUp, 28022, 28029, 0, nullptr);
    HostSetControlIcon(kDown, 28023, 28028, 0, nullptr);
    HostSetControlIcon(kFirst, 28047, 28049, 0, nullptr);
    HostSetControlIcon(kLast, 28048, 28050, 0, nullptr);
    return dialogs::kDefault;
  }
  if (eventCode != dialogs::kCommand) return dialogs::kDefault;
  const int id = static_cast<uint16_t>(controlId);
  if (id != kUp && id != kDown && id != kFirst && id != kLast) return dialogs::kDefault;
  HostUpdateDialogData(&productPosition_, dialogs::kControlsToData);
  int top = productPosition_;
  if (id == kUp) --top;
  if (id == kDown) ++top;
  if (id == kFirst) top = 0;
  // The last full page: 30 products with 12 visible rows start at 18. With 5 products the result
  // is -7, which the check below turns into 0.
  if (id == kLast) top = productCount_ - HostGetVisibleRows(kEventList);
  if (top < 0) top = 0;
  productPosition_ = static_cast<int16_t>(top);
  HostUpdateDialogData(&productPosition_, dialogs::kDataToControls);
  HostSetControlFlag(kEventList, dialogs::kRepaint, 1);
  return dialogs::kHandled;
}

int CImprezaMesoraDialog::HandleEvent(short controlId, short eventCode) {
  return GuardedDialogEvent(controlId, eventCode, [&] {
    // Any screen_ other than the details template is handled as the events list.
    return screen_ == kEventDetailsTemplate ? ProductListProcedure(controlId, eventCode)
                                            : EventListProcedure(controlId, eventCode);
  });
}

intptr_t CImprezaMesoraDialog::HandleSlot(int slot, short a, short b) {
  if (slot != dialogs::kEventSlot + 1) return WDialogBase::HandleSlot(slot, a, b);
  return GuardedCallback<intptr_t>(0, [&]() -> intptr_t {
    const bool details = screen_ == kEventDetailsTemplate;
    // Position -1 asks for the number of rows. It is answered before the reload marker is looked
    // at, so a count request does not use the marker up.
    if (a == -1) return details ? productCount_ : eventCount_;
    if (!details && reload_) {
      reload_ = 0;
      return 0;
    }
    if (a < 0 || a >= (details ? productCount_ : eventCount_)) return 0;
    // The text is kept in the member because the caller gets a bare pointer to it; it holds until
    // the next row is made.
    row_ = details ? ProductRow(a) : EventRow(a);
    return reinterpret_cast<intptr_t>(row_.c_str());
  });
}

int MenuImprezy(int) {
  MESORA_TRACE(-281073);
  HostRunListCommand(945);
  return 0;
}

int MenuImprezyArchiwum(int) {
  MESORA_TRACE(-281074);
  HostRunListCommand(948);
  return 0;
}

}  // namespace mesora
