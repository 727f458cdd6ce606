// The host's small prompts and viewers: notices, the number and money
// inputs and the price chooser (driven by the dialog script headless), the
// number pad, flag lists bound to a list control and the report viewer.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "host/lodrik/dialogs/dialog_host.h"
#include "host/lodrik/dialogs/dialogs_runtime.h"
#include "host/lodrik/dialogs/flag_chooser.h"
#include "host/lodrik/dialogs/host_windows.h"
#include "host/lodrik/core/lodrik.h"
#include "hostapi/lodrik_exports.h"
#include "hostapi/trubek.h"

namespace lodrik {

namespace {

namespace fs = std::filesystem;

std::mutex g_mutex;

std::string g_lastTitle[3];
int g_inputs = 0;
std::string g_rows;

std::string g_bindings;
// The flag lists bound to controls: the flags and their count.
std::map<int, std::pair<uint16_t*, int>> g_bound;

std::deque<int> g_padAnswers;
std::deque<int64_t> g_pinAnswers;
std::string g_report[4];
int g_padCount = 0;
int g_padAutoClose = 0;

void Remember(int which, const char* title) {
  std::lock_guard lock(g_mutex);
  g_lastTitle[which] = title ? ConvertText(1, 6, title) : "";
  ++g_inputs;
}

// A number typed the host's way (a decimal comma or point).
std::optional<double> ParseNumber(std::string text) {
  for (char& c : text)
    if (c == ',') c = '.';
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (!end || *end) return std::nullopt;
  return v;
}

// What the next script step does with an input: confirm what is shown
// (Enter, OK), confirm a typed text, choose a row, or cancel.
struct InputStep {
  enum Kind { kCancel, kConfirm, kText, kChoose } kind = kCancel;
  std::string text;
  int row = -1;
  int line = 0;
};

InputStep NextInputStep() {
  InputStep out;
  auto step = TakeDialogScriptStep();
  if (!step) return out;
  out.line = step->line;
  const auto& a = step->args;
  if (step->verb == "type" && !a.empty()) {
    out.kind = InputStep::kText;
    out.text = a[0];
  } else if (step->verb == "set" && a.size() >= 2) {
    out.kind = InputStep::kText;
    out.text = a[1];
  } else if (step->verb == "choose" && a.size() >= 2) {
    out.kind = InputStep::kChoose;
    out.row = std::atoi(a[1].c_str());
  } else if ((step->verb == "key" && !a.empty() && (a[0] == "Enter" || a[0] == "F12")) ||
             ((step->verb == "end" || step->verb == "click") && !a.empty() && std::atoi(a[0].c_str()) == 0x5001)) {
    out.kind = InputStep::kConfirm;
  }
  return out;
}

// In a window, with no script step waiting, a person answers the input:
// the host's input form shows the title, a field with the value given and
// OK / Anuluj. The text taken with OK; nothing when it was cancelled.
bool AnsweredInWindow() { return DialogWindows() && !DialogScriptPending(); }

std::optional<std::string> TypeInWindow(const char* titleMazovia, const std::string& shown, int length = 24) {
  const int cells = std::clamp(length + 4, 28, 60);  // a longer text scrolls in its field
  DialogTemplate t;
  t.id = kEntryTemplate;
  t.title = titleMazovia ? titleMazovia : "";
  t.width = static_cast<uint16_t>(cells + 4);
  TemplateControl field = HostButton(0x4611, 2, 1, cells, 1, "");
  field.type = templates::kInputField;
  FieldFormat f;
  f.kind = length;
  field.format = f;
  t.controls.push_back(field);
  t.controls.push_back(HostButton(dialogs::kOk, 2, 3, 13, 1, "OK", 0x0D));
  t.controls.push_back(HostButton(dialogs::kCancel, 17, 3, 13, 1, "Anuluj", 0x1B));
  t.height = 5;
  std::vector<char> record(static_cast<std::size_t>(length) + 8, 0);
  std::snprintf(record.data(), static_cast<std::size_t>(length) + 1, "%s", shown.c_str());
  HostDialogOptions options;
  options.scripted = false;
  if (RunDialogTemplate(t, record.data(), nullptr, options) != dialogs::kOk) return std::nullopt;
  record[static_cast<std::size_t>(length)] = 0;
  std::string text = record.data();
  while (!text.empty() && text.back() == ' ') text.pop_back();
  while (!text.empty() && text.front() == ' ') text.erase(0, 1);
  return text;
}

// A number as the input form shows it (a decimal comma).
std::string Shown(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", std::clamp(decimals, 0, 9), value);
  for (char* p = text; *p; ++p)
    if (*p == '.') *p = ',';
  return text;
}

// Asks in the window until a number the check takes is typed (a refused
// one is said and typed again); nothing when cancelled.
template <class Takes>
std::optional<double> NumberFromWindow(const char* title, std::string shown, Takes takes) {
  for (;;) {
    const auto typed = TypeInWindow(title, shown);
    if (!typed) return std::nullopt;
    if (auto v = ParseNumber(*typed); v && takes(*v)) return v;
    ShowBox("Uwaga", ConvertText(trubek::kUtf8, trubek::kMazovia, "Nieprawidłowa wartość: ") + *typed, 0, 0);
    shown = *typed;
  }
}

double Rounded(double v, int decimals) {
  double scale = 1;
  for (int i = 0; i < decimals && i < 9; ++i) scale *= 10;
  return static_cast<double>(static_cast<long long>(v * scale + (v < 0 ? -0.5 : 0.5))) / scale;
}

// The price chooser in a window: a row for each level offered ("Cena N"
// and its price) and, when a typed price is allowed, "Inna cena", which
// asks the price in the input form. The level, 10 for a typed price, -1
// when it was closed.
int ChoosePriceInWindow(const char* title, const double* prices, int allowedMask, int typedAllowed, double* typedPrice);

// The report file in a window: its lines in a list under the title, one
// column a line (tabs kept as blanks); OK or Esc closes it.
void ShowReportInWindow(const char* path, const char* title) {
  ListTextRows rows;  // the file's lines
  if (FILE* f = std::fopen(path, "rb")) {
    std::string line;
    for (int c; (c = std::fgetc(f)) != EOF;) {
      if (c == '\n') {
        rows.texts.push_back(line + "\r");
        line.clear();
      } else if (c != '\r') {
        line += c == '\t' ? ' ' : static_cast<char>(c);
      }
    }
    if (!line.empty()) rows.texts.push_back(line + "\r");
    std::fclose(f);
  }
  if (rows.texts.empty()) rows.texts.push_back("\r");
  HostChooseListRow(title ? title : "", "l-1\r", &rows, 0, 0);
}

int ChoosePriceInWindow(const char* title, const double* prices, int allowedMask, int typedAllowed, double* typedPrice) {
  ListTextRows rows;
  std::vector<int> levels;  // a row's level, 10: a typed price
  for (int level = 0; level < 10 && prices; ++level)
    if (allowedMask & (1 << level)) {
      levels.push_back(level);
      rows.texts.push_back("Cena " + std::to_string(level + 1) + "\r" + Shown(prices[level] / 10000.0, 2) + "\r");
    }
  if (typedAllowed && typedPrice) {
    levels.push_back(10);
    rows.texts.push_back("Inna cena\r\r");
  }
  if (rows.texts.empty()) return -1;
  const int row = HostChooseListRow(title ? title : "", "l20Poziom\rr-1Cena\r", &rows, 0, 0);
  if (row < 0 || static_cast<std::size_t>(row) >= levels.size()) return -1;
  const int level = levels[static_cast<std::size_t>(row)];
  if (level < 10) return level;
  const auto v = NumberFromWindow(title, Shown(0, 2), [](double n) { return n >= 0; });
  if (!v) return -1;
  *typedPrice = static_cast<double>(static_cast<long long>(*v * 100.0 + 0.5)) * 100.0;
  return 10;
}

}  // namespace

std::optional<std::string> TypeTextInWindow(const char* titleMazovia, const std::string& shownMazovia, int length) {
  if (length < 1) return std::nullopt;
  return TypeInWindow(titleMazovia, shownMazovia, length);
}

int HostShowNotice(const char* text) { return ShowBox("", text ? text : "", 1, 0); }

int HostInputNumber(const char* title, double* value, double minimum, double maximum, int decimals) {
  Remember(0, title);
  if (!value) return 0;
  if (AnsweredInWindow()) {
    const auto v = NumberFromWindow(title, Shown(*value, decimals), [&](double n) {
      return n >= minimum - 1e-9 && n <= maximum + 1e-9;
    });
    if (!v) return 0;
    *value = Rounded(*v, decimals);
    return 1;
  }
  const InputStep s = NextInputStep();
  if (s.kind == InputStep::kConfirm) return 1;
  if (s.kind != InputStep::kText) return 0;
  auto v = ParseNumber(s.text);
  if (!v || *v < minimum - 1e-9 || *v > maximum + 1e-9) {
    AddDialogScriptFailure(s.line, "the number input refuses \"" + s.text + "\"");
    return 0;
  }
  double scale = 1;
  for (int i = 0; i < decimals && i < 9; ++i) scale *= 10;
  *value = static_cast<double>(static_cast<long long>(*v * scale + (*v < 0 ? -0.5 : 0.5))) / scale;
  return 1;
}

int HostInputMoney(const char* title, double* value) {
  Remember(1, title);
  if (!value) return 0;
  if (AnsweredInWindow()) {  // the amount in złoty; the value is scaled by 10,000
    const auto v = NumberFromWindow(title, Shown(*value / 10000.0, 2), [](double) { return true; });
    if (!v) return 0;
    *value = static_cast<double>(static_cast<long long>(*v * 100.0 + (*v < 0 ? -0.5 : 0.5))) * 100.0;
    return 1;
  }
  const InputStep s = NextInputStep();
  if (s.kind == InputStep::kConfirm) return 1;
  if (s.kind != InputStep::kText) return 0;
  auto v = ParseNumber(s.text);
  if (!v) {
    AddDialogScriptFailure(s.line, "the money input refuses \"" + s.text + "\"");
    return 0;
  }
  *value = static_cast<double>(static_cast<long long>(*v * 100.0 + (*v < 0 ? -0.5 : 0.5))) * 100.0;
  return 1;
}

int HostChoosePrice(const char* title, const double* prices, int allowedMask, int typedAllowed, double* typedPrice) {
  Remember(2, title);
  if (AnsweredInWindow()) return ChoosePriceInWindow(title, prices, allowedMask, typedAllowed, typedPrice);
  const InputStep s = NextInputStep();
  if (s.kind == InputStep::kChoose) {
    if (s.row < 0 || s.row > 9 || !(allowedMask & (1 << s.row)) || !prices) {
      AddDialogScriptFailure(s.line, "price level " + std::to_string(s.row) + " is not offered");
      return -1;
    }
    return s.row;
  }
  if (s.kind == InputStep::kText) {
    auto v = ParseNumber(s.text);
    if (!typedAllowed || !v || *v < 0 || !typedPrice) {
      AddDialogScriptFailure(s.line, "no typed price \"" + s.text + "\" here");
      return -1;
    }
    *typedPrice = static_cast<double>(static_cast<long long>(*v * 100.0 + 0.5)) * 100.0;
    return 10;
  }
  return -1;
}

const char* HostTestLastInput(int which) {
  static thread_local std::string copy;
  std::lock_guard lock(g_mutex);
  copy = which == 4 ? g_rows : which == 3 ? std::to_string(g_inputs) : which >= 0 && which < 3 ? g_lastTitle[which] : "";
  return copy.c_str();
}

int HostBindFlagList(int control, uint16_t* flags, int count) {
  std::lock_guard lock(g_mutex);
  if (control != 0 && (!flags || count <= 0)) return -1;
  g_bindings += std::to_string(control) + ":" + std::to_string(control ? count : 0) + ";";
  if (control == 0) {
    g_bound.clear();
  } else {
    g_bound[control] = {flags, count};
  }
  return 0;
}

int HostChooseBoundFlags(int control) {
  std::pair<uint16_t*, int> bound{nullptr, 0};
  {
    std::lock_guard lock(g_mutex);
    const auto found = g_bound.find(control);
    if (found == g_bound.end()) return 0;
    bound = found->second;
  }
  return ChooseFlagsInPlace(bound.second <= 100 ? "Zakres magazynów" : "Zakres grup", bound.first, bound.second) ? 1
                                                                                                              : 0;
}

int HostNumberPad(const char* prompt, int maximum, int templateId, int preset) {
  return HostTimedNumberPad(0, prompt, maximum, templateId, preset);
}

int HostTimedNumberPad(int autoCloseMs, const char* prompt, int maximum, int /*templateId*/, int preset) {
  std::unique_lock lock(g_mutex);
  ++g_padCount;
  g_padAutoClose = autoCloseMs > 0 ? autoCloseMs : 0;
  g_report[3] = prompt ? ConvertText(1, 6, prompt) : "";
  int answer = preset;
  if (!g_padAnswers.empty()) {
    answer = g_padAnswers.front();
    g_padAnswers.pop_front();
  } else if (DialogWindows()) {  // in a window a person types the number
    const std::string shown = g_report[3];
    lock.unlock();
    answer = RunNumberPadWindow(shown, maximum, preset, false, autoCloseMs);
  }
  if (answer < 0) return answer == -2 ? -2 : -1;
  if (maximum > 0 && answer > maximum) answer = maximum;
  return answer;
}

int HostTestLastPadAutoClose() {
  std::lock_guard lock(g_mutex);
  return g_padAutoClose;
}

int HostShowReportFile(const char* path, const char* title, const char* columns) {
  {
    std::lock_guard lock(g_mutex);
    g_report[0] = path ? path : "";
    g_report[1] = title ? title : "";
    g_report[2] = columns ? columns : "";
  }
  std::error_code ec;
  if (!path || !fs::is_regular_file(path, ec)) return -1;
  // In a window (no script step waiting) the person reads it.
  if (AnsweredInWindow()) ShowReportInWindow(path, title);
  return 0;
}

// The PIN pad: its own queue first, then the number pad's queue; in a
// window a person types it and sees a dot for each digit.
int64_t HostPinPad(const char* prompt, int64_t maximum) {
  std::unique_lock lock(g_mutex);
  ++g_padCount;
  g_report[3] = prompt ? ConvertText(1, 6, prompt) : "";
  int64_t answer = -1;
  if (!g_pinAnswers.empty()) {
    answer = g_pinAnswers.front();
    g_pinAnswers.pop_front();
  } else if (!g_padAnswers.empty()) {
    answer = g_padAnswers.front();
    g_padAnswers.pop_front();
  } else if (DialogWindows()) {
    const std::string shown = g_report[3];
    lock.unlock();
    answer = RunPinPadWindow(shown, maximum);
  }
  if (answer < 0) return -1;
  if (maximum > 0 && answer > maximum) answer = maximum;
  return answer;
}

void HostTestQueuePin(int64_t answer) {
  std::lock_guard lock(g_mutex);
  if (answer < -1) g_pinAnswers.clear();
  else g_pinAnswers.push_back(answer);
}

void ClearPadAnswers() {
  std::lock_guard lock(g_mutex);
  g_padAnswers.clear();
  g_pinAnswers.clear();
}

void HostTestQueueNumberPad(int answer) {
  std::lock_guard lock(g_mutex);
  g_padAnswers.push_back(answer);
}

const char* HostTestShownReport(int field) {
  static thread_local std::string copy;
  std::lock_guard lock(g_mutex);
  if (field == 4) copy = std::to_string(g_padCount);
  else copy = field >= 0 && field < 4 ? g_report[field] : "";
  return copy.c_str();
}

const char* HostTestFlagBindings(int clear) {
  static thread_local std::string copy;
  std::lock_guard lock(g_mutex);
  copy = g_bindings;
  if (clear) g_bindings.clear();
  return copy.c_str();
}

}  // namespace lodrik
