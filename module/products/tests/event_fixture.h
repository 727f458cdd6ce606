#pragma once
// Events (banquets) as the host plans them, for the tests of the events
// catalogue, chooser and order window: records made from a few values and
// stored through the host's planning side.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "demo/product_world.h"
#include "hostapi/event_records.h"
#include "hostapi/host_slots.h"

namespace mesora::test {

inline HostEventRecord EventRecord(int32_t id, const char* date, int16_t status, const std::string& name,
                                   int16_t table = 5) {
  HostEventRecord e{};
  e.id = id;
  std::snprintf(e.date, sizeof e.date, "%s", date);
  e.status = status;
  e.table = table;
  e.timeFrom = 18 * 60;
  e.timeTo = 23 * 60 + 30;
  e.amount = 4500 * 10000.0;
  std::snprintf(e.name, sizeof e.name, "%s", demo::Mz(name).c_str());
  std::snprintf(e.part, sizeof e.part, "%s", demo::Mz("kolacja").c_str());
  std::snprintf(e.notes, sizeof e.notes, "%s", demo::Mz("tort o 21:00").c_str());
  return e;
}

inline HostEventProductRecord Planned(int32_t warehouse, int32_t product, int32_t quantity, double price,
                                      const std::string& name = "", int16_t reorderKind = 0,
                                      double reorderPrice = 0) {
  HostEventProductRecord p{};
  p.warehouse = warehouse;
  p.productId = product;
  p.quantity = quantity;
  p.price = price;
  p.netPrice = price * 100 / 108;
  p.reorderKind = reorderKind;
  p.reorderPrice = reorderPrice;
  p.reorderNetPrice = reorderPrice * 100 / 108;
  std::snprintf(p.name, sizeof p.name, "%s", demo::Mz(name).c_str());
  return p;
}

// Stores the event with its plan: the event's id.
inline int SaveEvent(const HostEventRecord& e, const std::vector<HostEventProductRecord>& plan) {
  return HostSaveEvent(&e, plan.data(), static_cast<int32_t>(plan.size()));
}

// The host's clock on a fixed day (the events' "today").
inline constexpr const char* kToday = "26.03.15";
inline void FixToday() { HostTestFixClockAt("2026-03-15", "12:00:00"); }

}  // namespace mesora::test
