#pragma once
// CImprezaMesoraDialog: the catalogue's holder of the host's events
// (banquets): the events list, the chosen event's planned products, the
// chooser "Lista imprez" (31935) and the viewer of an event's products
// "Szczegóły imprezy" (31936). Also the module's menu entries of the
// host's events lists.
#include <cstdint>
#include <string>

#include "hostapi/dialogs.h"
#include "hostapi/event_records.h"

namespace mesora {

inline constexpr int kEventListTemplate = 31935;
inline constexpr int kEventDetailsTemplate = 31936;
inline constexpr short kEventList = 16385;
// The chooser's hidden command: the current event back to "ready".
inline constexpr short kEventBackToReady = 16;

class CImprezaMesoraDialog : public WDialogBase {
 public:
  CImprezaMesoraDialog();
  ~CImprezaMesoraDialog() override;
  CImprezaMesoraDialog(const CImprezaMesoraDialog&) = delete;
  CImprezaMesoraDialog& operator=(const CImprezaMesoraDialog&) = delete;

  // Today's events (with the event eventId whatever its date) into the
  // events list: the host's answer (0 loaded, -1 the store unreadable).
  int LoadEvents(int eventId);
  // The event's planned products into the product list, the event made
  // the current one: 0 loaded, 1 when eventId is 0 or the host failed.
  int LoadEventProducts(int eventId);
  // The chooser 31935 positioned on eventId: the chosen event's id after
  // OK, 0 otherwise (the chosen position then stays -1).
  int ChooseEvent(int eventId);
  // The details screen 31936 over the product list: its end code.
  int ShowEventDetails();
  // The event's status in the host (4 being served): 0 stored, else the
  // host's failure (-1 not written, 1 no such event).
  int SetEventStatus(int eventId, short status);
  // Both lists freed, counts, positions and the current event 0, the
  // chosen position -1: -1.
  int Clear();
  void FreeEvents();
  void FreeProducts();

  int EventCount() const { return eventCount_; }
  const HostEventRecord* EventAt(int i) const { return i >= 0 && i < eventCount_ ? &events_[i] : nullptr; }
  // The event of the chosen position, null when none was chosen.
  const HostEventRecord* ChosenEvent() const { return EventAt(chosen_); }
  short ChosenPosition() const { return chosen_; }
  int ProductCount() const { return productCount_; }
  const HostEventProductRecord* Products() const { return products_; }
  int CurrentEvent() const { return currentEvent_; }
  void SetCurrentEvent(int eventId) { currentEvent_ = eventId; }
  int16_t& EventPosition() { return eventPosition_; }
  int16_t& ProductPosition() { return productPosition_; }

  // Rows of the two lists (module code page, columns split by '\r').
  std::string EventRow(int i);
  std::string ProductRow(int i);
  // The procedures of the two screens.
  int EventListProcedure(short controlId, short eventCode);
  int ProductListProcedure(short controlId, short eventCode);

  int HandleEvent(short controlId, short eventCode) override;
  intptr_t HandleSlot(int slot, short a, short b) override;

 private:
  // The events list read again with the filter (the chooser's keys), the
  // reload marker set.
  void Reload(int filter);

  short chosen_ = -1;
  HostEventRecord* events_ = nullptr;
  int eventCount_ = 0;
  HostEventProductRecord* products_ = nullptr;
  int productCount_ = 0;
  int currentEvent_ = 0;
  short reload_ = 0;
  int lastFilter_ = kEventsToday;
  // The data records of 31935 and 31936: the list positions.
  int16_t eventPosition_ = 0;
  int16_t productPosition_ = 0;
  int screen_ = 0;  // the template running
  std::string row_;
};

// Whether an event's planned product is the catalogue's product: the same
// warehouse, and the event's 32-bit id read as the 16-bit number the host's
// product record holds (40000 is the product stored as -25536); ids
// outside 16 bits match nothing.
bool IsEventProduct(const HostEventProductRecord& planned, short warehouse, short productId);

// The order engine's event agreement: the quantity of the event's plan for
// the product at the price (thousandths, within 0.00001) into *agreed: 0,
// 1 when the event's products could not be loaded.
int EventAgreedQuantity(int eventId, short warehouse, short productId, double price, int* agreed);

// Menu entries "I~m~prezy" and "Im~p~rezy - Archiwum": the host's lists of
// events (945) and of past events (948). 0.
int MenuImprezy(int parameter);
int MenuImprezyArchiwum(int parameter);

}  // namespace mesora
