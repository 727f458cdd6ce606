#pragma once
// The module log and its small shared services.
//
// Every line goes to one text file in the host's log folder: "MESORA.LOG",
// or "PONDREL.LOG" while the handheld-service counter is not zero. A line is
// "<date>__<time>: " and the caller's text (module code page), at most 4,096
// bytes with its line end, recoded to UTF-8 on the way to the file. The file
// is moved aside under a dated name once it reaches 10 MiB; a bounded number
// of moved-aside logs is kept, and a log never grows past its largest size.
//
// Lines may be written from any thread; one writer appends at a time.
#include <atomic>
#include <cstdarg>

namespace mesora {

struct OrderItemRecord;

// Longest line, line end included.
inline constexpr int kLogLineBytes = 4096;
// Size at which a log file is moved aside.
inline constexpr long kLogRotateBytes = 0xA00000;
// Defaults of the settings "LogStarych" (moved-aside logs kept beside a
// log; older ones are removed) and "LogMaksMB" (the size a log never grows
// past: a text that would is written after the log was moved aside, or is
// dropped while it cannot be).
inline constexpr int kLogKeptOld = 10;
inline constexpr long kLogLargestBytes = 11L * 1024 * 1024;

// The module's handheld-service counter: not zero in the handheld service
// run mode and while the handheld exchange window is open.
std::atomic<int>& HandheldServiceCounter();

// Formats one line printf-style and appends it to the module log. Nothing is
// reported to the caller; a log whose path cannot be built stays off.
void ModuleLogF(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ModuleLogV(const char* format, va_list values);

// Lines of file and record operations, "PC=<computer>: <+|X> ...":
//   "PC=%s: %c %s %s '%s' - %sUDANE"             routine, step, file name text
//   "PC=%s: %c %s od_fseek(%d,'%s') - %sUDANE"    routine, record, file name text
//   "PC=%s: %c %s safe_realloc(&%s,%u) - %sUDANE" routine, buffer name, size
// A failed step ends in "NIEUDANE", a successful one in "UDANE".
void ModuleLogLine(const char* routine, const char* step, const char* fileText, bool ok);
void ModuleLogSeek(const char* routine, int record, const char* fileText, bool ok);
void ModuleLogRealloc(const char* routine, const char* bufferName, unsigned size, bool ok);
// "PC=%s: %c %s %s - %sUDANE" with `what` as the step text.
void ModuleLogStep(const char* routine, bool ok, const char* what);
// The same with the step written printf-style.
void ModuleLogStepF(const char* routine, bool ok, const char* format, ...) __attribute__((format(printf, 3, 4)));
// The same by mark: '+' a done step, 'X' a failed one, '!' a warning line
// "PC=%s: ! <routine> <what>" (no outcome at its end).
void ModuleLogStepF(const char* routine, char mark, const char* format, ...) __attribute__((format(printf, 3, 4)));
void ModuleLogStepV(const char* routine, char mark, const char* format, va_list values);

// One order line in the log: "%-40s - il=%.3f il.storn=%.3f op.storn=%d - %s"
// (name, quantity and cancelled quantity in units, the operator who
// cancelled, the text); without an item only the text.
void LogOrderLine(const OrderItemRecord* item, const char* text);

// Appends one text to a log file: recoded from the source code page to
// UTF-8 (code page 6, unchanged when it is 6 already); flags bit 0 adds a
// line end. Returns the file's size after the write (at most 0x7FFFFFFF),
// -1 when the path is empty, the open or the write failed, or the file
// could not be moved aside. The file stays open for the next text (a few
// files at a time); it is opened anew after it was moved aside here or by
// another process, or removed, and after a failed write.
int AppendToLogFile(int sourceCodePage, int flags, const char16_t* path, const char* text);

// Frees the two log path cells, closes the open log files and turns
// logging off; registered to run when the process ends.
void ReleaseLogPaths();
// Frees the two log path cells, closes the open log files and turns
// logging on again: the next line builds its path anew (after the data
// folder changed).
void ReopenLogPaths();

}  // namespace mesora
