// The report line buffer, the report text file and the report archive.
#include "module/reports/report_lines.h"

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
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

int ReportLineBuffer::ReadLine(int n) {
  MESORA_TRACE(-643109);
  if (!data_) return -1;
  if (n < 0 || n >= count_) return 1;
  if (writtenKnown_ && table_ && table_[n] >= 1 && static_cast<size_t>(table_[n]) <= written_.size()) {
    current_ = written_[static_cast<size_t>(table_[n] - 1)];
    return 0;
  }
  ReportLineRecord line;
  if (od_fseek(data_, n, table_, ModuleDescriptor(kLineDescriptor), &line) != 1) return -1;
  current_ = line;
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
  std::vector<uint16_t> flags(static_cast<size_t>(count_));
  for (int32_t i = 0; i < count_; ++i) {
    if (ReadLine(i) != 0) return -1;
    flags[static_cast<size_t>(i)] = current_.flags;
  }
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

std::string FormatReportLine(const ReportLineRecord& line, int width) {
  char text[62];
  std::memcpy(text, line.text, 61);
  text[61] = 0;
  char out[512];
  switch (line.flags & kLineBoth) {
    case kLineBoth:
      std::snprintf(out, sizeof out, "%-*.*s%6s%10.2f", width - 16, width - 16, text,
                    FormatReportQuantity(line.quantity).c_str(), line.value / 10000.0);
      break;
    case kLineQuantity:
      // "%6.0ld": a count of 0 shows as blanks.
      std::snprintf(out, sizeof out, "%-*.*s%6.0ld", width - 6, width - 6, text, static_cast<long>(line.quantity / 1000));
      break;
    case kLineValue:
      std::snprintf(out, sizeof out, "%-*.*s%11.2f", width - 11, width - 11, text, line.value / 10000.0);
      break;
    default:
      std::snprintf(out, sizeof out, "%-*.*s", width, width, text);
      break;
  }
  return out;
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
  for (int i = 0;; ++i) {
    if (ReadLine(i) != 0 || current_.lineNo == 0) break;
    const bool numbers = (current_.flags & kLineBoth) != 0;
    if (skipZeroLines && numbers && current_.quantity == 0 && IsZeroAmount(current_.value)) continue;
    const std::string line = FormatReportLine(current_, lineWidth) + "\n";
    if (std::fwrite(line.data(), 1, line.size(), f) != line.size()) ok = false;
  }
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
