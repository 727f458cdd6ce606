// The host's services behind the kitchen display: the layout store per
// template and view, column layouts, the control mover, the screen option
// and mode, time texts, the scale, the file chooser and the process end.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "host/lodrik/devices/com_devices.h"
#include "host/lodrik/dialogs/dialog_host.h"
#include "host/lodrik/dialogs/dialogs_runtime.h"
#include "host/lodrik/core/lodrik.h"
#include "hostapi/lodrik_exports.h"
#include "platform/serial.h"

namespace lodrik {

namespace {

// Keeps what the kitchen display asks of the host: saved control places, movers, screen settings,
// queued file choices and a main area set by tests. Layout and column calls work on the topmost
// running dialog and fail when there is none. Layouts go through a text file that is read afresh
// on each call and rewritten whole on a save. Movers are attached first and take effect only when
// the dialog is resized. The mutex guards the plain globals and the layout file, while the exit
// state is atomic and needs no lock.
std::mutex g_mutex;
uint32_t g_screenOptions = 0;
int g_screenMode = 0;
std::deque<std::string> g_chosenFiles;
std::atomic<bool> g_recordExits{false};
// Holds -1 while no exit has been recorded.
std::atomic<int> g_lastExit{-1};
bool g_mainAreaGiven = false;
int32_t g_mainArea[4] = {};

// The movers of running dialogs, by the dialog (and its template, so that a
// later dialog at the same address never takes an ended one's mover).
struct Mover {
  const DialogTemplate* source = nullptr;
  // Each pair is a control's id and a code: 10 makes the control grow with the dialog, 21 makes it
  // move with the dialog's far corner.
  std::vector<std::pair<int, int>> pairs;
};
std::map<const RunningDialog*, Mover> g_movers;

RunningDialog* TopDialog() { return reinterpret_cast<RunningDialog*>(HostCurrentDialog(0)); }

std::filesystem::path LayoutFile() { return std::filesystem::path(Settings().dataFolder) / "UKLADY.DAT"; }

// The store: one line per template and view, "<template> <view> <id>:x,y,w,h ...".
std::map<std::pair<int, int>, std::string> ReadLayouts() {
  std::map<std::pair<int, int>, std::string> out;
  std::ifstream in(LayoutFile());
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    int t = 0, v = 0;
    // A line that does not start with two numbers is left out of the map, so the next save drops
    // it from the file.
    if (!(s >> t >> v)) continue;
    std::string rest;
    // The rest keeps its leading space: "12 0 5:1,2,10,3" gives the key 12, 0 and the text "
    // 5:1,2,10,3". WriteLayouts relies on this and puts no space of its own after the view.
    std::getline(s, rest);
    out[{t, v}] = rest;
  }
  return out;
}

bool WriteLayouts(const std::map<std::pair<int, int>, std::string>& layouts) {
  // Written aside and renamed: a crash leaves the old store or the new one.
  const std::filesystem::path file = LayoutFile();
  const std::filesystem::path aside = file.string() + ".new";
  {
    std::ofstream out(aside, std::ios::trunc);
    for (const auto& [key, text] : layouts) out << key.first << ' ' << key.second << text << '\n';
    // Flushed before the test, so that a write error shows in the stream's state while the old
    // store is still in place. The block's end closes the file before the rename.
    out.flush();
    if (!out) return false;
  }
  std::error_code ec;
  std::filesystem::rename(aside, file, ec);
  return !ec;
}

// A caption is a run of columns ended by '\r', each an optional 'b', one character, a width and
// the text: "bl12Cena" has width 12. Reading stops at the first column with nothing after the
// optional 'b'. When parts is given it receives one entry per width, so the two share indexes.
std::vector<int> CaptionWidths(const std::string& caption, std::vector<std::string>* parts) {
  std::vector<int> widths;
  std::size_t start = 0;
  while (start < caption.size()) {
    std::size_t end = caption.find('\r', start);
    if (end == std::string::npos) end = caption.size();
    std::string column = caption.substr(start, end - start);
    start = end + 1;
    std::size_t i = (!column.empty() && column[0] == 'b') ? 1 : 0;
    if (i >= column.size()) break;
    char* numberEnd = nullptr;
    // The index skips the one character before the number. A column of that character alone leaves
    // strtol an empty string, which reads as 0.
    const long w = std::strtol(column.c_str() + i + 1, &numberEnd, 10);
    widths.push_back(static_cast<int>(w));
    if (parts) parts->push_back(column);
  }
  return widths;
}

}  // namespace

int HostSaveLayout(int templateId, int view) {
  RunningDialog* d = TopDialog();
  if (!d) return -1;
  std::ostringstream s;
  for (const ControlState& c : d->controls)
    s << ' ' << c.source->id << ':' << c.place.x << ',' << c.place.y << ',' << c.place.width << ','
      << c.place.height;
  std::lock_guard lock(g_mutex);
  // The lock spans both the read and the write; otherwise two saves at once could each start from
  // the same store and one would be lost.
  auto layouts = ReadLayouts();
  layouts[{templateId, view}] = s.str();
  return WriteLayouts(layouts) ? 0 : -1;
}

int HostLoadLayout(int templateId, int view) {
  RunningDialog* d = TopDialog();
  if (!d) return -1;
  std::string text;
  {
    // Held only while the store is read; the text is copied out and the dialog is changed after
    // the release.
    std::lock_guard lock(g_mutex);
    const auto layouts = ReadLayouts();
    const auto it = layouts.find({templateId, view});
    if (it == layouts.end()) return -1;
    text = it->second;
  }
  std::istringstream s(text);
  std::string item;
  while (s >> item) {
    int id = 0, x = 0, y = 0, w = 0, h = 0;
    // An item must give all five numbers and a size that is not negative, or it is passed over.
    // Ids the dialog lacks are ignored too, and controls the text does not mention keep their
    // place.
    if (std::sscanf(item.c_str(), "%d:%d,%d,%d,%d", &id, &x, &y, &w, &h) != 5 || w < 0 || h < 0) continue;
    if (ControlState* c = d->Find(id))
      c->place = HostPlacement{static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(w),
                               static_cast<int16_t>(h)};
  }
  return 0;
}

int HostGetColumnLayout(int controlId, int32_t* widths, int capacity) {
  RunningDialog* d = TopDialog();
  ControlState* c = d ? d->Find(controlId) : nullptr;
  if (!c) return -1;
  const std::vector<int> w = CaptionWidths(c->caption, nullptr);
  // At most capacity widths are written, yet the full column count is returned, so a caller may
  // pass null first to learn the size it needs.
  for (int i = 0; widths && i < capacity && i < static_cast<int>(w.size()); ++i) widths[i] = w[static_cast<size_t>(i)];
  return static_cast<int>(w.size());
}

int HostSetColumnLayout(int controlId, const int32_t* widths, int count) {
  RunningDialog* d = TopDialog();
  ControlState* c = d ? d->Find(controlId) : nullptr;
  if (!c || !widths) return -1;
  std::vector<std::string> parts;
  CaptionWidths(c->caption, &parts);
  std::string caption;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    std::string p = parts[i];
    // Columns past count keep the width they had.
    if (static_cast<int>(i) < count) {
      const std::size_t at = (!p.empty() && p[0] == 'b') ? 1 : 0;
      char* end = nullptr;
      std::strtol(p.c_str() + at + 1, &end, 10);
      // Only the number changes: "l10Nazwa" with 25 becomes "l25Nazwa". The end pointer looks into
      // p itself, which works because the new string is complete before it is assigned to p.
      p = p.substr(0, at + 1) + std::to_string(widths[i]) + std::string(end);
    }
    caption += p + '\r';
  }
  c->caption = caption;
  return 0;
}

// Reads two integers per pair and replaces the pairs attached to this dialog before. Nothing moves
// until HostResizeDialog.
int HostAttachMover(const int32_t* pairs, int pairCount) {
  RunningDialog* d = TopDialog();
  if (!d || !pairs || pairCount <= 0) return 0;
  std::lock_guard lock(g_mutex);
  Mover& mover = g_movers[d];
  mover.source = d->source;
  mover.pairs.clear();
  for (int i = 0; i < pairCount; ++i) mover.pairs.emplace_back(pairs[2 * i], pairs[2 * i + 1]);
  return pairCount;
}

int HostResizeDialog(int width, int height) {
  RunningDialog* d = TopDialog();
  if (!d || width <= 0 || height <= 0 || width > 1000 || height > 1000) return -1;
  // Movers work by the difference, so it must be taken before the new size is stored. Going from
  // 80x25 to 100x30 gives 20 and 5: a code 10 control of 40x10 becomes 60x15, and a code 21
  // control at 60,22 goes to 80,27.
  const int dx = width - d->place.width, dy = height - d->place.height;
  d->place.width = static_cast<int16_t>(width);
  d->place.height = static_cast<int16_t>(height);
  std::vector<std::pair<int, int>> movers;
  {
    std::lock_guard lock(g_mutex);
    const auto it = g_movers.find(d);
    // The address alone is not enough, since a later dialog may reuse it; the template must match
    // as well.
    if (it != g_movers.end() && it->second.source == d->source) movers = it->second.pairs;
  }
  for (const auto& [id, code] : movers) {
    ControlState* c = d->Find(id);
    if (!c) continue;
    if (code == 10) {
      // Shrinking stops at zero, so a size never turns negative.
      c->place.width = static_cast<int16_t>(std::max(0, c->place.width + dx));
      c->place.height = static_cast<int16_t>(std::max(0, c->place.height + dy));
    } else if (code == 21) {
      c->place.x = static_cast<int16_t>(c->place.x + dx);
      c->place.y = static_cast<int16_t>(c->place.y + dy);
    }
  }
  return 0;
}

int HostSetScreenOption(uint32_t option, int on) {
  std::lock_guard lock(g_mutex);
  const int before = static_cast<int>(g_screenOptions);
  // The option is a mask, so several bits can change at once: clearing 4 from 5 leaves 1, and the
  // call returns the earlier 5.
  g_screenOptions = on ? (g_screenOptions | option) : (g_screenOptions & ~option);
  return before;
}

int HostSetScreenMode(int mode) {
  std::lock_guard lock(g_mutex);
  const int before = g_screenMode;
  g_screenMode = mode;
  return before;
}

// The result is negative when b is earlier in the day, with no wrap at midnight: 23:59 to 00:01
// gives 60 - 86340 = -86280. A time that is null or does not read gives 0, the same as two equal
// times.
int HostSecondsBetween(const char* a, const char* b) {
  auto seconds = [](const char* t, int* out) {
    int h = 0, m = 0, s = 0;
    if (!t) return false;
    const int n = std::sscanf(t, "%d:%d:%d", &h, &m, &s);
    // Seconds may be left out and then count as 0; hours and minutes are required.
    if (n < 2 || h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 59) return false;
    *out = h * 3600 + m * 60 + s;
    return true;
  };
  int x = 0, y = 0;
  if (!seconds(a, &x) || !seconds(b, &y)) return 0;
  return y - x;
}

char* HostReplaceChar(char* text, int from, int to) {
  if (!text) return text;
  for (char* p = text; *p; ++p)
    if (static_cast<unsigned char>(*p) == static_cast<unsigned>(from & 0xFF)) *p = static_cast<char>(to);
  return text;
}

int HostTestProcessExits(int record) {
  g_recordExits = record != 0;
  // Reading the code also resets it to -1, so an exit is reported once.
  return g_lastExit.exchange(-1);
}

void HostExitProcess(int code) {
  if (g_recordExits) {
    g_lastExit = code;
    // While exits are recorded this call returns, so the caller's code after it runs on.
    return;
  }
  // A program a script drives and that ends on its own (the kitchen
  // terminal) still tells what of the script failed, and ends as the host
  // program does then.
  const std::vector<std::string> failures = lodrik::DialogScriptFailures();
  for (const std::string& f : failures) std::fprintf(stderr, "orvanta: %s\n", f.c_str());
  // A script failure overrides the caller's code, even a code of 0.
  if (!failures.empty()) code = 4;
  // Needed because _Exit runs no destructors or exit handlers and need not flush buffered output.
  std::fflush(nullptr);
  std::_Exit(code & 0xFF);
}

void HostTestQueueChosenFile(const char* path) {
  std::lock_guard lock(g_mutex);
  if (!path) {
    g_chosenFiles.clear();
    return;
  }
  g_chosenFiles.emplace_back(path);
}

int HostChooseFile(const char* title, const char* current, const char* filter, const char* filterName, char* out,
                   int outSize) {
  std::string chosen;
  bool queued = false;
  {
    // The lock is released before the chooser opens, so other calls are not held up while a person
    // decides.
    std::lock_guard lock(g_mutex);
    if (!g_chosenFiles.empty()) {
      chosen = g_chosenFiles.front();
      g_chosenFiles.pop_front();
      queued = true;
    }
  }
  // Nothing queued: in a window a person chooses (no filter asks for a
  // folder); headless the chooser is cancelled.
  if (!queued) {
    const std::string patterns = filter ? filter : "";
    chosen = ChooseFileInWindow(patterns.empty() ? platform::FileChoice::Kind::kFolder : platform::FileChoice::Kind::kOpen,
                                title, current ? current : "", patterns, filterName);
  }
  // An empty path counts as cancelled, a queued one included; it has already left the queue by
  // then.
  if (chosen.empty() || !out || outSize <= 0) return 0;
  std::snprintf(out, static_cast<std::size_t>(outSize), "%s", chosen.c_str());
  return 1;
}

void HostTestSetMainWindowArea(const int32_t* rect) {
  std::lock_guard lock(g_mutex);
  // A null rect withdraws the area given before, and HostMainWindowArea goes back to the screen's.
  g_mainAreaGiven = rect != nullptr;
  if (rect) std::memcpy(g_mainArea, rect, sizeof g_mainArea);
}

int HostMainWindowArea(int32_t* rect) {
  if (!rect) return -1;
  {
    std::lock_guard lock(g_mutex);
    if (g_mainAreaGiven) {
      std::memcpy(rect, g_mainArea, sizeof g_mainArea);
      return 0;
    }
  }
  int32_t screens[4] = {0, 0, 100 * kCellWidth, 30 * kCellHeight};
  // The defaults are set again because the call may have written to the array before reporting no
  // screen.
  if (HostScreenRects(screens, 1) < 1) {
    screens[0] = screens[1] = 0;
    screens[2] = 100 * kCellWidth;
    screens[3] = 30 * kCellHeight;
  }
  std::memcpy(rect, screens, sizeof screens);
  return 0;
}

int HostCellSize(int which) { return which == 0 ? kCellWidth : which == 1 ? kCellHeight : kTitleHeight; }

int HostAttachClock(int controlId) {
  RunningDialog* d = TopDialog();
  ControlState* c = d ? d->Find(controlId) : nullptr;
  if (!c) return -1;
  char now[9] = {};
  HostCurrentTime(now);
  // The literal is split because "\x01c" would be read as one hexadecimal escape. Only the first
  // five characters of the time are shown, and the caption is set once, at this call.
  c->caption = std::string("\x01" "c\x01") + std::string(now, 5);
  return 0;
}

}  // namespace lodrik
