// The browse callbacks of the report lines and the report archive.
#include "module/reports/report_browse.h"

#include <unistd.h>

#include <cstring>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/core/messages.h"
#include "module/core/opcje.h"
#include "module/core/register_catalogue.h"
#include "module/core/register_files.h"
#include "module/inc/trace.h"
#include "module/printing/print_jobs.h"
#include "module/reports/report_lines.h"

namespace mesora {

namespace {

// Answers the keys pressed in two lists, the lines of one report and the archive of reports. The
// archive callback finds the file number of the current row first, and its keys then open, print,
// reprint or delete the line file of that number. A row without a number gets a message, or for
// Del a plain 0. The helpers show their own message when the line file is gone, so the callback
// does not pass their results on.
constexpr int kEnter = 13;
constexpr int kF4 = 0x3E00, kF5 = 0x3F00, kF6 = 0x4000, kF7 = 0x4100;
constexpr int kIns = 0x5200, kDel = 0x5300, kCode500 = 0x0500;
constexpr int kPrint1 = 2009, kPrint2 = 2010;
constexpr int kYes = 20489;
constexpr int kLineRegister = 1864;
constexpr int kLineDescriptor = 1275;

// The list's current record (the descriptor's list positions).
const void* CurrentRow(void** records, const RegisterDescriptor* d) {
  if (!records || !d) return nullptr;
  // With listPos58 = 12, listPos50 = 10 and listPos54 = 3 the index is 5. A negative result means
  // no current record; the upper end is not checked here, so the positions must match the records
  // array.
  const int32_t at = d->listPos58 - d->listPos50 + d->listPos54;
  return at >= 0 ? records[at] : nullptr;
}

int FileNumberOf(void** records, const RegisterDescriptor* d) {
  const void* row = CurrentRow(records, d);
  if (!row) return 0;
  ReportArchiveRecord r;
  // Copied bytewise because the row comes as an untyped pointer. It must be an archive record, so
  // this serves the archive list alone.
  std::memcpy(&r, row, sizeof r);
  return r.fileNumber;
}

int NoReport() {
  ShowMessageBox("Uwaga", "W tej linii brak raportu", 0x2001);
  return 1;
}

void ReportFileGone() {
  ShowMessageBox("Uwaga", "Brak pliku raportu - raport usunięto z archiwum"_mz, 0x3C008);
}

}  // namespace

void RefreshRunningList() {
  MESORA_TRACE(-643804);
  HostListPostKey(-5);
}

// The running list is suspended before the nested one and must be resumed on both ways out:
// unchanged when there is nothing to show, normally after browsing. The reload flag is set only
// when the file was found.
int OpenNestedReportLines(void* indexFile, RegisterDescriptor* descriptor, short* reload, int fileNumber) {
  MESORA_TRACE(-643805);
  HostListSuspend(indexFile, descriptor, 0, 0);
  HostPrepareNestedList();
  char name[260] = {};
  if (fileNumber <= 0 || !BuildRegisterFileName(kLineRegister, fileNumber, name) || ::access(name, F_OK) != 0) {
    HostListResumeUnchanged(indexFile, descriptor, 0);
    ReportFileGone();
    return 1;
  }
  if (reload) *reload = 1;
  HostBrowseRegisterFile(kLineRegister, name, ModuleDescriptor(kLineDescriptor));
  HostListResume(indexFile, descriptor, 0);
  return 0;
}

// The number must be positive, as the F6 branch ensures: Open takes 0 as a request for a new
// report number.
int PrintArchivedReportOnSystemPrinter(short* reload, int fileNumber) {
  MESORA_TRACE(-643806);
  HostPrepareNestedList();
  if (reload) *reload = 1;
  RefreshRunningList();
  ReportLineBuffer lines;
  if (lines.Open(fileNumber) != 0) {
    ReportFileGone();
    return 1;
  }
  // The argument 1 passes over the printer option test and posts the print request before the
  // browser starts.
  lines.ShowPreview(1);
  lines.Close();
  return 0;
}

int BrowseReportLines(int code, int, int*, void**, void*, RegisterDescriptor*, int**, void*, void*, short, short*) {
  MESORA_TRACE(-643801);
  switch (code) {
    case kEnter:
      RefreshRunningList();
      return 0;
    case kIns:
    case kDel:
    case kCode500:
      return 1;
    default:
      return 0;
  }
}

int ReprintArchivedReport(int fileNumber) {
  MESORA_TRACE(-643802);
  if (fileNumber <= 0) return 1;
  COpcjeOgolne options;
  options.Load();
  ReportLineBuffer lines;
  if (lines.Open(fileNumber) != 0) {
    ReportFileGone();
    return 1;
  }
  // A null path writes to ReportTextPath(), the file PrintReport is given below, so printing must
  // wait for success. Zero lines follow the option as set now, not as it was when the report was
  // archived.
  const int written = lines.WriteTextFile(nullptr, (options.Data().local.printOptions & 0x20) != 0);
  lines.Close();
  if (written != 0) {
    ShowMessageBox("Uwaga", "Nie udało się odczytać raportu z archiwum"_mz, 0x3C008);
    return 1;
  }
  PrintReport(ReportTextPath().c_str(), 0, 0);
  return 0;
}

int BrowseReportArchive(int code, int, int*, void** records, void*, RegisterDescriptor* descriptor, int**, void*,
                        void* indexFile, short, short* reload) {
  MESORA_TRACE(-643803);
  const int number = FileNumberOf(records, descriptor);
  switch (code) {
    case kEnter:
      RefreshRunningList();
      return 0;
    case kPrint1:
    case kPrint2:
      return 0;
    case kF4:
      if (!number) return NoReport();
      OpenNestedReportLines(indexFile, descriptor, reload, number);
      return 1;
    case kF5:
      RunReportsMenuFromArchive();
      // Reports run from that menu can add archive records, so the list is marked for reload.
      if (reload) *reload = 1;
      return 1;
    case kF6:
      if (!number) return NoReport();
      PrintArchivedReportOnSystemPrinter(reload, number);
      return 1;
    case kF7:
      if (!number) return NoReport();
      ReprintArchivedReport(number);
      return 1;
    case kDel: {
      if (!number) return 0;
      // The second right is asked for only when the first is not denied; either denial ends here,
      // before the question.
      if (HostDenyWithoutRight(36, 0) || HostDenyWithoutRight(0, 12)) return 1;
      if (ShowMessageBox("uwaga", "Czy jesteś pewien usunięcia raportu?"_mz, 0x10006) != kYes) return 1;
      char name[260] = {};
      if (!BuildRegisterFileName(1864, number, name)) return 1;
      // Deletes the line file only and leaves the archive record alone; 0 is answered only when
      // the host reports no failure.
      return HostDeleteRegisterFile(1864, name, number) >= 0 ? 0 : 1;
    }
    default:
      return 0;
  }
}

}  // namespace mesora
