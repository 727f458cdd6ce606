/*
 * Receives call notices as UDP datagrams on a thread of its own and hands each new call to
 * HandleIncomingCall. Starting copies the accepted senders, binds the socket and only then
 * launches the thread, which relies on both being in place. The thread drops oversized datagrams
 * and unaccepted senders, counting them in a tally, then logs, parses and stamps the rest. One
 * static state is shared by the thread and the functions that start, stop and query it, and
 * stopping waits a bounded time for the thread.
 */
#include "module/callerid/udp_listener.h"

#include <arpa/inet.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/callerid/call_log.h"
#include "module/callerid/device_thread.h"
#include "module/callerid/settings.h"
#include "module/core/binding.h"
#include "module/texts/byte_texts.h"
#include "module/core/log.h"
#include "module/core/messages.h"
#include "module/texts/refusal_tally.h"
#include "module/core/udp.h"
#include "module/inc/host_edge.h"
#include "module/inc/text_field.h"
#include "module/inc/trace.h"
#include "platform/udp.h"

namespace mesora {
namespace {

// The state owns the socket, and the thread only borrows a pointer to it. The sender list is a
// plain string without a lock, so it must not change while the thread runs.
struct ListenerState {
  volatile int32_t control[2] = {0, 0};
  std::unique_ptr<platform::UdpSocket> socket;
  std::atomic<int> port{0};
  std::string accepted;
  std::atomic<int> running{0};
};

ListenerState& Listener() {
  static ListenerState s;
  return s;
}

// A receive waits at most one step before the loop looks at its control word again, so the stop
// limit covers about five steps.
constexpr int kStepMs = 100;
constexpr int kStopWaitMs = 500;

void UDPPoling(volatile int32_t* control) {
  MESORA_TRACE(-931080);
  InstallExceptionTranslator();
  ListenerState& s = Listener();
  CallRecord previous{};
  // Large enough for a whole UDP datagram, so an oversized one reports its true length instead of
  // passing as a cut-off notice. The extra byte is for the terminator.
  std::vector<char> buffer(65536 + 1);
  RefusalTally refused("R[%s]: pominięto jeszcze %ld datagramów w ciągu minuty"_mz);
  platform::UdpSocket* socket = s.socket.get();
  while (control[0] > 0 && socket) {
    uint32_t from = 0;
    const long n = socket->ReceiveFrom(buffer.data(), buffer.size() - 1, &from, kStepMs);
    if (n < 0) {
      const int error = platform::LastSocketError();
      // These errors concern a single receive and the loop goes on; any other ends the thread.
      if (error == ECONNRESET || error == EAGAIN || error == EINTR) continue;
      ModuleLogF("recvfrom() error: %d\n", error);
      break;
    }
    if (n == 0) continue;  // a time-out or an empty datagram
    const std::string sender = platform::FormatIPv4(from);
    const int64_t now = RefusalTally::NowMs();
    // Runs for every datagram that arrives, so a finished minute is summed up on the next arrival,
    // whoever sent it.
    refused.Flush(now, false);
    if (n > kMaxCallDatagram) {
      if (refused.Count(sender, now)) ModuleLogF("R[%s]: odrzucono - %ld bajtów"_mz, sender.c_str(), n);
      continue;
    }
    buffer[static_cast<size_t>(n)] = 0;
    // A short escaped beginning of what came, never the whole datagram.
    char printable[kLoggedDatagramBytes + 1];
    EscapeBytesForLog(buffer.data(), printable, static_cast<int>(n), sizeof printable);
    if (!AcceptedCallSender(from, s.accepted)) {
      // Refused senders are counted: one line per sender and minute.
      if (refused.Count(sender, now))
        ModuleLogF("R[%s]: nadawca spoza listy - pominięto:%s"_mz, sender.c_str(), printable);
      continue;
    }
    ModuleLogF("R[%s]:%s", sender.c_str(), printable);
    CallRecord call;
    ParseCallNotice(buffer.data(), static_cast<size_t>(n), &call);
    StampCallRecord(&call);
    // The time stamp is part of the comparison: a repeat with the same stamp is dropped, while the
    // same call 25 seconds later passes. Only the record just before is remembered, so A, B, A
    // within one second gives three calls.
    if (std::memcmp(&call, &previous, sizeof call) != 0) HandleIncomingCall(&call);
    std::memcpy(&previous, &call, sizeof previous);
  }
  // Writes the counts still open, which would otherwise be lost with the thread's tally.
  refused.Flush(RefusalTally::NowMs(), true);
  if (socket) socket->Close();
}

}  // namespace

bool AcceptedCallSender(uint32_t address, const std::string& accepted) {
  return platform::AcceptedSender(address, accepted);
}

int UdpListenerPort() { return Listener().port.load(); }

int OpenUdpListenSocket() {
  MESORA_TRACE(-931081);
  ListenerState& s = Listener();
  const CallerIdState& state = CallerIdStateRecord();
  const int port = state.options.udpPort;
  // Cleared first, so after a failed start the port reads as none.
  s.port = 0;
  auto socket = std::make_unique<platform::UdpSocket>();
  std::string error;
  if (!socket->Open()) {
    error = TextPrintf("socket() error: %d\n", platform::LastSocketError());
  } else if (!socket->AllowAddressReuse() || !socket->Bind(0, static_cast<uint16_t>(port))) {
    const int e = platform::LastSocketError();
    // A port another program holds without sharing it stays its own: the
    // listener does not move to a port nobody sends to.
    error = TextPrintf("bind() error: %d\n", e);
    if (e == EADDRINUSE) error += TextPrintf("Port UDP %d jest zajęty przez inny program.\n"_mz, port);
  }
  if (!error.empty()) {
    ModuleLogF("%s", error.c_str());
    ShowMessageBox("uwaga", error.c_str(), 0x2001);
    return 1;
  }
  s.port = socket->LocalPort();
  s.socket = std::move(socket);
  return 0;
}

int StartUdpListener() {
  MESORA_TRACE(-931082);
  ListenerState& s = Listener();
  if (s.running) StopUdpListener();
  // The thread works on this copy, so a changed list takes effect at the next start.
  s.accepted = CallerIdStateRecord().options.acceptedSenders;
  if (OpenUdpListenSocket() != 0) return 1;
  if (!HostStartThread("UDPPoling", HostEdge<&UDPPoling>, 0, s.control)) {
    s.socket.reset();
    s.port = 0;
    return 1;
  }
  s.running = 1;
  return 0;
}

void StopUdpListener() {
  MESORA_TRACE(-931083);
  ListenerState& s = Listener();
  if (!s.running) return;
  s.running = 0;
  StopDeviceThread(s.control, kStopWaitMs, s.socket, "StopUdpListener");
  s.port = 0;
}

}  // namespace mesora
