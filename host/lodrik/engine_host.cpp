// The host's current product references and the product load of the
// order engine's stock checks: the product is looked up in the
// warehouse's product file (MMMg<w>.MGR) by its number.
#include <cstdint>
#include <cstring>

#include <vector>

#include "hostapi/lodrik_exports.h"
#include "host/lodrik/lodrik.h"

namespace lodrik {
namespace {

constexpr int kProductRegister = 49;
constexpr int kProductIdOffset = 1022;
thread_local int32_t t_productNumber = 0;
thread_local int16_t t_warehouse = 0;

}  // namespace

int32_t* HostCurrentProductNumberRef() { return &t_productNumber; }
int16_t* HostCurrentWarehouseRef() { return &t_warehouse; }

int HostLoadProduct(int mode, int /*number*/) {
  if (mode != -1) return 0;
  RegisterDescriptor* d = HostGetRegisterDescriptor(kProductRegister);
  if (!d) return 0;
  char file[260] = {};
  if (!HostBuildRegisterFileName(t_warehouse, file, "MMM", ".MGR", 103)) return 0;
  void* scan = HostOpenRegisterScan(file, d, 4);
  if (!scan) return 0;
  int found = 0;
  std::vector<char> keep;
  while (HostNextRegisterRecord(scan) == 1) {
    const auto* r = static_cast<const char*>(d->currentRecord);
    int16_t id = 0;
    std::memcpy(&id, r + kProductIdOffset, sizeof id);
    if (id == t_productNumber) {
      keep.assign(r, r + d->recordSize);
      found = 1;
      break;
    }
  }
  HostCloseRegisterScan(scan);
  if (found) std::memcpy(d->currentRecord, keep.data(), keep.size());
  else std::memset(d->currentRecord, 0, static_cast<size_t>(d->recordSize));
  return found;
}

}  // namespace lodrik
