#pragma once
// The font generator of the IBM 4610 class: 1-bit glyph rows of a range of
// 8-bit codes in a fixed-pitch face, the download command of one font slot
// and the programming of a printer's four slots.
#include <cstdint>
#include <vector>

namespace mesora {

struct FontSlot {
  int16_t enabled, face, bold, widthRow, heightRow;
};
// The four slots of this run of the module (defaults until changed).
FontSlot* FontSlots();

// The face used for face 0 ("Courier New") and 1 ("Lucida Console"): the
// fixed-pitch faces of this system that stand in for them.
const char* FontFaceName(int face);

// The character a code is drawn as (0 for a blank cell); specials by rule.
char32_t MapGlyphCode(int code);

// Appends (last - first + 1) x height x 2 bytes of glyph rows; the count,
// -1 when nothing can be drawn.
int RenderFontRange(std::vector<uint8_t>* out, int first, int last, const char* face, int height, int width,
                    int weight, int convert);
// The download command of slot 1-4: its size, 0 on failure.
int BuildIbmFontDownload(std::vector<uint8_t>* out, int slot, int height, int width, int weight, const char* face);

// Whether slot 1-4 is ticked in the slot boxes' bits of the font dialog
// (its bit, 1 << (slot - 1), when it is).
int IbmFontSlotEnabled(uint16_t ticked, int slot);

// Pause after the reset command, ms (tests shorten it).
void SetIbmProgrammingPause(int ms);

}  // namespace mesora
