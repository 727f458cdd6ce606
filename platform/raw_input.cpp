/*
 * Delivers raw pointer events from one of three interchangeable sources: a queue filled by the
 * caller, the XInput2 events of an X display, or the evdev devices. RawDeviceList and ReadRawEvent
 * ask Current for the source, which is the one set by SetRawEventSource or else a system source
 * chosen at first need and then kept. The X and evdev sources translate their own events into the
 * same RawEvent button bits. Each source guards its state with its own mutex, while SourceLock
 * covers only the installed pointer, so a waiting read does not hold up a change of source.
 */
#include "platform/raw_input.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <condition_variable>
#include <deque>
#include <mutex>

#if defined(MESORA_HAVE_EVDEV)
#include <dirent.h>
#include <fcntl.h>
#include <libevdev/libevdev.h>
#include <poll.h>
#include <unistd.h>

#include <cstring>
#endif

#if defined(MESORA_HAVE_XINPUT)
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <poll.h>
#endif

namespace platform {

struct QueuedRawSource::Impl {
  std::mutex lock;
  std::condition_variable arrived;
  std::vector<RawDevice> devices;
  std::deque<RawEvent> events;
};

QueuedRawSource::QueuedRawSource() : impl_(std::make_unique<Impl>()) {}
QueuedRawSource::~QueuedRawSource() = default;

void QueuedRawSource::AddDevice(const RawDevice& device) {
  std::lock_guard<std::mutex> g(impl_->lock);
  impl_->devices.push_back(device);
}

void QueuedRawSource::Push(const RawEvent& event) {
  {
    std::lock_guard<std::mutex> g(impl_->lock);
    impl_->events.push_back(event);
  }
  // Notified after the lock is released, so that a woken reader does not at once block on it
  // again.
  impl_->arrived.notify_all();
}

int QueuedRawSource::Devices(std::vector<RawDevice>* out) {
  std::lock_guard<std::mutex> g(impl_->lock);
  if (out) *out = impl_->devices;
  return static_cast<int>(impl_->devices.size());
}

int QueuedRawSource::Next(RawEvent* out, int timeoutMs) {
  std::unique_lock<std::mutex> g(impl_->lock);
  // The predicate is tested before waiting, so an event already queued returns at once, and a
  // spurious wakeup goes back to waiting. The mutex is free during the wait, which lets Push in. A
  // negative timeout counts as 0.
  if (!impl_->arrived.wait_for(g, std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs),
                               [&] { return !impl_->events.empty(); }))
    return 0;
  // The event is taken off the queue even when out is null.
  if (out) *out = impl_->events.front();
  impl_->events.pop_front();
  return 1;
}

#if defined(MESORA_HAVE_XINPUT)
struct XInputRawSource::Impl {
  std::mutex lock;
  Display* display = nullptr;
  int opcode = 0;
};
#else
struct XInputRawSource::Impl {};
#endif

XInputRawSource::XInputRawSource() : impl_(std::make_unique<Impl>()) {}

XInputRawSource::~XInputRawSource() {
#if defined(MESORA_HAVE_XINPUT)
  if (impl_->display) XCloseDisplay(impl_->display);
#endif
}

bool XInputRawSource::Open(const char* name) {
#if defined(MESORA_HAVE_XINPUT)
  std::lock_guard<std::mutex> g(impl_->lock);
  // A second Open keeps the display already open, whatever name it is given.
  if (impl_->display) return true;
  Display* d = XOpenDisplay(name);
  if (!d) return false;
  int event = 0, error = 0, major = 2, minor = 2;
  if (!XQueryExtension(d, "XInputExtension", &impl_->opcode, &event, &error) ||
      XIQueryVersion(d, &major, &minor) != Success) {
    XCloseDisplay(d);
    return false;
  }
  unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
  XISetMask(bits, XI_RawMotion);
  XISetMask(bits, XI_RawButtonPress);
  XISetMask(bits, XI_RawButtonRelease);
  XIEventMask mask{XIAllDevices, static_cast<int>(sizeof bits), bits};
  XISelectEvents(d, DefaultRootWindow(d), &mask, 1);
  // Without the flush the event selection could sit in Xlib's buffer until a later call sends it,
  // and events up to then would be missed.
  XFlush(d);
  // Stored only once everything has succeeded, so a non-null display means that its raw events are
  // selected.
  impl_->display = d;
  return true;
#else
  (void)name;
  return false;
#endif
}

int XInputRawSource::Devices(std::vector<RawDevice>* out) {
#if defined(MESORA_HAVE_XINPUT)
  std::lock_guard<std::mutex> g(impl_->lock);
  if (!impl_->display) return -1;
  int count = 0;
  XIDeviceInfo* info = XIQueryDevice(impl_->display, XIAllDevices, &count);
  std::vector<RawDevice> list;
  // Only slave pointers are listed, under the device id that Next puts into RawEvent::device, so
  // the two can be matched.
  for (int i = 0; i < count; ++i)
    if (info[i].use == XISlavePointer)
      list.push_back({static_cast<uint64_t>(info[i].deviceid), 0, info[i].name ? info[i].name : ""});
  XIFreeDeviceInfo(info);
  if (out) *out = list;
  return static_cast<int>(list.size());
#else
  (void)out;
  return -1;
#endif
}

int XInputRawSource::Next(RawEvent* out, int timeoutMs) {
#if defined(MESORA_HAVE_XINPUT)
  // Held through the wait as well, which keeps two threads off the one Display; a Devices call
  // meanwhile waits until this call returns.
  std::lock_guard<std::mutex> g(impl_->lock);
  Display* d = impl_->display;
  if (!d) return -1;
  // Events that Xlib has already read into its own queue no longer show on the socket, so poll
  // alone would wait although one is there.
  if (XPending(d) == 0) {
    pollfd fd{ConnectionNumber(d), POLLIN, 0};
    if (poll(&fd, 1, timeoutMs) <= 0 || XPending(d) == 0) return 0;
  }
  // Events that are of no use are taken off and passed over; when nothing else is pending the
  // answer is 0, even before timeoutMs is up.
  while (XPending(d) > 0) {
    XEvent ev;
    XNextEvent(d, &ev);
    XGenericEventCookie* cookie = &ev.xcookie;
    // XGetEventData comes last in the test, so it runs only for this extension's events. Once it
    // succeeds, every way out of the loop body has to call XFreeEventData.
    if (cookie->type != GenericEvent || cookie->extension != impl_->opcode || !XGetEventData(d, cookie)) continue;
    const auto* raw = static_cast<const XIRawEvent*>(cookie->data);
    // Each event also comes again through the master pointer: the slave's
    // own copy is the one kept.
    if (raw->sourceid != 0 && raw->deviceid != raw->sourceid) {
      XFreeEventData(d, cookie);
      continue;
    }
    RawEvent e;
    e.device = static_cast<uint64_t>(raw->sourceid ? raw->sourceid : raw->deviceid);
    bool used = true;
    if (cookie->evtype == XI_RawMotion) {
      const double* value = raw->raw_values;
      // raw_values holds entries only for the axes set in the mask, so value moves on only for
      // those. With a purely vertical motion axis 0 is not set, and raw_values[0] goes to dy.
      for (int axis = 0; axis < raw->valuators.mask_len * 8 && axis < 2; ++axis)
        if (XIMaskIsSet(raw->valuators.mask, axis)) (axis == 0 ? e.dx : e.dy) = static_cast<int32_t>(*value++);
    } else {
      const bool down = cookie->evtype == XI_RawButtonPress;
      // X numbers the middle button 2 and the right one 3. In each pair the up bit is twice the
      // down bit.
      switch (raw->detail) {
        case 1: e.buttons = down ? 0x1 : 0x2; break;
        case 2: e.buttons = down ? 0x10 : 0x20; break;
        case 3: e.buttons = down ? 0x4 : 0x8; break;
        case 4:
        case 5:
          // X reports a wheel step as a press and a release of button 4 or 5; counting the press
          // alone keeps one step from becoming two.
          used = down;
          e.buttons = 0x400;
          e.wheel = static_cast<int16_t>(raw->detail == 4 ? 120 : -120);
          break;
        default: used = false;
      }
    }
    XFreeEventData(d, cookie);
    if (used) {
      if (out) *out = e;
      return 1;
    }
  }
  return 0;
#else
  (void)out;
  (void)timeoutMs;
  return -1;
#endif
}

namespace {

#if defined(MESORA_HAVE_EVDEV)
// The evdev back end: every /dev/input/event* that reports relative or
// absolute X and Y; the handle is the device number plus one.
class EvdevSource : public RawEventSource {
 public:
  ~EvdevSource() override { CloseAll(); }

  int Devices(std::vector<RawDevice>* out) override {
    std::lock_guard<std::mutex> g(lock_);
    if (!Scan()) return -1;
    if (out) {
      out->clear();
      for (const Open& o : open_) out->push_back(o.device);
    }
    return static_cast<int>(open_.size());
  }

  int Next(RawEvent* out, int timeoutMs) override {
    std::lock_guard<std::mutex> g(lock_);
    if (open_.empty() && !Scan()) return -1;
    std::vector<pollfd> fds;
    // fds runs parallel to open_: the same index names the same device in the loop below.
    for (const Open& o : open_) fds.push_back({libevdev_get_fd(o.dev), POLLIN, 0});
    if (fds.empty() || poll(fds.data(), fds.size(), timeoutMs) <= 0) return 0;
    for (size_t i = 0; i < fds.size(); ++i) {
      if (!(fds[i].revents & POLLIN)) continue;
      RawEvent e;
      e.device = open_[i].device.handle;
      input_event ev;
      bool any = false;
      // Gathers one report, which the kernel closes with EV_SYN: REL_X 3, REL_Y -2, EV_SYN gives a
      // single event with dx 3 and dy -2. The descriptor does not block, so the loop also ends
      // when the device has nothing more.
      while (libevdev_next_event(open_[i].dev, LIBEVDEV_READ_FLAG_NORMAL, &ev) == LIBEVDEV_READ_STATUS_SUCCESS) {
        if (ev.type == EV_SYN) break;
        any = true;
        Take(ev, &e);
      }
      if (any) {
        if (out) *out = e;
        return 1;
      }
    }
    return 0;
  }

 private:
  // Owns both dev and fd: libevdev_free does not close the descriptor, so CloseAll releases the
  // two separately.
  struct Open {
    RawDevice device;
    libevdev* dev;
    int fd;
  };

  // Adds one kernel event to the report being gathered. Relative steps are summed, while an
  // absolute value replaces the one before it, since it is a position.
  static void Take(const input_event& ev, RawEvent* e) {
    if (ev.type == EV_REL && ev.code == REL_X) e->dx += ev.value;
    if (ev.type == EV_REL && ev.code == REL_Y) e->dy += ev.value;
    if (ev.type == EV_REL && ev.code == REL_WHEEL) {
      // Only the direction counts: a value of 3 gives 120, just as 1 does.
      e->buttons |= 0x400;
      e->wheel = static_cast<int16_t>(ev.value > 0 ? 120 : -120);
    }
    if (ev.type == EV_ABS && (ev.code == ABS_X || ev.code == ABS_Y)) {
      e->flags |= kRawAbsolute;
      (ev.code == ABS_X ? e->dx : e->dy) = ev.value;
    }
    if (ev.type == EV_KEY) {
      const uint32_t down = ev.code == BTN_LEFT || ev.code == BTN_TOUCH ? 0x1
                            : ev.code == BTN_RIGHT                      ? 0x4
                            : ev.code == BTN_MIDDLE                     ? 0x10
                                                                        : 0;
      // A release has the value 0 and shifts to the up bit: the right button's 0x4 becomes 0x8.
      // Keys without a bit change nothing.
      if (down) e->buttons |= ev.value ? down : down << 1;
    }
  }

  // False only when the device folder cannot be opened; a folder without a readable pointer gives
  // true and an empty list. Once a device is open the list is kept as it is, while an empty list
  // is scanned again at the next call.
  bool Scan() {
    if (!open_.empty()) return true;
    DIR* dir = opendir("/dev/input");
    if (!dir) return false;
    while (dirent* d = readdir(dir)) {
      if (std::strncmp(d->d_name, "event", 5) != 0) continue;
      const std::string path = std::string("/dev/input/") + d->d_name;
      // O_NONBLOCK lets the read loop in Next run until the device is empty without hanging there.
      const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd < 0) continue;
      libevdev* dev = nullptr;
      if (libevdev_new_from_fd(fd, &dev) != 0) {
        close(fd);
        continue;
      }
      // X and Y must both be present and of the same kind, relative or absolute.
      const bool pointer = (libevdev_has_event_code(dev, EV_REL, REL_X) && libevdev_has_event_code(dev, EV_REL, REL_Y)) ||
                           (libevdev_has_event_code(dev, EV_ABS, ABS_X) && libevdev_has_event_code(dev, EV_ABS, ABS_Y));
      if (!pointer) {
        libevdev_free(dev);
        close(fd);
        continue;
      }
      RawDevice rd;
      // event0 gets handle 1 and event12 gets 13, which keeps 0 free for "no device".
      rd.handle = static_cast<uint64_t>(std::strtoul(d->d_name + 5, nullptr, 10)) + 1;
      const char* name = libevdev_get_name(dev);
      rd.name = path + "{" + (name ? name : "") + "}";
      open_.push_back({rd, dev, fd});
    }
    closedir(dir);
    return true;
  }

  void CloseAll() {
    for (Open& o : open_) {
      libevdev_free(o.dev);
      close(o.fd);
    }
    open_.clear();
  }

  std::mutex lock_;
  std::vector<Open> open_;
};
#endif

std::mutex& SourceLock() {
  static std::mutex m;
  return m;
}
// Returns the pointer by reference, so that SetRawEventSource can assign to it; callers hold
// SourceLock.
RawEventSource*& Installed() {
  static RawEventSource* s = nullptr;
  return s;
}

// The system's source, chosen once: the input devices when any can be
// read. The X display's raw events only when $ORVANTA_RAW_INPUT is "x":
// a display's one core pointer is no touch overlay of a screen of its own.
RawEventSource* SystemSource() {
  // The initialiser runs once, even with several threads arriving together. A null result is kept
  // too, so devices or a setting that turn up later do not change the choice.
  static RawEventSource* chosen = []() -> RawEventSource* {
    const char* wanted = std::getenv("ORVANTA_RAW_INPUT");
    if (wanted && std::strcmp(wanted, "x") == 0) {
      auto* x = new XInputRawSource;  // lives for the process
      if (x->Open(nullptr)) return x;
      delete x;
      // When the X display was asked for and does not open, evdev is not tried in its place.
      return nullptr;
    }
#if defined(MESORA_HAVE_EVDEV)
    auto* evdev = new EvdevSource;
    if (evdev->Devices(nullptr) > 0) return evdev;
    delete evdev;
#endif
    return nullptr;
  }();
  return chosen;
}

RawEventSource* Current() {
  {
    std::lock_guard<std::mutex> g(SourceLock());
    if (Installed()) return Installed();
  }
  return SystemSource();
}

}  // namespace

// Does not wait for reads under way: one that has already fetched the former source goes on using
// it, so that source must outlive such calls.
void SetRawEventSource(RawEventSource* source) {
  std::lock_guard<std::mutex> g(SourceLock());
  Installed() = source;
}

int RawDeviceList(std::vector<RawDevice>* out) {
  RawEventSource* s = Current();
  if (!s) return -1;
  return s->Devices(out);
}

int ReadRawEvent(RawEvent* out, int timeoutMs) {
  RawEventSource* s = Current();
  if (!s) return -1;
  return s->Next(out, timeoutMs);
}

}  // namespace platform
