// The table slots of the hall view: the 77 table buttons filled from the
// tables register, written back, selected, hit, numbered and placed.
#include <algorithm>
#include <cstring>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/core/messages.h"
#include "module/floor/hall_view.h"
#include "module/inc/trace.h"

namespace mesora {
namespace {

// The face of a filled, unselected table: RecordToButton paints it on and SelectTable returns to
// it when the selection moves away.
constexpr COLORREF kTableFace = 0xFFFFFF;

// Keeps the slot within 1..kTableSlots, so that slot - 1 is a valid index into tableButtons. An
// appearance of 0 or less passes too, and RecordToButton then draws it as variant 0.
bool Shown(const TableRecord& r) {
  return r.slot >= 1 && r.slot <= kTableSlots && r.appearance <= 2 && r.seats >= 0 && r.seats <= kMaxSeats;
}

bool SamePlace(const ControlPlace& a, const ControlPlace& b) {
  return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

// The button's place, in the object and on the screen.
void Place(OvStolikButton* button, const ControlPlace& place) {
  button->SetGeometry(&place);
  const HostPlacement p{place.x, place.y, place.w, place.h};
  HostSetControlPlacement(button->GetControlId(), &p);
}

void Tone400() {
  static const int32_t kTone[] = {400, 200, 0, 0};
  HostPlayTones(kTone);
}

}  // namespace

// When the register does not open, the tables already in memory stay, and the rebuild filters
// those by the new hall.
void OvWidokStolikow::SetHall(int hall) {
  MESORA_TRACE(-610901);
  currentHall = hall;
  if (CStoliki::Open(1) > 0) {
    LoadAll(hall);
    CStoliki::Close();
  }
  RebuildTableButtons();
}

// Works in two passes: every button is blanked first, so a slot without a record in this hall
// keeps nothing of its former table. Blanking also drops the selection colour while selectedTable
// stays set, so callers that want the mark back call SelectTable afterwards.
void OvWidokStolikow::RebuildTableButtons() {
  MESORA_TRACE(-610902);
  for (OvStolikButton* b : tableButtons) {
    // A slot is null when CreateControls could not attach its control.
    if (!b) continue;
    b->SetNumber(-1);
    b->faceColour = kPlanGrey;
    b->SetDescription("");
    b->SetAppearance(-1);
    b->SetOrderInfo(0, nullptr);
    b->SetOrderInfo(1, nullptr);
    b->reservationNumber = 0;
    b->stateFlags = 0;
  }
  for (int32_t i = 0; i < tableCount; ++i) {
    const TableRecord& r = tables[i];
    // Hall 0 lets the tables of every hall through; where two of them share a slot, the later
    // record fills the button last and stays.
    if (r.hall != currentHall && currentHall != 0) continue;
    if (!Shown(r)) continue;
    OvStolikButton* b = tableButtons[r.slot - 1];
    if (b) RecordToButton(b, r);
  }
  HostSetControlFlag(0, dialogs::kRepaint, 1);
}

void OvWidokStolikow::RecordToButton(OvStolikButton* button, const TableRecord& record) {
  MESORA_TRACE(-610903);
  // Stored appearances count from 1 and variants from 0: 1 gives 0 and 2 gives 1.
  const int variant = record.appearance > 0 ? record.appearance - 1 : 0;
  // The shape as stored: a round table of 16 seats stays one (its code
  // would read as a rectangle of none).
  button->SetShape(variant, record.seats);
  button->SetNumber(record.table);
  char description[121];
  std::memcpy(description, record.description, 120);
  description[120] = 0;
  button->SetDescription(description);
  button->faceColour = kTableFace;
  ControlPlace place{};
  // When no place comes out of the record, the button stays where it was.
  if (OvStolikButton::PlaceFromRecord(&place, record.x, record.y, record.width, record.height, record.slot))
    Place(button, place);
}

// Writes only the fields the button knows and leaves the record's others as they are, which lets
// SaveTable lay the button over a stored record.
void OvWidokStolikow::ButtonToRecord(TableRecord* record, OvStolikButton* button, int controlId) {
  MESORA_TRACE(-610904);
  record->hall = static_cast<int16_t>(currentHall);
  record->table = static_cast<int16_t>(button->tableNumber);
  std::memset(record->description, 0, sizeof record->description);
  std::memcpy(record->description, button->description, 120);
  const int code = button->AppearanceCode();
  int appearance = code / 16 + 1;
  // Shown refuses an appearance above 2, so a code of 40, which gives 40 / 16 + 1 = 3, is stored
  // as 1.
  if (appearance > 2) appearance = 1;
  record->appearance = static_cast<int16_t>(appearance);
  record->seats = static_cast<int16_t>(button->seats >= 0 ? std::min(button->seats, kMaxSeats) : code % 16);
  // Slots are stored from 1: the control kFirstTableControl gives slot 1, which
  // RebuildTableButtons turns back into index 0.
  record->slot = static_cast<int16_t>(controlId - (kFirstTableControl - 1));
  ControlPlace place{}, standard{};
  button->GetGeometry(&place);
  // A table at its standard place is stored with four zeros instead of its coordinates.
  if (button->DefaultGeometry(&standard) && SamePlace(place, standard)) {
    record->x = record->width = record->y = record->height = 0;
  } else {
    // Stored relative to the plan's corner in one byte: x = kPlanLeft + 12 becomes 12. Only
    // offsets and sizes of 0..255 survive the cast.
    record->x = static_cast<uint8_t>(place.x - kPlanLeft);
    record->width = static_cast<uint8_t>(place.w);
    record->y = static_cast<uint8_t>(place.y - kPlanTop);
    record->height = static_cast<uint8_t>(place.h);
  }
}

// Mode 0 stores the button, a positive mode is the table's new number, and a negative mode deletes
// the table. Afterwards the hall is read again and all buttons are refilled from it, so the screen
// follows the register and not the edited button. If the register does not open, nothing is stored
// and the button keeps its edited state.
void OvWidokStolikow::SaveTable(OvStolikButton* button, int controlId, int mode) {
  MESORA_TRACE(-610905);
  if (!button) return;
  TableRecord record{};
  ButtonToRecord(&record, button, controlId);
  if (CStoliki::Open(1) < 0) return;
  if (mode == 0) {
    FindRecord(&record);
    // The lookup brings in the stored record, so the button's values are laid over it a second
    // time; without this the edit would be lost.
    ButtonToRecord(&record, button, controlId);
    CStoliki::SaveTable(&record);
  } else if (mode > 0) {
    // The new number is stored before the old one goes: a failed save
    // loses nothing (the stored fields go with the table).
    TableRecord renumbered = record;
    // The lookup must run under the old number, before the new one is set. With table 5 and mode
    // 12 it finds 5, saves it as 12, and then deletes 5 through the untouched record.
    FindRecord(&renumbered);
    renumbered.table = static_cast<int16_t>(mode);
    if (CStoliki::SaveTable(&renumbered) < 0)
      ShowMessageBox("Uwaga"_mz, "Nie udało się zapisać stolika z nowym numerem!"_mz, 0x3C008);
    else if (DeleteTable(&record) < 0)
      ShowMessageBox("Uwaga"_mz, "Nie udało się usunąć stolika ze starym numerem!"_mz, 0x3C008);
  } else {
    DeleteTable(&record);
    ControlPlace standard{};
    // The rebuild below blanks a button but does not move it, so the freed slot is put back at its
    // standard place here.
    if (button->DefaultGeometry(&standard)) Place(button, standard);
    button->SetNumber(-1);
  }
  // Reads from the register, so it has to come before Close.
  LoadAll(currentHall);
  CStoliki::Close();
  RebuildTableButtons();
  ShowTableSlots();
}

void OvWidokStolikow::ShowTableSlots() {
  MESORA_TRACE(-610906);
  for (int slot = 0; slot < kTableSlots; ++slot) {
    if (!tableButtons[slot]) continue;
    HostSetControlFlag(kFirstTableControl + slot, dialogs::kHidden, tableButtons[slot]->tableNumber < 1 ? 1 : 0);
  }
  HostSetControlFlag(0, dialogs::kRepaint, 1);
}

void OvWidokStolikow::ValidateTableGeometry() {
  MESORA_TRACE(-610907);
  for (OvStolikButton* b : tableButtons) {
    if (!b) continue;
    ControlPlace place{}, standard{};
    b->DefaultGeometry(&standard);
    b->GetGeometry(&place);
    if (b->tableNumber < 1 || !OvStolikButton::IsValidGeometry(&place)) place = standard;
    Place(b, place);
  }
  HostSetControlFlag(0, dialogs::kRepaint, 1);
}

// Null clears the selection. Choosing the selected table again is not idle: after a rebuild has
// turned its face white, this colours it again. The repaint is asked for only when a colour really
// changed.
void OvWidokStolikow::SelectTable(OvStolikButton* table) {
  MESORA_TRACE(-610908);
  bool changed = false;
  if (table && table == selectedTable) {
    changed = table->faceColour != table->selectionColour;
    table->faceColour = table->selectionColour;
  } else {
    if (selectedTable) {
      changed = selectedTable->faceColour != kTableFace;
      selectedTable->faceColour = kTableFace;
    }
    if (table) {
      changed = changed || table->faceColour != table->selectionColour;
      table->faceColour = table->selectionColour;
    }
    selectedTable = table;
  }
  if (changed) HostSetControlFlag(0, dialogs::kRepaint, 1);
}

OvStolikButton* OvWidokStolikow::HitTestTable(POINT point) {
  MESORA_TRACE(-610909);
  // The point arrives relative to the plan button, while TableArea answers in the coordinates of
  // the button's Rect.
  if (planButton) {
    point.x += planButton->Rect().left;
    point.y += planButton->Rect().top;
  }
  auto inside = [&](const OvStolikButton* b) {
    const RECT r = TableArea(b);
    return point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom;
  };
  // The selected table wins where tables overlap; otherwise the lowest slot does. Blanked buttons
  // carry number -1 and are passed over.
  if (selectedTable && inside(selectedTable)) return selectedTable;
  for (OvStolikButton* b : tableButtons)
    if (b && b->tableNumber >= 0 && inside(b)) return b;
  return nullptr;
}

// Scales the table's grid place to the plan's pixels, multiplying before dividing: a quarter of
// kPlanColumns on a plan 805 wide lands at 201. The far edges are scaled from p.x + p.w and p.y +
// p.h, not from a rounded size, so tables adjoining on the grid share an edge without a gap.
RECT OvWidokStolikow::TableArea(const OvStolikButton* table) const {
  if (!planButton) return table->Rect();
  const RECT plan = planButton->Rect();
  const int width = plan.right - plan.left, height = plan.bottom - plan.top;
  if (width <= 0 || height <= 0) return table->Rect();
  ControlPlace p{};
  table->GetGeometry(&p);
  auto x = [&](int column) { return plan.left + static_cast<decltype(RECT::left)>((column - kPlanLeft) * width / kPlanColumns); };
  auto y = [&](int row) { return plan.top + static_cast<decltype(RECT::left)>((row - kPlanTop) * height / kPlanRows); };
  return RECT{x(p.x), y(p.y), x(p.x + p.w), y(p.y + p.h)};
}

int OvWidokStolikow::SlotOfTable(int tableNumber) {
  MESORA_TRACE(-610910);
  for (int32_t i = 0; i < tableCount; ++i) {
    const TableRecord& r = tables[i];
    if (r.hall == currentHall && r.table == tableNumber && r.slot >= 1 && r.slot <= kTableSlots) return r.slot - 1;
  }
  return -1;
}

// Looks only at the buttons, hence at the tables now shown: with 1, 2 and 4 in use it gives 3. The
// loop ends by kTableSlots + 1 at the latest.
int OvWidokStolikow::NextFreeTableNumber() {
  MESORA_TRACE(-610911);
  for (int n = 1;; ++n) {
    bool used = false;
    for (const OvStolikButton* b : tableButtons)
      if (b && b->tableNumber == n) used = true;
    if (!used) return n;
  }
}

// Returns the new table's control id, or 0 when no slot is free. Number, appearance and place must
// be set before SaveTable, which builds the record from the button, and SelectTable must follow it
// because the rebuild resets the face colour.
int OvWidokStolikow::AddTable(int appearanceCode) {
  MESORA_TRACE(-610912);
  int slot = -1;
  // A negative appearance code marks a free slot; RebuildTableButtons leaves it so with
  // SetAppearance(-1).
  for (int s = 0; s < kTableSlots && slot < 0; ++s)
    if (tableButtons[s] && tableButtons[s]->AppearanceCode() < 0) slot = s;
  if (slot < 0) {
    ShowMessageBox("Uwaga"_mz, "Nie można dostawiać stolików na tej sali!"_mz, 0x3C008);
    return 0;
  }
  OvStolikButton* b = tableButtons[slot];
  if (b->tableNumber <= 0) b->SetNumber(NextFreeTableNumber());
  b->SetAppearance(appearanceCode);
  if (planButton) {
    RECT plan = planButton->Rect();
    b->PlaceAt(&plan, planButton->anchorX, planButton->anchorY);
  }
  const int id = kFirstTableControl + slot;
  SaveTable(b, id, 0);
  SelectTable(b);
  return id;
}

void OvWidokStolikow::MoveResizeTable(int dx, int dy, int dw, int dh) {
  MESORA_TRACE(-610913);
  if (!selectedTable) {
    Tone400();
    return;
  }
  ControlPlace place{};
  selectedTable->GetGeometry(&place);
  // Four zeros ask for the standard place, not for an empty move.
  if (dx == 0 && dy == 0 && dw == 0 && dh == 0) {
    selectedTable->DefaultGeometry(&place);
  } else {
    place.x = static_cast<int16_t>(place.x + dx);
    place.y = static_cast<int16_t>(place.y + dy);
    place.w = static_cast<int16_t>(place.w + dw);
    place.h = static_cast<int16_t>(place.h + dh);
  }
  // Checked on the copy, so a refused step leaves the button and the register unchanged.
  if (!OvStolikButton::IsValidGeometry(&place)) {
    Tone400();
    return;
  }
  Place(selectedTable, place);
  OvStolikButton* table = selectedTable;
  SaveTable(table, table->GetControlId(), 0);
  SelectTable(table);
  ShowTableSlots();
  HostSetControlFlag(0, dialogs::kRepaint, 1);
}

void OvWidokStolikow::DrawTables(platform::Canvas& dc) {
  MESORA_TRACE(-610914);
  for (OvStolikButton* b : tableButtons) {
    if (!b || b->seats < 0) continue;
    const RECT r = TableArea(b);
    // The qualified call runs the base class's painting even if the button overrides Paint, within
    // the scaled area instead of the button's own.
    b->OvCustomStatic::Paint(dc, r);
  }
}

}  // namespace mesora
