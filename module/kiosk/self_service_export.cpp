// The exported block of the kiosk's product choices.
#include "module/kiosk/self_service_export.h"

#include <sys/mman.h>

#include <cstring>
#include <stdexcept>

#include "hostapi/host_slots.h"
#include "module/core/log.h"
#include "module/core/opcje.h"
#include "module/inc/host_edge.h"
#include "module/inc/trace.h"

namespace mesora {
namespace {

// Reads data item `item` into a buffer of the block: false when the host
// refuses it (-1, -2); any other failure leaves the buffer cleared.
bool ReadItem(int item, uint8_t* buffer, int size) {
  const int answer = HostReadWriteDataItem(-1, item, buffer, size);
  if (answer == -1 || answer == -2) return false;
  if (answer < 0) std::memset(buffer, 0, static_cast<std::size_t>(size));
  return true;
}

}  // namespace

uint32_t CheckedAddress32(const void* p) {
  const auto a = reinterpret_cast<uintptr_t>(p);
  if (a > UINT32_MAX) throw std::range_error("adres poza 32 bitami");
  return static_cast<uint32_t>(a);
}

int GetSelfServiceConfig(SelfServiceConfigBlock** out) {
  MESORA_TRACE(-270060);
  if (!out) return -1;
  *out = nullptr;
  void* memory = mmap(nullptr, sizeof(SelfServiceConfigBlock), PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
  if (memory == MAP_FAILED) return -1;
  auto* b = static_cast<SelfServiceConfigBlock*>(memory);  // zeroed by the system
  try {
    struct Buffers {
      uint8_t* warehouses;
      uint8_t* groups;
      uint8_t* categories;
    };
    const Buffers sections[3] = {
        {b->section0Warehouses, b->section0Groups, b->section0Categories},
        {b->section1Warehouses, b->section1Groups, b->section1Categories},
        {b->section2Warehouses, b->section2Groups, b->section2Categories}};
    for (int s = 0; s < 3; ++s) {
      SelfServiceSectionHeader& h = b->sections[s];
      h.sizes[0] = 100;
      h.sizes[1] = 450;
      h.sizes[2] = 65536;
      h.buffers[0] = CheckedAddress32(sections[s].warehouses);
      h.buffers[1] = CheckedAddress32(sections[s].groups);
      h.buffers[2] = CheckedAddress32(sections[s].categories);
    }
    COpcjeOgolne settings;
    settings.Load();
    for (int n = 0; n < 100; ++n) {
      if (!settings.Data().warehouses[n]) continue;
      const uint16_t on = 1;
      std::memcpy(b->section0Warehouses + 2 * n, &on, 2);
    }
    // Section k from the items one above variant k's own (492 + k, 482 + k,
    // 472 + k), as outside callers of the block read them.
    for (int k = 1; k <= 2; ++k) {
      const Buffers& x = sections[k];
      if (!ReadItem(492 + k, x.warehouses, 202) || !ReadItem(482 + k, x.groups, 57)) {
        ReleaseSelfServiceConfig(b);
        return -1;
      }
      uint8_t categories[8192] = {};
      if (HostReadWriteDataItem(-1, 472 + k, categories, sizeof categories) > 0)
        std::memcpy(x.categories, categories, sizeof categories);
    }
  } catch (...) {
    ReleaseSelfServiceConfig(b);
    throw;
  }
  *out = b;
  return 0;
}

void ReleaseSelfServiceConfig(SelfServiceConfigBlock* block) {
  if (block) munmap(block, sizeof(SelfServiceConfigBlock));
}

}  // namespace mesora

// The module's export 40144 (and its release).
extern "C" __attribute__((visibility("default"))) int mesora_ord_40144(mesora::SelfServiceConfigBlock** out) {
  return mesora::GuardedCallback(-1, [&] { return mesora::GetSelfServiceConfig(out); });
}
extern "C" __attribute__((visibility("default"))) void mesora_ord_40145(mesora::SelfServiceConfigBlock* block) {
  mesora::GuardedCallback([&] { mesora::ReleaseSelfServiceConfig(block); });
}
