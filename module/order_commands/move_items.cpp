// Moving items between the two orders of a split: quantities, "half" and
// the sum check.
#include "module/order_commands/move_items.h"

#include <cmath>
#include <cstring>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/core/messages.h"
#include "hostapi/button_list.h"
#include "hostapi/dialogs.h"
#include "module/inc/host_edge.h"
#include "module/inc/order_records.h"
#include "module/inc/run_dialog.h"
#include "module/inc/trace.h"
#include "module/order_lists/ordered_items_list.h"
#include "module/order_window/zamowienie2.h"

namespace mesora {
namespace {

constexpr int kQuantityPadTemplate = 2289;

constexpr int kEnterKey = 13;
constexpr int kHeading = 17930;
constexpr int kCancelButton = 20482;
constexpr int kItemsRowSlot = 25;
constexpr int kItemsRowSlot2 = 26;
constexpr int kTapSlot = 100;
constexpr int kRedrawAfterMove = 22532;

void SayMoveFailed() { ShowMessageBox("Uwaga", "Błąd przeniesienia pozycji towarowej."_mz, 0x3C008); }

// The split dialog: its events to the window's HandleEvent2, the rows of
// its lists from the window's item rows; a tapped row is acted on in
// HandleEvent2 itself (the press goes on there after the list).
class SplitDialog : public WDialogBase {
 public:
  explicit SplitDialog(CZamowienie2& w) : w_(w) {}
  ~SplitDialog() override {
    for (ListaZamowionych*& list : w_.moveLists) {
      delete list;
      list = nullptr;
    }
  }
  int HandleEvent(short controlId, short eventCode) override {
    return GuardedDialogEvent(controlId, eventCode, [&] {
      if (eventCode == dialogs::kStart) BuildLists();
      return w_.HandleEvent2(controlId, eventCode);
    });
  }
  intptr_t HandleSlot(int slot, short a, short b) override {
    if (slot == kItemsRowSlot) return GuardedCallback<intptr_t>(0, [&] { return w_.HandleEvent25(a, b); });
    if (slot == kItemsRowSlot2) return GuardedCallback<intptr_t>(0, [&] { return w_.HandleEvent26(a, b); });
    if (slot == kTapSlot) return 0;
    return WDialogBase::HandleSlot(slot, a, b);
  }

 private:
  // The two lists over this dialog's cells; the second mirrors the first.
  void BuildLists() {
    for (ListaZamowionych*& list : w_.moveLists) {
      delete list;
      list = nullptr;
    }
    w_.moveLists[0] = new ListaZamowionych(this, kItemsRowSlot, kTapSlot, 3, kSplitListRows, kSplitFirstCell,
                                           kSplitFirstList);
    w_.moveLists[1] = new ListaZamowionych(this, kItemsRowSlot2, kTapSlot, 3, kSplitListRows, kSplitSecondCell,
                                           kSplitSecondList);
    const int formats[2][3] = {{static_cast<int>(0x80000004u), 6, 5}, {5, 6, static_cast<int>(0x80000004u)}};
    for (int which = 0; which < 2; ++which)
      for (int column = 0; column < 3; ++column) w_.moveLists[which]->SetColumnStyle(column, formats[which][column]);
  }

  CZamowienie2& w_;
};

// Both lists show their rows again; the second loses its current row.
int ShowBothLists(CZamowienie2& w) {
  w.itemsListChanged[0] = w.itemsListChanged[1] = 1;
  if (w.moveLists[0]) w.moveLists[0]->SetCurrent(-1);
  if (w.moveLists[1]) w.moveLists[1]->SetCurrent(0);
  HostRedrawControl(kRedrawAfterMove);
  HostSetControlFlag(0, dialogs::kRepaint, 1);
  return dialogs::kShowData;
}

// A press on cell `column` of the current row of list `which` (0 the order
// being split, 1 the second order): that much of its line moves to the
// other order.
int PressOnRow(CZamowienie2& w, int which, int column) {
  MESORA_TRACE(-637505);
  ListaZamowionych* list = w.moveLists[which];
  if (!list) return dialogs::kDefault;
  HostUpdateDialogData(nullptr, dialogs::kControlsToData);
  OrderItemRecord** from = which == 0 ? w.lists : w.savedLists;
  int* fromCounts = which == 0 ? w.counts : w.savedCounts;
  OrderItemRecord** to = which == 0 ? w.savedLists : w.lists;
  int* toCounts = which == 0 ? w.savedCounts : w.counts;
  const OrderItemRecord* line = w.RowToLine(from, fromCounts, list->CurrentIndex(), w.currentList);
  if (!line) return dialogs::kHandled;
  // Add-ons and set components go with their main line only.
  if (line->Status & (kItemAddOn | kItemSetComponent)) return dialogs::kHandled;
  char name[sizeof line->Nazwa + 1] = {};
  std::memcpy(name, line->Nazwa, sizeof line->Nazwa);
  const int32_t quantity = AskQuantityToMove(name, line->Ilosc, column);
  if (quantity == 0) {
    HostSetControlFlag(0, dialogs::kRepaint, 1);
    return dialogs::kShowData;
  }
  const int itemNumber = line->NrTowaru;
  const int set = (line->Status & kItemSetMain) ? line->NrZestawu : 0;
  const double before = ValueOfBothOrders(w);
  if (w.MoveItemQuantity(quantity, itemNumber, set, from, fromCounts, to, toCounts) < 0) SayMoveFailed();
  DropEmptyLines(w.lists[w.currentList], w.counts[w.currentList]);
  DropEmptyLines(w.savedLists[w.currentList], w.savedCounts[w.currentList]);
  // Moving back needs no check: the waiter undoes a move of his own.
  if (which == 0)
    CheckSumsAfterMove(w, before);
  else {
    w.RebuildCurrentList();
    w.RebuildCurrentList(w.savedLists, w.savedCounts);
  }
  return ShowBothLists(w);
}

}  // namespace

void DropEmptyLines(OrderItemRecord* list, int& count) {
  if (!list) return;
  int kept = 0;
  for (int i = 0; i < count; ++i) {
    const OrderItemRecord& l = list[i];
    if (l.Ilosc == 0 && l.IloscKuchnia == 0 && !(l.Status & kItemCourseSeparator)) continue;
    if (kept != i) list[kept] = l;
    ++kept;
  }
  count = kept;
}

int RunSplitDialog(CZamowienie2& w) {
  MESORA_TRACE(-637506);
  SplitDialog dialog(w);
  return RunDialogWithSlots(&dialog, kSplitTemplate, nullptr);
}

int CZamowienie2::HandleEvent2(short controlId, short eventCode) {
  MESORA_TRACE(-637507);
  const int id = static_cast<uint16_t>(controlId);
  // The list that has the focus: its list control or one of its cells.
  auto NoteFocus = [this](int focus) {
    for (int which = 0; which < 2; ++which) {
      const int control = which == 0 ? kSplitFirstList : kSplitSecondList;
      if (focus == control || (moveLists[which] && moveLists[which]->IsCell(focus))) moveFocus = control;
    }
  };
  if (eventCode == dialogs::kStart) {
    HostAttachStaticObject(26023, new OvCustomBackground(26023, 0xC0C0C0));
    HostAttachStaticObject(26024, new OvCustomBackground(26024, 0xC0C0C0));
    HostAttachStaticObject(26034, new OvCustomBackground(26034, 0xE0FFFF));
    if (HostScreenKeyboardVisible()) HostSetScreenKeyboardColor(0xE0FFFF);
    HostSetControlIcon(kSplitExit, 16647, -1, 0, nullptr);
    HostSetControlIcon(kCancelButton, 28017, -1, 0, nullptr);
    HostSetControlIcon(kSplitHalf, 28164, -1, 0, nullptr);
    HostSetControlColor(kHeading, 0xC888C0FF);
  }
  for (int which = 0; which < 2; ++which) {
    ListaZamowionych* list = moveLists[which];
    if (!list) continue;
    int handled = 0;
    const int answer = list->CreateCells(controlId, eventCode, &handled);
    if (!handled) continue;
    // A press on a row's cell goes on below; anything else the list did.
    if (eventCode == dialogs::kCommand && list->IsCell(id)) break;
    return answer;
  }
  switch (eventCode) {
    case dialogs::kStart:
      return 0;
    case dialogs::kTypedKey:
      NoteFocus(HostFocusedControl());
      return 0;
    case dialogs::kSelect:
      // A choice in a list acts as Enter on it.
      if (id == kSplitFirstList) return PressOnRow(*this, 0, 2);
      if (id == kSplitSecondList) return PressOnRow(*this, 1, 0);
      return 0;
    case dialogs::kCommand:
      break;
    default:
      return 0;
  }
  if (id >= kSplitFirstListButton && id < kSplitFirstListButton + kOrderLists) {
    currentList = id - kSplitFirstListButton;
    return ShowBothLists(*this);
  }
  // Enter is a press on the row's third cell: one unit of the first list's
  // line, the whole of the second's (its cells are mirrored).
  if (id == kEnterKey) {
    NoteFocus(HostFocusedControl());
    if (moveFocus == kSplitFirstList) return PressOnRow(*this, 0, 2);
    if (moveFocus == kSplitSecondList) return PressOnRow(*this, 1, 0);
    return 0;
  }
  if (moveLists[0] && moveLists[0]->IsCell(id)) {
    moveFocus = kSplitFirstList;
    return PressOnRow(*this, 0, (id - kSplitFirstCell) % 3);
  }
  if (moveLists[1] && moveLists[1]->IsCell(id)) {
    moveFocus = kSplitSecondList;
    return PressOnRow(*this, 1, 2 - (id - kSplitSecondCell) % 3);
  }
  if (id == kSplitHalf) {
    HostUpdateDialogData(nullptr, dialogs::kControlsToData);
    const double before = ValueOfBothOrders(*this);
    MoveHalfOfEveryLine(*this);
    for (int l = 0; l < 3; ++l) {
      DropEmptyLines(lists[l], counts[l]);
      DropEmptyLines(savedLists[l], savedCounts[l]);
    }
    CheckSumsAfterMove(*this, before);
    return ShowBothLists(*this);
  }
  if (id == kHeading) return dialogs::kHandled;
  return 0;
}

int AskQuantityToMove(const char* lineName, int32_t quantity, int cell) {
  MESORA_TRACE(-637501);
  if (cell == 0) return quantity;
  if (cell == 2) return quantity > 1000 ? 1000 : quantity;
  if (quantity <= 0) return 0;
  const int typed = HostNumberPad(lineName, quantity, kQuantityPadTemplate, quantity);
  return typed > 0 ? typed : 0;
}

double ValueOfBothOrders(CZamowienie2& w) {
  MESORA_TRACE(-637502);
  double sum = 0;
  for (int l = 0; l < 3; ++l) {
    for (int i = 0; i < w.counts[l]; ++i) sum += w.lists[l][i].WartoscBrutto;
    for (int i = 0; i < w.savedCounts[l]; ++i) sum += w.savedLists[l][i].WartoscBrutto;
  }
  return sum;
}

int MoveHalfOfEveryLine(CZamowienie2& w) {
  MESORA_TRACE(-637503);
  const int current = w.currentList;
  int moved = 0;
  for (int l = 0; l < 3; ++l) {
    w.currentList = l;
    // Lines go as they are moved: walk from the end so every line is seen once.
    for (int i = w.counts[l] - 1; i >= 0; --i) {
      if (i >= w.counts[l]) continue;
      const OrderItemRecord line = w.lists[l][i];
      if (line.Status & (kItemAddOn | kItemSetComponent)) continue;
      const int32_t half = HalfQuantity(line.Ilosc);
      if (half == 0) continue;
      const int set = (line.Status & kItemSetMain) ? line.NrZestawu : 0;
      if (w.MoveItemQuantity(half, line.NrTowaru, set, w.lists, w.counts, w.savedLists, w.savedCounts) < 0) {
        SayMoveFailed();
        break;
      }
      ++moved;
    }
  }
  w.currentList = current;
  return moved;
}

int CheckSumsAfterMove(CZamowienie2& w, double before) {
  MESORA_TRACE(-637504);
  w.RebuildCurrentList();
  w.RebuildCurrentList(w.savedLists, w.savedCounts);
  const double after = ValueOfBothOrders(w);
  if (std::fabs(after - before) < 0.00001) return 1;
  ShowMessageBoxF("Uwaga",
                  "Po przeniesieniu pozycji suma wartości zamówień (%.2f)\njest inna niż przed przeniesieniem "
                  "pozycji( %.2f)."_mz,
                  0x2001, after / 10000, before / 10000);
  return 0;
}

}  // namespace mesora
