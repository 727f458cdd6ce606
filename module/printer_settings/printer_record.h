#pragma once
// A printer's print layout (KitchenPrinterRecord): the templates of every
// print-out and the initialisation block, stored key by key in the
// printer's section of "DrukKuch.ini" (or of an export file, or of
// "DrukDef.ini" by model number), with a cache of the twelve printers.
#include <cstdint>
#include <string>

#include "module/printer_settings/printers.h"

namespace mesora {

inline constexpr int kTemplateCount = 39;
inline constexpr int kTemplateTextSize = 401;  // 400 characters and the zero
inline constexpr int kInitBlockSize = 2048;

// The template slots in stored order. The bill, takeaway and fiscalisation
// groups each run header, line, add-on, set component, footer.
enum TemplateSlot : int {
  kNaglowekKuch, kNaglowekWynos, kPozycjeKuch, kStornoKuch, kDodatekKuch, kZestawKuch, kSklZestawKuch,
  kDodatekStornoKuch, kPodzialDania, kPodzialPozycji, kMinutnik, kNaOgien, kStopkaKuch,
  kNaglowekRach, kPozycjeRach, kDodatekRach, kSklZestawRach, kStopkaRach,
  kNaglowekMessage, kStopkaMessage,
  kNaglowekRaport, kStopkaRaport, kWyroznienieStartRaport, kWyroznienieStopRaport,
  kNaglowekDok, kStopkaDok,
  kNaglowekNaWynos, kPozycjeNaWynos, kDodatekNaWynos, kSklZestawNaWynos, kStopkaNaWynos,
  kNaglowekHotel, kPozycjeHotel, kStopkaHotel,
  kNaglowekParFisk, kPozycjeParFisk, kDodatekParFisk, kSklZestawParFisk, kStopkaParFisk,
};

struct PrintTemplate {
  int16_t page;  // the template dialogs' page word (not stored)
  char text[kTemplateTextSize];
};

struct KitchenPrinterRecord {
  PrintTemplate templates[kTemplateCount];
  uint8_t initBlock[kInitBlockSize];
  int32_t initLength;  // 0 .. 2,047
  int32_t initSent;    // 1 once the block went to the printer this run
  int32_t cacheMark;   // 1 in a record held by the cache
};

// The INI key of a slot (null for the two fiscalisation slots without one).
const char* TemplateKey(int slot);

// Models whose default layouts are those of fiscal printers.
bool IsFiscalPrinterModel(int model);

// "\x1b\x6d" and such: every two characters read as one hexadecimal byte,
// a trailing single one alone; stops at the first character that is no
// hexadecimal digit and answers -1 then. At most capacity bytes; -1 when
// more would be needed.
int HexToBytes(uint8_t* out, int capacity, const char* text);

// Reads the layout of section "Drukarka<section>" of the INI file (a bare
// name of the host's store, or a full path). fiscalFooters: the default
// footers lack the cut code. 0 read, else the store's status (the record
// is then empty, without defaults). Values are never cut in silence: a
// template over 400 characters, a bad "L%d" line or an initialisation block
// that would not fit are logged, the rest is read.
int ReadKitchenPrinterIni(KitchenPrinterRecord* record, int section, const char* file, bool fiscalFooters);
// Writes every key of the layout into section "Drukarka<section>" of the
// file, committed at once. 0 written, else the store's status.
int WriteKitchenPrinterIni(const KitchenPrinterRecord* record, int section, const char* file);

// 0 copied, 1 the slot is not valid, 2 printer outside 0-11.
int GetCachedKitchenPrinter(KitchenPrinterRecord* record, int printer);
void CacheKitchenPrinter(const KitchenPrinterRecord* record, int printer);
void ClearKitchenPrinterCache();
// The cached layout's sent mark: 1 set it (the block went out), 0 clear.
void MarkPrinterInitSent(int printer, int sent);

// The full path of a file of the data folder.
std::string DataFilePath(const char* name);

// The printer-configuration object of the print jobs and of the dialog:
// holds one printer's connection record and reads and writes layouts.
class CDrukarki {
 public:
  CDrukarki();
  LocalPrinterRecord& Local() { return local_; }
  // The layout the sender and the dialog work on.
  KitchenPrinterRecord& Layout() { return layout_; }
  // 0 loaded, else the store's status. Without a file: the cache, else
  // "DrukKuch.ini" (the data folder's copy when the held record is kept
  // locally), cached also when the read failed. With a file (an export
  // file, "DrukDef.ini" by model number) the cache is left alone.
  int LoadKitchenPrinter(KitchenPrinterRecord* record, int printer, const char* file);
  // 0 written, else the store's status (nothing is cached then).
  int SaveKitchenPrinter(const KitchenPrinterRecord* record, int printer, const char* file);
  // The model's defaults into the held records, saved; the default layout
  // from "DrukDef.ini"; the model's programming. 0 done, else non-zero.
  int SetPrinterDefaults(int model, int printer);
  // Downloads the fonts of the slots the user ticks (IBM 4610 class):
  // 0 done or cancelled, -1 a file or glyph set failed, -2 sending failed.
  int ProgramIbmPolishCharacters(int printer);

 private:
  LocalPrinterRecord local_{};
  KitchenPrinterRecord layout_{};
};

}  // namespace mesora
