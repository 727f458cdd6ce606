#pragma once
// The 450 product groups as a bit set: bit i of byte i / 8 for group i.
#include <cstring>

#include "module/inc/trace.h"

namespace mesora {

// Packs the groups' switches (non-zero = on) into bits: 0, or 1 without flags.
template <class Flag>
int PackGroupBits(const Flag* flags, unsigned char* bits, int count) {
  MESORA_TRACE(-2141);
  if (!flags || !bits) return 1;
  std::memset(bits, 0, static_cast<size_t>((count + 7) / 8));
  for (int i = 0; i < count; ++i)
    if (flags[i]) bits[i / 8] = static_cast<unsigned char>(bits[i / 8] | (1 << (i % 8)));
  return 0;
}

// Unpacks the bits into one switch (0 or 1) per group: 0, or 1 without bits.
template <class Flag>
int UnpackGroupBits(Flag* flags, const unsigned char* bits, int count) {
  MESORA_TRACE(-2142);
  if (!flags || !bits) return 1;
  for (int i = 0; i < count; ++i) flags[i] = static_cast<Flag>((bits[i / 8] >> (i % 8)) & 1);
  return 0;
}

}  // namespace mesora
