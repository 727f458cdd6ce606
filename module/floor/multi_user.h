#pragma once
// Several users on one station: each screen's program pairs its own touch
// overlay (found, tested and, for absolute devices, calibrated on the
// pairing screen), keeps the pairing per screen in the settings store and
// runs with its own second pointer.
#include <cstdint>
#include <string>
#include <vector>

#include "hostapi/dialogs.h"
#include "module/screen/screens.h"
#include "module/floor/raw_mouse.h"
#include "platform/raw_input.h"

namespace mesora {

inline constexpr int kStationsRestaurant = 17765;
inline constexpr int kStationsKitchen = 17766;
inline constexpr int kPairingTemplate = 32177;

// The settings section of a screen: "Wskaznik_Ekran_<n>", screens below 2
// using 1.
std::string PointerSectionName(int screen);

// One screen's pointer settings as read (has* false: missing or refused).
struct PointerSettings {
  std::string device;      // "Urzadzenie"
  int manual = 1;          // "RecznaKalibracja"
  int absolute = 0;        // "WspolrzedneBezwzgledne"
  int isVirtual = 0;       // "WspolrzedneWirtualne"
  std::string calibrated;  // "Kalibrowano"
  bool hasCalibration = false, hasMonitor = false, hasDesktop = false;
  PointerRect calibration;  // "Kaliber": origin and size, sizes not 0
  ScreenRect monitor{}, desktop{};  // "Monitor", "Pulpit": positive sizes
};

// Reads the screen's section; refused values count as missing.
PointerSettings LoadPointerSettings(int screen);
// Writes what differs between `read` and `now`; with no calibration in
// `now` a stored one is removed.
void StorePointerSettings(int screen, const PointerSettings& read, const PointerSettings& now);
// Whether the stored calibration still belongs to this device, monitor and
// desktop; false also clears settings.device of an absolute device
// calibrated by touch when the calibration is missing or names another
// device (so the overlay is searched again).
bool TakeOverCalibration(PointerSettings* settings, const ScreenRect& monitor, const ScreenRect& desktop);

// The device square of an absolute device without a calibration of its own.
PointerRect DefaultAbsoluteRect(bool isVirtual, const ScreenRect& monitor, const ScreenRect& desktop);

// Device corners read at the four targets (top left, bottom right, bottom
// left, top right), the targets' centres on the monitor and its size:
// the calibration of the whole monitor, false when targets or readings
// coincide.
struct CornerReading {
  int32_t x = 0, y = 0;
};
bool ComputeCalibration(const CornerReading readings[4], const CornerReading targets[4], int32_t monitorWidth,
                        int32_t monitorHeight, PointerRect* out);

// The pairing screen's working record.
struct PairingRecord {
  char device[301] = {};  // the stored device name (in), the found one (out)
  int32_t state = 0;
  int32_t position = 0, limit = 150;
  int32_t barWidth = 0;
  uint64_t handle = 0;
  int32_t type = 0;
  char found[301] = {};
  uint16_t progressValue = 0;  // remaining share of the wait, 0..65535
};

class OvWybierzWskaznik : public WDialogBase {
 public:
  // Runs the pairing screen: the closing control (17765, 17766 or another).
  int Run(PairingRecord* record, PointerRect* calibration, int* isVirtual, int* absolute);
  int HandleEvent(short controlId, short eventCode) override;

  void SetProgress(int32_t position, int32_t limit);
  void ResetProgress();

  std::vector<platform::RawDevice> devices;
  PairingRecord* record = nullptr;
  PairingRecord own;
  CornerReading corners[4];
  CornerReading previous;
  int stable = 0;
  PointerRect made;  // the calibration made here
  bool madeOne = false;
  bool notice = true;
  int screen = 1;
  int manual = 1;
  PointerRect* callerCalibration = nullptr;
  int* callerVirtual = nullptr;
  int* callerAbsolute = nullptr;
  int closedWith = 0;

 private:
  void Pair(int control);
  void UseDevice(uint64_t handle);
  void ShowDeviceName();
  void BeginTest();
  void Fail(int line, int waitTicks);
  void ShowLine(int line);
  void MoveTarget(int place);
  bool Advance();
  CornerReading TargetCentre(int place);
  ScreenRect Monitor();
  ScreenRect Desktop();
  int Tick();
};

// The station choice of the several-users run mode: 17765 the restaurant,
// 17766 the kitchen, another value given up, 0 when there is no raw input.
int StartMultiUserStations(int mode);
// Removes this program's raw-input registration: 1 when one was removed.
int StopRawInput();
// Closes the stations: the raw input and the second pointer.
void StopMultiUserStations();
// The manual-calibration switch read once per process (-1 not yet read).
int& ManualCalibrationSetting();

}  // namespace mesora
