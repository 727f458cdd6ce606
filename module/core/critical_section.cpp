/*
 * Holds the module's re-entrant lock, built thread-safely on first call.
 */
#include "module/core/critical_section.h"

namespace mesora {

std::recursive_mutex& ModuleCriticalSection() {
  static std::recursive_mutex section;
  return section;
}

}  // namespace mesora
