#pragma once
// The browse callbacks of the report lines (register 1864, list 1275) and
// of the report archive (register 1865, list 1276).
#include "hostapi/register_descriptor.h"

namespace mesora {

int BrowseReportLines(int code, int registerType, int* recordCount, void** records, void* recordBeforeEdit,
                      RegisterDescriptor* descriptor, int** indexTable, void* dataFile, void* indexFile,
                      short editKind, short* reload);
int BrowseReportArchive(int code, int registerType, int* recordCount, void** records, void* recordBeforeEdit,
                        RegisterDescriptor* descriptor, int** indexTable, void* dataFile, void* indexFile,
                        short editKind, short* reload);

// The list window's part of the callbacks (the host list window's own
// work): refresh the running list; open an archived report's lines as a
// list nested in the running one (of indexFile and descriptor; reload set
// when it was opened): 0 opened, 1 when its line file is gone.
void RefreshRunningList();
int OpenNestedReportLines(void* indexFile, RegisterDescriptor* descriptor, short* reload, int fileNumber);
// Prints an archived report's lines on the system printer through the
// host's browser of line registers (the archive's F6): 0, 1 when its line
// file is gone.
int PrintArchivedReportOnSystemPrinter(short* reload, int fileNumber);
// The reports menu run from the archive (F5).
void RunReportsMenuFromArchive();

// Prints an archived report again on the report printers (F7): 0 printed,
// 1 nothing (no report on the line, or it could not be written).
int ReprintArchivedReport(int fileNumber);

}  // namespace mesora
