/*
 * Runs the caller-identification dialogs of one object: the three-page configuration, the modem
 * commands, the exchange password and the day's call list. Host events enter through HandleSlot,
 * which passes them to an event handler or a row function. The page's controls are read into a
 * temporary copy to adapt the page and run tests; settings itself is filled from them on Apply.
 * saved holds the last loaded or applied state, and on closing it is compared with settings to
 * decide whether the device must be switched off, the settings stored and the device switched on
 * again. A timer event reloads the call log when its file's time changes.
 */
#include "module/callerid/config_dialog.h"

#include <array>
#include <cstring>
#include <initializer_list>
#include <string>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/callerid/phone_books.h"
#include "module/callerid/device_notices.h"
#include "module/callerid/serial_modem.h"
#include "module/core/messages.h"
#include "module/screen/screen_state_guard.h"
#include "module/inc/host_edge.h"
#include "module/inc/text_field.h"
#include "module/inc/trace.h"

namespace mesora {
namespace {

// Controls of the configuration dialog.
constexpr short kApply = 16386;
constexpr short kPortLabel = 16651, kPortList = 16652;
constexpr short kParameters = 16661, kTest = 16671, kCommands = 16672;
constexpr short kAppLink = 16795;
constexpr short kTextBookTest = 16683, kDatabaseTest = 16686;
// Controls of the modem commands dialog.
constexpr short kFirstAnswer = 16662;
constexpr short kDefaults = 0x3D00, kCheckModem = 0x3E00;

// A slot the object does not handle: events the host acts on by itself.
constexpr int kPlainEventSlot = 2;

// The three pages: their tabs and the controls each shows.
constexpr short kPageTabs[3] = {16640, 16680, 16690};
// ShowPage touches nothing but the ids listed here, so a control left out of these lists keeps its
// visibility whichever tab is chosen.
const std::initializer_list<short> kPageControls[3] = {
    {16641, 16643, kPortLabel, kPortList, kParameters, kTest, kCommands, 16794, kAppLink},
    {16681, 16682, kTextBookTest, 16684, 16685, kDatabaseTest},
    {16385}};

// Shows the controls of one page and hides the others'.
void ShowPage(int page) {
  // The lists of the other pages are hidden on each call, so the caller need not know which page
  // was open: ShowPage(1) shows the second list and hides the first and third.
  for (int p = 0; p < 3; ++p)
    for (short id : kPageControls[p]) HostSetControlFlag(id, dialogs::kHidden, p == page ? 0 : 1);
}

// An exchange port of 0 in the settings is replaced by the default of the chosen exchange.
constexpr int kSlicanDefaultPort = 5524;
constexpr int kPlatanDefaultPort = 5001;

// The host's network address dialog's record.
#pragma pack(push, 1)
struct NetworkAddressRecord {
  char address[41];
  uint16_t port;
  uint16_t reserved;
};
#pragma pack(pop)
// 41 + 2 + 2 = 45 bytes. Without the packing the port would usually move to an even offset and the
// record would grow to 46.
static_assert(sizeof(NetworkAddressRecord) == 45);

// The data of the modem commands dialog: the commands and the answers.
constexpr size_t kCommandsDataOffset = offsetof(CallerIdSettings, commands);

// Runs a template with the object's handler slots (the event slot first,
// then the lists' row slots in template order).
int RunWithSlots(WDialogBase* dialog, int templateId, void* data, std::initializer_list<int> slots) {
  // Owns the thunks made for one run. They are released after HostRunDialog has returned, because
  // the host calls through them for as long as the dialog is open.
  struct Thunks {
    std::array<HostThunk*, 4> made{};
    ~Thunks() {
      for (HostThunk* t : made)
        if (t) GuardedCallback([t] { HostReleaseThunk(t); });
    }
  } thunks;
  int n = 0;
  // The array has room for four thunks and the index is not checked, so a longer slot list needs a
  // larger array. The order of the slots must follow the template.
  for (int slot : slots) thunks.made[static_cast<size_t>(n++)] = HostMakeThunk(dialog, slot);
  return HostRunDialog(dialog, templateId, data, thunks.made.data(), n);
}

const char* Reminder() { return "Użyj przycisku 'Zastosuj', gdy zmieniasz/włączasz sposób identyfikacji"_mz; }

bool IsSerial(int type) { return type == kCallerIdModem || type == kCallerIdGsm; }
bool IsExchange(int type) { return type == kCallerIdSlican || type == kCallerIdPlatan; }

}  // namespace

// The two page fields start at -1 because the start event takes 0 in them as the choice of that
// page. Clearing the whole record also sets any padding bytes, which the later memcmp compares.
CKonfiguracjaCallerID::CKonfiguracjaCallerID() {
  std::memset(&settings, 0, sizeof settings);
  settings.phoneBooksPage = -1;
  settings.recentPage = -1;
  std::memcpy(&saved, &settings, sizeof saved);
}

CKonfiguracjaCallerID::~CKonfiguracjaCallerID() = default;

// The slot number is the one given to RunWithSlots: the event slot serves the configuration
// dialog, 3 the modem commands, 22 and 23 the rows with and without a date. For rows the first
// argument is the row number. Other slots go to the base class.
intptr_t CKonfiguracjaCallerID::HandleSlot(int slot, short a, short b) {
  if (slot == dialogs::kEventSlot) return GuardedDialogEvent(a, b, [&] { return HandleEvent(a, b); });
  if (slot == 3) return GuardedDialogEvent(a, b, [&] { return HandleEvent3(a, b); });
  if (slot == 22) return GuardedCallback(intptr_t{0}, [&] { return HandleEvent22(a); });
  if (slot == 23) return GuardedCallback(intptr_t{0}, [&] { return HandleEvent23(a); });
  return WDialogBase::HandleSlot(slot, a, b);
}

int CKonfiguracjaCallerID::LoadCallLog() {
  MESORA_TRACE(-931050);
  // The namespace is needed: the member of the same name hides the free function that fills the
  // log.
  return mesora::LoadCallLog(log);
}

// Gives the host one list row as text with a carriage return after each column, or the row count
// for a negative row. A row past the end gives 0.
intptr_t CKonfiguracjaCallerID::Row(int row, bool withDate) {
  const int count = static_cast<int>(log.entries.size());
  if (row < 0) return count;
  // The first row asked for after a reload is answered with 0 and clears the mark; the next
  // request gives rows again. The count above is answered without touching the mark.
  if (log.reloaded) {
    log.reloaded = 0;
    return 0;
  }
  if (row >= count) return 0;
  // The log holds the oldest call first and the list shows the newest first: with 5 entries row 0
  // is entry 4 and row 4 is entry 0.
  const CallRecord& e = log.entries[static_cast<size_t>(count - 1 - row)];
  const std::string date = FieldText(e.date), time = FieldText(e.time), number = FieldText(e.number),
                    text = FieldText(e.text), extra = FieldText(e.extra);
  if (withDate)
    std::snprintf(row_, sizeof row_, "%d\r%s\r%s\r%s\r%s\r%s\r", row + 1, date.c_str(), time.c_str(), number.c_str(),
                  text.c_str(), extra.c_str());
  else
    std::snprintf(row_, sizeof row_, "%d\r%s\r%s\r%s\r%s\r", row + 1, time.c_str(), number.c_str(), text.c_str(),
                  extra.c_str());
  // A tab in a description shows as a blank.
  for (char* p = row_; *p; ++p)
    if (*p == '\t') *p = ' ';
  // The text lives in the object, so the pointer outlives this call, but the next row overwrites
  // it. Text beyond the 512 bytes of the buffer is cut.
  return reinterpret_cast<intptr_t>(row_);
}

intptr_t CKonfiguracjaCallerID::HandleEvent22(int row) {
  MESORA_TRACE(-931051);
  return Row(row, true);
}

intptr_t CKonfiguracjaCallerID::HandleEvent23(int row) {
  MESORA_TRACE(-931052);
  return Row(row, false);
}

// The host writes the chosen row into chosenRow_, which was handed over as the dialog's data. It
// counts from the newest call, so it is turned into a log index in the same way as in Row.
int CKonfiguracjaCallerID::RunCallLog(char* number, int size) {
  MESORA_TRACE(-931053);
  LoadCallerIdOptions(&settings);
  LoadCallLog();
  chosenRow_ = 0;
  // The list's procedure leaves every event to the host.
  const int end = RunWithSlots(this, kCallListTemplate, &chosenRow_, {kPlainEventSlot, 23});
  const int count = static_cast<int>(log.entries.size());
  // The test against the count also covers an empty log, where row 0 does not exist; number then
  // stays as the caller left it.
  if (end == dialogs::kOk && number && size > 0 && chosenRow_ < count)
    PutText(number, static_cast<size_t>(size), FieldText(log.entries[static_cast<size_t>(count - 1 - chosenRow_)].number).c_str());
  return end;
}

// Enables the controls that suit the device type in work, which may be a choice not yet applied.
// An exchange has parameters but no serial port, test or commands; types that are neither serial
// nor exchange have none of the five.
void CKonfiguracjaCallerID::UpdateDeviceControls(const CallerIdSettings& work, bool redraw) {
  MESORA_TRACE(-931054);
  const int type = work.deviceType;
  if (IsSerial(type)) {
    HostSetControlsFlag(dialogs::kDisabled, 0, kPortLabel, kPortList, kParameters, kTest, kCommands, -1);
    // With no port chosen the port list stays enabled, so that one can be picked, while the three
    // buttons that need a port are disabled.
    if (work.serialPort == 0) HostSetControlsFlag(dialogs::kDisabled, 1, kParameters, kTest, kCommands, -1);
  } else if (IsExchange(type)) {
    HostSetControlsFlag(dialogs::kDisabled, 0, kParameters, -1);
    HostSetControlsFlag(dialogs::kDisabled, 1, kPortLabel, kPortList, kTest, kCommands, -1);
  } else {
    HostSetControlsFlag(dialogs::kDisabled, 1, kPortLabel, kPortList, kParameters, kTest, kCommands, -1);
  }
  if (redraw) HostRedrawControls(kPortLabel, kPortList, kParameters, kTest, kCommands, -1);
}

// Handles the configuration dialog's events. Ticks are dealt with first and leave early; the other
// events may refresh the controls, and commands then go on to Command.
int CKonfiguracjaCallerID::HandleEvent(short controlId, short eventCode) {
  MESORA_TRACE(-931055);
  CallerIdState& state = CallerIdStateRecord();
  if (eventCode == dialogs::kTick) {
    // A device thread may be waiting for the answer to its question, so its boxes are shown on
    // each tick, before the log is looked at.
    ShowDeviceNotices();
    const std::string name = CallLogFileName();
    int64_t modified = 0, size = 0;
    // The time last seen is kept in the shared state, not in this object. A file whose stamp
    // cannot be read leaves the list as it is.
    if (HostFileStamp(name.c_str(), &modified, &size) && modified != state.callLogTime) {
      LoadCallLog();
      HostSetControlFlag(0, dialogs::kRepaint, 1);
      state.callLogTime = modified;
      log.reloaded = 1;
      return dialogs::kShowData;
    }
    return dialogs::kDefault;
  }
  // The controls are read into this copy, so choices not yet applied can steer the page and the
  // tests while settings keeps its values.
  CallerIdSettings work;
  std::memcpy(&work, &settings, sizeof work);
  if (eventCode == dialogs::kStart) {
    // The phone books page wins when both fields are 0; when neither is 0 the device page opens.
    ShowPage(settings.phoneBooksPage == 0 ? 1 : settings.recentPage == 0 ? 2 : 0);
  } else if (eventCode == dialogs::kCommand) {
    for (int p = 0; p < 3; ++p)
      if (controlId == kPageTabs[p]) {
        ShowPage(p);
        HostSetControlFlag(0, dialogs::kRepaint, 1);
      }
  }
  if (eventCode == dialogs::kStart || eventCode == dialogs::kCommand ||
      (eventCode == dialogs::kSelect && controlId == kPortList)) {
    HostUpdateDialogData(&work, dialogs::kControlsToData);
    // At the start event the controls get their flags without a redraw; later changes need one to
    // become visible.
    UpdateDeviceControls(work, eventCode != dialogs::kStart);
    HostSetDialogTimer(500);
    HostSetControlUrl(kAppLink, state.options.appAddress.c_str());
    HostSetControlText(kAppLink, state.options.appAddress.c_str());
  }
  if (eventCode != dialogs::kCommand) return dialogs::kDefault;
  return Command(controlId, work);
}

// Carries out the dialog's buttons. work holds what the controls show now and settles the device
// type and the phone book paths; results of the parameter dialogs go straight into settings and
// are stored on Apply or when the dialog is closed with OK.
int CKonfiguracjaCallerID::Command(short controlId, const CallerIdSettings& work) {
  MESORA_TRACE(-931056);
  CallerIdState& state = CallerIdStateRecord();
  switch (controlId) {
    case kParameters: {
      if (IsExchange(work.deviceType)) {
        const int defaultPort = work.deviceType == kCallerIdSlican ? kSlicanDefaultPort : kPlatanDefaultPort;
        if (settings.exchangePort == 0) settings.exchangePort = static_cast<uint16_t>(defaultPort);
        settings.reservedTcp = 0;
        NetworkAddressRecord address{};
        PutText(address.address, FieldText(settings.exchangeAddress).c_str());
        address.port = static_cast<uint16_t>(defaultPort);
        if (HostNetworkAddressDialog(&address, 4) == 1) PutText(settings.exchangeAddress, FieldText(address.address).c_str());
        if (work.deviceType == kCallerIdSlican) {
          // The password is edited in a local copy, so a cancelled dialog or a number outside 0 to
          // 9999 leaves the stored one unchanged.
          int16_t password = settings.slicanPassword;
          if (RunWithSlots(this, kExchangePasswordTemplate, &password, {0}) == dialogs::kOk) {
            if (password >= 0 && password <= 9999) settings.slicanPassword = password;
            else ShowMessageBox("uwaga", "Hasło centralki to liczba od 0 do 9999"_mz, 0);
          }
        }
      } else {
        // The serial dialog works on five words in a fixed order, and they must be copied back in
        // that same order. Any result other than 1 drops the edits.
        int16_t words[5] = {settings.speedIndex, settings.dataBits, settings.stopBits, settings.parity,
                            settings.flowControl};
        if (HostSerialParamsDialog(words, 15) == 1) {
          settings.speedIndex = words[0];
          settings.dataBits = words[1];
          settings.stopBits = words[2];
          settings.parity = words[3];
          settings.flowControl = words[4];
        }
      }
      return dialogs::kHandled;
    }
    case kTest: {
      ShowMessageBox("uwaga", Reminder(), 0);
      char text[64] = {};
      // The flag is up just while the box is open and is cleared whether the box ends with a
      // number or is cancelled.
      state.typeNumbers = 1;
      const int ok = HostInputBox("Czekam na telefon...", text, sizeof text, 8);
      state.typeNumbers = 0;
      if (ok == 1) ShowMessageF("uwaga", "Numer telefonu: %s", 0, text);
      return dialogs::kHandled;
    }
    case kCommands: {
      ShowMessageBox("uwaga", Reminder(), 0);
      RunWithSlots(this, kModemCommandsTemplate, reinterpret_cast<char*>(&settings) + kCommandsDataOffset, {3});
      return dialogs::kHandled;
    }
    case kApply: {
      // The device goes off before the controls are read, while settings still names the type
      // chosen earlier. Refreshing saved afterwards means that closing with OK and no further
      // change does not restart the device.
      CallerIdOff(settings.deviceType);
      HostUpdateDialogData(&settings, dialogs::kControlsToData);
      SaveCallerIdOptions(&settings);
      std::memcpy(&saved, &settings, sizeof saved);
      CallerIdOn();
      LoadCallLog();
      HostSetControlFlag(0, dialogs::kRepaint, 1);
      log.reloaded = 1;
      return dialogs::kShowData;
    }
    case kTextBookTest:
    case kDatabaseTest: {
      char number[64] = {};
      if (HostInputBox("Wpisz numer telefonu wraz z numerem kierunkowym", number, 41, 8) != 1)
        return dialogs::kHandled;
      char name[256] = {}, town[256] = {}, street[256] = {}, message[256] = {};
      // Both tests use the path from the controls, so a phone book can be tried before it is
      // applied. Result 1 is a hit and 3 a book that could not be opened; the text book also has 2
      // for its index file.
      if (controlId == kTextBookTest) {
        const int found = LookUpInTextPhoneBooks(number, name, town, street, work.textBookPath, message);
        if (found == 1) ShowMessageF("Znaleziono", "Nazwa: %s\nMiasto:%s\nUlica:%s\n", 0, name, town, street);
        else if (found == 2) ShowMessageF("uwaga", "Nie otwarto pliku indeksów bazy telefonów: %s\n"_mz, 0, message);
        else if (found == 3) ShowMessageF("uwaga", "Nie otwarto pliku bazy telefonów: %s\n"_mz, 0, message);
        else ShowMessageF("uwaga", "Szukano telefonu: %s\nNie znaleziono w bazie TPSA/Ditel 2003-2004"_mz, 0, message);
      } else {
        const int found = LookUpInPhoneBookDatabase(number, name, town, street, work.databasePath, message);
        const std::string path = FieldText(work.databasePath);
        if (found == 1) ShowMessageF("Znaleziono", "Nazwa: %s\nMiasto:%s\nUlica:%s\n", 0, name, town, street);
        else if (found == 3) ShowMessageF("uwaga", "Nie otwarto pliku bazy telefonów: %s\n"_mz, 0, path.c_str());
        else ShowMessageF("uwaga", "Szukano telefonu: %s\nNie znaleziono w bazie"_mz, 0, message);
      }
      return dialogs::kHandled;
    }
    default: return dialogs::kDefault;
  }
}

// Sends the commands to the modem in order and puts each answer beside its command. It works on
// settings, so the caller must read the controls first and write them back afterwards.
int CKonfiguracjaCallerID::CheckModem() {
  MESORA_TRACE(-931057);
  CallerIdSettings& s = settings;
  for (int i = 0; i < kModemCommands; ++i) {
    // Old answers are cleared before the first command is sent, so a row that is skipped or not
    // reached stays blank.
    s.answers[i][0] = 0;
    HostSetControlText(kFirstAnswer + i, "");
    HostRedrawControl(kFirstAnswer + i);
  }
  for (int i = 0; i < kModemCommands; ++i) {
    const std::string command = FieldText(s.commands[i]);
    if (command.empty()) continue;
    char reply[2600] = {};
    const int answer = SendModemCommand(command.c_str(), reply, sizeof reply);
    std::string shown;
    if (answer == -2) {
      shown = "modem nie odpowiedział"_mz;
    } else {
      // The answer has to fit one line, so line ends are dropped: "\r\nOK\r\n" is shown as "OK".
      for (const char* p = reply; *p; ++p)
        if (*p != '\r' && *p != '\n') shown += *p;
    }
    PutText(s.answers[i], shown.c_str());
    HostSetControlText(kFirstAnswer + i, FieldText(s.answers[i]).c_str());
    HostRedrawControl(kFirstAnswer + i);
    // After one command without a reply the rest are not sent, which spares waiting for each of
    // them in turn.
    if (answer == -2) break;
  }
  HostSetControlFlag(0, dialogs::kRepaint, 1);
  return dialogs::kShowData;
}

// Handles the modem commands dialog. Its data is the part of settings that starts at the commands,
// so edits land in settings without passing through work.
int CKonfiguracjaCallerID::HandleEvent3(short controlId, short eventCode) {
  MESORA_TRACE(-931058);
  char* data = reinterpret_cast<char*>(&settings) + kCommandsDataOffset;
  if (eventCode == dialogs::kStart) {
    // Answers belong to one visit of the dialog; they are cleared before the data is copied to the
    // controls.
    std::memset(settings.answers, 0, sizeof settings.answers);
    if (!SerialCallerActive()) HostSetControlsFlag(dialogs::kDisabled, 1, kCheckModem, -1);
    HostUpdateDialogData(data, dialogs::kDataToControls);
    return dialogs::kDefault;
  }
  if (eventCode != dialogs::kCommand) return dialogs::kDefault;
  if (controlId == kDefaults) {
    // The controls are read first, so that writing the data back after the commands were replaced
    // does not lose what else was typed.
    HostUpdateDialogData(data, dialogs::kControlsToData);
    DefaultModemCommands(settings.deviceType, settings.commands);
    HostUpdateDialogData(data, dialogs::kDataToControls);
    HostSetControlFlag(0, dialogs::kRepaint, 1);
    return dialogs::kShowData;
  }
  if (controlId == kCheckModem) {
    HostUpdateDialogData(data, dialogs::kControlsToData);
    const int answer = CheckModem();
    HostUpdateDialogData(data, dialogs::kDataToControls);
    return answer;
  }
  return dialogs::kDefault;
}

// Returns 1 when the dialog closed with OK and settings differ from saved; the device is then
// restarted with the new settings. Changes already taken over by Apply do not count, because Apply
// refreshed saved.
int CKonfiguracjaCallerID::RunConfiguration() {
  MESORA_TRACE(-931059);
  LoadCallerIdOptions(&settings);
  LoadCallLog();
  std::memcpy(&saved, &settings, sizeof saved);
  const int end = RunWithSlots(this, kCallerIdConfigTemplate, &settings, {dialogs::kEventSlot, 22});
  // The dialog's own state never counts as a change.
  saved.settingsPage = settings.settingsPage;
  saved.phoneBooksPage = settings.phoneBooksPage;
  saved.recentPage = settings.recentPage;
  saved.listPosition = settings.listPosition;
  // Modem answers are not settings; they are cleared in both records so that checking the modem
  // does not look like a change.
  std::memset(saved.answers, 0, sizeof saved.answers);
  std::memset(settings.answers, 0, sizeof settings.answers);
  if (end != dialogs::kOk) return 0;
  if (std::memcmp(&saved, &settings, sizeof saved) == 0) return 0;
  // The old type is named here, since settings may already hold another one.
  CallerIdOff(saved.deviceType);
  SaveCallerIdOptions(&settings);
  CallerIdOn();
  return 1;
}

int PickCallFromLog(char* number) {
  MESORA_TRACE(-931060);
  CKonfiguracjaCallerID dialog;
  // Without a buffer the size is 0, and the list runs without handing back a number.
  return dialog.RunCallLog(number, number ? 40 : 0);
}

int OpenCallerIdConfiguration(int) {
  MESORA_TRACE(-931061);
  // Declared before the dialog, so it is destroyed after it and covers the dialog's whole life.
  ScreenStateGuard touch;
  CKonfiguracjaCallerID dialog;
  dialog.RunConfiguration();
  return 0;
}

}  // namespace mesora
