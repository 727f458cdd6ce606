/*
 * Makes and frees drawing objects through functions looked up by number in the host's monitor.
 * Each maker binds its function, calls it and wraps the handle in a GdiObject, which gives it back
 * when it is reset, overwritten or destroyed. If a function cannot be bound, the result is an
 * empty object, so callers test it before use.
 */
#include "gdi_objects.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace display {
namespace {

// The monitor's function of the number, bound on first use.
template <typename Fn, int Id>
Fn Bound() {
  // One static for each pair of type and number, so the look-up runs once. A null result is kept
  // as well, and the callers here check for it.
  static const Fn fn = reinterpret_cast<Fn>(gpaOvGdiMon(Id));
  return fn;
}

// Only the first name is raised to upper case, so b must already be in capitals: "Wingdings"
// matches "WINGDINGS".
bool SameFace(const std::string& a, const char* b) {
  if (a.size() != std::strlen(b)) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != b[i]) return false;
  return true;
}

// A screen context for as long as it takes to make a compatible object.
template <typename Make>
OvGdiHandle WithScreen(Make make) {
  using namespace ovgdimon;
  const auto getDC = Bound<GetDCFn, kGetDC>();
  const auto releaseDC = Bound<ReleaseDCFn, kReleaseDC>();
  // Both functions are required up front, so a screen context is never taken without a way to
  // release it.
  if (!getDC || !releaseDC) return nullptr;
  OvGdiHandle screen = getDC(nullptr);
  if (!screen) return nullptr;
  OvGdiHandle made = make(screen);
  releaseDC(nullptr, screen);
  return made;
}

}  // namespace

// Frees the object held so far, then takes over the other's handle and empties it, leaving one
// owner. Without the self test, Reset would free the very handle being moved.
GdiObject& GdiObject::operator=(GdiObject&& o) noexcept {
  if (this != &o) {
    Reset();
    handle_ = o.handle_;
    kind_ = o.kind_;
    o.handle_ = nullptr;
  }
  return *this;
}

void GdiObject::Reset() {
  if (!handle_) return;
  using namespace ovgdimon;
  // The kind picks the matching call: a memory context goes to DeleteDC, anything else to
  // DeleteObject.
  const auto free = kind_ == Kind::kMemoryDC ? Bound<DeleteFn, kDeleteDC>() : Bound<DeleteFn, kDeleteObject>();
  if (free) free(handle_);
  handle_ = nullptr;
}

OvLogFont TextLogFont(const std::string& face, int height, int angleTenths, bool bold, bool italic, int width) {
  OvLogFont f{};
  f.height = height;
  f.width = width;
  // Both are in tenths of a degree: text turned by 45 degrees has 450.
  f.escapement = f.orientation = angleTenths;
  f.weight = bold ? 700 : 400;
  f.italic = italic ? 1 : 0;
  f.charSet = SameFace(face, "WINGDINGS") ? 2 : 238;
  f.outPrecision = 3;
  f.clipPrecision = 2;
  f.quality = 0;
  f.pitchAndFamily = 0x32;
  // A long name is cut to leave the last byte free; the structure starts zeroed, so the name
  // always ends with a zero.
  const size_t n = std::min(face.size(), sizeof f.faceName - 1);
  std::memcpy(f.faceName, face.data(), n);
  return f;
}

GdiObject MakeFont(const OvLogFont& font) {
  const auto make = Bound<ovgdimon::CreateFontIndirectFn, ovgdimon::kCreateFontIndirectA>();
  return GdiObject(make ? make(&font) : nullptr, GdiObject::Kind::kObject);
}

GdiObject MakePen(int width, COLORREF colour) {
  const auto make = Bound<ovgdimon::CreatePenFn, ovgdimon::kCreatePen>();
  return GdiObject(make ? make(0, width, colour) : nullptr, GdiObject::Kind::kObject);
}

GdiObject MakeBrush(COLORREF colour) {
  const auto make = Bound<ovgdimon::CreateSolidBrushFn, ovgdimon::kCreateSolidBrush>();
  return GdiObject(make ? make(colour) : nullptr, GdiObject::Kind::kObject);
}

GdiObject MakeScreenBitmap(int width, int height) {
  const auto make = Bound<ovgdimon::CreateCompatibleBitmapFn, ovgdimon::kCreateCompatibleBitmap>();
  if (!make) return GdiObject();
  return GdiObject(WithScreen([&](OvGdiHandle screen) { return make(screen, width, height); }),
                   GdiObject::Kind::kObject);
}

// The context and the bitmap are made separately, so either may be empty on its own. Without the
// context function both are.
GdiFrame MakeFrame(int width, int height) {
  GdiFrame frame;
  const auto makeDC = Bound<ovgdimon::CreateCompatibleDCFn, ovgdimon::kCreateCompatibleDC>();
  if (!makeDC) return frame;
  frame.dc = GdiObject(WithScreen([&](OvGdiHandle screen) { return makeDC(screen); }), GdiObject::Kind::kMemoryDC);
  frame.bitmap = MakeScreenBitmap(width, height);
  return frame;
}

}  // namespace display
