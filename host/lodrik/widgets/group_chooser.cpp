// The product group chooser of the stand-in host. Headless it answers from
// a queue the tests fill; an empty queue is a cancelled chooser.
#include <deque>
#include <mutex>

#include "hostapi/lodrik_exports.h"

namespace lodrik {

namespace {
std::mutex g_mutex;
std::deque<int> g_answers;
}  // namespace

int HostChooseProductGroup(int /*warehouse*/, int /*current*/) {
  std::lock_guard lock(g_mutex);
  if (g_answers.empty()) return -1;
  const int group = g_answers.front();
  g_answers.pop_front();
  return group < 0 || group >= 450 ? -1 : group;
}

void HostTestQueueGroupChoice(int group) {
  std::lock_guard lock(g_mutex);
  if (group == -2) g_answers.clear();
  else g_answers.push_back(group);
}

}  // namespace lodrik
