#include "module/screen/screen_object.h"

#include "hostapi/buttons.h"
#include "hostapi/dialogs.h"
#include "module/inc/trace.h"

namespace mesora {

OvAdjustable* GetModuleScreen() {
  // Built on first use and kept while the library is loaded.
  static OvMesoraAdjustable* screen = new OvMesoraAdjustable;
  return screen;
}

OvAdjustable* GetAdjustableOwner(WDialogBase* dialog) {
  MESORA_TRACE(-4130);
  if (auto* proxy = dynamic_cast<OvAdjustableProxy*>(dialog)) {
    if (proxy->Parent()) return static_cast<OvAdjustable*>(proxy->Parent());
  }
  if (auto* own = dynamic_cast<OvAdjustable*>(dialog)) return own;
  return GetModuleScreen();
}

}  // namespace mesora
