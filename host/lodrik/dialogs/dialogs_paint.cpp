// Painting of dialogs through the canvas: a plain look of the host's own.
// Captions are in the module code page with the host renderer's codes:
// "~X~" marks the hot letter (drawn underlined), 0x05 ... 0x01 a key label
// (shown as its text), 0x02 ... 0x01 a highlighted part (drawn bold), 0x01
// with 'c', 'l' or 'r' ahead of a line's text an alignment, 0xFF a hard
// space; other codes below 0x20 are not drawn.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/lodrik/dialogs/dialogs_runtime.h"
#include "host/lodrik/core/lodrik.h"
#include "hostapi/lodrik_exports.h"
#include "hostapi/trubek.h"

namespace lodrik {
namespace {

constexpr COLORREF kBack = RGB(242, 241, 237);
constexpr COLORREF kTitleBar = RGB(44, 82, 130);
constexpr COLORREF kTitleInk = RGB(255, 255, 255);
constexpr COLORREF kInk = RGB(20, 20, 20);
constexpr COLORREF kGreyInk = RGB(150, 150, 150);
constexpr COLORREF kFace = RGB(222, 226, 232);
constexpr COLORREF kTabShown = RGB(255, 255, 255);
constexpr COLORREF kFieldBack = RGB(255, 255, 255);
constexpr COLORREF kFieldFrame = RGB(110, 110, 110);
constexpr COLORREF kFocusFrame = RGB(40, 110, 220);
constexpr COLORREF kFrameLine = RGB(150, 150, 150);
constexpr COLORREF kListHeader = RGB(208, 214, 222);
constexpr COLORREF kListCurrent = RGB(44, 82, 130);
constexpr COLORREF kHelpBack = RGB(255, 255, 224);
constexpr int kFontHeight = 15;

enum class Align { kLeft, kCentre, kRight };

struct CaptionLine {
  std::string before, hot, after;  // UTF-8; hot is the underlined letter
  // Highlighted parts: byte ranges [first, second) of before + hot + after.
  std::vector<std::pair<std::size_t, std::size_t>> marked;
};

struct Caption {
  std::vector<CaptionLine> lines;
  bool centre = false;
  bool right = false;
};

std::string Utf8(const std::string& mazovia) { return ConvertText(trubek::kMazovia, trubek::kUtf8, mazovia); }

// The bytes of the character starting with lead (UTF-8); 1 for a stray byte.
std::size_t Utf8Length(unsigned char lead) { return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1; }

// A caption in the module's code page, or UTF-8 behind the byte-order mark
// (every line of it, and a hot letter of several bytes whole).
Caption ParseCaption(const std::string& text) {
  Caption c;
  const bool utf8 = text.rfind("\xEF\xBB\xBF", 0) == 0;
  struct Raw {
    std::string before, hot, after;
    std::vector<std::pair<std::size_t, std::size_t>> marked;  // in the raw bytes of before + hot + after
  };
  std::vector<Raw> raw(1);
  bool hotTaken = false;  // one hot letter in a caption
  bool marking = false;   // inside 0x02 ... 0x01
  auto out = [&]() -> std::string& { return raw.back().hot.empty() ? raw.back().before : raw.back().after; };
  auto length = [](const Raw& r) { return r.before.size() + r.hot.size() + r.after.size(); };
  auto startMark = [&] {
    if (!marking) raw.back().marked.emplace_back(length(raw.back()), std::string::npos);
    marking = true;
  };
  auto endMark = [&] {
    if (marking) raw.back().marked.back().second = length(raw.back());
    marking = false;
  };
  for (std::size_t i = utf8 ? 3 : 0; i < text.size(); ++i) {
    const unsigned char ch = static_cast<unsigned char>(text[i]);
    if (ch == '~') {
      if (!hotTaken && i + 1 < text.size() && text[i + 1] != '~' && static_cast<unsigned char>(text[i + 1]) >= 0x20) {
        const std::size_t bytes = utf8 ? Utf8Length(static_cast<unsigned char>(text[i + 1])) : 1;
        raw.back().hot = text.substr(i + 1, bytes);
        hotTaken = true;
        i += bytes;
        if (i + 1 < text.size() && text[i + 1] == '~') ++i;
      }
      continue;
    }
    if (ch == 0x05) {  // a key label up to 0x01
      std::size_t end = text.find('\x01', i + 1);
      if (end == std::string::npos) end = text.size();
      out() += text.substr(i + 1, end - i - 1);
      i = end;
      continue;
    }
    if (ch == 0x02) {
      startMark();
      continue;
    }
    if (ch == 0x01) {
      endMark();
      // An alignment stands ahead of the line's text; after text the byte
      // only ends a highlight ("\x02Po\x01lna").
      if (length(raw.back()) == 0 && i + 1 < text.size() &&
          (text[i + 1] == 'c' || text[i + 1] == 'l' || text[i + 1] == 'r')) {
        c.centre = text[i + 1] == 'c';
        c.right = text[i + 1] == 'r';
        ++i;
        if (i + 1 < text.size() && (text[i + 1] == '\x01' || (text[i + 1] >= '0' && text[i + 1] <= '9'))) ++i;
      }
      continue;
    }
    if (ch == '\n') {
      const bool carry = marking;
      endMark();
      raw.emplace_back();
      if (carry) startMark();
      continue;
    }
    if ((ch == 0xFF && !utf8) || ch == '\r' || ch == '\t') {
      out() += ' ';
      continue;
    }
    if (ch < 0x20) continue;
    out() += static_cast<char>(ch);
  }
  endMark();
  for (const Raw& r : raw) {
    CaptionLine line = utf8 ? CaptionLine{r.before, r.hot, r.after, {}}
                            : CaptionLine{Utf8(r.before), Utf8(r.hot), Utf8(r.after), {}};
    const std::string whole = r.before + r.hot + r.after;
    auto at = [&](std::size_t rawAt) { return utf8 ? rawAt : Utf8(whole.substr(0, rawAt)).size(); };
    for (const auto& [first, second] : r.marked)
      if (second > first) line.marked.emplace_back(at(first), at(second));
    c.lines.push_back(std::move(line));
  }
  return c;
}

std::string Plain(const CaptionLine& l) { return l.before + l.hot + l.after; }

// keepStart: a line wider than r starts at its left edge whatever its
// alignment, cut on the right (a column heading keeps its first letters).
void DrawCaption(platform::Canvas& cv, const RECT& r, const Caption& cap, Align align, COLORREF ink,
                 bool vcentre = true, bool keepStart = false) {
  if (cap.centre) align = Align::kCentre;
  if (cap.right) align = Align::kRight;
  cv.Save();
  cv.ClipRect(r);
  cv.SetTextColour(ink);
  const platform::TextMetrics m = cv.Metrics();
  const int lineHeight = m.height;
  const int total = lineHeight * static_cast<int>(cap.lines.size());
  int y = vcentre ? r.top + (RectHeight(r) - total) / 2 : r.top + 2;
  const platform::FontDescription plainFont = cv.Font();
  platform::FontDescription boldFont = plainFont;
  boldFont.weight = FW_BOLD;
  for (const CaptionLine& line : cap.lines) {
    const std::string text = Plain(line);
    // The line in runs of plain and highlighted (bold) text.
    struct Run {
      std::string text;
      bool bold;
    };
    std::vector<Run> runs;
    std::size_t from = 0;
    for (const auto& [first, second] : line.marked) {
      const std::size_t a = std::min(first, text.size()), b = std::min(second, text.size());
      if (a > from) runs.push_back({text.substr(from, a - from), false});
      if (b > a) runs.push_back({text.substr(a, b - a), true});
      from = std::max(from, b);
    }
    if (from < text.size() || runs.empty()) runs.push_back({text.substr(std::min(from, text.size())), false});
    int w = 0;
    for (const Run& run : runs) {
      if (run.bold) cv.SetFont(boldFont);
      w += cv.TextExtent(run.text).cx;
      if (run.bold) cv.SetFont(plainFont);
    }
    int x = r.left + 4;
    if (align == Align::kCentre) x = r.left + (RectWidth(r) - w) / 2;
    if (align == Align::kRight) x = r.right - 4 - w;
    if (keepStart) x = std::max<int>(x, r.left + 4);
    int runX = x;
    for (const Run& run : runs) {
      if (run.bold) cv.SetFont(boldFont);
      cv.TextOut(runX, y, run.text);
      runX += cv.TextExtent(run.text).cx;
      if (run.bold) cv.SetFont(plainFont);
    }
    if (!line.hot.empty()) {
      const int hx = x + cv.TextExtent(line.before).cx;
      const int hw = cv.TextExtent(line.hot).cx;
      cv.SetPen(ink, 1);
      cv.Line(hx, y + m.ascent + 2, hx + hw, y + m.ascent + 2);
    }
    y += lineHeight;
  }
  cv.Restore();
}

void DrawPlain(platform::Canvas& cv, const RECT& r, const std::string& mazovia, Align align, COLORREF ink) {
  DrawCaption(cv, r, ParseCaption(mazovia), align, ink);
}

// A control's colour carries its opacity in the top byte (0xC8: the colour
// at 200/255 over what lies under it); 0 and 0xFF are opaque.
uint8_t Opacity(COLORREF c) {
  const uint8_t a = static_cast<uint8_t>(c >> 24);
  return a == 0 ? 0xFF : a;
}

// The colour as it shows over a plain colour.
COLORREF Over(COLORREF c, COLORREF under) {
  const unsigned a = Opacity(c);
  auto mix = [a](unsigned top, unsigned low) { return static_cast<uint8_t>((top * a + low * (255 - a) + 127) / 255); };
  return RGB(mix(GetRValue(c), GetRValue(under)), mix(GetGValue(c), GetGValue(under)),
             mix(GetBValue(c), GetBValue(under)));
}

// Fills the control's area with its colour over what is painted there.
void FillControlColour(platform::Canvas& cv, const RECT& r, COLORREF c) {
  cv.FillRectAlpha(r, c & 0x00FFFFFFu, Opacity(c));
}

bool IsFontDescription(const std::string& caption) { return caption.find(",=") != std::string::npos; }

struct Column {
  Align align = Align::kLeft;
  int cells = -1;  // -1: the rest
  std::string title;
};

// "bc4Nr\rl-1Nazwa\rc12Typ\r": per column optional flag letters ('b', and
// the 'f', 'd', 'x' the kiosk's header puts ahead of its first column), the
// alignment letter, the width in cells (-1 the rest) and the title.
std::vector<Column> ListColumns(const std::string& caption) {
  std::vector<Column> cols;
  std::size_t start = 0;
  while (start < caption.size()) {
    std::size_t end = caption.find('\r', start);
    if (end == std::string::npos) end = caption.size();
    const std::string column = caption.substr(start, end - start);
    start = end + 1;
    std::size_t i = 0;
    while (i < column.size() && column[i] != '\0' && std::strchr("bfdx", column[i])) ++i;
    // 'p' (prawo) is the right alignment as the module's column texts write it.
    if (i >= column.size() || (column[i] != 'l' && column[i] != 'c' && column[i] != 'r' && column[i] != 'p'))
      return {};
    Column c;
    c.align = column[i] == 'c' ? Align::kCentre : (column[i] == 'r' || column[i] == 'p') ? Align::kRight : Align::kLeft;
    ++i;
    char* numberEnd = nullptr;
    const long cells = std::strtol(column.c_str() + i, &numberEnd, 10);
    if (numberEnd == column.c_str() + i) return {};
    c.cells = static_cast<int>(cells);
    c.title = column.substr(static_cast<std::size_t>(numberEnd - column.c_str()));
    cols.push_back(c);
  }
  return cols;
}

std::vector<std::string> SplitColumns(const std::string& row) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= row.size()) {
    std::size_t end = row.find('\r', start);
    if (end == std::string::npos) end = row.size();
    out.push_back(row.substr(start, end - start));
    start = end + 1;
  }
  if (out.size() > 1 && out.back().empty()) out.pop_back();
  return out;
}

void PaintButton(platform::Canvas& cv, RunningDialog& d, ControlState& c, RECT r, COLORREF ink) {
  const bool tab = (c.source->group & templates::kDataGroupBit) != 0;
  COLORREF face = c.colour != kNoColour ? Over(c.colour, kFace) : kFace;
  if (tab && d.Value(c) == 0) face = kTabShown;
  platform::Bevel bevel = platform::BevelFromFace(face, 1);
  cv.FillRect(r, face);
  RECT inside = r;
  cv.DrawBevelFrame(&inside, bevel, false);
  // A picture given to the button stands at its left, the caption beside it.
  if (c.image >= 0) {
    const int size = std::min(RectHeight(inside) - 4, 32);
    if (size > 0) {
      if (HostIcon* icon = HostLoadIconSized(c.image, size)) {
        HostDrawIcon(&cv, icon, inside.left + 2, inside.top + (RectHeight(inside) - size) / 2, size);
        HostDestroyIcon(icon);
        inside.left += size + 4;
        DrawPlain(cv, inside, c.caption, Align::kLeft, ink);
        return;
      }
    }
  }
  DrawPlain(cv, inside, c.caption, Align::kCentre, ink);
}

// The height of one option of a radio group.
int OptionHeight(const RECT& r, std::size_t options) {
  return std::max(kCellHeight, RectHeight(r) / static_cast<int>(std::max<std::size_t>(options, 1)));
}

// Whether a list shows a header row of column titles.
bool HasHeader(const std::vector<Column>& cols) {
  return std::any_of(cols.begin(), cols.end(), [](const Column& col) { return !col.title.empty(); });
}

void PaintRadio(platform::Canvas& cv, RunningDialog& d, ControlState& c, RECT r, COLORREF ink) {
  const std::vector<std::string> options = ChoiceOptions(c.caption);
  if (options.empty()) return;
  const int rowHeight = OptionHeight(r, options.size());
  const int chosen = d.Value(c);
  for (std::size_t i = 0; i < options.size(); ++i) {
    const int top = r.top + static_cast<int>(i) * rowHeight;
    if (top >= r.bottom) break;
    const int cy = top + rowHeight / 2;
    const RECT circle{r.left + 2, cy - 6, r.left + 15, cy + 7};
    cv.SetPen(kFieldFrame, 1);
    cv.SetBrush(kFieldBack);
    cv.Ellipse(circle);
    if (static_cast<int>(i) == chosen) {
      cv.SetPen(kInk, 1);
      cv.SetBrush(ink);
      cv.Ellipse(RECT{circle.left + 3, circle.top + 3, circle.right - 3, circle.bottom - 3});
    }
    DrawPlain(cv, RECT{r.left + 18, top, r.right, top + rowHeight}, options[i], Align::kLeft, ink);
  }
}

void PaintCheck(platform::Canvas& cv, RunningDialog& d, ControlState& c, RECT r, COLORREF ink) {
  const int cy = r.top + RectHeight(r) / 2;
  const RECT box{r.left + 2, cy - 7, r.left + 16, cy + 7};
  cv.FillRect(box, kFieldBack);
  cv.FrameRect(box, kFieldFrame, 1);
  if (c.field >= 0 && ((d.Value(c) >> c.bit) & 1)) {
    cv.SetPen(ink, 2);
    const POINT tick[] = {{box.left + 3, cy}, {box.left + 6, cy + 4}, {box.right - 3, cy - 4}};
    cv.Polyline(tick);
  }
  DrawPlain(cv, RECT{r.left + 20, r.top, r.right, r.bottom}, c.caption, Align::kLeft, ink);
}

// The columns' left and right edges in pixels within r (a width of -1 or 0
// takes the rest).
std::vector<RECT> ColumnCells(const std::vector<Column>& cols, const RECT& r) {
  std::vector<RECT> cells;
  int fixed = 0;
  for (const Column& col : cols)
    if (col.cells > 0) fixed += col.cells * kCellWidth;
  int x = r.left;
  for (const Column& col : cols) {
    // Width 0 hides a column; a negative width takes the rest.
    const int w = col.cells > 0 ? col.cells * kCellWidth : col.cells == 0 ? 0 : std::max(0, RectWidth(r) - fixed);
    cells.push_back(RECT{x, 0, std::min<int>(x + w, r.right), 0});
    x += w;
  }
  return cells;
}

// The row of column titles at the top of r; a title wider than its column
// shows its start, whatever the column's alignment.
void PaintColumnTitles(platform::Canvas& cv, const std::vector<Column>& cols, const std::vector<RECT>& cells,
                       const RECT& r, COLORREF ink) {
  cv.FillRect(RECT{r.left, r.top, r.right, r.top + kCellHeight}, kListHeader);
  for (std::size_t i = 0; i < cols.size(); ++i)
    DrawCaption(cv, RECT{cells[i].left, r.top, cells[i].right, r.top + kCellHeight}, ParseCaption(cols[i].title),
                cols[i].align, ink, true, true);
}

void PaintList(platform::Canvas& cv, RunningDialog& d, ControlState& c, RECT r, COLORREF ink) {
  cv.FillRect(r, kFieldBack);
  std::vector<Column> cols = ListColumns(c.caption);
  // A text given to the list, not a column layout, shows while it has no rows.
  const bool ownText = cols.empty() && !c.caption.empty() && !IsFontDescription(c.caption);
  if (cols.empty()) cols.push_back(Column{});
  const std::vector<RECT> cells = ColumnCells(cols, r);
  int top = r.top;
  if (HasHeader(cols)) {
    PaintColumnTitles(cv, cols, cells, r, ink);
    top += kCellHeight;
  }
  const int count = d.RowCount(c);
  const int current = d.Value(c);
  const int visible = std::max(1, (r.bottom - top) / kCellHeight);
  if (current < c.firstRow) c.firstRow = current;
  if (current >= c.firstRow + visible) c.firstRow = current - visible + 1;
  for (int row = c.firstRow; row < count && top + kCellHeight <= r.bottom; ++row, top += kCellHeight) {
    const bool isCurrent = row == current;
    if (isCurrent) cv.FillRect(RECT{r.left, top, r.right, top + kCellHeight}, kListCurrent);
    const std::vector<std::string> texts = SplitColumns(d.RowText(c, row));
    for (std::size_t i = 0; i < cols.size() && i < texts.size(); ++i)
      DrawPlain(cv, RECT{cells[i].left, top, cells[i].right, top + kCellHeight}, texts[i], cols[i].align,
                isCurrent ? kTitleInk : ink);
  }
  if (count == 0 && ownText)
    DrawCaption(cv, RECT{r.left, top, r.right, r.bottom}, ParseCaption(c.caption), Align::kLeft, ink, false);
  cv.FrameRect(r, kFieldFrame, 1);
}

void PaintField(platform::Canvas& cv, RunningDialog& d, ControlState& c, RECT r, COLORREF ink, bool focus) {
  cv.FillRect(r, c.colour != kNoColour ? Over(c.colour, kFieldBack) : kFieldBack);
  cv.FrameRect(r, focus ? kFocusFrame : kFieldFrame, focus ? 2 : 1);
  const bool number = c.source->format && c.source->format->IsNumber();
  std::string shown = d.ShownText(c);
  if (c.source->format && !number && (c.source->format->flags & templates::kMaskedFieldFlag))
    shown.assign(shown.size(), kSecretDot);
  RECT inside{r.left + 1, r.top, r.right - 1, r.bottom};
  if (shown.empty() && !c.caption.empty()) {
    DrawPlain(cv, inside, c.caption, Align::kLeft, kGreyInk);
  } else {
    Caption cap;
    cap.lines.push_back({Utf8(shown), "", ""});
    DrawCaption(cv, inside, cap, number ? Align::kRight : Align::kLeft, ink);
  }
}

void PaintDropDown(platform::Canvas& cv, RunningDialog& d, ControlState& c, RECT r, COLORREF ink, bool focus) {
  cv.FillRect(r, kFieldBack);
  cv.FrameRect(r, focus ? kFocusFrame : kFieldFrame, focus ? 2 : 1);
  const int arrow = std::min(16, RectWidth(r) / 3);
  const RECT button{r.right - arrow - 1, r.top + 1, r.right - 1, r.bottom - 1};
  cv.FillRect(button, kFace);
  const int cx = (button.left + button.right) / 2, cy = (button.top + button.bottom) / 2;
  cv.SetPen(ink, 1);
  cv.SetBrush(ink);
  const POINT triangle[] = {{cx - 4, cy - 2}, {cx + 4, cy - 2}, {cx, cy + 3}};
  cv.Polygon(triangle);
  Caption cap;
  cap.lines.push_back({Utf8(d.ShownText(c)), "", ""});
  DrawCaption(cv, RECT{r.left + 1, r.top, button.left, r.bottom}, cap, Align::kLeft, ink);
}

void PaintFrame(platform::Canvas& cv, ControlState& c, RECT r, COLORREF ink) {
  const int mid = r.top + kCellHeight / 2;
  cv.FrameRect(RECT{r.left + 2, mid, r.right - 2, r.bottom - 2}, kFrameLine, 1);
  const Caption cap = ParseCaption(c.caption);
  if (cap.lines.empty() || Plain(cap.lines[0]).empty()) return;
  const int w = cv.TextExtent(Plain(cap.lines[0])).cx + 8;
  const RECT label{r.left + 10, r.top, std::min<int>(r.left + 10 + w, r.right), r.top + kCellHeight};
  cv.FillRect(label, kBack);
  DrawCaption(cv, label, cap, Align::kLeft, ink);
}

void PaintControl(platform::Canvas& cv, RunningDialog& d, ControlState& c, bool focus) {
  const RECT r = d.Area(c);
  if (IsRectEmpty(r)) return;
  if (c.object) {
    cv.Save();
    cv.ClipRect(r);
    c.object->Paint(cv, r);
    cv.Restore();
    return;
  }
  const COLORREF ink = (c.state & dialogs::kDisabled) ? kGreyInk : kInk;
  switch (c.source->type) {
    case templates::kPushButton:
      PaintButton(cv, d, c, r, ink);
      break;
    case templates::kRadioGroup:
      PaintRadio(cv, d, c, r, ink);
      break;
    case templates::kCheckBox:
      PaintCheck(cv, d, c, r, ink);
      break;
    case templates::kLabel: {
      // A label holding a column layout ("l-1Nazwa\rc6Ilość\r") is
      // the header of the list under it: its titles in their columns.
      const std::vector<Column> cols =
          c.caption.find('\r') != std::string::npos ? ListColumns(c.caption) : std::vector<Column>{};
      if (!cols.empty() && HasHeader(cols)) {
        PaintColumnTitles(cv, cols, ColumnCells(cols, r), r, ink);
        break;
      }
      if (c.colour != kNoColour) FillControlColour(cv, r, c.colour);
      DrawCaption(cv, r, ParseCaption(c.caption), Align::kLeft, ink);
      break;
    }
    case templates::kArea:
      if (d.IsList(c)) {
        PaintList(cv, d, c, r, ink);
      } else {
        if (c.colour != kNoColour) FillControlColour(cv, r, c.colour);
        if (!IsFontDescription(c.caption)) DrawCaption(cv, r, ParseCaption(c.caption), Align::kLeft, ink, false);
      }
      break;
    case templates::kInputField:
      PaintField(cv, d, c, r, ink, focus);
      break;
    case templates::kDropDown:
      PaintDropDown(cv, d, c, r, ink, focus);
      break;
    case templates::kFrame:
      PaintFrame(cv, c, r, ink);
      break;
    default:
      break;
  }
}

}  // namespace

std::vector<std::string> CaptionLines(const std::string& mazovia, char* alignment) {
  const Caption cap = ParseCaption(mazovia);
  if (alignment) *alignment = cap.centre ? 'c' : cap.right ? 'r' : 0;
  std::vector<std::string> lines;
  for (const CaptionLine& l : cap.lines) lines.push_back(Plain(l));
  return lines;
}

int ChoiceAt(RunningDialog& d, ControlState& c, int y) {
  const RECT r = d.Area(c);
  if (y < r.top || y >= r.bottom) return -1;
  if (c.source->type == templates::kRadioGroup) {
    const std::size_t options = ChoiceOptions(c.caption).size();
    const int n = (y - r.top) / OptionHeight(r, options);
    return n < static_cast<int>(options) ? n : -1;
  }
  if (!d.IsList(c)) return -1;
  const int top = r.top + (HasHeader(ListColumns(c.caption)) ? kCellHeight : 0);
  if (y < top) return -1;
  const int row = c.firstRow + (y - top) / kCellHeight;
  return row < d.RowCount(c) ? row : -1;
}

int ListPageRows(RunningDialog& d, ControlState& c) {
  const RECT r = d.Area(c);
  const int header = HasHeader(ListColumns(c.caption)) ? kCellHeight : 0;
  return std::max(1, (r.bottom - r.top - header) / kCellHeight);
}

platform::Image PaintDialog(RunningDialog& d) {
  const int width = std::max(1, d.place.width * kCellWidth);
  const int height = kTitleHeight + std::max(0, d.place.height * kCellHeight);
  platform::Canvas cv(width, height, kBack);
  platform::FontDescription font;
  font.height = kFontHeight;
  cv.SetFont(font);
  // The title bar.
  cv.FillRect(RECT{0, 0, width, kTitleHeight}, kTitleBar);
  {
    platform::FontDescription bold = font;
    bold.weight = FW_BOLD;
    cv.Save();
    cv.SetFont(bold);
    DrawCaption(cv, RECT{4, 0, width - 4, kTitleHeight}, ParseCaption(d.title), Align::kLeft, kTitleInk);
    cv.Restore();
  }
  // Frames lie behind the other controls; of a dialog's pages only the shown one.
  const std::vector<int> pages = ControlPages(d);
  for (int pass = 0; pass < 2; ++pass) {
    for (std::size_t i = 0; i < d.controls.size(); ++i) {
      ControlState& c = d.controls[i];
      if ((c.source->type == templates::kFrame) != (pass == 0)) continue;
      if ((c.state & dialogs::kHidden) || !ControlOnShownPage(d, pages, i)) continue;
      PaintControl(cv, d, c, static_cast<int>(i) == d.focus);
    }
  }
  // The help line over the bottom row while the focused field names a hint.
  if (const std::string help = d.HelpText(); !help.empty() && d.place.height > 0) {
    const RECT line{0, height - kCellHeight, width, height};
    cv.FillRect(line, kHelpBack);
    DrawCaption(cv, RECT{4, line.top, width - 4, line.bottom}, ParseCaption(help), Align::kLeft, kInk);
  }
  return cv.Snapshot();
}

}  // namespace lodrik
