#pragma once
// Coloured panels of the module's dialogs: the host's OvCustomBackground
// made with the module's own destructor and handed to the running dialog.
#include <cstdint>

#include "hostapi/button_list.h"

namespace mesora {

class OvCustomBackground : public ::OvCustomBackground {
 public:
  using ::OvCustomBackground::OvCustomBackground;
  ~OvCustomBackground() override;
  // A panel of `colour` (COLORREF) for the control of the running dialog,
  // which owns it from then on; null when memory ran out or the dialog has
  // no such control.
  static OvCustomBackground* Create(int controlId, uint32_t colour);
};

}  // namespace mesora
