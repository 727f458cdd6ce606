#pragma once
// Picture files beside the canvas: BMP, JPEG and PNG read through
// gdk-pixbuf, JPEG written through it (aside, then renamed over the
// target), and a picture drawn turned about its centre.
#include <string>

#include "platform/canvas.h"

namespace platform {

// The largest side a picture file may have; bigger ones are refused
// before their pixels are read.
constexpr int kLargestPictureSide = 16384;

// Reads a BMP, JPEG or PNG file (the format found from its contents). An
// empty picture when the file is missing, empty, truncated, of another
// kind or larger than kLargestPictureSide on a side, with the reason in
// *error when given.
Image LoadPicture(const std::string& path, std::string* error = nullptr);

// Writes the picture as a JPEG of the quality (1..100) next to the target
// and renames it over the target, so a failed write leaves the old file as
// it was. False on failure, with the reason in *error when given.
bool WriteJpeg(const Image& image, const std::string& path, int quality, std::string* error = nullptr);

// Draws the picture scaled into dest turned about dest's centre by
// degrees, counter-clockwise on the screen for a positive angle.
void DrawImageTurned(Canvas& canvas, const Image& image, const RECT& dest, double degrees);

}  // namespace platform
