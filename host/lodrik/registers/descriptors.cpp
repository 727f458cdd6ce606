// Register descriptors of the host: its own registers, and those plug-ins
// register with it.
#include <map>
#include <memory>
#include <mutex>

#include "hostapi/lodrik_exports.h"
#include "host/lodrik/core/lodrik.h"
#include "host/lodrik/core/module_registry.h"

namespace lodrik {
namespace {
std::mutex g_mutex;
std::map<int, std::unique_ptr<RegisterDescriptor>> g_hostDescriptors;

RegisterDescriptor* HostOwn(int id) {
  auto& d = g_hostDescriptors[id];
  if (!d) {
    d = std::make_unique<RegisterDescriptor>();
    d->registerId = id;
  }
  return d.get();
}
}  // namespace

RegisterDescriptor* HostGetRegisterDescriptor(int registerId) {
  std::lock_guard lock(g_mutex);
  if (registerId == 49) {
    // The product register; its record size is a test knob (0 = absent).
    const int size = Settings().register49Size;
    if (size <= 0) return nullptr;
    RegisterDescriptor* d = HostOwn(49);
    d->recordSize = static_cast<uint16_t>(size);
    return d;
  }
  if (registerId == 64) {
    // The host's general settings record (its fields are the host's; the
    // module uses a 16-bit field at byte 605).
    RegisterDescriptor* d = HostOwn(64);
    d->recordSize = 1024;
    return d;
  }
  if (RegisterDescriptor* d = RegisteredDescriptor(registerId)) return d;
  // The host's own tables and their record sizes: contractors (35),
  // product groups, warehouses, barcodes (table 117, register 154) and
  // the products' named parameters; the documents (hostapi/document_records.h):
  // sales headers (44) and lines (45), RW headers (56) and lines (72),
  // customer cards (221), RW destinations (142), return headers and lines,
  // the registers of each kind's headers and of its contents; the company
  // record (59, its 30-character identifier at byte 2212); the product
  // tickets' forms (177).
  static const struct {
    int id;
    uint16_t size;
  } kOwn[] = {{35, 2048},  {44, 1469},  {45, 515},   {47, 33},    {48, 256},   {117, 144},  {154, 144},
              {227, 404},  {56, 835},   {72, 2125},  {221, 1285}, {142, 256},  {62270, 675}, {62271, 397},
              {24, 1469},  {805, 1469}, {807, 1469}, {811, 1469}, {118, 835},  {69, 675},  {68, 515},
              {806, 515},  {808, 515},  {812, 515},  {119, 2125}, {66, 397},  {59, 2560},
              {177, 2400}};
  for (const auto& own : kOwn)
    if (own.id == registerId) {
      RegisterDescriptor* d = HostOwn(registerId);
      d->recordSize = own.size;
      return d;
    }
  auto it = g_hostDescriptors.find(registerId);
  return it == g_hostDescriptors.end() ? nullptr : it->second.get();
}

}  // namespace lodrik
