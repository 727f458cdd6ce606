// The stand-in host's clipboard, seeded random numbers, the exit codes of
// programs started without waiting, the register forms issued for a
// record, and the order window's small widgets: the clock button, the
// drawing-object watchdog and the acrylic overlay.
#include <sys/types.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "host/lodrik/dialogs/dialogs_runtime.h"
#include "host/lodrik/core/lodrik.h"
#include "hostapi/lodrik_exports.h"
#include "hostapi/trubek.h"
#include "hostapi/window_widgets.h"
#include "platform/canvas.h"

namespace lodrik {
namespace {

// Guards the state below; the widgets outside the namespace lock it too.
std::mutex g_mutex;
std::string g_clipboard;  // module code page
// Starts from a fixed seed, so the numbers repeat from run to run until HostSeedRandom is called.
std::mt19937 g_random{1};
std::map<int, int> g_exitCodes;  // programs seen ended: their codes
struct IssuedForm {
  int registerId = 0;
  int copies = 0;
  std::vector<unsigned char> record;
};
int g_formsIssued = 0;
IssuedForm g_lastForm;
int g_overlaysAlive = 0, g_overlaysMade = 0, g_watchdogActivations = 0;

// Cannot be mistaken for a real code: an exit status is at most 255.
constexpr int kStillActive = 259;

// The clock's face text: the time of the host's clock, hours and minutes.
std::string ClockText() {
  char now[9] = {};
  HostCurrentTime(now);
  // The literal is split because "\x01c" would be read as the single character 0x1C.
  return std::string("\x01" "c\x01") + std::string(now, 5);
}

// The caption of the clock's control in the running dialog follows the
// face (what a script or the character-cell rendering reads).
void ShowClockCaption(int controlId) {
  // Without a running dialog, or without this control in it, nothing is changed.
  auto* d = reinterpret_cast<RunningDialog*>(HostCurrentDialog(0));
  if (ControlState* c = d ? d->Find(controlId) : nullptr) c->caption = ClockText();
}

}  // namespace

int HostClipboardText(char* out, int size) {
  if (!out || size <= 0) return 0;
  std::lock_guard lock(g_mutex);
  const size_t n = g_clipboard.size() < static_cast<size_t>(size) ? g_clipboard.size() : static_cast<size_t>(size) - 1;
  std::memcpy(out, g_clipboard.data(), n);
  out[n] = 0;
  return static_cast<int>(n);
}

void HostTestSetClipboardText(const char* text) {
  std::string local = text ? ConvertText(trubek::kUtf8, trubek::kMazovia, text) : std::string();
  std::lock_guard lock(g_mutex);
  g_clipboard = std::move(local);
}

void HostSeedRandom(uint32_t seed) {
  std::lock_guard lock(g_mutex);
  g_random.seed(seed);
}

// A limit of 6 gives 0 to 5. A limit of 0 or less gives 0 and leaves the generator's sequence
// where it was.
int HostRandom(int below) {
  if (below <= 0) return 0;
  std::lock_guard lock(g_mutex);
  return std::uniform_int_distribution<int>(0, below - 1)(g_random);
}

// The handle is the child's process id. Returns its exit code, kStillActive while it runs, or -1
// when it cannot be waited for.
int HostProgramExitCode(int handle) {
  if (handle <= 0) return -1;
  std::lock_guard lock(g_mutex);
  // Looked up first, because waitpid reports an ended child once; a second wait would fail and
  // give -1.
  if (auto it = g_exitCodes.find(handle); it != g_exitCodes.end()) return it->second;
  int status = 0;
  const pid_t got = waitpid(static_cast<pid_t>(handle), &status, WNOHANG);
  if (got == 0) return kStillActive;
  if (got != handle) return -1;
  // A program ended by a signal gives 128 plus the signal's number, so signal 9 gives 137.
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  g_exitCodes[handle] = code;
  return code;
}

int HostBeginRegisterForm(RegisterDescriptor* descriptor, void* record) {
  return descriptor && record ? 0 : -1;
}

namespace {

// A text field of a form's record (module code page, NUL-ended within size).
std::string FormField(const unsigned char* record, size_t size, size_t at, size_t width) {
  // A field that starts past the record is empty and one that runs over its end is cut: width 100
  // at 2115 in a record of 2,120 bytes reads 5.
  if (at >= size) return {};
  const size_t n = std::min(width, size - at);
  const void* zero = std::memchr(record + at, 0, n);
  return std::string(reinterpret_cast<const char*>(record + at),
                     zero ? static_cast<const unsigned char*>(zero) - (record + at) : n);
}

// The tickets' form (register 177) as this station prints it: one ticket
// a copy, appended to BILETY.TXT of the data folder (UTF-8): the order's
// number, the product loaded for the form, the order's description and
// label. A file that cannot be written fails the issue.
int PrintTicketForms(const unsigned char* record, size_t size, int copies) {
  constexpr size_t kNumberAt = 1451, kNumberWidth = 32, kDescriptionAt = 2115, kDescriptionWidth = 100;
  // The product name's offset and width apply to the current record of register 49, the others to
  // the ticket's own record.
  constexpr size_t kLabelAt = 2326, kLabelWidth = 16, kProductNameAt = 2, kProductNameWidth = 120;
  std::string product;
  // Without a current record in register 49 the product line stays blank and the ticket is still
  // printed.
  if (RegisterDescriptor* goods = HostGetRegisterDescriptor(49); goods && goods->currentRecord)
    product = FormField(static_cast<const unsigned char*>(goods->currentRecord), goods->recordSize, kProductNameAt,
                        kProductNameWidth);
  std::string ticket = "BILET " + FormField(record, size, kNumberAt, kNumberWidth) + "\n" + product + "\n" +
                       FormField(record, size, kDescriptionAt, kDescriptionWidth) + "\n" +
                       FormField(record, size, kLabelAt, kLabelWidth) + "\n----\n";
  ticket = ConvertText(trubek::kMazovia, trubek::kUtf8, ticket);
  const std::string folder = Settings().dataFolder.empty() ? "." : Settings().dataFolder;
  FILE* f = std::fopen((folder + "/BILETY.TXT").c_str(), "ab");
  if (!f) return -1;
  bool written = true;
  for (int i = 0; i < copies && written; ++i) written = std::fwrite(ticket.data(), 1, ticket.size(), f) == ticket.size();
  // fclose comes first so the file is closed even after a failed write; its result counts because
  // buffered bytes may only reach the file there.
  written = std::fclose(f) == 0 && written;
  return written ? 0 : -1;
}

}  // namespace

// The form is counted and kept before printing, so one whose ticket file fails still shows in the
// test counters. The record must hold descriptor->recordSize bytes. The lock, held throughout,
// keeps the tickets of two threads apart.
int HostIssueRegisterForm(RegisterDescriptor* descriptor, const void* record, int copies) {
  if (!descriptor || !record || copies <= 0) return -1;
  std::lock_guard lock(g_mutex);
  ++g_formsIssued;
  g_lastForm.registerId = descriptor->registerId;
  g_lastForm.copies = copies;
  const auto* bytes = static_cast<const unsigned char*>(record);
  g_lastForm.record.assign(bytes, bytes + descriptor->recordSize);
  if (descriptor->registerId == 177) return PrintTicketForms(bytes, descriptor->recordSize, copies);
  return 0;
}

// Returns the count from before the clearing, which also drops the kept record.
int HostTestIssuedForms(int clear) {
  std::lock_guard lock(g_mutex);
  const int n = g_formsIssued;
  if (clear) {
    g_formsIssued = 0;
    g_lastForm = IssuedForm{};
  }
  return n;
}

// The pointer leads into g_lastForm and is good only until the next issue or clear. It is null
// when no record is kept.
const void* HostTestLastIssuedForm(int* registerId, int* copies) {
  std::lock_guard lock(g_mutex);
  if (registerId) *registerId = g_lastForm.registerId;
  if (copies) *copies = g_lastForm.copies;
  return g_lastForm.record.empty() ? nullptr : g_lastForm.record.data();
}

int HostTestWidgetCounts(int which) {
  std::lock_guard lock(g_mutex);
  switch (which) {
    case 0: return g_overlaysAlive;
    case 1: return g_overlaysMade;
    case 2: return g_watchdogActivations;
    default: return -1;
  }
}

}  // namespace lodrik

// ---- the widgets -------------------------------------------------------------

OvZegarekButton::OvZegarekButton(int controlId) : OvCustomButton(controlId, 5, 0) {}
OvZegarekButton::~OvZegarekButton() = default;

void OvZegarekButton::Start() {
  // Set before Refresh, as GetText and Paint show no time until it is true.
  started_ = true;
  lodrik::ShowClockCaption(GetControlId());
  Refresh();
}

// Returns 1 with the clock's text, its leading marker included, or 0 with an empty text before
// Start.
int OvZegarekButton::GetText(char* out, int outSize, int, int) {
  if (!out || outSize <= 0) return 0;
  out[0] = 0;
  if (!started_) return 0;
  std::snprintf(out, static_cast<size_t>(outSize), "%s", lodrik::ClockText().c_str());
  return 1;
}

void OvZegarekButton::Paint(platform::Canvas& dc, int state, RECT* r) {
  if (!r) return;
  const COLORREF face = (state & kButtonPressed) ? RGB(0xC0, 0xC0, 0xC0) : RGB(0xF0, 0xF0, 0xF0);
  dc.FillRect(*r, face);
  if (!started_) return;
  lodrik::ShowClockCaption(GetControlId());
  char now[9] = {};
  lodrik::HostCurrentTime(now);
  platform::FontDescription font;
  // Two thirds of the button's height: 30 gives 20.
  font.height = (r->bottom - r->top) * 2 / 3;
  font.weight = FW_BOLD;
  dc.SetFont(font);
  dc.SetTextColour(RGB(0, 0, 0));
  RECT text = *r;
  dc.DrawText(std::string_view(now, 5), &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

GdiWatchDog::GdiWatchDog() = default;
GdiWatchDog::~GdiWatchDog() = default;
// Copies nothing: the target keeps its own initialised_ and active_.
GdiWatchDog& GdiWatchDog::operator=(const GdiWatchDog&) { return *this; }

void GdiWatchDog::Init() { initialised_ = true; }

// Returns the previous state, 1 or 0. A nonzero call counts as an activation even when already
// active; turning it off lowers no count.
int GdiWatchDog::Activate(int on) {
  const int before = active_ ? 1 : 0;
  active_ = on != 0;
  if (active_) {
    std::lock_guard lock(lodrik::g_mutex);
    ++lodrik::g_watchdogActivations;
  }
  return before;
}

ZaslonaAkrylowa::ZaslonaAkrylowa(int controlId, int kind, double blur, int opacity, int colour)
    : controlId_(controlId), kind_(kind), blur_(blur), opacity_(opacity), colour_(colour) {
  // The count of overlays made only grows, while the count alive falls again in the destructor.
  std::lock_guard lock(lodrik::g_mutex);
  ++lodrik::g_overlaysAlive;
  ++lodrik::g_overlaysMade;
}

ZaslonaAkrylowa::~ZaslonaAkrylowa() {
  std::lock_guard lock(lodrik::g_mutex);
  --lodrik::g_overlaysAlive;
}
