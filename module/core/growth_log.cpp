// The module's log line of a record array that could not grow.
#include "module/core/log.h"
#include "module/inc/growable_array.h"

namespace mesora {
namespace {

[[maybe_unused]] const bool g_growthLogInstalled = (GrowthLogHook() = &ModuleLogRealloc, true);

}  // namespace
}  // namespace mesora
