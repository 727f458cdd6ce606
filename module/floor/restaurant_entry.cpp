/*
 * Takes the host into the full-screen restaurant and back out again. Building an OvWejscieWMesora
 * changes the host's screen, touch and input state, and destroying it gives that state back, so
 * windows have to run within its lifetime. In run mode 3 the menu handler opens such a scope just
 * for the choice of station, closes it, and then starts the restaurant or the kitchen terminal; in
 * other modes it goes straight to RunRestaurant. The two runner pointers are read when a screen is
 * due, so they must be installed before then.
 */
#include "module/floor/restaurant_entry.h"

#include <cstring>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/screen/icon_lists.h"
#include "module/core/log.h"
#include "module/login/login_reader.h"
#include "module/core/opcje.h"
#include "module/screen/runmode.h"
#include "module/screen/screen_object.h"
#include "module/floor/main_view.h"
#include "module/floor/multi_user.h"
#include "module/inc/host_edge.h"
#include "module/inc/trace.h"
#include "module/buttons/product_buttons.h"
#include "module/operators/screen_services.h"

namespace mesora {

namespace {

RestaurantScreenRunner g_startScreen = nullptr;
KitchenTerminalRunner g_kitchenTerminal = nullptr;

// The start screen, or the working screen at once when none is installed.
int RunStartScreen() {
  if (g_startScreen) return g_startScreen(nullptr);
  ModuleLogLine("RunRestaurantScreen", "no start screen: the working screen at once", "", true);
  RunMainWindow(0);
  return 0;
}

}  // namespace

void SetRestaurantScreenRunner(RestaurantScreenRunner runner) { g_startScreen = runner; }
void SetKitchenTerminalRunner(KitchenTerminalRunner runner) { g_kitchenTerminal = runner; }

namespace {

// One flag is enough. The callers ask this before they build a scope, so a refusal leaves the
// host's screen state untouched.
bool CanShowScreens() { return HostGraphicModeFlag() != 0 || HostTerminalModeFlag() != 0; }

void CharacterModeStop() {
  HostMessageBox("STOP!", "W trybie znakowym nie jest możliwe\nkorzystanie z tej opcji!"_mz, 8);
}

}  // namespace

OvWejscieWMesora::OvWejscieWMesora(int secondPointer_, int colour, int width, int height, int inputMode_)
    : SkalujDuzyEkran(GetModuleScreen(), 0),
      secondPointer(secondPointer_),
      inputMode(-1),
      savedScreenMode(0),
      savedTouch(1),
      manager(GetModuleScreen()) {
  MESORA_TRACE(-610601);
  // Counts the host changes made so far, each step raised right after its change, so the catch
  // block undoes just those. If HostTouchModeSetup throws, steps is 2: touch flag and screen mode
  // go back, while the full-screen count, not yet raised, is left alone.
  int steps = 0;
  try {
    savedScreenMode = HostSetScreenMode(1);
    steps = 1;
    savedTouch = HostTouchScreenFlag();
    HostTouchScreenFlag() = 1;
    steps = 2;
    if (savedTouch == 0) HostTouchModeSetup(0);
    HostTouchModeCursor(-2);
    if (colour != -1) SetBackground(static_cast<COLORREF>(colour));
    HostFullScreenLevel(1);
    steps = 3;
    SetGrid(width, height, nullptr, -1);
    int mode = inputMode_;
    if (mode == -1) {
      int32_t first = 0, second = 0;
      HostStationInputSettings(&first, &second);
      mode = second != 0 ? 3 : 0;
    }
    // Keeps the call's answer rather than the mode just set, since the destructor hands it back to
    // HostSetInputMode. It comes last, so the catch block has no input mode to undo.
    inputMode = HostSetInputMode(mode);
  } catch (...) {
    // The destructor does not run for a scope that did not come up.
    GuardedCallback([&] {
      Restore();
      GiveBack(steps, false);
    });
    throw;
  }
}

void OvWejscieWMesora::GiveBack(int steps, bool stopSecondPointer) {
  if (steps >= 3) HostFullScreenLevel(-1);
  if (stopSecondPointer) StopMultiUserStations();
  if (steps >= 3) {
    // The pictures and fonts made for the full screen are made again for
    // the next one (its scale may differ).
    ReleaseModuleIconLists();
    ResetOrderButtonFonts();
    // The module screen measures the host's screen again.
    if (OvAdjustable* screen = GetModuleScreen()) screen->Refresh();
  }
  // Only the scope that found the touch flag off turns it off again; a nested one saved 1 and
  // leaves it on.
  if (steps >= 2 && savedTouch == 0) {
    HostSelectScreenKeyboard(-1);
    HostTouchScreenFlag() = 0;
  }
  if (steps >= 1) HostSetScreenMode(savedScreenMode);
}

OvWejscieWMesora::~OvWejscieWMesora() {
  GuardedCallback([&] {
    // The input mode was changed last and so goes back first. secondPointer is read only here,
    // which lets the owner of the scope still change it while the scope lives.
    if (inputMode != -1) HostSetInputMode(inputMode);
    Restore();
    GiveBack(3, secondPointer != 0);
  });
}

void OvWejscieWMesora::GetScaleSettings(uint8_t* d, int a, int b) {
  MESORA_TRACE(-610602);
  // Zeroing first ends the three names, as strncpy copies at most 31 characters into each 32-byte
  // field. Each name is followed by a 16-bit weight (at 32, 66 and 100), then come two 32-bit and
  // two 16-bit values up to byte 114. memcpy is used because offsets such as 102 are not aligned
  // for a 32-bit write.
  std::memset(d, 0, 114);
  const char* captions = HostGetFont(2);
  const char* body = HostGetFont(0);
  std::strncpy(reinterpret_cast<char*>(d), captions ? captions : "", 31);
  std::strncpy(reinterpret_cast<char*>(d + 34), captions ? captions : "", 31);
  // The captions' weight from the host's font record (behind its face).
  int16_t weight = 400;
  if (captions) std::memcpy(&weight, captions + 32, 2);
  const int16_t bold = 700, a16 = static_cast<int16_t>(a), b16 = static_cast<int16_t>(b);
  std::memcpy(d + 32, &weight, 2);
  std::memcpy(d + 66, &weight, 2);
  std::strncpy(reinterpret_cast<char*>(d + 68), body ? body : "", 31);
  std::memcpy(d + 100, &bold, 2);
  const int32_t first = 1000000000, second = 9980000;
  std::memcpy(d + 102, &first, 4);
  std::memcpy(d + 106, &second, 4);
  std::memcpy(d + 110, &a16, 2);
  std::memcpy(d + 112, &b16, 2);
}

int RunRestaurant(int secondPointer) {
  MESORA_TRACE(-610603);
  if (!CanShowScreens()) {
    CharacterModeStop();
    return 0;
  }
  if (ActivateRunningInstance(0) != 0) {
    HostExitProgram(1);
    return 0;
  }
  // An adjustable screen window or a background of the host's own keeps
  // its background.
  const int colour = QueryScreenIniWindow() || HostCustomBackground() ? -1 : 0xE0FFFF;
  {
    OvWejscieWMesora scope(secondPointer, colour, 100, 30, -1);
    LogerClearConfig();
    COpcjeOgolne options;
    options.Load();
    // Read once, so the start and the stop of the reader go by the same mode even if the options
    // change in between.
    const int mode = options.GetLoginMode();
    bool run = true;
    if (ReaderLoginMode(mode)) {
      if (LogerStart(LogerParamsFromSettings(options.Data())) == 0) {
        HostMessageBox("Uwaga",
                       "Nie udało się uruchomić czytnika służącego do logowania operatorów. Dalsza praca nie jest "
                       "możliwa. Proszę zmienić tryb logowania w opcjach lokalnych."_mz,
                       1);
        run = false;
      }
    }
    if (run) {
      RunStartScreen();
      if (ReaderLoginMode(mode)) LogerStop();
    }
    LogerClearConfig();
  }
  // Comes after the block so that the scope has already given the host's state back before the
  // program ends. In run mode 0 control returns to the caller.
  if (HostRunMode() != 0) HostExitProgram(0);
  return 0;
}

int MenuRestauracja(int) {
  MESORA_TRACE(-610604);
  if (HostRunMode() != 3) return RunRestaurant(0);
  if (!CanShowScreens()) {
    CharacterModeStop();
    HostExitProgram(1);
    return 0;
  }
  if (ActivateRunningInstance(0) != 0) {
    HostExitProgram(1);
    return 0;
  }
  int answer = 0;
  {
    OvWejscieWMesora scope(1, 0x88C0FF, 100, 30, -1);
    answer = StartMultiUserStations(0);
    // For another answer the scope's destructor must not call StopMultiUserStations. The block
    // then closes before the chosen screen starts, so RunRestaurant's scope is not nested in this
    // one.
    if (answer != kStationsRestaurant) scope.secondPointer = 0;
  }
  ActivateRunningInstance(0);
  if (answer == kStationsRestaurant)
    RunRestaurant(1);
  else if (answer == kStationsKitchen && g_kitchenTerminal)
    g_kitchenTerminal(1);
  HostExitProgram(1);
  return 0;
}

}  // namespace mesora
