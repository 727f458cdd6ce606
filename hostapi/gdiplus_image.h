#pragma once
// OvGdiplusImage: the host's picture holder. It reads a BMP, JPEG or PNG
// file once, may keep a copy prepared for one drawing size, and draws the
// picture scaled into a rectangle, turned about the rectangle's centre. A
// host class, linked from the host core library.
#include <cstdint>

#define HOST_CLASS_API __attribute__((visibility("default")))

namespace platform {
class Canvas;
}

class HOST_CLASS_API OvGdiplusImage {
 public:
  // Reads the picture file at path (the module's code page; '\' or '/'
  // between folders). frame: the frame of a picture of several, -1 the
  // first. A file that cannot be read makes a picture that is not valid.
  OvGdiplusImage(const char* path, int frame);
  virtual ~OvGdiplusImage();
  OvGdiplusImage(const OvGdiplusImage&) = delete;
  OvGdiplusImage& operator=(const OvGdiplusImage&) = delete;

  int IsValid() const;
  // The picture's own size in pixels (0 when not valid).
  int Width() const;
  int Height() const;
  // Prepares a copy scaled to width x height for later drawing at that
  // size (flags unused). 1 prepared, 0 not valid or no memory.
  int FitTo(int width, int height, int flags);
  // Draws the picture scaled over left, top, width, height, turned about
  // that rectangle's centre by rotation (thousandths of a degree;
  // counter-clockwise on the screen when positive). flags unused.
  void Draw(platform::Canvas& canvas, int left, int top, int width, int height, int32_t rotation, int flags) const;

 private:
  struct Impl;
  Impl* impl_;
};
