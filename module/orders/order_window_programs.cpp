// The installation's own programs at the moments of the order window
// (entering, leaving, before and after the kitchen print): the order is
// written to "Zamowienie.txt", the program runs from its argument vector
// (never through a shell) and its "RETURN=" answer is a command of the
// window.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/core/log.h"
#include "module/core/messages.h"
#include "module/core/shared_files.h"
#include "module/inc/trace.h"
#include "module/orders/order_window_programs.h"
#include "module/orders/zamowienie2.h"

namespace mesora {
namespace {

// The output gets twice the input's length plus one byte to leave room for longer characters, then
// is cut to the length reported. A failed conversion gives an empty string.
std::string Windows(const char* text) {
  std::string out(std::strlen(text) * 2 + 1, '\0');
  const int n = HostConvertCodePage(1, 3, text, static_cast<int>(std::strlen(text)), out.data(),
                                    static_cast<int>(out.size()));
  out.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return out;
}

// For fixed-size record fields, which may have no closing zero: the array's size bounds the read.
template <size_t N>
std::string Field(const char (&f)[N]) {
  return Windows(std::string(f, strnlen(f, N)).c_str());
}

}  // namespace

// The flag any tells an empty quoted word from no word at all: prog "a b" "" gives three words,
// the last one empty. Quotes may also open inside a word, so a"b c"d becomes ab cd, and an
// unclosed quote runs to the end of the line.
std::vector<std::string> SplitProgramLine(const char* line) {
  std::vector<std::string> words;
  std::string word;
  bool quoted = false, any = false;
  for (const char* p = line; *p; ++p) {
    const char c = *p;
    if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (any) words.push_back(word);
      word.clear();
      any = false;
    } else {
      word += c;
      any = true;
    }
  }
  if (any) words.push_back(word);
  return words;
}

std::string UserProgramFile() {
  char16_t path[300];
  if (HostBuildDataPath(path, 300, 0, "Zamowienie.txt") <= 0) return {};
  return NativePath(path);
}

// Refreshes the shared current header from the order before writing. Money is divided by 10000 and
// quantities by 1000 to give plain units. Answers 0, or 1 when the file could not be opened or
// fully written.
int CZamowienie2::ExportOrderForProgram(const std::string& path) {
  MESORA_TRACE(-63560);
  // Opening for writing empties the file, so an answer left from an earlier program cannot be read
  // as this one's.
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return 1;
  OrderHeaderRecord* h = CRachunki::Current();
  CopyToHeader(h);
  std::fprintf(f, "[Zamowienie]\nNrZamowienia=%d\nNrSali=%d\nNrStolika=%d\nNrOperatora=%d\nWartosc=%.2f\n", orderNumber,
               stoliki.currentHall, tableNumber, h->NrOperatora, OrderValueTotal() / 10000);
  std::fprintf(f, "Opis=%s\nIdentDok=%d\n\n", Field(opis).c_str(), Ident_dok);
  // Section numbers run on through the three lists, starting from 1, while PozWDaniu starts again
  // from 0 in each list.
  long n = 0;
  for (int l = 0; l < 3; ++l)
    for (int i = 0; lists[l] && i < counts[l]; ++i) {
      const OrderItemRecord& line = lists[l][i];
      std::fprintf(f, "[Poz%ld]\nDanie=%d\nPozWDaniu=%d\nNazwa=%s\nSymbol=%s\nIlosc=%.3f\nCenaBrutto=%.2f\n"
                   "WartoscBrutto=%.2f\n\n",
                   ++n, l, i, Field(line.Nazwa).c_str(), Field(line.Symbol).c_str(), line.Ilosc / 1000.0,
                   line.CenaBrutto / 10000, line.WartoscBrutto / 10000);
    }
  // The error state must be read before the file is closed; the close itself can still fail while
  // flushing, so both results count.
  const bool ok = std::ferror(f) == 0;
  return std::fclose(f) == 0 && ok ? 0 : 1;
}

// A file that cannot be opened answers 0, just like one with no answer in it. The match is made at
// the start of what fgets returns, so leading blanks before RETURN= prevent it.
int ReadUserProgramReturn(const std::string& path) {
  MESORA_TRACE(-63561);
  FILE* f = std::fopen(path.c_str(), "r");
  if (!f) return 0;
  char line[512];
  int value = 0;
  while (std::fgets(line, sizeof line, f)) {
    if (strncasecmp(line, "RETURN=", 7) == 0) {
      value = std::atoi(line + 7);
      break;
    }
  }
  std::fclose(f);
  return value;
}

int RunProgramAndWait(const char* commandLine) {
  MESORA_TRACE(-63562);
  const std::vector<std::string> words = SplitProgramLine(commandLine);
  if (words.empty()) return 0;
  // The pointers lead into the strings of words, which must therefore stay unchanged until the
  // program has returned. The vector ends with a null pointer.
  std::vector<const char*> argv;
  for (const std::string& w : words) argv.push_back(w.c_str());
  argv.push_back(nullptr);
  // Every word reaches the program as it is: no shell reads the line.
  const int code = HostSpawnProgramV(0, argv[0], argv.data());
  if (code < 0) {
    ShowMessageBoxF("uwaga", "Nie można uruchomić programu użytkownika '%.60s' - błąd systemowy %d"_mz, 0x3C008,
                    commandLine, -code);
    return -3;
  }
  if (code != 0) {
    ShowMessageBoxF("uwaga", "Program użytkownika '%.60s' zwrócił kod błędu %d"_mz, 0x3C008, commandLine, code);
    return -3;
  }
  return 0;
}

// Answers 0 when there is nothing to run, -3 when the export or the program failed, and otherwise
// the number the program left in the file.
int CZamowienie2::RunUserProgramHook(int slot) {
  MESORA_TRACE(-63563);
  if (slot < 0 || slot >= 7) return 0;
  char program[sizeof opcje.Data().local.programs[0] + 1] = {};
  std::memcpy(program, opcje.Data().local.programs[slot], sizeof program - 1);
  if (!program[0]) return 0;
  // The lower-case copy serves only the search for ".menu"; the program is started with its line
  // as configured.
  std::string lower = program;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower.find(".menu") != std::string::npos) {
    ModuleLogF("Zamowienie - menu programow uzytkownika %.100s niedostepne", program);
    return 0;
  }
  const std::string file = UserProgramFile();
  if (file.empty() || ExportOrderForProgram(file) != 0) {
    ShowMessageBox("uwaga", "Błąd wyeksportowania informacji o zamówieniu."_mz, 0x3C008);
    return -3;
  }
  if (RunProgramAndWait(program) != 0) return -3;
  // The program answers in the same file the order was exported to.
  return ReadUserProgramReturn(file);
}

}  // namespace mesora
