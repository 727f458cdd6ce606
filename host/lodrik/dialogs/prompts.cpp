// The host's small prompts and viewers: notices, the number and money
// inputs and the price chooser (driven by the dialog script headless), the
// number pad, flag lists bound to a list control and the report viewer.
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

#include "host/lodrik/dialogs/dialog_host.h"
#include "host/lodrik/dialogs/flag_chooser.h"
#include "host/lodrik/dialogs/host_windows.h"
#include "host/lodrik/core/lodrik.h"
#include "hostapi/lodrik_exports.h"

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

}  // namespace

int HostShowNotice(const char* text) { return ShowBox("", text ? text : "", 1, 0); }

int HostInputNumber(const char* title, double* value, double minimum, double maximum, int decimals) {
  Remember(0, title);
  if (!value) return 0;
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
  std::lock_guard lock(g_mutex);
  g_report[0] = path ? path : "";
  g_report[1] = title ? title : "";
  g_report[2] = columns ? columns : "";
  std::error_code ec;
  return path && fs::is_regular_file(path, ec) ? 0 : -1;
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
