#pragma once
// Choosing halls: the list of halls 1..99 (all, or those of a mask), the
// page of hall buttons, stepping to the next or previous hall; and the
// screen on which one waiter's tables are marked hall by hall.
#include <cstdint>

#include "hostapi/button_list_dialog.h"
#include "hostapi/dialogs.h"

namespace mesora {

inline constexpr int kHallChooserTemplate = 32181;
inline constexpr int kHallChooserFirstButton = 16642;
inline constexpr int kHallChooserButtons = 42;
inline constexpr int kHallRowsSlot = 12;

// Halls of a mask (bit h % 32 of word h / 32), ascending, or all 1..99.
class CSala2Text : public WDialogBase {
 public:
  CSala2Text(const uint32_t* hallMask, const uint32_t* highlightMask);
  int PositionOf(int hall) const;
  // -1 for an empty list; a negative position gives the last hall, one at
  // or past the end the first.
  int HallAt(int position) const;
  // index -1: the count; else the label of that hall's button (and its
  // colour).
  intptr_t HandleEvent12(int index);
  intptr_t HandleSlot(int slot, short a, short b) override;

  uint8_t halls[99] = {};
  int32_t count = 0;
  uint32_t highlight[4] = {};
  char label[16] = {};
};

class CWyborSalPrzyciskowy : public OvDialogListaPrzyciskowa {
 public:
  // placement: 0 the host's, 1 beside the calling control, 2 under it;
  // callingControl 0 or -1: none.
  CWyborSalPrzyciskowy(HostThunk* rows, CSala2Text* list, int placement, int callingControl);
  ~CWyborSalPrzyciskowy() override;
  int HandleEvent(short controlId, short eventCode) override;

  HostPlacement area{};
  HostPlacement alternative{};
  int32_t placementMode;
  bool haveArea = false;
};

// The hall chosen, or -1 (cancelled or not shown).
int ChooseHall(int currentHall, const uint32_t* hallMask, const uint32_t* highlightMask, int placement,
               int callingControl);
// The next (+1) or previous (-1) hall of the mask, wrapping; -1 for none.
int NextHall(int currentHall, const uint32_t* hallMask, int direction);
// Where a chooser placed by a calling control goes (placement cells): mode
// 1 beside the control (left of it in graphic mode), 2 under it.
HostPlacement PlaceChooser(int mode, bool graphic, const HostPlacement& control, const HostPlacement& chooser);

// The operator-table screen for one waiter, starting on the hall: the
// closing command, or -1 when no hall has tables.
int ChooseOperatorTables(int hall, int operatorNumber, const char* name);

}  // namespace mesora
