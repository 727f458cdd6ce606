// The ordered-items list: its cells, their texts and colours, and the
// unit-name match.
#include "module/order_lists/ordered_items_list.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "hostapi/host_slots.h"
#include "hostapi/trubek.h"
#include "module/buttons/group_buttons.h"
#include "module/inc/host_edge.h"
#include "module/inc/trace.h"
#include "platform/canvas.h"

namespace mesora {
namespace {

// Turns row texts into coloured cells and taps back into rows. FillRow takes the two leading
// colour numbers off a text and gives the rest to a cell, which splits it into runs when it
// paints. The list creates the cells at the start event and keeps plain pointers to them in
// cells_, indexed by control id less FirstCell(), while the dialog owns the attached objects.
// Either side may go first, so a dying cell clears its slot and a dying list makes its cells
// forget it.
constexpr COLORREF kColours[6] = {0x000000, 0xFF0000, 0xC800FF, 0x0000FF, 0x0000FF, 0x00C800};
constexpr COLORREF kFace = RGB(222, 226, 232);
constexpr int kPagingPictures[2][2] = {{28022, 28029}, {28023, 28028}};

// A run of a cell's text in one of its two colours.
struct Run {
  std::string text;  // module code page
  bool second;
};

// The lines of a cell's text: 0x05 switches to the second colour, 0x01
// back; a renderer code "\x01X\x01" is taken off (X 'o' crosses the cell
// out); other codes below 0x20 are not shown.
std::vector<std::vector<Run>> CellLines(const std::string& text, bool* crossed) {
  std::vector<std::vector<Run>> lines(1);
  bool second = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char ch = static_cast<unsigned char>(text[i]);
    // Tested before the plain 0x01, which shares its first byte. "\x01o\x01\x01Cola" loses three
    // bytes and sets crossed, then the fourth byte selects the first colour and "Cola" is shown.
    // The bound on i + 2 leaves a 0x01 near the end of the text a plain colour code.
    if (ch == 0x01 && i + 2 < text.size() && text[i + 2] == '\x01' && std::isalpha(static_cast<unsigned char>(text[i + 1]))) {
      if (text[i + 1] == 'o') *crossed = true;
      i += 2;
      continue;
    }
    if (ch == 0x05) {
      second = true;
      continue;
    }
    if (ch == 0x01) {
      second = false;
      continue;
    }
    if (ch == '\n') {
      lines.emplace_back();
      continue;
    }
    if (ch < 0x20) continue;
    std::vector<Run>& line = lines.back();
    // A run starts only when a character is shown, so colour codes with no text between them leave
    // no empty runs, and a blank line keeps its height with no run in it.
    if (line.empty() || line.back().second != second) line.push_back({{}, second});
    line.back().text += static_cast<char>(ch);
  }
  return lines;
}

std::string Utf8(const std::string& mazovia) {
  // Three bytes for each input byte hold any character up to U+FFFF in UTF-8, so the converted
  // text fits. A result of 0 or less gives an empty string.
  std::string out(mazovia.size() * 3 + 1, '\0');
  const int n = HostConvertCodePage(trubek::kMazovia, trubek::kUtf8, mazovia.data(),
                                    static_cast<int>(mazovia.size()), out.data(), static_cast<int>(out.size()));
  out.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return out;
}

}  // namespace

// Numbers count from 1: number 2 reads kColours[1], 0xFF0000, which is blue because a COLORREF
// keeps red in its low byte. Numbers 4 and 5 give the same red, and 0 or 95 falls back to black.
COLORREF OrderedItemColour(int number) { return number >= 1 && number <= 6 ? kColours[number - 1] : kColours[0]; }

// ---- the cells ----

OrderedItemCell::OrderedItemCell(ListaZamowionych* list, int controlId)
    : OvCustomButton(controlId, 5, 0), list_(list) {}

OrderedItemCell::~OrderedItemCell() {
  if (list_) list_->CellGone(this);
}

void OrderedItemCell::SetText(const char* text) {
  text_ = text ? text : "";
  Refresh();
}

int OrderedItemCell::GetText(char* out, int outSize, int /*width*/, int /*lines*/) {
  if (!out || outSize <= 0) return 0;
  // A text of blanks alone moves start to its end, so an empty string is copied and the answer is
  // still 1; 0 is kept for a missing or empty buffer. One byte of outSize is held back for the
  // terminating zero.
  size_t start = text_.find_first_not_of(' ');
  if (start == std::string::npos) start = text_.size();
  const size_t n = std::min(text_.size() - start, static_cast<size_t>(outSize - 1));
  std::memcpy(out, text_.data() + start, n);
  out[n] = 0;
  return 1;
}

void OrderedItemCell::Paint(platform::Canvas& dc, int /*state*/, RECT* r) {
  GuardedCallback([&] {
    const RECT area = *r;
    // 0xFFFFFFFF stands for no background of its own. Otherwise the top byte is masked off, so
    // kSelectedBackground 0xC888C0FF paints as 0x88C0FF.
    const COLORREF face = background_ == 0xFFFFFFFFu ? kFace : (background_ & 0x00FFFFFFu);
    dc.FillRect(area, face);
    dc.FrameRect(area, RGB(150, 150, 150));
    bool crossed = false;
    const auto lines = CellLines(text_, &crossed);
    dc.Save();
    dc.ClipRect(area);
    const platform::TextMetrics m = dc.Metrics();
    const int total = m.height * static_cast<int>(lines.size());
    // Centres the block of lines: two lines of 12 in a cell 40 high start 8 below its top. Text
    // taller than the cell starts at the top, and the clip cuts its lower end.
    int y = area.top + std::max((area.bottom - area.top - total) / 2, 0);
    for (const auto& line : lines) {
      int x = area.left + 3;
      for (const Run& run : line) {
        const std::string t = Utf8(run.text);
        dc.SetTextColour(OrderedItemColour(run.second ? second_ : first_));
        dc.TextOut(x, y, t);
        x += dc.TextExtent(t).cx;
      }
      // A line that showed nothing gets no stroke, such as the blank first line of an add-on's
      // name. The stroke takes the first colour even through text in the second.
      if (crossed && x > area.left + 3) {
        dc.SetPen(OrderedItemColour(first_), 1);
        dc.Line(area.left + 3, y + m.height / 2, x, y + m.height / 2);
      }
      y += m.height;
    }
    dc.Restore();
  });
}

// ---- the list ----

ListaZamowionych::ListaZamowionych(WDialogBase* owner, int rowSlot, int eventSlot, int columns, int rows,
                                   int firstCell, int listControl)
    : NaglowkowaListaPrzyciskowa(owner, rowSlot, eventSlot, std::clamp(columns, 1, kMaxColumns), rows, firstCell,
                                 listControl) {
  // The page buttons follow the cells: a page back, a page forward.
  const int after = firstCell + Columns() * Rows();
  SetPagingButtons(0, after, after + 1, 0);
}

ListaZamowionych::~ListaZamowionych() {
  // The cells belong to the dialog and may outlive the list; without this their destructors would
  // call CellGone on a list that is gone.
  for (OrderedItemCell* c : cells_)
    if (c) c->ForgetList();
}

OrderedItemCell* ListaZamowionych::Cell(int controlId) const {
  if (!IsCell(controlId)) return nullptr;
  const size_t i = static_cast<size_t>(controlId - FirstCell());
  return i < cells_.size() ? cells_[i] : nullptr;
}

// The slot is set to null rather than erased, because Cell() finds a cell by its position and the
// later ones must not move.
void ListaZamowionych::CellGone(OrderedItemCell* cell) { std::replace(cells_.begin(), cells_.end(), cell, static_cast<OrderedItemCell*>(nullptr)); }

int ListaZamowionych::SetColumnStyle(int column, int format) {
  MESORA_TRACE(-320801);
  if (column < 0 || column >= kMaxColumns) return 0;
  const int before = formats_[column];
  formats_[column] = format;
  // Cells lie row by row, so one column is every Columns()-th cell: with 4 columns, column 2 is
  // cells 2, 6, 10 and so on.
  for (size_t i = static_cast<size_t>(column); i < cells_.size(); i += static_cast<size_t>(Columns()))
    if (cells_[i]) cells_[i]->SetFormat(format);
  return before;
}

bool ListaZamowionych::CellPlace(int controlId, int* row, int* column) {
  MESORA_TRACE(-320805);
  if (!IsCell(controlId) || Columns() <= 0 || PageRows() <= 0) return false;
  // The division and multiplication round the host's row down to the start of its page. With 12
  // rows on a page and 3 columns, host row 14 gives 12, and the cell at offset 5 is row 13, column
  // 2.
  const int r = HostGetVisibleRows(ListControl()) / PageRows() * PageRows() + (controlId - FirstCell()) / Columns();
  if (r < 0 || r >= RowCount()) return false;
  if (row) *row = r;
  if (column) *column = (controlId - FirstCell()) % Columns();
  return true;
}

short ListaZamowionych::CreateCells(short controlId, short eventCode, int* handled) {
  MESORA_TRACE(-320802);
  int dummy = 0;
  int& done = handled ? *handled : dummy;
  done = 0;
  // Control ids above 32767 arrive as negative shorts; the cast restores them before they are
  // compared with FirstCell().
  const int id = static_cast<uint16_t>(controlId);
  if (eventCode == dialogs::kStart) {
    // Cells of an earlier start are released before assign() drops their pointers, since the
    // list's destructor could no longer reach them.
    for (OrderedItemCell* c : cells_)
      if (c) c->ForgetList();
    cells_.assign(static_cast<size_t>(Columns() * Rows()), nullptr);
    for (int i = 0; i < Columns() * Rows(); ++i) {
      const int column = i % Columns();
      const int cellId = FirstCell() + i;
      OrderedItemCell* cell = nullptr;
      switch (column) {
        case 0: cell = new OvIloscButton(this, cellId); break;
        case 2: cell = new OvWartoscButton(this, cellId); break;
        case 3: cell = new OvUsunButton(this, cellId); break;
        default: cell = new OrderedItemCell(this, cellId); break;
      }
      // The index stays inside formats_ because the constructor clamps the columns to kMaxColumns.
      // Formats set before the cells existed take effect here.
      cell->SetFormat(formats_[column]);
      // The dialog owns the cell from here; one it refuses is ours to free.
      if (HostAttachControlObject(cellId, cell) != 0) {
        // The slot stays null for a refused cell, so FillRow passes that cell's text to the base
        // list instead.
        cell->ForgetList();
        delete cell;
        continue;
      }
      cells_[static_cast<size_t>(i)] = cell;
      HostSetControlFlag(cellId, OddEvenState(i), 1);
      if (column == 3) HostSetControlIcon(cellId, kDeletePicture, -1, 0, nullptr);
    }
    const short answer = NaglowkowaListaPrzyciskowa::CreateCells(controlId, eventCode, handled);
    const int paging[2] = {FirstCell() + Columns() * Rows(), FirstCell() + Columns() * Rows() + 1};
    for (int k = 0; k < 2; ++k) {
      HostSetControlText(paging[k], "");
      HostSetControlIcon(paging[k], kPagingPictures[k][0], kPagingPictures[k][1], 0, nullptr);
    }
    HostSetControlText(FirstCell() + Columns() * Rows() + 2, "");
    return answer;
  }
  if (eventCode == dialogs::kCommand && IsCell(id)) {
    const int row = HostGetVisibleRows(ListControl()) / PageRows() * PageRows() + (id - FirstCell()) / Columns();
    // A tap below the last row is swallowed: it counts as handled, but the current row and the
    // tapped column stay as they were.
    if (row >= RowCount()) {
      done = 1;
      return dialogs::kHandled;
    }
    // Column and current row are set before the owner is called, so its handler can already read
    // them.
    tappedColumn_ = (id - FirstCell()) % Columns();
    SetCurrent(row);
    HostKeepListPage(ListControl());
    if (Owner()) Owner()->HandleSlot(EventSlot(), 13, dialogs::kCommand);
    done = 1;
    return dialogs::kHandled;
  }
  return NaglowkowaListaPrzyciskowa::CreateCells(controlId, eventCode, handled);
}

void ListaZamowionych::FillRow(int cellId, int row, int /*column*/, int selected, const char* text) {
  MESORA_TRACE(-320803);
  OrderedItemCell* cell = Cell(cellId);
  const char* t = text ? text : "";
  int first = 1, second = 1;
  // Both bytes must be there, so an empty or one-byte text keeps its content and gets colours 1
  // and 1. A separator row starting with underscores loses two of them as number 95, which paints
  // black.
  if (t[0] && t[1]) {
    first = static_cast<unsigned char>(t[0]);
    second = static_cast<unsigned char>(t[1]);
    t += 2;
  }
  if (!cell) {
    NaglowkowaListaPrzyciskowa::FillRow(cellId, row, 0, selected, t);
    return;
  }
  cell->SetColours(first, second);
  cell->SetText(t);
  cell->SetBackground(selected ? kSelectedBackground : 0xFFFFFFFFu);
}

// ---- units ----

int UnitNameMatches(const UnitEntry* entries, int count, const char* unit, size_t unitSize) {
  MESORA_TRACE(-320804);
  if (!entries || !unit) return 0;
  // The extra one takes in the terminating zero: "kg" measures 3 and can meet an entry of length
  // 3, while "litry" stops at 4. Entries longer than 4 therefore match nothing.
  size_t measure = strnlen(unit, std::min<size_t>(unitSize, 4));
  if (measure < 4) ++measure;
  for (int e = 0; e < count; ++e) {
    const UnitEntry& entry = entries[e];
    if (!entry.text || entry.length <= 0 || static_cast<size_t>(entry.length) > measure) continue;
    bool equal = true;
    for (int k = 0; k < entry.length && equal; ++k) {
      // Past unitSize a zero is used instead of reading on, so a unit that fills its field without
      // a terminator is compared as if it had one.
      const unsigned char a = static_cast<unsigned char>(static_cast<size_t>(k) < unitSize ? unit[k] : 0);
      const unsigned char b = static_cast<unsigned char>(entry.text[k]);
      equal = std::tolower(a) == std::tolower(b);
      if (a == 0) break;
    }
    if (equal) return 1;
  }
  return 0;
}

}  // namespace mesora
