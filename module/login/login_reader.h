#pragma once
// The authorisation reader: one reader at a time (a serial card, key or
// scanner reader, a 1-Wire key adapter or a file another program writes),
// started with the login mode of the settings. Its polling thread leaves
// the last code read in the identifier buffer, where the login screens
// find it; a log-out clears the buffer and the reader keeps running.
//
// The thread builds a code in its own working buffer and hands it over
// whole under a lock, so a screen never looks up half a card.
#include <cstdint>

#include "module/core/opcje.h"

namespace mesora {

struct OptionsData;

// Proximity card options (settings "OpcjeCzytnika").
struct ProximityOptions {
  int16_t presenceMode;  // 0 the card stays in range, 1 only for the login
  int16_t startByte;     // -1 none
  int16_t stopByte;      // -1 none
  int16_t codeLength;    // bytes, 0 not fixed
  int16_t periodMs;      // sending period
  uint8_t characters;    // kProximity* bits
};
inline constexpr uint8_t kProximityAscii = 0x01;
inline constexpr uint8_t kProximitySkipUnprintable = 0x02;
inline constexpr uint8_t kProximityReplaceUnprintable = 0x04;

// Magnetic track options of the serial card reader.
inline constexpr uint16_t kTrack1 = 0x01, kTrack2 = 0x02, kTrack3 = 0x04;
inline constexpr uint16_t kTracksAlphanumeric = 0x08, kTracksDigitsOnly = 0x10;

// The USB 1-Wire reader's options: the key option and the reader's own
// code (the settings' text, whole).
struct MeraOptions {
  int16_t keyPresence;  // 0 the key stays on the reader, 1 only for the login
  char readerCode[41];
};

// Reader types (= login modes that start one).
enum ReaderType : int32_t {
  kReaderMagnetic = 2,
  kReaderFile = 3,
  kReaderOneWire = 4,
  kReaderFramedKey = 5,
  kReaderPlusMinus = 6,
  kReaderJarltech = 7,
  kReaderProximity = 9,
  kReaderScanner = 10,
  kReaderLongShine = 11,
  kReaderMeraUsb = 13,
};

inline constexpr int kIdentifierSize = 256;

// Flags of HostOpenComPort.
inline constexpr int kComOverlappedInput = 1;
inline constexpr int kComHardwareHandshake = 2;

struct LogerStartParams {
  int32_t keyboardEmulation = 0;
  int32_t readerType = 0;
  char inputFile[121] = {};
  ProximityOptions proximity{0, -1, -1, 0, 1000, 0};
  uint16_t magneticOptions = 0;
  int16_t keyPresence = 0;
  MeraOptions mera{};
  int32_t byteConversion = 0;
};

// The reader's state; also the polling thread's control block (run flag
// first: 1 from the thread's start (set by the host before the thread
// runs, so an early stop is never undone), -1 at its end, stopping sets 0).
struct LogerConfig {
  volatile int32_t control[2] = {0, 0};
  int32_t portHandle = -1;
  void* oneWireLibrary = nullptr;
  int16_t port = 0;         // 1-based, 0 counts as 1
  int16_t speedIndex = 0;   // 0 the default speed
  int16_t dataBits = 0;     // 2 = 7 bits, else 8
  int16_t stopBits = 0;     // 2 = two
  int16_t parity = 0;       // 2 even, 3 odd, else none
  int16_t flowControl = 0;  // 2 = hardware handshake
  int32_t active = 0;
  // The code handed over (read under the reader's lock: LogerGetInput).
  char identifier[kIdentifierSize] = {};
  int32_t position = 0;  // write position of the working buffer, 0-254
  int32_t keyboardEmulation = 0;
  int32_t readerType = 0;
  char inputFile[121] = {};
  int16_t adapterType = 0;  // 1 DS9097E, 5 DS9097U, 2 DS1410E, 6 DS9490R
  ProximityOptions proximity{0, -1, -1, 0, 1000, 0};
  uint16_t magneticOptions = 0;
  int16_t keyPresence = 0;
  MeraOptions mera{};
  char previousCode[kIdentifierSize] = {};
  int32_t deviceBusy = 0;
  int32_t byteConversion = 0;
  // The thread's own: the code being read, the track state of the magnetic
  // reader, idle polls of the proximity reader.
  char work[kIdentifierSize] = {};
  int32_t trackState = 0;
  int32_t trackBegun = 0;
  // While a programming command waits (deviceBusy) every byte read goes
  // here whole, binary bytes and line ends too (under the reader's lock).
  unsigned char answer[512] = {};
  int32_t answerLength = 0;
  int32_t idleTicks = 0;
};

// The module's one reader.
LogerConfig& Loger();

// Clears the whole record (only while no reader runs).
void LogerClearConfig();
// Starts the reader of the type: 1 when it runs (or the type needs no
// thread), 0 on failure (the caller tells the user).
int LogerStart(const LogerStartParams& params);
// The start parameters of the settings (keyboard emulation off).
LogerStartParams LogerParamsFromSettings(const OptionsData& settings);
// Login modes whose operators log in through a reader the module starts.
bool ReaderLoginMode(int mode);
// Opens the serial port and starts "LogerPoling": 1 running, else 0.
int LogerOn();
// Stops the running reader, waiting a bounded time for its thread (a
// thread stuck in a read or a bus access is left to end by itself).
void LogerOff();
// That time in milliseconds (2,000 unless changed).
int& LogerStopWaitMs();
// The readers' fixed pauses (start requests, retries, programming) in per
// cent of their time (100; tests shorten them), and such a pause.
int& ReaderTimeScale();
void ReaderPause(int ms);
void LogerStop();

// Non-zero when the identifier buffer holds a code, copied to out (256
// bytes). The file reader reads the file's first line first.
int LogerGetInput(char* out);
// Puts a code (at most 255 characters) into the identifier buffer.
void LogerSetInput(const char* text);
// Clears the identifier buffer: the next look finds no operator.
void WylogujOperatora();
void SetReaderKeyboardEmulation(int on);

// The identifier and write position, taken and put back whole under the
// reader's lock (the second person's login keeps the first one's code).
struct LogerIdentity {
  char identifier[kIdentifierSize];
  int32_t position;
};
LogerIdentity LogerSaveIdentity();
void LogerRestoreIdentity(const LogerIdentity& saved);

// Writes bytes to the reader's port and waits until written: 0, or 1 when
// the port handle is invalid (or the write failed).
int WriteToLoger(LogerConfig* config, const void* bytes, int length);

// The reader's line (LogerLineParams, LoadLogerParams): module/core/opcje.h.
// The driver's port type of an adapter choice (any other choice: 6).
int16_t AdapterPortType(int choice);

// The reader's way of storing what it read (the handlers of each type):
// StoreChar adds a character to the working buffer (typed as well with
// keyboard emulation), CompleteCode hands the working buffer over whole
// and signals the running dialog, ClearIdentifier empties both.
void StoreChar(LogerConfig* config, char c, bool type = true);
void CompleteCode(LogerConfig* config);
void PublishCode(LogerConfig* config, const char* code);
void ClearIdentifier(LogerConfig* config, bool signal);
// Keyboard emulation: the text typed into the focused field of the running
// dialog (a reader thread may call it; the host types it on its
// user-interface thread).
void TypeReaderText(const char* text);
// The identifier as handed over (a copy under the lock).
void CopyIdentifier(const LogerConfig* config, char* out);
// A device's answer while it is busy: bytes added (what does not fit is
// dropped), taken (the length copied, at most size), emptied.
void AppendDeviceAnswer(LogerConfig* config, const unsigned char* bytes, int n);
int CopyDeviceAnswer(const LogerConfig* config, unsigned char* out, int size);
void ClearDeviceAnswer(LogerConfig* config);

}  // namespace mesora
