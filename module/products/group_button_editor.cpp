/*
 * Runs a full-screen dialog that reorders, renames and assigns pictures to the product groups. The
 * editor works on its own copy of the host's order, taken in the constructor; moving a group
 * changes that copy, and OpenGroupButtonEditor hands it back to the host after the dialog closes.
 * Names and pictures take the other path and go to the host as soon as they are entered. Event
 * turns clicks into calls of Select, EditName and EditPicture, and FillPage redraws the visible
 * rows from the selection and the first visible item.
 */
#include "module/products/group_button_editor.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/inc/host_edge.h"
#include "module/inc/run_dialog.h"
#include "module/inc/trace.h"
#include "module/screen/text_entry.h"
#include "module/buttons/group_buttons.h"
#include "module/products/groups.h"

namespace mesora {

namespace {
constexpr int kFirstCell = 17665;
constexpr short kTitle = 17930, kTouch = 17410, kUp = 17423, kDown = 17424, kExit = 17409, kHiddenList = 16642;
constexpr uint32_t kSelectedRow = 0xC888C0FF, kPlainRow = 0xC8FFFFFF;

// The name starts two bytes into the host's row. An invalid group number or a missing row gives an
// empty text instead of null, so callers can read its first character at once.
const char* HostGroupName(int group) {
  const uint8_t* row = group >= 0 && group < kGroupCount ? HostProductGroupTable(group) : nullptr;
  return row ? reinterpret_cast<const char*>(row + 2) : "";
}
}  // namespace

WyborObrazkaGrupy::WyborObrazkaGrupy(const char* groupName) : WyborObrazka(8, 6, kPictureChooserTemplate) {
  // The first, empty entry stands for "no picture".
  SetSource(kGroupPictureFolder, {"", "*.PNG", "*.JPG", "*.BMP", "*.TIF"}, groupName,
            "\x01" "c\x01WYBÓR OBRAZKA DLA GRUPY \"%s\""_mz);
  // The host keeps 63 bytes of a group's picture name.
  SetNameLimit(63);
}

int OpenGroupButtonEditor() {
  MESORA_TRACE(-64670);
  HostOpenProductGroups(-1, 0);
  EdytorGrup editor;
  editor.Run();
  // The order is written back whatever Run answered. The block is 451 entries long because entry 0
  // travels along unchanged.
  HostWriteProductGroupOrder(editor.Order(), EdytorGrup::kItems + 1);
  HostOpenProductGroups(0, 0);
  return 0;
}

EdytorGrup::EdytorGrup() {
  const int32_t* order = HostProductGroupOrder();
  if (order) std::memcpy(order_, order, sizeof order_);
}

EdytorGrup::~EdytorGrup() = default;

int EdytorGrup::Run() {
  MESORA_TRACE(-64671);
  first_ = current_ = 0;
  data_ = 0;
  return RunDialogWithSlots(this, kGroupEditorTemplate, &data_, 2);
}

std::string EdytorGrup::RowText(int item) {
  if (item < 0 || item >= kItems) return {};
  const int group = GroupOfItem(item);
  return std::string(HostGroupName(group)) + "\r" + HostGroupPictureFile(group) + "\r";
}

int EdytorGrup::HandleEvent(short controlId, short eventCode) {
  return GuardedDialogEvent(controlId, eventCode, [&] { return Event(controlId, eventCode); });
}

// Slot 2 serves a list: a negative row number asks for the number of items, any other for that
// row's text. The text is kept in row_ because the returned pointer must stay valid after this
// call; the next row asked for replaces it.
intptr_t EdytorGrup::HandleSlot(int slot, short a, short b) {
  if (slot != 2) return WDialogBase::HandleSlot(slot, a, b);
  return GuardedCallback<intptr_t>(0, [&]() -> intptr_t {
    if (a < 0) return kItems;
    row_ = RowText(a);
    return reinterpret_cast<intptr_t>(row_.c_str());
  });
}

void EdytorGrup::ShowTouchMode() {
  const bool touch = HostTouchScreenFlag() != 0;
  // The literals are split because a hex escape takes in each hex digit that follows: unsplit,
  // both the "c" and the "E" of "Ekr" would become part of the character code.
  HostSetControlText(kTouch, touch ? "\x01" "c\x01" "Ekr.dotyk" : "\x01" "c\x01" "Klawiat.");
  HostSetControlIcon(kTouch, touch ? 28031 : 28030, -1, 0, nullptr);
  HostRedrawControl(kTouch);
}

// Row r owns two controls, the name at kFirstCell + 2r and the picture right after it, so row 3
// has 17671 and 17672. Rows past the last item get group -1 and are drawn empty: with first_ at
// 448 only rows 0 and 1 hold items.
void EdytorGrup::FillPage() {
  MESORA_TRACE(-64672);
  for (int r = 0; r < kRows; ++r) {
    const int item = first_ + r;
    const int group = item < kItems ? GroupOfItem(item) : -1;
    const uint32_t colour = item == current_ ? kSelectedRow : kPlainRow;
    if (names_[r]) {
      names_[r]->SetGroup(group);
      HostSetControlColor(kFirstCell + 2 * r, colour);
    }
    if (pictures_[r]) {
      const char* file = group >= 0 ? HostGroupPictureFile(group) : "";
      const std::string path = *file ? std::string(kGroupPictureFolder) + file : std::string();
      pictures_[r]->SetPicture(path.c_str(), group < 0 || !*HostGroupName(group), 1);
      pictures_[r]->SetColour(colour);
      HostSetControlColor(kFirstCell + 2 * r + 1, colour);
    }
    HostRedrawControls(kFirstCell + 2 * r, kFirstCell + 2 * r + 1, -1);
  }
}

// Clamps the item to the list and scrolls just far enough to show it. From first_ = 0, selecting
// item 28 gives first_ = 28 - 28 + 1 = 1, which puts it in the bottom row.
void EdytorGrup::Select(int item) {
  if (item < 0) item = 0;
  if (item >= kItems) item = kItems - 1;
  current_ = item;
  if (current_ < first_) first_ = current_;
  if (current_ >= first_ + kRows) first_ = current_ - kRows + 1;
  FillPage();
}

void EdytorGrup::EditName(int item) {
  MESORA_TRACE(-64673);
  const int group = GroupOfItem(item);
  char name[33];
  std::snprintf(name, sizeof name, "%s", HostGroupName(group));
  // The entry field is laid over the item's own name cell, so the item must be on the visible
  // page. Event sees to that by calling Select first.
  OvNapisWprowadz entry(kFirstCell + 2 * (item - first_), name, 32, 1,
                        HostTouchScreenFlag() != 0 ? OvNapisWprowadz::kKeyboardKind2 : 0);
  if (entry.Run() != dialogs::kOk) return;
  HostWriteProductGroup(group, name);
  FillPage();
}

void EdytorGrup::EditPicture(int item) {
  MESORA_TRACE(-64674);
  const int group = GroupOfItem(item);
  WyborObrazkaGrupy chooser(HostGroupName(group));
  char file[64] = {};
  const int chosen = chooser.Run(0, file, sizeof file);
  if (chosen < 0) return;
  // Entry 0 of the chooser is the empty one, so choosing it clears the group's picture; a negative
  // answer has already left the old picture in place.
  HostSetGroupPicture(group, chosen == 0 ? "" : file);
  FillPage();
}

int EdytorGrup::Event(short controlId, short eventCode) {
  MESORA_TRACE(-64675);
  const uint16_t id = static_cast<uint16_t>(controlId);
  if (eventCode == dialogs::kStart) {
    HostSetControlColor(kTitle, kSelectedRow);
    HostSetControlIcon(kExit, 16647, -1, 0, nullptr);
    ShowTouchMode();
    HostSetControlIcon(kUp, 28022, 28029, 0, nullptr);
    HostSetControlIcon(kDown, 28023, 28028, 0, nullptr);
    HostSetControlColor(26034, 0xE0FFFF);
    if (HostScreenKeyboardVisible()) HostSetScreenKeyboardColor(0xE0FFFF);
    const int pictures[4][2] = {{28019, 28024}, {28021, 28025}, {28020, 28026}, {28018, 28027}};
    for (int i = 0; i < 4; ++i) HostSetControlIcon(17721 + i, pictures[i][0], pictures[i][1], 0, nullptr);
    HostSetControlFlag(kHiddenList, dialogs::kHidden, 1);
    for (int r = 0; r < kRows; ++r) {
      auto* name = new OvGrupaNazwaButton(kFirstCell + 2 * r);
      // A button the host did not accept is deleted here and its names_ entry stays null, which
      // FillPage checks. For an accepted one only the pointer is kept, and this class does not
      // delete it.
      if (HostAttachControlObject(kFirstCell + 2 * r, name) < 0) delete name;
      else names_[r] = name;
      pictures_[r] = CreateGroupPictureButton(kFirstCell, 2 * r + 1);
    }
    FillPage();
    return dialogs::kDefault;
  }
  if (eventCode == dialogs::kSelect && controlId == kHiddenList) return dialogs::kShowData;
  if (eventCode != dialogs::kCommand) return dialogs::kDefault;
  if (id >= kFirstCell && id < kFirstCell + 2 * kRows) {
    // Halving the distance from the first cell gives the row, and the remainder tells name from
    // picture: 17672 - 17665 = 7 is row 3, picture.
    const int r = (id - kFirstCell) / 2;
    const int item = first_ + r;
    if (item >= kItems) return dialogs::kHandled;
    Select(item);
    if ((id - kFirstCell) % 2 == 0) EditName(item);
    else EditPicture(item);
    return dialogs::kHandled;
  }
  switch (id) {
    case kTouch:
      HostTouchScreenFlag() = HostTouchScreenFlag() ? 0 : 1;
      HostShowScreenKeyboard(HostTouchScreenFlag() ? 1 : 0);
      ShowTouchMode();
      return dialogs::kHandled;
    case kUp:
      if (current_ >= 1) {
        // Item d lives in entry d + 1, so moving item 5 up swaps entries 6 and 5. The bound on
        // current_ keeps entry 0 out of the swap, and the selection then follows the moved group.
        std::swap(order_[current_ + 1], order_[current_]);
        Select(current_ - 1);
      }
      return dialogs::kHandled;
    case kDown:
      if (current_ + 1 < kItems) {
        std::swap(order_[current_ + 1], order_[current_ + 2]);
        Select(current_ + 1);
      }
      return dialogs::kHandled;
    // The four paging buttons move only first_, so the selected row may leave the page. The next
    // move up or down brings it back through Select.
    case 17721: first_ = 0; FillPage(); return dialogs::kHandled;
    case 17722: first_ = first_ >= kRows ? first_ - kRows : 0; FillPage(); return dialogs::kHandled;
    case 17723: if (first_ + kRows < kItems) first_ += kRows; FillPage(); return dialogs::kHandled;
    // Starts at item 422, so the last page is full, whereas paging forward in steps of 28 from the
    // top ends at 448.
    case 17724: first_ = kItems - kRows; FillPage(); return dialogs::kHandled;
    case kTitle: return dialogs::kHandled;
    default: return dialogs::kDefault;
  }
}

}  // namespace mesora
