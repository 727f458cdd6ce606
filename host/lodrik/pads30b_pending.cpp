// Until the exchange window lands: the host's message pump has nothing to do
// headless.
#include "hostapi/lodrik_exports.h"

namespace lodrik {

int HostPumpMessages() { return 0; }

}  // namespace lodrik
