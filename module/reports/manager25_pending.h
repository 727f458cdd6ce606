#pragma once
// Work of other parts the manager tools call; the real ones replace this.
#include <cstdint>

namespace mesora {

struct PartyEvent;


// The events catalogue: the user's choice of a party (false: none), and a
// party's new status stored (false: not stored).
bool ChoosePartyFromCatalogue(PartyEvent* out);
bool SetPartyStatusInCatalogue(int32_t id, int16_t status);

}  // namespace mesora
