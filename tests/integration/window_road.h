#pragma once
// A walk through the host program's windows (orvanta --window under Xvfb):
// each step waits until the host waits in the window it needs
// (ORVANTA_WINDOW_STATE) and until the window shows what the step did,
// read back from the display at chosen pixels; the pictures of the steps
// are kept in a folder.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/window_state.h"
#include "demo_copy.h"
#include "window_picture.h"

namespace itest {

namespace fs = std::filesystem;
using testsupport::WaitingDialog;

// A pixel of the dialog's picture and the colour it must show (0xRRGGBB).
struct Point {
  int x, y;
  uint32_t colour;
};

inline std::string Hex(uint32_t c) {
  char text[16];
  std::snprintf(text, sizeof text, "%06X", c & 0xFFFFFFu);
  return text;
}

class Road {
 public:
  Road(std::string state, fs::path pictures) : state_(std::move(state)), pictures_(std::move(pictures)) {}

  // The dialog of the title, once the host waits in it.
  std::optional<WaitingDialog> Await(const std::string& title) {
    auto d = testsupport::WaitForTitle(state_, title);
    if (!d) ADD_FAILURE() << "the window \"" << title << "\" did not come; the host waits in: " << itest::ReadText(state_);
    return d;
  }

  // Waits until the window shows every point's colour (a minute at most,
  // the picture read again and again) and keeps the last picture as the
  // step's PNG; the points that differ when it never did.
  ::testing::AssertionResult Shows(const WaitingDialog& d, const std::string& step, const std::vector<Point>& points) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::string wrong;
    for (;;) {
      const platform::Image picture = itest::GrabWindow(d.window);
      wrong.clear();
      if (picture.Empty()) wrong = "no picture of the window";
      for (const Point& p : points) {
        if (picture.Empty()) break;
        const int x = static_cast<int>(p.x * d.scale + 0.5), y = static_cast<int>(p.y * d.scale + 0.5);
        const uint32_t seen = picture.PixelArgb(x, y) & 0xFFFFFFu;
        if (seen != p.colour)
          wrong += " (" + std::to_string(p.x) + "," + std::to_string(p.y) + ") " + Hex(seen) + " not " + Hex(p.colour);
      }
      if (!picture.Empty() && (wrong.empty() || std::chrono::steady_clock::now() >= end)) {
        picture.WritePng((pictures_ / (std::to_string(++steps_) + "-" + step + ".png")).string());
      }
      if (wrong.empty()) return ::testing::AssertionSuccess();
      if (std::chrono::steady_clock::now() >= end) return ::testing::AssertionFailure() << step << ":" << wrong;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }

 private:
  std::string state_;
  fs::path pictures_;
  int steps_ = 0;
};

}  // namespace itest
