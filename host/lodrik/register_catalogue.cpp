// The host's registries of column captions and formats, and the
// descriptors plug-ins register.
#include <map>
#include <mutex>
#include <string>

#include "host/lodrik/lodrik.h"
#include "hostapi/lodrik_exports.h"

namespace lodrik {
namespace {
std::mutex g_mutex;
std::map<std::string, uint16_t> g_captions;
std::map<uint16_t, std::string> g_captionTexts;
uint16_t g_nextFormat = 1;
std::map<int, RegisterDescriptor*> g_registered;

// Caption ids of the host's own texts stay below this.
constexpr uint16_t kFirstCaptionId = 20000;
}  // namespace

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

uint16_t HostRegisterColumnFormat(const void*) {
  std::lock_guard lock(g_mutex);
  return g_nextFormat++;
}

int HostRegisterDescriptors(RegisterDescriptor* const* descriptors) {
  std::lock_guard lock(g_mutex);
  int n = 0;
  for (RegisterDescriptor* const* d = descriptors; d && *d; ++d, ++n) g_registered[(*d)->registerId & 0xFFFF] = *d;
  return n;
}

RegisterDescriptor* RegisteredDescriptor(int registerId) {
  std::lock_guard lock(g_mutex);
  auto it = g_registered.find(registerId);
  return it == g_registered.end() ? nullptr : it->second;
}

}  // namespace lodrik
