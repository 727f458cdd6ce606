#include "module/callerid/call_log.h"

#include <sys/stat.h>
#include <unistd.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <memory>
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

// The marks of a line's first 64 bytes at p (bit i for byte i): its line
// feeds and tabs, and whether the bytes read hold a zero byte. They are
// read 16 at a time, at least up to the first 16 with a line feed (what
// lies after them may be left unmarked).
struct WindowMarks {
  uint64_t lineEnds = 0;
  uint64_t tabs = 0;
  bool zero = false;
};

WindowMarks ScanWindow(const char* p) {
  WindowMarks marks;
#if defined(__SSE2__)
  const __m128i lineEnd = _mm_set1_epi8('\n'), tab = _mm_set1_epi8('\t');
  __m128i zeros = _mm_setzero_si128();
#pragma GCC unroll 4
  for (int unit = 0; unit < 4; ++unit) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * unit));
    const auto lineEnds = static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lineEnd))));
    marks.lineEnds |= lineEnds << (16 * unit);
    marks.tabs |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, tab)))) << (16 * unit);
    zeros = _mm_or_si128(zeros, _mm_cmpeq_epi8(v, _mm_setzero_si128()));
    if (lineEnds) break;
  }
  marks.zero = _mm_movemask_epi8(zeros) != 0;
#else
  for (int i = 0; i < 64; ++i) {
    marks.lineEnds |= static_cast<uint64_t>(p[i] == '\n') << i;
    marks.tabs |= static_cast<uint64_t>(p[i] == '\t') << i;
    marks.zero = marks.zero || p[i] == 0;
  }
#endif
  return marks;
}

// The bytes ScanWindow and PutUnits may read past a piece's end.
constexpr size_t kWindowReach = 96;

// A log line's five fields as the host's field splitter gives them (the
// text up to its first zero byte cut at tabs) by where each ends: field k
// runs from the end of field k - 1 plus one (0 for the first) to its own.
// A field missing after the text's end k bytes after its end ends at
// the text's end + k (so is empty).
struct CallLineFields {
  size_t end[5];
};

// The longest line the window's marks split: its fields' ends are the
// marks' tabs, then one mark for each missing field after the line's end.
constexpr size_t kShortLine = 59;

// The fields of a line of length bytes (at most kShortLine) without a zero
// byte, from its tabs in the window's marks; false when it holds no tab (no
// call).
bool FieldsOfShortLine(const WindowMarks& marks, size_t length, CallLineFields& out) {
  // The tabs, then every byte from the line's end on.
  uint64_t stops = (marks.tabs & ((uint64_t{1} << length) - 1)) | (~uint64_t{0} << length);
  if (static_cast<size_t>(std::countr_zero(stops)) == length) return false;
#pragma GCC unroll 5
  for (int field = 0; field < 5; ++field) {
    out.end[field] = static_cast<size_t>(std::countr_zero(stops));
    stops &= stops - 1;
  }
  return true;
}

// The same for any line (up to 254 bytes), byte by byte.
bool FieldsOfLine(const char* line, size_t length, CallLineFields& out) {
  int field = 0;
  size_t at = 0;
  for (; at < length && line[at] != 0 && field < 5; ++at)
    if (line[at] == '\t') out.end[field++] = at;
  if (field == 0) return false;
  for (size_t k = 0; field < 5; ++k) out.end[field++] = at + k;
  return true;
}

// 16 bytes kept, then 16 not: the 16 bytes from kKeep + 16 - m keep the
// first m bytes of a unit (m from 0 to 16).
alignas(64) constexpr unsigned char kKeep[32] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                  0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// Puts the n bytes at src at dst in 16-byte units (one at least), a unit's
// bytes past n as zeros: it writes up to 16 bytes past dst + n and reads
// as many past src + n.
void PutUnits(char* dst, const char* src, size_t n) {
#if defined(__SSE2__)
  size_t k = 0;
  do {
    const __m128i keep = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kKeep + 16 - std::min(n - k, size_t{16})));
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + k));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + k), _mm_and_si128(v, keep));
    k += 16;
  } while (k < n);
#else
  const size_t units = std::max<size_t>(1, (n + 15) / 16) * 16;
  std::memcpy(dst, src, n);
  std::memset(dst + n, 0, units - n);
#endif
}

// The same for at most 8 bytes, in 8 bytes.
void PutEight(char* dst, const char* src, size_t n) {
#if defined(__SSE2__)
  const __m128i keep = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kKeep + 16 - n));
  const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), _mm_and_si128(v, keep));
#else
  std::memcpy(dst, src, n);
  std::memset(dst + n, 0, 8 - n);
#endif
}

// A cleared call record filled from a line's fields, each cut to its width.
void PutCallRecord(CallRecord& entry, const char* line, const CallLineFields& fields) {
  char* const record = reinterpret_cast<char*>(&entry);
  const auto put = [&](size_t offset, size_t width, int field, void (*how)(char*, const char*, size_t)) {
    const size_t from = field == 0 ? 0 : fields.end[field - 1] + 1;
    how(record + offset, line + from, std::min(fields.end[field] - from, width - 1));
  };
  // In the record's order: a field's last unit past its end only zeroes
  // the start of the next field, which is written after it; the time,
  // last, in 8 bytes.
  put(offsetof(CallRecord, text), sizeof entry.text, 4, PutUnits);
  put(offsetof(CallRecord, number), sizeof entry.number, 2, PutUnits);
  put(offsetof(CallRecord, extra), sizeof entry.extra, 3, PutUnits);
  put(offsetof(CallRecord, date), sizeof entry.date, 0, PutUnits);
  put(offsetof(CallRecord, time), sizeof entry.time, 1, PutEight);
}

// Makes each folder of path up to its last '/' (one call when the last of
// them is there or only it is missing).
void MakeFolders(const std::string& path) {
  const size_t last = path.rfind('/');
  if (last == std::string::npos || last == 0) return;
  if (::mkdir(path.substr(0, last).c_str(), 0777) == 0 || errno == EEXIST) return;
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
  // The file is read a block at a time (straight from its descriptor: the
  // stream has read nothing yet) and cut into the lines the host's line
  // reader gives: pieces of at most 255 characters, a line's end not kept,
  // a carriage return before it dropped.
  const int fd = fileno(file);
  struct stat st {};
  const off_t fileSize = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? st.st_size : 0;
  // Room after the block for what the windows read past its end (the
  // bytes there cleared after each read, the rest written before it is
  // read).
  const auto block = std::make_unique_for_overwrite<char[]>(kReadBlock + kLineSize + kWindowReach);
  size_t at = 0, end = 0;
  bool eof = false;
  bool skipping = false;  // inside the pieces of an overlong line
  for (;;) {
    // At least a whole piece (or the file's rest) in the block.
    if (!eof && end - at < kLineSize) {
      std::memmove(block.get(), block.get() + at, end - at);
      end -= at;
      at = 0;
      while (!eof && end < kReadBlock) {
        const ssize_t n = ::read(fd, block.get() + end, kReadBlock + kLineSize - end);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
          eof = true;
        else
          end += static_cast<size_t>(n);
      }
      std::memset(block.get() + end, 0, kWindowReach);
    }
    if (at == end) break;  // the file's end: no piece
    const char* piece = block.get() + at;
    const size_t room = std::min(end - at, static_cast<size_t>(kLineSize - 1));
    // The first 64 bytes at once: an ordinary line ends in them.
    const WindowMarks marks = ScanWindow(piece);
    const uint64_t inside = (uint64_t{1} << std::min(room, kShortLine + 1)) - 1;
    const bool shortPiece = ((marks.lineEnds & inside) != 0 || room <= kShortLine) && !marks.zero;
    size_t length = room;
    bool lineEnd = false;
    if (shortPiece) {
      lineEnd = (marks.lineEnds & inside) != 0;
      if (lineEnd) length = static_cast<size_t>(std::countr_zero(marks.lineEnds));
    } else if (const void* found = std::memchr(piece, '\n', room)) {
      length = static_cast<size_t>(static_cast<const char*>(found) - piece);
      lineEnd = true;
    }
    at += length + (lineEnd ? 1 : 0);
    if (length > 0 && piece[length - 1] == '\r') --length;
    if (length >= kLineSize - 1 || skipping) {
      skipping = length >= kLineSize - 1;
      continue;
    }
    CallLineFields fields;
    if (!(shortPiece ? FieldsOfShortLine(marks, length, fields) : FieldsOfLine(piece, length, fields))) continue;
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
    static constexpr CallRecord kEmpty{};
    PutCallRecord(list.entries.emplace_back(kEmpty), piece, fields);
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
