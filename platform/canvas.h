#pragma once
// The canvas: GDI-like drawing on cairo, text through pango.
//
// A canvas paints into a picture of its own (a cairo image surface), into
// an `Image` given to it, or through any cairo context (a GTK window's).
// Coordinates are whole pixels; a shape given by a RECT covers the pixels
// from left/top up to, not including, right/bottom, as GDI has it.
//
// Colours are COLORREF (platform/types.h): 0x00BBGGRR opaque, a non-zero
// top byte is the opacity the colour is drawn with; kNoColour (-1) draws
// nothing.
//
// Pictures are stable: fonts come only from a private fontconfig
// configuration compiled from platform/fonts/fonts.conf (DejaVu of
// fonts-dejavu-core; every face name falls back to DejaVu Sans), and the
// font options are fixed (grey antialiasing, no hinting, no hinted
// metrics), so the same scene paints the same pixels headless, under a
// test and on any machine with the same packages. A window may differ in
// nothing but what its own surface adds.
//
// A canvas, like pango's font maps, belongs to the thread that made it;
// other threads make canvases of their own.
//
// Texts are UTF-8 (8-bit texts of the host's code pages are converted by
// the callers); char16_t overloads take UTF-16. Invalid sequences are drawn
// as U+FFFD.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

// Text flags of Canvas::DrawText (the values GDI callers know).
constexpr unsigned DT_LEFT = 0x0000;
constexpr unsigned DT_CENTER = 0x0001;
constexpr unsigned DT_RIGHT = 0x0002;
constexpr unsigned DT_TOP = 0x0000;
constexpr unsigned DT_VCENTER = 0x0004;
constexpr unsigned DT_BOTTOM = 0x0008;
constexpr unsigned DT_WORDBREAK = 0x0010;
constexpr unsigned DT_SINGLELINE = 0x0020;
constexpr unsigned DT_NOCLIP = 0x0100;
constexpr unsigned DT_CALCRECT = 0x0400;
constexpr unsigned DT_END_ELLIPSIS = 0x8000;

// Font weights.
constexpr int FW_NORMAL = 400;
constexpr int FW_BOLD = 700;

// Character sets of a font description (the values GDI callers know).
constexpr uint8_t DEFAULT_CHARSET = 1;
constexpr uint8_t EASTEUROPE_CHARSET = 238;

namespace platform {

// A picture with its own pixels (32-bit, with alpha). Move-only; Clone()
// copies the pixels.
class Image {
 public:
  Image() = default;
  // A transparent picture of the given size (empty when a side is not
  // positive).
  Image(int width, int height);
  // Pixels as 0xAARRGGBB, not premultiplied, row by row.
  static Image FromArgb(int width, int height, std::span<const uint32_t> pixels);
  // A 1 x 1 picture of the colour (its opacity byte kept).
  static Image FromColour(COLORREF colour);
  // Reads a PNG file; an empty picture on failure, with the reason in
  // *error when given.
  static Image LoadPng(const std::string& path, std::string* error = nullptr);

  Image(Image&& other) noexcept;
  Image& operator=(Image&& other) noexcept;
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;
  ~Image();

  Image Clone() const;
  bool Empty() const { return surface_ == nullptr; }
  int Width() const;
  int Height() const;
  // 0xAARRGGBB, not premultiplied; 0 outside the picture.
  uint32_t PixelArgb(int x, int y) const;
  // The pixel as a COLORREF (0x00BBGGRR), its opacity dropped.
  COLORREF Pixel(int x, int y) const;
  // Whether every pixel is opaque (false for an empty picture).
  bool Opaque() const;
  // Writes the picture as PNG: aside, then renamed over the target, so a
  // failed write leaves the old file as it was. False on failure, with the
  // reason in *error when given.
  bool WritePng(const std::string& path, std::string* error = nullptr) const;

  cairo_surface_t* Surface() const { return surface_; }
  // Takes over a reference of an image surface (null or a failed surface
  // gives an empty picture).
  static Image Adopt(cairo_surface_t* surface);

 private:
  cairo_surface_t* surface_ = nullptr;
};

enum class PenStyle { Solid, Dash, Dot, None };

// Outlines of shapes and lines. width in pixels; an outline lies inside
// the shape's rectangle.
struct Pen {
  COLORREF colour = 0;
  int width = 1;
  PenStyle style = PenStyle::Solid;
};

// A font by description. height > 0 is the cell height in pixels (ascent
// + descent, as GDI's positive heights), height < 0 the character (em)
// height, 0 a default of 13 pixels. widthPercent scales the letters
// horizontally (100 = their own width). angle: tenths of a degree,
// counter-clockwise; it turns only texts drawn with TextOut. charSet is
// the character set the font was asked for; texts reach the canvas as
// Unicode, so it chooses no letters here, yet it travels with the font.
struct FontDescription {
  std::string face = "DejaVu Sans";
  int height = 0;
  int weight = FW_NORMAL;
  bool italic = false;
  bool underline = false;
  int widthPercent = 100;
  int angle = 0;
  uint8_t charSet = DEFAULT_CHARSET;
};

// The font a logical font record asks for: its face (empty: the default
// face), height, weight (0: normal), italic and underline bytes, the
// angle of its line and its character set. A letter width other than 0
// is not carried over: it is a width in pixels, which becomes a
// widthPercent only against the face's measured letters, so callers that
// narrow or widen letters set widthPercent themselves.
FontDescription FontFromLogicalFont(const LogicalFont& font);

struct TextMetrics {
  int height = 0;   // ascent + descent
  int ascent = 0;
  int descent = 0;
  int averageCharWidth = 0;
};

// Light and dark edges of a raised frame (`DrawBevelFrame`): two bands of
// `band` pixels each. The outer band is outerLight on the top and left
// edges and outerDark on the bottom and right ones, the inner band
// innerLight / innerDark likewise; a pressed frame exchanges light and
// dark. The corners where a light and a dark edge meet are cut on the
// diagonal: the top-right and bottom-left corner pixels above the diagonal
// are light, those below it dark.
struct Bevel {
  COLORREF outerDark = 0;
  COLORREF innerDark = 0;
  COLORREF face = 0;
  COLORREF innerLight = 0;
  COLORREF outerLight = 0;
  int band = 1;
};

struct GradientStop {
  double position;  // 0.0 .. 1.0
  COLORREF colour;
};

// Shade of a colour by amount, in percent of the way to white (amount > 0)
// or to black (amount < 0), each of red, green and blue on its own:
//   amount > 0:  c' = c + (255 - c) * amount / 100
//   amount < 0:  c' = c * (100 + amount) / 100
// truncated to whole values; amount is clamped to -100..100; the opacity
// byte is kept. kNoColour stays kNoColour.
COLORREF ShadeColour(COLORREF colour, int amount);

// The shades of a raised frame made from one face colour: outer edges
// 40 % and inner edges 20 % toward black at the bottom and right, inner
// edges 7 % and outer edges 12 % toward white at the top and left.
Bevel BevelFromFace(COLORREF face, int band = 1);

class Canvas {
 public:
  // A picture of its own, filled with the background (white by default;
  // kNoColour leaves it transparent).
  Canvas(int width, int height, COLORREF background = RGB(255, 255, 255));
  // Paints into the image (which must outlive the canvas).
  explicit Canvas(Image& target);
  // Paints through a context of someone else's (a window's), which it
  // keeps a reference of; width and height are the area painted.
  Canvas(cairo_t* context, int width, int height);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  int Width() const { return width_; }
  int Height() const { return height_; }
  cairo_t* Context() const { return cr_; }

  // --- state: saved and restored in pairs (pen, brush, text colour,
  // background, font, origin and clipping).
  void Save();
  void Restore();
  void SetPen(const Pen& pen);
  void SetPen(COLORREF colour, int width = 1, PenStyle style = PenStyle::Solid);
  const Pen& CurrentPen() const;
  // The fill of shapes; kNoColour = hollow.
  void SetBrush(COLORREF colour);
  COLORREF CurrentBrush() const;
  void SetTextColour(COLORREF colour);
  COLORREF TextColour() const;
  // Opaque text background (a fill behind every text drawn) or, with
  // kNoColour, transparent (the default).
  void SetTextBackground(COLORREF colour);
  void SetFont(const FontDescription& font);
  const FontDescription& Font() const;
  // Moves the drawing origin: after SetOrigin(x, y) the point (0, 0) of
  // later drawing lands on the pixel (x, y) of the surface.
  void SetOrigin(int x, int y);
  POINT Origin() const;

  // --- clipping: each call narrows the drawn area further (until Restore
  // or ResetClip).
  void ClipRect(const RECT& r);
  // The union of the rectangles (a region of rectangles).
  void ClipRects(std::span<const RECT> rects);
  void ClipRoundRect(const RECT& r, int cornerWidth, int cornerHeight);
  void ClipEllipse(const RECT& r);
  void ResetClip();

  // --- shapes
  void FillRect(const RECT& r, COLORREF colour);
  // Fills with the colour at opacity/255, on top of the colour's own
  // opacity byte (the two multiply).
  void FillRectAlpha(const RECT& r, COLORREF colour, uint8_t opacity);
  // Sets the rectangle's pixels to nothing (transparent black), as a new
  // picture holds them.
  void ClearRect(const RECT& r);
  // An outline of `width` pixels inside the rectangle.
  void FrameRect(const RECT& r, COLORREF colour, int width = 1);
  // Brush inside, pen around (inside the rectangle), as the GDI calls.
  void Rectangle(const RECT& r);
  void RoundRect(const RECT& r, int cornerWidth, int cornerHeight);
  void Ellipse(const RECT& r);
  // Filled by the even-odd rule unless winding is set.
  void Polygon(std::span<const POINT> points, bool winding = false);
  void Polyline(std::span<const POINT> points);
  // A line with the pen from one point up to, not including, the other.
  void Line(int x1, int y1, int x2, int y2);
  void MoveTo(int x, int y);
  void LineTo(int x, int y);
  // A dotted frame drawn by inverting every second pixel of the
  // rectangle's edge (drawn twice, it is gone).
  void DrawFocusRect(const RECT& r);
  // Inverts red, green and blue of the area.
  void InvertRect(const RECT& r);
  // InvertRect on each of the pixels, which are all different: the same
  // pixels, with opaque ones of a picture inverted in place.
  void InvertPixels(std::span<const POINT> pixels);

  // Linear gradient from `from` at the left (top when vertical) to `to` at
  // the right (bottom).
  void FillGradient(const RECT& r, COLORREF from, COLORREF to, bool vertical);
  // Gradient through the stops, optionally inside rounded corners
  // (cornerRadius 0 = square).
  void FillGradient(const RECT& r, std::span<const GradientStop> stops, bool vertical,
                    int cornerRadius = 0);

  // Draws a raised frame inside *r (see Bevel) and leaves the area inside
  // it in *r.
  void DrawBevelFrame(RECT* r, const Bevel& bevel, bool pressed);

  // --- pictures
  // The picture, or its part src, scaled over dest, at opacity/255.
  void DrawImage(const Image& image, const RECT& dest, const RECT* src = nullptr,
                 uint8_t opacity = 255);
  // Unscaled at (x, y).
  void DrawImage(const Image& image, int x, int y);
  // An image every pixel of which is opaque, unscaled at (x, y): the pixels
  // DrawImage(image, x, y) gives, copied in place of those under it.
  void DrawOpaqueImage(const Image& image, int x, int y);

  // --- text, with the current font and text colour
  TextMetrics Metrics();
  // Width and height of one line (line feeds do not break it).
  SIZE TextExtent(std::string_view utf8);
  SIZE TextExtent(std::u16string_view utf16);
  // One line with its top left at (x, y), turned by the font's angle
  // about that point.
  void TextOut(int x, int y, std::string_view utf8);
  void TextOut(int x, int y, std::u16string_view utf16);
  // Text in a rectangle with the DT_ flags. Horizontal: DT_LEFT,
  // DT_CENTER, DT_RIGHT; vertical: DT_TOP, DT_VCENTER, DT_BOTTOM (for
  // several lines too: the block of lines is placed). DT_SINGLELINE keeps
  // one line; otherwise line feeds break lines and DT_WORDBREAK wraps
  // between words (a word longer than the width runs over). DT_END_ELLIPSIS
  // ends a text that does not fit (the last line that fits, with wrapping)
  // with "…". The text is clipped to the rectangle unless DT_NOCLIP.
  // DT_CALCRECT draws nothing and sets r's right and bottom to the text's
  // extent. Returns the height of the text drawn.
  int DrawText(std::string_view utf8, RECT* r, unsigned flags);
  int DrawText(std::u16string_view utf16, RECT* r, unsigned flags);

  // --- the picture (when the canvas paints into an image surface)
  uint32_t PixelArgb(int x, int y);
  COLORREF Pixel(int x, int y);
  Image Snapshot();
  bool WritePng(const std::string& path, std::string* error = nullptr);

  // Finishes pending drawing on the surface (before it is read elsewhere).
  void Flush();

 private:
  struct State;
  struct Impl;
  void Init();
  void SourceColour(COLORREF colour, double extraOpacity = 1.0);
  void ShapePath(const RECT& r, int kind, int cw, int ch, double inset);
  void DrawShape(const RECT& r, int kind, int cw, int ch);
  void ApplyPen(double width);
  void* MakeLayout(std::string_view utf8, double* scaleX);

  cairo_t* cr_ = nullptr;
  Image own_;
  int width_ = 0;
  int height_ = 0;
  std::unique_ptr<Impl> impl_;
};

// The font faces a canvas can draw with, as "Family Face" ("DejaVu Sans
// Bold"), faces made up by slanting or emboldening left out.
std::vector<std::string> CanvasFontFaces();

// UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

}  // namespace platform
