// Reader programming: the Jarltech 1300 and the LongShine SKH300.
#include "module/login/login_programming.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/core/log.h"
#include "module/login/login_reader.h"
#include "module/core/messages.h"
#include "module/inc/trace.h"

namespace mesora {
namespace {

// Opens a reader's port through the ordinary LogerOn, but with deviceBusy set, so the polling
// thread collects incoming bytes as an answer instead of turning them into codes. Requests go out
// through WriteToLoger, and the calling thread watches CopyDeviceAnswer for the reply. The
// Jarltech path tries speeds until the reader answers and then sends its commands; the LongShine
// path exchanges checksummed frames to read a block, change it and write it back. Both work on the
// one Loger() record and, once the port is open, must end in LogerStop.
constexpr unsigned char kStx = 0x02, kEsc = 0x1B;
constexpr int kCts = 0x10;

void Pause(int ms) { ReaderPause(ms); }

// The reader opened by the normal start for programming; false when the
// port failed (told).
bool OpenForProgramming(int type, int16_t port, bool hardwareFlow) {
  LogerClearConfig();
  LogerConfig& c = Loger();
  c.readerType = type;
  const LogerLineParams line = LoadLogerParams();
  // A port of 0 or less falls back to the one in the line settings, and to COM1 when that is not
  // set either.
  c.port = port > 0 ? port : line.port > 0 ? line.port : 1;
  c.speedIndex = line.speedIndex;
  c.dataBits = line.dataBits;
  c.parity = line.parity;
  c.stopBits = line.stopBits;
  c.flowControl = hardwareFlow ? 2 : 0;
  // Set before LogerOn starts the thread, so that even its first read goes to the answer buffer
  // and not to a code handler.
  c.deviceBusy = 1;  // every byte read is an answer
  if (LogerOn()) return true;
  ShowMessageBox("uwaga", "Błąd konfigurowania czytnika"_mz, 0);
  return false;
}

// Waits up to tries x 100 ms for the first byte of an answer (the whole
// time only when none comes).
bool WaitFirstByte(unsigned char wanted, int tries) {
  for (int i = 0; i < tries * 10; ++i) {
    unsigned char first = 0;
    // The copy does not consume the byte, so the caller can still fetch the whole answer. A wrong
    // first byte ends the wait at once.
    if (CopyDeviceAnswer(&Loger(), &first, 1) == 1) return first == wanted;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

}  // namespace

// Choices 0 and 4 and any number outside 0-8 give code 0; choice 5, for example, gives 6.
int JarltechSpeedCode(int choice) {
  static const int kCodes[9] = {0, 3, 4, 5, 0, 6, 7, 8, 9};
  return choice >= 0 && choice < 9 ? kCodes[choice] : 0;
}

int ProgramJarltechReader(int16_t port, int speedChoice) {
  MESORA_TRACE(-112601);
  if (!OpenForProgramming(kReaderJarltech, port, false)) return 1;
  LogerConfig& c = Loger();
  HostShowWaitWindow("uwaga", "Konfigurowanie czytnika Jarltech 1300");
  static const int kSpeeds[8] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
  int baud = 0, lineByte = 3;
  // Only the speed changes during the search: the line byte in use is read here and passed back
  // with each new speed.
  HostComPortSettings(c.portHandle, &baud, &lineByte, nullptr);
  int found = 0;
  for (int speed : kSpeeds) {
    if (HostSetComPortLine(c.portHandle, speed, lineByte) != 0) continue;
    HostFlushComPort(c.portHandle);
    Pause(100);
    // Cleared after the flush and the pause, so that bytes still arriving from the previous speed
    // are not taken for the answer to this one.
    ClearDeviceAnswer(&c);
    static const unsigned char kHello[2] = {kEsc, 0x00};
    WriteToLoger(&c, kHello, 2);
    // Up to a second for each speed. With the 100 ms pause, a search that finds nothing takes
    // about 8 x 1.1 = 8.8 s.
    if (WaitFirstByte(kEsc, 10)) {
      found = speed;
      break;
    }
  }
  int result = 1;
  if (found) {
    ModuleLogF("Znaleziono czytnik na prędkości:%ld"_mz, static_cast<long>(found));
    const unsigned char speedCommand[6] = {kEsc, 0x1D, 0x00, 0x10, 0x01,
                                           static_cast<unsigned char>(JarltechSpeedCode(speedChoice))};
    WriteToLoger(&c, speedCommand, 6);
    Pause(1000);
    static const unsigned char kKeep[7] = {kEsc, 0x1D, 0x00, 0x25, 0x02, 0x01, 0x00};
    WriteToLoger(&c, kKeep, 7);
    Pause(1000);
    HostCloseWaitWindow(0);
    ShowMessageBox("uwaga", "Czytnik zaprogramowany", 0);
    result = 0;
  } else {
    HostCloseWaitWindow(0);
    ShowMessageBox("uwaga", "Nie znaleziono czytnika", 0);
  }
  // Both outcomes come through here: LogerStop ends the polling thread, which closes the port.
  c.deviceBusy = 0;
  LogerStop();
  return result;
}

// The XOR covers the STX as well. Command 17 without data becomes 02 11 00 00 13, where 02 ^ 11 =
// 13, and the result is 5.
int LongShineFrame(int command, int length, const void* data, unsigned char* out) {
  if (length < 0 || length > 255 || (!data && length > 0)) return -1;
  out[0] = kStx;
  out[1] = static_cast<unsigned char>(command);
  out[2] = 0;
  out[3] = static_cast<unsigned char>(length);
  if (length > 0) std::memcpy(out + 4, data, static_cast<size_t>(length));
  unsigned char x = 0;
  for (int i = 0; i < 4 + length; ++i) x ^= out[i];
  out[4 + length] = x;
  return length + 5;
}

// The frame 02 00 02 90 00 90 has n = 2 and needs 6 bytes; the first five XOR to 90, so the two
// bytes 90 00 are copied. Bytes after the checksum are ignored.
int LongShineAnswer(const unsigned char* frame, int frameLength, unsigned char* out, int size) {
  if (!frame || frameLength < 4 || frame[0] != kStx) return -1;
  const int n = frame[2];
  if (frameLength < n + 4) return -1;  // cut short
  unsigned char x = 0;
  for (int i = 0; i < n + 3; ++i) x ^= frame[i];
  if (x != frame[n + 3]) return -1;
  const int copied = n < size ? n : size;
  if (copied > 0) std::memcpy(out, frame + 3, static_cast<size_t>(copied));
  return copied;
}

int LongShineCommand(int command, int length, const void* data, void* answer, int answerSize) {
  MESORA_TRACE(-112602);
  LogerConfig& c = Loger();
  unsigned char frame[256 + 5];
  const int frameLength = LongShineFrame(command, length, data, frame);
  if (frameLength < 0) return -1;
  c.deviceBusy = 1;
  // Clears deviceBusy on every return below, so that a failed or interrupted command does not
  // leave the handlers switched off.
  struct Idle {
    LogerConfig& c;
    ~Idle() { c.deviceBusy = 0; }
  } idle{c};
  // Must come before the write: clearing later could throw away the start of a quick answer.
  ClearDeviceAnswer(&c);
  bool clear = false;
  // Waits up to 100 short pauses for the CTS line; the request is written afterwards even if the
  // line stayed low.
  for (int i = 0; i < 100 && !clear; ++i) {
    if (HostPollUserBreak()) return -1;
    clear = (HostComPortModemLines(c.portHandle) & kCts) != 0;
    if (!clear) Pause(1);
  }
  if (WriteToLoger(&c, frame, frameLength) != 0) return -1;
  Pause(200);
  bool started = false;
  // Ten rounds of 100 ms rather than one long wait, so that a user break is noticed between them.
  for (int i = 0; i < 10 && !started; ++i) {
    if (HostPollUserBreak()) return -1;
    started = WaitFirstByte(kStx, 1);
  }
  if (!started) return -1;
  // The rest of the frame: its length is in its third byte.
  unsigned char received[sizeof c.answer];
  int got = 0;
  for (int i = 0; i < 200; ++i) {
    got = CopyDeviceAnswer(&c, received, sizeof received);
    // The length byte may be looked at only once three bytes are there. For n = 2 the frame is
    // complete at 6 bytes; after about 2 s the loop gives up and LongShineAnswer rejects what is
    // cut short.
    if (got >= 3 && got >= received[2] + 4) break;
    if (HostPollUserBreak()) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const int copied = LongShineAnswer(received, got, static_cast<unsigned char*>(answer), answerSize);
  return copied < 0 ? -1 : 0;
}

int ProgramLongShineReader() {
  MESORA_TRACE(-112603);
  if (!OpenForProgramming(kReaderLongShine, 0, true)) return 1;
  LogerConfig& c = Loger();
  int baud = 0, lineByte = 0, flags = 0;
  HostComPortSettings(c.portHandle, &baud, &lineByte, &flags);
  char text[128];
  std::snprintf(text, sizeof text, "Konfigurowanie czytnika LongShine COM%d szybkość %ld"_mz, c.port, long(baud));
  HostShowWaitWindow("uwaga", text);
  HostSetComPortRts(c.portHandle, 0);
  Pause(100);
  ClearIdentifier(&c, false);
  unsigned char block[256] = {};
  int result = LongShineCommand(17, 0, nullptr, block, sizeof block);
  if (result == 0) {
    block[0] |= 0xC0;
    // The fill covers offsets 79-118 and has to come first, since the single bytes set below lie
    // inside it.
    std::memset(block + 79, 0xFF, 40);
    block[89] = 0x0D;
    block[90] = 0x0A;
    block[99] = 0x2D;
    block[109] = 0x0D;
    block[110] = 0x0A;
    ClearIdentifier(&c, false);
    Pause(100);
    unsigned char written[128];
    // The block is both source and answer buffer. It is copied out and zeroed so that the status
    // below comes from the write's answer and not from the old configuration.
    std::memcpy(written, block, sizeof written);
    std::memset(block, 0, sizeof block);
    result = LongShineCommand(18, 128, written, block, sizeof block);
  }
  HostCloseWaitWindow(0);
  c.deviceBusy = 0;
  LogerStop();
  // The bytes 90 00 give 0x90 * 256 + 0 = 0x9000. The value counts only when result is 0, as
  // otherwise no valid answer filled the block.
  const int status = block[0] * 256 + block[1];
  if (result != 0) {
    ShowMessageBox("uwaga", "Błąd konfigurowania czytnika"_mz, 0);
    return 1;
  }
  if (status != 0x9000) {
    ShowMessageBoxF("uwaga", "Błąd konfigurowania czytnika: %04x"_mz, 0, status);
    return 1;
  }
  ShowMessageBox("uwaga", "Czytnik skonfigurowany", 0);
  return 0;
}

}  // namespace mesora
