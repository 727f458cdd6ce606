#pragma once
// The station's caller-identification settings (settings section
// "CallerID") and the one device that runs at a time.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "module/inc/call_record.h"

namespace mesora {

// Device types.
enum CallerIdDeviceType : int16_t {
  kCallerIdNone = 0,
  kCallerIdModem = 1,
  kCallerIdIsdn = 2,
  kCallerIdNetwork = 3,
  kCallerIdSlican = 4,
  kCallerIdPlatan = 5,
  kCallerIdGsm = 6,
  kCallerIdPhoneApp = 7,
};

inline constexpr int kModemCommands = 8;
inline constexpr int kModemCommandSize = 21;
inline constexpr int kModemAnswerSize = 41;
inline constexpr int kPathSize = 121;
inline constexpr int kExchangeAddressSize = 41;

// The settings record; also the data record of the configuration dialog
// (its leading fields are bound to its controls in template order). The
// page markers and the list position are the dialog's own state.
#pragma pack(push, 1)
struct CallerIdSettings {
  int16_t settingsPage;
  int16_t deviceType;
  int16_t serialPort;  // 0 none chosen ("COM1" is 1)
  int16_t phoneBooksPage;
  char textBookPath[kPathSize];
  char databasePath[kPathSize];
  int16_t recentPage;
  int32_t listPosition;
  // Serial line: speed index (1-based, 0 = 9600 baud), data bits (2 = 7),
  // stop bits (2 = two), parity (2 even, 3 odd), flow control (2 = on;
  // not stored).
  int16_t speedIndex;
  int16_t dataBits;
  int16_t stopBits;
  int16_t parity;
  int16_t flowControl;
  char exchangeAddress[kExchangeAddressSize];
  uint16_t exchangePort;
  uint16_t reservedTcp;
  int16_t slicanPassword;  // 0-9999
  char commands[kModemCommands][kModemCommandSize];
  // The modem's answers of the commands dialog (never stored).
  char answers[kModemCommands][kModemAnswerSize];
};
#pragma pack(pop)
static_assert(offsetof(CallerIdSettings, textBookPath) == 8);
static_assert(offsetof(CallerIdSettings, recentPage) == 250);
static_assert(offsetof(CallerIdSettings, listPosition) == 252);
static_assert(offsetof(CallerIdSettings, speedIndex) == 256);
static_assert(offsetof(CallerIdSettings, exchangeAddress) == 266);
static_assert(offsetof(CallerIdSettings, commands) == 313);
static_assert(sizeof(CallerIdSettings) == 313 + 8 * 21 + 8 * 41);
// The bytes the configuration dialog's controls are bound to.
inline constexpr int kCallerIdDialogDataSize = offsetof(CallerIdSettings, listPosition) + 2;

// Settings that the record does not carry (same section): the station's
// country code, the network listener's port and accepted senders, the
// ISDN library, the phone application's address, the exchanges' step.
struct CallerIdOptions {
  std::string countryCode = "48";
  int udpPort = 1338;
  std::string acceptedSenders;  // dotted addresses or prefixes ("192.168.1."), blank-separated; empty: private networks
  std::string capiLibrary = "libcapi20.so.3";
  std::string appAddress = "https://quelmark.pl/android";
  int exchangeStepMs = 100;
  long callLogCalls = 1000;  // "CallLogCalls": the calls the day's call log keeps (its last ones)
};

// The default commands of a device type into the eight slots.
void DefaultModemCommands(int deviceType, char (&commands)[kModemCommands][kModemCommandSize]);

// Reads the record (cleared first; page markers 4 and 7 become -1): the
// status of the last read (0 read). Missing keys keep the cleared or
// default values.
int LoadCallerIdOptions(CallerIdSettings* settings);
// Writes the record's stored keys: the status of the last write (0
// written); a text with a double quote is refused (nothing is written).
int SaveCallerIdOptions(const CallerIdSettings* settings);
// The settings outside the record.
CallerIdOptions LoadCallerIdExtraOptions();

// The module-wide state of the running device.
struct CallerIdState {
  CallerIdSettings settings{};
  CallerIdOptions options;
  // 1: a device thread types each incoming number (and a carriage return)
  // into the focused window.
  std::atomic<int> typeNumbers{0};
  // The type that was switched on last (-1 none).
  int runningType = -1;
  // The call-log file's time the configuration dialog saw last.
  int64_t callLogTime = 0;
};
CallerIdState& CallerIdStateRecord();

// Switches the configured device on: 1 when it runs or none is configured,
// 0 after a failure that was reported.
int CallerIdOn();
// Switches the device of that type off.
void CallerIdOff(int deviceType);
// The device type CallerIdOff was last given (-1 before the first).
int CallerIdSwitchedOffType();

}  // namespace mesora
