// The receipt feed's datagrams: any bytes parse without a fault, every
// text stays within its field and the overlay's rows stay within the
// positions.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "receipt_overlay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static display::ReceiptOverlay overlay;
  const std::string d(reinterpret_cast<const char*>(data), size);
  const int r = overlay.ParseReceiptFeedMessage(d.c_str(), d.size());
  if (r < -1 || r > 1) std::abort();
  if (overlay.lineCount() < 0 || overlay.lineCount() >= overlay.positions()) std::abort();
  if (strnlen(overlay.state().name, sizeof overlay.state().name) > 120) std::abort();
  if (strnlen(overlay.state().graphic, sizeof overlay.state().graphic) > 264) std::abort();
  if (overlay.leftEdge() < 0 || overlay.leftEdge() > 990) std::abort();
  overlay.FillReceiptRows();
  if (r < 0) overlay.ClearOverlay();
  return 0;
}
