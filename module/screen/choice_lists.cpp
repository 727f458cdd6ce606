// The module's selection dialogs over the host's button-list dialog.
#include "module/screen/choice_lists.h"

#include "hostapi/host_slots.h"
#include "module/inc/host_edge.h"
#include "module/inc/trace.h"

namespace mesora {

OvSelectCombo::~OvSelectCombo() = default;

int OvSelectCombo::Choose(int control) {
  MESORA_TRACE(-111901);
  const int current = HostGetControlSelection(control);
  const int chosen = Select(current);
  // A cancelled chooser is turned into entry 0.
  HostSetControlValue(control, chosen == dialogs::kCancel ? 0 : chosen);
  HostControlData(control);
  // Read back from the control, so the caller gets the entry it really holds, not the row asked
  // for.
  return HostGetControlSelection(control);
}

// Null is accepted; the object itself is not deleted, as its scope destroys it.
void ReleaseButtonListDialog(OvDialogListaPrzyciskowa* dialog) {
  MESORA_TRACE(-111905);
  if (dialog) dialog->Release();
}

}  // namespace mesora
