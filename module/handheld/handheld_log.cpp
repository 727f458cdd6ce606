// The handheld exchange's log registry and its file.
#include "module/handheld/handheld_log.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "hostapi/host_slots.h"
#include "module/inc/host_edge.h"
#include "module/inc/trace.h"

namespace mesora {
namespace {

// The registry grows by this many messages at a time.
constexpr size_t kGrowth = 20;

}  // namespace

// The viewer is told -1 while its handle is still held, so it can drop its lines before the
// messages are freed with the members.
LoggerRegistry::~LoggerRegistry() {
  GuardedCallback([&] {
    if (viewer_) HostProgressWindowChanged(viewer_, -1, nullptr);
  });
  viewer_ = nullptr;
}

int LoggerRegistry::Count() {
  std::lock_guard lock(mutex_);
  return static_cast<int>(messages_.size());
}

int LoggerRegistry::Add(LoggerMessage* message) {
  MESORA_TRACE(-830201);
  if (!message) return -1;
  int index = -1;
  void* viewer = nullptr;
  std::string text;
  {
    std::lock_guard lock(mutex_);
    // A message already held keeps its index and the viewer is not told again. Without this search
    // two unique_ptrs would own one object and free it twice.
    for (size_t i = messages_.size(); i-- > 0;)
      if (messages_[i].get() == message) return static_cast<int>(i);
    try {
      // Room is made before the pointer is handed over, so a failed allocation leaves the message
      // unowned and the handler below frees it exactly once.
      if (messages_.size() == messages_.capacity()) messages_.reserve(messages_.capacity() + kGrowth);
      messages_.emplace_back(message);
    } catch (const std::bad_alloc&) {
      delete message;
      return -1;
    }
    index = static_cast<int>(messages_.size()) - 1;
    viewer = viewer_;
    // The text is copied under the lock because a Clear on another thread may free the message as
    // soon as the lock is released.
    text = message->text;
  }
  // Called with the mutex released: a viewer that answers by calling Count or Text would otherwise
  // block on it.
  if (viewer) HostProgressWindowChanged(viewer, index, text.c_str());
  return index;
}

void LoggerRegistry::Clear() {
  MESORA_TRACE(-830202);
  void* viewer = nullptr;
  {
    std::lock_guard lock(mutex_);
    viewer = viewer_;
    // With the viewer detached, an Add that comes between the two locks does not report an index
    // that is about to vanish.
    viewer_ = nullptr;
  }
  if (viewer) HostProgressWindowChanged(viewer, -1, nullptr);
  {
    std::lock_guard lock(mutex_);
    // Swapping with a temporary frees the capacity as well as the messages.
    std::vector<std::unique_ptr<LoggerMessage>>().swap(messages_);
  }
  // Attached again: the viewer reads the (now empty) registry anew.
  AttachViewer(viewer);
}

void LoggerRegistry::AttachViewer(void* viewer) {
  MESORA_TRACE(-830203);
  std::vector<std::string> lines;
  void* before = nullptr;
  {
    std::lock_guard lock(mutex_);
    before = viewer_;
    viewer_ = viewer;
    for (const auto& m : messages_) lines.push_back(m->text);
  }
  // A viewer attached again skips this call and gets its single reset below.
  if (before && before != viewer) HostProgressWindowChanged(before, -1, nullptr);
  if (!viewer) return;
  HostProgressWindowChanged(viewer, -1, nullptr);
  for (size_t i = 0; i < lines.size(); ++i) HostProgressWindowChanged(viewer, static_cast<int>(i), lines[i].c_str());
}

std::string LoggerRegistry::Text(int n) {
  std::lock_guard lock(mutex_);
  if (n < 0 || n >= static_cast<int>(messages_.size())) return {};
  return messages_[static_cast<size_t>(n)]->text;
}

int MobileLoggerRegistry::HandheldLog(const char* text, const char* detail) {
  MESORA_TRACE(-830204);
  char time[16] = "";
  HostCurrentTime(time);
  char line[kHandheldLogLine];
  // A long text is cut to fit: a time of 8 characters leaves 246 bytes for it.
  std::snprintf(line, sizeof line, "%s %s", time, text ? text : "");
  LoggerMessage* message = new (std::nothrow) LoggerMessage(2, line, detail ? detail : "");
  const int index = message ? Add(message) : -1;
  // The file is in the Windows code page.
  char converted[kHandheldLogLine * 2];
  const int n = HostConvertCodePage(1, 3, line, static_cast<int>(std::strlen(line)), converted,
                                    static_cast<int>(sizeof converted) - 1);
  // A failed conversion (negative n) becomes an empty string, and the highest index, 511, stays
  // inside the buffer.
  converted[std::clamp(n, 0, static_cast<int>(sizeof converted) - 1)] = 0;
  HostWriteLogFile(kHandheldExchangeLog, converted);
  return index;
}

int MobileLoggerRegistry::HandheldLogF(const char* format, ...) {
  char text[kHandheldLogLine];
  va_list values;
  va_start(values, format);
  std::vsnprintf(text, sizeof text, format, values);
  va_end(values);
  return HandheldLog(text);
}

void DeleteHandheldExchangeLog() {
  MESORA_TRACE(-830205);
  char16_t path[1024];
  if (HostBuildDataPath(path, 1024, 0, kHandheldExchangeLog) >= 0) HostDeleteFileWide(path);
}

}  // namespace mesora
