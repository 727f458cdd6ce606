// The dialog runtime in a window system: which monitor this program's
// windows open on, which run modes go full screen, and the host's main
// window (the desk) from which a person opens the module's menus and
// through them its screens.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host/lodrik/dialogs/dialog_host.h"
#include "host/lodrik/dialogs/dialogs_runtime.h"
#include "host/lodrik/core/lodrik.h"
#include "host/lodrik/core/module_registry.h"
#include "hostapi/lodrik_exports.h"
#include "hostapi/trubek.h"

namespace lodrik {

int ScreenNumber() {
  const std::vector<std::string>& args = Settings().commandLine;
  for (auto a = args.rbegin(); a != args.rend(); ++a) {
    if (a->size() < 16 || (*a)[15] != ':') continue;
    const std::string head = a->substr(0, 15);
    if (head == "-wh=mesoramulti" || head == "-wh=multimesora") return std::atoi(a->c_str() + 16);
  }
  return 0;
}

namespace {

std::string Utf8(const std::string& mazovia) { return ConvertText(trubek::kMazovia, trubek::kUtf8, mazovia); }

// The hot letter of a caption ("~M~esora": 'M'), 0 when it has none.
int HotLetter(const std::string& mazovia) {
  const std::size_t at = mazovia.find('~');
  if (at == std::string::npos || at + 1 >= mazovia.size()) return 0;
  const unsigned char c = static_cast<unsigned char>(mazovia[at + 1]);
  return c < 0x80 ? std::toupper(c) : 0;
}

// A column of buttons, one a row two cells high, in a window of its own.
DialogTemplate ButtonColumn(int id, const std::string& titleMazovia, const std::vector<std::string>& captionsMazovia,
                            int firstButton) {
  DialogTemplate t;
  t.id = static_cast<uint16_t>(id);
  t.title = titleMazovia;
  int width = 30;
  for (const std::string& c : captionsMazovia) width = std::max(width, static_cast<int>(Utf8(c).size()) + 6);
  t.width = static_cast<uint16_t>(width);
  int row = 1;
  for (std::size_t i = 0; i < captionsMazovia.size(); ++i, row += 2) {
    TemplateControl c = HostButton(firstButton + static_cast<int>(i), 2, row, width - 4, 2, "", 0);
    c.caption = captionsMazovia[i];
    c.hotKey = static_cast<uint16_t>(HotLetter(c.caption));
    t.controls.push_back(c);
  }
  t.controls.push_back(HostButton(dialogs::kCancel, 2, row + 1, 14, 2, "Koniec", 0x1B));
  t.height = static_cast<uint16_t>(row + 4);
  return t;
}

// A caption of the module's menu without the submenu mark (a tab and 0x10).
std::string MenuCaption(const char* caption) {
  std::string c = caption ? caption : "";
  const std::size_t tab = c.find('\t');
  return tab == std::string::npos ? c : c.substr(0, tab);
}

constexpr int kMenuFirst = 0x4100;

// Shows one of the module's menu tables and its submenus, each a window
// of buttons; the entry chosen (one with a handler), null when the user
// closed the menu. A submenu closed goes back to its menu.
const HostMenuItem* RunModuleMenu(const HostMenuItem* table, const std::string& titleMazovia) {
  std::vector<std::string> captions;
  for (const HostMenuItem* e = table; e && e->caption; ++e) captions.push_back(MenuCaption(e->caption));
  const DialogTemplate t = ButtonColumn(kDeskTemplate, titleMazovia, captions, kMenuFirst);
  for (;;) {
    const int answer = RunDialogTemplate(t, nullptr, nullptr);
    const int i = answer - kMenuFirst;
    if (i < 0 || i >= static_cast<int>(captions.size())) return nullptr;
    const HostMenuItem& e = table[i];
    if (!e.submenu) return e.handler ? &e : nullptr;
    std::string title = captions[static_cast<std::size_t>(i)];
    std::erase(title, '~');
    if (const HostMenuItem* chosen = RunModuleMenu(e.submenu, title)) return chosen;
  }
}

// The preview of the module's screens: each template run with the host's
// procedure over a record of its size (what it shows, not what it does).
int PreviewTemplate(int templateId) {
  const TemplateBlock* block = StoredTemplateBlock();
  const DialogTemplate* t = block ? block->Find(templateId) : nullptr;
  if (!t) return -1;
  std::vector<uint8_t> record(DataRecordSize(*t) + 1, 0);
  return RunTemplate(templateId, record.data(), nullptr);
}

const HostMenuItem* PreviewMenu() {
  struct Screen {
    int id;
    const char* caption;  // UTF-8
  };
  static const Screen kScreens[] = {
      {31822, "Otwarte zamówienia (wskaż rachunek)"}, {31893, "Rabat Happy Hours"},
      {32197, "Lista wyboru (operatorzy)"},           {31839, "Przenoszenie pozycji"},
      {31866, "Odczyt kodu wagowego"},                {31956, "Kod produktu (ilość wg czasu)"},
  };
  static std::vector<std::string> captions;
  static std::vector<HostMenuItem> items;
  if (items.empty()) {
    for (const Screen& s : kScreens) captions.push_back(ConvertText(trubek::kUtf8, trubek::kMazovia, s.caption));
    for (std::size_t i = 0; i < std::size(kScreens); ++i)
      items.push_back({captions[i].c_str(), &PreviewTemplate, kScreens[i].id, 0, nullptr});
    items.push_back({});
  }
  return items.data();
}

// The host's main window: its main-menu entries (the module's own entry
// opens the module's menu tables, an entry bound to a register the host's
// list of it), the first screen commands the run mode posted, and the
// preview of the module's screens.
struct Desk {
  std::vector<MenuEntry> entries;
  std::vector<int> commands;
};
Desk g_desk;
constexpr int kDeskEntries = 0x4000, kDeskCommands = 0x4080, kDeskPreview = 0x40F0;

void RunMenuEntry(const HostMenuItem* entry) {
  if (entry && entry->handler) entry->handler(entry->parameter);
}

int DeskProcedure(short control, short event) {
  const int id = static_cast<uint16_t>(control);
  if (event == dialogs::kStart) {
    for (std::size_t i = 0; i < g_desk.commands.size(); ++i)
      if (!ModuleMenuCommand(g_desk.commands[i])) HostSetControlFlag(kDeskCommands + static_cast<int>(i), dialogs::kDisabled, 1);
    return dialogs::kDefault;
  }
  if (event != dialogs::kCommand) return dialogs::kDefault;
  if (id >= kDeskEntries && id < kDeskEntries + static_cast<int>(g_desk.entries.size())) {
    const MenuEntry& e = g_desk.entries[static_cast<std::size_t>(id - kDeskEntries)];
    if (e.registerType > 0) {
      HostRunListCommand(e.registerType);
    } else if (const HostMenuItem* menu = ModuleMenu()) {
      std::string title = ConvertText(trubek::kUtf8, trubek::kMazovia, e.text);
      std::erase(title, '~');
      RunMenuEntry(RunModuleMenu(menu, title));
    }
    return dialogs::kHandled;
  }
  if (id >= kDeskCommands && id < kDeskCommands + static_cast<int>(g_desk.commands.size())) {
    RunMenuEntry(ModuleMenuCommand(g_desk.commands[static_cast<std::size_t>(id - kDeskCommands)]));
    return dialogs::kHandled;
  }
  if (id == kDeskPreview) {
    RunMenuEntry(RunModuleMenu(PreviewMenu(), ConvertText(trubek::kUtf8, trubek::kMazovia, "Podgląd okien modułu")));
    return dialogs::kHandled;
  }
  return dialogs::kDefault;
}

DialogTemplate MakeDeskTemplate() {
  std::vector<std::string> captions;
  for (const MenuEntry& e : g_desk.entries) captions.push_back(ConvertText(trubek::kUtf8, trubek::kMazovia, e.text));
  DialogTemplate t = ButtonColumn(kDeskTemplate, ConvertText(trubek::kUtf8, trubek::kMazovia, "Orvanta - Mesora"),
                                  captions, kDeskEntries);
  // The commands and the preview go between the entries and "Koniec".
  TemplateControl end = t.controls.back();
  t.controls.pop_back();
  int row = 1 + 2 * static_cast<int>(captions.size()) + 1;
  for (std::size_t i = 0; i < g_desk.commands.size(); ++i, row += 2) {
    const int command = g_desk.commands[i];
    const HostMenuItem* entry = ModuleMenuCommand(command);
    std::string caption = entry ? MenuCaption(entry->caption) : ConvertText(trubek::kUtf8, trubek::kMazovia, Format("Polecenie %d", command));
    TemplateControl c = HostButton(kDeskCommands + static_cast<int>(i), 2, row, t.width - 4, 2, "", 0);
    c.caption = caption;
    t.controls.push_back(c);
  }
  t.controls.push_back(HostButton(kDeskPreview, 2, row + 1, t.width - 4, 2, "Podgląd okien modułu", 0));
  row += 4;
  end.y = static_cast<int16_t>(row);
  t.controls.push_back(end);
  t.height = static_cast<uint16_t>(row + 3);
  return t;
}

}  // namespace

std::string ChooseFileInWindow(platform::FileChoice::Kind kind, const char* titleMazovia, const std::string& start,
                               const std::string& patterns, const char* patternNameMazovia) {
  platform::WindowSystem* windows = DialogWindows();
  if (!windows) return {};
  platform::FileChoice c;
  c.kind = kind;
  c.title = Utf8(titleMazovia ? titleMazovia : "");
  c.patternName = Utf8(patternNameMazovia ? patternNameMazovia : "");
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!start.empty()) {
    const fs::path at(start);
    if (fs::is_directory(at, ec)) {
      c.folder = at.string();
    } else {
      if (at.has_parent_path() && fs::is_directory(at.parent_path(), ec)) c.folder = at.parent_path().string();
      if (kind == platform::FileChoice::Kind::kSave) c.name = at.filename().string();
    }
  }
  // Without a folder of its own it starts in the working folder (not in
  // the chooser's recent files).
  if (c.folder.empty()) c.folder = fs::current_path(ec).string();
  for (std::size_t from = 0; from <= patterns.size();) {
    std::size_t end = patterns.find(';', from);
    if (end == std::string::npos) end = patterns.size();
    std::string p = patterns.substr(from, end - from);
    from = end + 1;
    // A Windows folder in front of a mask ("C:\\*.*") means nothing here.
    const std::size_t slash = p.find_last_of("\\/");
    if (slash != std::string::npos) p.erase(0, slash + 1);
    if (p.empty()) continue;
    if (p.find_first_of("*?") == std::string::npos) {
      if (p[0] == '.') {
        p = std::string("*") + p;  // ".wav": the files of that ending
      } else {
        if (kind == platform::FileChoice::Kind::kSave) c.name = Utf8(p);  // a name offered
        continue;
      }
    }
    if (p != "*.*" && p != "*") c.patterns.push_back(Utf8(p));
  }
  return windows->ChooseFile(c);
}

RECT ProgramMonitor(platform::WindowSystem& windows) {
  std::vector<RECT> screens;
  const char* listed = std::getenv("ORVANTA_SCREENS");
  if (listed && *listed) {
    int32_t rects[4 * 16];
    const int n = std::min(HostScreenRects(rects, 16), 16);
    for (int i = 0; i < n; ++i) screens.push_back(RECT{rects[4 * i], rects[4 * i + 1], rects[4 * i + 2], rects[4 * i + 3]});
  } else {
    screens = windows.Monitors();
  }
  if (screens.empty()) return RECT{};
  const int n = ScreenNumber();
  return n >= 1 && n <= static_cast<int>(screens.size()) ? screens[static_cast<std::size_t>(n - 1)] : screens.front();
}

bool FullScreenRunMode() {
  const int mode = HostRunMode();
  return mode == 2 || mode == 3 || mode == 4 || mode == 6;
}

int RunHostDesk(const std::vector<int>& firstCommands) {
  // The launcher of one program per screen has nothing to show itself.
  if (HostRunMode() == 3 && ScreenNumber() == 0) return 0;
  g_desk.entries = MenuEntries();
  g_desk.commands = firstCommands;
  // The first screen command runs at once, as the host's message loop
  // hands it to the module's menu handler.
  for (int command : firstCommands) RunMenuEntry(ModuleMenuCommand(command));
  const DialogTemplate desk = MakeDeskTemplate();
  RunDialogTemplate(desk, nullptr, &DeskProcedure);
  return 0;
}

}  // namespace lodrik
