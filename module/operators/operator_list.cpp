#include "module/operators/operator_list.h"

#include <cstdio>
#include <cstring>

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

namespace mesora {
namespace {

constexpr uint32_t kModeCopy = 1u << 30;
constexpr uint32_t kModeDelete = 1u << 31;

class ListWindow : public WDialogBase {
 public:
  ListWindow(CKelner& operators, int listMode) : operators_(operators), listMode_(listMode) {}
  ~ListWindow() override {
    if (modeFlagsKept_) HostModeFlags() = savedModeFlags_;
  }
  int HandleEvent(short controlId, short eventCode) override {
    return GuardedDialogEvent(controlId, eventCode, [&] { return Event(controlId, eventCode); });
  }
  intptr_t HandleSlot(int slot, short a, short b) override {
    if (slot == 1) return HandleEvent(a, b);
    return GuardedCallback<intptr_t>(0, [&]() -> intptr_t { return Row(a); });
  }
  int16_t current = 0;

 private:
  bool Managed() const { return (listMode_ & 2) != 0; }
  intptr_t Row(int row) {
    if (row < 0) return operators_.LoadedCount();
    const WaiterRecord* w = operators_.GetOperator(row + 1);
    if (!w) return 0;
    OperatorRowText(*w, row_, sizeof row_);
    return reinterpret_cast<intptr_t>(row_);
  }
  void Panels() {
    HostSetControlFlag(kListCopyPanel, dialogs::kHidden, !(mode_ & kModeCopy));
    HostSetControlFlag(kListDeletePanel, dialogs::kHidden, !(mode_ & kModeDelete));
    HostSetControlColor(kListCopy, mode_ & kModeCopy ? 0xC8FF0000 : ::kNoColour);
    HostSetControlColor(kListDelete, mode_ & kModeDelete ? 0xC80000FF : ::kNoColour);
  }
  int Chosen(int row) {
    const WaiterRecord* w = operators_.GetOperator(row + 1);
    if (!w) return dialogs::kHandled;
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
      if (EditOperatorRecord(&record)) {
        WaiterRecord edited;
        WaiterFromEditorRecord(record, &edited);
        operators_.SaveOperator(&edited);
      }
    }
    Reload();
    return kListControl;
  }
  void Reload() {
    if (operators_.OtworzPlikTabeliKelner() == 0) {
      operators_.WczytajKelnerow(kAllOperatorTypes);
      operators_.ZamknijPlikTabeliKelner();
    }
  }
  int Event(short id, short event) {
    MESORA_TRACE(-112210);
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
      HostModeFlags() = Managed() ? (savedModeFlags_ | 0x10) : (savedModeFlags_ & ~0x10);
      if (Managed()) {
        HostSetControlColor(kListCopyPanel, 0xFF8080);
        HostSetControlColor(kListDeletePanel, 0x8080FF);
        HostSetControlColor(kListEdit, 0xC880C05C);
        Panels();
      }
      // "No operator" only where the list offers it.
      HostSetControlFlag(kListNoOperator, dialogs::kHidden, (listMode_ & 1) ? 0 : 1);
      return dialogs::kDefault;
    }
    if (event == dialogs::kSelect && id == kListControl) {
      current = static_cast<int16_t>(HostGetControlSelection(kListControl));
      if (!Managed()) return dialogs::kEndAsOk;
      return Chosen(current);
    }
    // A long press on a row of the managed list: a delete as a tap, else a
    // copy of that operator when the user says so.
    if (event == dialogs::kHold && id == kListControl && Managed()) {
      current = static_cast<int16_t>(HostGetControlSelection(kListControl));
      if (mode_ & kModeDelete) return Chosen(current);
      if (ShowMessageBox("Uwaga"_mz, "Czy skopiować wskazanego operatora?"_mz, 0x10006) != 0x5009)
        return dialogs::kHandled;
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
        if (listMode_ & 1) HostEndDialog(kListNoOperator);
        return dialogs::kHandled;
      case kListCopy:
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
        Reload();
        return kListControl;
      default: return dialogs::kDefault;
    }
  }

  CKelner& operators_;
  int listMode_;
  uint32_t mode_ = 0;
  int32_t savedModeFlags_ = 0;
  bool modeFlagsKept_ = false;
  char row_[128] = {};
};

}  // namespace

int CKelnerEdycja::Run(OperatorEditorRecord* record) {
  MESORA_TRACE(-112211);
  if (!record) return 0;
  const OperatorEditorRecord before = *record;
  record_ = record;
  // A card given to the edited operator does not log him in: the login's
  // code is the one from before the editor.
  const LogerIdentity loggedIn = LogerSaveIdentity();
  // A card, key or scanner types into the focused field while the editor
  // is open: the login's reader when one runs, else the settings' reader
  // for the editor's time.
  bool started = false;
  if (!Loger().active) {
    COpcjeOgolne settings;
    if (ReaderLoginMode(settings.GetLoginMode())) {
      LogerStartParams params = LogerParamsFromSettings(settings.Data());
      params.keyboardEmulation = 1;
      started = LogerStart(params) == 1;
      if (!started) ModuleLogF("%s", "Edycja operatora - czytnik nie uruchomiony"_mz);
    }
  }
  SetReaderKeyboardEmulation(1);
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
  return std::memcmp(&before, record, sizeof before) != 0;
}

int CKelnerEdycja::HandleEvent(short controlId, short eventCode) {
  return GuardedDialogEvent(controlId, eventCode, [&] { return Event(controlId, eventCode); });
}

void CKelnerEdycja::ShowTypeFields(int type) {
  const bool driver = type == kOperatorDriver;
  const bool cook = type == kOperatorCook;
  const bool local = type == kOperatorLocalWaiter;
  HostSetControlsFlag(dialogs::kHidden, !driver, 16722, 16723, -1);
  HostSetControlsFlag(dialogs::kHidden, driver || cook, kEditorTables, kEditorRights, kEditorButtons, 16653, 16673,
                      -1);
  for (int n = 0; n < 10; ++n) HostSetControlFlag(16654 + n, dialogs::kHidden, driver || cook);
  HostSetControlsFlag(dialogs::kHidden, driver || cook || local, 16724, 16725, -1);
}

int CKelnerEdycja::Event(short controlId, short eventCode) {
  MESORA_TRACE(-112212);
  if (eventCode == dialogs::kStart) {
    HostSetControlText(0, "Właściwości operatora"_mz);
    for (int id = 0x4800; id <= 0x4815; ++id) HostSetControlFlag(id, dialogs::kHidden, 1);
    HostSetControlColor(26034, 0xE0FFFF);
    ShowTypeFields(record_ ? record_->type : 0);
    return 16639;  // the name first
  }
  OperatorEditorRecord work = *record_;
  if (controlId == kEditorType && (eventCode == dialogs::kSelect || eventCode == dialogs::kCommand)) {
    HostUpdateDialogData(&work, dialogs::kControlsToData);
    uint16_t w1 = 0, w5 = 0;
    TypeRightsSet(work.type, &w1, &w5);
    work.rights[0].word = w1;
    work.rights[4].word = w5;
    HostUpdateDialogData(&work, dialogs::kDataToControls);
    ShowTypeFields(work.type);
    return dialogs::kShowData;
  }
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
      HostUpdateDialogData(&work, dialogs::kDataToControls);
    }
    ChooseOperatorTables(1, work.number, work.name);
    return dialogs::kHandled;
  }
  if (eventCode == dialogs::kCommand && controlId == kEditorGroups) {
    HostUpdateDialogData(&work, dialogs::kControlsToData);
    HostBindFlagList(kEditorGroups, work.groupAccess, 450);
    if (HostChooseBoundFlags(kEditorGroups) == 1) HostUpdateDialogData(&work, dialogs::kDataToControls);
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
    std::memcpy(&block, work.rights, sizeof block);
    if (EditOperatorRights(&block, work.name) == dialogs::kOk) {
      std::memcpy(work.rights, &block, sizeof block);
      HostUpdateDialogData(&work, dialogs::kDataToControls);
    }
    return dialogs::kShowData;
  }
  return dialogs::kDefault;
}

int EditOperatorButtons(uint8_t* packed) {
  MESORA_TRACE(-112216);
  // The editor works on the station's current layout: it is the station's
  // again afterwards.
  ButtonBarLayout station;
  std::memcpy(station, CurrentButtonBarLayout(), sizeof station);
  struct Restore {
    const ButtonBarLayout& station;
    ~Restore() { std::memcpy(CurrentButtonBarLayout(), station, sizeof station); }
  } restore{station};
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

int ShowOperatorList(CKelner& operators, int listMode) {
  MESORA_TRACE(-112213);
  ListWindow window(operators, listMode);
  const int templateId = (listMode & 2) ? kOperatorListManaged : kOperatorListPointed;
  const int end = RunDialogWithSlots(&window, templateId, &window.current, 2);
  if (end == kListNoOperator) return -2;
  if (end == kListExit || end == dialogs::kCancel || end < 0) return -1;
  if (end == kListNoOperator) return -2;
  return window.current;
}

int ShowPlainList(CKelner& operators) {
  MESORA_TRACE(-112214);
  ListWindow window(operators, 0);
  const int end = RunDialogWithSlots(&window, kOperatorPlainList, &window.current, 2);
  return end == dialogs::kCancel || end < 0 ? -1 : window.current;
}

int OpenOperatorList() {
  MESORA_TRACE(-112215);
  CKelner operators;
  if (operators.OtworzPlikTabeliKelner() == 0) {
    operators.WczytajKelnerow(kAllOperatorTypes);
    operators.ZamknijPlikTabeliKelner();
  }
  ShowOperatorList(operators, 2);
  return 0;
}

}  // namespace mesora
