#pragma once
// NaglowkowaListaPrzyciskowa: the host's list of rows of cells. Each row of
// its owner's row source is shown on `columns` cells (push buttons of the
// running dialog numbered from firstCell, row after row), a page of `rows`
// rows at a time, with an optional footer control and paging buttons. A
// host class, linked from the host core library.
//
// The row source is the owner's list slot (WDialogBase::HandleSlot):
//   row -1   the number of rows;
//   row -2   the footer's text (module code page, or UTF-8 after the UTF-8
//            byte-order mark);
//   row n    the row's text, one part per cell separated by '\r'; null
//            means "the rows changed, ask again": the list asks once more
//            (a second null shows an empty row).
// The list's current row is kept in a list control of the template (0:
// none); HostGetVisibleRows and HostKeepListPage reach the list by that
// control.
#include <cstdint>

#include "hostapi/dialogs.h"

class __attribute__((visibility("default"))) NaglowkowaListaPrzyciskowa {
 public:
  // owner: the dialog object whose slots give the rows (rowSlot) and take
  // the list's events (eventSlot, kept for the subclasses).
  NaglowkowaListaPrzyciskowa(WDialogBase* owner, int rowSlot, int eventSlot, int columns, int rows, int firstCell,
                             int listControl);
  virtual ~NaglowkowaListaPrzyciskowa();
  NaglowkowaListaPrzyciskowa(const NaglowkowaListaPrzyciskowa&) = delete;
  NaglowkowaListaPrzyciskowa& operator=(const NaglowkowaListaPrzyciskowa&) = delete;

  // The list's share of the dialog's events, offered before the dialog's
  // own handling (subclasses build their cells here at the start). The
  // start shows the page with the current row; a paging button moves a
  // page (handled, -2); a cell of a row makes that row current (not
  // handled, the dialog acts on it; a cell without a row is handled).
  // *handled (may be null) says whether the answer is final.
  virtual short CreateCells(short controlId, short eventCode, int* handled);
  // Shows one cell: the part of the row's text for column `column` of row
  // `row` (-1: no row there), selected when the row is the current one.
  // The default shows the text on the control.
  virtual void FillRow(int cellId, int row, int column, int selected, const char* text);

  // The controls that page the list (0: none): the first page, a page back
  // and forward, the last page; and the footer control (0: none).
  void SetPagingButtons(int firstPage, int pageBack, int pageForward, int lastPage);
  void SetFooter(int controlId);

  // Makes the row current and shows the page that holds it (unless the
  // page is kept); -1 keeps the current row and shows the page again.
  void SetCurrent(int row);
  int CurrentIndex() const { return current_; }
  // The first row shown (a multiple of the page length).
  int FirstShown() const { return first_; }
  // Shows pages of `rows` rows (1 up to the rows the list was made with):
  // the cells of the rows beyond are hidden, those up to it shown again,
  // and the page with the current row is shown.
  void SetVisibleRows(int rows);
  // The rows of a page: those the list was made with unless set fewer.
  int PageRows() const { return pageRows_; }
  // The next page shown stays where it is even when the current row is
  // not on it (HostKeepListPage).
  void KeepPage() { keepPage_ = true; }
  int RowCount();
  // The row's text from the row source (null when it gives none, after
  // the one repeated ask).
  const char* RowText(int row);

  WDialogBase* Owner() const { return owner_; }
  int RowSlot() const { return rowSlot_; }
  int EventSlot() const { return eventSlot_; }
  int Columns() const { return columns_; }
  int Rows() const { return rows_; }
  int FirstCell() const { return firstCell_; }
  int ListControl() const { return listControl_; }
  int Footer() const { return footer_; }
  // Whether the control is one of the list's cells.
  bool IsCell(int controlId) const {
    return controlId >= firstCell_ && controlId < firstCell_ + columns_ * rows_;
  }

 private:
  void Show();

  WDialogBase* owner_;
  int rowSlot_;
  int eventSlot_;
  int columns_;
  int rows_;
  int pageRows_;
  int firstCell_;
  int listControl_;
  int footer_ = 0;
  int firstPage_ = 0, pageBack_ = 0, pageForward_ = 0, lastPage_ = 0;
  int first_ = 0;
  int current_ = 0;
  bool keepPage_ = false;
};
