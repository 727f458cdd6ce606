#pragma once
// The restaurant's start screen (template 31826): an operator logs in by
// the list, a PIN or a reader, and the screen leads to the table view, the
// order screens, the bill lists, reports, configuration and manager tools.
#include <cstdint>
#include <memory>

#include "hostapi/window_widgets.h"
#include "module/operators/kelner.h"
#include "module/core/opcje.h"

class WDialogBase;

namespace mesora {

class CTowaryGastro;

inline constexpr int kRestaurantScreenTemplate = 31826;

// Controls of the start screen.
enum RestaurantControl : int {
  kRsBackground = 26034,
  kRsTitle = 17930,
  kRsOperatorList = 16673,
  kRsPin = 16674,
  kRsOperator = 17415,
  kRsOther = 16675,
  kRsClock = 17856,
  kRsTables = 15360,        // F2
  kRsFastFood = 16128,      // F5
  kRsOpenBills = 16384,     // F6
  kRsClosedBills = 16640,   // F7
  kRsReports = 17408,       // F10
  kRsHomeBills = 16896,     // F8
  kRsDeliveryAddresses = 34048,  // F11
  kRsDriverSettlement = 17152,   // F9
  kRsManager = 34304,       // F12
  kRsConfiguration = 15872,  // F4
  kRsWebOrders = 15616,     // F3
  kRsExit = 17409,
  kRsCalculator = 0x5F00,
  kRsFindByNumber = 0x6000,
  kRsFindByItemCode = 0x6100,
  kRsPaste = 22,  // Ctrl+V
};

class CRestauracja : public CKelner {
 public:
  CRestauracja();
  ~CRestauracja();

  // The screen's event procedure (handler 1).
  int HandleEvent(short controlId, short eventCode);
  // Rows of the operator list (handler 22): -1 the count, 0 nobody, n
  // operator n; right after a refresh the first request answers 0.
  intptr_t HandleEvent22(int row);
  // Rows of the login panel (handler 30): row 0 logs out.
  intptr_t HandleEvent30(int row);
  // Fills out with the current operator; outside login mode 0 the reader's
  // identifier makes its operator current first. 1 when someone is current.
  int CurrentOperatorRecord(WaiterRecord* out);
  // Applies the operator's rights to the buttons when the operator changed
  // (or at the start). 1 when the buttons changed.
  int UpdateButtons(int event, const WaiterRecord* rec);

  int16_t* CurrentOperatorData() { return &current_; }
  int CurrentOperator() const { return current_; }
  void SetCurrentOperator(int index) { current_ = static_cast<int16_t>(index); }
  int IdleTicks() const { return idleTicks_; }
  COpcjeOgolne& Options() { return options_; }
  // The picture buttons and the clock the screen got at its last start
  // (the dialog owns them and ends them with it).
  int PictureButtonCount() const { return pictures_; }
  bool ClockShown() const { return clockShown_; }

 private:
  int Checks(const WaiterRecord& rec);
  // checked: reached from "Inne", the shift and cash checks left out.
  int Command(int controlId, const WaiterRecord& rec, bool checked = false);
  // Ctrl+F3 (by number) and Ctrl+F4 (by an item's code): the open order
  // found is opened on the order screen.
  int FindOpenOrder(bool byNumber);
  int AskOperator();

  int16_t current_ = 0;
  int listRows_ = 1;
  int16_t lastShown_ = 0;
  COpcjeOgolne options_;
  std::unique_ptr<CTowaryGastro> catalogue_;
  int idleTicks_ = 0;
  int skipListRefresh_ = 0;
  int firstPass_ = 1;
  int showDecoded_ = 0;
  bool buttonsShown_ = false;
  bool clockShown_ = false;
  GdiWatchDog watchDog_;
  int pictures_ = 0;
  char row_[64] = {};
};

// Runs the start screen over the object's login state; the closing command.
int RunRestaurantScreen(CRestauracja* screen);

// Button state the rights word 1 of an operator gives (control id, enabled)
// for the eleven work buttons, the exit and "Inne".
struct ButtonState {
  int control;
  bool enabled;
};
inline constexpr int kRestaurantButtonCount = 13;
// Fills the states; loaded is the number of operators in the list.
void RestaurantButtonStates(const WaiterRecord* rec, int current, int loaded, bool runMode,
                            ButtonState out[kRestaurantButtonCount]);

}  // namespace mesora
