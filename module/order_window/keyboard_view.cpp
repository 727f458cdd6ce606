// The order window's on-screen keyboard view kept between windows and
// runs: read from the settings, stored only when it changed.
#include "module/core/settings_store.h"
#include "module/inc/trace.h"
#include "module/order_window/zamowienie2.h"

namespace mesora {
namespace {

constexpr const char* kSection = "Gastro";
constexpr const char* kKey = "MesoraWidokKlawiaturki";

}  // namespace

int& CZamowienie2::KeyboardView() {
  static int state = -1;
  return state;
}

int& CZamowienie2::SavedKeyboardView() {
  static int saved = 2;
  return saved;
}

void CZamowienie2::SaveKeyboardView(int mode) {
  MESORA_TRACE(-668201);
  int& state = KeyboardView();
  int& saved = SavedKeyboardView();
  if (mode == 1) {
    // Nothing stored (or a value outside 0-1): the keyboard view 2.
    int stored = 2;
    if ((IniFileCall(1, kSection, kKey, "%d", &stored) & 0xFFFF) == 0 && stored != 0 && stored != 1) stored = 2;
    if (stored != state) {
      saved = state;
      state = stored;
    }
    return;
  }
  if (state == saved) return;
  IniFileCall(2, kSection, kKey, "%d", state);
  saved = state;
}

}  // namespace mesora
