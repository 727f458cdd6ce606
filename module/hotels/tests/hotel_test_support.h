#pragma once
// Helpers of the hotel programs' tests: the message boxes shown, the demo
// scripts that drive and paint the choosers, and a probe of a painted list.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "hostapi/host_slots.h"
#include "platform/canvas.h"

namespace mesora::hoteltest {

inline std::vector<std::string> BoxTexts() {
  std::vector<std::string> out;
  for (int i = 0; i < HostTestBoxCount(0); ++i) out.push_back(HostTestBoxText(i, 1));
  return out;
}

inline bool AnyBoxHas(const std::string& part) {
  for (const std::string& t : BoxTexts())
    if (t.find(part) != std::string::npos) return true;
  return false;
}

// A dialog script of demo/scripts.
inline std::string ScriptText(const char* name) {
  std::ifstream in(std::string(MESORA_SOURCE_DIR) + "/demo/scripts/" + name);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The pictures' folder of the build (the scripts paint into it).
inline std::filesystem::path Pictures() {
  const std::filesystem::path p = std::filesystem::path(MESORA_BIN_DIR) / "pictures";
  std::filesystem::create_directories(p);
  return p;
}

// The chooser's row `row` is painted highlighted, the next one not.
inline void ExpectHighlightedRow(const char* png, int row) {
  SCOPED_TRACE(png);
  const platform::Image image = platform::Image::LoadPng((Pictures() / png).string());
  ASSERT_GT(image.Width(), 0);
  const int y = 26 + (1 + 1 + row) * 20 + 10;
  EXPECT_EQ(image.Pixel(30, y), RGB(44, 82, 130));
  EXPECT_NE(image.Pixel(30, y + 20), RGB(44, 82, 130));
}

}  // namespace mesora::hoteltest
