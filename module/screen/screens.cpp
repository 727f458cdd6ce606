/*
 * Fills one static table with the distinct screen rectangles of this computer. EnumerateScreens
 * rebuilds it from the host on each call, so references into ScreenTable() see their contents
 * change.
 */
#include "module/screen/screens.h"

#include <cstring>

#include "hostapi/host_slots.h"
#include "module/inc/trace.h"

namespace mesora {
namespace {

// Zero or negative width or height counts as empty.
bool IsEmpty(const ScreenRect& r) { return r.right <= r.left || r.bottom <= r.top; }

bool Same(const ScreenRect& a, const ScreenRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

ScreenRect Desktop() {
  int32_t d[4] = {};
  HostDesktopRect(d);
  return {d[0], d[1], d[2], d[3]};
}

}  // namespace

ScreenTableData& ScreenTable() {
  static ScreenTableData table{};
  return table;
}

int EnumerateScreens() {
  MESORA_TRACE(-6161);
  ScreenTableData& t = ScreenTable();
  std::memset(&t, 0, sizeof t);
  int32_t monitors[4 * ScreenTableData::kCapacity] = {};
  const int reported = HostScreenRects(monitors, ScreenTableData::kCapacity);
  // The desktop stands in as the only entry when the host reports one screen or none.
  t.rects[0] = Desktop();
  t.count = 1;
  if (reported > 1) {
    // The primary screen (the host reports it first) takes the first entry;
    // every other rectangle not yet in the table follows.
    const int n = reported < ScreenTableData::kCapacity ? reported : ScreenTableData::kCapacity;
    for (int i = 0; i < n && t.count < ScreenTableData::kCapacity; ++i) {
      const ScreenRect r{monitors[4 * i], monitors[4 * i + 1], monitors[4 * i + 2], monitors[4 * i + 3]};
      if (i == 0) {
        t.rects[0] = r;
        continue;
      }
      bool known = false;
      for (int k = 0; k < t.count; ++k) known = known || Same(t.rects[k], r);
      // Screens showing the same rectangle count once: two identical ones and a third beside them
      // give 2.
      if (!known) t.rects[t.count++] = r;
    }
  }
  // An empty first entry is dropped and the rest move down; if it was the only one, the count
  // becomes 0.
  if (t.count > 0 && IsEmpty(t.rects[0])) {
    for (int k = 1; k < t.count; ++k) t.rects[k - 1] = t.rects[k];
    t.rects[--t.count] = {};
  }
  return t.count;
}

}  // namespace mesora
