// The host's drawing services of owner-drawn buttons: shades, raised
// frames, alpha fills, icons, look fonts and number texts.
#include <cairo.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "hostapi/buttons.h"
#include "hostapi/lodrik_exports.h"
#include "lodrik_icons.h"
#include "platform/canvas.h"

// An icon already scaled to one size. HostLoadIconSized makes it, and the caller gives it back
// through HostDestroyIcon.
struct HostIcon {
  int id = 0;
  int size = 0;
  platform::Image image;
};

namespace lodrik {
namespace {

std::atomic<int> g_iconLoads{0};

// A read position over PNG bytes in memory; `at` never passes `size`, which the check in ReadPng
// relies on.
struct PngReader {
  const unsigned char* data;
  size_t size;
  size_t at;
};

cairo_status_t ReadPng(void* closure, unsigned char* out, unsigned int length) {
  auto* r = static_cast<PngReader*>(closure);
  // Cairo needs exactly the length it asks for, so a short rest is an error. Subtracting avoids
  // the overflow that adding the length to the position could bring.
  if (r->size - r->at < length) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(out, r->data + r->at, length);
  r->at += length;
  return CAIRO_STATUS_SUCCESS;
}

// The icon's picture as the host's resources hold it (decoded once).
const platform::Image* IconPicture(int id) {
  static std::mutex mutex;
  static platform::Image pictures[kLodrikIconCount];
  static bool decoded[kLodrikIconCount] = {};
  // The lock covers both the search and the decoding, so two threads cannot decode the same
  // picture at once. The pictures are static and not replaced once decoded, so the returned
  // pointer stays usable after the lock is gone.
  std::lock_guard<std::mutex> lock(mutex);
  for (int i = 0; i < kLodrikIconCount; ++i) {
    if (kLodrikIcons[i].id != id) continue;
    if (!decoded[i]) {
      // Marked before decoding, so a picture that fails is tried once and gives null from then on.
      decoded[i] = true;
      PngReader reader{kLodrikIcons[i].data, kLodrikIcons[i].size, 0};
      pictures[i] = platform::Image::Adopt(cairo_image_surface_create_from_png_stream(&ReadPng, &reader));
    }
    return pictures[i].Empty() ? nullptr : &pictures[i];
  }
  return nullptr;
}

platform::Bevel ToBevel(const BevelDescriptor& d) {
  // The top byte of the options is the band width: 0x02000000 gives 2, and 0 is taken as 1.
  int band = static_cast<int>(d.options >> 24);
  return platform::Bevel{d.outerDark, d.innerDark, d.face, d.innerLight, d.outerLight, band > 0 ? band : 1};
}

}  // namespace

namespace {
#pragma pack(push, 1)
// A look font as the host keeps it: face, then weight.
struct LookFont {
  char face[32];
  int16_t weight;
};
#pragma pack(pop)
// Holds the weight directly behind the 32 bytes of the face; a change of layout stops the build.
static_assert(offsetof(LookFont, weight) == 32);
// Captions (font 2) are set bold, the rest regular.
constexpr LookFont kLookFonts[] = {{"DejaVu Sans", 400}, {"DejaVu Sans", 400}, {"DejaVu Sans", 700},
                                   {"DejaVu Sans", 400}, {"DejaVu Sans", 400}, {"DejaVu Sans", 400},
                                   {"DejaVu Sans Mono", 400}};
}  // namespace

const char* HostGetFont(int index) {
  // Indexes outside 1 to 6 fall back to 3, which also means entry 0 of the table is not handed
  // out.
  if (index < 1 || index > 6) index = 3;
  return kLookFonts[index].face;
}

uint32_t HostShadeColour(uint32_t colour, int amount) { return platform::ShadeColour(colour, amount); }

int HostBevelInit(BevelDescriptor* bevel) {
  if (!bevel) return -1;
  // The prepared bevel is a heap copy that HostBevelRelease must free. Colours changed in the
  // descriptor afterwards do not reach it.
  bevel->prepared = new platform::Bevel(ToBevel(*bevel));
  return 0;
}

void HostDrawBevelFrame(platform::Canvas* canvas, RECT* area, int state, BevelDescriptor* bevel) {
  if (!canvas || !area || !bevel || !bevel->prepared) return;
  // Without a frame the area is left as it was.
  if (state & kButtonNoFrame) return;
  canvas->DrawBevelFrame(area, *static_cast<platform::Bevel*>(bevel->prepared), (state & kButtonPressed) != 0);
}

void HostBevelRelease(BevelDescriptor* bevel) {
  if (!bevel) return;
  delete static_cast<platform::Bevel*>(bevel->prepared);
  // Clearing the pointer makes a second release do nothing and turns later frame drawing into a
  // no-op.
  bevel->prepared = nullptr;
}

void HostFillRectAlpha(platform::Canvas* canvas, const RECT* area, uint32_t colour, int opacity) {
  if (!canvas || !area) return;
  // Clamped before the narrowing, since 300 would otherwise wrap to 44 instead of giving 255.
  canvas->FillRectAlpha(*area, colour, static_cast<uint8_t>(std::clamp(opacity, 0, 255)));
}

// Picks the largest size that leaves 4 pixels of the height and takes at most half the width. A
// box 30 high and 100 wide gives 24, because 32 exceeds 26. A box too small for any of them still
// gets 16.
int HostIconSizeFor(int boxHeight, int boxWidth) {
  if (boxHeight <= 0 || boxWidth <= 0) return 0;
  for (int size : {48, 32, 24, 20, 16})
    if (size <= boxHeight - 4 && 2 * size <= boxWidth) return size;
  return 16;
}

// Gives null for a size outside 1 to 512 and for an unknown or unreadable picture. Otherwise the
// caller owns the new icon.
HostIcon* HostLoadIconSized(int resourceId, int size) {
  if (size <= 0 || size > 512) return nullptr;
  const platform::Image* picture = IconPicture(resourceId);
  if (!picture) return nullptr;
  auto* icon = new HostIcon{resourceId, size, platform::Image(size, size)};
  {
    // The canvas lives in a block of its own, so drawing is flushed and the canvas gone before the
    // icon is handed out.
    platform::Canvas canvas(icon->image);
    canvas.DrawImage(*picture, RECT{0, 0, size, size});
    canvas.Flush();
  }
  // Counts icons made, not PNG decodings, which happen once per picture.
  ++g_iconLoads;
  return icon;
}

void HostDestroyIcon(HostIcon* icon) { delete icon; }

void HostDrawIcon(platform::Canvas* canvas, const HostIcon* icon, int x, int y, int size) {
  if (!canvas || !icon || size <= 0) return;
  // The icon's own size is drawn without scaling; other sizes are stretched into the square.
  if (size == icon->size)
    canvas->DrawImage(icon->image, x, y);
  else
    canvas->DrawImage(icon->image, RECT{x, y, x + size, y + size});
}

// Writes the number with a decimal comma and gives its length, or -1 with an empty buffer on
// failure. For 1234.5 with 2 decimals and '.' as group the units are 123450 and the text is
// "1.234,50", length 8. A negative group means no separators.
int HostFormatNumber(int mode, double value, char* out, int size, int decimals, int group) {
  if (!out || size <= 0) return -1;
  out[0] = 0;
  decimals = std::clamp(decimals, 0, 9);
  if (!std::isfinite(value)) return -1;
  double scale = std::pow(10.0, decimals);
  // Half away from zero; the small bias keeps 0.125 from landing below its
  // half after the multiplication.
  double units = std::floor(std::fabs(value) * scale + 0.5 + 1e-7);
  std::string digits;
  // Below this limit the units fit an integer exactly as printed. Larger ones go through snprintf,
  // and 400 characters hold the 309 digits a finite double can have.
  if (units < 9e17) {
    digits = std::to_string(static_cast<unsigned long long>(units));
  } else {
    char big[400];
    std::snprintf(big, sizeof big, "%.0f", units);
    digits = big;
  }
  // Pads so that at least one digit stands before the comma: 5 units with 2 decimals become "005"
  // and then "0,05".
  if (static_cast<int>(digits.size()) <= decimals) digits.insert(0, decimals + 1 - digits.size(), '0');
  std::string whole = digits.substr(0, digits.size() - decimals);
  std::string text;
  for (size_t i = 0; i < whole.size(); ++i) {
    // A separator goes in where a multiple of three digits remains, but not before the first
    // digit: 1234567 gets them before the 2 and the 5.
    if (group >= 0 && i > 0 && (whole.size() - i) % 3 == 0) text += static_cast<char>(group);
    text += whole[i];
  }
  if (decimals > 0) text += "," + digits.substr(digits.size() - decimals);
  // The sign depends on the rounded units, so -0.001 with 2 decimals gives "0,00" and not "-0,00".
  if (value < 0 && units > 0) text.insert(0, "-");
  // The text with its terminator must fit whole; nothing is cut short, as a shortened number would
  // be a wrong one.
  if (static_cast<int>(text.size()) + 1 > size) return -1;
  std::memcpy(out, text.c_str(), text.size() + 1);
  return static_cast<int>(text.size());
}

int HostTestIconLoads(int) { return g_iconLoads.load(); }

}  // namespace lodrik
