#pragma once
// What plug-ins hand the host at start: menu entries, rights groups, module
// commands, window handlers, template display modes; and the queue of
// commands posted to the host's message loop.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "hostapi/register_descriptor.h"
#include "hostapi/types.h"

namespace lodrik __attribute__((visibility("default"))) {

struct MenuEntry {
  std::string text;  // UTF-8
  int command;
  int key;
  int registerType;
};

std::vector<MenuEntry> MenuEntries();
// The module's menu tables (HostSetModuleMenu), null when none.
const HostMenuItem* ModuleMenu();
// The entry of a command in the module's menu tables, null when none.
const HostMenuItem* ModuleMenuCommand(int command);
// The next command posted to the message loop, if any.
std::optional<int> TakePostedCommand();
// Asks the hook in the rights (which 0) or menu (which 1) cell, as the host
// does when it builds its rights dialog or its command list (request 46).
int AskHook(int request, int which);
// A readable account of what plug-ins registered, for tests and the demo:
// what 0 rights, 1 module commands, 2 display modes, 3 window handlers,
// 4 commands run, 5 start/stop notices, 6 hall mode and start flag.
std::string DescribeRegistry(int what);
// The configuration files plug-ins registered (HostRegisterConfigFile), in
// order: path and description (UTF-8).
std::vector<std::pair<std::string, std::string>> RegisteredConfigFiles();
// The host's list of those files ("Pliki konfiguracyjne"): a row for each,
// its description and its path. Returns 0.
int ShowConfigFilesList();

}  // namespace lodrik

namespace lodrik __attribute__((visibility("default"))) {
// A descriptor a plug-in registered, by register id; null when none.
RegisterDescriptor* RegisteredDescriptor(int registerId);
// The text of a registered column caption, in UTF-8.
std::string CaptionText(uint16_t id);
// A value shown through a compound column format (UTF-8): the texts of its
// set bits, or the text of the value; "" for an id the registry never gave.
std::string CompoundFormatText(uint16_t id, uint32_t value);
}  // namespace lodrik
