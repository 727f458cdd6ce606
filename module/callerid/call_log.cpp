#include "module/callerid/call_log.h"

#include <sys/stat.h>
#include <unistd.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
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
#include <utility>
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

// The place of the lowest bit set in bits (not 0).
[[gnu::always_inline]] inline size_t LowestBit(uint64_t bits) { return static_cast<size_t>(std::countr_zero(bits)); }

// The marks of a line's first 64 bytes at p (bit i for byte i): its line
// feeds and tabs, and whether the bytes read hold a zero byte. They are
// read 16 at a time, at least up to the first 16 with a line feed (what
// lies after them may be left unmarked).
struct WindowMarks {
  uint64_t lineEnds = 0;
  uint64_t tabs = 0;
  bool zero = false;
};

[[gnu::always_inline]] inline WindowMarks ScanWindow(const char* p) {
#if defined(__SSE2__)
  const __m128i lineEnd = _mm_set1_epi8('\n'), tab = _mm_set1_epi8('\t');
  // The least byte at each place of the units read: zero when any is.
  __m128i least = _mm_set1_epi8(-1);
  uint64_t lineEnds = 0, tabs = 0;
#pragma GCC unroll 4
  for (int unit = 0; unit < 4; ++unit) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * unit));
    least = _mm_min_epu8(least, v);
    const auto unitEnds = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lineEnd)));
    tabs |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, tab)))) << (16 * unit);
    if (unitEnds != 0) {
      lineEnds = static_cast<uint64_t>(unitEnds) << (16 * unit);
      break;
    }
  }
  return {lineEnds, tabs, _mm_movemask_epi8(_mm_cmpeq_epi8(least, _mm_setzero_si128())) != 0};
#else
  WindowMarks marks;
  for (int i = 0; i < 64; ++i) {
    marks.lineEnds |= static_cast<uint64_t>(p[i] == '\n') << i;
    marks.tabs |= static_cast<uint64_t>(p[i] == '\t') << i;
    marks.zero = marks.zero || p[i] == 0;
  }
  return marks;
#endif
}

// The bytes ScanWindow and PutField may read past a piece's end.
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
[[gnu::always_inline]] inline bool FieldsOfShortLine(const WindowMarks& marks, size_t length, CallLineFields& out) {
  // The tabs, then every byte from the line's end on.
  uint64_t stops = (marks.tabs & ((uint64_t{1} << length) - 1)) | (~uint64_t{0} << length);
  if (LowestBit(stops) == length) return false;
#pragma GCC unroll 5
  for (int field = 0; field < 5; ++field) {
    out.end[field] = LowestBit(stops);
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

// The longest field a record holds (the text's 99 characters): the 16
// bytes read at kFirstBytes + kLongestField - m keep the first m bytes of a
// unit for any m from 0 to kLongestField (all for 16 or more).
constexpr size_t kLongestField = sizeof(CallRecord::text) - 1;
alignas(64) constexpr auto kFirstBytes = [] {
  std::array<unsigned char, kLongestField + 16> bytes{};
  for (size_t i = 0; i < kLongestField; ++i) bytes[i] = 0xFF;
  return bytes;
}();

// Puts the n bytes at src (n at most kLongestField) into a field of
// Width bytes at dst, cut to the field, in 16-byte units up to the one
// holding the last byte put, a unit's bytes past n or past the field as
// zeros (so the field's bytes past that unit must be zero already): it
// writes up to 16 bytes past dst + n and reads as many past src + n.
template <size_t Width>
[[gnu::always_inline]] inline void PutField(char* dst, const char* src, size_t n) {
  static_assert(Width - 1 <= kLongestField);
#if defined(__SSE2__)
  const unsigned char* keep = kFirstBytes.data() + kLongestField - n;
#pragma GCC unroll 8
  for (size_t k = 0; k < Width - 1; k += 16) {
    if (k != 0 && n <= k) break;
    __m128i mask = _mm_loadu_si128(reinterpret_cast<const __m128i*>(keep + k));
    if (k + 16 > Width - 1)  // the field's last unit
      mask = _mm_and_si128(
          mask, _mm_loadu_si128(reinterpret_cast<const __m128i*>(kFirstBytes.data() + kLongestField - (Width - 1 - k))));
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + k));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + k), _mm_and_si128(v, mask));
  }
#else
  n = std::min(n, Width - 1);
  const size_t units = std::max<size_t>(1, (n + 15) / 16) * 16;
  for (size_t k = 0; k < units; ++k) dst[k] = static_cast<char>(k < n ? src[k] : 0);
#endif
}

// The same for a field of 9 bytes, in 8 (n at most kLongestField).
[[gnu::always_inline]] inline void PutEight(char* dst, const char* src, size_t n) {
#if defined(__SSE2__)
  const __m128i mask = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kFirstBytes.data() + kLongestField - n));
  const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), _mm_and_si128(v, mask));
#else
  for (size_t k = 0; k < 8; ++k) dst[k] = static_cast<char>(k < n ? src[k] : 0);
#endif
}

// Zeroes what the first units of a record's fields leave (PutField's
// first 16 bytes of the text, the number, the extra text and the date, and
// PutEight's 8 of the time write the rest): the text from its 17th byte,
// the number and the extra text from theirs, and the record's last byte,
// in 16-byte stores.
[[gnu::always_inline]] inline void ClearPastFirstUnits(CallRecord& entry) {
  char* const record = reinterpret_cast<char*>(&entry);
  static_assert(offsetof(CallRecord, time) + 8 == sizeof entry - 1);
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const auto clear = [&](size_t from, size_t to) {
    for (size_t at = from; at < to; at += 16)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(record + std::min(at, to - 16)), zero);
  };
#else
  const auto clear = [&](size_t from, size_t to) { std::memset(record + from, 0, to - from); };
#endif
  clear(offsetof(CallRecord, text) + 16, offsetof(CallRecord, number));
  clear(offsetof(CallRecord, number) + 16, offsetof(CallRecord, extra));
  clear(offsetof(CallRecord, extra) + 16, offsetof(CallRecord, date));
  clear(sizeof entry - 16, sizeof entry);
}

// The record of a line's fields, each cut to its width (every byte of
// entry written). The fields of a short line (at most kShortLine bytes)
// are left to the units that put them to cut.
[[gnu::always_inline]] inline void PutCallRecord(CallRecord& entry, const char* line, const CallLineFields& fields,
                                                bool shortLine) {
  static_assert(kShortLine <= kLongestField);
  ClearPastFirstUnits(entry);
  const auto from = [&](int field) { return field == 0 ? size_t{0} : fields.end[field - 1] + 1; };
  const auto length = [&](int field, size_t width) {
    const size_t n = fields.end[field] - from(field);
    return shortLine ? n : std::min(n, width - 1);
  };
  // In the record's order: a field's last unit past its end only zeroes
  // the start of the next field, which is written after it; the time,
  // last, in 8 bytes (the record's last byte stays as cleared).
  PutField<sizeof entry.text>(entry.text, line + from(4), length(4, sizeof entry.text));
  PutField<sizeof entry.number>(entry.number, line + from(2), length(2, sizeof entry.number));
  PutField<sizeof entry.extra>(entry.extra, line + from(3), length(3, sizeof entry.extra));
  PutField<sizeof entry.date>(entry.date, line + from(0), length(0, sizeof entry.date));
  PutEight(entry.time, line + from(1), length(1, sizeof entry.time));
}

// Makes room in entries for more, all of its entries loaded and its
// capacity reached: the first growth takes as many entries as the file's
// size suggests (a call's line is rarely under 32 bytes), each later one
// half the entries again, at least kGrowth; when that cannot be had,
// kGrowth alone. The room is the entries past those loaded, up to the new
// capacity (uninitialised). False when not even kGrowth can be had.
[[gnu::noinline]] bool MakeRoom(decltype(CallLogEntryList::entries)& entries, off_t fileSize) {
  const size_t capacity = entries.capacity();
  const size_t more = capacity ? capacity / 2 : static_cast<size_t>(fileSize / 32);
  try {
    entries.reserve(capacity + std::max(CallLogEntryList::kGrowth, more));
  } catch (const std::bad_alloc&) {
    try {
      entries.reserve(capacity + CallLogEntryList::kGrowth);
    } catch (const std::bad_alloc&) {
      return false;
    }
  }
  entries.resize(entries.capacity());
  return true;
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
  // The entries are written into the list's room (entries made
  // uninitialised), the list cut to those written at the end.
  auto& entries = list.entries;
  CallRecord* next = entries.data();
  CallRecord* last = next;
  // One more entry for a line's fields; false when the list cannot grow.
  const auto add = [&](const char* line, const CallLineFields& fields, bool shortLine) __attribute__((always_inline)) {
    if (next == last) {
      const size_t count = static_cast<size_t>(next - entries.data());
      if (!MakeRoom(entries, fileSize)) return false;
      next = entries.data() + count;
      last = entries.data() + entries.size();
    }
    PutCallRecord(*next++, line, fields, shortLine);
    return true;
  };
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
    // The ordinary lines one after another, while a whole piece past each
    // stays in the block: a line end in the first 64 bytes read at once, at
    // most kShortLine bytes before it and no zero byte among them.
    const size_t ordinaryEnd = eof ? end : end - (kLineSize - 1);
    bool full = false;
    while (!skipping && at < ordinaryEnd) {
      const char* line = block.get() + at;
      const WindowMarks marks = ScanWindow(line);
      const uint64_t lineEnds = marks.lineEnds & ((uint64_t{1} << (kShortLine + 1)) - 1);
      if (lineEnds == 0 || marks.zero) break;
      size_t length = LowestBit(lineEnds);
      at += length + 1;
      if (length > 0 && line[length - 1] == '\r') --length;
      CallLineFields fields;
      if (FieldsOfShortLine(marks, length, fields) && !add(line, fields, true)) {
        full = true;
        break;
      }
    }
    if (full) break;
    if (!skipping && at >= ordinaryEnd) continue;  // the block's end first
    // Any other piece, byte by byte.
    const char* piece = block.get() + at;
    const size_t room = std::min(end - at, static_cast<size_t>(kLineSize - 1));
    size_t length = room;
    bool lineEnd = false;
    if (const void* found = std::memchr(piece, '\n', room)) {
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
    if (FieldsOfLine(piece, length, fields) && !add(piece, fields, false)) break;
  }
  entries.resize(static_cast<size_t>(next - entries.data()));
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
