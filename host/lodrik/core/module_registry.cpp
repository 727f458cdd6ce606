/*
 * Keeps what plug-ins register with the host in one process-wide record, and hands it back as
 * copies, pointers or readable text. Registration calls store into the record under a shared lock,
 * and the query functions read it under the same lock. Posted commands wait in a queue until
 * TakePostedCommand removes them, while commands run are only noted in a list. Callbacks are
 * mostly called after the lock is released. Configuration files have their own list under the same
 * lock.
 */
#include "host/lodrik/core/module_registry.h"

#include <deque>
#include <map>
#include <mutex>

#include "hostapi/lodrik_exports.h"
#include "hostapi/trubek.h"
#include "host/lodrik/widgets/list_window.h"
#include "host/lodrik/core/lodrik.h"

namespace lodrik {
namespace {

// Held as a single instance behind R(); its contents last for the life of the process.
struct Registry {
  std::vector<MenuEntry> menu;
  std::map<int, int> displayModes;
  std::string rightsGroup;
  std::vector<std::string> rights;
  std::vector<int> commands;
  // Holds plain commands as they are and list windows as negative ids, in the order they were run.
  std::vector<int> commandsRun;
  std::deque<int> posted;
  // Keyed by handle, with the window id beside the handler, so one window can have several
  // handlers.
  std::map<int, std::pair<int, HostWindowHandlerFn>> windowHandlers;
  // Only counts up, so a removed handler's handle isn't given to a later one.
  int nextHandle = 1;
  HostListCommandHandlerFn listHandler = nullptr;
  // Borrowed, not copied: the plug-in's tables must stay in place while this pointer is set.
  const HostMenuItem* moduleMenu = nullptr;
  int hallMode = 0;
  int startNotices = 0;
  int stopNotices = 0;
  HostWordTableBlock wordTable{};
};

// Recursive because DescribeRegistry calls window handlers while holding it; a handler that calls
// back into the registry on that thread would otherwise block.
std::recursive_mutex g_mutex;
Registry& R() {
  // Built on first use, so a call made during static initialisation still finds it ready.
  static Registry r;
  return r;
}

std::string Utf8(const char* mazovia) { return ConvertText(trubek::kMazovia, trubek::kUtf8, mazovia ? mazovia : ""); }

// The host's own registers in its list of register ids.
HostRegisterIdListBlock InitialIdList() {
  HostRegisterIdListBlock b{};
  b.ids[0] = 24;
  b.ids[1] = 44;
  b.ids[2] = 45;
  return b;
}

}  // namespace

}  // namespace lodrik

// The list's initial contents (the data cell is defined by the generated exports).
namespace {
// The host's own record-layout functions answer nothing (0).
int HostLayoutDefault(int, int, int*, int*, int*) { return 0; }

// Runs as the library loads, giving the id list and the three layout hooks their starting values
// without a call from the host.
__attribute__((constructor)) void InitHostCells() {
  lodrik::HostRegisterIdList() = lodrik::InitialIdList();
  lodrik::HostLayoutHookCellA() = &HostLayoutDefault;
  lodrik::HostLayoutHookCellB() = &HostLayoutDefault;
  lodrik::HostLayoutHookCellC() = &HostLayoutDefault;
}
}  // namespace

namespace lodrik {

// Returns the new number of entries, so the first one gives 1, not an index. Repeated commands are
// kept as separate entries.
int HostAddMenuEntry(const char* text, int command, int key, int registerType, const void*) {
  std::lock_guard lock(g_mutex);
  R().menu.push_back({Utf8(text), command, key, registerType});
  return static_cast<int>(R().menu.size());
}

int HostReleaseMenuCommand(int command) {
  std::lock_guard lock(g_mutex);
  auto& m = R().menu;
  const size_t before = m.size();
  // Drops each entry with this command; the size comparison below tells whether there was one.
  std::erase_if(m, [command](const MenuEntry& e) { return e.command == command; });
  return before == m.size() ? -1 : 0;
}

int HostSetTemplateDisplayMode(int templateId, int mode) {
  std::lock_guard lock(g_mutex);
  R().displayModes[templateId] = mode;
  return 0;
}

// Replaces the previous group and its rights. The names end at a null pointer; a null list leaves
// no rights and returns 0.
int HostAddRightsGroup(int request, int, int, const char* groupName, const char* const* rightNames) {
  std::lock_guard lock(g_mutex);
  R().rightsGroup = Utf8(groupName);
  R().rights.clear();
  for (const char* const* n = rightNames; n && *n; ++n) R().rights.push_back(Utf8(*n));
  return static_cast<int>(R().rights.size());
}

int HostAddModuleCommands(int, const int* commands) {
  std::lock_guard lock(g_mutex);
  R().commands.clear();
  // The list ends at -1, so -1 can't be registered as a command. A null list just clears the old
  // ones.
  for (const int* c = commands; c && *c != -1; ++c) R().commands.push_back(*c);
  return 0;
}

// Only notes the command for DescribeRegistry; no handler is called here.
int HostRunCommand(int command) {
  std::lock_guard lock(g_mutex);
  R().commandsRun.push_back(command);
  return 0;
}

int HostPostCommand(int command) {
  std::lock_guard lock(g_mutex);
  R().posted.push_back(command);
  return 0;
}

// Takes the oldest command first: after posts of 5 and 9 it gives 5, then 9, then nothing.
std::optional<int> TakePostedCommand() {
  std::lock_guard lock(g_mutex);
  if (R().posted.empty()) return std::nullopt;
  int c = R().posted.front();
  R().posted.pop_front();
  return c;
}

void HostSetHallMode(int mode) {
  std::lock_guard lock(g_mutex);
  R().hallMode = mode;
}

// The table lies inside the static registry, so the address stays the same between calls.
intptr_t HostWordTable(int) { return reinterpret_cast<intptr_t>(R().wordTable.words); }

void HostModuleStartNotify(int) {
  std::lock_guard lock(g_mutex);
  ++R().startNotices;
}

void HostModuleStopNotify(int) {
  std::lock_guard lock(g_mutex);
  ++R().stopNotices;
}

int HostInstallWindowHandler(int windowId, HostWindowHandlerFn handler) {
  std::lock_guard lock(g_mutex);
  const int h = R().nextHandle++;
  R().windowHandlers[h] = {windowId, handler};
  return h;
}

// A handle that is unknown or already removed gives -1.
int HostRemoveWindowHandler(int handle) {
  std::lock_guard lock(g_mutex);
  return R().windowHandlers.erase(handle) ? 0 : -1;
}

// The note is made in its own block so that the lock is released before the list runs. List 12 is
// noted as -12.
int HostRunListCommand(int listId) {
  {
    std::lock_guard lock(g_mutex);
    R().commandsRun.push_back(-listId);  // lists run are noted with a minus
  }
  RunRegisterList(listId);
  return 0;
}

int HostTestRunListCommandHandler(int listId) {
  HostListCommandHandlerFn handler;
  {
    std::lock_guard lock(g_mutex);
    // Copied under the lock and called after it, so the handler doesn't hold up other threads
    // using the registry.
    handler = R().listHandler;
  }
  return handler ? handler(listId) : -1;
}

int HostSetListCommandHandler(HostListCommandHandlerFn handler) {
  std::lock_guard lock(g_mutex);
  R().listHandler = handler;
  return 0;
}

int HostSetModuleMenu(const HostMenuItem* topMenu) {
  std::lock_guard lock(g_mutex);
  R().moduleMenu = topMenu;
  return 0;
}

const HostMenuItem* ModuleMenu() {
  std::lock_guard lock(g_mutex);
  return R().moduleMenu;
}

namespace {
// Searches depth first: an entry is tested before its submenu, and a null caption ends a table. A
// matching entry without a handler is passed over, though its submenu is still searched. A null
// submenu ends the recursion.
const HostMenuItem* FindCommand(const HostMenuItem* table, int command) {
  for (const HostMenuItem* e = table; e && e->caption; ++e) {
    if (e->command == command && e->handler) return e;
    if (const HostMenuItem* inner = FindCommand(e->submenu, command)) return inner;
  }
  return nullptr;
}
}  // namespace

// Command 0 is refused outright, so an entry with that number is never returned.
const HostMenuItem* ModuleMenuCommand(int command) { return command ? FindCommand(ModuleMenu(), command) : nullptr; }

std::vector<MenuEntry> MenuEntries() {
  std::lock_guard lock(g_mutex);
  return R().menu;
}

// The hook is called without the registry lock. An empty cell answers 0, and what the hook writes
// to handled is not passed on.
int AskHook(int request, int which) {
  int handled = 0;
  if (which == 0) {
    HostRightsHookFn hook = HostRightsHookCell();
    return hook ? hook(request, 0, 0, &handled) : 0;
  }
  HostMenuHookFn hook = HostMenuHookCell();
  return hook ? hook(request, 0, 0, &handled) : 0;
}

std::string DescribeRegistry(int what) {
  std::lock_guard lock(g_mutex);
  const Registry& r = R();
  std::string s;
  switch (what) {
    case 0:
      s = r.rightsGroup + "\n";
      for (const auto& n : r.rights) s += n + "\n";
      break;
    case 1:
      for (int c : r.commands) s += Format("%d ", c);
      break;
    case 2:
      for (auto [t, m] : r.displayModes) s += Format("%d=%d ", t, m);
      break;
    case 3:
      for (const auto& [h, wf] : r.windowHandlers) {
        s += Format("%d:", wf.first);
        // Calls the live handler twice, with -2 and with 7, so describing the handlers runs
        // plug-in code under the lock. Window 12 answering 0 and 1 is shown as "12:0/1 ".
        if (wf.second) s += Format("%d/%d ", wf.second(wf.first, -2), wf.second(wf.first, 7));
      }
      break;
    case 4:  // commands run; a list window run is noted as minus its id
      for (int c : r.commandsRun) s += Format("%d ", c);
      break;
    case 5:
      s = Format("start=%d stop=%d", r.startNotices, r.stopNotices);
      break;
    case 6:
      s = Format("hall=%d start=%d", r.hallMode, HostStartFlag());
      break;
    default:
      break;
  }
  return s;
}

int HostTestAskHooks(int request, int which) { return AskHook(request, which); }

// The text belongs to the calling thread and holds until its next call here, so a caller that
// needs it longer must copy it.
const char* HostTestMenuEntries(int) {
  thread_local std::string keep;
  keep.clear();
  for (const MenuEntry& e : MenuEntries()) keep += Format("%d %d %d %s\n", e.key, e.command, e.registerType, e.text.c_str());
  return keep.c_str();
}

const char* HostTestPostedCommands(int) {
  thread_local std::string keep;
  std::lock_guard lock(g_mutex);
  keep.clear();
  // Reads the queue without taking from it, so the commands are still there for TakePostedCommand.
  for (int c : R().posted) keep += Format("%d ", c);
  return keep.c_str();
}

const char* HostTestModuleRegistry(int what) {
  thread_local std::string keep;
  keep = DescribeRegistry(what);
  return keep.c_str();
}

}  // namespace lodrik

namespace lodrik {
namespace {
// The list is handed out by reference, so callers must hold g_mutex while they use it.
std::vector<std::pair<std::string, std::string>>& ConfigFiles() {
  static std::vector<std::pair<std::string, std::string>> files;
  return files;
}
}  // namespace

// Returns the file's position from 0, so the third path gives 2. Registering a path again replaces
// its description and returns the old position; a null or empty path gives -1.
int HostRegisterConfigFile(const char* path, const char* description) {
  if (!path || !*path) return -1;
  std::lock_guard lock(g_mutex);
  auto& files = ConfigFiles();
  for (auto& f : files)
    if (f.first == path) {
      f.second = Utf8(description);
      // The distance from the start of the vector's storage is the element's index.
      return static_cast<int>(&f - files.data());
    }
  files.emplace_back(path, Utf8(description));
  return static_cast<int>(files.size() - 1);
}

std::vector<std::pair<std::string, std::string>> RegisteredConfigFiles() {
  std::lock_guard lock(g_mutex);
  // Returned by value, so the caller can walk the copy after the lock is gone.
  return ConfigFiles();
}

const char* HostTestConfigFiles(int) {
  thread_local std::string keep;
  std::lock_guard lock(g_mutex);
  keep.clear();
  for (const auto& [path, description] : ConfigFiles()) keep += path + "|" + description + "\n";
  return keep.c_str();
}

}  // namespace lodrik
