#pragma once
// The printers' connection records (the data side of CDrukarki): up to
// twelve printers, each with its record kept in "DrukLocal.ini" of the data
// folder (kept locally on this station) or in the host's configuration
// records 508+n, 520+n and 532+n (shared by all stations), and a cache of
// the records read.
#include <cstdint>

namespace mesora {

inline constexpr int kPrinterCount = 12;

#pragma pack(push, 1)
// One printer's connection and behaviour (in memory).
struct LocalPrinterRecord {
  int16_t page0;
  int16_t model;
  uint16_t roles;  // PrinterRoleFlags: 0x1 active
  int16_t page1;
  int16_t polishStandard;
  int16_t connectionKind;
  char windowsPrinter[81];
  int16_t serialPort;
  int16_t remoteDevice;
  char remoteAddress[41];
  int16_t page2;
  uint16_t previewFlags;
  int16_t page3;
  int16_t forcedRange;  // "ZakresDruk" value 1
  uint16_t routingOptions;
  int16_t page4;
  uint16_t journalFlags;
  int16_t page5;
  char name[41];
  int16_t charactersPerLine;
  int16_t copies;
  uint16_t options;  // 0x20 kept locally
  int16_t pause;
  int16_t speed;
  int16_t dataBits;
  int16_t stopBits;
  int16_t parity;
  int16_t flowControl;
  int16_t sixthSerialWord;
  uint8_t windowsOptions[51];
  int16_t warehouseFlags[101];
  int16_t groupFlags[451];
  char lowerSequences[9][21];
  char upperSequences[9][21];
  char tcpAddress[41];
  int16_t tcpPort;
  uint8_t reserved[2];
  int32_t cacheMark;
};
#pragma pack(pop)
static_assert(sizeof(LocalPrinterRecord) == 1797);

inline constexpr uint16_t kPrinterActive = 0x1;
inline constexpr uint16_t kPrinterKeptLocally = 0x20;

// Fills the record of a printer: from the cache when it holds the printer
// (no file given), else from "DrukLocal.ini" (or the file given) and, for
// a printer shared by the stations, from the host's records.
void GetLocalPrinterSettings(LocalPrinterRecord* record, int printer, const char* file);
int ReadLocalPrinterIni(LocalPrinterRecord* record, int printer, const char* file);
// 0 read, 1 not available (printer above 11 or no valid record).
int ReadSharedPrinterRecords(LocalPrinterRecord* record, int printer);
int IsPrinterKeptLocally(int printer);
// 0 copied, 1 the slot is not valid, 2 printer outside 0-11.
int GetCachedLocalPrinter(LocalPrinterRecord* record, int printer);
void CacheLocalPrinter(const LocalPrinterRecord* record, int printer);
void ClearLocalPrinterCache();

// The "DrukLocal.ini" form into the given file (a full path) or into
// "DrukLocal.ini" of the data folder, committed at once: 0 or the store's status.
int WriteLocalPrinterIni(const LocalPrinterRecord* record, int printer, const char* file);
// 0 written, 1 printer number above 11 (or a record the host refused).
int WriteSharedPrinterRecords(const LocalPrinterRecord* record, int printer);
// Stores the record: into the file given, else into "DrukLocal.ini" when
// kept locally (option 0x20) or into the shared records; without a file the
// printer's "Lokalna" mark and the cache follow. 0 stored, else non-zero.
int SaveLocalPrinterSettings(const LocalPrinterRecord* record, int printer, const char* file);
void SetPrinterKeptLocally(int printer, int local);
void ReadSystemPrinterOptions(int16_t* a, int16_t* b, int16_t* c);
void WriteSystemPrinterOptions(int16_t a, int16_t b, int16_t c);

}  // namespace mesora
