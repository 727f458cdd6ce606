#pragma once
// The self-service screen: the order window in run mode 17 on the
// templates 31968 (31969 upright), with a customer's turn around it: the
// welcome text, language and variant, the idle question that throws an
// abandoned order away, the staff's exit code, and the finishing the
// customer starts ("Złóż i opłać zamówienie"): checks, card payment with
// the fiscal receipt, kitchen, order number, closing text.
#include <cstdint>
#include <string>

#include "module/buttons/product_buttons.h"
#include "module/kiosk/kiosk_turn.h"
#include "module/kiosk/self_service_config.h"
#include "module/order_window/zamowienie2.h"

namespace mesora {

inline constexpr int kKioskTemplate = 31968;
inline constexpr int kKioskUprightTemplate = 31969;
inline constexpr int kKioskFinishCommand = 16718;
inline constexpr int kKioskClock = 17856;
inline constexpr int kKioskKeep = 20482;  // the abandoned-order question's "keep"

// The closing's answers after which a paid order stays on the screen for
// another try (1 nothing opened or the card refused, 3 not saved, 4 not
// moved, 7 no fiscal printer). The others end the turn: 0 done, 5 and 6
// only a print-out failed, 2 closed without its fiscal receipt.
bool KioskClosingKeepsOrder(int code);

class KioskScreen {
 public:
  explicit KioskScreen(CZamowienie2& window);

  // Reads the settings, sets the screen's language texts and loads the
  // first variant (or the whole catalogue); then runs the screen: the
  // closing command (4115 after the exit code).
  int RunSelfService();
  // The screen's event procedure around the order window's own.
  int HandleEvent4(short controlId, short eventCode);

  // Step -1 the customer's start (language, then the variant dialog when
  // both are offered), 0 / 1 load variant 1 / 2: 1 or 2 loaded, 0 nothing
  // chosen, -1 cancelled or left alone.
  int ChooseMenuVariant(int step);
  int AskAbandonedOrder();
  int ChooseKioskLanguage();
  void SetKioskLanguage(const char* language);
  // The idle seconds x 1000 + 9 in run mode 17 with an idle time, else 0
  // (the window's own value).
  int KioskAutoCloseValue() const;
  // The abandon time (seconds, 0 never) for the settings, the turn's
  // activity and the window's dialogs alike.
  void SetAbandonTime(int seconds);
  int LayoutSelfService();
  // The basket 31973: 0 "Zamawiam", 1 otherwise; its rows.
  int RunKioskBasket();
  intptr_t BasketRow(short row);
  // The delivery or packaging cost line: 0 added or its value changed, 1
  // not in the catalogue, 3 not added, 2 standing unchanged.
  int AddDeliveryCostProduct(int product, int warehouse);
  // Command 16718.
  int FinishOrder();
  // The login at the start of a turn (before the variant choice): the
  // customer's card when authorisation is required, an operator of types
  // 1 or 2 when logging in with code cards is on. 1 go on, 0 not logged in.
  int LoginAtStart();
  // The turn's card, operator and card limit forgotten.
  void EndTurnLogin();
  // Each product line's quantity against its stock: 0 passes, 1 refused
  // (the message was shown).
  int CheckOrderStock();
  // The ticket with the order number (the receipt copy's printer): 0 printed.
  int PrintOrderTicket();
  // Throws the turn's order away (every line to 0 and gone): the idle reset.
  void DropOrder();
  // A tap on a cell of the order's list; an order its delete cell emptied
  // starts the customer's turn afresh.
  int ItemRowTapped();
  // The idle program: 0 ends it, 1 starts it once the empty order has
  // stood a minute since the customer's start (the host's handle).
  int IdleProgramCheck(int active);

  CZamowienie2& w;
  SelfServiceConfig config{};
  SelfServiceTexts texts;
  KioskActivity activity;
  KioskTapCounter taps;
  int variant = 0;
  int started = 0;
  std::string welcome;
  std::string language;
  // The dialog object of the screen while it runs (its dialogs' owner).
  WDialogBase* runningDialog = nullptr;
  char cardId[41] = {};
  bool cardAccepted = false;
  int operatorNumber = 0;  // the operator logged in for the turn (-1 one without a number)
  int lastCloseCode = -1;  // the last closing's answer
  std::string basketRow_;

 private:
  bool HasItems();
  // The order's lines shown again (after they changed) and the screen
  // repainted.
  void ShowLines();
  int Refuse(const char* text, int style = 0x3C008);
  // A message box to the customer ("Uwaga") with the auto-close value.
  int Tell(const char* text, int style);
};

// The kiosk's product buttons as the self-service settings ask: what is
// shown on a button, styles 1-3 (over their default parts), the pictures'
// folder and scale.
ProductButtonLook KioskProductButtonLook(const SelfServiceConfig& config);

// The kiosk screen whose dialog runs now (null: none).
KioskScreen* RunningKioskScreen();

// The self-service run of the station (-wh=kiosk): a fresh order window in
// run mode 17 over the catalogue.
int RunSelfServiceScreen(CTowaryGastro* catalogue);

// The host's screen-mode entry the upright customer screen runs within
// (1 before it, 0 after); the module's start installs it, null: none.
void SetKioskScreenModeEntry(void (*entry)(int on));

}  // namespace mesora
