/*
 * Holds a conversation with a modem on a COM port: one reader thread gathers bytes into lines,
 * while callers on other threads send commands and wait for answers. SerialCallerOn opens the
 * port, starts the reader and then tries the configured commands; SerialCallerOff stops the reader
 * and releases the port. Both sides share one SerialState: a finished line goes into a ring under
 * ringMutex, where SendModemCommand looks for its answer, and is also offered to the call decoder.
 */
#include "module/callerid/serial_modem.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/callerid/call_log.h"
#include "module/callerid/device_notices.h"
#include "module/callerid/modem_decoder.h"
#include "module/callerid/settings.h"
#include "module/core/binding.h"
#include "module/texts/byte_texts.h"
#include "module/core/log.h"
#include "module/core/messages.h"
#include "module/login/login_reader.h"
#include "module/core/udp.h"
#include "module/inc/host_edge.h"
#include "module/inc/text_field.h"
#include "module/inc/trace.h"

namespace mesora {
namespace {

constexpr int kRingSlots = 10;
constexpr int kSlotSize = 256;
// The write position stays within 0-254, so the zero stored behind the newest character lands at
// index 255 at the latest, inside the 256-byte slot.
constexpr int kLineWrap = 255;

struct SerialState {
  volatile int32_t control[2] = {0, 0};
  std::atomic<int> port{-1};
  std::atomic<int> active{0};
  std::atomic<int> accepted{-1};
  // The reply ring, written by the reader and read by the command sender.
  std::mutex ringMutex;
  char ring[kRingSlots][kSlotSize] = {};
  int ringIndex = 0;
  // Counts lines and is never reset, so a sender can tell that a line came even after ringIndex
  // was set back to 0.
  int ringWrites = 0;
  // The reader's own.
  char line[kSlotSize] = {};
  int position = 0;
  CallRecord call{};
};

SerialState& Serial() {
  static SerialState s;
  return s;
}

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms > 0 ? ms : 0)); }

void LogBytes(const char* prefix, const void* bytes, int n) {
  char printable[2048];
  EscapeBytesForLog(bytes, printable, n, sizeof printable);
  ModuleLogF("%s%s", prefix, printable);
}

// A whole line from the modem: kept in the ring, and a call when the
// decoder takes it for one.
void LineEnded(SerialState& s) {
  {
    std::lock_guard lock(s.ringMutex);
    PutText(s.ring[s.ringIndex], s.line);
    s.ringIndex = (s.ringIndex + 1) % kRingSlots;
    ++s.ringWrites;
  }
  if (DecodeModemCallerId(s.line, &s.call)) {
    if (CallerIdStateRecord().typeNumbers.load()) HostTypeText((FieldText(s.call.number) + "\r").c_str());
    BroadcastCall(&s.call, "");
    HandleIncomingCall(&s.call);
  }
  std::memset(s.line, 0, sizeof s.line);
  s.position = 0;
}

// A line may arrive split over several reads, as line and position survive between calls. CR and
// LF each end a line, so "\r\nOK\r\n" fills four ring slots: empty, empty, "OK", empty.
void TakeBytes(SerialState& s, const char* bytes, int n) {
  for (int i = 0; i < n; ++i) {
    const char c = bytes[i];
    if (c == '\r' || c == '\n') {
      LineEnded(s);
      continue;
    }
    s.line[s.position] = c;
    s.line[s.position + 1] = 0;
    s.position = (s.position + 1) % kLineWrap;
  }
}

// The exchange takes the handle and leaves -1 in one step, so if the reader and SerialCallerOff
// both get here, one closes the port and the other returns.
void CloseHeldPort(SerialState& s) {
  const int handle = s.port.exchange(-1);
  if (handle < 0) return;
  ModuleLogF("%s", "SerialCallerPoling - zamknięcie uchwytu Portu"_mz);
  HostFlushComPort(handle);
  if (HostCloseComPort(handle) != 0) ModuleLogF("SerialCallerPoling - CloseHandle LastError:%d", -1);
}

void SerialCallerPoling(volatile int32_t* control) {
  MESORA_TRACE(-931070);
  InstallExceptionTranslator();
  SerialState& s = Serial();
  ModuleLogF("%s", "SerialCallerPoling - początek funkcji"_mz);
  char buffer[513];
  for (;;) {
    if (control[0] <= 0) {
      ModuleLogF("%s", "SerialCallerPoling - otrzymanie zgłoszenia zakończenia wątku"_mz);
      break;
    }
    const int handle = s.port.load();
    if (handle < 0) break;
    const int n = HostReadComPort(handle, buffer, 512, SerialModemTiming().idleMs);
    // A failed read ends the thread and the port is closed below, but active stays 1; that is why
    // SerialCallerActive tests the handle too.
    if (n < 0) break;
    if (n == 0) continue;
    buffer[n] = 0;
    LogBytes("", buffer, n);
    TakeBytes(s, buffer, n);
  }
  ModuleLogF("%s", "SerialCallerPoling - rozpoczęcie zakończenia wątku"_mz);
  if (s.port.load() < 0) {
    ModuleLogF("%s", "SerialCallerPoling - uchwyt niepoprawny!"_mz);
    PostDeviceNotice("Uwaga", "Uchwyt portu COM nieporawny!", 0x2001);
  } else {
    CloseHeldPort(s);
  }
  ModuleLogF("%s", "SerialCallerPoling - zamknięcie uchwytu Event"_mz);
  ModuleLogF("%s", "SerialCallerPoling - endthread");
}

}  // namespace

ModemTiming& SerialModemTiming() {
  static ModemTiming t;
  return t;
}

// Builds the line control value of a PC UART: the low two bits give the word length, 4 a second
// stop bit, 0x08 odd and 0x18 even parity. Settings 2, 1, 2 give 2 | 0x18 = 0x1A (7 bits, even
// parity); all zeros give 3 (8 bits, no parity).
int CallerIdLineByte(int dataBits, int stopBits, int parity) {
  int b = dataBits == 2 ? 2 : 3;
  if (stopBits == 2) b |= 4;
  if (parity == 2) b |= 0x18;
  if (parity == 3) b |= 0x08;
  return b;
}

int SerialCallerActive() { return Serial().active.load() && Serial().port.load() >= 0; }
int AcceptedModemCommand() { return Serial().accepted.load(); }

int WriteToSerialCaller(const char* text, int length) {
  MESORA_TRACE(-931071);
  if (!text) return 1;
  const int n = length < 1 ? static_cast<int>(std::strlen(text)) : length;
  LogBytes("WriteToSerialCaller:", text, n);
  const int handle = Serial().port.load();
  if (handle < 0) return 1;
  return HostWriteComPort(handle, text, n) == 0 ? 0 : 1;
}

int SendModemCommand(const char* command, char* reply, int replySize) {
  MESORA_TRACE(-931072);
  SerialState& s = Serial();
  if (reply && replySize > 0) reply[0] = 0;
  if (!command || !*command) return 0;
  int seen;
  {
    // The ring is cleared and the count noted under one lock before anything is written, so old
    // answers are gone and a quick reply still counts as fresh. A second sender would clear the
    // first one's lines, so commands must go one at a time.
    std::lock_guard lock(s.ringMutex);
    s.ringIndex = 0;
    std::memset(s.ring, 0, sizeof s.ring);
    seen = s.ringWrites;
  }
  if (s.port.load() < 0) return -2;
  if (WriteToSerialCaller(command, 0) != 0) return -2;
  Pause(1);
  if (WriteToSerialCaller("\r", 1) != 0) return -2;
  int result = -2;
  const ModemTiming timing = SerialModemTiming();
  // With the default timing this waits up to 30 passes of 100 ms, about 3 seconds; a pass that
  // finds new lines skips the pause. The lines come from the reader thread, so a call made on that
  // thread would get no answer.
  for (int pass = 0; pass < timing.answerPasses && result == -2; ++pass) {
    bool fresh = false;
    {
      std::lock_guard lock(s.ringMutex);
      if (s.ringWrites != seen) {
        fresh = true;
        seen = s.ringWrites;
        // The first slot that answers wins.
        for (int i = 0; i < s.ringIndex && result == -2; ++i) {
          if (std::strncmp(s.ring[i], "OK", 2) == 0) result = 1;
          else if (std::strncmp(s.ring[i], "ERROR", 5) == 0) result = 2;
        }
      }
    }
    if (!fresh) Pause(timing.idleMs);
  }
  if (reply && replySize > 0) {
    std::string joined;
    std::lock_guard lock(s.ringMutex);
    for (int i = 0; i < s.ringIndex; ++i) joined += s.ring[i];
    PutText(reply, static_cast<size_t>(replySize), joined.c_str());
  }
  return result;
}

int SerialCallerOn() {
  MESORA_TRACE(-931073);
  SerialState& s = Serial();
  CallerIdState& state = CallerIdStateRecord();
  const CallerIdSettings& c = state.settings;
  ModuleLogF("%s", "SerialCallerOn - początek funkcji"_mz);
  s.accepted = -1;
  s.position = 0;
  std::memset(s.line, 0, sizeof s.line);
  {
    std::lock_guard lock(s.ringMutex);
    std::memset(s.ring, 0, sizeof s.ring);
    s.ringIndex = 0;
  }
  if (c.serialPort <= 0) {
    // No port chosen (" ---"): nothing is opened, so no command reaches a
    // device that happens to sit on COM1.
    ModuleLogF("%s", "SerialCallerOn - nie wybrano portu"_mz);
    ShowMessageBox("Uwaga", "Nie wybrano portu urządzenia identyfikacji telefonicznej."_mz, 0x2001);
    return 0;
  }
  char name[16];
  std::snprintf(name, sizeof name, "COM%d", c.serialPort);
  const int baud = c.speedIndex > 0 ? HostBaudRateByIndex(c.speedIndex - 1) : 9600;
  const int flags = kComOverlappedInput | (c.flowControl == 2 ? kComHardwareHandshake : 0);
  const int handle = HostOpenComPort(name, baud, CallerIdLineByte(c.dataBits, c.stopBits, c.parity), flags,
                                     "Otwarcie urządzenie identyfikacji telefonicznej"_mz);
  if (handle < 0) {
    ModuleLogF("SerialCallerOn - LastError:%d", handle);
    return 0;
  }
  // The handle must be stored before the thread starts, because the reader quits at once when it
  // finds -1.
  s.port = handle;
  if (!HostStartThread("SerialCallerPoling", HostEdge<&SerialCallerPoling>, 0, s.control)) {
    CloseHeldPort(s);
    ModuleLogF("%s", "SerialCallerOn - koniec funkcji - Błąd"_mz);
    return 0;
  }
  s.active = 1;
  // E0 turns the modem's echo off, so later commands do not come back as lines. Even ERROR shows
  // that the modem talks; only -2 skips the list.
  if (SendModemCommand("ATE0X0", nullptr, 0) != -2) {
    for (int i = 0; i < kModemCommands; ++i) {
      const std::string command = FieldText(c.commands[i]);
      if (command.empty()) continue;
      const int answer = SendModemCommand(command.c_str(), nullptr, 0);
      // Slots are tried in order and the first OK ends the search. ERROR moves on to the next
      // command, while -2 gives up, as a silent modem would cost the full wait each time.
      if (answer == 1) {
        s.accepted = i;
        ModuleLogF("%s", "SerialCallerOn - koniec funkcji - OK");
        return 1;
      }
      if (answer == -2) break;
    }
    ModuleLogF("Modem telefoniczny na %s nie umożliwia identyfikacji Caller ID."_mz, name);
  }
  ModuleLogF("%s", "SerialCallerOn - koniec funkcji - Błąd"_mz);
  // The reader was started and active is 1, so SerialCallerOff is still needed after this result.
  return 2;
}

void SerialCallerOff() {
  MESORA_TRACE(-931074);
  SerialState& s = Serial();
  ModuleLogF("%s", "SerialCallerOff - początek funkcji"_mz);
  if (!s.active) {
    ModuleLogF("%s", "Uwaga - nie był aktywny!"_mz);
    return;
  }
  HostShowWaitWindow("Uwaga", "Wyłączanie urządzeń identyfikacji"_mz);
  ModuleLogF("%s", "Oczekiwanie na zakończenie wątku Identyfikacji"_mz);
  // The default 300 ms spans about three idle reads of 100 ms, and the reader checks control[0]
  // after each one.
  const int left = HostStopThreadWithin(s.control, SerialModemTiming().stopWaitMs);
  HostCloseWaitWindow(0);
  s.active = 0;
  // A reader left behind closes the port itself when its read returns.
  if (left != 1) CloseHeldPort(s);
  else ModuleLogF("SerialCallerOff - wątek nie zakończył się w czasie %d ms"_mz, SerialModemTiming().stopWaitMs);
  ModuleLogF("%s", "SerialCallerOff - koniec funkcji");
}

}  // namespace mesora
