// The host's registries of column captions and formats, and the
// descriptors plug-ins register.
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "host/lodrik/lodrik.h"
#include "hostapi/lodrik_exports.h"

namespace lodrik {
namespace {
// Hands out ids for captions and column formats and keeps the descriptors registered with the
// host. Captions and formats are copied on registration, so later lookups do not depend on the
// caller's memory, whereas descriptors are kept as pointers. One mutex guards all the maps.
std::mutex g_mutex;
std::map<std::string, uint16_t> g_captions;
std::map<uint16_t, std::string> g_captionTexts;
uint16_t g_nextFormat = 1;

// A column format as the module registers it: kind 1 flag letters (one
// text per bit from bit 0), kind 2 a list of values from firstValue.
struct ColumnFormatRecord {
  // Registration reads the caller's memory through this layout, so the order and types of the
  // fields must stay as they are.
  uint16_t kind;
  uint16_t count;
  uint16_t firstValue;
  const char* const* texts;
};
struct ColumnFormat {
  uint16_t kind = 0;
  uint16_t firstValue = 0;
  std::vector<std::string> texts;
};
std::map<uint16_t, ColumnFormat> g_formats;
// The pointers are stored as given, so a registered descriptor must outlive its use here.
std::map<int, RegisterDescriptor*> g_registered;

// Caption ids of the host's own texts stay below this.
constexpr uint16_t kFirstCaptionId = 20000;
}  // namespace

uint16_t HostRegisterCaption(const char* caption) {
  std::lock_guard lock(g_mutex);
  const std::string text = caption ? caption : "";
  auto it = g_captions.find(text);
  if (it != g_captions.end()) return it->second;
  // Captions are not removed, so the map's size gives the next free id: 20000, then 20001. A
  // repeated text returned its earlier id above.
  const auto id = static_cast<uint16_t>(kFirstCaptionId + g_captions.size());
  g_captions.emplace(text, id);
  g_captionTexts.emplace(id, text);
  return id;
}

std::string CaptionText(uint16_t id) {
  std::lock_guard lock(g_mutex);
  auto it = g_captionTexts.find(id);
  return it == g_captionTexts.end() ? std::string() : ConvertText(1, 6, it->second);
}

uint16_t HostRegisterColumnFormat(const void* formatRecord) {
  std::lock_guard lock(g_mutex);
  const uint16_t id = g_nextFormat++;
  if (const auto* r = static_cast<const ColumnFormatRecord*>(formatRecord)) {
    ColumnFormat f;
    f.kind = r->kind;
    f.firstValue = r->firstValue;
    // A null text becomes an empty one, so the texts after it keep their bit or value position.
    for (uint16_t i = 0; r->texts && i < r->count; ++i) f.texts.emplace_back(r->texts[i] ? r->texts[i] : "");
    g_formats[id] = std::move(f);
  }
  return id;
}

// Flag texts A, B and C turn value 5 into "AC"; a list starting at 10 shows its third text for 12.
// A value outside the list gives an empty text and 0.
int HostFormatColumnValue(uint16_t format, int64_t value, char* out, int size) {
  if (!out || size <= 0) return 0;
  *out = 0;
  std::string text;
  {
    std::lock_guard lock(g_mutex);
    auto it = g_formats.find(format);
    if (it == g_formats.end()) return 0;
    const ColumnFormat& f = it->second;
    if (f.kind == 1) {
      for (std::size_t bit = 0; bit < f.texts.size() && bit < 64; ++bit)
        if (static_cast<uint64_t>(value) & (uint64_t{1} << bit)) text += f.texts[bit];
    } else if (value >= f.firstValue && value - f.firstValue < static_cast<int64_t>(f.texts.size())) {
      text = f.texts[static_cast<std::size_t>(value - f.firstValue)];
    }
  }
  // snprintf reports the full length, so a cut text returns what was actually written: "ABCDE" in
  // 4 bytes gives "ABC" and 3.
  return std::snprintf(out, static_cast<std::size_t>(size), "%s", text.c_str()) >= size ? size - 1
                                                                                         : static_cast<int>(text.size());
}

int HostRegisterDescriptors(RegisterDescriptor* const* descriptors) {
  std::lock_guard lock(g_mutex);
  int n = 0;
  // The list ends at a null pointer. Only the low 16 bits of an id form the key, so 0x10005 is
  // found as 5, and a later descriptor with the same key replaces the earlier one.
  for (RegisterDescriptor* const* d = descriptors; d && *d; ++d, ++n) g_registered[(*d)->registerId & 0xFFFF] = *d;
  return n;
}

RegisterDescriptor* RegisteredDescriptor(int registerId) {
  std::lock_guard lock(g_mutex);
  auto it = g_registered.find(registerId);
  return it == g_registered.end() ? nullptr : it->second;
}

}  // namespace lodrik
