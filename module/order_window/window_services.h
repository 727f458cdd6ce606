#pragma once
// The order window's acrylic overlay and the tickets of a product line.
#include "hostapi/window_widgets.h"
#include "module/inc/order_records.h"

namespace mesora {

// The veil the window puts over itself while a command's screen runs over
// it (for the object's lifetime).
class OrderScreenOverlay {
 public:
  OrderScreenOverlay() : veil_(17180, 3, 10.0, 255, -2) {}

 private:
  ZaslonaAkrylowa veil_;
};

// The tickets a line asks for (its ticket flags 0xC000): 0 none, one for
// each whole unit with 0x8000 (at least one), else one.
int TicketCopiesOfLine(const OrderItemRecord& line);

// The clock button on a control of the running window, started; nothing
// when the control takes no object.
void AttachClockButton(int controlId);

}  // namespace mesora
