// The reports' progress bar, messages, the file's way to the printer and
// the period header.
#include "module/reports/report_common.h"

#include <algorithm>
#include <cstdio>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/operators/kelner.h"
#include "module/core/log.h"
#include "module/core/messages.h"
#include "module/core/opcje.h"
#include "module/inc/host_edge.h"
#include "module/inc/text_field.h"
#include "module/inc/trace.h"
#include "module/printing/print_jobs.h"

namespace mesora {

// Gives the reports their shared start, reading and finish. ProgressHolder and ClosedBillReader
// work together in ScanClosedBills: the reader fetches bills in chunks, and each new chunk moves
// the bar. Afterwards a report clears its lines, adds the period header and its own content, and
// hands the indexed buffer to FinishReport, which writes, archives and prints. This destructor
// closes a bar still open when its owner leaves early.
ProgressHolder::~ProgressHolder() {
  GuardedCallback([&] { Close(); });
}

// The bar opens at the first step, so a scan that finds no record never shows one. A total of 0 is
// passed as 1 to give the host a nonempty range.
void ProgressHolder::Step(int position, int total) {
  if (!opened_) {
    HostProgressBegin("Proszę czekać..."_mz, 0, total > 0 ? total : 1);
    opened_ = 1;
    total_ = total;
  }
  HostProgressSetPosition(position);
  HostProgressUpdate();
}

// May be called repeatedly: clearing opened_ keeps the destructor from ending the bar twice, and a
// later Step opens a new one.
void ProgressHolder::Close() {
  if (opened_) HostProgressEnd(0);
  opened_ = 0;
  total_ = 0;
}

bool ProgressHolder::Cancelled() const { return opened_ && HostProgressCancelled(0) != 0; }

ClosedBillReader::ClosedBillReader(CRachunki& bills, int chunk)
    : bills_(bills), chunk_(static_cast<size_t>(chunk > 0 ? chunk : 1)) {}

// With 600 bills and chunks of 256, the host is called at positions 0, 256 and 512 and gives 256,
// 256 and 88 records; the calls between are served from memory.
const ClosedBillRecord* ClosedBillReader::Next() {
  chunkRead_ = false;
  if (failed_ || next_ >= bills_.closedCount) return nullptr;
  if (next_ - first_ >= have_) {
    const int from = next_;
    const int read = NextInto(chunk_.data(), static_cast<int>(chunk_.size()));
    if (read == 0) return nullptr;
    // NextInto has already moved next_ past the whole chunk. It is set back so the bills are
    // handed out one by one; otherwise all of them would be skipped.
    first_ = next_ = from;
    have_ = read;
    chunkRead_ = true;
  }
  return &chunk_[static_cast<size_t>(next_++ - first_)];
}

// Shares next_ with Next, so bills taken here are not given again there. After a failure failed_
// stays set and each later call answers 0.
int ClosedBillReader::NextInto(ClosedBillRecord* out, int want) {
  if (failed_ || next_ >= bills_.closedCount || want <= 0) return 0;
  if (!bills_.closedData) {
    failed_ = true;
    return 0;
  }
  // Near the end the request shrinks to what is left: at position 512 of 600, a want of 256
  // becomes 88.
  want = std::min(want, bills_.closedCount - next_);
  const int32_t read =
      HostReadRegisterRecords(bills_.closedData, bills_.closedIndexTable, next_, want, CRachunki::ClosedDescriptor(), out);
  if (read <= 0) {
    // Past the file's end the register was cut short meanwhile: the end.
    failed_ = read < 0;
    if (failed_)
      ModuleLogStepF("ClosedBillReader::Next", false, "HostReadRegisterRecords(%d,%d,'%s')", next_, want,
                     HostFileNameText(HostGetOpenFileName(bills_.closedData)));
    return 0;
  }
  next_ += read;
  return read;
}

int ReportMessage(int archiveMode, const char* text, int style) {
  MESORA_TRACE(-643301);
  return archiveMode ? HostMessageBox("Uwaga", text, style) : ShowMessageBox("Uwaga", text, style);
}

int16_t CurrentShiftNumber() {
  MESORA_TRACE(-643302);
  COpcjeOgolne options;
  return static_cast<int16_t>(options.ShiftNumber(0));
}

int FinishReport(ReportLineBuffer& lines, int16_t kind, int16_t archivedOperator, int16_t printedBy,
                 int archiveMode) {
  MESORA_TRACE(-643303);
  COpcjeOgolne options;
  options.Load();
  const int skipZero = (options.Data().local.printOptions & 0x20) != 0;
  // Comes first because a failure here must leave nothing archived or printed.
  if (lines.WriteTextFile(nullptr, skipZero) != 0) {
    ReportMessage(archiveMode, "Nie udało się zapisać raportu - raport nie został wydrukowany"_mz, 0x3C008);
    return 1;
  }
  lines.Archive(kind, archivedOperator, CurrentShiftNumber(), archiveMode);
  // A report run from the archive stops once it is stored. Otherwise the preview may close and
  // reopen the buffer, which does not matter to PrintReport, as it works from the text file.
  if (!archiveMode) {
    lines.ShowPreview(0);
    PrintReport(ReportTextPath().c_str(), printedBy, 0);
  }
  return 0;
}

void PrintCoveredPeriod(ReportLineBuffer& lines, const ReportRangeRecord& covered, const char* numbersFormat) {
  MESORA_TRACE(-643304);
  char text[96], from[11] = {}, to[11] = {};
  // The caller's format must hold exactly two integer conversions: shifts 12 and 15 with "%04d -
  // %04d" give "0012 - 0015".
  std::snprintf(text, sizeof text, numbersFormat, covered.shiftFrom, covered.shiftTo);
  lines.AddLine(text);
  HostConvertDateText(from, covered.dateFrom);
  HostConvertDateText(to, covered.dateTo);
  std::snprintf(text, sizeof text, "zakres dat:%10s - %10s", from, to);
  lines.AddLine(text);
  // The precision reads at most 8 characters of each time, so the fields need no terminator; the
  // width of 10 sets the times under the dates.
  std::snprintf(text, sizeof text, "           %10.8s - %10.8s", covered.timeFrom, covered.timeTo);
  lines.AddLine(text);
}

void ReportNotWritten(int archiveMode) {
  ReportMessage(archiveMode, "Nie udało się zapisać raportu - raport nie został wydrukowany"_mz, 0x3C008);
}

bool StartReportLines(ReportLineBuffer& lines, int archiveMode) {
  if (lines.Clear() == 0) return true;
  ReportNotWritten(archiveMode);
  return false;
}

void NoReportData(int archiveMode) {
  ReportMessage(archiveMode, "Brak danych do wydrukowania", archiveMode ? 0x2001 : 0x3C008);
}

void HostJobFailed(const char* what) {
  MESORA_TRACE(-643306);
  const char* why = HostFiscalLastError();
  if (!why || !*why) return;  // the user declined the host's own question
  ShowMessageBoxF("Uwaga", "%s\n%s", 0x3C008, what, why);
}

// Returns the caller's own array, so the call can stand among the arguments of a snprintf. The
// array is emptied first, and numbers of 0 or less are not looked up, so an unknown operator gives
// "".
const char* OperatorNameText(int number, char (&out)[41]) {
  MESORA_TRACE(-643305);
  out[0] = 0;
  CKelner operators;
  WaiterRecord w{};
  if (number > 0 && operators.FindOperatorByNumber(&w, number) > 0) PutText(out, w.name);
  return out;
}

}  // namespace mesora
