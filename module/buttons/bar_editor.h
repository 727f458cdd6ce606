#pragma once
// The editor of the function-button bar ("Definowanie przycisków"): a
// waiter's commands placed set by set and position by position. The
// operator editor unpacks the waiter's layout, runs the editor over the
// current layout and packs it back when the editor ends with OK.
#include <cstdint>
#include <string>

#include "hostapi/dialogs.h"
#include "module/buttons/button_bars.h"

namespace mesora {

inline constexpr int kBarEditorTemplate = 32180;
// The rows of the command list: the 95 commands and the spacer that
// empties a position.
inline constexpr int kEditorRows = 96;
inline constexpr int kEditorSpacerRow = 95;
inline constexpr int kEditorRowsShown = 20;

// The list of commands on the editor's cells: 20 rows of two cells (picture
// 17665 + 2r, description 17666 + 2r) with four paging buttons
// 17705-17708 (first, back, forward, last page).
class CListaPrzyciskow {
 public:
  // The first row shown and the current row.
  int First() const { return first_; }
  int Current() const { return current_; }
  // The row of a cell, -1 for a cell past the last row or another control.
  int RowOfCell(int controlId) const;
  // A paging button or a cell: handled (the page drawn, a cell's row made
  // current); other controls: false.
  bool HandleEvent(int controlId);
  // Draws the shown rows on their cells.
  void Fill();
  void SetPictureSize(int size) { pictureSize_ = size; }

 private:
  void FillRow(int cell, int row);
  int first_ = 0;
  int current_ = 0;
  int pictureSize_ = 0;
};

class CZamowienieEdytorPrzyciskow : public WDialogBase {
 public:
  CZamowienieEdytorPrzyciskow();
  ~CZamowienieEdytorPrzyciskow() override;
  int HandleEvent(short controlId, short eventCode) override;

  // The editor's run over a layout of 54 command indices: 1 and the layout
  // changed when it ends with OK, else 0 and the layout as it was.
  int EditButtonBarLayout(int32_t* layout);

  // The text of row `row` of the command list (-1: the count as text is
  // not used; see RowCount): caption and tooltip separated by "\r".
  const char* RowText(int row);
  static int RowCount() { return kEditorRows; }

  int CurrentSet() const { return set_; }
  int CurrentPosition() const { return position_; }
  const int32_t* Working() const { return working_; }

 private:
  int Event(short controlId, short eventCode);
  void Start();
  void SelectSet(int set);
  void SelectPosition(int position);
  void ShowPosition(int position);
  void Place(int row);

  CListaPrzyciskow* list_ = nullptr;
  int position_ = 8;
  int set_ = 0;
  int32_t working_[kBarLayoutSize] = {};
  std::string rowText_;
};

// Runs the editor over the current layout: 1 when it ended with OK.
int RunButtonBarEditor();

}  // namespace mesora
