// The product groups screen: "Grupy towarowe", the list of the named
// groups (number and name) in their display order. OK (Enter) on a group
// asks its name in "Nazwa grupy nr N" and stores it; an empty name is
// refused, so no group is lost from here. The list comes again on the
// group renamed until Esc. Headless the dialog script drives both windows.
#include "host/lodrik/screens/product_groups_screen.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/lodrik/core/lodrik.h"
#include "host/lodrik/dialogs/dialog_host.h"
#include "host/lodrik/dialogs/dialogs_runtime.h"
#include "hostapi/lodrik_exports.h"
#include "hostapi/trubek.h"

namespace lodrik {
namespace {

constexpr int kGroupCount = 450;
constexpr int kGroupNameOffset = 2;
constexpr int kGroupNameSize = 30;  // the characters a group's name holds
constexpr int kNameField = 0x4611;

std::string Local(const char* utf8) { return ConvertText(trubek::kUtf8, trubek::kMazovia, utf8); }

struct Group {
  int number;
  std::string name;  // module code page
};

std::vector<Group> NamedGroups() {
  HostOpenProductGroups(0, 0);
  const int32_t* order = HostProductGroupOrder();
  std::vector<Group> out;
  for (int i = 0; order && i < kGroupCount; ++i) {
    const uint8_t* row = HostProductGroupTable(order[i]);
    if (!row) continue;
    const char* name = reinterpret_cast<const char*>(row + kGroupNameOffset);
    std::string text(name, strnlen(name, kGroupNameSize));
    if (!text.empty()) out.push_back({order[i], text});
  }
  return out;
}

// The name typed for the group, or nothing when cancelled.
bool AskName(const Group& g, std::string* name) {
  DialogTemplate t;
  t.id = kEntryTemplate;
  char title[64];
  std::snprintf(title, sizeof title, "Nazwa grupy nr %d", g.number);
  t.title = Local(title);
  t.width = 40;
  t.controls.push_back(HostTextField(kNameField, 2, 1, 36, kGroupNameSize));
  t.controls.push_back(HostButton(dialogs::kOk, 2, 3, 17, 1, "OK", 0x0D));
  t.controls.push_back(HostButton(dialogs::kCancel, 21, 3, 17, 1, "Anuluj", 0x1B));
  t.height = 5;
  char record[kGroupNameSize + 8] = {};
  std::snprintf(record, kGroupNameSize + 1, "%s", g.name.c_str());
  if (RunDialogTemplate(t, record, nullptr) != dialogs::kOk) return false;
  record[kGroupNameSize] = 0;
  std::string text = record;
  while (!text.empty() && text.back() == ' ') text.pop_back();
  while (!text.empty() && text.front() == ' ') text.erase(0, 1);
  *name = text;
  return true;
}

}  // namespace

int RunProductGroupsScreen() {
  constexpr int kOkBox = 0x2001;
  int start = 0;
  for (;;) {
    const std::vector<Group> groups = NamedGroups();
    if (groups.empty()) {
      ShowBox(Local("Grupy towarowe").c_str(), Local("Brak grup towarowych."), kOkBox, 0);
      return 0;
    }
    ListTextRows list;
    for (const Group& g : groups) list.texts.push_back(std::to_string(g.number) + "\r" + g.name + "\r");
    const int row = HostChooseListRow(Local("Grupy towarowe").c_str(), Local("l6Nr\rl-1Nazwa\r").c_str(), &list, 0,
                                      start);
    if (row < 0 || static_cast<size_t>(row) >= groups.size()) return 0;
    start = row;
    const Group& g = groups[static_cast<size_t>(row)];
    std::string name;
    if (!AskName(g, &name)) continue;
    if (name.empty()) {
      ShowBox("Uwaga", Local("Nazwa grupy nie może być pusta."), kOkBox, 0);
      continue;
    }
    if (name != g.name && HostWriteProductGroup(g.number, name.c_str()) != 0)
      ShowBox("Uwaga", Local("Nie udało się zapisać nazwy grupy."), kOkBox, 0);
  }
}

}  // namespace lodrik
