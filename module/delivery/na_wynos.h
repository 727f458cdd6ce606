#pragma once
// The delivery form object as the order window uses it: the delivery zones
// of register 1872 and the host's contractor record it works on.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace mesora {

#pragma pack(push, 1)
struct DeliveryZoneRecord {
  uint16_t marker;          // 0
  int16_t number;           // 2 zone number
  char name[41];            // 4 a zone without a name is not loaded
  double commission;        // 45 the driver's commission per order (money x 10,000)
  double deliveryCost;      // 53 the zone's delivery price (money x 10,000)
  uint8_t reserved61[200];  // 61
};
#pragma pack(pop)
static_assert(sizeof(DeliveryZoneRecord) == 261);
static_assert(offsetof(DeliveryZoneRecord, commission) == 45 && offsetof(DeliveryZoneRecord, deliveryCost) == 53);

class CKlasaNaWynos {
 public:
  // Binds the current record of the host's register 35 (null when the
  // host has none).
  CKlasaNaWynos();
  ~CKlasaNaWynos();
  CKlasaNaWynos(const CKlasaNaWynos&) = delete;
  CKlasaNaWynos& operator=(const CKlasaNaWynos&) = delete;

  bool Bound() const { return contractorRecord_ != nullptr; }
  // (Re)reads the zones of register 1872 that have a name.
  void LoadDeliveryZones();
  // The zone of that number, or null.
  const DeliveryZoneRecord* FindZone(int number) const;
  int ZoneCount() const { return static_cast<int>(zones_.size()); }

 private:
  void* contractorRecord_ = nullptr;
  std::vector<DeliveryZoneRecord> zones_;
};

}  // namespace mesora
