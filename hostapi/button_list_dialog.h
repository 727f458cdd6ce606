#pragma once
// OvDialogListaPrzyciskowa: the host's button-list dialog. It shows the
// rows of a row source on a page of push buttons of a template (first
// button id, button count, in columns), scrolls and pages through them and
// answers the row tapped. A host class, linked from the host core library.
//
// The row source is a thunk of a dialog object's list slot: HandleSlot(
// slot, -1, 0) answers the number of rows, HandleSlot(slot, row, 0) the
// address of the row's text (module code page; the renderer's codes
// between two \x01 are not shown on the buttons) or 0. Without a row source
// the dialog asks its own RowText.
//
// Controls of the template besides the row buttons: OK (0x5001) takes the
// current row, Cancel (0x5002) or Esc cancels; 33792 and 30208 scroll one
// line of buttons up and down, 18176, 18688, 20736 and 20224 go to the
// first, previous, next and last page.
#include <cstdint>
#include <string>

#include "hostapi/dialogs.h"

class __attribute__((visibility("default"))) OvDialogListaPrzyciskowa : public WDialogBase {
 public:
  static constexpr int kScrollUp = 33792;
  static constexpr int kScrollDown = 30208;
  static constexpr int kFirstPage = 18176;
  static constexpr int kPreviousPage = 18688;
  static constexpr int kNextPage = 20736;
  static constexpr int kLastPage = 20224;

  // rows: the row source (null: RowText); owner: the object the rows belong
  // to (kept for the subclasses); title: the dialog's title (null or empty:
  // the template's). columns x lines buttons make a page when their product
  // is buttonCount; flags is kept for the subclasses.
  OvDialogListaPrzyciskowa(HostThunk* rows, void* owner, const char* title, int templateId, int firstButton,
                           int buttonCount, int columns, int flags, int lines);
  ~OvDialogListaPrzyciskowa() override;

  // The list's width in characters and its kind; both kept as given.
  void SetupCombo(int width, int kind);
  // At the start the page with the current row is shown; a row button
  // chooses its row and ends the dialog, the scroll and page buttons move
  // through the rows. Other events get the host's default.
  int HandleEvent(short controlId, short eventCode) override;
  // Runs the dialog with the row `preset` current (outside the rows: row 0):
  // the row chosen, 0x5002 when the dialog was cancelled or could not run.
  virtual int Select(int preset);
  // Rows when there is no row source: -1 the count, else a text or 0.
  virtual intptr_t RowText(int row);
  // Nonzero when the dialog can run: the module's block holds its template
  // and there are rows to show.
  virtual int Prepare();
  // Releases what the dialog holds (its title copy and its thunk); the
  // destructor calls it too, a second call does nothing.
  void Release();

  int RowCount();
  void* Owner() const { return owner_; }
  int TemplateId() const { return templateId_; }
  int FirstButton() const { return firstButton_; }
  int ButtonCount() const { return buttonCount_; }
  int Columns() const { return columns_; }
  int Lines() const { return lines_; }
  int Flags() const { return flags_; }
  int Width() const { return width_; }
  int Kind() const { return kind_; }
  int FirstShown() const { return first_; }
  int CurrentRow() const { return current_; }

 private:
  void ShowPage();
  void MoveTo(int first);
  intptr_t Row(int row);

  HostThunk* rows_;
  void* owner_;
  std::string title_;
  int templateId_;
  int firstButton_;
  int buttonCount_;
  int columns_;
  int flags_;
  int lines_;
  int width_ = 0;
  int kind_ = 0;
  int first_ = 0;
  int current_ = 0;
  int chosen_ = -1;
  HostThunk* own_ = nullptr;
};
