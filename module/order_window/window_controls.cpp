// The order window's own controls: the order label, the symbol button,
// the typed price, the search text emptied, the long presses on the
// ordered-items list and elsewhere, and the colours of armed commands on
// the function-button bar.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hostapi/dialogs.h"
#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/billing/rachunek.h"
#include "module/buttons/button_bars.h"
#include "module/buttons/order_commands.h"
#include "module/buttons/product_buttons.h"
#include "module/core/messages.h"
#include "module/inc/text_field.h"
#include "module/inc/trace.h"
#include "module/screen/text_entry.h"
#include "module/order_lists/ordered_items_list.h"
#include "module/order_window/product_panel.h"
#include "module/order_window/zamowienie2.h"

namespace mesora {
namespace {

constexpr int kTypedPrice = 0xA500;
constexpr int kClearSearch = 0xB700;
constexpr int kSerialWeighing = 0x4151;  // "Seryjnie waga przez kod"
constexpr int kLabelLength = 10;
constexpr uint16_t kNoPriceChange = 0x0001;  // "Zakazy": "Z~m~iana ceny"
constexpr uint32_t kArmedColour = 0xC8FF00FF;
constexpr uint32_t kDefaultColour = 0xFFFFFFFF;
constexpr int kAnswerYes = 0x5009;
constexpr uint16_t kItemAddOnMissing = 0x0400;  // Status: a mandatory add-on missing

// The label's entry: a longer text is refused with the reason and the
// entry goes on (Esc leaves the label as it was).
class OrderLabelEntry : public OvNapisWprowadz {
 public:
  OrderLabelEntry(char* text, int maxLength) : OvNapisWprowadz(text, maxLength, 1) {}
  int Validate(const char* text, char* message) override {
    if (strnlen(text, 256) <= static_cast<size_t>(kLabelLength)) return OvNapisWprowadz::Validate(text, message);
    std::snprintf(message, 256, "Opis zamówienia może mieć najwyżej %d znaków."_mz, kLabelLength);
    return 1;
  }
};

// A typed price: digits with at most one decimal separator ("," or ".").
// False for anything else (two separators, letters, a sign).
bool ReadTypedPrice(const char* text, double* price) {
  char number[64] = {};
  int separators = 0, digits = 0;
  size_t n = 0;
  for (const char* c = text; *c; ++c) {
    if (*c == ' ') continue;
    if (n + 1 >= sizeof number) return false;
    if (*c == ',' || *c == '.') {
      ++separators;
      number[n++] = '.';
    } else if (*c >= '0' && *c <= '9') {
      ++digits;
      number[n++] = *c;
    } else {
      return false;
    }
  }
  if (digits == 0 || separators > 1) return false;
  *price = std::strtod(number, nullptr);
  return true;
}

}  // namespace

int CZamowienie2::WindowControlCommand(int id) {
  MESORA_TRACE(-63570);
  switch (id) {
    case kCmdOrderLabel:
      return OrderLabelCommand();
    case kCmdSymbol:
      // The symbol button accepts what was typed; in a search it ends it.
      return AcceptEntry();
    case kTypedPrice:
      return TypedPriceCommand();
    case kClearSearch:
      if (searchMode) {
        searchText[0] = 0;
        if (productPanel) productPanel->ApplySearchFilter(searchText, searchMode);
        HostSetControlText(kCmdSymbol, "");
        HostRedrawControl(kCmdSymbol);
        return dialogs::kShowData;
      }
      return dialogs::kHandled;
    default:
      return kNotMine;
  }
}

int CZamowienie2::OrderLabelCommand() {
  MESORA_TRACE(-63571);
  // Room for what a waiter may type: a longer label is refused by the
  // entry, not cut.
  char text[41] = {};
  PutText(text, orderLabel);
  OrderLabelEntry entry(text, static_cast<int>(sizeof text) - 1);
  if (entry.Run() != dialogs::kOk) return dialogs::kHandled;
  TrimBlanks(text);
  PutText(orderLabel, text);
  // The label goes with the order (its description) and shows on the title.
  PutText(opis, text);
  UpdateTitle();
  return dialogs::kShowData;
}

int CZamowienie2::TypedPriceCommand() {
  MESORA_TRACE(-63572);
  char typed[sizeof typedEntry];
  PutText(typed, typedEntry);
  TrimBlanks(typed);
  if (!typed[0]) return dialogs::kHandled;
  if (Prohibitions() & kNoPriceChange) {
    ShowMessageBox("Uwaga", "Nie masz uprawnień do zmiany ceny."_mz, 0x3C008);
    return dialogs::kHandled;
  }
  double price = 0;
  if (!ReadTypedPrice(typed, &price)) {
    ShowMessageBoxF("Uwaga", "Niewłaściwa cena: %s\nWpisz cenę z jednym przecinkiem, np. 12,50"_mz, 0x3C008,
                    typed);
    return dialogs::kHandled;
  }
  enteredPrice = price;
  // The entry line shows the pending price.
  SetEntryCaption("", 1);
  return dialogs::kHandled;
}

void CZamowienie2::AskHandedOutQuantity(int index) {
  MESORA_TRACE(-63573);
  if (currentList < 0 || currentList >= kOrderLists || index < 0 || index >= counts[currentList]) return;
  OrderItemRecord& line = lists[currentList][index];
  const int32_t handed = CRachunek::HandedOut(line);
  const int n = HostNumberPad("Ilość wydana klientowi"_mz, line.Ilosc > 0 ? line.Ilosc / 1000 : 0, 0, handed / 1000);
  if (n >= 0) CRachunek::SetHandedOut(lists[currentList][index], n * 1000);
}

int CZamowienie2::HoldEvent(short controlId) {
  MESORA_TRACE(-63574);
  const int id = static_cast<uint16_t>(controlId);
  int row = -1, column = -1;
  ListaZamowionych* list = ItemsList(0);
  if (list && list->CellPlace(id, &row, &column)) {
    if (operatorIndex == 0 && runMode != kWindowSelfService) return dialogs::kHandled;
    if (currentList < 0 || currentList >= kOrderLists) return dialogs::kHandled;
    const int index = RowToLineIndexOwn(row);
    if (index < 0 || index >= counts[currentList]) return dialogs::kHandled;
    if (column == 0) {
      AskHandedOutQuantity(index);
    } else if (column == 1) {
      if (currentList == 3) return dialogs::kHandled;
      OrderItemRecord& line = lists[currentList][index];
      line.Status = static_cast<uint16_t>(line.Status & ~kItemAddOnMissing);
      if (ShowMessageBox("Uwaga", "Czy przypisać dodatki?"_mz, 0x16006) != kAnswerYes) {
        itemsListChanged[0] = 1;
        return dialogs::kShowData;
      }
      list->SetCurrent(row);
      return HandleEvent(static_cast<short>(kCmdAddOns), dialogs::kCommand);
    } else {
      return dialogs::kHandled;
    }
    RebuildCurrentList();
    RefreshOrderedItemsList();
    return dialogs::kShowData;
  }
  // On the self-service screen the customer never reaches the look
  // settings (the clock's long press is the kiosk's own).
  if (runMode == kWindowSelfService) return dialogs::kHandled;
  return EditLookSettings();
}

int CZamowienie2::EditLookSettings() {
  MESORA_TRACE(-63575);
  int page = 0;
  int answer = 0;
  while ((answer = look_.Edit(page)) == 2) ++page;
  // Nothing taken: nothing changes.
  if (answer == 0 && page == 0) return dialogs::kHandled;
  // A page taken (the last one or one before a cancel) is stored, and the
  // product buttons take the fonts at once.
  if (look_.Save() != 0) ShowMessageBox("Uwaga", "Nie zapisano ustawień wyglądu."_mz, 0x3C008);
  LocalOptionsPage& local = opcjeOkna.Data().local;
  for (int i = 0; i < 3; ++i) HostFormatFontText(local.fontTexts[i], sizeof local.fontTexts[i], &lookRows_[i].font);
  if (productPanel) productPanel->SetLook(ProductButtonLookOfOptions(local));
  return dialogs::kShowData;
}

void CZamowienie2::ColourCommand(int command, uint32_t colour) {
  MESORA_TRACE(-63576);
  HostSetControlColor(command, colour);
  HostRedrawControl(command);
  ColourCommandOnBar(buttonBar.shown, command, colour);
  RedrawCommandOnBar(buttonBar.shown, command);
}

void CZamowienie2::ColourBarAsArmed() {
  MESORA_TRACE(-63577);
  for (int p = 0; p < kBarPositions; ++p) {
    const int command = buttonBar.Command(kBarFirstButton + p);
    const bool armed = command > 0 && (IsArmed(command) || (command == kCmdSearchByName && searchMode == 1) ||
                                       (command == kCmdSearchByCode && searchMode == 2) ||
                                       (command == kSerialWeighing && serialWeighing));
    HostSetControlColor(kBarFirstButton + p, armed ? kArmedColour : kDefaultColour);
    HostRedrawControl(kBarFirstButton + p);
  }
}

}  // namespace mesora
