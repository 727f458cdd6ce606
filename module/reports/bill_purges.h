#pragma once
// Old closed bills and finished open-bill records taken out of the
// registers: from the manager's tools and after a shift report Z.

namespace mesora {

// Modes of PurgeOldClosedBills.
inline constexpr int kPurgeAskDate = 0;       // the manager's tools: the date is asked, every bill may go
inline constexpr int kPurgeAfterShift = 1;    // after a shift: only bills already in a shift report
inline constexpr int kPurgeAfterShiftZ = 2;   // as 1, with the later limit of the shift Z

// Deletes the closed bills closed on or before the limit date (with their
// order files) and keeps their cash in one carried cash record. Modes 1
// and 2 leave a register of fewer than 1,000 records alone. Answers the
// number of records deleted, -1 when the register could not be opened or
// the date was not given.
int PurgeOldClosedBills(int mode);

// Tests only: a call the purge makes once it has found the bills to go,
// right before they go (nullptr: none).
void SetPurgeBeforeRemovingHook(void (*hook)());

// Deletes the open-bill records that only keep a dish state (0x8000) and
// the empty ones: 0.
int PurgeFinishedOpenBills();

}  // namespace mesora
