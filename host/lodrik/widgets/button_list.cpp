// The row-button list a module's dialog builds over its template, and the
// coloured panel.
#include "hostapi/button_list.h"

#include <algorithm>
#include <string>

#include "host/lodrik/dialogs/dialogs_runtime.h"
#include "hostapi/lodrik_exports.h"
#include "platform/canvas.h"

namespace {

// An id of 0 or less stands for a scroll button the dialog does not have, so it is neither drawn
// nor matched against a click.
bool Named(int id) { return id > 0; }

}  // namespace

// Both counts are forced to at least 1 and the columns to no more than the buttons, because MoveTo
// divides by the column count.
ListaPrzyciskowa::ListaPrzyciskowa(WDialogBase* owner, int rowSlot, int listControl, int firstButton, int buttonCount,
                                   int columns)
    : owner_(owner),
      rowSlot_(rowSlot),
      listControl_(listControl),
      firstButton_(firstButton),
      buttonCount_(std::max(buttonCount, 1)),
      columns_(std::clamp(columns, 1, std::max(buttonCount, 1))) {}

ListaPrzyciskowa::~ListaPrzyciskowa() = default;

// Columns are cut to the new button count: 5 columns with 3 buttons become 3. Nothing is redrawn
// here, and the first row stays where it was until MoveTo or SetCurrent moves it.
void ListaPrzyciskowa::SetButtons(int firstButton, int buttonCount) {
  firstButton_ = firstButton;
  buttonCount_ = std::max(buttonCount, 1);
  columns_ = std::clamp(columns_, 1, buttonCount_);
}

void ListaPrzyciskowa::SetScrollButtons(int /*scrollBar*/, int firstPage, int pageBack, int pageForward, int lastPage,
                                        int lineBack, int lineForward) {
  firstPage_ = firstPage;
  pageBack_ = pageBack;
  pageForward_ = pageForward;
  lastPage_ = lastPage;
  lineBack_ = lineBack;
  lineForward_ = lineForward;
}

void ListaPrzyciskowa::SetColours(uint32_t normal, uint32_t current) {
  normal_ = normal;
  currentColour_ = current;
}

void ListaPrzyciskowa::SetScrollColours(uint32_t enabled, uint32_t disabled) {
  scrollEnabled_ = enabled;
  scrollDisabled_ = disabled;
}

const char* ListaPrzyciskowa::RowText(int row) {
  if (!owner_ || row < 0) return "";
  // The owner's slot gets the row as a short, which holds because RowCount caps the rows at 32767.
  // An answer of 0 becomes an empty string, so callers get no null.
  const intptr_t text = owner_->HandleSlot(rowSlot_, static_cast<short>(row), 0);
  return text ? reinterpret_cast<const char*>(text) : "";
}

int ListaPrzyciskowa::RowCount() {
  if (!owner_) return 0;
  // Row -1 asks the same slot for the number of rows instead of a text. A negative answer counts
  // as an empty list.
  return static_cast<int>(std::clamp<intptr_t>(owner_->HandleSlot(rowSlot_, -1, 0), 0, 32767));
}

// Gives -1 both for an id outside the row buttons and for a button past the last row, so
// HandleEvent can tell a blank button from a filled one.
int ListaPrzyciskowa::RowOfButton(int buttonId) {
  if (buttonId < firstButton_ || buttonId >= firstButton_ + buttonCount_) return -1;
  const int row = first_ + (buttonId - firstButton_);
  return row < RowCount() ? row : -1;
}

// The reverse of RowOfButton, except that a row off the current page gives 0. It does not check
// the row against the row count.
int ListaPrzyciskowa::ButtonOfRow(int row) const {
  if (row < first_ || row >= first_ + buttonCount_) return 0;
  return firstButton_ + (row - first_);
}

void ListaPrzyciskowa::FillItemText(int buttonId, int row, const char* /*text*/) {
  lodrik::HostSetControlText(buttonId, lodrik::RowButtonText(RowText(row)).c_str());
}

// Works in whole lines of buttons. With 23 rows, 10 buttons and 5 columns the last start is (23 -
// 10 + 4) / 5 * 5 = 15, so the last page shows rows 15 to 22 and two blank buttons.
void ListaPrzyciskowa::MoveTo(int first) {
  const int count = RowCount();
  // The last page starts on a whole line of buttons.
  const int lastFirst = count > buttonCount_ ? (count - buttonCount_ + columns_ - 1) / columns_ * columns_ : 0;
  // The start is rounded down to a line before the clamp, so 7 becomes 5 with 5 columns. Callers
  // may pass a start past the end and rely on this.
  first_ = std::clamp(first / columns_ * columns_, 0, lastFirst);
  Refresh();
}

// Asks the owner for the row count again, so rows added or removed since the last call show up.
// Buttons past the last row are emptied and hidden.
void ListaPrzyciskowa::Refresh() {
  const int count = RowCount();
  for (int i = 0; i < buttonCount_; ++i) {
    const int id = firstButton_ + i;
    const int row = first_ + i;
    if (row < count) {
      FillItemText(id, row, RowText(row));
      lodrik::HostSetControlFlag(id, dialogs::kHidden, 0);
      const uint32_t face = row == current_ ? currentColour_ : normal_;
      // With kNoColour no colour call is made for the button.
      if (face != kNoColour) lodrik::HostSetControlColor(id, face);
    } else {
      lodrik::HostSetControlText(id, "");
      lodrik::HostSetControlIcon(id, -1, -1, 0, nullptr);
      lodrik::HostSetControlFlag(id, dialogs::kHidden, 1);
    }
  }
  // Both ends may hold at once: a list that fits on one page disables the back and the forward
  // buttons alike.
  const bool atTop = first_ == 0;
  const bool atEnd = first_ + buttonCount_ >= count;
  auto scroll = [&](int id, bool off) {
    if (!Named(id)) return;
    lodrik::HostSetControlFlag(id, dialogs::kDisabled, off);
    const uint32_t face = off ? scrollDisabled_ : scrollEnabled_;
    if (face != kNoColour) lodrik::HostSetControlColor(id, face);
  };
  for (int id : {firstPage_, pageBack_, lineBack_}) scroll(id, atTop);
  for (int id : {lastPage_, pageForward_, lineForward_}) scroll(id, atEnd);
  // The repaint is asked for once, on control 0, after the buttons have been set.
  lodrik::HostSetControlFlag(0, dialogs::kRepaint, 1);
}

// The row is clamped into the list, and an empty list gives 0. The page moves only when the row is
// off it; either branch ends in Refresh, so the current row's colour follows.
void ListaPrzyciskowa::SetCurrent(int row) {
  const int count = RowCount();
  current_ = std::clamp(row, 0, std::max(count - 1, 0));
  if (listControl_) lodrik::HostSetControlValue(listControl_, current_);
  if (current_ < first_ || current_ >= first_ + buttonCount_)
    MoveTo(current_);
  else
    Refresh();
}

int ListaPrzyciskowa::HandleEvent(short controlId, short eventCode, int* handled) {
  int dummy = 0;
  // The caller may pass null for the flag; the local then takes the writes and the code below
  // needs no checks.
  int& done = handled ? *handled : dummy;
  done = 0;
  const int id = static_cast<uint16_t>(controlId);  // ids above 32767 arrive negative
  if (eventCode == dialogs::kStart) {
    if (listControl_) {
      // The template's list control is hidden but still used: its selection gives the starting
      // row, and later changes of the current row are written back to it.
      lodrik::HostSetControlFlag(listControl_, dialogs::kHidden, 1);
      const int chosen = lodrik::HostGetControlSelection(listControl_);
      // A selection of 0 or less does not replace the current row set before the dialog started.
      if (chosen > 0) current_ = chosen;
    }
    SetCurrent(current_);
    return dialogs::kDefault;
  }
  if (eventCode == dialogs::kSelect && listControl_ && id == listControl_) {
    SetCurrent(lodrik::HostGetControlSelection(listControl_));
    return dialogs::kDefault;
  }
  if (eventCode != dialogs::kCommand) return dialogs::kDefault;
  if (id >= firstButton_ && id < firstButton_ + buttonCount_) {
    const int row = RowOfButton(id);
    // A click on a button without a row is swallowed, so the dialog does not act on it.
    if (row < 0) {
      done = 1;
      return dialogs::kHandled;
    }
    current_ = row;
    if (listControl_) lodrik::HostSetControlValue(listControl_, row);
    // The row is recorded, but the event goes back as not handled, so the dialog still carries out
    // the button's own action.
    return dialogs::kDefault;
  }
  // The targets below are 0 or more, so -1 can mean that the id is no scroll button. Targets past
  // the end, such as the row count for the last page, are brought back by MoveTo.
  int to = -1;
  if (Named(firstPage_) && id == firstPage_) to = 0;
  else if (Named(pageBack_) && id == pageBack_) to = std::max(first_ - buttonCount_, 0);
  else if (Named(pageForward_) && id == pageForward_) to = first_ + buttonCount_;
  else if (Named(lastPage_) && id == lastPage_) to = RowCount();
  else if (Named(lineBack_) && id == lineBack_) to = std::max(first_ - columns_, 0);
  else if (Named(lineForward_) && id == lineForward_) to = first_ + columns_;
  if (to < 0) return dialogs::kDefault;
  MoveTo(to);
  done = 1;
  return dialogs::kHandled;
}

OvCustomBackground::OvCustomBackground(int controlId, uint32_t colour) : controlId_(controlId), colour_(colour) {}

OvCustomBackground::~OvCustomBackground() = default;

void OvCustomBackground::Paint(platform::Canvas& canvas, const RECT& area) {
  // The top byte is the opacity, and 0 counts as solid just like 0xFF, so a plain colour such as
  // 0x00C0C0C0 fills fully. 0x80C0C0C0 is blended at 128.
  const uint8_t opacity = static_cast<uint8_t>(colour_ >> 24);
  if (opacity == 0 || opacity == 0xFF)
    canvas.FillRect(area, colour_ & 0x00FFFFFFu);
  else
    canvas.FillRectAlpha(area, colour_ & 0x00FFFFFFu, opacity);
}
