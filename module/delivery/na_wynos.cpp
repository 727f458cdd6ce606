// The delivery zones and the contractor record of the delivery form object.
#include "module/delivery/na_wynos.h"

#include <cstring>

#include "hostapi/host_slots.h"
#include "hostapi/registers.h"
#include "module/core/register_catalogue.h"
#include "module/core/register_scan.h"
#include "module/core/registers.h"
#include "module/core/register_files.h"
#include "module/inc/text_field.h"
#include "module/inc/trace.h"

namespace mesora {

// Keeps the named delivery zones of a host register in a vector and answers lookups by zone
// number. Loading has to come first: the finders and the sort work on whatever was last read, and
// before that they see an empty list. The two free functions at the end go through a short-lived
// object of their own, so a call to either reads the register anew.
CKlasaNaWynos::CKlasaNaWynos() {
  MESORA_TRACE(-811301);
  if (RegisterDescriptor* d = HostGetRegisterDescriptor(35)) contractorRecord_ = HostInitRegisterBuffer(d, 255);
}

CKlasaNaWynos::~CKlasaNaWynos() = default;

int CKlasaNaWynos::LoadDeliveryZones() {
  MESORA_TRACE(-811302);
  zones_.clear();
  char name[260] = {};
  if (!BuildRegisterFileName(GASTRO_STREFY_DOSTAW, 0, name)) return 0;
  return ScanRegisterRecords<DeliveryZoneRecord>(GASTRO_STREFY_DOSTAW, name, ModuleDescriptor(1281),
                                                 [&](const DeliveryZoneRecord& r) {
                                                   if (r.name[0] != 0) zones_.push_back(r);
                                                 })
             ? 1
             : 0;
}

int CKlasaNaWynos::CompareSort(const void* a, const void* b) {
  DeliveryZoneRecord x, y;
  std::memcpy(&x, a, sizeof x);
  std::memcpy(&y, b, sizeof y);
  // Both numbers are 16-bit and widen to int before the subtraction, so it cannot overflow: 3
  // against 7 gives -4.
  return x.number - y.number;
}

void CKlasaNaWynos::SortZones() {
  MESORA_TRACE(-811304);
  if (zones_.size() > 1) Sort(zones_.data(), ZoneCount(), sizeof(DeliveryZoneRecord));
}

int CKlasaNaWynos::ZoneIndex(int number) const {
  MESORA_TRACE(-811305);
  for (size_t i = 0; i < zones_.size(); ++i)
    if (zones_[i].number == number) return static_cast<int>(i);
  return -1;
}

// The result points into the zone vector, so it must not be used after a reload or after the
// object is gone. Where zones share a number, the first one is returned.
const DeliveryZoneRecord* CKlasaNaWynos::FindZone(int number) const {
  MESORA_TRACE(-811303);
  for (const auto& z : zones_)
    if (z.number == number) return &z;
  return nullptr;
}

void DescribePrintedZone(PrintContextRecord* c, int zone) {
  MESORA_TRACE(-41171);
  CKlasaNaWynos delivery;
  delivery.LoadDeliveryZones();
  if (const DeliveryZoneRecord* z = delivery.FindZone(zone)) {
    DeliveryZoneRecord found;
    std::memcpy(&found, z, sizeof found);
    // Stored money is in ten-thousandths: 125000 becomes 12.5.
    c->zonePrice = found.deliveryCost / 10000.0;
    PutText(c->zoneName, FieldText(found.name).c_str());
  }
}

// The commission is handed on in its stored units, undivided, and the output is left untouched
// when the zone is not found.
bool DriverCommissionOfZone(int zone, double* commission) {
  MESORA_TRACE(-811306);
  CKlasaNaWynos zones;
  zones.LoadDeliveryZones();
  const DeliveryZoneRecord* z = zones.FindZone(zone);
  if (!z) return false;
  *commission = z->commission;
  return true;
}

}  // namespace mesora
