#pragma once
// The events catalogue as the manager's tools use it: the user's choice of
// a party (a planned event) and its status stored in the host.
#include <cstdint>

namespace mesora {

struct PartyEvent;

// Today's events offered on the chooser: true with the chosen event in
// *out, false when none was chosen or the events could not be read (said).
bool ChoosePartyFromCatalogue(PartyEvent* out);
// The event's new status stored: true when the host stored it.
bool SetPartyStatusInCatalogue(int32_t id, int16_t status);

}  // namespace mesora
