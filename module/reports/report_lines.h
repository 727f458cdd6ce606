#pragma once
// The report line buffer: a report's lines in a line register of its own
// ("MMM" + number + ".GRP", register 1864, descriptor 1275) in the order
// they were added, their sortable runs, the report text file they make,
// and the report archive (register 1865, descriptor 1276) that keeps the
// line register's number.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "module/printing/report_output.h"

namespace mesora {

#pragma pack(push, 1)

struct ReportLineRecord {
  char text[61];      // at most 60 characters; a separator is 60 '-'
  int32_t quantity;   // thousandths
  double value;       // money x 10,000
  uint16_t lineNo;    // 1, 2, ... in the order added; 0 ends the report
  uint16_t flags;     // kLineQuantity, kLineValue, kLineSortable
  uint8_t reserved[200];
};

struct ReportArchiveRecord {
  uint8_t reserved0[2];
  char date[9];
  char time[9];
  int16_t kind;        // kReport*
  int16_t operatorNo;
  int16_t shift;
  char cashier[261];   // the print context's cashier text when asked for
  uint16_t fileNumber; // the report's line register
};

#pragma pack(pop)

static_assert(sizeof(ReportLineRecord) == 277);
static_assert(offsetof(ReportLineRecord, quantity) == 61 && offsetof(ReportLineRecord, value) == 65);
static_assert(offsetof(ReportLineRecord, lineNo) == 73 && offsetof(ReportLineRecord, flags) == 75);
static_assert(sizeof(ReportArchiveRecord) == 289);
static_assert(offsetof(ReportArchiveRecord, date) == 2 && offsetof(ReportArchiveRecord, time) == 11);
static_assert(offsetof(ReportArchiveRecord, kind) == 20 && offsetof(ReportArchiveRecord, operatorNo) == 22);
static_assert(offsetof(ReportArchiveRecord, shift) == 24 && offsetof(ReportArchiveRecord, cashier) == 26);
static_assert(offsetof(ReportArchiveRecord, fileNumber) == 287);

// Line flags.
inline constexpr int16_t kLineQuantity = 0x1;
inline constexpr int16_t kLineValue = 0x2;
inline constexpr int16_t kLineBoth = 0x3;
inline constexpr int16_t kLineSortable = 0x4;

// Report kinds of the archive.
enum ReportKind : int16_t {
  kReportWaiterX = 1,
  kReportVoids = 2,
  kReportShiftX = 3,
  kReportShiftZ = 4,
  kReportOpenBills = 5,
  kReportPeriodicShift = 6,
  kReportPeriodicWaiter = 7,
  kReportTables = 8,
  kReportDrivers = 9,
  kReportShiftStart = 10,
  kReportWorkTime = 11,
};
// The archive's name of a kind ("" for none).
const char* ReportKindName(int kind);
// The column format that shows a report kind by its name (the archive's
// list), registered with the host on first use.
uint16_t ReportKindsColumnFormat();

// Modes of SortMarkedRuns.
inline constexpr int kSortByText = 0;
inline constexpr int kSortByQuantity = 1;
inline constexpr int kSortByValue = 2;


// Line records kept in memory, one run that grows in place: the pages
// already written move with it and are never copied.
class ReportLineStore {
 public:
  ReportLineStore() = default;
  ~ReportLineStore();
  ReportLineStore(ReportLineStore&& other) noexcept;
  ReportLineStore& operator=(ReportLineStore&& other) noexcept;
  ReportLineStore(const ReportLineStore&) = delete;
  ReportLineStore& operator=(const ReportLineStore&) = delete;

  // Throws std::bad_alloc when the run cannot grow.
  void push_back(const ReportLineRecord& line);
  // Empties the store; its pages are kept for the next lines.
  void clear() { size_ = 0; }
  bool empty() const { return size_ == 0; }
  size_t size() const { return size_; }
  const ReportLineRecord* data() const { return records_; }
  const ReportLineRecord& operator[](size_t i) const { return records_[i]; }
  const ReportLineRecord* begin() const { return records_; }
  const ReportLineRecord* end() const { return records_ + size_; }

 private:
  void Release();
  ReportLineRecord* records_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;  // records
  size_t bytes_ = 0;     // mapped
};

class ReportLineBuffer {
 public:
  ReportLineBuffer();
  ~ReportLineBuffer();
  ReportLineBuffer(const ReportLineBuffer&) = delete;
  ReportLineBuffer& operator=(const ReportLineBuffer&) = delete;

  // Opens the line register: an archived report's (fileNumber given; 1
  // when its file is gone), else this buffer's own, drawn on first use as a
  // number no line register has yet. 0 open, 1 failure.
  int Open(int fileNumber = 0);
  // Empties the register (opened when needed): 0, or -1 when it cannot be
  // opened or emptied. Lines are numbered from 1 again.
  int Clear();
  // Appends a line (null text: a separator of 60 '-'; texts cut to 60
  // characters). 0, 1 when the line could not be stored: the buffer then
  // counts as incomplete until the next Clear.
  int AddLine(const char* text, int32_t quantity = 0, double value = 0, int16_t flags = 0);
  // Appends the current record as it is: 0, 1 failed. The lines of a new
  // report are kept in memory and written as one file (aside, renamed) by
  // Reindex; a failure then marks the report incomplete.
  int AppendCurrentLine();
  // Line n (0-based, in index order) into the current record: 0, 1 at or
  // past the end, -1 not open or the read failed.
  int ReadLine(int n);
  // The header and the index follow the order of addition: 0, -1 failed
  // (the buffer then counts as incomplete).
  int Reindex();
  // Sorts each run of lines marked kLineSortable by itself (mode
  // kSortByText ascending, kSortByQuantity or kSortByValue descending):
  // 0, -1 failed (the lines keep their order).
  int SortMarkedRuns(int mode);
  // Writes the report text (path: "rap%d.txt" of this workstation when
  // null) aside and renames it into place; skipZeroLines leaves out number
  // lines whose numbers are both zero. 0 written, 1 not: the previous
  // file of that name is then removed, so it is never printed instead.
  int WriteTextFile(const char* path = nullptr, int skipZeroLines = 0);
  // Appends the archive record of the report: 0 archived, 1 not (no line
  // register, an incomplete report or a failed append).
  int Archive(int16_t kind, int16_t operatorNo, int16_t shift, int withName);
  // Shows the report's lines in the host's browser of line registers, from
  // which the user may print them on the system printer: with print
  // nonzero always, and the print asked for at once (the archive's print
  // on the system printer); else only when this station prints waiters'
  // reports on the system printer (bit 0x10 of its system-printer
  // options). The register is closed while the browser reads it and opened
  // again after. 0 shown, 1 not.
  int ShowPreview(int print);
  // Closes the line register (the files stay).
  void Close();

  bool IsOpen() const { return data_ != nullptr; }
  bool Complete() const { return !lost_; }
  int FileNumber() const { return fileNumber_; }
  int LineCount() const { return count_; }
  ReportLineRecord& Current() { return current_; }
  FILE* DataFile() const { return data_; }
  FILE* IndexFile() const { return index_; }
  int32_t* IndexTable() const { return table_; }
  int lineWidth = kDefaultReportWidth;

 private:
  int DrawFileNumber();
  // Line n (0-based, in index order): where it is kept, else read into the
  // current record; null at or past the end or when the read failed.
  const ReportLineRecord* LineAt(int n);
  // Writes the lines kept in memory: true when they are in the file.
  bool Flush();
  void CloseFiles();
  FILE* data_ = nullptr;
  FILE* index_ = nullptr;
  int32_t count_ = 0;
  int32_t* table_ = nullptr;
  int added_ = 0;
  int fileNumber_ = 0;
  bool lost_ = false;
  int32_t onDisk_ = 0;                     // records in the line file
  ReportLineStore pending_;  // added, not written yet
  ReportLineStore written_;  // the file's records in file order, when known
  bool writtenKnown_ = false;
  ReportLineRecord current_{};
};

// One line of the report text as it is written (without the "\n").
std::string FormatReportLine(const ReportLineRecord& line, int width);
// The same line put at out (room for kReportLineRoom characters and the
// ending zero): its length.
inline constexpr size_t kReportLineRoom = 511;
size_t PutReportLine(const ReportLineRecord& line, int width, char* out);
// A quantity in thousandths as the reports show it: four significant
// digits, never the exponent form (large quantities whole).
std::string FormatReportQuantity(int32_t thousandths);

// Adds seconds to a "HH:MM:SS" text in place (at most size characters
// written, " 0:00:15" form): the whole days carried over midnight, or -1
// for a text that is not a time (left as it is). Negative seconds go back.
int AddSecondsToTimeText(char* time, int size, int seconds);

}  // namespace mesora
