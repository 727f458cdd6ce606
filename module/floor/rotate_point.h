#pragma once
// Turning a point about a centre, as the plan's decor elements turn:
// angle in thousandths of a degree; with y growing downwards a positive
// angle turns clockwise on the screen. The offsets of the turned point are
// truncated towards zero.
#include <cstdint>

namespace mesora {

void RotatePoint(int32_t* x, int32_t* y, int32_t centreX, int32_t centreY, int32_t angle);

}  // namespace mesora
