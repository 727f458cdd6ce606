/*
 * Turns the host's switches into a run mode and lets programs of the same mode, screen and folder
 * find each other. ParseRunMode must come first, because the name of the shared instance block is
 * built from the mode and screen number it sets. The program that creates the block owns it until
 * it closes it or exits, and ActivateRunningInstance later puts its window there for others to
 * bring forward. LaunchScreenInstances instead starts one program per screen, passing each its own
 * switches.
 */
#include "module/screen/runmode.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/core/messages.h"
#include "module/screen/screens.h"
#include "module/inc/trace.h"
#include "platform/shared_block.h"

namespace mesora {
namespace {

constexpr const char* kMultiSwitchA = "-wh=mesoramulti";
constexpr const char* kMultiSwitchB = "-wh=multimesora";
// Both spellings are 15 characters long, so one length serves the prefix test and also gives the
// position of a ":N" suffix.
constexpr size_t kMultiSwitchLength = 15;

// The instance block: word 0 the owner's main window (-1 while it starts),
// word 1 its process id.
struct InstanceWords {
  int32_t window;
  int32_t processId;
};
// The block is read and written by separate programs, so its layout must stay at two 32-bit words.
static_assert(sizeof(InstanceWords) == 8);

struct RunModeState {
  int station = -1;
  int screen = -1;
  std::unique_ptr<platform::SharedBlock> block;  // held while this program owns it
  // Keeps the exit handler from being registered again when the block is closed and later created
  // anew.
  bool closeRegistered = false;
  // Holds the text that InstanceMappingName returns a pointer to.
  std::string name;
};

RunModeState& State() {
  static RunModeState s;
  return s;
}

std::recursive_mutex& BlockMutex() {
  static std::recursive_mutex m;
  return m;
}

// Only the first 15 characters are compared, so a switch with a screen suffix such as ":2" matches
// too.
bool IsMultiSwitch(const char* a) {
  return std::strncmp(a, kMultiSwitchA, kMultiSwitchLength) == 0 ||
         std::strncmp(a, kMultiSwitchB, kMultiSwitchLength) == 0;
}

// Entry 0 is the program itself, so callers start at 1. A null argument array gives an empty list.
std::vector<std::string> Arguments() {
  std::vector<std::string> args;
  const int n = HostGetArgc();
  const char* const* v = HostGetArgv();
  for (int i = 0; v && i < n && v[i]; ++i) args.emplace_back(v[i]);
  return args;
}

InstanceWords ReadWords(const platform::SharedBlock& b) {
  InstanceWords w{};
  std::memcpy(&w, b.Data(), sizeof w);
  return w;
}

// The other program's window and process as FindRunningInstance sees them.
struct OtherInstance {
  // Window 0 means no other program, -1 one that is still starting.
  int32_t window = 0;
  int32_t processId = 0;
};

// Looking also claims: when no block of this name exists, this call creates it and this program
// becomes the owner. A mode without a tag has no name, so nothing is looked up or claimed.
OtherInstance FindOther() {
  std::lock_guard lock(BlockMutex());
  RunModeState& s = State();
  const char* name = InstanceMappingName();
  if (!*name) return {};
  const int32_t self = static_cast<int32_t>(getpid());
  if (s.block) {
    const InstanceWords w = ReadWords(*s.block);
    return w.processId != self ? OtherInstance{w.window, w.processId} : OtherInstance{};
  }
  // A new block starts with window -1 and this process id, so others see a starting program until
  // the real window is written.
  const InstanceWords starting{-1, self};
  platform::SharedBlock::State how;
  std::unique_ptr<platform::SharedBlock> b = platform::SharedBlock::Open(name, &starting, sizeof starting, &how);
  switch (how) {
    case platform::SharedBlock::State::Created:
      s.block = std::move(b);
      if (!s.closeRegistered) {
        s.closeRegistered = true;
        // Registered after State() was built, so at exit the handler runs before that state is
        // destroyed.
        std::atexit(&CloseInstanceMapping);
      }
      return {};
    case platform::SharedBlock::State::Existed: {
      // The block is not kept here; it is let go on return, and the next call opens it afresh.
      const InstanceWords w = ReadWords(*b);
      return w.processId != self ? OtherInstance{w.window, w.processId} : OtherInstance{};
    }
    case platform::SharedBlock::State::Starting:
      // Another program is creating the block this very moment.
      return {-1, 0};
    case platform::SharedBlock::State::Failed:
      break;
  }
  return {};
}

// Looks up to 17 times with 16 pauses of 100 ms between, about 1.6 s; the answer may still be -1
// afterwards.
OtherInstance WaitForOther() {
  OtherInstance o = FindOther();
  for (int waits = 0; o.window == -1 && waits < 16; ++waits) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    o = FindOther();
  }
  return o;
}

}  // namespace

int StationNumber() { return State().station; }
int ScreenNumber() { return State().screen; }
int CurrentRunMode() { return HostRunMode(); }

// Both scans run from the last argument back, so later switches win. The station is read first
// because the multi-screen case below depends on whether one was given.
int ParseRunMode() {
  MESORA_TRACE(-1051);
  RunModeState& s = State();
  const std::vector<std::string> args = Arguments();
  const int argc = static_cast<int>(args.size());
  // The station: the last "-s=N" or "/s=N" with N from 1 to 99.
  for (int i = argc - 1; i >= 1; --i) {
    const char* a = args[static_cast<size_t>(i)].c_str();
    if (std::strncmp(a, "-s=", 3) != 0 && std::strncmp(a, "/s=", 3) != 0) continue;
    const int n = std::atoi(a + 3);
    // A number out of range is passed over and the scan goes on: "-s=5 -s=200" gives station 5.
    // Text that is no number reads as 0 and is passed over too.
    if (n >= 1 && n <= 99) {
      s.station = n;
      break;
    }
  }
  // The mode: the last switch that names one.
  for (int i = argc - 1; i >= 1; --i) {
    const char* a = args[static_cast<size_t>(i)].c_str();
    int mode = -1;
    if (std::strcmp(a, "-w=mesora") == 0 || std::strcmp(a, "-wh=mesora") == 0)
      mode = kRunModeRestaurant;
    else if (std::strcmp(a, "-wh=kuchnia") == 0)
      mode = kRunModeKitchen;
    else if (std::strcmp(a, "-wh=palm") == 0)
      mode = kRunModeHandheld;
    else if (std::strcmp(a, "-wh=kiosk") == 0)
      mode = kRunModeKiosk;
    else if (IsMultiSwitch(a))
      mode = kRunModeMultiScreen;
    if (mode < 0) continue;
    HostTakeArgument(a);
    if (mode == kRunModeMultiScreen) {
      const int screens = EnumerateScreens();
      // With a single screen there is nothing to divide, so the program runs as a plain restaurant
      // and any screen suffix is ignored.
      if (screens < 2) {
        mode = kRunModeRestaurant;
      } else {
        if (a[kMultiSwitchLength] == ':') {
          s.screen = std::atoi(a + kMultiSwitchLength + 1);
          if (s.screen < 1 || s.screen > screens) {
            s.screen = -1;
            // Leaves before the host's cell is written, so a wrong screen number does not change
            // the mode kept there.
            return kRunModeNone;
          }
        }
        // An explicit station wins. Otherwise screen 3 with base station 4 becomes station 4 + 3 -
        // 1 = 6, while screen 1 keeps the base.
        if (s.station == -1 && s.screen > 1)
          HostSetStationNumber(HostMakeStationValue(HostBaseStationNumber() + s.screen - 1));
      }
    }
    HostRunMode() = mode;
    return mode;
  }
  return kRunModeNone;
}

const char* RunModeTag(int screenNumber) {
  MESORA_TRACE(-1052);
  // Shared by all calls: the next multi-screen call overwrites the text returned before. Screen 2
  // gives "[MUL2]-".
  static char multi[] = "[MULX]-";
  switch (HostRunMode()) {
    case kRunModeRestaurant:
      return "[REST]-";
    case kRunModeMultiScreen:
      multi[4] = screenNumber < 0 ? 'X' : static_cast<char>('0' + screenNumber);
      return multi;
    case kRunModeKitchen:
      return "[KUCH]-";
    case kRunModeHandheld:
      return "[PALM]-";
    default:
      return nullptr;
  }
}

// Folder letters a-z are raised and separators replaced, so "c:/mesora" in restaurant mode gives
// "[REST]-C;}MESORA" and case does not split one folder into two names. The two slashes map to
// different characters. The pointer holds until the next call.
const char* InstanceMappingName() {
  RunModeState& s = State();
  s.name.clear();
  const char* tag = RunModeTag(s.screen);
  if (!tag) return s.name.c_str();
  s.name = tag;
  const char* folder = HostWorkingFolder();
  for (const char* p = folder ? folder : ""; *p; ++p) {
    char c = *p;
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c == ':') c = ';';
    if (c == '/') c = '}';
    if (c == '\\') c = '{';
    s.name += c;
  }
  return s.name.c_str();
}

int LaunchScreenInstances() {
  MESORA_TRACE(-1053);
  const int screens = EnumerateScreens();
  const int base = HostBaseStationNumber();
  const std::vector<std::string> args = Arguments();
  const std::string program = HostProgramPath();
  for (int k = 0; k < screens; ++k) {
    // Each argument goes to the new program as it is, with two exceptions:
    // the station switch gets this screen's station, and the multi-screen
    // switch gets the screen number (anything after its name is dropped, so
    // the new program never launches programs again).
    std::vector<std::string> out{program};
    bool stationGiven = false;
    for (size_t i = 1; i < args.size(); ++i) {
      const std::string& a = args[i];
      if (a.compare(0, 3, "-s=") == 0) {
        out.push_back("-s=" + std::to_string(base + k));
        stationGiven = true;
      } else if (IsMultiSwitch(a.c_str())) {
        // For the second screen "-wh=mesoramulti" becomes "-wh=mesoramulti:2"; the suffix counts
        // from 1 while k counts from 0.
        out.push_back(a.substr(0, kMultiSwitchLength) + ":" + std::to_string(k + 1));
      } else {
        out.push_back(a);
      }
    }
    // Added at the end, where ParseRunMode looks first, so it also outranks a "/s=N" that was
    // copied unchanged.
    if (!stationGiven) out.push_back("-s=" + std::to_string(base + k));
    // Points into the strings of out, so it is built only once that list is complete; the null
    // marks its end.
    std::vector<const char*> argv;
    for (const auto& a : out) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    HostSpawnProgramV(1, program.c_str(), argv.data());
  }
  return 0;
}

int MultiScreenEntry() {
  MESORA_TRACE(-1054);
  LaunchScreenInstances();
  return HostLauncherResult(0);
}

int32_t FindRunningInstance() {
  MESORA_TRACE(-1055);
  return FindOther().window;
}

int32_t WaitForPreviousInstance() {
  MESORA_TRACE(-1056);
  return WaitForOther().window;
}

// Call it once the main window exists: a window of 0 is not recorded, and others would go on
// seeing this program as starting.
int ActivateRunningInstance(int32_t ownWindow) {
  MESORA_TRACE(-1057);
  if (!RunModeTag(State().screen)) return 0;
  const OtherInstance other = WaitForOther();
  if (other.window == -1) {
    ShowMessageBox("UWAGA",
                   "Uruchomione uprzednio Mesora jeszcze nie zostało zainicjowane. Proszę poczekać na "
                   "dokończenie inicjacji."_mz,
                   0xC080);
    return -1;
  }
  // If the other window cannot be shown, the answer is 0 and this program goes on.
  if (other.window != 0) return HostShowOtherWindow(other.window, other.processId) ? -1 : 0;
  std::lock_guard lock(BlockMutex());
  RunModeState& s = State();
  // Only the owner writes; replacing the -1 ends the waiting of other programs.
  if (s.block && ownWindow != 0) {
    const InstanceWords w{ownWindow, static_cast<int32_t>(getpid())};
    std::memcpy(s.block->Data(), &w, sizeof w);
  }
  return 0;
}

// Does nothing when no block is held, so calling it again at exit does no harm.
void CloseInstanceMapping() {
  std::lock_guard lock(BlockMutex());
  State().block.reset();
}

void ResetRunModeState() {
  CloseInstanceMapping();
  State().station = -1;
  State().screen = -1;
}

}  // namespace mesora
