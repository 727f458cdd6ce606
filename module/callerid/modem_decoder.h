#pragma once
// Lines of a modem or GSM phone turned into calls: the "+CLIP:" answer of
// mobile equipment and the caller-identification data message (call
// set-up, multiple data message, type 0x80) that analogue modems pass on
// as hexadecimal text.
#include <string>

#include "module/inc/call_record.h"

namespace mesora {

// One line without its line end into a cleared call record: 1 when it
// described a call (the record is stamped with the current date and time),
// 0 otherwise. A data message must be the whole line (blanks around it
// aside): an even number of hexadecimal digits starting with "80"; a
// parameter whose length runs past the message ends the decoding.
int DecodeModemCallerId(const char* line, CallRecord* out);

// The station's own country code (digits, "48" unless set): a "+CLIP:"
// number that starts with '+' and this code loses both; a number of
// another country keeps its '+' and code.
void SetCallerIdCountryCode(const char* digits);
std::string CallerIdCountryCode();

}  // namespace mesora
