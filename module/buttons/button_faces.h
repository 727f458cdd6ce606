#pragma once
// What the drawn buttons of order taking share: their texts as drawn, the
// host's button fonts and the raised face.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/canvas.h"

namespace mesora {

// A module text (at most maxBytes) without the renderer's codes (a code
// between two 0x01 bytes, single bytes below 8), as UTF-8 for drawing.
std::string ShownText(const char* text, size_t maxBytes);
// Look font `kind` of the host at a height and weight.
platform::FontDescription LookFont(int kind, int height, int weight);
// The buttons' logical font: zero-filled but for the
// face of the host's look font 3, the Central European character set
// (238), output precision 3, clip precision 2, quality 0xC0 and pitch and
// family 2. Height, width and weight are the caller's.
void InitButtonLogicalFont(LogicalFont* font);
// The buttons' logical font made at a height and weight.
platform::FontDescription ButtonLogicalFont(int height, int weight);
// The button's face in its colour (kNoColour: the host's light grey) with
// a raised frame, pressed for state bit 0x1; *r becomes the inside.
void FillButtonFace(platform::Canvas& dc, RECT* r, uint32_t colour, int state);

}  // namespace mesora
