#pragma once
// The sender's HTTP download: one GET whose body replaces a local file,
// on libcurl. The body goes into "<local>.$$$" and is renamed over the
// local file only when whole and answered with success, so an error never
// costs the file that was there.
#include <atomic>
#include <ctime>
#include <string>
#include <vector>

namespace reportsender {

// What a transfer reports, in order: 0 error, 1 warning, 2 information.
struct TransferEvent {
  TransferEvent() = default;
  TransferEvent(int type, std::string text) : type(type), text(std::move(text)) {}
  int type = 2;
  std::string text;
  std::time_t time = 0;  // when it was made (local clock); 0: not stamped
  std::string title;
};

struct HttpGetJob {
  std::string url;        // http:// or https://
  std::string localPath;  // the file the body replaces
  std::string user, password;
  std::string caFile;                // certificates to check an https peer against; empty: the system's
  long sendLimitMs = 25000;          // connecting and sending the request
  long stallLimitMs = 30000;         // a body that delivers nothing for this long fails
  std::atomic<bool>* stop = nullptr; // set from another thread: the transfer ends with -50
  std::string netIoFile;             // when set, the raw header bytes are appended to it (a debug aid)
};

struct HttpGetResult {
  int code = 0;            // 0, or an error code of the sender
  int httpStatus = 0;
  std::string savedAs;     // the local file written (the server may rename it)
  std::vector<TransferEvent> events;
};

// The longest header block taken.
constexpr std::size_t kMaxHeaderBytes = 4046;

HttpGetResult HttpGet(const HttpGetJob& job);

// The text of a sender's error code.
std::string ErrorText(int code);

}  // namespace reportsender
