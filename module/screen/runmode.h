#pragma once
// Run modes, chosen once at start from the host program's switches, and the
// single running program per full-screen mode and working folder.
#include <cstdint>

namespace mesora {

enum RunMode : int {
  kRunModeNone = 0,
  kRunModeRestaurant = 2,
  kRunModeMultiScreen = 3,  // one program per screen
  kRunModeKitchen = 4,
  kRunModeHandheld = 5,
  kRunModeKiosk = 6,
};

// Reads the switches; answers the run mode (0 when none is given or the
// screen suffix is out of range) and keeps it in the host's cell.
int ParseRunMode();
// The run mode kept in the host's cell.
int CurrentRunMode();
// The station number given by "-s=N" (1..99), else -1.
int StationNumber();
// The screen number given after the multi-screen switch, else -1.
int ScreenNumber();

// The tag of the current run mode ("[REST]-", "[MULX]-" with the screen
// number in its fifth character, "[KUCH]-", "[PALM]-"), or null.
const char* RunModeTag(int screenNumber);

// Starts the host program once per screen, each with its screen number and
// station; answers 0.
int LaunchScreenInstances();
// The run entry of the launcher program.
int MultiScreenEntry();

// The main window of another program of this mode and folder, -1 while
// that program is still starting, or 0.
int32_t FindRunningInstance();
// As FindRunningInstance, waiting (at most 16 × 100 ms) while it answers -1.
int32_t WaitForPreviousInstance();
// -1 when another program of the mode runs (it is brought to the front, or
// the user is told to wait); 0 when this program may go on, its window
// then recorded for the others.
int ActivateRunningInstance(int32_t ownWindow);
// Lets the instance block go (also run when the process ends).
void CloseInstanceMapping();

// The name of the instance block of the current mode and screen; empty
// when the mode has no tag.
const char* InstanceMappingName();

// Forgets the station and screen numbers and the instance block (tests).
void ResetRunModeState();

}  // namespace mesora
