#pragma once
// Sending a spool file to one of the twelve printers: over its serial port,
// TCP/IP or as a LAN printer through the host's device port, through the
// host's fiscal-printer drivers for fiscal models, or not at all for a
// kitchen panel; with the ready and status checks around it.
#include <string>

#include "module/printer_settings/printer_record.h"

namespace mesora {

// 0 delivered or nothing to do (an empty spool file, a panel, a printer
// without model or not active), 1 on failure (a spool file named and
// missing among them). Without a path only the initialisation bytes go.
int WyslijDoDrukarek(CDrukarki& holder, int printer, const char* path, int silent);

// 0 ready (or no check applies), 1 not ready.
int PrinterReadyCheck(const LocalPrinterRecord* record, int silent);

// A fiscal model's non-fiscal print-out of the file; 0 printed.
int PrintThroughFiscalDriver(int model, const char* path);

// The file rewritten with lines padded to width (or indented by spaces);
// replaced whole, never deleted first. 0 done, 1 failed.
int PadLinesToWidth(const char* path, int width);
int IndentLines(const char* path, int spaces);

// Bytes written as the printer's command file ("drkuch%d.txt") and sent:
// 0 sent, -1 the file could not be written, -2 sending failed.
int SendPrinterCommand(int printer, const std::string& bytes);

// Clears the sent mark of the printer's cached layout and sends its
// initialisation bytes: 0, -2 when sending failed.
int ResendPrinterInitCodes(int printer);

// A spool or work file of this program in the data folder's "SPOOL"
// folder: the name's "%d" takes the workstation number, and the process id
// keeps two programs of one station apart ("drkuch3-1234.txt").
std::string SpoolFilePath(const char* nameFormat);

}  // namespace mesora
