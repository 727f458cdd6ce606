/*
 * Turns the display program's argument text into a filled DisplayOptions and chooses the rectangle
 * its window gets. ParseDisplayOptions keeps one working copy of the text and calls TakeOption for
 * one option after another; a hit cuts the option and its value out of the copy, so whatever is
 * left at the end counts as unknown. The order of those calls decides the outcome, not the order
 * of typing. A region is stored as plain text and is read only in PlaceWindow, which tries the
 * monitor, the given region, the remembered one and a fixed default in turn.
 */
#include "display_options.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "display_text.h"

namespace display {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

struct Token {
  size_t begin, end;  // in the text, quotes included
  std::string value;  // quotes removed
};

// The tokens of the text: blanks between them; a token that begins with a
// double quote runs to the next double quote (or the end).
std::vector<Token> Tokens(const std::string& text) {
  std::vector<Token> tokens;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsBlank(text[i])) ++i;
    if (i >= text.size()) break;
    Token t{i, i, {}};
    if (text[i] == '"') {
      const size_t close = text.find('"', i + 1);
      t.end = close == std::string::npos ? text.size() : close + 1;
      // The value ends before the closing quote, or at the end of the text when there is none: for
      // "ab" begin is 0, end is 4 and the value is ab.
      t.value = text.substr(i + 1, (close == std::string::npos ? text.size() : close) - i - 1);
    } else {
      while (i < text.size() && !IsBlank(text[i])) ++i;
      t.end = i;
      t.value = text.substr(t.begin, t.end - t.begin);
    }
    i = t.end;
    tokens.push_back(std::move(t));
  }
  return tokens;
}

// Lower case of ASCII and Polish letters.
std::u16string Folded(std::string_view utf8) {
  // Folding works on UTF-16 because each of these Polish letters is one unit there but two bytes
  // in UTF-8.
  std::u16string s = Utf16Of(utf8);
  static const char16_t kUpper[] = u"ĄĆĘŁŃÓŚŹŻ";
  static const char16_t kLower[] = u"ąćęłńóśźż";
  for (char16_t& c : s) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    for (int i = 0; i < 9; ++i)
      if (c == kUpper[i]) c = kLower[i];
  }
  return s;
}

bool IsOption(const std::string& token) { return !token.empty() && (token[0] == '/' || token[0] == '-'); }

enum class Value { None, Needed, File };

// Finds the first token naming one of the names; takes it (and its value)
// out of the text. True when found; *value gets the value token.
bool TakeOption(std::string& text, std::initializer_list<const char*> names, Value kind, std::string* value,
                bool* hadValue) {
  const std::vector<Token> tokens = Tokens(text);
  for (size_t i = 0; i < tokens.size(); ++i) {
    const std::string& t = tokens[i].value;
    // A quoted token is not an option name, so a value such as "/plik" cannot be mistaken for one.
    // The value has lost its quotes, hence the look back into the text.
    if (tokens[i].begin < text.size() && text[tokens[i].begin] == '"') continue;
    if (!IsOption(t)) continue;
    const std::u16string name = Folded(std::string_view(t).substr(1));
    bool match = false;
    for (const char* n : names)
      if (name == Folded(n)) match = true;
    if (!match) continue;
    const bool hasNext = i + 1 < tokens.size();
    size_t end = tokens[i].end;
    if (kind == Value::None) {
      // An option without a value takes the next token as an ignored
      // value unless that token is an option itself.
      if (hasNext && !IsOption(tokens[i + 1].value)) end = tokens[i + 1].end;
      value->clear();
    } else if (hasNext) {
      *value = tokens[i + 1].value;
      end = tokens[i + 1].end;
    } else if (kind == Value::File) {
      // The empty value lets the caller answer a missing file name with its own error instead of
      // the one for unknown text.
      value->clear();
    } else {
      // The caller keeps its default, and a lone /port at the end of the line is later reported as
      // unknown.
      return false;  // stays in the text
    }
    if (hadValue) *hadValue = hasNext;
    text.erase(tokens[i].begin, end - tokens[i].begin);
    return true;
  }
  return false;
}

// Whole text as an integer (blanks around allowed).
bool WholeInteger(const std::string& s, long* out) {
  const char* p = s.c_str();
  while (IsBlank(*p)) ++p;
  if (!*p) return false;
  char* end = nullptr;
  // strtol reports a number too large for long only through errno, which it does not clear itself.
  errno = 0;
  const long v = std::strtol(p, &end, 10);
  if (end == p || errno) return false;
  while (IsBlank(*end)) ++end;
  if (*end) return false;
  *out = v;
  return true;
}

bool AbsoluteName(const std::string& s) {
  return (s.size() >= 2 && (s[1] == ':' || (s[0] == '\\' && s[1] == '\\'))) || (!s.empty() && s[0] == '/');
}

// The first n characters of UTF-8 text.
std::string FirstCharacters(const std::string& s, size_t n) {
  // Bytes of the form 10xxxxxx continue a character and go with its first byte, so valid text is
  // not cut inside one: n = 1 of "ąb" gives two bytes.
  size_t i = 0;
  for (size_t count = 0; i < s.size() && count < n; ++count) {
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
  }
  return s.substr(0, i);
}

}  // namespace

const char kUsageText[] =
    "Użycie programu:\n"
    "\n"
    "[/start|/stop] [/m nr_monitora|/r [x,y,]szer,wys  [/p plik_opisujący] [/port nr_portu] [/adres adres] [/nadawcy lista] [/całe-obrazy] "
    "[/pokazuj-wadliwe]\n"
    "/start          uruchamia reklamy (parametr domyślny)\n"
    "/wygaszacz      uruchamia reklamy w trybie wygaszacza\n"
    "/               (kliknięcie w oknie kończy aplikację)\n"
    "/stop           zatrzymuje reklamy i kończy aplikację\n"
    "/i  /ilpoz      wyświetlana ilość pozycji paragonu\n"
    "/m  /monitor    nr monitora, na którym pokazać ekran reklamowy\n"
    "/r  /region     [x,y,]szer,wys   wymiary okna z ekranem reklamowym\n"
    "/s  /stanowisko nazwa sekcji do zapamiętania położenia okna\n"
    "/p  /plik       plik z sekwencją slajdów do pokazania (domyślnie \"REKLAMA.INI\")\n"
    "/port           numer portu UDP do odbierania komunikatów z programu zewnętrznego\n"
    "/adres          adres odbioru komunikatów (domyślnie wszystkie adresy komputera)\n"
    "/nadawcy        adresy nadawców komunikatów, rozdzielone przecinkami; \"192.168.1.\" to cała sieć\n"
    "                (domyślnie ten komputer i sieci prywatne)\n"
    "/całe-obrazy    nie przycinaj obrazów o niepasujących proporcjach\n"
    "/pokazuj-wadliwe   zamiast pomijać - wypisz informację o błędach\n";

const char16_t* SkipCommandLineToken(const char16_t* p) {
  if (!p) return p;
  while (*p == u' ' || *p == u'\t') ++p;
  if (*p == u'"') {
    ++p;
    while (*p && *p != u'"') {
      // p[1] is tested so that a backslash just before the terminator does not carry p past it.
      if (*p == u'\\' && p[1]) ++p;
      ++p;
    }
    if (*p) ++p;
    return p;
  }
  while (*p && *p != u' ' && *p != u'\t') ++p;
  return p;
}

int ParseDisplayOptions(std::u16string_view arguments, const std::string& libraryFolder, DisplayOptions* o) {
  std::string text = Utf8Of(arguments);
  text.resize(Utf8CutLength(text, 1023));
  std::string value;
  bool hadValue = false;
  // Stop wins over everything else: the other options are neither read nor checked, and their
  // fields stay as they were.
  if (TakeOption(text, {"stop"}, Value::None, &value, nullptr)) {
    o->stop = true;
    return 0;
  }
  if (TakeOption(text, {"całe-obrazy"}, Value::None, &value, nullptr)) o->wholePictures = 1;
  if (TakeOption(text, {"pomijaj-wadliwe"}, Value::None, &value, nullptr)) o->skipFaulty = 1;
  // Taken after its opposite, so with both present this one decides, whatever their order in the
  // text.
  if (TakeOption(text, {"pokazuj-wadliwe"}, Value::None, &value, nullptr)) o->skipFaulty = 0;
  std::string file = "reklama.ini";
  if (TakeOption(text, {"p", "plik"}, Value::File, &value, &hadValue)) {
    if (value.empty()) return kOptionBadFile;
    file = value;
  }
  o->slideFile = AbsoluteName(file) ? file : libraryFolder + file;
  if (o->slideFile.size() > 259) return kOptionBadFile;
  const size_t sep = o->slideFile.find_last_of("\\/");
  // The separator is counted: /ads/a.ini gives 5, and the first 5 bytes are the folder /ads/.
  o->slideFolderLength = sep == std::string::npos ? 0 : sep + 1;
  if (TakeOption(text, {"i", "ilpoz"}, Value::Needed, &value, nullptr)) {
    const long n = std::strtol(value.c_str(), nullptr, 10);
    // Text that is no number reads as 0 and so gives 8, not the 12 that applies without the
    // option; 50 becomes 42.
    o->positions = n <= 0 ? 8 : n > 42 ? 42 : static_cast<int>(n);
  }
  if (TakeOption(text, {"s", "stanowisko"}, Value::Needed, &value, nullptr)) o->station = FirstCharacters(value, 20);
  if (TakeOption(text, {"m", "monitor"}, Value::Needed, &value, nullptr)) {
    long n;
    // n is read only after WholeInteger has set it. A bad number is no error here: -1 makes the
    // placement go on as if no monitor was chosen.
    o->monitor = WholeInteger(value, &n) && n > 0 && n <= 1000 ? static_cast<int>(n) : -1;
  }
  if (TakeOption(text, {"r", "region"}, Value::Needed, &value, nullptr)) {
    o->regionGiven = true;
    o->region = value;
  }
  if (TakeOption(text, {"port"}, Value::Needed, &value, nullptr)) {
    long n;
    if (!WholeInteger(value, &n) || n < 1 || n > 65535) return kOptionBadPort;
    o->port = static_cast<int>(n);
  }
  if (TakeOption(text, {"adres"}, Value::Needed, &value, nullptr)) o->bindAddress = value;
  if (TakeOption(text, {"nadawcy"}, Value::Needed, &value, nullptr)) o->allowedSenders = value;
  if (TakeOption(text, {"wygaszacz"}, Value::None, &value, nullptr)) o->screenSaver = 1;
  // Starting is the default, so the option is taken only to keep it out of the leftover text.
  TakeOption(text, {"start"}, Value::None, &value, nullptr);
  size_t first = 0;
  while (first < text.size() && IsBlank(text[first])) ++first;
  // A repeated option ends here too: of /port 4000 /port 5000 the first is taken and the second is
  // reported.
  if (first < text.size()) {
    o->leftOver = text.substr(first);
    while (!o->leftOver.empty() && IsBlank(o->leftOver.back())) o->leftOver.pop_back();
    return kOptionUnknown;
  }
  return 0;
}

std::string OptionErrorMessage(int code, const DisplayOptions& o) {
  switch (code) {
    case kOptionBadFile: return std::string("Błędnie podana nazwa pliku opisującego slajdy!\n\n") + kUsageText;
    case kOptionBadPort: return std::string("Podano błędny nr portu UDP!\n\n") + kUsageText;
    case kOptionUnknown: return "Nieprawidłowy parametr: " + o.leftOver + "\n\n" + kUsageText;
    case kNoPictureLibrary: return "Brak biblioteki \"GDIPLUS\"!";
    default: return {};
  }
}

bool ParseRegion(std::string_view text, Placement* out) {
  long v[5];
  int count = 0;
  std::string s(text);
  const char* p = s.c_str();
  for (;;) {
    while (*p == ' ') ++p;
    char* end = nullptr;
    errno = 0;
    const long n = std::strtol(p, &end, 10);
    // The range keeps sums such as x + w well inside an int. The test of end also refuses an empty
    // field, as after the last comma of 800,600,.
    if (end == p || errno || n < -1000000 || n > 1000000) return false;
    if (count == 4) return false;
    v[count++] = n;
    p = end;
    while (*p == ' ') ++p;
    if (*p != ',') break;
    ++p;
  }
  if (*p) return false;
  Placement r;
  if (count == 2) {
    r.w = static_cast<int>(v[0]);
    r.h = static_cast<int>(v[1]);
  } else if (count == 4) {
    r = {static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]), static_cast<int>(v[3])};
  } else {
    return false;
  }
  if (r.w <= 0 || r.h <= 0) return false;
  *out = r;
  return true;
}

Placement PlaceWindow(const DisplayOptions& o, const std::vector<RECT>& monitors, const RECT& screen,
                      std::string_view remembered) {
  // Monitors count from 1. A number beyond the list is passed over, and the region is tried next.
  if (o.monitor >= 1 && o.monitor <= static_cast<int>(monitors.size())) {
    const RECT& m = monitors[static_cast<size_t>(o.monitor - 1)];
    return {m.left, m.top, m.right - m.left, m.bottom - m.top};
  }
  const int sw = screen.right - screen.left, sh = screen.bottom - screen.top;
  auto fits = [&](Placement* r) {
    if (r->w > sw || r->h > sh) return false;
    // The size is already known to fit, so the two moves cannot undo each other: x 1500 with w 800
    // on a screen from 0 to 1920 ends at 1120.
    if (r->x + r->w > screen.right) r->x = screen.right - r->w;
    if (r->x < screen.left) r->x = screen.left;
    if (r->y + r->h > screen.bottom) r->y = screen.bottom - r->h;
    if (r->y < screen.top) r->y = screen.top;
    return true;
  };
  Placement r;
  if (o.regionGiven && ParseRegion(o.region, &r) && fits(&r)) return r;
  if (!remembered.empty() && ParseRegion(remembered, &r) && fits(&r)) return r;
  r = {10, 10, 800, 600};
  // The result is not needed: on a screen smaller than 800 x 600 the rectangle simply stays at
  // 10,10.
  fits(&r);
  return r;
}

}  // namespace display
