#pragma once
// Records of the tables register (one per table of a hall) and of an
// operator's table list. Little-endian, packed, as stored.
#include <cstdint>

#pragma pack(push, 1)

// One table, register 1857.
struct TableRecord {
  // The list's record-number column; in the loaded table array (never in
  // the file) the assignment mark: 1 = in the operator's list.
  int16_t number;
  int16_t hall;         // 1..99; 0 = empty record
  int16_t table;        // table number; 0 = empty record
  int16_t seats;
  int16_t state;        // state flags "ZR", kept as stored
  char description[121];
  int16_t appearance;   // 0 none, 1 round, 2 rectangular
  uint8_t x;            // left column on the hall grid
  uint8_t width;        // width in cells
  uint8_t y;            // top row
  uint8_t height;       // height in cells
  uint8_t reserved[121];
  int16_t slot;         // 1..77, the place among the hall's table buttons
};
static_assert(sizeof(TableRecord) == 260, "TableRecord is 260 bytes");

// One table of an operator's list, register 1861 (a file per operator).
struct WaiterTableRecord {
  int16_t number;  // written as 0
  int16_t hall;    // 0 = empty record
  int16_t table;   // 0 = empty record
  uint8_t reserved[100];
};
static_assert(sizeof(WaiterTableRecord) == 106, "WaiterTableRecord is 106 bytes");

#pragma pack(pop)
