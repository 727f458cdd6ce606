#pragma once
// The operator chooser: the operators of a register shown in the module's
// common button-list chooser.
#include "module/screen/choice_lists.h"

namespace mesora {

class CKelner;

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

}  // namespace mesora
