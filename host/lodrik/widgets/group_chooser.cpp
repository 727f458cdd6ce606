// The product group chooser of the stand-in host. Headless it answers from
// a queue the tests fill; an empty queue is a cancelled chooser. In a
// window (nothing queued) a person chooses from the list of the named
// groups, in the groups' order.
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "host/lodrik/core/lodrik.h"
#include "host/lodrik/dialogs/dialog_host.h"
#include "hostapi/lodrik_exports.h"
#include "hostapi/trubek.h"

namespace lodrik {

namespace {
std::mutex g_mutex;
std::deque<int> g_answers;

constexpr int kGroupCount = 450;
constexpr int kGroupNameOffset = 2;
constexpr int kGroupNameSize = 31;

struct NamedGroup {
  int number;
  std::string name;  // module code page
};

// The groups in the host's order of groups that have a name (and group 0
// whatever its name when asked), from the host's tables read again.
std::vector<NamedGroup> GroupsInOrder(int warehouse, bool withGroupZero) {
  HostOpenProductGroups(warehouse, 0);
  const int32_t* order = HostProductGroupOrder();
  std::vector<NamedGroup> out;
  for (int i = 0; order && i < kGroupCount; ++i) {
    const int g = order[i];
    const uint8_t* row = HostProductGroupTable(g);
    if (!row) continue;
    const char* name = reinterpret_cast<const char*>(row + kGroupNameOffset);
    std::string shown(name, strnlen(name, kGroupNameSize));
    if (!shown.empty() || (withGroupZero && g == 0)) out.push_back({g, std::move(shown)});
  }
  return out;
}

int ChooseGroupInWindow(int warehouse, int current) {
  // The rows: number and name of each named group.
  const std::vector<NamedGroup> groups = GroupsInOrder(warehouse, false);
  ListTextRows list;
  int start = 0;
  for (const NamedGroup& g : groups) {
    if (g.number == current) start = static_cast<int>(list.texts.size());
    list.texts.push_back(std::to_string(g.number) + "\r" + g.name + "\r");
  }
  if (groups.empty()) return -1;
  const int row = HostChooseListRow(ConvertText(trubek::kUtf8, trubek::kMazovia, "Wybierz grupę").c_str(),
                                    ConvertText(trubek::kUtf8, trubek::kMazovia, "l6Nr\rl-1Nazwa\r").c_str(), &list, 0, start);
  return row >= 0 && static_cast<std::size_t>(row) < groups.size() ? groups[static_cast<std::size_t>(row)].number : -1;
}
}  // namespace

int HostChooseProductGroup(int warehouse, int current) {
  int group = -1;
  {
    std::lock_guard lock(g_mutex);
    if (g_answers.empty()) {
      if (!DialogWindows()) return -1;
    } else {
      group = g_answers.front();
      g_answers.pop_front();
      return group < 0 || group >= kGroupCount ? -1 : group;
    }
  }
  return ChooseGroupInWindow(warehouse, current);
}

void ProductGroupChoiceOptions(std::string* caption, std::vector<int>* groups) {
  caption->clear();
  groups->clear();
  // Group 0 stands for no group (a product's catch-all, no group to go to),
  // offered whether it has a name or not.
  for (const NamedGroup& g : GroupsInOrder(-1, true)) {
    *caption += " " + g.name + "\n";
    groups->push_back(g.number);
  }
}

void HostTestQueueGroupChoice(int group) {
  std::lock_guard lock(g_mutex);
  if (group == -2) g_answers.clear();
  else g_answers.push_back(group);
}

}  // namespace lodrik
