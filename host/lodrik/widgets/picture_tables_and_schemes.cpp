// The picture-table objects the screens' own command buttons take their
// pictures from, and the colour schemes of the host's look settings.
#include <atomic>
#include <cstdarg>
#include <cstdlib>
#include <optional>
#include <string>

#include "host/lodrik/files/store.h"
#include "hostapi/buttons.h"
#include "hostapi/lodrik_exports.h"
#include "hostapi/look_scheme.h"

struct HostPictureTable {
  const void* entries;
  int entrySize;
};

namespace lodrik {
namespace {

// The schemes the look settings may name, by number.
constexpr LookScheme kSchemes[] = {
    {0, RGB(0xE8, 0xE8, 0xE8), RGB(0, 0, 0), RGB(0x80, 0x80, 0x80)},        // standard grey
    {1, RGB(0xC8, 0xDC, 0xF0), RGB(0, 0, 0x40), RGB(0x40, 0x60, 0x90)},     // blue
    {2, RGB(0xCC, 0xE8, 0xCC), RGB(0, 0x30, 0), RGB(0x40, 0x80, 0x40)},     // green
    {3, RGB(0x50, 0x50, 0x58), RGB(0xFF, 0xFF, 0xFF), RGB(0x20, 0x20, 0x20)},  // dark
};
constexpr int kSchemeCount = static_cast<int>(sizeof kSchemes / sizeof kSchemes[0]);

std::atomic<int> g_testScheme{-1};

int SettingsSchemeNumber() {
  const int forced = g_testScheme.load();
  if (forced >= 0) return forced;
  const auto path = ResolveIniPath(nullptr);
  if (!path) return 0;
  const auto text = ReadWholeFile(*path);
  if (!text) return 0;
  IniDocument doc;
  doc.Parse(*text);
  const auto value = doc.Get("Wyglad", "Schemat");
  if (!value || value->empty()) return 0;
  char* end = nullptr;
  const long n = std::strtol(value->c_str(), &end, 10);
  return end && *end == 0 ? static_cast<int>(n) : 0;
}

int WriteIni(const char* section, const char* key, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  const int r = HostIniStoreCall(2, section, key, format, ap);
  va_end(ap);
  return r;
}

}  // namespace

bool StoreLookScheme(int number) {
  if (number < 0 || number >= kSchemeCount) return false;
  // The INI store writes the file aside and renames it over the old one.
  return WriteIni("Wyglad", "Schemat", "%d", number) == 0;
}

HostPictureTable* HostPictureTableCreate(const void* entries, int entrySize) {
  if (!entries || entrySize < 12) return nullptr;
  return new HostPictureTable{entries, entrySize};
}

void HostPictureTableDestroy(HostPictureTable* table) { delete table; }

const void* HostPictureCacheEntries(const HostPictureTable* table) { return table ? table->entries : nullptr; }

const LookScheme* HostCurrentLookScheme() {
  const int n = SettingsSchemeNumber();
  return &kSchemes[n >= 0 && n < kSchemeCount ? n : 0];
}

int HostButtonUseScheme(HostControlObject* button, const LookScheme* scheme) {
  auto* b = dynamic_cast<OvCustomStatic*>(button);
  if (!b || !scheme) return -1;
  const int id = b->GetControlId();
  if (HostControlObjectSlot(id) != button) return -1;
  return HostSetControlColor(id, scheme->face) == 0 ? 0 : -1;
}

void HostTestSetLookScheme(int number) { g_testScheme.store(number < 0 ? -1 : number); }

}  // namespace lodrik
