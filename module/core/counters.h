#pragma once
// The installation's shared counters and shift state (record 183 of the
// host's configuration records): order, shift and reservation numbers, the
// shift start and the per-operator flag sets. The methods of COpcjeOgolne
// (module/core/opcje.h) and the free routines below read the record, change
// it and write it back under the record's lock; nobody is asked anything
// while the lock is held.
namespace mesora {

// Non-zero when a shift is open (for this station when shifts are kept per
// station).
int IsShiftOpen();
// Opens (close 0) or closes (close non-zero) the shift.
void SetShiftOpen(int close);
// Reads (write 0) or writes this station's shift start, key "Stanowisko<n>"
// of section "Mesora" in the host's "Lodrik.INI"; date and time are 9-byte
// texts. 0 on success, 1 on failure.
int StationShiftStart(int write, char* date, char* time);
// This station's number (key "NrStanowiska" of section "RaportKasjerow"),
// 0 when it is not set.
int StationNumberSetting();

}  // namespace mesora
