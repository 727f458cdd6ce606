#pragma once
// Host classes a module's dialog builds over its own template: the list of
// row buttons (ListaPrzyciskowa) and the coloured panel
// (OvCustomBackground). Linked from the host core library.
//
// A row button list shows the rows of one of its owner's list slots on a
// page of push buttons of the running dialog (first button id, button
// count, in columns) and keeps the current row in a list control of the
// template, so the dialog's data record carries it. HandleSlot(slot, -1, 0)
// answers the number of rows, HandleSlot(slot, row, 0) the address of the
// row's text (module code page; the renderer's codes between two \x01 are
// not shown on the buttons) or 0.
#include <cstdint>

#include "hostapi/control_object.h"
#include "hostapi/dialogs.h"

class __attribute__((visibility("default"))) ListaPrzyciskowa {
 public:
  // owner and rowSlot: the row source; listControl: the template's list
  // that keeps the current row (0: none; hidden at the start, the buttons
  // stand in its place).
  ListaPrzyciskowa(WDialogBase* owner, int rowSlot, int listControl, int firstButton, int buttonCount, int columns);
  virtual ~ListaPrzyciskowa();
  ListaPrzyciskowa(const ListaPrzyciskowa&) = delete;
  ListaPrzyciskowa& operator=(const ListaPrzyciskowa&) = delete;

  // The controls that move through the rows (0 or -1: none): a scroll bar
  // (kept only), the first page, a page back and forward, the last page, a
  // line of buttons back and forward.
  void SetScrollButtons(int scrollBar, int firstPage, int pageBack, int pageForward, int lastPage, int lineBack,
                        int lineForward);
  // The faces of the row buttons and of the current row's (kNoColour: the
  // host's own), and of the scroll buttons (enabled, disabled).
  void SetColours(uint32_t normal, uint32_t current);
  void SetScrollColours(uint32_t enabled, uint32_t disabled);

  // The list's share of the dialog's events, offered before the dialog's
  // own handling. The start shows the page with the current row; a scroll
  // control moves through the rows (handled, -2); a row button makes its
  // row current (not handled: the dialog acts on the press; a button with
  // no row is handled); a choice in the list control (event 4) makes that
  // row current and shows it. *handled (may be null) says whether the
  // answer is final.
  virtual int HandleEvent(short controlId, short eventCode, int* handled);
  // Shows one row on its button (the default: the row's text without the
  // renderer's codes); called for every shown row when the page is drawn.
  virtual void FillItemText(int buttonId, int row, const char* text);

  // Draws the page again (after the rows or their marks changed).
  void Refresh();
  // Makes the row current and shows the page that holds it.
  void SetCurrent(int row);
  int RowCount();
  int CurrentRow() const { return current_; }
  int FirstShown() const { return first_; }
  // The row shown on a button, -1 for a button that is not a row's; the
  // button of a row, 0 when it is not on the page.
  int RowOfButton(int buttonId);
  int ButtonOfRow(int row) const;
  // The row buttons become buttonCount buttons from firstButton on (the
  // page is not drawn again: Refresh).
  void SetButtons(int firstButton, int buttonCount);
  int FirstButton() const { return firstButton_; }
  int ButtonCount() const { return buttonCount_; }
  int Columns() const { return columns_; }
  WDialogBase* Owner() const { return owner_; }
  // The row's text from the row source ("" when it gives none).
  const char* RowText(int row);

 private:
  void MoveTo(int first);

  WDialogBase* owner_;
  int rowSlot_;
  int listControl_;
  int firstButton_;
  int buttonCount_;
  int columns_;
  int first_ = 0;
  int current_ = 0;
  int firstPage_ = 0, pageBack_ = 0, pageForward_ = 0, lastPage_ = 0, lineBack_ = 0, lineForward_ = 0;
  uint32_t normal_ = 0xFFFFFFFFu, currentColour_ = 0xFFFFFFFFu;
  uint32_t scrollEnabled_ = 0xFFFFFFFFu, scrollDisabled_ = 0xFFFFFFFFu;
};

// A panel filled with one colour (COLORREF; a top byte other than 0 is an
// opacity) for a control of a dialog, attached with HostAttachStaticObject.
class __attribute__((visibility("default"))) OvCustomBackground : public HostControlObject {
 public:
  OvCustomBackground(int controlId, uint32_t colour);
  ~OvCustomBackground() override;
  void Paint(platform::Canvas& canvas, const RECT& area) override;
  int ControlId() const { return controlId_; }
  uint32_t Colour() const { return colour_; }
  void SetColour(uint32_t colour) { colour_ = colour; }

 private:
  int controlId_;
  uint32_t colour_;
};
