#pragma once
// Runs a dialog template with its object: the event procedure (slot 1) and
// the rows of its lists (slots 2, 3, ...) reach the object through host
// thunks made for the run and released afterwards, also when the run
// throws. The host's answer (the end code, -1 when the dialog could not
// run).
#include <array>

#include "hostapi/dialogs.h"
#include "hostapi/host_slots.h"
#include "module/inc/host_edge.h"

namespace mesora {

inline int RunDialogWithSlots(WDialogBase* dialog, int templateId, void* data, int slotCount = 1) {
  constexpr int kMaxSlots = 10;
  if (slotCount < 1) slotCount = 1;
  if (slotCount > kMaxSlots) slotCount = kMaxSlots;
  struct Thunks {
    std::array<HostThunk*, kMaxSlots> made{};
    ~Thunks() {
      for (HostThunk* t : made)
        if (t) GuardedCallback([t] { HostReleaseThunk(t); });
    }
  } thunks;
  for (int s = 0; s < slotCount; ++s) thunks.made[static_cast<size_t>(s)] = HostMakeThunk(dialog, dialogs::kEventSlot + s);
  return HostRunDialog(dialog, templateId, data, thunks.made.data(), slotCount);
}

}  // namespace mesora
