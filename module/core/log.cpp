#include "module/core/log.h"

namespace mesora {

void ReleaseLogPaths() {}

}  // namespace mesora
