// The host's registries of column captions and formats, and the
// descriptors plug-ins register.
#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "host/lodrik/core/lodrik.h"
#include "hostapi/list_fields.h"
#include "hostapi/lodrik_exports.h"

namespace lodrik {
namespace {
std::mutex g_mutex;
// The two caption maps are inverses of each other and are filled together under g_mutex.
std::map<std::string, uint16_t> g_captions;
std::map<uint16_t, std::string> g_captionTexts;
// The compound formats registered: texts in the module's code page.
struct CompoundFormat {
  // Kind 1 treats a value as bits, one text per bit; other kinds use it as a position counted from
  // firstValue.
  uint16_t kind = 0;
  uint16_t firstValue = 0;
  std::vector<std::string> texts;
};
// A format's id is its position here plus a fixed base, so removing or reordering entries would
// change ids already given out.
std::vector<CompoundFormat> g_formats;
// The pointers are the registrants' own: a descriptor must outlive every lookup that can return
// it.
std::map<int, RegisterDescriptor*> g_registered;

// Caption ids of the host's own texts stay below this.
constexpr uint16_t kFirstCaptionId = 20000;
}  // namespace

// The same text gets the same id again, and null counts as the empty text. The map's size before
// the insert is the offset, so the first caption gets 20000 and the second 20001.
uint16_t HostRegisterCaption(const char* caption) {
  std::lock_guard lock(g_mutex);
  const std::string text = caption ? caption : "";
  auto it = g_captions.find(text);
  if (it != g_captions.end()) return it->second;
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

// Unlike captions, equal formats are not merged: each call takes a new id, and a null record
// registers a format without texts.
uint16_t HostRegisterColumnFormat(const void* formatRecord) {
  std::lock_guard lock(g_mutex);
  CompoundFormat f;
  if (const auto* r = static_cast<const ListFormatRecord*>(formatRecord)) {
    f.kind = r->kind;
    f.firstValue = r->firstValue;
    for (int i = 0; r->texts && i < r->count; ++i) f.texts.emplace_back(r->texts[i] ? r->texts[i] : "");
  }
  g_formats.push_back(std::move(f));
  return static_cast<uint16_t>(kListFirstCompoundFormat + g_formats.size() - 1);
}

namespace {
// The text of a value under a compound format, in the module's code page.
std::string ModuleFormatText(uint16_t id, uint32_t value) {
  std::lock_guard lock(g_mutex);
  // The lower bound is tested first, so the subtraction cannot go below zero.
  if (id < kListFirstCompoundFormat || id - kListFirstCompoundFormat >= g_formats.size()) return {};
  const CompoundFormat& f = g_formats[id - kListFirstCompoundFormat];
  std::string out;
  if (f.kind == 1) {
    // Texts A, B, C and value 5 (bits 0 and 2) give "AC". The limit of 32 keeps the shift within
    // the value's width.
    for (size_t bit = 0; bit < f.texts.size() && bit < 32; ++bit)
      if (value >> bit & 1) out += f.texts[bit];
  } else if (value >= f.firstValue && value - f.firstValue < f.texts.size()) {
    // With firstValue 10 and three texts, 11 picks the second, while 9 and 13 give an empty text.
    out = f.texts[value - f.firstValue];
  }
  return out;
}
}  // namespace

std::string CompoundFormatText(uint16_t id, uint32_t value) { return ConvertText(1, 6, ModuleFormatText(id, value)); }

int HostFormatColumnValue(uint16_t format, int64_t value, char* out, int size) {
  if (!out || size <= 0) return 0;
  *out = 0;
  // The cast below would wrap a larger value, turning 4294967296 into 0 and picking the wrong
  // text.
  if (value < 0 || value > 0xFFFFFFFFLL) return 0;
  // The text as the module keeps it (its own code page).
  const std::string text = ModuleFormatText(format, static_cast<uint32_t>(value));
  std::snprintf(out, static_cast<std::size_t>(size), "%s", text.c_str());
  // Answers the length really written: "ABCDE" into a size of 4 leaves "ABC" and returns 3.
  return static_cast<int>(std::min<std::size_t>(text.size(), static_cast<std::size_t>(size - 1)));
}

// The array ends with a null pointer. A later descriptor with the same id replaces the earlier
// one, yet both are counted in the result.
int HostRegisterDescriptors(RegisterDescriptor* const* descriptors) {
  std::lock_guard lock(g_mutex);
  int n = 0;
  for (RegisterDescriptor* const* d = descriptors; d && *d; ++d, ++n) g_registered[(*d)->registerId & 0xFFFF] = *d;
  return n;
}

// HostGetRegisterDescriptor asks here before its own size table, so a registered descriptor wins
// over the host's, except for registers 49 and 64.
RegisterDescriptor* RegisteredDescriptor(int registerId) {
  std::lock_guard lock(g_mutex);
  auto it = g_registered.find(registerId);
  return it == g_registered.end() ? nullptr : it->second;
}

}  // namespace lodrik
