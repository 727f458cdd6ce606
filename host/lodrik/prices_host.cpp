// The host's number and money inputs and its price chooser, driven by the
// dialog script headless; the customer cards' group records (register 213)
// and the groups their points may not pay for.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "host/lodrik/dialog_host.h"
#include "host/lodrik/lodrik.h"
#include "hostapi/lodrik_exports.h"

namespace lodrik {
namespace {

// Answers the host's input dialogs from the dialog script and keeps the test data for card groups.
// Each input first records its title through Remember, then takes one step with NextInputStep and
// turns it into a result, reporting refused values as script failures at the step's line. The
// HostTest setters fill the card records and the set of groups that the two lookups read. One
// mutex guards all this shared state, and it is free again before a script step is taken.
std::mutex g_mutex;
std::map<std::pair<std::string, int>, std::vector<int32_t>> g_cardRecords;
std::set<int> g_groupsWithoutPoints;
std::string g_lastTitle[3];
int g_inputs = 0;
std::string g_rows;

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
  // Anything left after the number refuses the whole text: "12,5" gives 12.5, but "1,234,5"
  // becomes "1.234.5" and stops at the second point.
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
  // With no script step left the input counts as cancelled, because kCancel is the default kind.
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

// Returns 1 when confirmed and 0 when cancelled or refused. A plain confirmation leaves *value as
// the caller preset it; a typed number is rounded half away from zero, so "3,456" with 2 decimals
// becomes 346 / 100 = 3.46.
int HostInputNumber(const char* title, double* value, double minimum, double maximum, int decimals) {
  Remember(0, title);
  if (!value) return 0;
  const InputStep s = NextInputStep();
  if (s.kind == InputStep::kConfirm) return 1;
  if (s.kind != InputStep::kText) return 0;
  auto v = ParseNumber(s.text);
  // The small tolerance keeps a value typed exactly at a limit from failing through binary
  // rounding.
  if (!v || *v < minimum - 1e-9 || *v > maximum + 1e-9) {
    AddDialogScriptFailure(s.line, "the number input refuses \"" + s.text + "\"");
    return 0;
  }
  double scale = 1;
  for (int i = 0; i < decimals && i < 9; ++i) scale *= 10;
  *value = static_cast<double>(static_cast<long long>(*v * scale + (*v < 0 ? -0.5 : 0.5))) / scale;
  return 1;
}

// The result is in ten-thousandths, rounded to whole hundredths first: "12,34" becomes 1234 and
// then 123400. Unlike HostInputNumber there is no range check.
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

// Returns the chosen level 0 to 9, 10 for a typed price stored in *typedPrice, or -1. A plain
// confirmation also gives -1, since it names no level. Bit n of allowedMask permits level n, so a
// mask of 5 offers levels 0 and 2.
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

int HostFindRecordByKey(int hostRegister, const char* key, void* record, int size, int mode) {
  if (hostRegister != 213 || !key || !record || size <= 0) return 0;
  std::lock_guard lock(g_mutex);
  auto it = g_cardRecords.find({key, mode});
  if (it == g_cardRecords.end()) return 0;
  // The record is six zero bytes followed by the 32-bit values, so three values make 18 bytes. A
  // smaller buffer gets the front part, a larger one is zero-filled.
  std::vector<uint8_t> bytes(6 + it->second.size() * 4, 0);
  std::memcpy(bytes.data() + 6, it->second.data(), it->second.size() * 4);
  std::memset(record, 0, static_cast<size_t>(size));
  std::memcpy(record, bytes.data(), std::min(bytes.size(), static_cast<size_t>(size)));
  return 1;
}

int HostCardGroupWithoutPoints(int group, const void* /*card*/) {
  std::lock_guard lock(g_mutex);
  return g_groupsWithoutPoints.count(group) ? 1 : 0;
}

void HostTestSetCardGroupRecord(const char* key, int mode, const int32_t* values, int count) {
  std::lock_guard lock(g_mutex);
  if (!key) return;
  // A negative count removes the record, so the lookup fails; a count of 0 keeps an empty one,
  // which is found and reads as zeroes.
  if (count < 0) {
    g_cardRecords.erase({key, mode});
    return;
  }
  g_cardRecords[{key, mode}] = std::vector<int32_t>(values, values + (values ? count : 0));
}

void HostTestSetGroupWithoutPoints(int group, int on) {
  std::lock_guard lock(g_mutex);
  if (on)
    g_groupsWithoutPoints.insert(group);
  else if (group == 0)
    g_groupsWithoutPoints.clear();
  else
    g_groupsWithoutPoints.erase(group);
}

const char* HostTestLastInput(int which) {
  // The copy belongs to the calling thread, so the returned pointer holds until that thread's next
  // call.
  static thread_local std::string copy;
  std::lock_guard lock(g_mutex);
  copy = which == 4 ? g_rows : which == 3 ? std::to_string(g_inputs) : which >= 0 && which < 3 ? g_lastTitle[which] : "";
  return copy.c_str();
}

}  // namespace lodrik
