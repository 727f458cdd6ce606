// The picture holder of the hall plans and their decor (OvGdiplusImage),
// read through the platform's picture layer, and the host facts the hall
// views ask for.
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "host/lodrik/core/lodrik.h"
#include "hostapi/lodrik_exports.h"
#include "hostapi/gdiplus_image.h"
#include "hostapi/trubek.h"
#include "platform/canvas.h"
#include "platform/picture_files.h"

// `picture` stays as loaded; `fitted` is a copy scaled by FitTo for one size.
struct OvGdiplusImage::Impl {
  platform::Image picture;
  platform::Image fitted;
};

namespace {

// Backslashes are replaced after the conversion, when the text is UTF-8 and such a byte cannot be
// part of a longer character.
std::string PicturePath(const char* path) {
  std::string utf8 = lodrik::ConvertText(trubek::kMazovia, trubek::kUtf8, path ? path : "");
  for (char& c : utf8)
    if (c == '\\') c = '/';
  return utf8;
}

}  // namespace

// A null or empty path loads nothing and leaves an empty picture, which IsValid reports as 0.
OvGdiplusImage::OvGdiplusImage(const char* path, int) : impl_(new Impl) {
  if (path && *path) impl_->picture = platform::LoadPicture(PicturePath(path));
}

OvGdiplusImage::~OvGdiplusImage() { delete impl_; }

int OvGdiplusImage::IsValid() const { return impl_->picture.Empty() ? 0 : 1; }
int OvGdiplusImage::Width() const { return impl_->picture.Empty() ? 0 : impl_->picture.Width(); }
int OvGdiplusImage::Height() const { return impl_->picture.Empty() ? 0 : impl_->picture.Height(); }

// Scales from the loaded picture each time, so repeated fits do not add up losses. On failure it
// gives 0 and an earlier fitted copy stays in use.
int OvGdiplusImage::FitTo(int width, int height, int) {
  if (impl_->picture.Empty() || width <= 0 || height <= 0 || width > platform::kLargestPictureSide ||
      height > platform::kLargestPictureSide)
    return 0;
  platform::Image fitted(width, height);
  if (fitted.Empty()) return 0;
  {
    // The canvas must be flushed and gone before the image it draws on is moved into place.
    platform::Canvas canvas(fitted);
    canvas.DrawImage(impl_->picture, RECT{0, 0, width, height});
    canvas.Flush();
  }
  impl_->fitted = std::move(fitted);
  return 1;
}

void OvGdiplusImage::Draw(platform::Canvas& canvas, int left, int top, int width, int height, int32_t rotation,
                          int) const {
  if (impl_->picture.Empty() || width <= 0 || height <= 0) return;
  // The fitted copy serves only when its size matches exactly; otherwise the loaded picture is
  // scaled while drawing.
  const platform::Image& source =
      (!impl_->fitted.Empty() && impl_->fitted.Width() == width && impl_->fitted.Height() == height)
          ? impl_->fitted
          : impl_->picture;
  // The rotation comes in thousandths, so 90000 is passed on as 90.0.
  platform::DrawImageTurned(canvas, source, RECT{left, top, left + width, top + height}, rotation / 1000.0);
}

namespace lodrik {

namespace {
bool EnvironmentFlag(const char* name) {
  const char* v = std::getenv(name);
  // Only the first character counts: "1" and "10" switch the flag on, while "yes", an empty value
  // and an unset name leave it off.
  return v && v[0] == '1';
}
}  // namespace

// Graphic mode is the default; the variable switches it off.
int HostGraphicModeFlag() { return EnvironmentFlag("ORVANTA_CHARACTER_MODE") ? 0 : 1; }
int HostTerminalModeFlag() { return EnvironmentFlag("ORVANTA_TERMINAL_SESSION") ? 1 : 0; }

int HostPageUnit() {
  const long page = ::sysconf(_SC_PAGESIZE);
  // sysconf gives -1 on failure, and 4096 is used then.
  return page > 0 ? static_cast<int>(page) : 4096;
}

}  // namespace lodrik
