#pragma once
// The font record of one row of the host's look configuration (84 bytes,
// packed): what the host's font texts "face,<size><style>,<scale>%,#RRGGBB"
// describe.
#include <cstdint>

#pragma pack(push, 1)
struct LookFontRecord {
  char face[64];     // empty = the host's default face
  int32_t size;      // points
  int32_t style;     // 'n' normal, 'b' bold, 'i' italic, 'x' bold italic
  int32_t scale;     // percent
  uint32_t colour;   // COLORREF 0x00BBGGRR
  int32_t reserved;  // 0
};
#pragma pack(pop)
static_assert(sizeof(LookFontRecord) == 84);
