#pragma once
// The host's colour scheme of its look settings: the colours its buttons
// are painted in (HostCurrentLookScheme, HostButtonUseScheme).
#include <cstdint>

#pragma pack(push, 1)
struct LookScheme {
  int32_t number;   // the scheme's number in the look settings
  uint32_t face;    // COLORREF: button faces
  uint32_t ink;     // COLORREF: captions
  uint32_t frame;   // COLORREF: frames
};
#pragma pack(pop)
static_assert(sizeof(LookScheme) == 16);
