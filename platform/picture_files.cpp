/*
 * Moves pictures between files, 32-bit ARGB pixels and a cairo canvas. Loading checks the size
 * given in the file before decoding, then repacks gdk-pixbuf's byte rows into ARGB words; writing
 * goes the other way, flattening the words over white into an RGB pixbuf that is saved beside the
 * target and renamed. Both leave through a local fail helper that fills the optional error text
 * and gives the empty or false result. Drawing maps the whole picture onto dest with one cairo
 * transform.
 */
#include "platform/picture_files.h"

#include <cairo.h>
#include <fcntl.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace platform {
namespace {

// Takes over the GError and frees it, so the caller must not touch it afterwards; a null one gives
// "unknown error".
std::string ErrorText(GError* error) {
  std::string text = error && error->message ? error->message : "unknown error";
  if (error) g_error_free(error);
  return text;
}

}  // namespace

Image LoadPicture(const std::string& path, std::string* error) {
  auto fail = [error](const std::string& why) {
    if (error) *error = why;
    return Image();
  };
  int width = 0, height = 0;
  GdkPixbufFormat* format = gdk_pixbuf_get_file_info(path.c_str(), &width, &height);
  if (!format) return fail("not a picture: " + path);
  if (width <= 0 || height <= 0 || width > kLargestPictureSide || height > kLargestPictureSide)
    return fail("picture too large: " + path);
  GError* gerror = nullptr;
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(path.c_str(), &gerror);
  if (!pixbuf) return fail("cannot read " + path + ": " + ErrorText(gerror));
  const int w = gdk_pixbuf_get_width(pixbuf), h = gdk_pixbuf_get_height(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
  const guchar* data = gdk_pixbuf_read_pixels(pixbuf);
  // The loop below reads one byte a sample and at least three samples a pixel, so other layouts
  // stop here.
  if (gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 || channels < 3 || !data) {
    g_object_unref(pixbuf);
    return fail("unsupported pixel layout: " + path);
  }
  std::vector<uint32_t> argb(static_cast<size_t>(w) * static_cast<size_t>(h));
  for (int y = 0; y < h; ++y) {
    // Rows are stepped by stride because they may be padded: 5 RGB pixels take 15 bytes, but the
    // next row can begin at 16.
    const guchar* row = data + static_cast<size_t>(y) * stride;
    for (int x = 0; x < w; ++x) {
      const guchar* p = row + static_cast<size_t>(x) * channels;
      const uint32_t a = alpha ? p[3] : 0xFF;
      // An opaque pixel with the bytes 0x10, 0x20, 0x30 becomes 0xFF102030.
      argb[static_cast<size_t>(y) * w + x] = (a << 24) | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
    }
  }
  g_object_unref(pixbuf);
  return Image::FromArgb(w, h, argb);
}

bool WriteJpeg(const Image& image, const std::string& path, int quality, std::string* error) {
  auto fail = [error](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (image.Empty()) return fail("empty picture");
  const int w = image.Width(), h = image.Height();
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, w, h);
  if (!pixbuf) return fail("no memory for " + path);
  guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const uint32_t v = image.PixelArgb(x, y);
      guchar* p = pixels + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 3;
      // Transparent parts go onto white, as a picture on paper.
      const uint32_t a = v >> 24;
      // Adding 127 rounds to the nearest value: black at alpha 128 gives (0 + 255 * 127 + 127) /
      // 255 = 127. Alpha 255 keeps c, alpha 0 gives 255.
      auto over = [a](uint32_t c) { return static_cast<guchar>((c * a + 255 * (255 - a) + 127) / 255); };
      p[0] = over((v >> 16) & 0xFF);
      p[1] = over((v >> 8) & 0xFF);
      p[2] = over(v & 0xFF);
    }
  }
  if (quality < 1) quality = 1;
  if (quality > 100) quality = 100;
  const std::string q = std::to_string(quality);
  const std::string aside = path + ".part";
  GError* gerror = nullptr;
  const gboolean saved = gdk_pixbuf_save(pixbuf, aside.c_str(), "jpeg", &gerror, "quality", q.c_str(), nullptr);
  g_object_unref(pixbuf);
  if (!saved) {
    std::remove(aside.c_str());
    return fail("cannot write " + path + ": " + ErrorText(gerror));
  }
  // Flushed before the rename, so that the new name does not reach the disk ahead of the bytes
  // behind it.
  const int fd = ::open(aside.c_str(), O_RDONLY);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
  if (std::rename(aside.c_str(), path.c_str()) != 0) {
    std::remove(aside.c_str());
    return fail("cannot replace " + path);
  }
  return true;
}

void DrawImageTurned(Canvas& canvas, const Image& image, const RECT& dest, double degrees) {
  if (image.Empty() || dest.right <= dest.left || dest.bottom <= dest.top) return;
  if (degrees == 0) {
    canvas.DrawImage(image, dest);
    return;
  }
  cairo_t* cr = canvas.Context();
  const double w = dest.right - dest.left, h = dest.bottom - dest.top;
  cairo_save(cr);
  // Cairo applies the last step to a point first: scale to dest's size, centre on the origin,
  // turn, move to dest's centre. For a 200x100 picture in a dest of 100x50 at 0,0 turned by 90,
  // the corner (200,100) goes to (100,50), (50,25), (25,-50) and ends at (75,-25).
  cairo_translate(cr, dest.left + w / 2.0, dest.top + h / 2.0);
  // y grows downwards: a negative cairo angle turns counter-clockwise.
  cairo_rotate(cr, -degrees * M_PI / 180.0);
  cairo_translate(cr, -w / 2.0, -h / 2.0);
  cairo_scale(cr, w / image.Width(), h / image.Height());
  cairo_set_source_surface(cr, image.Surface(), 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  // cairo_save does not keep the path, so one left by earlier drawing would be filled too.
  cairo_new_path(cr);
  cairo_rectangle(cr, 0, 0, image.Width(), image.Height());
  cairo_fill(cr);
  cairo_restore(cr);
}

}  // namespace platform
