#pragma once
// The running display without a window: the show's timers on a clock of
// its own, datagrams from the feed's thread handled on the display's
// thread, commands (4001 start, 4002 stop, 4006 end) and frames painted to
// a picture.
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "display_options.h"
#include "display_scene.h"
#include "platform/canvas.h"
#include "receipt_overlay.h"
#include "slide_show.h"

namespace display {

constexpr int kCommandStart = 4001, kCommandStop = 4002, kCommandAbout = 4003, kCommandEnd = 4006;

// The clock of the show: milliseconds for the timers, the local time for
// the overlay's clock.
struct DisplayClock {
  std::function<uint64_t()> nowMs;
  std::function<std::tm()> localTime;
  static DisplayClock System();
};

class DisplayRun {
 public:
  DisplayRun(const DisplayOptions& options, int width, int height, DisplayClock clock);

  // The first slide (timer 1 started).
  void Start();
  // From any thread: a datagram of the feed, a command.
  void PostDatagram(std::string datagram);
  void PostCommand(int command);
  // Handles what was posted and the timers due by now; true when the frame
  // changed.
  bool Step();
  // Waits (real time) until something was posted or the next timer is due,
  // at most maxMs.
  void Wait(int maxMs);
  bool Ended() const { return ended_; }
  // The milliseconds until the next timer (-1: none).
  int64_t NextTimerIn() const;

  platform::Image Paint();
  ReceiptOverlay& overlay() { return overlay_; }
  SlideShow& show() { return show_; }
  bool visible() const { return visible_; }

 private:
  void Command(int command);
  void HandleDatagram(const std::string& d);
  void RestartSlideTimer();

  DisplayOptions options_;
  int width_, height_;
  DisplayClock clock_;
  ReceiptOverlay overlay_;
  SlideShow show_;
  OverlayPictures pictures_;
  SlideRecord shown_{};
  int64_t timer1_ = -1, timer2_ = -1;  // due times, -1 off
  int timer2Period_ = 15000;
  bool ended_ = false, dirty_ = true, visible_ = true;

  std::mutex postLock_;
  std::condition_variable posted_;
  std::deque<std::string> datagrams_;
  std::deque<int> commands_;
};

// The named block of a running display: its pid and control socket.
constexpr char kDisplayBlockName[] = "OrvantaEkranReklamowy";

// Holds the block and listens on the control socket while it lives.
class DisplayControl {
 public:
  DisplayControl();
  ~DisplayControl();
  // False when another display holds the block.
  bool Open(std::function<void(int command)> onCommand);
  void Close();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Asks a running display to end (4006): 0 when it is gone or none runs, 1
// when it still runs after 15 checks 200 ms apart.
int StopRunningDisplay();

}  // namespace display
