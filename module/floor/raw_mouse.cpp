/*
 * Turns the events of one raw device into a screen position, button states and window messages.
 * Events come in through OnRawInput, usually from the reading thread, which first updates the
 * position and then posts to the window found there. Callers on other threads read and set the
 * same state, so these entry points share one lock, and it is recursive because they may nest. The
 * cursor window is made on first need and has an atomic state of its own. Stop ends the reading
 * before it takes the lock.
 */
#include "module/floor/raw_mouse.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <limits>

#include "hostapi/host_slots.h"
#include "module/screen/runmode.h"
#include "module/screen/screens.h"
#include "module/inc/trace.h"

namespace mesora {
namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

// Pins a 64-bit value to the 32-bit limits instead of letting it wrap: 3000000000 becomes
// 2147483647.
int32_t Clamp32(int64_t v) {
  if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(v);
}

// Right and bottom lie one past the last pixel, so edges 100 and 1380 give a width of 1280.
PointerRect FromScreen(const ScreenRect& r) { return {r.left, r.top, r.right - r.left, r.bottom - r.top}; }

// The program's own screens: the monitor is this instance's entry of the
// screen table; the windows and the cursor window are the host's (none
// headless). The system's own pointer is left where it is: another
// station may be using it.
class ScreenTableHost : public PointerHost {
 public:
  bool CreateCursorWindow() override { return HostCursorWindowCreate() != 0; }
  void MoveCursorWindow(int x, int y) override { HostCursorWindowMove(x, y); }
  void ShowCursorWindow(bool show) override { HostCursorWindowShow(show ? 1 : 0); }
  void DestroyCursorWindow() override { HostCursorWindowDestroy(); }
  // A screen number outside the table falls back to the first screen. With no screen at all the
  // answer has width 0, which UpdatePointer and SetPosition take as not yet known.
  PointerRect MonitorRect() override {
    ScreenTableData& t = ScreenTable();
    if (t.count == 0) EnumerateScreens();
    int n = ScreenNumber();
    if (n < 1 || n > t.count) n = 1;
    return t.count > 0 ? FromScreen(t.rects[n - 1]) : PointerRect{};
  }
  // The smallest rectangle round all screens: one from 0 to 1920 and one from -1280 to 0 give left
  // -1280 and width 3200.
  PointerRect DesktopRect() override {
    ScreenTableData& t = ScreenTable();
    if (t.count == 0) EnumerateScreens();
    ScreenRect all = t.count > 0 ? t.rects[0] : ScreenRect{};
    for (int i = 1; i < t.count; ++i) {
      all.left = std::min(all.left, t.rects[i].left);
      all.top = std::min(all.top, t.rects[i].top);
      all.right = std::max(all.right, t.rects[i].right);
      all.bottom = std::max(all.bottom, t.rects[i].bottom);
    }
    return FromScreen(all);
  }
  intptr_t MainWindow() override { return static_cast<intptr_t>(HostPointerMainWindow()); }
  intptr_t WindowAt(int x, int y, bool* own) override {
    int32_t ours = 0;
    const int64_t w = HostPointerWindowAt(x, y, &ours);
    if (own) *own = ours != 0;
    return static_cast<intptr_t>(w);
  }
  int HitTest(intptr_t window, int x, int y) override { return HostPointerHitTest(window, x, y); }
  void Post(intptr_t window, int message, uintptr_t wParam, int x, int y) override {
    HostPointerPost(window, message, wParam, x, y);
  }
  void Activate(intptr_t window) override { HostPointerActivate(window); }
};

// Middle-button messages have no case here and go out unchanged.
int NonClientMessage(int message) {
  switch (message) {
    case kMsgMouseMove: return kMsgNcMouseMove;
    case kMsgLButtonDown: return kMsgNcLButtonDown;
    case kMsgLButtonUp: return kMsgNcLButtonUp;
    case kMsgRButtonDown: return kMsgNcRButtonDown;
    case kMsgRButtonUp: return kMsgNcRButtonUp;
    default: return message;
  }
}

}  // namespace

PointerHost& DefaultPointerHost() {
  static ScreenTableHost host;
  return host;
}

RawMouse& RawMouse::Instance() {
  static RawMouse mouse;
  return mouse;
}

// Destroying a thread object that is still joinable ends the program, so the reader is joined
// first.
RawMouse::~RawMouse() { StopReading(); }

PointerHost& RawMouse::Host() { return host_ ? *host_ : DefaultPointerHost(); }

// Only the pointer is stored, so the host must live until another one is set.
PointerHost* RawMouse::SetHost(PointerHost* host) {
  Guard g(lock_);
  PointerHost* old = host_;
  host_ = host;
  return old;
}

bool RawMouse::ReadInput(const platform::RawEvent& event, platform::RawEvent* out) {
  // The event passes through the input buffer as the raw record would; the
  // buffer grows with room to spare and is kept for the next one.
  const size_t size = sizeof event;
  if (buffer_.size() < size) buffer_.assign(size + 512, 0);
  std::memcpy(buffer_.data(), &event, size);
  std::memcpy(out, buffer_.data(), size);
  return true;
}

int RawMouse::OnRawInput(const platform::RawEvent& event) {
  MESORA_TRACE(-611701);
  Guard g(lock_);
  platform::RawEvent m;
  if (!ReadInput(event, &m)) return 0;
  if (m.device == 0) return 0;
  if (device_ != 0 && m.device != device_) return 0;
  // The first device heard claims the pointer; from then on events of other devices are dropped
  // until SetDevice changes the choice.
  if (device_ == 0) device_ = m.device;
  UpdatePointer(m);
  PostPointerMessages(x_, y_, m.buttons);
  return 1;
}

void RawMouse::UpdatePointer(const platform::RawEvent& m) {
  const uint32_t b = m.buttons;
  // The release bit is looked at after the press bit, so an event carrying both (0x3) leaves the
  // button up.
  if (b & 0x1) left_ = 1;
  if (b & 0x2) left_ = 0;
  if (b & 0x4) right_ = 1;
  if (b & 0x8) right_ = 0;
  if (b & 0x10) middle_ = 1;
  if (b & 0x20) middle_ = 0;
  // Only the two known bits count; anything else in the flags is noise.
  absolute_ = (m.flags & platform::kRawAbsolute) ? 1 : 0;
  virtual_ = (m.flags & platform::kRawVirtual) ? 1 : 0;
  if (absolute_) {
    deviceX_ = m.dx;
    deviceY_ = m.dy;
    if (calibration_.width != 0 && calibration_.height != 0) {
      // Scales device units to the monitor in 64 bits. With calibration left 1000 and width 30000
      // on a monitor at 0 of width 1920, reading 16000 gives 15000 * 1920 / 30000 = 960.
      x_ = Clamp32((deviceX_ - calibration_.left) * monitor_.width / calibration_.width + monitor_.left);
      y_ = Clamp32((deviceY_ - calibration_.top) * monitor_.height / calibration_.height + monitor_.top);
    } else {
      x_ = Clamp32(deviceX_);
      y_ = Clamp32(deviceY_);
    }
  } else {
    if (monitor_.width == 0) monitor_ = Host().MonitorRect();
    // 64-bit sums: huge deltas only push the pointer to the edge.
    int64_t nx = deviceX_ + m.dx, ny = deviceY_ + m.dy;
    // The last pixel is one less than origin plus size, so a monitor at 0 of width 1920 keeps x
    // within 0 to 1919.
    const int64_t right = int64_t{monitor_.left} + (monitor_.width > 0 ? monitor_.width - 1 : 0);
    const int64_t bottom = int64_t{monitor_.top} + (monitor_.height > 0 ? monitor_.height - 1 : 0);
    nx = nx < monitor_.left ? monitor_.left : nx > right ? right : nx;
    ny = ny < monitor_.top ? monitor_.top : ny > bottom ? bottom : ny;
    deviceX_ = nx;
    deviceY_ = ny;
    x_ = static_cast<int32_t>(nx);
    y_ = static_cast<int32_t>(ny);
  }
  if (b & 0x400) {
    // Counts steps by sign alone: a wheel value of 240 adds 1, just as 120 does.
    if (m.wheel > 0) ++wheel_;
    if (m.wheel < 0) --wheel_;
  }
}

void RawMouse::PostPointerMessages(int32_t x, int32_t y, int64_t flags) {
  PointerHost& host = Host();
  if (CreateCursorWindow()) host.MoveCursorWindow(x, y);
  // A negative flags value moves the cursor window and posts nothing.
  if (flags < 0) {
    lastX_ = x;
    lastY_ = y;
    return;
  }
  // Without a calibration an absolute device reports its own units, not screen points. No window
  // can be looked up from them, so the main window gets the message.
  const bool direct = absolute_ && !(calibration_.width != 0 && calibration_.height != 0);
  intptr_t target = 0;
  if (direct) {
    target = host.MainWindow();
  } else {
    bool own = false;
    target = host.WindowAt(x, y, &own);
    if (!own) target = 0;
  }
  lastX_ = x;
  lastY_ = y;
  if (target == 0) return;
  // The state before this event tells a fresh press outside the client area from a drag or a
  // release.
  const uint32_t heldBefore = keyState_;
  int message = kMsgMouseMove;
  // One event posts one button message: the first matching bit wins, left before right before
  // middle, with press before release.
  if (flags & 0x1) {
    message = kMsgLButtonDown;
    keyState_ |= 1;
  } else if (flags & 0x2) {
    message = kMsgLButtonUp;
    keyState_ &= ~1u;
  } else if (flags & 0x4) {
    message = kMsgRButtonDown;
    keyState_ |= 2;
  } else if (flags & 0x8) {
    message = kMsgRButtonUp;
    keyState_ &= ~2u;
  } else if (flags & 0x10) {
    message = kMsgMButtonDown;
    keyState_ |= 0x10;
  } else if (flags & 0x20) {
    message = kMsgMButtonUp;
    keyState_ &= ~0x10u;
  }
  // The posted point lies one pixel up and left of the cursor position: 100,50 is sent as 99,49.
  const int px = x - 1, py = y - 1;
  if (direct) {
    host.Post(target, message, keyState_, px, py);
    return;
  }
  const int hit = host.HitTest(target, px, py);
  if (hit == kHitClient) {
    // The low 16 bits carry the hit code and the bits above them the message, so a plain move over
    // the client area gives 0x2000001.
    host.Post(target, kMsgSetCursor, static_cast<uintptr_t>(kHitClient) | (static_cast<uintptr_t>(message) << 16), 0, 0);
    host.Post(target, message, keyState_, px, py);
    return;
  }
  if (hit == kHitClose && message == kMsgLButtonDown) {
    host.Activate(target);
    closePressed_ = target;
  }
  // Only a press with no button held before takes its non-client form. A later release keeps the
  // client message number, so the close test below accepts both.
  if (heldBefore == 0 && keyState_ != 0) message = NonClientMessage(message);
  if (keyState_ == 0 && heldBefore == 0) {
    host.Post(target, kMsgSetCursor, static_cast<uintptr_t>(hit) | (static_cast<uintptr_t>(message) << 16), 0, 0);
    host.Post(target, kMsgNcMouseMove, static_cast<uintptr_t>(hit), px, py);
  } else {
    host.Post(target, message, static_cast<uintptr_t>(hit), px, py);
  }
  if (message == kMsgLButtonUp || message == kMsgNcLButtonUp) {
    // Only the window whose close box took the press is closed by the release.
    if (hit == kHitClose && closePressed_ == target) host.Post(target, kMsgClose, 0, 0, 0);
    closePressed_ = 0;
  }
}

// The caller that moves the state from 0 to 1 makes the window; anyone else meeting 1 sleeps in
// steps of 1 ms until the state reads 2 or 3.
bool RawMouse::CreateCursorWindow() {
  for (;;) {
    // A failed exchange writes the state it found into this variable, so it must start from 0 on
    // each turn.
    int expected = 0;
    if (windowState_.compare_exchange_strong(expected, 1)) break;
    if (expected == 2) return true;
    if (expected == 3) return false;  // it could not be made: do not wait for it
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const bool made = Host().CreateCursorWindow();
  windowState_.store(made ? 2 : 3);
  return made;
}

uint64_t RawMouse::SetDevice(uint64_t device) {
  Guard g(lock_);
  const uint64_t old = device_;
  device_ = device;
  return old;
}

uint64_t RawMouse::Device() {
  Guard g(lock_);
  return device_;
}

int RawMouse::SetCalibration(const PointerRect* calibration) {
  MESORA_TRACE(-611702);
  Guard g(lock_);
  if (!calibration) {
    calibration_ = {};
    return 1;
  }
  // The monitor is read again together with the calibration, because the scaling in UpdatePointer
  // needs both. A rectangle with zero width or height is stored but counts as no calibration.
  calibration_ = *calibration;
  desktop_ = Host().DesktopRect();
  monitor_ = Host().MonitorRect();
  return 1;
}

int RawMouse::HasCalibration() {
  Guard g(lock_);
  return calibration_.width != 0 && calibration_.height != 0;
}

PointerRect RawMouse::Calibration() {
  Guard g(lock_);
  return calibration_;
}

int RawMouse::IsAbsolute() {
  Guard g(lock_);
  return absolute_;
}
// Holds until the next accepted event, whose flags set the value anew; SetVirtual works the same
// way.
int RawMouse::SetAbsolute(int absolute) {
  Guard g(lock_);
  const int old = absolute_;
  absolute_ = absolute;
  return old;
}
int RawMouse::IsVirtual() {
  Guard g(lock_);
  return virtual_;
}
int RawMouse::SetVirtual(int isVirtual) {
  Guard g(lock_);
  const int old = virtual_;
  virtual_ = isVirtual;
  return old;
}

int RawMouse::GetPosition(int32_t* x, int32_t* y) {
  Guard g(lock_);
  if (x) *x = x_;
  if (y) *y = y_;
  return 1;
}

int RawMouse::GetDevicePosition(int32_t* x, int32_t* y) {
  Guard g(lock_);
  if (x) *x = Clamp32(deviceX_);
  if (y) *y = Clamp32(deviceY_);
  return 1;
}

int RawMouse::Buttons(int32_t* left, int32_t* right, int32_t* middle) {
  Guard g(lock_);
  if (left) *left = left_;
  if (right) *right = right_;
  if (middle) *middle = middle_;
  return 1;
}

int32_t RawMouse::Wheel() {
  Guard g(lock_);
  return wheel_;
}

int RawMouse::SetPosition(int32_t x, int32_t y) {
  MESORA_TRACE(-611703);
  Guard g(lock_);
  x_ = x;
  y_ = y;
  if (monitor_.width == 0) monitor_ = Host().MonitorRect();
  if (calibration_.width != 0 && calibration_.height != 0 && monitor_.width != 0 && monitor_.height != 0) {
    // The reverse of the scaling in UpdatePointer, so that device and screen positions agree: with
    // the numbers used there, x 960 gives back 16000. Later relative moves start from this device
    // position.
    deviceX_ = (int64_t{x} - monitor_.left) * calibration_.width / monitor_.width + calibration_.left;
    deviceY_ = (int64_t{y} - monitor_.top) * calibration_.height / monitor_.height + calibration_.top;
  } else {
    deviceX_ = x;
    deviceY_ = y;
  }
  if (CreateCursorWindow()) Host().MoveCursorWindow(x, y);
  lastX_ = x;
  lastY_ = y;
  return 1;
}

// Shows are counted, so two calls to show need two to hide. The count stops at 0, and hiding does
// not create a window that was not made yet.
int RawMouse::ShowCursorWindow(int show) {
  Guard g(lock_);
  showCount_ += show ? 1 : -1;
  if (showCount_ < 0) showCount_ = 0;
  if (show && showCount_ == 1 && CreateCursorWindow()) Host().ShowCursorWindow(true);
  if (!show && showCount_ == 0 && windowState_.load() == 2) Host().ShowCursorWindow(false);
  return showCount_ > 0;
}

void RawMouse::StartReading() {
  // A second start while reading is set does nothing. A reader that ended by itself on a negative
  // answer leaves the flag set, so StopReading has to come before another start.
  if (reading_.exchange(true)) return;
  reader_ = std::thread([this] {
    while (reading_.load()) {
      platform::RawEvent e;
      // The 20 ms limit lets the loop look at the flag again even when no events come, so
      // StopReading can join.
      const int got = platform::ReadRawEvent(&e, 20);
      if (got < 0) break;
      if (got == 1) OnRawInput(e);
    }
  });
}

void RawMouse::StopReading() {
  reading_.store(false);
  if (reader_.joinable()) reader_.join();
}

int RawMouse::Stop() {
  MESORA_TRACE(-611704);
  // Joined before the lock is taken: the reader needs that lock in OnRawInput, and waiting for it
  // while holding the lock would hang.
  StopReading();
  Guard g(lock_);
  // The buffer goes under the lock, so an event being read never sees it freed.
  std::vector<unsigned char>().swap(buffer_);
  // Back to 0, so a later use tries to make the window again, even after a failed try (3). The
  // chosen device, calibration and position outlive Stop.
  if (windowState_.exchange(0) == 2) Host().DestroyCursorWindow();
  showCount_ = 0;
  closePressed_ = 0;
  keyState_ = 0;
  return 1;
}

}  // namespace mesora
