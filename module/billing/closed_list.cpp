// The closed-bills browser: loading, filters, search, marks, rows and
// button states, shift steps and the browser's own appends.
#include "module/billing/closed_list.h"

#include <sys/mman.h>

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <mutex>
#include <new>
#include <thread>
#include <string_view>
#include <utility>
#include <vector>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "hostapi/registers.h"
#include "hostapi/safefile.h"
#include "module/billing/reading_threads.h"
#include "module/core/binding.h"
#include "module/core/log.h"
#include "module/core/messages.h"
#include "module/core/register_catalogue.h"
#include "module/core/register_files.h"
#include "module/core/registers.h"
#include "module/inc/host_edge.h"
#include "module/inc/list_paging.h"
#include "module/inc/run_dialog.h"
#include "module/inc/text_field.h"
#include "module/inc/trace.h"

namespace mesora {

namespace {

constexpr int kList = 0x4101;
constexpr int kSearchField = 0x4102;
constexpr int kSearchButton = 0x4107;
constexpr int kFooter = 0x5802;
constexpr int kTitle = 0x460A;
constexpr int kShiftBack = 0x2D, kShiftOn = 0x2B;
constexpr int kMark = 0x4000, kInvoice = 0x4100, kReturn = 0x3D00, kContents = 0x4200;
constexpr int kPrintGeneral = 0x4300, kPrint = 0x4400, kFiscalise = 0x8500;
constexpr int kDel = 0x5300, kBackspace = 8;
constexpr int kShowData = 0x1002;
constexpr int kRowButtons[] = {kReturn, kMark, kInvoice, kPrintGeneral, kPrint, kFiscalise, kContents};
constexpr size_t kSearchMax = 40;
// The hidden character buttons carry their character in the low byte.
constexpr int kCharacterButtons = 0x1000;

bool IsZero(double v) { return std::fabs(v) < 0.00001; }

// A stored text field (up to its first NUL) holds `text`.
template <size_t N>
bool FieldHas(const char (&field)[N], const char* text) {
  return std::string_view(field, strnlen(field, N)).find(text) != std::string_view::npos;
}

// Whether `text` (of `length` characters) occurs in `shown`, a text that
// begins with its only '#': a text that begins with '#' can occur only at
// its start, any other only after it.
bool HashTextHas(const char* shown, const char* text, size_t length) {
  if (text[0] != '#') return std::strstr(shown + 1, text) != nullptr;
  // Both begin with '#'; the shown text ends at its NUL, which no
  // character of the text equals.
  for (size_t i = 1; i < length; ++i)
    if (shown[i] != text[i]) return false;
  return true;
}

// "#%.2f" of `stored` / 10000 into `out` (room for 400 characters), as
// printf writes it in the C locale the program runs in. A whole number of
// hundredths well inside the double's exact range (as amounts are stored)
// is written from its integer: the quotient's double lies within far less
// than half a hundredth of it, so printf rounds to exactly those digits.
void AmountSearchText(double stored, char* out) {
  out[0] = '#';
  constexpr double kExact = 1e14;
  if (stored > -kExact && stored < kExact && stored != 0 && std::trunc(stored / 100) * 100 == stored) {
    const int64_t hundredths = static_cast<int64_t>(stored / 100);
    uint64_t u = hundredths < 0 ? 0 - static_cast<uint64_t>(hundredths) : static_cast<uint64_t>(hundredths);
    char digits[24];
    int n = 0;
    do {
      digits[n++] = static_cast<char>('0' + u % 10);
      u /= 10;
    } while (u || n < 3);  // at least "0" before the point and two after
    char* o = out + 1;
    if (hundredths < 0) *o++ = '-';
    while (n > 2) *o++ = digits[--n];
    *o++ = '.';
    *o++ = digits[1];
    *o++ = digits[0];
    *o = 0;
    return;
  }
  const double value = stored / 10000.0;
  if (std::isfinite(value)) {
    const auto made = std::to_chars(out + 1, out + 399, value, std::chars_format::fixed, 2);
    *made.ptr = 0;
  } else {
    std::snprintf(out + 1, 399, "%.2f", value);
  }
}

// The search texts of a record, as the list shows them. Made without a
// block or a formatting call per record: the shown date comes from the
// host once per run of records of the same day (the register is in time
// order), the order number and the value are written as "#%04d" and
// "#%.2f" would write them.
bool RecordHasText(const ClosedBillRecord& r, const char* text) {
  thread_local bool dated = false;
  thread_local char lastDate[sizeof r.DataZamkniecia + 1] = {};
  thread_local char shownDate[16] = {};
  char stored[sizeof r.DataZamkniecia + 1] = {};
  std::memcpy(stored, r.DataZamkniecia, strnlen(r.DataZamkniecia, sizeof r.DataZamkniecia));
  if (!dated || std::memcmp(stored, lastDate, sizeof stored) != 0) {
    dated = true;
    std::memset(shownDate, 0, sizeof shownDate);
    HostConvertDateText(shownDate, stored);
    std::memcpy(lastDate, stored, sizeof stored);
  }
  if (std::strstr(shownDate, text)) return true;
  const size_t length = std::strlen(text);
  char order[16];
  {
    // "#%04d": at least four characters, the sign among them.
    int v = r.NrZamowienia;
    char digits[8];
    int n = 0;
    unsigned u = v < 0 ? 0u - static_cast<unsigned>(v) : static_cast<unsigned>(v);
    do {
      digits[n++] = static_cast<char>('0' + u % 10);
      u /= 10;
    } while (u);
    char* o = order;
    *o++ = '#';
    if (v < 0) *o++ = '-';
    for (int pad = (v < 0 ? 3 : 4) - n; pad > 0; --pad) *o++ = '0';
    while (n) *o++ = digits[--n];
    *o = 0;
  }
  if (HashTextHas(order, text, length)) return true;
  if (FieldHas(r.NrDok, text)) return true;
  if (FieldHas(r.NrDok2, text)) return true;
  char shown[400];
  AmountSearchText(r.Wartosc, shown);
  return HashTextHas(shown, text, length);
}

// A stored text as one list cell: control characters (a "\r" would start
// a new column) shown as blanks.
template <size_t N>
std::string CellText(const char (&field)[N]) {
  std::string t = FieldText(field);
  for (char& c : t)
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  return t;
}

std::string KindName(int16_t kind) {
  char out[64] = {};
  if (HostFormatFieldValue(out, 0, &kind, kClosedKindFormat) < 0) return std::string();
  return out;
}

}  // namespace

namespace {
// The large blocks of rows handed out, with their lengths, and the one
// kept after its list closed: the next list of as many rows takes it
// again instead of having the kernel fault in and clear fresh pages. The
// kept block's pages are given back to the kernel to take whenever it
// needs memory (it then hands them out cleared again, as fresh ones).
struct LargeRowBlocks {
  std::mutex mutex;
  std::vector<std::pair<void*, size_t>> handedOut;
  void* kept = nullptr;
  size_t keptBytes = 0;
};
LargeRowBlocks& RowBlocks() {
  static LargeRowBlocks* blocks = new LargeRowBlocks;  // outlives every list
  return *blocks;
}
constexpr size_t kHugePage = size_t(2) << 20;
}  // namespace

void StreamRowBytes(void* to, const void* from, size_t bytes) noexcept {
#if defined(__x86_64__)
  auto* o = static_cast<char*>(to);
  const auto* in = static_cast<const char*>(from);
  if ((reinterpret_cast<uintptr_t>(o) | bytes) % 8 == 0) {
    auto stream8 = [&] {
      long long v;
      std::memcpy(&v, in, sizeof v);
      _mm_stream_si64(reinterpret_cast<long long*>(o), v);
      o += 8, in += 8, bytes -= 8;
    };
    if (reinterpret_cast<uintptr_t>(o) % 16 != 0 && bytes >= 8) stream8();
    for (; bytes >= 16; o += 16, in += 16, bytes -= 16)
      _mm_stream_si128(reinterpret_cast<__m128i*>(o), _mm_loadu_si128(reinterpret_cast<const __m128i*>(in)));
    if (bytes) stream8();
    return;
  }
#endif
  std::memcpy(to, from, bytes);
}

void FenceStreamedRows() noexcept {
#if defined(__x86_64__)
  _mm_sfence();
#endif
}

void* AllocateClosedRows(size_t bytes) {
  void* p = nullptr;
  if (bytes >= 4 * kHugePage) {
    const size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    LargeRowBlocks& blocks = RowBlocks();
    std::lock_guard<std::mutex> lock(blocks.mutex);
    // The kept block serves a list that needs at least half of it.
    if (blocks.kept && blocks.keptBytes >= rounded && blocks.keptBytes / 2 <= rounded) {
      p = blocks.kept;
      blocks.handedOut.emplace_back(p, blocks.keptBytes);
      blocks.kept = nullptr;
      blocks.keptBytes = 0;
      return p;
    }
    p = std::aligned_alloc(kHugePage, rounded);
    if (!p) throw std::bad_alloc();
    ::madvise(p, rounded, MADV_HUGEPAGE);  // only a hint: refused, the pages stay small
    try {
      blocks.handedOut.emplace_back(p, rounded);
    } catch (...) {
      std::free(p);
      throw;
    }
    return p;
  }
  p = std::malloc(bytes ? bytes : 1);
  if (!p) throw std::bad_alloc();
  return p;
}

void FreeClosedRows(void* p) noexcept {
  if (!p) return;
  LargeRowBlocks& blocks = RowBlocks();
  std::lock_guard<std::mutex> lock(blocks.mutex);
  for (size_t i = 0; i < blocks.handedOut.size(); ++i) {
    if (blocks.handedOut[i].first != p) continue;
    const size_t bytes = blocks.handedOut[i].second;
    blocks.handedOut.erase(blocks.handedOut.begin() + static_cast<std::ptrdiff_t>(i));
    if (bytes < blocks.keptBytes) {
      std::free(p);
      return;
    }
    std::free(blocks.kept);
    blocks.kept = p;
    blocks.keptBytes = bytes;
    ::madvise(p, bytes, MADV_FREE);
    return;
  }
  std::free(p);
}

MarkedDocument MarkOf(const ClosedBillRecord& r) {
  MESORA_TRACE(-24021);
  MarkedDocument m;
  m.orderIdent = r.IdentDok;
  m.documentId = r.IdDokumentu;
  m.documentKey = r.KluczDokumentu;
  m.kind = r.RodzajDok;
  m.value = r.Wartosc;
  m.cash = r.Gotowka;
  m.card = r.Karta;
  m.voucher = r.Bon;
  m.cheque = r.Czek;
  PutText(m.number, FieldText(r.NrDok).c_str());
  PutText(m.date, FieldText(r.DataZamkniecia).c_str());
  return m;
}

int ClosedKindPrintRegister(int kind) {
  MESORA_TRACE(-24001);
  switch (kind) {
    case kClosedKindReceipt:
      return 24;
    case kClosedKindInvoice:
    case kClosedKindInvoiceToReceipts:
      return 811;
    case kClosedKindRw:
    case kClosedKindRwHotel:
    case kClosedKindRwRawMaterial:
    case kClosedKindRwGeneralInvoice:
      return 118;
    case kClosedKindWz:
      return 805;
    case kClosedKindReturn:
      return 69;
    default:
      return 0;
  }
}

// The rows one closed list left as its load gave them, kept with that
// load's filters and the register's standing before its read.
struct CListaZamknietych::KeptRows {
  std::mutex mutex;
  KeptRead<LoadFilters> read;
  int unreadable = 0;
  std::vector<ClosedBillRecord, ClosedRowsAllocator<ClosedBillRecord>> rows;
};

CListaZamknietych::KeptRows& CListaZamknietych::Kept() {
  static KeptRows* kept = new KeptRows;  // outlives every list
  return *kept;
}

CListaZamknietych::CListaZamknietych() { MESORA_TRACE(-24002); }

CListaZamknietych::~CListaZamknietych() {
  // Only the current shift's rows are kept: the list opens on them (the
  // other filters are a step within the list).
  if (!keepRead || !loaded.Kept() || loaded.KeyOf().shiftFilter != kShiftCurrent) return;
  KeptRows& kept = Kept();
  std::lock_guard<std::mutex> lock(kept.mutex);
  kept.rows.swap(rows);  // the rows before go with this list
  kept.read = std::move(loaded);
  kept.unreadable = unreadable;
}

namespace {
// "YY.MM.DD" and "HH:MM:SS" as the host writes them: such texts order as
// their moments do (two-digit years are of this century).
bool Canonical(const char* text, char separator) {
  for (int i = 0; i < 8; ++i) {
    const bool sep = i == 2 || i == 5;
    if (sep ? text[i] != separator : (text[i] < '0' || text[i] > '9')) return false;
  }
  return text[8] == 0;
}
// Both texts of the record's moment so.
bool CanonicalMoment(const ClosedBillRecord& r) {
  return Canonical(r.DataZamkniecia, '.') && Canonical(r.GodzZamkniecia, ':');
}
// The first eight characters of `text` as a number that orders as those
// characters do byte by byte (as memcmp orders them).
uint64_t OrderKey(const char* text) {
  uint64_t v;
  std::memcpy(&v, text, sizeof v);
  if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
  return v;
}
// Whether the moment of date `yDate`, time `yTime` comes no earlier than
// that of `xDate`, `xTime`, all four canonical texts.
bool MomentNotBefore(uint64_t xDate, uint64_t xTime, uint64_t yDate, uint64_t yTime) {
  return xDate != yDate ? xDate < yDate : xTime <= yTime;
}
}  // namespace

int CListaZamknietych::CompareSort(const void* a, const void* b) {
  MESORA_TRACE(-24003);
  const auto* x = static_cast<const ClosedBillRecord*>(a);
  const auto* y = static_cast<const ClosedBillRecord*>(b);
  if (CanonicalMoment(*x) && CanonicalMoment(*y)) {
    const int byDate = std::memcmp(x->DataZamkniecia, y->DataZamkniecia, 8);
    return byDate != 0 ? byDate : std::memcmp(x->GodzZamkniecia, y->GodzZamkniecia, 8);
  }
  const std::string dx = FieldText(x->DataZamkniecia), dy = FieldText(y->DataZamkniecia);
  const std::string tx = FieldText(x->GodzZamkniecia), ty = FieldText(y->GodzZamkniecia);
  return -HostDateTimeDiff(dx.c_str(), dy.c_str(), tx.c_str(), ty.c_str());
}

int CListaZamknietych::CompareSearch(const void* key, const void* record) {
  MESORA_TRACE(-24004);
  return CompareSort(key, record);
}

namespace {
// Whether row y may follow row x as CompareSort orders them, looking at
// each row's texts once (`xCanonical` carried from the row before).
bool FollowsInOrder(CListaZamknietych& list, const ClosedBillRecord& x, bool xCanonical, const ClosedBillRecord& y,
                    bool yCanonical) {
  if (xCanonical && yCanonical)
    return MomentNotBefore(OrderKey(x.DataZamkniecia), OrderKey(x.GodzZamkniecia), OrderKey(y.DataZamkniecia),
                           OrderKey(y.GodzZamkniecia));
  return list.CompareSort(&x, &y) <= 0;
}
}  // namespace

void CListaZamknietych::SortList() {
  MESORA_TRACE(-24005);
  if (rows.size() < 2) return;
  // Records are appended as they arise, so the register is nearly always in
  // order already: a pass that finds it so spares the sort.
  bool ordered = true;
  bool before = CanonicalMoment(rows[0]);
  for (size_t i = 1; i < rows.size() && ordered; ++i) {
    const bool now = CanonicalMoment(rows[i]);
    ordered = FollowsInOrder(*this, rows[i - 1], before, rows[i], now);
    before = now;
  }
  if (!ordered) Sort(rows.data(), static_cast<int>(rows.size()), sizeof(ClosedBillRecord));
}

bool CListaZamknietych::Matches(const ClosedBillRecord& r) const {
  if (r.RodzajDok == kClosedKindNone && r.RodzajDok2 == kClosedKindNone && r.IdentDok == 0) return false;
  if (shiftFilter == kShiftCurrent) {
    if (r.FlagiRaportu & 0x02) return false;
    if (r.RodzajDok == kClosedKindInvoiceToReceipts && r.NrRaportuZmiany != currentShift) return false;
  } else if (shiftFilter >= 0 && r.NrRaportuZmiany != shiftFilter) {
    return false;
  }
  if (data.search[0]) return RecordHasText(r, data.search);
  if (r.RodzajDok == kClosedKindInvoiceToReceipts && r.NrSali == 0 && r.NrStolika == 0) return true;
  return (hallFilter < 0 || r.NrSali == hallFilter) && (tableFilter < 0 || r.NrStolika == tableFilter);
}

// The records viewed that the list's filters take, appended; answers how
// many were looked at.
template <class Append>
int32_t CListaZamknietych::AppendMatching(const CListaZamknietych& list, const void* const* seen, int32_t have,
                                          Append& append) {
  for (int32_t k = 0; k < have; ++k) {
    const auto& r = *static_cast<const ClosedBillRecord*>(seen[k]);
    if (list.Matches(r)) append(r);
  }
  return have;
}

// What one thread's stretch of the register gave: its rows (in place in
// the list's rows when every record is listed, else staged in the reading
// thread's rows from `stagedFrom` on), the records it could not read and
// whether its rows run in order, with the first and last row's moment for
// the order across stretches.
struct CListaZamknietych::Stretch {
  size_t placed = 0;  // its rows
  const std::vector<ClosedBillRecord>* staged = nullptr;
  size_t stagedFrom = 0;
  int unreadable = 0;
  bool ordered = true;  // as far as told without the host (canonical moments)
  bool doubt = false;   // a moment not canonical: the order is told on the whole rows
  bool firstCanonical = false, lastCanonical = false;
  uint64_t firstDate = 0, firstTime = 0, lastDate = 0, lastTime = 0;
  bool failed = false;  // out of memory
  bool refused = false;  // the stretch could not be viewed
};

namespace {
// The rows the reading threads stage for a load that lists only some of
// the records, one set per thread: their room is kept from one load to
// the next, up to kKeptStagingBytes in all (a set beyond it is given back
// to the allocator), so that a load of about the rows of the last one
// faults in none.
constexpr size_t kKeptStagingBytes = size_t(64) << 20;
// The most threads a load reads a register on.
constexpr unsigned kMostReadingThreads = 32;
struct KeptStaging {
  std::mutex mutex;
  std::vector<std::vector<ClosedBillRecord>> sets;
};
KeptStaging& StagingKept() {
  static KeptStaging* kept = new KeptStaging;  // outlives every list
  return *kept;
}
struct StagedRows {
  std::vector<std::vector<ClosedBillRecord>> sets;
  // `n` empty sets, with the room the kept ones have.
  void Take(size_t n) {
    {
      KeptStaging& kept = StagingKept();
      std::lock_guard<std::mutex> lock(kept.mutex);
      sets.swap(kept.sets);
    }
    for (auto& set : sets) set.clear();
    sets.resize(n);
  }
  ~StagedRows() {
    if (sets.empty()) return;
    size_t room = kKeptStagingBytes;
    for (auto& set : sets) {
      set.clear();
      const size_t bytes = set.capacity() * sizeof(ClosedBillRecord);
      if (bytes <= room)
        room -= bytes;
      else
        set.shrink_to_fit();
    }
    KeptStaging& kept = StagingKept();
    std::lock_guard<std::mutex> lock(kept.mutex);
    if (kept.sets.empty()) kept.sets.swap(sets);
  }
};
}  // namespace

bool CListaZamknietych::ReadInStretches(FILE* file, RegisterDescriptor* descriptor, int32_t count, bool every,
                                        bool& ordered) {
  MESORA_TRACE(-24022);
  const int32_t per = std::max<int32_t>(1, stretchRecords);
  const void* probe[1];
  try {
    if (HostViewRegisterStretch(file, 0, 0, descriptor, probe) != 0) return false;
  } catch (const UnboundHostFunction&) {
    return false;
  }
  const size_t stretches = (static_cast<size_t>(count) + size_t(per) - 1) / size_t(per);
  std::vector<Stretch> parts(stretches);
  // As many threads as the machine has cores: the kernel's copy of the
  // cached file into each thread's reader is what the read waits for, and
  // it goes on on every core at once (a register of 1,000,000 bills,
  // 1.25 GB of slots, takes about 30 ms on eight of fifteen cores and 20 ms
  // on all of them).
  const unsigned threads = static_cast<unsigned>(
      std::min<size_t>(stretches, std::clamp(std::thread::hardware_concurrency(), 1u, kMostReadingThreads)));
  // Every record listed: each stretch's rows go straight to where its
  // first record would stand, and are moved together afterwards.
  if (every) rows.resize(static_cast<size_t>(count));
  // Else each reading thread stages the rows of its stretches in rows of
  // its own, kept from the load before, and they are copied to the list's
  // rows once their number is known.
  StagedRows staging;
  if (!every) staging.Take(threads);
  std::atomic<unsigned> nextSet{0};
  std::atomic<size_t> next{0};
  auto work = [&]() noexcept {
    constexpr int32_t kBatch = 1024;
    const void* seen[kBatch];
    std::vector<ClosedBillRecord>* staged = nullptr;
    if (!every) {
      const unsigned set = nextSet.fetch_add(1);
      // Never more workers than sets; one more would find the stretches
      // all taken.
      if (set >= staging.sets.size()) return;
      staged = &staging.sets[set];
    }
    for (size_t s; (s = next.fetch_add(1)) < stretches;) {
      Stretch& part = parts[s];
      const int32_t begin = static_cast<int32_t>(s * size_t(per));
      const int32_t end = std::min<int32_t>(count, begin + per);
      ClosedBillRecord* placed = every ? rows.data() + begin : nullptr;
      if (staged) {
        part.staged = staged;
        part.stagedFrom = staged->size();
      }
      bool any = false;
      int32_t i = begin;  // the first record of the batch viewed
      auto append = [&](const ClosedBillRecord& r) {
        const bool canonical = CanonicalMoment(r);
        const uint64_t date = OrderKey(r.DataZamkniecia), time = OrderKey(r.GodzZamkniecia);
        if (!any) {
          part.firstCanonical = canonical;
          part.firstDate = date;
          part.firstTime = time;
        } else if (part.ordered && !part.doubt) {
          if (canonical && part.lastCanonical)
            part.ordered = MomentNotBefore(part.lastDate, part.lastTime, date, time);
          else
            part.doubt = true;
        }
        any = true;
        part.lastCanonical = canonical;
        part.lastDate = date;
        part.lastTime = time;
        if (placed) {
          StreamRowBytes(placed + part.placed++, &r, sizeof r);
          return;
        }
        // Room for the rest of the stretch once its first row comes: the
        // staged rows never move while a stretch is read.
        if (part.placed == 0) staged->reserve(staged->size() + static_cast<size_t>(end - i));
        staged->push_back(r);
        ++part.placed;
      };
      try {
        while (i < end) {
          const int32_t have = HostViewRegisterStretch(file, i, std::min(kBatch, end - i), descriptor, seen);
          if (have > 0) {
            i += AppendMatching(*this, seen, have, append);
            continue;
          }
          if (have == -2) {
            part.refused = true;
            break;
          }
          // A record that cannot be read (or is no longer in the register)
          // is passed over and counted, the ones after it still listed.
          ++part.unreadable;
          ++i;
        }
      } catch (const std::bad_alloc&) {
        part.failed = true;
      } catch (...) {
        part.refused = true;
      }
    }
  };
  RunOnReadingThreads(threads - 1, work);
  FenceStreamedRows();
  for (const Stretch& part : parts) {
    if (part.failed) throw std::bad_alloc();
    if (part.refused) {
      rows.clear();
      return false;
    }
  }
  // The rows joined in register order.
  size_t total = 0;
  for (const Stretch& part : parts) total += part.placed;
  if (every) {
    size_t at = 0;
    for (size_t s = 0; s < stretches; ++s) {
      const size_t from = s * size_t(per);
      if (at != from && parts[s].placed)
        std::memmove(rows.data() + at, rows.data() + from, parts[s].placed * sizeof(ClosedBillRecord));
      at += parts[s].placed;
    }
    rows.resize(total);
  } else {
    // Each stretch's staged rows copied to their places in the list's rows,
    // on the reading threads where they are many (one thread copying the
    // current shift's 100,000 rows of a long register waits on memory for
    // milliseconds).
    std::vector<size_t> from(parts.size() + 1, 0);  // the first row of each stretch
    for (size_t s = 0; s < parts.size(); ++s) from[s + 1] = from[s] + parts[s].placed;
    rows.resize(total);  // room only: every row is written below
    auto join = [&](size_t begin, size_t end) noexcept {
      size_t s = static_cast<size_t>(std::upper_bound(from.begin(), from.end(), begin) - from.begin()) - 1;
      for (size_t i = begin; i < end; ++s) {
        const size_t stop = std::min(end, from[s + 1]);
        if (i == stop) continue;
        const ClosedBillRecord* in = parts[s].staged->data() + parts[s].stagedFrom + (i - from[s]);
        for (; i < stop; ++i, ++in) StreamRowBytes(rows.data() + i, in, sizeof *in);
      }
    };
    if (threads < 2 || total < static_cast<size_t>(std::max(threadedJoinRows, 1))) {
      join(0, total);
    } else {
      const size_t blocks = size_t(threads) * 4;
      const size_t per = (total + blocks - 1) / blocks;
      std::atomic<size_t> nextBlock{0};
      auto joinBlocks = [&]() noexcept {
        for (size_t b; (b = nextBlock.fetch_add(1)) < blocks;)
          join(std::min(total, b * per), std::min(total, (b + 1) * per));
        FenceStreamedRows();
      };
      RunOnReadingThreads(threads - 1, joinBlocks);
    }
    FenceStreamedRows();
  }
  // In order when each stretch is and each one's first row follows the
  // last row before it; told on the whole rows where a moment is not in
  // the host's form.
  bool doubt = false;
  const Stretch* before = nullptr;
  ordered = true;
  for (const Stretch& part : parts) {
    unreadable += part.unreadable;
    if (part.placed == 0) continue;
    ordered = ordered && part.ordered;
    doubt = doubt || part.doubt;
    if (before) {
      if (before->lastCanonical && part.firstCanonical)
        ordered = ordered && MomentNotBefore(before->lastDate, before->lastTime, part.firstDate, part.firstTime);
      else
        doubt = true;
    }
    before = &part;
  }
  if (ordered && doubt) {
    bool prior = CanonicalMoment(rows[0]);
    for (size_t i = 1; i < rows.size() && ordered; ++i) {
      const bool now = CanonicalMoment(rows[i]);
      ordered = FollowsInOrder(*this, rows[i - 1], prior, rows[i], now);
      prior = now;
    }
  }
  return true;
}

int CListaZamknietych::LoadList() {
  MESORA_TRACE(-24006);
  rows.clear();
  unreadable = 0;
  data.search[sizeof data.search - 1] = 0;
  currentShift = options.ShiftNumber(0);
  RegisterDescriptor* descriptor = CRachunki::ClosedDescriptor();
  char name[260] = {};
  BuildRegisterFileName(GASTRO_RACHUNKI_ZAMKNIETE, 0, name);
  loaded.Drop();
  if (!HostFileStamp(name, nullptr, nullptr)) return 0;
  // The register's files as they stand before the read: a change by any
  // process after this gives them another standing.
  RegisterStanding now;
  const LoadFilters filters{shiftFilter, currentShift, hallFilter, tableFilter};
  if (keepRead && !data.search[0]) {
    now.Take(name);
    KeptRows& kept = Kept();
    std::lock_guard<std::mutex> lock(kept.mutex);
    if (kept.read.Holds(now, filters)) {
      rows.swap(kept.rows);
      unreadable = kept.unreadable;
      loaded.Keep(now, filters);
      kept.read.Drop();
      kept.rows.clear();
      kept.rows.shrink_to_fit();
      return static_cast<int>(rows.size());
    }
    // Rows of a register that has changed since are of no more use.
    if (kept.read.Kept() && !kept.read.Standing().SameAs(now)) {
      kept.read.Drop();
      kept.rows.clear();
      kept.rows.shrink_to_fit();
    }
  }
  SAFEFILE file;
  int32_t count = 0;
  OpenRegisterFile(&file, GASTRO_RACHUNKI_ZAMKNIETE, name, descriptor, &count);
  if (!file.IsOpen()) return -4;
  // Whether the rows run in order, told as each is appended (while its
  // bytes are at hand): the register nearly always is, and then no pass
  // over the rows and no sort follows.
  bool ordered = true;
  // The rows are streamed in: fenced however the reading ends.
  struct Fence {
    ~Fence() { FenceStreamedRows(); }
  } fence;
  try {
    // Every record listed: the rows take their room once, and follow one
    // another as they are streamed in (cache lines written whole; rows
    // picked here and there among the records go in through the caches).
    const bool every = shiftFilter == kShiftAll && !data.search[0] && hallFilter < 0 && tableFilter < 0;
    const bool stretched = count > stretchRecords && ReadInStretches(file.Get(), descriptor, count, every, ordered);
    if (every && !stretched) rows.reserve(static_cast<size_t>(std::max(count, 0)));
    // The records many at a time, seen in the host's memory (the file is
    // checked once per call); a stretch that cannot be read is read one by
    // one, so each record that cannot be read is passed over and counted
    // and the records after it are still listed.
    constexpr int32_t kBatch = 512;
    const void* seen[kBatch];
    // The last row's date and time are kept aside: the rows' own memory is
    // only written here, never read back.
    bool lastCanonical = false;
    uint64_t lastDate = 0, lastTime = 0;
    auto append = [&](const ClosedBillRecord& r) {
      const bool canonical = CanonicalMoment(r);
      const uint64_t date = OrderKey(r.DataZamkniecia), time = OrderKey(r.GodzZamkniecia);
      if (ordered && !rows.empty()) {
        if (canonical && lastCanonical)
          ordered = MomentNotBefore(lastDate, lastTime, date, time);
        else
          ordered = FollowsInOrder(*this, rows.back(), lastCanonical, r, canonical);
      }
      lastDate = date;
      lastTime = time;
      if (every)
        rows.emplace_back(StreamedRow<ClosedBillRecord>{&r});
      else
        rows.push_back(r);  // the array grows geometrically
      lastCanonical = canonical;
    };
    for (int32_t i = stretched ? count : 0; i < count;) {
      const int32_t want = std::min(kBatch, count - i);
      const int32_t have = HostViewRegisterRecords(file.Get(), nullptr, i, want, descriptor, seen);
      if (have > 0) {
        i += AppendMatching(*this, seen, have, append);
        continue;
      }
      ClosedBillRecord r;
      for (const int32_t end = i + want; i < end; ++i) {
        if (od_fseek(file.Get(), i, nullptr, descriptor, &r) <= 0) {
          ++unreadable;
          continue;
        }
        if (Matches(r)) append(r);
      }
    }
  } catch (const std::bad_alloc&) {
    rows.clear();
    rows.shrink_to_fit();
    return -3;
  }
  if (unreadable > 0)
    ModuleLogStepF("CListaZamknietych::LoadList", false, "nie odczytano %d z %d rekordów"_mz, unreadable, count);
  if (!ordered) Sort(rows.data(), static_cast<int>(rows.size()), sizeof(ClosedBillRecord));
  loaded.Keep(now, filters);  // a standing not taken (a search, a list not kept) is not vouched for
  return static_cast<int>(rows.size());
}

int CListaZamknietych::FindMark(int32_t orderIdent, int remove) {
  MESORA_TRACE(-24007);
  for (size_t i = 0; i < marks.size(); ++i) {
    if (marks[i].orderIdent != orderIdent) continue;
    if (remove) marks.erase(marks.begin() + static_cast<std::ptrdiff_t>(i));
    return 1;
  }
  return 0;
}

int CListaZamknietych::ToggleMark(int row) {
  MESORA_TRACE(-24008);
  if (row < 0 || row >= static_cast<int>(rows.size())) return dialogs::kHandled;
  const ClosedBillRecord& r = rows[static_cast<size_t>(row)];
  // Marks are told apart by the order: a record without one (a document
  // issued here, a cash record) cannot be marked.
  if (r.IdentDok == 0) return dialogs::kHandled;
  if (!FindMark(r.IdentDok, 1)) marks.push_back(MarkOf(r));
  listChanged = 1;
  HostSetControlText(kFooter, FooterText().c_str());
  return kShowData;
}

std::string CListaZamknietych::FooterText() const {
  MESORA_TRACE(-24009);
  const std::string shift = shiftFilter > 0                 ? TextPrintf("%d", shiftFilter)
                            : shiftFilter == kShiftCurrent ? std::string("bieżąca"_mz)
                                                           : std::string("wszystkie");
  if (!IsManager()) return "Zmiana nr:" + shift + "\r\r";
  double marked = 0, total = 0;
  for (const MarkedDocument& m : marks) marked += m.value;
  for (const ClosedBillRecord& r : rows) total += r.Wartosc;
  return TextPrintf("Zmiana nr:%s\rZaznaczone: %.2f\rRazem: %.2f", shift.c_str(), marked / 10000.0, total / 10000.0);
}

const char* CListaZamknietych::HandleEvent12(int row) {
  MESORA_TRACE(-24010);
  if (row == -1) {
    rowText = std::to_string(rows.size());
    return rowText.c_str();
  }
  if (row == -2) {
    rowText = FooterText();
    return rowText.c_str();
  }
  // Every change redraws the whole list, so a row is always answered (a
  // null answer would leave the row blank in this host's painting).
  listChanged = 0;
  if (row < 0 || row >= static_cast<int>(rows.size())) return "";
  const ClosedBillRecord& r = rows[static_cast<size_t>(row)];
  const bool invoiceToReceipts = r.RodzajDok == kClosedKindInvoiceToReceipts;
  const char mark[2] = {static_cast<char>(FindMark(r.IdentDok, 0) && r.IdentDok != 0 ? 0xAF : 0xAE), 0};
  char date[16] = {};
  HostConvertDateText(date, FieldText(r.DataZamkniecia).c_str());
  const std::string time = FieldText(r.GodzZamkniecia).substr(0, 5);
  const char* kindColour = r.RodzajDok == kClosedKindReceipt ? "\x03" : "\x04";
  const char* generalColour = r.RodzajDok2 == kClosedKindReceipt ? "\x03" : "\x04";
  const bool fiscalised = (r.StatusZam & 0x4000) != 0;
  std::string letters;
  if (!IsZero(r.Gotowka)) letters += 'G';
  if (!IsZero(r.Karta)) letters += 'K';
  if (!IsZero(r.Bon)) letters += 'B';
  if (!IsZero(r.Czek)) letters += 'C';
  if (fiscalised) letters += 'F';
  const std::string order = invoiceToReceipts ? std::string() : TextPrintf("#%04d", r.NrZamowienia);
  const std::string value = invoiceToReceipts ? std::string() : TextPrintf("%.2f", r.Wartosc / 10000.0);
  char text[1024];
  std::snprintf(text, sizeof text, "\x01%d%s\r\x02%s\x01\r%s\r%s\r%s%s\r%s%s\r%s%s\r%s%s\r%s\r%d\r%s%s\r%d\r%d\r%d\r%s\r",
                row + 1, mark, order.c_str(), date, time.c_str(), kindColour, KindName(r.RodzajDok).c_str(),
                kindColour, CellText(r.NrDok).c_str(), generalColour, KindName(r.RodzajDok2).c_str(), generalColour,
                CellText(r.NrDok2).c_str(), value.c_str(), r.NrOperatora, fiscalised ? "\x01" : "\x02",
                letters.c_str(), r.NrStolika, r.NrSali, r.NrRaportuZmiany, CellText(r.Opis).c_str());
  rowText = text;
  return rowText.c_str();
}

void CListaZamknietych::UpdateButtons(int row) {
  MESORA_TRACE(-24011);
  for (int id : kRowButtons) HostSetControlFlag(id, dialogs::kDisabled, 0);
  if (rows.empty()) {
    for (int id : kRowButtons)
      if (id != kContents) HostSetControlFlag(id, dialogs::kDisabled, 1);
    return;
  }
  row = std::clamp(row, 0, static_cast<int>(rows.size()) - 1);
  const ClosedBillRecord& r = rows[static_cast<size_t>(row)];
  const int kind = r.RodzajDok;
  auto disable = [](int id) { HostSetControlFlag(id, dialogs::kDisabled, 1); };
  if (kind == kClosedKindInvoiceToReceipts || kind == kClosedKindReturn)
    for (int id : {kReturn, kMark, kInvoice, kPrintGeneral}) disable(id);
  if (r.RodzajDok2 == kClosedKindNone || kind == kClosedKindReturn) disable(kPrintGeneral);
  if (kind == kClosedKindNone) disable(kPrint);
  if (kind == kClosedKindNone || kind == kClosedKindRw || kind == kClosedKindReturn || kind == kClosedKindRwHotel ||
      kind == kClosedKindRwRawMaterial || kind == kClosedKindRwGeneralInvoice)
    disable(kFiscalise);
  if (Prohibited(kRightsWordProhibitions, kProhibitReturn)) disable(kReturn);
}

void CListaZamknietych::ReportUnreadable() const {
  MESORA_TRACE(-24020);
  if (unreadable > 0)
    ShowMessageBoxF("Uwaga",
                    "Rejestr rachunków zamkniętych: nie odczytano %d rekordów (uszkodzone).\n"
                    "Pozostałe rachunki są na liście."_mz,
                    0x2001, unreadable);
}

void CListaZamknietych::Reload() {
  MESORA_TRACE(-24012);
  const int n = LoadList();
  if (n < 0) ShowMessageBox("Uwaga", "Nie można otworzyć rejestru rachunków zamkniętych"_mz, 0x2001);
  ReportUnreadable();
  listChanged = 1;
}

void CListaZamknietych::StepShift(int step) {
  MESORA_TRACE(-24013);
  const int current = options.ShiftNumber(0);
  if (shiftFilter <= 0) shiftFilter = current;
  shiftFilter += step;
  if (shiftFilter >= current) shiftFilter = kShiftCurrent;
  data.search[0] = 0;
  Reload();
  data.cursor = 0;
}

void CListaZamknietych::Search() {
  MESORA_TRACE(-24014);
  const int before = shiftFilter;
  shiftFilter = kShiftAll;
  Reload();
  if (rows.empty()) {
    ShowMessageBox("Uwaga", "Brak rachunków spełniających kryteria"_mz, 0x2001);
    if (before != kShiftCurrent || data.search[0]) {
      shiftFilter = kShiftCurrent;
      data.search[0] = 0;
      Reload();
    }
  }
  data.cursor = shiftFilter == kShiftCurrent && !rows.empty() ? static_cast<uint16_t>(rows.size() - 1) : 0;
}

int CListaZamknietych::AppendClosedRecord(int32_t documentId, int32_t documentKey, int32_t contractor,
                                          const char* documentNumber, int16_t kind, int16_t hall, int16_t table,
                                          int16_t shift) {
  MESORA_TRACE(-24015);
  ClosedBillRecord r{};
  HostTodayDate(r.DataZamkniecia);
  HostCurrentTime(r.GodzZamkniecia);
  r.RodzajDok = kind;
  r.IdDokumentu = documentId;
  r.KluczDokumentu = documentKey;
  PutText(r.NrDok, documentNumber);
  r.IdentKon = contractor;
  r.NrSali = hall;
  r.NrStolika = table;
  r.NrRaportuZmiany = shift;
  r.NrZmiany = shift;
  r.NrStanowiska = options.Data().local.stationNumber;
  CRachunki local;
  if (local.OtworzPlikRachunkowZakonczonych() != 0) return 1;
  const int answer = local.AppendClosedBillRecord(r);
  local.ZamknijPlikRachunkowZakonczonych();
  return answer == 0 ? 0 : 1;
}

int CListaZamknietych::HandleEvent(short controlId, short eventCode) {
  MESORA_TRACE(-24016);
  return GuardedDialogEvent(controlId, eventCode, [&]() -> int {
    if (eventCode == dialogs::kStart) {
      // The title its caller gives: the shift's, the hall's or the table's.
      if (title && *title) HostSetControlText(kTitle, title);
      HostSetControlColor(0x65B2, 0xE0FFFF);
      if (Prohibited(kRightsWordProhibitions, kProhibitReturn)) HostSetControlFlag(kReturn, dialogs::kDisabled, 1);
      HostSetControlText(kFooter, FooterText().c_str());
      UpdateButtons(data.cursor);
      return dialogs::kDefault;
    }
    if (eventCode == dialogs::kSelect) {
      HostUpdateDialogData(&data, dialogs::kControlsToData);
      UpdateButtons(data.cursor);
      return dialogs::kDefault;
    }
    if (eventCode != dialogs::kCommand) return dialogs::kDefault;
    const int id = static_cast<unsigned short>(controlId);
    if (PageList(id)) return kList;
    const bool any = !rows.empty();
    auto shown = [&] {
      UpdateButtons(data.cursor);
      HostUpdateDialogData(&data, dialogs::kDataToControls);
      HostSetControlText(kFooter, FooterText().c_str());
      return kShowData;
    };
    switch (id) {
      case kTitle:
        return dialogs::kHandled;
      case kShiftBack:
      case kShiftOn:
        HostUpdateDialogData(&data, dialogs::kControlsToData);
        StepShift(id == kShiftOn ? 1 : -1);
        return shown();
      case kDel:
        data.search[0] = 0;
        [[fallthrough]];
      case kSearchButton:
        if (id == kSearchButton) HostUpdateDialogData(&data, dialogs::kControlsToData);
        Search();
        return shown();
      case kBackspace: {
        HostUpdateDialogData(&data, dialogs::kControlsToData);
        const size_t n = strnlen(data.search, kSearchMax);
        if (n > 0) data.search[n - 1] = 0;
        HostUpdateDialogData(&data, dialogs::kDataToControls);
        return dialogs::kHandled;
      }
      case kMark:
        if (!any) return dialogs::kHandled;
        HostUpdateDialogData(&data, dialogs::kControlsToData);
        return ToggleMark(data.cursor);
      case kFiscalise:
        if (!any) return dialogs::kHandled;
        HostUpdateDialogData(&data, dialogs::kControlsToData);
        return FiscaliseRow(data.cursor);
      case kPrint:
      case kPrintGeneral:
        if (!any) return dialogs::kHandled;
        HostUpdateDialogData(&data, dialogs::kControlsToData);
        return PrintRow(data.cursor, id == kPrintGeneral);
      case kInvoice:
      case kReturn:
      case kContents:
        if (!any) return dialogs::kHandled;
        HostUpdateDialogData(&data, dialogs::kControlsToData);
        return RowAction(id, data.cursor);
      case dialogs::kOk:
      case dialogs::kCancel:
        return dialogs::kDefault;
      default:
        break;
    }
    if ((id & 0xFF00) == kCharacterButtons) {
      HostUpdateDialogData(&data, dialogs::kControlsToData);
      const size_t n = strnlen(data.search, kSearchMax);
      if (n < kSearchMax) {
        data.search[n] = static_cast<char>(id & 0xFF);
        data.search[n + 1] = 0;
      }
      HostUpdateDialogData(&data, dialogs::kDataToControls);
      return dialogs::kHandled;
    }
    return dialogs::kDefault;
  });
}

intptr_t CListaZamknietych::HandleSlot(int slot, short a, short b) {
  MESORA_TRACE(-24017);
  if (slot != dialogs::kEventSlot + 1) return WDialogBase::HandleSlot(slot, a, b);
  return GuardedCallback(intptr_t{0}, [&]() -> intptr_t {
    if (a == -1) return static_cast<intptr_t>(rows.size());
    return reinterpret_cast<intptr_t>(HandleEvent12(a));
  });
}

int CListaZamknietych::RunList(int table, int hall, const char* runTitle, int number) {
  MESORA_TRACE(-24018);
  tableFilter = table;
  hallFilter = hall;
  title = runTitle;
  operatorNumber = number;
  const int n = LoadList();
  if (n < 0) return n;
  ReportUnreadable();
  if (rows.empty()) std::memset(CRachunki::ClosedCurrent(), 0, sizeof(ClosedBillRecord));
  operatorFound = operators.FindOperatorByNumber(&op, number) > 0;
  // The cursor starts on the last row.
  data.cursor = static_cast<uint16_t>(std::min<size_t>(rows.empty() ? 0 : rows.size() - 1, 0xFFFF));
  const int key = RunDialogWithSlots(this, 31859, &data, 2);
  if (key == dialogs::kOk && data.cursor < rows.size()) {
    *CRachunki::ClosedCurrent() = rows[data.cursor];
    return rows[data.cursor].IdentDok;
  }
  std::memset(CRachunki::ClosedCurrent(), 0, sizeof(ClosedBillRecord));
  return -1;
}

int ShowClosedBillsList(int table, int hall, const char* title, int operatorNumber) {
  MESORA_TRACE(-24019);
  CListaZamknietych list;
  list.keepRead = true;
  list.options.Load();
  return list.RunList(table, hall, title, operatorNumber);
}

}  // namespace mesora
