// Where a report's text goes and how wide its print-out is.
#include "module/printing/report_output.h"

#include <cstdint>
#include <cstdio>

#include "hostapi/host_slots.h"
#include "module/inc/trace.h"
#include "module/printing/printer_models.h"
#include "module/printer_settings/printers.h"

namespace mesora {

// Builds the path of the workstation's report text, with 0 in the name when the host gives no
// workstation number, and finds the line width of a kind of print-out by reading the twelve
// printer records in turn.
std::string ReportTextPath() {
  MESORA_TRACE(-643112);
  char name[32];
  const int32_t* station = HostWorkstationNumber();
  std::snprintf(name, sizeof name, "rap%d.txt", station ? *station : 0);
  char path[1024];
  HostJoinPath(path, HostWorkingFolder(), name);
  return path;
}

int LineWidthForPrintKind(int kindMask) {
  MESORA_TRACE(-643115);
  int width = kDefaultReportWidth;
  for (int printer = 0; printer < 12; ++printer) {
    LocalPrinterRecord r{};
    GetLocalPrinterSettings(&r, printer, nullptr);
    if (r.model == 0 || !(r.roles & kPrinterActive) || !(r.roles & kindMask)) continue;
    if (const int model = PrinterLineWidth(r.model); model >= kNarrowestReportWidth) width = model;
    // The record's own width is tested after the model's and so wins: 42 from the model and 40
    // here give 40, while 0 here leaves 42.
    if (r.charactersPerLine >= kNarrowestReportWidth) width = r.charactersPerLine;
  }
  return width;
}

}  // namespace mesora
