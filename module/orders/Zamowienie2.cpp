#include "module/orders/Zamowienie2.h"

#include "module/core/screen_object.h"

namespace mesora {

CZamowienie2::CZamowienie2(void* context) : context_(context) {
  // The window's layout follows the module's screen.
  SetParent(GetModuleScreen());
}

CZamowienie2::~CZamowienie2() = default;

}  // namespace mesora
