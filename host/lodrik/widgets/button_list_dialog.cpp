// The host's button-list dialog: rows of a row source on a page of push
// buttons of a template.
#include "hostapi/button_list_dialog.h"

#include <algorithm>

#include "host/lodrik/dialogs/dialogs_runtime.h"
#include "host/lodrik/dialogs/templates.h"
#include "hostapi/lodrik_exports.h"

namespace lodrik {

// Strips the control bytes from a row's text. Byte 1 opens and closes a stretch that is dropped,
// and byte 2 is dropped by itself: 1, "B", 1, "Table", 2, "4" gives "Table4". An unclosed stretch
// swallows the rest, and null gives an empty string.
std::string RowButtonText(const char* text) {
  std::string out;
  bool code = false;
  for (const char* p = text; p && *p; ++p) {
    if (*p == '\x01') {
      code = !code;
      continue;
    }
    if (!code && *p != '\x02') out += *p;
  }
  return out;
}

}  // namespace lodrik

// The button count is at least 1 because the paging code divides by it. The column count is not
// limited to the button count here.
OvDialogListaPrzyciskowa::OvDialogListaPrzyciskowa(HostThunk* rows, void* owner, const char* title, int templateId,
                                                   int firstButton, int buttonCount, int columns, int flags,
                                                   int lines)
    : rows_(rows),
      owner_(owner),
      title_(title ? title : ""),
      templateId_(templateId),
      firstButton_(firstButton),
      buttonCount_(std::max(buttonCount, 1)),
      columns_(std::max(columns, 1)),
      flags_(flags),
      lines_(lines) {}

OvDialogListaPrzyciskowa::~OvDialogListaPrzyciskowa() { Release(); }

// Also run by the destructor. Clearing own_ makes a second call harmless and lets a later Select
// make a new thunk.
void OvDialogListaPrzyciskowa::Release() {
  title_.clear();
  title_.shrink_to_fit();
  if (own_) lodrik::HostReleaseThunk(own_);
  own_ = nullptr;
}

void OvDialogListaPrzyciskowa::SetupCombo(int width, int kind) {
  width_ = width;
  kind_ = kind;
}

// Answers 0 to row -1 as well, so a dialog that has neither a row source nor rows of its own
// counts as empty.
intptr_t OvDialogListaPrzyciskowa::RowText(int /*row*/) { return 0; }

// Gives 1 only when a template block is stored, it holds this template and there is at least one
// row to show.
int OvDialogListaPrzyciskowa::Prepare() {
  const lodrik::TemplateBlock* block = lodrik::StoredTemplateBlock();
  return block && block->Find(templateId_) && RowCount() > 0 ? 1 : 0;
}

// A row source with an object takes precedence; otherwise RowText answers. Row -1 asks either of
// them for the row count.
intptr_t OvDialogListaPrzyciskowa::Row(int row) {
  if (rows_ && rows_->object) return rows_->object->HandleSlot(rows_->slot, static_cast<short>(row), 0);
  return RowText(row);
}

int OvDialogListaPrzyciskowa::RowCount() { return static_cast<int>(std::max<intptr_t>(Row(-1), 0)); }

// Pages are counted in whole pages from row 0: 23 rows on 10 buttons put the last page at 22 / 10
// * 10 = 20. A start in between is kept as given, only clamped.
void OvDialogListaPrzyciskowa::MoveTo(int first) {
  const int count = RowCount();
  const int lastPage = count > 0 ? (count - 1) / buttonCount_ * buttonCount_ : 0;
  first_ = std::clamp(first, 0, lastPage);
  ShowPage();
}

void OvDialogListaPrzyciskowa::ShowPage() {
  const int count = RowCount();
  for (int i = 0; i < buttonCount_; ++i) {
    const int id = firstButton_ + i;
    const int row = first_ + i;
    if (row < count) {
      const intptr_t text = Row(row);
      // A row answered with 0 is shown as an empty button, since RowButtonText accepts null.
      lodrik::HostSetControlText(id, lodrik::RowButtonText(reinterpret_cast<const char*>(text)).c_str());
      lodrik::HostSetControlFlag(id, dialogs::kHidden, 0);
    } else {
      lodrik::HostSetControlText(id, "");
      lodrik::HostSetControlFlag(id, dialogs::kHidden, 1);
    }
  }
  // The disabled state is worked out after each move, so a list that fits on one page has both
  // groups of buttons disabled.
  const bool atTop = first_ == 0;
  const bool atEnd = first_ + buttonCount_ >= count;
  for (int id : {kScrollUp, kFirstPage, kPreviousPage}) lodrik::HostSetControlFlag(id, dialogs::kDisabled, atTop);
  for (int id : {kScrollDown, kNextPage, kLastPage}) lodrik::HostSetControlFlag(id, dialogs::kDisabled, atEnd);
  lodrik::HostSetControlFlag(0, dialogs::kRepaint, 1);
}

int OvDialogListaPrzyciskowa::HandleEvent(short controlId, short eventCode) {
  if (eventCode == dialogs::kStart) {
    // Control 0 stands for the dialog itself; an empty title leaves the template's own text in
    // place.
    if (!title_.empty()) lodrik::HostSetControlText(0, title_.c_str());
    // Opens on the page that holds the preset row: row 13 with 10 buttons starts at 10.
    MoveTo(current_ / buttonCount_ * buttonCount_);
    return dialogs::kHandled;
  }
  if (eventCode != dialogs::kCommand) return dialogs::kDefault;
  const int id = static_cast<uint16_t>(controlId);  // ids above 32767 arrive negative
  const int count = RowCount();
  if (id >= firstButton_ && id < firstButton_ + buttonCount_) {
    const int row = first_ + (id - firstButton_);
    // A blank button is reported as handled, which keeps the dialog open with nothing chosen.
    if (row >= count) return dialogs::kHandled;
    chosen_ = row;
    return dialogs::kDefault;  // the button ends the dialog with its id
  }
  switch (id) {
    case dialogs::kOk:
      // OK takes the preset row, not the page in view. Without rows there is nothing to choose,
      // and the dialog stays open.
      chosen_ = current_ < count ? current_ : -1;
      return chosen_ < 0 ? dialogs::kHandled : dialogs::kDefault;
    case kScrollUp: MoveTo(first_ - columns_); return dialogs::kHandled;
    case kScrollDown:
      // Moves one line while rows remain below, and goes past MoveTo's clamp. With 23 rows, 10
      // buttons and 5 columns it steps from 10 to 15 and stops there, as 15 + 10 covers the last
      // row.
      if (first_ + buttonCount_ < count) {
        first_ += columns_;
        ShowPage();
      }
      return dialogs::kHandled;
    case kFirstPage: MoveTo(0); return dialogs::kHandled;
    case kPreviousPage: MoveTo(first_ - buttonCount_); return dialogs::kHandled;
    case kNextPage: MoveTo(first_ + buttonCount_); return dialogs::kHandled;
    // The row count lies past the last page; MoveTo brings it back to that page's start.
    case kLastPage: MoveTo(count); return dialogs::kHandled;
    default: return dialogs::kDefault;
  }
}

// Runs the dialog and gives the chosen row or kCancel. A preset outside the rows falls back to row
// 0.
int OvDialogListaPrzyciskowa::Select(int preset) {
  const int count = RowCount();
  current_ = preset >= 0 && preset < count ? preset : 0;
  first_ = 0;
  // Cleared before each run, so a row left from an earlier run cannot be returned.
  chosen_ = -1;
  // The thunk is made on the first run and kept for later ones until Release gives it back.
  if (!own_) own_ = lodrik::HostMakeThunk(this, dialogs::kEventSlot);
  HostThunk* handlers[1] = {own_};
  const int end = lodrik::HostRunDialog(this, templateId_, nullptr, handlers, 1);
  // An ending that left no chosen row counts as a cancel too, whatever id ended the dialog.
  if (end == dialogs::kCancel || end < 0 || chosen_ < 0) return dialogs::kCancel;
  return chosen_;
}
