// Message boxes of the host. Headless, every box is recorded, echoed as
// UTF-8 to standard output and answered at once from the queue of answers
// (tests and scripts fill it) or with its default; nothing waits for a person.
#include <algorithm>
#include <cstdio>
#include <deque>
#include <mutex>

#include "hostapi/lodrik_exports.h"
#include "hostapi/trubek.h"
#include "host/lodrik/dialogs/dialog_host.h"
#include "host/lodrik/dialogs/host_windows.h"
#include "host/lodrik/core/lodrik.h"

namespace lodrik {
namespace {
std::mutex g_mutex;
std::deque<int> g_answers;
struct KeyedAnswer {
  std::string text;
  int answer;
  int line;
};
std::deque<KeyedAnswer> g_keyed;
std::vector<ShownBox> g_boxes;

constexpr int kOk = 0x5001, kCancel = 0x5002;

bool IsQuestion(int style) {
  const int kind = style & 0xF;
  return kind == 0x9 || kind == 0xE;
}
}  // namespace

std::string ConvertText(int fromCodePage, int toCodePage, const std::string& text) {
  // A module text behind the UTF-8 byte-order mark is UTF-8 already.
  if (fromCodePage == trubek::kMazovia && toCodePage == trubek::kUtf8 && text.rfind("\xEF\xBB\xBF", 0) == 0)
    return text.substr(3);
  std::string out(text.size() * 4 + 8, '\0');
  int n = trubek_Convert(fromCodePage, toCodePage, text.data(), static_cast<int>(text.size()), out.data(),
                         static_cast<int>(out.size()));
  out.resize(n < 0 ? 0 : static_cast<size_t>(n));
  return out;
}

std::vector<ShownBox> ShownBoxes() {
  std::lock_guard lock(g_mutex);
  return g_boxes;
}

void QueueAnswer(int answer) {
  std::lock_guard lock(g_mutex);
  g_answers.push_back(answer);
}

void QueueAnswerFor(int answer, const std::string& text, int line) {
  std::lock_guard lock(g_mutex);
  g_keyed.push_back({text, answer, line});
}

std::vector<std::pair<int, std::string>> UnaskedAnswers() {
  std::lock_guard lock(g_mutex);
  std::vector<std::pair<int, std::string>> unasked;
  for (const KeyedAnswer& k : g_keyed) unasked.emplace_back(k.line, k.text);
  return unasked;
}

void ClearBoxes() {
  std::lock_guard lock(g_mutex);
  g_boxes.clear();
  g_answers.clear();
  g_keyed.clear();
}

int ShowBox(const char* caption, const std::string& text, int style, int timeoutMs,
            const std::vector<std::string>& buttons) {
  ShownBox box;
  box.buttons = buttons;
  box.caption = ConvertText(trubek::kMazovia, trubek::kUtf8, caption ? caption : "");
  box.text = ConvertText(trubek::kMazovia, trubek::kUtf8, text);
  box.style = style;
  box.timeoutMs = timeoutMs;
  bool queued = false;
  {
    std::lock_guard lock(g_mutex);
    // An answer kept for this box's text comes before the plain queue.
    const auto keyed = std::find_if(g_keyed.begin(), g_keyed.end(),
                                    [&](const KeyedAnswer& k) { return box.text.find(k.text) != std::string::npos; });
    if (keyed != g_keyed.end()) {
      box.answer = keyed->answer;
      g_keyed.erase(keyed);
      queued = true;
    } else if (!g_answers.empty()) {
      box.answer = g_answers.front();
      g_answers.pop_front();
      queued = true;
    } else {
      box.answer = (IsQuestion(style) && timeoutMs <= 0) ? kCancel : kOk;
    }
  }
  // In a window a person answers what no queued answer did; a timed box
  // closes by itself with the answer it has headless.
  if (!queued && DialogWindows()) box.answer = RunBoxWindow(box);
  {
    std::lock_guard lock(g_mutex);
    g_boxes.push_back(box);
  }
  if (Settings().echoBoxes) {
    std::printf("[okno \"%s\" styl 0x%X%s]\n%s\n[odpowiedź 0x%X]\n", box.caption.c_str(), static_cast<unsigned>(style),
                timeoutMs > 0 ? Format(", %d ms", timeoutMs).c_str() : "", box.text.c_str(),
                static_cast<unsigned>(box.answer));
    std::fflush(stdout);
  }
  return box.answer;
}

int HostMessageBox(const char* caption, const char* text, int style) {
  return ShowBox(caption, text ? text : "", style, 0);
}

int HostTimedMessageBox(int timeoutMs, const char* caption, const char* text, int style) {
  return ShowBox(caption, text ? text : "", style, timeoutMs);
}

int HostMessageBoxV(int timeoutMs, const char* caption, const char* format, int style, va_list values) {
  va_list copy;
  va_copy(copy, values);
  // Styles with all of 0xF000 set take one host value ahead of the format's.
  if ((style & 0xF000) == 0xF000) (void)va_arg(copy, int);
  std::string text = FormatV(format, copy);
  va_end(copy);
  return ShowBox(caption, text, style, timeoutMs);
}

int HostMessageBoxButtons(const char* caption, const char* text, int style, const char* const* buttons) {
  return HostTimedMessageBoxButtons(0, caption, text, style, buttons);
}

int HostTimedMessageBoxButtons(int timeoutMs, const char* caption, const char* text, int style,
                               const char* const* buttons) {
  std::string t = text ? text : "";
  std::vector<std::string> own;
  if (buttons) {
    t += "\n";
    int i = 0;
    for (const char* const* b = buttons; *b; ++b, ++i) {
      t += Format("[%d:%s]", i, *b);
      own.push_back(ConvertText(trubek::kMazovia, trubek::kUtf8, *b));
    }
  }
  return ShowBox(caption, t, style, timeoutMs, own);
}

void HostTestQueueAnswer(int answer) { QueueAnswer(answer); }
int HostTestBoxCount(int) { return static_cast<int>(ShownBoxes().size()); }
const char* HostTestBoxText(int index, int field) {
  thread_local std::string keep;
  auto boxes = ShownBoxes();
  if (index < 0 || index >= static_cast<int>(boxes.size())) return nullptr;
  const ShownBox& b = boxes[static_cast<size_t>(index)];
  keep = field == 0 ? b.caption : field == 1 ? b.text : Format("%d", field == 3 ? b.timeoutMs : b.style);
  return keep.c_str();
}
// A test starting afresh clears every answer queued before it, the pads'
// too: an answer one test left must not answer the next test's prompt.
void HostTestClearBoxes(int) {
  ClearBoxes();
  ClearPadAnswers();
}

}  // namespace lodrik
