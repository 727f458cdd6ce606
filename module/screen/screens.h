#pragma once
// The screens of this computer, as the module counts them for one program
// per screen.
#include <cstdint>

namespace mesora {

struct ScreenRect {
  int32_t left, top, right, bottom;
};

struct ScreenTableData {
  static constexpr int kCapacity = 10;
  ScreenRect rects[kCapacity];
  int count;
};

// The module's table of screen rectangles, filled by EnumerateScreens.
ScreenTableData& ScreenTable();

// Fills the screen table and answers the number of screens (1 when the
// host shows one work area).
int EnumerateScreens();

}  // namespace mesora
