// The stand-in's side of a station's second pointer: windows under a point
// and the messages handed to them go to the dialog runtime's window system
// (none headless), the cursor window is one of its cursor windows. The
// pointer calls these from the thread that reads the raw device.
#include <algorithm>
#include <array>
#include <deque>
#include <memory>
#include <mutex>

#include "host/lodrik/dialogs/dialog_host.h"
#include "hostapi/lodrik_exports.h"
#include "platform/window.h"

namespace lodrik {
namespace {

// Window handles and message numbers are turned into calls on the WindowSystem that
// DialogWindows() returns, asked for afresh each time; without one, lookups and posts answer 0.
// The cursor calls share g_cursor under its lock, and Move and Show do nothing until Create has
// succeeded. Presses and releases passed to LogDialogPointer go into a separate log that tests
// read. HostTestOpenWindows owns a GTK window system that it can install for the other calls to
// use.
constexpr int kClose = 0x10;
constexpr int kMouseMove = 0x200, kLButtonDown = 0x201, kLButtonUp = 0x202, kRButtonDown = 0x204,
              kRButtonUp = 0x205, kMButtonDown = 0x207, kMButtonUp = 0x208;

std::mutex g_cursorLock;
std::unique_ptr<platform::CursorWindow> g_cursor;
std::unique_ptr<platform::WindowSystem> g_testWindows;

// The presses and releases the dialogs took, newest last (a bounded log).
constexpr std::size_t kPointerLogRecords = 64;
std::mutex g_logLock;
std::deque<std::array<int32_t, 6>> g_pointerLog;

}  // namespace

int64_t HostPointerWindowAt(int32_t x, int32_t y, int32_t* ownProcess) {
  // Cleared first, so the caller gets a defined value even when there is no window system.
  if (ownProcess) *ownProcess = 0;
  platform::WindowSystem* windows = DialogWindows();
  if (!windows) return 0;
  const platform::PointerTarget t = windows->WindowAt(x, y);
  if (ownProcess) *ownProcess = t.ownProcess ? 1 : 0;
  return static_cast<int64_t>(t.window);
}

int HostPointerHitTest(int64_t window, int32_t x, int32_t y) {
  platform::WindowSystem* windows = DialogWindows();
  if (!windows || window == 0) return 0;
  // This program's windows are client area all over: their frames, where
  // there are any, belong to the window manager.
  const platform::PointerTarget t = windows->WindowAt(x, y);
  // A hit needs this very window to be topmost at the point: another window there, or one of
  // another process, gives 0.
  return t.ownProcess && t.window == static_cast<uint64_t>(window) ? 1 : 0;
}

int HostPointerPost(int64_t window, int message, uint64_t wParam, int32_t x, int32_t y) {
  platform::WindowSystem* windows = DialogWindows();
  if (!windows || window == 0) return 0;
  platform::WindowEvent e;
  e.x = x;
  e.y = y;
  // Keeps the left, right and middle button bits of a Windows mouse wParam (0x01, 0x02, 0x10) and
  // drops the rest, such as Ctrl: 0x09 becomes 0x01.
  e.held = static_cast<uint32_t>(wParam) & 0x13;
  switch (message) {
    case kMouseMove: e.kind = platform::WindowEvent::Kind::kPointerMove; break;
    case kLButtonDown: e.kind = platform::WindowEvent::Kind::kPointerDown, e.button = 1; break;
    case kLButtonUp: e.kind = platform::WindowEvent::Kind::kPointerUp, e.button = 1; break;
    case kRButtonDown: e.kind = platform::WindowEvent::Kind::kPointerDown, e.button = 2; break;
    case kRButtonUp: e.kind = platform::WindowEvent::Kind::kPointerUp, e.button = 2; break;
    case kMButtonDown: e.kind = platform::WindowEvent::Kind::kPointerDown, e.button = 3; break;
    case kMButtonUp: e.kind = platform::WindowEvent::Kind::kPointerUp, e.button = 3; break;
    case kClose: e.kind = platform::WindowEvent::Kind::kClose; break;
    // Answers 1 as if delivered, though nothing is posted.
    default: return 1;  // the cursor shape and the non-client messages: nothing to do here
  }
  return windows->PostPointer(static_cast<uint64_t>(window), e) ? 1 : 0;
}

int HostPointerActivate(int64_t window) {
  platform::WindowSystem* windows = DialogWindows();
  return windows && windows->Activate(static_cast<uint64_t>(window)) ? 1 : 0;
}

int64_t HostPointerMainWindow() {
  platform::WindowSystem* windows = DialogWindows();
  return windows ? static_cast<int64_t>(windows->TopWindow()) : 0;
}

int HostCursorWindowCreate() {
  std::lock_guard<std::mutex> g(g_cursorLock);
  // A repeated create keeps the existing window; after a failed one g_cursor is still null, so the
  // next call tries again.
  if (g_cursor) return 1;
  platform::WindowSystem* windows = DialogWindows();
  if (windows) g_cursor = windows->OpenCursorWindow();
  return g_cursor ? 1 : 0;
}

void HostCursorWindowMove(int32_t x, int32_t y) {
  std::lock_guard<std::mutex> g(g_cursorLock);
  if (g_cursor) g_cursor->MoveTo(x, y);
}

void HostCursorWindowShow(int show) {
  std::lock_guard<std::mutex> g(g_cursorLock);
  if (g_cursor) g_cursor->Show(show != 0);
}

void HostCursorWindowDestroy() {
  std::lock_guard<std::mutex> g(g_cursorLock);
  g_cursor.reset();
}

int HostTestOpenWindows(int open) {
  if (!open) {
    // The cursor window may come from the test window system, so it goes first; the system is then
    // unregistered, and only after that freed, so DialogWindows() is not left pointing at a
    // destroyed object.
    HostCursorWindowDestroy();
    // A window system installed by someone else stays registered.
    if (DialogWindows() == g_testWindows.get()) SetDialogWindows(nullptr);
    g_testWindows.reset();
    return 0;
  }
  // Opening twice reuses the same system; if GTK gives none, the registered one is left alone and
  // the result is 0.
  if (!g_testWindows) g_testWindows = platform::OpenGtkWindowSystem(nullptr);
  if (g_testWindows) SetDialogWindows(g_testWindows.get());
  return g_testWindows ? 1 : 0;
}

void LogDialogPointer(int templateId, int kind, int button, int controlId, int x, int y) {
  std::lock_guard<std::mutex> g(g_logLock);
  // At 64 records the oldest is dropped before the new one is added.
  if (g_pointerLog.size() == kPointerLogRecords) g_pointerLog.pop_front();
  g_pointerLog.push_back({templateId, kind, button, controlId, x, y});
}

int HostTestPointerLog(int32_t* records, int maxRecords) {
  std::lock_guard<std::mutex> g(g_logLock);
  // A null buffer or a count of zero or less empties the log instead of reading it.
  if (maxRecords <= 0 || !records) {
    g_pointerLog.clear();
    return 0;
  }
  // Copies from the oldest record on and leaves the log as it was. Each record fills six values,
  // so the buffer needs 6 * maxRecords: with 10 logged and room for 4, the oldest 4 fill 24
  // values.
  const std::size_t n = std::min(g_pointerLog.size(), static_cast<std::size_t>(maxRecords));
  for (std::size_t i = 0; i < n; ++i)
    std::copy(g_pointerLog[i].begin(), g_pointerLog[i].end(), records + 6 * i);
  return static_cast<int>(n);
}

int64_t HostTestCursorWindowId() {
  std::lock_guard<std::mutex> g(g_cursorLock);
  return g_cursor ? static_cast<int64_t>(g_cursor->NativeId()) : 0;
}

int HostTestDialogWindowRect(int32_t* rect) {
  const RECT r = RunningDialogWindowPlacement();
  // With an empty rectangle the caller's four values stay untouched.
  if (IsRectEmpty(r)) return 0;
  rect[0] = r.left;
  rect[1] = r.top;
  rect[2] = r.right;
  rect[3] = r.bottom;
  return 1;
}

void HostTestPumpWindows(int ms) {
  // Headless this returns at once, without waiting out the time.
  if (platform::WindowSystem* windows = DialogWindows()) windows->Wait(ms);
}

}  // namespace lodrik
