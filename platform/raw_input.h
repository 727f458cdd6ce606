#pragma once
// Raw pointer input: the mouse-class devices of this computer and their
// events, read straight from the devices (evdev through libevdev), not
// through the one system cursor. Tests replace the source through the seam
// below and feed events from a thread of their own.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

struct RawDevice {
  uint64_t handle = 0;  // never 0 for a real device
  int type = 0;         // 0 mouse class
  std::string name;     // the interface path (and the device's own name)
};

// Flags of an event: kRawAbsolute the deltas are positions; kRawVirtual the
// positions span the whole virtual desktop. Other bits are carried as read.
constexpr uint32_t kRawAbsolute = 0x1;
constexpr uint32_t kRawVirtual = 0x2;

// Button bits: 0x1 left down, 0x2 left up, 0x4 right down, 0x8 right up,
// 0x10 middle down, 0x20 middle up, 0x400 wheel (the step in `wheel`).
struct RawEvent {
  uint64_t device = 0;
  uint32_t flags = 0;
  int32_t dx = 0, dy = 0;
  uint32_t buttons = 0;
  int16_t wheel = 0;
};

class RawEventSource {
 public:
  virtual ~RawEventSource() = default;
  // The devices; -1 when the source has no raw input at all.
  virtual int Devices(std::vector<RawDevice>* out) = 0;
  // Waits up to timeoutMs for one event: 1 and the event, 0 none came,
  // -1 no raw input.
  virtual int Next(RawEvent* out, int timeoutMs) = 0;
};

// A source fed by the caller (tests): Push may run on any thread.
class QueuedRawSource : public RawEventSource {
 public:
  QueuedRawSource();
  ~QueuedRawSource() override;
  void AddDevice(const RawDevice& device);
  void Push(const RawEvent& event);
  int Devices(std::vector<RawDevice>* out) override;
  int Next(RawEvent* out, int timeoutMs) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Raw events of an X display (XInput2 raw motion and buttons of every
// slave pointer). Open fails (false) without the extension or display.
class XInputRawSource : public RawEventSource {
 public:
  XInputRawSource();
  ~XInputRawSource() override;
  bool Open(const char* display);  // null: $DISPLAY
  int Devices(std::vector<RawDevice>* out) override;
  int Next(RawEvent* out, int timeoutMs) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The source every call below uses; null puts the system's back end back.
// The source stays the caller's.
void SetRawEventSource(RawEventSource* source);

// The mouse-class devices: their number, or -1 when the system has no raw
// input (no back end, or no readable device folder).
int RawDeviceList(std::vector<RawDevice>* out);
// One event of any device (see RawEventSource::Next).
int ReadRawEvent(RawEvent* out, int timeoutMs);

}  // namespace platform
