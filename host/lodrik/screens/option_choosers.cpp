// The host's choosers and editors the module's basic options screen and
// options pages open, and the menu entries' settings dialogs of the
// internet-order service. Headless, every chooser takes the next queued
// answer (HostTestQueueChooserAnswer) and is cancelled without one; each
// call is noted in a log the tests read.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <iterator>
#include <string>
#include <vector>

#include "hostapi/lodrik_exports.h"
#include "host/lodrik/core/lodrik.h"
#include "host/lodrik/dialogs/dialog_host.h"
#include "host/lodrik/screens/record_and_document_windows.h"
#include "hostapi/trubek.h"

namespace lodrik {
namespace {

std::mutex g_mutex;
std::deque<std::string> g_answers;
std::string g_log;

void Note(const std::string& line) {
  std::lock_guard lock(g_mutex);
  g_log += line;
  g_log += '\n';
}

// The next queued answer; none (or "-") cancels.
std::optional<std::string> NextAnswer() {
  std::lock_guard lock(g_mutex);
  if (g_answers.empty()) return std::nullopt;
  std::string a = g_answers.front();
  g_answers.pop_front();
  if (a == "-") return std::nullopt;
  return a;
}

bool ParseLong(const std::string& text, long* out) {
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 0);
  if (end == text.c_str() || *end) return false;
  *out = v;
  return true;
}

constexpr int kProductRegister = 49;
constexpr int kProductNameOffset = 2;
constexpr int kProductNameSize = 121;

}  // namespace

// The chooser queue and log for the host's other choosers (the kiosk's).
std::optional<std::string> NextChooserAnswer() { return NextAnswer(); }
// Whether an answer (a cancelling "-" too) waits in the queue: in a window
// a person answers only what no queued answer does.
bool ChooserAnswerWaiting() {
  std::lock_guard lock(g_mutex);
  return !g_answers.empty();
}
void NoteChooserCall(const std::string& line) { Note(line); }

// The look settings name the scheme from now on (picture_tables_and_schemes.cpp); false
// for a number no scheme has or when the settings file was not written.
bool StoreLookScheme(int number);

namespace {

// The colour schemes by number, as the scheme list names them.
constexpr const char* kSchemeNames[] = {"Standardowy (szary)", "Niebieski", "Zielony", "Ciemny"};

// The scheme list in a window, starting at the scheme given: the number
// chosen, -1 when it was closed.
int ChooseSchemeInWindow(int scheme) {
  ListTextRows rows;
  for (int n = 0; n < static_cast<int>(std::size(kSchemeNames)); ++n)
    rows.texts.push_back(std::to_string(n) + "\r" + ConvertText(trubek::kUtf8, trubek::kMazovia, kSchemeNames[n]) + "\r");
  const int start = scheme >= 0 && scheme < static_cast<int>(rows.texts.size()) ? scheme : 0;
  return HostChooseListRow(ConvertText(trubek::kUtf8, trubek::kMazovia, "Schemat kolorów").c_str(), "l4Nr\rl-1Schemat\r",
                           &rows, 0, start);
}

}  // namespace

int HostChooseColourScheme(int scheme) {
  Note("scheme " + std::to_string(scheme));
  long v = 0;
  bool queued = false;
  {
    std::lock_guard lock(g_mutex);
    queued = !g_answers.empty();
  }
  if (!queued && DialogWindows()) {  // in a window a person chooses from the list
    const int chosen = ChooseSchemeInWindow(scheme);
    return chosen >= 0 && StoreLookScheme(chosen) ? chosen : -1;
  }
  const auto a = NextAnswer();
  if (!a || !ParseLong(*a, &v) || v < 0 || v > 0xFFFF) return -1;
  const int chosen = static_cast<int>(v);
  return StoreLookScheme(chosen) ? chosen : -1;
}

void HostConfigureScreenKeyboard(int mode) { Note("keyboard-settings " + std::to_string(mode)); }

int HostPrepareContractors(int a, int b) {
  Note("contractors " + std::to_string(a) + " " + std::to_string(b));
  return 0;
}

int HostWebOrderSettingsDialog() {
  Note("web-order-settings");
  return 0x5002;
}

int HostWebProductMappingDialog() {
  Note("web-product-mapping");
  return 0x5002;
}

// The colour and font choosers in a window (colour_font_windows.cpp).
std::optional<int32_t> ChooseColourInWindow(int32_t colour);
bool ChooseFontInWindow(void* fontRecord);

namespace {
// In a window, with no answer queued and no script step waiting, a
// person chooses.
bool ChosenInWindow() {
  std::lock_guard lock(g_mutex);
  return g_answers.empty() && DialogWindows() && !DialogScriptPending();
}
}  // namespace

int HostChooseColour(int32_t* colour) {
  Note("colour " + std::to_string(colour ? *colour : -1));
  if (colour && ChosenInWindow()) {
    const std::optional<int32_t> chosen = ChooseColourInWindow(*colour);
    if (!chosen) return 0;
    *colour = *chosen;
    return 1;
  }
  long v = 0;
  const auto a = NextAnswer();
  if (!colour || !a || !ParseLong(*a, &v) || v < 0 || v > 0xFFFFFF) return 0;
  // The answer is written as 0xRRGGBB; a COLORREF keeps blue in its high byte.
  const auto rgb = static_cast<uint32_t>(v);
  *colour = static_cast<int32_t>(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF));
  return 1;
}

int HostChooseFont(void* fontRecord) {
  Note("font");
  if (fontRecord && ChosenInWindow()) return ChooseFontInWindow(fontRecord) ? 1 : 0;
  const auto a = NextAnswer();
  if (!fontRecord || !a) return 0;
  const std::string local = ConvertText(trubek::kUtf8, trubek::kMazovia, *a);
  return HostParseFontText(fontRecord, local.c_str()) == 0 ? 1 : 0;
}

int HostChooseRecord(int table, int32_t* id) {
  Note("choose-record " + std::to_string(table));
  if (id && !ChooserAnswerWaiting() && DialogWindows()) return ChooseProductRecordInWindow(id);
  long v = 0;
  const auto a = NextAnswer();
  if (!id || !a || !ParseLong(*a, &v)) return 0;
  *id = static_cast<int32_t>(v);
  return 1;
}

int HostEditDescriptions(int kind, void* record) {
  Note("descriptions " + std::to_string(kind));
  if (!ChooserAnswerWaiting() && DialogWindows()) return EditDescriptionsInWindow(kind, record);
  long v = 0;
  const auto a = NextAnswer();
  return a && ParseLong(*a, &v) ? static_cast<int>(v) : 0x5002;
}

int HostProductName(int warehouse, int product, char* name, int size) {
  if (!name || size <= 0) return -1;
  *name = 0;
  RegisterDescriptor* d = HostGetRegisterDescriptor(kProductRegister);
  if (!d || product == 0) return -1;
  // The current product of the product table is borrowed for the look-up.
  const int16_t keptWarehouse = *HostCurrentWarehouseRef();
  const int32_t keptNumber = *HostCurrentProductNumberRef();
  *HostCurrentWarehouseRef() = static_cast<int16_t>(warehouse);
  *HostCurrentProductNumberRef() = product;
  const int found = HostLoadProduct(-1, product);
  if (found) {
    char text[kProductNameSize + 1] = {};
    std::memcpy(text, static_cast<const char*>(d->currentRecord) + kProductNameOffset, kProductNameSize);
    std::snprintf(name, static_cast<size_t>(size), "%s", text);
  }
  *HostCurrentWarehouseRef() = keptWarehouse;
  *HostCurrentProductNumberRef() = keptNumber;
  return found ? 0 : -1;
}

void HostTestQueueChooserAnswer(const char* answer) {
  std::lock_guard lock(g_mutex);
  if (!answer) g_answers.clear();
  else g_answers.emplace_back(answer);
}

const char* HostTestStartOptionsLog(int clear) {
  std::lock_guard lock(g_mutex);
  static thread_local std::string copy;
  copy = g_log;
  if (clear) g_log.clear();
  return copy.c_str();
}

}  // namespace lodrik
