#pragma once
// The product panel of the order window: the group buttons, the grid of
// product buttons of the current group and the keypad search that narrows
// the grid. The panel is the row source of its two button lists; the
// window offers it every event first.
#include <cstdint>
#include <string>

#include "hostapi/button_list.h"
#include "hostapi/dialogs.h"
#include "module/buttons/group_buttons.h"
#include "module/buttons/product_buttons.h"
#include "module/order_lists/keypad_search.h"

namespace mesora {

// Controls of the panel on the order window.
inline constexpr int kFirstGroupButton = 17756;
inline constexpr int kGroupButtons = 19;
inline constexpr int kFirstProductButton = 17725;
inline constexpr int kProductButtons = 31;

class CTowaryGastro;
class CZamowienie2;
class OvTowarButton;
struct ProductEntry;

// The product buttons' list: a text that starts with "#" and eight
// hexadecimal digits and a line break gives the button its colour; the
// rest goes to the product button on the control.
class ProductButtonList : public ListaPrzyciskowa {
 public:
  using ListaPrzyciskowa::ListaPrzyciskowa;
  void FillItemText(int buttonId, int row, const char* text) override;
  // The product buttons on the controls from kFirstProductButton on
  // (owned by the dialog's controls).
  OvTowarButton* buttons[kProductButtons] = {};
};

// The colour a button text asks for (0x00BBGGRR with its opacity byte) and
// the text after the colour line; false (text unchanged) without one.
bool SplitColourLine(const char* text, uint32_t* colour, const char** rest);

// The product button made for a cell of the product list, attached to its
// control (null when the control takes no object).
OvTowarButton* CreateProductButton(int cell);

class ProductPanel : public WDialogBase {
 public:
  explicit ProductPanel(CZamowienie2& window);
  ~ProductPanel() override;

  // The window's start: the lists built and shown, the product buttons
  // attached.
  void Start();
  // Every event of the window first: true when the panel handled it (the
  // window then answers *answer).
  bool Offer(short controlId, short eventCode, int* answer);
  // Rows of the two lists: slot 2 the groups, slot 3 the products.
  intptr_t HandleSlot(int slot, short a, short b) override;

  // "%s (%d)": the group's name and its number of products; row -1 the
  // number of groups.
  const char* GroupRow(int row);
  // The caption of product button n of the current group (see
  // product_panel.cpp); row -1 the number of buttons.
  const char* ProductRow(int row);
  // The search: a text by name (mode 1) or code (2), null to end it.
  void ApplySearchFilter(const char* text, int mode);
  // The product buttons' layout (ListaGrupTowarow::SetLayout): 1 wide, 0
  // normal; WideLayout tells which is on.
  int SetLayout(int wide) { return groups_.SetLayout(wide); }
  bool WideLayout() const { return products_.FirstButton() == kFirstProductButton; }
  // The first group of the catalogue shown (after the catalogue changed).
  void ShowFirstGroup() { ShowGroup(0); }
  // The group (a group number) shown; a group the list does not show
  // leaves the current one.
  void ShowGroupNumber(int group);

  // The current group (a group number) and the product on a button (null
  // for another control or an empty button).
  int CurrentGroup() const { return group_; }
  ProductEntry* ProductOfButton(int controlId);
  const KeypadSearch& Search() const { return search_; }
  // What a press on a product button does (the window's answer): the
  // product goes on the order; null: nothing.
  int (*onProduct)(CZamowienie2& window, ProductEntry* product) = &AddFromButton;
  // The colours of the product colour numbers (the window's colour table).
  void SetColourTable(const int32_t* colours, int count);
  // How the product buttons look: the station's options unless a screen
  // (the kiosk) gives its own; the buttons made already take it too.
  void SetLook(const ProductButtonLook& look);
  const ProductButtonLook& Look() const { return look_; }

 private:
  void ShowGroup(int row);
  static int AddFromButton(CZamowienie2& window, ProductEntry* product);
  static int GroupOfRow(void* panel, int row);

  CZamowienie2& w_;
  ListaGrupTowarow groups_;
  ProductButtonList products_;
  KeypadSearch search_;
  int group_ = 0;
  int32_t colours_[32] = {};
  int colourCount_ = 0;
  ProductButtonLook look_;
  std::string text_;
};

}  // namespace mesora
