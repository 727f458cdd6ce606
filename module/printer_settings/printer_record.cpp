/*
 * Turns a printer's print layout into keys of an INI section and back, and keeps layouts in a
 * memory cache. LoadKitchenPrinter answers from the cache or goes through ReadKitchenPrinterIni,
 * which fills absent templates from built-in defaults and joins the hexadecimal "L%d" lines into
 * one initialisation block. Saving runs the other way and refreshes the cache after a successful
 * write. The cache is shared by every CDrukarki object, while the choice of file and default
 * footers depends on the connection record each object holds, so that record must be filled first.
 */
#include "module/printer_settings/printer_record.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/texts/byte_texts.h"
#include "module/core/log.h"
#include "module/core/settings_store.h"
#include "module/inc/trace.h"
#include "module/printer_settings/printer_cache.h"

namespace mesora {

namespace {

constexpr const char* kKuchFile = "DrukKuch.ini";
constexpr const char* kDefaultsFile = "DrukDef.ini";
// One written line holds 100 bytes as 200 digits, which stays under the 255 characters read back,
// so a written line is not cut.
constexpr int kInitLineBytes = 100;
// An "L%d" line is read up to this many characters.
constexpr size_t kInitLineChars = 255;

// Escape text of the defaults.
constexpr const char* kCut = "\\x1b\\x6d";
// The text holds a backslash and an n, not a line break: defaults keep the escape form of the
// stored templates.
constexpr const char* kFiveBreaks = "\\n\\n\\n\\n\\n";

// Indexed by TemplateSlot, so a new slot needs its key at the same position here. The nulls are
// slots 36 and 37, kDodatekParFisk and kSklZestawParFisk, which are neither read nor written.
const char* const kKeys[kTemplateCount] = {
    "NaglowekKuch", "NaglowekWynos", "PozycjeKuch", "StornoKuch", "DodatekKuch", "ZestawKuch", "SklZestawKuch",
    "DodatekStornoKuch", "PodzialDania", "PodzialPozycji", "Minutnik", "NaOgien", "StopkaKuch",
    "NaglowekRach", "PozycjeRach", "DodatekRach", "SklZestawRach", "StopkaRach",
    "NaglowekMessage", "StopkaMessage",
    "NaglowekRaport", "StopkaRaport", "WyroznienieStartRaport", "WyroznienieStopRaport",
    "NaglowekDok", "StopkaDok",
    "NaglowekNaWynos", "PozycjeNaWynos", "DodatekNaWynos", "SklZestawNaWynos", "StopkaNaWynos",
    "NaglowekHotel", "PozycjeHotel", "StopkaHotel",
    "NaglowekParFisk", "PozycjeParFisk", nullptr, nullptr, "StopkaParFisk",
};

const char* const kHeader =
    "$[Data,0,0]$ $[Godz,0,0]$ Zamówienie:$[NrZam,0,0]$\\nOperator:$[Kelner,0,0]$ Stolik:$[Stolik,0,0]$\\n\\n\\n"_mz;
const char* const kBillLine = "$[Nazwa,38,0]$\\n$[Ilosc,10,1]$*$[Cena,10,0]$$[Wartosc,15,1]$\\n";
const char* const kKitchenLine = "$[NaWynos?]$$[Nazwa,20,0]$$[Roznica,10,1]$\\n";
const char* const kBillFooter = "\\nRazem:$[Ogolem,15,1]$\\nEuro:$[OgEuro,0,0]$\\n\\n\\n\\n\\n";

// The default of a slot; cut footers and the cut-code footers depend on
// the kind of layout. Empty for the slots without a default.
std::string DefaultText(int slot, bool fiscal) {
  const std::string cutFooter = std::string(kFiveBreaks) + (fiscal ? "" : kCut);
  const std::string cut = fiscal ? "" : kCut;
  switch (slot) {
    case kNaglowekKuch: case kNaglowekRach: case kNaglowekMessage: return kHeader;
    case kNaglowekWynos:
      return "*** DOSTAWA DO DOMU ***\\n$[Data,0,0]$ $[Godz,0,0]$ Zamówienie:$[NrZam,0,0]$\\nOperator:$[Kelner,0,0]$ "
             "Stolik:$[Stolik,0,0]$\\n*** DOSTAWA DO DOMU ***\\n\\n"_mz;
    case kPozycjeKuch: case kZestawKuch: return kKitchenLine;
    case kStornoKuch: return "$[Nazwa,20,0]$$[Roznica,10,1]$\\n*** ANULOWANO ***\\n";
    case kDodatekKuch: case kSklZestawKuch: return "$[Nazwa,20,0]$$[Roznica,10,1]$\\n";
    case kDodatekStornoKuch: return "$[Nazwa,20,0]$ BRAK\\n";
    case kPodzialDania: return "---------- Danie $[Danie,0,0]$ ---------\\n";
    case kPodzialPozycji: return "\\n";
    case kMinutnik: return "Do przygotowania za $[Minuty,0,0]$ minut - na godz $[MinCzas,0,0]$\\n";
    case kNaOgien: return "Teraz przygotuj:\\n$[Nazwa,40,0]$\\n";
    case kStopkaKuch: case kStopkaMessage: case kStopkaRaport: case kStopkaDok: case kStopkaParFisk:
      return cutFooter;
    case kPozycjeRach: case kPozycjeNaWynos: return kBillLine;
    // The bill footer already ends in five breaks, so just the cut code is added; cutFooter would
    // feed ten.
    case kStopkaRach: case kStopkaNaWynos: return kBillFooter + cut;
    case kNaglowekRaport: return "$[Data,0,0]$ $[Godz,0,0]$\\nOperator:$[Kelner,0,0]$\\n\\n\\n";
    case kNaglowekNaWynos:
      return "$[Data,0,0]$ $[Godz,0,0]$ Zamówienie:$[NrZam,0,0]$\\nOperator:$[Kelner,0,0]$ Stolik:$[Stolik,0,0]$\\n"
             "* DOSTAWA DO DOMU *\\nNAZWA:$[Klient,0,0]$\\nADRES:$[Adres,0,0]$\\nTEL:$[Tel,0,0]$\\n"_mz;
    case kNaglowekHotel:
      return "$[Data,0,0]$ $[Godz,0,0]$ Zamówienie:$[NrZam,0,0]$\\nOperator:$[Kelner,0,0]$ Stolik:$[Stolik,0,0]$\\n\\n"
             "Dopisanie do rachunku hotelowego\\nPokój:$[Pokoj,0,0]$\\n"_mz;
    case kStopkaHotel:
      return "\\nRazem:$[Ogolem,15,1]$\\n\\n\\n\\npodpis:...................................\\n\\n\\n\\n\\n" + cut;
    case kNaglowekParFisk: return "\\n$[NrZamDuzy,0,0,0,2]$";
    // Slots such as kNaglowekDok, kPozycjeHotel and kWyroznienieStartRaport land here and start
    // out empty.
    default: return "";
  }
}

// Chooses the page word in ReadKitchenPrinterIni: true becomes 0, false -1. The word is not
// stored, so each read rebuilds it from the slot number.
bool KeepsFirstPage(int slot) {
  switch (slot) {
    case kNaglowekKuch: case kNaglowekRach: case kNaglowekMessage: case kNaglowekRaport: case kNaglowekDok:
    case kNaglowekNaWynos: case kNaglowekHotel: case kNaglowekParFisk: case kSklZestawParFisk: case kStopkaParFisk:
      return true;
    default:
      return false;
  }
}

bool IsFullPath(const char* file) { return file && file[0] == '/'; }

// The operation bits of the printer files: a full path is an export file.
int Ops(const char* file) { return IsFullPath(file) ? 0x2800 : 0x1000; }

// Compares the last path component without regard to case, so a bare name and a full path both
// match. Null gives false, which LoadKitchenPrinter relies on when called without a file.
bool IsDefaultsFile(const char* file) {
  if (!file) return false;
  const char* base = std::strrchr(file, '/');
  base = base ? base + 1 : file;
  return strcasecmp(base, kDefaultsFile) == 0;
}

// Cuts at 400 characters and then sets the zero, so out needs kTemplateTextSize bytes.
void Copy(char* out, const std::string& text) {
  const size_t n = std::min(text.size(), static_cast<size_t>(kTemplateTextSize - 1));
  std::memcpy(out, text.data(), n);
  out[n] = 0;
}

// The whole value of a key of the opened section: a quoted value without
// its quotes (commas and quotes inside kept), else the text as it stands.
// 0 read, 1 the key is missing.
int ReadWholeValue(const char* file, const char* key, std::string* out) {
  // The buffer is far larger than a template, so the caller still sees that a value was too long
  // and can log it.
  std::vector<char> raw(4096, 0);
  const int status = IniValueF(file, Ops(file) | 8, "", key, "%*[^\n]", static_cast<int>(raw.size()), raw.data()) & 0xFFFF;
  // These statuses count as a missing key, for which the caller takes a default. Another failure
  // passes as a key with an empty value, so no default replaces it.
  if (status == 1 || status == 2 || status == 6) return 1;
  std::string v = status == 0 ? std::string(raw.data()) : std::string();
  // Just the outer pair of quotes goes. The length test keeps a lone quote, which is first and
  // last character at once, as it stands.
  if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
  *out = v;
  return 0;
}

// A template for a quoted value. The reader takes the value between the
// first and the last quote whole, so quotes and any other byte inside stay
// as they are (the text reads back exactly, and never grows past its 400
// characters); only line breaks, which one line cannot hold, become their
// escape text (printed the same).
std::string QuotedTemplate(const char* text) {
  std::string out = "\"";
  for (const char* p = text; *p; ++p) {
    if (*p == '\n') out += "\\n";
    else if (*p == '\r') out += "\\x0d";
    else out += *p;
  }
  return out + "\"";
}

// Starts zeroed, so no slot is valid until the first Put.
PrinterCache<KitchenPrinterRecord> g_cache;

}  // namespace

const char* TemplateKey(int slot) { return slot >= 0 && slot < kTemplateCount ? kKeys[slot] : nullptr; }

// The answer decides whether default footers carry the cut code; a model outside the list gets it.
bool IsFiscalPrinterModel(int model) {
  switch (model) {
    case 11: case 12: case 13: case 14: case 22: case 23: case 24: case 25: case 26: case 27: case 28: case 30:
    case 34: case 37: case 39: case 40: case 41: case 45: case 46: case 47: case 48: case 50: case 51: case 52:
      return true;
    default:
      return false;
  }
}

std::string DataFilePath(const char* name) {
  MESORA_TRACE(-41001);
  char path[1024];
  HostJoinPath(path, HostWorkingFolder(), name);
  return path;
}

// Takes two digits at a time: "1B6D7" gives 0x1B, 0x6D and, from the single last digit, 0x07, so 3
// is returned. Null or empty text gives 0. On -1 the bytes decoded so far are already in out and
// must not be used.
int HexToBytes(uint8_t* out, int capacity, const char* text) {
  MESORA_TRACE(-41002);
  auto nibble = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  int n = 0;
  for (const char* p = text; p && *p;) {
    const int hi = nibble(p[0]);
    if (hi < 0) return -1;
    int value = hi;
    if (p[1]) {
      const int lo = nibble(p[1]);
      if (lo < 0) return -1;
      value = hi * 16 + lo;
      p += 2;
    } else {
      p += 1;
    }
    if (n >= capacity) return -1;
    out[n++] = static_cast<uint8_t>(value);
  }
  return n;
}

int ReadKitchenPrinterIni(KitchenPrinterRecord* r, int sectionNumber, const char* file, bool fiscal) {
  MESORA_TRACE(-41003);
  // Clears the lengths and marks too, so after an early return below the caller holds nothing of
  // an earlier layout.
  std::memset(r, 0, sizeof *r);
  char section[32];
  std::snprintf(section, sizeof section, "Drukarka%d", sectionNumber);
  if (!HostIniHasSection(file, section)) return 2;
  const int opened = IniValueF(file, Ops(file) | 5, section, nullptr, nullptr) & 0xFFFF;
  if (opened != 0) return opened;
  for (int slot = 0; slot < kTemplateCount; ++slot) {
    std::string value;
    const char* key = kKeys[slot];
    if (!key || ReadWholeValue(file, key, &value) != 0) {
      // An add-on line without a key takes the item line already read, which works because the
      // item slots come before their add-ons. A key that is present but empty does not come here:
      // its template stays empty.
      if (slot == kDodatekRach) value = r->templates[kPozycjeRach].text;
      else if (slot == kDodatekNaWynos) value = r->templates[kPozycjeNaWynos].text;
      else if (slot == kSklZestawRach || slot == kSklZestawNaWynos) value.clear();
      else value = DefaultText(slot, fiscal);
    } else if (value.size() > kTemplateTextSize - 1) {
      // Copy does the cutting below; a value of exactly 400 characters passes unlogged.
      ModuleLogF("Drukarki: szablon %s w [%s] dłuższy niż 400 znaków - obcięty"_mz, key, section);
    }
    Copy(r->templates[slot].text, value);
    r->templates[slot].page = KeepsFirstPage(slot) ? 0 : -1;
  }
  // The first missing number ends the block: with L0, L1 and L3 stored, L3 is not reached.
  for (int line = 0;; ++line) {
    char key[16];
    std::snprintf(key, sizeof key, "L%d", line);
    std::string hex;
    if (ReadWholeValue(file, key, &hex) != 0) break;
    // A line is read up to 255 characters; an odd last character is a byte of its own.
    if (hex.size() > kInitLineChars) hex.resize(kInitLineChars);
    // 255 digits make 127 pairs and one single, hence 128 bytes, so HexToBytes can fail here on a
    // bad digit but not for lack of room.
    uint8_t bytes[(kInitLineChars + 1) / 2];
    const int n = HexToBytes(bytes, sizeof bytes, hex.c_str());
    // The block must stay below 2048 bytes: with 2000 held, a line of 47 bytes fits and one of 48
    // is refused.
    const char* fault = n < 0 ? "nie jest zapisem szesnastkowym" : r->initLength + n >= kInitBlockSize
                                                                     ? "przekracza 2047 bajtów bloku"
                                                                     : nullptr;
    // Lines already taken are dropped with the faulty one, so a partial block is never kept. The
    // templates stay and the function still answers 0.
    if (fault) {
      ModuleLogF("Drukarki: blok inicjujący [%s] %s %s - pominięty"_mz, section, key, fault);
      std::memset(r->initBlock, 0, sizeof r->initBlock);
      r->initLength = 0;
      break;
    }
    std::memcpy(r->initBlock + r->initLength, bytes, static_cast<size_t>(n));
    r->initLength += n;
  }
  IniValueF(file, Ops(file) | 6, section, nullptr, nullptr);
  return 0;
}

int WriteKitchenPrinterIni(const KitchenPrinterRecord* r, int sectionNumber, const char* file) {
  MESORA_TRACE(-41004);
  char section[32];
  std::snprintf(section, sizeof section, "Drukarka%d", sectionNumber);
  const int ops = Ops(file);
  int status = IniValueF(file, ops | 5, section, nullptr, nullptr) & 0xFFFF;
  if (status != 0) return status;
  for (int slot = 0; slot < kTemplateCount && status == 0; ++slot) {
    if (!kKeys[slot]) continue;
    // The record is const and its text may lack a final zero, so a copy gets one, which bounds the
    // loop in QuotedTemplate.
    char text[kTemplateTextSize];
    std::memcpy(text, r->templates[slot].text, sizeof text);
    text[kTemplateTextSize - 1] = 0;
    status = IniValueF(file, ops | 9, "", kKeys[slot], "%s", QuotedTemplate(text).c_str()) & 0xFFFF;
  }
  // A length outside 1 to 2,047 counts as no block: no line is written and the key handled after
  // the loop is L0.
  const int length = r->initLength > 0 && r->initLength < kInitBlockSize ? r->initLength : 0;
  int lines = 0;
  // 250 bytes become L0 and L1 with 100 bytes each and L2 with 50; lines then ends at 3, the first
  // unused number.
  for (int at = 0; at < length && status == 0; at += kInitLineBytes, ++lines) {
    char key[16], hex[kInitLineBytes * 2 + 1];
    std::snprintf(key, sizeof key, "L%d", lines);
    BytesToHex(r->initBlock + at, hex, std::min(kInitLineBytes, length - at), nullptr);
    status = IniValueF(file, ops | 9, "", key, "%s", hex) & 0xFFFF;
  }
  if (status == 0) {
    // A longer block stored earlier ends here when read.
    char key[16];
    std::snprintf(key, sizeof key, "L%d", lines);
    IniValueF(file, ops | 4, "", key, nullptr);
  }
  // Closing runs after a failed write as well, so the section is not left open; the earlier error
  // is the one reported.
  const int closed = IniValueF(file, ops | 6, section, nullptr, nullptr) & 0xFFFF;
  return status != 0 ? status : closed;
}

int GetCachedKitchenPrinter(KitchenPrinterRecord* record, int printer) {
  MESORA_TRACE(-41005);
  return g_cache.Get(record, printer);
}

void CacheKitchenPrinter(const KitchenPrinterRecord* record, int printer) {
  MESORA_TRACE(-41006);
  g_cache.Put(record, printer);
}

void ClearKitchenPrinterCache() {
  MESORA_TRACE(-41007);
  g_cache.Clear();
}

// Changes the cached copy alone: records handed out earlier keep their old mark, and without a
// valid slot nothing happens. A later CacheKitchenPrinter replaces the mark with that of the
// record passed in.
void MarkPrinterInitSent(int printer, int sent) {
  MESORA_TRACE(-41008);
  if (KitchenPrinterRecord* slot = g_cache.Slot(printer)) slot->initSent = sent;
}

CDrukarki::CDrukarki() { MESORA_TRACE(-41009); }

// The number names the section: a printer normally, a model when the file is the defaults file.
// local_ must already hold this printer's record, since its model and options steer the footers
// and the path.
int CDrukarki::LoadKitchenPrinter(KitchenPrinterRecord* record, int printer, const char* file) {
  MESORA_TRACE(-41010);
  const bool withFile = file && *file;
  if (!withFile && GetCachedKitchenPrinter(record, printer) == 0) return 0;
  // Footers of a model's default layout go by that model, those of a
  // printer's own section by the printer's model.
  const bool fiscal = IsFiscalPrinterModel(IsDefaultsFile(file) ? printer : local_.model);
  std::string path;
  if (!withFile) path = local_.options & kPrinterKeptLocally ? DataFilePath(kKuchFile) : std::string(kKuchFile);
  const int status = ReadKitchenPrinterIni(record, printer, withFile ? file : path.c_str(), fiscal);
  // A failed read leaves the record empty and that is cached too: the next call without a file
  // answers 0 with the empty layout until the cache is cleared or a save replaces it.
  if (!withFile) CacheKitchenPrinter(record, printer);
  return status;
}

// Picks the path from local_ as LoadKitchenPrinter does, so both need the same options there to
// meet at the same file.
int CDrukarki::SaveKitchenPrinter(const KitchenPrinterRecord* record, int printer, const char* file) {
  MESORA_TRACE(-41011);
  const bool withFile = file && *file;
  std::string path;
  if (!withFile) path = local_.options & kPrinterKeptLocally ? DataFilePath(kKuchFile) : std::string(kKuchFile);
  const int status = WriteKitchenPrinterIni(record, printer, withFile ? file : path.c_str());
  if (!withFile && status == 0) CacheKitchenPrinter(record, printer);
  return status;
}

}  // namespace mesora
