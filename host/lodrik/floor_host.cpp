// Host functions used by the floor: notices.
#include "hostapi/lodrik_exports.h"
#include "host/lodrik/lodrik.h"

namespace lodrik {

int HostShowNotice(const char* text) { return ShowBox("", text ? text : "", 1, 0); }

}  // namespace lodrik
