/*
 * Decides which happy-hours definitions are in force, answers which price level or discount they
 * give a product, and edits them in a dialog. The constructor reads the definitions from the
 * configuration record and works out a bit mask of the active ones, which later questions use
 * without looking at the clock again. The category maps are loaded separately by LoadProductMaps;
 * before that no category counts as excluded. In the dialog one definition is shown at a time, and
 * SaveDefinitions writes all of them back together.
 */
#include "module/products/happy_hours.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/screen/screen_state_guard.h"
#include "module/core/messages.h"
#include "module/inc/host_edge.h"
#include "module/inc/trace.h"
#include "module/products/catalogue_settings.h"
#include "module/inc/run_dialog.h"

namespace mesora {


void SetOrderScreenHappyLabel(const char* text) {
  MESORA_TRACE(-2143);
  // Nothing happens when no dialog runs or it has no such label.
  if (HostSetControlText(26024, text) >= 0) HostSetControlFlag(0, dialogs::kRepaint, 1);
}

CHappyDialog::CHappyDialog() {
  MESORA_TRACE(-2144);
  HostReadWriteConfigRecord(-1, kGastroOptionsRecord, record_, sizeof record_);
  std::memcpy(definitions_, record_ + kHappyHoursOffset, sizeof definitions_);
  for (int k = 0; k < kHappyHourCount; ++k) {
    UnpackGroupBits(groupFlags_[k], definitions_[k].groups, 450);
    // A definition without any chosen group applies to all groups, so its flags are all set here,
    // including the extra one at index 450 that Covers also accepts.
    bool any = false;
    for (int g = 0; g < 450; ++g) any |= groupFlags_[k][g] != 0;
    if (!any)
      for (int g = 0; g < 451; ++g) groupFlags_[k][g] = 1;
  }
  active_ = ActiveMask();
}

// Each map holds one bit for each possible 16-bit category, 65536 bits in 8192 bytes, taken from
// mark set 111 + k. If the host has no bitmap, the map stays as it was.
void CHappyDialog::LoadProductMaps() {
  MESORA_TRACE(-2145);
  for (int k = 0; k < kHappyHourCount; ++k) {
    HostSelectMarks(kHappyMarkSetBase + k, 1);
    HostLoadMarks();
    if (const uint8_t* bitmap = HostMarkBitmap()) std::memcpy(categories_[k], bitmap, sizeof categories_[k]);
  }
}

bool CHappyDialog::AppliesNow(int k, const char* today, const char* now, const char* yesterday, int weekday) const {
  const HappyHourDefinition& d = definitions_[k];
  // Nine bytes are copied into ten zeroed ones, so the texts end in a zero even when the stored
  // field fills all nine.
  char from[10] = {}, to[10] = {};
  std::memcpy(from, d.timeFrom, 9);
  std::memcpy(to, d.timeTo, 9);
  char dateFrom[10] = {}, dateTo[10] = {};
  std::memcpy(dateFrom, d.dateFrom, 9);
  std::memcpy(dateTo, d.dateTo, 9);
  // Bit w of the mask stands for weekday w; a negative weekday matches nothing.
  auto weekdayOn = [&](int w) { return w >= 0 && (d.weekdays >> w) & 1; };
  // An end not before the start, or a missing time, means a window within one day. A window from
  // 22:00 to 02:00 fails this test and is handled in two parts below.
  if (HostDateTimeDiff(today, today, from, to) >= 0 || !*from || !*to) {
    // A window within one day.
    return HostIsDateInRange(today, dateFrom, dateTo) &&
           HostCompareDateTimeRange(today, now, today, from, today, to) == 0 && weekdayOn(weekday);
  }
  // A window whose end lies before its start runs over midnight: its part
  // before midnight belongs to today, its part after midnight to the day
  // before (its date and its weekday).
  if (HostCompareDateTimeRange(today, now, today, from, today, "23:59:59") == 0)
    return HostIsDateInRange(today, dateFrom, dateTo) && weekdayOn(weekday);
  // At 01:00 a 22:00 to 02:00 window still belongs to the evening before, so yesterday's date and
  // weekday are checked. Adding 6 modulo 7 steps back one day: weekday 0 becomes 6.
  if (HostCompareDateTimeRange(today, now, today, "00:00:00", today, to) == 0)
    return HostIsDateInRange(yesterday, dateFrom, dateTo) && weekdayOn((weekday + 6) % 7);
  return false;
}

// Bit k stands for definition k, so definitions 0 and 2 in force give 5. The result is only
// returned; active_ changes when the caller passes it to SetActive.
int CHappyDialog::ActiveMask() {
  MESORA_TRACE(-2146);
  char today[9] = {}, now[9] = {}, yesterday[9] = {};
  HostTodayDate(today);
  HostCurrentTime(now);
  HostAddDays(yesterday, today, -1);
  const int weekday = HostWeekday(today);
  int mask = 0;
  for (int k = 0; k < kHappyHourCount; ++k)
    if (AppliesNow(k, today, now, yesterday, weekday)) mask |= 1 << k;
  return mask;
}

int CHappyDialog::CategoryExcluded(short category, int k) const {
  // Shifts the signed category to a bit number from 0 to 65535: category 5 becomes bit 32773,
  // which is bit 5 of byte 4096.
  const int bit = category + 32768;
  if (k < 0 || k >= kHappyHourCount || bit < 0 || bit > 65535) return 0;
  return (categories_[k][bit / 8] >> (bit % 8)) & 1;
}

bool CHappyDialog::Covers(int k, const ProductEntry* p) const {
  if (!((active_ >> k) & 1)) return false;
  const int g = p->group;
  if (g < 0 || g > 450 || !groupFlags_[k][g]) return false;
  return !CategoryExcluded(p->category, k);
}

int CHappyDialog::FindForProduct(int* level, const ProductEntry* product) {
  MESORA_TRACE(-2147);
  if (!active_ || !product) return 0;
  for (int k = 0; k < kHappyHourCount; ++k) {
    // The first definition that fits wins, so the sequence of the definitions is their priority.
    // The stored price level counts from 1, with 0 for none: a stored 3 is returned as level 2.
    // When nothing fits, *level is left untouched.
    if (definitions_[k].priceLevel == 0 || !Covers(k, product)) continue;
    if (level) *level = definitions_[k].priceLevel - 1;
    return 1;
  }
  return 0;
}

// Lowers all twenty prices of the product in place by the first fitting definition; discounts do
// not add up across definitions. Because the entry itself is changed, a second call on it lowers
// the prices again.
int CHappyDialog::ApplyToProduct(ProductEntry* product, int quiet) {
  MESORA_TRACE(-2148);
  if (!active_ || !product || product->vat == 8) return 0;
  for (int k = 0; k < kHappyHourCount; ++k) {
    const int32_t p = definitions_[k].percent;
    if (p == 0 || !Covers(k, product)) continue;
    // The percentage is stored in thousandths, so 10000 is 10% and gives a factor of 0.9. A price
    // of 12.50, stored as 125000, becomes 11.25 and is stored as 112500.
    const double factor = 1.0 - p / 100000.0;
    // Amounts are x 10,000; the host rounds money to 0.01.
    auto lowered = [&](double price) { return HostRoundMoney(factor * price / 10000, 100) * 10000; };
    for (int j = 0; j < 10; ++j) {
      product->pricesB[j] = lowered(product->pricesB[j]);
      product->pricesA[j] = lowered(product->pricesA[j]);
    }
    // Bit 0 of the options silences the notice. Otherwise it appears once in the life of this
    // object, and quiet calls do not use it up.
    if (!(definitions_[k].options & 1) && !noticeShown_ && !quiet) {
      noticeShown_ = 1;
      ShowMessageBox("Uwaga", "Happy Hours", 8193);
    }
    return 1;
  }
  return 0;
}

// With definitions 0 and 2 active (mask 5) and option bit 2 set in definition 2, the answer is 1.
int CHappyDialog::ActiveForHomeDelivery() const {
  int mask = active_;
  for (int k = 0; k < kHappyHourCount; ++k)
    if (definitions_[k].options & 2) mask &= ~(1 << k);
  return mask;
}

// Answers 0 when the mask is unchanged since the last call, 1 when the label was cleared and 2
// when it was set. The shown mask starts at 0, so a first call with nothing active leaves the
// label alone.
int CHappyDialog::RefreshButtonLabel() {
  MESORA_TRACE(-2149);
  if (active_ == activeShown_) return 0;
  SetOrderScreenHappyLabel(active_ ? "Happy\nhours" : "");
  activeShown_ = active_;
  return active_ ? 2 : 1;
}

int CHappyDialog::SaveDefinitions() {
  MESORA_TRACE(-2150);
  if (HostLockConfigRecord(kGastroOptionsRecord) != 0) return -1;
  int result = -1;
  // The record is read again under the lock so that changes made to its other parts since the
  // constructor ran are not overwritten with old bytes. Only the definitions are then replaced,
  // and the lock is released whether or not reading and writing worked.
  if (HostReadWriteConfigRecord(-1, kGastroOptionsRecord, record_, sizeof record_) >= 0) {
    for (int k = 0; k < kHappyHourCount; ++k) {
      PackGroupBits(groupFlags_[k], definitions_[k].groups, 450);
      std::memcpy(record_ + kHappyHoursOffset + sizeof(HappyHourDefinition) * static_cast<size_t>(k),
                  &definitions_[k], sizeof(HappyHourDefinition));
    }
    result = HostReadWriteConfigRecord(1, kGastroOptionsRecord, record_, sizeof record_) > 0 ? 0 : -1;
  }
  HostUnlockConfigRecord(kGastroOptionsRecord);
  return result;
}

namespace {
constexpr short kGroupsButton = 16757, kMarksButton = 16758, kNextDefinition = 0x4400;
}  // namespace

// The title, the group list and the mark set of definition current.
void CHappyDialog::ShowDefinition() {
  char title[64];
  std::snprintf(title, sizeof title, "Rabat Happy Hours nr %d", current_ + 1);
  HostSetControlText(0, title);
  HostBindFlagList(kGroupsButton, reinterpret_cast<uint16_t*>(groupFlags_[current_]), 450);
  HostSelectMarkSet(kHappyMarkSetBase + current_);
  HostMarkControl(kMarksButton, -2);
}

int CHappyDialog::HandleEvent(short controlId, short eventCode) {
  return GuardedDialogEvent(controlId, eventCode, [&] { return Event(controlId, eventCode); });
}

int CHappyDialog::Event(short controlId, short eventCode) {
  MESORA_TRACE(-2151);
  if (eventCode == dialogs::kStart) {
    ShowDefinition();
    return dialogs::kDefault;
  }
  if (eventCode == dialogs::kClosing) {
    // Edits reach definitions_ only when they are fetched from the controls, here and when moving
    // to the next definition.
    HostUpdateDialogData(&definitions_[current_], dialogs::kControlsToData);
    HostMarkControl(kMarksButton, 2);
    return dialogs::kDefault;
  }
  if (eventCode != dialogs::kCommand) return dialogs::kDefault;
  if (controlId == kGroupsButton) {
    HostBindFlagList(kGroupsButton, reinterpret_cast<uint16_t*>(groupFlags_[current_]), 450);
    HostChooseBoundFlags(kGroupsButton);
    HostSetControlFlag(0, dialogs::kRepaint, 1);
    return dialogs::kHandled;
  }
  if (controlId == kMarksButton) {
    HostMarkControl(kMarksButton, 1);
    HostSetControlFlag(0, dialogs::kRepaint, 1);
    return dialogs::kHandled;
  }
  if (controlId == kNextDefinition) {
    // The controls must be stored before current_ moves; otherwise the values on screen would land
    // in the next definition. After the last definition the walk starts again at the first.
    HostUpdateDialogData(&definitions_[current_], dialogs::kControlsToData);
    HostMarkControl(kMarksButton, 2);
    current_ = current_ >= kHappyHourCount - 1 ? 0 : current_ + 1;
    ShowDefinition();
    HostUpdateDialogData(&definitions_[current_], dialogs::kDataToControls);
    HostSetControlFlag(0, dialogs::kRepaint, 1);
    return dialogs::kShowData;
  }
  return dialogs::kDefault;
}

int CHappyDialog::Run() {
  MESORA_TRACE(-2152);
  // The dialog is given a copy, while Event stores the edited values in definitions_.
  // SaveDefinitions takes them from there, and the record is written only when the dialog ends
  // with OK.
  HappyHourDefinition copy = definitions_[current_];
  const int answer = RunDialogWithSlots(this, kHappyTemplate, &copy);
  if (answer == dialogs::kOk) SaveDefinitions();
  return 0;
}

int OpenHappyHoursDefinition(int definition) {
  MESORA_TRACE(-2153);
  // Declared before the dialog, so it is destroyed after it. The dialog object lives on the heap,
  // its category maps alone taking 40960 bytes. The definition number is used as an array index
  // without a check and must be 0 to 4.
  ScreenStateGuard guard;
  auto dialog = std::make_unique<CHappyDialog>();
  dialog->SetCurrent(definition);
  dialog->Run();
  return 0;
}

}  // namespace mesora
