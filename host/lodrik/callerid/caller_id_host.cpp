// Host services of caller identification: text files read line by line,
// fields of delimited texts, telephone number texts, text typed for the
// focused window (the running dialog's), and the network address and
// serial line dialogs: forms in a window, answers queued by tests and
// scripts headless.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

#include "host/lodrik/callerid/device_line_windows.h"
#include "host/lodrik/dialogs/dialog_host.h"
#include "host/lodrik/core/lodrik.h"
#include "hostapi/lodrik_exports.h"
#include "hostapi/trubek.h"

namespace lodrik {
namespace {

// Guards the typed text, the dialog log and both answer queues below.
std::mutex g_mutex;
std::string g_typed;
std::string g_dialogs;
// An empty optional is a queued cancel: the dialog returns 0 and opens no window, unlike an empty
// queue.
std::deque<std::optional<std::string>> g_addresses;
struct SerialWords {
  int16_t w[5];
};
std::deque<std::optional<SerialWords>> g_serials;

// Needs a size of at least 1, as size - 1 would wrap at 0. With size 41 a longer text is cut to 40
// bytes and out[40] ends it.
void CopyField(const char* from, size_t length, char* out, int size) {
  const size_t n = length < static_cast<size_t>(size) ? length : static_cast<size_t>(size) - 1;
  std::memcpy(out, from, n);
  out[n] = 0;
}

}  // namespace

// Returns the line's length, 0 for an empty line and -1 at the end of the file. A line longer than
// size - 1 comes back in pieces, one a call.
int HostReadLine(FILE* file, char* line, int size) {
  if (!line || size <= 0) return -1;
  line[0] = 0;
  if (!file) return -1;
  int n = 0;
  int c = EOF;
  while (n < size - 1 && (c = std::fgetc(file)) != EOF) {
    if (c == '\n') break;
    line[n++] = static_cast<char>(c);
  }
  line[n] = 0;
  // Looks at c as well as n, so a blank line gives 0 and a last line without '\n' is still
  // returned.
  if (n == 0 && c == EOF) return -1;
  if (n > 0 && line[n - 1] == '\r') line[--n] = 0;
  return n;
}

// Each separator character ends a field, so in "a;;b" with ";" field 1 is empty (0), field 2 is
// "b" and field 3 is missing (-1). Null separators make the whole text field 0.
int HostGetDelimitedField(const char* text, int index, const char* separators, char* out, int size) {
  if (!out || size <= 0) return -1;
  out[0] = 0;
  if (!text || index < 0) return -1;
  const char* seps = separators ? separators : "";
  const char* start = text;
  for (int i = 0; i < index; ++i) {
    const size_t skip = std::strcspn(start, seps);
    if (start[skip] == 0) return -1;
    start += skip + 1;
  }
  const size_t length = std::strcspn(start, seps);
  CopyField(start, length, out, size);
  return static_cast<int>(std::strlen(out));
}

// Works in place; the result is never longer than the text read. "0048 (22) 123" becomes
// "+4822123", while a bare "00" stays.
int HostAdjustNumberText(char* number, int size) {
  if (!number || size <= 0) return 0;
  std::string kept;
  for (const char* p = number; *p && p - number < size; ++p) {
    const char c = *p;
    if (c == ' ' || c == '\t' || c == '-' || c == '/' || c == '.' || c == '(' || c == ')') continue;
    kept += c;
  }
  if (kept.rfind("00", 0) == 0 && kept.size() > 2) kept = "+" + kept.substr(2);
  CopyField(kept.data(), kept.size(), number, size);
  return static_cast<int>(std::strlen(number));
}

int HostTypeText(const char* text) {
  // The keys go to the running dialog (its focused field), and are kept
  // for the tests too.
  if (!text) return 0;
  {
    std::lock_guard lock(g_mutex);
    g_typed += ConvertText(trubek::kMazovia, trubek::kUtf8, text);
  }
  // Sent after the lock is released, and in the code page it came in; only the kept copy is UTF-8.
  PostTypedKeys(text);
  return 0;
}

int HostNetworkAddressDialog(void* record, int mode) {
  if (!record) return 0;
  auto* bytes = static_cast<unsigned char*>(record);
  uint16_t port = 0;
  std::memcpy(&port, bytes + 41, sizeof port);
  std::optional<std::string> answer;
  bool person = false;
  {
    std::lock_guard lock(g_mutex);
    g_dialogs += Format("address %d %u %.40s;", mode, static_cast<unsigned>(port), reinterpret_cast<char*>(bytes));
    if (!g_addresses.empty()) {
      answer = g_addresses.front();
      g_addresses.pop_front();
    } else {
      // Only noted here: the window opens after the lock's scope, since g_mutex is not recursive
      // and a HostTypeText call meanwhile would need it.
      person = DialogWindows() != nullptr;
    }
  }
  // In a window, with no answer queued, a person types it.
  if (person) return EditNetworkAddressInWindow(record);
  if (!answer) return 0;
  const std::string local = ConvertText(trubek::kUtf8, trubek::kMazovia, *answer);
  // Cuts the address at 40 bytes and its end, leaving the port at byte 41 untouched.
  CopyField(local.data(), local.size(), reinterpret_cast<char*>(bytes), 41);
  return 1;
}

// The five words are read for the log whatever the mask; a mask of 5 lets an answer change words 0
// and 2 only.
int HostSerialParamsDialog(int16_t* words, int mask) {
  if (!words) return 0;
  std::optional<SerialWords> answer;
  bool person = false;
  {
    std::lock_guard lock(g_mutex);
    g_dialogs += Format("serial %d %d,%d,%d,%d,%d;", mask, words[0], words[1], words[2], words[3], words[4]);
    if (!g_serials.empty()) {
      answer = g_serials.front();
      g_serials.pop_front();
    } else {
      person = DialogWindows() != nullptr;
    }
  }
  // In a window, with no answer queued, a person chooses.
  if (person) return EditSerialParamsInWindow(words, mask);
  if (!answer) return 0;
  for (int i = 0; i < 5; ++i)
    if (mask & (1 << i)) words[i] = answer->w[i];
  return 1;
}

const char* HostTestTypedText(int clear) {
  std::lock_guard lock(g_mutex);
  // One copy a thread: the pointer holds until this thread's next call here, even after g_typed is
  // cleared.
  static thread_local std::string copy;
  copy = g_typed;
  if (clear) g_typed.clear();
  return copy.c_str();
}

void HostTestQueueAddressDialog(const char* address) {
  std::lock_guard lock(g_mutex);
  g_addresses.push_back(address ? std::optional<std::string>(address) : std::nullopt);
}

// Null queues a cancel; otherwise words must hold five values.
void HostTestQueueSerialDialog(const int16_t* words) {
  std::lock_guard lock(g_mutex);
  if (!words) {
    g_serials.push_back(std::nullopt);
    return;
  }
  SerialWords w{};
  std::memcpy(w.w, words, sizeof w.w);
  g_serials.push_back(w);
}

const char* HostTestCallerIdDialogs(int clear) {
  std::lock_guard lock(g_mutex);
  static thread_local std::string copy;
  copy = g_dialogs;
  if (clear) g_dialogs.clear();
  return copy.c_str();
}

}  // namespace lodrik
