#pragma once
// Office exchanges on the local network (device types 4 Slican and 5
// Platan): one TCP connection, the Slican login or the Platan start-up
// commands, and a reader that cuts the exchange's text into frames and
// turns call reports into calls for the sink.
//
// The connection, the login and the reading run on the link's own thread;
// the user-interface thread waits for the start's outcome and shows the
// link's boxes and questions meanwhile. A connection the exchange closes
// ends the link (told to the user); sends never raise SIGPIPE.
#include <cstddef>
#include <string>
#include <vector>

#include "module/inc/call_record.h"

namespace mesora {

struct CallerIdSettings;

// The frames of an exchange's byte stream: Slican frames end with "\r\n",
// Platan frames with "\r" (a "\n" after it is dropped). What follows the
// last terminator is kept for the next chunk; zero bytes are dropped; text
// that grows past 1,023 bytes without a terminator is dropped whole.
class ExchangeFrames {
 public:
  explicit ExchangeFrames(bool platan) : platan_(platan) {}
  // Adds a chunk; the frames it completed (without their terminators) are
  // appended to frames. Answers how many it completed.
  int Add(const char* bytes, size_t count, std::vector<std::string>* frames);
  const std::string& Pending() const { return pending_; }
  void Clear() { pending_.clear(); }
  static constexpr size_t kMaxFrame = 1023;

 private:
  bool platan_;
  std::string pending_;
};

// The calling number of a frame (empty: no call report). Slican: word 2 of
// the text from "RING" on; Platan: field 1 of the text from "DM" on
// (separator '&'), else word 3 from "C11", else word 2 from "C10".
std::string SlicanCallNumber(const std::string& frame);
std::string PlatanCallNumber(const std::string& frame);
// A call of a frame into a cleared, stamped record: 1, or 0 for no call.
int ExchangeFrameCall(bool platan, const std::string& frame, CallRecord* out);

// Starts the link of the type (4 or 5) with the settings' address and
// port: 0 when it runs (connected, logged in or started), 1 after a
// failure that was shown.
int TcpCallerOn(const CallerIdSettings& settings, int type);
// Stops the link's thread (bounded) and closes its connection.
void TcpCallerOff();
// 1 while a link runs.
int TcpCallerActive();

// Timing of the links in steps of the settings' step (100 ms unless set):
// the connect, the Slican login answer (50 steps), each Platan answer (30)
// and the Platan silence before "CTI ON" is sent again (150).
struct ExchangeTiming {
  int stepMs = 100;
  int connectMs = 5000;
  int loginSteps = 50;
  int answerSteps = 30;
  int silenceSteps = 150;
};
ExchangeTiming& ExchangeLinkTiming();

}  // namespace mesora
