#pragma once
// The module's global screen object and the owner of a dialog's layout.
#include "hostapi/adjustable.h"

class WDialogBase;

namespace mesora {

class OvMesoraAdjustable : public OvIniAdjustableWindow {
 public:
  OvMesoraAdjustable() : OvIniAdjustableWindow("EkranMesora") {}
};

// The global screen object "EkranMesora" seen as its adjustable part; every
// module window and dialog takes it as owner.
OvAdjustable* GetModuleScreen();

// The window that owns the dialog for layout purposes: the target of its
// adjustable proxy when it has one, else its own adjustable part, else the
// module's main window.
OvAdjustable* GetAdjustableOwner(WDialogBase* dialog);

}  // namespace mesora
