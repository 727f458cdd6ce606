#pragma once
// The basic options screen's operator tools: copying rights, tables and
// settings from another operator.
#include "module/core/kelner.h"

namespace mesora {

inline constexpr int kCopyOperatorTemplate = 31952;
// The choice bits of 31952.
namespace copy_choice {
inline constexpr int kRights = 0x01, kPrices = 0x02, kDiscount = 0x04, kButtons = 0x08, kTables = 0x10,
                     kGroups = 0x20;
}

// Lets the user pick a source operator and what to copy, then copies it
// into the target (the caller stores the target). 0 copied, -1 cancelled.
int CopyOperatorSettings(WaiterRecord* target);
// The target's table assignment becomes the source's (none when the source
// has none). The source's file is copied aside first: a failed copy leaves
// the target's tables as they were. 0 done, -1 failed (told).
int CopyOperatorTables(int sourceNumber, int targetNumber);
// The choice word 31952 offers next (the one made last).
int& RememberedCopyChoice();

}  // namespace mesora
