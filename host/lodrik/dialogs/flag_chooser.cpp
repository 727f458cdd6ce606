// The host's flag chooser: a list of entries, each on or off, run by the
// dialog runtime (headless by the script's steps, in a window by a
// person). A row chosen (tapped, or `choose` in a script) turns its entry
// over; OK keeps the changes, Cancel drops them. The option pages' ranges
// (flag lists bound to a control by HostBindFlagList), the kiosk's
// choosers and the mark control's categories run it.
#include "host/lodrik/dialogs/flag_chooser.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

#include "host/lodrik/core/lodrik.h"
#include "host/lodrik/dialogs/dialogs_runtime.h"
#include "hostapi/lodrik_exports.h"
#include "hostapi/trubek.h"

namespace lodrik {
namespace {

constexpr int kFlagList = 0x4600;
constexpr int kAllOn = 0x4601, kAllOff = 0x4602;

struct ChooserState {
  const std::vector<std::string>* names = nullptr;
  std::vector<bool>* on = nullptr;
  std::string row;
};
thread_local ChooserState* t_chooser = nullptr;

// The rows: a tick before the entries that are on.
class FlagRows : public WDialogBase {
 public:
  intptr_t HandleSlot(int, short a, short) override {
    if (!t_chooser) return 0;
    const int count = static_cast<int>(t_chooser->names->size());
    if (a < 0) return count;
    if (a >= count) return 0;
    t_chooser->row = std::string((*t_chooser->on)[static_cast<size_t>(a)] ? "\xFB " : "  ") +
                     (*t_chooser->names)[static_cast<size_t>(a)];
    return reinterpret_cast<intptr_t>(t_chooser->row.c_str());
  }
};

int ChooserProcedure(short control, short event) {
  if (!t_chooser) return dialogs::kDefault;
  std::vector<bool>& on = *t_chooser->on;
  if (event == dialogs::kSelect && control == kFlagList) {
    const int row = HostGetControlSelection(kFlagList);
    if (row >= 0 && row < static_cast<int>(on.size())) on[static_cast<size_t>(row)] = !on[static_cast<size_t>(row)];
    return kFlagList;
  }
  if (event == dialogs::kCommand && (control == kAllOn || control == kAllOff)) {
    std::fill(on.begin(), on.end(), control == kAllOn);
    return kFlagList;
  }
  return dialogs::kDefault;
}

}  // namespace

bool RunFlagChooser(const std::string& titleUtf8, const std::vector<std::string>& names, std::vector<bool>& on) {
  if (names.empty() || on.size() != names.size()) return false;
  std::vector<bool> edited = on;
  ChooserState state{&names, &edited, {}};
  ChooserState* outer = t_chooser;
  t_chooser = &state;
  DialogTemplate t;
  t.id = kChooserTemplate;
  t.title = ConvertText(trubek::kUtf8, trubek::kMazovia, titleUtf8);
  t.width = 44;
  TemplateControl list;
  list.type = templates::kArea;
  list.group = templates::kDataGroupBit;
  list.id = kFlagList;
  list.x = 1;
  list.y = 1;
  list.width = 42;
  list.height = 16;
  t.controls.push_back(list);
  t.controls.push_back(HostButton(kAllOn, 1, 18, 20, 1, "~W~szystkie", 'W'));
  t.controls.push_back(HostButton(kAllOff, 23, 18, 20, 1, "Ż~a~dne", 'A'));
  t.controls.push_back(HostButton(dialogs::kOk, 1, 20, 20, 1, "OK", 0x0D));
  t.controls.push_back(HostButton(dialogs::kCancel, 23, 20, 20, 1, "Anuluj", 0x1B));
  t.height = 22;
  FlagRows rows;
  uint16_t current = 0;
  const int answer = RunDialogTemplateWithRows(t, &current, &ChooserProcedure, {HostThunk{&rows, 2}});
  t_chooser = outer;
  if (answer != dialogs::kOk) return false;
  on = edited;
  return true;
}

std::vector<std::string> FlagEntryNames(int count) {
  std::vector<std::string> names;
  const bool warehouses = count <= 100;
  if (!warehouses) HostOpenProductGroups(0, 0);
  for (int i = 0; i < count; ++i) {
    char name[64];
    const uint8_t* group = warehouses ? nullptr : HostProductGroupTable(i);
    if (group && group[2]) {
      std::snprintf(name, sizeof name, "%3d %.30s", i, ConvertText(trubek::kMazovia, trubek::kUtf8,
                                                                    reinterpret_cast<const char*>(group + 2))
                                                            .c_str());
    } else {
      std::snprintf(name, sizeof name, warehouses ? "Magazyn %d" : "Grupa %d", i);
    }
    names.push_back(ConvertText(trubek::kUtf8, trubek::kMazovia, name));
  }
  return names;
}

bool ChooseFlagsInPlace(const std::string& titleUtf8, uint16_t* flags, int count) {
  if (!flags || count <= 0) return false;
  // The flags may lie unaligned in a packed record: read and written bytewise.
  auto* bytes = reinterpret_cast<unsigned char*>(flags);
  std::vector<bool> on(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    uint16_t v;
    std::memcpy(&v, bytes + 2 * static_cast<size_t>(i), 2);
    on[static_cast<size_t>(i)] = v != 0;
  }
  if (!RunFlagChooser(titleUtf8, FlagEntryNames(count), on)) return false;
  for (int i = 0; i < count; ++i) {
    const uint16_t v = on[static_cast<size_t>(i)] ? 1 : 0;
    std::memcpy(bytes + 2 * static_cast<size_t>(i), &v, 2);
  }
  return true;
}

}  // namespace lodrik
