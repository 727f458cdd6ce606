// The hall plan view: controls, rendering of the plan and its cache,
// backgrounds, the plan and hall number buttons.
#include "module/floor/hall_view.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "hostapi/trubek.h"
#include "module/screen/custom_background.h"
#include "module/core/log.h"
#include "module/core/messages.h"
#include "module/inc/host_edge.h"
#include "module/inc/trace.h"
#include "module/operators/screen_services.h"
#include "platform/picture_files.h"

namespace mesora {
namespace {

namespace fs = std::filesystem;

constexpr int kScreenWidthDefault = 1024;
constexpr int kScreenHeightDefault = 768;

std::string Recode(int from, int to, const std::string& text) {
  if (text.empty()) return text;
  std::string out(text.size() * 4 + 4, '\0');
  const int n = HostConvertCodePage(from, to, text.data(), static_cast<int>(text.size()), out.data(),
                                    static_cast<int>(out.size()));
  out.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return out;
}

// The main screen's size, as the cache files are named.
void ScreenSize(int* width, int* height) {
  int32_t rects[4 * 8];
  if (HostScreenRects(rects, 8) > 0 && rects[2] > rects[0] && rects[3] > rects[1]) {
    *width = rects[2] - rects[0];
    *height = rects[3] - rects[1];
    return;
  }
  *width = kScreenWidthDefault;
  *height = kScreenHeightDefault;
}

bool Exists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_regular_file(path, ec);
}

// The extension of a file name (after the last '.' of its last part), or
// empty.
std::string ExtensionOf(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  const size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return path.substr(dot + 1);
}

bool IsPictureExtension(const std::string& ext) {
  return strcasecmp(ext.c_str(), "bmp") == 0 || strcasecmp(ext.c_str(), "jpg") == 0 ||
         strcasecmp(ext.c_str(), "png") == 0;
}

// The source name the plan's drawing objects are made under.
constexpr const char* kGdiSource = "..\\edytor_stolikow.cpp";

// A memory context compatible with the screen's, for painting one bitmap;
// null when the monitor gives none.
OvGdiHandle MemoryContext() {
  OvGdiHandle screen = OvGdiMonGetDC(nullptr, kGdiSource, __LINE__);
  if (!screen) return nullptr;
  OvGdiHandle dc = OvGdiMonCreateCompatibleDC(screen, kGdiSource, __LINE__);
  OvGdiMonReleaseDC(nullptr, screen, kGdiSource, __LINE__);
  return dc;
}

}  // namespace

// --- the plan's bitmaps

HallBitmap HallBitmap::Make(int width, int height) {
  if (width > platform::kLargestPictureSide || height > platform::kLargestPictureSide) return HallBitmap();
  return Holding(platform::Image(width, height));
}

HallBitmap HallBitmap::FromPicture(platform::Image picture) { return Holding(std::move(picture)); }

HallBitmap HallBitmap::Holding(platform::Image pixels) {
  HallBitmap made;
  const int width = pixels.Width(), height = pixels.Height();
  if (pixels.Empty() || width > platform::kLargestPictureSide || height > platform::kLargestPictureSide) return made;
  OvGdiHandle screen = OvGdiMonGetDC(nullptr, kGdiSource, __LINE__);
  if (!screen) return made;
  made.handle_ = OvGdiMonCreateCompatibleBitmap(screen, width, height, kGdiSource, __LINE__);
  OvGdiMonReleaseDC(nullptr, screen, kGdiSource, __LINE__);
  if (made.handle_) made.pixels_ = std::move(pixels);
  return made;
}

HallBitmap::HallBitmap(HallBitmap&& o) noexcept : handle_(o.handle_), pixels_(std::move(o.pixels_)) {
  o.handle_ = nullptr;
}

HallBitmap& HallBitmap::operator=(HallBitmap&& o) noexcept {
  if (this != &o) {
    Reset();
    handle_ = o.handle_;
    pixels_ = std::move(o.pixels_);
    o.handle_ = nullptr;
  }
  return *this;
}

void HallBitmap::Reset() {
  if (handle_) OvGdiMonDeleteObject(handle_, kGdiSource, __LINE__);
  handle_ = nullptr;
  pixels_ = platform::Image();
}

std::string ModuleFolderPath() {
  char16_t folder[512];
  if (GetPluginFolder(folder, 512) <= 0) return {};
  return platform::Utf16ToUtf8(folder);
}

std::string HallBackgroundFile(int hall) {
  const std::string module = ModuleFolderPath();
  if (module.empty()) return module;
  for (const char* ext : {"bmp", "jpg", "png"}) {
    char name[32];
    std::snprintf(name, sizeof name, "/SALA/%02d.%s", hall, ext);
    if (Exists(module + name)) return module + name;
  }
  return {};
}

// --- the plan button

OvTloSaliButton::OvTloSaliButton(OvWidokStolikow* owner_) : OvCustomButton(kPlanControl, 5, 0), owner(owner_) {
  MESORA_TRACE(-610801);
}

OvTloSaliButton::~OvTloSaliButton() {
  GuardedCallback([&] {
    if (CurrentPlanButton() == this) CurrentPlanButton() = nullptr;
    if (owner && owner->planButton == this) owner->planButton = nullptr;
  });
}

void OvTloSaliButton::SetPicture(HallBitmap picture) {
  MESORA_TRACE(-610802);
  if (picture.Handle() == face_.Handle()) return;
  face_ = std::move(picture);
  Refresh();
}

void OvTloSaliButton::PaintBackground(platform::Canvas& dc, int, RECT* r) {
  GuardedCallback([&] {
    if (!r) return;
    if (face_.Empty()) {
      dc.FillRect(*r, kPlanGrey);
      return;
    }
    // The face is the whole plan; r may be a part of it (a round table
    // paints what lies under it).
    const RECT& plan = Rect();
    RECT whole{0, 0, RectWidth(plan), RectHeight(plan)};
    if (r->left == plan.left && r->top == plan.top) whole = plan;
    dc.Save();
    dc.ClipRect(*r);
    dc.DrawImage(face_.Pixels(), RECT{whole.left, whole.top, whole.left + face_.Width(), whole.top + face_.Height()});
    dc.Restore();
  });
}

void OvTloSaliButton::Paint(platform::Canvas& dc, int, RECT*) {
  GuardedCallback([&] {
    if (!owner) return;
    owner->DrawTables(dc);
    if (anchorX > 0 && anchorY > 0 && !owner->selectedTable && owner->selected < 0) {
      const RECT& plan = Rect();
      dc.SetBrush(kNoColour);
      dc.SetPen(RGB(0, 0, 0));
      dc.Ellipse(RECT{plan.left + anchorX - 3, plan.top + anchorY - 3, plan.left + anchorX + 3, plan.top + anchorY + 3});
    }
  });
}

// --- the hall number button

OvNumerButton::OvNumerButton(int controlId, int value_, int maximum_, uint32_t alignment_)
    : OvCustomButton(controlId, 5, 0), value(value_), maximum(maximum_), alignment(alignment_) {
  MESORA_TRACE(-610803);
}

OvNumerButton::~OvNumerButton() = default;

int OvNumerButton::Increment() {
  if (value + step <= maximum) value += step;
  Refresh();
  return value;
}

int OvNumerButton::Decrement() {
  if (step < value) value -= step;
  Refresh();
  return value;
}

void OvNumerButton::SetFormat(const char* text) {
  std::snprintf(format, sizeof format, "%s", text ? text : "%d");
}

void OvNumerButton::FormatValue(char* out, int size) const {
  if (!out || size <= 0) return;
  const int s = step > 0 ? step : 1;
  if (value % s == 0) {
    std::snprintf(out, size_t(size), format, value / s);
    return;
  }
  char fraction[32];
  std::snprintf(fraction, sizeof fraction, fractionTemplate, fractionDigits);
  std::snprintf(out, size_t(size), fraction, value / s, value % s);
}

int OvNumerButton::GetText(char* out, int outSize, int, int lines) {
  return GuardedCallback(0, [&] {
    if (!out || outSize <= 0) return 0;
    std::string text = "\x01" "c\x01";
    for (int i = 0; i < std::min(lines / 2, 14); ++i) text += '\n';
    char number[32];
    FormatValue(number, sizeof number);
    text += number;
    std::snprintf(out, size_t(outSize), "%s", text.c_str());
    return 1;
  });
}

void OvNumerButton::Paint(platform::Canvas& dc, int, RECT* r) {
  GuardedCallback([&] {
    if (!r) return;
    platform::FontDescription font;
    const char* face = HostGetFont(5);
    if (face && *face) font.face = face;
    font.height = fontHeight > 0 ? ScaleY(fontHeight, 96) : -(RectHeight(*r) * 2 / 3);
    font.weight = FW_BOLD;
    dc.Save();
    dc.SetFont(font);
    dc.SetTextColour(textColour == -1 ? RGB(0, 0, 0) : static_cast<COLORREF>(textColour));
    dc.SetTextBackground(kNoColour);
    RECT inside{r->left + 6, r->top + 3, r->right - 6, r->bottom - 3};
    char number[32];
    FormatValue(number, sizeof number);
    unsigned flags = DT_SINGLELINE | DT_VCENTER;
    flags |= (alignment & 0x1) ? DT_CENTER : ((alignment & 0x2) ? DT_RIGHT : DT_LEFT);
    dc.DrawText(std::string_view(number), &inside, flags);
    dc.Restore();
  });
}

// --- the view

// What a drag step paints over. The dragged element is the selected one
// (the drag state applies to it alone); the others are painted as they
// stand, so the plan under it (ground and the elements before it) and the
// plan without it (and without marks) stay the same from step to step as
// long as everything they were painted from does, which every step checks.
// A step copies the plan without it and paints the dragged element over
// it where no later element's pixels can meet the dragged one's; otherwise
// it paints, on a scratch picture, the plan under it in the area the
// dragged element touches, the element, and over it, each whole, every
// later element reaching into the area, and copies that area in. So each
// element is painted over the very pixels the whole plan has under it, by
// the same drawing call. The marks come last, as on the whole plan.
struct OvWidokStolikow::DragPlan {
  struct Item {
    int drawn = 0;  // GetItem's answer
    ElementDrawInfo info{};
    const OvElementImage* picture = nullptr;
    bool operator==(const Item& o) const {
      return drawn == o.drawn && picture == o.picture && info.left == o.info.left && info.top == o.info.top &&
             info.right == o.info.right && info.bottom == o.info.bottom && info.rotation == o.info.rotation &&
             info.anchor == o.info.anchor;
    }
  };
  // What the pictures were painted from.
  int width = 0, height = 0;
  int dragged = -1;
  const OvElementImage* background = nullptr;
  uint32_t backgroundMade = 0;
  std::string backgroundPath;
  std::vector<Item> items;  // every element; the dragged one's geometry is not kept
  // False when the ground is not opaque: the bitmap's old pixels then show
  // through it and every step paints the whole plan.
  bool usable = false;
  platform::Image under;
  platform::Image without;
  // Where a step paints the area it changes (only that area is taken).
  platform::Image scratch;

  bool Same(const DragPlan& o) const {
    return width == o.width && height == o.height && dragged == o.dragged && background == o.background &&
           backgroundMade == o.backgroundMade && backgroundPath == o.backgroundPath && items == o.items;
  }
};

namespace {

// The pixels an element's picture can touch (see OvGdiplusImage::Draw): its
// rectangle when it is not turned, else the box around the rectangle turned
// about its centre with a margin for the smoothed edge; empty when nothing
// is painted.
RECT PaintedArea(const ElementDrawInfo& r) {
  const int w = r.right - r.left, h = r.bottom - r.top;
  if (w <= 0 || h <= 0) return RECT{0, 0, 0, 0};
  const double degrees = r.rotation / 1000.0;
  if (degrees == 0) return RECT{r.left, r.top, r.right, r.bottom};
  const double a = degrees * M_PI / 180.0, c = std::fabs(std::cos(a)), s = std::fabs(std::sin(a));
  const double cx = r.left + w / 2.0, cy = r.top + h / 2.0;
  const double ex = c * w / 2.0 + s * h / 2.0, ey = s * w / 2.0 + c * h / 2.0;
  constexpr int kMargin = 2;
  return RECT{static_cast<int>(std::floor(cx - ex)) - kMargin, static_cast<int>(std::floor(cy - ey)) - kMargin,
              static_cast<int>(std::ceil(cx + ex)) + kMargin, static_cast<int>(std::ceil(cy + ey)) + kMargin};
}

// Whether the pixels two elements' pictures touch may meet: their
// rectangles, turned as painted and each grown by 2 pixels on every side
// (a pixel both touch would bring them within 1.5 pixels), are not kept
// apart by any of their sides' directions.
bool ShapesMeet(const ElementDrawInfo& a, const ElementDrawInfo& b) {
  struct Shape {
    double cx, cy, hw, hh, ux, uy;  // centre, half sides, direction of the picture's width
  };
  constexpr double kGrowth = 2.0;
  auto shape = [](const ElementDrawInfo& r) {
    const double w = r.right - r.left, h = r.bottom - r.top, angle = -(r.rotation / 1000.0) * M_PI / 180.0;
    return Shape{r.left + w / 2.0, r.top + h / 2.0, w / 2.0 + kGrowth, h / 2.0 + kGrowth, std::cos(angle),
                 std::sin(angle)};
  };
  const Shape p = shape(a), q = shape(b);
  const double axes[4][2] = {{p.ux, p.uy}, {-p.uy, p.ux}, {q.ux, q.uy}, {-q.uy, q.ux}};
  for (const auto& n : axes) {
    auto reach = [&](const Shape& s) {
      return s.hw * std::fabs(s.ux * n[0] + s.uy * n[1]) + s.hh * std::fabs(-s.uy * n[0] + s.ux * n[1]);
    };
    if (std::fabs((q.cx - p.cx) * n[0] + (q.cy - p.cy) * n[1]) > reach(p) + reach(q)) return false;
  }
  return true;
}

// The pixels, row by row within the area, that the element's rectangle,
// turned as painted and grown by a pixel on every side, reaches into: for
// each row, from the leftmost to the rightmost x the grown rectangle has
// between the row's top and bottom.
std::vector<RECT> PaintedRows(const ElementDrawInfo& r, const RECT& area) {
  const double w = r.right - r.left, h = r.bottom - r.top, angle = -(r.rotation / 1000.0) * M_PI / 180.0;
  const double cx = r.left + w / 2.0, cy = r.top + h / 2.0, c = std::cos(angle), s = std::sin(angle);
  const double hw = w / 2.0 + 1.0, hh = h / 2.0 + 1.0;
  double px[4], py[4];
  const double corners[4][2] = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};
  for (int k = 0; k < 4; ++k) {
    px[k] = cx + corners[k][0] * c - corners[k][1] * s;
    py[k] = cy + corners[k][0] * s + corners[k][1] * c;
  }
  std::vector<RECT> rows;
  for (int y = area.top; y < area.bottom; ++y) {
    double lo = 1e18, hi = -1e18;
    for (int k = 0; k < 4; ++k) {
      const int n = (k + 1) % 4;
      // The part of the side between the row's top and bottom.
      double y0 = py[k], y1 = py[n], x0 = px[k], x1 = px[n];
      if (y0 > y1) {
        std::swap(y0, y1);
        std::swap(x0, x1);
      }
      const double top = std::max<double>(y0, y), bottom = std::min<double>(y1, y + 1);
      if (top > bottom) continue;
      if (y1 == y0) {
        lo = std::min({lo, x0, x1});
        hi = std::max({hi, x0, x1});
        continue;
      }
      for (const double at : {top, bottom}) {
        const double x = x0 + (x1 - x0) * (at - y0) / (y1 - y0);
        lo = std::min(lo, x);
        hi = std::max(hi, x);
      }
    }
    if (lo > hi) continue;
    const int left = std::max(static_cast<int>(std::floor(lo)), static_cast<int>(area.left));
    const int right = std::min(static_cast<int>(std::ceil(hi)), static_cast<int>(area.right));
    if (left < right) rows.push_back(RECT{left, y, right, y + 1});
  }
  return rows;
}

void PaintElement(platform::Canvas& dc, const ElementDrawInfo& info, const OvElementImage* picture) {
  picture->Draw(dc, info.left, info.top, info.right - info.left, info.bottom - info.top, info.rotation, 0);
}

}  // namespace

OvWidokStolikow::OvWidokStolikow() {
  MESORA_TRACE(-610804);
  pixelX = pixelY = 0;
  planWidth = planHeight = kPlanUnits;
}

OvWidokStolikow::~OvWidokStolikow() {
  MESORA_TRACE(-610805);
  GuardedCallback([&] {
    if (planButton) {
      if (CurrentPlanButton() == planButton) CurrentPlanButton() = nullptr;
      planButton->owner = nullptr;
    }
    delete background;
    background = nullptr;
  });
}

std::string OvWidokStolikow::HallFolder() const {
  const std::string module = ModuleFolderPath();
  return module.empty() ? module : module + "/SALA";
}

std::string OvWidokStolikow::CacheFilePath(int hall) const {
  const std::string folder = HallFolder();
  if (folder.empty()) return folder;
  int w = 0, h = 0;
  ScreenSize(&w, &h);
  char name[64];
  std::snprintf(name, sizeof name, "/GOTOWE/%02d-%dx%d.jpg", hall, w, h);
  return folder + name;
}

void OvWidokStolikow::CreateControls(int editMode) {
  MESORA_TRACE(-610806);
  HostSetControlColor(kHintLine, 0xc888c0ff);
  HostSetControlColor(kCaptionLine, 0xc888c0ff);
  HostSetControlColor(kHallLabel, 0xc866aa4d);
  OvCustomBackground::Create(kBackgroundPanel, 0xe0ffff);
  if (HostGraphicModeFlag()) {
    HostSetControlText(kNextHallKey, "");
    HostSetControlIcon(kNextHallKey, 28022, 28029, 3, nullptr);
    HostSetControlText(kPreviousHallKey, "");
    HostSetControlIcon(kPreviousHallKey, 28023, 28028, 3, nullptr);
    HostSetControlFlag(kPlanFrame, dialogs::kHidden, 1);
  } else {
    HostSetControlFlag(kPlanFrame, dialogs::kHidden, 0);
  }
  HostTouchScreenFlag() = touchScreen;
  HostSetControlIcon(kExitKey, 16647, -1, 3, nullptr);

  auto* number = new OvNumerButton(kHallNumberControl, currentHall, 99, 0x80000005);
  RECT area{0, 0, 0, 0};
  if (HostGetControlArea(kHallNumberControl, &area, nullptr) >= 0) {
    const int s = std::max(ScaleX(1000, 0), 1), t = std::max(ScaleY(1000, 0), 1);
    number->fontHeight = static_cast<int>(int64_t(RectHeight(area)) * 8000 / (int64_t(s) * 10));
    number->fontWidth = static_cast<int>(int64_t(RectWidth(area)) * 8000 / (int64_t(t) * 10) / 2);
    if (number->fontWidth >= number->fontHeight) number->fontWidth = 0;
  }
  number->SetFormat("%02d");
  if (HostGraphicModeFlag()) HostSetControlText(kHallNumberControl, "");
  if (HostAttachControlObject(kHallNumberControl, number) < 0) {
    delete number;
    numberButton = nullptr;
  } else {
    numberButton = number;
  }

  auto* plan = new OvTloSaliButton(editMode ? this : nullptr);
  if (HostAttachControlObject(kPlanControl, plan) < 0) {
    delete plan;
    planButton = nullptr;
  } else {
    planButton = plan;
    planButton->owner = editMode ? this : nullptr;
    CurrentPlanButton() = plan;
  }

  for (int slot = 0; slot < kTableSlots; ++slot) {
    auto* button = new OvStolikButton(nullptr, kFirstTableControl + slot, 0, 0, 0, 0);
    if (HostAttachControlObject(kFirstTableControl + slot, button) < 0) {
      delete button;
      tableButtons[slot] = nullptr;
    } else {
      tableButtons[slot] = button;
    }
  }
}

void OvWidokStolikow::LoadAndRenderHall(int hall) {
  MESORA_TRACE(-610807);
  const bool editMode = planButton && planButton->owner;
  RECT area{0, 0, 0, 0};
  HostGetControlArea(kPlanControl, &area, nullptr);
  const int width = RectWidth(area), height = RectHeight(area);
  const std::string folder = HallFolder();
  std::error_code ec;
  bool haveFolder = !folder.empty() && fs::is_directory(folder, ec);
  if (!haveFolder && !folder.empty()) haveFolder = fs::create_directories(folder, ec) || fs::is_directory(folder, ec);

  const std::string cache = CacheFilePath(hall);
  if (!editMode && planButton && Exists(cache)) {
    platform::Image cached = platform::LoadPicture(cache);
    // A cache of another size or one that does not read is made again.
    if (!cached.Empty() && cached.Width() == width && cached.Height() == height) {
      planButton->SetPicture(HallBitmap::FromPicture(std::move(cached)));
      HostSetControlFlag(0, dialogs::kRepaint, 1);
      return;
    }
  }

  backgroundPath[0] = 0;
  const std::string chosen = haveFolder ? HallBackgroundFile(hall) : std::string();
  if (!chosen.empty()) {
    const std::string path = Recode(trubek::kUtf8, trubek::kMazovia, chosen);
    std::snprintf(backgroundPath, sizeof backgroundPath, "%s", path.c_str());
  }

  if (planButton) {
    LoadHall(hall);
    HallBitmap picture = RenderHallBitmap(width, height, selected);
    if (!picture.Empty()) {
      planButton->SetPicture(std::move(picture));
      if (editMode) {
        // Every screen size's cache of the hall is out of date now.
        char prefix[8];
        std::snprintf(prefix, sizeof prefix, "%02d-", hall);
        for (const auto& entry : fs::directory_iterator(folder + "/GOTOWE", ec)) {
          const std::string name = entry.path().filename().string();
          if (name.rfind(prefix, 0) == 0 && strcasecmp(ExtensionOf(name).c_str(), "jpg") == 0)
            fs::remove(entry.path(), ec);
        }
      } else if (haveFolder && !cache.empty()) {
        fs::create_directories(folder + "/GOTOWE", ec);
        std::string why;
        if (!platform::WriteJpeg(planButton->Picture().Pixels(), cache, 95, &why))
          ModuleLogLine("OvWidokStolikow::LoadAndRenderHall", "WriteJpeg", why.c_str(), false);
      }
    }
  }
  HostSetControlFlag(0, dialogs::kRepaint, 1);
}

HallBitmap OvWidokStolikow::RenderHallBitmap(int width, int height, int selectedElement) {
  MESORA_TRACE(-610808);
  pixelX = pixelY = 0;
  pixelWidth = width;
  pixelHeight = height;
  HallBitmap bitmap = HallBitmap::Make(width, height);
  if (bitmap.Empty() || !RenderInto(bitmap, selectedElement)) return HallBitmap();
  return bitmap;
}

int OvWidokStolikow::RenderInto(HallBitmap& bitmap, int selectedElement) {
  MESORA_TRACE(-610809);
  if (bitmap.Empty()) return 0;
  OvGdiHandle dc = MemoryContext();
  if (!dc) return 0;
  // The bitmap's pixels are what the context paints while it is selected.
  {
    platform::Canvas canvas(bitmap.Pixels());
    lastRenderKept_ = PaintDragStep(canvas, bitmap, selectedElement);
    if (!lastRenderKept_) PaintHall(canvas, selectedElement);
    canvas.Flush();
  }
  OvGdiMonDeleteDC(dc, kGdiSource, __LINE__);
  return 1;
}

bool OvWidokStolikow::PaintDragStep(platform::Canvas& dc, const HallBitmap& bitmap, int selectedElement) {
  if (dragKind == 0 || selected < 0 || selected >= elementCount || selectedElement == -2 ||
      bitmap.Width() != pixelWidth || bitmap.Height() != pixelHeight) {
    dragPlan_.reset();
    return false;
  }
  PrepareBackground();
  auto now = std::make_unique<DragPlan>();
  now->width = pixelWidth;
  now->height = pixelHeight;
  now->dragged = selected;
  now->background = background;
  now->backgroundMade = backgroundsMade_;
  now->backgroundPath = backgroundPath;
  now->items.resize(static_cast<size_t>(elementCount));
  for (int i = 0; i < elementCount; ++i) {
    DragPlan::Item& item = now->items[static_cast<size_t>(i)];
    item.drawn = GetItem(i, &item.info, 1);
    item.picture = item.drawn ? GetImage(i) : nullptr;
  }
  DragPlan::Item dragged = now->items[static_cast<size_t>(selected)];
  now->items[static_cast<size_t>(selected)].info = ElementDrawInfo{};

  if (!dragPlan_ || !dragPlan_->Same(*now)) {
    dragPlan_ = std::move(now);
    DragPlan& kept = *dragPlan_;
    kept.under = platform::Image(pixelWidth, pixelHeight);
    if (kept.under.Empty()) {
      dragPlan_.reset();
      return false;
    }
    {
      platform::Canvas under(kept.under);
      PaintGround(under);
      under.Flush();
      kept.usable = kept.under.Opaque();
      if (kept.usable) {
        for (int i = 0; i < kept.dragged; ++i)
          if (kept.items[static_cast<size_t>(i)].picture)
            PaintElement(under, kept.items[static_cast<size_t>(i)].info, kept.items[static_cast<size_t>(i)].picture);
        under.Flush();
      }
    }
    if (kept.usable) {
      kept.without = kept.under.Clone();
      platform::Canvas without(kept.without);
      for (int i = kept.dragged + 1; i < elementCount; ++i)
        if (kept.items[static_cast<size_t>(i)].picture)
          PaintElement(without, kept.items[static_cast<size_t>(i)].info, kept.items[static_cast<size_t>(i)].picture);
      without.Flush();
      kept.usable = !kept.without.Empty();
    }
    if (!kept.usable) {
      kept.under = platform::Image();
      kept.without = platform::Image();
    }
  }
  DragPlan& kept = *dragPlan_;
  if (!kept.usable) return false;

  const RECT area = dragged.picture ? PaintedArea(dragged.info) : RECT{0, 0, 0, 0};
  const RECT inside{std::max(area.left, 0), std::max(area.top, 0), std::min(area.right, pixelWidth),
                    std::min(area.bottom, pixelHeight)};
  const bool painted = inside.left < inside.right && inside.top < inside.bottom;
  bool alone = true;
  for (int i = kept.dragged + 1; painted && alone && i < elementCount; ++i) {
    const DragPlan::Item& item = kept.items[static_cast<size_t>(i)];
    alone = !item.picture || !ShapesMeet(dragged.info, item.info);
  }
  if (painted && alone) {
    // Where the dragged element paints, no later one does: the plan
    // without it is the plan under it there.
    dc.DrawOpaqueImage(kept.without, 0, 0);
    PaintElement(dc, dragged.info, dragged.picture);
  } else if (painted) {
    // Where the dragged element paints, as the whole plan has it, on the
    // scratch picture: the plan under the dragged element, the element,
    // and over it, each painted whole, those after it whose pixels may
    // meet its own (no other later one touches those pixels).
    if (kept.scratch.Empty()) kept.scratch = platform::Image(pixelWidth, pixelHeight);
    if (kept.scratch.Empty()) return false;
    platform::Canvas scratch(kept.scratch);
    scratch.Save();
    scratch.ClipRect(inside);
    scratch.DrawOpaqueImage(kept.under, 0, 0);
    scratch.Restore();
    PaintElement(scratch, dragged.info, dragged.picture);
    for (int i = kept.dragged + 1; i < elementCount; ++i) {
      const DragPlan::Item& item = kept.items[static_cast<size_t>(i)];
      if (item.picture && ShapesMeet(dragged.info, item.info)) PaintElement(scratch, item.info, item.picture);
    }
    scratch.Flush();
    dc.DrawOpaqueImage(kept.without, 0, 0);
    const std::vector<RECT> rows =
        dragged.info.rotation == 0 ? std::vector<RECT>{inside} : PaintedRows(dragged.info, inside);
    dc.Save();
    dc.ClipRects(rows);
    dc.DrawOpaqueImage(kept.scratch, 0, 0);
    dc.Restore();
  } else {
    dc.DrawOpaqueImage(kept.without, 0, 0);
  }
  if (selectedElement >= 0 && selectedElement < elementCount) PaintSelectionMarks(dc, selectedElement);
  lastRender = static_cast<uint32_t>(HostTickCount());
  renderPending = 0;
  return true;
}

void OvWidokStolikow::PrepareBackground() {
  if (backgroundPath[0]) {
    if (background && strcasecmp(background->path, backgroundPath) != 0) {
      delete background;
      background = nullptr;
    }
    if (!background) {
      background = new OvElementImage(backgroundPath);
      ++backgroundsMade_;
      if (!background->FitTo(pixelWidth, pixelHeight, 0)) {
        delete background;
        background = nullptr;
      }
    }
  } else if (background) {
    delete background;
    background = nullptr;
  }
  if (background && !background->IsValid()) {
    delete background;
    background = nullptr;
  }
}

void OvWidokStolikow::PaintGround(platform::Canvas& dc) {
  if (background) {
    // A picture that lets light through shows what a new plan holds under
    // it, never the plan painted before (the elements' old places).
    dc.ClearRect(RECT{0, 0, pixelWidth, pixelHeight});
    background->Draw(dc, 0, 0, pixelWidth, pixelHeight, 0, 0);
  } else {
    OvGdiHandle grey = OvGdiMonCreateSolidBrush(kPlanGrey, kGdiSource, __LINE__);
    dc.FillRect(RECT{0, 0, pixelWidth, pixelHeight}, kPlanGrey);
    if (grey) OvGdiMonDeleteObject(grey, kGdiSource, __LINE__);
  }
}

void OvWidokStolikow::PaintHall(platform::Canvas& dc, int selectedElement) {
  MESORA_TRACE(-610810);
  PrepareBackground();
  PaintGround(dc);

  if (elementCount > 0 && selectedElement != -2) {
    for (int i = 0; i < elementCount; ++i) {
      ElementDrawInfo info{};
      if (!GetItem(i, &info, 1)) continue;
      OvElementImage* picture = GetImage(i);
      if (!picture) continue;
      picture->Draw(dc, info.left, info.top, info.right - info.left, info.bottom - info.top, info.rotation, 0);
    }
    if (selectedElement >= 0 && selectedElement < elementCount) PaintSelectionMarks(dc, selectedElement);
  }
  lastRender = static_cast<uint32_t>(HostTickCount());
  renderPending = 0;
}

void OvWidokStolikow::Redraw() {
  MESORA_TRACE(-610811);
  if (planButton && !planButton->Picture().Empty()) {
    RenderInto(planButton->Picture(), selected);
    planButton->Refresh();
  }
  HostRedrawControl(kPlanControl);
}

int ChooseHallBackground(int hall) {
  MESORA_TRACE(-610812);
  char chosen[512] = {};
  char name[16];
  std::snprintf(name, sizeof name, "%02d.bmp", hall);
  if (HostChooseFile("Wybierz obraz tła dla sali"_mz, name, "*.bmp", "", chosen, sizeof chosen) <= 0 || !chosen[0])
    return 0;
  const std::string path = Recode(trubek::kMazovia, trubek::kUtf8, chosen);
  const std::string ext = ExtensionOf(path);
  // Only a picture replaces the background: anything else would delete
  // the hall's real one and show none.
  if (ext.empty() || !IsPictureExtension(ext)) return 0;
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return 0;
  platform::Image probe = platform::LoadPicture(path);
  if (probe.Empty()) {
    ShowMessageBox("Uwaga"_mz, "Wybrany plik nie jest obrazem."_mz, 0x3C008);
    return 0;
  }
  const std::string module = ModuleFolderPath();
  if (module.empty()) return 0;
  const std::string folder = module + "/SALA";
  fs::create_directories(folder, ec);
  char target[32];
  std::snprintf(target, sizeof target, "/%02d.%s", hall, ext.c_str());
  const std::string aside = folder + target + ".part";
  if (!fs::copy_file(path, aside, fs::copy_options::overwrite_existing, ec)) {
    fs::remove(aside, ec);
    return 0;
  }
  fs::rename(aside, folder + target, ec);
  if (ec) {
    fs::remove(aside, ec);
    return 0;
  }
  DeleteHallBackgrounds(hall, ext.c_str());
  return 1;
}

void DeleteHallBackgrounds(int hall, const char* keep) {
  MESORA_TRACE(-610813);
  const std::string module = ModuleFolderPath();
  if (module.empty()) return;
  char prefix[8];
  std::snprintf(prefix, sizeof prefix, "%02d.", hall);
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(module + "/SALA", ec)) {
    if (!entry.is_regular_file(ec)) continue;
    const std::string name = entry.path().filename().string();
    if (name.rfind(prefix, 0) != 0) continue;
    if (keep && strcasecmp(ExtensionOf(name).c_str(), keep) == 0) continue;
    fs::remove(entry.path(), ec);
  }
}

intptr_t OvWidokStolikow::HandleSlot(int slot, short a, short b) {
  return GuardedCallback(intptr_t{0}, [&]() -> intptr_t {
    if (slot == 3) return HandleEvent3(a, b);
    if (slot == 4) return HandleEvent4(a, b);
    return WDialogBase::HandleSlot(slot, a, b);
  });
}

}  // namespace mesora
