/*
 * Keeps what the printer and terminal code have in common: the answer wait, the text of the last
 * failure and the drawing of references. It also turns a terminal's answer line into a
 * TerminalAnswer and hands the last failure to the host in its own character set. The wait and the
 * draw counter are atomic, while the failure text has a mutex.
 */
#include "host/lodrik/devices/fiscal_shared.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <sstream>

#include "host/lodrik/core/lodrik.h"
#include "hostapi/lodrik_exports.h"
#include "hostapi/trubek.h"

namespace lodrik::fiscal {

namespace {
std::mutex g_mutex;
std::string g_lastError;
std::atomic<int> g_waitMs{0};
std::atomic<unsigned> g_drawn{0};
}  // namespace

int EnvInt(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::atoi(v) : fallback;
}

int WaitMs() {
  const int ms = g_waitMs.load();
  return ms > 0 ? ms : EnvInt("ORVANTA_FISCAL_WAIT_MS", 3000);
}

void SetLastError(const std::string& why) {
  std::lock_guard lock(g_mutex);
  g_lastError = why;
}

std::string LastError() {
  std::lock_guard lock(g_mutex);
  return g_lastError;
}

// Joins microseconds, 20 bits of the process id and a counter's low byte, so two draws in one
// microsecond still differ. That makes about 21 characters, below the 40 that ParseTerminalAnswer
// refuses.
void DrawReference(char* out, size_t size) {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const long long us = std::chrono::duration_cast<std::chrono::microseconds>(now).count();
  std::snprintf(out, size, "T%llX%X%02X", us, static_cast<unsigned>(::getpid()) & 0xFFFFF, g_drawn++ & 0xFF);
}

TerminalAnswer ParseTerminalAnswer(const std::string& line) {
  std::istringstream in(line);
  std::string verb, extra;
  TerminalAnswer a, broken;
  broken.kind = TerminalAnswer::kBroken;
  in >> verb >> a.reference;
  if (verb == "APPROVED" || verb == "DECLINED") {
    in >> a.code;
    // Exactly one code of at most 15 characters must follow the reference; a further word breaks
    // the answer.
    if (a.code.empty() || (in >> extra) || a.code.size() >= 16) return broken;
    a.kind = verb == "APPROVED" ? TerminalAnswer::kApproved : TerminalAnswer::kDeclined;
  } else if (verb == "REPORT") {
    // REPORT <number> <count> <total>: all three whole numbers.
    std::string total;
    in >> a.code >> total;
    auto whole = [](const std::string& t) {
      // At most 18 digits, so stoll below cannot overflow.
      return !t.empty() && t.size() < 19 && t.find_first_not_of("0123456789") == std::string::npos;
    };
    if (!whole(a.reference) || !whole(a.code) || !whole(total) || (in >> extra)) return broken;
    a.total = std::stoll(total);
    a.kind = TerminalAnswer::kReport;
  } else if (verb == "VOIDED" || verb == "UNKNOWN") {
    if (in >> extra) return broken;
    a.kind = verb == "VOIDED" ? TerminalAnswer::kVoided : TerminalAnswer::kUnknown;
  } else {
    return broken;
  }
  if (a.reference.empty() || a.reference.size() >= 40) return broken;
  return a;
}

}  // namespace lodrik::fiscal

namespace lodrik {

// The pointer stays good until the same thread calls again.
const char* HostFiscalLastError() {
  static thread_local std::string copy;
  copy = ConvertText(trubek::kUtf8, trubek::kMazovia, fiscal::LastError());
  return copy.c_str();
}

void HostTestSetFiscalWait(int ms) { fiscal::g_waitMs = ms; }

}  // namespace lodrik

namespace lodrik {

uint8_t* HostPrintContext() {
  static uint8_t context[109] = {};
  return context;
}

}  // namespace lodrik
