// The picture of a second pointer's cursor window: a white arrow with a
// black edge, drawn here so every station shows the same one.
#include <cairo.h>

#include "platform/window.h"

namespace platform {

Image CursorPicture() {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 32, 32);
  cairo_t* cr = cairo_create(surface);
  cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
  cairo_paint(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  // The tip is the top left pixel: the point the pointer stands on.
  static constexpr double kArrow[][2] = {{0.5, 0.5}, {0.5, 22.5}, {6.5, 17.5}, {10.5, 26.5},
                                         {14.5, 24.5}, {10.5, 16.5}, {17.5, 16.5}};
  cairo_move_to(cr, kArrow[0][0], kArrow[0][1]);
  for (const auto& p : kArrow) cairo_line_to(cr, p[0], p[1]);
  cairo_close_path(cr);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_fill_preserve(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  cairo_destroy(cr);
  return Image::Adopt(surface);
}

}  // namespace platform
