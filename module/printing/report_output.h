#pragma once
// Where a report's text goes and how wide its print-out is: the report
// file of this workstation and the line width the printers of a kind give.
#include <string>

namespace mesora {

inline constexpr int kDefaultReportWidth = 37;
inline constexpr int kNarrowestReportWidth = 16;

// The report file of this workstation: "rap%d.txt" in the data folder.
std::string ReportTextPath();

// Characters per line of the print-outs of a kind (printer role bits):
// 37, or the width of the last active printer of that kind that tells
// one; a width under 16 is not one.
int LineWidthForPrintKind(int kindMask);

}  // namespace mesora
