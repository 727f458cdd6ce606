/*
 * Turns the tagged datagrams of a sales program into the texts, rows and mode of an on-screen
 * receipt, and the local time into a clock face. Values collect in state_ and receipt lines in
 * lines_ over several datagrams; one that carries the end mark moves lines and totals into rows_
 * and lets mode_ take over pendingMode_. Rows are laid out again whenever the number of positions
 * or the left edge changes, which also blanks their texts. Nothing here takes the lock, so callers
 * sharing an object must hold Lock() around the calls.
 */
#include "receipt_overlay.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "display_text.h"

namespace display {
namespace {

constexpr char32_t kClockGlyphs[12] = {0xC2, 0xB7, 0xB8, 0xB9, 0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF, 0xC0, 0xC1};
const char* const kWeekdays[7] = {"niedziela", "poniedziałek", "wtorek", "środa", "czwartek", "piątek", "sobota"};

void SetText(SlideRecord& r, std::string_view text) { CopyCut(r.text, sizeof r.text, text); }
// Ends the text at its first byte and leaves the rest in place; emptiness is tested as text[0]
// throughout the class.
void ClearText(SlideRecord& r) { r.text[0] = 0; }
void ClearTexts(OverlayRow& row) {
  ClearText(row.left);
  ClearText(row.right);
}

// Position and size come in whole units and are stored in thousandths, so x = 90 becomes 90000.
// What is not passed, such as width and lines, keeps the built-in default until the caller changes
// it.
SlideRecord Element(const char* font, int style, int anchor, int x, int y, int size, int32_t colour) {
  SlideRecord r = BuiltInSlideDefaults();
  CopyCut(r.fontName, sizeof r.fontName, font);
  r.style = style;
  r.anchor = anchor;
  r.x = x * 1000;
  r.y = y * 1000;
  r.fontSize = size * 1000;
  r.colour = colour;
  return r;
}

// One horizontal and one vertical value add up to an anchor, in the coding ParseAnchor also
// produces: kR + kM = 6.
constexpr int kL = 0, kR = 2, kC = 1, kM = 4;

// A number in the usual decimal notation at p; false when none is there,
// or it is not finite or beyond what a receipt can hold.
bool ReadAmount(const char* p, double* value, const char** end = nullptr) {
  const char* q = p;
  while (*q == ' ') ++q;
  const char* start = q;
  if (*q == '+' || *q == '-') ++q;
  // Checked ahead of strtod, which would skip a TAB and take the next field's number for an empty
  // one, and would also accept words such as inf and nan.
  if (!(std::isdigit(static_cast<unsigned char>(*q)) ||
        (*q == '.' && std::isdigit(static_cast<unsigned char>(q[1])))))
    return false;
  char* stop = nullptr;
  const double v = std::strtod(start, &stop);
  // Set before the range check, so the line parser can step over a number that is then refused for
  // its size.
  if (end) *end = stop;
  if (!std::isfinite(v) || std::fabs(v) > 1e12) return false;
  *value = v;
  return true;
}

bool ReadInteger(const char* p, long* value) {
  char* stop = nullptr;
  // strtol reports overflow through errno but does not reset it on success.
  errno = 0;
  const long v = std::strtol(p, &stop, 10);
  if (stop == p || errno) return false;
  *value = v;
  return true;
}

// A text value: up to the first TAB, at most `width` bytes, cut at a
// character boundary.
std::string TextValue(std::string_view rest, size_t width) {
  const size_t tab = rest.find('\t');
  std::string_view v = rest.substr(0, tab == std::string_view::npos ? rest.size() : tab);
  return std::string(v.substr(0, Utf8CutLength(v, width)));
}

std::string Money(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  return buf;
}

}  // namespace

// A full-hour face is turned until its minute hand points to the nearest five minutes, and the
// glyph is picked so that the hour hand is right after the turn. 3:13 gives m = 15 and k = 3,
// hence glyph (3 - 3 + 12) % 12 = 0 at angle -90000: both hands at three.
ClockFace ClockFor(const std::tm& local) {
  ClockFace f;
  int hour = local.tm_hour, minute = local.tm_min;
  char buf[96];
  std::snprintf(buf, sizeof buf, "%hu:%02hu", static_cast<unsigned short>(hour), static_cast<unsigned short>(minute));
  f.time = buf;
  const int wd = local.tm_wday >= 0 && local.tm_wday < 7 ? local.tm_wday : 0;
  std::snprintf(buf, sizeof buf, "%s     %hu.%02hu.%04hu", kWeekdays[wd], static_cast<unsigned short>(local.tm_mday),
                static_cast<unsigned short>(local.tm_mon + 1), static_cast<unsigned short>(local.tm_year + 1900));
  f.date = buf;
  // Adding 2 makes the division by 5 round to the nearest step, which can carry into the next
  // hour: 23:58 becomes hour 0, m = 0.
  int m = minute + 2;
  if (m >= 60) {
    m -= 60;
    hour = hour == 23 ? 0 : hour + 1;
  }
  const int k = m / 5;
  // From half past on the hour hand is nearer the next hour, so one is added: 10:30 gives k = 6
  // and glyph (10 - 6 + 1 + 12) % 12 = 5. The + 12 keeps the dividend from going negative.
  f.glyphIndex = (hour % 12 - k + (k >= 6 ? 1 : 0) + 12) % 12;
  f.angle = -30 * k * 1000;
  return f;
}

std::string ClockGlyphText(int index) {
  // The double modulo also brings negative indexes into 0..11: -1 becomes 11.
  return Utf8Of(std::u16string(1, static_cast<char16_t>(kClockGlyphs[((index % 12) + 12) % 12])));
}

int ClockGlyphIndexOf(const std::string& text) {
  const std::u16string u = Utf16Of(text);
  if (u.size() != 1) return -1;
  for (int i = 0; i < 12; ++i)
    if (u[0] == kClockGlyphs[i]) return i;
  return -1;
}

ReceiptOverlay::ReceiptOverlay(int positions) {
  BuildOverlayElements();
  SetReceiptPositions(positions);
}

void ReceiptOverlay::BuildOverlayElements() {
  clockGlyph = Element("Wingdings", 1, kC + kM, 90, 640, 100, Rgb(255, 255, 0));
  time = Element("Arial CE", 1, kL + kM, 140, 640, 60, Rgb(255, 255, 0));
  date = Element("Arial CE", 1, kR + kM, -70, 640, 60, Rgb(255, 255, 200));
  sum = Element("Arial CE", 1, kR + kM, -70, 895, 60, Rgb(255, 255, 100));
  sum.width = 860000;
  sum.lines = 1000;
  item.left = Element("Arial CE", 0, kL + kM, 60, 770, 60, Rgb(255, 255, 255));
  item.left.charWidth = 80000;
  item.left.width = 860000;
  item.left.lines = 1000;
  item.right = Element("Arial CE", 0, kR + kM, -70, 770, 60, Rgb(255, 255, 255));
  item.right.width = 500000;
  item.right.lines = 1000;
  caption.left = Element("Arial CE", 1, kL + kM, 50, 830, 60, Rgb(0, 0, 96));
  caption.left.charWidth = 80000;
  caption.left.width = 570000;
  caption.left.lines = 1000;
  caption.right = Element("Arial CE", 1, kR + kM, leftEdge_ - 50, 900, 60, Rgb(0, 0, 96));
  caption.right.width = 500000;
  caption.right.lines = 1000;
  graphic = BuiltInSlideDefaults();
  graphic.colour = Rgb(255, 255, 255);
}

void ReceiptOverlay::SetReceiptPositions(int n) {
  // Zero or less means 8, and 42 is the ceiling. The line store gets three slots more than there
  // are rows, at positions_ and up, for sum, payment and change; all stored lines are dropped.
  positions_ = n <= 0 ? 8 : n > 42 ? 42 : n;
  rowHeight_ = 800 / positions_;
  lines_.assign(static_cast<size_t>(positions_ + 3), ReceiptLine{});
  rows_.assign(static_cast<size_t>(positions_), OverlayRow{});
  lineCount_ = 0;
  // The new rows carry no layout yet; this call gives them one with the edge unchanged.
  SetReceiptLeftEdge(leftEdge_);
}

void ReceiptOverlay::SetReceiptLeftEdge(int a) {
  rightEdge_ = 990;
  leftEdge_ = a >= 0 && a <= 990 ? a : 10;
  receiptWidth_ = 950 - leftEdge_;
  columnWidth_ = receiptWidth_ * 90 / 100;
  for (int i = 0; i < positions_; ++i) LayoutReceiptRow(i);
}

void ReceiptOverlay::LayoutReceiptRow(int i) {
  OverlayRow& row = rows_[static_cast<size_t>(i)];
  const int h = rowHeight_;
  const int y = ((i + 1) * h + 30) * 1000;
  // Starting from the defaults also empties the row's texts, so they stay blank until
  // FillReceiptRows runs again.
  row.left = BuiltInSlideDefaults();
  row.right = BuiltInSlideDefaults();
  for (SlideRecord* e : {&row.left, &row.right}) {
    e->anchor = (e == &row.left ? kL : kR) + kM;
    e->y = y;
    e->style = 0;
    e->colour = Rgb(0, 0, 96);
    e->lines = 1000;
  }
  row.left.x = (leftEdge_ + 20) * 1000;
  row.right.x = (rightEdge_ - 20) * 1000;
  row.left.charWidth = 80000;
  row.left.width = columnWidth_ * 1000;
  row.right.width = columnWidth_ * 1000;
  // With few, tall rows the left text is set smaller than the right one: 8 positions give h = 100,
  // so 74000 against 94000. From 10 positions on both are equal.
  row.left.fontSize = positions_ < 6 ? h * 500 - 6000 : positions_ < 10 ? h * 800 - 6000 : h * 1000 - 6000;
  row.right.fontSize = h * 1000 - 6000;
}

bool ReceiptOverlay::FormatReceiptLine(OverlayRow* row, ReceiptLine line) {
  // A quantity of one would just repeat the value as the price, so both are left out. The line is
  // a copy, so the stored flags survive.
  if ((line.flags & kLineValue) && line.quantity >= 0.999995 && line.quantity <= 1.000005)
    line.flags &= ~(kLinePrice | kLineQuantity);
  ClearTexts(*row);
  std::string left;
  if (line.flags & kLineQuantity) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.4f", line.quantity);
    std::string q = buf;
    while (!q.empty() && q.back() == '0') q.pop_back();
    // "3.0000" has become "3." by now and loses its point, while "2.5000" is already "2.5".
    if (!q.empty() && q.back() == '.') q.pop_back();
    left += q + " * ";
  }
  if (line.flags & kLinePrice) left += Money(line.price) + " ";
  if (line.flags & kLineName) left += std::string(line.name, strnlen(line.name, sizeof line.name));
  SetText(row->left, left);
  if (line.flags & kLineValue) SetText(row->right, Money(line.value));
  return row->left.text[0] || row->right.text[0];
}

int ReceiptOverlay::FillReceiptRows() {
  const ReceiptLine* specials[3] = {&lines_[static_cast<size_t>(positions_)],
                                    &lines_[static_cast<size_t>(positions_ + 1)],
                                    &lines_[static_cast<size_t>(positions_ + 2)]};
  int e = 0;
  for (const ReceiptLine* s : specials)
    if (s->flags & kLineName) ++e;
  const int n = lineCount_, p = positions_;
  const int f = std::max(0, n + e - p);
  int row = 0, filled = 0;
  for (int i = f; i < n && row < p - e; ++i, ++row)
    if (FormatReceiptLine(&rows_[static_cast<size_t>(row)], lines_[static_cast<size_t>(i)])) ++filled;
  for (; row < p - e; ++row) ClearTexts(rows_[static_cast<size_t>(row)]);
  for (const ReceiptLine* s : specials) {
    // With fewer positions than totals, the row check keeps the later totals from running past the
    // rows.
    if (!(s->flags & kLineName) || row >= p) continue;
    OverlayRow& r = rows_[static_cast<size_t>(row++)];
    ClearText(r.left);
    SetText(r.right, std::string_view(s->name, strnlen(s->name, sizeof s->name)));
  }
  return filled;
}

bool ReceiptOverlay::HasContent() const {
  return lineCount_ > 0 || sum.text[0] || item.left.text[0] || item.right.text[0];
}

// Leaves the three total slots, state_, the caption and the graphic as they are; BEG: and PAR: are
// what reset the state and the slots.
bool ReceiptOverlay::ClearOverlay() {
  if (!HasContent()) return false;
  ClearText(sum);
  ClearTexts(item);
  for (OverlayRow& r : rows_) ClearTexts(r);
  lineCount_ = 0;
  return true;
}

void ReceiptOverlay::UpdateClock(const std::tm& local) {
  const ClockFace f = ClockFor(local);
  SetText(time, f.time);
  SetText(date, f.date);
  SetText(clockGlyph, ClockGlyphText(f.glyphIndex));
  clockGlyph.angle = f.angle;
}

void ReceiptOverlay::ClearSpecialRows() {
  for (int i = 0; i < 3; ++i) lines_[static_cast<size_t>(positions_ + i)] = ReceiptLine{};
}

int ReceiptOverlay::ParseReceiptFeedMessage(const char* datagram, size_t length) {
  if (!datagram) return 0;
  // The copy ends in a zero even if the datagram does not, which strtod, strtol and the pointers
  // from tag() depend on.
  const std::string text(datagram, strnlen(datagram, length));
  auto tag = [&](const char* name) -> const char* {
    const size_t at = text.find(name);
    return at == std::string::npos ? nullptr : text.c_str() + at + std::strlen(name);
  };
  auto rest = [&](const char* p) { return std::string_view(p, static_cast<size_t>(text.c_str() + text.size() - p)); };

  // Starts a new item. Without this tag, values from earlier datagrams stay in state_ and are
  // completed by later ones.
  if (const char* p = tag("BEG:"); p && *p == 0x01) {
    state_ = ReceiptState{};
    ClearTexts(caption);
    pendingMode_ = kModeItem;
  }
  if (const char* p = tag("PAR:"); p && *p == 0x01) {
    lineCount_ = 0;
    ClearSpecialRows();
  }
  long n;
  if (const char* p = tag("LEWY:"); p) SetReceiptLeftEdge(ReadInteger(p, &n) && n >= 0 && n <= 990 ? int(n) : 10);
  // A long may be wider than an int, so the range is checked before the cast.
  if (const char* p = tag("SKAD:"); p && ReadInteger(p, &n) && n >= INT32_MIN && n <= INT32_MAX)
    state_.source = static_cast<int>(n);
  if (const char* p = tag("DBG:"); p && ReadInteger(p, &n) && onSkipFaulty) onSkipFaulty(n != 0 ? 1 : 0);
  if (const char* p = tag("NAZ:"); p) {
    CopyCut(state_.name, sizeof state_.name, TextValue(rest(p), 120));
    state_.flags |= kLineName;
  }
  double v;
  // A number that cannot be read leaves the earlier value and its flag alone; the same holds for
  // price and value.
  if (const char* p = tag("ILO:"); p && ReadAmount(p, &v)) state_.quantity = v, state_.flags |= kLineQuantity;
  if (const char* p = tag("CEN:"); p && ReadAmount(p, &v)) state_.price = v, state_.flags |= kLinePrice;
  if (const char* p = tag("WAR:"); p && ReadAmount(p, &v)) state_.value = v, state_.flags |= kLineValue;
  if (const char* p = tag("GRA:"); p) {
    std::string_view r = rest(p);
    // remove_prefix beyond the end is undefined, hence the limit to what is left.
    r.remove_prefix(std::min<size_t>(2, r.size()));
    const size_t quote = r.find('"');
    r = r.substr(0, quote == std::string_view::npos ? r.size() : quote);
    CopyCut(state_.graphic, sizeof state_.graphic, r);
    if (state_.graphic[0]) state_.flags |= kStateGraphic;
  }
  struct Total {
    const char* tag;
    char* field;
    uint32_t flag;
    int slot;
  } totals[] = {{"SUM:", state_.sum, kStateSum, 0},
                {"WPLATA:", state_.payment, kStatePayment, 1},
                {"RESZTA:", state_.change, kStateChange, 2}};
  for (const Total& t : totals) {
    const char* p = tag(t.tag);
    if (!p) continue;
    // The size is written out because sizeof on the pointer t.field would not give the array's
    // size.
    CopyCut(t.field, 101, TextValue(rest(p), 100));
    state_.flags |= t.flag;
    ReceiptLine& slot = lines_[static_cast<size_t>(positions_ + t.slot)];
    slot = ReceiptLine{};
    CopyCut(slot.name, sizeof slot.name, t.field);
    slot.flags = kLineName;
  }
  // Returns before any line record is read or shown, though the tags above have already taken
  // effect.
  if (text.find("KONIEC:") != std::string::npos) {
    state_.flags |= kStateEnd;
    return -1;
  }

  size_t after = 0;  // where the text after the last line record starts
  for (size_t at = text.find("LIN:"); at != std::string::npos; at = text.find("LIN:", after)) {
    if (lineCount_ >= positions_ - 1 && lineCount_ > 0) {
      for (int i = 1; i < lineCount_; ++i) lines_[static_cast<size_t>(i - 1)] = lines_[static_cast<size_t>(i)];
      --lineCount_;
    }
    if (positions_ - 1 <= 0) break;
    ReceiptLine& line = lines_[static_cast<size_t>(lineCount_)];
    line = ReceiptLine{};
    size_t p = at + 4;
    const size_t nameEnd = text.find_first_of("\t\n", p);
    const size_t stop = nameEnd == std::string::npos ? text.size() : nameEnd;
    CopyCut(line.name, sizeof line.name, std::string_view(text).substr(p, stop - p));
    if (stop > p) line.flags |= kLineName;
    p = stop;
    static const uint32_t kFieldFlags[3] = {kLineQuantity, kLinePrice, kLineValue};
    double* fields[3] = {&line.quantity, &line.price, &line.value};
    for (int k = 0; k < 3 && p < text.size() && text[p] == '\t'; ++k) {
      ++p;
      const char* end = nullptr;
      if (ReadAmount(text.c_str() + p, fields[k], &end)) line.flags |= kFieldFlags[k];
      // A field runs to its separator; a last field without its line feed
      // ends with its number, so the tags after it are still found.
      const size_t next = text.find_first_of(k < 2 ? "\t\n" : "\n", p);
      // A separator behind the next tag belongs to another record. In "LIN:A\t2\t3.50\t7.00END:"
      // the last field has no line feed, so p moves to the end of 7.00 and END: is still found.
      const size_t boundary = std::min(text.find("LIN:", p), text.find("END:", p));
      if (next != std::string::npos && next < boundary)
        p = next;
      else if (end && end > text.c_str() + p)
        p = static_cast<size_t>(end - text.c_str());
    }
    if (p < text.size() && text[p] == '\n') ++p;
    after = p;
    ++lineCount_;
  }

  int result = 0;
  // Searching behind the last record keeps an "END:" inside a line's name from counting as the end
  // mark.
  const size_t end = text.find("END:", after);
  const bool ended = end != std::string::npos && end + 4 < text.size() && text[end + 4] == 0x1A;
  if (ended) {
    if (FillReceiptRows() > 0) pendingMode_ = kModeList;
    result = 1;
  }
  if ((state_.flags & kLineValue) && state_.quantity >= 0.999995 && state_.quantity <= 1.000005)
    state_.flags &= ~(kLinePrice | kLineQuantity);
  // Sum and item are rebuilt from state_ for each datagram that gets this far, so nothing from the
  // previous source remains in them.
  ClearText(sum);
  ClearTexts(item);
  const int source = state_.source;
  if (source == 0) {
    FormatReceiptLine(&item, state_);
    FormatReceiptLine(&caption, state_);
  } else {
    state_.graphic[0] = 0;
    state_.flags &= ~kStateGraphic;
  }
  if ((source == 0 || source == 1 || source == 2 || source == 4 || source == 5) && (state_.flags & kStateSum))
    SetText(sum, state_.sum);
  if (state_.flags & kStateGraphic) {
    SetText(graphic, state_.graphic);
    if (graphic.text[0]) pendingMode_ = kModeGraphic;
  }
  // Runs after the sum was set, so that the change, when known, replaces it.
  if (source == 1 || source == 5) {
    if (state_.flags & kStateChange) SetText(sum, state_.change);
    if (state_.flags & kStatePayment) SetText(item.right, state_.payment);
  }
  // The mode switches with a complete message; until then the choice waits in pendingMode_, where
  // a graphic outranks the list and the list the item.
  if (ended) mode_ = pendingMode_;
  return result;
}

}  // namespace display
