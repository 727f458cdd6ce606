#include "module/callerid/call_log.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "hostapi/host_slots.h"
#include "module/callerid/settings.h"
#include "module/core/shared_files.h"
#include "module/inc/text_field.h"
#include "module/inc/trace.h"

namespace mesora {
namespace {

std::mutex g_lastMutex;
CallRecord g_last{};

constexpr int kLineSize = 256;  // a line of at most 255 characters
constexpr size_t kReadBlock = 1 << 16;

// A field as the log holds it: tabs and line breaks become blanks, and only
// printable characters of the module's code page stay (no control bytes,
// no DEL, no 0xFF, the code page's blank that shows nothing).
std::string LogField(const char* field, size_t width) {
  std::string text;
  for (unsigned char c : std::string(field, strnlen(field, width))) {
    if (c == '\t' || c == '\r' || c == '\n')
      text.push_back(' ');
    else if (c >= 0x20 && c != 0x7F && c != 0xFF)
      text.push_back(static_cast<char>(c));
  }
  return text;
}

// The day's file keeps its last `kept` calls: when an append made it
// longer, the older lines go (the file replaced in one step). The count
// of the file last written is remembered, so the file is read only when
// it has to shrink or is new to the sink. Under g_lastMutex.
std::string g_countedFile;
long g_countedLines = 0;

long CountLines(const std::string& file) {
  FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) return 0;
  long lines = 0;
  for (int c; (c = std::fgetc(f)) != EOF;) lines += c == '\n';
  std::fclose(f);
  return lines;
}

void KeepLastCalls(const std::string& file, long kept) {
  if (kept <= 0) return;
  if (file != g_countedFile) {
    g_countedFile = file;
    g_countedLines = CountLines(file);
  } else {
    ++g_countedLines;
  }
  if (g_countedLines <= kept) return;
  std::string bytes;
  if (FILE* f = std::fopen(file.c_str(), "rb")) {
    char block[16384];
    for (size_t n; (n = std::fread(block, 1, sizeof block, f)) > 0;) bytes.append(block, n);
    std::fclose(f);
  }
  // The older lines go: the text after the line end of the last of them.
  long lines = 0;
  for (char c : bytes) lines += c == '\n';
  size_t from = 0;
  for (long drop = lines - kept; drop > 0 && from < bytes.size(); --drop) {
    const size_t at = bytes.find('\n', from);
    if (at == std::string::npos) break;
    from = at + 1;
  }
  const std::string temp = file + ".tmp";
  FILE* out = std::fopen(temp.c_str(), "wb");
  if (!out) return;
  const bool written = std::fwrite(bytes.data() + from, 1, bytes.size() - from, out) == bytes.size() - from;
  if (std::fclose(out) == 0 && written && std::rename(temp.c_str(), file.c_str()) == 0) {
    g_countedLines = kept;
    return;
  }
  std::remove(temp.c_str());
}

// Makes each folder of path up to its last '/'.
void MakeFolders(const std::string& path) {
  for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1))
    ::mkdir(path.substr(0, at).c_str(), 0777);
}

}  // namespace

void StampCallRecord(CallRecord* call) {
  MESORA_TRACE(-931001);
  if (!call) return;
  char time[16] = {};
  HostCurrentTime(time);
  PutText(call->time, time);
  char date[16] = {};
  char display[16] = {};
  HostTodayDate(date);
  HostConvertDateText(display, date);
  PutText(call->date, display);
}

std::string CallLogLine(const CallRecord& call) {
  MESORA_TRACE(-931002);
  return LogField(call.date, sizeof call.date) + "\t" + LogField(call.time, sizeof call.time) + "\t" +
         LogField(call.number, sizeof call.number) + "\t" + LogField(call.extra, sizeof call.extra) + "\t" +
         LogField(call.text, sizeof call.text) + "\t";
}

std::string CallLogFileName() {
  MESORA_TRACE(-931003);
  char date[16] = {};
  char display[16] = {};
  HostTodayDate(date);
  HostConvertDateText(display, date);
  std::string day(display, strnlen(display, 10));
  if (day.size() > 4) day[4] = '-';
  if (day.size() > 7) day[7] = '-';
  const char* work = HostWorkingFolder();
  std::string folder = work && *work ? work : ".";
  if (folder.back() != '/') folder += '/';
  const std::string path = folder + "LOGS/TELEFONY/" + day + ".LOG";
  MakeFolders(path);
  return path;
}

int CallLogFileName(char* path, int size) {
  MESORA_TRACE(-931004);
  if (!path || size <= 0) return 0;
  const std::string name = CallLogFileName();
  if (name.size() >= static_cast<size_t>(size)) {
    path[0] = 0;
    return 0;
  }
  std::memcpy(path, name.c_str(), name.size() + 1);
  return static_cast<int>(name.size());
}

CallRecord LastCallRecord() {
  std::lock_guard lock(g_lastMutex);
  return g_last;
}

void ClearLastCallRecord() {
  std::lock_guard lock(g_lastMutex);
  std::memset(&g_last, 0, sizeof g_last);
}

void HandleIncomingCall(const CallRecord* call) {
  MESORA_TRACE(-931005);
  if (!call) return;
  CallRecord copy;
  std::memcpy(&copy, call, sizeof copy);
  std::lock_guard lock(g_lastMutex);
  const std::string number = FieldText(copy.number);
  bool log = number != "Ring";
  if (log && number == FieldText(g_last.number)) {
    const std::string now = FieldText(copy.time), before = FieldText(g_last.time);
    const int seconds = HostSecondsBetween(now.c_str(), before.c_str());
    if (seconds > -20 && seconds < 20) log = false;
  }
  if (log) {
    const std::string line = CallLogLine(copy);
    const std::string file = CallLogFileName();
    HostWriteLogFile(file.c_str(), line.c_str());
    KeepLastCalls(file, CallerIdStateRecord().options.callLogCalls);
  }
  std::memcpy(&g_last, &copy, sizeof g_last);
}

int LoadCallLog(CallLogEntryList& list) {
  MESORA_TRACE(-931006);
  const std::string name = CallLogFileName();
  SAFEFILE holder = OpenSharedFile(name.c_str(), "rt", kShareDenyNone, 0, -1);
  if (!holder.IsOpen()) return 0;
  FILE* file = holder.Detach();
  list.entries.clear();
  list.entries.shrink_to_fit();
  // The file is read a block at a time and cut into the lines the host's
  // line reader gives: pieces of at most 255 characters, a line's end not
  // kept, a carriage return before it dropped.
  struct stat st {};
  const off_t fileSize = ::fstat(fileno(file), &st) == 0 && S_ISREG(st.st_mode) ? st.st_size : 0;
  std::vector<char> block(kReadBlock + kLineSize);
  size_t at = 0, end = 0;
  bool eof = false;
  bool skipping = false;  // inside the pieces of an overlong line
  for (;;) {
    // At least a whole piece (or the file's rest) in the block.
    if (!eof && end - at < kLineSize) {
      std::memmove(block.data(), block.data() + at, end - at);
      end -= at;
      at = 0;
      while (!eof && end < kReadBlock) {
        const size_t n = std::fread(block.data() + end, 1, kReadBlock + kLineSize - end, file);
        if (n == 0) eof = true;
        end += n;
      }
    }
    if (at == end) break;  // the file's end: no piece
    const char* piece = block.data() + at;
    const size_t room = std::min(end - at, static_cast<size_t>(kLineSize - 1));
    const void* lineEnd = std::memchr(piece, '\n', room);
    size_t length = lineEnd ? static_cast<size_t>(static_cast<const char*>(lineEnd) - piece) : room;
    at += length + (lineEnd ? 1 : 0);
    if (length > 0 && piece[length - 1] == '\r') --length;
    if (length >= kLineSize - 1 || skipping) {
      skipping = length >= kLineSize - 1;
      continue;
    }
    // A line without a tab in its text (to its first zero byte) is no call.
    const char* tab = static_cast<const char*>(std::memchr(piece, '\t', length));
    if (!tab || std::memchr(piece, 0, static_cast<size_t>(tab - piece))) continue;
    if (list.entries.size() == list.entries.capacity()) {
      // The first growth takes as many entries as the file's size suggests
      // (a call's line is rarely under 32 bytes), each later one half the
      // entries again, at least kGrowth; when that cannot be had, kGrowth
      // alone.
      const size_t capacity = list.entries.capacity();
      const size_t more = capacity ? capacity / 2 : static_cast<size_t>(fileSize / 32);
      try {
        list.entries.reserve(capacity + std::max(CallLogEntryList::kGrowth, more));
      } catch (const std::bad_alloc&) {
        try {
          list.entries.reserve(capacity + CallLogEntryList::kGrowth);
        } catch (const std::bad_alloc&) {
          break;
        }
      }
    }
    // The five tab-separated fields, each cut to its width; missing ones
    // stay empty.
    static constexpr CallRecord kEmpty{};
    CallRecord& entry = list.entries.emplace_back(kEmpty);
    char* const fields[5] = {entry.date, entry.time, entry.number, entry.extra, entry.text};
    const size_t widths[5] = {sizeof entry.date - 1, sizeof entry.time - 1, sizeof entry.number - 1,
                              sizeof entry.extra - 1, sizeof entry.text - 1};
    int field = 0;
    size_t put = 0;
    for (const char *p = piece, *stop = piece + length; p < stop && *p; ++p) {
      if (*p == '\t') {
        if (++field == 5) break;
        put = 0;
      } else if (put < widths[field]) {
        fields[field][put++] = *p;
      }
    }
  }
  HostCloseFile(file);
  return 1;
}

int LastLoggedCall(CallRecord* out) {
  MESORA_TRACE(-931007);
  CallLogEntryList list;
  if (!LoadCallLog(list) || list.entries.empty()) return 0;
  if (out) std::memcpy(out, &list.entries.back(), sizeof *out);
  return 1;
}

}  // namespace mesora
