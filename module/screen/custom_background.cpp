// Coloured panels of the module's dialogs.
#include "module/screen/custom_background.h"

#include <new>

#include "hostapi/host_slots.h"
#include "module/inc/trace.h"

namespace mesora {

OvCustomBackground::~OvCustomBackground() = default;

OvCustomBackground* OvCustomBackground::Create(int controlId, uint32_t colour) {
  MESORA_TRACE(-313401);
  auto* panel = new (std::nothrow) OvCustomBackground(controlId, colour);
  if (!panel) return nullptr;
  // On -1 the dialog has not taken the panel, so it is deleted here; after success the caller must
  // not delete the returned pointer.
  if (HostAttachStaticObject(controlId, panel) == -1) {
    delete panel;
    return nullptr;
  }
  return panel;
}

}  // namespace mesora
