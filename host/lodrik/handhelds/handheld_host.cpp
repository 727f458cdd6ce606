// The host side of the handheld exchange: the TCP file-transfer server (one
// thread per connection, limits of connections in all and per peer, time
// limits for a request and between requests, a stop that ends every wait),
// wide file searches and whole-file reads, directory change notifications
// on inotify, waits and the performance counter on the host's clock, the
// exchange's progress window with its log lines, keys from the dialog script, and the
// services that are only recorded (firewall, folder tool, window options).
#include <arpa/inet.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/lodrik/core/clock.h"
#include "host/lodrik/dialogs/dialog_host.h"
#include "host/lodrik/dialogs/dialogs_runtime.h"
#include "host/lodrik/core/lodrik.h"
#include "host/lodrik/dialogs/templates.h"
#include "hostapi/lodrik_exports.h"
#include "hostapi/trubek.h"
#include "platform/canvas.h"
#include "platform/window.h"

namespace lodrik {
namespace {

std::string Utf8Of(const char16_t* text) { return text ? platform::Utf16ToUtf8(text) : std::string(); }

std::u16string Utf16Of(const std::string& utf8) {
  std::u16string out(utf8.size() + 1, u'\0');
  const int n = trubek_Convert(trubek::kUtf8, trubek::kUtf16, utf8.data(), static_cast<int>(utf8.size()),
                               out.data(), static_cast<int>(out.size() * sizeof(char16_t)));
  out.resize(n < 0 ? 0 : static_cast<size_t>(n) / sizeof(char16_t));
  return out;
}

// A module path (UTF-16, '\' or '/' between parts) as Linux takes it.
std::string NativeOf(const char16_t* path) {
  std::string p = Utf8Of(path);
  std::replace(p.begin(), p.end(), '\\', '/');
  return p;
}

// The journal of recorded calls (HostTestHandheldCalls).
std::mutex g_journalMutex;
std::string g_journal;
void Record(const std::string& entry) {
  std::lock_guard lock(g_journalMutex);
  if (g_journal.size() < 65536) g_journal += entry + ";";
}

// ---- the TCP server ----

constexpr int kReadBlock = 16384;
constexpr int kSendWaitMs = 5000;
constexpr int kStepMs = 50;

struct Connection {
  int fd = -1;
  uint32_t peer = 0;       // the peer's address (network order)
  bool busy = false;       // a thread serves the slot
  bool finished = false;   // that thread has ended and waits to be joined
  std::thread thread;
  std::mutex sendMutex;
};

struct TcpServer {
  HostTcpEventFn handler = nullptr;
  void* context = nullptr;
  std::string address;
  int maxConnections = 16;
  int idleTimeoutMs = 30000;
  int requestTimeoutMs = 30000;
  int connectionsPerPeer = 0;  // 0: no limit of its own
  int listenFd = -1;
  int port = 0;
  std::atomic<bool> stopping{false};
  std::thread acceptThread;
  std::mutex mutex;
  std::condition_variable changed;
  bool running = false;
  bool ended = false;
  std::vector<std::unique_ptr<Connection>> connections;
};

using SteadyClock = std::chrono::steady_clock;

bool Elapsed(SteadyClock::time_point since, int limitMs) {
  return limitMs > 0 && SteadyClock::now() - since >= std::chrono::milliseconds(limitMs);
}

void CloseConnection(TcpServer& s, int index) {
  Connection& c = *s.connections[static_cast<size_t>(index)];
  s.handler(s.context, 2, index, nullptr, 0);
  std::lock_guard lock(c.sendMutex);
  ::close(c.fd);
  c.fd = -1;
}

// Serves one connection until the peer closes it, the server stops, the
// connection waits too long for a request, or a request is not whole
// within its time limit (counted from its first byte, however the bytes
// trickle in).
void ServeConnection(TcpServer* s, int index) {
  Connection& c = *s->connections[static_cast<size_t>(index)];
  std::vector<char> block(kReadBlock);
  auto idleSince = SteadyClock::now();
  auto requestSince = idleSince;
  bool inRequest = false;
  while (!s->stopping) {
    if (inRequest ? Elapsed(requestSince, s->requestTimeoutMs) : Elapsed(idleSince, s->idleTimeoutMs)) break;
    pollfd p{c.fd, POLLIN, 0};
    const int r = ::poll(&p, 1, kStepMs);
    if (r < 0 && errno != EINTR) break;
    if (r <= 0) continue;
    const ssize_t n = ::recv(c.fd, block.data(), block.size(), 0);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) break;
    if (!inRequest) {
      inRequest = true;
      requestSince = SteadyClock::now();
    }
    // The handler answers whether a request is still unfinished.
    if (s->handler(s->context, 1, index, block.data(), static_cast<int>(n)) == 0) {
      inRequest = false;
      idleSince = SteadyClock::now();
    }
  }
  CloseConnection(*s, index);
  std::lock_guard lock(s->mutex);
  c.finished = true;
}

void JoinFinished(TcpServer& s, bool all) {
  for (auto& c : s.connections) {
    bool join = false;
    {
      std::lock_guard lock(s.mutex);
      join = c->busy && (c->finished || all);
    }
    if (!join) continue;
    if (c->thread.joinable()) c->thread.join();
    std::lock_guard lock(s.mutex);
    c->busy = false;
    c->finished = false;
  }
}

// A free slot for a peer, -1 when the server is full, -2 when the peer
// holds as many as it may. Under s.mutex.
int FreeSlot(const TcpServer& s, uint32_t peer) {
  int index = -1, held = 0;
  for (size_t i = 0; i < s.connections.size(); ++i) {
    const Connection& c = *s.connections[i];
    if (!c.busy) {
      if (index < 0) index = static_cast<int>(i);
    } else if (c.peer == peer) {
      ++held;
    }
  }
  if (s.connectionsPerPeer > 0 && held >= s.connectionsPerPeer) return -2;
  return index;
}

void AcceptLoop(TcpServer* s) {
  {
    std::lock_guard lock(s->mutex);
    s->running = true;
  }
  s->changed.notify_all();
  while (!s->stopping) {
    pollfd p{s->listenFd, POLLIN, 0};
    const int r = ::poll(&p, 1, kStepMs);
    JoinFinished(*s, false);
    if (r <= 0) continue;
    // Every waiting peer is taken (or refused) before the next wait.
    for (int taken = 0; taken < 256 && !s->stopping; ++taken) {
      sockaddr_in peer{};
      socklen_t length = sizeof peer;
      const int fd =
          ::accept4(s->listenFd, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (fd < 0) break;
      int index;
      {
        std::lock_guard lock(s->mutex);
        index = FreeSlot(*s, peer.sin_addr.s_addr);
      }
      char text[INET_ADDRSTRLEN] = "";
      ::inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
      if (index < 0) {
        // Refused at once: the peer sees its connection closed.
        Record(std::string(index == -2 ? "TcpPeerLimit(" : "TcpLimit(") + text + ")");
        ::close(fd);
        continue;
      }
      if (s->handler(s->context, 0, index, text, static_cast<int>(std::strlen(text))) == 0) {
        ::close(fd);
        continue;
      }
      Connection& c = *s->connections[static_cast<size_t>(index)];
      c.fd = fd;
      c.peer = peer.sin_addr.s_addr;
      {
        std::lock_guard lock(s->mutex);
        c.busy = true;
        c.finished = false;
      }
      c.thread = std::thread(ServeConnection, s, index);
    }
  }
  JoinFinished(*s, true);
  ::close(s->listenFd);
  s->listenFd = -1;
  {
    std::lock_guard lock(s->mutex);
    s->running = false;
    s->ended = true;
  }
  s->changed.notify_all();
}

// ---- change notifications ----

int WaitReadable(int fd, int timeoutMs) {
  const bool fixed = Clock::IsFixed();
  pollfd p{fd, POLLIN, 0};
  int r;
  do r = ::poll(&p, 1, fixed ? 0 : std::max(timeoutMs, 0));
  while (r < 0 && errno == EINTR);
  if (r < 0) return -1;
  if (r == 0) {
    if (fixed) Clock::Advance(timeoutMs);
    return 258;
  }
  return 0;
}

// ---- the progress window ----

struct ProgressWindow {
  int templateId = 0;
  std::string caption, title, footer;  // UTF-8
  std::vector<std::string> lines;      // UTF-8
  std::string captionMz, titleMz, footerMz;
  std::vector<std::string> linesMz;    // as the module gave them
  // With a window system, the window that shows it, painted again when
  // the loop pumps after a change.
  std::unique_ptr<platform::Window> window;
  bool changed = false;
};

// The window's template with its texts: the caption as the title, the
// first label the title line, the list's place taken by the last lines
// that fit, the last label the footer.
platform::Image PaintProgressWindow(const ProgressWindow& w) {
  const TemplateBlock* block = StoredTemplateBlock();
  const DialogTemplate* stored = block ? block->Find(w.templateId) : nullptr;
  if (!stored) return {};
  DialogTemplate t = *stored;
  t.title = w.captionMz;
  std::vector<TemplateControl> controls;
  int labels = 0;
  for (const TemplateControl& c : t.controls) {
    if (c.type == 4 && (c.group & 0x20)) {
      const size_t rows = static_cast<size_t>(std::max<int16_t>(c.height, 1));
      const size_t first = w.linesMz.size() > rows ? w.linesMz.size() - rows : 0;
      for (size_t i = first; i < w.linesMz.size(); ++i) {
        TemplateControl line;
        line.type = 3;
        line.id = static_cast<uint16_t>(c.id + 1000 + (i - first));
        line.x = c.x;
        line.y = static_cast<int16_t>(c.y + (i - first));
        line.width = c.width;
        line.height = 1;
        line.caption = w.linesMz[i];
        controls.push_back(line);
      }
      continue;
    }
    TemplateControl copy = c;
    if (c.type == 3 && labels++ == 0 && !w.titleMz.empty()) copy.caption = w.titleMz;
    controls.push_back(copy);
  }
  t.controls = std::move(controls);
  return PaintTemplate(t, nullptr);
}

std::mutex g_windowMutex;
ProgressWindow* g_window = nullptr;  // the window shown, if any
std::string g_lastWindow;            // what the last window showed

// The keys the progress window's window took (Enter, Esc; its close is
// Esc), for the loop's HostPollKeys. Their own lock: the window system
// hands them over while a pump waits in it.
std::mutex g_windowKeysMutex;
std::deque<int> g_windowKeys;

constexpr int kEnterKey = 13, kCancelKey = 0x5002;

void WindowKey(const platform::WindowEvent& e) {
  int key = 0;
  if (e.kind == platform::WindowEvent::Kind::kClose) key = kCancelKey;
  else if (e.kind == platform::WindowEvent::Kind::kKey && e.key == 0x1B) key = kCancelKey;
  else if (e.kind == platform::WindowEvent::Kind::kKey && e.key == 0x0D) key = kEnterKey;
  if (!key) return;
  std::lock_guard lock(g_windowKeysMutex);
  g_windowKeys.push_back(key);
}

// The window's key among those asked for, 0 when none came.
int TakeWindowKey(const std::vector<int>& keys) {
  std::lock_guard lock(g_windowKeysMutex);
  for (auto it = g_windowKeys.begin(); it != g_windowKeys.end(); ++it)
    if (std::find(keys.begin(), keys.end(), *it) != keys.end()) {
      const int key = *it;
      g_windowKeys.erase(it);
      return key;
    }
  return 0;
}

// Opens the window of the progress window being shown (a display only).
void OpenProgressScreen(ProgressWindow& w) {
  platform::WindowSystem* windows = DialogWindows();
  if (!windows) return;
  const platform::Image picture = PaintProgressWindow(w);
  if (picture.Width() <= 0) return;
  {
    std::lock_guard lock(g_windowKeysMutex);
    g_windowKeys.clear();
  }
  platform::WindowOptions options;
  options.title = w.caption;
  options.width = picture.Width();
  options.height = picture.Height();
  options.monitor = ProgramMonitor(*windows);
  w.window = windows->Open(options, &WindowKey);
  if (w.window) w.window->Show(picture);
}

std::string Describe(const ProgressWindow& w) {
  std::string out = w.caption + "\n" + w.title + "\n" + w.footer + "\n";
  for (const std::string& l : w.lines) out += l + "\n";
  return out;
}

struct FileSearch {
  std::string folder;
};

}  // namespace

void* HostTcpServerCreate(HostTcpEventFn handler, void* context) {
  if (!handler) return nullptr;
  auto* s = new TcpServer;
  s->handler = handler;
  s->context = context;
  return s;
}

void HostTcpServerDestroy(void* server) {
  auto* s = static_cast<TcpServer*>(server);
  if (!s) return;
  HostTcpServerStop(s);
  if (s->acceptThread.joinable()) s->acceptThread.join();
  if (s->listenFd >= 0) ::close(s->listenFd);
  delete s;
}

int HostTcpServerSetup(void* server, const char* address, int maxConnections, int idleTimeoutMs) {
  auto* s = static_cast<TcpServer*>(server);
  if (!s || maxConnections < 1 || maxConnections > 256 || idleTimeoutMs < 0) return -1;
  std::lock_guard lock(s->mutex);
  if (s->running) return -1;
  s->address = address ? address : "";
  s->maxConnections = maxConnections;
  s->idleTimeoutMs = idleTimeoutMs;
  s->requestTimeoutMs = idleTimeoutMs;
  return 0;
}

int HostTcpServerSetLimits(void* server, int connectionsPerPeer, int requestTimeoutMs) {
  auto* s = static_cast<TcpServer*>(server);
  if (!s || connectionsPerPeer < 0 || requestTimeoutMs < 0) return -1;
  std::lock_guard lock(s->mutex);
  if (s->running) return -1;
  s->connectionsPerPeer = connectionsPerPeer;
  s->requestTimeoutMs = requestTimeoutMs;
  return 0;
}

int HostTcpServerStart(void* server, int port) {
  auto* s = static_cast<TcpServer*>(server);
  if (!s || port < 0 || port > 65535 || s->listenFd >= 0 || s->acceptThread.joinable()) return -1;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  if (s->address.empty())
    a.sin_addr.s_addr = htonl(INADDR_ANY);
  else if (::inet_pton(AF_INET, s->address.c_str(), &a.sin_addr) != 1)
    return -1;
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  const int yes = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 128) != 0) {
    ::close(fd);
    return -1;
  }
  socklen_t length = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
  s->port = ntohs(a.sin_port);
  s->listenFd = fd;
  s->stopping = false;
  s->ended = false;
  s->connections.clear();
  for (int i = 0; i < s->maxConnections; ++i) s->connections.push_back(std::make_unique<Connection>());
  s->acceptThread = std::thread(AcceptLoop, s);
  return 0;
}

int HostTcpServerWaitStarted(void* server, int timeoutMs, int) {
  auto* s = static_cast<TcpServer*>(server);
  if (!s) return -1;
  std::unique_lock lock(s->mutex);
  return s->changed.wait_for(lock, std::chrono::milliseconds(std::max(timeoutMs, 0)),
                             [&] { return s->running || s->ended; }) && s->running
             ? 0
             : -1;
}

void HostTcpServerStop(void* server) {
  if (auto* s = static_cast<TcpServer*>(server)) s->stopping = true;
}

int HostTcpServerWaitStopped(void* server, int timeoutMs, int) {
  auto* s = static_cast<TcpServer*>(server);
  if (!s) return -1;
  {
    std::unique_lock lock(s->mutex);
    if (!s->acceptThread.joinable()) return 0;
    if (!s->changed.wait_for(lock, std::chrono::milliseconds(std::max(timeoutMs, 0)), [&] { return s->ended; }))
      return -1;
  }
  s->acceptThread.join();
  return 0;
}

int HostTcpServerSend(void* server, const void* data, int length, int connection) {
  auto* s = static_cast<TcpServer*>(server);
  if (!s || length < 0 || (length > 0 && !data) || connection < 0 ||
      connection >= static_cast<int>(s->connections.size()))
    return -1;
  Connection& c = *s->connections[static_cast<size_t>(connection)];
  std::lock_guard lock(c.sendMutex);
  const char* p = static_cast<const char*>(data);
  int left = length;
  // Waits in short steps: a stop, or a peer that takes nothing for a
  // while, ends the send however much is left.
  auto progress = SteadyClock::now();
  while (left > 0) {
    if (c.fd < 0 || s->stopping) return -1;
    pollfd w{c.fd, POLLOUT, 0};
    const int r = ::poll(&w, 1, kStepMs);
    if (r < 0 && errno != EINTR) return -1;
    if (r <= 0) {
      if (Elapsed(progress, kSendWaitMs)) return -1;
      continue;
    }
    const ssize_t n = ::send(c.fd, p, static_cast<size_t>(left), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (n <= 0) return -1;
    p += n;
    left -= static_cast<int>(n);
    progress = SteadyClock::now();
  }
  return 0;
}

int HostTcpServerPort(void* server) {
  auto* s = static_cast<TcpServer*>(server);
  return s ? s->port : -1;
}

int HostNotify(int kind, int value) {
  Record("Notify(" + std::to_string(kind) + "," + std::to_string(value) + ")");
  return 0;
}

void* HostFindFirstFileWide(const char16_t* pattern, int attributes, char16_t* name, int size) {
  if (!pattern || !name || size <= 0) return nullptr;
  name[0] = 0;
  const std::string full = NativeOf(pattern);
  const size_t slash = full.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : full.substr(0, slash + 1);
  const std::string mask = slash == std::string::npos ? full : full.substr(slash + 1);
  std::vector<std::string> names;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    // Attribute 0x20 (and 0): files only.
    if ((attributes == 0 || (attributes & 0x20)) && !it->is_regular_file(ec)) continue;
    const std::string n = it->path().filename().string();
    if (::fnmatch(mask.c_str(), n.c_str(), FNM_CASEFOLD | FNM_PERIOD) == 0) names.push_back(n);
  }
  if (names.empty()) return nullptr;
  // The first by name, as the exchange's file service lists them.
  std::sort(names.begin(), names.end());
  const std::u16string w = Utf16Of(names.front());
  if (static_cast<int>(w.size()) + 1 > size) return nullptr;
  std::memcpy(name, w.c_str(), (w.size() + 1) * sizeof(char16_t));
  return new FileSearch{folder};
}

void HostFindCloseWide(void* search) { delete static_cast<FileSearch*>(search); }

void* HostReadWholeFileWide(const char16_t* path, int* length) {
  if (length) *length = 0;
  if (!path || !length) return nullptr;
  FILE* f = std::fopen(NativeOf(path).c_str(), "rb");
  if (!f) return nullptr;
  std::vector<char> bytes;
  char block[65536];
  size_t n;
  // At most what an int counts.
  while ((n = std::fread(block, 1, sizeof block, f)) > 0) {
    if (bytes.size() + n > 0x7fffffffu - 1) {
      std::fclose(f);
      return nullptr;
    }
    bytes.insert(bytes.end(), block, block + n);
  }
  const bool bad = std::ferror(f);
  std::fclose(f);
  if (bad) return nullptr;
  void* out = std::malloc(bytes.empty() ? 1 : bytes.size());
  if (!out) return nullptr;
  if (!bytes.empty()) std::memcpy(out, bytes.data(), bytes.size());
  *length = static_cast<int>(bytes.size());
  return out;
}

void HostFreeWholeFile(void* block) { std::free(block); }

int HostReplaceFileWide(const char16_t* from, const char16_t* to) {
  if (!from || !to) return -1;
  return ::rename(NativeOf(from).c_str(), NativeOf(to).c_str()) == 0 ? 0 : -1;
}

int HostDeleteFileWide(const char16_t* path) {
  if (!path) return -1;
  return ::unlink(NativeOf(path).c_str()) == 0 ? 0 : -1;
}

int HostOpenChangeNotification(const char16_t* folder, int subtree, int filter) {
  if (!folder || subtree) return -1;
  const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) return -1;
  uint32_t mask = 0;
  if (filter & 0x1) mask |= IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
  if (filter & 0x10) mask |= IN_CLOSE_WRITE | IN_MODIFY;
  std::string path = NativeOf(folder);
  if (path.empty()) path = ".";
  if (mask == 0 || ::inotify_add_watch(fd, path.c_str(), mask) < 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

int HostWaitChangeNotification(int handle, int timeoutMs) {
  if (handle < 0) return -1;
  return WaitReadable(handle, timeoutMs);
}

int HostNextChangeNotification(int handle) {
  if (handle < 0) return -1;
  char events[4096];
  while (::read(handle, events, sizeof events) > 0) {
  }
  return 0;
}

void HostCloseChangeNotification(int handle) {
  if (handle >= 0) ::close(handle);
}

void HostSleep(int milliseconds) {
  if (milliseconds <= 0) return;
  if (Clock::IsFixed())
    Clock::Advance(milliseconds);
  else
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

int64_t HostPerformanceCounter(int64_t* frequency) {
  if (frequency) *frequency = 1000000;
  if (Clock::IsFixed()) return Clock::NowMs() * 1000;
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void* HostShowProgressWindow(int templateId, const char* caption, const char* title, int style, const char* footer) {
  auto* w = new ProgressWindow;
  w->templateId = templateId;
  w->caption = ConvertText(trubek::kMazovia, trubek::kUtf8, caption ? caption : "");
  w->title = ConvertText(trubek::kMazovia, trubek::kUtf8, title ? title : "");
  w->footer = ConvertText(trubek::kMazovia, trubek::kUtf8, footer ? footer : "");
  w->captionMz = caption ? caption : "";
  w->titleMz = title ? title : "";
  w->footerMz = footer ? footer : "";
  char styleText[16];
  std::snprintf(styleText, sizeof styleText, "%#x", static_cast<unsigned>(style));
  Record("Window(" + std::to_string(templateId) + "," + w->caption + "," + styleText + ")");
  OpenProgressScreen(*w);
  std::lock_guard lock(g_windowMutex);
  delete g_window;
  g_window = w;
  g_lastWindow = Describe(*w);
  return w;
}

void HostProgressWindowChanged(void* window, int index, const char* line) {
  std::lock_guard lock(g_windowMutex);
  auto* w = static_cast<ProgressWindow*>(window);
  if (!w || w != g_window) return;
  if (index < 0) {
    w->lines.clear();
    w->linesMz.clear();
  } else if (index < 100000) {
    if (static_cast<size_t>(index) >= w->lines.size()) {
      w->lines.resize(static_cast<size_t>(index) + 1);
      w->linesMz.resize(static_cast<size_t>(index) + 1);
    }
    w->lines[static_cast<size_t>(index)] = ConvertText(trubek::kMazovia, trubek::kUtf8, line ? line : "");
    w->linesMz[static_cast<size_t>(index)] = line ? line : "";
  }
  w->changed = true;
  g_lastWindow = Describe(*w);
}

void HostCloseProgressWindow(void* window) {
  std::lock_guard lock(g_windowMutex);
  auto* w = static_cast<ProgressWindow*>(window);
  if (!w || w != g_window) return;
  Record("CloseWindow()");
  g_lastWindow = Describe(*w);
  delete g_window;
  g_window = nullptr;
}

int HostPollKeys(int key, va_list more) {
  std::vector<int> keys;
  for (int k = key; k != 0; k = va_arg(more, int)) keys.push_back(k);
  // Headless, the keys come from the dialog script: "key 0x1000", "key
  // Enter", "key Esc" (cancel). "tick <ms>" lets the window run that long
  // on the host's clock (the waits of its loop move a fixed clock) before
  // the steps after it are seen.
  static int tickLine = -1;
  static int64_t tickFrom = 0;
  while (TakeDialogScriptStepIf([&](const ScriptStep& s) {
    int ms = 0;
    if (s.verb != "tick" || s.args.size() != 1 || !ScriptNumber(s.args[0], &ms)) return false;
    if (tickLine != s.line) {
      tickLine = s.line;
      tickFrom = Clock::NowMs();
    }
    if (Clock::NowMs() - tickFrom < ms) return false;
    tickLine = -1;
    return true;
  })) {
  }
  int found = 0;
  TakeDialogScriptStepIf([&](const ScriptStep& s) {
    if (s.verb != "key" || s.args.size() != 1) return false;
    int code = 0;
    if (s.args[0] == "Enter")
      code = 13;
    else if (s.args[0] == "Esc")
      code = 0x5002;
    else if (!ScriptNumber(s.args[0], &code))
      return false;
    if (std::find(keys.begin(), keys.end(), code) == keys.end()) return false;
    found = code;
    return true;
  });
  // The script's keys first, then the window's.
  return found ? found : TakeWindowKey(keys);
}

int HostSetWindowOption(int option, int value) {
  char text[64];
  std::snprintf(text, sizeof text, "WindowOption(%#x,%d)", static_cast<unsigned>(option), value);
  Record(text);
  return 0;
}

int HostResetFirewall(int a, int b, int mode) {
  Record("Firewall(" + std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(mode) + ")");
  return 0;
}

int HostFolderTool(const char* folder) {
  Record("FolderTool(" + ConvertText(trubek::kMazovia, trubek::kUtf8, folder ? folder : "") + ")");
  // In a window the exchange folder opens in the desktop's file manager;
  // headless it is only noted. A folder that is not there is told in a box.
  if (!DialogWindows()) return 0;
  char local[4096];
  std::error_code ec;
  if (HostLocalPath(local, sizeof local, folder) < 0 || !std::filesystem::is_directory(local, ec)) {
    constexpr int kOkBox = 0x2001;
    ShowBox("Uwaga", ConvertText(trubek::kUtf8, trubek::kMazovia, "Nie ma katalogu plików wymiany:\n") + (folder ? folder : ""),
            kOkBox, 0);
    return -1;
  }
  return OpenWithDesktopOpener(local);
}

const char* HostTestHandheldCalls(int clear) {
  thread_local std::string copy;
  std::lock_guard lock(g_journalMutex);
  copy = g_journal;
  if (clear) g_journal.clear();
  return copy.c_str();
}

const char* HostTestProgressWindow(int clear) {
  thread_local std::string copy;
  std::lock_guard lock(g_windowMutex);
  copy = g_lastWindow;
  if (clear) g_lastWindow.clear();
  return copy.c_str();
}

void HostWriteLogFile(const char* fileName, const char* line) {
  if (!fileName || !*fileName || !line) return;
  std::string name = ConvertText(trubek::kMazovia, trubek::kUtf8, fileName);
  std::replace(name.begin(), name.end(), '\\', '/');
  std::filesystem::path path(name);
  if (path.is_relative()) path = std::filesystem::path(Settings().dataFolder) / path;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  // One write per line, so that lines of several writers never mix.
  std::string text = line;
  text += "\r\n";
  const ssize_t written = ::write(fd, text.data(), text.size());
  (void)written;
  ::close(fd);
}

int HostSetControlUrl(int controlId, const char* url) { return HostSetControlText(controlId, url ? url : ""); }

// Headless, a "png <file>" step of the script paints the progress window
// while one is shown. With a display its window shows the last lines and
// takes its input.
int HostPumpMessages() {
  std::unique_lock lock(g_windowMutex);
  if (!g_window) return 0;
  if (g_window->window && g_window->changed) {
    g_window->changed = false;
    g_window->window->Show(PaintProgressWindow(*g_window));
  }
  if (g_window->window) {
    if (platform::WindowSystem* windows = DialogWindows()) {
      lock.unlock();
      windows->Wait(0);
      lock.lock();
      if (!g_window) return 0;
    }
  }
  std::string name;
  TakeDialogScriptStepIf([&](const ScriptStep& s) {
    if (s.verb != "png" || s.args.size() != 1) return false;
    name = s.args[0];
    return true;
  });
  if (name.empty()) return 0;
  const platform::Image picture = PaintProgressWindow(*g_window);
  lock.unlock();
  std::string error;
  if (name.find('/') != std::string::npos || name.find("..") != std::string::npos || PictureFolder().empty() ||
      !picture.WritePng(PictureFolder() + "/" + name, &error))
    AddDialogScriptFailure(0, "png: the progress window cannot be painted into " + name + " " + error);
  return 0;
}

}  // namespace lodrik
