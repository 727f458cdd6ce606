// The general settings' pages and the reader dialogs of the login page.
#include "module/app/options_pages.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "hostapi/host_slots.h"
#include "hostapi/look_font.h"
#include "hostapi/mazovia.h"
#include "module/login/login.h"
#include "module/login/login_programming.h"
#include "module/login/login_reader.h"
#include "module/core/messages.h"
#include "module/screen/screen_state_guard.h"
#include "module/core/settings_store.h"
#include "module/core/time_charges.h"
#include "module/inc/host_edge.h"
#include "module/inc/trace.h"
#include "module/buttons/order_commands.h"

namespace mesora {

namespace {

// Controls of the local page.
enum LocalControl : int {
  kWarehouseRange = 16642,
  kGroupRange = 16643,
  kKeepStock = 16703,
  kProductionLabel = 16732,
  kProduction = 16733,
  kToneTest = 16724,
  kSoundTest = 16725,
  kAlarmFile = 16729,
  kUserProgram = 16739,
  // First of three consecutive buttons, 16803 to 16805; the distance from this id is the index
  // into fontTexts.
  kFontStyle0 = 16803,
  kBackgroundColour = 16806,
  kPictureFolder = 16807,
};

// Controls of the login page.
enum LoginControl : int {
  kModeList = 16385,
  kModeTab = 16741,
  kPortLabel = 16644,
  kPort = 16645,
  kAdapterLabel = 16656,
  kAdapter = 16657,
  kLogoutLabel = 16659,
  kLogout = 16660,
  kFileLabel = 16661,
  kFile = 16662,
  kPortSettings = 17408,
  kTest = 15616,         // F3
  kMagnetic = 15872,     // F4
  kProximity = 16128,    // F5
  kOneWire = 16384,      // F6
  kJarltech = 16640,     // F7
  kLongShine = 16896,    // F8
};

// Controls of the global page.
enum GlobalControl : int {
  // First of ten consecutive controls, one for each super group's set of 450 flags.
  kSuperGroup0 = 16652,
  kCashRequired = 16679,   // numbering flag 0x04
  kCashPerWaiter = 16680,  // 0x08
  kReportPerStation = 16681,  // 0x10
  kRestaurantOption0 = 16709,  // bit n: 16709 + n
  kTipOption = 16718,          // bit 9
  kUpwardsOnly = 16719,        // bit 10
  kDescriptionsPerStationBox = 16721,  // bit 12
  kTipLabel = 16722,
  kTipPercent = 16723,
  kDescriptions = 16724,
  kRwDescriptions = 16725,
  kTipExemptionLabel = 16726,
  kTipExemption = 16727,
  kDeliveryProduct = 16775,
  kDeliveryProductName = 16776,
  kTariffTest = 16836,
  kDayReport = 16837,
  // First of seven consecutive colour buttons, 16941 to 16947.
  kColour0 = 16941,
};

// The reader dialogs' buttons.
constexpr int kDefaults = 15616;  // F3 "Domyślnie" / "Domyślne" / "Odczytaj"

constexpr int kYes = 0x5009;  // a yes/no box answered yes
constexpr int kProductsTable = 147;

// The colour-table entry a colour button of the "Dod." page edits: button
// "~1~ - A" the colour of products with colour A (colour number 1), the
// entry the product buttons take by that number, and so on to G (7).
// Entry 0 (no colour) is never shown.
int ColourEntryOfButton(int button) { return button + 1; }

// Login modes for which the port and its settings can be edited. ShowLoginControls greys those
// controls for the rest, such as 3 and 12.
bool NeedsPort(int mode) {
  switch (mode) {
    case 2: case 4: case 6: case 7: case 9: case 10: case 11: case 13:
      return true;
    default:
      return false;
  }
}

// Takes the size from the field's type, so it works only on real arrays. Longer text is cut to N -
// 1 characters, the result always ends in a zero, and null becomes an empty text.
template <size_t N>
void CopyText(char (&field)[N], const char* text) {
  std::snprintf(field, N, "%s", text ? text : "");
}

// The program buttons of the local page: the button, its field (-1 the
// user program) and the chooser's title.
struct ProgramButton {
  int button;
  int field;
  const char* title;
};
const ProgramButton kProgramButtons[] = {
    {16739, -1, "Wybierz program użytkownika"_mz},
    {16754, 0, "Program do uruchomienia na wejście do zamówienia"_mz},
    {16758, 1, "Program do uruchomienia na wyjście z zamówienia"_mz},
    {16760, 2, "Program do uruchomienia przed wydrukiem w kuchni"_mz},
    {16762, 3, "Program do uruchomienia przed wydrukiem rachunku wstępnego"_mz},
    {16764, 4, "Program do uruchomienia po wydruku w kuchni"_mz},
    {16766, 5, "Program do uruchomienia po zmianie ilości"_mz},
    {16768, 6, "Program do uruchomienia przed rachunkiem końcowym"_mz},
};

// Page markers are the dialog's own state: two data copies that differ
// only in them hold the same settings.
void ClearMarkers(OptionsData& d) {
  LocalOptionsPage& l = d.local;
  l.markerProducts = l.markerPlugins = l.markerLook = l.markerOther = l.markerPrint = l.markerAlarms =
      l.markerStation = 0;
  d.login.marker = d.login.markerEnd = 0;
  GlobalOptionsPage& g = d.global;
  g.markerNumbering = g.markerSuperGroups = g.markerOptions = g.markerFiscal = g.markerSets = g.markerTakeaway =
      g.markerKeys = g.markerReservations = g.markerExtra = 0;
  // RunPage sets this to 0xFFFF for the global page, so it too would make unchanged settings look
  // different.
  g.hiddenListValue = 0;
}

// Compares copies byte by byte, so the live settings keep their markers. The bytes behind the end
// of a text count as well: a field with the same visible text but another remainder is taken as a
// change.
bool SameSettings(const OptionsData& a, const OptionsData& b) {
  OptionsData x = a, y = b;
  ClearMarkers(x);
  ClearMarkers(y);
  return std::memcmp(&x, &y, sizeof x) == 0;
}

// Puts the line parameters together from two places: the port and the adapter type come from the
// login page, the four values between them from words 1 to 4 of the port settings. Words 0 and 5
// are not used.
LogerLineParams LineParamsOf(const OptionsData& d) {
  int16_t w[6];
  std::memcpy(w, d.readerPortSettings, sizeof w);
  LogerLineParams p{static_cast<int16_t>(d.login.readerPort), w[1], w[2], w[3], w[4],
                    static_cast<int16_t>(d.login.adapterType)};
  return p;
}

// Runs a template with the handler slots given (the first the event
// procedure, the rest the row sources of its lists in template order).
int RunWithSlots(WDialogBase* dialog, int templateId, void* data, std::initializer_list<int> slots) {
  // Starts out as null pointers, so the release below touches only the entries that were really
  // made.
  std::array<HostThunk*, 16> made{};
  // Declared before the first handler is made, so the handlers are released on each way out,
  // including an exception halfway through the loop. They have to live until HostRunDialog has
  // returned, since the host calls the dialog through them.
  struct Release {
    std::array<HostThunk*, 16>& t;
    ~Release() {
      for (HostThunk* h : t)
        if (h) GuardedCallback([h] { HostReleaseThunk(h); });
    }
  } release{made};
  int n = 0;
  for (int slot : slots) {
    // Slots beyond the sixteenth are dropped without a message. The global page uses exactly 16:
    // one event procedure, twelve key lists and three group lists. Another list there needs a
    // larger array.
    if (n == static_cast<int>(made.size())) break;
    made[static_cast<size_t>(n++)] = HostMakeThunk(dialog, slot);
  }
  return HostRunDialog(dialog, templateId, data, made.data(), n);
}

}  // namespace

// The order of the login modes has to be ready before a page runs, because ModeOfRow, RowOfMode
// and the rows of the mode list all read it.
COpcjeOgolneDialog::COpcjeOgolneDialog(COpcjeOgolne& options) : options_(options), d_(options.Data()) {
  COpcjeOgolne::SortLoginModes(order_);
}

// Single entry for the host's calls; the slot number decides what a and b mean. For an event
// procedure they are control and event, for a row source a is the row and b is unused. The calls
// run inside GuardedCallback, with 0 as its fallback value.
intptr_t COpcjeOgolneDialog::HandleSlot(int slot, short a, short b) {
  return GuardedCallback<intptr_t>(0, [&]() -> intptr_t {
    switch (slot) {
      case kLocalSlot: return LocalEvent(a, b);
      case kLoginSlot: return LoginEvent(a, b);
      case kProximitySlot: return HandleEvent4(a, b);
      case kGlobalSlot: return GlobalEvent(a, b);
      case kKeyboardMagneticSlot: return HandleEvent7(a, b);
      case kMeraSlot: return HandleEvent8(a, b);
      case kLoginModeRowsSlot: return HandleEvent22(a);
      case kKeyRowsSlot: return HandleEvent23(a);
      case kGroupRowsSlot: return HandleEvent24(a);
      // For the simple reader dialogs, magnetic and Dallas, which need no reaction of their own.
      case kPlainSlot: return dialogs::kDefault;
      default: return WDialogBase::HandleSlot(slot, a, b);
    }
  });
}

// A row outside the list counts as mode 0, so a bad selection cannot read past the array.
int COpcjeOgolneDialog::ModeOfRow(int row) const {
  return row >= 0 && row < kLoginModeCount ? order_[row] : 0;
}

// A mode that is not in the list falls back to the row of mode 0. That mode must therefore be in
// order_, as the fallback calls this function again to find it.
int COpcjeOgolneDialog::RowOfMode(int mode) const {
  for (int i = 0; i < kLoginModeCount; ++i)
    if (order_[i] == mode) return i;
  return RowOfMode(0);
}

int COpcjeOgolneDialog::RunPage(int page) {
  MESORA_TRACE(-23071);
  switch (page) {
    case kLocalPage:
      return RunWithSlots(this, kLocalOptionsTemplate, &d_.local, {kLocalSlot});
    case kLoginPage: {
      d_.login.marker = 0;
      // While the dialog is open, loginMode holds a row of the sorted list, not a mode. If mode 13
      // stands in row 2, the field is 2 until the dialog ends and 13 afterwards. This is why the
      // handlers go through ModeOfRow, and why the conversion back is done whatever the answer
      // was.
      d_.login.loginMode = static_cast<uint16_t>(RowOfMode(d_.login.loginMode));
      const int answer = RunWithSlots(this, kLoginOptionsTemplate, &d_.login, {kLoginSlot, kLoginModeRowsSlot});
      d_.login.loginMode = static_cast<uint16_t>(ModeOfRow(d_.login.loginMode));
      return answer;
    }
    case kGlobalPage: {
      GlobalOptionsPage& g = d_.global;
      // The markers and the hidden list value are set anew for each run and are no settings;
      // SameSettings clears them before it compares.
      g.markerNumbering = 0;
      g.markerSuperGroups = g.markerOptions = g.markerFiscal = g.markerSets = g.markerTakeaway = g.markerKeys =
          g.markerReservations = g.markerExtra = -1;
      g.hiddenListValue = 0xFFFF;
      // The order has to match the template: the event procedure first, then a row source for each
      // list as the lists follow one another. All twelve key lists share one source and the three
      // group lists another.
      std::initializer_list<int> slots = {kGlobalSlot,  kKeyRowsSlot,  kKeyRowsSlot,   kKeyRowsSlot,  kKeyRowsSlot,
                                          kKeyRowsSlot, kKeyRowsSlot,  kKeyRowsSlot,   kKeyRowsSlot,  kKeyRowsSlot,
                                          kKeyRowsSlot, kKeyRowsSlot,  kKeyRowsSlot,   kGroupRowsSlot, kGroupRowsSlot,
                                          kGroupRowsSlot};
      return RunWithSlots(this, kGlobalOptionsTemplate, &d_.global, slots);
    }
    default:
      return dialogs::kCancel;
  }
}

// --- the local page --------------------------------------------------------

int COpcjeOgolneDialog::HandleEvent(short controlId, short eventCode) {
  return GuardedDialogEvent(controlId, eventCode, [&] { return LocalEvent(controlId, eventCode); });
}

// Bit 0 of stockOptions doubles as the disabled state: 1 greys the production label and its
// control, 0 frees them. The opening event leaves out the redraw, a click on the box asks for it.
void COpcjeOgolneDialog::ShowProductionControls(bool redraw) {
  const int keep = d_.local.stockOptions & 1;
  HostSetControlsFlag(dialogs::kDisabled, keep, kProductionLabel, kProduction, -1);
  if (redraw) HostRedrawControls(kProductionLabel, kProduction, -1);
}

int COpcjeOgolneDialog::LocalEvent(int controlId, int eventCode) {
  MESORA_TRACE(-23072);
  LocalOptionsPage& p = d_.local;
  if (eventCode == dialogs::kStart) {
    HostBindFlagList(kWarehouseRange, d_.warehouses, 100);
    HostBindFlagList(kGroupRange, d_.groups, 450);
    // Brings the page data in line with the controls first, since ShowProductionControls decides
    // by stockOptions.
    HostUpdateDialogData(&p, dialogs::kControlsToData);
    ShowProductionControls(false);
    return dialogs::kDefault;
  }
  if (eventCode != dialogs::kCommand) return dialogs::kDefault;
  switch (controlId) {
    case kKeepStock:
      HostUpdateDialogData(&p, dialogs::kControlsToData);
      ShowProductionControls(true);
      return dialogs::kDefault;
    case kWarehouseRange:
      HostBindFlagList(kWarehouseRange, d_.warehouses, 100);
      HostChooseBoundFlags(kWarehouseRange);
      HostSetControlFlag(0, dialogs::kRepaint, 1);
      return dialogs::kHandled;
    case kGroupRange:
      HostBindFlagList(kGroupRange, d_.groups, 450);
      HostChooseBoundFlags(kGroupRange);
      HostSetControlFlag(0, dialogs::kRepaint, 1);
      return dialogs::kHandled;
    case kProduction:
      // Binds the group list again and has the dialog repainted, then leaves the click itself to
      // the default handling.
      HostBindFlagList(kGroupRange, d_.groups, 450);
      HostSetControlFlag(0, dialogs::kRepaint, 1);
      return dialogs::kDefault;
    case kToneTest:
    case kSoundTest:
      HostUpdateDialogData(&p, dialogs::kControlsToData);
      options_.PlayKitchenAlarm(controlId == kToneTest ? 1 : 2);
      return dialogs::kHandled;
    case kAlarmFile: {
      // The whole page is read back before the file is chosen because the whole page is written to
      // the controls afterwards. Without this, whatever the user had typed in other fields would
      // be overwritten with older data. The folder, program and font choosers do the same.
      HostUpdateDialogData(&p, dialogs::kControlsToData);
      char chosen[260] = {};
      if (HostChooseFile("Wybierz dźwięk alarmowy"_mz, p.alarmSound, ".wav", "Pliki dźwiękowe"_mz, chosen,
                         sizeof chosen) > 0 &&
          chosen[0]) {
        CopyText(p.alarmSound, chosen);
        HostUpdateDialogData(&p, dialogs::kDataToControls);
        return dialogs::kShowData;
      }
      return dialogs::kHandled;
    }
    case kPictureFolder: {
      HostUpdateDialogData(&p, dialogs::kControlsToData);
      char chosen[260] = {};
      if (HostChooseFile("Wybierz folder ze zdjęciami"_mz, p.pictureFolder, "", "", chosen, sizeof chosen) > 0 &&
          chosen[0]) {
        CopyText(p.pictureFolder, chosen);
        HostUpdateDialogData(&p, dialogs::kDataToControls);
        return dialogs::kShowData;
      }
      return dialogs::kHandled;
    }
    case kBackgroundColour:
      // The background colour has no field of its own: it is the colour part of font text 0, and
      // the rest of that font is kept.
      return ChooseFont(0, true);
    default:
      break;
  }
  if (controlId >= kFontStyle0 && controlId < kFontStyle0 + 3) return ChooseFont(controlId - kFontStyle0, false);
  for (const ProgramButton& b : kProgramButtons)
    if (b.button == controlId) return ChooseProgram(controlId);
  return dialogs::kDefault;
}

int COpcjeOgolneDialog::ChooseProgram(int button) {
  MESORA_TRACE(-23073);
  LocalOptionsPage& p = d_.local;
  HostUpdateDialogData(&p, dialogs::kControlsToData);
  for (const ProgramButton& b : kProgramButtons) {
    if (b.button != button) continue;
    char* field = b.field < 0 ? p.userProgram : p.programs[b.field];
    char chosen[260] = {};
    if (HostChooseFile(b.title, field, "*.exe", "Pliki programów"_mz, chosen, sizeof chosen) <= 0 || !chosen[0])
      return dialogs::kHandled;
    // The limit is the size of userProgram for all the buttons, so the entries of programs must
    // not be smaller than that field.
    std::snprintf(field, sizeof p.userProgram, "%s", chosen);
    HostUpdateDialogData(&p, dialogs::kDataToControls);
    return dialogs::kShowData;
  }
  return dialogs::kHandled;
}

// Turns the stored text into a font record, lets the host change the font or only its colour, and
// writes the text back. Cancelling leaves the stored text as it was.
int COpcjeOgolneDialog::ChooseFont(int index, bool colourOnly) {
  MESORA_TRACE(-23074);
  LocalOptionsPage& p = d_.local;
  HostUpdateDialogData(&p, dialogs::kControlsToData);
  // One byte longer than the 64 the host gets for formatting, and zeroed. A stored text that fills
  // its field without an end mark is thus closed here, provided the field is no longer than 64
  // bytes.
  char text[65] = {};
  std::memcpy(text, p.fontTexts[index], sizeof p.fontTexts[index]);
  LookFontRecord font{};
  if (HostParseFontText(&font, text) != 0) {
    // A text the host cannot read is offered as the host's default font.
    std::memset(&font, 0, sizeof font);
  }
  bool chosen;
  if (colourOnly) {
    int32_t colour = static_cast<int32_t>(font.colour);
    chosen = HostChooseColour(&colour) == 1;
    if (chosen) font.colour = static_cast<decltype(font.colour)>(colour);
  } else {
    chosen = HostChooseFont(&font) == 1;
  }
  if (!chosen) return dialogs::kHandled;
  char out[65] = {};
  HostFormatFontText(out, 64, &font);
  // Cleared in full before the copy, so a shorter text leaves no remainder of the old one, which
  // SameSettings would see. The copy stops one byte early and the last byte stays zero.
  std::memset(p.fontTexts[index], 0, sizeof p.fontTexts[index]);
  std::memcpy(p.fontTexts[index], out, std::min(std::strlen(out), sizeof p.fontTexts[index] - 1));
  HostUpdateDialogData(&p, dialogs::kDataToControls);
  return dialogs::kShowData;
}

// --- the login page ----------------------------------------------------------

intptr_t COpcjeOgolneDialog::HandleEvent22(int row) {
  // Row source of the mode list: a negative row asks for the number of rows, a row past the end
  // gives 0, any other gives a text. The text lies in row_, which all the row sources share, so it
  // holds only until the next row is asked for.
  MESORA_TRACE(-23075);
  if (row < 0) return kLoginModeCount;
  if (row >= kLoginModeCount) return 0;
  std::snprintf(row_, sizeof row_, " %s", LoginModeCaption(order_[row]));
  return reinterpret_cast<intptr_t>(row_);
}

int COpcjeOgolneDialog::HandleEvent3(int controlId, int eventCode) { return LoginEvent(controlId, eventCode); }

// Reads the page first, so the choice follows the row just selected. In mode 4 with oneWireMode 0,
// for example, the port is free, the logout time is greyed, the adapter and the one-wire button
// are shown, and the file, proximity and magnetic controls are hidden.
void COpcjeOgolneDialog::ShowLoginControls() {
  MESORA_TRACE(-23076);
  HostUpdateDialogData(&d_.login, dialogs::kControlsToData);
  const int mode = ModeOfRow(d_.login.loginMode);
  HostSetControlsFlag(dialogs::kDisabled, NeedsPort(mode) ? 0 : 1, kPortLabel, kPort, kPortSettings, -1);
  bool noLogout = mode == 3 || mode == 5;
  // For these readers the logout time depends on a setting of the reader's own dialog, so a change
  // there has to be followed by another call of this method.
  if ((mode == 4 || mode == 6) && d_.oneWireMode == 0) noLogout = true;
  if (mode == 13 && d_.meraMode == 0) noLogout = true;
  HostSetControlsFlag(dialogs::kDisabled, noLogout ? 1 : 0, kLogoutLabel, kLogout, -1);
  HostSetControlsFlag(dialogs::kHidden, mode == 3 ? 0 : 1, kFileLabel, kFile, -1);
  HostSetControlsFlag(dialogs::kHidden, mode == 4 || mode == 13 ? 0 : 1, kAdapterLabel, kAdapter, -1);
  HostSetControlsFlag(dialogs::kHidden, mode == 9 ? 0 : 1, kProximity, -1);
  HostSetControlsFlag(dialogs::kHidden, mode == 4 || mode == 6 || mode == 13 ? 0 : 1, kOneWire, -1);
  HostSetControlsFlag(dialogs::kHidden, mode == 2 || mode == 12 ? 0 : 1, kMagnetic, -1);
}

int COpcjeOgolneDialog::RunReaderDialog(int templateId, void* data, int slot) {
  MESORA_TRACE(-23077);
  return RunWithSlots(this, templateId, data, {slot});
}

int COpcjeOgolneDialog::TestReader() {
  MESORA_TRACE(-23078);
  HostUpdateDialogData(&d_.login, dialogs::kControlsToData);
  // The reader opens its port from the stored line parameters: the test
  // writes them, and a page left without OK puts the old ones back.
  SaveLogerParams(LineParamsOf(d_));
  // Set before the reader is started, so the old line comes back even when the start fails.
  // RunGeneralOptions asks for it through ReaderParamsWritten.
  readerParamsWritten_ = true;
  // Works on a copy because d_ holds a list row in loginMode at this moment, while the reader has
  // to be started with the real mode.
  OptionsData settings = d_;
  const int mode = ModeOfRow(d_.login.loginMode);
  settings.login.loginMode = static_cast<uint16_t>(mode);
  // Zero means the reader did not start, so there is nothing to stop or to read.
  if (!LogerStart(LogerParamsFromSettings(settings))) return dialogs::kHandled;
  char code[256] = {};
  bool read = false;
  if (mode == 3) {
    read = LogerGetInput(code) != 0;
  } else if (mode == 12) {
    read = ReadCardCode(code, sizeof code, mode, &settings, 0) == 0 && code[0];
  } else {
    read = HostInputBox("Wczytaj kod karty lub pastylki"_mz, code, sizeof code, 8) == 1;
  }
  // Stopped before the result is shown, and on the same path whether or not a code was read.
  LogerStop();
  if (read) ShowMessageBoxF("uwaga", "Wczytano:%s", 0, code);
  return dialogs::kHandled;
}

int COpcjeOgolneDialog::LoginEvent(int controlId, int eventCode) {
  MESORA_TRACE(-23079);
  if (eventCode == dialogs::kStart) {
    ShowLoginControls();
    return dialogs::kDefault;
  }
  if (eventCode == dialogs::kSelect && controlId == kModeList) {
    ShowLoginControls();
    return dialogs::kShowData;
  }
  if (eventCode == dialogs::kClosing) {
    // Only leaving with OK is checked; any other end of the page needs no reader code.
    if (controlId != dialogs::kOk) return dialogs::kDefault;
    HostUpdateDialogData(&d_.login, dialogs::kControlsToData);
    if (ModeOfRow(d_.login.loginMode) != 13 || d_.meraCode[0]) return dialogs::kDefault;
    if (ShowMessageBox("uwaga",
                       "Każdy czytnik Meraprojekt posiada swój indywidualny kod. Nie wpisano w konfiguracji kodu "
                       "czytnika. Identyfikacja pastylek nie będzie działać prawidłowo. Czy chcesz wczytać kod "
                       "czytnika"_mz,
                       0x16006) != kYes)
      return dialogs::kDefault;
    RunReaderDialog(kMeraReaderTemplate, &d_.meraMode, kMeraSlot);
    return dialogs::kHandled;
  }
  if (eventCode != dialogs::kCommand) return dialogs::kDefault;
  // Uses the row from the last time the controls were read; ShowLoginControls does that at the
  // start and after each selection.
  const int mode = ModeOfRow(d_.login.loginMode);
  switch (controlId) {
    case kModeTab:
      ShowLoginControls();
      return dialogs::kDefault;
    case kTest:
      return TestReader();
    case kMagnetic:
      if (mode == 12) {
        RunReaderDialog(kKeyboardMagneticTemplate, d_.keyboardMagnetic, kKeyboardMagneticSlot);
      } else {
        // The two words lie in a copy while the dialog is open, so the settings change only when
        // it ends with OK.
        uint16_t copy[2] = {d_.magneticType, d_.magneticOptions};
        if (RunWithSlots(this, kMagneticReaderTemplate, copy, {kPlainSlot}) == dialogs::kOk) {
          d_.magneticType = copy[0];
          d_.magneticOptions = copy[1];
        }
      }
      return dialogs::kHandled;
    case kProximity:
      RunReaderDialog(kProximityReaderTemplate, d_.proximity, kProximitySlot);
      return dialogs::kHandled;
    case kOneWire:
      // One button serves two readers: mode 13 opens the Mera dialog with its own event slot, the
      // other modes the Dallas dialog with the plain one.
      if (mode == 13) RunReaderDialog(kMeraReaderTemplate, &d_.meraMode, kMeraSlot);
      else RunWithSlots(this, kDallasReaderTemplate, &d_.oneWireMode, {kPlainSlot});
      // The dialog just closed may have changed oneWireMode or meraMode, which decide whether the
      // logout time can be edited.
      ShowLoginControls();
      return dialogs::kShowData;
    case kJarltech:
    case kLongShine: {
      const bool jarltech = controlId == kJarltech;
      const char* question =
          jarltech ? "Opcja konfiguruje czytnik Jarltech 1300. Czy wykonać konfigurację czytnika?"_mz
                   : "Opcja konfiguruje czytnik LongShine. Czy wykonać konfigurację czytnika?"_mz;
      if (ShowMessageBox("uwaga", question, 0x16006) != kYes) return dialogs::kHandled;
      // Programming uses the port shown on the page, so a port just typed has to be read in first.
      // The second argument is word 1 of the port settings, the same one LineParamsOf takes.
      HostUpdateDialogData(&d_.login, dialogs::kControlsToData);
      if (jarltech) {
        int16_t words[6];
        std::memcpy(words, d_.readerPortSettings, sizeof words);
        ProgramJarltechReader(static_cast<int16_t>(d_.login.readerPort), words[1]);
      } else {
        ProgramLongShineReader();
      }
      return dialogs::kHandled;
    }
    case kPortSettings: {
      int16_t words[6];
      std::memcpy(words, d_.readerPortSettings, sizeof words);
      // The host dialog edits a copy of the six words, and only the answer 0 stores it.
      if (HostSerialPortDialog(words) == 0) std::memcpy(d_.readerPortSettings, words, sizeof words);
      return dialogs::kHandled;
    }
    default:
      return dialogs::kDefault;
  }
}

// --- the reader dialogs ------------------------------------------------------

int COpcjeOgolneDialog::HandleEvent4(int controlId, int eventCode) {
  MESORA_TRACE(-23080);
  if (eventCode != dialogs::kCommand || controlId != kDefaults) return dialogs::kDefault;
  // Six words, 12 bytes in all, replace the whole proximity block; the stored settings and the
  // open dialog both show the defaults afterwards.
  const int16_t defaults[6] = {0, -1, -1, 0, 1000, 0};
  std::memcpy(d_.proximity, defaults, sizeof defaults);
  HostUpdateDialogData(d_.proximity, dialogs::kDataToControls);
  return dialogs::kShowData;
}

int COpcjeOgolneDialog::HandleEvent7(int controlId, int eventCode) {
  MESORA_TRACE(-23081);
  if (eventCode != dialogs::kCommand || controlId != kDefaults) return dialogs::kDefault;
  const uint16_t defaults[5] = {0, 0, 0, 0, 2000};
  std::memcpy(d_.keyboardMagnetic, defaults, sizeof defaults);
  HostUpdateDialogData(d_.keyboardMagnetic, dialogs::kDataToControls);
  return dialogs::kShowData;
}

int COpcjeOgolneDialog::HandleEvent8(int controlId, int eventCode) {
  MESORA_TRACE(-23082);
  if (eventCode != dialogs::kCommand || controlId != kDefaults) return dialogs::kDefault;
  ShowMessageBox("uwaga",
                 "Czytnik wysyła swój niepowtarzalny kod, gdy nie jest włożona do niego żadna pastylka. Proszę "
                 "usunąć pastylkę z czytnika, aby odczytać kod czytnika."_mz,
                 0);
  // Takes in the dialog's current values, because the whole block is written back to the controls
  // once a code has been read.
  HostUpdateDialogData(&d_.meraMode, dialogs::kControlsToData);
  std::memset(d_.meraCode, 0, sizeof d_.meraCode);
  OptionsData settings = d_;
  // The login page may still be open, so loginMode may hold a list row; the copy gets the fixed
  // mode 13 instead.
  settings.login.loginMode = 13;
  if (!LogerStart(LogerParamsFromSettings(settings))) return dialogs::kHandled;
  char code[256] = {};
  if (HostInputBox("Wczytaj kod karty lub pastylki"_mz, code, sizeof code, 8) == 1) {
    // The code field was zeroed above and at most its size less one is copied, so a long code is
    // cut and still ends in a zero.
    std::memcpy(d_.meraCode, code, std::min(std::strlen(code), sizeof d_.meraCode - 1));
  }
  LogerStop();
  HostUpdateDialogData(&d_.meraMode, dialogs::kDataToControls);
  return dialogs::kShowData;
}

// --- the global page -----------------------------------------------------------

intptr_t COpcjeOgolneDialog::HandleEvent23(int row) {
  MESORA_TRACE(-23083);
  // Asks for two rows more than there are commands. A row whose command or caption is missing gets
  // an empty text.
  if (row < 0) return OrderCommandCount() + 2;
  const OrderCommand* c = GetOrderCommand(row);
  std::string text;
  if (c && c->caption) {
    // Turns a button caption into one line: leading control bytes go, tildes are dropped, line
    // breaks become spaces, and blanks at both ends are trimmed. Byte 1 followed by "cSend
    // ~b~ill", a line break and "now " gives " Send bill now".
    const char* s = c->caption;
    while (*s == '\x01' || *s == 'c') ++s;
    for (; *s; ++s) {
      if (*s == '~') continue;
      text += *s == '\n' ? ' ' : *s;
    }
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    size_t first = 0;
    while (first < text.size() && std::isspace(static_cast<unsigned char>(text[first]))) ++first;
    text = " " + text.substr(first);
  }
  std::snprintf(row_, sizeof row_, "%s", text.c_str());
  return reinterpret_cast<intptr_t>(row_);
}

// Row source of the group lists, where the row is the group number. The count is the last named
// group plus one, so gaps stay as empty rows and the numbers hold: with names for groups 0, 3 and
// 7 there are 8 rows. Without a single name there is still one row.
intptr_t COpcjeOgolneDialog::HandleEvent24(int row) {
  MESORA_TRACE(-23084);
  constexpr int kGroups = 450, kNameOffset = 2, kRowSize = 33;
  auto name = [](int g, char* out, size_t size) {
    const uint8_t* r = HostProductGroupTable(g);
    out[0] = 0;
    if (!r) return;
    // The name takes up to 31 bytes from byte 2 of the group's 33-byte row, and the precision
    // stops the read there even if no zero ends it. A group without a row keeps the empty text set
    // above.
    std::snprintf(out, size, "%.*s", kRowSize - kNameOffset, reinterpret_cast<const char*>(r + kNameOffset));
  };
  char text[kRowSize] = {};
  if (row < 0) {
    int last = 0;
    for (int g = 0; g < kGroups; ++g) {
      name(g, text, sizeof text);
      if (text[0]) last = g;
    }
    return last + 1;
  }
  name(row, text, sizeof text);
  std::snprintf(row_, sizeof row_, " %s", text);
  return reinterpret_cast<intptr_t>(row_);
}

int COpcjeOgolneDialog::HandleEvent5(int controlId, int eventCode) { return GlobalEvent(controlId, eventCode); }

void COpcjeOgolneDialog::ShowTipControls() {
  // Bit 9 of the restaurant options, 0x0200, switches the tip on; without it the percentage, the
  // exemption and their labels are greyed.
  const int off = (d_.global.restaurantOptions & (1u << 9)) ? 0 : 1;
  HostSetControlsFlag(dialogs::kDisabled, off, kTipLabel, kTipPercent, kTipExemptionLabel, kTipExemption, -1);
}

void COpcjeOgolneDialog::ShowDeliveryProduct() {
  MESORA_TRACE(-23085);
  char name[160] = {};
  // Product 0 means that none is assigned; the empty name then clears the text on the page.
  if (d_.deliveryProduct != 0) HostProductName(d_.deliveryWarehouse, d_.deliveryProduct, name, sizeof name);
  HostSetControlText(kDeliveryProductName, name);
}

// Reads the click into the page data, corrects the options that exclude each other, and writes the
// corrected page back to the controls. Each correction depends on the box just clicked, so the
// latest choice wins.
int COpcjeOgolneDialog::GlobalOptionClicked(int controlId) {
  MESORA_TRACE(-23086);
  GlobalOptionsPage& g = d_.global;
  HostUpdateDialogData(&g, dialogs::kControlsToData);
  // Packed fields: worked on as copies.
  uint16_t r = g.restaurantOptions;
  uint16_t n = g.numberingFlags;
  // For the three numbering boxes this is negative (16679 - 16709 = -30), so none of the bit rules
  // below applies to them.
  const int bit = controlId - kRestaurantOption0;
  // Bits 0 and 1 exclude bit 10. With 0x0400 set, ticking bit 0 reads as 0x0401 and becomes
  // 0x0001; with 0x0003 set, ticking bit 10 reads as 0x0403 and becomes 0x0400.
  if ((bit == 0 || bit == 1) && (r & (1u << bit))) r &= static_cast<uint16_t>(~(1u << 10));
  if (bit == 10 && (r & (1u << 10))) r &= static_cast<uint16_t>(~3u);
  // The report per station and the cash per waiter exclude each other: ticking one clears the
  // other, unticking changes nothing.
  if (controlId == kReportPerStation && (n & kShiftPerStation)) n &= static_cast<uint16_t>(~kCashPerOperator);
  if (controlId == kCashPerWaiter && (n & kCashPerOperator)) n &= static_cast<uint16_t>(~kShiftPerStation);
  // Cash per waiter needs the cash declaration, so it goes when the declaration is switched off;
  // the box itself is greyed below.
  if (controlId == kCashRequired && !(n & kCashDeclarationRequired)) n &= static_cast<uint16_t>(~kCashPerOperator);
  g.restaurantOptions = r;
  g.numberingFlags = n;
  HostSetControlsFlag(dialogs::kDisabled, (n & kCashDeclarationRequired) ? 0 : 1, kCashPerWaiter, -1);
  if (controlId == kTipOption) ShowTipControls();
  if (controlId == kDescriptionsPerStationBox) {
    // The box selects which descriptions apply, so the set held in the settings is read anew for
    // the new choice.
    COpcjeOgolne::ReadDescriptions((r & kDescriptionsPerStation) != 0, &d_.descriptions);
  }
  HostUpdateDialogData(&g, dialogs::kDataToControls);
  return dialogs::kShowData;
}

int COpcjeOgolneDialog::ChooseDeliveryProduct() {
  MESORA_TRACE(-23087);
  int32_t id = 0;
  // Leaving the list without a product leads to the question of removing the assignment; answering
  // anything but yes keeps the old one.
  if (HostChooseRecord(kProductsTable, &id) == 1 && id != 0) {
    d_.deliveryProduct = id;
    // Kept along with the id because the name is looked up by both.
    d_.deliveryWarehouse = *HostCurrentWarehouseRef();
  } else if (ShowMessageBox("uwaga", "Czy usunąć przypisanie towaru do kosztu transportu?"_mz, 0x16006) == kYes) {
    d_.deliveryProduct = 0;
    d_.deliveryWarehouse = 0;
  }
  ShowDeliveryProduct();
  return dialogs::kShowData;
}

int COpcjeOgolneDialog::GlobalEvent(int controlId, int eventCode) {
  MESORA_TRACE(-23088);
  GlobalOptionsPage& g = d_.global;
  if (eventCode == dialogs::kStart) {
    HostSetControlsFlag(dialogs::kDisabled, (g.numberingFlags & kCashDeclarationRequired) ? 0 : 1, kCashPerWaiter,
                        -1);
    ShowTipControls();
    for (int k = 0; k < 10; ++k) HostBindFlagList(kSuperGroup0 + k, d_.superGroups[k], 450);
    ShowDeliveryProduct();
    // Button 0 shows entry 1 and button 6 entry 7. The chooser below uses the same mapping, so
    // both must go through ColourEntryOfButton.
    for (int i = 0; i < 7; ++i) HostSetControlColor(kColour0 + i, static_cast<uint32_t>(d_.colours[ColourEntryOfButton(i)]));
    return dialogs::kDefault;
  }
  if (eventCode != dialogs::kCommand) return dialogs::kDefault;
  if (controlId >= kColour0 && controlId < kColour0 + 7) {
    const int index = ColourEntryOfButton(controlId - kColour0);
    int32_t chosen = d_.colours[index];
    if (HostChooseColour(&chosen) == 1) {
      d_.colours[index] = chosen;
      HostSetControlColor(controlId, static_cast<uint32_t>(chosen));
    }
    return dialogs::kHandled;
  }
  if (controlId >= kSuperGroup0 && controlId < kSuperGroup0 + 10) {
    HostBindFlagList(controlId, d_.superGroups[controlId - kSuperGroup0], 450);
    HostChooseBoundFlags(controlId);
    HostSetControlFlag(0, dialogs::kRepaint, 1);
    return dialogs::kHandled;
  }
  // The range covers the thirteen restaurant options, 16709 to 16721; the three numbering boxes
  // lie outside it and are named one by one.
  if ((controlId >= kRestaurantOption0 && controlId <= kDescriptionsPerStationBox) || controlId == kCashRequired ||
      controlId == kCashPerWaiter || controlId == kReportPerStation)
    return GlobalOptionClicked(controlId);
  switch (controlId) {
    case kDescriptions:
      options_.EditGeneralDescriptions(1);
      return dialogs::kHandled;
    case kRwDescriptions:
      HostEditDescriptions(1, nullptr);
      return dialogs::kHandled;
    case kDeliveryProduct:
      return ChooseDeliveryProduct();
    case kTariffTest: {
      HostUpdateDialogData(&g, dialogs::kControlsToData);
      // The page keeps each moment as 8 characters with no room for an end mark, so each is copied
      // into 9 bytes and closed with a zero.
      char m[4][9];
      for (int i = 0; i < 4; ++i) {
        std::memcpy(m[i], g.testMoments[i], 8);
        m[i][8] = 0;
      }
      g.testResult = ComputeTimeCharge(g.timeOptions, m[0], m[1], m[2], m[3], g.tariffs, -1);
      HostUpdateDialogData(&g, dialogs::kDataToControls);
      return dialogs::kShowData;
    }
    case kDayReport:
      // The report works on the page data, so the controls are read before it and written after
      // it.
      HostUpdateDialogData(&g, dialogs::kControlsToData);
      RunTimeChargeDayReport(&g, ".");
      HostUpdateDialogData(&g, dialogs::kDataToControls);
      return dialogs::kShowData;
    default:
      return dialogs::kDefault;
  }
}

// --- the entry ------------------------------------------------------------------

int RunGeneralOptions(int page) {
  MESORA_TRACE(-23070);
  ScreenStateGuard touch;
  COpcjeOgolne options;
  const LogerLineParams storedLine = LoadLogerParams();
  char probe[64] = {};
  // Tells a stored line from one that was never written, since LoadLogerParams returns parameters
  // either way. RestoreLine needs the difference: writing them back would create an entry that was
  // not there before.
  const bool lineStored = (IniFileCall(1, "Loger", "Param", "%*s", static_cast<int>(sizeof probe), probe) & 0xFFFF) == 0;
  // A copy taken before any page runs; it is what the edited settings are compared with.
  const OptionsData before = options.Data();
  auto RestoreLine = [&] {
    if (lineStored) SaveLogerParams(storedLine);
    else IniFileCall(4, "Loger", "Param", nullptr);
  };
  COpcjeOgolneDialog pages(options);
  const int answer = pages.RunPage(page);
  // Saves only after OK with a real change. OK without a change takes the same way as cancelling:
  // nothing is saved, and the reader line is put back if the test had written it.
  if (answer == dialogs::kOk && !SameSettings(before, options.Data())) {
    if (options.Save() != 0) {
      ShowMessageBox("uwaga", "Nie udało się zapisać ustawień - nic nie zmieniono."_mz, 1);
      // A failed save must not leave the tested line parameters behind while the other settings
      // stay as they were.
      if (pages.ReaderParamsWritten()) RestoreLine();
      return 0;
    }
    SaveLogerParams(LineParamsOf(options.Data()));
  } else if (pages.ReaderParamsWritten()) {
    RestoreLine();
  }
  return 0;
}

}  // namespace mesora
