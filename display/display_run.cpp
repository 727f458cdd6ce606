/*
 * Drives a display without a window as a loop over posted events and two software timers. Other
 * threads queue datagrams and commands under postLock_; Step, on the display's thread, drains both
 * queues, then checks the timers and reports whether the frame must be painted again. Timer 1
 * loads the next slide, timer 2 clears the receipt overlay, and Wait sleeps until a post or the
 * nearest due time. The rest lets another process find and end a running display: the holder of a
 * named block publishes its pid and socket path there, and an end request sent to that socket
 * reaches the callback given to Open.
 */
#include "display_run.h"

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "gdi_objects.h"
#include "platform/shared_block.h"

namespace display {

DisplayClock DisplayClock::System() {
  DisplayClock c;
  // The steady clock does not jump when the system time is set, so slide and overlay timers keep
  // their length.
  c.nowMs = [] {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
  };
  c.localTime = [] {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
  };
  return c;
}

// Members are built in the order the class declares them, so overlay_ exists before show_ is given
// its address.
DisplayRun::DisplayRun(const DisplayOptions& options, int width, int height, DisplayClock clock)
    : options_(options),
      width_(width),
      height_(height),
      clock_(std::move(clock)),
      overlay_(options.positions),
      show_(options.slideFile, options.slideFolderLength, &overlay_) {
  show_.SetWindowSize(width, height);
  show_.SetSkipFaulty(options.skipFaulty);
  show_.SetWholePictures(options.wholePictures);
  overlay_.onSkipFaulty = [this](int flag) { show_.SetSkipFaulty(flag); };
}

void DisplayRun::RestartSlideTimer() {
  // A slide without a positive time stays for 15 s. The timer holds an absolute due time: at 2000
  // ms a slide of 5000 ms is due at 7000.
  const int t = show_.displayed().time > 0 ? show_.displayed().time : 15000;
  timer1_ = static_cast<int64_t>(clock_.nowMs()) + t;
}

void DisplayRun::Start() {
  // When no slide loads, shown_ stays as it was, zeroed on a fresh run. Timer 2 only gets its
  // period here; the first datagram with content arms it.
  if (show_.LoadSlideShow() == 1) shown_ = show_.displayed();
  timer2Period_ = show_.overlayTimeout();
  RestartSlideTimer();
  dirty_ = true;
}

void DisplayRun::PostDatagram(std::string datagram) {
  {
    std::lock_guard<std::mutex> lock(postLock_);
    datagrams_.push_back(std::move(datagram));
  }
  // Notified after the lock is released, so the woken thread does not run straight into a held
  // mutex.
  posted_.notify_all();
}

void DisplayRun::PostCommand(int command) {
  {
    std::lock_guard<std::mutex> lock(postLock_);
    commands_.push_back(command);
  }
  posted_.notify_all();
}

int64_t DisplayRun::NextTimerIn() const {
  const int64_t now = static_cast<int64_t>(clock_.nowMs());
  // -1 marks a timer that is off, so it must not win the minimum. At 1000 ms with due times 16000
  // and 4000 the result is 3000; an overdue timer gives 0.
  int64_t next = -1;
  for (int64_t t : {timer1_, timer2_})
    if (t >= 0 && (next < 0 || t < next)) next = t;
  return next < 0 ? -1 : std::max<int64_t>(0, next - now);
}

void DisplayRun::Wait(int maxMs) {
  int64_t wait = NextTimerIn();
  if (wait < 0 || wait > maxMs) wait = maxMs;
  std::unique_lock<std::mutex> lock(postLock_);
  // The predicate also sees posts made before the wait began, so a notification sent too early is
  // not lost.
  posted_.wait_for(lock, std::chrono::milliseconds(wait), [this] { return !datagrams_.empty() || !commands_.empty(); });
}

void DisplayRun::HandleDatagram(const std::string& d) {
  int result;
  bool content;
  {
    // The overlay's lock covers just the parse and the content check; it is released before
    // Command or any timer work. A negative result ends the display, 0 changes nothing.
    std::lock_guard<std::mutex> lock(overlay_.Lock());
    result = overlay_.ParseReceiptFeedMessage(d.c_str(), d.size());
    content = overlay_.HasContent();
  }
  if (result < 0) {
    Command(kCommandEnd);
    return;
  }
  if (result > 0) {
    // Showing: the time-out starts again when there is anything to show.
    timer2Period_ = show_.overlayTimeout();
    if (content) timer2_ = static_cast<int64_t>(clock_.nowMs()) + timer2Period_;
    dirty_ = true;
  }
}

void DisplayRun::Command(int command) {
  switch (command) {
    case kCommandStart:
      visible_ = true;
      if (show_.LoadSlideShow() == 1) shown_ = show_.displayed();
      RestartSlideTimer();
      dirty_ = true;
      break;
    case kCommandStop:
      // Both timers go off, so the display stays still until a start command loads a slide again
      // or a datagram with content arms timer 2.
      timer1_ = timer2_ = -1;
      visible_ = false;
      show_.Stop();
      // A zeroed record has an empty text, so Paint draws no slide text after a stop.
      std::memset(&shown_, 0, sizeof shown_);
      dirty_ = true;
      break;
    case kCommandEnd:
      // Nothing in this class clears ended_ again; Step drops whatever is left in its queues once
      // it is set.
      ended_ = true;
      timer1_ = timer2_ = -1;
      pictures_.Release();
      show_.FreeSlideResources();
      break;
    default: break;
  }
}

bool DisplayRun::Step() {
  std::deque<std::string> datagrams;
  std::deque<int> commands;
  {
    std::lock_guard<std::mutex> lock(postLock_);
    // Swapping keeps the lock short and lets handlers run without it. Datagrams are handled before
    // commands, whatever their order of arrival; anything posted meanwhile waits for the next
    // Step.
    datagrams.swap(datagrams_);
    commands.swap(commands_);
  }
  for (const std::string& d : datagrams) {
    if (ended_) break;
    HandleDatagram(d);
  }
  for (int c : commands) {
    if (ended_) break;
    Command(c);
  }
  const int64_t now = static_cast<int64_t>(clock_.nowMs());
  if (!ended_ && timer2_ >= 0 && now >= timer2_) {
    {
      std::lock_guard<std::mutex> lock(overlay_.Lock());
      if (overlay_.ClearOverlay()) dirty_ = true;
    }
    // Counted from now, not from the old due time, so a late Step causes one clearing and not a
    // burst.
    timer2_ = now + timer2Period_;  // the timer keeps running
  }
  if (!ended_ && timer1_ >= 0 && now >= timer1_) {
    const int r = show_.LoadSlideShow();
    if (r == 1) {
      shown_ = show_.displayed();
      RestartSlideTimer();
    } else {
      // After a failed load shown_ keeps the previous slide, and the next attempt comes after that
      // slide's time or 15 s.
      timer1_ = now + (show_.displayed().time > 0 ? show_.displayed().time : 15000);
    }
    dirty_ = true;
  }
  const bool changed = dirty_;
  dirty_ = false;
  return changed;
}

platform::Image DisplayRun::Paint() {
  const GdiFrame gdi = MakeFrame(width_, height_);
  platform::Image frame(width_, height_);
  platform::Canvas canvas(frame);
  // shown_ is passed by reference because PaintSlide writes the window's scale into it.
  PaintSlide(canvas, RECT{0, 0, width_, height_}, shown_, show_, overlay_, pictures_, clock_.localTime());
  canvas.Flush();
  return frame;
}

// --- the running display's block and control socket

namespace {

#pragma pack(push, 1)
// Two processes read this layout, so it is packed: 4 bytes of pid and 108 of path make 112.
struct DisplayBlock {
  int32_t pid;
  char socketPath[108];
};
#pragma pack(pop)
static_assert(sizeof(DisplayBlock) == 112);

}  // namespace

// Kept on the heap so that the listener's raw pointer stays valid when ownership moves to impl_.
struct DisplayControl::Impl {
  std::unique_ptr<platform::SharedBlock> block;
  int fd = -1;
  std::string path;
  std::thread thread;
  std::atomic<bool> stop{false};
};

DisplayControl::DisplayControl() = default;
DisplayControl::~DisplayControl() { Close(); }

bool DisplayControl::Open(std::function<void(int)> onCommand) {
  Close();
  auto impl = std::make_unique<Impl>();
  DisplayBlock initial{};
  initial.pid = static_cast<int32_t>(::getpid());
  impl->path = platform::SharedBlockFolder() + "/reklama-" + std::to_string(::getpid()) + ".sock";
  // The path needs room for its terminating zero, so at most 107 characters pass.
  if (impl->path.size() >= sizeof initial.socketPath) return false;
  std::memcpy(initial.socketPath, impl->path.c_str(), impl->path.size() + 1);
  platform::SharedBlock::State state;
  impl->block = platform::SharedBlock::Open(kDisplayBlockName, &initial, sizeof initial, &state);
  if (!impl->block || state != platform::SharedBlock::State::Created) return false;
  impl->fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, impl->path.c_str(), impl->path.size() + 1);
  ::unlink(impl->path.c_str());
  // The mask belongs to the whole process and applies when bind creates the socket file, so it is
  // put back straight afterwards.
  const mode_t old = ::umask(0077);  // owner only
  const int bound = impl->fd >= 0 ? ::bind(impl->fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) : -1;
  ::umask(old);
  if (bound != 0) {
    if (impl->fd >= 0) ::close(impl->fd);
    return false;
  }
  // recv gives up after 100 ms, which lets the thread look at the stop flag and Close join it
  // without a message arriving.
  timeval tv{0, 100000};
  ::setsockopt(impl->fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  Impl* raw = impl.get();
  impl->thread = std::thread([raw, onCommand] {
    char buf[16];
    while (!raw->stop) {
      const ssize_t n = ::recv(raw->fd, buf, sizeof buf - 1, 0);
      if (n <= 0) continue;
      buf[n] = 0;
      const int command = std::atoi(buf);
      // Other numbers are ignored. The callback runs on the listener's thread and must not call
      // Close, which would make the thread join itself.
      if (command == kCommandEnd && onCommand) onCommand(command);
    }
  });
  impl_ = std::move(impl);
  return true;
}

void DisplayControl::Close() {
  if (!impl_) return;
  // The thread is joined before its descriptor is closed, and the block is released last, when the
  // socket file is already gone.
  impl_->stop = true;
  if (impl_->thread.joinable()) impl_->thread.join();
  if (impl_->fd >= 0) ::close(impl_->fd);
  ::unlink(impl_->path.c_str());
  impl_.reset();
}

int StopRunningDisplay() {
  platform::SharedBlock::State state;
  DisplayBlock probe{};
  auto block = platform::SharedBlock::Open(kDisplayBlockName, &probe, sizeof probe, &state);
  // Open creates the block when there is none, so only Existed means a display is running.
  if (state != platform::SharedBlock::State::Existed || !block) return 0;
  DisplayBlock info{};
  std::memcpy(&info, block->Data(), sizeof info);
  info.socketPath[sizeof info.socketPath - 1] = 0;
  // This process gives up its own handle before it polls for a block without a holder.
  block.reset();
  const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd >= 0) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, info.socketPath, sizeof addr.sun_path - 1);
    const char text[] = "4006";
    ::sendto(fd, text, sizeof text - 1, 0, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::close(fd);
  }
  // The block is free once its holder has ended.
  auto gone = [] {
    platform::SharedBlock::State s;
    DisplayBlock none{};
    auto b = platform::SharedBlock::Open(kDisplayBlockName, &none, sizeof none, &s);
    return s == platform::SharedBlock::State::Created;
  };
  // Waits up to 15 x 200 ms = 3 s, then checks once more after the last sleep. The block decides
  // the outcome; the result of sendto is not looked at.
  for (int i = 0; i < 15; ++i) {
    if (gone()) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  return gone() ? 0 : 1;
}

}  // namespace display
