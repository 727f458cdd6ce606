// The host's small screen services: the screen a window is on, the values
// the host keeps for windows whose placement it keeps, and the picture
// edge of a button.
#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "host/lodrik/dialogs/dialog_host.h"
#include "host/lodrik/dialogs/dialogs_runtime.h"
#include "host/lodrik/core/lodrik.h"
#include "host/lodrik/files/store.h"
#include "hostapi/lodrik_exports.h"

namespace lodrik {
namespace {

// Windows whose placement the host keeps: "Lodrik.INI", section "Okna",
// "<name>=left,top,right,bottom".
constexpr const char* kWindowsSection = "Okna";

std::optional<std::string> IniValue(const char* file, const std::string& section, const std::string& key) {
  const auto path = ResolveIniPath(file);
  if (!path) return std::nullopt;
  auto text = ReadWholeFile(*path);
  if (!text) return std::nullopt;
  IniDocument doc;
  doc.Parse(*text);
  return doc.Get(section, key);
}

struct KeptWindow {
  RECT placement{};
};
std::mutex g_windowsMutex;
std::map<std::string, KeptWindow> g_windows;  // addresses stay valid

}  // namespace

int HostControlIconSize(int controlId, int, int size) {
  auto* d = reinterpret_cast<RunningDialog*>(HostCurrentDialog(0));
  ControlState* c = d ? d->Find(controlId) : nullptr;
  if (!c) return 0;
  const RECT r = d->Area(*c);
  // A square inside the face, with a margin for the frame.
  int edge = std::max(0, static_cast<int>(std::min(r.right - r.left, r.bottom - r.top)) - 8);
  if (size > 0) edge = std::min(edge, size);
  return edge;
}

int HostWindowScreenRect(const void*, RECT* out) {
  if (!out) return 0;
  if (platform::WindowSystem* w = DialogWindows()) {
    *out = ProgramMonitor(*w);
    return out->right > out->left ? 1 : 0;
  }
  int32_t rects[4 * 16];
  const int n = std::min(HostScreenRects(rects, 16), 16);
  if (n < 1) return 0;
  const int screen = ScreenNumber();
  const int i = screen >= 1 && screen <= n ? screen - 1 : 0;
  *out = RECT{rects[4 * i], rects[4 * i + 1], rects[4 * i + 2], rects[4 * i + 3]};
  return 1;
}

const void* HostIniWindowValue(const char* windowName) {
  if (!windowName || !*windowName) return nullptr;
  const auto v = IniValue(nullptr, kWindowsSection, windowName);
  RECT r{};
  long left = 0, top = 0, right = 0, bottom = 0;
  if (!v || std::sscanf(v->c_str(), "%ld,%ld,%ld,%ld", &left, &top, &right, &bottom) != 4) return nullptr;
  r = RECT{static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right),
           static_cast<int32_t>(bottom)};
  std::lock_guard lock(g_windowsMutex);
  KeptWindow& kept = g_windows[windowName];
  kept.placement = r;
  return &kept;
}

}  // namespace lodrik
