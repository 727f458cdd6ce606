#pragma once
// What the reports share around their lines: the progress bar, the
// message routes of a report run from the archive, the file written,
// archived, previewed and printed, and the period header.
#include <cstdint>
#include <type_traits>
#include <vector>

#include "module/orders/rachunki.h"
#include "module/orders/zamowienie.h"
#include "module/reports/report_lines.h"
#include "module/reports/report_range.h"

namespace mesora {

// The host's progress bar while a report reads its records.
class ProgressHolder {
 public:
  ProgressHolder() = default;
  ~ProgressHolder();
  ProgressHolder(const ProgressHolder&) = delete;
  ProgressHolder& operator=(const ProgressHolder&) = delete;
  void Step(int position, int total);
  void Close();
  // Whether the user stopped it.
  bool Cancelled() const;

 private:
  int opened_ = 0;
  int total_ = 0;
};

// The closed bills of an open register in list order, read many records
// per host call (the host checks the file once per call, not per record).
class ClosedBillReader {
 public:
  static constexpr int kChunk = 256;
  explicit ClosedBillReader(CRachunki& bills, int chunk = kChunk);
  // The next bill (valid until the next call), null at the register's end
  // or when a read failed (Failed()).
  const ClosedBillRecord* Next();
  // The next bills, up to `want` of them, read into `out` (the caller's
  // storage) and passed: how many, 0 at the register's end or when a read
  // failed (Failed()). Position() is then the last one's.
  int NextInto(ClosedBillRecord* out, int want);
  // The list position of the bill Next gave last.
  int Position() const { return next_ - 1; }
  // Whether the last Next read a new chunk (a moment to show progress).
  bool ChunkRead() const { return chunkRead_; }
  bool Failed() const { return failed_; }

 private:
  CRachunki& bills_;
  std::vector<ClosedBillRecord> chunk_;
  int first_ = 0, have_ = 0, next_ = 0;
  bool failed_ = false, chunkRead_ = false;
};

// Each record of the open closed-bills register in list order, under the
// progress bar (the caller's, else one of its own closed when the scan
// ends); a failed read ends the scan. `visit` takes the bill, or the bill
// and its list position; a visit answering false ends the scan. With a
// progress bar given, the user's cancel ends it too (checked per chunk):
// answers false when it was cancelled.
template <typename Visit>
bool ScanClosedBills(CRachunki& bills, Visit visit, ProgressHolder* progress = nullptr) {
  ProgressHolder own;
  ProgressHolder& shown = progress ? *progress : own;
  ClosedBillReader reader(bills);
  while (const ClosedBillRecord* bill = reader.Next()) {
    if (reader.ChunkRead()) {
      shown.Step(reader.Position(), bills.closedCount);
      if (progress && shown.Cancelled()) return false;
    }
    if constexpr (std::is_invocable_v<Visit, const ClosedBillRecord&, int>) {
      if constexpr (std::is_same_v<std::invoke_result_t<Visit, const ClosedBillRecord&, int>, bool>) {
        if (!visit(*bill, reader.Position())) break;
      } else {
        visit(*bill, reader.Position());
      }
    } else if constexpr (std::is_same_v<std::invoke_result_t<Visit, const ClosedBillRecord&>, bool>) {
      if (!visit(*bill)) break;
    } else {
      visit(*bill);
    }
  }
  return true;
}

// Each line of the first three lists of a bill's order (the lines sold),
// read into `lists` (kept by the caller from bill to bill): false when the
// order could not be read.
template <typename Visit>
bool ForEachSoldLine(StoredOrderLists& lists, int32_t identDok, Visit visit) {
  if (!ReadStoredOrder(identDok, lists)) return false;
  for (size_t list = 0; list < 3; ++list)
    for (const OrderItemRecord& line : lists[list]) visit(line);
  return true;
}

// A message of a report: a plain host box when run from the archive, else
// the module's own.
int ReportMessage(int archiveMode, const char* text, int style);

// "Nie udało się zapisać raportu - raport nie został wydrukowany".
void ReportNotWritten(int archiveMode);
// Clears the lines for a new report: false (with the message above) when
// the buffer could not be cleared.
bool StartReportLines(ReportLineBuffer& lines, int archiveMode);
// "Brak danych do wydrukowania".
void NoReportData(int archiveMode);

// Writes the report file of the lines reindexed (and sorted) by the caller
// (zero lines skipped with the local option), archives
// it and, unless run from the archive, prints it for printedBy. 0 done;
// 1 when the report could not be written whole (a message tells it, and
// nothing is archived or printed).
int FinishReport(ReportLineBuffer& lines, int16_t kind, int16_t archivedOperator, int16_t printedBy,
                 int archiveMode);

// The current shift number.
int16_t CurrentShiftNumber();

// The period header lines: "numery rap:%04d - %04d" (or the waiter's
// "numery rap. zmian:"), the dates in display form and the times.
void PrintCoveredPeriod(ReportLineBuffer& lines, const ReportRangeRecord& covered, const char* numbersFormat);

// A job of the fiscal printer or the card terminal the host did not do:
// what (module code page) with the host's reason; nothing when the host
// gives none (the user declined its question).
void HostJobFailed(const char* what);

// The name of an operator ("" when unknown).
const char* OperatorNameText(int number, char (&out)[41]);

}  // namespace mesora
