#pragma once
// The second pointer of a station that shares the computer with others:
// it follows one raw pointer device only, keeps that device's position and
// buttons, shows a small cursor window of its own there and hands ordinary
// pointer messages to this program's window under it.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/raw_input.h"

namespace mesora {

// Origin and size (a calibration, a monitor, the desktop).
struct PointerRect {
  int32_t left = 0, top = 0, width = 0, height = 0;
};

// Window messages the pointer posts.
enum PointerMessage : int {
  kMsgClose = 0x10,
  kMsgSetCursor = 0x20,
  kMsgNcHitTest = 0x84,
  kMsgNcMouseMove = 0xA0,
  kMsgNcLButtonDown = 0xA1,
  kMsgNcLButtonUp = 0xA2,
  kMsgNcRButtonDown = 0xA4,
  kMsgNcRButtonUp = 0xA5,
  kMsgMouseMove = 0x200,
  kMsgLButtonDown = 0x201,
  kMsgLButtonUp = 0x202,
  kMsgRButtonDown = 0x204,
  kMsgRButtonUp = 0x205,
  kMsgMButtonDown = 0x207,
  kMsgMButtonUp = 0x208,
};
constexpr int kHitClient = 1;
constexpr int kHitClose = 20;

// What the pointer acts on: the windows of the screen and its cursor
// window. The program's own is DefaultPointerHost(); tests give their own.
class PointerHost {
 public:
  virtual ~PointerHost() = default;
  // The cursor window; false when it cannot be made (then nothing is drawn).
  virtual bool CreateCursorWindow() = 0;
  virtual void MoveCursorWindow(int x, int y) = 0;
  virtual void ShowCursorWindow(bool show) = 0;
  virtual void DestroyCursorWindow() = 0;
  virtual PointerRect MonitorRect() = 0;   // the monitor of the program's window
  virtual PointerRect DesktopRect() = 0;   // the whole virtual desktop
  virtual intptr_t MainWindow() = 0;
  // The window under the screen point; ownProcess false: another program's.
  virtual intptr_t WindowAt(int x, int y, bool* ownProcess) = 0;
  virtual int HitTest(intptr_t window, int x, int y) = 0;
  // The message at a screen point (the host turns it into the window's
  // own coordinates where the message wants them).
  virtual void Post(intptr_t window, int message, uintptr_t wParam, int x, int y) = 0;
  virtual void Activate(intptr_t window) = 0;
};
PointerHost& DefaultPointerHost();

// A scripted run of the host program that lists raw devices of its own
// feeds the pointer through them: installs that source (once) and answers
// true, false when the script feeds none.
bool UseScriptedRawInput();

class RawMouse {
 public:
  // The one pointer of the module.
  static RawMouse& Instance();

  // The host the pointer acts on (null: the default); answers the previous.
  PointerHost* SetHost(PointerHost* host);

  // One raw event: 1 when it was used (from the selected device, or the
  // first device heard while none is selected), 0 otherwise.
  int OnRawInput(const platform::RawEvent& event);

  // Delivers the events of the raw-input layer on a thread of its own
  // until StopReading (or Stop).
  void StartReading();
  void StopReading();

  uint64_t SetDevice(uint64_t device);  // answers the previous handle
  uint64_t Device();
  int SetCalibration(const PointerRect* calibration);  // null clears
  int HasCalibration();
  PointerRect Calibration();
  int IsAbsolute();
  int SetAbsolute(int absolute);
  int IsVirtual();
  int SetVirtual(int isVirtual);
  int GetPosition(int32_t* x, int32_t* y);
  int GetDevicePosition(int32_t* x, int32_t* y);
  int SetPosition(int32_t x, int32_t y);
  int ShowCursorWindow(int show);
  int Buttons(int32_t* left, int32_t* right, int32_t* middle);
  int32_t Wheel();
  // Releases the cursor window, the input buffer and the device reading.
  int Stop();
  // 0 none, 1 being made, 2 made, 3 could not be made (until Stop).
  int WindowState() const { return windowState_.load(); }
  // The host given to SetHost, else the default one.
  PointerHost& Host();

 private:
  RawMouse() = default;
  ~RawMouse();  // ends the reading thread when the program ends without Stop
  bool ReadInput(const platform::RawEvent& event, platform::RawEvent* out);
  void UpdatePointer(const platform::RawEvent& m);
  void PostPointerMessages(int32_t x, int32_t y, int64_t flags);
  bool CreateCursorWindow();

  std::recursive_mutex lock_;
  PointerHost* host_ = nullptr;
  uint64_t device_ = 0;
  std::vector<unsigned char> buffer_;
  int32_t virtual_ = 0, absolute_ = 0;
  int32_t left_ = 0, right_ = 0, middle_ = 0;
  int32_t x_ = 0, y_ = 0, wheel_ = 0;
  int64_t deviceX_ = 0, deviceY_ = 0;
  int32_t lastX_ = 0, lastY_ = 0;
  PointerRect calibration_, monitor_, desktop_;
  uint32_t keyState_ = 0;
  int showCount_ = 0;
  intptr_t closePressed_ = 0;  // the window whose close box was pressed
  std::atomic<int> windowState_{0};
  std::atomic<bool> reading_{false};
  std::thread reader_;
};

}  // namespace mesora
