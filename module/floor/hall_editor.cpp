// The hall editor screen: its event procedure and three modes, and the
// table type chooser, the insert chooser and the table number entry.
#include "module/floor/hall_editor.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/orders/rachunki.h"
#include "module/screen/custom_background.h"
#include "module/core/log.h"
#include "module/core/messages.h"
#include "module/floor/hall_choosers.h"
#include "module/floor/hall_view.h"
#include "module/inc/host_edge.h"
#include "module/inc/run_dialog.h"
#include "module/inc/trace.h"
#include "module/screen/text_entry.h"

namespace mesora {
namespace {

constexpr int kEditorTemplate = 32202;
constexpr int kTypeTemplate = 32203;
constexpr int kInsertTemplate = 32176;
constexpr int kNumberTemplate = 32206;
constexpr short kNumberField = 17665;
constexpr int kLastTableControl = kFirstTableControl + kTableSlots - 1;
constexpr int kInsertTableKey = 17931;
constexpr int kInsertPictureKey = 17930;
constexpr int kFirstPictureCell = 17665;
constexpr int kPictureCells = 48;
constexpr int kFirstScrollKey = 17713;
constexpr int kEditorSlot = 3;
// The editor's screen in cells.
constexpr int kScreenColumns = 100, kScreenRows = 30;
// A COLORREF holds its bytes as blue, green, red, so 0x80C05C is red 0x5C, green 0xC0, blue 0x80.
constexpr COLORREF kChooserBackground = 0x80C05C;
// The decor pictures, in the data folder.
constexpr const char* kElementFolder = "WTYCZKI\\MESORA\\ELEMENTY\\";

// The keys' pictures (any set of pictures for the roles will do).
struct KeyPicture {
  int control, picture;
};
// Applied one by one at the editor's start. The picture number often equals the control's but not
// everywhere (28193 shows picture 28064), so a loop over the ids could not replace the table.
constexpr KeyPicture kKeyPictures[] = {
    {28192, 28192}, {28191, 28191}, {28187, 28187}, {28185, 28185}, {28188, 28188}, {28186, 28186},
    {28190, 28190}, {28189, 28189}, {28195, 28195}, {28193, 28064}, {28196, 28196}, {28194, 28199},
    {28197, 16436}, {28198, 28032}, {17411, 28096}, {17412, 28034}, {17422, 28010}, {17425, 28166},
    {17426, 28037}};

// The steps of the arrow keys 28185..28196: dx, dy, dsx, dsy, layer, turns.
constexpr int kArrowSteps[12][6] = {
    {-1, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0}, {0, 0, -1, 0, 0, 0}, {0, 0, 1, 0, 0, 0},
    {0, 1, 0, 0, 0, 0},  {0, -1, 0, 0, 0, 0}, {0, 0, 0, -1, 0, 0}, {0, 0, 0, 1, 0, 0},
    {0, 0, 0, 0, -1, 0}, {0, 0, 0, 0, 1, 0}, {0, 0, 0, 0, 0, 1},  {0, 0, 0, 0, 0, -1}};

// A mode is the command id of its key. Any other value gives null, and ShowHint then leaves the
// hint line as it stands.
const char* ModeHint(int mode) {
  switch (mode) {
    case kTablesMode:
      // The literals are split on purpose: a hex escape takes every hex digit that follows, so
      // joined up "\x01c" would be the single character 0x1C and "\x02D" would be 0x2D.
      return "\x01" "c\x01\x02" "DODAWANIE STOLIKÓW:\x01 kliknij w miejscu, gdzie ma stać stolik\n"
             "\x01" "c\x01\x02" "USTAWIANIE STOLIKÓW:\x01 kliknij na stoliku, a potem na strzałkach by zmienić jego "
             "położenie lub rozmiar"_mz;
    case kNumbersMode:
      return "\x01" "c\x01\x02" "NUMEROWANIE STOLIKÓW:\x01 klinij na stoliku, by zmienić jego numer"_mz;
    case kDescriptionsMode:
      return "\x01" "c\x01\x02" "OPISYWANIE STOLIKÓW:\x01 klinij na stoliku, by zmienić jego opis"_mz;
    default:
      return nullptr;
  }
}

// The keyboard of the editor: the host's layout for a touch screen, none
// for a keyboard.
void SetEditorKeyboard(OvWidokStolikow& view) {
  // The state is saved at the first switch to touch only. The touch key calls this again later,
  // and a second save would overwrite the state from before the editor with the editor's own
  // layout.
  if (HostTouchScreenFlag()) {
    if (!view.keyboardSaved) {
      view.savedKeyboard = HostScreenKeyboardState();
      view.keyboardSaved = 1;
    }
    HostSetScreenKeyboardLayout(9, 1);
  } else {
    HostSelectScreenKeyboard(-1);
  }
}

// The key shows the setting in force, not the one a press would switch to.
void ShowTouchKey(int on) {
  HostSetControlText(kTouchKey, on ? "\x01" "c\x01" "Ekr.dotyk" : "\x01" "c\x01" "Klawiat.");
  HostSetControlIcon(kTouchKey, on ? 28031 : 28030, -1, 3, nullptr);
  HostRedrawControl(kTouchKey);
}

// Each of the three keys is set on every call, so the key of the mode just left loses its colour
// and flags without the caller naming it.
void ColourModeKeys(int current) {
  for (int key : {kTablesMode, kNumbersMode, kDescriptionsMode}) {
    const bool on = key == current;
    HostSetControlColor(key, on ? kCurrentModeColour : 0xFFFFFFFFu);
    HostSetControlFlag(key, 0x1, on ? 1 : 0);
    HostSetControlFlag(key, 0x400, on ? 0 : 1);
  }
}

// The open orders of a table: their number, or -1 when the open bills
// could not be read.
int OpenOrdersAtTable(int hall, int table) {
  MESORA_TRACE(-611101);
  CRachunki bills;
  // A failed read must not look like zero, because TableFreeOfOrders takes zero as leave to change
  // the table.
  if (bills.RefreshHallBills(hall) != 1) return -1;
  int n = 0;
  for (int i = 0; i < bills.billCount; ++i)
    if (bills.bills[i].NrSali == hall && bills.bills[i].NrStolika == table) ++n;
  return n;
}

// A table is changed under its orders only when it has none: otherwise
// the user is told and false answered.
bool TableFreeOfOrders(int hall, int table, const char* change) {
  // Three outcomes: zero allows the change, while a positive count and a failed read both refuse
  // it, each with its own message. The text in change becomes the second line and tells the user
  // what was refused.
  const int orders = OpenOrdersAtTable(hall, table);
  if (orders == 0) return true;
  if (orders < 0)
    ShowMessageBoxF("Uwaga"_mz, "Nie można sprawdzić otwartych zamówień stolika %d.\n%s"_mz, 0x3C008, table, change);
  else
    ShowMessageBoxF("Uwaga"_mz, "Na stoliku %d są otwarte zamówienia.\n%s"_mz, 0x3C008, table, change);
  return false;
}

}  // namespace

// --- the editor screen

int OpenHallEditor() {
  MESORA_TRACE(-611102);
  OvWidokStolikow view;
  return view.RunEditor();
}

int OvWidokStolikow::RunEditor() {
  MESORA_TRACE(-611103);
  // The destructor releases the thunk however RunEditor is left. The host gets the address of
  // handler.made, so handler has to stay alive until HostRunDialog has returned.
  struct Thunk {
    HostThunk* made;
    ~Thunk() {
      GuardedCallback([this] { HostReleaseThunk(made); });
    }
  } handler{HostMakeThunk(this, kEditorSlot)};
  const int end = HostRunDialog(this, kEditorTemplate, nullptr, &handler.made, 1);
  // The controls' objects went with the screen.
  std::memset(tableButtons, 0, sizeof tableButtons);
  // Null is what the event code tests before use: without numberButton the hall keys fall back on
  // currentHall, and a table slot without a button just swallows the press.
  numberButton = nullptr;
  planButton = nullptr;
  selectedTable = nullptr;
  return end;
}

void OvWidokStolikow::ShowHint() {
  MESORA_TRACE(-611104);
  if (const char* hint = ModeHint(currentCommand)) HostSetControlText(kHintLine, hint);
}

void OvWidokStolikow::ShowEditorHall(int hall) {
  MESORA_TRACE(-611105);
  // The old selection goes first, since selected is an index into the elements of the hall being
  // left and selectedTable is one of its buttons. The geometry is checked after loading and before
  // the slots are shown.
  selected = -1;
  selectedHandle = -3;
  dragKind = 0;
  SelectTable(nullptr);
  SetHall(hall);
  LoadAndRenderHall(hall);
  ValidateTableGeometry();
  ShowTableSlots();
}

// Routes the screen's events: start and closing first, then commands by id range (arrow keys,
// table slots) and last by single id. The answer is kHandled, kDefault or, for a press passed on
// to a table, that table's id plus kPassedToTable. Only the three hall commands leave the switch
// by break and reach the hall change at the end.
int OvWidokStolikow::HandleEvent3(short controlId, short eventCode) {
  MESORA_TRACE(-611106);
  if (eventCode == dialogs::kStart) {
    // The controls have to exist before the icons, colours and flags below are set on them.
    CreateControls(1);
    for (const KeyPicture& k : kKeyPictures) HostSetControlIcon(k.control, k.picture, -1, 3, nullptr);
    ShowTouchKey(touchScreen);
    ColourModeKeys(currentCommand);
    // The plan takes presses in the tables mode alone; the mode keys below keep the same rule.
    HostSetControlFlag(kPlanControl, dialogs::kDisabled, currentCommand == kTablesMode ? 0 : 1);
    if (HostScreenKeyboardVisible()) HostSetScreenKeyboardColor(0xe0ffff);
    SetEditorKeyboard(*this);
    SetHall(currentHall);
    ShowTableSlots();
    LoadAndRenderHall(currentHall);
    ShowHint();
    return dialogs::kHandled;
  }
  if (eventCode == dialogs::kClosing) {
    // Without a save, savedKeyboard holds nothing worth putting back, as when the editor ran with
    // the keyboard setting throughout.
    if (keyboardSaved) HostScreenKeyboardState() = savedKeyboard;
    return dialogs::kDefault;
  }
  if (eventCode != dialogs::kCommand) return dialogs::kDefault;

  // The key's distance from 28185 picks the row: 28190 is row 5, {0, -1, 0, 0, 0, 0}, a step of -1
  // in dy.
  if (controlId >= kFirstArrowKey && controlId < kFirstArrowKey + 12) {
    const int* s = kArrowSteps[controlId - kFirstArrowKey];
    ArrowAdjust(s[0], s[1], s[2], s[3], s[4], s[5]);
    return dialogs::kHandled;
  }
  if (controlId >= kFirstTableControl && controlId <= kLastTableControl) {
    OvStolikButton* b = tableButtons[controlId - kFirstTableControl];
    if (!b) return dialogs::kHandled;
    // A decor element and a table are not selected together: a press on a table drops the element
    // first and redraws the plan without its marking.
    if (selected >= 0) {
      selected = -1;
      selectedHandle = -3;
      Redraw();
    }
    // A negative code is a slot without a table type. The chooser opens for such a slot, or on a
    // second press on the selected table; a first press on a table with a type just selects it. If
    // the chooser is cancelled on an empty slot, code stays negative and nothing is selected.
    if (currentCommand == kTablesMode) {
      int code = b->AppearanceCode();
      if (code < 0 || b == selectedTable) {
        OvTypStolika chooser;
        int chosen = code;
        if (chooser.Run(&chosen)) {
          // A number is given only to a table that has none, so changing the type of an existing
          // table keeps its number.
          if (b->tableNumber < 1) b->SetNumber(NextFreeTableNumber());
          b->SetAppearance(chosen);
          // The last argument tells the kind of save: 0 here and for a description, the new number
          // in the numbers mode, -1 from the delete key.
          SaveTable(b, controlId, 0);
          code = chosen;
        }
      }
      if (code >= 0) SelectTable(b);
    } else if (currentCommand == kNumbersMode && b->tableNumber >= 1) {
      short number = static_cast<short>(b->tableNumber);
      // The entry writes into number through the pointer, so the old value is kept apart, both to
      // detect a change and because the open bills still carry the old number.
      const short before = number;
      OvNumerStolika entry(this, controlId, &number, tableButtons, kTableSlots, touchScreen ? 4 : 0);
      // The order of the tests matters: the bills are read only after OK with a different number,
      // so cancelling brings no message about orders.
      if (entry.Run() == dialogs::kOk && number != before &&
          TableFreeOfOrders(currentHall, before, "Nie można zmienić jego numeru!"_mz))
        SaveTable(b, controlId, number);
      SelectTable(b);
    } else if (currentCommand == kDescriptionsMode && b->tableNumber >= 1) {
      char shown[201] = {};
      std::snprintf(shown, sizeof shown, "%.200s", b->description);
      char edited[201] = {};
      std::memcpy(edited, shown, sizeof edited);
      OvNapisWprowadz entry(controlId, edited, 40, 1, touchScreen ? OvNapisWprowadz::kKeyboardKind2 : 0);
      // The comparison after OK is with the first 40 characters, the same 40 handed to the entry,
      // while edited was filled from up to 200 before this cut.
      shown[40] = 0;
      if (entry.Run() == dialogs::kOk && std::strcmp(edited, shown) != 0) {
        b->SetDescription(edited);
        SaveTable(b, controlId, 0);
      }
      SelectTable(b);
    }
    return dialogs::kHandled;
  }

  int hall = 0;
  switch (controlId) {
    case kTouchKey:
      touchScreen = touchScreen ? 0 : 1;
      // The host's flag has to change before SetEditorKeyboard, which reads that flag and not the
      // member touchScreen.
      HostTouchScreenFlag() = touchScreen;
      SetEditorKeyboard(*this);
      ShowTouchKey(touchScreen);
      return dialogs::kHandled;
    case kTablesMode:
    case kNumbersMode:
    case kDescriptionsMode:
      HostSetControlFlag(0, dialogs::kRepaint, 1);
      // Set before ShowHint, which takes its text from currentCommand.
      currentCommand = controlId;
      ShowTableSlots();
      // Elements are handled in the tables mode only, so leaving it drops a selected one; its
      // index would otherwise stay live for the delete and arrow keys.
      if (controlId != kTablesMode && selected >= 0) {
        selected = -1;
        selectedHandle = -3;
        Redraw();
      }
      HostSetControlFlag(kPlanControl, dialogs::kDisabled, controlId == kTablesMode ? 0 : 1);
      ShowHint();
      ColourModeKeys(controlId);
      return dialogs::kHandled;
    case kBackgroundKey:
      if (ChooseHallBackground(currentHall) == 1) LoadAndRenderHall(currentHall);
      return dialogs::kHandled;
    case kNoBackgroundKey:
      // Only the answer 20489 deletes the plan; any other answer leaves it untouched.
      if (ShowMessageBox("Potwierdź"_mz, "Czy na pewno wykasować plan dla tej sali?"_mz, 0x2C006) == 20489) {
        DeleteHallBackgrounds(currentHall, nullptr);
        LoadAndRenderHall(currentHall);
      }
      return dialogs::kHandled;
    case kPlanControl:
      // A selected table takes the press before anything else. The insert chooser opens only in
      // the tables mode with neither a table nor an element selected.
      if (selectedTable) return selectedTable->GetControlId() + kPassedToTable;
      if (selected < 0 && currentCommand == kTablesMode) {
        WyborElementuSali chooser;
        if (chooser.Prepare() != 1) return dialogs::kHandled;
        char name[301] = {};
        // The chooser opens in the pane used last. A cancelled chooser returns before
        // lastInsertChoice is written, so the earlier pane is kept.
        int choice = lastInsertChoice;
        if (!chooser.Run(&choice, name, sizeof name)) return dialogs::kHandled;
        lastInsertChoice = choice;
        // The value -1 means a picture, named in name; 0..31 is a table type. When AddTable
        // answers 0 there is no table to pass the press to, and the command just ends.
        if (choice == -1) {
          AddElement(name);
        } else if (const int id = AddTable(choice)) {
          return id + kPassedToTable;
        }
      }
      return dialogs::kHandled;
    case kPropertiesKey:
      Properties();
      return dialogs::kHandled;
    case kDeleteKey:
      // A selected table goes before a selected element. The button is saved with -1 while still
      // selected, and the slots are shown again only after the selection is cleared.
      if (OvStolikButton* table = selectedTable) {
        if (!TableFreeOfOrders(currentHall, table->tableNumber, "Nie można go usunąć!"_mz)) return dialogs::kHandled;
        if (planButton) planButton->anchorX = planButton->anchorY = -1;
        SaveTable(table, table->GetControlId(), -1);
        SelectTable(nullptr);
        ShowTableSlots();
      } else if (selected >= 0) {
        DeleteElement(selected);
      }
      return dialogs::kHandled;
    case kHallNumberControl:
      hall = ChooseHall(currentHall, nullptr, nullptr, 1, kHallNumberControl);
      // The number button is brought in line with the chosen hall, so the next and previous keys
      // count on from there.
      if (hall >= 1 && hall != currentHall && numberButton) {
        numberButton->value = hall;
        numberButton->Refresh();
      }
      break;
    case kNextHallKey:
      hall = numberButton ? numberButton->Increment() : currentHall;
      break;
    case kPreviousHallKey:
      hall = numberButton ? numberButton->Decrement() : currentHall;
      break;
    case kHallLabel:
    case kHintLine:
      return dialogs::kHandled;
    default:
      return dialogs::kDefault;
  }
  // Reloading is skipped for the hall already shown and for a result below 1, so a cancelled
  // choice keeps the selection.
  if (hall >= 1 && hall != currentHall) ShowEditorHall(hall);
  return dialogs::kHandled;
}

// --- the table type chooser

void CreateShapeButtons(int currentCode) {
  MESORA_TRACE(-611107);
  if (currentCode >= 0 && currentCode < kTableTypes) HostRedrawControl(kFirstTableType + currentCode);
  if (!HostGraphicModeFlag()) HostSetControlFlag(kPlanFrame, dialogs::kHidden, 0);
  HostSetControlColor(kBackgroundPanel, kChooserBackground);
  HostSetControlIcon(kExitKey, 16647, -1, 3, nullptr);
  for (int variant = 0; variant <= 1; ++variant) {
    for (int seats = 0; seats < 16; ++seats) {
      // Variant 1 with 4 seats gives code 20 and so control 17785; Run turns the control id back
      // into the code by the same offset.
      const int code = 16 * variant + seats;
      auto* sample = new OvStolikButton(nullptr, kFirstTableType + code, variant, seats, 0, -2);
      sample->faceColour = code == currentCode ? sample->selectionColour : 0xFFFFFF;
      sample->backgroundColour = 0xC0C0C0;
      // A sample the host did not take has no other owner and is deleted here; an attached one is
      // left to its control.
      if (HostAttachControlObject(kFirstTableType + code, sample) < 0) delete sample;
    }
  }
}

int OvTypStolika::Run(int* appearanceCode) {
  MESORA_TRACE(-611108);
  currentCode = appearanceCode ? *appearanceCode : -1;
  const int end = RunDialogWithSlots(this, kTypeTemplate, nullptr);
  // The closing id is itself the choice: 17783 gives code 18, which is variant 1 with 2 seats. Any
  // other id counts as cancelled and leaves *appearanceCode as it was.
  if (end < kFirstTableType || end >= kFirstTableType + kTableTypes) return 0;
  if (appearanceCode) *appearanceCode = end - kFirstTableType;
  return 1;
}

int OvTypStolika::HandleEvent(short controlId, short eventCode) {
  return GuardedDialogEvent(controlId, eventCode, [&] {
    // Presses on the samples get the default answer, which lets the dialog end with the sample's
    // id for Run to read.
    if (eventCode == dialogs::kStart) CreateShapeButtons(currentCode);
    return dialogs::kDefault;
  });
}

// --- the insert chooser

WyborElementu::WyborElementu(int templateId) : WyborObrazka(8, 6, templateId) {
  // The 8 by 6 cells given to the base must agree with kPictureCells, 48; ShowPane hides and shows
  // that many.
  SetSource(kElementFolder, {"*.PNG"}, nullptr, nullptr);
}

WyborElementuSali::WyborElementuSali() : WyborElementu(kInsertTemplate) {}

// Both panes exist on the screen all the time and only their hidden flags are swapped. The four
// scroll keys follow straight after the picture cells: 17665 + 48 = 17713.
void WyborElementu::ShowPane(bool tables) {
  for (int i = 0; i < kTableTypes; ++i) HostSetControlFlag(kFirstTableType + i, dialogs::kHidden, tables ? 0 : 1);
  for (int i = 0; i < kPictureCells; ++i) HostSetControlFlag(kFirstPictureCell + i, dialogs::kHidden, tables ? 1 : 0);
  for (int i = 0; i < 4; ++i) HostSetControlFlag(kFirstScrollKey + i, dialogs::kHidden, tables ? 1 : 0);
  HostSetControlColor(kInsertTableKey, tables ? kCurrentModeColour : 0xFFFFFFFFu);
  HostSetControlColor(kInsertPictureKey, tables ? 0xFFFFFFFFu : kCurrentModeColour);
  HostSetControlFlag(0, dialogs::kRepaint, 1);
}

int WyborElementu::HandleEvent(short controlId, short eventCode) {
  return GuardedDialogEvent(controlId, eventCode, [&]() -> int {
    if (eventCode == dialogs::kStart) {
      const int answer = WyborObrazka::HandleEvent(controlId, eventCode);
      CreateShapeButtons(choice_);
      ShowPane(choice_ >= 0);
      return answer;
    }
    // The base's Run reports a picture or a negative value, so the closing id is noted here for
    // Run to recognise a table type.
    if (eventCode == dialogs::kClosing) endCode_ = controlId;
    if (eventCode == dialogs::kCommand) {
      if (controlId == kInsertTableKey || controlId == kInsertPictureKey) {
        ShowPane(controlId == kInsertTableKey);
        return dialogs::kHandled;
      }
      // A table type ends the chooser with its id.
      if (controlId >= kFirstTableType && controlId < kFirstTableType + kTableTypes) return dialogs::kDefault;
    }
    return WyborObrazka::HandleEvent(controlId, eventCode);
  });
}

int WyborElementu::Run(int* choice, char* nameBuffer, int bufferSize) {
  MESORA_TRACE(-611109);
  // Both fields are reset for each run, so an id left from an earlier run cannot be taken for a
  // new choice.
  choice_ = choice ? *choice : -1;
  endCode_ = 0;
  char name[301] = {};
  if (WyborObrazka::Run(0, name, sizeof name) >= 0) {
    if (choice) *choice = -1;
    if (nameBuffer && bufferSize > 0) {
      std::memset(nameBuffer, 0, static_cast<size_t>(bufferSize));
      std::snprintf(nameBuffer, static_cast<size_t>(bufferSize), "%s", name);
    }
    return 1;
  }
  // Reached when no picture was chosen. An id outside the samples is a cancel, and then neither
  // *choice nor the buffer has been touched.
  if (endCode_ >= kFirstTableType && endCode_ < kFirstTableType + kTableTypes) {
    if (choice) *choice = endCode_ - kFirstTableType;
    return 1;
  }
  return 0;
}

// --- the number entry

template <typename T, int Kind>
OvLiczbaWprowadz<T, Kind>::OvLiczbaWprowadz(int callerControl, T* value, int keyboardFlags)
    : callerControl_(callerControl), value_(value), keyboardFlags_(keyboardFlags) {}

// Accepts one decimal number with spaces around it: " 12 " gives 12, while an empty field, "abc"
// and "12a" give false and leave *out alone. Digits beyond the range of long come back from strtol
// as its limit, which Validate then refuses as too large.
template <typename T, int Kind>
bool OvLiczbaWprowadz<T, Kind>::Typed(long* out) const {
  const char* p = text_;
  while (*p == ' ') ++p;
  if (!*p) return false;
  char* end = nullptr;
  const long v = std::strtol(p, &end, 10);
  while (end && *end == ' ') ++end;
  if (!end || *end || end == p) return false;
  *out = v;
  return true;
}

template <typename T, int Kind>
const char* OvLiczbaWprowadz<T, Kind>::Validate(char* message) {
  long v = 0;
  // The default range 1..999 also keeps the number within a short, so the cast in Run loses
  // nothing.
  if (Typed(&v) && v >= minimum_ && v <= maximum_) return nullptr;
  std::snprintf(message, 256, "%s", "Liczba jest nieprawidłowa lub\nspoza dopuszczalnego zakresu!"_mz);
  return message;
}

template <typename T, int Kind>
int OvLiczbaWprowadz<T, Kind>::Run() {
  MESORA_TRACE(-611110);
  std::snprintf(text_, sizeof text_, "%ld", static_cast<long>(*value_));
  // The calling button's place, while its screen is the running one.
  haveCaller_ = HostGetControlPlacement(callerControl_, &caller_) == 0;
  const int end = RunDialogWithSlots(this, kNumberTemplate, text_);
  long v = 0;
  // text_ was refreshed from the field by Event at OK, so it is parsed once more here; after any
  // other ending *value_ keeps its old number.
  if (end == dialogs::kOk && Typed(&v)) *value_ = static_cast<T>(v);
  return end;
}

template <typename T, int Kind>
int OvLiczbaWprowadz<T, Kind>::HandleEvent(short controlId, short eventCode) {
  return GuardedDialogEvent(controlId, eventCode, [&] { return Event(controlId, eventCode); });
}

template <typename T, int Kind>
int OvLiczbaWprowadz<T, Kind>::Event(short controlId, short eventCode) {
  MESORA_TRACE(-611111);
  if (eventCode == dialogs::kStart) {
    const HostPlacement field{1, 1, static_cast<int16_t>(fieldWidth_), 1};
    HostSetControlPlacement(kNumberField, &field);
    // Under the calling button, on the screen.
    HostPlacement self{};
    if (haveCaller_ && HostGetControlPlacement(0, &self) == 0) {
      // Clamped to stay on the 100 by 30 screen: for a dialog 20 wide and a button at x 90, the
      // limit is 80 and x becomes 80. The inner max keeps the upper bound from falling below 0, as
      // std::clamp needs ordered bounds.
      self.x = static_cast<int16_t>(std::clamp<int>(caller_.x, 0, std::max(0, kScreenColumns - self.width)));
      self.y = static_cast<int16_t>(
          std::clamp<int>(caller_.y + caller_.height, 0, std::max(0, kScreenRows - self.height)));
      HostSetControlPlacement(0, &self);
    }
    if (keyboardFlags_ & 4) HostSelectScreenKeyboard(9);
    return dialogs::kDefault;
  }
  if (eventCode == dialogs::kCommand && controlId == dialogs::kOk) {
    // The field must be copied into text_ first, because Validate reads text_ and not the screen.
    // Validate is virtual, so the table number entry adds its own checks here.
    HostUpdateDialogData(text_, dialogs::kControlsToData);
    char message[256] = {};
    if (const char* why = Validate(message)) {
      HostShowNotice(why);
      return kNumberField;
    }
  }
  return dialogs::kDefault;
}

// The member bodies are in this source file, so a number type used elsewhere needs its own
// instantiation line here.
template class OvLiczbaWprowadz<short, 0>;

OvNumerStolika::OvNumerStolika(OvWidokStolikow* owner, int callerControl, short* number, OvStolikButton* const* tables,
                               int count, int keyboardFlags)
    : OvLiczbaWprowadz<short, 0>(callerControl, number, keyboardFlags),
      owner_(owner),
      ownNumber_(*number),
      tables_(tables),
      count_(count) {}

const char* OvNumerStolika::Validate(char* message) {
  MESORA_TRACE(-611112);
  // The base check comes first and guarantees that Typed succeeds below. The table's own number
  // then passes at once, since the searches that follow would find the table itself.
  if (const char* why = OvLiczbaWprowadz<short, 0>::Validate(message)) return why;
  long v = 0;
  Typed(&v);
  if (v == ownNumber_) return nullptr;
  // The hall's stored tables count too, also those no slot shows.
  bool used = false;
  for (int i = 0; i < count_; ++i) used = used || (tables_[i] && tables_[i]->tableNumber == v);
  for (int32_t i = 0; owner_ && i < owner_->tableCount; ++i)
    used = used || (owner_->tables[i].hall == owner_->currentHall && owner_->tables[i].table == v);
  if (used) {
    std::snprintf(message, 256, "Numer %d został już wykorzystany!"_mz, static_cast<int>(v));
    return message;
  }
  // A number of another hall would make the table's hall ambiguous.
  char found[256] = {};
  const int hall = FindHallOfTable(static_cast<int>(v), found, sizeof found);
  const int own = owner_ ? owner_->currentHall : 0;
  if (hall == -2) {
    std::snprintf(message, 256, "Stolik nr %d jest już na kilku salach!"_mz, static_cast<int>(v));
    return message;
  }
  // The table's own hall is no reason to refuse at this point, as its tables were compared above.
  // Without an owner own is 0, so a number found in any hall is refused.
  if (hall > 0 && hall != own) {
    std::snprintf(message, 256, "Stolik nr %d jest już na sali %d!"_mz, static_cast<int>(v), hall);
    return message;
  }
  return nullptr;
}

}  // namespace mesora
