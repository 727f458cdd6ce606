// The host's side of the order window: the on-screen panel beside it and
// the date texts of an order's header read as calendar time.
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

#include "host/lodrik/core/lodrik.h"
#include "host/lodrik/devices/fiscal_shared.h"
#include "host/lodrik/dialogs/dialog_host.h"
#include "platform/types.h"
#include "hostapi/lodrik_exports.h"
#include "hostapi/trubek.h"

namespace lodrik {
namespace {

std::mutex g_mutex;
int g_panelMode = 0;
int g_panelBusy = 0;
RECT g_panelArea{};
std::string g_pushed;

}  // namespace

int HostPanelBusy() {
  std::lock_guard lock(g_mutex);
  return g_panelBusy;
}

int HostPanelMode(int mode) {
  std::lock_guard lock(g_mutex);
  const int before = g_panelMode;
  if (mode >= 0 && !g_panelBusy) g_panelMode = mode;
  return before;
}

int HostPlacePanel(const RECT* area) {
  std::lock_guard lock(g_mutex);
  if (!area) return -1;
  g_panelArea = *area;
  return 0;
}

int HostFormatAmount(double amount, char* buffer, int width, int decimals) {
  if (!buffer || width < 0) return 0;
  if (decimals < 0) decimals = 2;
  return std::snprintf(buffer, static_cast<size_t>(width) + 1, "%*.*f", width, decimals, amount / 10000.0);
}

int HostPushKey(int key) {
  std::lock_guard lock(g_mutex);
  char text[16];
  std::snprintf(text, sizeof text, "%04X;", key & 0xFFFF);
  g_pushed += text;
  PostListKey(key & 0xFFFF);  // a list key pages the running dialog's list
  return 0;
}

int HostOpenCashDrawer() {
  {
    std::lock_guard lock(g_mutex);
    g_pushed += "drawer;";
  }
  // The drawer hangs on the station's fiscal printer; a station without
  // one has no drawer to open.
  if (!fiscal::HasPrinter(0)) return 1;
  if (HostFiscalOpenDrawer(0) == 0) return 0;
  constexpr int kOkBox = 0x2001;
  ShowBox("Szuflada",
          ConvertText(trubek::kUtf8, trubek::kMazovia, "Nie można otworzyć szuflady.\n" + fiscal::LastError()),
          kOkBox, 0);
  return 1;
}

const char* HostTestPushedKeys(int clear) {
  std::lock_guard lock(g_mutex);
  static thread_local std::string copy;
  copy = g_pushed;
  if (clear) g_pushed.clear();
  return copy.c_str();
}

void HostTestSetPanelBusy(int busy) {
  std::lock_guard lock(g_mutex);
  g_panelBusy = busy;
}

int HostTestPanelArea(int field) {
  std::lock_guard lock(g_mutex);
  switch (field) {
    case 0: return g_panelArea.left;
    case 1: return g_panelArea.top;
    case 2: return g_panelArea.right;
    case 3: return g_panelArea.bottom;
    default: return g_panelMode;
  }
}

}  // namespace lodrik
