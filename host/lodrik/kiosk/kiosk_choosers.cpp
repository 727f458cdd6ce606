// The kiosk configuration's choosers (warehouses, groups, categories), its
// e-mail settings dialogs, the style editor, the folder chooser and the
// kiosk's screen overlay. Headless, each chooser takes the next answer of
// the chooser queue (HostTestQueueChooserAnswer; none or "-" cancels) and
// every call is noted in the choosers' log (HostTestStartOptionsLog, also
// HostTestKioskChooserLog). In a window system a person answers what no
// queued answer does: the categories in the flag chooser, the style in its
// form (kiosk_chooser_windows.cpp), the folder in the window system's
// folder chooser.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "host/lodrik/core/lodrik.h"
#include "host/lodrik/dialogs/dialog_host.h"
#include "host/lodrik/dialogs/flag_chooser.h"
#include "host/lodrik/kiosk/kiosk_chooser_windows.h"
#include "hostapi/lodrik_exports.h"
#include "hostapi/trubek.h"

namespace lodrik {

std::optional<std::string> NextChooserAnswer();
bool ChooserAnswerWaiting();
void NoteChooserCall(const std::string& line);

namespace {

void Note(const std::string& line) { NoteChooserCall(line); }

// "3,7,12" into numbers below limit; false for anything else.
bool ParseIndexList(const std::string& text, int limit, std::vector<int>* out) {
  out->clear();
  const char* p = text.c_str();
  while (*p) {
    char* end = nullptr;
    const long v = std::strtol(p, &end, 10);
    if (end == p || v < 0 || v >= limit) return false;
    out->push_back(static_cast<int>(v));
    p = end;
    if (*p == ',') ++p;
    else if (*p) return false;
  }
  return true;
}

constexpr int kCategoryBytes = 8192;

}  // namespace

int HostChooseFlags(int kind, uint16_t* flags, int count) {
  Note("flags " + std::to_string(kind) + " " + std::to_string(count));
  if (!flags || count <= 0) return 0;
  const auto a = NextChooserAnswer();
  // Without a queued answer the person (or the script) chooses.
  if (!a) return ChooseFlagsInPlace(kind == 0 ? "Magazyny" : "Grupy", flags, count) ? 1 : 0;
  std::vector<int> chosen;
  if (!ParseIndexList(*a, count, &chosen)) return 0;
  // The flags may lie unaligned in a packed record: written bytewise.
  auto* bytes = reinterpret_cast<unsigned char*>(flags);
  std::memset(bytes, 0, sizeof(uint16_t) * static_cast<std::size_t>(count));
  const uint16_t on = 1;
  for (int i : chosen) std::memcpy(bytes + sizeof(uint16_t) * static_cast<std::size_t>(i), &on, sizeof on);
  return 1;
}

int HostChooseCategories(int item) {
  Note("categories " + std::to_string(item));
  // In a window a person chooses what no queued answer does.
  if (!ChooserAnswerWaiting() && DialogWindows()) return ChooseCategoriesInWindow(item);
  const auto a = NextChooserAnswer();
  // The answer names categories (-32768..32767, as the products' records
  // hold them); the set keeps bit category + 32768 of each, the bitmap the
  // catalogue's filter reads.
  std::vector<int> chosen;
  if (a) {
    const char* p = a->c_str();
    while (*p) {
      char* end = nullptr;
      const long v = std::strtol(p, &end, 10);
      if (end == p || v < -32768 || v > 32767) return 0;
      chosen.push_back(static_cast<int>(v) + 32768);
      p = end;
      if (*p == ',') ++p;
      else if (*p) return 0;
    }
  }
  if (!a) return 0;
  std::vector<uint8_t> set(kCategoryBytes, 0);
  for (int bit : chosen) set[static_cast<std::size_t>(bit / 8)] |= static_cast<uint8_t>(1u << (bit % 8));
  return HostReadWriteDataItem(0, item, set.data(), kCategoryBytes) == 0 ? 1 : 0;
}

int HostKioskMailDialog(int kind, const char* file) {
  Note("mail " + std::to_string(kind) + " " + (file ? file : ""));
  const auto a = NextChooserAnswer();
  if (!a) return 0;
  char* end = nullptr;
  const long v = std::strtol(a->c_str(), &end, 10);
  return end != a->c_str() && !*end ? static_cast<int>(v) : 0;
}

int HostEditStyle(char* style, int size) {
  Note(std::string("style ") + (style ? ConvertText(trubek::kMazovia, trubek::kUtf8, style) : ""));
  if (!ChooserAnswerWaiting() && DialogWindows()) return EditStyleInWindow(style, size);
  const auto a = NextChooserAnswer();
  if (!style || size <= 0 || !a) return 0;
  const std::string local = ConvertText(trubek::kUtf8, trubek::kMazovia, *a);
  if (local.size() >= static_cast<std::size_t>(size)) return 0;
  std::memcpy(style, local.c_str(), local.size() + 1);
  return 1;
}

int HostBrowseForFolder(const char16_t* title, char16_t* folder, int size) {
  std::u16string t;
  for (const char16_t* p = title; p && *p; ++p) t += *p;
  const std::string titleText =
      ConvertText(trubek::kUtf16, trubek::kUtf8, std::string(reinterpret_cast<const char*>(t.data()), t.size() * 2));
  Note("folder " + titleText);
  std::optional<std::string> a;
  if (!ChooserAnswerWaiting() && DialogWindows()) {
    // In a window a person picks the folder in the window system's
    // chooser, which starts at the folder given.
    std::u16string start;
    for (const char16_t* p = folder; p && size > 0 && *p && start.size() < static_cast<std::size_t>(size); ++p) start += *p;
    const std::string startText = ConvertText(
        trubek::kUtf16, trubek::kUtf8, std::string(reinterpret_cast<const char*>(start.data()), start.size() * 2));
    const std::string chosen =
        ChooseFileInWindow(platform::FileChoice::Kind::kFolder,
                           ConvertText(trubek::kUtf8, trubek::kMazovia, titleText).c_str(), startText, "", nullptr);
    if (!chosen.empty()) a = chosen;
  } else {
    a = NextChooserAnswer();
  }
  if (!folder || size <= 0 || !a || a->empty()) return 0;
  const std::string wide = ConvertText(trubek::kUtf8, trubek::kUtf16, *a);
  const std::size_t units = wide.size() / 2;
  if (units >= static_cast<std::size_t>(size)) return 0;
  std::memcpy(folder, wide.data(), units * 2);
  folder[units] = 0;
  return 1;
}

void HostModalOverlay(int shown) { Note("overlay " + std::to_string(shown)); }

const char* HostTestKioskChooserLog(int clear) { return HostTestStartOptionsLog(clear); }

}  // namespace lodrik
