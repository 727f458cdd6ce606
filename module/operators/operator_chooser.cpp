// The operator chooser over the module's common button-list chooser.
#include "module/operators/operator_chooser.h"

#include <cstdio>

#include "hostapi/host_slots.h"
#include "module/inc/host_edge.h"
#include "module/inc/trace.h"
#include "module/operators/kelner.h"

namespace mesora {

// The last argument lists after the template are handed unchanged to OvSelectCombo, and SetupCombo
// runs only once that base is built.
OvSelectOperator::OvSelectOperator(HostThunk* rows, CKelner* owner)
    : OvSelectCombo(rows, owner, nullptr, kChooserTemplate, kChooserFirstButton, kChooserButtons, 3, 0, 5) {
  MESORA_TRACE(-111902);
  SetupCombo(28, 2);
}

OvSelectOperator::~OvSelectOperator() = default;

int OvSelectOperator::HandleEvent(short controlId, short eventCode) {
  return GuardedDialogEvent(controlId, eventCode, [&] { return Event(controlId, eventCode); });
}

int OvSelectOperator::Event(short controlId, short eventCode) {
  MESORA_TRACE(-111903);
  // The common chooser handles the event first and its answer is returned unchanged; the steps at
  // kStart only add to it. The background is coloured only if clearing its hidden flag did not
  // answer -1.
  const int answer = OvSelectCombo::HandleEvent(controlId, eventCode);
  if (eventCode == dialogs::kStart && HostElementPanelLock() != 0) {
    if (HostSetControlFlag(kChooserBackground, dialogs::kHidden, 0) != -1)
      HostSetControlColor(kChooserBackground, 0x80C05C);
    HostSelectScreenKeyboard(-1);
  }
  return answer;
}

intptr_t OvSelectOperator::RowText(int row) {
  return GuardedCallback<intptr_t>(0, [&] { return Row(row); });
}

intptr_t OvSelectOperator::Row(int row) {
  MESORA_TRACE(-111904);
  auto* owner = static_cast<CKelner*>(Owner());
  if (!owner) return 0;
  // A negative row asks for the row count. Rows count from 0 but GetOperator from 1, so row 0
  // reads operator 1.
  if (row < 0) return owner->LoadedCount();
  const WaiterRecord* w = owner->GetOperator(row + 1);
  if (!w) return 0;
  // The text lives in the object because its address is returned; the next row overwrites it.
  std::snprintf(text_, sizeof text_, "%4d %.40s", w->number, w->name);
  return reinterpret_cast<intptr_t>(text_);
}

}  // namespace mesora
