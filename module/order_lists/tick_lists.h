#pragma once
// The tick lists of the add-ons and set-components choosers: the host's
// row-button list over the rows of a chooser (44 row buttons in 4 columns,
// the page and line scroll buttons), each row showing a mark picture.
#include <cstdint>
#include <memory>
#include <string>

#include "hostapi/button_list.h"
#include "hostapi/dialogs.h"

namespace mesora {

namespace tick_list {
inline constexpr int kList = 16641;  // the template's list that keeps the current row
inline constexpr int kFirstRow = 16642;
inline constexpr int kRows = 44;
inline constexpr int kColumns = 4;
inline constexpr int kPageBack = 16686, kPageForward = 16687, kLineBack = 16688, kLineForward = 16689;
inline constexpr int kTitle = 17930;
inline constexpr int kPanel = 26034, kListPanel = 26021;
inline constexpr int kRowSlot = 2;  // the chooser's slot that gives the rows
inline constexpr int kOkPicture = 28003;
inline constexpr uint32_t kTitleColour = 0xC888C0FF;
inline constexpr uint32_t kPanelColour = 0xE0FFFF, kListPanelColour = 0xC0C0C0;
// Marks at the start of a row's text: ticked and not.
inline constexpr char kTicked = static_cast<char>(175);
inline constexpr char kUnticked = static_cast<char>(174);

inline bool IsRowButton(int id) { return id >= kFirstRow && id < kFirstRow + kRows; }
}  // namespace tick_list

// The row-button list both choosers share: a press of a row button makes
// its row current (the host list's own handling), the chooser then acts.
class TickList : public ListaPrzyciskowa {
 public:
  explicit TickList(WDialogBase* owner);
  int HandleEvent(short controlId, short eventCode, int* handled) override;
  // The row's text behind its first two characters (the mark and a blank)
  // with the picture of the row's mark.
  void FillItemText(int buttonId, int row, const char* text) override;
  // The picture of a row, from its text.
  virtual int RowPicture(int row, const char* text) = 0;
};

// What both choosers share: the current row kept as their dialog's data,
// their rows given through slot 2 (HandleEvent22) and the run of their
// template.
class TickList;
class TickChooser : public WDialogBase {
 public:
  TickChooser();
  ~TickChooser() override;
  intptr_t HandleSlot(int slot, short a, short b) override;
  // Row -1: the number of rows; a row: its text; 0 for a row that is not there.
  virtual intptr_t HandleEvent22(short row) = 0;
  int16_t currentRow = 0;

 protected:
  int RunTemplate(int templateId);
  // The current row as the dialog's list holds it.
  int ReadCurrentRow();
  // The shared part of an event: at the start the OK picture, the panels,
  // the title's colour and a new tick list (MakeList); then the list's
  // share of the event. True when the list's answer (in *answer) is final.
  bool OfferToList(short controlId, short eventCode, int* answer);
  virtual TickList* MakeList() = 0;
  TickList* List() const { return list_.get(); }

 private:
  std::unique_ptr<TickList> list_;
};

// A row's text for the list: its mark and the name ("%c %s"), kept in
// `buffer` for the host to read.
intptr_t TickRowText(std::string& buffer, bool ticked, const char* name);

// Puts the coloured panels and the title colour of a chooser's start.
void PaintChooserFrame();

}  // namespace mesora
