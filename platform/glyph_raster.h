#pragma once
// 1-bit glyph cells drawn by cairo: a fixed-pitch face fitted into a cell
// of the given size, characters and filled polygons drawn white on black,
// read back as ink (true) or not.
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

class GlyphRaster {
 public:
  GlyphRaster() = default;
  ~GlyphRaster();
  GlyphRaster(const GlyphRaster&) = delete;
  GlyphRaster& operator=(const GlyphRaster&) = delete;

  // Fits the face into the cell: the width asked starts at cellWidth + 10
  // and narrows a pixel at a time (never below 1) while the face's average
  // character is wider than the cell. false when nothing can be drawn.
  bool Open(const std::string& face, int cellHeight, int cellWidth, int weight);
  int GlyphWidth() const { return glyphWidth_; }
  int Rows() const { return rows_; }
  int Ascent() const { return ascent_; }

  // A clear (black) cell, then drawing on it.
  void Clear();
  void DrawCharacter(char32_t c);
  // A filled polygon (cell pixels).
  void FillPolygon(const std::vector<std::pair<double, double>>& points);
  void FillRect(int x, int y, int w, int h);
  bool Ink(int x, int y) const;
  void SetInk(int x, int y, bool ink);

 private:
  void* surface_ = nullptr;  // cairo_surface_t (A8)
  void* cairo_ = nullptr;    // cairo_t
  int glyphWidth_ = 0, rows_ = 0, ascent_ = 0, stride_ = 0, surfaceWidth_ = 0;
};

}  // namespace platform
