// The exports of the chart launcher: the plug-in entry, the chart call (by
// ordinal and by name) and the plug-in's checks, none of which it runs.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>

#include "binding.h"
#include "chart_request.h"
#include "hostapi/mazovia.h"
#include "hostapi/types.h"

#define WYKRES_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
constexpr uint32_t kNoConfigEntry = 0xB669FD2E;

// The host never sees an exception: a host function it lacks, or any other
// fault, makes the call fail.
template <class F>
int Guarded(int failure, F&& body) {
  try {
    return body();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "wykres: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "wykres: unknown failure\n");
  }
  return failure;
}
}  // namespace

// With a host entry: keeps it and writes the display name; starts nothing.
WYKRES_EXPORT int wykres_ord_30001(HostQueryFn host, ModuleNameRecord* record) {
  if (!host) return 0;
  wykres::Launcher().hostEntry = host;
  if (record) {
    const char* name = "Przeglądarka wykresów"_mz;
    std::snprintf(record->name, sizeof record->name, "%s", name);
  }
  return 0;
}

WYKRES_EXPORT int wykres_ord_30002(const char* title, int count, const double* values, const char* const* labels) {
  return Guarded(-1, [&] { return wykres::ShowChart(title, count, values, labels); });
}

WYKRES_EXPORT int PokazWykres(const char* title, int count, const double* values, const char* const* labels) {
  return wykres_ord_30002(title, count, values, labels);
}

WYKRES_EXPORT int wykres_ord_30008(int value) { return value; }
WYKRES_EXPORT int wykres_ord_30009() { return 0; }
WYKRES_EXPORT int wykres_ord_30010(void*) { return static_cast<int>(kNoConfigEntry); }
