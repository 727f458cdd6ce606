// A product put on the order from the window: by its button or by a typed
// or scanned code, both through one path (the price level, the quantity
// and its rights, the product's prompt, the stock, sets, the line
// inserted and shown).
#include <cmath>
#include <cstdio>
#include <cstring>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/core/log.h"
#include "module/core/messages.h"
#include "module/core/register_catalogue.h"
#include "module/core/time_charges.h"
#include "module/inc/text_field.h"
#include "module/inc/trace.h"
#include "module/buttons/order_commands.h"
#include "module/order_window/order_input.h"
#include "module/order_lists/ordered_items_list.h"
#include "module/order_window/product_panel.h"
#include "module/orders/sets.h"
#include "module/order_window/user_programs.h"
#include "module/order_window/window_services.h"
#include "module/order_window/zamowienie2.h"
#include "module/order_window/window_sets.h"
#include "module/products/product_catalogue.h"

namespace mesora {
namespace {

constexpr double kZero = 0.00001;
constexpr int kOrderChanged = -4;
constexpr int32_t kMaxQuantity = 1000000;

// Order options: ask the quantity of products not weighed / weighed, warn
// of a short stock; other options: never merge, kitchen at once.
constexpr uint16_t kAskQuantityPieces = 0x0001;
constexpr uint16_t kAskQuantityWeighed = 0x0002;
constexpr uint16_t kWarnStock = 0x0020;
constexpr uint16_t kNeverMerge = 0x0020;
constexpr uint16_t kKitchenAtOnce = 0x0100;

constexpr uint16_t kItemFromWeightCode = 0x0800;
constexpr uint16_t kItemWeightMissing = 0x0020;

// What the product asks after it was chosen.
constexpr int16_t kPromptNote = 1;
constexpr int16_t kPromptCode = 2;
constexpr int kCodeTemplate = 31956;
constexpr int kSymbolButton = 0x45C7;

void Refuse(const char* text) { ShowMessageBox("Uwaga", text, 0x3C008); }

// The product's own code typed on 31956 into the line's symbol: a code
// longer than the field is refused and asked again; false when the waiter
// left the prompt (the line keeps the catalogue's symbol).
bool AskProductCode(char* symbol, size_t size) {
  for (;;) {
    char code[41] = {};
    const int r = HostRunDataDialog(kCodeTemplate, code, nullptr);
    if (r == dialogs::kCancel || r == -1) return false;
    code[40] = 0;
    TrimBlanks(code);
    if (std::strlen(code) < size) {
      std::memset(symbol, 0, size);
      std::memcpy(symbol, code, std::strlen(code));
      return true;
    }
    ShowMessageBoxF("Uwaga", "Kod produktu może mieć najwyżej %d znaków."_mz, 0x3C008, static_cast<int>(size - 1));
  }
}

}  // namespace

int CZamowienie2::AddTandemProduct(const ProductEntry& entry, int32_t quantity, int level, int after) {
  MESORA_TRACE(-668003);
  ProductEntry* tandem = catalogue ? catalogue->FindInGroup(-1, static_cast<short>(entry.handheldTan),
                                                            static_cast<short>(entry.handheldTma))
                                   : nullptr;
  if (!tandem) {
    Refuse("Nie mogę dodać towaru dowiązanego w tandemie."_mz);
    return -1;
  }
  if (PrepareLineFromProduct(tandem, quantity, level, 0)) return -1;
  OrderItemRecord* line = static_cast<OrderItemRecord*>(CurrentRecordOf(1270));
  if (!line) return -1;
  RecalcOrderItem(line, 1);
  const int count = counts[currentList];
  const int r = InsertItem(-3, line);
  if (r < 0) {
    Refuse("Błąd dodania pozycji towarowej."_mz);
    return -1;
  }
  // Appended: it goes up to stand right after its pair.
  int at = r;
  if (r == count && after >= 0 && after + 1 < r) {
    OrderItemRecord* l = lists[currentList];
    const OrderItemRecord added = l[r];
    std::memmove(&l[after + 2], &l[after + 1], sizeof(OrderItemRecord) * static_cast<size_t>(r - after - 1));
    l[after + 1] = added;
    at = after + 1;
  }
  LogOrderChange(kOrderChanged);
  itemsListChanged[0] = 1;
  return at;
}

void CZamowienie2::LogOrderChange(int kind, int changed, int32_t oldQuantity) {
  MESORA_TRACE(-668004);
  ModuleLogF("CZamowienie2 - zmiana(%d) #%04d nr kelnera:%d stolik:%d lista:%d", kind, orderNumber,
             windowOperator.number, tableNumber, currentList + 1);
  if (currentList < 0 || currentList >= kOrderLists || !lists[currentList]) return;
  char text[48];
  for (int i = 0; i < counts[currentList]; ++i) {
    const OrderItemRecord& l = lists[currentList][i];
    if (l.Status & kItemCourseSeparator) continue;
    if (i == changed)
      std::snprintf(text, sizeof text, "poz.%d było il=%.3f"_mz, i + 1, oldQuantity / 1000.0);
    else
      std::snprintf(text, sizeof text, "poz.%d", i + 1);
    LogOrderLine(&l, text);
  }
}

int CZamowienie2::AddProductFromPanel(ProductEntry* entry) {
  MESORA_TRACE(-668001);
  if (!entry) return dialogs::kHandled;
  if (operatorIndex == 0 && runMode != kWindowSelfService) {
    ShowMessageBox("Uwaga", "Proszę zalogować operatora"_mz, 0x3C008);
    return dialogs::kHandled;
  }
  // Allowed groups: when the waiter has any, only those are sold.
  // (The record is packed: its words are read by value.)
  constexpr int kGroups = static_cast<int>(sizeof windowOperator.groupAccess / sizeof(uint16_t));
  bool anyGroup = false;
  for (int g = 0; g < kGroups && !anyGroup; ++g) anyGroup = windowOperator.groupAccess[g] != 0;
  const int group = entry->group;
  if (anyGroup && runMode != kWindowSelfService &&
      (group < 0 || group >= kGroups || windowOperator.groupAccess[group] == 0)) {
    const char* name = catalogue ? catalogue->Groups().GroupName(group) : "";
    ShowMessageBoxF("Uwaga", "Nie masz uprawnień sprzedaży artykułu z grupy:\n%s"_mz, 0x3C008, name ? name : "");
    return dialogs::kHandled;
  }
  // A search on is ended first; the button's product stays the one chosen.
  if (searchMode) HandleEvent(static_cast<short>(searchMode == 1 ? kCmdSearchByName : kCmdSearchByCode), 1);
  const int level = runMode == kWindowSelfService ? 0 : PriceLevelFromMask(windowOperator.allowedPrices);
  if (ChoosePackage(entry, level) == -1) return dialogs::kHandled;
  // A quantity or price typed before the press ("2*", "12,50/") goes with
  // the product; the entry is spent by it.
  int32_t quantity = 0;
  int flags = 0;
  if (typedEntry[0]) {
    char text[sizeof typedEntry];
    std::memcpy(text, typedEntry, sizeof text);
    char code[sizeof typedEntry] = {};
    double price = 0, percent = 0;
    flags = ParseOrderInput(text, code, sizeof code, &quantity, &price, &percent,
                            InputKindsSwitchedOff(opcje.Data().global.disabledKeys));
    if (flags < 0) flags = 0;
    if (flags & kInputPrice) enteredPrice = price / 10000.0;
    if (flags & kInputPercent) presetDiscount = static_cast<int32_t>(percent / 10);
    typedEntry[0] = 0;
    HostSetControlText(kSymbolButton, "");
  }
  return AddChosenProduct(entry, quantity, (flags & kInputQuantity) != 0, 0);
}

int CZamowienie2::NewLinePriceLevel(ProductEntry* product) {
  MESORA_TRACE(-668009);
  if (runMode == kWindowSelfService) return 0;
  if ((windowOperator.allowedPrices & 0x3FF) == 0) return -1;
  int level = PriceLevelFromMask(windowOperator.allowedPrices);
  // A card's level replaces the waiter's, a price-level command's both,
  // the event's all three;
  // outside events and without a card happy hours covering the product
  // may change it.
  if (cardPriceLevel > 0 && cardPriceLevel <= 9) level = cardPriceLevel;
  if (forcedPriceLevel >= 0 && forcedPriceLevel <= 9) level = forcedPriceLevel;
  // An event's catalogue has its prices at one level only.
  if (eventId != 0 && eventPriceLevel >= 0 && eventPriceLevel <= 9) level = eventPriceLevel;
  if (eventId == 0 && !CardInUse() && product) happy.FindForProduct(&level, product);
  return level >= 0 && level <= 9 ? level : -1;
}

int CZamowienie2::AddChosenProduct(ProductEntry* entry, int32_t quantity, int quantityGiven, int weighed) {
  MESORA_TRACE(-668002);
  if (!entry) return dialogs::kHandled;
  if (ArmedForProduct(entry, &quantity, &quantityGiven)) return dialogs::kShowData;
  if (currentList == 3) {
    Refuse("Proszę wybrać danie 1, 2, 3, do którego\nma zostać dodana pozycja."_mz);
    return dialogs::kHandled;
  }
  if (currentList < 0 || currentList >= kOrderLists) return dialogs::kHandled;
  const int level = NewLinePriceLevel(entry);
  if (level < 0) {
    Refuse("Operator nie ma ustawionych\ndopuszczalnych poziomów cenowych."_mz);
    return dialogs::kHandled;
  }
  // A quantity typed with the code, else the pending factor (a half, a
  // return...), else one.
  int32_t q = 1000;
  bool given = quantityGiven != 0;
  if (given) {
    q = quantity;
  } else if (std::fabs(enteredQuantity) >= kZero) {
    const double f = std::round(enteredQuantity * 1000.0);
    q = static_cast<int32_t>(f < -2.0 * kMaxQuantity ? -2.0 * kMaxQuantity : f > 2.0 * kMaxQuantity ? 2.0 * kMaxQuantity : f);
    given = true;
  }
  const uint16_t options = opcje.Data().local.orderOptions;
  const bool soldByWeight = (entry->flags & kSoldByWeight) != 0;
  // The quantity pad when the settings ask for it and nothing was given.
  if (!given && (((options & kAskQuantityPieces) && !soldByWeight) || ((options & kAskQuantityWeighed) && soldByWeight) ||
                 eventId != 0)) {
    char title[128];
    std::snprintf(title, sizeof title, "%.60s", entry->name);
    double value = q / 1000.0;
    if (!HostInputNumber(title, &value, -1000.0, 1000.0, 3)) return dialogs::kHandled;
    q = static_cast<int32_t>(std::round(value * 1000.0));
  }
  OrderItemRecord probe{};
  PutText(probe.Jm, entry->unit);
  if (CheckNewQuantity(&q, probe, entry->flags, 1)) return dialogs::kHandled;
  if (entry->flags & kOncePerOrder) {
    for (int i = 0; i < counts[currentList]; ++i)
      if (lists[currentList][i].Identyfikator == entry->productId && lists[currentList][i].NrMag == entry->warehouse &&
          lists[currentList][i].Ilosc != 0) {
        Refuse("Produkt może być dodany tylko raz do zamówienia."_mz);
        return dialogs::kHandled;
      }
  }
  // The stock is asked once, for the quantity the line takes.
  const bool warnStock = (options & kWarnStock) != 0;
  if (PrepareLineFromProduct(entry, q, level, warnStock ? 1 : 0)) return dialogs::kHandled;
  OrderItemRecord* line = static_cast<OrderItemRecord*>(CurrentRecordOf(1270));
  if (!line) return dialogs::kHandled;
  enteredQuantity = 0;
  // The factor spent, the entry line no longer shows it.
  if (!entryHint.empty()) SetEntryCaption("", 0);
  ShapeNewLine(line);
  if (weighed) line->Status = static_cast<uint16_t>((line->Status & ~kItemWeightMissing) | kItemFromWeightCode);
  // The product's prompt: a kitchen note or its own code.
  if (entry->afterChoice == kPromptNote) {
    if (EditItemNote(line->Uwagi) == 0) HostFoldCase(line->Uwagi);
    line = static_cast<OrderItemRecord*>(CurrentRecordOf(1270));
  } else if (entry->afterChoice == kPromptCode) {
    AskProductCode(line->Symbol, sizeof line->Symbol);
  }
  // A product sold by the time it is used is charged from the moment it
  // is added until "Nalicz czas"; each such line counts its own time.
  const bool timeCharged = IsTimeChargedProduct(entry->group, &opcje.Data().global) != 0;
  RecalcOrderItem(line, 1);
  const uint16_t other = opcje.Data().local.otherOptions;
  int at = -1;
  if (IsSetType(entry->type)) {
    ProductSetRecord none{};
    const ProductSetRecord* set = catalogue ? catalogue->FindSet(entry->productId, entry->warehouse) : nullptr;
    const int before = counts[currentList];
    const int r = AddSetToOrder(set ? set : &none, entry->type, q, level, 0, 0, 0);
    if (r < 0 || counts[currentList] == before) return dialogs::kShowData;
    // The set's main line is the first of those added.
    at = before;
  } else {
    at = InsertItem(static_cast<short>((other & kNeverMerge) || timeCharged ? -3 : 32767), line);
    if (at < 0) {
      Refuse("Błąd dodania pozycji towarowej."_mz);
      return dialogs::kHandled;
    }
    if (timeCharged) StartTimeCounting(at);
    LogOrderChange(kOrderChanged);
    RebuildCurrentList();
  }
  itemsListChanged[0] = 1;
  if (ListaZamowionych* list = ItemsList(0)) list->SetCurrent(at);
  // A set whose components are chosen at once, a product whose add-ons
  // must be chosen: their choosers on the new line.
  if (IsSetType(entry->type) && (entry->flags & kAskComponents)) OpenSetComponents(at);
  else if (entry->flags & kAddOnsMandatory) OpenAddOns(at);
  if (ListaZamowionych* list = ItemsList(0)) list->SetCurrent(at);
  // A product sold with tickets (its line's ticket flags) issues them.
  if (at >= 0 && at < counts[currentList]) {
    const OrderItemRecord& added = lists[currentList][at];
    if (const int copies = TicketCopiesOfLine(added); copies > 0)
      IssueItemTickets(copies, added.Identyfikator, added.NrMag);
  }
  // A product with a group to go to shows it next.
  if (entry->nextGroup > 0 && productPanel) productPanel->ShowGroupNumber(entry->nextGroup);
  // A product sold in tandem brings its pair.
  if (entry->handheldTan != 0) AddTandemProduct(*entry, q, level, at);
  if (!IsSetType(entry->type) && (other & kKitchenAtOnce)) {
    if (Ident_dok == 0) ZapiszZawartoscSrodkaZamowienia(nullptr, nullptr, nullptr, nullptr);
    if (CheckAddOnsBeforeKitchen(0) && ImmediateKitchenSend()) ImmediateKitchenSend()(*this);
  }
  // The installation's program after a line was added may answer with a command.
  if (const int command = RunUserProgramHook(kProgramAfterQuantity); command > 0)
    return HandleEvent(static_cast<short>(command), dialogs::kCommand);
  return dialogs::kShowData;
}

}  // namespace mesora

namespace mesora {

void CZamowienie2::StartTimeCounting(int index) {
  MESORA_TRACE(-668009);
  if (currentList < 0 || currentList >= kOrderLists || index < 0 || index >= counts[currentList]) return;
  OrderItemRecord& line = lists[currentList][index];
  // The charge runs from now: the line's date and time are its start.
  char today[16] = {}, now[16] = {};
  HostTodayDate(today);
  HostCurrentTime(now);
  PutText(line.Data, today);
  PutText(line.Godz, now);
  line.Status2 = static_cast<uint16_t>(line.Status2 | kLineTimeChargeRunning);
}

}  // namespace mesora
