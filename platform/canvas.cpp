#include "platform/canvas.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "platform_fonts_conf.h"  // kFontsConf: platform/fonts/fonts.conf

namespace platform {

namespace {

constexpr double kPi = 3.14159265358979323846;

// --- fonts: one private fontconfig configuration for the process, one
// pango font map per thread (pango's font maps are not shared between
// threads).

FcConfig* PinnedFontConfig() {
  static FcConfig* config = [] {
    FcConfig* c = FcConfigCreate();
    if (!c || !FcConfigParseAndLoadFromMemory(c, reinterpret_cast<const FcChar8*>(kFontsConf), FcTrue) ||
        !FcConfigBuildFonts(c)) {
      throw std::runtime_error("canvas: the font configuration cannot be loaded");
    }
    return c;
  }();
  return config;
}

struct FontMapHolder {
  PangoFontMap* map = nullptr;
  ~FontMapHolder() {
    if (map) g_object_unref(map);
  }
};

PangoFontMap* ThreadFontMap() {
  thread_local FontMapHolder holder;
  if (!holder.map) {
    FcConfig* config = PinnedFontConfig();
    PangoFontMap* map = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
    if (!map) throw std::runtime_error("canvas: no pango font map");
    pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(map), config);
    pango_cairo_font_map_set_resolution(PANGO_CAIRO_FONT_MAP(map), 96.0);
    holder.map = map;
  }
  return holder.map;
}

PangoContext* NewTextContext() {
  PangoContext* ctx = pango_font_map_create_context(ThreadFontMap());
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_subpixel_order(options, CAIRO_SUBPIXEL_ORDER_RGB);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  pango_cairo_context_set_font_options(ctx, options);
  cairo_font_options_destroy(options);
  pango_context_set_language(ctx, pango_language_from_string("pl"));
  pango_context_set_base_dir(ctx, PANGO_DIRECTION_LTR);
  pango_context_set_round_glyph_positions(ctx, FALSE);
  return ctx;
}

PangoFontDescription* BaseDescription(const FontDescription& f) {
  PangoFontDescription* d = pango_font_description_new();
  pango_font_description_set_family(d, f.face.empty() ? "DejaVu Sans" : f.face.c_str());
  int w = f.weight <= 0 ? FW_NORMAL : std::clamp(f.weight, 100, 1000);
  pango_font_description_set_weight(d, static_cast<PangoWeight>(w));
  pango_font_description_set_style(d, f.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  return d;
}

// Cell height (ascent + descent) of a face per pixel of em size.
double CellPerEm(PangoContext* ctx, const FontDescription& f) {
  thread_local std::unordered_map<std::string, double> cache;
  std::string key = f.face + '|' + std::to_string(f.weight) + '|' + (f.italic ? '1' : '0');
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  PangoFontDescription* d = BaseDescription(f);
  pango_font_description_set_absolute_size(d, 1000.0 * PANGO_SCALE);
  PangoFontMetrics* m = pango_context_get_metrics(ctx, d, nullptr);
  double cell = (pango_font_metrics_get_ascent(m) + pango_font_metrics_get_descent(m)) /
                static_cast<double>(PANGO_SCALE) / 1000.0;
  pango_font_metrics_unref(m);
  pango_font_description_free(d);
  if (!(cell > 0.1)) cell = 1.0;
  cache.emplace(key, cell);
  return cell;
}

// The text up to a NUL, with invalid sequences replaced.
std::string CleanUtf8(std::string_view text) {
  auto nul = text.find('\0');
  if (nul != std::string_view::npos) text = text.substr(0, nul);
  if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return std::string(text);
  gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
  std::string out(valid);
  g_free(valid);
  return out;
}

double Channel(uint8_t v) { return v / 255.0; }

uint32_t ReadPixel(cairo_surface_t* s, int x, int y) {
  if (!s || cairo_surface_get_type(s) != CAIRO_SURFACE_TYPE_IMAGE) return 0;
  int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  if (x < 0 || y < 0 || x >= w || y >= h) return 0;
  cairo_surface_flush(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  cairo_format_t fmt = cairo_image_surface_get_format(s);
  uint32_t v = 0;
  if (fmt == CAIRO_FORMAT_ARGB32 || fmt == CAIRO_FORMAT_RGB24) {
    std::memcpy(&v, data + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 4, 4);
    if (fmt == CAIRO_FORMAT_RGB24) return v | 0xFF000000u;
  } else {
    return 0;
  }
  uint32_t a = v >> 24;
  if (a == 0) return 0;
  if (a == 255) return v;
  auto un = [a](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + a / 2) / a); };
  return (a << 24) | (un((v >> 16) & 0xFF) << 16) | (un((v >> 8) & 0xFF) << 8) | un(v & 0xFF);
}

COLORREF ArgbToColour(uint32_t argb) {
  return RGB(static_cast<uint8_t>(argb >> 16), static_cast<uint8_t>(argb >> 8), static_cast<uint8_t>(argb));
}

bool WriteSurfacePng(cairo_surface_t* s, const std::string& path, std::string* error) {
  auto fail = [error](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (!s) return fail("empty picture");
  std::string aside = path + ".part";
  cairo_status_t st = cairo_surface_write_to_png(s, aside.c_str());
  if (st != CAIRO_STATUS_SUCCESS) {
    std::remove(aside.c_str());
    return fail(std::string("cannot write ") + path + ": " + cairo_status_to_string(st));
  }
  if (std::rename(aside.c_str(), path.c_str()) != 0) {
    std::remove(aside.c_str());
    return fail("cannot replace " + path);
  }
  return true;
}

// A context that paints its own image surface, only moved by whole pixels
// (no scale, turn, group or device offset), clipped to whole-pixel
// rectangles: the surface, its format, the move and the clip's rectangles
// on the surface's pixels.
struct PlainTarget {
  cairo_surface_t* surface = nullptr;
  cairo_format_t format = CAIRO_FORMAT_INVALID;
  int x0 = 0, y0 = 0;
  std::vector<RECT> clip;
};

bool WholePixels(double v) { return v == std::floor(v) && std::fabs(v) < 1e8; }

// False when the context paints anything else.
bool FindPlainTarget(cairo_t* cr, PlainTarget* out) {
  cairo_surface_t* target = cairo_get_group_target(cr);
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  double dx = 0, dy = 0;
  cairo_surface_get_device_offset(target, &dx, &dy);
  if (target != cairo_get_target(cr) || cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE || m.xx != 1 ||
      m.yy != 1 || m.xy != 0 || m.yx != 0 || !WholePixels(m.x0) || !WholePixels(m.y0) || dx != 0 || dy != 0)
    return false;
  cairo_rectangle_list_t* clips = cairo_copy_clip_rectangle_list(cr);
  bool aligned = clips && clips->status == CAIRO_STATUS_SUCCESS;
  for (int i = 0; aligned && i < clips->num_rectangles; ++i) {
    const cairo_rectangle_t& c = clips->rectangles[i];
    aligned = WholePixels(c.x) && WholePixels(c.y) && WholePixels(c.width) && WholePixels(c.height);
    const int l = static_cast<int>(c.x + m.x0), t = static_cast<int>(c.y + m.y0);
    out->clip.push_back(RECT{l, t, l + static_cast<int>(c.width), t + static_cast<int>(c.height)});
  }
  if (clips) cairo_rectangle_list_destroy(clips);
  if (!aligned) return false;
  out->surface = target;
  out->format = cairo_image_surface_get_format(target);
  out->x0 = static_cast<int>(m.x0);
  out->y0 = static_cast<int>(m.y0);
  return true;
}

}  // namespace

// ---------------------------------------------------------------- colours

COLORREF ShadeColour(COLORREF colour, int amount) {
  if (colour == kNoColour) return colour;
  amount = std::clamp(amount, -100, 100);
  auto shade = [amount](int c) {
    return amount >= 0 ? c + (255 - c) * amount / 100 : c * (100 + amount) / 100;
  };
  return RGBA(static_cast<uint8_t>(shade(GetRValue(colour))), static_cast<uint8_t>(shade(GetGValue(colour))),
              static_cast<uint8_t>(shade(GetBValue(colour))), GetOpacityByte(colour));
}

Bevel BevelFromFace(COLORREF face, int band) {
  return Bevel{ShadeColour(face, -40), ShadeColour(face, -20), face, ShadeColour(face, 7),
               ShadeColour(face, 12), band};
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  auto put = [&out](uint32_t cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  };
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      put(0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      put(0xFFFD);
    } else {
      put(c);
    }
  }
  return out;
}

std::vector<std::string> CanvasFontFaces() {
  std::vector<std::string> out;
  PangoFontFamily** families = nullptr;
  int nf = 0;
  pango_font_map_list_families(ThreadFontMap(), &families, &nf);
  for (int i = 0; i < nf; ++i) {
    PangoFontFace** faces = nullptr;
    int n = 0;
    pango_font_family_list_faces(families[i], &faces, &n);
    for (int k = 0; k < n; ++k) {
      if (pango_font_face_is_synthesized(faces[k])) continue;
      out.push_back(std::string(pango_font_family_get_name(families[i])) + " " +
                    pango_font_face_get_face_name(faces[k]));
    }
    g_free(faces);
  }
  g_free(families);
  std::sort(out.begin(), out.end());
  return out;
}

// ---------------------------------------------------------------- Image

Image::Image(int width, int height) {
  if (width > 0 && height > 0) {
    *this = Adopt(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
  }
}

Image Image::Adopt(cairo_surface_t* surface) {
  Image img;
  if (!surface) return img;
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return img;
  }
  img.surface_ = surface;
  return img;
}

Image Image::FromArgb(int width, int height, std::span<const uint32_t> pixels) {
  if (width <= 0 || height <= 0 || pixels.size() < static_cast<size_t>(width) * static_cast<size_t>(height)) {
    return Image();
  }
  Image img(width, height);
  if (img.Empty()) return img;
  cairo_surface_flush(img.surface_);
  unsigned char* data = cairo_image_surface_get_data(img.surface_);
  int stride = cairo_image_surface_get_stride(img.surface_);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint32_t v = pixels[static_cast<size_t>(y) * width + x];
      uint32_t a = v >> 24;
      auto pre = [a](uint32_t c) { return (c * a + 127) / 255; };
      uint32_t p = (a << 24) | (pre((v >> 16) & 0xFF) << 16) | (pre((v >> 8) & 0xFF) << 8) | pre(v & 0xFF);
      std::memcpy(data + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 4, &p, 4);
    }
  }
  cairo_surface_mark_dirty(img.surface_);
  return img;
}

Image Image::FromColour(COLORREF colour) {
  uint32_t a = colour == kNoColour ? 0 : ColourOpacity(colour);
  uint32_t argb = (a << 24) | (static_cast<uint32_t>(GetRValue(colour)) << 16) |
                  (static_cast<uint32_t>(GetGValue(colour)) << 8) | GetBValue(colour);
  return FromArgb(1, 1, std::span<const uint32_t>(&argb, 1));
}

Image Image::LoadPng(const std::string& path, std::string* error) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    if (error) *error = "cannot open " + path;
    return Image();
  }
  std::fclose(f);
  cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
  cairo_status_t st = cairo_surface_status(s);
  if (st != CAIRO_STATUS_SUCCESS) {
    if (error) *error = "cannot read " + path + " as PNG: " + cairo_status_to_string(st);
    cairo_surface_destroy(s);
    return Image();
  }
  return Adopt(s);
}

Image::Image(Image&& other) noexcept : surface_(other.surface_) { other.surface_ = nullptr; }

Image& Image::operator=(Image&& other) noexcept {
  if (this != &other) {
    if (surface_) cairo_surface_destroy(surface_);
    surface_ = other.surface_;
    other.surface_ = nullptr;
  }
  return *this;
}

Image::~Image() {
  if (surface_) cairo_surface_destroy(surface_);
}

Image Image::Clone() const {
  if (!surface_) return Image();
  Image copy(Width(), Height());
  if (copy.Empty()) return copy;
  cairo_t* cr = cairo_create(copy.surface_);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, surface_, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  return copy;
}

int Image::Width() const { return surface_ ? cairo_image_surface_get_width(surface_) : 0; }
int Image::Height() const { return surface_ ? cairo_image_surface_get_height(surface_) : 0; }
uint32_t Image::PixelArgb(int x, int y) const { return ReadPixel(surface_, x, y); }
COLORREF Image::Pixel(int x, int y) const { return ArgbToColour(PixelArgb(x, y)); }

bool Image::Opaque() const {
  if (!surface_) return false;
  const cairo_format_t format = cairo_image_surface_get_format(surface_);
  if (format == CAIRO_FORMAT_RGB24) return true;
  if (format != CAIRO_FORMAT_ARGB32) return false;
  cairo_surface_flush(surface_);
  const unsigned char* data = cairo_image_surface_get_data(surface_);
  if (!data) return false;
  const int stride = cairo_image_surface_get_stride(surface_), w = Width(), h = Height();
  for (int y = 0; y < h; ++y) {
    const unsigned char* row = data + static_cast<size_t>(y) * stride;
    uint32_t all = 0xFF000000u;
    for (int x = 0; x < w; ++x) {
      uint32_t v;
      std::memcpy(&v, row + static_cast<size_t>(x) * 4, 4);
      all &= v;
    }
    if ((all & 0xFF000000u) != 0xFF000000u) return false;
  }
  return true;
}

bool Image::WritePng(const std::string& path, std::string* error) const {
  return WriteSurfacePng(surface_, path, error);
}

// ---------------------------------------------------------------- Canvas

struct Canvas::State {
  Pen pen;
  COLORREF brush = RGB(255, 255, 255);
  COLORREF text = 0;
  COLORREF textBackground = kNoColour;
  FontDescription font;
  POINT origin{0, 0};
};

struct Canvas::Impl {
  State cur;
  std::vector<State> saved;
  PangoContext* text = nullptr;
  PangoFontDescription* desc = nullptr;  // of cur.font, made on need
  POINT position{0, 0};

  ~Impl() {
    if (desc) pango_font_description_free(desc);
    if (text) g_object_unref(text);
  }
  void FontChanged() {
    if (desc) pango_font_description_free(desc);
    desc = nullptr;
  }
  PangoFontDescription* Description() {
    if (!desc) {
      const FontDescription& f = cur.font;
      desc = BaseDescription(f);
      double em;
      if (f.height < 0) {
        em = -static_cast<double>(f.height);
      } else {
        double cell = f.height == 0 ? 13.0 : f.height;
        em = cell / CellPerEm(text, f);
      }
      pango_font_description_set_absolute_size(desc, em * PANGO_SCALE);
    }
    return desc;
  }
  double ScaleX() const {
    int p = cur.font.widthPercent <= 0 ? 100 : std::min(cur.font.widthPercent, 1000);
    return p / 100.0;
  }
};

Canvas::Canvas(int width, int height, COLORREF background) : width_(width), height_(height) {
  if (width <= 0 || height <= 0) throw std::invalid_argument("canvas: the size must be positive");
  own_ = Image(width, height);
  if (own_.Empty()) throw std::invalid_argument("canvas: cannot make a picture of that size");
  cr_ = cairo_create(own_.Surface());
  Init();
  if (background != kNoColour) FillRect(RECT{0, 0, width, height}, background);
}

Canvas::Canvas(Image& target) : width_(target.Width()), height_(target.Height()) {
  if (target.Empty()) throw std::invalid_argument("canvas: the picture is empty");
  cr_ = cairo_create(target.Surface());
  Init();
}

Canvas::Canvas(cairo_t* context, int width, int height) : width_(width), height_(height) {
  if (!context) throw std::invalid_argument("canvas: no context");
  cr_ = cairo_reference(context);
  Init();
}

void Canvas::Init() {
  impl_ = std::make_unique<Impl>();
  impl_->text = NewTextContext();
  cairo_set_antialias(cr_, CAIRO_ANTIALIAS_DEFAULT);
  cairo_set_line_join(cr_, CAIRO_LINE_JOIN_MITER);
}

Canvas::~Canvas() {
  impl_.reset();
  if (cr_) cairo_destroy(cr_);
}

void Canvas::Save() {
  cairo_save(cr_);
  impl_->saved.push_back(impl_->cur);
}

void Canvas::Restore() {
  if (impl_->saved.empty()) return;
  cairo_restore(cr_);
  impl_->cur = impl_->saved.back();
  impl_->saved.pop_back();
  impl_->FontChanged();
}

void Canvas::SetPen(const Pen& pen) { impl_->cur.pen = pen; }
void Canvas::SetPen(COLORREF colour, int width, PenStyle style) { impl_->cur.pen = Pen{colour, width, style}; }
const Pen& Canvas::CurrentPen() const { return impl_->cur.pen; }
void Canvas::SetBrush(COLORREF colour) { impl_->cur.brush = colour; }
COLORREF Canvas::CurrentBrush() const { return impl_->cur.brush; }
void Canvas::SetTextColour(COLORREF colour) { impl_->cur.text = colour; }
COLORREF Canvas::TextColour() const { return impl_->cur.text; }
void Canvas::SetTextBackground(COLORREF colour) { impl_->cur.textBackground = colour; }
void Canvas::SetFont(const FontDescription& font) {
  impl_->cur.font = font;
  impl_->FontChanged();
}
const FontDescription& Canvas::Font() const { return impl_->cur.font; }

FontDescription FontFromLogicalFont(const LogicalFont& font) {
  FontDescription f;
  const size_t n = strnlen(font.faceName, sizeof font.faceName);
  if (n > 0) f.face.assign(font.faceName, n);
  f.height = font.height;
  f.weight = font.weight == 0 ? FW_NORMAL : font.weight;
  f.italic = font.italic != 0;
  f.underline = font.underline != 0;
  f.angle = font.escapement;
  f.charSet = font.charSet;
  return f;
}

void Canvas::SetOrigin(int x, int y) {
  POINT& o = impl_->cur.origin;
  cairo_translate(cr_, x - o.x, y - o.y);
  o = POINT{x, y};
}
POINT Canvas::Origin() const { return impl_->cur.origin; }

void Canvas::SourceColour(COLORREF colour, double extraOpacity) {
  cairo_set_source_rgba(cr_, Channel(GetRValue(colour)), Channel(GetGValue(colour)), Channel(GetBValue(colour)),
                        ColourOpacity(colour) / 255.0 * extraOpacity);
}

// kind 0 rectangle, 1 rounded rectangle (corner ellipse cw x ch), 2 ellipse;
// the box inset by `inset` on every side.
void Canvas::ShapePath(const RECT& r, int kind, int cw, int ch, double inset) {
  double l = r.left + inset, t = r.top + inset, rr = r.right - inset, b = r.bottom - inset;
  cairo_new_path(cr_);
  if (rr <= l || b <= t) return;
  double w = rr - l, h = b - t;
  if (kind == 0) {
    cairo_rectangle(cr_, l, t, w, h);
    return;
  }
  double rx, ry;
  if (kind == 2) {
    rx = w / 2;
    ry = h / 2;
  } else {
    rx = std::min(std::max(cw - 2 * inset, 0.0) / 2, w / 2);
    ry = std::min(std::max(ch - 2 * inset, 0.0) / 2, h / 2);
    if (rx <= 0 || ry <= 0) {
      cairo_rectangle(cr_, l, t, w, h);
      return;
    }
  }
  // Each corner is a quarter of an ellipse of rx x ry.
  auto corner = [this, rx, ry](double cx, double cy, double a0, double a1) {
    cairo_save(cr_);
    cairo_translate(cr_, cx, cy);
    cairo_scale(cr_, rx, ry);
    cairo_arc(cr_, 0, 0, 1, a0, a1);
    cairo_restore(cr_);
  };
  corner(rr - rx, t + ry, -kPi / 2, 0);
  corner(rr - rx, b - ry, 0, kPi / 2);
  corner(l + rx, b - ry, kPi / 2, kPi);
  corner(l + rx, t + ry, kPi, 3 * kPi / 2);
  cairo_close_path(cr_);
}

void Canvas::ApplyPen(double width) {
  const Pen& p = impl_->cur.pen;
  cairo_set_line_width(cr_, width);
  cairo_set_line_cap(cr_, CAIRO_LINE_CAP_BUTT);
  if (p.style == PenStyle::Dot) {
    double d[] = {width, width};
    cairo_set_dash(cr_, d, 2, 0);
  } else if (p.style == PenStyle::Dash) {
    double d[] = {6 * width, 2 * width};
    cairo_set_dash(cr_, d, 2, 0);
  } else {
    cairo_set_dash(cr_, nullptr, 0, 0);
  }
  SourceColour(p.colour);
}

void Canvas::DrawShape(const RECT& r, int kind, int cw, int ch) {
  const State& s = impl_->cur;
  if (s.brush != kNoColour) {
    ShapePath(r, kind, cw, ch, 0);
    SourceColour(s.brush);
    cairo_fill(cr_);
  }
  if (s.pen.style != PenStyle::None && s.pen.colour != kNoColour && s.pen.width > 0) {
    double w = s.pen.width;
    ShapePath(r, kind, cw, ch, w / 2);
    ApplyPen(w);
    cairo_stroke(cr_);
  }
}

void Canvas::ClipRect(const RECT& r) {
  cairo_new_path(cr_);
  cairo_rectangle(cr_, r.left, r.top, std::max(0, RectWidth(r)), std::max(0, RectHeight(r)));
  cairo_clip(cr_);
}

void Canvas::ClipRects(std::span<const RECT> rects) {
  cairo_new_path(cr_);
  for (const RECT& r : rects) {
    if (!IsRectEmpty(r)) cairo_rectangle(cr_, r.left, r.top, RectWidth(r), RectHeight(r));
  }
  cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
  cairo_clip(cr_);
}

void Canvas::ClipRoundRect(const RECT& r, int cornerWidth, int cornerHeight) {
  ShapePath(r, 1, cornerWidth, cornerHeight, 0);
  cairo_clip(cr_);
}

void Canvas::ClipEllipse(const RECT& r) {
  ShapePath(r, 2, 0, 0, 0);
  cairo_clip(cr_);
}

void Canvas::ResetClip() { cairo_reset_clip(cr_); }

void Canvas::FillRect(const RECT& r, COLORREF colour) { FillRectAlpha(r, colour, 255); }

void Canvas::FillRectAlpha(const RECT& r, COLORREF colour, uint8_t opacity) {
  if (colour == kNoColour || IsRectEmpty(r)) return;
  cairo_new_path(cr_);
  cairo_rectangle(cr_, r.left, r.top, RectWidth(r), RectHeight(r));
  SourceColour(colour, opacity / 255.0);
  cairo_fill(cr_);
}

void Canvas::ClearRect(const RECT& r) {
  if (IsRectEmpty(r)) return;
  cairo_save(cr_);
  cairo_new_path(cr_);
  cairo_rectangle(cr_, r.left, r.top, RectWidth(r), RectHeight(r));
  cairo_set_operator(cr_, CAIRO_OPERATOR_CLEAR);
  cairo_fill(cr_);
  cairo_restore(cr_);
}

void Canvas::FrameRect(const RECT& r, COLORREF colour, int width) {
  if (colour == kNoColour || width <= 0 || IsRectEmpty(r)) return;
  cairo_new_path(cr_);
  cairo_rectangle(cr_, r.left, r.top, RectWidth(r), RectHeight(r));
  RECT in = r;
  InflateRect(&in, -width, -width);
  if (!IsRectEmpty(in)) cairo_rectangle(cr_, in.left, in.top, RectWidth(in), RectHeight(in));
  cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_EVEN_ODD);
  SourceColour(colour);
  cairo_fill(cr_);
  cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
}

void Canvas::Rectangle(const RECT& r) { DrawShape(r, 0, 0, 0); }
void Canvas::RoundRect(const RECT& r, int cornerWidth, int cornerHeight) {
  DrawShape(r, 1, cornerWidth, cornerHeight);
}
void Canvas::Ellipse(const RECT& r) { DrawShape(r, 2, 0, 0); }

void Canvas::Polygon(std::span<const POINT> points, bool winding) {
  if (points.size() < 2) return;
  const State& s = impl_->cur;
  auto path = [&](double off) {
    cairo_new_path(cr_);
    cairo_move_to(cr_, points[0].x + off, points[0].y + off);
    for (size_t i = 1; i < points.size(); ++i) cairo_line_to(cr_, points[i].x + off, points[i].y + off);
    cairo_close_path(cr_);
  };
  if (s.brush != kNoColour && points.size() >= 3) {
    path(0);
    cairo_set_fill_rule(cr_, winding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
    SourceColour(s.brush);
    cairo_fill(cr_);
    cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
  }
  if (s.pen.style != PenStyle::None && s.pen.colour != kNoColour && s.pen.width > 0) {
    path(s.pen.width % 2 ? 0.5 : 0.0);
    ApplyPen(s.pen.width);
    cairo_stroke(cr_);
  }
}

void Canvas::Polyline(std::span<const POINT> points) {
  const State& s = impl_->cur;
  if (points.size() < 2 || s.pen.style == PenStyle::None || s.pen.colour == kNoColour || s.pen.width <= 0) return;
  double off = s.pen.width % 2 ? 0.5 : 0.0;
  cairo_new_path(cr_);
  cairo_move_to(cr_, points[0].x + off, points[0].y + off);
  for (size_t i = 1; i < points.size(); ++i) cairo_line_to(cr_, points[i].x + off, points[i].y + off);
  ApplyPen(s.pen.width);
  cairo_stroke(cr_);
}

void Canvas::Line(int x1, int y1, int x2, int y2) {
  const State& s = impl_->cur;
  impl_->position = POINT{x2, y2};
  if (s.pen.style == PenStyle::None || s.pen.colour == kNoColour || s.pen.width <= 0) return;
  if (x1 == x2 && y1 == y2) return;
  double off = s.pen.width % 2 ? 0.5 : 0.0;
  double ox = off, oy = off;
  if (y1 == y2) ox = 0;  // a level line covers the pixels x1 .. x2 - 1 exactly
  if (x1 == x2) oy = 0;
  cairo_new_path(cr_);
  cairo_move_to(cr_, x1 + ox, y1 + oy);
  cairo_line_to(cr_, x2 + ox, y2 + oy);
  ApplyPen(s.pen.width);
  cairo_stroke(cr_);
}

void Canvas::MoveTo(int x, int y) { impl_->position = POINT{x, y}; }
void Canvas::LineTo(int x, int y) { Line(impl_->position.x, impl_->position.y, x, y); }

void Canvas::DrawFocusRect(const RECT& r) {
  if (IsRectEmpty(r)) return;
  cairo_save(cr_);
  cairo_new_path(cr_);
  auto dot = [this, &r](int x, int y) {
    if (((x - r.left) + (y - r.top)) % 2 == 0) cairo_rectangle(cr_, x, y, 1, 1);
  };
  for (int x = r.left; x < r.right; ++x) {
    dot(x, r.top);
    if (r.bottom - 1 > r.top) dot(x, r.bottom - 1);
  }
  for (int y = r.top + 1; y < r.bottom - 1; ++y) {
    dot(r.left, y);
    if (r.right - 1 > r.left) dot(r.right - 1, y);
  }
  cairo_set_operator(cr_, CAIRO_OPERATOR_DIFFERENCE);
  cairo_set_source_rgb(cr_, 1, 1, 1);
  cairo_fill(cr_);
  cairo_restore(cr_);
}

void Canvas::InvertRect(const RECT& r) {
  if (IsRectEmpty(r)) return;
  cairo_save(cr_);
  cairo_new_path(cr_);
  cairo_rectangle(cr_, r.left, r.top, RectWidth(r), RectHeight(r));
  cairo_set_operator(cr_, CAIRO_OPERATOR_DIFFERENCE);
  cairo_set_source_rgb(cr_, 1, 1, 1);
  cairo_fill(cr_);
  cairo_restore(cr_);
}

void Canvas::InvertPixels(std::span<const POINT> pixels) {
  if (pixels.empty()) return;
  // On an opaque pixel the difference from white is 255 - c in each of
  // red, green and blue, the pixel staying opaque; that is done in place
  // where the canvas paints a picture, for the pixels inside the clip.
  // Anything else goes through InvertRect.
  PlainTarget plain;
  unsigned char* data = nullptr;
  if (FindPlainTarget(cr_, &plain) &&
      (plain.format == CAIRO_FORMAT_ARGB32 || plain.format == CAIRO_FORMAT_RGB24)) {
    cairo_surface_flush(plain.surface);
    data = cairo_image_surface_get_data(plain.surface);
  }
  if (!data) {
    for (const POINT& p : pixels) InvertRect(RECT{p.x, p.y, p.x + 1, p.y + 1});
    return;
  }
  const int stride = cairo_image_surface_get_stride(plain.surface);
  const int tw = cairo_image_surface_get_width(plain.surface), th = cairo_image_surface_get_height(plain.surface);
  std::vector<POINT> rest;
  for (const POINT& p : pixels) {
    const int x = p.x + plain.x0, y = p.y + plain.y0;
    if (x < 0 || y < 0 || x >= tw || y >= th) continue;
    const bool clipped = std::none_of(plain.clip.begin(), plain.clip.end(), [&](const RECT& r) {
      return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
    });
    if (clipped) continue;
    unsigned char* at = data + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 4;
    uint32_t v;
    std::memcpy(&v, at, 4);
    if (plain.format == CAIRO_FORMAT_ARGB32 && (v >> 24) != 0xFF) {
      rest.push_back(p);
      continue;
    }
    v ^= 0x00FFFFFFu;
    std::memcpy(at, &v, 4);
  }
  cairo_surface_mark_dirty(plain.surface);
  for (const POINT& p : rest) InvertRect(RECT{p.x, p.y, p.x + 1, p.y + 1});
}

void Canvas::FillGradient(const RECT& r, COLORREF from, COLORREF to, bool vertical) {
  GradientStop stops[] = {{0.0, from}, {1.0, to}};
  FillGradient(r, stops, vertical, 0);
}

void Canvas::FillGradient(const RECT& r, std::span<const GradientStop> stops, bool vertical, int cornerRadius) {
  if (IsRectEmpty(r) || stops.empty()) return;
  cairo_pattern_t* p = vertical ? cairo_pattern_create_linear(0, r.top, 0, r.bottom)
                                : cairo_pattern_create_linear(r.left, 0, r.right, 0);
  for (const GradientStop& s : stops) {
    if (s.colour == kNoColour) continue;
    cairo_pattern_add_color_stop_rgba(p, std::clamp(s.position, 0.0, 1.0), Channel(GetRValue(s.colour)),
                                      Channel(GetGValue(s.colour)), Channel(GetBValue(s.colour)),
                                      ColourOpacity(s.colour) / 255.0);
  }
  if (cornerRadius > 0) {
    ShapePath(r, 1, 2 * cornerRadius, 2 * cornerRadius, 0);
  } else {
    cairo_new_path(cr_);
    cairo_rectangle(cr_, r.left, r.top, RectWidth(r), RectHeight(r));
  }
  cairo_set_source(cr_, p);
  cairo_fill(cr_);
  cairo_pattern_destroy(p);
}

void Canvas::DrawBevelFrame(RECT* r, const Bevel& bevel, bool pressed) {
  int band = std::max(1, bevel.band);
  COLORREF light[2] = {bevel.outerLight, bevel.innerLight};
  COLORREF dark[2] = {bevel.outerDark, bevel.innerDark};
  if (pressed) {
    std::swap(light[0], dark[0]);
    std::swap(light[1], dark[1]);
  }
  cairo_save(cr_);
  cairo_set_antialias(cr_, CAIRO_ANTIALIAS_NONE);
  for (int k = 0; k < 2; ++k) {
    RECT o = *r;
    RECT i = o;
    InflateRect(&i, -band, -band);
    if (IsRectEmpty(i)) break;
    // Light: top and left edges; dark: bottom and right edges.
    cairo_new_path(cr_);
    cairo_move_to(cr_, o.left, o.bottom);
    cairo_line_to(cr_, o.left, o.top);
    cairo_line_to(cr_, o.right, o.top);
    cairo_line_to(cr_, i.right, i.top);
    cairo_line_to(cr_, i.left, i.top);
    cairo_line_to(cr_, i.left, i.bottom);
    cairo_close_path(cr_);
    if (light[k] != kNoColour) {
      SourceColour(light[k]);
      cairo_fill(cr_);
    }
    cairo_new_path(cr_);
    cairo_move_to(cr_, o.right, o.top);
    cairo_line_to(cr_, o.right, o.bottom);
    cairo_line_to(cr_, o.left, o.bottom);
    cairo_line_to(cr_, i.left, i.bottom);
    cairo_line_to(cr_, i.right, i.bottom);
    cairo_line_to(cr_, i.right, i.top);
    cairo_close_path(cr_);
    if (dark[k] != kNoColour) {
      SourceColour(dark[k]);
      cairo_fill(cr_);
    }
    *r = i;
  }
  cairo_restore(cr_);
}

void Canvas::DrawImage(const Image& image, const RECT& dest, const RECT* src, uint8_t opacity) {
  if (image.Empty() || IsRectEmpty(dest) || opacity == 0) return;
  RECT s = src ? *src : RECT{0, 0, image.Width(), image.Height()};
  if (IsRectEmpty(s)) return;
  cairo_save(cr_);
  cairo_new_path(cr_);
  cairo_rectangle(cr_, dest.left, dest.top, RectWidth(dest), RectHeight(dest));
  cairo_clip(cr_);
  cairo_translate(cr_, dest.left, dest.top);
  cairo_scale(cr_, static_cast<double>(RectWidth(dest)) / RectWidth(s),
              static_cast<double>(RectHeight(dest)) / RectHeight(s));
  cairo_set_source_surface(cr_, image.Surface(), -s.left, -s.top);
  cairo_pattern_t* p = cairo_get_source(cr_);
  cairo_pattern_set_filter(p, CAIRO_FILTER_GOOD);
  cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
  cairo_paint_with_alpha(cr_, opacity / 255.0);
  cairo_restore(cr_);
}

void Canvas::DrawImage(const Image& image, int x, int y) {
  if (image.Empty()) return;
  DrawImage(image, RECT{x, y, x + image.Width(), y + image.Height()});
}

void Canvas::DrawOpaqueImage(const Image& image, int x, int y) {
  if (image.Empty()) return;
  // Over an opaque pixel nothing of the one under it shows: where the
  // canvas paints a picture of the image's own kind, only moved (no scale,
  // turn or group) and clipped to whole-pixel rectangles, the image's rows
  // are copied in; anything else is drawn.
  PlainTarget plain;
  bool copied = false;
  if (FindPlainTarget(cr_, &plain) && plain.format == CAIRO_FORMAT_ARGB32 &&
      cairo_get_operator(cr_) == CAIRO_OPERATOR_OVER) {
    cairo_surface_t* target = plain.surface;
    cairo_surface_flush(target);
    unsigned char* to = cairo_image_surface_get_data(target);
    const int toStride = cairo_image_surface_get_stride(target);
    const int tw = cairo_image_surface_get_width(target), th = cairo_image_surface_get_height(target);
    cairo_surface_t* source = image.Surface();
    cairo_surface_flush(source);
    const unsigned char* from = cairo_image_surface_get_data(source);
    const int fromStride = cairo_image_surface_get_stride(source);
    // The image's place on the target's pixels.
    const int left = x + plain.x0, top = y + plain.y0;
    for (const RECT& c : plain.clip) {
      const int l = std::max({left, static_cast<int>(c.left), 0}), t = std::max({top, static_cast<int>(c.top), 0});
      const int r = std::min({left + image.Width(), static_cast<int>(c.right), tw});
      const int b = std::min({top + image.Height(), static_cast<int>(c.bottom), th});
      if (!to || !from || r <= l || b <= t) continue;
      for (int row = t; row < b; ++row)
        std::memcpy(to + static_cast<size_t>(row) * toStride + static_cast<size_t>(l) * 4,
                    from + static_cast<size_t>(row - top) * fromStride + static_cast<size_t>(l - left) * 4,
                    static_cast<size_t>(r - l) * 4);
      cairo_surface_mark_dirty_rectangle(target, l, t, r - l, b - t);
    }
    copied = to && from;
  }
  if (!copied) DrawImage(image, x, y);
}

// ---------------------------------------------------------------- text

void* Canvas::MakeLayout(std::string_view utf8, double* scaleX) {
  pango_cairo_update_context(cr_, impl_->text);
  PangoLayout* layout = pango_layout_new(impl_->text);
  pango_layout_set_auto_dir(layout, FALSE);
  pango_layout_set_font_description(layout, impl_->Description());
  std::string text = CleanUtf8(utf8);
  pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));
  if (impl_->cur.font.underline) {
    PangoAttrList* attrs = pango_attr_list_new();
    pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    pango_layout_set_attributes(layout, attrs);
    pango_attr_list_unref(attrs);
  }
  *scaleX = impl_->ScaleX();
  return layout;
}

TextMetrics Canvas::Metrics() {
  pango_cairo_update_context(cr_, impl_->text);
  PangoFontMetrics* m = pango_context_get_metrics(impl_->text, impl_->Description(), nullptr);
  double asc = pango_font_metrics_get_ascent(m) / static_cast<double>(PANGO_SCALE);
  double desc = pango_font_metrics_get_descent(m) / static_cast<double>(PANGO_SCALE);
  double avg = pango_font_metrics_get_approximate_char_width(m) / static_cast<double>(PANGO_SCALE);
  pango_font_metrics_unref(m);
  TextMetrics t;
  t.ascent = static_cast<int>(std::lround(asc));
  t.descent = static_cast<int>(std::lround(desc));
  t.height = static_cast<int>(std::lround(asc + desc));
  t.averageCharWidth = static_cast<int>(std::lround(avg * impl_->ScaleX()));
  return t;
}

SIZE Canvas::TextExtent(std::string_view utf8) {
  double sx;
  auto* layout = static_cast<PangoLayout*>(MakeLayout(utf8, &sx));
  pango_layout_set_single_paragraph_mode(layout, TRUE);
  PangoRectangle logical;
  pango_layout_get_extents(layout, nullptr, &logical);
  g_object_unref(layout);
  return SIZE{static_cast<int32_t>(std::ceil(logical.width * sx / PANGO_SCALE - 1e-6)),
              static_cast<int32_t>(std::ceil(logical.height / static_cast<double>(PANGO_SCALE) - 1e-6))};
}

SIZE Canvas::TextExtent(std::u16string_view utf16) { return TextExtent(Utf16ToUtf8(utf16)); }

void Canvas::TextOut(int x, int y, std::string_view utf8) {
  const State& s = impl_->cur;
  double sx;
  auto* layout = static_cast<PangoLayout*>(MakeLayout(utf8, &sx));
  pango_layout_set_single_paragraph_mode(layout, TRUE);
  PangoRectangle logical;
  pango_layout_get_extents(layout, nullptr, &logical);
  cairo_save(cr_);
  cairo_translate(cr_, x, y);
  if (s.font.angle != 0) cairo_rotate(cr_, -s.font.angle * kPi / 1800.0);
  cairo_scale(cr_, sx, 1.0);
  if (s.textBackground != kNoColour) {
    cairo_new_path(cr_);
    cairo_rectangle(cr_, 0, 0, logical.width / static_cast<double>(PANGO_SCALE),
                    logical.height / static_cast<double>(PANGO_SCALE));
    SourceColour(s.textBackground);
    cairo_fill(cr_);
  }
  if (s.text != kNoColour) {
    cairo_move_to(cr_, -logical.x / static_cast<double>(PANGO_SCALE), -logical.y / static_cast<double>(PANGO_SCALE));
    SourceColour(s.text);
    pango_cairo_show_layout(cr_, layout);
  }
  cairo_restore(cr_);
  g_object_unref(layout);
}

void Canvas::TextOut(int x, int y, std::u16string_view utf16) { TextOut(x, y, Utf16ToUtf8(utf16)); }

int Canvas::DrawText(std::string_view utf8, RECT* r, unsigned flags) {
  const State& s = impl_->cur;
  double sx;
  auto* layout = static_cast<PangoLayout*>(MakeLayout(utf8, &sx));
  const int rw = RectWidth(*r), rh = RectHeight(*r);
  const int layoutWidth = static_cast<int>(std::max(1.0, rw / sx) * PANGO_SCALE);
  bool widthSet = false;
  if (flags & DT_SINGLELINE) {
    pango_layout_set_single_paragraph_mode(layout, TRUE);
    if (flags & DT_END_ELLIPSIS) {
      pango_layout_set_width(layout, layoutWidth);
      pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
      widthSet = true;
    }
  } else if (flags & DT_WORDBREAK) {
    pango_layout_set_width(layout, layoutWidth);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD);
    widthSet = true;
    if (flags & DT_END_ELLIPSIS) {
      pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
      pango_layout_set_height(layout, std::max(1, rh) * PANGO_SCALE);
    }
  } else if (flags & DT_END_ELLIPSIS) {
    pango_layout_set_width(layout, layoutWidth);
    pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    widthSet = true;
  }
  PangoAlignment align = (flags & DT_CENTER)  ? PANGO_ALIGN_CENTER
                         : (flags & DT_RIGHT) ? PANGO_ALIGN_RIGHT
                                              : PANGO_ALIGN_LEFT;
  pango_layout_set_alignment(layout, align);

  PangoRectangle logical;
  pango_layout_get_extents(layout, nullptr, &logical);
  const double lx = logical.x / static_cast<double>(PANGO_SCALE) * sx;
  const double ly = logical.y / static_cast<double>(PANGO_SCALE);
  const double lw = logical.width / static_cast<double>(PANGO_SCALE) * sx;
  const double lh = logical.height / static_cast<double>(PANGO_SCALE);
  const int textHeight = static_cast<int>(std::ceil(lh - 1e-6));

  if (flags & DT_CALCRECT) {
    r->right = r->left + static_cast<int32_t>(std::ceil(lw - 1e-6));
    r->bottom = r->top + textHeight;
    g_object_unref(layout);
    return textHeight;
  }

  // Where the layout's own origin goes: with a width pango aligns the lines
  // inside it; without one the block is placed here.
  double ox;
  if (widthSet) {
    ox = r->left;
  } else if (flags & DT_CENTER) {
    ox = r->left + (rw - lw) / 2 - lx;
  } else if (flags & DT_RIGHT) {
    ox = r->right - lw - lx;
  } else {
    ox = r->left - lx;
  }
  double top = (flags & DT_VCENTER) ? r->top + (rh - lh) / 2 : (flags & DT_BOTTOM) ? r->bottom - lh : r->top;
  double oy = std::floor(top + 0.5) - ly;
  ox = std::floor(ox + 0.5);

  cairo_save(cr_);
  if (!(flags & DT_NOCLIP)) {
    cairo_new_path(cr_);
    cairo_rectangle(cr_, r->left, r->top, std::max(0, rw), std::max(0, rh));
    cairo_clip(cr_);
  }
  if (s.textBackground != kNoColour) {
    cairo_new_path(cr_);
    cairo_rectangle(cr_, ox + lx, oy + ly, lw, lh);
    SourceColour(s.textBackground);
    cairo_fill(cr_);
  }
  if (s.text != kNoColour) {
    cairo_translate(cr_, ox, oy);
    cairo_scale(cr_, sx, 1.0);
    cairo_move_to(cr_, 0, 0);
    SourceColour(s.text);
    pango_cairo_show_layout(cr_, layout);
  }
  cairo_restore(cr_);
  g_object_unref(layout);
  return textHeight;
}

int Canvas::DrawText(std::u16string_view utf16, RECT* r, unsigned flags) {
  return DrawText(Utf16ToUtf8(utf16), r, flags);
}

// ---------------------------------------------------------------- picture

void Canvas::Flush() { cairo_surface_flush(cairo_get_target(cr_)); }

uint32_t Canvas::PixelArgb(int x, int y) {
  cairo_surface_t* target = cairo_get_target(cr_);
  if (cairo_surface_get_type(target) == CAIRO_SURFACE_TYPE_IMAGE) return ReadPixel(target, x, y);
  return Snapshot().PixelArgb(x, y);
}

COLORREF Canvas::Pixel(int x, int y) { return ArgbToColour(PixelArgb(x, y)); }

Image Canvas::Snapshot() {
  Image copy(width_, height_);
  if (copy.Empty()) return copy;
  cairo_t* cr = cairo_create(copy.Surface());
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, cairo_get_target(cr_), 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  return copy;
}

bool Canvas::WritePng(const std::string& path, std::string* error) {
  cairo_surface_t* target = cairo_get_target(cr_);
  if (cairo_surface_get_type(target) == CAIRO_SURFACE_TYPE_IMAGE) {
    cairo_surface_flush(target);
    return WriteSurfacePng(target, path, error);
  }
  return Snapshot().WritePng(path, error);
}

}  // namespace platform
