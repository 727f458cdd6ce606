// The cook's actions on the kitchen display: items and courses confirmed,
// weights, scanned weight codes, the waiters' messages and the clock.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/orders/rachunki.h"
#include "module/login/authorise.h"
#include "module/core/log.h"
#include "module/login/login.h"
#include "module/core/messages.h"
#include "module/core/registers.h"
#include "module/core/udp.h"
#include "module/inc/host_edge.h"
#include "module/inc/run_dialog.h"
#include "module/inc/text_field.h"
#include "module/core/register_catalogue.h"
#include "module/inc/trace.h"
#include "module/kitchen_display/kitchen_display.h"
#include "module/kitchen_display/kitchen_display_ids.h"
#include "module/kitchen/pager.h"
#include "module/printing/print_jobs.h"
#include "module/orders/ready_display.h"
#include "module/orders/zamowienie.h"

namespace mesora {

using namespace kitchen_options;
using namespace kitchen_ids;

namespace {

// Questions go ahead on exactly this answer; every other result of a question box counts as a no.
constexpr int kYes = 0x5009;
constexpr int kQuestion = 0x2009;
constexpr int kNotice = 0x3C008;

// Preparation minutes per 1000 thousandths from entry to done.
int16_t PreparationMinutes(const KitchenItemRecord& r) {
  // A zero quantity would divide by zero below, so the stored figure is kept.
  if (r.quantity == 0) return r.preparationMinutes;
  const std::string ed = KitchenText(r.entryDate), dd = KitchenText(r.doneDate), et = KitchenText(r.entryTime), dt = KitchenText(r.doneTime);
  const int64_t seconds = HostDateTimeDiff(ed.c_str(), dd.c_str(), et.c_str(), dt.c_str());
  // Whole minutes first, then scaled by the quantity: 600 s for a quantity of 2000 is 10 * 1000 /
  // 2000 = 5 minutes per 1000. Seconds short of a full minute are dropped, so 59 s gives 0. A
  // small quantity can push the result past 16 bits: 100 minutes for a quantity of 1 is 100000,
  // which the clamp stores as 32767.
  const int64_t minutes = seconds / 60 * 1000 / r.quantity;
  return static_cast<int16_t>(std::clamp<int64_t>(minutes, INT16_MIN, INT16_MAX));
}

// The done time and date must be in the record before PreparationMinutes runs, because it measures
// from the entry moment to these two fields.
void StampDone(KitchenItemRecord& r) {
  HostCurrentTime(r.doneTime);
  HostTodayDate(r.doneDate);
  if (r.quantity != 0) r.preparationMinutes = PreparationMinutes(r);
}

// Key test shared by the register scans. An argument of -1, or a null or empty date or time,
// matches everything; the rest must be equal, with dates and times compared as text up to their
// first NUL.
bool Matches(const KitchenItemRecord& r, int identDok, int itemNumber, int course, const char* date,
             const char* time) {
  if (identDok != -1 && r.identDok != identDok) return false;
  if (itemNumber != -1 && r.itemNumber != itemNumber) return false;
  if (course != -1 && r.course != course) return false;
  if (date && date[0] && KitchenText(r.entryDate) != date) return false;
  if (time && time[0] && KitchenText(r.entryTime) != time) return false;
  return true;
}

// The dish-ready message to the waiter: 0 when it went into the bill.
int TellWaiter(int identDok, const KitchenItemRecord& r) {
  // Bills that cannot be opened give 1, which the caller treats like a refusal by the bill. The
  // message is collected in a buffer and shown after the bills are closed, so they are not held
  // open while the box waits for the cook.
  CRachunki bills;
  if (bills.OtworzPlikRachunkow(1858) != 0) return 1;
  char message[512] = {};
  const int result = bills.MarkDishReady(identDok, &r, message);
  bills.ZamknijPlikRachunkow();
  if (message[0]) ShowMessageBox("Uwaga"_mz, message, kNotice);
  return result;
}

}  // namespace

// Opens and closes the register itself. The first matching record is read afresh, given the cook's
// fields from the caller's copy and written back, and the scan ends there. Returns 1 when opening,
// reading or writing fails; a key that matches no record gives 0.
int CKuchnia2::WriteRecordByKey(int identDok, int itemNumber, int course, const KitchenItemRecord* record) {
  MESORA_TRACE(-41801);
  if (Open(GASTRO_KUCHNIA) != 0) return 1;
  int result = 0;
  const int scan = ScanRegister([&](int n, KitchenItemRecord r) {
    if (!Matches(r, identDok, itemNumber, course, nullptr, nullptr)) return true;
    // The cook's fields only: the display's copy may hold a quantity with
    // later reductions merged in, which stay records of their own.
    r.cookWeight = record->cookWeight;
    r.state = record->state;
    std::memcpy(r.doneDate, record->doneDate, sizeof r.doneDate);
    std::memcpy(r.doneTime, record->doneTime, sizeof r.doneTime);
    r.preparationMinutes = record->preparationMinutes;
    // WriteRecord takes just the index, so the changed copy has to be put back into the read
    // buffer first.
    std::memcpy(Current(), &r, sizeof r);
    result = WriteRecord(n) == 0 ? 0 : 1;
    return false;
  });
  Close();
  return scan != 0 ? 1 : result;
}

// Works on the register the caller has already opened and leaves it open. Returns 1 when all
// matching records are ready, 0 when one is not or none matched, and -1 when a read failed.
int CKuchnia2::AllItemsReady(int identDok, int course) {
  MESORA_TRACE(-41802);
  int matched = 0;
  bool all = true;
  const int scan = ScanRegister([&](int, const KitchenItemRecord& r) {
    if (!Matches(r, identDok, -1, course, nullptr, nullptr)) return true;
    ++matched;
    // An item counts as ready with flag 0x4000, in state 2, or with a negative quantity. Returning
    // the result ends the scan at the first item that is not ready, so the last value of `all`
    // speaks for every record seen.
    all = (r.itemFlags & 0x4000) || r.state == 2 || r.quantity < 0;
    return all;
  });
  if (scan != 0) return -1;
  return matched > 0 && all ? 1 : 0;
}

// Moves each matching record to a new state, in one pass over the register that starts over
// whenever a record is archived. Reaching state 2 stamps the done moment and, by the options,
// tells the waiter, calls the pager and archives the record. Returns 0, or 1 when the register
// could not be opened, read, written or archived.
int CKuchnia2::ChangeItemState(int identDok, int itemNumber, int course, int newState, const char* entryDate,
                               const char* entryTime) {
  MESORA_TRACE(-41803);
  if (Open(GASTRO_KUCHNIA) != 0) return 1;
  const uint16_t conf = options_.Block().confirmations, msg = options_.Block().messages;
  int result = 0, archived = 0, ofOrder = 0;
  KitchenItemRecord last{};
  for (int n = 0;; ++n) {
    const int read = ReadRecord(n);
    if (read == 1) break;
    if (read != 0) {
      result = 1;
      break;
    }
    KitchenItemRecord r;
    std::memcpy(&r, Current(), sizeof r);
    // Counted before the key test, so it covers all the order's records still in the register,
    // whatever their course or item.
    if (r.identDok == identDok) ++ofOrder;
    if (!Matches(r, identDok, itemNumber, course, entryDate, entryTime)) continue;
    last = r;
    const uint16_t old = r.state;
    // A newState of 0 means "the next one": 0 to 1, 1 to 2, 2 back to 0. With kNoPreparationState
    // a resulting 1 becomes 2, so the item just switches between 0 and 2. For that reason state 0
    // cannot be asked for directly.
    int state = newState ? newState : (old + 1) % 3;
    if ((conf & kNoPreparationState) && state == 1) state = 2;
    r.state = static_cast<uint16_t>(state);
    if (state == 2) {
      StampDone(r);
      // Records with a zero or negative quantity change state without any message or page to the
      // waiter.
      if (r.quantity > 0) {
        // When the message does not get into the bill, the record goes back to the state it had.
        if ((msg & kItemTellsWaiter) && TellWaiter(r.identDok, r) != 0) r.state = old;
        if (msg & kItemPager) CallPager(1, r.orderNumber, r.operatorNumber, r.hall, r.table, 0);
      }
      if (conf & kItemConfirmArchives) {
        // Written before archiving, so that the register already holds the done stamp when
        // ArchiveRecords looks the record up by its key.
        std::memcpy(Current(), &r, sizeof r);
        if (WriteRecord(n) != 0 ||
            ArchiveRecords(r.identDok, r.itemNumber, r.course, KitchenText(r.entryDate).c_str(), KitchenText(r.entryTime).c_str()) !=
                0) {
          result = 1;
          break;
        }
        if (r.quantity > 0) ++archived;
        // The register moved under the scan: start again.
        n = -1;
        // The count starts over with the scan, so the last full pass leaves the number of the
        // order's records that remain after the final archiving.
        ofOrder = 0;
        continue;
      }
    } else {
      // An item that is not done carries no done moment; an empty first character makes both
      // fields read as empty.
      r.doneTime[0] = 0;
      r.doneDate[0] = 0;
    }
    std::memcpy(Current(), &r, sizeof r);
    if (WriteRecord(n) != 0) {
      result = 1;
      break;
    }
  }
  Close();
  // Archiving the last record of an order finishes the dish as well, so the dish's message and
  // page go out here. Each is left out when the item option has already sent one per item, which
  // keeps the waiter from being told twice.
  if (result == 0 && ofOrder == 0 && archived > 0 && (conf & kItemConfirmArchives)) {
    if ((msg & kDishTellsWaiter) && !(msg & kItemTellsWaiter)) TellWaiter(identDok, last);
    if ((msg & kDishPager) && !(msg & kItemPager))
      CallPager(1, last.orderNumber, last.operatorNumber, last.hall, last.table, 0);
  }
  return result;
}

// Checks readiness, asks the cook, marks the dish in the bill, archives the course and then calls
// the pager. Returns 0 when done or when there is no order to confirm, and 1 when refused or
// failed, in which case the caller keeps the tile.
int CKuchnia2::ConfirmWholeDish(int identDok, int course, const KitchenItemRecord* first) {
  MESORA_TRACE(-41804);
  if (!identDok || !first) return 0;
  if (Open(GASTRO_KUCHNIA) != 0) return 1;
  const uint16_t conf = options_.Block().confirmations, msg = options_.Block().messages;
  if (conf & kDishNeedsAllItems) {
    const int ready = AllItemsReady(identDok, course);
    if (ready != 1) {
      // Closed before a message box opens, so the register is not held while the box waits; the
      // question below closes and reopens it for the same reason.
      Close();
      if (ready == -1)
        ShowMessageBox("BŁĄD"_mz,
                       "Nie można w tej chwili przeglądać zamówień wysłanych do kuchni. Spróbuj ponownie za chwilę."_mz,
                       kNotice);
      else
        ShowMessageBox("Uwaga"_mz, "Nie wszystkie produkty zostały\nwytworzone i zaakceptowane."_mz, kNotice);
      return 1;
    }
  }
  if (conf & kAskDish) {
    Close();
    if (ShowMessageBox("Uwaga"_mz, "Czy całe danie zostało przygotowane?"_mz, kQuestion) != kYes) return 1;
    if (Open(GASTRO_KUCHNIA) != 0) return 1;
  }
  // The bill comes first and the archive follows only if the bill took the mark: a failure there
  // leaves the course in the register, where it can be confirmed again.
  bool ok = true;
  char message[512] = {};
  if ((msg & kDishTellsWaiter) && first->quantity >= 1) {
    CRachunki bills;
    ok = bills.OtworzPlikRachunkow(1858) == 0;
    if (ok) {
      ok = bills.MarkDishReady(identDok, first, message) == 0;
      bills.ZamknijPlikRachunkow();
    }
  }
  // Item -1 and no entry moment take all items of the course in one call.
  if (ok) ok = ArchiveRecords(identDok, -1, course, nullptr, nullptr) == 0;
  Close();
  if (!ok) {
    HostSetControlText(kArchiveItemList, "\x01" "c\x01" "Błąd usunięcia rekordu kuchni."_mz);
    if (message[0]) ShowMessageBox("Uwaga"_mz, message, kNotice);
    return 1;
  }
  if (message[0]) ShowMessageBox("Uwaga"_mz, message, kNotice);
  // Paged last, so a course that failed to archive does not call the waiter.
  if ((msg & kDishPager) && first->quantity > 0)
    CallPager(1, first->orderNumber, first->operatorNumber, first->hall, first->table, 1);
  return 0;
}

// Applies to items in state 1 with flag 0x1000; others pass with 0. A result of 1 stops the
// confirmation before the item's state is touched. The record passed in is updated, so the caller
// goes on with the accepted weight.
int CKuchnia2::WeighItem(KitchenItemRecord& r) {
  const uint16_t conf = options_.Block().confirmations;
  if (r.state != 1 || !(r.itemFlags & 0x1000)) return 0;
  const std::string name = KitchenText(r.name);
  if (conf & kReadScale) {
    if (ShowMessageBoxF("Uwaga"_mz, "%s\nCzy odczytać masę z wagi?"_mz, kQuestion, name.c_str()) == kYes) {
      int32_t weight = 0;
      // A failed reading and a weight of zero or less both stop the confirmation. Answering no to
      // the question skips the scale and goes on to the number pad, if that option is set.
      if (HostReadScaleWeight(0, &weight) != 0 || weight <= 0) return 1;
      // The kitchen record keeps the weight only when the order took it.
      KitchenItemRecord weighed = r;
      weighed.cookWeight = weight;
      if (ZatwierdzWageWRachunkuOtwartym(&weighed, weight) != 0) return 1;
      r = weighed;
      WriteRecordByKey(r.identDok, r.itemNumber, r.course, &r);
    }
  }
  if (conf & kAskWeight) {
    const int32_t weight = r.cookWeight, quantity = r.quantity;
    // The pad starts from the weight already known, which includes one just read from the scale,
    // else from the ordered quantity, else from 0. With no weight and a quantity of 250 it offers
    // 250; with a quantity of -1000 it offers 0.
    const int offered = weight ? weight : (quantity > 0 ? quantity : 0);
    const int value = HostNumberPad(r.name, 1000000, 2289, offered);
    // A cancelled pad takes nothing and the item stays as it was.
    if (value < 0 || value > 1000000) return 1;
    // The order's line is changed first, and the kitchen record follows only if that worked. An
    // item without an order gives -1 here and is refused too.
    if (ZatwierdzWageWRachunkuOtwartym(&r, value) != 0) return 1;
    r.cookWeight = value;
    WriteRecordByKey(r.identDok, r.itemNumber, r.course, &r);
  }
  return 0;
}

// Confirms the row selected in the tile's list. It relies on data_ having been filled from the
// controls just before, which ConfirmFromTile does. Returns 1 when nothing was confirmed; a state
// change that fails still redraws the tile and gives 0.
int CKuchnia2::ConfirmItem(int tile) {
  const Tile& t = tiles_[tile];
  const bool infoRow = !(options_.OrderView() & kInfoOnBar);
  const int row = data_[tile];
  // Unless the order's information is on the bar, it takes row 0 of the list and moves the items
  // down by one: row 3 is then item 2 of the tile. The bounds below also reject an empty tile and
  // the information row itself.
  const int index = row - (infoRow ? 1 : 0);
  if (!t.identDok || (infoRow && row == 0) || index < 0 || index >= t.count || t.first + index >= recordCount_)
    return 1;
  // A copy, because the reload below can replace both the records and the tile's contents.
  KitchenItemRecord r = records_[t.first + index];
  if (r.itemFlags & 0x4000) return 1;
  const uint16_t conf = options_.Block().confirmations;
  // An item already done may be stepped back to 0 only when the options allow undoing.
  if (r.state == 2 && !(conf & kMayUndo)) return 1;
  if (conf & kAskItem) {
    const char* q = r.state == 2 ? "%s\nCzy cofnać oznaczenie, że gotowe?"_mz : "%s\nCzy pozycja została przygotowana?"_mz;
    if (ShowMessageBoxF("Uwaga"_mz, q, kQuestion, KitchenText(r.name).c_str()) != kYes) return 1;
  }
  if (WeighItem(r) != 0) return 1;
  // Set for the whole of the write and reload; no return may be added before it is cleared below.
  confirming_ = 1;
  // A button-less notice while the state is written and the display reloaded.
  HostShowWaitWindow("Zatwierdzanie", "Proszę czekać"_mz);
  // State 0 asks for the next state. The entry date and time are part of the key, so another
  // record of the same item entered at a different moment is left alone.
  if (ChangeItemState(r.identDok, r.itemNumber, r.course, 0, KitchenText(r.entryDate).c_str(), KitchenText(r.entryTime).c_str()) ==
      0) {
    Reload();
    reloaded_ = 1;
  }
  HostCloseWaitWindow(0);
  confirming_ = 0;
  // The reload may have put other records in the tile, so the row is looked up again with its
  // bounds checked. The datagram goes by the reloaded state, so an item whose change was taken
  // back is not announced as ready.
  const Tile& now = tiles_[tile];
  if (now.identDok && index < now.count && now.first + index < recordCount_) {
    const KitchenItemRecord& after = records_[now.first + index];
    if (after.state == 2 && after.quantity > 0 && (options_.Block().messages & kItemDatagram))
      ReadyNumberDatagram(after.orderNumber);
  }
  UpdateTileBar(tile, nullptr, 0, 1);
  RedrawTile(tile);
  return 0;
}

// Confirms everything in the tile at once. An empty tile skips the confirmation and is simply
// refreshed. When ConfirmWholeDish refuses, the tile stays untouched and 1 is returned.
int CKuchnia2::ConfirmCourse(int tile) {
  Tile& t = tiles_[tile];
  if (t.identDok) {
    const KitchenItemRecord* first = TileFirst(tile);
    if (!first) return 1;
    // Copied, so the confirmation does not depend on the record array while message boxes are
    // open.
    const KitchenItemRecord f = *first;
    // The pick-up display is told first, three times over (a datagram may be lost).
    if ((options_.Block().messages & kDishDatagram) && f.quantity > 0)
      for (int i = 0; i < 3; ++i) ReadyNumberDatagram(t.orderNumber);
    confirming_ = 2;
    const int refused = ConfirmWholeDish(t.identDok, t.course, &f);
    confirming_ = 0;
    if (refused) return 1;
  }
  tiles_[tile] = Tile{};
  Reload();
  reloaded_ = 1;
  UpdateTileBar(tile, nullptr, 0, 1);
  ShowPage(0);
  return 0;
}

// Control identifiers are a base plus the tile number, which tells the bar from the list. The bar
// confirms the course and the list confirms one item; -1 means the event was not dealt with here.
int CKuchnia2::ConfirmFromTile(short controlId, short eventCode) {
  MESORA_TRACE(-41805);
  const int tile = TileOfControl(controlId);
  if (tile < 0 || controlId == kTileHeader + tile) return -1;
  // A key typed on a tile that holds an order is passed on. On an empty tile it goes further: on
  // the bar it refreshes the tile, on the list it is swallowed.
  if (eventCode == dialogs::kTypedKey) {
    if (tiles_[tile].identDok) return -1;
  }
  if (controlId == kTileBar + tile) return ConfirmCourse(tile);
  if (controlId == kTileList + tile) {
    if (eventCode == dialogs::kTypedKey) return 1;
    // Brings the list's selected row into data_, from which ConfirmItem reads it; without this the
    // previous selection would be confirmed.
    HostUpdateDialogData(data_, dialogs::kControlsToData);
    return ConfirmItem(tile);
  }
  return -1;
}

// Collects digits until Enter, then adds the decoded weight to the first item with that symbol in
// the chosen tile. Every key is reported as handled, including those that are ignored.
int CKuchnia2::ScannedKey(int key) {
  MESORA_TRACE(-41806);
  if (key >= '0' && key <= '9') {
    // At most 19 digits are held. A 20th empties the line and is itself dropped, so an overlong
    // run of digits does not overrun the buffer.
    if (codeLength_ >= 19) {
      codeLength_ = 0;
      code_[0] = 0;
    } else {
      code_[codeLength_++] = static_cast<char>(key);
      code_[codeLength_] = 0;
    }
    HostSetControlText(kCodeLine, (std::string("\x01" "c\x01") + code_).c_str());
    HostRedrawControl(kCodeLine);
    return dialogs::kHandled;
  }
  if (key != '\r' || codeLength_ == 0) return dialogs::kHandled;
  // The code is copied and the line cleared before any message box can appear, so the next scan
  // starts from an empty line however this one ends.
  const std::string code = code_;
  codeLength_ = 0;
  code_[0] = 0;
  HostSetControlText(kCodeLine, "");
  HostRedrawControl(kCodeLine);
  // View 3 takes tile 0; the other views take the tile of the last selected control.
  const int tile = viewMode_ == 3 ? 0 : TileOfControl(lastSelected_);
  if (tile < 0 || !tiles_[tile].identDok) {
    ShowMessageBox("Uwaga"_mz, "Proszę najpierw wybrać zamówienie!"_mz, kNotice);
    return dialogs::kHandled;
  }
  char product[256] = {};
  int32_t weight = 0, second = 0;
  if ((HostDecodeWeightBarcode(code.c_str(), product, &weight, &second, 0, 0, 0) & 0xFFFF) == 0) {
    ShowMessageBoxF("Uwaga"_mz, "Kod %s nie jest kodem wagowym."_mz, kNotice, code.c_str());
    return dialogs::kHandled;
  }
  const Tile& t = tiles_[tile];
  for (int i = 0; i < t.count; ++i) {
    KitchenItemRecord r = records_[t.first + i];
    if (KitchenText(r.symbol) != product) continue;
    // Scanned weights add up: 300 already there and a code for 250 give 550. The sum is made in 64
    // bits so that the range test below sees the true value and not an overflowed one.
    const int64_t total = int64_t{r.cookWeight} + weight;
    if (total > INT32_MAX || total < 0) break;
    if (ZatwierdzWageWRachunkuOtwartym(&r, static_cast<int>(total)) != 0) {
      ShowMessageBoxF("Uwaga"_mz, "Błąd zatwierdzania wagi produktu dla kodu %s\nNa zamówieniu #%04d"_mz, kNotice,
                      product, t.orderNumber);
      return dialogs::kHandled;
    }
    r.cookWeight = static_cast<int32_t>(total);
    WriteRecordByKey(r.identDok, r.itemNumber, r.course, &r);
    // The shown copy is updated directly, which saves a reload. The kept read is dropped because
    // it still holds the old weight.
    records_[t.first + i].cookWeight = r.cookWeight;
    keptRecords_.Drop();
    RedrawTile(tile);
    return dialogs::kHandled;
  }
  ShowMessageBoxF("Uwaga"_mz, "Nie znaleziono produktu o symbolu: %s\nNa zamówieniu #%04d"_mz, kNotice, product,
                  t.orderNumber);
  return dialogs::kHandled;
}

// Sets the message's entry moment to now plus the given seconds. ShowMessages holds back messages
// whose moment lies ahead, so this works as the next due time. Just the copy in memory changes;
// the register is not written.
void CKuchnia2::PostponeMessage(KitchenItemRecord* message, int seconds) {
  MESORA_TRACE(-41807);
  char today[9], now[9];
  HostTodayDate(today);
  HostCurrentTime(now);
  int h = 0, m = 0, s = 0;
  std::sscanf(now, "%d:%d:%d", &h, &m, &s);
  // Seconds since midnight, with whole days split off: 23:58:00 plus 300 s is 86580, which is one
  // day and 180 s, so 00:03:00 on the next date.
  int64_t total = int64_t{h} * 3600 + m * 60 + s + seconds;
  const int days = static_cast<int>(total / 86400);
  total %= 86400;
  char date[9] = {};
  HostAddDays(date, today, days);
  char time[16];
  std::snprintf(time, sizeof time, "%02d:%02d:%02d", static_cast<int>(total / 3600), static_cast<int>(total / 60 % 60),
                static_cast<int>(total % 60));
  std::memcpy(message->entryDate, date, 9);
  PutText(message->entryTime, time);
}

namespace {

// Shows one message. The text is set before the dialog runs and goes into its control on the start
// event; everything else is left to the default handling, and the closing answer reaches
// ShowMessages through RunDialogWithSlots.
class MessageDialog : public WDialogBase {
 public:
  char text[41] = {};
  int HandleEvent(short controlId, short eventCode) override {
    return GuardedDialogEvent(controlId, eventCode, [&]() -> int {
      if (eventCode == dialogs::kStart) HostSetControlText(16642, text);
      (void)controlId;
      return dialogs::kDefault;
    });
  }
};

}  // namespace

// Shows the waiters' messages one after another. `all` includes postponed ones and `alarm` sounds
// before each. Depending on the answer, a message is finished, put off while the round goes on, or
// put off with the round ended.
void CKuchnia2::ShowMessages(int alarm, int all) {
  MESORA_TRACE(-41808);
  char today[9], now[9];
  HostTodayDate(today);
  HostCurrentTime(now);
  for (int i = 0; i < messageCount_; ++i) {
    KitchenItemRecord& m = messages_[i];
    // A finished message is zeroed in place, so its slot stays in the list and is skipped here.
    if (!m.notes[0]) continue;
    if (!all) {
      const std::string d = KitchenText(m.entryDate), t = KitchenText(m.entryTime);
      // Negative means the message's moment is still to come, as PostponeMessage leaves it.
      if (HostDateTimeDiff(d.c_str(), today, t.c_str(), now) < 0) continue;
    }
    if (alarm) SoundAlarm();
    MessageDialog dialog;
    std::memcpy(dialog.text, m.notes, sizeof m.notes);
    uint8_t none = 0;
    const int answer = RunDialogWithSlots(&dialog, kMessageTemplate, &none);
    if (answer == 20481) {
      // Matched by content: the list's copy carries its own times.
      if (Open(GASTRO_KUCHNIA) != 0) return;
      int done = 0;
      for (int n = 0;; ++n) {
        if (ReadRecord(n) != 0) break;
        KitchenItemRecord r;
        std::memcpy(&r, Current(), sizeof r);
        if (r.messageMark == 1 && r.identDok == m.identDok && std::memcmp(r.notes, m.notes, sizeof r.notes) == 0) {
          // A message tied to an order is archived by the order's identifier. One without an order
          // has no such key, so the record just read is passed and found by its content.
          done = m.identDok != 0 ? (ArchiveRecords(m.identDok, -1, -1, nullptr, nullptr) == 0)
                                 : (ArchiveIdenticalRecord(&r) == 0);
          break;
        }
      }
      Close();
      (void)done;
      std::memset(&m, 0, sizeof m);
      // A message the archive did not take comes back with the next read.
      keptRecords_.Drop();
      messagesChanged_ = 1;
    } else if (answer == 20482) {
      PostponeMessage(&m, 300);
    } else if (answer == 20483) {
      // Put off by the same five minutes, but the remaining messages are not shown in this round.
      PostponeMessage(&m, 300);
      break;
    }
  }
  ShowInfoButton();
}

// One action for both ends of a shift: a start date already in the operator's record means work is
// ending, an empty one means it begins. The time is recorded before the printing question, so
// declining the printout does not undo it.
void CKuchnia2::WorkTimeOnClock() {
  MESORA_TRACE(-41809);
  // The cooks' list: only a cook's work time is logged here.
  WaiterRecord chosen{};
  if (!ChooseOperatorOfTypes(OperatorTypeMaskBit(kOperatorCook), &chosen) || chosen.number == 0) return;
  // Read before RecordLoginTime, so that `before` holds the start of work as it stood; it decides
  // which branch is taken and gives the times on the printout.
  WaiterRecord before = chosen;
  waiters_.FindOperatorByNumber(&before, chosen.number);
  if (waiters_.RecordLoginTime(chosen.number, 0) != 0) {
    ShowMessageBox("uwaga", "Błąd zapisu godzin pracy operatora."_mz, kNotice);
    return;
  }
  char today[9], now[9];
  HostTodayDate(today);
  HostCurrentTime(now);
  const std::string name = KitchenText(before.name);
  if (before.workStartDate[0]) {
    const std::string sd = KitchenText(before.workStartDate), st = KitchenText(before.workStartTime);
    // A start later than the clock counts as no time worked. For example, 30600 s gives 8 h and 30
    // min.
    const int seconds = std::max(0, HostDateTimeDiff(sd.c_str(), today, st.c_str(), now));
    const int hours = seconds / 3600, minutes = seconds / 60 % 60;
    if (ShowMessageBoxF("Uwaga"_mz, "Operator:%s - rozpoczęto pracę: %s o godz: %s\nCzas pracy: %dh %dmin\nWydrukować zakończenie?"_mz,
                        kQuestion, name.c_str(), sd.c_str(), st.c_str(), hours, minutes) == kYes) {
      char text[600];
      std::snprintf(text, sizeof text,
                    "** ZAKONCZENIE PRACY **\n\nOperator:%s\n\nRozpoczęto\nData:    %s\nGodzina: %s\n\nZakończono\nData:    "
                    "%s\nGodzina: %s\n\n\nCzas pracy: %dh %dmin\n\n\n\n\n\n"_mz,
                    name.c_str(), sd.c_str(), st.c_str(), today, now, hours, minutes);
      PrintTechnicalNotice(text, chosen.number, 0);
    }
    return;
  }
  char text[400];
  std::snprintf(text, sizeof text, "** ROZPOCZĘCIE PRACY **\n\nOperator:%s\n\nData:    %s\nGodzina: %s\n\n\n\n\n\n"_mz,
                name.c_str(), today, now);
  PrintTechnicalNotice(text, chosen.number, 0);
  ShowMessageBoxF("Uwaga"_mz, "Operator:%s\nZalogowano operatora po raz pierwszy na zmianie\n%s %s"_mz, kNotice,
                  name.c_str(), today, now);
}

// Opens the bills, locks the bill, opens and reads its order, changes the line, then saves the
// lines and the header. The weight replaces the line's quantity and is not added to it, so a
// caller that adds up weights must pass the total.
int ZatwierdzWageWRachunkuOtwartym(const KitchenItemRecord* record, int weight) {
  MESORA_TRACE(-41810);
  constexpr const char* kName = "ZatwierdzWageWRachunkuOtwartym";
  if (record->identDok == 0) {
    ModuleLogF("PC=%s: %c %s %s - %sUDANE", GetCachedComputerName(), 'X', kName, "ponieważ Ident_dok==0"_mz, "NIE");
    return -1;
  }
  CZamowienie order;
  if (order.OtworzPlikRachunkow(1858) != 0) {
    ModuleLogF("PC=%s: %c %s %s - %sUDANE", GetCachedComputerName(), 'X', kName,
               "z powodu błędu w OtworzPlikRachunkow(GASTRO_RACHUNKI)"_mz, "NIE");
    ShowMessageBox("Uwaga"_mz, "Błąd otwarcia rachunków zamówień"_mz, kNotice);
    return 1;
  }
  char holder[256] = {}, holder2[256] = {};
  // 0 means the bill is locked for this call, -2 that it was not found, another negative value
  // that locking failed, and a positive one that somebody else has it, named in `holder`.
  const int lock = order.LockBillRecord(record->identDok, holder, holder2, nullptr);
  if (lock != 0) {
    if (lock == -2)
      ShowMessageBox("Uwaga"_mz, "Nie znaleziono zamówienia - ktoś je usunął lub już zakończył."_mz, kNotice);
    else if (lock < 0)
      ShowMessageBox("Uwaga"_mz, "Niepowodzenie zablokowania rekordu."_mz, kNotice);
    else
      ShowMessageBoxF("Uwaga"_mz, "Nie można w tej chwili zatwierdzić wagi,\ngdyż zamówienie jest używane przez %s."_mz,
                      kNotice, holder);
    order.ZamknijPlikRachunkow();
    return 1;
  }
  int result = 0;
  if (order.OtworzPlikZamowienia(record->identDok) != 0) {
    ShowMessageBoxF("Uwaga"_mz, "Niepowodzenie otwarcia pliku rachunku o Ident_dok=%d"_mz, kNotice, record->identDok);
    result = 1;
  } else if (order.WczytajZamowienie() != 0) {
    order.ZamknijPlikZamowienia();
    ModuleLogF("PC=%s: %c %s Niepowodzenie wczytania rachunku o Ident_dok=%d", GetCachedComputerName(), 'X', kName,
               record->identDok);
    ShowMessageBoxF("Uwaga"_mz, "Niepowodzenie wczytania rachunku o Ident_dok=%d"_mz, kNotice, record->identDok);
    result = 1;
  } else {
    bool found = false;
    for (int l = 0; l < 3 && !found; ++l)
      for (int i = 0; i < order.counts[l] && !found; ++i) {
        OrderItemRecord& line = order.lists[l][i];
        // Item number, warehouse and product must all agree; the first such line in the three
        // lists is taken and the search ends.
        if (line.NrTowaru != record->itemNumber || line.NrMag != record->warehouse ||
            line.Identyfikator != record->product)
          continue;
        found = true;
        line.Ilosc = weight;
        line.IloscKuchnia = weight;
        // Clears the bits 0x20 and 0x1000 and keeps the rest: 0x1021 becomes 0x0001. The line is
        // recalculated afterwards because its quantity has changed.
        line.Status = static_cast<uint16_t>(line.Status & ~(0x20 | 0x1000));
        RecalcOrderItem(&line, 0);
      }
    if (found) {
      if (order.ZapiszZawartoscSrodkaZamowienia(nullptr, nullptr, nullptr, nullptr) != 0) result = 1;
    } else {
      order.ZamknijPlikZamowienia();
      // No line of the order has the product: nothing was weighed.
      ShowMessageBoxF("Uwaga"_mz, "Na zamówieniu #%04d nie ma pozycji %s."_mz, kNotice, record->orderNumber,
                      KitchenText(record->name).c_str());
      result = 1;
    }
    // The header is written only after the lines were saved, so a failed save does not leave a
    // header that disagrees with them.
    if (result == 0 && order.ZapiszNaglowekZamowieniaWOtwartych(0, 1) != 0) result = 1;
  }
  // Every path that got the lock ends here, failed ones included; a return added above would leave
  // the bill locked for others.
  order.UnlockBillRecords();
  order.ZamknijPlikRachunkow();
  return result;
}

}  // namespace mesora
