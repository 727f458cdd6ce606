// The station's computer name, read once from the host.
#include <mutex>

#include "hostapi/host_slots.h"
#include "hostapi/trubek.h"
#include "module/core/binding.h"
#include "module/core/registers.h"
#include "module/inc/trace.h"

namespace mesora {
namespace {
// Fifteen characters plus the closing zero fill g_name exactly.
constexpr int kComputerNameChars = 15;
constinit std::once_flag g_once;
char g_name[kComputerNameChars + 1] = "";
}  // namespace

const char* GetCachedComputerName() {
  MESORA_TRACE(-1210);
  // Runs once: an empty or failed answer also counts as done, so the name stays empty and the host
  // is not asked again.
  std::call_once(g_once, [] {
    char16_t wide[64] = {};
    try {
      int n = HostComputerNameWide(wide, 64);
      if (n <= 0) return;
      // Cut before converting: 15 UTF-16 units are passed as 30 bytes.
      if (n > kComputerNameChars) n = kComputerNameChars;
      if (HostConvertCodePage(trubek::kUtf16, trubek::kMazovia, wide, n * 2, g_name, sizeof g_name) < 0) g_name[0] = 0;
    } catch (const UnboundHostFunction&) {
      g_name[0] = 0;
    }
  });
  return g_name;
}

}  // namespace mesora
