#pragma once
// The module's selection dialogs over the host's button-list dialog: the
// common chooser (OvSelectCombo); the operator chooser built on it is in
// module/operators/operator_chooser.h.
#include "hostapi/button_list_dialog.h"

namespace mesora {

// Template and controls of the button-list choosers.
inline constexpr int kChooserTemplate = 32197;
inline constexpr int kChooserFirstButton = 16642;
inline constexpr int kChooserButtons = 15;
inline constexpr int kChooserBackground = 26034;

class OvSelectCombo : public OvDialogListaPrzyciskowa {
 public:
  using OvDialogListaPrzyciskowa::OvDialogListaPrzyciskowa;
  ~OvSelectCombo() override;
  // Runs the chooser preset to the control's current entry (of the running
  // dialog) and sets the control to the row chosen, or to 0 when the
  // chooser was cancelled; answers the control's entry read back.
  int Choose(int control);
};

// Releases the host part of a chooser built on the stack as it is left.
void ReleaseButtonListDialog(OvDialogListaPrzyciskowa* dialog);

}  // namespace mesora
