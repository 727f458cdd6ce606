// Happy hours on the order window's tick: the label follows the definitions
// that apply now, the end is said, and the catalogue is read again so that
// the product buttons and the lines added from then on take the prices of
// the hour. Lines already on the order keep the price they were sold at.
#include "hostapi/dialogs.h"
#include "hostapi/mazovia.h"
#include "module/core/messages.h"
#include "module/inc/order_records.h"
#include "module/inc/trace.h"
#include "module/order_window/product_panel.h"
#include "module/order_window/zamowienie2.h"

namespace mesora {
namespace {
constexpr uint16_t kNoHappyNotice = 0x1;   // definition option: no notice
constexpr uint16_t kNotForDelivery = 0x2;  // definition option: not for home delivery
}  // namespace

int CZamowienie2::HappyHoursMask() {
  MESORA_TRACE(-6249);
  // A customer card's prices stand: happy hours do not play with them.
  if (CardInUse()) {
    happy.SetActive(0);
    return 0;
  }
  happy.SetActive(happy.ActiveMask());
  if (status & kOrderTakeaway) happy.SetActive(happy.ActiveForHomeDelivery());
  return happy.Active();
}

int CZamowienie2::HappyHoursTick() {
  MESORA_TRACE(-6246);
  const int before = happyShownMask;
  const int mask = HappyHoursMask();
  if (CardInUse()) return 0;
  const int change = happy.RefreshButtonLabel();
  if (change == 0) return 0;
  happyShownMask = mask;
  if (change == 1) {
    // Said unless every definition that has just ended asks for silence.
    bool say = false;
    for (int k = 0; k < kHappyHourCount; ++k)
      if ((before & (1 << k)) && !(happy.Definition(k).options & kNoHappyNotice)) say = true;
    if (say) ShowMessageBox("Uwaga", "Koniec Happy Hours."_mz, 0x2001);
  }
  // Both forced price levels go back to the waiter's; the catalogue is read
  // again with the hour's prices (an event's gives its own level back).
  forcedPriceLevel = -1;
  eventPriceLevel = -1;
  ReloadCatalogueForHappyHours();
  if (productPanel) productPanel->ShowGroupNumber(productPanel->CurrentGroup());
  itemsListChanged[0] = 1;
  return dialogs::kShowData;
}

void CZamowienie2::StartHappyHours() {
  MESORA_TRACE(-6251);
  happyShownMask = HappyHoursMask();
  happy.RefreshButtonLabel();
  // A delivery order opened during an hour not given for delivery sells
  // from the catalogue without its prices.
  if (catalogue && (status & kOrderTakeaway) && eventId == 0 && catalogue->HappyMask() != 0 &&
      DeliveryExcludedNow())
    ReloadCatalogueForHappyHours();
}

void CZamowienie2::EndHappyHours() {
  MESORA_TRACE(-6252);
  // The catalogue read for a delivery order goes back to the hour's prices
  // for whoever sells from it next.
  if (!catalogueForDelivery || !catalogue) return;
  catalogueForDelivery = false;
  catalogue->SetNeedsLoading();
  catalogue->LoadCatalogue(0);
}

bool CZamowienie2::DeliveryExcludedNow() {
  const int all = happy.ActiveMask();
  for (int k = 0; k < kHappyHourCount; ++k)
    if ((all & (1 << k)) && (happy.Definition(k).options & kNotForDelivery)) return true;
  return false;
}

int CZamowienie2::LoadEventOffer() {
  MESORA_TRACE(-6908);
  if (!catalogue || eventId == 0) return 1;
  const OrderItemRecord* const orderLists[3] = {lists[0], lists[1], lists[2]};
  const int loaded = catalogue->LoadEventCatalogue(eventId, orderLists, counts);
  if (loaded == 0) eventPriceLevel = kEventCatalogueLevel;
  return loaded;
}

void CZamowienie2::ReloadCatalogueForHappyHours() {
  MESORA_TRACE(-6247);
  if (!catalogue) return;
  catalogue->SetNeedsLoading();
  if (eventId != 0) {
    LoadEventOffer();
    return;
  }
  // A delivery order under a definition not given for delivery takes the
  // catalogue without happy-hours prices.
  const bool withoutHappy = (status & kOrderTakeaway) && DeliveryExcludedNow();
  catalogue->LoadCatalogue(withoutHappy ? 3 : 0);
  catalogueForDelivery = withoutHappy;
}

}  // namespace mesora
