// The order window's product layouts: the keyboard view decides between
// the wide grid of product buttons and the normal one that leaves room for
// the symbol button and the on-screen keyboard.
#include "hostapi/dialogs.h"
#include "hostapi/host_slots.h"
#include "module/inc/trace.h"
#include "module/order_window/product_panel.h"
#include "module/order_window/symbol_button.h"
#include "module/order_window/zamowienie2.h"

namespace mesora {
namespace {

// The place the on-screen keyboard is put in (shown with the view on).
constexpr int kKeyboardPlace = 26036;

}  // namespace

void CZamowienie2::FollowKeyboardView() {
  MESORA_TRACE(-6880002);
  // The self-service screens lay out their products themselves.
  if (!productPanel || runMode == kWindowSelfService) return;
  const int wide = KeyboardView() == 0 ? 1 : 0;
  productPanel->SetLayout(wide);
  HostSetControlFlag(kKeyboardPlace, dialogs::kHidden, wide);
  ShowSymbolButtonForLayout();
  if (!wide) {
    // The view shows the keyboard; the one that stood before comes back
    // when it goes off.
    if (!viewKeyboardShown) {
      keyboardBefore = HostScreenKeyboardState();
      keyboardShownBefore = HostScreenKeyboardVisible() != 0;
      viewKeyboardShown = true;
    }
    PlaceScreenKeyboard(6, 1);
  } else if (viewKeyboardShown) {
    viewKeyboardShown = false;
    HostScreenKeyboardState() = keyboardBefore;
    HostShowScreenKeyboard(keyboardShownBefore ? 1 : 0);
  }
}

void CZamowienie2::PlaceScreenKeyboard(int layout, int show) {
  HostSetScreenKeyboardLayout(layout, 5);
  RECT area{};
  if (HostGetControlArea(kKeyboardPlace, &area, nullptr) >= 0) HostPlaceScreenKeyboard(area.left, area.bottom);
  HostShowScreenKeyboard(show);
}

void CZamowienie2::ShowSymbolButtonForLayout() {
  MESORA_TRACE(-6880003);
  if (!productPanel || runMode == kWindowSelfService) return;
  const bool shown = !productPanel->WideLayout() || typedEntry[0] || searchMode || amountShown;
  HostSetControlFlag(kSymbolButtonControl, dialogs::kHidden, shown ? 0 : 1);
}

}  // namespace mesora
