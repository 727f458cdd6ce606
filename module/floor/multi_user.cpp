/*
 * Pairs a raw pointing device, such as a touch overlay, with the screen the program runs on, and
 * keeps that pairing in a settings section of its own per screen. StartMultiUserStations loads the
 * stored pairing, decides whether its calibration still fits, runs the dialog and stores what
 * changed. The dialog is a state machine driven by timer ticks: it detects the device, calibrates
 * it at four corners if needed and lets the operator test it before choosing a station. Reading
 * goes through the single RawMouse instance, which stays active after a successful start until
 * StopMultiUserStations is called.
 */
#include "module/floor/multi_user.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/core/log.h"
#include "module/core/messages.h"
#include "module/screen/runmode.h"
#include "module/core/settings_store.h"
#include "module/inc/run_dialog.h"
#include "module/inc/trace.h"

namespace mesora {
namespace {

constexpr int kBackground = 26034;
constexpr int kTitle = 17930;
constexpr int kHint = 16642;
constexpr int kBar = 16387;
// The six line ids must stay consecutive: ShowLine walks from the first to the last to leave one
// visible.
constexpr int kLinePrepare = 16656, kLineCalibrationFailed = 16657, kLineTestFailed = 16658, kLineNotFound = 16659,
              kLineCalibrating = 16660, kLineDetecting = 16661;
constexpr int kStayStill = 16662, kTouchTarget = 16663, kTouchPrecisely = 16666;
constexpr int kDeviceCaption = 16664, kDeviceName = 16665;
constexpr int kPlaceTopLeft = 16692, kPlaceBottomRight = 16693, kPlaceBottomLeft = 16694, kPlaceTopRight = 16695,
              kPlaceCentre = 16696;
constexpr int kTarget = 26046;
constexpr uint32_t kTargetColour = 0x2020C0;
constexpr int kPair = 16418, kRetry = 16419, kGiveUp = 16420;
// All three are counted in dialog timer ticks, not in time: the tick budget of a phase, the pause
// after a failure, and the unchanged readings needed to accept a corner.
constexpr int kLimit = 150, kFailWait = 75, kStableTicks = 10;
// The order is tied to ComputeCalibration, which takes index 0 as top left, 1 as bottom right, 2
// as bottom left and 3 as top right. Reordering this table alone would mix up the corners.
constexpr int kTargetPlaces[4] = {kPlaceTopLeft, kPlaceBottomRight, kPlaceBottomLeft, kPlaceTopRight};
constexpr size_t kNameMax = 300;
// The grid of the full-screen template in cells, and half the target's width in pixels, used by
// TargetCentre.
constexpr int kCellsWide = 100, kCellsHigh = 30, kTargetHalf = 32;

// Only the low 16 bits decide; a status with just high bits set still counts as success.
bool Ok(int status) { return (status & 0xFFFF) == 0; }

// A failed read and an overlong value both give an empty string, so callers treat them like a
// missing key.
std::string ReadText(const std::string& section, const char* key) {
  char buffer[1024] = {};
  if (!Ok(IniFileCall(8, section.c_str(), key, "%*s", static_cast<int>(sizeof buffer), buffer))) return {};
  if (std::strlen(buffer) > kNameMax) {
    // Longer than any device name: the overlay is searched again.
    ModuleLogLine("LoadPointerSettings", key, "too long: ignored", false);
    return {};
  }
  return buffer;
}

// On failure *out keeps its value, so the caller's default survives a missing key.
bool ReadFlag(const std::string& section, const char* key, int* out) {
  int32_t v = 0;
  if (!Ok(IniFileCall(8, section.c_str(), key, "%ld", &v))) return false;
  *out = v;
  return true;
}

bool ReadFour(const std::string& section, const char* key, int32_t v[4]) {
  // The sentinel shows which numbers were really read: "5,6,7" leaves the fourth at INT32_MIN and
  // the whole value is refused. A stored INT32_MIN is refused as well.
  int32_t r[4] = {INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN};
  if (!Ok(IniFileCall(8, section.c_str(), key, "%ld,%ld,%ld,%ld", &r[0], &r[1], &r[2], &r[3]))) return false;
  for (int32_t x : r)
    if (x == INT32_MIN) return false;  // fewer than four numbers
  // Copied only once all four are known to be good, so a failure leaves the caller's array
  // untouched.
  std::memcpy(v, r, sizeof r);
  return true;
}

bool ReadRect(const std::string& section, const char* key, ScreenRect* out) {
  int32_t v[4];
  // Empty or inverted rectangles are refused, so a rectangle that was read has a positive width
  // and height.
  if (!ReadFour(section, key, v) || v[2] <= v[0] || v[3] <= v[1]) return false;
  *out = {v[0], v[1], v[2], v[3]};
  return true;
}

bool SameRect(const ScreenRect& a, const ScreenRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

bool SameCalibration(const PointerRect& a, const PointerRect& b) {
  return a.left == b.left && a.top == b.top && a.width == b.width && a.height == b.height;
}

void WriteRect(const std::string& section, const char* key, const ScreenRect& r) {
  IniFileCall(9, section.c_str(), key, "%ld,%ld,%ld,%ld", r.left, r.top, r.right, r.bottom);
}

ScreenRect ToScreen(const PointerRect& r) { return {r.left, r.top, r.left + r.width, r.top + r.height}; }

// Screen numbers below 1 count as screen 1, in line with PointerSectionName.
int ThisScreen() {
  const int n = ScreenNumber();
  return n < 1 ? 1 : n;
}

// Remembers whether reading was started through RegisterRawInput; StopRawInput reports and clears
// it.
bool& RawRegistered() {
  static bool registered = false;
  return registered;
}

void RegisterRawInput() {
  RawMouse::Instance().StartReading();
  RawRegistered() = true;
}

}  // namespace

// Shared by the whole process, where -1 means not loaded yet. The first LoadPointerSettings fills
// it in, and a caller may set it through the reference, after which the stored value is no longer
// read.
int& ManualCalibrationSetting() {
  static int manual = -1;
  return manual;
}

std::string PointerSectionName(int screen) {
  return "Wskaznik_Ekran_" + std::to_string(screen < 2 ? 1 : screen);
}

// Missing or unusable keys leave the defaults of PointerSettings in place. The manual flag has to
// be settled first, because the name of the calibrated device is read only when it is on.
PointerSettings LoadPointerSettings(int screen) {
  MESORA_TRACE(-611610);
  const std::string section = PointerSectionName(screen);
  PointerSettings s;
  int& manual = ManualCalibrationSetting();
  if (manual < 0) {
    int v = 1;
    // A missing key means manual calibration is on. The value comes from the section of whichever
    // screen is loaded first and then holds for the others too.
    manual = ReadFlag(section, "RecznaKalibracja", &v) ? (v != 0) : 1;
  }
  s.manual = manual;
  s.device = ReadText(section, "Urzadzenie");
  if (ReadFlag(section, "WspolrzedneBezwzgledne", &s.absolute) && s.absolute < 0) s.absolute = 0;
  if (ReadFlag(section, "WspolrzedneWirtualne", &s.isVirtual) && s.isVirtual < 0) s.isVirtual = 0;
  if (s.manual) s.calibrated = ReadText(section, "Kalibrowano");
  int32_t v[4];
  if (ReadFour(section, "Kaliber", v)) {
    // The position may be anything, but a size of zero or less cannot map readings to the screen,
    // so such a calibration is left out.
    if (v[2] > 0 && v[3] > 0) {
      s.calibration = {v[0], v[1], v[2], v[3]};
      s.hasCalibration = true;
    } else {
      ModuleLogLine("LoadPointerSettings", "Kaliber", "size not positive: no calibration", false);
    }
  }
  s.hasMonitor = ReadRect(section, "Monitor", &s.monitor);
  s.hasDesktop = ReadRect(section, "Pulpit", &s.desktop);
  return s;
}

// Returns true only if the stored calibration was made by hand for this same device, with the
// monitor and desktop rectangles exactly as they are now. A changed resolution or monitor layout
// therefore rejects the calibration but keeps the device name. May clear s->device, so pass a
// working copy rather than the settings later compared by StorePointerSettings.
bool TakeOverCalibration(PointerSettings* s, const ScreenRect& monitor, const ScreenRect& desktop) {
  if (s->calibrated.empty() || strcasecmp(s->calibrated.c_str(), s->device.c_str()) != 0) {
    // An overlay calibrated by touch whose calibration is another's is
    // searched again; a relative device (never calibrated) keeps its
    // pairing, so a paired screen starts with the test of its device.
    if (s->absolute && s->manual) s->device.clear();
    return false;
  }
  return s->manual && s->hasCalibration && s->hasMonitor && s->hasDesktop && SameRect(s->monitor, monitor) &&
         SameRect(s->desktop, desktop);
}

// Compares the settings as read with the new ones and writes only what differs. The device name
// and its two flags are written together, so they always describe the same device.
void StorePointerSettings(int screen, const PointerSettings& read, const PointerSettings& now) {
  MESORA_TRACE(-611611);
  const std::string section = PointerSectionName(screen);
  const bool deviceChanged = now.device != read.device;
  if (deviceChanged || now.absolute != read.absolute || now.isVirtual != read.isVirtual) {
    IniFileCall(9, section.c_str(), "Urzadzenie", "%s", now.device.c_str());
    IniFileCall(9, section.c_str(), "WspolrzedneBezwzgledne", "%ld", int32_t{now.absolute});
    IniFileCall(9, section.c_str(), "WspolrzedneWirtualne", "%ld", int32_t{now.isVirtual});
  }
  // With manual calibration off and an absolute device, the default rectangle gives a positive
  // size, so neither branch runs and a calibration stored earlier stays as it was.
  if (now.manual && now.hasCalibration && now.calibration.width > 0 && now.calibration.height > 0) {
    if (now.device != read.calibrated) IniFileCall(9, section.c_str(), "Kalibrowano", "%s", now.device.c_str());
    if (!read.hasCalibration || !SameCalibration(read.calibration, now.calibration))
      IniFileCall(9, section.c_str(), "Kaliber", "%ld,%ld,%ld,%ld", now.calibration.left, now.calibration.top,
                  now.calibration.width, now.calibration.height);
    if (!read.hasMonitor || !SameRect(read.monitor, now.monitor)) WriteRect(section, "Monitor", now.monitor);
    if (!read.hasDesktop || !SameRect(read.desktop, now.desktop)) WriteRect(section, "Pulpit", now.desktop);
  } else if (!now.hasCalibration && (read.hasCalibration || !read.calibrated.empty() || read.hasMonitor ||
                                     read.hasDesktop)) {
    // The four keys are handled as a group, since TakeOverCalibration accepts a calibration only
    // together with its device and both rectangles.
    for (const char* key : {"Kalibrowano", "Kaliber", "Monitor", "Pulpit"}) IniFileCall(4, section.c_str(), key, "");
  }
}

// Gives the part of the device range 0 to 65535 that covers the monitor. A device that is not
// virtual, or an empty desktop, gets the full range. For a desktop 3840 wide and a monitor from
// 1920 to 3840, left is 1920 * 65535 / 3840 = 32767 and width is 65535 - 32767 = 32768.
PointerRect DefaultAbsoluteRect(bool isVirtual, const ScreenRect& monitor, const ScreenRect& desktop) {
  const int64_t dw = desktop.right - desktop.left, dh = desktop.bottom - desktop.top;
  if (!isVirtual || dw <= 0 || dh <= 0) return {0, 0, 65535, 65535};
  const int64_t l = (int64_t{monitor.left} - desktop.left) * 65535 / dw;
  const int64_t t = (int64_t{monitor.top} - desktop.top) * 65535 / dh;
  const int64_t r = (int64_t{monitor.right} - desktop.left) * 65535 / dw;
  const int64_t b = (int64_t{monitor.bottom} - desktop.top) * 65535 / dh;
  return {static_cast<int32_t>(l), static_cast<int32_t>(t), static_cast<int32_t>(r - l), static_cast<int32_t>(b - t)};
}

// Finds the device rectangle that matches the whole monitor, from readings r taken at targets t.
// Target positions are in pixels from the monitor's own corner, as TargetCentre gives them. On
// false, *out is untouched.
bool ComputeCalibration(const CornerReading r[4], const CornerReading t[4], int32_t monitorWidth,
                        int32_t monitorHeight, PointerRect* out) {
  // 0 top left, 1 bottom right, 2 bottom left, 3 top right.
  const int64_t targetLeft = t[0].x, targetRight = t[3].x, targetTop = t[0].y, targetBottom = t[1].y;
  // Each edge is the mean of the two corners on it, which evens out a slightly inaccurate touch.
  const int64_t devLeft = (int64_t{r[0].x} + r[2].x) / 2, devRight = (int64_t{r[1].x} + r[3].x) / 2;
  const int64_t devTop = (int64_t{r[0].y} + r[3].y) / 2, devBottom = (int64_t{r[1].y} + r[2].y) / 2;
  if (targetLeft == targetRight || targetTop == targetBottom || devLeft == devRight || devTop == devBottom ||
      monitorWidth <= 0 || monitorHeight <= 0)
    return false;
  // The targets lie inside the monitor, so the measured span is stretched to the full size and the
  // origin moved back. With targets at 100 and 900 on a monitor 1000 wide and readings 2000 and
  // 10000, width is 8000 * 1000 / 800 = 10000 and left is 2000 - 10000 * 100 / 1000 = 1000.
  const int64_t width = (devRight - devLeft) * monitorWidth / (targetRight - targetLeft);
  const int64_t height = (devBottom - devTop) * monitorHeight / (targetBottom - targetTop);
  if (width == 0 || height == 0) return false;
  out->width = static_cast<int32_t>(width);
  out->height = static_cast<int32_t>(height);
  out->left = static_cast<int32_t>(devLeft - width * targetLeft / monitorWidth);
  out->top = static_cast<int32_t>(devTop - height * targetTop / monitorHeight);
  return true;
}

// --- the pairing screen

ScreenRect OvWybierzWskaznik::Monitor() { return ToScreen(RawMouse::Instance().Host().MonitorRect()); }
ScreenRect OvWybierzWskaznik::Desktop() { return ToScreen(RawMouse::Instance().Host().DesktopRect()); }

// Keeps the caller's pointers for the life of the dialog; HandleEvent writes through the last
// three only when a station button closes it. The detected name replaces record->device under the
// same condition, so giving up leaves the old name.
int OvWybierzWskaznik::Run(PairingRecord* rec, PointerRect* calibration, int* isVirtual, int* absolute) {
  MESORA_TRACE(-611620);
  record = rec;
  callerCalibration = calibration;
  callerVirtual = isVirtual;
  callerAbsolute = absolute;
  const int end = RunDialogWithSlots(this, kPairingTemplate, nullptr);
  if ((end == kStationsRestaurant || end == kStationsKitchen) && record->found[0])
    std::snprintf(record->device, sizeof record->device, "%s", record->found);
  return end;
}

// The bar shows what is left, scaled to 65535: position 0 of 150 gives 65535 and position 75 gives
// 32767. Clamping keeps the result within 16 bits, and a limit of zero is turned away before the
// division.
void OvWybierzWskaznik::SetProgress(int32_t position, int32_t limit) {
  if (limit <= 0) return;
  // Zero means not measured yet; the width is taken once per dialog start and capped at 300.
  if (record->barWidth == 0) {
    HostPlacement place{};
    HostGetControlPlacement(kBar, &place);
    record->barWidth = place.width > 300 ? 300 : place.width;
  }
  int64_t remaining = int64_t{limit} - position;
  if (remaining > limit) remaining = limit;
  if (remaining < 0) remaining = 0;
  record->progressValue = static_cast<uint16_t>(static_cast<uint32_t>(remaining * 65535) / static_cast<uint32_t>(limit));
  HostRedrawControl(kBar);
}

void OvWybierzWskaznik::ResetProgress() {
  record->position = 0;
  record->limit = kLimit;
  HostSetControlFlag(kBar, dialogs::kHidden, 0);
  SetProgress(0, kLimit);
}

// Counts one tick and tells whether any remain. With a limit of 150 the first 149 calls return
// true and the 150th returns false; further calls leave the position alone.
bool OvWybierzWskaznik::Advance() {
  if (record->position >= record->limit) return false;
  ++record->position;
  SetProgress(record->position, record->limit);
  return record->position < record->limit;
}

void OvWybierzWskaznik::ShowLine(int line) {
  for (int id = kLinePrepare; id <= kLineDetecting; ++id) HostSetControlFlag(id, dialogs::kHidden, id != line);
}

// The place controls are hidden markers in the template; the target takes over the placement of
// one of them and becomes visible.
void OvWybierzWskaznik::MoveTarget(int place) {
  HostPlacement at{};
  HostGetControlPlacement(place, &at);
  HostSetControlPlacement(kTarget, &at);
  HostSetControlFlag(kTarget, dialogs::kHidden, 0);
}

// Must agree with where MoveTarget puts the target, so the cells here have to match the template.
// The result is relative to the monitor: at 1920 by 1080 the top left place gives 2 * 1920 / 100 +
// 32 = 70 and 2 * 1080 / 30 + 32 = 104. An unknown place gives a default reading.
CornerReading OvWybierzWskaznik::TargetCentre(int place) {
  // Places are in cells of the full-screen template; the target is 64
  // pixels across.
  static constexpr struct {
    int id, x, y;
  } places[] = {{kPlaceTopLeft, 2, 2}, {kPlaceBottomRight, 90, 25}, {kPlaceBottomLeft, 2, 25},
                {kPlaceTopRight, 90, 2}, {kPlaceCentre, 45, 13}};
  const ScreenRect m = Monitor();
  for (const auto& p : places)
    if (p.id == place)
      return {p.x * (m.right - m.left) / kCellsWide + kTargetHalf, p.y * (m.bottom - m.top) / kCellsHigh + kTargetHalf};
  return {};
}

void OvWybierzWskaznik::ShowDeviceName() {
  // The interface path without the device's own name from "{" on.
  std::string shown = record->found;
  const size_t brace = shown.find('{');
  if (brace != std::string::npos) shown.resize(brace);
  HostSetControlText(kDeviceName, shown.c_str());
  HostSetControlsFlag(dialogs::kHidden, 0, kDeviceCaption, kDeviceName, -1);
}

// Shortcut for a remembered device that is present: detection and calibration are skipped and the
// test starts at once. A caller's calibration with a zero width or height is not applied.
void OvWybierzWskaznik::UseDevice(uint64_t handle) {
  RawMouse& mouse = RawMouse::Instance();
  ShowDeviceName();
  mouse.SetDevice(handle);
  record->handle = handle;
  if (callerCalibration && callerCalibration->width != 0 && callerCalibration->height != 0)
    mouse.SetCalibration(callerCalibration);
  HostSetControlFlag(kHint, dialogs::kHidden, 1);
  HostSetControlFlag(kBar, dialogs::kHidden, 1);
  RegisterRawInput();
  BeginTest();
}

// State 3 lasts until a station button is pressed or the tick budget runs out. The station buttons
// become visible here, so a station can be chosen only after a device was found.
void OvWybierzWskaznik::BeginTest() {
  record->state = 3;
  record->position = 0;
  record->limit = kLimit;
  HostSetControlsFlag(dialogs::kHidden, 0, kStationsRestaurant, kStationsKitchen, kDeviceCaption, kDeviceName, -1);
  HostSetControlsFlag(dialogs::kHidden, 1, kStayStill, kTouchTarget, kTouchPrecisely, kTarget, -1);
  HostSetDialogTimer(100);
}

// With waitTicks above zero the dialog passes through state 4 and detects again by itself. With
// zero the timer stops and the dialog waits for the retry button.
void OvWybierzWskaznik::Fail(int line, int waitTicks) {
  StopRawInput();
  RawMouse::Instance().ShowCursorWindow(0);
  ShowLine(line);
  HostSetControlFlag(kRetry, dialogs::kHidden, 0);
  record->position = 0;
  record->limit = waitTicks;
  record->state = waitTicks > 0 ? 4 : 0;
  if (waitTicks == 0) HostSetDialogTimer(0);
}

// The reminder that additional screens are paired first appears only on screen 1, at most once,
// and not on a retry.
void OvWybierzWskaznik::Pair(int control) {
  if (control == kRetry) notice = false;
  if (screen == 1 && notice) {
    ShowButtonsMessage("Potwierdź"_mz,
                          "Sparowanie nakładki dotykowej z ekranem musi\nbyć wykonane na każdym stanowisku rozdzielnie\n"
                          "począwszy od ekranu dodatkowego.\n\nJeśli sparowanie na ekranie dodatkowym zostało\n"
                          "już ukończone, możesz przejść do sparowania\nnakładki na tym ekranie (głównym)."_mz,
                       0, "~K~ontynuuj"_mz, nullptr);
    notice = false;
  }
  // The long first interval gives the operator time to keep still before state 1 starts listening;
  // state 1 then sets the short one.
  HostSetDialogTimer(4000);
  ShowLine(kLineDetecting);
  HostSetControlFlag(kStayStill, dialogs::kHidden, 0);
  // Has to come before detection, because state 2 starts a calibration only if the mouse reports
  // none.
  RawMouse::Instance().SetCalibration(nullptr);
  record->state = 1;
}

int OvWybierzWskaznik::HandleEvent(short controlId, short eventCode) {
  MESORA_TRACE(-611621);
  if (!record) record = &own;
  if (eventCode == dialogs::kStart) {
    if (ActivateRunningInstance(0) != 0) return dialogs::kEndAsOk;
    record->barWidth = 0;
    screen = ThisScreen();
    HostSetControlColor(kBackground, 0x88C0FF);
    // The target stands out from the background as a dark red square.
    HostSetControlColor(kTarget, kTargetColour);
    for (int id : {kLineCalibrationFailed, kLineTestFailed, kLineNotFound}) HostSetControlColor(id, 0x2000040);
    HostSetControlIcon(kStationsRestaurant, 28038, 28067, 3, nullptr);
    HostSetControlIcon(kStationsKitchen, 28090, 28091, 3, nullptr);
    ShowLine(kLinePrepare);
    HostSetControlsFlag(dialogs::kHidden, 1, kStayStill, kTouchTarget, kTouchPrecisely, kDeviceCaption, kDeviceName,
                        kStationsRestaurant, kStationsKitchen, kTarget, kHint, kBar, kRetry, kPlaceTopLeft,
                        kPlaceBottomRight, kPlaceBottomLeft, kPlaceTopRight, kPlaceCentre, -1);
    // Names are compared without regard to case. If the remembered device is absent, control falls
    // through to a new pairing.
    for (const platform::RawDevice& d : devices)
      if (record->device[0] && strcasecmp(d.name.c_str(), record->device) == 0) {
        std::snprintf(record->found, sizeof record->found, "%s", d.name.c_str());
        UseDevice(d.handle);
        return dialogs::kHandled;
      }
    // Additional screens begin detection on their own; screen 1 waits for the pair button.
    if (screen != 1) Pair(kPair);
    return dialogs::kHandled;
  }
  if (eventCode == dialogs::kTick) return Tick();
  if (eventCode != dialogs::kCommand) return dialogs::kDefault;
  switch (controlId) {
    case kPair:
    case kRetry:
      Pair(controlId);
      return dialogs::kHandled;
    case kStationsRestaurant:
    case kStationsKitchen: {
      RawMouse& mouse = RawMouse::Instance();
      const int absolute = mouse.IsAbsolute();
      if (callerAbsolute) *callerAbsolute = absolute;
      if (callerVirtual) *callerVirtual = mouse.IsVirtual();
      // A relative device gets no calibration. For an absolute one in manual mode, the calibration
      // just made comes first, then the one the mouse already holds; otherwise the default
      // rectangle is used.
      if (callerCalibration) {
        if (!absolute)
          *callerCalibration = {};
        else if (manual && madeOne)
          *callerCalibration = made;
        else if (manual && mouse.HasCalibration())
          *callerCalibration = mouse.Calibration();
        else
          *callerCalibration = DefaultAbsoluteRect(mouse.IsVirtual(), Monitor(), Desktop());
      }
      closedWith = controlId;
      HostEndDialog(controlId);
      return dialogs::kHandled;
    }
    case kGiveUp:
      closedWith = kGiveUp;
      HostEndDialog(kGiveUp);
      return dialogs::kHandled;
    case kTitle:
      return dialogs::kHandled;
    default:
      return dialogs::kDefault;
  }
}

// The usual path is 1, 2, 3, with 5 to 9 in between when corners must be calibrated. State 4 leads
// back to 1, and 0 does nothing.
int OvWybierzWskaznik::Tick() {
  RawMouse& mouse = RawMouse::Instance();
  switch (record->state) {
    case 1: {
      HostSetDialogTimer(100);
      ResetProgress();
      HostSetControlsFlag(dialogs::kHidden, 0, kHint, kBar, kTouchTarget, -1);
      HostSetControlFlag(kStayStill, dialogs::kHidden, 1);
      ShowLine(kLineDetecting);
      MoveTarget(kPlaceCentre);
      // The device is reset to 0 before reading starts, since state 2 takes a nonzero device as
      // the sign that one has been found.
      mouse.SetDevice(0);
      RegisterRawInput();
      const ScreenRect m = Monitor();
      mouse.SetPosition((m.left + m.right) / 2, (m.top + m.bottom) / 2);
      mouse.ShowCursorWindow(1);
      record->state = 2;
      break;
    }
    case 2: {
      const uint64_t device = mouse.Device();
      if (device == 0) {
        if (!Advance()) Fail(kLineNotFound, kFailWait);
        break;
      }
      record->handle = device;
      for (const platform::RawDevice& d : devices)
        if (d.handle == device) {
          std::snprintf(record->found, sizeof record->found, "%s", d.name.c_str());
          record->type = d.type;
        }
      ShowDeviceName();
      // Only absolute devices need a calibration. In manual mode the corners follow after a longer
      // pause; otherwise the default rectangle is set and the test begins directly.
      if (mouse.IsAbsolute() && !mouse.HasCalibration()) {
        if (manual) {
          record->state = 5;
          ShowLine(kLineCalibrating);
          HostSetDialogTimer(4000);
          break;
        }
        const PointerRect def = DefaultAbsoluteRect(mouse.IsVirtual(), Monitor(), Desktop());
        mouse.SetCalibration(&def);
      }
      BeginTest();
      // BeginTest does not show the bar, so this call brings it back with the full budget.
      ResetProgress();
      break;
    }
    case 3: {
      if (!Advance()) {
        Fail(kLineTestFailed, kFailWait);
        break;
      }
      int32_t x = 0, y = 0;
      mouse.GetPosition(&x, &y);  // the cursor window follows it
      break;
    }
    // After 75 ticks the pause is over and detection restarts through state 1, without the
    // operator pressing anything.
    case 4:
      if (!Advance()) {
        ShowLine(kLineNotFound);
        HostSetDialogTimer(4000);
        record->state = 1;
      }
      break;
    case 5: {
      HostSetDialogTimer(100);
      ShowLine(kLineCalibrating);
      HostSetControlsFlag(dialogs::kHidden, 1, kTouchTarget, kStayStill, -1);
      HostSetControlsFlag(dialogs::kHidden, 1, kDeviceCaption, kDeviceName, -1);
      HostSetControlFlag(kTouchPrecisely, dialogs::kHidden, 0);
      // Sets the starting point for the comparison in states 6 to 9.
      mouse.GetDevicePosition(&previous.x, &previous.y);
      stable = 0;
      ResetProgress();
      MoveTarget(kTargetPlaces[0]);
      record->state = 6;
      break;
    }
    // The four states share one body, with state - 6 as the corner index. A corner is accepted
    // when the device position has not changed for ten ticks in a row; any change starts the count
    // again.
    case 6:
    case 7:
    case 8:
    case 9: {
      CornerReading now;
      mouse.GetDevicePosition(&now.x, &now.y);
      stable = (now.x == previous.x && now.y == previous.y) ? stable + 1 : 0;
      previous = now;
      const int target = record->state - 6;
      if (stable >= kStableTicks) {
        corners[target] = now;
        stable = 0;
        if (target < 3) {
          ++record->state;
          // Each corner gets its own full tick budget.
          ResetProgress();
          MoveTarget(kTargetPlaces[target + 1]);
          break;
        }
        CornerReading centres[4];
        for (int i = 0; i < 4; ++i) centres[i] = TargetCentre(kTargetPlaces[i]);
        const ScreenRect m = Monitor();
        if (!ComputeCalibration(corners, centres, m.right - m.left, m.bottom - m.top, &made)) {
          Fail(kLineCalibrationFailed, 0);
          break;
        }
        madeOne = true;
        mouse.SetCalibration(&made);
        mouse.SetPosition((m.left + m.right) / 2, (m.top + m.bottom) / 2);
        BeginTest();
        ResetProgress();
        break;
      }
      // Reached only while no corner was accepted on this tick; running out of ticks ends the
      // calibration and waits for a retry.
      if (!Advance()) Fail(kLineCalibrationFailed, 0);
      break;
    }
    default:
      break;
  }
  return dialogs::kHandled;
}

// --- the stations

int StopRawInput() {
  MESORA_TRACE(-611630);
  RawMouse::Instance().StopReading();
  const bool was = RawRegistered();
  RawRegistered() = false;
  return was ? 1 : 0;
}

void StopMultiUserStations() {
  MESORA_TRACE(-611631);
  StopRawInput();
  RawMouse::Instance().Stop();
}

// Returns 0 if no raw devices are listed, otherwise the id the dialog ended with. Reading remains
// on only for the two station ids; with any other result it is stopped again.
int StartMultiUserStations(int) {
  MESORA_TRACE(-611632);
  OvWybierzWskaznik screen;
  UseScriptedRawInput();
  if (platform::RawDeviceList(&screen.devices) <= 0) {
    ShowMessageBox("Uwaga"_mz,
                   "Praca wieloosobowa na jednym stanowisku\nnie jest obsługiwana w tym systemie Windows!"_mz, 0);
    return 0;
  }
  const int number = ThisScreen();
  const PointerSettings read = LoadPointerSettings(number);
  // The copy is changed from here on while read stays as loaded, because StorePointerSettings
  // needs both to find the differences.
  PointerSettings now = read;
  RawMouse& mouse = RawMouse::Instance();
  const ScreenRect monitor = ToScreen(mouse.Host().MonitorRect());
  const ScreenRect desktop = ToScreen(mouse.Host().DesktopRect());
  PointerRect calibration;
  if (TakeOverCalibration(&now, monitor, desktop)) calibration = now.calibration;
  PairingRecord record;
  std::snprintf(record.device, sizeof record.device, "%s", now.device.c_str());
  screen.manual = now.manual;
  int isVirtual = now.isVirtual, absolute = now.absolute;
  const int end = screen.Run(&record, &calibration, &isVirtual, &absolute);
  if (end != kStationsRestaurant && end != kStationsKitchen) {
    StopRawInput();
    mouse.Stop();
    return end;
  }
  now.device = record.device;
  // Taken from the mouse rather than the stored settings, as the dialog may have paired a
  // different device.
  now.absolute = mouse.IsAbsolute();
  now.isVirtual = mouse.IsVirtual();
  now.hasCalibration = calibration.width > 0 && calibration.height > 0;
  now.calibration = calibration;
  now.monitor = monitor;
  now.desktop = desktop;
  StorePointerSettings(number, read, now);
  // Binds the mouse to the paired device again before reading is resumed for the work after the
  // dialog.
  mouse.SetDevice(record.handle);
  RegisterRawInput();
  return end;
}

}  // namespace mesora
