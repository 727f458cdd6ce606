/*
 * Lets the user pick a hall from a list of buttons or step to a neighbouring one, and runs the
 * table plan on which an operator's tables are marked. Picking and stepping build the same
 * ascending list from a bit mask of halls, so they agree on which halls exist. The plan reads that
 * mask once, before its dialog runs. Marks live in the number field of the loaded table records,
 * so they must be saved before another hall's tables replace them and read again afterwards.
 */
#include "module/floor/hall_choosers.h"

#include <cstdio>
#include <cstring>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/screen/choice_lists.h"
#include "module/core/messages.h"
#include "module/floor/hall_view.h"
#include "module/inc/host_edge.h"
#include "module/inc/trace.h"

namespace mesora {
namespace {

constexpr int kChooserCancel = 20482;
constexpr int kAllTablesPicture = 28003;

// Bit h lies in word h / 32: hall 37 is bit 5 of word 1. A null mask has no bits set, and the
// range check keeps the index within four words.
bool HasBit(const uint32_t* mask, int h) { return mask && h >= 0 && h < 128 && (mask[h / 32] >> (h % 32)) & 1u; }

}  // namespace

// Without a hall mask all halls from 1 to 99 are listed, whereas a missing highlight mask adds no
// highlights. Hall 0 and bits above 99 are left out even when set.
CSala2Text::CSala2Text(const uint32_t* hallMask, const uint32_t* highlightMask) {
  MESORA_TRACE(-611201);
  for (int h = 1; h <= 99; ++h)
    if (!hallMask || HasBit(hallMask, h)) halls[count++] = static_cast<uint8_t>(h);
  if (highlightMask) std::memcpy(highlight, highlightMask, sizeof highlight);
}

int CSala2Text::PositionOf(int hall) const {
  for (int i = 0; i < count; ++i)
    if (halls[i] == hall) return i;
  return -1;
}

// Positions off either end wrap round: with halls 2, 5 and 9, position -1 gives 9 and position 3
// gives 2. An empty list gives -1.
int CSala2Text::HallAt(int position) const {
  if (count <= 0) return -1;
  if (position < 0) return halls[count - 1];
  if (position >= count) return halls[0];
  return halls[position];
}

// A negative index asks for the number of rows, and an index past the end gets 0. Otherwise the
// answer points to the one label buffer, which the next row overwrites.
intptr_t CSala2Text::HandleEvent12(int index) {
  MESORA_TRACE(-611202);
  if (index < 0) return count;
  if (index >= count) return 0;
  // The literal is split because c is a hex digit and would otherwise be read as part of the \x01
  // escape.
  std::snprintf(label, sizeof label, "\x01" "c\x01%02d", halls[index]);
  // The remainder picks the button within a page, so rows of later pages colour the same controls
  // again.
  HostSetControlColor(kHallChooserFirstButton + index % kHallChooserButtons,
                      HasBit(highlight, halls[index]) ? 0xc80000ffu : 0xc800c800u);
  return reinterpret_cast<intptr_t>(label);
}

intptr_t CSala2Text::HandleSlot(int slot, short a, short b) {
  return GuardedCallback(intptr_t{0}, [&]() -> intptr_t {
    if (slot == kHallRowsSlot) return HandleEvent12(a);
    return WDialogBase::HandleSlot(slot, a, b);
  });
}

CWyborSalPrzyciskowy::CWyborSalPrzyciskowy(HostThunk* rows, CSala2Text* list, int placement, int callingControl)
    : OvDialogListaPrzyciskowa(rows, list, "Wybierz salę"_mz, kHallChooserTemplate, kHallChooserFirstButton,
                               kHallChooserButtons, 7, 0, 12),
      placementMode(placement) {
  MESORA_TRACE(-611203);
  // When there is no calling control or its place cannot be read, haveArea stays unset and the
  // chooser is not moved.
  if (callingControl > 0) haveArea = HostGetControlPlacement(callingControl, &area) >= 0;
  alternative = area;
}

CWyborSalPrzyciskowy::~CWyborSalPrzyciskowy() = default;

// Mode 1 centres the chooser vertically on the control, to its left in graphic mode, otherwise
// with right edges aligned. For a control at x 500, 60 wide, and a chooser 300 wide, x is 200 or
// 260. Mode 2 puts it under the control, centred: 500 - (300 - 60) / 2 = 380. Other modes keep its
// own place.
HostPlacement PlaceChooser(int mode, bool graphic, const HostPlacement& c, const HostPlacement& me) {
  HostPlacement out = me;
  if (mode == 1) {
    out.x = static_cast<int16_t>(graphic ? c.x - me.width : c.x + c.width - me.width);
    out.y = static_cast<int16_t>(c.y - (me.height - c.height) / 2);
  } else if (mode == 2) {
    out.x = static_cast<int16_t>(c.x - (me.width - c.width) / 2);
    out.y = static_cast<int16_t>(c.y + c.height);
  }
  return out;
}

int CWyborSalPrzyciskowy::HandleEvent(short controlId, short eventCode) {
  return GuardedDialogEvent(controlId, eventCode, [&] {
    const int answer = OvDialogListaPrzyciskowa::HandleEvent(controlId, eventCode);
    if (eventCode == dialogs::kStart && haveArea && placementMode > 0) {
      HostPlacement me{};
      if (HostGetControlPlacement(0, &me) >= 0) {
        const HostPlacement at = PlaceChooser(placementMode, HostGraphicModeFlag() != 0, area, me);
        HostSetControlPlacement(0, &at);
      }
    }
    return answer;
  });
}

int ChooseHall(int currentHall, const uint32_t* hallMask, const uint32_t* highlightMask, int placement,
               int callingControl) {
  MESORA_TRACE(-611204);
  CSala2Text list(hallMask, highlightMask);
  if (list.count == 0) return -1;
  HostThunk* rows = HostMakeThunk(&list, kHallRowsSlot);
  int answer = -1;
  {
    // The inner block destroys the chooser before the thunk it was given is released; the list is
    // declared first because the thunk calls into it.
    CWyborSalPrzyciskowy chooser(rows, &list, placement, callingControl);
    if (chooser.Prepare()) {
      const int row = chooser.Select(list.PositionOf(currentHall));
      // kChooserCancel is positive, so it must be ruled out by name: HallAt would take it for a
      // position past the end and answer the first hall.
      if (row != dialogs::kCancel && row != kChooserCancel && row >= 0) answer = list.HallAt(row);
    }
    ReleaseButtonListDialog(&chooser);
  }
  HostReleaseThunk(rows);
  return answer;
}

// With halls 2, 5 and 9, a step of 1 from 9 gives 2 and a step of -1 from 2 gives 9. A current
// hall not in the list leads to the first hall going forward and to the last going back.
int NextHall(int currentHall, const uint32_t* hallMask, int direction) {
  MESORA_TRACE(-611205);
  CSala2Text list(hallMask, nullptr);
  if (list.count == 0) return -1;
  const int at = list.PositionOf(currentHall);
  if (at < 0) return direction > 0 ? list.HallAt(0) : list.HallAt(-1);
  return list.HallAt(at + direction);
}

// --- the operator-table screen

int OvWidokStolikow::RunTableChooser(int hall, int operatorNo, const char* operatorText) {
  MESORA_TRACE(-611206);
  currentHall = hall;
  operatorNumber = operatorNo;
  std::snprintf(caption, sizeof caption, "%.300s", operatorText ? operatorText : "");
  if (HallMask(hallMask) <= 0) {
    std::memset(hallMask, 0, sizeof hallMask);
    ShowMessageBox("Uwaga"_mz, "Na żadnej sali nie ma jeszcze stolików!"_mz, 0x3C008);
    return -1;
  }
  HostThunk* handler = HostMakeThunk(this, 4);
  const int end = HostRunDialog(this, 32201, nullptr, &handler, 1);
  HostReleaseThunk(handler);
  // The buttons belonged to the dialog that has just ended, so no pointer to them is kept in the
  // view.
  tableButtons[0] = nullptr;
  std::memset(tableButtons, 0, sizeof tableButtons);
  numberButton = nullptr;
  planButton = nullptr;
  selectedTable = nullptr;
  return end;
}

int OvWidokStolikow::HandleEvent4(short controlId, short eventCode) {
  MESORA_TRACE(-611207);
  if (eventCode == dialogs::kStart) {
    CreateControls(0);
    HostSetControlText(kCaptionLine, caption);
    HostSetControlIcon(kAllTablesKey, kAllTablesPicture, -1, 3, nullptr);
    if (HostScreenKeyboardVisible()) HostSetScreenKeyboardColor(0xe0ffff);
    const int hall = currentHall;
    ShowChooserHall(hall);
    LoadAndRenderHall(hall);
    return dialogs::kHandled;
  }
  if (eventCode == dialogs::kClosing) {
    // Saves the marks of the hall on show; those of halls left earlier were saved at each change.
    SaveOperatorTables();
    return dialogs::kDefault;
  }
  if (eventCode != dialogs::kCommand) return dialogs::kDefault;
  int hall = 0;
  switch (controlId) {
    case kAllTablesKey:
      ToggleOperatorTables(0, -1);
      HostSetControlFlag(0, dialogs::kRepaint, 1);
      return dialogs::kHandled;
    case kHallLabel:
    case kHintLine:
    case kCaptionLine:
      return dialogs::kHandled;
    case kHallNumberControl:
      hall = ChooseHall(currentHall, hallMask, nullptr, 1, kHallNumberControl);
      break;
    case kNextHallKey:
      hall = NextHall(currentHall, hallMask, 1);
      break;
    case kPreviousHallKey:
      hall = NextHall(currentHall, hallMask, -1);
      break;
    default:
      if (TableSlotOfControl(controlId) > 0) {
        ToggleOperatorTables(controlId, -1);
        HostRedrawControl(controlId);
        return dialogs::kHandled;
      }
      return dialogs::kDefault;
  }
  // A cancelled chooser gives -1, and a single hall steps to itself; neither reloads the plan. The
  // save comes first, while the old hall's records are still loaded.
  if (hall > 0 && hall != currentHall) {
    SaveOperatorTables();
    if (numberButton) {
      numberButton->value = hall;
      numberButton->Refresh();
    }
    ShowChooserHall(hall);
    LoadAndRenderHall(hall);
  }
  return dialogs::kHandled;
}

void OvWidokStolikow::ShowChooserHall(int hall) {
  MESORA_TRACE(-611208);
  currentHall = hall;
  SetHall(hall);
  ValidateTableGeometry();
  ShowTableSlots();
  // The marks went with the tables just loaded: read the list again.
  operatorListOwner = -1;
  LoadOperatorTables(operatorNumber);
  ColourOperatorTables(kMarkedTable, kPlanGrey);
}

// Mode 1 marks, 0 unmarks and -1 toggles. For the whole hall (control 0), toggling marks every
// table if at least one is unmarked, otherwise it clears them all: marks 1, 0, 1 become 1, 1, 1,
// and the next press gives 0, 0, 0.
void OvWidokStolikow::ToggleOperatorTables(int controlId, int mode) {
  MESORA_TRACE(-611209);
  int first = 1, last = kTableSlots;
  if (controlId == 0) {
    if (mode == -1) {
      mode = 0;
      for (int32_t k = 0; k < tableCount; ++k)
        if (tables[k].hall == currentHall && tables[k].slot >= 1 && tables[k].slot <= kTableSlots &&
            tables[k].number != 1)
          mode = 1;
    }
  } else {
    first = last = TableSlotOfControl(controlId);
    if (first == 0) return;
  }
  for (int32_t k = 0; k < tableCount; ++k) {
    TableRecord& r = tables[k];
    if (r.hall != currentHall || r.slot < first || r.slot > last) continue;
    // Only a single table still arrives here with -1, as the whole-hall case has settled on 0 or 1
    // above.
    const int marked = mode == -1 ? (r.number == 1 ? 0 : 1) : mode;
    r.number = static_cast<int16_t>(marked);
    if (OvStolikButton* b = tableButtons[r.slot - 1]) b->faceColour = marked ? kMarkedTable : kPlanGrey;
  }
}

void OvWidokStolikow::ColourOperatorTables(COLORREF marked, COLORREF unmarked) {
  MESORA_TRACE(-611210);
  for (int32_t k = 0; k < tableCount; ++k) {
    const TableRecord& r = tables[k];
    // The slot is checked before it serves as an index into the buttons; records with an
    // appearance or seat count out of range keep their button's colour.
    if (r.slot < 1 || r.slot > kTableSlots || r.appearance > 2 || r.seats < 0 || r.seats > kMaxSeats) continue;
    if (OvStolikButton* b = tableButtons[r.slot - 1]) b->faceColour = r.number == 1 ? marked : unmarked;
  }
}

// Answers with the dialog's end code, or -1 when no hall has tables.
int ChooseOperatorTables(int hall, int operatorNumber, const char* name) {
  MESORA_TRACE(-611211);
  OvWidokStolikow view;
  return view.RunTableChooser(hall, operatorNumber, name);
}

}  // namespace mesora
