#pragma once
// Several users on one station (the raw second pointer): built with the
// table modes' work. Until then the calls are recorded and give up.
namespace mesora {

// The station choice of the several-users run mode: 17765 the restaurant,
// 17766 the kitchen; the stand-in answers 0 (given up).
int StartMultiUserStations(int mode);
// Closes the station set-up and stops the second pointer.
void StopMultiUserStations();
// The calls recorded ("start:0;stop;"), cleared when clear is set.
const char* RecordedMultiUserCalls(int clear);

}  // namespace mesora
