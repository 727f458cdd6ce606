#pragma once
// What the host and its plug-ins share about registers (the host functions
// themselves are in hostapi/ordinals/registers.def).
//
// - A register is a data file of fixed-size records numbered from 0 in file
//   order, with a header (record size, record count, running sums), and an
//   index file that lists the records in list order: the index table maps a
//   list position to the physical record number + 1.
// - Record calls answer a positive value on success, 0 or a negative value
//   on failure; `Nowy_rekord` answers 0 on success and a negative value on
//   failure; `HostCloseRegisterFiles` answers 0 when every close succeeded.
// - Deleting a record moves the last record of the file into its place, so
//   physical numbers stay 0 .. count - 1; the host moves that record's
//   locks and index entry with it.
// - Locks belong to the station (computer name): `HostTryLockRecord` answers
//   0 when this computer holds or gets the record, a positive value when
//   another running station holds it (its computer and user in the texts).
#include <cstdint>

namespace hostapi {

// Record number of a read that means "the record after the last one read".
inline constexpr int32_t kNextRecord = 2147483647;

// Sizes the holder texts of `HostTryLockRecord` must have room for.
inline constexpr int kHolderComputerSize = 16;  // at most 15 characters
inline constexpr int kHolderUserSize = 32;

// Running sums kept in a register's header: sum 0 counts the records added,
// sums 1 .. 23 are the fields given with `HostSetRegisterSumFields`.
inline constexpr int kRegisterSumCount = 24;

// A summed field: its offset in the record | its kind << 24.
enum RegisterSumKind : int32_t {
  kSumInt16 = 1,
  kSumInt32 = 2,
  kSumDouble = 3,
  kSumInt64 = 4,
};
constexpr int32_t SumField(int32_t offset, RegisterSumKind kind) { return offset | (kind << 24); }

// Positions given to `Nowy_rekord`: -1 the host opens the register itself
// (by the file name, else by the type); -2 it uses the open files given.
inline constexpr int kAppendOpenByHost = -1;
inline constexpr int kAppendToOpenFiles = -2;

}  // namespace hostapi
