/*
 * Runs the operator lists and the operator editor as host dialogs. ListWindow supplies the row
 * texts and handles the events; on touch lists NaglowkowaListaPrzyciskowa2 draws the rows into
 * cells and sends a tap back to the window as a selection. On the managed list a chosen row is
 * edited, copied or deleted, after which the operators are read again from the table file.
 * CKelnerEdycja edits a record through its dialog and leaves storing to its caller, except that
 * choosing tables for a new operator stores him first to get a number.
 */
#include "module/operators/operator_list.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "hostapi/host_slots.h"
#include "platform/types.h"
#include "hostapi/mazovia.h"
#include "module/login/login_reader.h"
#include "module/core/messages.h"
#include "module/core/log.h"
#include "module/core/opcje.h"
#include "module/floor/hall_choosers.h"
#include "module/buttons/bar_editor.h"
#include "module/inc/host_edge.h"
#include "module/inc/run_dialog.h"
#include "module/inc/trace.h"
#include "module/operators/operator_rights.h"
#include "module/screen/screen_object.h"

namespace mesora {
namespace {

// The managed list's modes: mode_ holds one of these or 0, and 0 means that a tap edits.
constexpr uint32_t kModeCopy = 1u << 30;
constexpr uint32_t kModeDelete = 1u << 31;

// The pictures of the list's page keys: a page back, a page forward.
constexpr int kPagePictures[2][2] = {{28022, 28029}, {28023, 28028}};
constexpr int kExitPicture = 16647;
constexpr uint32_t kCurrentRowColour = 0xC888C0FF;
// The row slot of the list (the owner's row texts).
constexpr int kRowSlot = 22;

// Bit 1 of listMode offers "no operator"; bit 2 makes the list managed, where rows are edited
// instead of pointed out. The operators belong to the caller and must outlive the window.
class ListWindow : public WDialogBase {
 public:
  // touch: the window shows its rows on the header touch list.
  ListWindow(CKelner& operators, int listMode, bool touch = false)
      : operators_(operators), listMode_(listMode), touch_(touch) {}
  ~ListWindow() override {
    // Covers a dialog that ends without a kClosing event; modeFlagsKept_ sees to it that the flags
    // are put back once.
    if (modeFlagsKept_) HostModeFlags() = savedModeFlags_;
  }
  int HandleEvent(short controlId, short eventCode) override {
    return GuardedDialogEvent(controlId, eventCode, [&] { return Event(controlId, eventCode); });
  }
  intptr_t HandleSlot(int slot, short a, short b) override {
    // Slot 1 carries events as control id and event code; any other slot is taken as a request for
    // a row text, with the row in a.
    if (slot == 1) return HandleEvent(a, b);
    return GuardedCallback<intptr_t>(0, [&]() -> intptr_t { return Row(a); });
  }
  // The chosen row, counted from 0. It is also the dialog's data, passed with a size of 2 bytes,
  // so its type must stay 16 bits wide.
  int16_t current = 0;

 private:
  bool Managed() const { return (listMode_ & 2) != 0; }
  intptr_t Row(int row) {
    // A negative row asks for the number of rows. This test comes before the refresh check, so
    // asking for the count does not use up the pending refresh.
    if (row < 0) return operators_.LoadedCount();
    // The first row asked for after a change gives none: the list asks
    // again and sees the rows as they are now.
    if (refreshPending_) {
      refreshPending_ = false;
      return 0;
    }
    const WaiterRecord* w = operators_.GetOperator(row + 1);
    if (!w) return 0;
    // The text stays in row_ because its address is returned; it is valid until the next row is
    // asked for.
    OperatorRowText(*w, row_, sizeof row_);
    return reinterpret_cast<intptr_t>(row_);
  }
  void Panels() {
    // The last argument is the hidden flag, so each panel and hint is hidden unless its mode is
    // set.
    HostSetControlFlag(kListCopyPanel, dialogs::kHidden, !(mode_ & kModeCopy));
    HostSetControlFlag(kListDeletePanel, dialogs::kHidden, !(mode_ & kModeDelete));
    HostSetControlFlag(kListCopyHint, dialogs::kHidden, !(mode_ & kModeCopy));
    HostSetControlFlag(kListDeleteHint, dialogs::kHidden, !(mode_ & kModeDelete));
    HostSetControlColor(kListCopy, mode_ & kModeCopy ? 0xC8FF0000 : ::kNoColour);
    HostSetControlColor(kListDelete, mode_ & kModeDelete ? 0xC80000FF : ::kNoColour);
  }
  // The rows shown again after a change.
  int Refreshed() {
    // Without the touch list the answer is the list control's id. With it the current row is set
    // to -1, because after a deletion the old index may belong to another operator.
    if (!header_) return kListControl;
    header_->SetCurrent(-1);
    return dialogs::kHandled;
  }
  int Chosen(int row) {
    const WaiterRecord* w = operators_.GetOperator(row + 1);
    if (!w) return dialogs::kHandled;
    // A copy, because the steps below change operators_ while the number and name are still
    // needed.
    const WaiterRecord chosen = *w;
    if (mode_ & kModeDelete) {
      if (ShowMessageBoxF("uwaga", "Czy na pewno usunąć\noperatora nr %d (%s)?"_mz, 0x10006, chosen.number,
                          chosen.name) == 0x5009)  // yes
        operators_.DeleteOperator(chosen.number);
    } else if (mode_ & kModeCopy) {
      CopyOperator(operators_, chosen.number, EditOperatorRecord);
    } else {
      OperatorEditorRecord record;
      EditorRecordFromWaiter(chosen, &record);
      // The editor answers non-zero only for a changed record, so an untouched operator is not
      // written.
      if (EditOperatorRecord(&record)) {
        WaiterRecord edited;
        WaiterFromEditorRecord(record, &edited);
        operators_.SaveOperator(&edited);
      }
    }
    // Reads the table again whatever the outcome, a refused or cancelled action included.
    Reload();
    return Refreshed();
  }
  void Reload() {
    refreshPending_ = true;
    // Zero means the table opened; only then are the operators read and the table closed. If it
    // does not open, the operators loaded before stay in the list.
    if (operators_.OtworzPlikTabeliKelner() == 0) {
      operators_.WczytajKelnerow(kAllOperatorTypes);
      operators_.ZamknijPlikTabeliKelner();
    }
  }
  int Event(short id, short event) {
    MESORA_TRACE(-112210);
    // The order matters: closing and start are dealt with first, then the touch list gets the
    // event, and only what it leaves unhandled reaches the selection, hold and command steps.
    if (event == dialogs::kClosing) {
      if (modeFlagsKept_) HostModeFlags() = savedModeFlags_;
      modeFlagsKept_ = false;
      return dialogs::kDefault;
    }
    if (event == dialogs::kStart) {
      // The host's full-screen flag while the managed list runs; the
      // host's flags as they were once it ends.
      savedModeFlags_ = HostModeFlags();
      modeFlagsKept_ = true;
      // Sets or clears bit 0x10 and leaves the others: 0x03 becomes 0x13 for the managed list, and
      // 0x13 becomes 0x03 for the others.
      HostModeFlags() = Managed() ? (savedModeFlags_ | 0x10) : (savedModeFlags_ & ~0x10);
      if (Managed()) {
        HostSetControlColor(kListCopyPanel, 0xFF8080);
        HostSetControlColor(kListDeletePanel, 0x8080FF);
        HostSetControlColor(kListEdit, 0xC880C05C);
        HostSetControlColor(kListCopyHint, 0xC80000FF);
        HostSetControlColor(kListDeleteHint, 0xC8FF0000);
        Panels();
      }
      // "No operator" only where the list offers it.
      HostSetControlFlag(kListNoOperator, dialogs::kHidden, (listMode_ & 1) ? 0 : 1);
      if (touch_) {
        // header_ is filled only here, for touch windows; the null checks elsewhere tell the two
        // kinds of list apart.
        header_ = std::make_unique<NaglowkowaListaPrzyciskowa2>(this, 0, GetAdjustableOwner(this));
        header_->CreateCells(id, event, nullptr);
      }
      return dialogs::kDefault;
    }
    if (header_) {
      int handled = 0;
      // A tap on a cell comes back through HandleSlot as kSelect on kListControl, so Event can be
      // entered a second time while this call is still running.
      const short answer = header_->CreateCells(id, event, &handled);
      if (handled) return answer;
    }
    if (event == dialogs::kSelect && id == kListControl) {
      current = static_cast<int16_t>(HostGetControlSelection(kListControl));
      // Pointing one out: the choice closes the list.
      if (!Managed()) return header_ ? dialogs::kDefault : dialogs::kEndAsOk;
      return Chosen(current);
    }
    // A long press on a row of the managed list: a delete as a tap, else a
    // copy of that operator when the user says so.
    const bool onRow = header_ ? header_->IsCell(static_cast<uint16_t>(id)) : id == kListControl;
    if (event == dialogs::kHold && onRow && Managed()) {
      current = static_cast<int16_t>(HostGetControlSelection(kListControl));
      if (mode_ & kModeDelete) return Chosen(current);
      if (ShowMessageBox("Uwaga"_mz, "Czy skopiować wskazanego operatora?"_mz, 0x10006) != 0x5009)
        return dialogs::kHandled;
      // The copy mode holds for this one operator only. Chosen acts by mode_, so it is switched
      // for the call and put back afterwards; Panels is not called, and the keys keep showing the
      // mode the user set.
      const auto before = mode_;
      mode_ = kModeCopy;
      const int answer = Chosen(current);
      mode_ = before;
      return answer;
    }
    if (event != dialogs::kCommand) return dialogs::kDefault;
    switch (id) {
      case kListExit: HostEndDialog(kListExit); return dialogs::kHandled;
      case kListNoOperator:
        // ShowOperatorList turns this end code into -2.
        if (listMode_ & 1) HostEndDialog(kListNoOperator);
        return dialogs::kHandled;
      case kListCopy:
        // Assigned, not added, so choosing copy ends a delete mode; kListDelete below does the
        // same the other way round.
        if (!(mode_ & kModeCopy)) mode_ = kModeCopy;
        Panels();
        return dialogs::kHandled;
      case kListDelete:
        if (!(mode_ & kModeDelete)) mode_ = kModeDelete;
        Panels();
        return dialogs::kHandled;
      case kListEdit:
        mode_ = 0;
        Panels();
        return dialogs::kHandled;
      case kListAdd:
        AddOperator(operators_, EditOperatorRecord);
        // Follows a cancelled add as well, since the editor may have stored the operator while
        // choosing his tables.
        Reload();
        return Refreshed();
      default: return dialogs::kDefault;
    }
  }

  CKelner& operators_;
  int listMode_;
  bool touch_;
  bool refreshPending_ = false;
  // Null on a list without touch cells, and on a touch list before kStart.
  std::unique_ptr<NaglowkowaListaPrzyciskowa2> header_;
  uint32_t mode_ = 0;
  // The host's flags as found at kStart; they mean something only while modeFlagsKept_ is true.
  int32_t savedModeFlags_ = 0;
  bool modeFlagsKept_ = false;
  char row_[128] = {};
};

}  // namespace

NaglowkowaListaPrzyciskowa2::NaglowkowaListaPrzyciskowa2(WDialogBase* owner, int title, OvAdjustable* adjustable)
    : NaglowkowaListaPrzyciskowa(owner, kRowSlot, dialogs::kEventSlot, kListColumns, kListRows, kListFirstCell,
                                 kListControl),
      title_(title),
      adjustable_(adjustable) {
  SetPagingButtons(0, kListPageBack, kListPageForward, 0);
}

int NaglowkowaListaPrzyciskowa2::RowOfCell(int controlId) {
  if (!IsCell(controlId)) return -1;
  // The division gives all cells of a row the same number: with two columns and row 10 shown
  // first, the cell 5 past the first gives 10 + 5 / 2 = 12. A cell below the last operator gives
  // -1.
  const int row = FirstShown() + (controlId - FirstCell()) / Columns();
  return row < RowCount() ? row : -1;
}

// Sets handled to 1 when the event is used up here, so that the owner skips its own handling. The
// caller may pass null when it does not need to know, as ListWindow does at kStart.
short NaglowkowaListaPrzyciskowa2::CreateCells(short controlId, short eventCode, int* handled) {
  MESORA_TRACE(-112217);
  int dummy = 0;
  int& done = handled ? *handled : dummy;
  done = 0;
  const int id = static_cast<uint16_t>(controlId);
  if (eventCode == dialogs::kStart) {
    HostSetControlColor(kListBackground, 0x80C05C);
    HostSetControlColor(kListRowsBackground, 0xC0C0C0);
    HostSetControlColor(kListTitle, 0xC866AA4D);
    if (title_) HostSetControlValue(kListTitle, title_);
    HostSetControlIcon(kListExit, kExitPicture, -1, 0, nullptr);
    const int paging[2] = {kListPageBack, kListPageForward};
    for (int k = 0; k < 2; ++k) HostSetControlIcon(paging[k], kPagePictures[k][0], kPagePictures[k][1], 0, nullptr);
    return NaglowkowaListaPrzyciskowa::CreateCells(controlId, eventCode, handled);
  }
  if (eventCode == dialogs::kCommand && id == kListTitle) {
    done = 1;
    return dialogs::kHandled;
  }
  if (eventCode == dialogs::kCommand && id == kListExit) {
    // Ends with kCancel, so on a touch list the window's own kListExit case is not reached;
    // ShowOperatorList answers -1 for either code.
    HostEndDialog(dialogs::kCancel);
    done = 1;
    return dialogs::kHandled;
  }
  if ((eventCode == dialogs::kCommand || eventCode == dialogs::kHold) && IsCell(id)) {
    const int row = RowOfCell(id);
    // A tap or long press on a cell without an operator is used up, so the owner never sees it.
    if (row < 0) {
      done = 1;
      return dialogs::kHandled;
    }
    // Must come before the owner is called, because ListWindow takes the row from the list's
    // current selection.
    SetCurrent(row);
    // A long press is the owner's.
    if (eventCode == dialogs::kHold) return dialogs::kDefault;
    // Passes the tap on as if the list control itself had been selected. Without an owner the
    // answer is kDefault, which closes the dialog below.
    const intptr_t answer = Owner() ? Owner()->HandleSlot(EventSlot(), static_cast<short>(ListControl()),
                                                          dialogs::kSelect)
                                    : dialogs::kDefault;
    // A pointing list answers kDefault and closes with kOk. The managed list answers kHandled
    // after its edit, copy or delete and stays open.
    if (answer == dialogs::kDefault || answer == dialogs::kEndAsOk) HostEndDialog(dialogs::kOk);
    done = 1;
    return dialogs::kHandled;
  }
  return NaglowkowaListaPrzyciskowa::CreateCells(controlId, eventCode, handled);
}

void NaglowkowaListaPrzyciskowa2::FillRow(int cellId, int row, int column, int selected, const char* /*text*/) {
  MESORA_TRACE(-112218);
  // The row is shown whole from its first cell.
  if (column != 0) return;
  // A negative row passes null, which empties the row's cells. Every cell of the row then gets the
  // same colour.
  FillRowColumns(cellId, row >= 0 ? RowText(row) : nullptr);
  for (int c = 0; c < Columns(); ++c) HostSetControlColor(cellId + c, selected ? kCurrentRowColour : ::kNoColour);
}

// Fills two cells from up to three columns. "7\x01\rJan\x01\r\x05Kelner\x01\r" puts the number in
// the first cell and the name, a line break and the type in the second. Only a leading control
// character is removed; the \x01 at the end of a column stays in the text.
void NaglowkowaListaPrzyciskowa2::FillRowColumns(int firstCellId, const char* rowText) {
  MESORA_TRACE(-112219);
  // The row's columns, each ended by '\r', each without its leading
  // format character.
  std::string columns[3];
  const std::string text = rowText ? rowText : "";
  std::size_t start = 0;
  for (std::string& column : columns) {
    // Columns missing from a short or null text stay empty, so old cell texts are overwritten too.
    if (start >= text.size()) break;
    std::size_t end = text.find('\r', start);
    if (end == std::string::npos) end = text.size();
    column = text.substr(start, end - start);
    start = end + 1;
    if (!column.empty() && static_cast<unsigned char>(column[0]) < 0x20) column.erase(0, 1);
  }
  HostSetControlText(firstCellId, columns[0].c_str());
  const std::string second = columns[2].empty() ? columns[1] : columns[1] + "\n" + columns[2];
  HostSetControlText(firstCellId + 1, second.c_str());
}

int CKelnerEdycja::Run(OperatorEditorRecord* record) {
  MESORA_TRACE(-112211);
  if (!record) return 0;
  // The state before editing, compared byte by byte at the end to find out whether anything
  // changed.
  const OperatorEditorRecord before = *record;
  record_ = record;
  // A card given to the edited operator does not log him in: the login's
  // code is the one from before the editor.
  const LogerIdentity loggedIn = LogerSaveIdentity();
  // A card, key or scanner types into the focused field while the editor
  // is open: the login's reader when one runs, else the settings' reader
  // for the editor's time.
  bool started = false;
  // Only a reader started here is stopped again at the end; one already running for the login is
  // left on.
  if (!Loger().active) {
    COpcjeOgolne settings;
    if (ReaderLoginMode(settings.GetLoginMode())) {
      LogerStartParams params = LogerParamsFromSettings(settings.Data());
      params.keyboardEmulation = 1;
      started = LogerStart(params) == 1;
      // A reader that does not start is only logged, and the editor opens without it.
      if (!started) ModuleLogF("%s", "Edycja operatora - czytnik nie uruchomiony"_mz);
    }
  }
  SetReaderKeyboardEmulation(1);
  // Undoes the reader setup on any way out of Run, an exception included. It refers to loggedIn,
  // which must be declared before it so that it still exists here. The work sits in
  // GuardedCallback because an exception leaving a destructor would end the program.
  struct Off {
    bool stop;
    const LogerIdentity& loggedIn;
    ~Off() {
      GuardedCallback([this] {
        SetReaderKeyboardEmulation(0);
        if (stop) LogerStop();
        LogerRestoreIdentity(loggedIn);
      });
    }
  } off{started, loggedIn};
  RunDialogWithSlots(this, kOperatorEditor, record);
  // The record is packed and has no padding, so a difference can only come from its fields.
  // Answers 1 for a changed record, else 0.
  return std::memcmp(&before, record, sizeof before) != 0;
}

int CKelnerEdycja::HandleEvent(short controlId, short eventCode) {
  return GuardedDialogEvent(controlId, eventCode, [&] { return Event(controlId, eventCode); });
}

// The flag value is "hidden", so each condition names the types that do not see the controls; the
// -1 ends each id list. Two controls are for drivers only, the main block is hidden for drivers
// and cooks, and the last pair for local waiters as well.
void CKelnerEdycja::ShowTypeFields(int type) {
  const bool driver = type == kOperatorDriver;
  const bool cook = type == kOperatorCook;
  const bool local = type == kOperatorLocalWaiter;
  HostSetControlsFlag(dialogs::kHidden, !driver, 16722, 16723, -1);
  HostSetControlsFlag(dialogs::kHidden, driver || cook, kEditorTables, kEditorRights, kEditorButtons, 16653, 16673,
                      -1);
  for (int n = 0; n < 10; ++n) HostSetControlFlag(16654 + n, dialogs::kHidden, driver || cook);
  // The touch keys of the price levels: 1 to 5 with the boxes, 6 to 10
  // never.
  for (int n = 0; n < 10; ++n) HostSetControlFlag(kEditorPriceKey + n, dialogs::kHidden, driver || cook || n >= 5);
  HostSetControlsFlag(dialogs::kHidden, driver || cook || local, 16724, 16725, -1);
}

void CKelnerEdycja::ShowKeyPictures(const OperatorEditorRecord& r) {
  for (int t = 0; t < kEditorTypeKeys; ++t)
    HostSetControlIcon(kEditorTypeKey + t, r.type == t ? kKeySet : kKeyClear, -1, 0, nullptr);
  // Bit n of allowedPrices belongs to key n: 0x0005 shows the first and third keys as set.
  for (int n = 0; n < 10; ++n)
    HostSetControlIcon(kEditorPriceKey + n, (r.allowedPrices >> n & 1) ? kKeySet : kKeyClear, -1, 0, nullptr);
}

// Replaces rights words 1 and 5 with the type's starting values, even when the same type is chosen
// again, so earlier changes to these two are lost; the other seven words stay. The record must
// hold the current control values beforehand, as it is written back over them.
int CKelnerEdycja::TypeChosen(OperatorEditorRecord& work) {
  uint16_t w1 = 0, w5 = 0;
  TypeRightsSet(work.type, &w1, &w5);
  work.rights[0].word = w1;
  work.rights[4].word = w5;
  HostUpdateDialogData(&work, dialogs::kDataToControls);
  ShowTypeFields(work.type);
  ShowKeyPictures(work);
  return dialogs::kShowData;
}

int CKelnerEdycja::Event(short controlId, short eventCode) {
  MESORA_TRACE(-112212);
  if (eventCode == dialogs::kStart) {
    HostSetControlText(0, "Właściwości operatora"_mz);
    // Hides a whole range of controls by id before the type's own fields are set below.
    for (int id = 0x4800; id <= 0x4815; ++id) HostSetControlFlag(id, dialogs::kHidden, 1);
    HostSetControlColor(26034, 0xE0FFFF);
    for (int label : {16641, 16721, 16651, 16653, 16722, 16724}) HostSetControlColor(label, 0xE0FFFF);
    HostSetControlColor(kListTitle, 0xC888C0FF);
    ShowTypeFields(record_ ? record_->type : 0);
    if (record_) ShowKeyPictures(*record_);
    // A touch screen types on the on-screen keyboard, in the lower area.
    if (HostTouchScreenFlag()) {
      HostSetScreenKeyboardLayout(kEditorKeyboardLayout, 5);
      RECT area{0, 0, 0, 0};
      if (HostGetControlArea(kEditorKeyboardArea, &area, nullptr) >= 0) HostPlaceScreenKeyboard(area.left, area.bottom);
      if (!HostScreenKeyboardVisible()) {
        HostShowScreenKeyboard(1);
        // Remembers that this dialog brought the keyboard up, so closing hides only that one and
        // leaves a keyboard that was already visible.
        keyboardShown_ = true;
      }
    }
    returnField_ = kEditorName;
    return kEditorName;  // the name first
  }
  if (eventCode == dialogs::kClosing) {
    if (keyboardShown_) HostShowScreenKeyboard(0);
    keyboardShown_ = false;
    return dialogs::kDefault;
  }
  // The keyboard's return key gives the focus back to the text field typed
  // in last.
  if (eventCode == dialogs::kTypedKey) {
    const int focused = HostFocusedControl();
    if (focused == kEditorName || focused == kEditorIdentifier) returnField_ = focused;
    return dialogs::kDefault;
  }
  // Answers the id of the field to return to; it is the name until a key has been typed in the
  // identifier.
  if (eventCode == dialogs::kCommand && static_cast<uint16_t>(controlId) == kKeyboardReturn) return returnField_;
  // The steps below work on this copy: they read the controls into it, change it and write it back
  // to the controls. Leaving out the first transfer would overwrite what the user has just typed.
  // record_ must be set, as Run does before it opens the dialog.
  OperatorEditorRecord work = *record_;
  if (controlId == kEditorType && (eventCode == dialogs::kSelect || eventCode == dialogs::kCommand)) {
    HostUpdateDialogData(&work, dialogs::kControlsToData);
    return TypeChosen(work);
  }
  const int id = static_cast<uint16_t>(controlId);
  if (eventCode == dialogs::kCommand && id >= kEditorTypeKey && id < kEditorTypeKey + kEditorTypeKeys) {
    HostUpdateDialogData(&work, dialogs::kControlsToData);
    work.type = static_cast<int16_t>(id - kEditorTypeKey);
    return TypeChosen(work);
  }
  if (eventCode == dialogs::kCommand && id >= kEditorPriceKey && id < kEditorPriceKey + 10) {
    HostUpdateDialogData(&work, dialogs::kControlsToData);
    // The exclusive or turns one price over: key 1 changes 0x0005 to 0x0007, and a second press
    // changes it back.
    work.allowedPrices = static_cast<uint16_t>(work.allowedPrices ^ (1u << (id - kEditorPriceKey)));
    HostUpdateDialogData(&work, dialogs::kDataToControls);
    ShowKeyPictures(work);
    return dialogs::kShowData;
  }
  // A price box turned over by hand: its key's picture follows.
  if (eventCode == dialogs::kCommand && id >= 16654 && id < 16664) {
    // Only reads the controls, since the box has already changed by itself.
    HostUpdateDialogData(&work, dialogs::kControlsToData);
    ShowKeyPictures(work);
    return dialogs::kDefault;
  }
  if (eventCode == dialogs::kCommand && id == kListTitle) return dialogs::kHandled;
  if (eventCode == dialogs::kCommand && controlId == kEditorTables) {
    HostUpdateDialogData(&work, dialogs::kControlsToData);
    // The tables belong to the operator's number: a new operator is stored
    // first, drawing his number.
    if (work.number <= 0) {
      WaiterRecord fresh;
      WaiterFromEditorRecord(work, &fresh);
      CKelner operators;
      if (operators.SaveNewOperator(&fresh) != 0) {
        ShowMessageBox("Uwaga", "Nie udało się zapisać operatora."_mz, 1);
        return dialogs::kHandled;
      }
      work.number = fresh.number;
      // Carries the drawn number into the dialog before the tables are chosen. AddOperator and
      // CopyOperator see a number above 0 later and save in place, so the operator is not stored
      // twice.
      HostUpdateDialogData(&work, dialogs::kDataToControls);
    }
    ChooseOperatorTables(1, work.number, work.name);
    return dialogs::kHandled;
  }
  if (eventCode == dialogs::kCommand && controlId == kEditorGroups) {
    HostUpdateDialogData(&work, dialogs::kControlsToData);
    HostBindFlagList(kEditorGroups, work.groupAccess, 450);
    if (HostChooseBoundFlags(kEditorGroups) == 1) HostUpdateDialogData(&work, dialogs::kDataToControls);
    // Unbinds the list on either outcome, because work is a local copy that is gone when this
    // method returns.
    HostBindFlagList(0, nullptr, 0);
    return dialogs::kShowData;
  }
  if (eventCode == dialogs::kCommand && controlId == kEditorButtons) {
    HostUpdateDialogData(&work, dialogs::kControlsToData);
    if (EditOperatorButtons(work.buttonLayout)) HostUpdateDialogData(&work, dialogs::kDataToControls);
    return dialogs::kShowData;
  }
  if (eventCode == dialogs::kCommand && controlId == kEditorRights) {
    HostUpdateDialogData(&work, dialogs::kControlsToData);
    RightsBlock block;
    // Copies the nine marker and word pairs byte for byte, so RightsBlock must keep the layout of
    // the record's rights. They go back only when the rights dialog ends with kOk.
    std::memcpy(&block, work.rights, sizeof block);
    if (EditOperatorRights(&block, work.name) == dialogs::kOk) {
      std::memcpy(work.rights, &block, sizeof block);
      HostUpdateDialogData(&work, dialogs::kDataToControls);
    }
    return dialogs::kShowData;
  }
  return dialogs::kDefault;
}

// Answers 1 only when the editor ended with 1 and the packed layout really differs; otherwise
// packed is left as it was.
int EditOperatorButtons(uint8_t* packed) {
  MESORA_TRACE(-112216);
  // The editor works on the station's current layout: it is the station's
  // again afterwards.
  ButtonBarLayout station;
  std::memcpy(station, CurrentButtonBarLayout(), sizeof station);
  // Puts the station's layout back on each way out, the early returns included.
  struct Restore {
    const ButtonBarLayout& station;
    ~Restore() { std::memcpy(CurrentButtonBarLayout(), station, sizeof station); }
  } restore{station};
  // With 0 the packed bytes are loaded into the current layout for the editor; with 1 below, the
  // current layout is packed into the buffer.
  PackButtonBarLayout(packed, 0);
  if (RunButtonBarEditor() != 1) return 0;
  uint8_t edited[kPackedBarLayout];
  PackButtonBarLayout(edited, 1);
  if (std::memcmp(edited, packed, sizeof edited) == 0) return 0;
  std::memcpy(packed, edited, sizeof edited);
  return 1;
}

int EditOperatorRecord(OperatorEditorRecord* record) {
  CKelnerEdycja editor;
  return editor.Run(record);
}

// Answers the chosen row counted from 0, -1 when the list was left without a choice, or -2 for "no
// operator".
int ShowOperatorList(CKelner& operators, int listMode) {
  MESORA_TRACE(-112213);
  ListWindow window(operators, listMode, true);
  const int templateId = (listMode & 2) ? kOperatorListManaged : kOperatorListPointed;
  const int end = RunDialogWithSlots(&window, templateId, &window.current, 2);
  if (end == kListNoOperator) return -2;
  if (end == kListExit || end == dialogs::kCancel || end < 0) return -1;
  return window.current;
}

// The list without touch cells and with mode 0: it only points out a row, offers no "no operator",
// and answers the row or -1.
int ShowPlainList(CKelner& operators) {
  MESORA_TRACE(-112214);
  ListWindow window(operators, 0);
  const int end = RunDialogWithSlots(&window, kOperatorPlainList, &window.current, 2);
  return end == dialogs::kCancel || end < 0 ? -1 : window.current;
}

int OpenOperatorList() {
  MESORA_TRACE(-112215);
  CKelner operators;
  // The list opens even when the table cannot be opened. Mode 2 makes it managed, so changes are
  // stored as they are made and the answer of the list is not needed.
  if (operators.OtworzPlikTabeliKelner() == 0) {
    operators.WczytajKelnerow(kAllOperatorTypes);
    operators.ZamknijPlikTabeliKelner();
  }
  ShowOperatorList(operators, 2);
  return 0;
}

}  // namespace mesora
