// The host's warehouse list (register 3) as the options of a drop-down.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "host/lodrik/dialogs/dialog_host.h"
#include "host/lodrik/registers/host_register_records.h"

namespace lodrik {

namespace {

constexpr int kWarehouseList = 3;
constexpr int kWarehouseCount = 100;

// A warehouse of the list: its number at byte 2, its name (module code
// page, 16 characters) at 4, non-zero at 214 while it is in use.
struct WarehouseRecord {
  uint8_t bytes[256];
};
constexpr std::size_t kNumber = 2, kName = 4, kNameSize = 16, kInUse = 214;

}  // namespace

void WarehouseChoiceOptions(std::string* caption, std::vector<int>* warehouses) {
  caption->clear();
  warehouses->clear();
  std::vector<WarehouseRecord> list;
  if (!ReadHostRegister(kWarehouseList, list)) return;
  for (const WarehouseRecord& r : list) {
    int16_t number = 0, inUse = 0;
    std::memcpy(&number, r.bytes + kNumber, sizeof number);
    std::memcpy(&inUse, r.bytes + kInUse, sizeof inUse);
    if (inUse == 0 || number < 0 || number >= kWarehouseCount) continue;
    const char* name = reinterpret_cast<const char*>(r.bytes + kName);
    *caption += " " + std::string(name, strnlen(name, kNameSize)) + "\n";
    warehouses->push_back(number);
  }
}

}  // namespace lodrik
