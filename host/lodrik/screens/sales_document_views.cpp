// The host's services behind the start screen and the bill lists: the
// sales-document views, the period dialog, the calculator and the screen
// reset. Headless they are noted for the tests (HostTestStartServicesLog); the
// period dialog answers from a queue. Also the options stores' injected
// write failures.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

#include "host/lodrik/core/lodrik.h"
#include "host/lodrik/dialogs/dialog_host.h"
#include "host/lodrik/dialogs/dialogs_runtime.h"
#include "host/lodrik/files/options_store_faults.h"
#include "host/lodrik/screens/record_and_document_windows.h"
#include "hostapi/lodrik_exports.h"
#include "hostapi/trubek.h"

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

// The period asked in a window: two date fields ("YY.MM.DD") over the
// period record itself (from, then to, nine bytes each), starting at the
// record's dates or today; dates that are no dates are said and asked
// again. False when it was cancelled.
bool AskPeriodInWindow(char* record) {
  char today[9] = {};
  HostTodayDate(today);
  for (int half : {0, 9}) {
    const std::string shown(record + half, strnlen(record + half, 8));
    if (!IsDateText(shown)) std::memcpy(record + half, today, 9);
  }
  DialogTemplate t;
  t.id = kEntryTemplate;
  t.title = ConvertText(trubek::kUtf8, trubek::kMazovia, "Podaj okres");
  t.width = 30;
  int y = 1;
  for (const char* label : {"Od dnia:", "Do dnia:"}) {
    t.controls.push_back(HostLabel(0x4620 + 2 * (y - 1), 2, y, 12, label));
    TemplateControl field = HostButton(0x4621 + 2 * (y - 1), 15, y, 12, 1, "");
    field.type = templates::kInputField;
    FieldFormat f;
    f.kind = 8;
    field.format = f;
    t.controls.push_back(field);
    ++y;
  }
  t.controls.push_back(HostButton(dialogs::kOk, 2, 4, 12, 1, "OK", 0x0D));
  t.controls.push_back(HostButton(dialogs::kCancel, 16, 4, 12, 1, "Anuluj", 0x1B));
  t.height = 6;
  HostDialogOptions options;
  options.scripted = false;
  for (;;) {
    char typed[18] = {};
    std::memcpy(typed, record, sizeof typed);
    if (RunDialogTemplate(t, typed, nullptr, options) != dialogs::kOk) return false;
    typed[8] = typed[17] = 0;
    if (IsDateText(typed) && IsDateText(typed + 9)) {
      std::memcpy(record, typed, sizeof typed);
      return true;
    }
    ShowBox("Uwaga", ConvertText(trubek::kUtf8, trubek::kMazovia, "Podaj daty w postaci RR.MM.DD"), 0, 0);
    std::memcpy(record, typed, sizeof typed);
  }
}

// The calculator's arithmetic: + - * / and brackets over numbers with a
// decimal comma or point; nothing when the text is no such expression (or
// divides by zero).
class Expression {
 public:
  explicit Expression(const std::string& text) : t_(text) {}
  std::optional<double> Value() {
    const auto v = Sum();
    Blanks();
    return v && at_ == t_.size() ? v : std::nullopt;
  }

 private:
  void Blanks() {
    while (at_ < t_.size() && t_[at_] == ' ') ++at_;
  }
  bool Take(char c) {
    Blanks();
    if (at_ < t_.size() && t_[at_] == c) return ++at_, true;
    return false;
  }
  std::optional<double> Sum() {
    auto v = Product();
    while (v) {
      if (Take('+')) {
        const auto r = Product();
        v = r ? std::optional(*v + *r) : std::nullopt;
      } else if (Take('-')) {
        const auto r = Product();
        v = r ? std::optional(*v - *r) : std::nullopt;
      } else {
        break;
      }
    }
    return v;
  }
  std::optional<double> Product() {
    auto v = Factor();
    while (v) {
      if (Take('*')) {
        const auto r = Factor();
        v = r ? std::optional(*v * *r) : std::nullopt;
      } else if (Take('/')) {
        const auto r = Factor();
        v = r && *r != 0 ? std::optional(*v / *r) : std::nullopt;
      } else {
        break;
      }
    }
    return v;
  }
  std::optional<double> Factor() {
    if (++depth_ > 64) return std::nullopt;
    std::optional<double> v;
    if (Take('-')) {
      v = Factor();
      if (v) v = -*v;
    } else if (Take('(')) {
      v = Sum();
      if (!Take(')')) v = std::nullopt;
    } else {
      Blanks();
      std::string number;
      while (at_ < t_.size() && ((t_[at_] >= '0' && t_[at_] <= '9') || t_[at_] == ',' || t_[at_] == '.'))
        number += t_[at_] == ',' ? '.' : t_[at_], ++at_;
      char* end = nullptr;
      const double n = number.empty() ? 0 : std::strtod(number.c_str(), &end);
      if (!number.empty() && end && !*end) v = n;
    }
    --depth_;
    return v;
  }
  std::string t_;
  std::size_t at_ = 0;
  int depth_ = 0;
};

constexpr int kCalculatorField = 0x4631;
constexpr int kCalculatorLength = 40;
char g_calculation[kCalculatorLength + 8];

// Enter works the expression out into the field (a wrong one shows
// "Błąd"); Esc closes the calculator (a person takes the result down).
int CalculatorProcedure(short control, short event) {
  if (event != dialogs::kCommand || static_cast<uint16_t>(control) != 0x0D) return dialogs::kDefault;
  HostUpdateDialogData(g_calculation, dialogs::kControlsToData);
  g_calculation[kCalculatorLength] = 0;
  const auto v = Expression(g_calculation).Value();
  std::string shown = v ? Format("%.10g", *v) : ConvertText(trubek::kUtf8, trubek::kMazovia, "Błąd");
  for (char& c : shown)
    if (c == '.') c = ',';
  std::snprintf(g_calculation, kCalculatorLength + 1, "%s", shown.c_str());
  HostUpdateDialogData(g_calculation, dialogs::kDataToControls);
  return dialogs::kShowData;
}

void CalculatorInWindow() {
  DialogTemplate t;
  t.id = kEntryTemplate;
  t.title = "Kalkulator";
  t.width = 34;
  TemplateControl field = HostButton(kCalculatorField, 2, 1, 30, 1, "");
  field.type = templates::kInputField;
  FieldFormat f;
  f.kind = kCalculatorLength;
  field.format = f;
  t.controls.push_back(field);
  // "Zamknij" (Esc) keeps the last result in the record.
  t.controls.push_back(HostButton(dialogs::kOk, 20, 3, 12, 1, "Zamknij", 0x1B));
  t.height = 5;
  std::memset(g_calculation, 0, sizeof g_calculation);
  HostDialogOptions options;
  options.scripted = false;
  RunDialogTemplate(t, g_calculation, &CalculatorProcedure, options);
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
      // In a window (no script step waiting) a person reads the document.
      if (DialogWindows() && !DialogScriptPending() && !ShowSalesDocumentInWindow(view, id1)) {
        ShowBox("Uwaga", ConvertText(trubek::kUtf8, trubek::kMazovia, "Nie znaleziono dokumentu"), 0x3C008, 0);
        return -1;
      }
      return 0;
    default:
      return -1;
  }
}

int HostAskPeriod(void* period) {
  Note("period");
  std::optional<std::string> answer;
  bool queued = false;
  {
    std::lock_guard lock(g_mutex);
    if (!g_periods.empty()) {
      answer = g_periods.front();
      g_periods.pop_front();
      queued = true;
    }
  }
  // Headless an empty queue is a cancelled dialog; in a window a person
  // gives the dates.
  if (!queued && period && DialogWindows()) return AskPeriodInWindow(static_cast<char*>(period)) ? 1 : 0;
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
  // In a window (no script step waiting) a person reckons on it.
  if (DialogWindows() && !DialogScriptPending()) CalculatorInWindow();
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
