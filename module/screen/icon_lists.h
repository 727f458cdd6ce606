#pragma once
// The module's ten picture lists, built while the library loads and given
// back at the module's stop and when the full-screen scope ends.
#include "hostapi/icon_list.h"

namespace mesora {

enum ModuleIconListId {
  kIconsOrderButton,   // the order buttons' state and line pictures
  kIconsHallMoves,     // next and previous hall, up and down
  kIconsConfirm,       // OK, cancel, ticked and unticked
  kIconsExit,          // leaving a screen
  kIconsStations,      // the restaurant, kitchen and login stations
  kIconsPages,         // first, last, page back and forward
  kIconsOrderLines,    // notes and add-ons of an order line
  kIconsKeyboard,      // the on-screen keyboard switch
  kIconsSplit,         // splitting an order, the other operator
  kIconsNetwork,       // the firewall switch
  kModuleIconLists
};

GlobalnaListaIkon& ModuleIconList(int which);
// Gives back the pictures of all ten lists (the next use loads them again).
void ReleaseModuleIconLists();

}  // namespace mesora
