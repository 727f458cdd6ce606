// The bar editor: the command list with its pages, the six sets and the
// nine positions of the set being edited.
#include "module/buttons/bar_editor.h"

#include <cstring>

#include "hostapi/host_slots.h"
#include "platform/types.h"
#include "hostapi/mazovia.h"
#include "module/inc/host_edge.h"
#include "module/inc/run_dialog.h"
#include "module/inc/trace.h"
#include "module/buttons/order_commands.h"

namespace mesora {
namespace {

// These ids must match the dialog template. Cells, paging buttons, positions and sets are told
// apart by range alone, so the ranges must not overlap.
constexpr int kFirstCell = 17665;
constexpr int kLastCell = kFirstCell + 2 * kEditorRowsShown - 1;  // 17704
constexpr int kFirstPageButton = 17705;
constexpr int kLastPageButton = 17708;
constexpr int kFirstPositionButton = 17735;
constexpr int kFirstSetButton = 17745;
constexpr int kClearButton = 17755;
constexpr int kHeading = 17930;
constexpr uint32_t kChosenColour = 0xC888C0FF;
constexpr uint32_t kMarkColour = 0xC8FF80FF;
constexpr uint32_t kDefaultColour = 0xFFFFFFFFu;

// The command of a list row (row i is entry i + 1), null for the spacer.
const OrderCommand* CommandOfRow(int row) {
  // The spacer row stands for an empty position and has no table entry, so it gives null like a
  // row out of range.
  if (row < 0 || row >= kEditorSpacerRow) return nullptr;
  return GetOrderCommand(kOrderCommandLeadingEmpty + row + 1);
}

// A command index as a command (null for 0, a negative index or one past
// the table).
const OrderCommand* CommandOfIndex(int index) { return index >= 1 ? CommandOfRow(index - 1) : nullptr; }

// An empty position gets picture -1 and an empty caption, which replace whatever the button showed
// before.
void ShowCommandOn(int controlId, const OrderCommand* c) {
  const char* caption = c && c->caption ? c->caption : "";
  HostSetControlIcon(controlId, c ? c->picture : -1, -1, 0, nullptr);
  HostSetControlText(controlId, caption);
  AttachBarButton(controlId, c ? c->picture : -1, -1, caption);
  HostRedrawControl(controlId);
}

}  // namespace

// ---- the command list

int CListaPrzyciskow::RowOfCell(int controlId) const {
  if (controlId < kFirstCell || controlId > kLastCell) return -1;
  // Halving the offset maps a picture cell and its description to the same row. With first_ at 20,
  // control 17668 gives 20 + 3 / 2 = 21.
  const int row = first_ + (controlId - kFirstCell) / 2;
  return row < kEditorRows ? row : -1;
}

bool CListaPrzyciskow::HandleEvent(int controlId) {
  MESORA_TRACE(-637301);
  // Pages start at multiples of 20, so the last one starts at 95 / 20 * 20 = 80 and shows 16 rows.
  const int lastPage = (kEditorRows - 1) / kEditorRowsShown * kEditorRowsShown;
  if (controlId >= kFirstPageButton && controlId <= kLastPageButton) {
    const int step = controlId - kFirstPageButton;
    // The steps are first, back, forward and last page. Back stops at 0 and forward at 80, so
    // first_ stays on a page start.
    first_ = step == 0   ? 0
             : step == 1 ? (first_ >= kEditorRowsShown ? first_ - kEditorRowsShown : 0)
             : step == 2 ? (first_ + kEditorRowsShown <= lastPage ? first_ + kEditorRowsShown : lastPage)
                         : lastPage;
    Fill();
    return true;
  }
  const int row = RowOfCell(controlId);
  if (controlId >= kFirstCell && controlId <= kLastCell) {
    // A cell past the last row counts as handled but leaves the current row alone.
    if (row >= 0) {
      current_ = row;
      Fill();
    }
    return true;
  }
  return false;
}

void CListaPrzyciskow::Fill() {
  MESORA_TRACE(-637302);
  for (int cell = 0; cell < kEditorRowsShown; ++cell) FillRow(cell, first_ + cell);
}

void CListaPrzyciskow::FillRow(int cell, int row) {
  const int picture = kFirstCell + 2 * cell;
  const int description = picture + 1;
  const bool exists = row < kEditorRows;
  // Both cells of a missing row are hidden, and shown again once a page with that row returns.
  HostSetControlFlag(picture, dialogs::kHidden, exists ? 0 : 1);
  HostSetControlFlag(description, dialogs::kHidden, exists ? 0 : 1);
  if (!exists) return;
  const OrderCommand* c = CommandOfRow(row);
  const uint32_t colour = row == current_ ? kChosenColour : kDefaultColour;
  // The spacer row draws no picture.
  HostSetControlIcon(picture, c ? c->picture : -1, -1, 0, nullptr);
  HostSetControlText(picture, "");
  HostSetControlColor(picture, colour);
  HostSetControlText(description, c ? (c->caption ? c->caption : "") : "\001c\001(odstęp)"_mz);
  HostSetControlColor(description, colour);
  HostRedrawControl(picture);
  HostRedrawControl(description);
}

// ---- the editor

CZamowienieEdytorPrzyciskow::CZamowienieEdytorPrzyciskow() = default;

// The editor owns the list. The pointer is null until the dialog has started, which delete
// accepts.
CZamowienieEdytorPrzyciskow::~CZamowienieEdytorPrzyciskow() { delete list_; }

// The text of a command lives in rowText_, so the returned pointer holds until the next call for a
// command or the end of the editor. A row outside the list gives an empty text.
const char* CZamowienieEdytorPrzyciskow::RowText(int row) {
  MESORA_TRACE(-637303);
  if (row == kEditorSpacerRow) return "\r(odstęp)\r"_mz;
  const OrderCommand* c = CommandOfRow(row);
  if (!c) return "";
  rowText_ = c->caption ? c->caption : "";
  rowText_ += '\r';
  rowText_ += c->tooltip ? c->tooltip : "";
  rowText_ += '\r';
  return rowText_.c_str();
}

int CZamowienieEdytorPrzyciskow::EditButtonBarLayout(int32_t* layout) {
  MESORA_TRACE(-637304);
  // Editing happens on a copy, so leaving without OK keeps the caller's layout. The caller must
  // provide all 54 entries, since the full array is copied both ways.
  std::memcpy(working_, layout, sizeof working_);
  const int end = RunDialogWithSlots(this, kBarEditorTemplate, nullptr);
  if (end != dialogs::kOk) return 0;
  std::memcpy(layout, working_, sizeof working_);
  return 1;
}

int CZamowienieEdytorPrzyciskow::HandleEvent(short controlId, short eventCode) {
  return GuardedDialogEvent(controlId, eventCode, [&] { return Event(controlId, eventCode); });
}

void CZamowienieEdytorPrzyciskow::Start() {
  MESORA_TRACE(-637305);
  // A second run of the same editor starts again with a fresh list at row 0.
  delete list_;
  list_ = new CListaPrzyciskow;
  RECT outer{}, inner{};
  if (HostGetControlArea(kFirstCell, &outer, &inner) >= 0)
    list_->SetPictureSize(HostIconSizeFor(inner.bottom - inner.top, inner.right - inner.left));
  list_->Fill();
  HostSetControlIcon(dialogs::kOk, 28003, -1, 3, nullptr);
  HostSetControlColor(dialogs::kOk, 0xC8008000);
  HostSetControlColor(kClearButton, 0xC80000FF);
  HostSetControlColor(dialogs::kCancel, 0xC80000FF);
  HostSetControlColor(kHeading, 0xC8400000);
  // SelectSet draws the nine positions only when the set changes. Starting from 5 makes the change
  // to 0 count, and 5 is still a valid set whose button can take the default colour.
  set_ = 5;
  SelectSet(0);
  SelectPosition(position_);
}

void CZamowienieEdytorPrzyciskow::SelectSet(int set) {
  MESORA_TRACE(-637306);
  if (set < 0 || set >= kBarSets) return;
  HostSetControlColor(kFirstSetButton + set, kMarkColour);
  HostRedrawControl(kFirstSetButton + set);
  // Choosing the set already shown just marks its button again.
  if (set == set_) return;
  HostSetControlColor(kFirstSetButton + set_, kDefaultColour);
  HostRedrawControl(kFirstSetButton + set_);
  set_ = set;
  for (int p = 0; p < kBarPositions; ++p) ShowPosition(p);
}

void CZamowienieEdytorPrzyciskow::ShowPosition(int position) {
  // The layout is stored set by set: set 2, position 3 is entry 2 * 9 + 3 = 21.
  ShowCommandOn(kFirstPositionButton + position, CommandOfIndex(working_[set_ * kBarPositions + position]));
}

void CZamowienieEdytorPrzyciskow::SelectPosition(int position) {
  MESORA_TRACE(-637307);
  if (position < 0 || position >= kBarPositions) return;
  HostSetControlColor(kFirstPositionButton + position, kMarkColour);
  HostRedrawControl(kFirstPositionButton + position);
  // Without this check, choosing the current position again would remove the mark just given to
  // it.
  if (position != position_) {
    HostSetControlColor(kFirstPositionButton + position_, kDefaultColour);
    HostRedrawControl(kFirstPositionButton + position_);
  }
  position_ = position;
}

// The list's current row at the current position, then one position to
// the left; from position 0 on to position 8 of the next set.
void CZamowienieEdytorPrzyciskow::Place(int row) {
  MESORA_TRACE(-637308);
  // The spacer stores 0, which empties the position; row 4 stores command index 5.
  working_[set_ * kBarPositions + position_] = row == kEditorSpacerRow || row < 0 ? 0 : row + 1;
  ShowPosition(position_);
  if (position_ > 0) {
    SelectPosition(position_ - 1);
    return;
  }
  // After the last set the filling wraps round to set 0.
  SelectSet((set_ + 1) % kBarSets);
  SelectPosition(kBarPositions - 1);
}

int CZamowienieEdytorPrzyciskow::Event(short controlId, short eventCode) {
  MESORA_TRACE(-637309);
  // Going through unsigned short keeps ids above 32767 from turning negative.
  const int id = static_cast<unsigned short>(controlId);
  if (eventCode == dialogs::kStart) {
    Start();
    return 0;
  }
  if (eventCode == dialogs::kSelect) return dialogs::kShowData;
  if (eventCode != dialogs::kCommand) return 0;
  if (list_ && id >= kFirstPageButton && id <= kLastPageButton) {
    list_->HandleEvent(id);
    return dialogs::kHandled;
  }
  if (id >= kFirstPositionButton && id < kFirstPositionButton + kBarPositions) {
    SelectPosition(id - kFirstPositionButton);
    return dialogs::kHandled;
  }
  if (id >= kFirstCell && id <= kLastCell) {
    // This must return before Place. HandleEvent would leave the current row unchanged, and Place
    // would then put the previously chosen command on the bar again.
    if (!list_ || list_->RowOfCell(id) < 0) return dialogs::kHandled;
    list_->HandleEvent(id);
    Place(list_->Current());
    return dialogs::kHandled;
  }
  if (id >= kFirstSetButton && id < kFirstSetButton + kBarSets) {
    SelectSet(id - kFirstSetButton);
    return dialogs::kHandled;
  }
  // Repeated presses alternate: an edited layout returns to the defaults, the next press empties
  // all six sets, and the one after restores the defaults.
  if (id == kClearButton) {
    // The defaults empty the layout; anything else goes back to them.
    const int32_t* defaults = DefaultButtonBarLayout();
    if (std::memcmp(working_, defaults, sizeof working_) == 0)
      std::memset(working_, 0, sizeof working_);
    else
      std::memcpy(working_, defaults, sizeof working_);
    // The change covers all sets but only the shown one is drawn; SelectSet draws the others when
    // they are chosen.
    for (int p = 0; p < kBarPositions; ++p) ShowPosition(p);
    return dialogs::kHandled;
  }
  // OK and Cancel are not reported as handled. EditButtonBarLayout learns how the run ended from
  // RunDialogWithSlots.
  if (id == dialogs::kOk || id == dialogs::kCancel) return 0;
  return dialogs::kHandled;
}

// The editor writes straight into the shared current layout. Packing it and redrawing the bar are
// left to the caller.
int RunButtonBarEditor() {
  MESORA_TRACE(-637310);
  CZamowienieEdytorPrzyciskow editor;
  return editor.EditButtonBarLayout(CurrentButtonBarLayout());
}

}  // namespace mesora
