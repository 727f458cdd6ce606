#pragma once
// Screens painted by a script of demo/scripts into the build's picture
// folder, and pixels of the pictures checked.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>

#include "hostapi/host_slots.h"
#include "platform/canvas.h"

namespace mesora::test {

// The text of a script of demo/scripts.
inline std::string DemoScript(const char* name) {
  std::ifstream in(std::string(MESORA_SOURCE_DIR) + "/demo/scripts/" + name);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The build's picture folder, made when missing.
inline std::filesystem::path PictureFolder() {
  const std::filesystem::path p = std::filesystem::path(MESORA_BIN_DIR) / "pictures";
  std::filesystem::create_directories(p);
  return p;
}

// Sets the script and the picture folder for the dialogs run while the
// object lives (the folder is let go at its end).
class PaintedScript {
 public:
  explicit PaintedScript(const char* script) {
    HostTestSetPictureFolder(PictureFolder().string().c_str());
    ready_ = HostTestSetDialogScript(DemoScript(script).c_str()) == 0;
  }
  ~PaintedScript() { HostTestSetPictureFolder(nullptr); }
  PaintedScript(const PaintedScript&) = delete;
  PaintedScript& operator=(const PaintedScript&) = delete;
  bool Ready() const { return ready_; }

 private:
  bool ready_ = false;
};

struct PixelProbe {
  const char* picture;
  int x, y;
  COLORREF colour;
};

inline void ExpectPixels(std::initializer_list<PixelProbe> probes) {
  for (const PixelProbe& p : probes) {
    SCOPED_TRACE(p.picture);
    const platform::Image image = platform::Image::LoadPng((PictureFolder() / p.picture).string());
    ASSERT_GT(image.Width(), 0);
    EXPECT_EQ(image.Pixel(p.x, p.y), p.colour) << "at " << p.x << "," << p.y;
  }
}

}  // namespace mesora::test
