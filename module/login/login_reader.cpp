// The authorisation reader: start and stop, the identifier buffer, the
// serial polling thread and the file reader's thread.
#include "module/login/login_reader.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/texts/byte_texts.h"
#include "module/core/log.h"
#include "module/login/login_protocols.h"
#include "module/core/messages.h"
#include "module/core/opcje.h"
#include "module/core/settings_store.h"
#include "module/inc/host_edge.h"
#include "module/inc/trace.h"

namespace mesora {
namespace {

// Guards the identifier handed over (the thread writes, screens read).
std::mutex g_identifier;
// A thread LogerOff left behind (stuck in a read or a bus access) still
// holds the record until it ends: no new reader starts over it.
bool g_leftBehind = false;

// LogerPoling asks for one byte less than this, so a read never exceeds the 512 bytes the handlers
// convert at a time.
constexpr int kReadSize = 512;
constexpr int kPollMs = 100;
constexpr int kProximityPollMs = 46;

// The threads are handed c.control only, so control has to stay at the very start of LogerConfig
// for this cast to hold.
LogerConfig* ConfigOf(volatile int32_t* control) {
  return reinterpret_cast<LogerConfig*>(const_cast<int32_t*>(control));
}

// The types that LogerStart opens through LogerOn and that LogerPoling serves.
bool IsSerialType(int type) {
  switch (type) {
    case kReaderMagnetic: case kReaderFramedKey: case kReaderPlusMinus: case kReaderJarltech:
    case kReaderProximity: case kReaderScanner: case kReaderLongShine:
      return true;
    default:
      return false;
  }
}

// The first line of the file, at most 255 characters, line end removed
// (the rest of a longer line is skipped); false when it cannot be read.
bool ReadFirstLine(const char* path, char* out) {
  out[0] = 0;
  FILE* f = path && *path ? std::fopen(path, "r") : nullptr;
  if (!f) return false;
  int n = 0, c;
  while ((c = std::fgetc(f)) != EOF && c != '\n') {
    // Characters that no longer fit are still read, so the loop runs on to the line end or the end
    // of the file.
    if (n < kIdentifierSize - 1 && c != '\r') out[n++] = static_cast<char>(c);
  }
  out[n] = 0;
  std::fclose(f);
  return true;
}

// Runs while control[0] is at least 1 and passes each read, empty ones too, to HandleReaderBytes.
// The thread owns the port handle and closes it on its way out.
void LogerPoling(volatile int32_t* control) {
  MESORA_TRACE(-112401);
  LogerConfig* cfg = ConfigOf(control);
  ModuleLogF("%s", "LogerPoling - początek funkcji"_mz);
  unsigned char buffer[kReadSize];
  while (control[0] >= 1) {
    const int wait = cfg->readerType == kReaderProximity ? kProximityPollMs : kPollMs;
    const int n = HostReadComPort(cfg->portHandle, buffer, kReadSize - 1, wait);
    // Checked again because the stop request may have come during the read; bytes read after it
    // are dropped.
    if (control[0] < 1) {
      ModuleLogF("%s", "LogerPoling - otrzymanie zgłoszenia zakończenia wątku"_mz);
      break;
    }
    if (n < 0) break;
    if (n > 0) ModuleLogF("LogerPoling - odebrano bajtów: %d"_mz, n);
    HandleReaderBytes(cfg, buffer, n);
  }
  ModuleLogF("%s", "LogerPoling - rozpoczęcie zakończenia wątku"_mz);
  if (cfg->portHandle >= 0) {
    ModuleLogF("%s", "LogerPoling - zamknięcie uchwytu Portu"_mz);
    HostFlushComPort(cfg->portHandle);
    if (HostCloseComPort(cfg->portHandle) != 0) ModuleLogF("LogerPoling - CloseHandle LastError:%d", -1);
    cfg->portHandle = -1;
  } else {
    ModuleLogF("LogerPoling - uchwyt niepoprawny!");
    ShowMessageBox("Uwaga", "Uchwyt portu COM nieporawny!", 0);
  }
  ModuleLogF("LogerPoling - endthread");
  // Must stay the last write to the record: LogerStart takes -1 as the sign that the thread is
  // done with it and may then wipe it.
  control[0] = -1;
}

void LogerFilePoling(volatile int32_t* control) {
  MESORA_TRACE(-112402);
  LogerConfig* cfg = ConfigOf(control);
  char last[kIdentifierSize] = {};
  bool first = true;
  while (control[0] >= 1) {
    char line[kIdentifierSize];
    // A missing file holds no code; an emptied one clears the last.
    ReadFirstLine(cfg->inputFile, line);
    // The first pass publishes whatever it finds, even an empty line; after that only a change
    // does. The same code written twice in a row is therefore handed over once.
    if (first || std::strcmp(line, last) != 0) {
      first = false;
      std::memcpy(last, line, sizeof last);
      ModuleLogF("%s", "LogerFilePoling - nowa linia w pliku"_mz);
      PublishCode(cfg, line);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
  }
  ModuleLogF("%s", "LogerPoling - otrzymanie zgłoszenia zakończenia wątku"_mz);
  ModuleLogF("%s", "LogerPoling - zakończenie wątku"_mz);
  control[0] = -1;
}

}  // namespace

// A percentage applied to ReaderPause: at 10, ReaderPause(200) sleeps 20 ms. Waits that call
// sleep_for directly are not scaled.
int& ReaderTimeScale() {
  static int percent = 100;
  return percent;
}

void ReaderPause(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms * ReaderTimeScale() / 100));
}

// Limits both the wait of LogerOff for its thread and the wait of LogerStart for one left behind.
int& LogerStopWaitMs() {
  static int ms = 2000;
  return ms;
}

// The one record shared by the screens, the polling thread and the programming code. Its address
// never changes, so a thread may keep a pointer to it.
LogerConfig& Loger() {
  static LogerConfig config;
  return config;
}

// Replaces the whole record, control and port handle included. A thread still running works on
// this same record, so it must have ended first.
void LogerClearConfig() {
  MESORA_TRACE(-112403);
  std::lock_guard lock(g_identifier);
  Loger() = LogerConfig{};
}

// Choices other than 0, 1 and 2, negative ones included, give 6.
int16_t AdapterPortType(int choice) {
  switch (choice) {
    case 0: return 1;
    case 1: return 5;
    case 2: return 2;
    default: return 6;
  }
}

bool ReaderLoginMode(int mode) {
  switch (mode) {
    case 2: case 3: case 4: case 5: case 6: case 7: case 9: case 10: case 11: case 13:
      return true;
    default:
      return false;
  }
}

LogerStartParams LogerParamsFromSettings(const OptionsData& s) {
  MESORA_TRACE(-112406);
  LogerStartParams p;
  // The login mode is used directly as reader type, so the two numberings have to stay the same.
  p.readerType = s.login.loginMode;
  std::snprintf(p.inputFile, sizeof p.inputFile, "%s", s.login.readerFile);
  p.proximity.presenceMode = s.proximity[0];
  p.proximity.startByte = s.proximity[1];
  p.proximity.stopByte = s.proximity[2];
  p.proximity.codeLength = s.proximity[3];
  p.proximity.periodMs = s.proximity[4];
  p.proximity.characters = static_cast<uint8_t>(s.proximity[5]);
  p.magneticOptions = s.magneticOptions;
  p.keyPresence = static_cast<int16_t>(s.oneWireMode);
  p.mera.keyPresence = static_cast<int16_t>(s.meraMode);
  std::snprintf(p.mera.readerCode, sizeof p.mera.readerCode, "%s", s.meraCode);
  // keyboardEmulation and byteConversion are not taken from the settings here; a caller that wants
  // them sets them on the result.
  return p;
}

// Waits for a thread left behind, rebuilds the record from params and the line settings, then
// starts what the reader type needs. The result is 1 also for a type that needs nothing started,
// and 0 when a port or thread failed or the old thread is still busy.
int LogerStart(const LogerStartParams& params) {
  MESORA_TRACE(-112407);
  if (g_leftBehind) {
    // The old thread writes -1 when it ends. Until then the record may not be cleared, as the
    // thread still reads its handle from it.
    for (int waited = 0; Loger().control[0] != -1 && waited < LogerStopWaitMs(); waited += 10)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (Loger().control[0] != -1) {
      ModuleLogF("%s", "LogerStart - poprzedni wątek czytnika jeszcze działa"_mz);
      return 0;
    }
    g_leftBehind = false;
  }
  LogerClearConfig();
  LogerConfig& c = Loger();
  c.keyboardEmulation = params.keyboardEmulation;
  c.byteConversion = params.byteConversion;
  c.readerType = params.readerType;
  std::snprintf(c.inputFile, sizeof c.inputFile, "%.120s", params.inputFile);
  const LogerLineParams line = LoadLogerParams();
  c.port = line.port;
  c.speedIndex = line.speedIndex;
  c.dataBits = line.dataBits;
  c.parity = line.parity;
  c.stopBits = line.stopBits;
  c.adapterType = AdapterPortType(line.adapter);
  c.proximity = params.proximity;
  c.magneticOptions = params.magneticOptions;
  c.keyPresence = params.keyPresence;
  c.mera = params.mera;
  c.mera.readerCode[sizeof c.mera.readerCode - 1] = 0;
  if (IsSerialType(c.readerType)) {
    if (!LogerOn()) return 0;
    // Sent only after LogerOn, because the request needs the open port and its answer needs the
    // running thread.
    SendStartRequest(&c);
    return 1;
  }
  if (c.readerType == kReaderFile) {
    // A file reader without a path is accepted, but no thread is started for it.
    if (!c.inputFile[0]) return 1;
    if (!HostStartThread("LogerFilePoling", HostEdge<&LogerFilePoling>, 0, c.control)) return 0;
    c.active = 1;
    return 1;
  }
  if (c.readerType == kReaderOneWire || c.readerType == kReaderMeraUsb) return StartOneWireReader(&c);
  return 1;
}

// Opens the port from the fields already in the record and starts LogerPoling on it. On success
// the thread owns the handle; on failure the port is closed here and the handle set to -1.
// Programming calls it directly, without the start request that LogerStart adds.
int LogerOn() {
  MESORA_TRACE(-112408);
  LogerConfig& c = Loger();
  ModuleLogF("%s", "LogerOn - początek funkcji"_mz);
  char port[16];
  std::snprintf(port, sizeof port, "COM%d", c.port > 0 ? c.port : 1);
  // Speed indexes count from 1, with 0 or less meaning 9600, or 19200 for the proximity reader
  // below.
  int baud = c.speedIndex > 0 ? HostBaudRateByIndex(c.speedIndex - 1) : 9600;
  // Data bits sit in the low two bits, the second stop bit in 0x04 and parity in 0x18. dataBits 2,
  // one stop bit and parity 2 give 0x02 | 0x18 = 0x1A.
  int lineByte = (c.dataBits == 2 ? 0x02 : 0x03) | (c.stopBits == 2 ? 0x04 : 0) |
                 (c.parity == 2 ? 0x18 : c.parity == 3 ? 0x08 : 0);
  // This type ignores the port, speed and line settings altogether.
  if (c.readerType == kReaderFramedKey) {
    std::snprintf(port, sizeof port, "COM2");
    baud = 9600;
    lineByte = 10;
  } else if (c.readerType == kReaderLongShine) {
    // Without parity in the settings the whole byte is replaced: 27 is 0x18 | 0x03, so a second
    // stop bit is dropped too.
    if (!(lineByte & 0x18)) lineByte = 27;
  } else if (c.readerType == kReaderProximity && c.speedIndex <= 0) {
    baud = 19200;
  }
  const int flags = kComOverlappedInput | (c.flowControl == 2 ? kComHardwareHandshake : 0);
  c.portHandle = HostOpenComPort(port, baud, lineByte, flags, "Otwarcie urządzenia do autoryzacji"_mz);
  // The thread is started only if the port opened, so the cleanup below has a port to close just
  // when the thread failed.
  if (c.portHandle >= 0 && HostStartThread("LogerPoling", HostEdge<&LogerPoling>, 0, c.control)) {
    ModuleLogF("LogerOn - koniec funkcji - OK");
    c.active = 1;
    return 1;
  }
  ModuleLogF("LogerOn - LastError:%lu", 0ul);
  ModuleLogF("%s", "LogerOn - koniec funkcji - Błąd"_mz);
  if (c.portHandle >= 0) HostCloseComPort(c.portHandle);
  c.portHandle = -1;
  c.active = 0;
  return 0;
}

// Asks the thread to stop and waits for it a limited time. The port is not closed here, since the
// thread may still be inside a read on it and closes it itself.
void LogerOff() {
  MESORA_TRACE(-112409);
  LogerConfig& c = Loger();
  ModuleLogF("%s", "LogerOff - początek funkcji"_mz);
  if (!c.active) {
    ModuleLogF("%s", "Uwaga - nie był aktywny!"_mz);
    return;
  }
  HostShowWaitWindow("Uwaga", "Wyłączanie urządzeń autoryzacji"_mz);
  ModuleLogF("%s", "Oczekiwanie na zakończenie wątku Logera"_mz);
  // A thread stuck in a read or a bus access is left behind after the
  // wait; it ends by itself when its call returns.
  const int wait = LogerStopWaitMs();
  if (HostStopThreadWithin(c.control, wait) == 1) {
    g_leftBehind = true;
    ModuleLogF("LogerOff - wątek nie zakończył się w czasie %d ms"_mz, wait);
  }
  HostCloseWaitWindow(0);
  // Cleared even when the thread was left behind, so a second call does not wait again;
  // g_leftBehind makes the next LogerStart do so.
  c.active = 0;
  ModuleLogF("%s", "LogerOff - koniec funkcji"_mz);
}

void LogerStop() {
  MESORA_TRACE(-112410);
  LogerOff();
}

// Copies the current identifier to out, which must hold kIdentifierSize characters or be null, and
// returns 1 if there is one.
int LogerGetInput(char* out) {
  MESORA_TRACE(-112411);
  LogerConfig& c = Loger();
  // The file is read on the spot, so the caller need not wait for the thread's next pass. If it
  // cannot be read, the last identifier stays.
  if (c.readerType == kReaderFile && c.inputFile[0]) {
    char line[kIdentifierSize];
    if (ReadFirstLine(c.inputFile, line)) PublishCode(&c, line);
  }
  char copy[kIdentifierSize];
  CopyIdentifier(&c, copy);
  if (out) std::memcpy(out, copy, sizeof copy);
  return copy[0] != 0;
}

// Puts a code in place as if it had been read, but signals no dialog. Null clears the identifier.
void LogerSetInput(const char* text) {
  MESORA_TRACE(-112412);
  LogerConfig& c = Loger();
  std::lock_guard lock(g_identifier);
  std::memset(c.identifier, 0, sizeof c.identifier);
  if (text) std::snprintf(c.identifier, sizeof c.identifier, "%.255s", text);
}

void WylogujOperatora() {
  MESORA_TRACE(-112413);
  {
    std::lock_guard lock(g_identifier);
    std::memset(Loger().identifier, 0, sizeof Loger().identifier);
  }
  ModuleLogF("WylogujOperatora");
}

void SetReaderKeyboardEmulation(int on) { Loger().keyboardEmulation = on; }

LogerIdentity LogerSaveIdentity() {
  LogerIdentity saved{};
  std::lock_guard lock(g_identifier);
  std::memcpy(saved.identifier, Loger().identifier, sizeof saved.identifier);
  saved.position = Loger().position;
  return saved;
}

// Only the identifier goes back; work and position, which the handlers fill, are left as they are.
// No dialog is signalled.
void LogerRestoreIdentity(const LogerIdentity& saved) {
  std::lock_guard lock(g_identifier);
  std::memcpy(Loger().identifier, saved.identifier, sizeof saved.identifier);
  Loger().identifier[kIdentifierSize - 1] = 0;
}

// Returns 0 when written and 1 when refused or failed. A null pointer is accepted only with length
// 0.
int WriteToLoger(LogerConfig* config, const void* bytes, int length) {
  MESORA_TRACE(-112414);
  if (!config || config->portHandle < 0 || length < 0 || (!bytes && length > 0)) return 1;
  char shown[4 * kReadSize + 1];
  // The log shows at most the first 512 bytes; the write below still sends them all.
  EscapeBytesForLog(bytes, shown, length < kReadSize ? length : kReadSize, sizeof shown);
  ModuleLogF("WriteToLoger:%s", shown);
  return HostWriteComPort(config->portHandle, bytes, length) == 0 ? 0 : 1;
}

void TypeReaderText(const char* text) {
  if (text && *text) HostTypeText(text);
}

void StoreChar(LogerConfig* c, char ch, bool type) {
  if (type && c->keyboardEmulation) {
    const char typed[2] = {ch, 0};
    TypeReaderText(typed);
  }
  // A code longer than the buffer keeps its start: the rest is dropped.
  if (c->position < 0 || c->position > kIdentifierSize - 2) return;
  c->work[c->position++] = ch;
  c->work[c->position] = 0;
}

// code must not point into c->identifier, which is zeroed before the copy. Null publishes an empty
// identifier.
void PublishCode(LogerConfig* c, const char* code) {
  {
    std::lock_guard lock(g_identifier);
    std::memset(c->identifier, 0, sizeof c->identifier);
    std::snprintf(c->identifier, sizeof c->identifier, "%.255s", code ? code : "");
  }
  // Signalled after the lock is released: g_identifier is not recursive, and a dialog reacting to
  // the signal reads the identifier under the same lock.
  HostSignalDialog(0);
}

void CompleteCode(LogerConfig* c) {
  c->work[c->position < kIdentifierSize ? c->position : kIdentifierSize - 1] = 0;
  // Before work is cleared, since the code is read straight out of it.
  PublishCode(c, c->work);
  c->position = 0;
  std::memset(c->work, 0, sizeof c->work);
}

// Drops both the code being collected and the one already handed over. The signal is for a change
// the screens should react to, such as a key taken off.
void ClearIdentifier(LogerConfig* c, bool signal) {
  c->position = 0;
  std::memset(c->work, 0, sizeof c->work);
  {
    std::lock_guard lock(g_identifier);
    std::memset(c->identifier, 0, sizeof c->identifier);
  }
  if (signal) HostSignalDialog(0);
}

// Adds to what earlier reads brought, as an answer may come in pieces. Once the buffer is full,
// the rest is dropped.
void AppendDeviceAnswer(LogerConfig* c, const unsigned char* bytes, int n) {
  std::lock_guard lock(g_identifier);
  const int room = static_cast<int>(sizeof c->answer) - c->answerLength;
  const int take = n < room ? n : room;
  if (take > 0) std::memcpy(c->answer + c->answerLength, bytes, static_cast<size_t>(take));
  if (take > 0) c->answerLength += take;
}

// Always copies from the start and removes nothing, so repeated calls see the answer grow until
// ClearDeviceAnswer.
int CopyDeviceAnswer(const LogerConfig* c, unsigned char* out, int size) {
  std::lock_guard lock(g_identifier);
  const int n = c->answerLength < size ? c->answerLength : size;
  if (n > 0) std::memcpy(out, c->answer, static_cast<size_t>(n));
  return n;
}

void ClearDeviceAnswer(LogerConfig* c) {
  std::lock_guard lock(g_identifier);
  // Resetting the length is enough, since copies never go beyond it.
  c->answerLength = 0;
}

void CopyIdentifier(const LogerConfig* c, char* out) {
  std::lock_guard lock(g_identifier);
  // Copies the whole buffer, so out must have room for kIdentifierSize characters however short
  // the code is.
  std::memcpy(out, c->identifier, kIdentifierSize);
  out[kIdentifierSize - 1] = 0;
}

}  // namespace mesora
