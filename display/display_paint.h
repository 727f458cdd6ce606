#pragma once
// The display's painters on the canvas: text elements placed in per-mille
// coordinates (anchored, turned, shortened or wrapped), pictures stretched,
// whole or cropped, rounded gradient panels and the clock faces.
#include <string>
#include <vector>

#include "platform/canvas.h"
#include "slide_record.h"

namespace display {

enum PictureMode { kStretch = 0, kWhole = 1, kCrop = 2 };

// Whether the name has a picture extension the display shows.
bool IsSupportedPicture(const std::string& name);
// Loads a picture (JPEG, TIFF, PNG, BMP; GIF and others refused). A large
// picture is decoded no larger than it takes to cover fitW x fitH (0: its
// own size); pictures beyond 64 million pixels are refused. Empty on
// failure, with the reason in *error.
platform::Image LoadPicture(const std::string& path, int fitW, int fitH, std::string* error);

// The largest centred rectangle of proportions w:h inside r.
RECT FitRect(const RECT& r, int w, int h);
// Draws the picture into r: stretched, whole (centred) or cropped; a 1 x 1
// picture fills r with its colour.
bool DrawPicture(const platform::Image& picture, platform::Canvas& canvas, const RECT& r, int mode);

struct Stop {
  double position;
  COLORREF colour;
};
// A gradient panel with rounded corners (20 x 20 corner ellipse), the
// colours blended along the panel by the cosine of the stops; panels of
// 3,990 pixels or more along the gradient, and fewer than two stops, draw
// nothing.
void DrawRoundedGradient(platform::Canvas& canvas, const RECT& r, bool vertical, const std::vector<Stop>& stops);
// The colour at t of the stops (the blend the panel uses).
COLORREF GradientColourAt(const std::vector<Stop>& stops, double t);

// Draws the element's text: the drawn width in per-mille of the window
// width. outline > 0 draws a black outline of that many pixels first.
int DrawTextElement(platform::Canvas& canvas, const RECT& window, SlideRecord& element, int outline);

// Turns (x, y) about (cx, cy) by t thousandths of a degree counter-clockwise.
POINT TurnPoint(int x, int y, int cx, int cy, int32_t t);

}  // namespace display
