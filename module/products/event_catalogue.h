#pragma once
// The events catalogue as the manager's tools use it: the user's choice of
// a party (a planned event) and its status stored in the host.
#include <cstdint>

namespace mesora {

// A party (event) as the events catalogue gives it to the manager tools.
struct PartyEvent {
  int32_t id = 0;
  int16_t status = 0;  // 3 ready, 4 realised
  int16_t table = 0;   // the event's table, offered on the table pad
  char name[61] = {};
};
inline constexpr int16_t kPartyReady = 3;
inline constexpr int16_t kPartyRealised = 4;

// Today's events offered on the chooser: true with the chosen event in
// *out, false when none was chosen or the events could not be read (said).
bool ChoosePartyFromCatalogue(PartyEvent* out);
// The event's new status stored: true when the host stored it.
bool SetPartyStatusInCatalogue(int32_t id, int16_t status);

}  // namespace mesora
