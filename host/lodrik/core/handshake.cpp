// What the host offers a plug-in while it loads and starts: the query
// function, dates, class versions, the key-field table, trace frames,
// exception reports and the 64-bit time source.
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "hostapi/host_classes.h"
#include "hostapi/lodrik_exports.h"
#include "host/lodrik/core/clock.h"
#include "host/lodrik/core/lodrik.h"

#define HOST_EXPORT extern "C" __attribute__((visibility("default")))

// The class records the host exports, one per class, with the host's version.
#define HOST_CLASS_RECORD_DEF(name, version, ordinal) \
  HOST_EXPORT const HostClassRecord lodrik_ord_##ordinal{#name, version};
HOST_CLASS_LIST(HOST_CLASS_RECORD_DEF)

namespace lodrik {
namespace {

std::mutex g_mutex;
std::vector<ClassRegistration> g_classMismatches;
int g_classRegistrations = 0;
std::vector<int16_t> g_keyFieldTable;
thread_local HostTraceFrame* t_traceTop = nullptr;
std::atomic<int> g_screenMode{-1};

int MonthOf(const char* m) {
  static const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (int i = 0; i < 12; ++i)
    if (strncasecmp(m, kMonths[i], 3) == 0) return i + 1;
  return 0;
}

uint32_t Pack(unsigned day, unsigned month, unsigned year) {
  if (day < 1 || day > 31 || month < 1 || month > 12 || year < 1900 || year > 9999) return 0;
  return (year << 16) | (month << 8) | day;
}

// "Oct 19 2026" (also "Oct  9 2026"), "2026-10-19" or "19.10.2026".
uint32_t ParseDate(const char* text) {
  unsigned d = 0, m = 0, y = 0;
  char mon[4] = {};
  if (std::sscanf(text, "%3s %u %u", mon, &d, &y) == 3 && std::isalpha(static_cast<unsigned char>(mon[0])))
    return Pack(d, static_cast<unsigned>(MonthOf(mon)), y);
  if (std::sscanf(text, "%u-%u-%u", &y, &m, &d) == 3) return Pack(d, m, y);
  if (std::sscanf(text, "%u.%u.%u", &d, &m, &y) == 3) return Pack(d, m, y);
  return 0;
}

int64_t Time64(int64_t* out) {
  int64_t t = Clock::Now();
  if (out) *out = t;
  return t;
}

void ReportHandler() {
  // The report itself was written when the handler was asked for.
}

}  // namespace

// Export 30006, taken by the plug-in by number at load.
HOST_EXPORT int lodrik_ord_30006(int code, ...) {
  switch (code) {
    case 1: return static_cast<int>(Settings().features);
    case 3: return 0;
    default: return 0;
  }
}

// Export 29999, the screen-mode entry.
// The host keeps the mode and says when it changes (the upright
// customer screen of a kiosk turns it on while it runs).
HOST_EXPORT void lodrik_ord_29999(int on) {
  if (g_screenMode.exchange(on) == on || !Settings().echoBoxes) return;
  std::printf("[tryb ekranu %d]\n", on);
  std::fflush(stdout);
}


uint32_t HostPackedDate(const char* buildDateText) {
  return ParseDate(buildDateText ? buildDateText : Settings().hostDate.c_str());
}

int HostRegisterClassVersion(void* module, const char* className, const HostClassRecord* record, uint32_t version) {
  std::lock_guard lock(g_mutex);
  ++g_classRegistrations;
  if (!record || !className || std::strcmp(record->name, className) != 0 || record->version != version) {
    g_classMismatches.push_back({className ? className : "?", version, record ? record->version : 0});
    std::fprintf(stderr, "orvanta: klasa %s w wersji 0x%X, program ma 0x%X\n", className ? className : "?", version,
                 record ? record->version : 0);
    return -1;
  }
  return 0;
}

std::vector<ClassRegistration> ClassMismatches() {
  std::lock_guard lock(g_mutex);
  return g_classMismatches;
}

int ClassRegistrationCount() {
  std::lock_guard lock(g_mutex);
  return g_classRegistrations;
}

// The plug-in's table of where the order identifier lies in its records;
// the host refuses a malformed one.
int HostRegisterKeyFieldTable(const int16_t* words, int byteCount) {
  if (!words || byteCount != 24 || words[0] <= 0) return -1;
  std::lock_guard lock(g_mutex);
  g_keyFieldTable.assign(words, words + 12);
  return 0;
}

void HostTranslateStructuredException(unsigned code, void* info) {
  // Linux raises no structured exceptions; signals stay signals.
}

void HostTraceEnter(HostTraceFrame* frame, int functionId, const void* arguments, HostTraceRecord* record) {
  if (!frame) return;
  frame->previous = t_traceTop;
  frame->functionId = functionId;
  frame->arguments = arguments;
  frame->record = record;
  if (record) ++record->calls;
  t_traceTop = frame;
}

void HostTraceLeave(HostTraceFrame* frame) {
  if (frame && t_traceTop == frame) t_traceTop = frame->previous;
}

// Writes the report of an exception with the trace frames open on this
// thread into the host's exception log, and gives the handler to call.
HostExceptionHandlerFn HostTracedExceptionHandler(int functionId, unsigned code, const void* info,
                                                  const void* arguments) {
  std::string line = Format("wyjątek 0x%08X w funkcji %d; ramki:", code, functionId);
  for (HostTraceFrame* f = t_traceTop; f; f = f->previous) line += Format(" %d", f->functionId);
  if (info) line += Format(" (%s)", static_cast<const char*>(info));
  std::lock_guard lock(g_mutex);
  if (FILE* f = std::fopen((LogFolder() + "/ORVANTA.EXC").c_str(), "a")) {
    std::fprintf(f, "%s\n", line.c_str());
    std::fclose(f);
  }
  return &ReportHandler;
}

HostTime64Fn HostTime64Source(int) { return &Time64; }

}  // namespace lodrik
