#include "platform/raw_input.h"

#include <chrono>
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
  impl_->arrived.notify_all();
}

int QueuedRawSource::Devices(std::vector<RawDevice>* out) {
  std::lock_guard<std::mutex> g(impl_->lock);
  if (out) *out = impl_->devices;
  return static_cast<int>(impl_->devices.size());
}

int QueuedRawSource::Next(RawEvent* out, int timeoutMs) {
  std::unique_lock<std::mutex> g(impl_->lock);
  if (!impl_->arrived.wait_for(g, std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs),
                               [&] { return !impl_->events.empty(); }))
    return 0;
  if (out) *out = impl_->events.front();
  impl_->events.pop_front();
  return 1;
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
    for (const Open& o : open_) fds.push_back({libevdev_get_fd(o.dev), POLLIN, 0});
    if (fds.empty() || poll(fds.data(), fds.size(), timeoutMs) <= 0) return 0;
    for (size_t i = 0; i < fds.size(); ++i) {
      if (!(fds[i].revents & POLLIN)) continue;
      RawEvent e;
      e.device = open_[i].device.handle;
      input_event ev;
      bool any = false;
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
  struct Open {
    RawDevice device;
    libevdev* dev;
    int fd;
  };

  static void Take(const input_event& ev, RawEvent* e) {
    if (ev.type == EV_REL && ev.code == REL_X) e->dx += ev.value;
    if (ev.type == EV_REL && ev.code == REL_Y) e->dy += ev.value;
    if (ev.type == EV_REL && ev.code == REL_WHEEL) {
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
      if (down) e->buttons |= ev.value ? down : down << 1;
    }
  }

  bool Scan() {
    if (!open_.empty()) return true;
    DIR* dir = opendir("/dev/input");
    if (!dir) return false;
    while (dirent* d = readdir(dir)) {
      if (std::strncmp(d->d_name, "event", 5) != 0) continue;
      const std::string path = std::string("/dev/input/") + d->d_name;
      const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd < 0) continue;
      libevdev* dev = nullptr;
      if (libevdev_new_from_fd(fd, &dev) != 0) {
        close(fd);
        continue;
      }
      const bool pointer = (libevdev_has_event_code(dev, EV_REL, REL_X) && libevdev_has_event_code(dev, EV_REL, REL_Y)) ||
                           (libevdev_has_event_code(dev, EV_ABS, ABS_X) && libevdev_has_event_code(dev, EV_ABS, ABS_Y));
      if (!pointer) {
        libevdev_free(dev);
        close(fd);
        continue;
      }
      RawDevice rd;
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
RawEventSource*& Installed() {
  static RawEventSource* s = nullptr;
  return s;
}

RawEventSource* Current() {
  std::lock_guard<std::mutex> g(SourceLock());
  if (Installed()) return Installed();
#if defined(MESORA_HAVE_EVDEV)
  static EvdevSource* system = new EvdevSource;  // lives for the process
  return system;
#else
  return nullptr;
#endif
}

}  // namespace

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
