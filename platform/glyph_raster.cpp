/*
 * Renders characters and shapes into one 8-bit alpha cairo surface and reads it back pixel by
 * pixel as ink or no ink. Open makes the surface and its context, fits the font and finds the
 * baseline, so it has to succeed before anything draws. Characters and polygons add to the ink
 * already there until Clear wipes it. They go through cairo and flush afterwards, because Clear,
 * SetInk and Ink work on the surface's bytes directly.
 */
#include "platform/glyph_raster.h"

#include <cairo.h>

#include <cmath>

namespace platform {

namespace {
cairo_t* C(void* p) { return static_cast<cairo_t*>(p); }
cairo_surface_t* S(void* p) { return static_cast<cairo_surface_t*>(p); }
}  // namespace

GlyphRaster::~GlyphRaster() {
  if (cairo_) cairo_destroy(C(cairo_));
  if (surface_) cairo_surface_destroy(S(surface_));
}

bool GlyphRaster::Open(const std::string& face, int cellHeight, int cellWidth, int weight) {
  if (cellHeight <= 0 || cellWidth <= 0) return false;
  rows_ = cellHeight;
  // At least 100 pixels of room beyond the cell, rounded up to a multiple of 32: a cell 10 wide
  // gives 141 / 32 = 4, so 128 pixels.
  surfaceWidth_ = ((cellWidth + 100 + 31) / 32) * 32;
  surface_ = cairo_image_surface_create(CAIRO_FORMAT_A8, surfaceWidth_, rows_);
  if (cairo_surface_status(S(surface_)) != CAIRO_STATUS_SUCCESS) return false;
  cairo_ = cairo_create(S(surface_));
  stride_ = cairo_image_surface_get_stride(S(surface_));
  cairo_t* cr = C(cairo_);
  cairo_select_font_face(cr, face.c_str(), CAIRO_FONT_SLANT_NORMAL,
                         weight >= 600 ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_NONE);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_FULL);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  // The em so that ascent and descent fill the cell's height.
  cairo_set_font_size(cr, cellHeight);
  cairo_font_extents_t fe;
  cairo_font_extents(cr, &fe);
  // Extents grow with the font size, so one measurement is enough to scale by: if size 16 gives
  // ascent + descent of 20, the em becomes 256 / 20 = 12.8.
  const double em = fe.ascent + fe.descent > 0 ? cellHeight * cellHeight / (fe.ascent + fe.descent) : cellHeight;
  cairo_text_extents_t te;
  cairo_set_font_size(cr, em);
  cairo_text_extents(cr, "x", &te);
  const double unitAdvance = te.x_advance > 0 ? te.x_advance / em : 0.6;
  int width = cellWidth + 10;
  int average = 0;
  for (;; --width) {
    cairo_matrix_t m;
    // Only the horizontal scale changes from pass to pass; the height stays at em. The advance is
    // measured again each time because hinting can move it off the width asked.
    cairo_matrix_init_scale(&m, width / unitAdvance, em);
    cairo_set_font_matrix(cr, &m);
    cairo_text_extents(cr, "x", &te);
    average = static_cast<int>(std::lround(te.x_advance));
    if (average <= cellWidth || width <= 1) break;
  }
  glyphWidth_ = average > 0 ? average : 1;
  cairo_font_extents(cr, &fe);
  ascent_ = static_cast<int>(std::lround(fe.ascent));
  // A cairo context keeps its first error, so this one check covers the calls made on it above.
  return cairo_status(cr) == CAIRO_STATUS_SUCCESS;
}

void GlyphRaster::Clear() {
  cairo_surface_flush(S(surface_));
  unsigned char* d = cairo_image_surface_get_data(S(surface_));
  // Runs over whole strides, so the padding after each row is zeroed too.
  for (int i = 0; i < stride_ * rows_; ++i) d[i] = 0;
  cairo_surface_mark_dirty(S(surface_));
}

void GlyphRaster::DrawCharacter(char32_t c) {
  char utf8[8] = {};
  if (c < 0x80) utf8[0] = static_cast<char>(c);
  else if (c < 0x800) { utf8[0] = static_cast<char>(0xC0 | (c >> 6)); utf8[1] = static_cast<char>(0x80 | (c & 0x3F)); }
  else {
    utf8[0] = static_cast<char>(0xE0 | (c >> 12));
    utf8[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    utf8[2] = static_cast<char>(0x80 | (c & 0x3F));
  }
  cairo_t* cr = C(cairo_);
  cairo_set_source_rgba(cr, 1, 1, 1, 1);
  // Text is placed by its baseline, and showing text moves the current point, so each character
  // has to start again from the left edge.
  cairo_move_to(cr, 0, ascent_);
  cairo_show_text(cr, utf8);
  cairo_surface_flush(S(surface_));
}

void GlyphRaster::FillPolygon(const std::vector<std::pair<double, double>>& points) {
  if (points.empty()) return;
  cairo_t* cr = C(cairo_);
  cairo_set_source_rgba(cr, 1, 1, 1, 1);
  cairo_move_to(cr, points[0].first, points[0].second);
  for (size_t i = 1; i < points.size(); ++i) cairo_line_to(cr, points[i].first, points[i].second);
  cairo_close_path(cr);
  cairo_fill(cr);
  cairo_surface_flush(S(surface_));
}

void GlyphRaster::FillRect(int x, int y, int w, int h) {
  // The right and bottom edges are exclusive, a width or height of zero or less draws nothing, and
  // SetInk drops pixels off the surface.
  for (int row = y; row < y + h; ++row)
    for (int col = x; col < x + w; ++col) SetInk(col, row, true);
}

bool GlyphRaster::Ink(int x, int y) const {
  // The limit is the surface's width, not the cell's, so ink that overhangs the cell on the right
  // can still be read.
  if (x < 0 || y < 0 || x >= surfaceWidth_ || y >= rows_) return false;
  return cairo_image_surface_get_data(S(surface_))[y * stride_ + x] > 127;
}

void GlyphRaster::SetInk(int x, int y, bool ink) {
  if (x < 0 || y < 0 || x >= surfaceWidth_ || y >= rows_) return;
  cairo_image_surface_get_data(S(surface_))[y * stride_ + x] = ink ? 255 : 0;
  cairo_surface_mark_dirty(S(surface_));
}

}  // namespace platform
