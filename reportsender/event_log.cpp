// The sender's event log.
#include "event_log.h"

#include <iconv.h>
#include <sys/stat.h>

#include <cstdio>

#include "transfer_paths.h"

namespace reportsender {
namespace {

// UTF-8 to UTF-16LE; bytes that are not UTF-8 become U+FFFD.
std::string Utf16le(const std::string& text) {
  std::string out;
  iconv_t cd = iconv_open("UTF-16LE", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return out;
  std::string in = text;
  char* from = in.data();
  size_t left = in.size();
  // One UTF-8 byte yields at most two bytes of UTF-16, so the buffer holds the whole result and a
  // failed call means bad input, not lack of room.
  std::string buffer(in.size() * 4 + 8, '\0');
  while (left > 0) {
    char* to = buffer.data();
    size_t room = buffer.size();
    // iconv stops at a bad byte with `from` and `left` still on it, so 'a', 0xFF, 'b' comes out as
    // 'a', U+FFFD, 'b'.
    const size_t done = iconv(cd, &from, &left, &to, &room);
    out.append(buffer.data(), buffer.size() - room);
    if (done == static_cast<size_t>(-1) && left > 0) {
      // An invalid or cut sequence: one byte replaced, then on.
      out.append("\xFD\xFF", 2);
      ++from;
      --left;
    }
  }
  iconv_close(cd);
  return out;
}

long long FileSizeOf(const std::string& path) {
  struct stat st {};
  // A missing file gives -1, which AppendEventLog treats like an empty one.
  return ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

}  // namespace

std::string FormatEventLogEntry(const TransferEvent& event, std::size_t size) {
  std::tm local{};
  const std::time_t when = event.time;
  localtime_r(&when, &local);
  char clock[16];
  // Five past nine and seven seconds gives " 9:05:07 ".
  std::snprintf(clock, sizeof clock, "%2d:%02d:%02d ", local.tm_hour, local.tm_min, local.tm_sec);
  std::string entry = std::string("--- ") + clock + " --- " + event.title + " ---\n" + event.text;
  if (size == 0) return {};
  // The limit counts bytes and leaves one place free: 4096 keeps at most 4095.
  if (entry.size() > size - 1) {
    entry.resize(size - 1);
    // Never end inside a UTF-8 sequence.
    while (!entry.empty() && (static_cast<unsigned char>(entry.back()) & 0xC0) == 0x80) entry.pop_back();
    // The lead byte goes after its continuation bytes, even when the character was whole: 'a',
    // 0xC5, 0x82 shrinks to 'a'.
    if (!entry.empty() && (static_cast<unsigned char>(entry.back()) & 0x80)) entry.pop_back();
  }
  return entry;
}

int AppendEventLog(const std::string& path, const std::string& entry) {
  long long size = FileSizeOf(path);
  if (size > kEventLogLimit) {
    const auto at = LastPathSeparator(path);
    // The old log stays in the folder of `path`; just the last part of its constant name is used.
    const std::string old = (at ? path.substr(0, *at + 1) : std::string()) + LastPathPart(kOldEventLogName);
    std::remove(old.c_str());
    // If the rename fails, the size stands and the entry is appended to the large log without a
    // second byte-order mark.
    if (std::rename(path.c_str(), old.c_str()) == 0) size = 0;
  }
  std::FILE* log = std::fopen(path.c_str(), "ab");
  if (!log) return 0;
  std::string lines;
  for (char c : entry + "\n") {
    if (c == '\n') lines += '\r';
    lines += c;
  }
  // The mark belongs at the start of the file alone, so it is written when the log is new, empty
  // or just rotated.
  std::string bytes = size <= 0 ? std::string("\xFF\xFE", 2) : std::string();
  bytes += Utf16le(lines);
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), log) == bytes.size();
  if (std::fclose(log) != 0 || !written) return 0;
  // Counts UTF-16 units, with the mark and line end: "a" written to an empty log returns 4.
  return static_cast<int>(bytes.size() / 2);
}

void RecordEvent(std::vector<TransferEvent>* list, const TransferEvent& event, const std::string& programFolder) {
  if (list) list->push_back(event);
  const std::string log = JoinPathSlash(programFolder, kEventLogName);
  struct stat st {};
  // This test is the switch for logging, since the "ab" mode in AppendEventLog would create a
  // missing file.
  if (::stat(log.c_str(), &st) == 0 && S_ISREG(st.st_mode)) AppendEventLog(log, FormatEventLogEntry(event));
}

void AddEvent(std::vector<TransferEvent>* list, int type, const std::string& text, const std::string& programFolder) {
  TransferEvent event{type, text};
  event.time = std::time(nullptr);
  RecordEvent(list, event, programFolder);
}

}  // namespace reportsender
