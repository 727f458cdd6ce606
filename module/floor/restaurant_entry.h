#pragma once
// The restaurant's entry: the full-screen touch scope the module's
// full-screen windows run in, and the menu entry "Restauracja" that opens
// the restaurant (the login reader, the start screen, the working screen).
#include <cstdint>

#include "hostapi/adjustable.h"
#include "hostapi/buttons.h"
#include "hostapi/full_screen.h"

namespace mesora {

// Everything the scope changes in the host (screen mode, touch flag,
// input mode, full-screen count, the full screen's scale, background and
// grid) is given back when it goes, also when the window in it ended by an
// exception; a scope that fails on its way up gives back what it changed.
// Scopes nest: each gives back the state it found.
class OvWejscieWMesora : public SkalujDuzyEkran, public virtual OvAdjustableProxy {
 public:
  // width x height: the character grid (100 x 30 for the restaurant);
  // colour -1 keeps the host's background; inputMode -1: the station's.
  OvWejscieWMesora(int secondPointer, int colour, int width, int height, int inputMode);
  ~OvWejscieWMesora() override;
  OvWejscieWMesora(const OvWejscieWMesora&) = delete;
  OvWejscieWMesora& operator=(const OvWejscieWMesora&) = delete;

  // The host's 114-byte scaling description.
  void GetScaleSettings(uint8_t* description, int a, int b) override;

  int32_t secondPointer;
  int32_t inputMode;
  int32_t savedScreenMode;
  int32_t savedTouch;
  OvAdjustableManager manager;

 private:
  // Gives back the host's full-screen count, the second pointer, the
  // touch flag and the screen mode, as far as the start got (steps 1 to 3).
  void GiveBack(int steps, bool stopSecondPointer);
};

int RunRestaurant(int secondPointer);
// The handler of the menu entry "Restauracja".
int MenuRestauracja(int unused = 0);

class CRestauracja;
// The restaurant start screen, installed by the start-up (it lives above
// the floor); without one the entry goes straight into the working screen.
using RestaurantScreenRunner = int (*)(CRestauracja* screen);
void SetRestaurantScreenRunner(RestaurantScreenRunner runner);
// The kitchen display, installed by the start-up (it lives above the
// floor): the several-users entry runs it (owner 1) when the station
// chooses the kitchen; without one that choice ends the program at once.
using KitchenTerminalRunner = int (*)(int owner);
void SetKitchenTerminalRunner(KitchenTerminalRunner runner);

}  // namespace mesora
