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
// work): refresh the running list; open a report's lines as a nested list.
void RefreshRunningList();
int OpenNestedReportLines(int fileNumber);
// The reports menu run from the archive (F5).
void RunReportsMenuFromArchive();

// Prints an archived report again on the report printers (F7): 0 printed,
// 1 nothing (no report on the line, or it could not be written).
int ReprintArchivedReport(int fileNumber);

}  // namespace mesora
