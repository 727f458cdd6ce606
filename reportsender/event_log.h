#pragma once
// The sender's event log: "!zdarzenia/INETLOG.TXT" in the program's
// folder, UTF-16LE with a byte-order mark and CR LF line ends. Logging is
// on only while that file exists; the sender never makes it. Past 524,288
// bytes the log becomes "!zdarzenia/INETLOG2.TXT" and a new one starts.
#include <ctime>
#include <string>
#include <vector>

#include "http_get.h"

namespace reportsender {

inline constexpr const char* kEventLogName = "!zdarzenia/INETLOG.TXT";
inline constexpr const char* kOldEventLogName = "!zdarzenia/INETLOG2.TXT";
inline constexpr long long kEventLogLimit = 524288;

// "--- <h:mm:ss> --- <title> ---\n<text>" (the hour padded to two places
// with a blank), cut to at most `size` - 1 characters.
std::string FormatEventLogEntry(const TransferEvent& event, std::size_t size = 4096);

// Appends the entry and a line end to the log at `path`, rotating it
// first when it has grown past the limit. Characters written, 0 when the
// log could not be written.
int AppendEventLog(const std::string& path, const std::string& entry);

// Adds the event to the list (when there is one) and, while the program
// folder's log exists, to the log.
void RecordEvent(std::vector<TransferEvent>* list, const TransferEvent& event, const std::string& programFolder);

// Stamps and records an event (an empty title).
void AddEvent(std::vector<TransferEvent>* list, int type, const std::string& text, const std::string& programFolder);

}  // namespace reportsender
