/*
 * Draws text elements, pictures and gradient panels on a canvas, and decodes picture files into
 * images for it. DrawTextElement sets the colours and repeats DrawTextAt for an outline;
 * DrawTextAt turns the element's relative numbers into pixels, picks the font and hands one line,
 * or several wrapped ones, to DrawSingleLine, which shortens and places them. TurnPoint is the one
 * rotation used for text boxes, line positions and clock hands, and FitRect serves both whole and
 * cropped pictures. Nothing is kept here between calls; changes to the canvas are enclosed in Save
 * and Restore by the outer functions.
 */
#include "display_paint.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "display_text.h"
#include "gdi_objects.h"
#include "receipt_overlay.h"

namespace display {
namespace {

constexpr int64_t kMaxPicturePixels = 64LL * 1000 * 1000;

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// A full extent is 1,000,000, so 500,000 of 1920 gives 960. The product needs 64 bits: 1,000,000
// times 3840 is already beyond an int.
int Px(int64_t thousandthsOfPerMille, int extent) {
  return static_cast<int>(thousandthsOfPerMille * extent / 1000000);
}

// Zero stands for the centre and a negative value counts back from the far edge: -100,000 becomes
// 900,000.
int32_t Position(int32_t v) { return v == 0 ? 500000 : v < 0 ? 1000000 + v : v; }

platform::FontDescription FontOf(const SlideRecord& e, const RECT& window) {
  platform::FontDescription f;
  const int h = window.bottom - window.top;
  f.face = e.fontName[0] ? std::string(e.fontName, strnlen(e.fontName, sizeof e.fontName)) : "DejaVu Sans";
  f.height = -std::max(1, Px(e.fontSize, h));
  f.weight = (e.style & 1) ? FW_BOLD : FW_NORMAL;
  f.italic = (e.style & 2) != 0;
  // Character width is a horizontal scale of the letters.
  const int percent = e.charWidth / 1000;
  // An unset width and 100 both give exactly 100, the value by which DrawTextAt skips its
  // measuring pass.
  f.widthPercent = percent == 0 || percent == 100 ? 100 : std::clamp(percent, 1, 1000);
  // The element holds thousandths of a degree and the font takes tenths: 90,000 becomes 900.
  f.angle = e.angle / 100;
  return f;
}

bool IsClockFace(const SlideRecord& e) { return Lower(e.fontName) == "wingdings"; }

// The clock face for hour index i (12 o'clock first), turned by the angle:
// a dial with the hour hand on i and the minute hand on 12.
void DrawClockFace(platform::Canvas& canvas, int cx, int cy, int size, int index, int32_t angle, COLORREF colour) {
  const int r = std::max(2, size / 2);
  const GdiObject dialPen = MakePen(std::max(1, r / 8), colour), handPen = MakePen(std::max(1, r / 6), colour);
  canvas.Save();
  canvas.SetPen(colour, std::max(1, r / 8));
  canvas.SetBrush(kNoColour);
  canvas.Ellipse(RECT{cx - r, cy - r, cx + r, cy + r});
  canvas.SetPen(colour, std::max(1, r / 6));
  const double hour = index * 30.0;
  // Hands as points before turning: the minute hand up, the hour hand at
  // its hour; both turned clockwise by the element's angle (negative).
  const int hx = cx + static_cast<int>(std::lround(std::sin(hour * M_PI / 180) * r * 0.5));
  // Screen y grows downwards, hence the minus. Index 3 is 90 degrees: hx is cx + r / 2 and hy is
  // cy.
  const int hy = cy - static_cast<int>(std::lround(std::cos(hour * M_PI / 180) * r * 0.5));
  const POINT h = TurnPoint(hx, hy, cx, cy, angle);
  const POINT m = TurnPoint(cx, cy - r * 8 / 10, cx, cy, angle);
  canvas.Line(cx, cy, h.x, h.y);
  canvas.Line(cx, cy, m.x, m.y);
  canvas.Restore();
}

struct Box {
  POINT corners[4];
};

// The anchor bits say which point of the box lies on (ax, ay): 1 the middle and 2 the right edge,
// 4 the middle and 8 the bottom, with left and top when unset. Anchor 5 with a 200 x 40 box at
// (400, 300) gives left 300 and top 280 before turning.
Box TurnedBox(int ax, int ay, int w, int h, int anchor, int32_t angle) {
  const int left = ax - ((anchor & 1) ? w / 2 : (anchor & 2) ? w : 0);
  const int top = ay - ((anchor & 4) ? h / 2 : (anchor & 8) ? h : 0);
  Box b;
  const POINT raw[4] = {{left, top}, {left + w, top}, {left + w, top + h}, {left, top + h}};
  for (int i = 0; i < 4; ++i) b.corners[i] = TurnPoint(raw[i].x, raw[i].y, ax, ay, angle);
  return b;
}

bool Inside(const Box& b, const RECT& w) {
  for (const POINT& p : b.corners)
    if (p.x < w.left || p.x > w.right || p.y < w.top || p.y > w.bottom) return false;
  return true;
}

// One line with its anchor at (ax, ay): the drawn width in pixels.
int DrawSingleLine(platform::Canvas& canvas, const RECT& window, const SlideRecord& e, std::u16string text, int ax,
                   int ay, int maxWidth) {
  const int W = window.right - window.left;
  const int H = window.bottom - window.top;
  if (IsClockFace(e)) {
    const int index = ClockGlyphIndexOf(Utf8Of(text));
    if (index < 0) return 0;
    const int size = std::max(1, Px(e.fontSize, H));
    const int anchor = e.anchor < 0 ? 0 : e.anchor;
    // The dial is drawn about its centre, so the anchor is converted to one: with no anchor bits
    // the centre lies half the size to the right and below.
    const int cx = ax + ((anchor & 1) ? 0 : (anchor & 2) ? -size / 2 : size / 2);
    const int cy = ay + ((anchor & 4) ? 0 : (anchor & 8) ? -size / 2 : size / 2);
    DrawClockFace(canvas, cx, cy, size, index, e.angle, canvas.TextColour());
    return size;
  }
  (void)W;
  if (maxWidth > 0)
    while (!text.empty() && canvas.TextExtent(text).cx > maxWidth) text.pop_back();
  const int anchor = e.anchor < 0 ? 0 : e.anchor;
  SIZE s = canvas.TextExtent(text);
  Box box = TurnedBox(ax, ay, s.cx, s.cy, anchor, e.angle);
  // Shortening goes on until all four turned corners lie in the window. The last character is kept
  // even if it sticks out, so an anchor near the edge still shows something.
  while (!Inside(box, window) && text.size() > 1) {
    text.pop_back();
    s = canvas.TextExtent(text);
    box = TurnedBox(ax, ay, s.cx, s.cy, anchor, e.angle);
  }
  if (text.empty()) return 0;
  // Corner 0 is the turned top left corner, where the text starts; the font set by DrawTextAt
  // carries the same angle.
  canvas.TextOut(box.corners[0].x, box.corners[0].y, text);
  return s.cx;
}

// Breaks the text into lines that fit the width.
std::vector<std::u16string> Wrap(platform::Canvas& canvas, const std::u16string& text, int maxWidth) {
  std::vector<std::u16string> lines;
  size_t start = 0;
  while (start <= text.size()) {
    size_t lf = text.find(u'\n', start);
    if (lf == std::u16string::npos) lf = text.size();
    std::u16string paragraph = text.substr(start, lf - start);
    // An empty paragraph adds no line, so blank lines in the text take no room.
    while (!paragraph.empty()) {
      if (canvas.TextExtent(paragraph).cx <= maxWidth) {
        lines.push_back(paragraph);
        paragraph.clear();
        break;
      }
      // The longest part ending before a blank that fits.
      size_t cut = std::u16string::npos;
      for (size_t blank = paragraph.find(u' '); blank != std::u16string::npos; blank = paragraph.find(u' ', blank + 1)) {
        if (canvas.TextExtent(std::u16string_view(paragraph).substr(0, blank)).cx > maxWidth) break;
        cut = blank;
      }
      // The blank at the cut is dropped with the erase. A cut at 0 would add an empty line, so a
      // paragraph with a leading blank and a word that is too long goes to the split by
      // characters.
      if (cut != std::u16string::npos && cut > 0) {
        lines.push_back(paragraph.substr(0, cut));
        paragraph.erase(0, cut + 1);
        continue;
      }
      // Not even the first word fits: as many characters as fit (one at least).
      size_t n = 1;
      while (n < paragraph.size() && canvas.TextExtent(std::u16string_view(paragraph).substr(0, n + 1)).cx <= maxWidth)
        ++n;
      lines.push_back(paragraph.substr(0, n));
      paragraph.erase(0, n);
    }
    if (lf >= text.size()) break;
    start = lf + 1;
  }
  return lines;
}

int DrawTextAt(platform::Canvas& canvas, const RECT& window, const SlideRecord& e) {
  const int W = window.right - window.left;
  const int H = window.bottom - window.top;
  const platform::FontDescription described = FontOf(e, window);
  // The font is made for this drawing; a narrowed or widened one is made
  // once at its own width to measure its average letter, then again at the
  // scaled width.
  OvLogFont logFont = TextLogFont(described.face, described.height, described.angle, described.weight >= FW_BOLD,
                                  described.italic);
  GdiObject font = MakeFont(logFont);
  if (described.widthPercent != 100) {
    platform::FontDescription own = described;
    own.widthPercent = 100;
    canvas.SetFont(own);
    logFont.width = described.widthPercent * canvas.Metrics().averageCharWidth / 100;
    font = MakeFont(logFont);
  }
  // Has to come after the measuring, which leaves the canvas on the unscaled font.
  canvas.SetFont(described);
  const int ax = window.left + Px(Position(e.x), W);
  const int ay = window.top + Px(Position(e.y), H);
  const int maxWidth = e.width > 0 ? std::max(1, Px(e.width, W)) : 0;
  std::u16string text = Utf16Of(std::string_view(e.text, strnlen(e.text, sizeof e.text)));
  // The line count is in thousandths, so 2000 is two lines. With fewer, or with no width to wrap
  // to, only the text before the first line feed is drawn.
  if (e.lines < 2000 || e.width <= 0) {
    const size_t lf = text.find(u'\n');
    if (lf != std::u16string::npos) text.resize(lf);
    return DrawSingleLine(canvas, window, e, text, ax, ay, maxWidth);
  }
  // Runs of blanks become one, because Wrap removes a single blank at a cut and a second would
  // open the next line.
  std::u16string collapsed;
  for (char16_t c : text)
    if (!(c == u' ' && !collapsed.empty() && collapsed.back() == u' ')) collapsed.push_back(c);
  const std::vector<std::u16string> lines = Wrap(canvas, collapsed, maxWidth);
  const int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(e.lines / 1000), lines.size()));
  const int size = Px(e.fontSize, H);
  const int anchor = e.anchor < 0 ? 0 : e.anchor;
  // Lines are one font size apart, and up moves the first one so that the whole block obeys the
  // anchor. Three lines of size 40 start 80 higher when anchored at the bottom, which puts the
  // last line on ay, and 40 higher when anchored in the middle.
  const int up = (anchor & 4) ? (n - 1) * size / 2 : (anchor & 8) ? (n - 1) * size : 0;
  int widest = 0;
  for (int i = 0; i < n; ++i) {
    // Each line's own anchor is turned about the element's anchor, which keeps the lines of a
    // slanted block parallel and evenly spaced.
    const POINT p = TurnPoint(ax, ay - up + i * size, ax, ay, e.angle);
    widest = std::max(widest, DrawSingleLine(canvas, window, e, lines[static_cast<size_t>(i)], p.x, p.y, maxWidth));
  }
  return widest;
}

}  // namespace

bool IsSupportedPicture(const std::string& name) {
  const size_t dot = name.rfind('.');
  const size_t sep = name.find_last_of("\\/");
  if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return false;
  static const char* const kExtensions[] = {"jpg", "jpeg", "jpe", "jif", "jfif", "tif", "tiff", "png", "bmp"};
  const std::string ext = Lower(name.substr(dot + 1));
  for (const char* e : kExtensions)
    if (ext == e) return true;
  return false;
}

platform::Image LoadPicture(const std::string& path, int fitW, int fitH, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return platform::Image();
  };
  int w = 0, h = 0;
  GdkPixbufFormat* format = gdk_pixbuf_get_file_info(path.c_str(), &w, &h);
  if (!format) return fail("nieznany format obrazu");
  gchar* formatName = gdk_pixbuf_format_get_name(format);
  const std::string name = formatName ? formatName : "";
  g_free(formatName);
  static const char* const kFormats[] = {"jpeg", "tiff", "png", "bmp"};
  // The format comes from the file's content, so a file with a permitted extension but another
  // format inside is still refused.
  if (std::none_of(std::begin(kFormats), std::end(kFormats), [&](const char* f) { return name == f; }))
    return fail("nieobsługiwany format obrazu: " + name);
  // The size comes from the file's header, so an oversized picture is refused before memory is
  // spent on decoding it.
  if (w <= 0 || h <= 0 || static_cast<int64_t>(w) * h > kMaxPicturePixels) return fail("obraz jest za duży");
  GError* gerror = nullptr;
  GdkPixbuf* pb = nullptr;
  if (fitW > 0 && fitH > 0 && (w > fitW || h > fitH)) {
    // Decoded no larger than it takes to cover the target.
    const double scale = std::max(static_cast<double>(fitW) / w, static_cast<double>(fitH) / h);
    const int tw = std::max(1, static_cast<int>(std::ceil(w * scale)));
    const int th = std::max(1, static_cast<int>(std::ceil(h * scale)));
    pb = gdk_pixbuf_new_from_file_at_scale(path.c_str(), tw, th, FALSE, &gerror);
  } else {
    pb = gdk_pixbuf_new_from_file(path.c_str(), &gerror);
  }
  if (!pb) {
    const std::string why = gerror && gerror->message ? gerror->message : "błąd odczytu";
    if (gerror) g_error_free(gerror);
    return fail(why);
  }
  // The call returns a reference of its own, so the first one is released. The size is read only
  // afterwards, since a quarter turn swaps width and height.
  GdkPixbuf* oriented = gdk_pixbuf_apply_embedded_orientation(pb);
  g_object_unref(pb);
  pb = oriented;
  const int pw = gdk_pixbuf_get_width(pb), ph = gdk_pixbuf_get_height(pb);
  const int stride = gdk_pixbuf_get_rowstride(pb), channels = gdk_pixbuf_get_n_channels(pb);
  const bool alpha = gdk_pixbuf_get_has_alpha(pb);
  const guchar* px = gdk_pixbuf_read_pixels(pb);
  std::vector<uint32_t> argb(static_cast<size_t>(pw) * static_cast<size_t>(ph));
  for (int y = 0; y < ph; ++y)
    for (int x = 0; x < pw; ++x) {
      // Rows can be padded at the end, so they are found by the stride and not by width times
      // channels.
      const guchar* p = px + static_cast<size_t>(y) * static_cast<size_t>(stride) + static_cast<size_t>(x * channels);
      const uint32_t a = alpha ? p[3] : 255;
      argb[static_cast<size_t>(y) * static_cast<size_t>(pw) + static_cast<size_t>(x)] =
          (a << 24) | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
    }
  g_object_unref(pb);
  return platform::Image::FromArgb(pw, ph, argb);
}

RECT FitRect(const RECT& r, int w, int h) {
  const int W = r.right - r.left, H = r.bottom - r.top;
  if (w <= 0 || h <= 0 || W <= 0 || H <= 0) return r;
  // Cross multiplying compares the proportions without rounding. 1600 x 900 in 800 x 600 gives
  // 960,000 > 720,000, so the width is filled, the height becomes 450 and 75 pixels stay free
  // above and below.
  if (static_cast<int64_t>(w) * H > static_cast<int64_t>(W) * h) {
    const int fh = static_cast<int>(static_cast<int64_t>(W) * h / w);
    const int top = r.top + (H - fh) / 2;
    return RECT{r.left, top, r.right, top + fh};
  }
  const int fw = static_cast<int>(static_cast<int64_t>(H) * w / h);
  const int left = r.left + (W - fw) / 2;
  return RECT{left, r.top, left + fw, r.bottom};
}

bool DrawPicture(const platform::Image& picture, platform::Canvas& canvas, const RECT& r, int mode) {
  if (picture.Empty()) return false;
  const int w = picture.Width(), h = picture.Height();
  if (w == 1 && h == 1) {
    canvas.FillRect(r, picture.Pixel(0, 0));
    return true;
  }
  if (mode == kWhole) {
    canvas.DrawImage(picture, FitRect(r, w, h));
  } else if (mode == kCrop) {
    // The roles are swapped: the target's proportions are fitted into the picture to find the part
    // to show. For a 1600 x 900 picture on 800 x 600 that is 1200 x 900, starting at x 200.
    const RECT part = FitRect(RECT{0, 0, w, h}, r.right - r.left, r.bottom - r.top);
    canvas.DrawImage(picture, r, &part);
  } else {
    canvas.DrawImage(picture, r);
  }
  return true;
}

// Needs at least two stops, in ascending position: k stops at the last pair, and k + 1 is read
// without a check.
COLORREF GradientColourAt(const std::vector<Stop>& stops, double t) {
  size_t k = 0;
  while (k + 2 < stops.size() && t >= stops[k + 1].position) ++k;
  const Stop& a = stops[k];
  const Stop& b = stops[k + 1];
  const double span = b.position - a.position;
  // The cosine eases each blend in and out: a quarter of the way gives f of about 0.146, half way
  // 0.5. Clamping holds the end colours outside the stops, and two stops at one position give the
  // second colour.
  const double f = span > 0 ? (1 - std::cos(M_PI * std::clamp((t - a.position) / span, 0.0, 1.0))) / 2 : 1.0;
  auto mix = [&](int shift) {
    const int ca = (a.colour >> shift) & 0xFF, cb = (b.colour >> shift) & 0xFF;
    return static_cast<int>((1 - f) * ca + f * cb);
  };
  return RGB(mix(0), mix(8), mix(16));
}

void DrawRoundedGradient(platform::Canvas& canvas, const RECT& r, bool vertical, const std::vector<Stop>& stops) {
  const int W = r.right - r.left, H = r.bottom - r.top;
  const int L = vertical ? H : W;
  if (stops.size() < 2 || L <= 0 || L >= 3990 || W <= 0 || H <= 0) return;
  // The colours of one pixel line, stretched over the panel.
  std::vector<uint32_t> line(static_cast<size_t>(L));
  for (int i = 0; i < L; ++i) {
    const COLORREF c = GradientColourAt(stops, static_cast<double>(i) / L);
    line[static_cast<size_t>(i)] = 0xFF000000u | (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) |
                                   GetBValue(c);
  }
  const platform::Image strip =
      vertical ? platform::Image::FromArgb(1, L, line) : platform::Image::FromArgb(L, 1, line);
  canvas.Save();
  canvas.ClipRoundRect(r, 20, 20);
  canvas.DrawImage(strip, r);
  canvas.Restore();
}

POINT TurnPoint(int x, int y, int cx, int cy, int32_t t) {
  if (t == 0) return POINT{x, y};
  const double a = t * M_PI / 180000.0;
  // dy is flipped so that positive angles turn counter-clockwise on a screen whose y grows
  // downwards: (10, 0) about (0, 0) by 90,000 becomes (0, -10), straight up.
  const double dx = x - cx, dy = cy - y;
  return POINT{static_cast<int>(cx + dx * std::cos(a) - dy * std::sin(a)),
               static_cast<int>(cy - (dx * std::sin(a) + dy * std::cos(a)))};
}

int DrawTextElement(platform::Canvas& canvas, const RECT& window, SlideRecord& e, int outline) {
  const int W = window.right - window.left;
  const int H = window.bottom - window.top;
  if (W <= 0 || H <= 0) return 0;
  e.verticalScaleNum = H;
  e.verticalScaleDen = 1000;
  e.horizontalScaleNum = W;
  e.horizontalScaleDen = 1000;
  const COLORREF colour = static_cast<COLORREF>(e.colour < 0 ? 0xFFFFFF : e.colour);
  canvas.Save();
  if (outline > 0) {
    // The outline passes shift the element itself, so its position is kept here and put back
    // afterwards. It is resolved first because 0 and negative values have meanings of their own: a
    // shift added to a plain 0 would no longer start from the centre.
    const int32_t x = e.x, y = e.y;
    const int32_t px = Position(x), py = Position(y);
    const int32_t ex = outline * 1000 / W * 1000, gy = outline * 1000 / H * 1000;
    canvas.SetTextColour(RGB(0, 0, 0));
    const int32_t moves[4][2] = {{-ex, 0}, {ex, 0}, {0, -gy}, {0, gy}};
    for (const auto& m : moves) {
      e.x = px + m[0];
      e.y = py + m[1];
      DrawTextAt(canvas, window, e);
    }
    e.x = x;
    e.y = y;
  }
  canvas.SetTextColour(colour);
  const int drawn = DrawTextAt(canvas, window, e);
  canvas.Restore();
  return static_cast<int>(static_cast<int64_t>(drawn) * 1000 / W);
}

}  // namespace display
