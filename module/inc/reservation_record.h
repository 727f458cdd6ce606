#pragma once
// One table reservation, register 1876 (older registers hold 272-byte
// records, converted on reading). Little-endian, packed; texts in the
// module's code page; dates as the host writes them ("YY.MM.DD"), times
// "HH:MM".
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

enum ReservationStatus : int16_t {
  kReservationNew = 1,        // "nowa"
  kReservationConfirmed = 2,  // "potwierdzona"
  kReservationFulfilled = 3,  // "zrealizowana"
  kReservationCancelled = 4,  // "anulowana"
};
// Asked for as a new status, deletes the reservation; never stored.
inline constexpr int kReservationDelete = 5;

struct ReservationRecord {
  int16_t lp;             // the list's record-number column, written as 0
  char startDate[9];
  char startTime[9];      // "00:00" when none was given
  char endDate[9];
  char endTime[9];        // "23:59" when none was given
  int16_t number;         // 1..9999; 0 = empty record
  int16_t shift;          // the shift current when it was made
  int16_t hall;
  int16_t table;
  int16_t operatorNo;     // who made it
  char extraDate[9];      // further list columns, kept as stored
  char extraTime[9];
  int16_t status;         // ReservationStatus
  char name[51];          // name or remark, at most 50 characters
  uint8_t reserved119[49];
  int32_t value;          // a list value, kept as stored
  int16_t noticed;        // 1 once its notice was acknowledged
  uint8_t reserved174[100];
};
static_assert(sizeof(ReservationRecord) == 274, "ReservationRecord is 274 bytes");
static_assert(offsetof(ReservationRecord, number) == 38);
static_assert(offsetof(ReservationRecord, status) == 66);
static_assert(offsetof(ReservationRecord, value) == 168);
static_assert(offsetof(ReservationRecord, noticed) == 172);

#pragma pack(pop)
