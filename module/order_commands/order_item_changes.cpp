// The order window puts products on the order and changes its lines: a
// product by its typed or scanned code, taps on the cells of the items
// list (the quantity cell with its cancellations, the value cell), the
// quantity factors and the deletion of the whole order.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/login/authorise.h"
#include "module/core/messages.h"
#include "module/core/register_catalogue.h"
#include "module/core/settings_store.h"
#include "module/core/time_charges.h"
#include "module/inc/text_field.h"
#include "module/inc/trace.h"
#include "module/order_window/order_input.h"
#include "module/order_lists/ordered_items_list.h"
#include "module/orders/sets.h"
#include "module/order_commands/storno_reason.h"
#include "module/order_window/user_programs.h"
#include "module/order_window/zamowienie2.h"
#include "module/order_window/window_sets.h"
#include "module/products/product_catalogue.h"

namespace mesora {
namespace {

constexpr double kZero = 0.00001;
// The largest quantity a pad or a typed factor may give (thousandths).
constexpr int32_t kMaxQuantity = 1000000;

// "Zakazy" (rights word 4): what the waiter may not do.
constexpr uint16_t kNoPriceChange = 0x0001;
constexpr uint16_t kNoManualQuantity = 0x0004;
constexpr uint16_t kNoLowering = 0x0008;
constexpr uint16_t kNoCancelAfterKitchen = 0x0010;
constexpr uint16_t kNoManualWeight = 0x0020;
constexpr uint16_t kNoChangeAfterWeight = 0x0080;
constexpr uint16_t kNoCancelAfterPreBill = 0x2000;
constexpr uint16_t kNoReturns = 0x4000;

// Options: other options (remember every cancelled line), restaurant
// options (ask the reason).
constexpr uint16_t kRememberAllCancelled = 0x0010;
constexpr uint16_t kKitchenAtOnce = 0x0100;
constexpr uint16_t kAskCancelReason = 0x0100;

constexpr uint16_t kItemWeightMissing = 0x0020;
constexpr uint16_t kItemWeightUnconfirmed = 0x1000;
constexpr uint32_t kPromotionQuantityLocked = 0x30000;

constexpr int kAnswerYes = 0x5009;

// The quantity factors: a half, a quarter, a return.
constexpr int kCmdHalf = 0x414B;
constexpr int kCmdQuarter = 0x417A;
constexpr int kCmdReturnLine = 0x414C;

void Refuse(const char* text) { ShowMessageBox("Uwaga", text, 0x3C008); }

bool IsServiceLine(const OrderItemRecord& l) {
  return (l.Status2 & kItem2Automatic) && std::strncmp(l.Nazwa, "Serwis", 6) == 0;
}

// A product sold by the piece takes only whole numbers.
bool WholeUnitsOnly(const char* unit, size_t size, uint16_t flags) {
  if (flags & kSoldByWeight) return false;
  char u[8] = {};
  for (size_t i = 0; i < size && i + 1 < sizeof u && unit[i]; ++i)
    u[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(unit[i])));
  return std::strcmp(u, "szt") == 0 || std::strcmp(u, "szt.") == 0;
}

// The next whole number of a quantity that is not one, with the notice;
// the quantity itself otherwise.
int32_t WholeQuantity(int32_t quantity) {
  if (quantity % 1000 == 0) return quantity;
  const int32_t whole = quantity > 0 ? (quantity / 1000 + 1) * 1000 : (quantity / 1000 - 1) * 1000;
  ShowMessageBoxF("Uwaga", "Towar można pobrać tylko w całości\nZostanie wzięta ilość: %d."_mz, 0x2001,
                  static_cast<int>(whole / 1000));
  return whole;
}

// The waiter's number pad for a quantity, bounded to ±1,000.000: the
// quantity in thousandths, or false when cancelled.
bool AskQuantity(const char* title, int32_t preset, int32_t* out) {
  double value = preset / 1000.0;
  if (!HostInputNumber(title, &value, -1000.0, 1000.0, 3)) return false;
  const double q = std::round(value * 1000.0);
  if (q < -kMaxQuantity || q > kMaxQuantity) return false;
  *out = static_cast<int32_t>(q);
  return true;
}

}  // namespace

uint16_t CZamowienie2::Prohibitions() const { return windowOperator.rights[3]; }

int CZamowienie2::AfterQuantityChanged() {
  MESORA_TRACE(-320320);
  const int command = RunUserProgramHook(kProgramAfterQuantity);
  // "Drukuj w kuchni natychmiast po zmianie pozycji zamówienia": a new
  // order is stored first.
  if (opcje.Data().local.otherOptions & kKitchenAtOnce) {
    if (Ident_dok == 0) ZapiszZawartoscSrodkaZamowienia(nullptr, nullptr, nullptr, nullptr);
    if (CheckAddOnsBeforeKitchen(0) && ImmediateKitchenSend()) ImmediateKitchenSend()(*this);
    RebuildCurrentList();
  }
  if (command > 0) return HandleEvent(static_cast<short>(command), dialogs::kCommand);
  return dialogs::kShowData;
}

int CZamowienie2::CheckNewQuantity(int32_t* quantity, const OrderItemRecord& line, uint16_t productFlags,
                                   int adding) {
  MESORA_TRACE(-320301);
  if (*quantity < -kMaxQuantity || *quantity > kMaxQuantity) {
    Refuse("Ilość musi mieścić się w zakresie\nod -1000 do 1000."_mz);
    return 1;
  }
  if (*quantity < 0 && (Prohibitions() & kNoReturns)) {
    Refuse("Nie masz uprawnień do zwrotów."_mz);
    return 1;
  }
  if (productFlags & kOncePerOrder) {
    if (*quantity > 1000) {
      if (adding) {
        Refuse("Produkt może być dodany w ilości nie większej niż 1."_mz);
        return 1;
      }
      ShowMessageBox("Uwaga", "Produkt może być dodany w ilości nie większej niż 1"_mz, 0x2001);
      *quantity = 1000;
    }
  }
  if (WholeUnitsOnly(line.Jm, sizeof line.Jm, productFlags)) *quantity = WholeQuantity(*quantity);
  return 0;
}

int CZamowienie2::AddProductByCode(const char* code, int32_t quantity, int quantityGiven) {
  MESORA_TRACE(-320302);
  char text[256] = {};
  PutText(text, code);
  TrimBlanks(text);
  if (!text[0]) {
    Refuse("Najpierw wpisz KOD.");
    return dialogs::kHandled;
  }
  // A weight barcode gives the product's code and its weight (a code whose
  // check digit is wrong is no weight code and is looked up as it is).
  char weightProduct[256] = {};
  int32_t weight = 0, prefix = 0;
  const bool weighed = (HostDecodeWeightBarcode(text, weightProduct, &weight, &prefix, 0, 0, 0) & 0xFFFF) != 0;
  const char* lookup = weighed ? weightProduct : text;
  ProductEntry* entry = catalogue ? catalogue->FindByCode(currentGroup, lookup) : nullptr;
  if (!entry) {
    ShowMessageBoxF("Uwaga", "Nie odnaleziono w bazie towaru\no kodzie:%s"_mz, 0x3C008, text);
    return dialogs::kHandled;
  }
  if (weighed) return AddChosenProduct(entry, weight, 1, 1);
  return AddChosenProduct(entry, quantity, quantityGiven, 0);
}

int CZamowienie2::ItemRowTapped() {
  MESORA_TRACE(-320303);
  ListaZamowionych* list = ItemsList(0);
  if (!list || currentList < 0 || currentList >= kOrderLists) return dialogs::kHandled;
  if (operatorIndex == 0 && runMode != kWindowSelfService) return dialogs::kHandled;
  const int index = RowToLineIndexOwn(list->CurrentIndex());
  if (index < 0 || index >= counts[currentList]) return dialogs::kHandled;
  int answer = ApplyArmedToLine(index);
  if (answer != kNotMine) {
    RefreshOrderedItemsList();
    return answer;
  }
  answer = dialogs::kHandled;
  switch (list->TappedColumn()) {
    case 0:
      answer = ChangeLineQuantity(index);
      break;
    case 1:
      answer = NameCellTapped(index);
      break;
    case 2:
      answer = ChangeLineValue(index);
      break;
    case 3:
      if (runMode == kWindowSelfService) answer = DeleteCellTapped(index);
      break;
    default:
      break;
  }
  RefreshOrderedItemsList();
  return answer;
}

int CZamowienie2::DeleteCellTapped(int index) {
  MESORA_TRACE(-320330);
  OrderItemRecord* line = &lists[currentList][index];
  line->Ilosc = 0;
  // A set's quantities follow its main line: its components go with it.
  if (line->Status & kItemSetMain)
    for (int i = 0; i < counts[currentList]; ++i) {
      OrderItemRecord& c = lists[currentList][i];
      if (i != index && c.NrZestawu == line->NrZestawu && (c.Status & kItemSetComponent)) {
        c.Ilosc = 0;
        RecalcOrderItem(&c, 1);
      }
    }
  RecalcOrderItem(line, 1);
  LogOrderChange(-4);
  RebuildCurrentList();
  itemsListChanged[0] = 1;
  return dialogs::kShowData;
}

bool CZamowienie2::SetRepricedByType(const OrderItemRecord& main) const {
  const ProductEntry* product = catalogue ? catalogue->FindProduct(main.Identyfikator, main.NrMag) : nullptr;
  const uint16_t flags = product ? product->flags : 0;
  switch (main.TypTow) {
    case 4: return (flags & kPizzaSet) || main.DarmoweSkladniki;
    case 19: return true;
    case 18: return main.DarmoweSkladniki != 0;
    default: return false;
  }
}

int CZamowienie2::SetMaximumComponents(short setNumber) const {
  if (currentList < 0 || currentList >= kOrderLists || !catalogue) return 0;
  for (int i = 0; i < counts[currentList]; ++i) {
    const OrderItemRecord& m = lists[currentList][i];
    if (m.NrZestawu != setNumber || !(m.Status & kItemSetMain)) continue;
    const ProductEntry* p = catalogue->FindProduct(m.Identyfikator, m.NrMag);
    return p ? p->maxComponents : 0;
  }
  return 0;
}

int CZamowienie2::ChosenSetComponents(short setNumber) const {
  int chosen = 0;
  if (currentList < 0 || currentList >= kOrderLists) return 0;
  for (int i = 0; i < counts[currentList]; ++i) {
    const OrderItemRecord& c = lists[currentList][i];
    if (c.NrZestawu == setNumber && (c.Status & (kItemSetComponent | kItemSetMain)) == kItemSetComponent &&
        !(c.Status & kItemCancelled))
      ++chosen;
  }
  return chosen;
}

bool CZamowienie2::TimeChargedLine(const OrderItemRecord& line) const {
  return IsTimeChargedProduct(line.Grupa, &opcje.Data().global) != 0;
}

bool CZamowienie2::AskBeforeCancelling() const {
  long ask = 0;
  return (IniFileCall(1, "Gastro", "ZamPytajPrzedAnulowaniem", "%ld", &ask) & 0xFFFF) == 0 && ask != 0;
}

void CZamowienie2::RepriceSet(OrderItemRecord* main) {
  MESORA_TRACE(-320304);
  if (!main || !(main->Status & kItemSetMain) || currentList < 0 || currentList >= kOrderLists) return;
  const ProductEntry* product = catalogue ? catalogue->FindProduct(main->Identyfikator, main->NrMag) : nullptr;
  const uint16_t flags = product ? product->flags : 0;
  switch (main->TypTow) {
    case 4:
      if ((flags & kPizzaSet) || main->DarmoweSkladniki)
        PriceSetFromChosenComponents(main, lists[currentList], counts[currentList], PriceLevelFromMask(main->NrCeny),
                                     *this);
      break;
    case 19:
      PriceSetByComponents(main, 0, catalogue, currentList);
      break;
    case 18:
      if (main->DarmoweSkladniki) PriceSetComponentsWithFree(main, catalogue, currentList);
      break;
    default:
      break;
  }
}

int CZamowienie2::ChangeLineValue(int index) {
  MESORA_TRACE(-320305);
  OrderItemRecord* line = &lists[currentList][index];
  if ((line->Status & kItemSetComponent) || eventId != 0) return dialogs::kHandled;
  if (line->ZnacznikiCennika & kItemSpecialPriceList) {
    Refuse("Dla tego produktu zastosowano promocję z cenników specjalnych.\nNie można mu zmienić ceny."_mz);
    return dialogs::kHandled;
  }
  if (Prohibitions() & kNoPriceChange) {
    Refuse("Nie masz uprawnień do zmiany ceny."_mz);
    return dialogs::kHandled;
  }
  if (ChangeLinePrice(line) != 0) return dialogs::kHandled;
  RecalcOrderItem(line, 1);
  if (line->Status & kItemSetMain) {
    if (SetRepricedByType(*line))
      RepriceSet(line);
    else if (std::fabs(line->CenaBrutto) < kZero)
      // A set priced by nothing of its own: its components at its level.
      SetComponentsPriceLevel(line);
  } else {
    SetAddOnsPriceLevel(line);
  }
  LogOrderChange(-4);
  RebuildCurrentList();
  itemsListChanged[0] = 1;
  // The program after a line's change, as after its quantity.
  if (const int command = RunUserProgramHook(kProgramAfterQuantity); command > 0)
    return HandleEvent(static_cast<short>(command), dialogs::kCommand);
  return dialogs::kShowData;
}

int CZamowienie2::ChangeLineQuantity(int index) {
  MESORA_TRACE(-320306);
  if (counts[currentList] <= 0) return dialogs::kHandled;
  OrderItemRecord* line = &lists[currentList][index];
  const uint16_t forbid = Prohibitions();
  const ProductEntry* product = catalogue ? catalogue->FindProduct(line->Identyfikator, line->NrMag) : nullptr;
  const uint16_t productFlags = product ? product->flags : static_cast<uint16_t>(line->FlagiTow);
  if ((productFlags & kWeightConfirmation) && !(line->Status & kItemWeightUnconfirmed) && (forbid & kNoChangeAfterWeight)) {
    Refuse("Brak uprawnień - po zatwierdzeniu wagi\nnie można zmieniać ilości produktu."_mz);
    return dialogs::kHandled;
  }
  if (line->Status & kItemWeightUnconfirmed) return ConfirmLineWeight(index);
  if (forbid & kNoManualQuantity) return dialogs::kHandled;
  if (line->Status & kItemSetComponent) {
    for (int i = 0; i < counts[currentList]; ++i) {
      const OrderItemRecord& m = lists[currentList][i];
      if (m.NrZestawu == line->NrZestawu && (m.Status & kItemSetMain) && m.IloscKuchnia != 0) {
        Refuse("Zestaw został już zamówiony w kuchni.\nNie można anulować/zmienić."_mz);
        return dialogs::kHandled;
      }
    }
    // Choosing one more component than the set takes is refused.
    if (line->Status & kItemCancelled) {
      const int maximum = SetMaximumComponents(line->NrZestawu);
      if (maximum > 0 && ChosenSetComponents(line->NrZestawu) >= maximum) {
        ShowMessageBoxF("Uwaga", "Max liczba składników w tym zestawie to %d.\nAby dodać - usuń inny składnik."_mz,
                        0x3C008, maximum);
        return dialogs::kHandled;
      }
    }
    line->Status = static_cast<uint16_t>(line->Status ^ kItemCancelled);
    for (int i = 0; i < counts[currentList]; ++i)
      if (lists[currentList][i].NrZestawu == line->NrZestawu && (lists[currentList][i].Status & kItemSetMain))
        RepriceSet(&lists[currentList][i]);
    RebuildCurrentList();
    itemsListChanged[0] = 1;
    return AfterQuantityChanged();
  }
  if ((line->Status & kItemAddOn) && !(line->Status & kItemPrinted)) {
    if (line->IloscKuchnia != 0) {
      Refuse("Dodatek został już zamówiony w kuchni.\nNie można anulować."_mz);
      return dialogs::kHandled;
    }
    line->Ilosc = 0;
    RecalcOrderItem(line, 1);
    RebuildCurrentList();
    itemsListChanged[0] = 1;
    return dialogs::kShowData;
  }
  if ((line->ZnacznikiCennika & kPromotionQuantityLocked) == kPromotionQuantityLocked) {
    Refuse("Dla tego produktu zastosowano promocję z cenników specjalnych.\nNie można mu zmienić ilości."_mz);
    return dialogs::kHandled;
  }
  int32_t wanted = line->Ilosc;
  if (productFlags & kQuantityLocked) {
    if (ShowMessageBox("Uwaga", "Ten towar ma zakaz zmiany ilości.\nCzy chcesz go usunąć"_mz, 0x16006) != kAnswerYes)
      return dialogs::kHandled;
    wanted = 0;
  } else {
    char title[128];
    std::snprintf(title, sizeof title, "%.*s", static_cast<int>(strnlen(line->Nazwa, 60)), line->Nazwa);
    // A line charged by time offers its charge so far.
    const int32_t preset =
        TimeChargedLine(*line) ? static_cast<int32_t>(TimeChargeSoFar(*line) / 10.0) : line->Ilosc;
    if (!AskQuantity(title, preset, &wanted)) return dialogs::kHandled;
    if (wanted > line->Ilosc && CheckQuantityChange(wanted, line)) return dialogs::kHandled;
    if (CheckNewQuantity(&wanted, *line, productFlags, 0)) return dialogs::kHandled;
    // An event's order keeps within the quantity agreed for the event.
    if (eventId != 0 && wanted > line->Ilosc && CheckEventQuantity(index, line, 1, wanted)) return dialogs::kHandled;
  }
  const int answer = SetLineQuantity(index, wanted);
  // The event's catalogue shows what the plan still offers.
  if (eventId != 0) LoadEventOffer();
  return answer;
}

int CZamowienie2::SetLineQuantity(int index, int32_t wanted) {
  MESORA_TRACE(-320307);
  OrderItemRecord* line = &lists[currentList][index];
  const uint16_t forbid = Prohibitions();
  const int32_t before = line->Ilosc;
  const int32_t kitchenBefore = line->IloscKuchnia;
  if (wanted < before && (forbid & kNoLowering)) {
    Refuse("Operator nie ma uprawnień\ndo zmniejszania ilości."_mz);
    return dialogs::kHandled;
  }
  char savedNote[sizeof line->Uwagi];
  std::memcpy(savedNote, line->Uwagi, sizeof savedNote);
  const bool belowKitchen = (line->Status & kItemPrinted) && kitchenBefore > 0 && wanted < kitchenBefore;
  if (belowKitchen) {
    if (forbid & kNoCancelAfterKitchen) {
      Refuse("Brak uprawnień do stornowania\npo wydruku w kuchni."_mz);
      return dialogs::kHandled;
    }
    if ((forbid & kNoCancelAfterPreBill) && PreBillPrinted()) {
      Refuse("Brak uprawnień do stornowania\npo wydruku rachunku wstępnego."_mz);
      return dialogs::kHandled;
    }
    if (AuthoriseByOtherOperator(&windowOperator)) return dialogs::kHandled;
    if (opcje.Record().restaurantOptions & kAskCancelReason) {
      char reason[WiadomoscStorno::kReasonSize] = {};
      if (!AskCancellationReason(reason, sizeof reason)) return dialogs::kHandled;
      // The reason stands in the note while the cancellation is printed
      // and recorded; a blank one leaves the line's own note.
      if (reason[0]) PutText(line->Uwagi, reason);
    }
    if (AskBeforeCancelling()) {
      char name[sizeof line->Nazwa + 1] = {};
      std::memcpy(name, line->Nazwa, sizeof line->Nazwa);
      if (ShowMessageF("Uwaga", "Zamówiony produkt: %s\nbędzie anulowany. Kontynuować?"_mz, 0x16006, name) !=
          kAnswerYes) {
        std::memcpy(line->Uwagi, savedNote, sizeof savedNote);
        return dialogs::kHandled;
      }
    }
    line->Ilosc = wanted;
    RecalcOrderItem(line, 1);
    AnulujPozycjeZamowieniaWKuchni(index);
    line = &lists[currentList][index];
    if (line->IloscKuchnia != line->Ilosc &&
        ShowMessageBox("Uwaga", "Nie wydrukowano anulowania w kuchni!\nAnulować mimo to produkt?"_mz, 0x16006) !=
            kAnswerYes) {
      line->Ilosc = before;
      line->IloscKuchnia = kitchenBefore;
      std::memcpy(line->Uwagi, savedNote, sizeof savedNote);
      RecalcOrderItem(line, 1);
      return dialogs::kShowData;
    }
    line->IloscKuchnia = wanted;
    PrzeniesPozycjeZamowieniaDoAnulowanych(line, kitchenBefore, wanted);
    line = &lists[currentList][index];
  } else {
    if (wanted < before && (opcje.Data().local.otherOptions & kRememberAllCancelled) &&
        !(line->Status & (kItemWeightMissing | kItemWeightUnconfirmed)))
      PrzeniesPozycjeZamowieniaDoAnulowanych(line, before, wanted);
    line = &lists[currentList][index];
    line->Ilosc = wanted;
  }
  line->Status = static_cast<uint16_t>(line->Status & ~kItemWeightMissing);
  // The guests' service line: its quantity is the number of guests, 0
  // takes the service charge off the order.
  if (IsServiceLine(*line)) {
    if (wanted < 1000) {
      serviceWaived = 1;
    } else {
      guestCount = static_cast<int16_t>(wanted / 1000);
      CRachunki::Current()->IloscOsob = guestCount;
    }
  }
  std::memcpy(line->Uwagi, savedNote, sizeof savedNote);
  // A line charged by time notes the time since it was entered.
  if (TimeChargedLine(*line)) WriteElapsedTimeNote(line);
  LogOrderChange(-4, index, before);
  line = &lists[currentList][index];
  char now[16] = {};
  HostCurrentTime(now);
  PutText(line->GodzZmiany, now);
  RecalcOrderItem(line, 1);
  RebuildCurrentList();
  itemsListChanged[0] = 1;
  // The list shows the line's new quantity (or loses a cancelled line) and
  // the new sum at once, as after an added line.
  RefreshOrderedItemsList(0);
  return AfterQuantityChanged();
}

int CZamowienie2::ConfirmLineWeight(int index) {
  MESORA_TRACE(-320308);
  OrderItemRecord* line = &lists[currentList][index];
  const uint16_t forbid = Prohibitions();
  if (forbid & kNoManualWeight) {
    Refuse("Brak uprawnień do potwierdzania\nwagi produktu ręcznie."_mz);
    return dialogs::kHandled;
  }
  char title[128];
  std::snprintf(title, sizeof title, "%.*s", static_cast<int>(strnlen(line->Nazwa, 60)), line->Nazwa);
  int32_t wanted = line->Ilosc;
  if (!AskQuantity(title, line->Ilosc, &wanted)) return dialogs::kHandled;
  if (wanted == 0) {
    if (forbid & (kNoLowering | kNoCancelAfterKitchen)) {
      Refuse("Kelner nie ma uprawnień\nnie można wpisać zerowej ilości produktu."_mz);
      return dialogs::kHandled;
    }
    if ((forbid & kNoCancelAfterPreBill) && PreBillPrinted()) {
      Refuse("Kelner nie ma uprawnień\nnie można wpisać zerowej ilości produktu\npo wydruku rachunku wstępnego."_mz);
      return dialogs::kHandled;
    }
  }
  if (wanted > line->Ilosc && CheckQuantityChange(wanted, line)) return dialogs::kHandled;
  const ProductEntry* product = catalogue ? catalogue->FindProduct(line->Identyfikator, line->NrMag) : nullptr;
  if (CheckNewQuantity(&wanted, *line, product ? product->flags : 0, 0)) return dialogs::kHandled;
  line = &lists[currentList][index];
  line->Ilosc = wanted;
  line->IloscKuchnia = wanted;
  line->Status = static_cast<uint16_t>(line->Status & ~(kItemWeightMissing | kItemWeightUnconfirmed));
  RecalcOrderItem(line, 1);
  RebuildCurrentList();
  itemsListChanged[0] = 1;
  return dialogs::kShowData;
}

int CZamowienie2::CancelWholeOrder() {
  MESORA_TRACE(-320309);
  const uint16_t forbid = Prohibitions();
  if (forbid & kNoLowering) {
    Refuse("Operator nie ma uprawnień\ndo anulowania całości zamówienia."_mz);
    return dialogs::kHandled;
  }
  if (AuthoriseByOtherOperator(&windowOperator)) return dialogs::kHandled;
  char reason[WiadomoscStorno::kReasonSize] = {};
  const bool askReason = (opcje.Record().restaurantOptions & kAskCancelReason) != 0;
  if (askReason) {
    if (!AskCancellationReason(reason, sizeof reason)) return dialogs::kHandled;
  } else if (ShowMessageBox("Uwaga", "Usunąć całe zamówienie?"_mz, 0x16006) != kAnswerYes) {
    return dialogs::kHandled;
  }
  const bool rememberAll = (opcje.Data().local.otherOptions & kRememberAllCancelled) != 0;
  const bool preBillLock = (forbid & kNoCancelAfterPreBill) && PreBillPrinted();
  int kept = 0;
  for (int l = 0; l < 3; ++l) {
    // A line the waiter may not cancel is decided first: it keeps its
    // quantity and its kitchen note and is never recorded as cancelled.
    for (int i = 0; lists[l] && i < counts[l]; ++i) {
      OrderItemRecord& line = lists[l][i];
      if (line.Ilosc == 0 || (line.Status & kItemCourseSeparator)) continue;
      if (line.IloscKuchnia > 0 && ((forbid & kNoCancelAfterKitchen) || preBillLock)) {
        ++kept;
        continue;
      }
      if (reason[0]) PutText(line.Uwagi, reason);
      if (((line.Status & kItemPrinted) && line.IloscKuchnia > 0) || rememberAll) {
        const int saved = currentList;
        currentList = l;
        PrzeniesPozycjeZamowieniaDoAnulowanych(&line, line.Ilosc, 0);
        currentList = saved;
      }
      lists[l][i].Ilosc = 0;
      RecalcOrderItem(&lists[l][i], 1);
    }
  }
  if (kept)
    Refuse("Nie wszystkie pozycje mogą być stornowane.\nOperator nie ma uprawnień do stornowania pozycji\n"
           "wydrukowanych wcześniej w kuchni."_mz);
  LogOrderChange(-6);
  SendToKitchen(0, 0, 0, 0, -1);
  const int saved = currentList;
  for (int l = 0; l < 3; ++l) {
    currentList = l;
    RebuildCurrentList();
  }
  currentList = saved;
  itemsListChanged[0] = 1;
  return dialogs::kShowData;
}

void CZamowienie2::SetQuantityFactor(int command) {
  MESORA_TRACE(-320310);
  char keep[sizeof typedEntry];
  std::memcpy(keep, typedEntry, sizeof keep);
  if (command == kCmdHalf) {
    enteredQuantity = 0.5;
  } else if (command == kCmdQuarter) {
    enteredQuantity = 0.25;
  } else if (command == kCmdReturnLine) {
    // Without a factor the typed number becomes it (to thousandths).
    if (std::fabs(enteredQuantity) < kZero && keep[0]) {
      char* end = nullptr;
      const double typed = std::strtod(keep, &end);
      if (end && end != keep && *end == 0) {
        enteredQuantity = std::round(typed * 1000.0) / 1000.0;
        keep[0] = 0;
      }
    }
    enteredQuantity = std::fabs(enteredQuantity) < kZero ? -1 : -enteredQuantity;
  } else {
    return;
  }
  // The entry line shows the factor ("ILOŚĆ:", "ZWROT:" for a return).
  SetEntryCaption(keep, 1);
}

}  // namespace mesora
