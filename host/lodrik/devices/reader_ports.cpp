// The readers' serial ports (termios through platform::SerialPort, the
// device of COM n by the host's setting), the bounded wait window, the
// driver libraries the module loads by their Windows names, the file
// chooser and the host user's rights.
#include <sys/ioctl.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "host/lodrik/devices/com_devices.h"
#include "host/lodrik/core/lodrik.h"
#include "host/lodrik/dialogs/dialog_host.h"
#include "host/lodrik/dialogs/dialogs_runtime.h"
#include "platform/window.h"
#include "hostapi/lodrik_exports.h"
#include "platform/process.h"
#include "platform/serial.h"

namespace lodrik {
namespace {

// One open serial port with the line settings last put on it, kept so they can be reported back.
// It is held by shared_ptr: g_ports owns one reference and each call working on the port another,
// so a port closed in the middle of a read lives until that read returns.
struct ReaderPort {
  platform::SerialPort serial;
  int baud = 9600;
  int lineByte = 3;
  int flags = 0;
};

// Guards the tables, logs and test settings declared below. Serial opens, reads and writes run
// outside it, so a slow reader doesn't hold up calls on other ports.
std::mutex g_mutex;
std::map<int, std::shared_ptr<ReaderPort>> g_ports;
// Handles start at 1 and a closed number isn't given out again, so a stale handle finds no port
// instead of somebody else's.
int g_next = 1;
std::string g_log;
std::string g_windows;
bool g_waitShown = false;  // a wait window is open
std::string g_browser;
// Choices waiting for HostChooseFileMask: true with a path, or false for a cancelled chooser.
std::deque<std::pair<bool, std::string>> g_fileChoices;
std::string g_deniedRights;
// Bits reported in place of the real modem lines; a negative value means the port itself is asked.
int g_modemLines = -1;
std::map<std::string, std::string> g_libraries;

// Describes the settings as LineByteSettings works them out, not as the caller passed them: the
// baud rate, a space, then data bits, parity and stop bits run together.
std::string LineText(int baud, int lineByte) {
  const platform::SerialSettings s = LineByteSettings(baud, lineByte);
  return std::to_string(s.baud) + " " + std::to_string(s.dataBits) + s.parity + std::to_string(s.stopBits);
}

// Returns a reference of its own, taken under the lock, so the caller can use the port after the
// lock is gone even if another thread closes the handle.
std::shared_ptr<ReaderPort> Find(int handle) {
  std::lock_guard lock(g_mutex);
  auto it = g_ports.find(handle);
  return it == g_ports.end() ? nullptr : it->second;
}

}  // namespace

// Returns a handle of 1 or more, or -1. The name must start with upper-case COM and a number from
// 1 to 255; text after the number is ignored, so "COM12:" opens COM12 while "com3" is refused. A
// port that can't be opened is still logged, but gets no handle.
int HostOpenComPort(const char* port, int baudRate, int lineByte, int flags, const char*) {
  int com = 0;
  if (!port || std::sscanf(port, "COM%d", &com) != 1 || com < 1 || com > 255) return -1;
  auto p = std::make_shared<ReaderPort>();
  p->baud = baudRate > 0 ? baudRate : 9600;
  p->lineByte = lineByte;
  p->flags = flags;
  const bool ok = p->serial.Open(ComDevicePath(com), LineByteSettings(p->baud, lineByte));
  std::lock_guard lock(g_mutex);
  g_log += "open COM" + std::to_string(com) + " " + LineText(p->baud, lineByte) + " f" + std::to_string(flags) +
           (ok ? ";" : " failed;");
  if (!ok) return -1;
  const int handle = g_next++;
  g_ports[handle] = p;
  return handle;
}

// A negative wait counts as none. The lock is held only for the lookup, not for the wait.
int HostReadComPort(int handle, void* buffer, int size, int waitMs) {
  auto p = Find(handle);
  if (!p || !buffer || size <= 0) return -1;
  return p->serial.Read(buffer, static_cast<size_t>(size), waitMs > 0 ? waitMs : 0);
}

// Returns 0 on success, not the byte count. The length is logged before the write, so a failed
// attempt shows in the log too. Null bytes are accepted only with a count of 0.
int HostWriteComPort(int handle, const void* bytes, int count) {
  auto p = Find(handle);
  if (!p || count < 0 || (!bytes && count > 0)) return -1;
  {
    std::lock_guard lock(g_mutex);
    g_log += "write " + std::to_string(count) + ";";
  }
  return p->serial.Write(bytes, static_cast<size_t>(count), 2000) ? 0 : -1;
}

int HostFlushComPort(int handle) {
  auto p = Find(handle);
  if (!p) return -1;
  p->serial.DropInput();
  return 0;
}

int HostCloseComPort(int handle) {
  // Declared outside the locked block so that, if this is the last reference, the port is closed
  // after the mutex is released.
  std::shared_ptr<ReaderPort> p;
  {
    std::lock_guard lock(g_mutex);
    auto it = g_ports.find(handle);
    if (it == g_ports.end()) return -1;
    p = it->second;
    g_ports.erase(it);
    g_log += "close;";
  }
  return 0;  // the port closes with its last user
}

int HostComPortSettings(int handle, int* baudRate, int* lineByte, int* flags) {
  auto p = Find(handle);
  if (!p) return -1;
  if (baudRate) *baudRate = p->baud;
  if (lineByte) *lineByte = p->lineByte;
  if (flags) *flags = p->flags;
  return 0;
}

int HostSetComPortLine(int handle, int baudRate, int lineByte) {
  auto p = Find(handle);
  if (!p) return -1;
  // The port must accept the new settings before they are stored; on a refusal HostComPortSettings
  // goes on reporting the old ones.
  if (!p->serial.Apply(LineByteSettings(baudRate, lineByte))) return -1;
  std::lock_guard lock(g_mutex);
  p->baud = baudRate > 0 ? baudRate : 9600;
  p->lineByte = lineByte;
  g_log += "line " + LineText(p->baud, lineByte) + ";";
  return 0;
}

// Needs an open handle even when a test has set the bits. A port that can't tell its lines reports
// 0, as if none were raised, and -1 is kept for a bad handle.
int HostComPortModemLines(int handle) {
  auto p = Find(handle);
  if (!p) return -1;
  {
    std::lock_guard lock(g_mutex);
    if (g_modemLines >= 0) return g_modemLines;
  }
  const int lines = p->serial.ModemLines();
  if (lines < 0) return 0;
  // Turns the termios bits into the Windows modem status bits: CTS 0x10, DSR 0x20, carrier detect
  // 0x80. With CTS and DSR raised the result is 0x30.
  return (lines & TIOCM_CTS ? 0x10 : 0) | (lines & TIOCM_DSR ? 0x20 : 0) | (lines & TIOCM_CAR ? 0x80 : 0);
}

int HostSetComPortRts(int handle, int on) {
  auto p = Find(handle);
  if (!p) return -1;
  std::lock_guard lock(g_mutex);
  g_log += on ? "rts on;" : "rts off;";
  int bit = TIOCM_RTS;
  // TIOCMBIS and TIOCMBIC change only the bit given, so the other modem lines keep their state.
  if (p->serial.Fd() >= 0) ::ioctl(p->serial.Fd(), on ? TIOCMBIS : TIOCMBIC, &bit);  // a pty has no RTS
  return 0;
}

void HostTestSetReaderModemLines(int bits) {
  std::lock_guard lock(g_mutex);
  g_modemLines = bits;
}

namespace {
// The wait window shown now (with a window system only).
std::unique_ptr<platform::Window> g_waitWindow;
}  // namespace

// Records the window, then echoes it or opens it as the settings allow, and returns without
// waiting. Showing another replaces the one open, so a single HostCloseWaitWindow ends it.
int HostShowWaitWindow(const char* caption, const char* text) {
  {
    std::lock_guard lock(g_mutex);
    g_windows += ConvertText(1, 6, caption ? caption : "") + "|" + ConvertText(1, 6, text ? text : "") + ";";
    g_waitShown = true;
  }
  // Headless it is echoed as the boxes are: it takes no answer.
  if (Settings().echoBoxes) {
    std::printf("[oczekiwanie \"%s\"]\n%s\n", ConvertText(1, 6, caption ? caption : "").c_str(),
                ConvertText(1, 6, text ? text : "").c_str());
    std::fflush(stdout);
  }
  // In a window: the caption over the text, no buttons, above the
  // program's windows until it is closed; painted at once, since the
  // caller goes on working without waiting for input.
  if (platform::WindowSystem* windows = DialogWindows()) {
    DialogTemplate t;
    t.id = kBoxTemplate;
    t.title = caption ? caption : "";
    int lines = 1;
    std::size_t widest = 10;
    std::string line;
    // Makes one label per line; the closing zero ends the last line just as a newline does, so
    // null text still gives one empty label. For "a\nbc" there are labels on rows 1 and 2, and the
    // template is 14 wide (the minimum 10 plus 4) and 4 high.
    for (const char* p = text ? text : ""; ; ++p) {
      if (*p == '\n' || !*p) {
        widest = std::max(widest, line.size());
        t.controls.push_back(HostLabel(0x4640 + lines, 2, lines, static_cast<int>(line.size()) + 2,
                                       ConvertText(1, 6, line)));
        line.clear();
        if (!*p) break;
        ++lines;
      } else if (*p != '\r') {
        line += *p;
      }
    }
    t.width = static_cast<uint16_t>(std::min<std::size_t>(widest + 4, 90));
    t.height = static_cast<uint16_t>(lines + 2);
    const platform::Image picture = PaintTemplate(t, nullptr);
    platform::WindowOptions o;
    o.title = ConvertText(1, 6, t.title);
    o.width = picture.Width();
    o.height = picture.Height();
    o.onTop = true;
    g_waitWindow = windows->Open(o, [](const platform::WindowEvent&) {});
    if (g_waitWindow) {
      g_waitWindow->Show(picture);
      windows->Wait(0);
    }
  }
  return 0;
}

// May be called with no window open. Clearing the flag as it is read makes a second call echo
// nothing.
void HostCloseWaitWindow(int) {
  bool shown = false;
  {
    std::lock_guard lock(g_mutex);
    shown = std::exchange(g_waitShown, false);
  }
  if (shown && Settings().echoBoxes) {
    std::printf("[koniec oczekiwania]\n");
    std::fflush(stdout);
  }
  g_waitWindow.reset();
  if (platform::WindowSystem* windows = DialogWindows()) windows->Wait(0);
}

int HostOpenInBrowser(const char* address) {
  const std::string a = address ? address : "";
  {
    std::lock_guard lock(g_mutex);
    g_browser += a + ";";
  }
  // In a window the address goes to the desktop's opener; headless it is
  // only noted.
  if (!DialogWindows()) return 0;
  return OpenWithDesktopOpener(a);
}

// Returns 0 once the program has started, without learning whether the address opened. A leading
// '-' is refused because the opener would take it for an option. An unset or empty ORVANTA_BROWSER
// means xdg-open.
int OpenWithDesktopOpener(const std::string& argument) {
  if (argument.empty() || argument[0] == '-') return -1;
  const char* setting = std::getenv("ORVANTA_BROWSER");
  const std::string program = platform::FindProgram(setting && *setting ? setting : "xdg-open");
  if (program.empty()) return -1;
  return platform::StartProcess(program, {program, argument}) > 0 ? 0 : -1;
}

const char* HostTestBrowserLog(int clear) {
  std::lock_guard lock(g_mutex);
  static thread_local std::string copy;
  // The caller gets a copy, since the log itself may change or be cleared. The pointer holds until
  // this thread calls the function again.
  copy = g_browser;
  if (clear) g_browser.clear();
  return copy.c_str();
}

// A path set by HostTestSetDriverLibrary, matched by exact name, comes before the environment. The
// path is handed out whole or not at all: one of 10 characters needs a size of at least 11.
int HostDriverLibraryPath(const char* name, char* out, int size) {
  if (!name || !out || size <= 0) return -1;
  std::string path;
  {
    std::lock_guard lock(g_mutex);
    auto it = g_libraries.find(name);
    if (it != g_libraries.end()) path = it->second;
  }
  if (path.empty()) {
    // ORVANTA_DRIVER_IBFS32_DLL for "IBFS32.DLL".
    std::string key = "ORVANTA_DRIVER_";
    for (const char* c = name; *c; ++c) key += std::isalnum(static_cast<unsigned char>(*c)) ? static_cast<char>(std::toupper(*c)) : '_';
    const char* v = std::getenv(key.c_str());
    if (v) path = v;
  }
  if (path.empty() || path.size() >= static_cast<size_t>(size)) return -1;
  std::memcpy(out, path.c_str(), path.size() + 1);
  return 0;
}

int HostChooseFileMask(int, int mode, const char* mask, char* out, int size) {
  if (!out || size <= 0) return -1;
  std::pair<bool, std::string> choice;
  {
    std::lock_guard lock(g_mutex);
    if (!g_fileChoices.empty()) {
      choice = g_fileChoices.front();
      g_fileChoices.pop_front();
    } else {
      choice.first = false;
      // The "-" tells an empty queue from a queued cancel, which has an empty string and must not
      // open the chooser.
      choice.second = "-";  // nothing queued
    }
  }
  // Nothing queued: in a window a person chooses (mode 2 saves, the mask
  // then the name offered); headless the chooser is cancelled.
  if (!choice.first && choice.second == "-") {
    choice.second = ChooseFileInWindow(mode == 2 ? platform::FileChoice::Kind::kSave : platform::FileChoice::Kind::kOpen,
                                       mode == 2 ? "Zapisz jako" : "Otw\xA2rz", "", mask ? mask : "", "");
    choice.first = !choice.second.empty();
  }
  // A cancelled chooser and a path that doesn't fit with its closing zero both give -1, with the
  // buffer untouched.
  if (!choice.first || choice.second.size() >= static_cast<size_t>(size)) return -1;
  std::memcpy(out, choice.second.c_str(), choice.second.size() + 1);
  return 0;
}

int HostDenyWithoutRight(int area, int action) {
  std::lock_guard lock(g_mutex);
  const std::string right = std::to_string(area) + "," + std::to_string(action) + ";";
  return g_deniedRights.find(right) != std::string::npos ? 1 : 0;
}

// A null path queues a cancel, an empty one clears the queue, and any other is queued as the file
// chosen.
void HostTestQueueFileChoice(const char* path) {
  std::lock_guard lock(g_mutex);
  if (path && !*path) g_fileChoices.clear();
  else g_fileChoices.emplace_back(path != nullptr, path ? path : "");
}

// Replaces the whole list; null denies nothing. Rights are written as "3,1;" for area 3, action 1.
void HostTestDenyRights(const char* rights) {
  std::lock_guard lock(g_mutex);
  g_deniedRights = rights ? rights : "";
}

const char* HostTestComPortLog(int clear) {
  std::lock_guard lock(g_mutex);
  static thread_local std::string copy;
  copy = g_log;
  if (clear) g_log.clear();
  return copy.c_str();
}

void HostTestSetDriverLibrary(const char* name, const char* path) {
  std::lock_guard lock(g_mutex);
  if (!name) return;
  // A null path forgets the entry, so the environment variable counts again.
  if (path) g_libraries[name] = path;
  else g_libraries.erase(name);
}

const char* HostTestWaitWindows(int clear) {
  std::lock_guard lock(g_mutex);
  static thread_local std::string copy;
  copy = g_windows;
  if (clear) g_windows.clear();
  return copy.c_str();
}

}  // namespace lodrik
