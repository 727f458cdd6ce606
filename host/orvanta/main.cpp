// The stand-in host program: loads the plug-in, runs the handshake, and
// stops the module when the host ends.
//
//   orvanta [--headless] [--data DIR] [--computer NAME] [--plugin PATH]
//           [--answer CODE]... [--script FILE [--template ID] [--pictures DIR]]
//           [host switches such as -wh=kuchnia, -s=N]
//
// With --script the host runs the script's dialogs against the started
// module (`template <id>` lines run templates of the module's block; the
// format is in HACKING.md); --template runs one template first. PNG
// pictures go into --pictures (default the current folder).
//
// The host runs headless unless --window is given: then its dialogs open
// in windows of the display (GTK), and so do the host's message boxes and
// number pad; without a script it shows its main window with the host's
// menu entries, and through them the module's menus. Programs it starts
// inherit the window (ORVANTA_WINDOW=1 in their environment).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "chart_step.h"
#include "hostapi/types.h"
#include "host/lodrik/dialogs/dialog_host.h"
#include "host/lodrik/dialogs/host_windows.h"
#include "host/lodrik/core/lodrik.h"
#include "host/lodrik/core/module_registry.h"
#include "host/lodrik/dialogs/templates.h"
#include "hostapi/lodrik_exports.h"
#include "hostapi/trubek.h"
#include "platform/library.h"
#include "platform/window.h"

namespace {

using EntryFn = int (*)(HostQueryFn, ModuleNameRecord*);
using VerifyFn = int (*)(int);

void Usage() {
  std::puts(
      "orvanta [--headless | --window] [--data DIR] [--computer NAME] [--plugin PATH] [--answer CODE]...\n"
      "        [--script FILE [--template ID] [--pictures DIR]] [switches]");
}

// Runs one template of the module's block headless, over a record of its
// size; the module's own screens bring their procedures, a template run
// from here gets the host's default one.
void RunScriptTemplate(int templateId, int line) {
  const lodrik::TemplateBlock* block = lodrik::StoredTemplateBlock();
  const lodrik::DialogTemplate* t = block ? block->Find(templateId) : nullptr;
  if (!t) {
    std::printf("Orvanta: brak okna %d w module\n", templateId);
    lodrik::AddDialogScriptFailure(line, "template " + std::to_string(templateId) + " is not in the module's block");
    return;
  }
  std::vector<uint8_t> record(lodrik::DataRecordSize(*t) + 1, 0);
  const int result = lodrik::RunTemplate(templateId, record.data(), nullptr);
  std::printf("Orvanta: okno %d zamknięte (0x%X)\n", templateId, static_cast<unsigned>(result));
}

// A message box (`box "<caption>" "<text>" <style> [<ms>]`) or the number
// pad (`numberpad "<prompt>" <maximum> <preset> [pin]`, pin: the PIN pad) run by the script, as the
// host shows them in a window: the next steps drive and paint them.
void RunScriptHostWindow(const lodrik::ScriptStep& step) {
  auto number = [&](std::size_t i) {
    return i < step.args.size() ? static_cast<int>(std::strtol(step.args[i].c_str(), nullptr, 0)) : 0;
  };
  if (step.verb == "box") {
    lodrik::ShownBox box;
    box.caption = step.args[0];
    box.text = step.args[1];
    box.style = number(2);
    box.timeoutMs = number(3);
    std::printf("Orvanta: okno komunikatu (0x%X)\n", static_cast<unsigned>(lodrik::RunBoxWindow(box, true)));
  } else if (step.args.size() > 3 && step.args[3] == "pin") {
    // The PIN pad: its digits show as dots, and the PIN typed is not echoed.
    const int64_t pin = lodrik::RunPinPadWindow(step.args[0], std::strtoll(step.args[1].c_str(), nullptr, 0), true);
    std::printf("Orvanta: PIN %s\n", pin < 0 ? "anulowany" : "wprowadzony");
  } else {
    std::printf("Orvanta: klawiatura numeryczna (%d)\n", lodrik::RunNumberPadWindow(step.args[0], number(1), number(2), true));
  }
}

// An entry of the module's menu by its caption as shown (UTF-8, without
// the hot-letter marks), in the top menu or any submenu.
const HostMenuItem* FindMenuEntry(const HostMenuItem* table, const std::string& caption) {
  for (const HostMenuItem* e = table; e && e->caption; ++e) {
    std::string shown = lodrik::ConvertText(trubek::kMazovia, trubek::kUtf8, e->caption);
    shown.erase(std::remove(shown.begin(), shown.end(), '~'), shown.end());
    if (const std::size_t tab = shown.find('\t'); tab != std::string::npos) shown.resize(tab);
    if (e->handler && shown == caption) return e;
    if (const HostMenuItem* inner = FindMenuEntry(e->submenu, caption)) return inner;
  }
  return nullptr;
}

// `menu "<caption>"`: the module's menu entry runs as when it is chosen;
// "Pliki konfiguracyjne" is the host's own list of configuration files.
void RunScriptMenuEntry(const lodrik::ScriptStep& step) {
  const HostMenuItem* entry = FindMenuEntry(lodrik::ModuleMenu(), step.args[0]);
  if (!entry && step.args[0] == "Pliki konfiguracyjne") {
    std::printf("Orvanta: menu %s (%d)\n", step.args[0].c_str(), lodrik::ShowConfigFilesList());
    return;
  }
  if (!entry) {
    lodrik::AddDialogScriptFailure(step.line, "menu: no entry \"" + lodrik::ScriptTextForMessage(step.args[0]) + "\"");
    return;
  }
  std::printf("Orvanta: menu %s (%d)\n", step.args[0].c_str(), entry->handler(entry->parameter));
}

// The script's lines outside dialogs: templates to run and answers to queue.
int RunScript(const std::string& file, int firstTemplate, const std::vector<int>& posted) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "orvanta: cannot read the script %s\n", file.c_str());
    return 2;
  }
  std::stringstream text;
  text << in.rdbuf();
  std::string error;
  auto steps = lodrik::ParseDialogScript(text.str(), &error);
  if (!steps) {
    std::fprintf(stderr, "orvanta: %s: %s\n", file.c_str(), error.c_str());
    return 2;
  }
  // The raw devices a script lists are there from the start, before the
  // run mode's first screen looks for them.
  std::erase_if(*steps, [](const lodrik::ScriptStep& s) { return s.verb == "raw-device" && lodrik::RunRawScriptStep(s); });
  lodrik::AppendDialogScript(std::move(*steps));
  // The first screen a run mode posted opens before the script's own
  // steps, which then drive it.
  for (int command : posted)
    if (const HostMenuItem* item = lodrik::ModuleMenuCommand(command); item && item->handler) item->handler(item->parameter);
  if (firstTemplate > 0) RunScriptTemplate(firstTemplate, 0);
  while (auto step = lodrik::TakeDialogScriptStep()) {
    int number = 0;
    const bool numbered = lodrik::ScriptNumber(step->args[0], &number);
    if ((step->verb == "template" || step->verb == "answer" || step->verb == "pad") && !numbered) {
      lodrik::AddDialogScriptFailure(step->line, step->verb + ": \"" + lodrik::ScriptTextForMessage(step->args[0]) +
                                                     "\" is not a number");
    } else if (step->verb == "template") {
      RunScriptTemplate(number, step->line);
    } else if (step->verb == "box" || step->verb == "numberpad") {
      RunScriptHostWindow(*step);
    } else if (step->verb == "menu") {
      RunScriptMenuEntry(*step);
    } else if (step->verb == "chart") {
      orvanta::RunChartStep(*step);
    } else if (step->verb == "answer") {
      if (step->args.size() > 1) lodrik::QueueAnswerFor(number, step->args[1], step->line);
      else lodrik::QueueAnswer(number);
    } else if (step->verb == "pad") {
      lodrik::HostTestQueueNumberPad(number);
    } else if (lodrik::RunRawScriptStep(*step) || lodrik::RunWalkScriptStep(*step)) {
    } else {
      lodrik::AddDialogScriptFailure(step->line, step->verb + ": no dialog is running");
    }
  }
  for (const auto& [line, text] : lodrik::UnaskedAnswers())
    lodrik::AddDialogScriptFailure(line, "answer: no box asked \"" + lodrik::ScriptTextForMessage(text) + "\"");
  const auto failures = lodrik::DialogScriptFailures();
  for (const std::string& f : failures) std::fprintf(stderr, "orvanta: %s: %s\n", file.c_str(), f.c_str());
  return failures.empty() ? 0 : 4;
}

std::string BesideProgram(const char* file) {
  std::error_code ec;
  auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return (self.parent_path() / file).string();
}

}  // namespace

extern "C" int lodrik_ord_30006(int code, ...);

int main(int argc, char** argv) {
  lodrik::HostSettings& s = lodrik::Settings();
  std::string plugin = BesideProgram("libmesora.so");
  std::string script;
  int firstTemplate = 0;
  const char* inherited = std::getenv("ORVANTA_WINDOW");
  bool window = inherited && std::strcmp(inherited, "1") == 0;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto number = [&](const char* name, const char* text) {
      int n = 0;
      if (!lodrik::ScriptNumber(text, &n)) {
        std::fprintf(stderr, "orvanta: %s needs a number, not \"%s\"\n", name,
                     lodrik::ScriptTextForMessage(text).c_str());
        std::exit(2);
      }
      return n;
    };
    auto value = [&](const char* name) -> const char* {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "orvanta: %s needs a value\n", name);
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--headless") continue;
    if (a == "--window") { window = true; continue; }
    if (a == "--help") { Usage(); return 0; }
    if (a == "--data") { s.dataFolder = value("--data"); continue; }
    if (a == "--computer") { s.computerName = value("--computer"); continue; }
    if (a == "--plugin") { plugin = value("--plugin"); continue; }
    if (a == "--script") { script = value("--script"); continue; }
    if (a == "--template") { firstTemplate = number("--template", value("--template")); continue; }
    if (a == "--pictures") { lodrik::SetPictureFolder(value("--pictures")); continue; }
    if (a == "--answer") { lodrik::QueueAnswer(number("--answer", value("--answer"))); continue; }
    s.commandLine.push_back(a);
  }

  std::unique_ptr<platform::WindowSystem> windows;
  if (window) {
    std::string why;
    windows = platform::OpenGtkWindowSystem(&why);
    if (!windows) {
      std::fprintf(stderr, "orvanta: --window: %s\n", why.c_str());
      return 5;
    }
    setenv("ORVANTA_WINDOW", "1", 1);
    lodrik::SetDialogWindows(windows.get());
  }
  std::printf("Orvanta: dane w %s, stanowisko %s\n", s.dataFolder.c_str(), s.computerName.c_str());
  platform::LibraryHandle lib = platform::OpenLibrary(plugin, "mesora");
  if (!lib) {
    std::fprintf(stderr, "orvanta: cannot load %s: %s\n", plugin.c_str(), platform::LastLibraryError().c_str());
    return 1;
  }
  auto entry = reinterpret_cast<EntryFn>(platform::GetProcAddress(lib, 30001u));
  auto verify = reinterpret_cast<VerifyFn>(platform::GetProcAddress(lib, 30008u));
  if (!entry || !verify) {
    std::fprintf(stderr, "orvanta: %s is not a plug-in of this host\n", plugin.c_str());
    return 1;
  }
  ModuleNameRecord name{};
  const int started = entry(&lodrik_ord_30006, &name);
  if (started != 0) {
    std::printf("Orvanta: moduł %s nie uruchomił się (%d)\n", name.name[0] ? name.name : "?", started);
    verify(1);
    platform::CloseLibrary(lib);
    return 3;
  }
  std::printf("Orvanta: moduł %s uruchomiony\n", name.name);
  // The run entry (the launcher of one program per screen, when the module
  // stored one).
  if (auto run = reinterpret_cast<int (*)()>(platform::GetProcAddress(lib, 30009u))) {
    const int ran = run();
    if (ran) std::printf("Orvanta: wejście modułu zwróciło %d\n", ran);
  }
  // The message loop, headless: the commands posted so far are handed on
  // until none is left.
  std::vector<int> posted;
  while (auto command = lodrik::TakePostedCommand()) {
    std::printf("Orvanta: polecenie %d\n", *command);
    posted.push_back(*command);
  }
  int scriptCode = 0;
  if (!script.empty()) scriptCode = RunScript(script, firstTemplate, posted);
  else if (windows) lodrik::RunHostDesk(posted);
  const int stopped = entry(nullptr, nullptr);
  std::printf("Orvanta: moduł %s zatrzymany (%d)\n", name.name, stopped);
  for (const char* file : {"MESORA.LOG", "PONDREL.LOG"}) {
    const std::string log = lodrik::LogFolder() + "/" + file;
    if (std::filesystem::exists(log)) std::printf("Orvanta: dziennik modułu: %s\n", log.c_str());
  }
  orvanta::CloseChartLauncher();
  platform::CloseLibrary(lib);
  lodrik::SetDialogWindows(nullptr);
  return scriptCode;
}
