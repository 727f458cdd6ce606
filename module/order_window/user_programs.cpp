// The installation's own programs on the order: the hand-off file, the
// program run, the answer read back, the menu of programs and discounts,
// and the host's promotions applied to the order.
#include "module/order_window/user_programs.h"

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "hostapi/button_list_dialog.h"
#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/screen/choice_lists.h"
#include "module/core/log.h"
#include "module/core/messages.h"
#include "module/core/settings_store.h"
#include "module/core/shared_files.h"
#include "module/inc/text_field.h"
#include "module/inc/trace.h"
#include "module/orders/id_dok_zamowienia.h"
#include "module/orders/order_document.h"
#include "module/order_lists/ordered_items_list.h"
#include "module/order_window/zamowienie2.h"

namespace mesora {
namespace {

// The answer is held in memory as a whole, so its size is limited, here to 4194304 bytes.
constexpr size_t kAnswerLimit = 4u << 20;
constexpr int kDefaultWaitSeconds = 120;
// HostRunProgramInFolder reports a program stopped at the time limit with this value. It is
// negative like the system errors, so it has to be tested before them.
constexpr int kTimedOut = -1000;
constexpr int kPromotionLineLimit = 5000;

// Texts between the module's code page and the file's (Windows 1250).
std::string Convert(int from, int to, const std::string& text) {
  // Code page 1 is the module's own, 3 the hand-off file's and 6 that of the message texts in this
  // source. An empty input and a failed conversion both give an empty text, so a caller cannot
  // tell them apart.
  if (text.empty()) return {};
  std::string out(text.size() * 4 + 4, '\0');
  const int n = HostConvertCodePage(from, to, text.data(), static_cast<int>(text.size()), out.data(),
                                    static_cast<int>(out.size()));
  out.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return out;
}

// A record's text as written to the file: line breaks become blanks, so a
// note never starts keys of its own.
std::string TextOut(const char* field, size_t size) {
  // strnlen is needed because a text that fills its field has no terminating zero.
  std::string t(field, strnlen(field, size));
  for (char& c : t)
    if (c == '\r' || c == '\n') c = ' ';
  return Convert(1, 3, t);
}
// The size comes from the array type, so it cannot drift from the record's declaration. A plain
// pointer does not compile here.
template <size_t N>
std::string Out(const char (&f)[N]) {
  return TextOut(f, N);
}

// The casts to unsigned char matter: letters above 127 in the code page are negative as plain
// char, and isspace is undefined for such values.
std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

// Strict numbers: the whole value must read.
bool ReadLong(const std::string& text, long long* out) {
  // strtoll sets errno on overflow but never clears it, so it is reset first. "12" reads; "12a",
  // "12 " and an empty text do not, and then *out stays as it was.
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || !end || *end != 0) return false;
  *out = v;
  return true;
}
// strtod also accepts "inf" and "nan" and turns an overflow into infinity; isfinite refuses all of
// these before they can reach a price or a quantity.
bool ReadNumber(const std::string& text, double* out) {
  if (text.empty()) return false;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (!end || *end != 0 || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

// ---- The fields of a line in the file ----
enum class Kind { kI16, kU16, kI32, kU32, kText, kQuantity, kMoney, kVat, kDiscount };

// One row ties a key of the file to the bytes of OrderItemRecord that hold it. A key with readBack
// false is written for the program, but what the program returns under it is ignored.
struct ItemKey {
  const char* key;
  Kind kind;
  size_t offset;
  size_t size;   // texts: the field's bytes
  bool readBack;
};

// The key in the file is the member's own name, so renaming a member changes the format the
// installed programs read. The kind must match the member's real width, because Get and Set copy
// as many bytes as the kind says.
#define FIELD(name, kind, readBack) {#name, kind, offsetof(OrderItemRecord, name), sizeof(OrderItemRecord::name), readBack}
// The keys are written in this order. WartoscBrutto alone is not read back: it is an amount that
// RecalcOrderItem works out from the other values.
const ItemKey kItemKeys[] = {
    FIELD(Status, Kind::kU16, true),           FIELD(NrDania, Kind::kI16, true),
    FIELD(NrSali, Kind::kI16, true),           FIELD(NrStolika, Kind::kI16, true),
    FIELD(NrOperatora, Kind::kI16, true),      FIELD(NrZamowienia, Kind::kI16, true),
    FIELD(Uwagi, Kind::kText, true),           FIELD(NrMag, Kind::kI16, true),
    FIELD(Identyfikator, Kind::kI16, true),    FIELD(NrTowaru, Kind::kI16, true),
    FIELD(NrZestawu, Kind::kI16, true),        FIELD(Godz, Kind::kText, true),
    FIELD(Data, Kind::kText, true),            FIELD(Nazwa, Kind::kText, true),
    FIELD(Symbol, Kind::kText, true),          FIELD(Jm, Kind::kText, true),
    FIELD(Ilosc, Kind::kQuantity, true),       FIELD(IloscKuchnia, Kind::kQuantity, true),
    FIELD(CenaBrutto, Kind::kMoney, true),     FIELD(CenaBezRabatu, Kind::kMoney, true),
    FIELD(WartoscBrutto, Kind::kMoney, false), FIELD(Vat, Kind::kVat, true),
    FIELD(Rabat, Kind::kDiscount, true),       FIELD(Grupa, Kind::kI16, true),
    FIELD(NrCeny, Kind::kU16, true),           FIELD(PKWIU, Kind::kText, true),
    FIELD(Drukarki, Kind::kU16, true),         FIELD(FlagiTow, Kind::kI16, true),
    FIELD(TypTow, Kind::kI16, true),           FIELD(Status2, Kind::kU16, true),
    FIELD(CenaOryginalna, Kind::kMoney, true),
};
#undef FIELD

// Keys match with exact case. An unknown key gives null, which both the check and the import take
// as a line to skip, so a program may add keys of its own.
const ItemKey* FindItemKey(const std::string& key) {
  for (const ItemKey& k : kItemKeys)
    if (key == k.key) return &k;
  return nullptr;
}

// Copying the bytes avoids reading through a pointer of the wrong type or alignment. T must have
// the same size as the field at the offset.
template <class T>
T Get(const OrderItemRecord& line, size_t offset) {
  T v{};
  std::memcpy(&v, reinterpret_cast<const char*>(&line) + offset, sizeof v);
  return v;
}
template <class T>
void Set(OrderItemRecord& line, size_t offset, T v) {
  std::memcpy(reinterpret_cast<char*>(&line) + offset, &v, sizeof v);
}

// The value of a key as the file holds it (Windows code page).
std::string ValueText(const OrderItemRecord& line, const ItemKey& k) {
  // The import compares this text with the returned one to see whether the program changed a
  // value, so the format has to stay the same in both directions. Ilosc 1500 becomes "1.500" and a
  // CenaBrutto of 125000 becomes "12.50".
  switch (k.kind) {
    case Kind::kI16: return std::to_string(Get<int16_t>(line, k.offset));
    case Kind::kU16: return std::to_string(Get<uint16_t>(line, k.offset));
    case Kind::kI32: return std::to_string(Get<int32_t>(line, k.offset));
    case Kind::kU32: return std::to_string(Get<uint32_t>(line, k.offset));
    case Kind::kQuantity: return TextPrintf("%.3f", Get<int32_t>(line, k.offset) / 1000.0);
    case Kind::kDiscount: return TextPrintf("%.3f", Get<int32_t>(line, k.offset) / 1000.0);
    case Kind::kMoney: return TextPrintf("%.2f", Get<double>(line, k.offset) / 10000.0);
    case Kind::kVat: return VatCodeText(Get<uint16_t>(line, k.offset));
    case Kind::kText: return TextOut(reinterpret_cast<const char*>(&line) + k.offset, k.size);
  }
  return {};
}

// Checks a value for its key: an empty text when it may be taken, else
// what is wrong.
std::string CheckValue(const ItemKey& k, const std::string& v) {
  // This runs over the whole answer before the order is touched, so TakeValue can rely on the
  // ranges. The text returned goes into the message after "oczekiwano".
  long long n = 0;
  double d = 0;
  switch (k.kind) {
    case Kind::kI16:
      return ReadLong(v, &n) && n >= -32768 && n <= 32767 ? "" : "liczba całkowita -32768..32767";
    case Kind::kU16:
      return ReadLong(v, &n) && n >= 0 && n <= 65535 ? "" : "liczba całkowita 0..65535";
    case Kind::kI32:
    case Kind::kU32:
      return ReadLong(v, &n) && n >= -2147483648LL && n <= 4294967295LL ? "" : "liczba całkowita";
    case Kind::kQuantity:
      // The limit also keeps the stored number in range: 1000000 * 1000 is 1000000000, which fits
      // the 32-bit field.
      return ReadNumber(v, &d) && std::fabs(d) <= 1000000 ? "" : "ilość (liczba do 1000000)";
    case Kind::kDiscount:
      // Negative discounts are accepted down to -1000, while nothing above 100 percent is.
      return ReadNumber(v, &d) && d >= -1000 && d <= 100 ? "" : "rabat (procent do 100)";
    case Kind::kMoney:
      return ReadNumber(v, &d) && std::fabs(d) < 100000000 ? "" : "kwota";
    case Kind::kVat:
      return "";
    case Kind::kText:
      return "";
  }
  return "";
}

// The value must have passed CheckValue first. The results of the readers are not looked at here,
// and a text that did not read would be stored as 0.
void TakeValue(OrderItemRecord& line, const ItemKey& k, const std::string& v) {
  long long n = 0;
  double d = 0;
  switch (k.kind) {
    case Kind::kI16: ReadLong(v, &n); Set<int16_t>(line, k.offset, static_cast<int16_t>(n)); break;
    case Kind::kU16: ReadLong(v, &n); Set<uint16_t>(line, k.offset, static_cast<uint16_t>(n)); break;
    case Kind::kI32: ReadLong(v, &n); Set<int32_t>(line, k.offset, static_cast<int32_t>(n)); break;
    case Kind::kU32: ReadLong(v, &n); Set<uint32_t>(line, k.offset, static_cast<uint32_t>(n)); break;
    case Kind::kQuantity:
    case Kind::kDiscount:
      ReadNumber(v, &d);
      // Rounding is needed because a decimal fraction is rarely exact in binary: a product that
      // lands just below 1001 would be cut to 1000.
      Set<int32_t>(line, k.offset, static_cast<int32_t>(std::llround(d * 1000)));
      break;
    // Money stays a double but holds whole ten-thousandths, so "12.50" is stored as 125000.
    case Kind::kMoney: ReadNumber(v, &d); Set<double>(line, k.offset, std::round(d * 10000)); break;
    case Kind::kVat:
      // An empty rate keeps the one the line has; parsing it would give the code of the 0 rate.
      if (!v.empty()) Set<uint16_t>(line, k.offset, static_cast<uint16_t>(ParseVatCode(v.c_str())));
      break;
    case Kind::kText: {
      // The field is cleared first so that no tail of a longer old text remains, and one byte is
      // kept back for the terminating zero. A longer text is cut to the field.
      const std::string t = Convert(3, 1, v);
      char* field = reinterpret_cast<char*>(&line) + k.offset;
      std::memset(field, 0, k.size);
      std::memcpy(field, t.data(), std::min(t.size(), k.size - 1));
      break;
    }
  }
}

// ---- The header's keys read back ----
struct HeaderKey {
  // A money row is always an 8-byte double, so its size is used only for texts. The offset is into
  // OrderHeaderRecord, not into a line.
  const char* key;
  bool money;
  size_t offset;
  size_t size;
};
#define MONEY(name) {#name, true, offsetof(OrderHeaderRecord, name), 8}
#define TEXT(key, name) {key, false, offsetof(OrderHeaderRecord, name), sizeof(OrderHeaderRecord::name)}
// Only these keys of the header are taken back. The table, the operator, the order status and
// Przelew are written for the program's information, and changes to them have no effect.
const HeaderKey kHeaderKeys[] = {
    MONEY(Gotowka), MONEY(Karta), MONEY(Czek), MONEY(Bon), MONEY(Euro),
    TEXT("Opis", Opis), TEXT("WynosSymbol", WynosSymbol), TEXT("WynosNazwa", WynosNazwa),
    TEXT("WynosAdres", WynosAdres), TEXT("WynosInfo", WynosInfo), TEXT("WynosGodz", WynosGodz),
    TEXT("NIP", WynosNip),
};
#undef MONEY
#undef TEXT

// Amounts are formatted as the export formats them, so an amount the program left alone compares
// equal and keeps its full precision.
std::string HeaderValueText(const OrderHeaderRecord& h, const HeaderKey& k) {
  const char* p = reinterpret_cast<const char*>(&h) + k.offset;
  if (k.money) {
    double v = 0;
    std::memcpy(&v, p, sizeof v);
    return TextPrintf("%.2f", v / 10000.0);
  }
  return Convert(1, 3, std::string(p, strnlen(p, k.size)));
}

// ---- The answer as read ----
struct Entry {
  // The line number serves the refusal message. An entry for #PRZELICZ has no key and stays in its
  // place among the values, because it recalculates with those that stand before it.
  int line = 0;
  std::string key, value;
  bool recalc = false;
};
struct Section {
  std::string name;
  std::vector<Entry> entries;
};
struct Answer {
  std::vector<Section> sections;
  int returnValue = 0;
};

// Reads and checks the whole answer: empty when it may be applied, else
// the reason (with its line number).
std::string ReadAnswer(const std::string& path, Answer* answer, bool* opened) {
  // The opened flag separates a file that is not there from one that was refused; both give a
  // reason, but the import answers them differently.
  FILE* f = std::fopen(path.c_str(), "rb");
  *opened = f != nullptr;
  if (!f) return "brak pliku";
  std::string data;
  char chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
    data.append(chunk, n);
    // Reading stops at the first block beyond the limit, so at most one block of 65536 bytes more
    // than allowed is ever held.
    if (data.size() > kAnswerLimit) break;
  }
  const bool readError = std::ferror(f) != 0;
  std::fclose(f);
  if (readError) return "błąd odczytu pliku";
  if (data.size() > kAnswerLimit) return "plik większy niż 4 MB";
  bool haveReturn = false;
  int lineNo = 0;
  size_t at = 0;
  while (at < data.size()) {
    size_t end = data.find('\n', at);
    // A last line without a line break ends where the data ends; the next start then lies past the
    // end and the loop stops.
    if (end == std::string::npos) end = data.size();
    std::string line = data.substr(at, end - at);
    at = end + 1;
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // One control character other than a tab refuses the whole answer. The loop variable is
    // unsigned, so that code-page letters above 127 are not mistaken for values below 32.
    for (unsigned char c : line)
      if (c < 32 && c != '\t') return TextPrintf("wiersz %d: znak binarny", lineNo);
    const std::string t = Trim(line);
    if (t.empty()) continue;
    // RETURN counts wherever it stands, even before the first section, and in either letter case.
    // The first one wins; later ones are skipped without being read, so a faulty second one does
    // no harm.
    if (strncasecmp(t.c_str(), "RETURN=", 7) == 0) {
      if (haveReturn) continue;
      long long v = 0;
      if (!ReadLong(Trim(t.substr(7)), &v) || v < -2147483647LL || v > 2147483647LL)
        return TextPrintf("wiersz %d: RETURN bez liczby", lineNo);
      answer->returnValue = static_cast<int>(v);
      haveReturn = true;
      continue;
    }
    if (t[0] == '[') {
      // "[Poz3] text" gives the name "Poz3". Without a closing bracket the rest of the line is the
      // name.
      const size_t close = t.find(']');
      answer->sections.push_back({t.substr(1, close == std::string::npos ? std::string::npos : close - 1), {}});
      continue;
    }
    if (answer->sections.empty()) continue;
    Entry e;
    e.line = lineNo;
    if (t == "#PRZELICZ") {
      e.recalc = true;
    } else {
      // Keys keep at most 63 bytes and values 511. A line without "=" is skipped rather than
      // refused, so remarks in the file are harmless.
      char key[64], value[512];
      if (!ParseKeyValueLine(t.c_str(), key, sizeof key, value, sizeof value)) continue;
      e.key = key;
      e.value = value;
    }
    answer->sections.back().entries.push_back(e);
  }
  // Every value of the lines must read as its key's kind.
  for (const Section& s : answer->sections) {
    // Sections are told apart by the start of their names, so the number after "Poz" plays no
    // part. Values in other sections, such as [Towar1], are neither checked nor used.
    const bool item = s.name.rfind("Poz", 0) == 0;
    const bool header = s.name.rfind("Zamowienie", 0) == 0;
    for (const Entry& e : s.entries) {
      if (e.recalc) continue;
      std::string problem;
      long long v = 0;
      // These two say which line is meant and are not fields of the record, so they have no row in
      // kItemKeys and are checked here.
      if (item && (e.key == "Danie" || e.key == "PozWDaniu")) {
        if (!ReadLong(e.value, &v) || v < 0 || v > 1000000) problem = "pozycja (liczba od 0)";
      } else if (item) {
        // An unknown key or one that is not read back passes unchecked, since the import will not
        // use its value.
        if (const ItemKey* k = FindItemKey(e.key); k && k->readBack) problem = CheckValue(*k, e.value);
      } else if (header) {
        for (const HeaderKey& k : kHeaderKeys) {
          double d = 0;
          if (e.key == k.key && k.money && !(ReadNumber(e.value, &d) && std::fabs(d) < 100000000)) problem = "kwota";
        }
      }
      if (!problem.empty()) return TextPrintf("wiersz %d: %s=%s - oczekiwano: %s", e.line, e.key.c_str(),
                                          e.value.substr(0, 40).c_str(), problem.c_str());
    }
  }
  return {};
}

// Reads the wait limit of the programs (seconds).
int ProgramWaitMs() {
  // The setting counts only when it was read without an error and lies within 1 to 3600 seconds.
  // Otherwise the 120 seconds stand, giving 120000 ms.
  int seconds = kDefaultWaitSeconds;
  int value = 0;
  if ((IniFileCall(1, "Gastro", "CzasProgramuUzytkownika", "%d", &value) & 0xFFFF) == 0 && value >= 1 &&
      value <= 3600)
    seconds = value;
  return seconds * 1000;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Holds the station's hand-off folder for one run: a second process of the
// same station waits its turn no longer than a refusal.
class HandOffLock {
 public:
  explicit HandOffLock(const std::string& folder) {
    if (folder.empty()) return;
    // The lock belongs to the open descriptor, so it ends with the close and also when the process
    // dies; the file itself stays. O_CLOEXEC keeps the started program from inheriting the
    // descriptor and holding the lock on after this run.
    fd_ = ::open((folder + "/.blokada").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      ::close(fd_);
      // -1 is the one mark of a lock not held. An empty folder, a failed open and a lock held
      // elsewhere all end here, and the attempt never blocks.
      fd_ = -1;
    }
  }
  ~HandOffLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool Held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// RebuildCurrentList works on the list that currentList names, so the number is moved through all
// three and then put back; otherwise the window would end up on another list.
void RebuildLists(CZamowienie2& w) {
  const int current = w.currentList;
  for (int l = 0; l < 3; ++l) {
    w.currentList = l;
    w.RebuildCurrentList();
  }
  w.currentList = current;
  w.itemsListChanged[0] = 1;
}

// The selected line of the window's list and its list.
void SelectedLine(CZamowienie2& w, int* position, int* list) {
  *list = w.currentList;
  *position = -1;
  // The row on the screen is not the index of the line, so it is translated. Without a list
  // control the position stays -1, which matches no line in the export.
  if (ListaZamowionych* items = w.ItemsList(0)) *position = w.RowToLineIndexOwn(items->CurrentIndex());
}

// Action 1 gives the discount to the selected line, and action 2 to each line of the current list.
// The range of 0 to 100 is narrower than the one allowed in a program's answer.
int MenuDiscount(CZamowienie2& w, int action, const char* parameter, int position, int list) {
  double percent = 0;
  if (!ReadNumber(Trim(parameter), &percent) || percent < 0 || percent > 100) {
    ShowMessageBoxF("uwaga", "Błędny rabat w menu programów użytkownika: %.40s"_mz, 0x3C008, parameter);
    return kProgramMenuLineFailed;
  }
  auto give = [&](OrderItemRecord& line) {
    // A line with either of these bits in Status3 keeps its price: it is passed over silently and
    // the other lines still get the discount.
    if (line.Status3 & (0x1u | 0x1000000u)) return;
    // Rabat is in thousandths of a percent, so 12.5 percent is stored as 12500. The amounts follow
    // only with the recalculation after it.
    line.Rabat = static_cast<int32_t>(std::llround(percent * 1000));
    RecalcOrderItem(&line, 1);
  };
  if (action == 1) {
    // The position is -1 when nothing is selected, so the bounds are tested first; in that case no
    // line changes and the result is still 0.
    if (list >= 0 && list < 3 && position >= 0 && position < w.counts[list]) give(w.lists[list][position]);
  } else {
    for (int i = 0; i < w.counts[w.currentList]; ++i) give(w.lists[w.currentList][i]);
  }
  RebuildLists(w);
  return 0;
}

// The menu's chooser: rows from the window's HandleEvent29.
class ProgramMenuDialog : public OvDialogListaPrzyciskowa {
 public:
  // The dialog keeps a reference to the window and asks it for each caption, so userMenu must be
  // filled before Select and the window must outlive the dialog.
  explicit ProgramMenuDialog(CZamowienie2& w)
      : OvDialogListaPrzyciskowa(nullptr, &w, nullptr, kChooserTemplate, kChooserFirstButton, kChooserButtons, 3, 0,
                                 5),
        w_(w) {}
  ~ProgramMenuDialog() override { ReleaseButtonListDialog(this); }
  intptr_t RowText(int row) override { return w_.HandleEvent29(static_cast<short>(row)); }

 private:
  CZamowienie2& w_;
};

int RunMenu(const char* path, int position, int list, CZamowienie2& w) {
  // The captions live in the window and survive from one menu to the next. Without blanking them,
  // a shorter file would still show the last rows of the longer one before it.
  for (auto& line : w.userMenu) line[0] = 0;
  FILE* f = std::fopen(path, "r");
  if (!f) {
    ShowMessageBoxF("uwaga", "Nie można otworzyć pliku menu '%.60s'."_mz, 0x3C008, path);
    return kProgramMenuUnreadable;
  }
  char text[512];
  // At most nine lines are taken, and n grows only for a line with text, so empty lines leave no
  // gap. HandleEvent29 relies on this when it counts up to the first empty caption.
  for (int n = 0; n < 9 && std::fgets(text, sizeof text, f);) {
    std::string t = Trim(text);
    if (t.empty()) continue;
    t = Convert(3, 1, t.substr(0, 200));
    std::snprintf(w.userMenu[n++], sizeof w.userMenu[0], "%s", t.c_str());
  }
  std::fclose(f);
  ProgramMenuDialog menu(w);
  menu.SetupCombo(48, 0);
  const int row = menu.Select(0);
  // Row 0 is the cancel row, and the menu lines are rows 1 to 9, hence the index row - 1. Choosing
  // a row without a caption counts as closing the menu.
  if (row <= 0 || row > 9 || row == 0x5002 || !w.userMenu[row - 1][0]) return kProgramMenuClosed;
  // caption;action;parameter
  const std::string entry = w.userMenu[row - 1];
  // The line "Happy hour;2;15" gives action 2 and parameter "15", a discount of 15 percent on the
  // current list. The second semicolon may be left out, and the parameter is then empty.
  const size_t a = entry.find(';');
  const size_t b = a == std::string::npos ? std::string::npos : entry.find(';', a + 1);
  long long action = -1;
  const std::string parameter = b == std::string::npos ? "" : Trim(entry.substr(b + 1));
  if (a == std::string::npos ||
      !ReadLong(Trim(entry.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1)), &action) ||
      action < 0 || action > 2) {
    ShowMessageBoxF("uwaga", "Błędny wiersz menu programów użytkownika:\n%.60s"_mz, 0x3C008, entry.c_str());
    return kProgramMenuLineFailed;
  }
  if (action != 0) return MenuDiscount(w, static_cast<int>(action), parameter.c_str(), position, list);
  // The program finds the order in the file that RunUserProgramOnOrder wrote before opening the
  // menu, and that caller still holds the lock. A failure has already been shown by
  // RunProgramAndWait.
  if (RunProgramAndWait(parameter.c_str()) != 0) return kProgramMenuLineFailed;
  const int imported = ImportOrderFromUserProgram(w);
  if (imported == -1) {
    ShowMessageBox("uwaga", "Błąd wczytania(modyfikacji) zamówienia"_mz, 0x3C008);
    return kProgramFailed;
  }
  // A positive RETURN from the program ends here as 0, unlike a program run directly, whose number
  // is passed on to the caller.
  return imported < 0 ? kProgramFailed : 0;
}

int RunHook(CZamowienie2& w, int slot, int position, int list) {
  // The buffer is one byte longer than the field and starts zeroed, so a command that fills the
  // field still ends with a zero. The slot must already be a valid index.
  char program[sizeof w.opcje.Data().local.programs[0] + 1] = {};
  std::memcpy(program, w.opcje.Data().local.programs[slot], sizeof program - 1);
  // An empty slot is the normal case and gives 0 before anything is written or locked.
  if (!Trim(program).size()) return 0;
  return RunUserProgramOnOrder(program, position, list, w);
}

}  // namespace

// The line is split here without a shell, so variables and wildcards are not expanded. Blanks
// inside quotes stay in the word, and "any" keeps an empty quoted word: "/opt/my app/run" -x ""
// gives three words, the last one empty. A null line gives none, and an unclosed quote runs to the
// end.
std::vector<std::string> SplitProgramLine(const char* line) {
  std::vector<std::string> words;
  std::string word;
  bool quoted = false, any = false;
  for (const char* p = line; p && *p; ++p) {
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

// Each computer gets its own folder below PROGRAMY, so stations that share the data do not
// overwrite each other's order file. Folders that already exist make mkdir fail, which is
// expected; the stat at the end decides whether the folder can be used.
std::string UserProgramFolder() {
  MESORA_TRACE(-66401);
  char16_t path[300];
  if (HostBuildDataPath(path, 300, 0, "PROGRAMY") <= 0) return {};
  std::string folder = NativePath(path);
  char16_t name16[64] = {};
  std::string name;
  if (HostGetComputerName(name16, 64) > 0) name = NativePath(name16);
  // Every character that could act as part of a path, such as a slash or a dot, becomes "_", so
  // "KASA.1" gives the folder KASA_1.
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') c = '_';
  if (name.empty()) name = "stanowisko";
  ::mkdir(folder.c_str(), 0755);
  folder += "/" + name;
  ::mkdir(folder.c_str(), 0755);
  struct stat st {};
  return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? folder : std::string();
}

// The export, the program and the import all meet at this one path. It is empty when the folder
// could not be made, and callers must test for that before they write.
std::string UserProgramFile() {
  const std::string folder = UserProgramFolder();
  return folder.empty() ? folder : folder + "/Zamowienie.txt";
}

bool ParseKeyValueLine(const char* line, char* key, int keySize, char* value, int valueSize) {
  // The first "=" separates, so later ones belong to the value: "Opis=a=b" gives the value "a=b".
  // An empty value is allowed.
  const char* eq = std::strchr(line, '=');
  if (!eq || keySize <= 0 || valueSize <= 0) return false;
  // Cut to the buffers first, then trimmed.
  std::string k = Trim(std::string(line, eq)), v = Trim(eq + 1);
  // The second trim takes off a blank that the cut may have left at the end.
  k = Trim(k.substr(0, static_cast<size_t>(keySize - 1)));
  v = Trim(v.substr(0, static_cast<size_t>(valueSize - 1)));
  std::snprintf(key, static_cast<size_t>(keySize), "%s", k.c_str());
  std::snprintf(value, static_cast<size_t>(valueSize), "%s", v.c_str());
  return true;
}

// The rates 22, 7, 0 and 17 have codes of their own, and so do texts with a "z" (5) or an "o" (8).
// Any other rate is moved up by 10, so that it cannot meet those: 23 becomes 33. atoi stops at the
// first character that is no digit, so "23%" reads the same.
int ParseVatCode(const char* text) {
  const int n = std::atoi(text);
  if (n == 0) {
    if (std::strpbrk(text, "zZ")) return 5;
    if (std::strpbrk(text, "oO")) return 8;
    return 3;
  }
  if (n == 7) return 2;
  if (n == 17) return 4;
  if (n == 22) return 1;
  return n + 10;
}

// This is the way back from ParseVatCode: 33 gives "23" and 5 gives "zw". Codes up to 10 without a
// rate of their own are written as they are.
std::string VatCodeText(int code) {
  switch (code) {
    case 1: return "22";
    case 2: return "7";
    case 3: return "0";
    case 4: return "17";
    case 5: return "zw";
    case 8: return "oo";
    default: return code > 10 ? std::to_string(code - 10) : std::to_string(code);
  }
}

// This looks only for a line that begins with RETURN= and checks nothing else, unlike ReadAnswer.
// A file that cannot be opened and one without the line both give 0.
int ReadUserProgramReturn(const std::string& path) {
  MESORA_TRACE(-66402);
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
  MESORA_TRACE(-66403);
  const std::vector<std::string> words = SplitProgramLine(commandLine);
  // An empty command line counts as success, with nothing run and no message.
  if (words.empty()) return 0;
  std::vector<const char*> argv;
  // argv only points into the strings of words, so words must stay unchanged until the program has
  // ended. The null pointer added after the loop marks the end of the arguments.
  for (const std::string& w : words) argv.push_back(w.c_str());
  argv.push_back(nullptr);
  const std::string folder = UserProgramFolder();
  const int waitMs = ProgramWaitMs();
  // The screen keyboard would cover the program's own window.
  const bool keyboard = HostScreenKeyboardVisible() != 0;
  if (keyboard) HostShowScreenKeyboard(0);
  // Zero is success, a positive number is the program's own exit code and a negative one is a
  // system error or the time limit. The keyboard is brought back before these are told apart, so
  // every way out restores it.
  const int code = HostRunProgramInFolder(folder.c_str(), argv[0], argv.data(), waitMs);
  if (keyboard) HostShowScreenKeyboard(1);
  if (code == kTimedOut) {
    ShowMessageBoxF("uwaga", "Program użytkownika '%.60s' nie zakończył się w ciągu %d s i został przerwany."_mz,
                    0x3C008, commandLine, waitMs / 1000);
    return -3;
  }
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

// The file gets a header section, then one [Poz] section for each line and one [Towar] section for
// its product. Lists and counts of the caller's own replace the window's when given. The result is
// 1 when the file cannot be opened.
int ExportOrderForUserProgram(const std::string& path, int selectedPosition, int selectedList, CZamowienie2& w,
                              OrderItemRecord* const* lists, const int* counts) {
  MESORA_TRACE(-66404);
  OrderItemRecord* const* ls = lists ? lists : w.lists;
  const int* cs = counts ? counts : w.counts;
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return 1;
  OrderHeaderRecord* h = CRachunki::Current();
  OrderHeaderRecord local{};
  // CopyToHeader writes the window's values into the current header, so the export also brings
  // that header up to date; the local one serves only when there is none.
  if (!h) h = &local;
  w.CopyToHeader(h);
  std::string text;
  text += TextPrintf("[Zamowienie]\nNrZamowienia=%d\nNrSali=%d\nNrStolika=%d\nNrOperatora=%d\nWartosc=%.2f\n",
                 h->NrZamowienia, h->NrSali, h->NrStolika, h->NrOperatora,
                 w.OrderValueTotal(const_cast<OrderItemRecord**>(ls), cs) / 10000);
  text += TextPrintf("Gotowka=%.2f\nKarta=%.2f\nBon=%.2f\nCzek=%.2f\nEuro=%.2f\nPrzelew=%.2f\n", h->Gotowka / 10000,
                 h->Karta / 10000, h->Bon / 10000, h->Czek / 10000, h->Euro / 10000, h->Przelew / 10000);
  // The delivery method is asked for by name only when one is set; otherwise the brackets after
  // the number stay empty.
  const char* method = h->WynosSposobDostawy ? HostDeliveryMethodName(h->WynosSposobDostawy) : nullptr;
  // The status is followed by its flag letters, as the order lists show them.
  char statusText[64] = {};
  HostFormatColumnValue(OrdersListFormatIds().orderStatus, h->StatusZam, statusText, sizeof statusText);
  text += "Opis=" + Out(h->Opis) +
          TextPrintf("\nIdentDok=%d\nIdentKon=%ld\nStatusZam=%ld (", w.Ident_dok, static_cast<long>(h->IdentKon),
                     static_cast<long>(h->StatusZam)) +
          Convert(1, 3, statusText) + ")\n";
  text += "WynosSymbol=" + Out(h->WynosSymbol) + "\nWynosNazwa=" + Out(h->WynosNazwa) + "\nWynosAdres=" +
          Out(h->WynosAdres) + "\nWynosInfo=" + Out(h->WynosInfo) + "\nWynosGodz=" + Out(h->WynosGodz) +
          TextPrintf("\nWynosSposobDostawy=%d (", h->WynosSposobDostawy) + Convert(1, 3, method ? method : "") +
          ")\n\n";
  bool ok = std::fputs(text.c_str(), f) >= 0;
  long n = 0;
  for (int l = 0; ok && l < 3; ++l)
    for (int i = 0; ok && ls[l] && i < cs[l]; ++i) {
      const OrderItemRecord& line = ls[l][i];
      // Cancelled lines are left out, but PozWDaniu stays the true index in the list. If the
      // second of three lines is cancelled, [Poz1] carries 0 and [Poz2] carries 2, and the import
      // finds the right lines again.
      if (line.Status & kItemCancelled) continue;
      // The numbers of the sections run on through all three lists; the import goes by Danie and
      // PozWDaniu instead. Wybrana is 1 for the selected line alone.
      text = TextPrintf("[Poz%ld]\nDanie=%d\nPozWDaniu=%d\nWybrana=%d\n", ++n, l, i,
                    l == selectedList && i == selectedPosition ? 1 : 0);
      for (const ItemKey& k : kItemKeys) text += std::string(k.key) + "=" + ValueText(line, k) + "\n";
      text += "\n";
      ok = std::fputs(text.c_str(), f) >= 0;
    }
  n = 0;
  // A product ordered on two lines is written twice, and one missing from the catalogue is skipped
  // without using a number, so [Towar2] need not belong to [Poz2]. The rate written is the line's,
  // not the catalogue's.
  for (int l = 0; ok && w.catalogue && l < 3; ++l)
    for (int i = 0; ok && ls[l] && i < cs[l]; ++i) {
      const OrderItemRecord& line = ls[l][i];
      if (line.Status & kItemCancelled) continue;
      const ProductEntry* e = w.catalogue->FindProduct(line.Identyfikator, line.NrMag);
      if (!e) continue;
      text = TextPrintf("[Towar%ld]\nNrMag=%d\nIdentyfikator=%d\n", ++n, e->warehouse, e->productId) + "Nazwa=" +
             Out(e->name) + "\nSymbol=" + Out(e->symbol) + "\nJm=" + Out(e->unit) + "\nVat=" +
             VatCodeText(line.Vat) + TextPrintf("\nGrupa=%d\n", e->group) + "PKWIU=" + Out(e->classification) +
             TextPrintf("\nDrukarki=%d\n", e->printers);
      for (int p = 0; p < 10; ++p) text += TextPrintf("Cena%dBrutto=%.2f\n", p + 1, e->pricesB[p] / 10000);
      text += "\n";
      ok = std::fputs(text.c_str(), f) >= 0;
    }
  if (!ok) ModuleLogF("Program uzytkownika - zapis %.200s przerwany", path.c_str());
  std::fclose(f);
  return 0;
}

// The result is -2 without a file, kProgramAnswerRefused for a bad answer and -1 when a line could
// not be added; otherwise it is the program's RETURN number, 0 if it gave none.
int ImportOrderFromUserProgram(CZamowienie2& w) {
  MESORA_TRACE(-66405);
  const std::string path = UserProgramFile();
  Answer answer;
  bool opened = false;
  // The whole answer is read and checked before the first change, so one bad value leaves the
  // order exactly as it was.
  const std::string problem = ReadAnswer(path, &answer, &opened);
  if (!opened) return -2;
  if (!problem.empty()) {
    ShowMessageBoxF("uwaga", "Odpowiedź programu użytkownika odrzucona (%.120s).\nZamówienie nie zostało zmienione."_mz,
                    0x3C008, Convert(6, 1, problem).c_str());
    return kProgramAnswerRefused;
  }
  // The header: only values the program changed are taken.
  OrderHeaderRecord* h = CRachunki::Current();
  OrderHeaderRecord local{};
  if (!h) h = &local;
  w.CopyToHeader(h);
  // Values are compared with this copy and not with the header being changed, so an earlier key of
  // the answer cannot influence the test of a later one.
  const OrderHeaderRecord before = *h;
  for (const Section& s : answer.sections) {
    if (s.name.rfind("Zamowienie", 0) != 0) continue;
    for (const Entry& e : s.entries)
      for (const HeaderKey& k : kHeaderKeys) {
        if (e.key != k.key || e.value == HeaderValueText(before, k)) continue;
        char* p = reinterpret_cast<char*>(h) + k.offset;
        if (k.money) {
          double d = 0;
          ReadNumber(e.value, &d);
          d = std::round(d * 10000);
          std::memcpy(p, &d, sizeof d);
        } else {
          const std::string t = Convert(3, 1, e.value);
          std::memset(p, 0, k.size);
          std::memcpy(p, t.data(), std::min(t.size(), k.size - 1));
        }
      }
  }
  // This is the counterpart of CopyToHeader: it takes the changed header back into the window's
  // own fields, which would otherwise keep the old values.
  w.LoadHeaderFields();
  // The lines: a section naming an existing line changes it, any other
  // adds one. Places refer to the lists as they were written.
  int result = answer.returnValue;
  int written[kOrderLists];
  // The counts are copied before any line is added. With three lines written, a section with
  // PozWDaniu=3 always means a new line, even if an earlier section has filled that place by then.
  std::memcpy(written, w.counts, sizeof written);
  for (const Section& s : answer.sections) {
    if (s.name.rfind("Poz", 0) != 0) continue;
    long long list = -1, position = -1;
    // The two place keys are looked up first because they may stand anywhere in the section. If
    // either is missing, it stays -1 and the section adds a line.
    for (const Entry& e : s.entries) {
      if (e.key == "Danie") ReadLong(e.value, &list);
      if (e.key == "PozWDaniu") ReadLong(e.value, &position);
    }
    const bool existing = list >= 0 && list < kOrderLists && position >= 0 && position < written[list];
    // A new line starts from zeros, so it holds only what the program gave.
    OrderItemRecord line{};
    if (existing) line = w.lists[list][position];
    const OrderItemRecord original = line;
    for (const Entry& e : s.entries) {
      if (e.recalc) {
        // The amounts are worked out from the values taken so far, so a value that follows
        // #PRZELICZ in the section is no longer part of that calculation.
        RecalcOrderItem(&line, 1);
        continue;
      }
      const ItemKey* k = FindItemKey(e.key);
      if (!k || !k->readBack) continue;
      // A value returned as it was written is not taken, because the text is rounded. A price of
      // 123456 is written as "12.35", and reading it back would make it 123500.
      if (existing && e.value == ValueText(original, *k)) continue;
      TakeValue(line, *k, e.value);
    }
    if (existing) {
      if (std::memcmp(&line, &original, sizeof line) != 0) w.lists[list][position] = line;
    } else if (w.InsertItem(-1, &line) < 0) {
      // The remaining sections are dropped, but changes already made stay on the order. The lists
      // are therefore rebuilt on this way out too.
      result = -1;
      break;
    }
  }
  RebuildLists(w);
  return result;
}

int RunUserProgramOnOrder(const char* program, int selectedPosition, int selectedList, CZamowienie2& w) {
  MESORA_TRACE(-66406);
  const std::string folder = UserProgramFolder();
  // The lock is a local object, so it covers the writing, the program or the whole menu, and the
  // reading back, and every return frees it.
  HandOffLock lock(folder);
  if (!lock.Held()) {
    ShowMessageBox("uwaga", "Program użytkownika już pracuje na tym stanowisku."_mz, 0x3C008);
    return kProgramFailed;
  }
  const std::string file = UserProgramFile();
  if (file.empty() || ExportOrderForUserProgram(file, selectedPosition, selectedList, w) != 0) {
    ShowMessageBox("uwaga", "Błąd wyeksportowania informacji o zamówieniu."_mz, 0x3C008);
    return kProgramFailed;
  }
  // ".menu" anywhere in the command, in either letter case, means that the line names a menu file
  // and not a program. The file of the order is already written at this point, ready for a program
  // chosen there.
  if (Lower(program).find(".menu") != std::string::npos)
    return RunMenu(Trim(program).c_str(), selectedPosition, selectedList, w);
  // RunProgramAndWait has already told the user what went wrong, so no second message follows.
  if (RunProgramAndWait(program) != 0) return kProgramFailed;
  const int imported = ImportOrderFromUserProgram(w);
  if (imported == -1) {
    ShowMessageBox("uwaga", "Błąd wczytania(modyfikacji) zamówienia"_mz, 0x3C008);
    return kProgramFailed;
  }
  if (imported == -2)
    ShowMessageBox("uwaga", "Nie można odczytać pliku zamówienia po programie użytkownika."_mz, 0x3C008);
  if (imported == -2 || imported == kProgramAnswerRefused) return kProgramFailed;
  return imported;
}

// Where the other hooks pass over an empty setting in silence, this one explains that no program
// is set. The result is still 0, as for a run that changed nothing.
int RunHookUserProgram(CZamowienie2& w, int position, int list) {
  MESORA_TRACE(-66407);
  char program[sizeof w.opcje.Data().local.userProgram + 1] = {};
  std::memcpy(program, w.opcje.Data().local.userProgram, sizeof program - 1);
  if (Trim(program).empty()) {
    ShowMessageBox("uwaga",
                   "W Mesora istnieje możliwość modyfikacji zamówienia \npoprzez zewnętrzny program użytkownika. "
                   "Obecnie nie jest \nzdefinowany żaden program użytkownika w opcjach lokanych - \nw zakładce "
                   "WTYCZKI."_mz,
                   0x3C008);
    return 0;
  }
  return RunUserProgramOnOrder(program, position, list, w);
}
int RunHookEnterProgram(CZamowienie2& w, int p, int l) { return RunHook(w, kProgramEnter, p, l); }
int RunHookExitProgram(CZamowienie2& w, int p, int l) { return RunHook(w, kProgramExit, p, l); }
int RunHookBeforePrint(CZamowienie2& w, int p, int l) { return RunHook(w, kProgramBeforePrint, p, l); }
int RunHookBillPrint(CZamowienie2& w, int p, int l) { return RunHook(w, kProgramBillPrint, p, l); }
int RunHookAfterPrint(CZamowienie2& w, int p, int l) { return RunHook(w, kProgramAfterPrint, p, l); }
int RunHookAfterQuantity(CZamowienie2& w, int p, int l) { return RunHook(w, kProgramAfterQuantity, p, l); }
int RunHookBeforeRachunekPrint(CZamowienie2& w, int p, int l) { return RunHook(w, kProgramBeforeFinalBill, p, l); }

int CZamowienie2::RunUserProgramHook(int slot) {
  MESORA_TRACE(-66408);
  // The number comes from outside, and RunHook uses it as an index without a test of its own. An
  // unknown slot therefore gives 0, like an empty one.
  if (slot < 0 || slot >= 7) return 0;
  int position = -1, list = 0;
  SelectedLine(*this, &position, &list);
  return RunHook(*this, slot, position, list);
}

intptr_t CZamowienie2::HandleEvent29(short row) {
  MESORA_TRACE(-66409);
  // The caller receives a pointer into this buffer, so it must outlive the call. The next caption
  // asked for on the same thread overwrites it.
  static thread_local char caption[201];
  if (row == -1) {
    int n = 0;
    while (n < 9 && userMenu[n][0]) ++n;
    // The cancel row is counted as well: three menu lines give 4.
    return n + 1;
  }
  // The literal is split because "\x01c" in one piece would read as the single character 0x1C.
  if (row == 0) return reinterpret_cast<intptr_t>("\x01" "c\x01" "Anuluj");
  if (row < 1 || row > 9 || !userMenu[row - 1][0]) return 0;
  const char* text = userMenu[row - 1];
  const char* semicolon = std::strchr(text, ';');
  // Only the part before the first semicolon is shown; a line without one is shown whole.
  const size_t n = semicolon ? static_cast<size_t>(semicolon - text) : std::strlen(text);
  std::snprintf(caption, sizeof caption, "%.*s", static_cast<int>(n), text);
  return reinterpret_cast<intptr_t>(caption);
}

// The order's lines go to the host's engine as a sales document, and its prices, discounts and
// extra lines come back. The result is 1 after a failure that was shown, 2 when a line changed its
// value or an ordinary line was added, 3 when only lines with VAT code 8 were added, and 0
// otherwise.
int ZastosujPromocjeZProgramu(CZamowienie2& w) {
  MESORA_TRACE(-66410);
  uint8_t docLine[kDocumentLineSize];
  // Lines the engine made last time go; it makes them again.
  for (int l = 0; l < 3; ++l) {
    // The lines kept are moved forward over the ones dropped: A, promotion, B becomes A, B. The
    // place left over at the end is zeroed, so no old line remains behind the new count.
    int kept = 0;
    for (int i = 0; i < w.counts[l]; ++i) {
      OrderItemToDocumentLine(docLine, &w.lists[l][i], 0);
      if (HostIsPromotionLine(docLine)) continue;
      if (kept != i) w.lists[l][kept] = w.lists[l][i];
      ++kept;
    }
    for (int i = kept; i < w.counts[l]; ++i) std::memset(&w.lists[l][i], 0, sizeof(OrderItemRecord));
    w.counts[l] = kept;
  }
  const OrderHeaderRecord* h = CRachunki::Current();
  const uint32_t status = h ? h->StatusZam : w.status;
  // An order with status bit 0x10 is not given to the engine, and neither is an empty one.
  if ((status & 0x10) || w.counts[0] + w.counts[1] + w.counts[2] == 0) return 0;
  void* table = HostOpenSalesLines(kPromotionLineLimit);
  if (!table) {
    ShowMessageBox("Uwaga", "Błąd otwarcia dokumentu sprzedaży"_mz, 0x3C008);
    return 1;
  }
  // This frees the host's table on every return below, including those after an error.
  struct Release {
    void* t;
    ~Release() { HostReleaseSalesLines(t); }
  } release{table};
  int sent = 0;
  for (int l = 0; l < 3; ++l)
    for (int i = 0; i < w.counts[l] && i < 1000; ++i) {
      OrderItemToDocumentLine(docLine, &w.lists[l][i], 0);
      const int16_t number = static_cast<int16_t>(l * 1000 + i);
      std::memcpy(docLine + 513, &number, sizeof number);
      if (HostSalesLinesAdd(table, docLine) < 0) {
        ShowMessageBox("Uwaga", "Błąd nr 1 w ZastosujPromocjeZProgramu"_mz, 0x3C008);
        return 1;
      }
      ++sent;
    }
  uint8_t header[kDocumentHeaderSize] = {};
  char card[26] = {};
  // The precision limits the copy to the field, which may have no terminating zero.
  if (h) std::snprintf(card, sizeof card, "%.*s", static_cast<int>(sizeof h->KartaRabatowa), h->KartaRabatowa);
  if (HostPrepareSalesHeader(header, card) != 0) {
    ShowMessageBox("Uwaga", "Błąd otwarcia dokumentu sprzedaży"_mz, 0x3C008);
    return 1;
  }
  CPromocjeWPamieci* engine = w.catalogue ? w.catalogue->Promotions() : nullptr;
  // Without an engine the order simply goes on as it is, which is not an error.
  if (!engine) return 0;
  const int failure = HostRunPromotions(engine, header, table);
  if (failure != 0) {
    ShowMessageBox("Uwaga", failure == 2 ? "Błąd nr 2 w ZastosujPromocjeZProgramu"_mz
                                         : "Błąd nr 1 w ZastosujPromocjeZProgramu"_mz,
                   0x3C008);
    return 1;
  }
  bool changed = false, discountAdded = false, otherAdded = false;
  const int count = HostSalesLinesCount(table);
  for (int index = 0; index < count; ++index) {
    if (HostSalesLinesGet(table, index, docLine) != 0) break;
    int16_t number = 0;
    std::memcpy(&number, docLine + 513, sizeof number);
    const bool promotion = HostIsPromotionLine(docLine) != 0;
    double price = 0, listPrice = 0;
    int32_t quantity = 0, discount = 0;
    int16_t vat = 0;
    std::memcpy(&price, docLine + kDocumentLinePriceOffset, sizeof price);
    std::memcpy(&listPrice, docLine + 204, sizeof listPrice);
    std::memcpy(&quantity, docLine + kDocumentLineQuantityOffset, sizeof quantity);
    std::memcpy(&discount, docLine + 184, sizeof discount);
    std::memcpy(&vat, docLine + 166, sizeof vat);
    // The first "sent" lines are the ones handed over above, and those behind them were added by
    // the engine. An early line that is now a promotion line is neither written back nor added.
    if (index < sent && !promotion) {
      const int l = number / 1000, i = number % 1000;
      // 2015 gives list 2 and index 15 again. A number that points to no line of the order is
      // passed over.
      if (l < 0 || l > 2 || i < 0 || i >= w.counts[l]) continue;
      // The new price is tried on a copy, so the line of the order stays untouched until the set
      // check below has passed.
      OrderItemRecord line = w.lists[l][i];
      const double before = line.WartoscBrutto;
      line.CenaBrutto = price;
      line.Rabat = discount;
      RecalcOrderItem(&line, 0);
      // The amounts are in ten-thousandths, so a difference below 0.5 is only rounding. The line
      // is still stored, but it does not count as changed and a set brings no message.
      if (std::fabs(line.WartoscBrutto - before) < 0.5) {
        w.lists[l][i] = line;
        continue;
      }
      const OrderItemRecord& main = w.lists[l][i];
      // The main line of a set of these four types keeps its old price: the copy is dropped and
      // the user is told which set it was.
      if ((main.Status & kItemSetMain) &&
          (main.TypTow == 5 || main.TypTow == 6 || main.TypTow == 18 || main.TypTow == 19)) {
        ShowMessageBoxF("Uwaga", "Promocja dla zestawu:\n%.40s\nNie może być zastosowana.\n(Ten typ zestawu nie "
                                 "podlega promocjom)"_mz,
                        0x3C008, main.Nazwa);
        continue;
      }
      w.lists[l][i] = line;
      changed = true;
      continue;
    }
    if (index < sent) continue;
    // A line the engine added.
    OrderItemRecord line{};
    std::memcpy(line.Nazwa, docLine + 2, sizeof line.Nazwa - 1);
    std::memcpy(line.Symbol, docLine + 123, sizeof line.Symbol - 1);
    std::memcpy(line.Jm, docLine + 144, sizeof line.Jm - 1);
    // A line that comes without a quantity counts as one unit, 1000 thousandths.
    line.Ilosc = quantity ? quantity : 1000;
    line.CenaBrutto = price;
    line.CenaBezRabatu = listPrice;
    line.CenaOryginalna = listPrice;
    line.Vat = static_cast<uint16_t>(vat);
    std::memcpy(&line.ZnacznikiCennika, docLine + 200, sizeof line.ZnacznikiCennika);
    line.Status = kItemNoPreparation;
    RecalcOrderItem(&line, 0);
    const int current = w.currentList;
    // InsertItem adds to the list named by currentList, so that is switched for the call and put
    // back before the result is tested. A promotion line goes to list 0; any other follows its
    // number, 2015 to list 2.
    w.currentList = promotion ? 0 : (number / 1000 >= 0 && number / 1000 <= 2 ? number / 1000 : 0);
    const int at = w.InsertItem(-1, &line);
    w.currentList = current;
    if (at < 0) {
      ShowMessageBox("Uwaga", "Błąd nr 2 w ZastosujPromocjeZProgramu"_mz, 0x3C008);
      // Lines may already have been changed or added at this point, so the lists on the screen are
      // rebuilt before leaving with the error.
      RebuildLists(w);
      return 1;
    }
    (vat == 8 ? discountAdded : otherAdded) = true;
  }
  RebuildLists(w);
  // A changed or ordinary added line outranks an added discount, so 3 means that discount lines
  // were the only effect.
  if (changed || otherAdded) return 2;
  return discountAdded ? 3 : 0;
}

}  // namespace mesora
