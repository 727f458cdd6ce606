#pragma once
// The handheld exchange's log: every message is a line with the time of
// day, kept in a registry the exchange window shows and appended to the
// text file "Pondrel.LOG" (Windows code page) of the data folder.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace mesora {

inline constexpr char kHandheldExchangeLog[] = "Pondrel.LOG";
// The most bytes of a line with its time, terminator included.
inline constexpr int kHandheldLogLine = 256;
// The registry is emptied by the exchange loop once it holds more than this.
inline constexpr int kHandheldLogKeep = 100;

// One message: kind (2 for the exchange's lines), the line and a detail.
struct LoggerMessage {
  LoggerMessage(int kind, std::string text, std::string detail)
      : kind(kind), text(std::move(text)), detail(std::move(detail)) {}
  int kind;
  std::string text;    // module code page
  std::string detail;
};

// The messages, guarded by a lock so that the window may read while the
// exchange adds; the attached viewer (the host's progress window) is told
// each new index and -1 when the messages went away, outside the lock.
class LoggerRegistry {
 public:
  LoggerRegistry() = default;
  virtual ~LoggerRegistry();
  LoggerRegistry(const LoggerRegistry&) = delete;
  LoggerRegistry& operator=(const LoggerRegistry&) = delete;

  virtual int Count();
  // Takes the message over: its index; the index it already has when it is
  // held; -1 when the registry cannot grow (the message is freed).
  virtual int Add(LoggerMessage* message);
  // Empties the registry; the viewer is told -1 and shows it anew.
  void Clear();
  // The viewer the registry tells (the host window handle; null: none).
  void AttachViewer(void* viewer);
  // The text of message n (empty when there is none).
  std::string Text(int n);
  int Mode() const { return mode_; }

 private:
  std::mutex mutex_;
  std::vector<std::unique_ptr<LoggerMessage>> messages_;
  void* viewer_ = nullptr;
  int mode_ = 3;
};

class MobileLoggerRegistry : public LoggerRegistry {
 public:
  // Adds "<time> <text>" (cut to 255 bytes) and appends it to
  // "Pondrel.LOG"; the message's index.
  int HandheldLog(const char* text, const char* detail = "");
  int HandheldLogF(const char* format, ...) __attribute__((format(printf, 2, 3)));
};

// Deletes "Pondrel.LOG" (each exchange run begins a new one).
void DeleteHandheldExchangeLog();

}  // namespace mesora
