#pragma once
// The host's records of the events (banquets) it plans, as the host hands
// them to the module (HostLoadEvents, HostLoadEventProducts): an event of
// 1,246 bytes and a planned product of 1,298 bytes. Texts in the module's
// code page, zero-ended; money x 10,000; quantities in thousandths.
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

struct HostEventRecord {
  uint16_t marker;            // 0
  char date[9];               // 2 the host's date text "YY.MM.DD"
  int16_t timeFrom;           // 11 minutes after midnight
  int16_t timeTo;             // 13
  uint8_t reserved15[2];      // 15
  int16_t table;              // 17
  uint8_t reserved19[2];      // 19
  int16_t status;             // 21 3 ready, 4 being served, 5 served
  char part[41];              // 23 the part of the event
  double amount;              // 64
  uint8_t reserved72[24];     // 72
  char notes[1105];           // 96
  char name[41];              // 1201
  int32_t id;                 // 1242
};
static_assert(sizeof(HostEventRecord) == 1246);
static_assert(offsetof(HostEventRecord, timeFrom) == 11 && offsetof(HostEventRecord, table) == 17 &&
              offsetof(HostEventRecord, status) == 21 && offsetof(HostEventRecord, part) == 23 &&
              offsetof(HostEventRecord, amount) == 64 && offsetof(HostEventRecord, notes) == 96 &&
              offsetof(HostEventRecord, name) == 1201 && offsetof(HostEventRecord, id) == 1242);

struct HostEventProductRecord {
  uint16_t marker;            // 0
  char name[121];             // 2
  uint8_t reserved123[17];    // 123
  int32_t quantity;           // 140 planned, thousandths
  uint8_t reserved144[10];    // 144
  double price;               // 154 gross event price
  uint8_t reserved162[10];    // 162
  double netPrice;            // 172 net event price
  uint8_t reserved180[48];    // 180
  int16_t reorderKind;        // 228 2: may be ordered again at the re-order price
  double reorderNetPrice;     // 230
  double reorderPrice;        // 238 gross re-order price
  uint8_t reserved246[1044];  // 246
  int32_t warehouse;          // 1290
  int32_t productId;          // 1294 0 = none
};
static_assert(sizeof(HostEventProductRecord) == 1298);
static_assert(offsetof(HostEventProductRecord, quantity) == 140 && offsetof(HostEventProductRecord, price) == 154 &&
              offsetof(HostEventProductRecord, netPrice) == 172 &&
              offsetof(HostEventProductRecord, reorderKind) == 228 &&
              offsetof(HostEventProductRecord, reorderNetPrice) == 230 &&
              offsetof(HostEventProductRecord, reorderPrice) == 238 &&
              offsetof(HostEventProductRecord, warehouse) == 1290 &&
              offsetof(HostEventProductRecord, productId) == 1294);

#pragma pack(pop)

// Event statuses the module sets and reads.
inline constexpr int16_t kEventReady = 3;
inline constexpr int16_t kEventBeingServed = 4;
inline constexpr int16_t kEventServed = 5;
// The events list's filters (the keys of the chooser's buttons).
inline constexpr int kEventsFinished = 0x3C00;
inline constexpr int kEventsAll = 0x3E00;
inline constexpr int kEventsFuture = 0x3F00;
inline constexpr int kEventsToday = 0x4000;
