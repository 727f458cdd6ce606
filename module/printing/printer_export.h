#pragma once
// Export and import of one printer: its connection record and its layout
// in the section of printer 0 of a file chosen by the user.
#include <string>

namespace mesora {

// The proposed export file in folder: the printer's name made safe for a
// file name (no folder separators, no "..", no control bytes), ".ini".
std::string ProposedExportPath(const char* folder, const char* printerName);

// 0 written; -1 the path is no full path of a file; else the store's status.
int ExportPrinter(int printer, const char* path);
// 0 imported and stored for the printer; -1 bad path, -2 the file holds no
// printer (nothing is stored then); else the store's status.
int ImportPrinter(int printer, const char* path);

}  // namespace mesora
