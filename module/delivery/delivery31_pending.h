#pragma once
// The day's call log of the caller identification, as the delivery form
// reads it; the caller-ID work's own header replaces this one.
#include "module/inc/call_record.h"

namespace mesora {

// The newest call of the day's log into out: 1, 0 when the log is empty.
int LastLoggedCall(CallRecord* out);
// A call chosen from the day's log (its number into number, 40 bytes): the
// dialog's end code (20481 for OK).
int PickCallFromLog(char* number);

}  // namespace mesora
