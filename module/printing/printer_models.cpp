/*
 * Keeps the fixed tables of printer models and control codes and the code that works from them. A
 * model number is the index into the model table and picks the line width, the default settings
 * and the group of the status test. The control codes are held as escape text and decoded once, on
 * the first stripping, into lists by first and second byte. The status test first asks for the
 * general ready check and then talks to the printer in its group's own way. Setting defaults
 * stores the connection record, then the layout, and last does what the model needs in the printer
 * itself.
 */
#include "module/printing/printer_models.h"

#include <strings.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/core/messages.h"
#include "module/inc/trace.h"
#include "module/printing/print_sender.h"
#include "module/printer_settings/printer_record.h"

namespace mesora {

namespace {

constexpr int8_t X = -1;  // left as it is
// Both macros fill the columns from standard to letterSequences, so a row adds its layout number
// behind them. SERIAL leaves the connection as it is; rows that set a connection, an option bit or
// the letter sequences are written out in full.
#define NONE X, X, X, X, X, X, X, 0, false
#define SERIAL(std, sp, db, sb, par, fc) std, sp, db, sb, par, fc, X, 0, false

// The position of a row is its model number, the one kept in printer records and used in the
// switch of SetPrinterDefaults, so a new row belongs at the end. The last column may name the
// layout of another model: row 16 takes layout 6, row 20 takes 18, and rows 11 to 14 share 12.
const PrinterModel kModels[kPrinterModelCount] = {
    {" - niezdefiniowana -", "", 0, 0, NONE, 0},
    {" Dowolne (bez kodów sterujących)"_mz, "Text", 0, 0, NONE, 1},
    {"IBM4610", "IBM4610", 0, 0, SERIAL(2, X, 1, 1, 1, 0), 2},
    {"Datecs EP-50", "EP-50", 32, 'D', SERIAL(3, X, 1, 1, 1, 0), 3},
    {"Elzab Kuchta", "Kuchta", 0, 'E', 2, 4, 1, 1, 2, 0, X, 0x2, false, 4},
    {"Elzab Talos", "Talos", 0, 'E', 2, 4, 1, 1, 2, 0, X, 0x2, false, 5},
    {"Samsung Bixolon SRP-350", "Bixolon", 0, 'C', 6, X, 1, 1, 1, 0, X, 0, true, 6},
    {"Posnet WTP-150", "WTP-150", 42, 'A', SERIAL(2, X, X, X, X, 0), 7},
    {"Citizen CT-S310", "CT-S310", 0, 'C', 2, X, 1, 1, 1, 0, 2, 0, false, 8},
    {"Incotex 119K szerokość 80mm"_mz, "Incotex", 0, 'B', SERIAL(2, X, 1, 1, 1, 0), 9},
    {" Dowolne (emulacja EPSON)", "EPSON", 0, 0, NONE, 10},
    {" dr. fiskalna Novitus Vivo/Delio/Quarto", "Novitus", 25, 0, SERIAL(1, X, X, X, X, X), 12},
    {" dr. fiskalna Posnet  Thermal v 2.01/Temo", "Thermal", 25, 0, SERIAL(1, X, X, X, X, X), 12},
    {" dr. fiskalna Emar    Printo 57T", "Printo", 25, 0, SERIAL(1, X, X, X, X, X), 12},
    {" dr. fiskalna Posnet  HS 1.02 (prot. Posnet)", "HS/Combo", 38, 0, SERIAL(1, X, X, X, X, X), 12},
    {"Incotex 118K szerokość 58mm"_mz, "Incotex118", 34, 'B', SERIAL(2, X, 1, 1, 1, 0), 15},
    {"Metapace T-1", "MetapaceT1", 0, 'C', 6, X, 1, 1, 1, 0, X, 0, true, 6},
    {"Citizen iDP3540", "IDP3540", 40, 0, SERIAL(0, X, X, X, X, 2), 17},
    {"Epson TM-U200", "Epson TM-U200", 33, 0, SERIAL(1, X, X, X, X, 2), 18},
    {"Star SP200", "Star SP200", 42, 0, NONE, 19},
    {"Sunso MP-400", "Sunso MP400", 33, 0, SERIAL(1, X, X, X, X, 2), 18},
    {"Toshiba TRST-10", "Toshibatec", 50, 0, SERIAL(2, 4, 1, 1, 1, 2), 21},
    {" dr. fiskalna Elzab   Mera EFV v 2.01", "Mera", 38, 0, SERIAL(1, 4, 1, 1, 2, 0), 22},
    {" dr. fiskalna Upos", "Upos", 38, 0, SERIAL(1, 4, 1, 1, X, 0), 23},
    {" dr. fiskalna Innova  DF-1FV v 02.1", "InnovaDF1FV", 40, 0, SERIAL(1, X, X, X, X, X), 12},
    {" dr. fiskalna Posnet  HS 1.02 (prot. Thermal)", "HS1_02Thermal", 38, 0, SERIAL(1, X, X, X, X, X), 40},
    {" dr. fiskalna Posnet  Nixdorf (prot. Posnet)", "HS1_02Posnet", 38, 0, SERIAL(1, X, X, X, X, X), 47},
    {" dr. fiskalna Posnet  Nixdorf (prot. Thermal)", "Nixdorf230+", 38, 0, SERIAL(1, X, X, X, X, X), 40},
    {" dr. fiskalna Novitus Deon", "Deon", 35, 0, SERIAL(1, X, X, X, X, X), 28},
    {"Gainscha GP-80250 III", "GP-80250", 48, 0, NONE, 29},
    {" dr. fiskalna Innova Profit/Market", "InnovaProfit", 26, 0, SERIAL(1, X, X, X, X, X), 12},
    {"Poslab TP-260", "TP260", 0, 'C', SERIAL(3, X, X, X, X, X), 31},
    {"Datecs DPP-350", "DPP-350", 48, 'D', SERIAL(4, 8, 1, 1, 1, 0), 32},
    {"Aclas PP7/KP7", "Aclas PP7X", 48, 'G', SERIAL(2, 8, 1, 1, 1, 0), 33},
    {" dr. fiskalna Epson TM-T801FV", "Epson T801FV", 42, 0, SERIAL(1, X, X, X, X, X), 40},
    {"Sam4S Ellix-30/40 (emulacja Star)", "Ellix Star", 42, 'F', SERIAL(0, X, X, X, X, 2), 35},
    {"Sam4S Ellix-30/40 (emulacja Epson)", "Ellix Epson", 42, 'G', SERIAL(2, X, X, X, X, 2), 36},
    {" dr. fiskalna Novitus Delio Prime E v 4.00", "Delio Prime", 40, 0, SERIAL(1, X, X, X, X, X), 37},
    {"Sewoo LK-T32EB", "Sewoo", 42, 'A', SERIAL(2, X, X, X, X, 0), 38},
    {" dr. fiskalna Novitus HDe 1.06", "HDe", 40, 0, SERIAL(1, X, X, X, X, X), 37},
    {" dr. fiskalna Emar    Printo 57TE v 2.00", "Printo", 40, 0, SERIAL(1, X, X, X, X, X), 40},
    {" dr. fiskalna Emar    Tempo 3 v 1.00", "Tempo3", 40, 0, SERIAL(1, X, X, X, X, X), 40},
    {"NPOS Thermal T-260", "NPOS T260", 48, 'C', SERIAL(3, X, X, X, X, X), 42},
    {"Sanmarks SAN-80", "SAN-80", 48, 'C', SERIAL(3, X, X, X, X, X), 43},
    {"Elzab EVE-002", "EVE-002", 48, 'C', SERIAL(3, X, X, X, X, X), 44},
    {" dr. fiskalna Elzab   D10", "Zeta", 42, 0, SERIAL(1, 4, 1, 1, 2, 0), 45},
    {" dr. fiskalna Novitus HDe 2.03 prot. XML", "XML", 40, 0, SERIAL(1, X, X, X, X, X), 37},
    {" dr. fiskalna Posnet  HD 2.01 (prot. Posnet)", "HD2_01Posnet", 54, 0, SERIAL(1, X, X, X, X, X), 47},
    {" dr. fiskalna Elzab   Zeta/Mera+EFV v 4.01", "Mera+", 42, 0, SERIAL(1, 4, 1, 1, 2, 0), 48},
    {"Compart VLINE80", "VLine80", 48, 'A', SERIAL(3, X, X, X, X, X), 49},
    {" dr. fiskalna Elzab  (dowolna - protokół STX)"_mz, "Sigma", 42, 0, SERIAL(1, 4, 1, 1, X, 0), 50},
    {" dr. fiskalna Emar    Tempo PRO", "TempoPRO", 38, 0, SERIAL(1, X, X, X, X, X), 40},
    {" dr. fiskalna Posnet  Trio 1.01 (prot. Posnet)", "Trio", 38, 0, SERIAL(1, X, X, X, X, X), 52},
    {"Fujutsu FP-510II", "Fujitsu", 48, 'B', SERIAL(2, X, 1, 1, 1, 0), 53},
};
#undef NONE
#undef SERIAL

// The doubled backslash keeps each code as readable escape text until it is resolved. The order of
// rows matters when codes are stripped, as the first match wins: the five-byte 1B 70 00 07 05 (id
// 0x91) must stand before its three-byte beginning 1B 70 00 (id 0xD1), or its last byte 05 would
// stay in the text.
const PrinterControlCode kCodes[] = {
    {0x01, "Reset", "", "\\x1b@", 0},
    {0x02, "Pogrubienie włącz"_mz, "", "\\x1bG\\x01", 0},
    {0x03, "Pogrubienie wyłącz"_mz, "", "\\x1bG\\x00", 0},
    {0x04, "Pochylenie włącz"_mz, "", "\\x1bI\\x01", 0},
    {0x05, "Pochylenie wyłącz"_mz, "", "\\x1bI\\x00", 0},
    {0x06, "Poszerzenie włącz"_mz, "", "\\x1bW\\x01", 0},
    {0x07, "Poszerzenie wyłącz"_mz, "", "\\x1bW\\x00", 0},
    {0x08, "Podwyższ 2x włącz"_mz, "", "\\x1bh\\x02", 0},
    {0x09, "Podwyższ 2x wyłącz"_mz, "", "\\x1bh\\x00", 0},
    {0x0A, "Podkreślenie włącz"_mz, "", "\\x1b-\\x01", 0},
    {0x0B, "Podkreślenie wyłącz"_mz, "", "\\x1b-\\x00", 0},
    {0x0C, "Inwersja włącz"_mz, "IBM4610", "\\x1b-\\x01", 0},
    {0x0D, "Inwersja wyłącz"_mz, "IBM4610", "\\x1b-\\x00", 0},
    {0x0E, "Obetnij papier", "IBM4610", "\\x1bm", 0},
    {0x11, "Rozmiar normalny", "", "\\x1b!\\x00", 0},
    {0x12, "Rozmiar 2x", "", "\\x1b!\\x30", 0},
    {0x13, "Szerokość 2x"_mz, "", "\\x1b!\\x20", 0},
    {0x14, "Wysokość 2x"_mz, "", "\\x1b!\\x10", 0},
    {0x21, "Rozmiar normalny (Font B)", "", "\\x1b!\\x01", 0},
    {0x22, "Rozmiar 2x (Font B)", "", "\\x1b!\\x31", 0},
    {0x23, "Szerokość 2x (Font B)"_mz, "", "\\x1b!\\x21", 0},
    {0x24, "Wysokość 2x (Font B)"_mz, "", "\\x1b!\\x11", 0},
    {0x31, "Rozmiar normalny", "Citizen 3540", "\\x0f", 0},
    {0x32, "Rozmiar szeroki", "Citizen 3540", "\\x0e", 0},
    {0x33, "Inwersja", "Citizen 3540", "\\x12", 0},
    {0x34, "Linia w kolorze czerwonym", "Citizen 3540", "\\x13", 0},
    {0x41, "Rozmiar normalny", "Kuchta/Talos", "\\x1b\\x82  ", 0},
    {0x42, "Szerokość 2x"_mz, "Kuchta/Talos", "\\x1b\\x81  ", 0},
    {0x51, "Wysokość 1x"_mz, "Talos", "\\x1b\\x58\\x21  ", 0},
    {0x52, "Wysokość 2x"_mz, "Talos", "\\x1b\\x58\\x22  ", 0},
    {0x53, "Wysokość 3x"_mz, "Talos", "\\x1b\\x58\\x23  ", 0},
    {0x54, "Obetnij papier", "Talos", "\\x1b\\x5a  ", 0},
    {0x55, "Obetnij papier (częściowo)"_mz, "Talos", "\\x1b\\x5b  ", 0},
    {0x61, "Czcionka A", "", "\\x1bM\\x00", 0},
    {0x62, "Czcionka B", "", "\\x1bM\\x01", 0},
    {0x71, "Rozmiar normalny", "IBM4610", "\\x1d!\\x00", 0},
    {0x72, "Rozmiar 2x", "IBM4610", "\\x1d!\\x11", 0},
    {0x73, "Rozmiar 3x", "IBM4610", "\\x1d!\\x22", 0},
    {0x74, "Rozmiar 4x", "IBM4610", "\\x1d!\\x33", 0},
    {0x75, "Szerokość 2x"_mz, "IBM4610", "\\x1d!\\x10", 0},
    {0x76, "Szerokość 3x"_mz, "IBM4610", "\\x1d!\\x20", 0},
    {0x77, "Wysokość 2x"_mz, "IBM4610", "\\x1d!\\x01", 0},
    {0x78, "Wysokość 3x"_mz, "IBM4610", "\\x1d!\\x02", 0},
    {0x80, "Powrót kursora <CR>"_mz, "", "\\x0d", 0},
    {0x81, "Nowa linia <LF>", "", "\\n", 0},
    {0x82, "Wysuń kartkę"_mz, "", "\\x0c", 0},
    {0x83, "Dźwięk"_mz, "IBM4610", "\\x1b\\x07\\x02\\x2f", 0},
    {0x84, "Dźwięk"_mz, "Bixolon", "\\x1e", 0},
    {0x85, "Dźwięk"_mz, "", "\\x07", 0},
    {0x86, "Dźwięk"_mz, "Citizen", "\\x1b\\x1e", 0},
    {0x87, "Dźwięk długi"_mz, "Gainscha", "\\x1b\\x43\\x01\\x0F\\x01", 0},
    {0x88, "Dźwięk krótki"_mz, "Gainscha", "\\x1b\\x43\\x01\\x03\\x01", 0},
    {0x89, "Dźwięk"_mz, "Epson", "\\x1B(A\\x05\\x00\\x61\\x64\\x01\\x05\\x05", 0},
    {0x8A, "Dźwięk 3x"_mz, "Epson", "\\x1B(A\\x05\\x00\\x61\\x64\\x03\\x05\\x05", 0},
    {0x91, "Dźwięk (buzer podł. do szuflady nr 1)"_mz, "", "\\x1b\\x70\\x00\\x07\\x05", 0},
    {0x92, "Dźwięk (buzer podł. do szuflady nr 2)"_mz, "", "\\x1b\\x70\\x01\\x07\\x05", 0},
    {0xA1, "Włącz zestaw czcionek ładowalnych"_mz, "IBM4610", "\\x1b\\x25\\x01", 0},
    {0xA2, "Włącz czcionkę 1"_mz, "IBM4610/Bixolon", "\\x1b\\x21\\x00", 0},
    {0xA3, "Włącz czcionkę 2"_mz, "IBM4610/Bixolon", "\\x1b\\x21\\x01", 0},
    {0xA4, "Włącz czcionkę 3"_mz, "IBM4610", "\\x1b\\x21\\x02", 0},
    {0xA5, "Włącz czcionkę 4"_mz, "IBM4610", "\\x1b\\x21\\x03", 0},
    {0xA6, "Brak odstępów pomiędzy literami"_mz, "IBM4610", "\\x1b\\x20\\x00", 0},
    {0xB1, "Wybór strony kodowej"_mz, "Epson", "\\x1bt", 3},
    {0xC1, "Szuflada nr 1", "Citizen", "\\x1b\\x70\\x00\\x05\\x32", 0},
    {0xC2, "Szuflada nr 2", "Citizen", "\\x1b\\x70\\x01\\x05\\x32", 0},
    {0xC3, "Szuflada nr 1", "Gainscha", "\\x1b\\x70\\x00\\x19\\xFF", 0},
    {0xC4, "Szuflada nr 2", "Gainscha", "\\x1b\\x70\\x01\\x19\\xFF", 0},
    {0xC5, "Szuflada nr 1 (natychmiastowe)", "Citizen", "\\x10\\x14\\x01\\x00\\x04", 0},
    {0xC6, "Szuflada nr 2 (natychmiastowe)", "Citizen", "\\x10\\x14\\x01\\x01\\x04", 0},
    {0xD1, "Szuflada nr 1", "WTP-200", "\\x1b\\x70\\x00", 0},
    {0xD2, "Szuflada nr 1 (natychmiastowe)", "WTP-150", "\\x10\\x14\\x00", 0},
    {0xD3, "Szuflada nr 2", "WTP-150", "\\x1b\\x70\\x01\\x96", 0},
    {0xE1, "Obetnij papier", "Epson", "\\x1d\\x56\\x00", 0},
    {0xE2, "Obetnij papier i przesuń o 3 linie"_mz, "Epson", "\\x1d\\x56\\x42\\x03", 0},
    {0xE3, "Obetnij papier", "Epson", "\\x1b\\x69", 0},
    {0xE4, "Obetnij papier (częściowo)"_mz, "Epson", "\\x1b\\x6D", 0},
    {0xE5, "Wydrukuj LOGO", "Epson", "\\x1c\\x70\\x01\\x00", 0},
    {0, nullptr, nullptr, nullptr, 0},
};
// The closing row with null pointers is not counted, so loops up to this count may use the strings
// of a row without a test.
constexpr int kCodeCount = sizeof kCodes / sizeof kCodes[0] - 1;
// Ties the count to the table: adding or dropping a row stops the build until the number is
// changed too.
static_assert(kCodeCount == 77);

// The codes as bytes, and by first byte the rows that begin with it.
struct DecodedCodes {
  // Indexed by table row. A code that resolves to no bytes still takes its place here, which keeps
  // the two in step.
  std::vector<std::string> bytes;
  std::vector<int> byFirst[256];
  // The rows of a first byte that can match with that second byte behind
  // it (those of one byte and those whose second byte it is, in the
  // table's order); [256] when the first byte ends the text. Null where
  // no code starts with the byte.
  std::unique_ptr<std::array<std::vector<int>, 257>> bySecond[256];
  // Resolves each code and then spreads its row over the lists. The rows are taken in ascending
  // order at both stages, so each list keeps the table's order, on which the choice of the first
  // match rests.
  DecodedCodes() {
    for (int i = 0; i < kCodeCount; ++i) {
      // A writable copy with its closing null, because the escapes are resolved in place and the
      // table is constant.
      std::vector<char> b(kCodes[i].code, kCodes[i].code + std::strlen(kCodes[i].code) + 1);
      const int n = HostResolveEscapes(b.data());
      // The length comes from the resolver and not from strlen, as codes such as 1B 47 00 contain
      // a zero byte.
      bytes.emplace_back(b.data(), static_cast<size_t>(n));
      // Empty codes are left out here; a match of no length would keep the stripping loop on the
      // same byte for ever.
      if (n > 0) byFirst[static_cast<unsigned char>(b[0])].push_back(i);
    }
    for (int first = 0; first < 256; ++first) {
      if (byFirst[first].empty()) continue;
      bySecond[first] = std::make_unique<std::array<std::vector<int>, 257>>();
      for (int row : byFirst[first]) {
        const std::string& code = bytes[static_cast<size_t>(row)];
        // A one-byte code such as 0D goes into all 257 lists, a longer one into the list of its
        // second byte alone: 1B 40 lands in list 0x40 of 0x1B. Reading code[1] is sound because
        // codes of no bytes were dropped before.
        for (int second = 0; second <= 256; ++second)
          if (code.size() == 1 || (second < 256 && static_cast<unsigned char>(code[1]) == second))
            (*bySecond[first])[static_cast<size_t>(second)].push_back(row);
      }
    }
  }
};

// A yes/no question of the status test; silent callers get no.
bool Ask(int silent, const char* text) {
  // The group tests take false as "stop", so in a silent run a missing status or missing paper
  // ends the test with 1 and no window.
  if (silent) return false;
  return ShowMessageBox("uwaga", text, 0x2009) == 0x5009;
}

// True when the port took the bytes. The group tests stop with 1 on false, without asking the
// user.
bool Send(std::initializer_list<uint8_t> bytes) {
  const std::vector<uint8_t> b(bytes);
  return HostDevicePortWrite(b.data(), static_cast<int>(b.size())) == 0;
}

const char* const kNoStatus = "Nie otrzymano statusu drukarki. Czy kontynuować wydruk?"_mz;
const char* const kNoStatusAgain = "Nie otrzymano statusu drukarki. Czy ponowić odczyt?"_mz;
const char* const kNoPaper = "Brak papieru w drukarce. Czy kontynuować wydruk?"_mz;

// One request and one answer, with no retry. A read result of -1 stops at once, while -2 leaves
// the choice to the user. Group A looks at the low four bits for paper, B and C at bit 3 for
// off-line: for them 0x16 passes and 0x1E brings the question. A and the others send different
// requests, so the bits must not be mixed.
int GroupABC(char group, int silent) {
  if (!(group == 'A' ? Send({0x1D, 0x72, 0x01}) : Send({0x10, 0x04, 0x01}))) return 1;
  const int b = HostDevicePortReadByte(group == 'A' ? 18 : group == 'B' ? 180 : 36);
  if (b == -1) return 1;
  if (b == -2) return Ask(silent, kNoStatus) ? 0 : 1;
  if (group == 'A' && (b & 0x0F)) return Ask(silent, kNoPaper) ? 0 : 1;
  if (group != 'A' && (b & 0x08))
    return Ask(silent, "Drukarka nie jest w trybie On-Line. Czy kontynuować wydruk?"_mz) ? 0 : 1;
  return 0;
}

// Sends the request again while no status comes, three times at most, and asks the user only after
// the last. A result of -1 ends the tries early. Just one question is put: with 0x0C both the
// paper and the head bit are set, and the paper is asked about.
int GroupD(int silent) {
  int b = -2;
  for (int attempt = 0; attempt < 3 && b == -2; ++attempt) {
    if (!Send({0x1B, 0x76})) return 1;
    b = HostDevicePortReadByte(18);
  }
  if (b == -1) return 1;
  if (b == -2) return Ask(silent, kNoStatus) ? 0 : 1;
  if (b & 0x04) return Ask(silent, kNoPaper) ? 0 : 1;
  if (b & 0x08) return Ask(silent, "Głowica drukarki przegrzana. Czy kontynuować wydruk?"_mz) ? 0 : 1;
  return 0;
}

// Repeats request and answer until the printer reports neither busy nor trouble. Unlike in groups
// A to D, a yes to a question does not pass the test but reads the status again, so 0 is reached
// through a good answer alone.
int GroupE(int silent) {
  int busy = 0;
  for (;;) {
    // Polled on each pass, as waiting for a busy printer or clearing its state may take many
    // passes without a question to the user.
    if (HostPollUserBreak()) return 1;
    if (!Send({0x1B, 0x55, 0x0D, 0x0A})) return 1;
    int b = HostDevicePortReadByte(180);
    if (b == -1) return 1;
    // Must come before the tests of single bits. 0x1B and 0xC0 are named because the mask misses
    // them: 0x1B & 0x09 is 0x09 and 0xC0 & 0x09 is 0. With the mask, 0x01 is busy, but 0x09 is not
    // and goes on to the test of bit 3.
    const bool isBusy = b >= 0 && (b == 0x1B || b == 0xC0 || (b & 0x09) == 0x01);
    // A printer busy for ever counts as one that does not answer.
    if (isBusy && ++busy > kMaxBusyAnswers) {
      // Fifty busy answers are waited through, about five seconds; the 51st is turned into "no
      // status". The count starts again from 0, so a yes from the user grants another fifty.
      b = -2;
      busy = 0;
    } else if (isBusy) {
      HostWaitMs(100);
      continue;
    }
    if (b == -2) {
      if (!Ask(silent, kNoStatusAgain)) return 1;
      continue;
    }
    // The one state that leaves the user no choice: a message unless silent, then stop.
    if (b & 0x04) {
      if (!silent) ShowMessageBox("uwaga", "Awaria drukarki!", 0x2001);
      return 1;
    }
    if (b & 0x02) {
      if (!Ask(silent, kNoPaper)) return 1;
      continue;
    }
    // Sends a command and reads the status anew instead of failing. The loop goes on for as long
    // as the bit stays set, until a break or a port error.
    if (b & 0x08) {
      if (!Send({0x1B, 0x8C, 0x0D, 0x0A})) return 1;
      continue;
    }
    return 0;
  }
}

// Any byte received counts as ready; its value is not examined. Without an answer the request is
// sent again for as long as the user says yes, and a silent run stops at the first missing answer.
int GroupF(int silent) {
  for (;;) {
    HostDevicePortPrepare(0);
    if (!Send({0x05})) return 1;
    const int b = HostDevicePortReadByte(18);
    if (b == -1) return 1;
    if (b >= 0) return 0;
    if (!Ask(silent, kNoStatusAgain)) return 1;
  }
}

// A missing status may be asked for again and again, but the first byte received decides. A yes to
// the paper question passes the test at once, without another reading.
int GroupG(int silent) {
  for (;;) {
    if (!Send({0x10, 0x04, 0x04})) return 1;
    const int b = HostDevicePortReadByte(180);
    if (b == -1) return 1;
    if (b == -2) {
      if (!Ask(silent, kNoStatusAgain)) return 1;
      continue;
    }
    // Paper out before paper near its end: with both no paper is left.
    if (b & 0x60) return Ask(silent, kNoPaper) ? 0 : 1;
    // A warning, not a reason to stop: 0x0C set without 0x60 gives 0, also in a silent run, which
    // merely leaves out the message.
    if (b & 0x0C) {
      if (!silent) ShowMessageBox("uwaga", "Papier bliski końca"_mz, 0x2001);
      return 0;
    }
    return 0;
  }
}

}  // namespace

// The bounds check for model numbers, which come from stored records and may be out of range;
// callers have to handle the null.
const PrinterModel* PrinterModelAt(int model) {
  return model >= 0 && model < kPrinterModelCount ? &kModels[model] : nullptr;
}

// 0 has two meanings here: a model without a width of its own and a number outside the table.
int PrinterLineWidth(int model) {
  MESORA_TRACE(-41040);
  const PrinterModel* m = PrinterModelAt(model);
  return m ? m->lineWidth : 0;
}

// An unknown model sorts before a known one and equals another unknown one, so the order stays
// consistent for sorting. The names are compared with their leading space, which puts the fiscal
// printers and the general entries ahead of the rest.
int CompareModelNames(int a, int b) {
  MESORA_TRACE(-41041);
  const PrinterModel* x = PrinterModelAt(a);
  const PrinterModel* y = PrinterModelAt(b);
  if (!x || !y) return (x ? 1 : 0) - (y ? 1 : 0);
  return strcasecmp(x->name, y->name);
}

// The count may be null for callers that walk to the closing row instead. The table is static, so
// the pointer stays valid and is not to be freed.
const PrinterControlCode* PrinterControlCodes(int* count) {
  if (count) *count = kCodeCount;
  return kCodes;
}

// Works in place: the write position never passes the read position, so nothing unread is
// overwritten. Carriage return and line feed are rows of the table too, so line breaks go with the
// rest. Bytes behind the returned length are left over and mean nothing.
int StripControlCodes(uint8_t* bytes, int length) {
  MESORA_TRACE(-41042);
  // Built on the first call and kept, since decoding the table for each text would cost far more
  // than the search.
  static const DecodedCodes decoded;
  if (!bytes || length <= 0) return 0;
  int out = 0;
  for (int at = 0; at < length;) {
    // A stretch of bytes that start no code moves as it is.
    int end = at;
    while (end < length && !decoded.bySecond[bytes[end]]) ++end;
    if (end > at) {
      if (out != at) std::memmove(bytes + out, bytes + at, static_cast<size_t>(end - at));
      out += end - at;
      at = end;
      if (at == length) break;
    }
    // The last byte has no successor and takes list 256, where just the one-byte codes stand; this
    // also avoids reading past the end.
    const auto& candidates = (*decoded.bySecond[bytes[at]])[at + 1 < length ? bytes[at + 1] : 256];
    bool removed = false;
    for (int row : candidates) {
      const std::string& code = decoded.bytes[static_cast<size_t>(row)];
      const int n = static_cast<int>(code.size());
      // The length is tested before the bytes are compared. A code cut off by the end of the text
      // does not match and stays: a final 1B 21 lacks its third byte and is kept.
      if (n <= length - at && std::memcmp(bytes + at, code.data(), static_cast<size_t>(n)) == 0) {
        // A strip length above 0 also takes a parameter that the table does not hold. For id 0xB1
        // the code is 1B 74 with strip length 3, so 41 1B 74 48 42 becomes 41 42. If the parameter
        // is cut off, the limit keeps the position within the text.
        const int strip = kCodes[row].stripLength > 0 ? kCodes[row].stripLength : n;
        at += std::min(strip, length - at);
        removed = true;
        break;
      }
    }
    // Keeps one byte alone, so that the next one is tried as the start of a code of its own.
    if (!removed) bytes[out++] = bytes[at++];
  }
  return out;
}

// The record must not be null, not even for a probe, as the model is read from it first. A model
// without a group, or a number outside the table, has no test of its own and passes once the ready
// check has.
int PrinterStatusCheck(const LocalPrinterRecord* r, int silent, int probe) {
  MESORA_TRACE(-41043);
  const PrinterModel* m = PrinterModelAt(r->model);
  const char group = m ? m->statusGroup : 0;
  // Answered from the table before anything is sent, so a probe does not need an open port.
  if (probe) return group ? 1 : 0;
  if (PrinterReadyCheck(r, silent) != 0) return 1;
  // The group tests run for connection kinds 0 and 4; for the others the ready check alone
  // decides.
  if (r->connectionKind != 0 && r->connectionKind != 4) return 0;
  switch (group) {
    case 'A': case 'B': case 'C': return GroupABC(group, silent);
    case 'D': return GroupD(silent);
    case 'E': return GroupE(silent);
    case 'F': return GroupF(silent);
    case 'G': return GroupG(silent);
    default: return 0;
  }
}

}  // namespace mesora

namespace mesora {

namespace {
// A notice without buttons on the screen while the printer is programmed.
struct ProgrammingNotice {
  explicit ProgrammingNotice(const char* text) { HostShowWaitWindow("uwaga", text); }
  // Closes the window on each way out of the block. An exception is swallowed because one leaving
  // a destructor would end the program.
  ~ProgrammingNotice() {
    try {
      HostCloseWaitWindow(0);
    } catch (...) {
    }
  }
  // A copy would close the same window a second time.
  ProgrammingNotice(const ProgrammingNotice&) = delete;
  ProgrammingNotice& operator=(const ProgrammingNotice&) = delete;
};
}  // namespace

// Expects local_ to hold the printer's present record, because columns of -1 keep what is there.
// The steps run from record to layout to printer, and the first failure returns 1 while earlier
// steps stay stored. An unknown model is refused before anything changes.
int CDrukarki::SetPrinterDefaults(int model, int printer) {
  MESORA_TRACE(-41044);
  const PrinterModel* m = PrinterModelAt(model);
  if (!m) return 1;
  LocalPrinterRecord& r = local_;
  r.model = static_cast<int16_t>(model);
  // Packed fields: assigned, never bound to a reference.
  auto pick = [](int16_t now, int8_t value) { return static_cast<int16_t>(value >= 0 ? value : now); };
  r.polishStandard = pick(r.polishStandard, m->standard);
  r.speed = pick(r.speed, m->speed);
  r.dataBits = pick(r.dataBits, m->dataBits);
  r.stopBits = pick(r.stopBits, m->stopBits);
  r.parity = pick(r.parity, m->parity);
  r.flowControl = pick(r.flowControl, m->flowControl);
  r.connectionKind = pick(r.connectionKind, m->connection);
  // Bits are added and none cleared, so settings such as the keeping on this station survive a
  // change of model.
  r.options = static_cast<uint16_t>(r.options | m->optionsSet);
  if (m->letterSequences) {
    static const char kLetters[] = "acelnosxz";
    // Writes escape text, not bytes: for "a" the field gets the 13 characters \x1b%1a\x1b%0.
    // Taking 32 from a small ASCII letter gives the capital, 97 to 65.
    for (int i = 0; i < 9; ++i) {
      std::snprintf(r.lowerSequences[i], sizeof r.lowerSequences[i], "\\x1b%%1%c\\x1b%%0", kLetters[i]);
      std::snprintf(r.upperSequences[i], sizeof r.upperSequences[i], "\\x1b%%1%c\\x1b%%0", kLetters[i] - 32);
    }
  }
  if (SaveLocalPrinterSettings(&r, printer, nullptr) != 0) return 1;
  const std::string defaults = DataFilePath("DrukDef.ini");
  KitchenPrinterRecord layout;
  // The section is the model's layout number, not the model itself: model 16 reads section 6.
  const int status = LoadKitchenPrinter(&layout, m->defaultLayout, defaults.c_str());
  if (status != 0) {
    ShowMessageBoxF("uwaga", "Nie udało się ustawić parametrów domyślnych. Kod błędu IniFile:%d"_mz, 0x2001, status);
    return 1;
  }
  if (SaveKitchenPrinter(&layout, printer, nullptr) != 0) return 1;
  // Taken over after the save, so a failed load or save leaves the layout in memory as it was.
  layout_ = layout;
  switch (model) {
    // The braces are needed: without them the later case labels would jump over the notice's
    // initialisation, which C++ does not allow. The result is worked out before the notice closes.
    case 2: {
      ProgrammingNotice notice("Programowanie zestawu znaków w drukarce"_mz);
      return ProgramIbmPolishCharacters(printer) != 0 ? 1 : 0;
    }
    case 6: case 16: {
      ProgrammingNotice notice("Programowanie zestawu znaków w drukarce"_mz);
      return ResendPrinterInitCodes(printer) != 0 ? 1 : 0;
    }
    case 31: case 42: case 43: case 44: case 49: {
      const char* question =
          model == 49 ? "Programem serwisowym należy ustawić stronę WPC1250.\nMesora może to zrobić samodzielnie "
                        "teraz.\nCzy ustawić stronę kodową w drukarce przez Mesora?"_mz
                      : "W drukarce ustawić przełącznik(switch) nr 4 ustawić na pozycję 'ON'. (klapka pod "
                        "drukarką)\n\nDodatkowo programem serwisowym należy ustawić stronę kodową nr 72 - "
                        "WPC1250.\nMesora może to zrobić samodzielnie teraz.\nCzy ustawić stronę kodową w drukarce "
                        "przez Mesora?"_mz;
      // A no still gives 0, as the defaults are stored already and just the code page is left to
      // the user. The notice is opened after the answer, so it does not stand behind the question.
      if (ShowMessageBox("uwaga", question, 0x2009) != 0x5009) return 0;
      ProgrammingNotice notice("Programowanie strony kodowej w drukarce"_mz);
      return ResendPrinterInitCodes(printer) != 0 ? 1 : 0;
    }
    // From here on the user is merely told what to set on the printer; nothing is sent, so the
    // result is 0.
    case 32:
      ShowMessageBox("uwaga", "W drukarce przestawić przełączniki!\nPrzełącznik(switch) nr 4 ustawić na pozycję 'OFF'. "_mz,
                     0x2001);
      return 0;
    case 35: case 36:
      ShowMessageBox("uwaga",
                     "Aby drukarka sygnalizowała BUZZER-em musi być przełączona\nW tryb emulacji STAR oraz opcja "
                     "'Kitchen Bell' musi być ustawiona na 'DISABLE'\nNiestety w takim wypadku nie będzie drukowała "
                     "polskich liter!\n\nW emulacji EPSON nie będzie sygnalizacji dźwiękowej, ale będą drukowane\n"
                     "polskie znaki w standardzie LATIN2."_mz,
                     0x2001);
      return 0;
    default:
      return 0;
  }
}

}  // namespace mesora
