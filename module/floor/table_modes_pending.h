#pragma once
// A tap on a table of the working screen in the current table mode. The
// table modes come with their own work; until then the tap is recorded
// and nothing is done.
namespace mesora {

class CGlowneOkno;

// The handler's answer for the tap (-2 handled).
int HandleTableCommand(CGlowneOkno* view, int controlId, int mode);
// The last taps recorded ("17665/1;"), cleared when clear is set.
const char* RecordedTableCommands(int clear);

}  // namespace mesora
