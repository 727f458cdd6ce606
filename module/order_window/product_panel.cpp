// The product panel of the order window: group rows, product captions,
// the product buttons and the keypad search over them.
#include "module/order_window/product_panel.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/core/opcje.h"
#include "module/inc/host_edge.h"
#include "module/inc/trace.h"
#include "module/order_window/order_window.h"
#include "module/buttons/group_buttons.h"
#include "module/buttons/product_buttons.h"
#include "module/orders/sets.h"
#include "module/order_window/zamowienie2.h"
#include "module/products/product_catalogue.h"

namespace mesora {
namespace {

// Shows the product groups and the products of the chosen group on buttons, and passes a pressed
// product on to the order. Start attaches the buttons and opens a group; after that Offer sorts
// the window's events between groups and products, and HandleSlot supplies row counts and
// captions. The chosen group is held in group_ and copied to the window, and product rows are read
// through the search, so a row number means a place in the filtered list. Captions share the one
// string text_, so each is valid only until the next is made.
constexpr int kGroupsSlot = 2;
constexpr int kProductsSlot = 3;
constexpr int kGroupPageBack = 17777;
constexpr int kGroupPageForward = 17778;
constexpr int kProductPageBack = 17775;
constexpr int kProductPageForward = 17776;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  // The terminating zero also lands here, which lets SplitColourLine stop at the end of a short
  // text.
  return -1;
}

}  // namespace

// Takes a leading colour line off a caption: "#66FF8000\nTea" gives the colour 0x66FF8000 and the
// rest "Tea". Without a complete colour line both outputs stay untouched, so the caller must set
// them beforehand.
bool SplitColourLine(const char* text, uint32_t* colour, const char** rest) {
  if (!text || text[0] != '#') return false;
  uint32_t value = 0;
  for (int i = 1; i <= 8; ++i) {
    const int d = HexDigit(text[i]);
    if (d < 0) return false;
    // Eight digits of four bits fill the 32-bit value exactly.
    value = value << 4 | static_cast<uint32_t>(d);
  }
  if (text[9] != '\n') return false;
  *colour = value;
  *rest = text + 10;
  return true;
}

OvTowarButton* CreateProductButton(int cell) {
  MESORA_TRACE(-637401);
  auto* button = new OvTowarButton(kFirstProductButton + cell);
  if (HostAttachControlObject(kFirstProductButton + cell, button) < 0) {
    // The host did not take the button, so it is deleted here, and the cell stays null for the
    // rest of the panel to check.
    delete button;
    return nullptr;
  }
  HostSetControlFlag(kFirstProductButton + cell, OddEvenState(cell), 1);
  button->SetState(0);
  return button;
}

void ProductButtonList::FillItemText(int buttonId, int row, const char* text) {
  GuardedCallback([&] {
    uint32_t colour = kNoColour;
    const char* rest = text;
    SplitColourLine(text, &colour, &rest);
    // The buttons stay on their controls whatever the layout.
    const int cell = buttonId - kFirstProductButton;
    // A control outside the product cells, or a cell whose button could not be made, falls back to
    // the base list's plain text, still without the colour line.
    OvTowarButton* button = cell >= 0 && cell < kProductButtons ? buttons[cell] : nullptr;
    if (!button) {
      ListaPrzyciskowa::FillItemText(buttonId, row, rest);
      return;
    }
    // Set also when the caption has no colour line; kNoColour then removes the colour left by the
    // product shown there before.
    button->SetColour(colour);
    button->SetText(rest);
  });
}

ProductPanel::ProductPanel(CZamowienie2& window)
    : w_(window),
      groups_(this, kGroupsSlot, kFirstGroupButton, kGroupButtons, 7, kGroupPageBack, kGroupPageForward, &GroupOfRow,
              this),
      products_(this, kProductsSlot, 0, kFirstProductButton, kProductButtons, 4),
      search_(window.catalogue) {
  products_.SetScrollButtons(-1, 0, kProductPageBack, kProductPageForward, 0, 0, 0);
  // Both lists exist by now, as the members are built before the body runs. Their buttons are
  // attached only in Start.
  groups_.SetProductList(&products_);
  // The window's colour table (the global options, the first eight used)
  // and the station's look of the product buttons.
  int32_t table[8];
  std::memcpy(table, w_.opcjeOkna.Data().colours, sizeof table);
  SetColourTable(table, 8);
  look_ = ProductButtonLookOfOptions(w_.opcjeOkna.Data().local);
}

void ProductPanel::SetColourTable(const int32_t* colours, int count) {
  // A null table counts as empty, and the count is held to 32 to keep the copy within bounds. With
  // no colours, captions go without a colour line.
  colourCount_ = colours ? std::clamp(count, 0, 32) : 0;
  if (colourCount_ > 0) std::memcpy(colours_, colours, sizeof colours_[0] * static_cast<size_t>(colourCount_));
}

// The buttons are handed the address of the panel's own copy, not of the caller's object, which
// may be short-lived. Before Start there are no buttons yet; they get the look there.
void ProductPanel::SetLook(const ProductButtonLook& look) {
  MESORA_TRACE(-637409);
  look_ = look;
  for (OvTowarButton* button : products_.buttons)
    if (button) button->SetLook(&look_);
}

ProductPanel::~ProductPanel() = default;

intptr_t ProductPanel::HandleSlot(int slot, short a, short) {
  return GuardedCallback<intptr_t>(0, [&]() -> intptr_t {
    // Row -1 asks for the number of rows, not for a text. Products are counted through the search,
    // so the count agrees with the rows that ProductRow finds.
    const bool count = a == -1;
    const char* text = nullptr;
    if (slot == kGroupsSlot) {
      if (count) return w_.catalogue ? w_.catalogue->Groups().Count() : 0;
      text = GroupRow(a);
    } else if (slot == kProductsSlot) {
      if (count) return search_.Count(group_);
      text = ProductRow(a);
    }
    return reinterpret_cast<intptr_t>(text);
  });
}

void ProductPanel::Start() {
  MESORA_TRACE(-637402);
  for (int cell = 0; cell < kProductButtons; ++cell) {
    products_.buttons[cell] = CreateProductButton(cell);
    if (products_.buttons[cell]) products_.buttons[cell]->SetLook(&look_);
  }
  groups_.AttachButtons();
  groups_.HandleEvent(dialogs::kStart, dialogs::kStart, nullptr);
  // The group the window opens on (the one stored for the operator) is
  // shown with the page of group buttons that holds it.
  const int opening = w_.currentGroup;
  // ShowGroup overwrites the window's currentGroup, which is why the opening group was read first.
  // Row 0 also remains on show when the stored group no longer exists.
  ShowGroup(0);
  if (opening > 0) ShowGroupNumber(opening);
}

int ProductPanel::GroupOfRow(void* panel, int row) {
  CZamowienie2& w = static_cast<ProductPanel*>(panel)->w_;
  // Without a catalogue no row has a group, and -1 says so.
  return w.catalogue ? w.catalogue->Groups().GroupAt(row) : -1;
}

int ProductPanel::AddFromButton(CZamowienie2& window, ProductEntry* product) {
  return window.AddProductFromPanel(product);
}

void ProductPanel::ShowGroupNumber(int group) {
  MESORA_TRACE(-637408);
  if (!w_.catalogue) return;
  CGrupyTowaroweDlaGastro& groups = w_.catalogue->Groups();
  const int row = groups.IndexOfGroup(group);
  // The row is checked back against the group, so a number that is not in the catalogue leaves the
  // present group on show.
  if (groups.GroupAt(row) == group) ShowGroup(row);
}

void ProductPanel::ShowGroup(int row) {
  if (!w_.catalogue) return;
  // The group is set before the lists are moved, because product rows are looked up through
  // group_; the other way round they would be read from the old group. The products then start
  // from their first row.
  group_ = w_.catalogue->Groups().GroupAt(row);
  w_.currentGroup = group_;
  groups_.SetCurrent(row);
  products_.SetCurrent(0);
}

// Returns true when the event was the panel's, with the result in answer. The groups are asked
// before the products, and within each the list's own handling comes before the row buttons.
bool ProductPanel::Offer(short controlId, short eventCode, int* answer) {
  MESORA_TRACE(-637403);
  // The start is the panel's own (Start).
  if (eventCode == dialogs::kStart) return false;
  int handled = 0;
  *answer = groups_.HandleEvent(controlId, eventCode, &handled);
  if (handled) return true;
  // Control ids above 32767 arrive as negative shorts; the cast brings back the number the row
  // lookup expects.
  const int id = static_cast<unsigned short>(controlId);
  if (eventCode == dialogs::kCommand && groups_.RowOfButton(id) >= 0) {
    ShowGroup(groups_.RowOfButton(id));
    *answer = dialogs::kHandled;
    return true;
  }
  *answer = products_.HandleEvent(controlId, eventCode, &handled);
  if (handled) return true;
  // A product button: the product goes to the order when the window takes
  // products; the press never ends the window.
  if (eventCode == dialogs::kCommand && products_.RowOfButton(id) >= 0) {
    // An empty cell has no product, but its press still counts as handled and goes no further.
    ProductEntry* p = ProductOfButton(id);
    *answer = p && onProduct ? onProduct(w_, p) : dialogs::kHandled;
    return true;
  }
  return false;
}

const char* ProductPanel::GroupRow(int row) {
  MESORA_TRACE(-637404);
  if (!w_.catalogue) return "";
  CGrupyTowaroweDlaGastro& g = w_.catalogue->Groups();
  char text[200];
  // A group named Soups with 12 products reads "Soups (12)". A longer text is cut to the buffer.
  std::snprintf(text, sizeof text, "%s (%d)", g.GroupNameAt(row), w_.catalogue->GroupCount(g.GroupAt(row)));
  text_ = text;
  return text_.c_str();
}

const char* ProductPanel::ProductRow(int row) {
  MESORA_TRACE(-637405);
  text_.clear();
  ProductEntry* p = search_.Entry(group_, row);
  // Rows past the end of the filtered group give an empty caption.
  if (!p) return "";
  char colourLine[16] = "";
  // Colour numbers come from the product record: only those of the table.
  if (p->colour > 0 && p->colour < colourCount_)
    std::snprintf(colourLine, sizeof colourLine, "#%08X\n",
                  0x66000000u | (static_cast<uint32_t>(colours_[p->colour]) & 0xFFFFFFu));
  char symbol[sizeof p->symbol];
  PutText(symbol, p->symbol);
  char nameText[200];
  char symbolText[64];
  const int length = search_.Length();
  // Mode 1 marks the typed part within the name and mode 2 within the symbol; in other modes
  // neither is marked. The codes \1 to \4 stay in the caption for the button to interpret.
  if (search_.Mode() == 1) {
    MarkTextPrefix(nameText, sizeof nameText, p->name, length, '\2', '\1');
    std::snprintf(symbolText, sizeof symbolText, "\3%s\3", symbol);
  } else if (search_.Mode() == 2) {
    PutText(nameText, p->name);
    MarkTextPrefix(symbolText, sizeof symbolText, symbol, length, '\4', '\3');
  } else {
    PutText(nameText, p->name);
    std::snprintf(symbolText, sizeof symbolText, "\3%s\3", symbol);
  }
  // The price the product's line gets; a waiter without an allowed level
  // sees the first (the line itself is refused).
  int level = w_.NewLinePriceLevel(p);
  // The level is used as an index below, so a refusal must not stay negative.
  if (level < 0) level = 0;
  char money[32];
  // The amount may come padded with spaces on the left; the loop below skips them so that the
  // caption shows the bare price.
  FormatMoneyText(p->pricesB[level], money, 11);
  const char* price = money;
  while (*price == ' ') ++price;
  // Only self-service marks a product that has run out; a waiter sees the usual code whatever the
  // stock.
  const char* stockCode = w_.runMode == kWindowSelfService && p->stock <= 0 ? "\6" : "\5";
  char caption[512];
  // For an event the stock stands before the price and the symbol comes last; otherwise the stock
  // closes the caption behind its code. A stock of 2500 is shown as 2.5 with the unit.
  if (w_.eventId != 0)
    std::snprintf(caption, sizeof caption, "%s%s\n%s\n%.4g %s\n\5%s zł\1\n%s\n"_mz, colourLine, symbol, nameText,
                  p->stock / 1000.0, p->unit, price, symbolText);
  else
    std::snprintf(caption, sizeof caption, "%s%s\n%s\n%s\n\5%s zł\1\n%s%.4g %s\1\n"_mz, colourLine, symbol, nameText,
                  symbolText, price, stockCode, p->stock / 1000.0, p->unit);
  text_ = caption;
  return text_.c_str();
}

void ProductPanel::ApplySearchFilter(const char* text, int mode) {
  MESORA_TRACE(-637406);
  // The product on show stays current when the search ends.
  const ProductEntry* shown = search_.Entry(group_, products_.CurrentRow());
  search_.Apply(text, mode, group_);
  w_.searchMode = search_.Mode();
  // A null text ends the search. The product is then found again by its number and warehouse in
  // the full group; if it is not there, the list goes back to the first row.
  if (!text && shown && w_.catalogue) {
    const int at = w_.catalogue->IndexInGroup(group_, shown->productId, shown->warehouse);
    products_.SetCurrent(at < 0 ? 0 : at);
    return;
  }
  products_.SetCurrent(0);
}

ProductEntry* ProductPanel::ProductOfButton(int controlId) {
  const int row = products_.RowOfButton(controlId);
  // A negative row means the control is not one of the product buttons.
  return row < 0 ? nullptr : search_.Entry(group_, row);
}

void CZamowienie2::ShowWaiterBar() {
  MESORA_TRACE(-637407);
  // Nobody logged in: the bar stays off. Otherwise every position is on
  // but those whose command the waiter may not run.
  if (operatorIndex <= 0 && runMode != kWindowSelfService) return;
  for (int p = 0; p < kBarPositions; ++p) {
    const int command = buttonBar.Command(kBarFirstButton + p);
    // The flag is written for each position, 0 as well as 1, so a position disabled for one waiter
    // is enabled again for the next. Positions without a command are left enabled.
    HostSetControlFlag(kBarFirstButton + p, dialogs::kDisabled, command > 0 && !CommandAllowed(command) ? 1 : 0);
  }
}

}  // namespace mesora
