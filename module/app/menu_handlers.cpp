/*
 * Opens the two host dialogs for internet orders and runs the self-service order screen.
 * MenuSamoobsluga sets up the catalogue, the screen scope, the options and the operators; it then
 * either opens the kiosk window at once or goes through OperatorSelfService, which needs an
 * operator chosen before it loads the catalogue and opens the order.
 */
#include "module/app/menu_handlers.h"

#include <memory>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/operators/kelner.h"
#include "module/login/login_reader.h"
#include "module/core/opcje.h"
#include "module/floor/restaurant_entry.h"
#include "module/inc/trace.h"
#include "module/order_window/order_window.h"
#include "module/order_window/zamowienie2.h"
#include "module/products/product_catalogue.h"

namespace mesora {

namespace {
constexpr int kSelfServiceTopMenu = 2;
constexpr uint32_t kScreenColour = 0xE0FFFF;

// The log-in and the order screen of one operator; the reader runs while
// the operator chooses.
void OperatorSelfService(CTowaryGastro& catalogue, COpcjeOgolne& options, CKelner& operators) {
  MESORA_TRACE(-23061);
  LogerClearConfig();
  const int mode = options.GetLoginMode();
  const bool reader = ReaderLoginMode(mode);
  if (reader && LogerStart(LogerParamsFromSettings(options.Data())) == 0) {
    HostMessageBox("Uwaga",
                   "Nie udało się uruchomić czytnika służącego do logowania operatorów. Dalsza praca nie jest "
                   "możliwa. Proszę zmienić tryb logowania w opcjach lokalnych."_mz,
                   1);
    return;
  }
  // Zero or a negative answer means nobody was chosen: no order opens, but the reader is still
  // stopped below.
  const int chosen = operators.ChooseOperatorLogin();
  if (chosen > 0) {
    catalogue.LoadCatalogue(0);
    short op = static_cast<short>(chosen);
    PokazOknoZamowienia(-1, 0, &op, kWindowOperatorSelfService, 1, 1, 3, &catalogue, 0);
  }
  if (reader) LogerStop();
}

}  // namespace

int MenuWebOrderSettings(int) {
  MESORA_TRACE(-23064);
  HostWebOrderSettingsDialog();
  return 0;
}

int MenuWebProductMapping(int) {
  MESORA_TRACE(-23065);
  HostWebProductMappingDialog();
  return 0;
}

int MenuSamoobsluga(int parameter) {
  MESORA_TRACE(-23066);
  {
    auto catalogue = std::make_unique<CTowaryGastro>();
    OvWejscieWMesora scope(0, HostCustomBackground() ? -1 : static_cast<int>(kScreenColour), 100, 30, -1);
    COpcjeOgolne options;
    options.Load();
    CKelner operators;
    if (parameter == kSelfServiceTopMenu) {
      RunSelfServiceOrderWindow(catalogue.get());
    } else {
      OperatorSelfService(*catalogue, options, operators);
      LogerClearConfig();
    }
  }
  // Comes after the inner block on purpose: the screen scope, the options and the catalogue are
  // destroyed before the host is told to end.
  if (HostRunMode() != 0) HostQuitProgram(0);
  return 0;
}

}  // namespace mesora
