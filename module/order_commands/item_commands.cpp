// The order window's item commands: the commands that arm the window for
// the line tapped next and what they do to it, the add-ons and the set
// components of a line, the name cell, the timers, takeaway and separator
// lines, and Backspace cancelling the last line.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/billing/rachunek.h"
#include "module/core/messages.h"
#include "module/core/register_catalogue.h"
#include "module/inc/text_field.h"
#include "module/inc/trace.h"
#include "module/printing/print_preview.h"
#include "module/order_lists/add_ons_chooser.h"
#include "module/order_lists/item_info.h"
#include "module/order_window/order_window.h"
#include "module/buttons/order_commands.h"
#include "module/order_lists/ordered_items_list.h"
#include "module/orders/sets.h"
#include "module/order_window/user_programs.h"
#include "module/order_window/zamowienie2.h"
#include "module/products/product_catalogue.h"

namespace mesora {
namespace {

// The commands that arm (order_window_modes.cpp keeps their marks).
constexpr int kArmWeightCode = 0x41A0;
constexpr int kArmScaleDefault = 0x41A1;
constexpr int kArmScale1 = 0x41AC;
constexpr int kArmScale2 = 0x41AD;
constexpr int kArmLineToKitchen = 0x415F;
constexpr int kArmFire = 0x414A;
constexpr int kArmFold = 0x418A;
constexpr int kArmLineTimer = 0x4160;
constexpr int kArmTakeaway = 0x4162;
constexpr int kArmLineDiscount = 0x4179;
constexpr int kArmProductInfo = 0x417F;
constexpr int kArmOrdering = 0x4184;
constexpr int kArmHandOver = 0x4185;
constexpr int kArmPrinters = 0x41B2;
constexpr int kArmSeparator = 0x000C;
constexpr int kArmUserProgram = 0x4163;  // armed by the window's command, as the settings say
// ItemCommand tests this table before its switch, so a command listed here is toggled and does not
// act at once.
constexpr int kArmable[] = {kArmWeightCode, kArmScaleDefault, kArmScale1,     kArmScale2,       kArmLineToKitchen,
                            kArmFire,       kArmFold,         kArmLineTimer,  kArmTakeaway,     kArmLineDiscount,
                            kArmProductInfo, kArmOrdering,    kArmHandOver,   kArmPrinters,     kArmSeparator};
// Armed commands applied to a tapped line; the user program is armed only
// by its own command (it runs at once unless the settings say otherwise).
constexpr int kAppliedToLine[] = {kArmWeightCode,   kArmScaleDefault, kArmScale1,      kArmScale2,
                                  kArmLineToKitchen, kArmFire,        kArmFold,        kArmLineTimer,
                                  kArmTakeaway,     kArmLineDiscount, kArmProductInfo, kArmOrdering,
                                  kArmHandOver,     kArmPrinters,     kArmSeparator,   kArmUserProgram};

// Commands acting at once.
constexpr int kCourseTimer = 0x4161;
constexpr int kAllTakeaway = 0x41AA;
constexpr int kHandOverAll = 0x4186;
constexpr int kScaleLast1 = 0x41AE;
constexpr int kScaleLast2 = 0x41AF;
constexpr int kSerialWeighing = 0x4151;

// "Zakazy" bits.
constexpr uint16_t kNoLowering = 0x0008;
constexpr uint16_t kNoCancelAfterKitchen = 0x0010;
constexpr uint16_t kNoDeductedAddOns = 0x0100;
constexpr uint16_t kNoCancelAfterPreBill = 0x2000;

// Set options: a set's name does not unfold its contents.
constexpr uint16_t kSetContentsHidden = 0x0001;

// Restaurant options: add-ons added / taken off leave the price alone.
constexpr uint16_t kAddedAddOnsFree = 0x0001;
constexpr uint16_t kDeductedAddOnsFree = 0x0002;

constexpr uint16_t kItemTakeaway = 0x2000;
// On a set's main line this makes a tap on the name go straight to the components; on other lines
// the tap clears it and opens the add-ons.
constexpr uint16_t kItemAddOnMissing = 0x0400;
// This bit or the next marks a line still waiting for its weight; SetWeighedQuantity clears both.
constexpr uint16_t kItemWeightMissing = 0x0020;
constexpr uint16_t kItemWeightUnconfirmed = 0x1000;
constexpr int kAnswerOk = 0x5001;
constexpr int kOrderChanged = -4;

constexpr uint32_t kArmedColour = 0xC8FF00FF;
constexpr uint32_t kDefaultColour = 0xFFFFFFFF;

void Refuse(const char* text) { ShowMessageBox("Uwaga", text, 0x3C008); }

bool Armable(int command) {
  for (int c : kArmable)
    if (c == command) return true;
  return false;
}

// Minutes since the line was entered (its time of entry today).
int MinutesSinceEntry(const OrderItemRecord& line) {
  char today[16] = {}, now[16] = {};
  HostTodayDate(today);
  HostCurrentTime(now);
  char date[9] = {}, time[9] = {};
  // Eight characters are copied into zeroed buffers of nine, so the text is terminated whatever
  // follows it in the record.
  std::memcpy(date, line.Data, 8);
  std::memcpy(time, line.Godz, 8);
  // A line without a date or time counts as entered just now.
  if (!date[0] || !time[0]) return 0;
  const int seconds = HostDateTimeDiff(date, today, time, now);
  // Part minutes are dropped, so 179 seconds give 2, and an entry time in the future gives 0.
  return seconds > 0 ? seconds / 60 : 0;
}

// The timer of a line: minutes since it was entered and the minutes asked
// (none asked: no timer). Kept within the line's 16-bit field.
uint16_t TimerOf(const OrderItemRecord& line, int minutes) {
  if (minutes <= 0) return 0;
  // The timer counts from the line's entry, not from now: 20 minutes asked for a line entered 12
  // minutes ago are stored as 32.
  const long total = static_cast<long>(MinutesSinceEntry(line)) + minutes;
  return static_cast<uint16_t>(total > 65535 ? 65535 : total);
}

// Minutes on the number pad (0-1440): false when cancelled.
bool AskMinutes(const char* prompt, int* minutes) {
  // The pad opens with the last value used, and a cancelled pad leaves that value untouched.
  const int n = HostNumberPad(prompt, 1440, 0, *minutes > 0 ? *minutes : 0);
  if (n < 0) return false;
  *minutes = n;
  return true;
}

}  // namespace

// Turns the highlighted row into a line index and returns -1 when there is no list or no valid
// line. OpenAddOns and OpenSetComponents take -1 as the last line, ShapeNewLine as the end of the
// list.
int CZamowienie2::SelectedLineIndex() const {
  ListaZamowionych* list = ItemsList(0);
  if (!list || currentList < 0 || currentList >= kOrderLists) return -1;
  const int index = RowToLineIndexOwn(list->CurrentIndex());
  return index >= 0 && index < counts[currentList] ? index : -1;
}

// Arming commands only toggle their mark here; the work is done later by ApplyArmedToLine for a
// tapped line, or by ShapeNewLine and ArmedForProduct for a product. Other commands act at once,
// and kNotMine hands back the unknown ones.
int CZamowienie2::ItemCommand(int command) {
  MESORA_TRACE(-668101);
  if (Armable(command)) {
    // The minutes are asked only when arming. Cancelling the pad leaves the timer unarmed, and a
    // second press disarms without a question.
    if (command == kArmLineTimer && !IsArmed(command)) {
      if (!AskMinutes("Opóźnienie przygotowania (w min.)"_mz, &timerMinutes)) return dialogs::kHandled;
    }
    // The three scale commands share chosenScale, which ReadScale turns into the host's number: -1
    // stays -1, 0 becomes 1 and 1 becomes 2.
    if (command == kArmScaleDefault) chosenScale = -1;
    if (command == kArmScale1) chosenScale = 0;
    if (command == kArmScale2) chosenScale = 1;
    ToggleArmed(command);
    return dialogs::kHandled;
  }
  switch (command) {
    case kCmdAddOns:
      return OpenAddOns(SelectedLineIndex());
    case kCmdSetComponents:
      return OpenSetComponents(SelectedLineIndex());
    case kCourseTimer:
      return CourseTimer();
    case kAllTakeaway:
      if (currentList < 0 || currentList >= kOrderLists) return dialogs::kHandled;
      // Sets the takeaway bit on every line, unlike the armed command, which flips it on the
      // tapped one.
      for (int i = 0; i < counts[currentList]; ++i)
        lists[currentList][i].Status = static_cast<uint16_t>(lists[currentList][i].Status | kItemTakeaway);
      RebuildCurrentList();
      itemsListChanged[0] = 1;
      return dialogs::kShowData;
    case kHandOverAll:
      // Covers lists 0 to 2, marking each line as handed out in its full quantity.
      for (int l = 0; l < 3; ++l)
        for (int i = 0; lists[l] && i < counts[l]; ++i) CRachunek::SetHandedOut(lists[l][i], lists[l][i].Ilosc);
      itemsListChanged[0] = 1;
      return dialogs::kShowData;
    case kScaleLast1:
    case kScaleLast2:
      return ScaleForLastLine(command == kScaleLast1 ? 0 : 1);
    case kSerialWeighing:
      SetSerialWeighing(!serialWeighing);
      return dialogs::kHandled;
    case kCmdNoteOfLastLine: {
      if (currentList < 0 || currentList > 2 || counts[currentList] <= 0) return dialogs::kHandled;
      OrderItemRecord& last = lists[currentList][counts[currentList] - 1];
      if (EditItemNote(last.Uwagi) == 0) HostFoldCase(last.Uwagi);
      itemsListChanged[0] = 1;
      return dialogs::kShowData;
    }
    default:
      return kNotMine;
  }
}

// The flag and the button's colour change together here, so callers should not write
// serialWeighing themselves.
void CZamowienie2::SetSerialWeighing(int on) {
  serialWeighing = on ? 1 : 0;
  ColourCommand(kSerialWeighing, on ? kArmedColour : kDefaultColour);
}

// Does one weighing by barcode while the mode is on and returns 1, or returns 0 when it is off.
int CZamowienie2::SerialWeighingTick() {
  MESORA_TRACE(-668111);
  if (!serialWeighing) return 0;
  const int read = ConfirmWeightByBarcode();
  // Any answer but 0 ends the mode; after 0 the next tick reads again.
  if (read != 0) SetSerialWeighing(0);
  RebuildCurrentList();
  itemsListChanged[0] = 1;
  return 1;
}

// Sets the time the course is to be ready and a timer on each line the kitchen prepares. The time
// is kept even when the current list has no lines.
int CZamowienie2::CourseTimer() {
  MESORA_TRACE(-668102);
  int minutes = timerMinutes;
  if (!AskMinutes("\x01" "c\x02Przygotuj całe danie za (w min.)\x01"_mz, &minutes)) return dialogs::kHandled;
  timerMinutes = minutes;
  char now[16] = {};
  HostCurrentTime(now);
  int h = 0, m = 0, s = 0;
  std::sscanf(now, "%d:%d:%d", &h, &m, &s);
  // The remainder carries the time past midnight: 23:50 plus 20 minutes is 87000 seconds, which
  // becomes 600, or 00:10:00.
  const long at = (static_cast<long>(h) * 3600 + m * 60 + s + static_cast<long>(minutes) * 60) % 86400;
  std::snprintf(courseReadyTime, sizeof courseReadyTime, "%02ld:%02ld:%02ld", at / 3600, at / 60 % 60, at % 60);
  if (currentList < 0 || currentList >= kOrderLists) return dialogs::kHandled;
  for (int i = 0; i < counts[currentList]; ++i) {
    OrderItemRecord& l = lists[currentList][i];
    // Set components and separators keep none; a line the kitchen does
    // not prepare is not timed.
    if (l.Status & (kItemSetComponent | kItemCourseSeparator)) continue;
    // Assigned printers are enough for a line to be timed, even without the kitchen bit.
    if (!(l.Status & kItemKitchen) && !l.Drukarki) continue;
    // Counting from each line's own entry makes the course ready together: with 20 minutes asked,
    // lines entered 10 and 3 minutes ago get 30 and 23.
    l.MinutaWpisu = TimerOf(l, minutes);
  }
  RebuildCurrentList();
  itemsListChanged[0] = 1;
  return dialogs::kShowData;
}

// Returns 1 with the quantity filled in, or 0 with it untouched when the reading fails, the weight
// is not positive or the waiter declines rounding.
int CZamowienie2::ReadScale(int scale, const OrderItemRecord& line, int32_t* quantity) {
  MESORA_TRACE(-668103);
  int32_t grams = 0;
  // The host numbers the scales from 1; -1 is the station's default.
  if (HostReadScaleWeight(scale < 0 ? -1 : scale + 1, &grams) != 0 || grams <= 0) return 0;
  int32_t q = grams;
  // The catalogue's flags come first; the line's own copy serves when the product is not found
  // there.
  const ProductEntry* p = catalogue ? catalogue->FindProduct(line.Identyfikator, line.NrMag) : nullptr;
  const uint16_t flags = p ? p->flags : static_cast<uint16_t>(line.FlagiTow);
  // A product taken whole only: the next whole number, when the waiter agrees.
  if (!(flags & kSoldByWeight) && q % 1000 != 0) {
    // 2300 becomes 3 pieces, or 3000, while an exact 2000 passes without a question.
    const int whole = q / 1000 + 1;
    if (ShowMessageBoxF("Uwaga", "Towar można pobrać tylko w całości\nZostanie wzięta ilość: %d."_mz, 0x2009, whole) !=
        kAnswerOk)
      return 0;
    q = whole * 1000;
  }
  *quantity = q;
  return 1;
}

// The weight read for a line: its quantity (and the kitchen's for a line
// waiting for its weight), the set totals again.
void CZamowienie2::SetWeighedQuantity(OrderItemRecord* line, int32_t quantity) {
  // Has to be read before the bits are cleared below. A line that was not waiting keeps its
  // kitchen quantity.
  const bool waiting = (line->Status & (kItemWeightMissing | kItemWeightUnconfirmed)) != 0;
  line->Ilosc = quantity;
  if (waiting) line->IloscKuchnia = quantity;
  line->Status = static_cast<uint16_t>(line->Status & ~(kItemWeightMissing | kItemWeightUnconfirmed));
  RecalcOrderItem(line, 1);
  if (line->Status & kItemSetMain) RepriceSet(line);
}

// Weighs the last line of the current list without arming anything; an empty list or a failed
// reading leaves the order as it was.
int CZamowienie2::ScaleForLastLine(int scale) {
  MESORA_TRACE(-668104);
  if (currentList < 0 || currentList > 2 || counts[currentList] <= 0) return dialogs::kHandled;
  const int index = counts[currentList] - 1;
  int32_t q = 0;
  if (!ReadScale(scale, lists[currentList][index], &q)) return dialogs::kHandled;
  SetWeighedQuantity(&lists[currentList][index], q);
  RebuildCurrentList();
  itemsListChanged[0] = 1;
  return dialogs::kShowData;
}

// Carries out the armed command on the tapped line, or returns kNotMine when none applies so that
// the tap keeps its ordinary meaning. Most cases leave the switch for the common ending, which
// disarms, rebuilds the list and logs the change; a case that returns by itself must see to its
// own mark.
int CZamowienie2::ApplyArmedToLine(int index) {
  MESORA_TRACE(-668105);
  if (armedMask == 0) return kNotMine;
  int armed = 0;
  // One command is served per tap; if several are armed, the earlier in the table wins.
  for (int c : kAppliedToLine)
    if (IsArmed(c)) {
      armed = c;
      break;
    }
  if (armed == 0 || index < 0 || index >= counts[currentList]) return kNotMine;
  OrderItemRecord* line = &lists[currentList][index];
  bool keepArmed = false;
  switch (armed) {
    case kArmWeightCode:
      if (WeightFromBarcode(line) == 0) {
        // Fetched again by index, so nothing rests on the list having stayed in place during the
        // call.
        line = &lists[currentList][index];
        line->IloscKuchnia = line->Ilosc;
        RecalcOrderItem(line, 1);
      }
      break;
    case kArmScaleDefault:
    case kArmScale1:
    case kArmScale2: {
      // Both bits must be set for the refusal; one alone does not stop the weighing.
      if ((line->ZnacznikiCennika & 0x30000) == 0x30000) {
        Refuse("Dla tego produktu zastosowano promocję z cenników specjalnych.\nNie można mu zmienić ilości "
               "(odczytać masę z wagi)."_mz);
        break;
      }
      int32_t q = 0;
      // After a failed reading the line is unchanged, but the command is still disarmed below.
      if (ReadScale(chosenScale, *line, &q)) SetWeighedQuantity(line, q);
      break;
    }
    case kArmLineToKitchen:
      SendLineToKitchen(index);
      break;
    case kArmLineDiscount:
      SetLineDiscount(index, &windowOperator);
      break;
    case kArmPrinters: {
      const uint16_t before = line->Drukarki;
      const int mask = ChooseKitchenPrinters(0, 1, before);
      // Cancelling returns before the common ending, so the command stays armed and no change is
      // logged.
      if (mask < 0) return dialogs::kHandled;
      line = &lists[currentList][index];
      line->Drukarki = static_cast<uint16_t>(mask);
      // Only a line that had no printer becomes a kitchen line again and marks the order for
      // printing. Going from one set of printers to another changes just the mask.
      if (before == 0 && mask != 0) {
        line->Status = static_cast<uint16_t>((line->Status | kItemKitchen | kItemPrintAgain) & ~kItemNoPreparation);
        status |= kOrderPrintAgain;
      } else if (mask == 0) {
        line->Status = static_cast<uint16_t>(line->Status | kItemNoPreparation);
      }
      break;
    }
    case kArmFire:
      // The kitchen's call to prepare the line now; the line is not changed.
      if (!FireLine(index)) ShowMessageBox("Uwaga", "Nic nie wydrukowano w kuchni"_mz, 0x2001);
      break;
    case kArmFold:
      // openSet holds one number, so unfolding a set folds the one open before. Tapping the open
      // set, or a line with set number 0, folds everything.
      openSet = openSet == line->NrZestawu ? 0 : line->NrZestawu;
      break;
    case kArmLineTimer:
      line->MinutaWpisu = TimerOf(*line, timerMinutes);
      break;
    case kArmTakeaway:
      line->Status = static_cast<uint16_t>(line->Status ^ kItemTakeaway);
      break;
    case kArmSeparator:
      // Tapping a separator removes it; tapping another line puts a new one just below.
      if (line->Status & kItemCourseSeparator) {
        DeleteLine(index);
      } else {
        InsertSeparatorAt(index + 1);
      }
      break;
    case kArmOrdering:
      // Moving a line takes more than one tap, so the command stays armed until MoveLineToPosition
      // answers 1.
      keepArmed = true;
      if (MoveLineToPosition(index) == 1) {
        ShowMessageBox("Uwaga", "Ustawianie kolejności wyłączono"_mz, 0x2001);
        keepArmed = false;
      }
      break;
    case kArmHandOver:
      AskHandedOutQuantity(index);
      break;
    case kArmProductInfo:
      // A tapped line tells what is known about it (a product chosen
      // instead tells about the product); the line stays as it is.
      ShowOrderItemInfo(line);
      ToggleArmed(armed);
      return dialogs::kHandled;
    case kArmUserProgram: {
      // "Po wybraniu pozycji nie wyłączaj trybu programu użytkownika".
      keepArmed = (opcje.Data().local.userProgramFlags & kUserProgramStaysArmed) != 0;
      // Disarmed before the program runs, because this case returns without reaching the common
      // ending.
      if (!keepArmed) ToggleArmed(armed);
      const int answer = RunHookUserProgram(*this, index, currentList);
      RebuildCurrentList();
      itemsListChanged[0] = 1;
      // A positive answer is itself a command; it is run at once and its result becomes the tap's
      // result.
      if (answer > 0) return HandleEvent(static_cast<short>(answer), dialogs::kCommand);
      return dialogs::kShowData;
    }
    default:
      break;
  }
  if (!keepArmed) ToggleArmed(armed);
  RebuildCurrentList();
  LogOrderChange(kOrderChanged);
  itemsListChanged[0] = 1;
  return dialogs::kShowData;
}

// Removes the line from the current list outright, without a cancellation mark or a kitchen print.
// An index outside the list is ignored.
void CZamowienie2::DeleteLine(int index) {
  if (currentList < 0 || currentList >= kOrderLists || index < 0 || index >= counts[currentList]) return;
  OrderItemRecord* l = lists[currentList];
  // With 5 lines and index 1 three records move down; for the last line none do. The areas
  // overlap, hence memmove.
  std::memmove(&l[index], &l[index + 1], sizeof(OrderItemRecord) * static_cast<size_t>(counts[currentList] - index - 1));
  --counts[currentList];
}

// Returns the separator's index, or -1 when it could not be added. A negative position means the
// top, and one past the end leaves it last.
int CZamowienie2::InsertSeparatorAt(int position) {
  MESORA_TRACE(-668106);
  if (currentList < 0 || currentList >= kOrderLists) return -1;
  OrderItemRecord separator{};
  separator.Status = kItemCourseSeparator;
  separator.NrDania = static_cast<int16_t>(currentList);
  separator.NrSali = static_cast<int16_t>(stoliki.currentHall);
  separator.NrStolika = static_cast<int16_t>(tableNumber);
  separator.NrZamowienia = orderNumber;
  const int count = counts[currentList];
  if (InsertItem(-2, &separator) < 0) return -1;
  // InsertItem appends: the separator goes up to its place.
  if (position < 0) position = 0;
  if (position < count) {
    // Read after InsertItem, which may have had to grow the list.
    OrderItemRecord* l = lists[currentList];
    const OrderItemRecord s = l[count];
    std::memmove(&l[position + 1], &l[position], sizeof(OrderItemRecord) * static_cast<size_t>(count - position));
    l[position] = s;
    return position;
  }
  return count;
}

// Outside add-on mode the name opens the line's note. In that mode it leads to the add-ons or, for
// sets, to unfolding and the component chooser.
int CZamowienie2::NameCellTapped(int index) {
  MESORA_TRACE(-668107);
  OrderItemRecord& line = lists[currentList][index];
  if (!addOnMode) {
    // The kitchen note of the line.
    if (EditItemNote(line.Uwagi) == 0) HostFoldCase(lists[currentList][index].Uwagi);
    itemsListChanged[0] = 1;
    return dialogs::kShowData;
  }
  // "Nie pokazuj zawartości zestawów": a set's name never unfolds it; only
  // a set unfolded already opens its components, every other line its
  // add-ons.
  if (opcje.Data().global.setOptions & kSetContentsHidden) {
    if ((line.Status & kItemSetMain) && openSet == line.NrZestawu && openSet != 0) return OpenSetComponents(index);
    lists[currentList][index].Status = static_cast<uint16_t>(line.Status & ~kItemAddOnMissing);
    return OpenAddOns(index);
  }
  if (line.Status & kItemSetComponent) return OpenSetComponents(index);
  if (line.Status & kItemSetMain) {
    // The first tap unfolds the set and the next one opens its components. A set still lacking a
    // choice skips the unfolding.
    if (!(line.Status & kItemAddOnMissing) && openSet != line.NrZestawu) {
      openSet = line.NrZestawu;
      RebuildCurrentList();
      itemsListChanged[0] = 1;
      return dialogs::kShowData;
    }
    return OpenSetComponents(index);
  }
  line.Status = static_cast<uint16_t>(line.Status & ~kItemAddOnMissing);
  return OpenAddOns(index);
}

// Offers the add-ons for a line and inserts the chosen ones right below it; a negative index means
// the last line. Refused once the kitchen has a quantity of the line.
int CZamowienie2::OpenAddOns(int index) {
  MESORA_TRACE(-668108);
  if (currentList == 3 || currentList < 0 || currentList >= kOrderLists) return dialogs::kHandled;
  if (counts[currentList] <= 0) {
    ShowMessageBox("Uwaga", "Najpierw proszę zamówić jakiś produkt."_mz, 0x2001);
    return dialogs::kHandled;
  }
  if (index < 0) index = counts[currentList] - 1;
  // A copy, because the insertions below move the lines and a reference could end up at another
  // one.
  const OrderItemRecord owner = lists[currentList][index];
  if (owner.IloscKuchnia != 0) {
    Refuse("Ten produkt został już wysłany do kuchni.\nNie można dodać dodatków"_mz);
    return dialogs::kHandled;
  }
  // An add-on cannot carry add-ons of its own.
  if ((owner.Status & kItemAddOn) || !catalogue) return dialogs::kHandled;
  const ProductSetRecord* own = IsSetType(owner.TypTow) ? nullptr : catalogue->FindSet(owner.Identyfikator, owner.NrMag);
  CDodatki chooser;
  chooser.LoadAddOns(catalogue->SpecialEntries(), catalogue->SpecialCount(), owner.Grupa, &opcje.Data(), own);
  if (chooser.RowCount() == 0) {
    ShowMessageBox("Uwaga", "Brak dodatków."_mz, 0x2001);
    return dialogs::kHandled;
  }
  if (chooser.Run() != kAnswerOk) return dialogs::kHandled;
  std::vector<ProductEntry*> marked;
  for (int r = 0; r < chooser.RowCount(); ++r)
    if (ProductEntry* e = chooser.RowEntry(r); e && e->mark > 0) marked.push_back(e);
  // Deductions are checked before the first insertion, so a refusal leaves no part of the choice
  // on the order.
  for (ProductEntry* e : marked)
    if (e->mark == 2 && (Prohibitions() & kNoDeductedAddOns)) {
      Refuse("Brak uprawnień do odejmowania dodatków."_mz);
      return dialogs::kHandled;
    }
  // The add-ons are priced at the level their product was sold at.
  int level = PriceLevelFromMask(owner.NrCeny);
  if (runMode != kWindowSelfService && (windowOperator.allowedPrices & 0x3FF) == 0) {
    Refuse("Operator nie ma ustawionych\ndopuszczalnych poziomów cenowych."_mz);
    return dialogs::kHandled;
  }
  const double factor = std::fabs(enteredQuantity) >= 0.00001 ? enteredQuantity : 1.0;
  const uint16_t options = opcje.Record().restaurantOptions;
  int at = index;
  for (ProductEntry* e : marked) {
    const bool deducted = e->mark == 2;
    // The entered quantity multiplies each add-on: 2 gives 2000 for an added one and -2000 for a
    // deducted one, and with nothing entered the factor is 1.
    const int32_t q = static_cast<int32_t>(std::round(factor * (deducted ? -1000.0 : 1000.0)));
    // A product the engine refuses is skipped and the others still go on.
    if (PrepareLineFromProduct(e, q, level, 0) != 0) continue;
    OrderItemRecord* line = static_cast<OrderItemRecord*>(CurrentRecordOf(1270));
    if (!line) break;
    line->Status = static_cast<uint16_t>(line->Status | kItemAddOn | (deducted ? kItemDeducted : 0));
    if ((deducted && (options & kDeductedAddOnsFree)) || (!deducted && (options & kAddedAddOnsFree))) {
      line->CenaBrutto = 0;
      line->CenaBezRabatu = 0;
      line->NrCeny = 0;
    }
    RecalcOrderItem(line, 1);
    const int r = InsertItem(static_cast<short>(at), line);
    if (r < 0) {
      Refuse("Błąd dodania pozycji towarowej."_mz);
      break;
    }
    // The add-ons follow their product in the order they were chosen.
    const int count = counts[currentList];
    if (r == count - 1 && at + 1 < count - 1) {
      OrderItemRecord* l = lists[currentList];
      const OrderItemRecord added = l[r];
      std::memmove(&l[at + 2], &l[at + 1], sizeof(OrderItemRecord) * static_cast<size_t>(count - 2 - at));
      l[at + 1] = added;
    }
    // The next add-on goes below this one, which keeps the order of choice.
    ++at;
  }
  // The marks sit in the catalogue's own entries and would show up as chosen the next time the
  // add-ons are opened.
  for (int r = 0; r < catalogue->SpecialCount(); ++r) catalogue->SpecialEntries()[r].mark = 0;
  enteredQuantity = 0;
  RebuildCurrentList();
  itemsListChanged[0] = 1;
  if (const int command = RunUserProgramHook(kProgramAfterQuantity); command > 0)
    return HandleEvent(static_cast<short>(command), dialogs::kCommand);
  return dialogs::kShowData;
}

// Lets the waiter change a set's components: those on the order are ticked, and after the choice
// the dropped ones are cancelled, the new ones added and the set priced again. A line that is not
// a set, or one already sent to the kitchen, just folds the open set.
int CZamowienie2::OpenSetComponents(int index) {
  MESORA_TRACE(-668109);
  if (currentList == 3 || currentList < 0 || currentList >= kOrderLists) return dialogs::kHandled;
  if (counts[currentList] <= 0) {
    ShowMessageBox("Uwaga", "Najpierw proszę zamówić jakiś produkt."_mz, 0x2001);
    return dialogs::kHandled;
  }
  if (index < 0) index = counts[currentList] - 1;
  // A component stands for its set's main line.
  if (lists[currentList][index].Status & kItemSetComponent)
    for (int i = 0; i < counts[currentList]; ++i)
      if ((lists[currentList][i].Status & kItemSetMain) &&
          lists[currentList][i].NrZestawu == lists[currentList][index].NrZestawu) {
        index = i;
        break;
      }
  const OrderItemRecord main = lists[currentList][index];
  if (main.IloscKuchnia != 0) {
    Refuse("Ten produkt został już wysłany do kuchni.\nNie można zmienić składników."_mz);
    openSet = 0;
    return dialogs::kShowData;
  }
  if (!(main.Status & kItemSetMain) || !catalogue) {
    openSet = 0;
    return dialogs::kShowData;
  }
  const ProductSetRecord* found = catalogue->FindSet(main.Identyfikator, main.NrMag);
  if (!found) {
    Refuse("Zestaw nie ma zdefiniowanych składników."_mz);
    return dialogs::kHandled;
  }
  // The components on the order now: ticked in the chooser.
  auto onOrder = [&](const ComponentSlot& s) -> int {
    for (int i = 0; i < counts[currentList]; ++i) {
      const OrderItemRecord& l = lists[currentList][i];
      // A main line can carry the component bit too, so both bits are compared to leave it out.
      // Cancelled components do not count as present.
      if ((l.Status & (kItemSetComponent | kItemSetMain)) == kItemSetComponent && l.NrZestawu == main.NrZestawu &&
          !(l.Status & kItemCancelled) && l.Identyfikator == s.productId && l.NrMag == s.warehouse)
        return i;
    }
    return -1;
  };
  // A copy, so that the ticks do not stay in the catalogue's definition.
  ProductSetRecord set = *found;
  for (ComponentSlot& s : set.slots) {
    s.flags = static_cast<uint16_t>(s.flags & ~kSlotTaken);
    if (s.productId != 0 && onOrder(s) >= 0) s.flags = static_cast<uint16_t>(s.flags | kSlotTaken);
  }
  const int maximum = main.MaxSkladnikow;
  // The chooser's rows in the station's set-component order.
  if (!ChooseSetComponents(maximum, main.NrZestawu, &set, opcjeOkna.Data().local.setComponentOrder))
    return dialogs::kHandled;
  // Components no longer ticked are cancelled; the new ones are added.
  ProductSetRecord added{};
  added.warehouse = set.warehouse;
  added.productId = set.productId;
  int n = 0;
  std::vector<int> keep;
  for (const ComponentSlot& s : set.slots) {
    if (s.productId == 0) continue;
    // After the chooser, a slot that still holds a product counts as chosen; its tick is not
    // tested.
    const int at = onOrder(s);
    if (at >= 0) {
      // These indexes hold until the cancelling pass below is over, since nothing is inserted or
      // removed before then.
      keep.push_back(at);
    } else if (n < 100) {
      added.slots[n] = s;
      added.slots[n].flags = static_cast<uint16_t>(s.flags | kSlotTaken);
      ++n;
    }
  }
  for (int i = 0; i < counts[currentList]; ++i) {
    OrderItemRecord& l = lists[currentList][i];
    if ((l.Status & (kItemSetComponent | kItemSetMain)) != kItemSetComponent || l.NrZestawu != main.NrZestawu ||
        (l.Status & kItemCancelled))
      continue;
    bool kept = false;
    for (int k : keep) kept = kept || k == i;
    // Dropped components are marked, not deleted, so the other indexes stay right.
    if (!kept) l.Status = static_cast<uint16_t>(l.Status | kItemCancelled);
  }
  if (n > 0) {
    OrderItemRecord* current = static_cast<OrderItemRecord*>(CurrentRecordOf(1270));
    if (current) {
      // AddSetToOrder is run with the set's main line in the shared line record, which then gets
      // its former content back.
      const OrderItemRecord saved = *current;
      *current = main;
      // Passing the existing set number makes the new components join this set.
      AddSetToOrder(&added, main.TypTow, main.Ilosc, PriceLevelFromMask(main.NrCeny), main.NrTowaru, main.NrZestawu,
                    1);
      *current = saved;
    }
  }
  // The main line is looked up again because main is only a copy and the list may have changed;
  // repricing has to reach the real line.
  for (int i = 0; i < counts[currentList]; ++i)
    if ((lists[currentList][i].Status & kItemSetMain) && lists[currentList][i].NrZestawu == main.NrZestawu) {
      RepriceSet(&lists[currentList][i]);
      break;
    }
  RebuildCurrentList();
  itemsListChanged[0] = 1;
  return dialogs::kShowData;
}

// Cancels the last line that still has a quantity, passing over separators and lines already at 0,
// so repeated presses can work their way up the list.
int CZamowienie2::CancelLastLine() {
  MESORA_TRACE(-668110);
  if (currentList < 0 || currentList > 2) return dialogs::kHandled;
  int index = -1;
  for (int i = counts[currentList] - 1; i >= 0 && index < 0; --i)
    if (lists[currentList][i].Ilosc != 0 && !(lists[currentList][i].Status & kItemCourseSeparator)) index = i;
  if (index < 0) return dialogs::kHandled;
  const uint16_t forbid = Prohibitions();
  const OrderItemRecord& line = lists[currentList][index];
  // The general ban comes first. The other two apply only after the pre-bill is printed or the
  // kitchen has the line.
  if (forbid & kNoLowering) {
    Refuse("Stornowanie ostatniej pozycji.\nKelner nie ma uprawnień do stornowania."_mz);
    return dialogs::kHandled;
  }
  if ((forbid & kNoCancelAfterPreBill) && PreBillPrinted()) {
    Refuse("Stornowanie ostatniej pozycji.\nBrak uprawnień do stornowania po wydruku rachunku wstępnego."_mz);
    return dialogs::kHandled;
  }
  if (line.IloscKuchnia != 0 && (forbid & kNoCancelAfterKitchen)) {
    Refuse("Stornowanie ostatniej pozycji.\nBrak uprawnień do stornowania po wydruku w kuchni."_mz);
    return dialogs::kHandled;
  }
  // The quantity cell's path to 0: the kitchen's cancellation (a failed
  // print asks), list 3, the guests' service line.
  return SetLineQuantity(index, 0);
}

// Applies what is armed to a line being ordered. The timer stays armed for the lines that follow,
// while takeaway and the separator serve once.
void CZamowienie2::ShapeNewLine(OrderItemRecord* line) {
  if (IsArmed(kArmLineTimer)) line->MinutaWpisu = TimerOf(*line, timerMinutes);
  if (IsArmed(kArmTakeaway)) {
    line->Status = static_cast<uint16_t>(line->Status | kItemTakeaway);
    ToggleArmed(kArmTakeaway);
  }
  if (IsArmed(kArmSeparator)) {
    const int index = SelectedLineIndex();
    // The separator takes the selected line's place and pushes it down; with no selection it goes
    // to the end.
    InsertSeparatorAt(index < 0 ? counts[currentList] : index);
    RebuildCurrentList();
    ToggleArmed(kArmSeparator);
  }
}

// Returns true when the tap on a product is used up and nothing is to be ordered. False lets the
// order go on, with given set to 1 when the scale supplied the quantity.
bool CZamowienie2::ArmedForProduct(ProductEntry* entry, int32_t* quantity, int* given) {
  if (IsArmed(kArmProductInfo)) {
    ShowProductInfo(entry, windowOperator.type == kOperatorTypeManager);
    ToggleArmed(kArmProductInfo);
    return true;
  }
  if (IsArmed(kArmScaleDefault) || IsArmed(kArmScale1) || IsArmed(kArmScale2)) {
    // ReadScale looks only at the product and warehouse to find the flags, so an otherwise empty
    // line will do.
    OrderItemRecord probe{};
    probe.Identyfikator = entry->productId;
    probe.NrMag = entry->warehouse;
    int32_t q = 0;
    // A failed reading orders nothing, and the scale stays armed for another try. After a negative
    // entered quantity a reading of 350 is passed on as -350.
    if (!ReadScale(chosenScale, probe, &q)) return true;
    *quantity = enteredQuantity < 0 ? -q : q;
    *given = 1;
  }
  return false;
}

}  // namespace mesora
