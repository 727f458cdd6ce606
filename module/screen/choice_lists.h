#pragma once
// The module's selection dialogs over the host's button-list dialog: the
// common chooser (OvSelectCombo) and the operator chooser (OvSelectOperator).
#include "hostapi/button_list_dialog.h"

namespace mesora {

class CKelner;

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

// The operators of the owner: rows from the row source given, or, without
// one, "%4d %s" with the number and name of each operator the owner holds.
class OvSelectOperator : public OvSelectCombo {
 public:
  OvSelectOperator(HostThunk* rows, CKelner* owner);
  ~OvSelectOperator() override;
  int HandleEvent(short controlId, short eventCode) override;
  intptr_t RowText(int row) override;

 private:
  int Event(short controlId, short eventCode);
  intptr_t Row(int row);
  char text_[64] = {};
};

// Releases the host part of a chooser built on the stack as it is left.
void ReleaseButtonListDialog(OvDialogListaPrzyciskowa* dialog);

}  // namespace mesora
