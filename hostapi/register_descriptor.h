#pragma once
// The static description of one register list window. Native layout: the
// host reads and updates it in place; the offsets of the original 32-bit
// layout are given beside the fields.
#include <cstdint>
#include "hostapi/types.h"

// The host's own key bars a descriptor may name in place of a template of
// the module's block: the list's tools and print (F2, F3), or print alone (F3).
inline constexpr uint16_t kHostToolsKeyBar = 298;
inline constexpr uint16_t kHostPrintKeyBar = 620;

struct RegisterDescriptor {
  int32_t registerId = 0;            // 0x00; 1275 also carries bit 0x80000
  uint16_t pendingCopies = 0x00FF;   // 0x04; bits cleared as private copies are made
  uint16_t recordSize = 0;           // 0x06
  void* currentRecord = nullptr;     // 0x08; set by the host
  int32_t hostSize = 0;              // 0x0C
  uint16_t reserved10 = 0;           // 0x10
  uint16_t columnCount = 0;          // 0x12
  uint16_t columnGroup = 0;          // 0x14
  uint16_t magic16 = 333;            // 0x16
  uint16_t widthTableLength = 0;     // 0x18
  uint16_t columnCount2 = 0;         // 0x1A
  uint16_t one1C = 1;                // 0x1C
  uint16_t kind1E = 3;               // 0x1E
  uint16_t tableLength = 0;          // 0x20
  char* titleCopy = nullptr;         // 0x22
  uint8_t* columnsCopy = nullptr;    // 0x26
  uint16_t* typesCopy = nullptr;     // 0x2A
  uint16_t* formatsCopy = nullptr;   // 0x2E
  uint8_t* widthsCopy = nullptr;     // 0x32
  uint8_t* columnOrder = nullptr;    // 0x36
  int32_t reserved3A = 0;            // 0x3A
  int32_t* cell = nullptr;           // 0x3E
  uint16_t value48 = 14;             // 0x48
  uint16_t value4A = 1;              // 0x4A
  uint16_t value4C = 1;              // 0x4C
  int32_t listPos50 = 0;             // 0x50
  int32_t listPos54 = 0;             // 0x54
  int32_t listPos58 = 0;             // 0x58
  uint16_t keyBarTemplate = 0;       // 0x66: a template of the module's block, or a host key bar
  RegisterBrowseCallback browse = nullptr;  // 0x68
  const char* title = nullptr;       // 0x70
  const uint8_t* columns = nullptr;  // 0x74: n entries of 6 bytes
  const uint16_t* types = nullptr;   // 0x78
  const uint16_t* formats = nullptr; // 0x7C
  const uint8_t* widths = nullptr;   // 0x80
};
