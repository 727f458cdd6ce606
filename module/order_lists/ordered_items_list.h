#pragma once
// The ordered-items list of the order window and of the split dialog: one
// row per order line over the host's list of rows of cells, a cell for the
// quantity, one for the name with its notes, one for the value, and on the
// self-service screen a fourth that deletes the line. The row texts come
// from the window (CZamowienie2::OrderedItemRowText); this file also holds
// the unit-name match of the quantity counts by unit.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "hostapi/buttons.h"
#include "hostapi/header_button_list.h"

namespace mesora {

class ListaZamowionych;

// The cell colours a row text selects with its numbers 1-6 (host colour
// values); any other number selects the first.
COLORREF OrderedItemColour(int number);

// A cell of the list: a text button showing a text in the cell's two
// colours (the second from a 0x05 code up to a 0x01), with a background
// for the selected row.
class OrderedItemCell : public OvCustomButton {
 public:
  OrderedItemCell(ListaZamowionych* list, int controlId);
  ~OrderedItemCell() override;
  // The text (module code page) with its renderer codes.
  void SetText(const char* text);
  const std::string& Text() const { return text_; }
  void SetColours(int first, int second) {
    first_ = first;
    second_ = second;
  }
  int FirstColour() const { return first_; }
  int SecondColour() const { return second_; }
  void SetBackground(uint32_t colour) { background_ = colour; }
  uint32_t Background() const { return background_; }
  // The caption format (HostButtonTextFormat's flags).
  void SetFormat(int flags) { format_ = flags; }
  int Format() const { return format_; }
  // The cell's text without leading blanks (the host's character-cell
  // rendering).
  int GetText(char* out, int outSize, int width, int lines) override;
  void Paint(platform::Canvas& dc, int state, RECT* r) override;
  // The list is gone: the cell no longer tells it of its own end.
  void ForgetList() { list_ = nullptr; }

 private:
  ListaZamowionych* list_;
  std::string text_;
  int first_ = 1, second_ = 1;
  uint32_t background_ = 0xFFFFFFFFu;
  int format_ = 0;
};

// The three cell classes of the columns: quantity, value, delete.
class OvIloscButton : public OrderedItemCell {
 public:
  using OrderedItemCell::OrderedItemCell;
};
class OvWartoscButton : public OrderedItemCell {
 public:
  using OrderedItemCell::OrderedItemCell;
};
class OvUsunButton : public OrderedItemCell {
 public:
  using OrderedItemCell::OrderedItemCell;
};

class ListaZamowionych : public NaglowkowaListaPrzyciskowa {
 public:
  static constexpr int kMaxColumns = 4;
  static constexpr uint32_t kSelectedBackground = 0xC888C0FF;
  static constexpr int kDeletePicture = 28032;
  static constexpr int kDefaultFormat = static_cast<int>(0x80000005u);

  // owner: the dialog whose slot rowSlot gives the rows and whose slot
  // eventSlot takes a tapped row (key 13 with event 1).
  ListaZamowionych(WDialogBase* owner, int rowSlot, int eventSlot, int columns, int rows, int firstCell,
                   int listControl);
  ~ListaZamowionych() override;

  // At the start builds the cells; a tap on a row's cell makes the row
  // current and hands it to the owner (handled, -2); every event then goes
  // to the base list.
  short CreateCells(short controlId, short eventCode, int* handled) override;
  // One cell: two leading colour numbers, then the cell's text.
  void FillRow(int cellId, int row, int column, int selected, const char* text) override;
  // The column's caption format, for the cells there are and those to
  // come: the format before.
  int SetColumnStyle(int column, int format);
  // The column of the cell tapped last (-1 none yet).
  int TappedColumn() const { return tappedColumn_; }
  // The row (of the whole list) and column of a cell control on the page
  // shown; false when the id is no cell of the list or its row is empty.
  bool CellPlace(int controlId, int* row, int* column);
  // The cell object of a control, null when there is none (not built yet
  // or already gone with its dialog).
  OrderedItemCell* Cell(int controlId) const;
  void CellGone(OrderedItemCell* cell);

 private:
  std::vector<OrderedItemCell*> cells_;
  int formats_[kMaxColumns] = {kDefaultFormat, kDefaultFormat, kDefaultFormat, kDefaultFormat};
  int tappedColumn_ = -1;
};

// A unit entry of the quantity counts by unit: a unit text and how many of
// its characters (with its terminating zero) are compared.
struct UnitEntry {
  const char* text;
  int length;
};
// 1 when one of the entries matches the unit text (at most unitSize bytes):
// the unit text is measured up to 4 characters, plus one when shorter; an
// entry matches when its length is not above that measure and its first
// `length` characters equal the unit's without regard to case.
int UnitNameMatches(const UnitEntry* entries, int count, const char* unit, size_t unitSize = 6);

}  // namespace mesora
