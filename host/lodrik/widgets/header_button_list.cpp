// The host's list of rows of cells (NaglowkowaListaPrzyciskowa) and the
// host functions that reach a list by its list control.
#include "hostapi/header_button_list.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "host/lodrik/dialogs/dialogs_runtime.h"
#include "host/lodrik/core/lodrik.h"
#include "hostapi/lodrik_exports.h"
#include "hostapi/trubek.h"

namespace {

// The lists alive, by their list control (the newest first when two share
// one: a dialog over another).
std::mutex g_mutex;
std::vector<NaglowkowaListaPrzyciskowa*> g_lists;

NaglowkowaListaPrzyciskowa* ListOf(int controlId) {
  std::lock_guard lock(g_mutex);
  for (auto it = g_lists.rbegin(); it != g_lists.rend(); ++it)
    if ((*it)->ListControl() == controlId) return *it;
  return nullptr;
}

constexpr char kUtf8Mark[] = "\xEF\xBB\xBF";

}  // namespace

// Both sizes are raised to at least 1 because CreateCells divides by columns_ and SetCurrent by
// pageRows_. pageRows_ copies rows_, so the class has to declare rows_ first. ListOf can find the
// list from here until the destructor runs.
NaglowkowaListaPrzyciskowa::NaglowkowaListaPrzyciskowa(WDialogBase* owner, int rowSlot, int eventSlot, int columns,
                                                       int rows, int firstCell, int listControl)
    : owner_(owner),
      rowSlot_(rowSlot),
      eventSlot_(eventSlot),
      columns_(std::max(columns, 1)),
      rows_(std::max(rows, 1)),
      pageRows_(rows_),
      firstCell_(firstCell),
      listControl_(listControl) {
  std::lock_guard lock(g_mutex);
  g_lists.push_back(this);
}

NaglowkowaListaPrzyciskowa::~NaglowkowaListaPrzyciskowa() {
  std::lock_guard lock(g_mutex);
  g_lists.erase(std::remove(g_lists.begin(), g_lists.end(), this), g_lists.end());
}

void NaglowkowaListaPrzyciskowa::SetPagingButtons(int firstPage, int pageBack, int pageForward, int lastPage) {
  firstPage_ = firstPage;
  pageBack_ = pageBack;
  pageForward_ = pageForward;
  lastPage_ = lastPage;
}

void NaglowkowaListaPrzyciskowa::SetFooter(int controlId) { footer_ = controlId; }

// The argument -1 asks the owner for its count. The cap of 32767 keeps each row number within the
// short that RowText passes on.
int NaglowkowaListaPrzyciskowa::RowCount() {
  if (!owner_) return 0;
  return static_cast<int>(std::clamp<intptr_t>(owner_->HandleSlot(rowSlot_, -1, 0), 0, 32767));
}

// Row -2 asks for the footer, as Show does; a null answer to that is not asked again.
const char* NaglowkowaListaPrzyciskowa::RowText(int row) {
  if (!owner_ || row < -2) return nullptr;
  intptr_t text = owner_->HandleSlot(rowSlot_, static_cast<short>(row), 0);
  // Null once: the rows changed since the last ask; the answer now holds.
  if (!text && row >= 0) text = owner_->HandleSlot(rowSlot_, static_cast<short>(row), 0);
  return reinterpret_cast<const char*>(text);
}

void NaglowkowaListaPrzyciskowa::FillRow(int cellId, int /*row*/, int /*column*/, int /*selected*/,
                                         const char* text) {
  lodrik::HostSetControlText(cellId, lodrik::RowButtonText(text ? text : "").c_str());
}

// Fills pageRows_ rows from first_, then the footer and the paging buttons. Rows past the count
// still go through FillRow, with row -1 and empty text, so nothing of the former page stays in
// them.
void NaglowkowaListaPrzyciskowa::Show() {
  const int count = RowCount();
  const int pageRows = pageRows_;
  for (int r = 0; r < pageRows; ++r) {
    const int row = first_ + r;
    std::string text;
    if (row < count) {
      const char* t = RowText(row);
      text = t ? t : "";
    }
    std::size_t start = 0;
    for (int c = 0; c < columns_; ++c) {
      std::string part;
      // The last part leaves start one past the end, so the remaining columns come out empty:
      // "7\rAla" over three columns gives "7", "Ala" and "".
      if (start <= text.size()) {
        std::size_t end = text.find('\r', start);
        if (end == std::string::npos) end = text.size();
        part = text.substr(start, end - start);
        start = end + 1;
      }
      FillRow(firstCell_ + r * columns_ + c, row < count ? row : -1, c, row < count && row == current_ ? 1 : 0,
              part.c_str());
    }
  }
  if (footer_) {
    const char* t = RowText(-2);
    std::string footer = t ? t : "";
    if (footer.compare(0, 3, kUtf8Mark) == 0)
      footer = lodrik::ConvertText(trubek::kUtf8, trubek::kMazovia, footer.substr(3));
    lodrik::HostSetControlText(footer_, footer.c_str());
  }
  auto paging = [&](int id, bool off) {
    if (id > 0) lodrik::HostSetControlFlag(id, dialogs::kDisabled, off ? 1 : 0);
  };
  paging(firstPage_, first_ == 0);
  paging(pageBack_, first_ == 0);
  paging(pageForward_, first_ + pageRows >= count);
  paging(lastPage_, first_ + pageRows >= count);
  lodrik::HostSetControlFlag(0, dialogs::kRepaint, 1);
}

// A negative row keeps the current one, and the result is clamped to the rows there are. The page
// moves when the row is off it or its start is not a multiple of pageRows_: with 10 rows a page,
// row 23 gives a page from 20.
void NaglowkowaListaPrzyciskowa::SetCurrent(int row) {
  const int count = RowCount();
  if (row >= 0) current_ = row;
  current_ = std::clamp(current_, 0, std::max(count - 1, 0));
  if (listControl_) lodrik::HostSetControlValue(listControl_, current_);
  // Holds for one call only; after it the page follows the current row again.
  if (keepPage_) {
    keepPage_ = false;
  } else if (current_ < first_ || current_ >= first_ + pageRows_ || first_ % pageRows_ != 0) {
    first_ = current_ / pageRows_ * pageRows_;
  }
  // The page never starts past the last row.
  if (first_ >= count) first_ = count > 0 ? (count - 1) / pageRows_ * pageRows_ : 0;
  Show();
}

// Cell ids are counted over all rows_, so hiding the lower rows does not renumber the rest.
// SetCurrent(-1) then fits the page to the new size and fills it.
void NaglowkowaListaPrzyciskowa::SetVisibleRows(int rows) {
  pageRows_ = std::clamp(rows, 1, rows_);
  for (int r = 0; r < rows_; ++r)
    for (int c = 0; c < columns_; ++c)
      lodrik::HostSetControlFlag(firstCell_ + r * columns_ + c, dialogs::kHidden, r >= pageRows_ ? 1 : 0);
  SetCurrent(-1);
}

short NaglowkowaListaPrzyciskowa::CreateCells(short controlId, short eventCode, int* handled) {
  int dummy = 0;
  int& done = handled ? *handled : dummy;
  done = 0;
  // An id above 0x7FFF arrives as a negative short; the cast gives back the number the ids below
  // are compared with.
  const int id = static_cast<uint16_t>(controlId);
  if (eventCode == dialogs::kStart) {
    if (listControl_) lodrik::HostSetControlFlag(listControl_, dialogs::kHidden, 1);
    SetCurrent(current_);
    return dialogs::kDefault;
  }
  if (eventCode != dialogs::kCommand) return dialogs::kDefault;
  if (IsCell(id)) {
    // With firstCell_ 100, four columns and first_ 20, cell 109 is 9 / 4 = 2 rows down, so row 22.
    const int row = first_ + (id - firstCell_) / columns_;
    if (row >= RowCount()) {
      // A cell below the last row: the press is taken here and the current row stays.
      done = 1;
      return dialogs::kHandled;
    }
    current_ = row;
    if (listControl_) lodrik::HostSetControlValue(listControl_, row);
    return dialogs::kDefault;
  }
  const int count = RowCount();
  // The start of the last page, which paging forward may not pass: 45 rows by 10 give 40.
  const int lastFirst = count > 0 ? (count - 1) / pageRows_ * pageRows_ : 0;
  int to = -1;
  if (firstPage_ > 0 && id == firstPage_) to = 0;
  else if (pageBack_ > 0 && id == pageBack_) to = std::max(first_ - pageRows_, 0);
  else if (pageForward_ > 0 && id == pageForward_) to = std::min(first_ + pageRows_, lastFirst);
  else if (lastPage_ > 0 && id == lastPage_) to = lastFirst;
  if (to < 0) return dialogs::kDefault;
  // Paging moves the page alone; current_ stays where it was, even off the page, until a cell is
  // pressed or SetCurrent runs.
  first_ = to;
  Show();
  done = 1;
  return dialogs::kHandled;
}

namespace lodrik {

int HostGetVisibleRows(int controlId) {
  NaglowkowaListaPrzyciskowa* list = ListOf(controlId);
  // A dialog's own list of rows gives the rows it shows at once.
  return list ? list->FirstShown() : RunningListPageRows(controlId);
}

void HostKeepListPage(int controlId) {
  if (NaglowkowaListaPrzyciskowa* list = ListOf(controlId)) list->KeepPage();
}

}  // namespace lodrik
