#pragma once
// Value types of our own in place of the ones Windows gave: rectangles,
// points, sizes and colours. They hold fixed-width fields only, so stored
// records may contain them and keep the bytes they had on 32-bit Windows.
#include <cstdint>

struct POINT {
  int32_t x;
  int32_t y;
};

struct SIZE {
  int32_t cx;
  int32_t cy;
};

// Left and top inside, right and bottom just outside the area.
struct RECT {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
};

// A logical font as GDI records it (60 bytes, packed): the height (> 0
// the cell, < 0 the em height, 0 a default), the average letter width (0:
// the face's own), the angle of the text line and of each letter in tenths
// of a degree, the weight (0 normal), then the style and choice bytes and
// the face name, zero-terminated.
#pragma pack(push, 1)
struct LogicalFont {
  int32_t height, width, escapement, orientation, weight;
  uint8_t italic, underline, strikeOut, charSet, outPrecision, clipPrecision, quality, pitchAndFamily;
  char faceName[32];
};
#pragma pack(pop)

static_assert(sizeof(POINT) == 8);
static_assert(sizeof(SIZE) == 8);
static_assert(sizeof(RECT) == 16);
static_assert(sizeof(LogicalFont) == 60);

// A colour is 0xAABBGGRR: red in the low byte, then green, then blue. The
// top byte is an opacity: 0 means opaque (the plain 0x00BBGGRR colour),
// any other value v draws at opacity v / 255 (0xC8 about 78 %). Callers
// pass the top byte through unchanged. 0xFFFFFFFF (-1) stands for "no
// colour": the canvas draws nothing with it.
using COLORREF = uint32_t;

constexpr COLORREF kNoColour = 0xFFFFFFFFu;

constexpr COLORREF RGB(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) | (static_cast<COLORREF>(b) << 16);
}
// A colour with an opacity byte (0 = opaque).
constexpr COLORREF RGBA(uint8_t r, uint8_t g, uint8_t b, uint8_t opacity) {
  return RGB(r, g, b) | (static_cast<COLORREF>(opacity) << 24);
}
constexpr uint8_t GetRValue(COLORREF c) { return static_cast<uint8_t>(c & 0xFF); }
constexpr uint8_t GetGValue(COLORREF c) { return static_cast<uint8_t>((c >> 8) & 0xFF); }
constexpr uint8_t GetBValue(COLORREF c) { return static_cast<uint8_t>((c >> 16) & 0xFF); }
// The opacity byte as stored (0 = opaque).
constexpr uint8_t GetOpacityByte(COLORREF c) { return static_cast<uint8_t>(c >> 24); }
// The opacity the colour draws with, 1..255 (255 = opaque).
constexpr uint8_t ColourOpacity(COLORREF c) {
  return GetOpacityByte(c) == 0 ? uint8_t{255} : GetOpacityByte(c);
}

// Rectangle helpers with the meanings callers know from Windows.
constexpr int32_t RectWidth(const RECT& r) { return r.right - r.left; }
constexpr int32_t RectHeight(const RECT& r) { return r.bottom - r.top; }
constexpr bool IsRectEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

inline void SetRect(RECT* r, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  *r = RECT{left, top, right, bottom};
}
// Grows the rectangle by dx on the left and right and dy at the top and
// bottom (negative values shrink it).
inline void InflateRect(RECT* r, int32_t dx, int32_t dy) {
  r->left -= dx;
  r->right += dx;
  r->top -= dy;
  r->bottom += dy;
}
inline void OffsetRect(RECT* r, int32_t dx, int32_t dy) {
  r->left += dx;
  r->right += dx;
  r->top += dy;
  r->bottom += dy;
}
// The common part of a and b; an empty rectangle (all zero) when they do
// not overlap. Answers whether they overlap.
inline bool IntersectRect(RECT* out, const RECT& a, const RECT& b) {
  RECT r{a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top,
         a.right < b.right ? a.right : b.right, a.bottom < b.bottom ? a.bottom : b.bottom};
  if (IsRectEmpty(r)) {
    *out = RECT{0, 0, 0, 0};
    return false;
  }
  *out = r;
  return true;
}
constexpr bool PtInRect(const RECT& r, POINT p) {
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}
constexpr bool operator==(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
constexpr bool operator==(const POINT& a, const POINT& b) { return a.x == b.x && a.y == b.y; }
constexpr bool operator==(const SIZE& a, const SIZE& b) { return a.cx == b.cx && a.cy == b.cy; }
