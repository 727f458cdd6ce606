// The kiosk's host services: text wrapping, questions in the customer's
// language, the idle action and the hidden number pad.
#include <climits>
#include <cstring>
#include <mutex>
#include <string>

#include "host/lodrik/core/lodrik.h"
#include "hostapi/lodrik_exports.h"
#include "hostapi/trubek.h"

namespace lodrik {
namespace {

// Guards the two call logs and the handle counter, which calls from several threads may share.
std::mutex g_mutex;
std::string g_idleCalls;
std::string g_questions;
int g_nextHandle = 1;
int g_running = 0;

}  // namespace

// Words gather in word and move to line when a space, a newline or the end of the text is met;
// full lines go to result. With 4 columns "ab cdef" becomes "ab" and "cdef" on two lines. Runs of
// spaces shrink to one, and the return value counts the units written without the terminator, or
// is -1 for bad arguments.
int HostWrapText(const char16_t* text, int columns, char16_t* out, int size) {
  if (!text || !out || size <= 0 || columns <= 0) return -1;
  std::u16string result;
  std::u16string line;
  std::u16string word;
  auto flushWord = [&]() {
    while (!word.empty()) {
      const std::size_t room = line.empty() ? static_cast<std::size_t>(columns)
                                            : static_cast<std::size_t>(columns) - line.size() - 1;
      // On a full line the unsigned room wraps round to a huge number, so the second test is what
      // keeps the word out.
      if (word.size() <= room && line.size() < static_cast<std::size_t>(columns)) {
        if (!line.empty()) line += u' ';
        line += word;
        word.clear();
      } else if (line.empty()) {  // a word longer than a line is cut
        // With 3 columns "abcdefg" gives "abc", "def" and then "g", which stays open for the next
        // word.
        line = word.substr(0, static_cast<std::size_t>(columns));
        word.erase(0, static_cast<std::size_t>(columns));
        result += line + u'\n';
        line.clear();
      } else {
        // The word is kept, and the next turn of the loop tries it on the empty line.
        result += line + u'\n';
        line.clear();
      }
    }
  };
  for (const char16_t* p = text; *p; ++p) {
    if (*p == u' ') {
      flushWord();
    } else if (*p == u'\n') {
      flushWord();
      result += line + u'\n';
      line.clear();
    } else if (*p != u'\r') {
      word += *p;
    }
  }
  flushWord();
  result += line;
  // Text that does not fit is cut to leave one unit for the terminator.
  const std::size_t n = std::min(result.size(), static_cast<std::size_t>(size - 1));
  std::memcpy(out, result.data(), n * sizeof(char16_t));
  out[n] = 0;
  return static_cast<int>(n);
}

int HostAskWithLanguage(int autoCloseMs, const char* text, const char* language, int style) {
  const std::string utf8 = text ? text : "";
  {
    // The lock ends with this block, so it is not held while the question waits for its answer.
    std::lock_guard lock(g_mutex);
    g_questions += std::string(language ? language : "") + "|" + utf8 + ";";
  }
  const std::string mazovia = ConvertText(trubek::kUtf8, trubek::kMazovia, utf8);
  return ShowBox("Uwaga", mazovia, style, autoCloseMs);
}

// A positive handle is noted as closed in every mode, before anything else. Starting with handle 1
// while the counter stands at 2 notes "close 1;start->2;" and returns 2; modes other than 2 return
// 0.
int HostKioskIdleHandle(int mode, int handle) {
  std::lock_guard lock(g_mutex);
  if (handle > 0) g_idleCalls += "close " + std::to_string(handle) + ";";
  if (mode == 2) {
    const int given = g_nextHandle;
    g_idleCalls += "start->" + std::to_string(given) + ";";
    // A zero or negative handle set by HostTestSetIdleHandle is returned on each start without
    // advancing the counter.
    if (given > 0) {
      g_running = given;
      ++g_nextHandle;
    }
    return given;
  }
  if (mode == 0) {
    g_idleCalls += "end;";
    g_running = 0;
  }
  return 0;
}

int64_t HostHiddenNumberPad(const char* prompt, int64_t maximum, int templateId) {
  return HostTimedHiddenNumberPad(0, prompt, maximum, templateId);
}

int64_t HostTimedHiddenNumberPad(int autoCloseMs, const char* prompt, int64_t maximum, int templateId) {
  // The pad takes an int, so a maximum that is zero, negative or too large becomes INT_MAX.
  const int limit = maximum > INT_MAX || maximum <= 0 ? INT_MAX : static_cast<int>(maximum);
  return HostTimedNumberPad(autoCloseMs, prompt, limit, templateId, 0);
}

const char* HostTestKioskIdleCalls(int clear) {
  // Each thread has its own copy, so the returned pointer holds until the same thread calls again,
  // even after the log is cleared.
  static thread_local std::string answer;
  std::lock_guard lock(g_mutex);
  answer = g_idleCalls;
  if (clear) g_idleCalls.clear();
  return answer.c_str();
}

const char* HostTestLanguageQuestions(int clear) {
  static thread_local std::string answer;
  std::lock_guard lock(g_mutex);
  answer = g_questions;
  if (clear) g_questions.clear();
  return answer.c_str();
}

void HostTestSetIdleHandle(int handle) {
  std::lock_guard lock(g_mutex);
  g_nextHandle = handle;
}

}  // namespace lodrik
