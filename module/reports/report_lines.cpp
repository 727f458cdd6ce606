// The report line buffer, the report text file and the report archive.
#include "module/reports/report_lines.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "hostapi/host_slots.h"
#include "hostapi/list_fields.h"
#include "hostapi/mazovia.h"
#include "hostapi/safefile.h"
#include "module/core/log.h"
#include "module/core/register_catalogue.h"
#include "module/core/register_files.h"
#include "module/core/registers.h"
#include "module/inc/text_field.h"
#include "module/inc/money.h"
#include "module/inc/trace.h"
#include "module/texts/decimal_text.h"
#include "module/printer_settings/printers.h"

namespace mesora {

namespace {

constexpr int kLineRegister = 1864;
constexpr int kArchiveRegister = 1865;
constexpr int kLineDescriptor = 1275;
constexpr int kArchiveDescriptor = 1276;
constexpr int kFileNumberCounter = 9999;
constexpr int kLargestFileNumber = 65535;
// How many numbers are drawn at most before a free one is found.
constexpr int kFileNumberTries = 64;


bool LineFileExists(int number) {
  char name[260] = {};
  if (!BuildRegisterFileName(kLineRegister, number, name)) return false;
  return ::access(name, F_OK) == 0;
}

}  // namespace

namespace {
const char* const kReportKindNames[] = {"",
                                       "Kelner X",
                                       "Kelner storna",
                                       "Zmiany X",
                                       "Zmiany Z",
                                       "Rachunki otwarte",
                                       "Zmiany okresowy",
                                       "Kelnera okresowy",
                                       "Stoliki",
                                       "Kierowcy",
                                       "Logowanie",
                                       "Czas pracy"};
}  // namespace

const char* ReportKindName(int kind) { return kind >= 1 && kind <= 11 ? kReportKindNames[kind] : ""; }

uint16_t ReportKindsColumnFormat() {
  MESORA_TRACE(-643118);
  static const ListFormatRecord kinds{2, 11, 1, &kReportKindNames[1]};
  static const uint16_t format = HostRegisterColumnFormat(&kinds);
  return format;
}

ReportLineStore::~ReportLineStore() { Release(); }

ReportLineStore::ReportLineStore(ReportLineStore&& other) noexcept
    : records_(other.records_), size_(other.size_), capacity_(other.capacity_), bytes_(other.bytes_) {
  other.records_ = nullptr;
  other.size_ = other.capacity_ = other.bytes_ = 0;
}

ReportLineStore& ReportLineStore::operator=(ReportLineStore&& other) noexcept {
  if (this != &other) {
    Release();
    records_ = other.records_;
    size_ = other.size_;
    capacity_ = other.capacity_;
    bytes_ = other.bytes_;
    other.records_ = nullptr;
    other.size_ = other.capacity_ = other.bytes_ = 0;
  }
  return *this;
}

void ReportLineStore::Release() {
  if (records_) ::munmap(records_, bytes_);
  records_ = nullptr;
  size_ = capacity_ = bytes_ = 0;
}

void ReportLineStore::push_back(const ReportLineRecord& line) {
  if (size_ == capacity_) {
    // The run doubles; the kernel moves its pages to the larger place.
    constexpr size_t kFirstBytes = size_t(64) << 10;
    const ReportLineRecord kept = line;  // the line may lie in the run itself
    const size_t bytes = bytes_ ? 2 * bytes_ : kFirstBytes;
    void* run = records_ ? ::mremap(records_, bytes_, bytes, MREMAP_MAYMOVE)
                         : ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (run == MAP_FAILED) throw std::bad_alloc();
    records_ = static_cast<ReportLineRecord*>(run);
    bytes_ = bytes;
    capacity_ = bytes / sizeof(ReportLineRecord);
    std::memcpy(records_ + size_++, &kept, sizeof kept);
    return;
  }
  std::memcpy(records_ + size_++, &line, sizeof line);
}

ReportLineBuffer::ReportLineBuffer() {
  MESORA_TRACE(-643101);
  if (RegisterDescriptor* d = ModuleDescriptor(kLineDescriptor)) HostInitRegisterBuffer(d, 255);
}

ReportLineBuffer::~ReportLineBuffer() {
  MESORA_TRACE(-643102);
  Close();
}

// A number of the host's counter (kept within the archive's 16 bits, 0
// never) whose line register does not exist yet: a number drawn again after
// the counter went round never empties an archived report.
int ReportLineBuffer::DrawFileNumber() {
  MESORA_TRACE(-643103);
  for (int i = 0; i < kFileNumberTries; ++i) {
    const int drawn = HostNextNumber(kFileNumberCounter);
    if (drawn <= 0) return 0;
    const int number = (drawn - 1) % kLargestFileNumber + 1;
    if (!LineFileExists(number)) return number;
  }
  return 0;
}

int ReportLineBuffer::Open(int fileNumber) {
  MESORA_TRACE(-643104);
  if (data_ && (fileNumber == 0 || fileNumber == fileNumber_)) return 0;
  CloseFiles();
  if (fileNumber > 0) {
    // An archived report is only read: one whose lines are gone is not
    // made again, empty.
    if (!LineFileExists(fileNumber)) return 1;
    fileNumber_ = fileNumber;
  } else if (fileNumber_ == 0) {
    fileNumber_ = DrawFileNumber();
    if (fileNumber_ == 0) return 1;
  }
  char name[260] = {};
  if (!BuildRegisterFileName(kLineRegister, fileNumber_, name)) return 1;
  RegisterDescriptor* descriptor = ModuleDescriptor(kLineDescriptor);
  SAFEFILE data;
  int32_t count = 0;
  OpenRegisterFileEx(&data, kLineRegister, name, descriptor, &count);
  if (!data.IsOpen()) return 1;
  SAFEFILE index;
  int32_t* table = nullptr;
  OpenIndexFile(name, &index, nullptr, count, &table, 0);
  if (!index.IsOpen()) {
    FILE* d = data.Detach();
    FILE* i = nullptr;
    HostCloseRegisterFiles(1, &table, &d, &i);
    return 1;
  }
  data_ = data.Detach();
  index_ = index.Detach();
  table_ = table;
  count_ = count;
  added_ = count;
  onDisk_ = count;
  writtenKnown_ = false;
  written_.clear();
  return 0;
}

int ReportLineBuffer::ShowPreview(int print) {
  MESORA_TRACE(-643117);
  constexpr int16_t kWaiterReportsOnSystemPrinter = 0x10;
  constexpr int kPrintRequest = 2009;
  int16_t what = 0, ask = 0, third = 0;
  ReadSystemPrinterOptions(&what, &ask, &third);
  if (!print && !(what & kWaiterReportsOnSystemPrinter)) return 1;
  RegisterDescriptor* d = ModuleDescriptor(kLineDescriptor);
  char name[260] = {};
  if (!fileNumber_ || !d || !BuildRegisterFileName(kLineRegister, fileNumber_, name)) return 1;
  std::string keys;
  for (int key : {0x3B00, 0x3E00, 0x3D00, 0x3C00}) {  // F1, F4, F3, F2
    if (!keys.empty()) keys += '|';
    keys += HostKeyName(key);
  }
  HostSetListKeyBar(d, keys.c_str());
  const bool wasOpen = data_ != nullptr;
  const int number = fileNumber_;
  Close();
  if (print) HostListPostKey(kPrintRequest);
  HostBrowseRegisterFile(kLineRegister, name, d);
  if (wasOpen) Open(number);
  return 0;
}

void ReportLineBuffer::CloseFiles() {
  if (data_ || index_) HostCloseRegisterFiles(1, &table_, &data_, &index_);
  data_ = index_ = nullptr;
  table_ = nullptr;
  count_ = 0;
  added_ = 0;
}

void ReportLineBuffer::Close() {
  MESORA_TRACE(-643105);
  if (!pending_.empty() && !Flush()) lost_ = true;
  CloseFiles();
  pending_.clear();
  written_.clear();
  writtenKnown_ = false;
}

bool ReportLineBuffer::Flush() {
  MESORA_TRACE(-643118);
  if (pending_.empty()) return true;
  if (!data_) return false;
  RegisterDescriptor* d = ModuleDescriptor(kLineDescriptor);
  if (onDisk_ == 0) {
    // A new report: its lines as one file written aside and renamed in.
    char name[260] = {};
    const int number = fileNumber_;
    if (!BuildRegisterFileName(kLineRegister, number, name)) return false;
    CloseFiles();
    const bool written =
        HostWriteRegisterFile(name, d, pending_.data(), static_cast<int32_t>(pending_.size())) == 1;
    if (Open(number) != 0 || !written || count_ != static_cast<int32_t>(pending_.size())) {
      pending_.clear();
      return false;
    }
    written_ = std::move(pending_);
    writtenKnown_ = true;
  } else {
    for (const ReportLineRecord& line : pending_) {
      if (HostAppendFileRecord(data_, d, &line) != 1) {
        pending_.clear();
        writtenKnown_ = false;
        return false;
      }
      ++onDisk_;
      if (writtenKnown_) written_.push_back(line);
    }
    added_ = onDisk_;
  }
  pending_.clear();
  return true;
}

int ReportLineBuffer::Clear() {
  MESORA_TRACE(-643106);
  if (!data_ && Open() != 0) return -1;
  lost_ = false;
  added_ = 0;
  pending_.clear();
  written_.clear();
  writtenKnown_ = true;
  onDisk_ = 0;
  if (HostWriteRegisterHeader(data_, 0) != 1) {
    lost_ = true;
    return -1;
  }
  count_ = 0;
  if (HostWriteIndex(index_, nullptr, 0) != 0) {
    lost_ = true;
    return -1;
  }
  if (RegisterDescriptor* d = ModuleDescriptor(kLineDescriptor)) {
    HostClearRegisterSums(d);
    HostWriteRegisterSums(d, data_);
  }
  return 0;
}

int ReportLineBuffer::AddLine(const char* text, int32_t quantity, double value, int16_t flags) {
  MESORA_TRACE(-643107);
  current_ = ReportLineRecord{};
  if (text) {
    std::strncpy(current_.text, text, 60);
  } else {
    std::memset(current_.text, '-', 60);
  }
  current_.quantity = quantity;
  current_.value = value;
  current_.lineNo = static_cast<uint16_t>(added_ + 1);
  current_.flags = static_cast<uint16_t>(flags);
  return AppendCurrentLine();
}

int ReportLineBuffer::AppendCurrentLine() {
  MESORA_TRACE(-643108);
  if (!data_ && Open() != 0) {
    lost_ = true;
    return 1;
  }
  pending_.push_back(current_);
  ++added_;
  return 0;
}

// Called for every line by the traced functions below, without a frame of
// its own.
const ReportLineRecord* ReportLineBuffer::LineAt(int n) {
  if (!data_ || n < 0 || n >= count_) return nullptr;
  if (writtenKnown_ && table_ && table_[n] >= 1 && static_cast<size_t>(table_[n]) <= written_.size())
    return &written_[static_cast<size_t>(table_[n] - 1)];
  ReportLineRecord line;
  if (od_fseek(data_, n, table_, ModuleDescriptor(kLineDescriptor), &line) != 1) return nullptr;
  current_ = line;
  return &current_;
}

int ReportLineBuffer::ReadLine(int n) {
  MESORA_TRACE(-643109);
  if (!data_) return -1;
  if (n < 0 || n >= count_) return 1;
  const ReportLineRecord* line = LineAt(n);
  if (!line) return -1;
  if (line != &current_) current_ = *line;
  return 0;
}

int ReportLineBuffer::Reindex() {
  MESORA_TRACE(-643110);
  if (!data_) return -1;
  if (!Flush()) {
    lost_ = true;
    return -1;
  }
  if (HostWriteRegisterHeader(data_, added_) != 1 || HostExtendRegisterIndex(index_, &table_, 0, added_) != 1) {
    lost_ = true;
    return -1;
  }
  count_ = added_;
  for (int32_t i = 0; i < count_; ++i) table_[i] = i + 1;
  if (HostWriteIndex(index_, table_, count_) != 0) {
    lost_ = true;
    return -1;
  }
  return 0;
}

int ReportLineBuffer::SortMarkedRuns(int mode) {
  MESORA_TRACE(-643111);
  if (!data_) return -1;
  struct Key {
    int32_t offset, size, type, descending;
  };
  const Key key = mode == kSortByQuantity ? Key{61, 4, 1, 1} : mode == kSortByValue ? Key{65, 8, 2, 1} : Key{0, 61, 0, 0};
  // The flags of every line in index order, then each marked run sorted
  // by itself.
  // The current record ends as the last line read.
  std::vector<uint16_t> flags(static_cast<size_t>(count_));
  const ReportLineRecord* last = nullptr;
  auto keepLast = [&] {
    if (last && last != &current_) current_ = *last;
  };
  for (int32_t i = 0; i < count_; ++i) {
    const ReportLineRecord* line = LineAt(i);
    if (!line) {
      keepLast();
      return -1;
    }
    flags[static_cast<size_t>(i)] = line->flags;
    last = line;
  }
  keepLast();
  bool sorted = false;
  for (int32_t i = 0; i < count_;) {
    if (!(flags[static_cast<size_t>(i)] & kLineSortable)) {
      ++i;
      continue;
    }
    int32_t end = i;
    while (end < count_ && (flags[static_cast<size_t>(end)] & kLineSortable)) ++end;
    if (end - i > 1) {
      if (HostSortRecords(data_, table_, i, end, sizeof(ReportLineRecord), key.offset, key.size, key.type,
                          key.descending) != 0)
        return -1;
      sorted = true;
    }
    i = end;
  }
  if (sorted && HostWriteIndex(index_, table_, count_) != 0) return -1;
  return 0;
}

std::string FormatReportQuantity(int32_t thousandths) {
  // Four significant digits ("%.4g"); a quantity that would need the
  // exponent form (10,000 and more) is shown whole instead.
  const double q = thousandths / 1000.0;
  char out[64];
  std::snprintf(out, sizeof out, "%.4g", q);
  if (std::strchr(out, 'e')) std::snprintf(out, sizeof out, "%.0f", q);
  return out;
}

namespace {

// The digits of v ending at end: where they begin.
char* PutDigits(uint64_t v, char* end) {
  do {
    *--end = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v);
  return end;
}

// text right-aligned in a column of at least width characters at out:
// past its end.
char* PutRight(const char* text, size_t length, int width, char* out) {
  if (width > 0 && length < static_cast<size_t>(width)) {
    std::memset(out, ' ', static_cast<size_t>(width) - length);
    out += static_cast<size_t>(width) - length;
  }
  std::memcpy(out, text, length);
  return out + length;
}

// A whole number at its end: its first character.
char* PutWhole(int64_t v, char* end) {
  char* p = PutDigits(v < 0 ? uint64_t(0) - uint64_t(v) : uint64_t(v), end);
  if (v < 0) *--p = '-';
  return p;
}

// The quantity column ("%<width>s" of FormatReportQuantity) at out: past
// its end. A whole quantity shows as its whole number both below 10,000
// ("%.4g") and above (shown whole).
char* PutQuantity(int32_t thousandths, int width, char* out) {
  if (thousandths % 1000 == 0) {
    char digits[24];
    char* end = digits + sizeof digits;
    const char* first = PutWhole(thousandths / 1000, end);
    return PutRight(first, static_cast<size_t>(end - first), width, out);
  }
  const std::string q = FormatReportQuantity(thousandths);
  return PutRight(q.data(), q.size(), width, out);
}

// The money column ("%<width>.2f" of value / 10,000) at out: past its end,
// or null for a value left to the C library (one of 10^15 or more, whose
// text could pass the line's room, or not a number).
char* PutMoney(double value, int width, char* out) {
  if (!(std::fabs(value) < 1e15)) return nullptr;
  char digits[32];
  const char* end = PutFixed(digits, digits + sizeof digits, value / 10000.0, 2);
  return PutRight(digits, static_cast<size_t>(end - digits), width, out);
}

// The widest text column put from its parts; wider ones (and a negative
// width) go through the C library's formatting, as do values PutMoney
// leaves to it.
constexpr int kWidestTextColumn = 400;

}  // namespace

size_t PutReportLine(const ReportLineRecord& line, int width, char* out) {
  char text[62];
  std::memcpy(text, line.text, 61);
  text[61] = 0;
  const int kind = line.flags & kLineBoth;
  const int textWidth = kind == kLineBoth       ? width - 16
                        : kind == kLineQuantity ? width - 6
                        : kind == kLineValue    ? width - 11
                                                : width;
  if (textWidth >= 0 && textWidth <= kWidestTextColumn) {
    // "%-*.*s" and the number columns, each as the C library puts it.
    const size_t shown = strnlen(text, static_cast<size_t>(textWidth));
    std::memcpy(out, text, shown);
    std::memset(out + shown, ' ', static_cast<size_t>(textWidth) - shown);
    char* p = out + textWidth;
    switch (kind) {
      case kLineBoth:
        p = PutMoney(line.value, 10, PutQuantity(line.quantity, 6, p));
        break;
      case kLineQuantity: {
        // "%6.0ld": a count of 0 shows as blanks.
        const int64_t count = line.quantity / 1000;
        char digits[24];
        char* end = digits + sizeof digits;
        const char* first = count == 0 ? end : PutWhole(count, end);
        p = PutRight(first, static_cast<size_t>(end - first), 6, p);
        break;
      }
      case kLineValue:
        p = PutMoney(line.value, 11, p);
        break;
      default:
        break;
    }
    if (p) {
      *p = 0;
      return static_cast<size_t>(p - out);
    }
  }
  out[0] = 0;
  switch (kind) {
    case kLineBoth:
      std::snprintf(out, kReportLineRoom + 1, "%-*.*s%6s%10.2f", textWidth, textWidth, text,
                    FormatReportQuantity(line.quantity).c_str(), line.value / 10000.0);
      break;
    case kLineQuantity:
      // "%6.0ld": a count of 0 shows as blanks.
      std::snprintf(out, kReportLineRoom + 1, "%-*.*s%6.0ld", textWidth, textWidth, text,
                    static_cast<long>(line.quantity / 1000));
      break;
    case kLineValue:
      std::snprintf(out, kReportLineRoom + 1, "%-*.*s%11.2f", textWidth, textWidth, text, line.value / 10000.0);
      break;
    default:
      std::snprintf(out, kReportLineRoom + 1, "%-*.*s", textWidth, textWidth, text);
      break;
  }
  return std::strlen(out);
}

std::string FormatReportLine(const ReportLineRecord& line, int width) {
  char out[kReportLineRoom + 1];
  return std::string(out, PutReportLine(line, width, out));
}

int ReportLineBuffer::WriteTextFile(const char* path, int skipZeroLines) {
  MESORA_TRACE(-643113);
  lineWidth = LineWidthForPrintKind(0x10);
  const std::string target = path ? path : ReportTextPath();
  const std::string aside = target + ".$$$";
  // Whatever happens, an older report of this name is never left to be
  // printed in place of this one.
  std::remove(target.c_str());
  if (!Complete()) return 1;
  FILE* f = std::fopen(aside.c_str(), "wb");
  if (!f) return 1;
  bool ok = true;
  // The lines are put into a stretch of text written whole; the current
  // record ends as the last line read.
  constexpr size_t kStretch = size_t(1) << 20;
  std::string text;
  text.reserve(kStretch + kReportLineRoom + 2);
  auto writeText = [&] {
    if (!text.empty() && std::fwrite(text.data(), 1, text.size(), f) != text.size()) ok = false;
    text.clear();
  };
  char line[kReportLineRoom + 2];
  const ReportLineRecord* last = nullptr;
  for (int i = 0;; ++i) {
    const ReportLineRecord* r = LineAt(i);
    if (!r) break;
    last = r;
    if (r->lineNo == 0) break;
    const bool numbers = (r->flags & kLineBoth) != 0;
    if (skipZeroLines && numbers && r->quantity == 0 && IsZeroAmount(r->value)) continue;
    size_t n = PutReportLine(*r, lineWidth, line);
    line[n++] = '\n';
    text.append(line, n);
    if (text.size() >= kStretch) writeText();
  }
  if (last && last != &current_) current_ = *last;
  writeText();
  if (std::fflush(f) != 0) ok = false;
  if (std::fclose(f) != 0) ok = false;
  if (!ok || std::rename(aside.c_str(), target.c_str()) != 0) {
    std::remove(aside.c_str());
    return 1;
  }
  return 0;
}

int ReportLineBuffer::Archive(int16_t kind, int16_t operatorNo, int16_t shift, int withName) {
  MESORA_TRACE(-643114);
  if (fileNumber_ == 0 || !Complete()) return 1;
  ReportArchiveRecord r{};
  r.fileNumber = static_cast<uint16_t>(fileNumber_);
  HostTodayDate(r.date);
  HostCurrentTime(r.time);
  r.kind = kind;
  r.operatorNo = operatorNo;
  r.shift = shift;
  if (withName) {
    if (const uint8_t* context = HostPrintContext()) PutText(r.cashier, reinterpret_cast<const char*>(context) + 54);
  }
  char name[260] = {};
  if (!BuildRegisterFileName(kArchiveRegister, 0, name)) return 1;
  return Nowy_rekord(nullptr, nullptr, nullptr, nullptr, name, kArchiveRegister, ModuleDescriptor(kArchiveDescriptor),
                     &r, -1) == 0
             ? 0
             : 1;
}

int AddSecondsToTimeText(char* time, int size, int seconds) {
  MESORA_TRACE(-643116);
  if (!time || size <= 0) return -1;
  auto number = [&](int at, int& out) {
    const char a = time[at] == ' ' ? '0' : time[at];
    if (a < '0' || a > '9' || time[at + 1] < '0' || time[at + 1] > '9') return false;
    out = (a - '0') * 10 + (time[at + 1] - '0');
    return true;
  };
  int h = 0, m = 0, s = 0;
  if (std::strlen(time) < 8 || !number(0, h) || time[2] != ':' || !number(3, m) || time[5] != ':' || !number(6, s) ||
      h > 23 || m > 59 || s > 59)
    return -1;
  const int64_t total = static_cast<int64_t>(seconds) + s + 60 * m + 3600 * h;
  // Days before midnight count negative; the time shown is within the day.
  const int64_t day = 86400;
  const int64_t days = total >= 0 ? total / day : -((-total + day - 1) / day);
  const int64_t within = total - days * day;
  const int64_t hours = within / 3600;
  char out[48];
  std::snprintf(out, sizeof out, "%2d:%02d:%02d", static_cast<int>(hours), static_cast<int>(within / 60 - 60 * hours),
                static_cast<int>(within % 60));
  std::snprintf(time, static_cast<size_t>(size), "%s", out);
  return static_cast<int>(days);
}

}  // namespace mesora
