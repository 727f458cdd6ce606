#pragma once
// The printer models the module knows, the named control codes of the
// template editors and the preview, and the status tests by model group.
#include <cstdint>

#include "module/printer_settings/printers.h"

namespace mesora {

inline constexpr int kPrinterModelCount = 54;

struct PrinterModel {
  const char* name;       // full name (model list), module code page
  const char* shortName;  // the printer list's "Typ" column
  int lineWidth;          // 0: the model gives none
  char statusGroup;       // 'A'-'G', 0 none
  // Defaults set by "Ustaw domyślnie" (-1 leaves the field).
  int8_t standard, speed, dataBits, stopBits, parity, flowControl, connection;
  uint16_t optionsSet;
  bool letterSequences;
  int defaultLayout;  // section "Drukarka<n>" of "DrukDef.ini"
};
const PrinterModel* PrinterModelAt(int model);  // null outside 0-53

int PrinterLineWidth(int model);
// <0, 0, >0: the full names compared without regard to case.
int CompareModelNames(int a, int b);

struct PrinterControlCode {
  uint8_t id;
  const char* name;
  const char* family;
  const char* code;  // escape text
  int stripLength;   // 0: the code's own length
};
// The rows, ended by a row with a null name.
const PrinterControlCode* PrinterControlCodes(int* count);

// Removes every control code of the table from the bytes; the new length.
int StripControlCodes(uint8_t* bytes, int length);

// The status test of the printer's model on the open device port:
// 0 go on printing, 1 stop. probe: only whether the model has a test.
int PrinterStatusCheck(const LocalPrinterRecord* record, int silent, int probe);
// Most busy answers a status test waits through (100 ms each) before the
// printer counts as not answering.
inline constexpr int kMaxBusyAnswers = 50;

}  // namespace mesora
