// KWHotel (kind 2): its reservations in "Rezerwacje.txt", the limits, the
// chooser, and the charge: the bill's lines appended to "Transakcje.txt",
// the reservation's use written into "Rezerwacje.txt" and the products in
// "Towary.txt".
//
// A charge is made once per bill: its steps are kept in a small file of
// the data folder ("HOTEL/KW<Ident_dok>.STA", replaced whole), so a try
// after a failed or cut step goes on where the last one stopped. The
// reservation file is rewritten beside itself and renamed over the old
// one, never deleted first.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/hotels/hotel_kwhotel.h"
#include "module/hotels/hotel_files.h"
#include "module/texts/decimal_text.h"
#include "module/core/log.h"
#include "module/core/messages.h"
#include "module/core/shared_files.h"
#include "module/inc/batch_crew.h"
#include "module/inc/text_field.h"
#include "module/inc/trace.h"
#include "module/products/product_catalogue.h"

namespace mesora {

namespace {

constexpr const char* kRoutine = "CHotelDialog::SendToKWHotel";
constexpr int kModuleCodePage = 1, kWindowsCodePage = 3;
// Lines longer than this are not reservations (a field has at most 255
// characters, ten fields and their separators fit many times).
constexpr int kLineRoom = 16384;

// The charge's steps, as kept in the bill's step file.
enum KWHotelStep : int { kNothing = 0, kAppending = 1, kAppended = 2, kRewritten = 3, kDone = 4 };

std::vector<std::string> Split(const std::string& line, char separator) {
  std::vector<std::string> fields(1);
  for (const char c : line) {
    if (c == separator)
      fields.emplace_back();
    else
      fields.back() += c;
  }
  return fields;
}

std::string Trimmed(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return {};
  const size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

// A whole number of the field (blanks around allowed; empty: `empty`).
bool ParseWhole(const std::string& field, long long low, long long high, long long* out, long long empty = 0) {
  const std::string t = Trimmed(field);
  if (t.empty()) {
    *out = empty;
    return true;
  }
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(t.c_str(), &end, 10);
  if (errno != 0 || end != t.c_str() + t.size() || v < low || v > high) return false;
  *out = v;
  return true;
}

// An amount in currency ("12.50" or "12,50"; empty: 0) as money x10,000.
bool ParseAmount(const std::string& field, double* money) {
  std::string t = Trimmed(field);
  if (t.empty()) {
    *money = 0;
    return true;
  }
  size_t i = 0;
  if (t[0] == '-' || t[0] == '+') ++i;
  bool digits = false, point = false;
  for (; i < t.size(); ++i) {
    if (t[i] >= '0' && t[i] <= '9') {
      digits = true;
    } else if ((t[i] == '.' || t[i] == ',') && !point) {
      point = true;
      t[i] = '.';
    } else {
      return false;
    }
  }
  if (!digits || t.size() > 18) return false;
  const double v = std::strtod(t.c_str(), nullptr);
  if (!std::isfinite(v) || std::fabs(v) > 1e12) return false;
  *money = std::round(v * 10000);
  return true;
}

// A reservation of a line of "Rezerwacje.txt" (module code page); false
// when the line is not a whole reservation.
}  // namespace

bool ParseKWHotelReservation(const std::string& line, HotelReservationRecord* r, std::string* why) {
  MESORA_TRACE(-292937);
  std::vector<std::string> f = Split(line, ';');
  if (f.size() < 6) {
    *why = "mniej niż 6 pól";
    return false;
  }
  for (std::string& field : f)
    if (field.size() > kKWHotelFieldLength) field.resize(kKWHotelFieldLength);
  *r = HotelReservationRecord{};
  PutText(r->roomSymbol, Trimmed(f[0]).c_str());
  r->room = std::atoi(Trimmed(f[0]).c_str());
  PutText(r->guest, Trimmed(f[1]).c_str());
  long long n = 0;
  if (!ParseWhole(f[2], 0, 4294967295LL, &n, -1) || n < 0) {
    *why = "numer rezerwacji";
    return false;
  }
  r->reservation = static_cast<int32_t>(static_cast<uint32_t>(n));
  if (!ParseWhole(f[3], INT32_MIN, INT32_MAX, &n)) {
    *why = "numer pokoju";
    return false;
  }
  r->roomId = static_cast<int32_t>(n);
  if (HostIsoDateToDateText(r->dateFrom, sizeof r->dateFrom, Trimmed(f[4].substr(0, 10)).c_str()) != 0 ||
      HostIsoDateToDateText(r->dateTo, sizeof r->dateTo, Trimmed(f[5].substr(0, 10)).c_str()) != 0) {
    *why = "data";
    return false;
  }
  // The time to: "YYYY-MM-DD HH:MM"; a date alone lasts the whole day.
  const std::string to = Trimmed(f[5]);
  if (to.size() <= 10) {
    PutText(r->timeTo, "23:59:59");
  } else {
    long long h = -1, m = -1;
    if (to.size() < 16 || to[10] != ' ' || to[13] != ':' || !ParseWhole(to.substr(11, 2), 0, 23, &h, -1) ||
        !ParseWhole(to.substr(14, 2), 0, 59, &m, -1) || h < 0 || m < 0) {
      *why = "godzina";
      return false;
    }
    std::snprintf(r->timeTo, sizeof r->timeTo, "%02d:%02d:%02d", static_cast<int>(h), static_cast<int>(m), 0);
  }
  const auto optional = [&](size_t i) { return i < f.size() ? f[i] : std::string(); };
  if (!ParseWhole(optional(6), 0, INT32_MAX, &n)) {
    *why = "limit wejść";
    return false;
  }
  r->mealLimit = static_cast<int32_t>(n);
  if (!ParseWhole(optional(7), 0, INT32_MAX, &n)) {
    *why = "wykorzystane wejścia";
    return false;
  }
  r->mealsUsed = static_cast<int32_t>(n);
  double limit = 0, used = 0;  // the record is packed: no pointers into it
  if (!ParseAmount(optional(8), &limit) || !ParseAmount(optional(9), &used)) {
    *why = "kwota";
    return false;
  }
  r->amountLimit = limit;
  r->amountUsed = used;
  return true;
}

namespace {

// The bill's date as "YY.MM.DD" (the date text may be "YY-MM-DD" too).
std::string ShortDateText(const char* date) {
  int y = 0, m = 0, d = 0;
  if (std::sscanf(date, "%d%*[-./]%d%*[-./]%d", &y, &m, &d) != 3) return FieldSafe(date, ';');
  return TextPrintf("%02d.%02d.%02d", y % 100, m, d);
}

// What a bill's lines in "Transakcje.txt" begin and end with.
struct BillMark {
  std::string head;  // "reservation;date;time;"
  std::string tail;  // ";order\n"
};

BillMark MarkOf(const OrderHeaderRecord& bill) {
  return {TextPrintf("%lu;%s;%s;", static_cast<unsigned long>(static_cast<uint32_t>(bill.IdRezerwacjiHotel)),
                     ShortDateText(bill.DataOtwarcia).c_str(), FieldSafe(bill.GodzOtwarcia, ';').c_str()),
          TextPrintf(";%d\n", static_cast<int>(bill.NrZamowienia))};
}

int CountMarkedLines(const std::string& text, const std::string& head, const std::string& tail) {
  int n = 0;
  for (std::string line : SplitKeepingEndings(text)) {
    if (line.size() >= 2 && line[line.size() - 2] == '\r') line.erase(line.size() - 2, 1);
    if (line.rfind(head, 0) == 0 && line.size() >= tail.size() &&
        line.compare(line.size() - tail.size(), tail.size(), tail) == 0)
      ++n;
  }
  return n;
}

// The step file of a bill's charge: step, head, tail, lines, the rewritten
// line and the length of "Transakcje.txt" before the append, separated by
// 0x1E (the texts as the files hold them).
struct StepFile {
  int step = kNothing;
  std::string head, tail;
  int lines = 0;
  std::string rewritten;  // the reservation's line as the rewrite writes it
  long long before = -1;  // the transactions' length before the append (-1 not known)
};

std::string StepPath(int identDok) {
  char16_t wide[1024];
  if (HostBuildDataPath(wide, 1024, 0, TextPrintf("HOTEL\\KW%d.STA", identDok).c_str()) < 0) return {};
  return NativePath(wide);
}

bool LoadSteps(int identDok, StepFile* s) {
  *s = StepFile{};
  std::string text;
  if (!ReadWholeFile(StepPath(identDok), &text)) return false;
  const std::vector<std::string> parts = Split(text, '\x1E');
  if (parts.size() < 5) return false;
  s->step = std::atoi(parts[0].c_str());
  s->head = parts[1];
  s->tail = parts[2];
  s->lines = std::atoi(parts[3].c_str());
  s->rewritten = parts[4];
  if (parts.size() > 5) s->before = std::atoll(parts[5].c_str());
  return true;
}

bool SaveSteps(int identDok, const StepFile& s) {
  const std::string path = StepPath(identDok);
  if (path.empty()) return false;
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  const std::string text = TextPrintf("%d", s.step) + '\x1E' + s.head + '\x1E' + s.tail + '\x1E' +
                           std::to_string(s.lines) + '\x1E' + s.rewritten + '\x1E' + std::to_string(s.before);
  return ReplaceFileWhole(path, text);
}

// Step files of charges done a month ago go.
void PruneSteps(int identDok) {
  const std::filesystem::path folder = std::filesystem::path(StepPath(identDok)).parent_path();
  std::error_code ec;
  const auto limit = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 31);
  for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
    StepFile s;
    const std::string name = e.path().filename().string();
    if (name.rfind("KW", 0) != 0 || e.path().extension() != ".STA") continue;
    if (e.last_write_time(ec) < limit && LoadSteps(std::atoi(name.c_str() + 2), &s) && s.step == kDone)
      std::filesystem::remove(e.path(), ec);
  }
}

std::string VatText(uint16_t vat) {
  char text[64] = {};
  const int16_t code = static_cast<int16_t>(vat);
  HostFormatFieldValue(text, 0, &code, 83);
  return text;
}

// "Rezerwacje.txt" with the reservation's line rewritten: field 7 one
// entry more, field 9 the bill's value more, fields after 9 dropped; the
// other lines as they were, byte for byte. False when the reservation's
// line is not in the file.
}  // namespace

bool RewriteKWHotelReservations(const std::string& old, uint32_t reservation, double billValue, std::string* out,
                                std::string* rewritten) {
  MESORA_TRACE(-292938);
  out->clear();
  bool found = false;
  for (const std::string& raw : SplitKeepingEndings(old)) {
    std::string body = raw, ending;
    while (!body.empty() && (body.back() == '\n' || body.back() == '\r')) {
      ending.insert(ending.begin(), body.back());
      body.pop_back();
    }
    // The line the reader takes for the reservation (its number looked at
    // first: most lines are another's).
    long long number = -1;
    const size_t a = body.find(';'), b = a == std::string::npos ? a : body.find(';', a + 1);
    const size_t c = b == std::string::npos ? b : body.find(';', b + 1);
    HotelReservationRecord r;
    std::string why;
    if (found || c == std::string::npos || !ParseWhole(body.substr(b + 1, c - b - 1), 0, 4294967295LL, &number, -1) ||
        number < 0 || static_cast<uint32_t>(number) != reservation || !ParseKWHotelReservation(body, &r, &why)) {
      *out += raw;
      continue;
    }
    std::vector<std::string> f = Split(body, ';');
    found = true;
    f.resize(10);
    std::string line;
    for (size_t i = 0; i < 10; ++i) {
      if (i == 7) {
        long long used = 0;
        ParseWhole(f[7], 0, INT32_MAX - 1, &used);
        line += TextPrintf("%lld;", used + 1);
      } else if (i == 9) {
        double used = 0;
        ParseAmount(f[9], &used);
        line += TextPrintf("%.2f;", (used + billValue) / 10000.0);
      } else {
        line += f[i] + ";";
      }
    }
    *rewritten = line;
    *out += line + (ending.empty() ? "\n" : ending);
  }
  return found;
}

// The hotel's product file's lines are made on this many threads at most.
constexpr unsigned kTextThreads = 8;

std::string KWHotelProductsText() {
  MESORA_TRACE(-292939);
  CTowaryGastro catalogue;
  // Group 0's order without its copies: the file takes each product once.
  GrowableArray<EntryPlace> groupZero;
  catalogue.LoadCatalogue(0, &groupZero);
  // The products written, by warehouse and number: a bit each for the
  // catalogue's warehouses, a set for any other.
  std::vector<uint64_t> seenBits(size_t(kWarehouseCount) << 10);
  std::unordered_set<uint32_t> seen;
  auto firstTime = [&](uint32_t key) {
    const size_t warehouse = key >> 16;
    if (warehouse >= size_t(kWarehouseCount)) return seen.insert(key).second;
    uint64_t& word = seenBits[key >> 6];
    const uint64_t bit = uint64_t(1) << (key & 63);
    const bool first = !(word & bit);
    word |= bit;
    return first;
  };
  std::unordered_map<uint16_t, std::string> vatTexts;  // the host's text of each VAT code met
  // Room for each entry (group 0's copies included), told without reading them.
  size_t entries = static_cast<size_t>(catalogue.SpecialCount()) + groupZero.size();
  for (int g = 1; g < kGroupSlots; ++g) entries += static_cast<size_t>(catalogue.GroupCount(g));
  // The entries written, in the file's order: group 0's entries (its own
  // and those it would copy, in the files' order), then the other
  // groups', then the add-on list's, each product where it is first met.
  // Only the keys are read here (an entry's some places on asked for),
  // and the host's text of each VAT code met.
  std::vector<const ProductEntry*> picked;
  picked.reserve(entries);
  constexpr int kAhead = 8;
  auto fetch = [](const ProductEntry& e, std::initializer_list<size_t> lines) {
    const char* at = reinterpret_cast<const char*>(&e);
    for (size_t line : lines) {
#if defined(__x86_64__)
      asm volatile("prefetcht0 %0" : : "m"(*(at + line)));
#else
      __builtin_prefetch(at + line);
#endif
    }
  };
  auto pickAll = [&](int count, auto entryAt) {
    for (int i = 0; i < count; ++i) {
      if (i + kAhead < count) fetch(entryAt(i + kAhead), {offsetof(ProductEntry, productId)});
      const ProductEntry& e = entryAt(i);
      const uint32_t key = static_cast<uint32_t>(static_cast<uint16_t>(e.warehouse)) << 16 |
                           static_cast<uint16_t>(e.productId);
      if (!firstTime(key)) continue;
      picked.push_back(&e);
      const uint16_t vat = static_cast<uint16_t>(e.vat);
      if (vatTexts.find(vat) == vatTexts.end()) vatTexts.emplace(vat, VatText(vat));
    }
  };
  pickAll(static_cast<int>(groupZero.size()),
          [&](int i) -> const ProductEntry& { return catalogue.ListedEntry(groupZero[static_cast<size_t>(i)]); });
  for (int g = 1; g < kGroupSlots; ++g)
    pickAll(catalogue.GroupCount(g), [&](int i) -> const ProductEntry& { return catalogue.ListedEntry(g, i); });
  pickAll(catalogue.SpecialCount(), [&](int i) -> const ProductEntry& { return catalogue.SpecialEntries()[i]; });
  // "warehouse;number;name;unit;net;gross;VAT\n" of each picked entry,
  // as printf makes it into 1024 bytes (a line is cut to 1023
  // characters), made in runs of lines by a crew, each run into its own
  // text, the runs then joined in order.
  auto add = [&](std::string& text, const ProductEntry& e) {
    const size_t start = text.size();
    char number[400];
    auto put = [&](auto value, auto... format) {
      text.append(number, static_cast<size_t>(std::to_chars(number, number + sizeof number, value, format...).ptr - number));
    };
    put(static_cast<int>(e.warehouse));
    text += ';';
    put(static_cast<unsigned>(static_cast<uint16_t>(e.productId)));
    text += ';';
    AppendFieldSafe(&text, e.name, ';');
    text += ';';
    AppendFieldSafe(&text, e.unit, ';');
    text += ';';
    auto price = [&](double value) {
      text.append(number, static_cast<size_t>(PutFixed(number, number + sizeof number, value, 2) - number));
    };
    price(e.pricesA[0] / 10000.0);
    text += ';';
    price(e.pricesB[0] / 10000.0);
    text += ';';
    text += vatTexts.find(static_cast<uint16_t>(e.vat))->second;
    text += '\n';
    if (text.size() - start > 1023) text.resize(start + 1023);
  };
  constexpr size_t kRunLines = 1024;
  std::vector<std::string> runs((picked.size() + kRunLines - 1) / kRunLines);
  std::atomic<size_t> taken{0};
  auto makeRuns = [&] {
    for (size_t r; (r = taken.fetch_add(1, std::memory_order_relaxed)) < runs.size();) {
      const size_t begin = r * kRunLines, end = std::min(picked.size(), begin + kRunLines);
      std::string& text = runs[r];
      text.reserve((end - begin) * 48);
      for (size_t i = begin; i < end; ++i) {
        if (i + kAhead < end)
          fetch(*picked[i + kAhead],
                {size_t(0), size_t(64), size_t(128), size_t(192), offsetof(ProductEntry, productId)});
        add(text, *picked[i]);
      }
    }
  };
  const unsigned threads = std::min<unsigned>(std::clamp(std::thread::hardware_concurrency(), 1u, kTextThreads),
                                              static_cast<unsigned>(std::max<size_t>(runs.size(), 1)));
  if (threads > 1) {
    BatchCrew crew(threads - 1);
    crew.Run(crew.Size(), [&](size_t, size_t) { makeRuns(); });
  } else {
    makeRuns();
  }
  std::string text;
  size_t bytes = 0;
  for (const std::string& run : runs) bytes += run.size();
  text.reserve(bytes);
  for (std::string& run : runs) {
    text += run;
    std::string().swap(run);
  }
  return ToWindows1250(text);
}

namespace {

void SayCannotOpen(const std::string& path, const char* what) {
  ShowMessageBoxF("uwaga", "Nie można otworzyć pliku %s.\n%s"_mz, 0x2001, path.c_str(), what);
}

}  // namespace

int CHotelDialog::ReadKWHotelReservations(std::string* path) {
  MESORA_TRACE(-292930);
  count = 0;
  const std::string folder = HotelFolderPath(config);
  if (path) *path = config.folder[0] ? std::string(config.folder) + "\\Rezerwacje.txt" : "Rezerwacje.txt";
  if (folder.empty()) return 1;
  HostEnsureDirectory(config.folder);
  void* reader = HostOpenTextReader((folder + "/Rezerwacje.txt").c_str(), kWindowsCodePage);
  if (!reader) return 1;
  std::vector<char> line(kLineRoom);
  int number = 0;
  for (int length; (length = HostReadTextLine(reader, line.data(), kLineRoom, kModuleCodePage)) >= 0;) {
    ++number;
    HotelReservationRecord r;
    std::string why = "za długi wiersz";
    if (length < kLineRoom && ParseKWHotelReservation(std::string(line.data(), static_cast<size_t>(length)), &r, &why)) {
      if (static_cast<size_t>(count) == reservations.size()) reservations.resize(reservations.size() * 2 + 1);
      reservations[static_cast<size_t>(count++)] = r;
    } else if (length > 0) {
      ModuleLogStepF("CHotelDialog::ReadKWHotelReservations", false, "wiersz %d pominięty (%s)"_mz, number, why.c_str());
    }
  }
  HostCloseTextReader(reader);
  return 0;
}

int CHotelDialog::CheckReservationLimits(const HotelReservationRecord* r, const OrderHeaderRecord* bill) {
  MESORA_TRACE(-292932);
  if (!r) return 2;
  char today[16] = {}, now[16] = {};
  HostTodayDate(today);
  HostCurrentTime(now);
  if (r->dateFrom[0] == 0 || r->dateTo[0] == 0 ||
      HostCompareDateTimeRange(today, now, r->dateFrom, "00:00:00", r->dateTo, r->timeTo) != 0) {
    ShowMessageBox("Uwaga", "Rezerwacja nie jest aktualna - zakres dat.\nOperacja zakończona niepowodzeniem."_mz,
                   0x2001);
    return 2;
  }
  // Amounts compared in whole ten-thousandths.
  const long long limit = std::llround(r->amountLimit), used = std::llround(r->amountUsed);
  const long long value = bill ? std::llround(bill->Wartosc) : 0;
  if (limit > 0 && used + value > limit) {
    ShowMessageBoxF("Uwaga",
                    "Wartość rachunku + wykorzystane %.2f przekracza\naktualny limit dla rezerwacji hotelowej "
                    "(%.2f).\nOperacja zakończona niepowodzeniem."_mz,
                    0x2001, r->amountUsed / 10000.0, r->amountLimit / 10000.0);
    return 2;
  }
  if (r->mealLimit > 0 && r->mealsUsed >= r->mealLimit) {
    ShowMessageBoxF("Uwaga",
                    "Ilość wejść na posiłki przekracza aktualny\nlimit dla rezerwacji hotelowej (%d).\nOperacja "
                    "zakończona niepowodzeniem."_mz,
                    0x2001, r->mealLimit);
    return 2;
  }
  return 0;
}

int CHotelDialog::FindKWHotelReservation(OrderHeaderRecord* bill, int* index, int noLimitCheck) {
  MESORA_TRACE(-292931);
  if (!bill || bill->IdRezerwacjiHotel == 0) return 1;
  std::string path;
  if (ReadKWHotelReservations(&path) != 0) {
    ShowMessageBoxF("uwaga", "Brak pliku wymiany informacji:\n%s", 0x2001, path.c_str());
    return 2;
  }
  for (int i = 0; i < count; ++i) {
    if (reservations[static_cast<size_t>(i)].reservation != bill->IdRezerwacjiHotel) continue;
    if (index) *index = i;
    if (!noLimitCheck && CheckReservationLimits(&reservations[static_cast<size_t>(i)], bill) != 0) return 2;
    return 0;
  }
  ShowMessageBoxF("Uwaga", "Brak rezerwacji w pliku Rezerwacje.txt o numerze %lu.\nOperacja zakończona niepowodzeniem."_mz,
                  0x2001, static_cast<unsigned long>(static_cast<uint32_t>(bill->IdRezerwacjiHotel)));
  return 2;
}

int CHotelDialog::ChooseKWHotelReservation(int* index) {
  MESORA_TRACE(-292933);
  int16_t row = static_cast<int16_t>(index && *index > 0 && *index < count ? *index : 0);
  chooserRow_ = row;
  const int answer = RunScreen(kKWHotelChooserTemplate, &row, 2);
  // The highlighted row, also when the chooser was cancelled.
  if (index) *index = count > 0 ? chooserRow_ : -1;
  return answer == dialogs::kOk && count > 0 ? 0 : 1;
}

const char* CHotelDialog::HandleEvent23(int row) {
  MESORA_TRACE(-292936);
  if (row < 0 || row >= count) return nullptr;
  const HotelReservationRecord& r = reservations[static_cast<size_t>(row)];
  char from[16] = {}, to[16] = {};
  HostConvertDateText(from, r.dateFrom);
  HostConvertDateText(to, r.dateTo);
  rowText_ = TextPrintf("%s\r%s\r%s\r%5.5s %s\r%.2f\r%.2f\r%d\r%d\r", r.roomSymbol, r.guest, from, r.timeTo, to,
                        r.amountLimit / 10000.0, r.amountUsed / 10000.0, r.mealLimit, r.mealsUsed);
  return rowText_.c_str();
}

int CHotelDialog::SendToKWHotel(OrderHeaderRecord* bill, OrderItemRecord* const* lists, const int* counts,
                                int interactive) {
  MESORA_TRACE(-292934);
  (void)interactive;
  // 1-2. The reservation: the bill's, else one the operator chooses.
  std::string shown;
  if (ReadKWHotelReservations(&shown) != 0) {
    ShowMessageBoxF("uwaga", "Brak pliku wymiany informacji:\n%s", 0x2001, shown.c_str());
    return kHotelCancelled;
  }
  int index = 0;
  StepFile steps;
  if (bill) LoadSteps(bill->IdentDok, &steps);
  if (bill && bill->IdRezerwacjiHotel != 0) {
    // A charge begun before passed the limits then (its lines count in them now).
    if (FindKWHotelReservation(bill, &index, steps.step >= kAppending) != 0) return kHotelCancelled;
  } else {
    if (ChooseKWHotelReservation(&index) != 0 || index < 0) return kHotelCancelled;
    if (!bill) return kHotelCharged;
    const HotelReservationRecord& r = reservations[static_cast<size_t>(index)];
    // A spent or ended reservation is refused here too.
    if (CheckReservationLimits(&r, bill) != 0) return kHotelCancelled;
    bill->IdRezerwacjiHotel = r.reservation;
    bill->LimitKwoty = r.amountLimit - r.amountUsed;
  }
  // 3. The lines to charge.
  std::string lines;
  int lineCount = 0;
  const BillMark mark = MarkOf(*bill);
  for (int list = 0; list < 3; ++list)
    for (int i = 0; lists && counts && lists[list] && i < counts[list]; ++i) {
      const OrderItemRecord& item = lists[list][i];
      lines += ToWindows1250(mark.head + TextPrintf("%s;%.2f;%.3f;%.2f;%s", FieldSafe(item.Nazwa, ';').c_str(),
                                                    item.CenaBrutto / 10000.0, item.Ilosc / 1000.0,
                                                    item.WartoscBrutto / 10000.0, VatText(item.Vat).c_str())) +
               mark.tail;
      ++lineCount;
    }
  if (lineCount == 0) return kHotelCharged;
  if (bill->IdRezerwacjiHotel == 0) {
    ShowMessageBox("Uwaga", "Niepoprawny numer rezerwacji.\nNiepowodzenie w zapisie danych o kredycie hotelowym."_mz,
                   0x2001);
    return kHotelCancelled;
  }
  const std::string folder = HotelFolderPath(config);
  const std::string transactions = folder + "/Transakcje.txt", reservationsFile = folder + "/Rezerwacje.txt",
                    products = folder + "/Towary.txt";
  const std::string shownFolder = config.folder;

  // 4. The lines appended once: a try after a cut append finds them; the
  // start of them a torn append left is cut off again (only bytes that are
  // the start of these lines, right after the length the file had).
  if (steps.step == kAppending) {
    std::string text;
    if (ReadWholeFile(transactions, &text)) {
      if (CountMarkedLines(text, steps.head, steps.tail) >= steps.lines) {
        steps.step = kAppended;
      } else if (steps.before >= 0 && text.size() > static_cast<size_t>(steps.before)) {
        const size_t at = static_cast<size_t>(steps.before), torn = text.size() - at;
        if (torn < lines.size() && lines.compare(0, torn, text, at, torn) == 0 &&
            ::truncate(transactions.c_str(), steps.before) != 0) {
          ModuleLogLine(kRoutine, "obcięcie"_mz, transactions.c_str(), false);
          return kHotelFailed;
        }
      }
    }
  }
  if (steps.step < kAppended) {
    struct stat st {};
    const long long before = ::stat(transactions.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : 0;
    steps = StepFile{kAppending, mark.head, mark.tail, lineCount, {}, before};
    if (!SaveSteps(bill->IdentDok, steps)) {
      ModuleLogStep(kRoutine, false, "nie można zapisać stanu dopisania"_mz);
      return kHotelFailed;
    }
    if (!AppendWhole(transactions, lines)) {
      ModuleLogLine(kRoutine, "dopisanie", transactions.c_str(), false);
      std::error_code ec;
      std::filesystem::remove(StepPath(bill->IdentDok), ec);
      return kHotelFailed;
    }
    steps.step = kAppended;
    SaveSteps(bill->IdentDok, steps);
  }

  // 5. The reservation's use, written once: a try after a cut rewrite
  // finds its line as the rewrite wrote it.
  if (steps.step < kRewritten) {
    std::string old, rewritten, line;
    if (!ReadWholeFile(reservationsFile, &old)) {
      SayCannotOpen(shownFolder + "\\Rezerwacje.txt", "Niepowodzenie w zapisie danych o kredycie hotelowym."_mz);
      return kHotelCancelled;
    }
    const bool done = !steps.rewritten.empty() && old.find(steps.rewritten) != std::string::npos;
    if (!done) {
      if (!RewriteKWHotelReservations(old, static_cast<uint32_t>(bill->IdRezerwacjiHotel), bill->Wartosc, &rewritten,
                               &line)) {
        ShowMessageBoxF("Uwaga",
                        "Brak rezerwacji w pliku Rezerwacje.txt o numerze %lu.\nOperacja zakończona niepowodzeniem."_mz,
                        0x2001, static_cast<unsigned long>(static_cast<uint32_t>(bill->IdRezerwacjiHotel)));
        return kHotelCancelled;
      }
      steps.rewritten = line;
      if (!SaveSteps(bill->IdentDok, steps) ||
          !ReplaceFileWhole(reservationsFile, rewritten, folder + "/Rezerwacje.tmp")) {
        SayCannotOpen(shownFolder + "\\Rezerwacje.tmp", "Niepowodzenie w zapisie danych o kredycie hotelowym."_mz);
        return kHotelCancelled;
      }
    }
    steps.step = kRewritten;
    SaveSteps(bill->IdentDok, steps);
  }

  // 6. The products, once while the file exists.
  if (!FileExists(products) && !ReplaceFileWhole(products, KWHotelProductsText())) {
    SayCannotOpen(shownFolder + "\\Towary.txt", "Niepowodzenie w zapisie informacji o produktach."_mz);
    return kHotelCancelled;
  }
  steps.step = kDone;
  SaveSteps(bill->IdentDok, steps);
  PruneSteps(bill->IdentDok);
  return kHotelCharged;
}

int CHotelDialog::KWHotelCharged(int identDok) {
  MESORA_TRACE(-292935);
  StepFile steps;
  if (!LoadSteps(identDok, &steps) || steps.step == kNothing) return 0;
  if (steps.step == kDone) return 1;
  // Appended and not yet whole (the reservation's use or the products not
  // written): a send goes on where it stopped and never appends again.
  if (steps.step >= kAppended) return 0;
  // The append was begun: its lines are there until the hotel takes them
  // (a send finds them and goes on); gone, they may have been taken.
  std::string text;
  if (ReadWholeFile(HotelFolderPath(config) + "/Transakcje.txt", &text) &&
      CountMarkedLines(text, steps.head, steps.tail) >= steps.lines)
    return 0;
  return -1;
}

}  // namespace mesora
