// The order window's pager commands: the guest's pager handed out with the
// order or called when it is ready, for the order's waiter, hall and table.
#include "hostapi/dialogs.h"
#include "module/inc/trace.h"
#include "module/kitchen/pager.h"
#include "module/order_window/zamowienie2.h"

namespace mesora {

namespace {
constexpr int kCmdHandOutPager = 0x4195;
constexpr int kCmdCallPager = 0x4196;
}  // namespace

int CZamowienie2::PagerCommand(int command) {
  MESORA_TRACE(-1670002);
  if (command != kCmdHandOutPager && command != kCmdCallPager) return kNotMine;
  // The waiter the order's header names, or the one a new header gets.
  const OrderHeaderRecord* h = CRachunki::Current();
  const int waiter = h && h->NrOperatora != 0 ? h->NrOperatora : stoliki.operatorNumber;
  CallOrderPager(command == kCmdCallPager ? 1 : 0, orderNumber, waiter, stoliki.currentHall, tableNumber,
                 "CZamowienie2::PagerCommand");
  return dialogs::kHandled;
}

}  // namespace mesora
