#pragma once
// The display's drawing objects as the host's monitor counts them: each
// font, pen, brush, frame context and bitmap the painters use is made
// through the monitor and freed with the canvas object it stands for, so
// nothing the display made outlives its use.
#include <string>

#include "hostapi/ovgdimon.h"
#include "platform/types.h"

namespace display {

// One object of the monitor, freed when this goes.
class GdiObject {
 public:
  enum class Kind { kObject, kMemoryDC };
  GdiObject() = default;
  GdiObject(OvGdiHandle handle, Kind kind) : handle_(handle), kind_(kind) {}
  ~GdiObject() { Reset(); }
  GdiObject(GdiObject&& o) noexcept : handle_(o.handle_), kind_(o.kind_) { o.handle_ = nullptr; }
  GdiObject& operator=(GdiObject&& o) noexcept;
  GdiObject(const GdiObject&) = delete;
  GdiObject& operator=(const GdiObject&) = delete;

  void Reset();
  explicit operator bool() const { return handle_ != nullptr; }
  OvGdiHandle get() const { return handle_; }

 private:
  OvGdiHandle handle_ = nullptr;
  Kind kind_ = Kind::kObject;
};

// The font the text painter draws with. The height is the negative
// character height in pixels, the escapement and orientation the angle
// in tenths of a degree; bold styles weigh 700; the character set is the
// symbol set for the face "WINGDINGS" (any case), else Central European.
OvLogFont TextLogFont(const std::string& face, int height, int angleTenths, bool bold, bool italic, int width = 0);

GdiObject MakeFont(const OvLogFont& font);
GdiObject MakePen(int width, COLORREF colour);
GdiObject MakeBrush(COLORREF colour);

// A frame to paint into: a memory context compatible with the screen and
// a bitmap of the frame's size selected into it.
struct GdiFrame {
  GdiObject dc, bitmap;
};
GdiFrame MakeFrame(int width, int height);
// A bitmap compatible with the screen (a background slot's picture).
GdiObject MakeScreenBitmap(int width, int height);

}  // namespace display
