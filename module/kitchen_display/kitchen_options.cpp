/*
 * Holds two sets of settings, each edited through its own dialog. A display's options live as keys
 * in the settings store: Load fills a packed block, Run lets the dialog edit that block in place,
 * and Save writes it back. The terminal's two words live in a configuration record shared with
 * other settings, so they are written back under a lock. The terminal dialog also leads to the
 * options dialog or, for the web presentation, to the web setup.
 */
#include "module/kitchen_display/kitchen_options.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/core/log.h"
#include "module/core/messages.h"
#include "module/core/opcje.h"
#include "module/screen/screen_state_guard.h"
#include "module/core/settings_store.h"
#include "module/inc/host_edge.h"
#include "module/inc/run_dialog.h"
#include "module/inc/text_field.h"
#include "module/core/register_catalogue.h"
#include "module/inc/trace.h"
#include "module/kitchen/kitchen_web.h"
#include "module/kitchen/kuchnia.h"
#include "module/printer_settings/printers.h"

namespace mesora {

namespace {

constexpr int kOptionsTemplate = 31871;
constexpr int kTerminalTemplate = 31870;
// Printer p has the box with id 16732 + p, so the twelve boxes take 16732 to 16743 and their ids
// must stay consecutive.
constexpr int kFirstPrinterBox = 16732;
constexpr int kPrinterBoxes = 12;
constexpr int kSpeakerTest = 16724;
constexpr int kSoundTest = 16725;
constexpr int kSoundFileField = 16728;
constexpr int kChooseSoundFile = 16729;
constexpr int kPropertiesButton = 15616;
constexpr int kWebChoice = 16683;

// Clears the whole block first, so the words not named here, the first page marker and the alarm
// file start as zero or empty. The other four page markers are 0xFFFF, as in the constructor.
void SetDefaults(KitchenOptionsBlock& b) {
  std::memset(&b, 0, sizeof b);
  b.page2 = b.page3 = b.page4 = b.page5 = 0xFFFF;
  b.narrowColumns = kDefaultNarrowColumns;
  b.wideColumns = kDefaultWideColumns;
  b.printers = kDefaultPrinters;
}

// Success is judged by the low 16 bits alone: 0x10000 counts as read, 0x10001 does not.
bool ReadOk(int status) { return (status & 0xFFFF) == 0; }

// A 16-bit option word from a stored number (out of range: not taken).
bool OptionWord(int value, uint16_t* out) {
  // Accepts 0 to 65535. For -1 or 65536 it returns false and leaves the target as it was, which is
  // how a caller's default survives a bad number.
  if (value < 0 || value > 0xFFFF) return false;
  *out = static_cast<uint16_t>(value);
  return true;
}

}  // namespace

// The numbers go in threes, with the frequency first and the length second, and a single 0 stands
// where the next frequency would be. The table is static, so the returned pointer stays valid
// after the call.
const int32_t* KitchenAlarmTones() {
  static const int32_t tones[] = {1800, 60, 1, 2000, 60, 1, 1800, 60, 1, 2000, 60, 1, 1800, 60, 1,
                                  2000, 60, 1, 1800, 60, 1, 2000, 60, 1, 1800, 60, 1, 2000, 60, 1, 0};
  return tones;
}

// Sets the page markers but not the column and printer defaults, which come from Load. Calling
// Save on an object that was not loaded would store zeros for them.
CKlasaWlasciwosciKuchni::CKlasaWlasciwosciKuchni() {
  MESORA_TRACE(-41600);
  std::memset(&block_, 0, sizeof block_);
  block_.page2 = block_.page3 = block_.page4 = block_.page5 = 0xFFFF;
}

CKlasaWlasciwosciKuchni::~CKlasaWlasciwosciKuchni() = default;

void CKlasaWlasciwosciKuchni::Load() {
  MESORA_TRACE(-41601);
  SetDefaults(block_);
  // Seven words in one key: taken only when all seven read as words, so a
  // cut or damaged key keeps every default rather than a mix.
  int v[7];
  // INT_MIN marks a number that was not read. If a key holding "0,1,2" is reported as read, the
  // last four stay INT_MIN, OptionWord refuses them, and all seven defaults remain.
  for (int& x : v) x = INT_MIN;
  if (ReadOk(IniFileCall(1, "Gastro", "KuchniaOpcje", "%d,%d,%d,%d,%d,%d,%d", &v[0], &v[1], &v[2], &v[3], &v[4],
                         &v[5], &v[6]))) {
    uint16_t w[7];
    bool all = true;
    // Stops converting at the first refused number; the rest of w is then unset, so it may be used
    // only when all is true.
    for (int i = 0; i < 7; ++i) all = all && OptionWord(v[i], &w[i]);
    if (all) {
      // The order of the words is that of the stored key, not of the block. "0,1,2,74,255,0,0"
      // gives other 0, confirmations 1, messages 2, narrow columns 74, wide columns 255, alarm 0
      // and order view 0. Save must write the same order.
      block_.other = w[0];
      block_.confirmations = w[1];
      block_.messages = w[2];
      block_.narrowColumns = w[3];
      block_.wideColumns = w[4];
      block_.alarm = w[5];
      block_.orderView = w[6];
    } else {
      ModuleLogStepF("CKlasaWlasciwosciKuchni::Load", '!', "KuchniaOpcje niepelne: %d,%d,%d,%d,%d,%d,%d", v[0], v[1],
                     v[2], v[3], v[4], v[5], v[6]);
    }
  }
  int printers = INT_MIN;
  // Kept in a key of its own, so a bad seven-word key does not cost the printer choice, nor the
  // other way round. A number outside 16 bits leaves the default mask of 255, the lowest eight
  // bits.
  if (ReadOk(IniFileCall(1, "Gastro", "KuchniaDrukarki", "%d", &printers)) && printers != INT_MIN)
    OptionWord(printers, &block_.printers);
  char file[101] = {};
  if (ReadOk(IniFileCall(1, "Gastro", "KuchniaAlarmWave2", "%100s", file))) {
    file[100] = 0;
    PutText(block_.alarmFile, file);
  }
  // A copy taken at load time: later edits in the dialog change the block's word but not this one,
  // until Load runs again.
  orderView_ = block_.orderView;
}

void CKlasaWlasciwosciKuchni::Save() const {
  MESORA_TRACE(-41602);
  IniFileCall(2, "Gastro", "KuchniaOpcje", "%d,%d,%d,%d,%d,%d,%d", block_.other, block_.confirmations,
              block_.messages, block_.narrowColumns, block_.wideColumns, block_.alarm, block_.orderView);
  IniFileCall(2, "Gastro", "KuchniaDrukarki", "%d", block_.printers);
  char file[101] = {};
  // Copies at most 100 characters into a zeroed buffer of 101, so the text is terminated even when
  // the field is full.
  std::memcpy(file, block_.alarmFile, 100);
  IniFileCall(2, "Gastro", "KuchniaAlarmWave2", "%s", file);
}

// The dialog works directly on block_, and the event handler copies the controls into it before OK
// is pressed. After any other answer the block may therefore hold unconfirmed edits, so callers
// save on kOk alone.
int CKlasaWlasciwosciKuchni::Run() {
  MESORA_TRACE(-41603);
  return RunDialogWithSlots(this, kOptionsTemplate, &block_);
}

void CKlasaWlasciwosciKuchni::PlayAlarm(int mode) const {
  MESORA_TRACE(-41604);
  // The speaker test must sound even while the speaker box is unticked, so this mode skips the
  // check of the alarm word.
  if (mode == 1) {
    HostPlayTones(KitchenAlarmTones());
    return;
  }
  if (block_.alarm & kitchen_options::kSpeaker) HostPlayTones(KitchenAlarmTones());
  char file[101] = {};
  std::memcpy(file, block_.alarmFile, 100);
  if (file[0]) PlaySoundA(file, nullptr, 0x00020000 | 0x0001);
}

int CKlasaWlasciwosciKuchni::HandleEvent(short controlId, short eventCode) {
  return GuardedDialogEvent(controlId, eventCode, [&]() -> int {
    MESORA_TRACE(-41605);
    if (eventCode == dialogs::kStart) {
      for (int p = 0; p < kPrinterBoxes; ++p) {
        LocalPrinterRecord r{};
        GetLocalPrinterSettings(&r, p, nullptr);
        char name[42] = {};
        std::memcpy(name, r.name, sizeof r.name);
        // An empty name leaves the text of that box as it is.
        if (name[0]) HostSetControlText(kFirstPrinterBox + p, name);
      }
      return dialogs::kDefault;
    }
    if (eventCode != dialogs::kCommand) return dialogs::kDefault;
    switch (controlId) {
      case kChooseSoundFile: {
        // Takes over what the user has entered so far. Without this, writing the block back to the
        // controls after the choice would undo edits made since the last copy.
        HostUpdateDialogData(&block_, dialogs::kControlsToData);
        char chosen[261] = {};
        if (HostChooseFile("Wybierz dźwięk alarmowy"_mz, block_.alarmFile, "*.wav", "Pliki dźwiękowe"_mz, chosen,
                           sizeof chosen) != 1)
          return dialogs::kHandled;
        // The field has 101 bytes, so 100 characters and the closing zero just fit. A longer path
        // is refused whole, because a cut one would name another file.
        if (std::strlen(chosen) > 100) {
          ShowMessageBox("Uwaga"_mz, "Nazwa pliku z dźwiękiem jest dłuższa niż 100 znaków."_mz, 0x3C008);
          return dialogs::kHandled;
        }
        PutText(block_.alarmFile, chosen);
        HostUpdateDialogData(&block_, dialogs::kDataToControls);
        return kSoundFileField;
      }
      case kSpeakerTest:
        // The controls are copied first so that a test uses the settings now on screen, not those
        // the dialog was opened with.
        HostUpdateDialogData(&block_, dialogs::kControlsToData);
        PlayAlarm(1);
        return dialogs::kHandled;
      case kSoundTest:
        HostUpdateDialogData(&block_, dialogs::kControlsToData);
        PlayAlarm(2);
        return dialogs::kHandled;
      default:
        return dialogs::kDefault;
    }
  });
}

namespace {

#pragma pack(push, 1)
// The dialog's data record: the packing and the size check keep the two words at offsets 0 and 2.
struct TerminalConfigBlock {
  uint16_t flags;         // KitchenTerminalFlags
  uint16_t presentation;  // 0 in the program, 1 web browser
};
#pragma pack(pop)
static_assert(sizeof(TerminalConfigBlock) == 4);

class TerminalConfigDialog : public WDialogBase {
 public:
  TerminalConfigBlock block{};
  int HandleEvent(short controlId, short eventCode) override {
    return GuardedDialogEvent(controlId, eventCode, [&]() -> int {
      MESORA_TRACE(-41606);
      const bool presentationClick = eventCode == dialogs::kCommand && (controlId == 16682 || controlId == kWebChoice);
      if (eventCode == dialogs::kStart || presentationClick) {
        // On a click the block still holds the previous choice, so it is refreshed before the test
        // below. At the start it already holds the values from the configuration record.
        if (eventCode != dialogs::kStart) HostUpdateDialogData(&block, dialogs::kControlsToData);
        // The web presentation disables these two controls and the other one enables them again;
        // -1 ends the list of ids.
        HostSetControlsFlag(dialogs::kDisabled, block.presentation == kKitchenPresentationWeb ? 1 : 0, 16673, 16674,
                            -1);
        HostSetControlFlag(0, dialogs::kRepaint, 1);
        return presentationClick ? dialogs::kHandled : dialogs::kDefault;
      }
      if (eventCode == dialogs::kCommand && (controlId == kPropertiesButton || controlId == 0x3D00)) {
        // The presentation may have been changed since the block was last filled, and it decides
        // which setup opens.
        HostUpdateDialogData(&block, dialogs::kControlsToData);
        if (block.presentation == kKitchenPresentationWeb) {
          ConfigureKitchenWeb();
          return dialogs::kHandled;
        }
        CKlasaWlasciwosciKuchni options;
        options.Load();
        // The options are stored as soon as their own dialog is confirmed, so cancelling the
        // terminal dialog afterwards does not take them back.
        if (options.Run() == dialogs::kOk) options.Save();
        return dialogs::kHandled;
      }
      return dialogs::kDefault;
    });
  }
};

}  // namespace

// The record is not locked while the dialog is open, so others can change it meanwhile. The result
// is 0 on every path; a failed save is told to the user by a message, while a failed first read
// ends quietly.
int ConfigureKitchenTerminal() {
  MESORA_TRACE(-41607);
  ScreenStateGuard guard;
  GastroOptionsRecord record{};
  if (HostReadWriteConfigRecord(-1, kGastroOptionsRecordNo, &record, sizeof record) < 0) return 0;
  TerminalConfigDialog dialog;
  dialog.block.flags = record.kitchenSettings;
  dialog.block.presentation = record.kitchenSettings2;
  if (RunDialogWithSlots(&dialog, kTerminalTemplate, &dialog.block) != dialogs::kOk) return 0;
  // Read again under the lock so that only the two words change.
  if (HostLockConfigRecord(kGastroOptionsRecordNo) != 0) {
    ShowMessageBox("Uwaga"_mz, "Nie udało się zapisać konfiguracji terminala kuchennego."_mz, 0x3C008);
    return 0;
  }
  GastroOptionsRecord fresh{};
  int result = 0;
  // Writing back the first copy would overwrite whatever was changed in the record's other fields
  // while the dialog was open.
  if (HostReadWriteConfigRecord(-1, kGastroOptionsRecordNo, &fresh, sizeof fresh) >= 0) {
    fresh.kitchenSettings = dialog.block.flags;
    fresh.kitchenSettings2 = dialog.block.presentation;
    if (HostReadWriteConfigRecord(1, kGastroOptionsRecordNo, &fresh, sizeof fresh) < 0) result = -1;
  } else {
    result = -1;
  }
  // Released whether or not the write succeeded, and before the message box, so the lock is not
  // held while the user reads.
  HostUnlockConfigRecord(kGastroOptionsRecordNo);
  if (result != 0) ShowMessageBox("Uwaga"_mz, "Nie udało się zapisać konfiguracji terminala kuchennego."_mz, 0x3C008);
  return 0;
}

}  // namespace mesora
