// The host's services behind the start screen and the bill lists: the
// sales-document views, the period dialog, the calculator and the screen
// reset. Headless they are noted for the tests (HostTestStartServicesLog); the
// period dialog answers from a queue. Also the options stores' injected
// write failures.
#include <array>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

#include "host/lodrik/core/lodrik.h"
#include "host/lodrik/files/options_store_faults.h"
#include "hostapi/lodrik_exports.h"

namespace lodrik {
namespace {

std::mutex g_mutex;
std::string g_log;
std::deque<std::optional<std::string>> g_periods;
std::array<int, 5> g_storeFailures{};

void Note(const std::string& line) {
  std::lock_guard lock(g_mutex);
  g_log += line;
  g_log += '\n';
}

// A date text of the host: "YY.MM.DD".
bool IsDateText(const std::string& t) {
  if (t.size() != 8 || t[2] != '.' || t[5] != '.') return false;
  for (size_t i : {0, 1, 3, 4, 6, 7})
    if (t[i] < '0' || t[i] > '9') return false;
  return true;
}

}  // namespace

bool TakeOptionsStoreFailure(int store) {
  std::lock_guard lock(g_mutex);
  if (store < 1 || store >= static_cast<int>(g_storeFailures.size())) return false;
  int& left = g_storeFailures[static_cast<size_t>(store)];
  if (left <= 0) return false;
  --left;
  return true;
}

int HostShowSalesDocument(int mode, int view, int32_t id1, int32_t id2) {
  Note(Format("sales-document %d %d %d %d", mode, view, id1, id2));
  switch (view) {
    case 24:
    case 69:
    case 118:
    case 805:
    case 811:
      return 0;
    default:
      return -1;
  }
}

int HostAskPeriod(void* period) {
  Note("period");
  std::optional<std::string> answer;
  {
    std::lock_guard lock(g_mutex);
    if (!g_periods.empty()) {
      answer = g_periods.front();
      g_periods.pop_front();
    }
  }
  if (!answer || !period) return 0;
  const size_t blank = answer->find(' ');
  if (blank == std::string::npos) return 0;
  const std::string from = answer->substr(0, blank), to = answer->substr(blank + 1);
  if (!IsDateText(from) || !IsDateText(to)) return 0;
  auto* out = static_cast<char*>(period);
  std::memset(out, 0, 18);
  std::memcpy(out, from.data(), 8);
  std::memcpy(out + 9, to.data(), 8);
  return 1;
}

int HostRunCalculator() {
  Note("calculator");
  return 0;
}

int HostScreenReset(int x, int y, int option, int a, int b, int c, int d, int e) {
  Note(Format("screen-reset %d %d %d %d %d %d %d %d", x, y, option, a, b, c, d, e));
  return 0;
}

const char* HostTestStartServicesLog(int clear) {
  std::lock_guard lock(g_mutex);
  static thread_local std::string copy;
  copy = g_log;
  if (clear) g_log.clear();
  return copy.c_str();
}

void HostTestQueuePeriod(const char* period) {
  std::lock_guard lock(g_mutex);
  if (period && !*period) g_periods.clear();
  else if (period) g_periods.emplace_back(std::string(period));
  else g_periods.emplace_back(std::nullopt);
}

void HostTestFailOptionsStore(int store, int count) {
  std::lock_guard lock(g_mutex);
  if (store >= 1 && store < static_cast<int>(g_storeFailures.size()))
    g_storeFailures[static_cast<size_t>(store)] = count > 0 ? count : 0;
}

}  // namespace lodrik
