// Sets entering the order from the window: a set entering the current list
// as its main line and components (or, for an auxiliary set, as plain
// lines), the numbering of set lines, the value and repricing of the
// current set, and the set price that grows with its components.
#include "module/orders/sets.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/core/messages.h"
#include "module/core/register_catalogue.h"
#include "module/inc/money.h"
#include "module/inc/trace.h"
#include "module/orders/order_line_lists.h"
#include "module/order_window/zamowienie2.h"
#include "module/order_window/window_sets.h"

namespace mesora {
namespace {

constexpr int kSlots = 100;
constexpr int kLastNumber = 32767;

// Order options: "Ostrzegaj o braku na stanie podczas sprzedaży".
constexpr uint16_t kWarnStock = 0x0020;
// Other options: "Nie sumuj podobnych pozycji", "Drukuj w kuchni
// natychmiast po zmianie pozycji zamówienia".
constexpr uint16_t kNoMerging = 0x0020;
constexpr uint16_t kKitchenAtOnce = 0x0100;

OrderItemRecord* CurrentLine() { return static_cast<OrderItemRecord*>(CurrentRecordOf(1270)); }

// The current line record as it was, put back however the caller leaves.
class CurrentLineKeeper {
 public:
  explicit CurrentLineKeeper(OrderItemRecord* line) : line_(line) {
    if (line_) saved_ = *line_;
  }
  ~CurrentLineKeeper() {
    if (line_) *line_ = saved_;
  }
  CurrentLineKeeper(const CurrentLineKeeper&) = delete;
  CurrentLineKeeper& operator=(const CurrentLineKeeper&) = delete;
  const OrderItemRecord& Saved() const { return saved_; }

 private:
  OrderItemRecord* line_;
  OrderItemRecord saved_{};
};

// The current list as it was before a set began to enter it; Restore()
// takes every line of the set out again (merged quantities included).
class ListSnapshot {
 public:
  ListSnapshot(CZamowienie& order, int list) : order_(order), list_(list) {
    count_ = order.counts[list];
    if (count_ > 0 && order.lists[list]) lines_.assign(order.lists[list], order.lists[list] + count_);
  }
  void Restore() {
    if (count_ > 0) std::memcpy(order_.lists[list_], lines_.data(), lines_.size() * sizeof(OrderItemRecord));
    order_.counts[list_] = count_;
  }

 private:
  CZamowienie& order_;
  int list_;
  int count_ = 0;
  std::vector<OrderItemRecord> lines_;
};

void SayNoComponents() { ShowMessageBox("Uwaga"_mz, "Zestaw nie posiada żadnych\nskładników."_mz, 0x3C008); }

void SayNoMemory() { ShowMessageBox("Uwaga"_mz, "Brak pamięci: zestaw nie został dodany."_mz, 0x3C008); }

void SayNoNumbers() {
  ShowMessageBox("Uwaga"_mz,
                 "Zestaw nie został dodany:\nzamówienie nie ma już wolnych numerów pozycji.\nDodaj go do nowego zamówienia."_mz,
                 0x3C008);
}

}  // namespace

ImmediateKitchenSendFn& ImmediateKitchenSend() {
  static ImmediateKitchenSendFn send = [](CZamowienie2& order) { return order.SendToKitchen(0, 0, 0, 0, 0); };
  return send;
}

int SetPriceFromExtras(OrderItemRecord* main, OrderItemRecord* lines, int count, int level, CZamowienie2& screen) {
  MESORA_TRACE(-311103);
  if (!main || level < 0 || level > 9) return -1;
  OrderItemRecord* inList = nullptr;
  for (int i = 0; lines && i < count && !inList; ++i)
    if (lines[i].NrZestawu == main->NrZestawu && lines[i].NrMag == main->NrMag && (lines[i].Status & kItemSetMain))
      inList = &lines[i];
  if (!inList) return -1;
  CTowaryGastro* catalogue = screen.catalogue;
  const ProductEntry* product = catalogue ? catalogue->FindProduct(main->Identyfikator, main->NrMag) : nullptr;
  double price = product ? product->listPrices[level] : main->CenaBrutto;
  const double extra =
      SetExtraComponentsValue(lines, count, main->NrZestawu, level, main->DarmoweSkladniki, catalogue);
  if (extra > 0) price += extra;
  main->CenaBrutto = price;
  inList->CenaBrutto = price;
  if (inList->Rabat != 0) {
    inList->CenaBezRabatu = price;
    RecalcOrderItem(inList, 1);
  } else {
    inList->CenaBezRabatu = price;
    RecalcOrderItem(inList, 0);
  }
  return 0;
}

// ---- Sets entering the order window's current list ----

double CZamowienie2::CurrentSetValue(short setNumber) {
  MESORA_TRACE(-311107);
  if (currentList < 0 || currentList >= kOrderLists) return 0;
  double value = 0;
  ForSetLines(lists[currentList], counts[currentList], setNumber, [&](OrderItemRecord& l) {
    if (IsComponentOnly(l) && !(l.Status & kItemCancelled)) value += l.WartoscBrutto;
  });
  return value;
}

void CZamowienie2::RepriceCurrentSet(const OrderItemRecord* main) {
  MESORA_TRACE(-311108);
  if (!main || currentList < 0 || currentList >= kOrderLists) return;
  OrderItemRecord copy = *main;
  SetPriceFromExtras(&copy, lists[currentList], counts[currentList], PriceLevelFromMask(main->NrCeny), *this);
}

int CZamowienie2::AddSetToOrder(const ProductSetRecord* set, int type, int quantity, int priceIndex,
                                int addOnItemNumber, int setNumber, int componentsOnly) {
  MESORA_TRACE(-311109);
  OrderItemRecord* current = CurrentLine();
  if (!set || !current || currentList < 0 || currentList >= kOrderLists) return 0;
  const bool auxiliary = type == 17;
  if (!auxiliary && type != 4 && type != 5 && type != 6 && type != 18 && type != 19) return 0;
  CurrentLineKeeper keeper(current);
  const OrderItemRecord mainCopy = keeper.Saved();
  ListSnapshot before(*this, currentList);
  if (catalogue) catalogue->SetChosenBarcode(nullptr, 0);
  const auto& settings = opcje.Data();
  const int checkStock = (settings.local.orderOptions & kWarnStock) ? 1 : 0;
  const uint16_t other = settings.local.otherOptions;
  auto sendAtOnce = [&] {
    if (!(other & kKitchenAtOnce)) return;
    if (Ident_dok == 0) ZapiszZawartoscSrodkaZamowienia(nullptr, nullptr, nullptr, nullptr);
    if (CheckAddOnsBeforeKitchen(0) && ImmediateKitchenSend()) ImmediateKitchenSend()(*this);
  };
  auto find = [&](const ComponentSlot& s, bool specialsFirst) -> ProductEntry* {
    if (!catalogue) return nullptr;
    if (specialsFirst)
      if (ProductEntry* p = catalogue->FindSpecial(s.productId, s.warehouse)) return p;
    return FindComponentInGroups(catalogue, s.productId, s.warehouse);
  };

  if (auxiliary) {
    const int level = settings.global.auxSetPriceLevel != 0 ? settings.global.auxSetPriceLevel - 1 : priceIndex;
    int result = 0;
    int inserted = 0;
    for (const ComponentSlot& s : set->slots) {
      if (s.productId == 0) continue;
      ProductEntry* p = find(s, false);
      if (!p) {
        if (catalogue && catalogue->FindSpecial(s.productId, s.warehouse)) {
          // Nothing of the set stays when its definition cannot be taken whole.
          before.Restore();
          ShowMessageBox("Uwaga"_mz,
                         "W zestawie pomocniczym nie może występować\nskladnik typu dodatek operacja zostaje "
                         "anulowana.\nZmień definicję składników tego zestawu."_mz,
                         0x3C008);
          return -1;
        }
        continue;
      }
      const int32_t q = AuxiliaryComponentQuantity(s.multiplier, quantity);
      if (q <= 0) continue;  // a component defined with a negative quantity is no sale
      if (PrepareLineFromProduct(p, quantity, level, checkStock) != 0) continue;
      current->Ilosc = q;
      if (mainCopy.Rabat != 0) current->Rabat = mainCopy.Rabat;
      RecalcOrderItem(current, mainCopy.Rabat != 0 ? 1 : 0);
      // The components are no add-ons: a position other than -3 only lets
      // an equal line take the quantity.
      result = InsertItem((other & kNoMerging) ? -3 : 0, current);
      if (result < 0) {
        before.Restore();
        SayNoMemory();
        return result;
      }
      ++inserted;
    }
    RebuildCurrentList();
    if (inserted == 0) {
      SayNoComponents();
    } else {
      sendAtOnce();
    }
    PassOrderToHost(-4, windowOperator.number, counts, currentList, 0);
    return result;
  }

  // Types 4, 5, 6, 18 and 19: a main line and its components under one set number.
  OrderItemRecord main = mainCopy;
  if (type == 5 || type == 6) {
    main.CenaBrutto = 0;
    main.CenaBezRabatu = 0;
    main.NrCeny = 0;
  }
  const int32_t discount = main.Rabat;
  const int highestItem = MaxItemNumber();
  const int itemNumber = highestItem + 1 < 1 ? 1 : highestItem + 1;
  const int highestSet = MaxSetNumber();
  const int number = setNumber > 0 ? setNumber : (highestSet + 1 < 1 ? 1 : highestSet + 1);
  // Every line of the set gets its number in the 16-bit fields: the set is
  // refused whole rather than wrap a number.
  int lastSlot = -1;
  for (int i = 0; i < kSlots; ++i)
    if (set->slots[i].productId != 0) lastSlot = i;
  if (itemNumber > kLastNumber || number > kLastNumber || itemNumber + 1 + lastSlot > kLastNumber) {
    SayNoNumbers();
    return -1;
  }
  main.NrTowaru = static_cast<int16_t>(itemNumber);
  main.NrZestawu = static_cast<int16_t>(number);
  main.Status |= kItemSetMain;
  RecalcOrderItem(&main, discount != 0 ? 1 : 0);
  int result = 0;
  int mainIndex = -1;
  if (!componentsOnly) {
    result = InsertItem(-1, &main);
    if (result < 0) {
      before.Restore();
      SayNoMemory();
      return result;
    }
    mainIndex = result;
  }
  int components = 0;
  for (int i = 0; i < kSlots; ++i) {
    const ComponentSlot& s = set->slots[i];
    if ((s.flags & (kSlotTaken | kSlotLeftOut)) == kSlotLeftOut || s.productId == 0) continue;
    ProductEntry* p = find(s, true);
    if (!p || PrepareLineFromProduct(p, quantity, priceIndex, checkStock) != 0) continue;
    OrderItemRecord& c = *current;
    if (c.Status & kItemAddOn)
      c.NrTowaru = static_cast<int16_t>(addOnItemNumber > 0 ? addOnItemNumber : itemNumber);
    else
      c.NrTowaru = static_cast<int16_t>(itemNumber + 1 + i);
    c.NrZestawu = static_cast<int16_t>(number);
    c.Status |= kItemSetComponent;
    c.OpcjeSkladnika = s.flags;
    if (type == 4) {
      c.CenaBrutto = 0;
      c.CenaBezRabatu = 0;
      c.NrCeny = 0;
      c.Status2 |= kItem2NoPriceLevel;
    }
    if (s.flags & kSlotDeselected) {
      c.Ilosc = 0;
      c.Status |= kItemCancelled;
    }
    if (discount != 0) c.Rabat = discount;
    RecalcOrderItem(&c, discount != 0 ? 1 : 0);
    result = InsertItem(-1, &c);
    if (result < 0) {
      // Half a set would charge the customer for what the kitchen never
      // hears of (or a set at 0 without its components): none of it stays.
      before.Restore();
      SayNoMemory();
      return result;
    }
    ++components;
  }
  if (mainIndex >= 0 && components == 0 && (type == 5 || type == 6 || type == 19)) {
    // A set priced by its components has nothing to charge without them.
    before.Restore();
    SayNoComponents();
    return 0;
  }
  if (type == 19) {
    if (mainIndex >= 0) {
      const OrderItemRecord inserted = lists[currentList][mainIndex];
      PriceSetByComponents(&inserted, discount, catalogue, currentList);
    } else if (componentsOnly) {
      for (int i = 0; i < counts[currentList]; ++i) {
        const OrderItemRecord l = lists[currentList][i];
        if ((l.Status & kItemSetMain) && l.NrTowaru == addOnItemNumber && l.NrZestawu == setNumber)
          PriceSetByComponents(&l, discount, catalogue, currentList);
      }
    }
  }
  PassOrderToHost(mainIndex >= 0 ? mainIndex : -4, windowOperator.number, counts, currentList, 0);
  RebuildCurrentList();
  if (mainIndex >= 0 || components > 0) sendAtOnce();
  return result;
}

}  // namespace mesora
