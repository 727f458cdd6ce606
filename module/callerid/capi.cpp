/*
 * Runs a reader thread on a runtime-loaded CAPI 2.0 library and turns its connect indications into
 * call records. CapiCallerOn loads the library, checks that CAPI is installed and starts
 * CAPIPoling, which registers, sends one listen request and then answers indications until it is
 * stopped or a call fails. A connect indication is parsed, stamped, broadcast and passed to
 * HandleIncomingCall before the refusal of the connection goes back. Both sides share the one
 * CapiState: CapiCallerOff raises the stop flag and waits a limited time, while the reader
 * releases its registration and unloads the library itself.
 */
#include "module/callerid/capi.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/callerid/call_log.h"
#include "module/callerid/device_notices.h"
#include "module/callerid/settings.h"
#include "module/core/binding.h"
#include "module/core/log.h"
#include "module/core/messages.h"
#include "module/core/udp.h"
#include "module/inc/host_edge.h"
#include "module/inc/text_field.h"
#include "module/inc/trace.h"
#include "platform/library.h"

namespace mesora {
namespace {

// The entries of the CAPI 2.0 library.
using RegisterFn = unsigned (*)(unsigned connections, unsigned blocks, unsigned blockSize, unsigned* application);
using ReleaseFn = unsigned (*)(unsigned application);
using PutFn = unsigned (*)(unsigned application, unsigned char* message);
using GetFn = unsigned (*)(unsigned application, unsigned char** message);
using InfoFn = unsigned char* (*)(unsigned controller, unsigned char* buffer);
using InstalledFn = unsigned (*)();

// Shared by the starting side and the reader thread. The library handle, the entry pointers,
// application and number carry no lock: they are set up before the thread starts and belong to the
// reader while running is 1.
struct CapiState {
  volatile int32_t control[2] = {0, 0};
  platform::LibraryHandle library = nullptr;
  RegisterFn registerApp = nullptr;
  ReleaseFn release = nullptr;
  PutFn put = nullptr;
  GetFn get = nullptr;
  InfoFn manufacturer = nullptr;
  InfoFn serialNumber = nullptr;
  InstalledFn installed = nullptr;
  void* waitForSignal = nullptr;
  unsigned application = 0;
  uint16_t number = 0;
  // 0 lets the reader run, 1 is the request of CapiCallerOff, 2 is set by the reader itself when a
  // connect response could not be put.
  std::atomic<int> stop{0};
  std::atomic<int> running{0};
  unsigned lastResult = 0;
};

// The static is built at the first call, which C++ guards against two threads arriving at once.
CapiState& Capi() {
  static CapiState s;
  return s;
}

// Copied with memcpy because a message field need not be aligned for its type; the bytes keep the
// machine's own order.
void Put16(uint8_t* at, uint16_t v) { std::memcpy(at, &v, 2); }
void Put32(uint8_t* at, uint32_t v) { std::memcpy(at, &v, 4); }

// The whole message is zeroed first, so a builder writes just the fields that differ from zero and
// an empty structure is its zero length byte. length must cover at least the header.
void Header(uint8_t* out, size_t length, uint16_t application, uint8_t command, uint8_t sub, uint16_t number) {
  std::memset(out, 0, length);
  CapiMessageHeader h{static_cast<uint16_t>(length), application, command, sub, number};
  std::memcpy(out, &h, sizeof h);
}

// Called on the reader thread, so the text is posted as a notice instead of opening a message box
// there. Result 0 is success and stays silent; 0x301 would read "0301".
void ReportCapiError(unsigned result) {
  if (result == 0) return;
  const std::string text = TextPrintf("Bład CAPI:%04X\n"_mz, result);
  ModuleLogF("%s", text.c_str());
  PostDeviceNotice("uwaga", text.c_str(), 0x2001);
}

void Unload(CapiState& s) {
  if (s.library) platform::CloseLibrary(s.library);
  s.library = nullptr;
  s.registerApp = nullptr;
  s.release = nullptr;
  s.put = nullptr;
  s.get = nullptr;
  s.manufacturer = s.serialNumber = nullptr;
  s.installed = nullptr;
}

bool LoadCapiLibrary(CapiState& s) {
  const std::string path = CallerIdStateRecord().options.capiLibrary;
  s.library = platform::OpenLibrary(path, "");
  if (s.library) {
    s.registerApp = reinterpret_cast<RegisterFn>(platform::GetProcAddress(s.library, "capi20_register"));
    s.release = reinterpret_cast<ReleaseFn>(platform::GetProcAddress(s.library, "capi20_release"));
    s.manufacturer = reinterpret_cast<InfoFn>(platform::GetProcAddress(s.library, "capi20_get_manufacturer"));
    s.serialNumber = reinterpret_cast<InfoFn>(platform::GetProcAddress(s.library, "capi20_get_serial_number"));
    s.installed = reinterpret_cast<InstalledFn>(platform::GetProcAddress(s.library, "capi20_isinstalled"));
    s.put = reinterpret_cast<PutFn>(platform::GetProcAddress(s.library, "capi20_put_message"));
    s.get = reinterpret_cast<GetFn>(platform::GetProcAddress(s.library, "capi20_get_message"));
    s.waitForSignal = platform::GetProcAddress(s.library, "capi20_waitformessage");
    // The serial number and wait entries may be missing, as nothing here calls them; without any
    // of the other six the library is closed again and reported as not loaded.
    if (s.registerApp && s.release && s.installed && s.put && s.get && s.manufacturer) return true;
    Unload(s);
  }
  const std::string text = TextPrintf("Nie można załadowac biblioteki %s\n"_mz, path.c_str());
  ModuleLogF("%s", text.c_str());
  ShowMessageBox("uwaga", text.c_str(), 0x2001);
  return false;
}

// The next message of this application, or null (the stop flag, an error).
unsigned CapiGetMessage(CapiState& s, const uint8_t** message, size_t* length) {
  *message = nullptr;
  *length = 0;
  for (;;) {
    // Tested before each get, so a stop is noticed after at most one idle sleep once the queue is
    // empty. The message stays null then, whatever the result returned.
    if (s.stop.load() == 1) return s.lastResult;
    unsigned char* got = nullptr;
    const unsigned result = s.get(s.application, &got);
    s.lastResult = result;
    if (result == kCapiQueueEmpty) {
      std::this_thread::sleep_for(std::chrono::milliseconds(CapiLinkTiming().idleMs));
      continue;
    }
    if (result != 0) {
      ReportCapiError(result);
      return result;
    }
    // Success without a message returns 0 and null, so callers must test the pointer as well as
    // the result.
    if (!got) return 0;
    CapiMessageHeader h;
    std::memcpy(&h, got, sizeof h);
    if (h.application != s.application) continue;
    if (h.length < sizeof h) continue;  // no message
    ModuleLogF("CAPI GetMessage: command:%02X subcommand:%02X", h.command, h.subcommand);
    *message = got;
    *length = h.length;
    return 0;
  }
}

bool Respond(CapiState& s, uint8_t* message) { return s.put(s.application, message) == 0; }

// The result of ParseConnectInd is not needed: a malformed message leaves an empty record, which
// still gets its time and an answer.
void HandleConnectInd(CapiState& s, const uint8_t* message, size_t length) {
  CallRecord call;
  ParseConnectInd(message, length, &call);
  StampCallRecord(&call);
  if (CallerIdStateRecord().typeNumbers.load()) HostTypeText((FieldText(call.number) + "\r").c_str());
  BroadcastCall(&call, "");
  HandleIncomingCall(&call);
  uint8_t response[kConnectRespLength];
  BuildConnectResp(response, static_cast<uint16_t>(s.application), ++s.number, IndicationPlci(message, length));
  // The value 2 ends the loop in CAPIPoling at its next test, as that runs only while stop is 0.
  if (!Respond(s, response)) s.stop = 2;
}

void CAPIPoling(volatile int32_t*) {
  MESORA_TRACE(-931100);
  InstallExceptionTranslator();
  CapiState& s = Capi();
  unsigned application = 0;
  const unsigned registered = s.registerApp(4, 7, 1024, &application);
  // After a failed registration application stays 0, which skips the listen request, the loop and
  // the release, and leaves just the unloading.
  if (registered != 0) ReportCapiError(registered);
  else s.application = application;
  unsigned char maker[64] = {};
  if (s.manufacturer(1, maker)) ModuleLogF("CAPI: %.63s", reinterpret_cast<char*>(maker));
  uint8_t listen[kListenReqLength];
  BuildListenReq(listen, static_cast<uint16_t>(s.application), ++s.number);
  const uint8_t* message = nullptr;
  size_t length = 0;
  bool listening = false;
  if (s.application && s.put(s.application, listen) == 0 && CapiGetMessage(s, &message, &length) == 0 && message) {
    uint16_t info = 0;
    // The info word follows the header (8 bytes) and the controller (4), so it needs 14 bytes;
    // nonzero means the listen request was refused and the loop is never entered.
    if (length >= 14) std::memcpy(&info, message + 12, 2);
    if (info != 0) ReportCapiError(info);
    else listening = true;
  }
  while (listening && s.stop.load() == 0) {
    if (CapiGetMessage(s, &message, &length) != 0) break;
    if (!message) continue;
    CapiMessageHeader h;
    std::memcpy(&h, message, sizeof h);
    // Confirmations and other non-indications need no answer here.
    if (h.subcommand != kCapiInd) continue;
    if (h.command == kCapiConnect) {
      HandleConnectInd(s, message, length);
    } else if (h.command == kCapiDisconnect || h.command == kCapiInfo) {
      uint8_t response[kPlciRespLength];
      BuildPlciResp(response, h.command, static_cast<uint16_t>(s.application), ++s.number, IndicationPlci(message, length));
      if (!Respond(s, response)) break;
    }
  }
  if (s.application) {
    const unsigned released = s.release(s.application);
    if (released != 0) ReportCapiError(released);
  }
  // Cleared so that a later start whose registration fails does not go on with the old number.
  s.application = 0;
  // The reader is the library's last user: it unloads it itself.
  Unload(s);
  // Must come after Unload: once running is 0, CapiCallerOn may load a library into the same
  // state, which a late Unload would close.
  s.running = 0;
}

}  // namespace

CapiTiming& CapiLinkTiming() {
  static CapiTiming t;
  return t;
}

// The PLCI follows the 8-byte header, so fewer than 12 bytes give 0.
uint32_t IndicationPlci(const uint8_t* message, size_t length) {
  uint32_t plci = 0;
  if (message && length >= 12) std::memcpy(&plci, message + 8, 4);
  return plci;
}

// Clears out before checking anything, so a return of 0 with a non-null out leaves an empty
// record. The shorter of the received length and the header's own length bounds the parsing.
int ParseConnectInd(const uint8_t* message, size_t length, CallRecord* out) {
  MESORA_TRACE(-931101);
  if (!out) return 0;
  std::memset(out, 0, sizeof *out);
  if (!message || length < 15) return 0;
  CapiMessageHeader h;
  std::memcpy(&h, message, sizeof h);
  if (h.command != kCapiConnect || h.subcommand != kCapiInd) return 0;
  if (h.length < length) length = h.length;
  // PLCI (4), CIP value (2), then the called and the calling party number.
  size_t at = 8 + 4 + 2;
  // Each number is a length byte and that many bytes, the first skip of them not digits. With
  // length byte 5 at 14 and skip 1, the digits are bytes 16 to 19 and the next number starts at
  // 20. A zero length leaves the field empty but still moves on by one; one running past the end
  // also stops the next number from being read.
  auto number = [&](size_t skip, char* field, size_t width) {
    if (at >= length) return;
    const size_t n = message[at];
    const size_t start = at + 1;
    at = start + n;
    if (start + n > length || n < skip) return;  // runs past the message
    std::string digits(reinterpret_cast<const char*>(message + start + skip), n - skip);
    // Going through c_str() cuts the digits at their first zero byte.
    PutText(field, width, std::string(digits.c_str()).c_str());
  };
  number(1, out->extra, sizeof out->extra);
  number(2, out->number, sizeof out->number);
  return 1;
}

size_t BuildListenReq(uint8_t* out, uint16_t application, uint16_t number) {
  Header(out, kListenReqLength, application, kCapiListen, kCapiReq, number);
  Put32(out + 8, 1);      // controller
  Put32(out + 12, 0x7F);  // info mask
  Put32(out + 16, 1);     // CIP mask: any service
  Put32(out + 20, 0);     // CIP mask 2
  return kListenReqLength;  // empty calling party number and subaddress
}

size_t BuildConnectResp(uint8_t* out, uint16_t application, uint16_t number, uint32_t plci) {
  Header(out, kConnectRespLength, application, kCapiConnect, kCapiResp, number);
  Put32(out + 8, plci);
  Put16(out + 12, 2);  // reject, normal call clearing
  return kConnectRespLength;  // empty B protocol, numbers, LLC, additional information
}

size_t BuildPlciResp(uint8_t* out, uint8_t command, uint16_t application, uint16_t number, uint32_t plci) {
  Header(out, kPlciRespLength, application, command, kCapiResp, number);
  Put32(out + 8, plci);
  return kPlciRespLength;
}

int CapiReaderRunning() { return Capi().running.load(); }

void CapiCallerOn() {
  MESORA_TRACE(-931102);
  CapiState& s = Capi();
  // A running reader is stopped first; if it outlasts the wait, running is still 1 and the start
  // is given up, leaving its library and state untouched.
  if (s.running) CapiCallerOff();
  if (s.running) return;  // the old reader still holds the library
  s.stop = 0;
  s.lastResult = 0;
  s.number = 0;  // each registration numbers its messages from 1
  if (!LoadCapiLibrary(s)) return;
  // Here 0 means installed, unlike a usual yes/no result.
  if (s.installed() != 0) {
    ModuleLogF("%s", "CAPI nie jest zainstalowane\n");
    ShowMessageBox("uwaga", "CAPI nie jest zainstalowane\n", 0x2001);
    Unload(s);
    return;
  }
  // Running from here on, so a stop right after the start waits for the
  // reader before anything is unloaded.
  s.running = 1;
  // With no thread started there is no reader to unload the library, so it is done here.
  if (!HostStartThread("CAPIPoling", HostEdge<&CAPIPoling>, 0, s.control)) {
    s.running = 0;
    Unload(s);
  }
}

void CapiCallerOff() {
  MESORA_TRACE(-931103);
  CapiState& s = Capi();
  s.stop = 1;
  // A result of 1 means the wait ran out. Nothing is unloaded in that case, since the reader may
  // still be inside a library call.
  if (HostStopThreadWithin(s.control, CapiLinkTiming().stopWaitMs) == 1)
    ModuleLogF("CapiCallerOff - wątek nie zakończył się w czasie %d ms"_mz, CapiLinkTiming().stopWaitMs);
  ShowDeviceNotices();
}

}  // namespace mesora
