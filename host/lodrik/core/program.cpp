// The host program: its run modes, its argument vector, the arguments a
// plug-in took, station numbers, the working folder, the screens it
// reports, bringing another program's window to the front, starting
// programs from argument vectors, and its fatal exit.
#include <atomic>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "hostapi/lodrik_exports.h"
#include "host/lodrik/core/lodrik.h"
#include "platform/process.h"
#include "hostapi/screen_list.h"

namespace lodrik {
namespace {

std::mutex g_mutex;
std::string g_programPath;  // set by a test; else /proc/self/exe
std::vector<std::string> g_argv;
std::vector<const char*> g_argvPointers;
std::vector<std::string> g_taken;
std::string g_screens;      // set by a test; else ORVANTA_SCREENS
bool g_screensSet = false;
int g_stationNumber = 0;    // 0: not set, the base station counts
std::string g_workingFolder;

constexpr const char* kDefaultScreens = "1920x1080+0+0";

std::string ProgramPathLocked() {
  if (!g_programPath.empty()) return g_programPath;
  std::error_code ec;
  auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : self.string();
}

using Rect = RECT;

std::vector<Rect> Screens() {
  std::string text;
  {
    std::lock_guard lock(g_mutex);
    if (g_screensSet) text = g_screens;
  }
  if (text.empty()) {
    const char* env = std::getenv("ORVANTA_SCREENS");
    text = env && *env ? env : kDefaultScreens;
  }
  std::vector<Rect> r = hostapi::ParseScreenList(text);
  if (r.empty()) r = hostapi::ParseScreenList(kDefaultScreens);
  return r;
}

int BaseStationFromEnvironment() {
  const char* env = std::getenv("ORVANTA_STATION");
  const int n = env ? std::atoi(env) : 1;
  return n >= 1 && n <= 99 ? n : 1;
}

__attribute__((constructor)) void InitStationCells() { lodrik_ord_37970 = BaseStationFromEnvironment(); }

int Spawn(int mode, const char* program, const std::vector<std::string>& arguments) {
  if (!program || !*program) return -EINVAL;
  platform::ProcessOptions options;
  options.wait = mode == 0;
  // A program started by the host finds the host's data and station name
  // even when they were given on the host's command line.
  std::error_code ec;
  const auto data = std::filesystem::absolute(Settings().dataFolder, ec);
  options.environment.emplace_back("ORVANTA_DATA", ec ? Settings().dataFolder : data.string());
  options.environment.emplace_back("ORVANTA_COMPUTER", Settings().computerName);
  {
    std::lock_guard lock(g_mutex);
    if (g_screensSet && !g_screens.empty()) options.environment.emplace_back("ORVANTA_SCREENS", g_screens);
  }
  return platform::StartProcess(program, arguments, options);
}

}  // namespace

int HostGetArgc() {
  std::lock_guard lock(g_mutex);
  return 1 + static_cast<int>(Settings().commandLine.size());
}

const char* const* HostGetArgv() {
  std::lock_guard lock(g_mutex);
  g_argv.clear();
  g_argv.push_back(ProgramPathLocked());
  for (const auto& a : Settings().commandLine) g_argv.push_back(a);
  g_argvPointers.clear();
  for (const auto& a : g_argv) g_argvPointers.push_back(a.c_str());
  g_argvPointers.push_back(nullptr);
  return g_argvPointers.data();
}

const char* HostProgramPath() {
  static thread_local std::string keep;
  std::lock_guard lock(g_mutex);
  keep = ProgramPathLocked();
  return keep.c_str();
}

// A recognised switch is only noted: it stays on the command line, so that
// the programs the launcher starts see it too.
int HostTakeArgument(const char* argument) {
  std::lock_guard lock(g_mutex);
  g_taken.emplace_back(argument ? argument : "");
  return 0;
}

int HostMakeStationValue(int station) { return station; }

void HostSetStationNumber(int value) {
  std::lock_guard lock(g_mutex);
  g_stationNumber = value;
}

int HostStationNumber() {
  std::lock_guard lock(g_mutex);
  return g_stationNumber > 0 ? g_stationNumber : lodrik_ord_37970;
}

const int32_t* HostWorkstationNumber() {
  static thread_local int32_t number;
  number = HostStationNumber();
  return &number;
}

// The working folder is the host's data folder, as an absolute path.
const char* HostWorkingFolder() {
  std::lock_guard lock(g_mutex);
  std::error_code ec;
  auto p = std::filesystem::weakly_canonical(std::filesystem::absolute(Settings().dataFolder, ec), ec);
  g_workingFolder = ec ? Settings().dataFolder : p.string();
  return g_workingFolder.c_str();
}

// The launcher program has nothing more to do once the screens' programs
// run.
int HostLauncherResult(int) { return 0; }

int HostSpawnProgram(int mode, const char* program, const char* argument0, va_list args) {
  std::vector<std::string> arguments;
  for (const char* a = argument0; a; a = va_arg(args, const char*)) arguments.emplace_back(a);
  return Spawn(mode, program, arguments);
}

int HostSpawnProgramV(int mode, const char* program, const char* const* arguments) {
  std::vector<std::string> list;
  for (const char* const* a = arguments; a && *a; ++a) list.emplace_back(*a);
  return Spawn(mode, program, list);
}

int HostScreenRects(int32_t* rects, int capacity) {
  const std::vector<Rect> screens = Screens();
  for (int i = 0; rects && i < capacity && i < static_cast<int>(screens.size()); ++i) {
    const Rect& r = screens[static_cast<size_t>(i)];
    rects[4 * i] = r.left;
    rects[4 * i + 1] = r.top;
    rects[4 * i + 2] = r.right;
    rects[4 * i + 3] = r.bottom;
  }
  return static_cast<int>(screens.size());
}

void HostDesktopRect(int32_t* rect) {
  const std::vector<Rect> screens = Screens();
  Rect u = screens.front();
  for (const Rect& r : screens) {
    u.left = std::min(u.left, r.left);
    u.top = std::min(u.top, r.top);
    u.right = std::max(u.right, r.right);
    u.bottom = std::max(u.bottom, r.bottom);
  }
  rect[0] = u.left;
  rect[1] = u.top;
  rect[2] = u.right;
  rect[3] = u.bottom;
}

// Headless, a window is live while its program runs; bringing it to the
// front is then done.
int HostShowOtherWindow(int32_t window, int32_t processId) {
  if (window == 0 || window == -1 || processId <= 0) return 0;
  return (kill(processId, 0) == 0 || errno == EPERM) ? 1 : 0;
}

void HostTestSetCommandLine(const char* const* arguments, int count) {
  std::lock_guard lock(g_mutex);
  Settings().commandLine.clear();
  for (int i = 0; arguments && i < count; ++i) Settings().commandLine.emplace_back(arguments[i] ? arguments[i] : "");
  g_taken.clear();
  g_stationNumber = 0;
}

void HostTestSetProgramPath(const char* path) {
  std::lock_guard lock(g_mutex);
  g_programPath = path ? path : "";
}

void HostTestSetScreens(const char* screens) {
  std::lock_guard lock(g_mutex);
  g_screens = screens ? screens : "";
  g_screensSet = screens != nullptr;
}

const char* HostTestTakenArgument(int index) {
  static thread_local std::string keep;
  std::lock_guard lock(g_mutex);
  if (index < 0 || index >= static_cast<int>(g_taken.size())) return nullptr;
  keep = g_taken[static_cast<size_t>(index)];
  return keep.c_str();
}

namespace {
std::atomic<bool> g_recordFatalExits{false};
std::atomic<int> g_lastFatalExit{0};
}  // namespace

int HostTestFatalExits(int record) {
  g_recordFatalExits = record != 0;
  return g_lastFatalExit.exchange(0);
}

void HostFatalExit(int code) {
  if (g_recordFatalExits) {
    g_lastFatalExit = code ? code : 1;
    return;
  }
  std::fprintf(stderr, "orvanta: błąd krytyczny %d\n", code);
  std::fflush(nullptr);
  std::_Exit(code & 0xFF ? code & 0xFF : 1);
}

}  // namespace lodrik
