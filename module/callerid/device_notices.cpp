/*
 * Passes message boxes from device threads to the user-interface thread through one queue guarded
 * by a mutex. A notice is left and forgotten, while a question keeps its thread waiting until
 * ShowDeviceNotices has stored the answer and woken it, or its run flag falls.
 */
#include "module/callerid/device_notices.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "module/core/messages.h"
#include "module/inc/trace.h"

namespace mesora {
namespace {

struct Notice {
  std::string caption, text;
  int style = 0;
  bool question = false;
  bool answered = false;
  int answer = 0;
};
std::mutex g_mutex;
std::condition_variable g_answered;
std::deque<std::shared_ptr<Notice>> g_notices;
constexpr size_t kMaxNotices = 20;  // a device failing over and over shows a few

}  // namespace

void PostDeviceNotice(const char* caption, const char* text, int style) {
  MESORA_TRACE(-931040);
  auto n = std::make_shared<Notice>();
  n->caption = caption ? caption : "";
  n->text = text ? text : "";
  n->style = style;
  std::lock_guard lock(g_mutex);
  // When 20 boxes wait, a further notice is dropped. Questions skip this limit, as their thread
  // waits for an answer.
  if (g_notices.size() < kMaxNotices) g_notices.push_back(std::move(n));
}

int AskFromDeviceThread(const char* caption, const char* text, int style, volatile int* runFlag) {
  MESORA_TRACE(-931042);
  auto n = std::make_shared<Notice>();
  n->caption = caption ? caption : "";
  n->text = text ? text : "";
  n->style = style;
  n->question = true;
  std::unique_lock lock(g_mutex);
  g_notices.push_back(n);
  while (!n->answered) {
    // Looked at about every 20 ms, so a thread being stopped by the user-interface thread does not
    // wait for a box that this same thread would have to show.
    if (runFlag && *runFlag <= 0) return 0;
    g_answered.wait_for(lock, std::chrono::milliseconds(20));
  }
  return n->answer;
}

int ShowDeviceNotices() {
  MESORA_TRACE(-931041);
  int shown = 0;
  for (;;) {
    std::shared_ptr<Notice> n;
    {
      std::lock_guard lock(g_mutex);
      if (g_notices.empty()) break;
      n = g_notices.front();
      g_notices.pop_front();
    }
    // The box is shown with the mutex free, so device threads can go on posting while a person
    // reads it.
    const int answer = ShowMessageBox(n->caption.c_str(), n->text.c_str(), n->style);
    if (n->question) {
      std::lock_guard lock(g_mutex);
      n->answer = answer;
      n->answered = true;
      g_answered.notify_all();
    }
    ++shown;
  }
  return shown;
}

int PendingDeviceNotices() {
  std::lock_guard lock(g_mutex);
  return static_cast<int>(g_notices.size());
}

}  // namespace mesora
