// The shift report X and Z.
#include "module/reports/shift_report.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#define XXH_INLINE_ALL
#include <xxhash.h>

#include "hostapi/dialogs.h"
#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/orders/rachunki.h"
#include "module/core/binding.h"
#include "module/core/counters.h"
#include "module/operators/kelner.h"
#include "module/core/log.h"
#include "module/core/messages.h"
#include "module/core/opcje.h"
#include "module/core/settings_store.h"
#include "module/billing/reading_threads.h"
#include "module/inc/money.h"
#include "module/inc/trace.h"
#include "module/printing/print_jobs.h"
#include "module/reports/manager_tools.h"
#include "module/reports/open_bills_report.h"
#include "module/reports/report_common.h"
#include "module/reports/report_lines.h"
#include "module/reports/report_sections.h"
#include "module/reports/report_totals.h"
#include "module/reports/shift_start.h"

// fingerprint_avx2.c: XXH3_64bits built for AVX2.
extern "C" uint64_t MesoraXxh3Avx2(const void* bytes, size_t size);

namespace mesora {

namespace {

constexpr uint32_t kCashRecordFlag = 0x2000;
constexpr uint32_t kDeliveryFlag = 0x100;
constexpr int kWaiterSlots = 200;
// Held by the station that closes a shift, from the check of the shift
// number to the shift's advance: two stations never close one shift twice.
constexpr int kShiftCloseLock = 64300;
constexpr int kYes = 20489;

void (*beforeMarking)() = nullptr;


bool OfCurrentShift(const ClosedBillRecord& b) {
  return !(b.FlagiRaportu & 0x02) && (b.IdentDok != 0 || (b.StatusZam & kCashRecordFlag));
}

// A fingerprint of a bill's bytes: the Z marks a bill only where it still
// reads as its pass read it. XXH3 gives the same value in every form; the
// AVX2 one takes half the time of the SSE2 one.
uint64_t BillFingerprint(const void* bill) {
  static const bool avx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return avx2 ? MesoraXxh3Avx2(bill, sizeof(ClosedBillRecord)) : XXH3_64bits(bill, sizeof(ClosedBillRecord));
}

// The bills a pass took, in list order: each once, by its list position
// and the fingerprint of its bytes as the pass read it; the Z's marks
// use them.
struct TakenBills {
  std::vector<int32_t> positions;
  std::vector<uint64_t> fingerprints;

  void Clear() {
    std::vector<int32_t>().swap(positions);
    std::vector<uint64_t>().swap(fingerprints);
  }
  bool Empty() const { return positions.empty(); }
};

// Reads the closed register in list order into `taken`, under the
// progress bar: the records are seen where the host holds them, those
// `take(bill)` takes (a test of the record alone that asks nothing of the
// host) are fingerprinted as they are seen, and each stretch's bills go to
// `add(bills, count)` in list order: where the host holds them, or, when
// `addAsksHost` (the records seen are the host's only until the next
// call), as copies. False when the user cancelled (a failed read ends the
// scan as its end).
template <typename Take, typename Add>
bool ReadTakenBills(CRachunki& bills, TakenBills& taken, ProgressHolder& progress, Take take, Add add,
                    bool addAsksHost) {
  constexpr int kChunk = 1024;
  taken.Clear();
  try {
    taken.positions.reserve(static_cast<size_t>(std::max(bills.closedCount, 0)));
    taken.fingerprints.reserve(static_cast<size_t>(std::max(bills.closedCount, 0)));
  } catch (const std::bad_alloc&) {
  }
  if (!bills.closedData) return true;
  const void* seen[kChunk];
  const ClosedBillRecord* kept[kChunk];
  std::vector<ClosedBillRecord> copies(addAsksHost ? kChunk : 0);
  for (int first = 0; first < bills.closedCount;) {
    const int32_t read = HostViewRegisterRecords(bills.closedData, bills.closedIndexTable, first,
                                                 std::min(kChunk, bills.closedCount - first),
                                                 CRachunki::ClosedDescriptor(), seen);
    if (read <= 0) {
      // Past the file's end the register was cut short meanwhile: the end.
      if (read < 0)
        ModuleLogStepF("ReadTakenBills", false, "HostViewRegisterRecords(%d,'%s')", first,
                       HostFileNameText(HostGetOpenFileName(bills.closedData)));
      return true;
    }
    progress.Step(first, bills.closedCount);
    if (progress.Cancelled()) return false;
    // The bills go to `add` a few at a time, while the fingerprint's read
    // of them still has them at hand.
    constexpr int kFew = 16;
    int count = 0, added = 0;
    for (int i = 0; i < read; ++i) {
      const ClosedBillRecord* b = static_cast<const ClosedBillRecord*>(seen[i]);
      if (!take(*b)) continue;
      taken.positions.push_back(first + i);
      taken.fingerprints.push_back(BillFingerprint(b));
      if (addAsksHost) {
        std::memcpy(&copies[size_t(count)], b, sizeof *b);
        b = &copies[size_t(count)];
      }
      kept[count++] = b;
      if (!addAsksHost && count - added == kFew) {
        add(kept + added, kFew);
        added = count;
      }
    }
    if (count > added) add(kept + added, count - added);
    first += read;
  }
  return true;
}

// Marks the bills a Z took as reported in that shift, a stretch of
// neighbouring records per host call, each from the record the slot holds
// then (under the register's lock): a bill is marked only where it still
// reads as the pass read it, so a record that moved or changed meanwhile
// stays for the next shift. While the register still stands as it did
// before the pass began (`passStanding`, vouched for by the host), and as
// only these marks changed it since, every record reads as the pass read
// it and no fingerprint is worked out. Stops at a failed write.
struct MarkContext {
  const uint64_t* fingerprints = nullptr;
  int16_t shift = 0;
};

int MarkTakenBill(void* context, int32_t i, const void* current, void* out, int unchanged) {
  const MarkContext& c = *static_cast<const MarkContext*>(context);
  if (!current) return 0;
  if (!unchanged && BillFingerprint(current) != c.fingerprints[i]) return 0;
  // The record as it stands with the report's flag and the shift set.
  char* record = static_cast<char*>(out);
  std::memcpy(record, current, sizeof(ClosedBillRecord));
  uint8_t flags;
  std::memcpy(&flags, record + offsetof(ClosedBillRecord, FlagiRaportu), sizeof flags);
  flags = static_cast<uint8_t>(flags | 0x02);
  std::memcpy(record + offsetof(ClosedBillRecord, FlagiRaportu), &flags, sizeof flags);
  std::memcpy(record + offsetof(ClosedBillRecord, NrRaportuZmiany), &c.shift, sizeof c.shift);
  return 1;
}

// The Z marks in several threads, each a share of a call's stretch: the
// bills per thread and call, and the most threads (tests set their own).
constexpr size_t kMarksPerThread = 4096;
constexpr int kMostMarkingThreads = 8;
int markingThreads = 0;
size_t marksPerCall = 0;

int MarkingThreads() {
  if (markingThreads > 0) return markingThreads;
  const unsigned cores = std::thread::hardware_concurrency();
  return std::clamp(int(cores), 1, kMostMarkingThreads);
}

void MarkTakenBills(CRachunki& bills, const TakenBills& taken, int16_t shift, const int64_t* passStanding) {
  const int threads = MarkingThreads();
  const size_t kBatch = marksPerCall > 0 ? marksPerCall : kMarksPerThread * size_t(threads);
  const size_t count = taken.positions.size();
  int64_t standing[4] = {-1, -1, -1, -1};
  if (passStanding) std::memcpy(standing, passStanding, sizeof standing);
  MarkContext context;
  context.shift = shift;
  for (size_t from = 0; from < count; from += kBatch) {
    const int32_t n = int32_t(std::min(kBatch, count - from));
    context.fingerprints = taken.fingerprints.data() + from;
    if (HostUpdateRegisterRecordsInThreads(bills.closedData, bills.closedIndexTable, taken.positions.data() + from,
                                           n, CRachunki::ClosedDescriptor(), standing, MarkTakenBill, &context,
                                           nullptr, threads) != n) {
      ModuleLogStepF("MarkTakenBills", false, "HostUpdateRegisterRecordsInThreads(%d,'%s')", taken.positions[from],
                     HostFileNameText(HostGetOpenFileName(bills.closedData)));
      return;
    }
  }
}

void PrintHeader(ReportLineBuffer& lines, bool z, int station, int16_t shift, const COpcjeOgolne& options) {
  char text[128], start[11] = {}, today[9] = {}, display[11] = {}, now[9] = {};
  std::snprintf(text, sizeof text, "***RAPORT ZMIANY %s***", z ? "Z" : "X");
  lines.AddLine(text);
  if (station) {
    std::snprintf(text, sizeof text, "Nr stanowiska:%d", station);
    lines.AddLine(text);
  }
  HostConvertDateText(start, options.Data().global.shiftStartDate);
  std::snprintf(text, sizeof text, "Nr:%04d (rozpoczęta:%s %.8s)"_mz, shift, start,
                options.Data().global.shiftStartTime);
  lines.AddLine(text);
  HostTodayDate(today);
  HostConvertDateText(display, today);
  HostCurrentTime(now);
  std::snprintf(text, sizeof text, "Data raportu: %s %s", display, now);
  lines.AddLine(text);
  lines.AddLine("");
}

// A row of the internal issues or cash in/out: each record its own row.
struct TextAmountRow {
  int16_t operatorNo;
  char text[21];
  double amount;
};

void AddTextAmount(std::vector<TextAmountRow>& rows, const ClosedBillRecord& b) {
  TextAmountRow row{b.NrOperatoraRozliczenia, {}, b.Wartosc};
  std::memcpy(row.text, b.Opis, sizeof row.text);
  row.text[sizeof row.text - 1] = 0;
  rows.push_back(row);
}

// What the report sums over the shift's bills of this station: the
// totals (element 0 the whole shift, then one per operator in order of
// first appearance), sections, delivery tally, internal issues and cash
// in/out, bills per waiter, and how many bills of other stations were left.
struct ShiftSums {
  // `withSections` false: the sums of a stretch of the register, joined
  // into the whole report's (which has the sections) in register order.
  explicit ShiftSums(int options, bool withSections = true) : options(options) {
    if (!withSections) return;
    sections = std::make_unique<SalesSections>(static_cast<int16_t>(options), (options & kShiftByOperator) != 0);
    sections->SetPriceLevelsSortable(true);  // the shift report sorts its price levels' rows too
  }
  // The bills of a stretch, in list order.
  void Add(const ClosedBillRecord* const* bills, int count) {
    AccumulateClosedBills(&totals[0], bills, size_t(std::max(count, 0)));
    for (int i = 0; i < count; ++i) AddToParts(*bills[i]);
  }
  // Whether adding a bill asks the host for anything (its order).
  bool AsksHost() const { return sections && sections->NeedsOrders(); }
  // What a bill adds besides the whole shift's totals.
  void AddToParts(const ClosedBillRecord& b) {
    if (b.NrOperatoraRozliczenia >= 0 && b.NrOperatoraRozliczenia < kWaiterSlots) ++perWaiter[b.NrOperatoraRozliczenia];
    if ((b.StatusZam & kDeliveryFlag) && b.WynosSposobDostawy >= 0 && b.WynosSposobDostawy < 4) {
      deliveryCount[b.WynosSposobDostawy] += 1000;
      deliveryValue[b.WynosSposobDostawy] += b.Wartosc;
    }
    if ((options & kShiftByOperator) && b.RodzajDok != kClosedKindOpeningCash) {
      auto [it, added] = operatorAt.try_emplace(b.NrOperatoraRozliczenia, totals.size());
      if (added) {
        totals.emplace_back();
        totals.back().operatorNo = b.NrOperatoraRozliczenia;
      }
      AccumulateClosedBill(&totals[it->second], b);
    }
    if (AsksHost()) sections->AddBill(b, nullptr, false);
    if ((options & kShiftDescriptions) && b.IdentDok != 0 && b.RodzajDok == kClosedKindRw)
      AddTextAmount(internalIssues, b);
    if ((options & kShiftDescriptions) && b.RodzajDok == kClosedKindCash) AddTextAmount(cashInOut, b);
  }
  // The sums of the bills that follow those summed so far (a stretch's,
  // without sections): as adding those bills here would leave them where
  // every amount summed is exact.
  void Join(const ShiftSums& part) {
    AddReportTotals(&totals[0], part.totals[0]);
    for (size_t k = 1; k < part.totals.size(); ++k) {
      const int16_t operatorNo = part.totals[k].operatorNo;
      auto [it, added] = operatorAt.try_emplace(operatorNo, totals.size());
      if (added) {
        totals.emplace_back();
        totals.back().operatorNo = operatorNo;
      }
      AddReportTotals(&totals[it->second], part.totals[k]);
    }
    for (int m = 0; m < 4; ++m) {
      deliveryCount[m] += part.deliveryCount[m];
      deliveryValue[m] += part.deliveryValue[m];
    }
    internalIssues.insert(internalIssues.end(), part.internalIssues.begin(), part.internalIssues.end());
    cashInOut.insert(cashInOut.end(), part.cashInOut.begin(), part.cashInOut.end());
    for (int w = 0; w < kWaiterSlots; ++w) perWaiter[w] += part.perWaiter[w];
    otherStations += part.otherStations;
  }

  int options;
  std::vector<ReportTotals> totals = std::vector<ReportTotals>(1);
  std::unordered_map<int, size_t> operatorAt;
  std::unique_ptr<SalesSections> sections;
  double deliveryCount[4] = {}, deliveryValue[4] = {};
  std::vector<TextAmountRow> internalIssues, cashInOut;
  int perWaiter[kWaiterSlots] = {};
  int otherStations = 0;
};

// The first pass on the reading threads: the register's file in
// stretches of neighbouring records, each stretch's bills summed, listed
// and fingerprinted on their own, and the stretches joined in register
// order. Made so only where it gives what the pass of one thread gives:
// the list runs in file order, no bill asks the host for anything, every
// record is viewed, and every amount is whole with all of them together
// far within a double's integers (no sum then rounds, in whatever order it
// is made). kDone: `sums` and `taken` hold the pass; kCancelled: the user
// stopped it, and they hold the stretches read whole before the first one
// not; kNotMade: nothing was summed or taken, the pass is to be made by
// one thread.
enum class StretchedPass { kDone, kCancelled, kNotMade };

constexpr int32_t kPassStretchRecords = 16384;
constexpr unsigned kMostPassThreads = 8;
int32_t passStretchRecords = 0;  // tests set their own
unsigned passThreads = 0;

// Below this every sum of whole amounts is exact.
constexpr double kExactSums = 4503599627370496.0;  // 2^52

// Whether every amount of a bill is whole; their sizes, and the delivery
// tally's thousandths, go to `magnitude`.
bool WholeAmounts(const ClosedBillRecord& b, double& magnitude) {
  const double amounts[] = {b.Wartosc, b.KwotaRabatu,   b.Gotowka,          b.Karta,   b.Bon,    b.Czek,
                            b.Euro,    b.Reszta,        b.Przelew,          b.WartoscStorn,    b.OdjeteDodatki,
                            b.ProwizjaKierowcy,         b.Napiwek,          b.Forma5,  b.Forma6, b.Forma7};
  bool whole = true;
  double sum = 1000;
  for (const double a : amounts) {
    whole = whole && a == std::trunc(a);
    sum += std::fabs(a);
  }
  magnitude += sum;
  return whole;
}

StretchedPass GatherInStretches(CRachunki& bills, int station, ShiftSums& sums, TakenBills& taken,
                                ProgressHolder& progress) {
  const int32_t count = bills.closedCount;
  const int32_t per = passStretchRecords > 0 ? passStretchRecords : kPassStretchRecords;
  if (!bills.closedData || sums.AsksHost() || count <= per) return StretchedPass::kNotMade;
  RegisterDescriptor* descriptor = CRachunki::ClosedDescriptor();
  const void* probe[1];
  try {
    if (HostViewRegisterStretch(bills.closedData, 0, 0, descriptor, probe) != 0) return StretchedPass::kNotMade;
  } catch (const UnboundHostFunction&) {
    return StretchedPass::kNotMade;
  }
  const size_t stretches = (size_t(count) + size_t(per) - 1) / size_t(per);
  const unsigned threads = static_cast<unsigned>(std::min<size_t>(
      stretches, passThreads > 0 ? passThreads : std::clamp(std::thread::hardware_concurrency(), 1u, kMostPassThreads)));
  struct Part {
    std::unique_ptr<ShiftSums> sums;
    size_t taken = 0;  // its bills, listed from its first record's place on
    double magnitude = 0;
    bool whole = true;
    bool read = false;  // to its end
  };
  std::vector<Part> parts;
  taken.Clear();
  try {
    parts.resize(stretches);
    taken.positions.resize(size_t(count));
    taken.fingerprints.resize(size_t(count));
  } catch (const std::bad_alloc&) {
    taken.Clear();
    return StretchedPass::kNotMade;
  }
  progress.Step(0, count);
  if (progress.Cancelled()) {
    taken.Clear();
    return StretchedPass::kCancelled;
  }
  std::atomic<size_t> next{0};
  std::atomic<int32_t> viewed{0};
  std::atomic<bool> stop{false}, cancelled{false};
  const std::thread::id caller = std::this_thread::get_id();
  const int32_t* index = bills.closedIndexTable;
  const int options = sums.options;
  auto work = [&]() noexcept {
    constexpr int32_t kBatch = 1024;
    constexpr int kFew = 16;
    const void* seen[kBatch];
    const ClosedBillRecord* few[kFew];
    // The progress bar is the calling thread's.
    const bool showsProgress = std::this_thread::get_id() == caller;
    for (size_t s; !stop.load(std::memory_order_relaxed) && (s = next.fetch_add(1)) < stretches;) {
      Part& part = parts[s];
      const int32_t begin = static_cast<int32_t>(s * size_t(per));
      const int32_t end = std::min<int32_t>(count, begin + per);
      try {
        part.sums = std::make_unique<ShiftSums>(options, false);
        bool inFileOrder = true;
        for (int32_t i = begin; index && i < end && inFileOrder; ++i) inFileOrder = index[i] == i + 1;
        if (!inFileOrder) {
          stop = true;
          continue;
        }
        int32_t* positions = taken.positions.data() + begin;
        uint64_t* fingerprints = taken.fingerprints.data() + begin;
        int32_t i = begin;
        while (i < end && !stop.load(std::memory_order_relaxed)) {
          if (showsProgress) {
            progress.Step(viewed.load(std::memory_order_relaxed), count);
            if (progress.Cancelled()) {
              cancelled = true;
              stop = true;
              break;
            }
          }
          const int32_t have = HostViewRegisterStretch(bills.closedData, i, std::min(kBatch, end - i), descriptor, seen);
          if (have <= 0) {
            stop = true;
            break;
          }
          int n = 0;
          for (int32_t k = 0; k < have; ++k) {
            const ClosedBillRecord* b = static_cast<const ClosedBillRecord*>(seen[k]);
            if (!OfCurrentShift(*b)) continue;
            if (station != 0 && b->NrStanowiska != station) {
              ++part.sums->otherStations;
              continue;
            }
            part.whole = WholeAmounts(*b, part.magnitude) && part.whole;
            positions[part.taken] = i + k;
            fingerprints[part.taken] = BillFingerprint(b);
            ++part.taken;
            few[n++] = b;
            if (n == kFew) {
              part.sums->Add(few, n);
              n = 0;
            }
          }
          if (n > 0) part.sums->Add(few, n);
          i += have;
          viewed.fetch_add(have, std::memory_order_relaxed);
        }
        part.read = i == end;
        if (!part.whole) stop = true;
      } catch (...) {
        part.read = false;
        stop = true;
      }
    }
  };
  RunOnReadingThreads(threads - 1, work);
  // The stretches read whole, from the first on, while their sums stay exact.
  size_t joined = 0;
  double magnitude = 0;
  for (; joined < stretches; ++joined) {
    const Part& part = parts[joined];
    if (!part.read || !part.whole || (magnitude += part.magnitude) >= kExactSums) break;
  }
  const bool wasCancelled = cancelled.load();
  if (!wasCancelled && joined < stretches) {
    taken.Clear();
    return StretchedPass::kNotMade;
  }
  size_t at = 0;
  for (size_t s = 0; s < joined; ++s) {
    const Part& part = parts[s];
    sums.Join(*part.sums);
    const size_t from = s * size_t(per);
    if (at != from && part.taken) {
      std::memmove(taken.positions.data() + at, taken.positions.data() + from, part.taken * sizeof(int32_t));
      std::memmove(taken.fingerprints.data() + at, taken.fingerprints.data() + from, part.taken * sizeof(uint64_t));
    }
    at += part.taken;
  }
  taken.positions.resize(at);
  taken.fingerprints.resize(at);
  return wasCancelled ? StretchedPass::kCancelled : StretchedPass::kDone;
}

// The rows under their title: per operator of the list (its name and sum
// first) or all together.
void PrintTextAmounts(ReportLineBuffer& lines, const char* title, const std::vector<TextAmountRow>& rows,
                      bool byOperator, CKelner& operators) {
  if (rows.empty()) return;
  lines.AddLine("");
  lines.AddLine(nullptr);
  lines.AddLine(title);
  lines.AddLine(nullptr);
  auto print = [&](int operatorNo, bool all) {
    for (const TextAmountRow& r : rows)
      if (all || r.operatorNo == operatorNo) lines.AddLine(r.text, 0, r.amount, kLineValue);
  };
  if (!byOperator) {
    print(0, true);
    lines.AddLine("");
    return;
  }
  for (int k = 1; k <= operators.LoadedCount(); ++k) {
    const WaiterRecord* w = operators.GetOperator(k);
    if (!w) continue;
    double sum = 0;
    bool any = false;
    for (const TextAmountRow& r : rows)
      if (r.operatorNo == w->number) {
        sum += r.amount;
        any = true;
      }
    if (!any) continue;
    lines.AddLine(w->name, 0, sum, kLineValue);
    lines.AddLine(nullptr);
    print(w->number, false);
    lines.AddLine("");
  }
}

// The operators' work time of their stamps (a missing end or start taken
// from the last login), drivers left out.
void PrintOperatorsWorkTime(ReportLineBuffer& lines, CKelner& operators) {
  bool first = true;
  for (int k = 1; k <= operators.LoadedCount(); ++k) {
    const WaiterRecord* stored = operators.GetOperator(k);
    if (!stored || stored->type == kOperatorDriver) continue;
    WaiterRecord w = *stored;
    if (!w.workEndDate[0]) {
      std::memcpy(w.workEndDate, w.lastLoginDate, sizeof w.workEndDate);
      std::memcpy(w.workEndTime, w.lastLoginTime, sizeof w.workEndTime);
    }
    if (!w.workStartDate[0]) {
      std::memcpy(w.workStartDate, w.lastLoginDate, sizeof w.workStartDate);
      std::memcpy(w.workStartTime, w.lastLoginTime, sizeof w.workStartTime);
    }
    const int seconds = HostDateTimeDiff(w.workStartDate, w.workEndDate, w.workStartTime, w.workEndTime);
    if (seconds == 0) continue;
    if (first) {
      lines.AddLine(nullptr);
      lines.AddLine("Czas pracy operatorów"_mz);
      lines.AddLine(nullptr);
      first = false;
    }
    char text[96], from[11] = {}, to[11] = {};
    HostConvertDateText(from, w.workStartDate);
    HostConvertDateText(to, w.workEndDate);
    lines.AddLine(w.name);
    std::snprintf(text, sizeof text, "%s %.5s - %s %.5s", from, w.workStartTime, to, w.workEndTime);
    lines.AddLine(text);
    const int shown = seconds > 0 ? seconds : 0;
    std::snprintf(text, sizeof text, "Czas pracy: %dh %dmin", shown / 3600, shown % 3600 / 60);
    lines.AddLine(text);
  }
}

}  // namespace

void SetShiftZBeforeMarkingHook(void (*hook)()) { beforeMarking = hook; }

void SetShiftPassStretches(int threads, int recordsPerStretch) {
  passThreads = unsigned(std::max(threads, 0));
  passStretchRecords = std::max(recordsPerStretch, 0);
}

void SetShiftZMarkingThreads(int threads, int billsPerCall) {
  markingThreads = std::max(threads, 0);
  marksPerCall = size_t(std::max(billsPerCall, 0));
}

int ListOpenBills(ReportLineBuffer* lines, int operatorNo, int archiveMode) {
  MESORA_TRACE(-643701);
  CRachunki bills;
  if (bills.OtworzPlikRachunkow(1858) != 0) {
    ReportMessage(archiveMode, "Błąd otwarcia rachunków otwartych"_mz, 0x3C008);
    return -1;
  }
  char text[96], name[41];
  lines->AddLine(nullptr);
  lines->AddLine("*RACHUNKI OTWARTE*");
  if (operatorNo) {
    std::snprintf(text, sizeof text, "Operator:%d %s", operatorNo, OperatorNameText(operatorNo, name));
    lines->AddLine(text);
  } else {
    lines->AddLine("Wszyscy operatorzy");
  }
  lines->AddLine(nullptr);
  int n = 0;
  double values = 0, discounts = 0;
  ProgressHolder progress;
  for (int i = 0; i < bills.openCount; ++i) {
    progress.Step(i, bills.openCount);
    if (bills.OdczytajRekordRachunku(i) != 0) break;
    const OrderHeaderRecord h = *CRachunki::Current();
    if (h.IdentDok == 0 || (h.StatusZam & 0x8000) || (operatorNo && h.NrOperatora != operatorNo)) continue;
    char date[11] = {};
    HostConvertDateText(date, h.DataOtwarcia);
    std::snprintf(text, sizeof text, "%-3d#%04d %4d %s %.5s", ++n, h.NrZamowienia, h.NrOperatora, date, h.GodzOtwarcia);
    lines->AddLine(text, 0, h.Wartosc, kLineValue);
    values += h.Wartosc;
    discounts += h.KwotaRabatu;
  }
  bills.ZamknijPlikRachunkow();
  lines->AddLine("");
  lines->AddLine("");
  lines->AddLine("Otwarte rachunki");
  lines->AddLine("Ogółem PLN"_mz, 0, values, kLineValue);
  lines->AddLine("Kwota rabatów"_mz, 0, discounts, kLineValue);
  lines->AddLine("");
  return n;
}

int PrintShiftReport(const WaiterRecord* op, int z, int archiveMode, int16_t shiftOptions) {
  MESORA_TRACE(-643702);
  const int16_t printedBy = op ? op->number : 0;
  CashDeclarationRecord declaration{};
  const bool declare = z && (shiftOptions & (kShiftDeclarationAtZ | kShiftDeclarationPerWaiter)) == kShiftDeclarationAtZ;
  if (declare && RunCashDeclarationDialog(&declaration) == dialogs::kCancel) return 1;
  int options = 0;
  IniFileCall(1, "Gastro", "RaportZmiany", "%d", &options);
  if (!op || op->type == 2) {
    uint16_t boxes = static_cast<uint16_t>(options);
    if (HostRunDataDialog(31864, &boxes, nullptr) != dialogs::kOk) return 1;
    options = boxes;
  }
  IniFileCall(2, "Gastro", "RaportZmiany", "%d", options);
  int station = 0;
  if (shiftOptions & kShiftPerStationReport) {
    station = StationNumberSetting();
    if (station == 0)
      ReportMessage(archiveMode,
                    "Nie ustawiono numeru stanowiska dla raportów\nw opcjach lokalnych.\nRaport zmiany będzie dotyczył "
                    "wszystkich stanowisk."_mz,
                    0x2001);
  }
  COpcjeOgolne settings;
  settings.Load();
  const int16_t shift = static_cast<int16_t>(settings.ShiftNumber(0));
  CRachunki bills;
  if (bills.OtworzPlikRachunkowZakonczonych() != 0) {
    ReportMessage(archiveMode, "Błąd otwarcia rachunków zakończonych"_mz, 0x3C008);
    return 2;
  }
  auto ofStation = [&](const ClosedBillRecord& b) { return station == 0 || b.NrStanowiska == station; };
  ProgressHolder progress;
  bool aborted = false;

  // One pass gathers the report's sums and keeps the shift's bills; it is
  // made again after the questions only when the register changed after
  // it began.
  std::unique_ptr<ShiftSums> sums;
  TakenBills taken;
  auto gather = [&] {
    sums = std::make_unique<ShiftSums>(options);
    switch (GatherInStretches(bills, station, *sums, taken, progress)) {
      case StretchedPass::kDone: return true;
      case StretchedPass::kCancelled: return false;
      case StretchedPass::kNotMade: break;
    }
    return ReadTakenBills(
        bills, taken, progress,
        [&](const ClosedBillRecord& b) {
          if (!OfCurrentShift(b)) return false;
          if (ofStation(b)) return true;
          ++sums->otherStations;
          return false;
        },
        [&](const ClosedBillRecord* const* kept, int count) { sums->Add(kept, count); }, sums->AsksHost());
  };
  int64_t before[4] = {}, after[4] = {};
  const bool standing = HostRegisterStanding(bills.closedData, before) == 1;
  // Whether the host vouched for the standing the last pass began at (in
  // `before`).
  bool passStanding = standing;
  aborted = !gather();
  // A report cancelled in its first pass shows no sums.
  if (aborted) sums = std::make_unique<ShiftSums>(options);
  if (!aborted && !IsZeroAmount(sums->totals[0].unfiscalisedAmount)) {
    char text[160];
    std::snprintf(text, sizeof text, "Są rachunki niezafiskalizowane na kwotę: %.2f\nKontynuować?"_mz,
                  sums->totals[0].unfiscalisedAmount / 10000.0);
    if (ReportMessage(archiveMode, text, 0x26006) != kYes) return 0;
  }
  if (!aborted) {
    bool anyDone = false;
    for (int w = 0; w < kWaiterSlots && !anyDone; ++w) anyDone = settings.WaiterReportDone(nullptr, w) != 0;
    if (anyDone) {
      std::string text = "Nie wszyscy wydrukowali raporty kelnerskie.\nNp: "_mz;
      bool missing = false;
      CKelner operators;
      for (int w = 0; w < kWaiterSlots; ++w) {
        if (sums->perWaiter[w] == 0 || settings.WaiterReportDone(nullptr, w)) continue;
        missing = true;
        WaiterRecord r{};
        if (operators.FindOperatorByNumber(&r, w) <= 0) continue;
        const std::string next = std::string(r.name) + ", ";
        if (text.size() + next.size() >= 253) break;
        text += next;
      }
      if (missing) {
        text += "\nCzy mimo to wydrukować raport zmiany?"_mz;
        if (ReportMessage(archiveMode, text.c_str(), 0x26006) != kYes) return 0;
      }
    }
  }

  // Nothing is changed yet: a Z marks its bills only once its report is
  // stored.
  if (!aborted) {
    const bool unchanged = standing && HostRegisterStanding(bills.closedData, after) == 1 &&
                           std::memcmp(before, after, sizeof before) == 0 && HostCountRegisterRecords(bills.closedData) == bills.closedCount;
    if (!unchanged) {
      passStanding = HostRegisterStanding(bills.closedData, before) == 1 &&
                     HostCountRegisterRecords(bills.closedData) == bills.closedCount;
      aborted = !gather();
    }
  }
  std::vector<ReportTotals>& totals = sums->totals;
  const SalesSections& sections = *sums->sections;
  bills.ZamknijPlikRachunkowZakonczonych();
  progress.Close();
  if (!aborted && taken.Empty()) {
    char text[320];
    if (sums->otherStations)
      std::snprintf(text, sizeof text,
                    "Nie ma rachunków dotyczących tego stanowiska.\nIlość rachunków dla pozostałych stanowisk: "
                    "%d\nNie są one uwzględnione w raporcie zmiany.\nCzy mimo to wykonać raport?"_mz,
                    sums->otherStations);
    else
      std::snprintf(text, sizeof text, "Raport zmiany wykonany lub nie ma nowych rachunków\nCzy mimo to wykonać raport?"_mz);
    if (ReportMessage(archiveMode, text, 0x16006) != kYes) return 0;
  }

  ReportLineBuffer lines;
  if (lines.Clear() != 0) {
    ReportMessage(archiveMode, "Nie udało się zapisać raportu - raport nie został wydrukowany"_mz, 0x3C008);
    return 0;
  }
  const bool closing = z && !aborted;
  // A Z stopped during a pass is still a Z, titled and archived as one; it
  // only does not close the shift.
  PrintHeader(lines, z, station, shift, settings);
  for (size_t k = 0; k < totals.size(); ++k) {
    if (k > 0) {
      char text[96], name[41];
      lines.AddLine(nullptr);
      std::snprintf(text, sizeof text, "Operator:%d %s", totals[k].operatorNo, OperatorNameText(totals[k].operatorNo, name));
      lines.AddLine(text);
      lines.AddLine(nullptr);
    }
    PrintTotalsBlock(&lines, &totals[k]);
  }
  if ((options & kShiftOpenBills) && ListOpenBills(&lines, 0, archiveMode) < 0) return 0;
  // The Z marks its bills only after this: the bills not yet in a shift
  // report are exactly the ones it will mark.
  if ((options & kShiftVoids) &&
      (ListVoidsOnOpenBills(&lines, 0, archiveMode) < 0 || ListVoidsOnClosedBills(&lines, 0, archiveMode, 0) < 0))
    return 0;
  CKelner operators;
  // The internal issues and cash in/out come after the products, before
  // the discounts and price levels.
  sections.Print(lines, totals, [&] {
    PrintTextAmounts(lines, "RW typu zużycie (bez strat i surowców)"_mz, sums->internalIssues,
                     options & kShiftByOperator, operators);
    PrintTextAmounts(lines, "KP/KW", sums->cashInOut, options & kShiftByOperator, operators);
  });
  const double* deliveryCount = sums->deliveryCount;
  const double* deliveryValue = sums->deliveryValue;
  if (!IsZeroAmount(deliveryValue[0] + deliveryValue[1] + deliveryValue[2] + deliveryValue[3])) {
    lines.AddLine(nullptr);
    lines.AddLine("Sprzedaż wg sposobów dostawy"_mz);
    lines.AddLine(nullptr);
    double sum = 0;
    for (int m = 0; m < 4; ++m) {
      char text[64];
      const char* name = HostDeliveryMethodName(m);
      std::snprintf(text, sizeof text, "%s", name ? name : "");
      lines.AddLine(text, static_cast<int32_t>(deliveryCount[m]), deliveryValue[m], kLineBoth);
      sum += deliveryValue[m];
    }
    lines.AddLine("Razem", 0, sum, kLineValue);
    lines.AddLine("");
  }
  if (options & kShiftWorkTime) PrintOperatorsWorkTime(lines, operators);
  if (closing && declare) {
    const ReportTotals& t = totals[0];
    PrintCashDeclaration(&lines, &declaration, t.ExpectedCash() - declaration.cash, t.cheque - declaration.cheques,
                         t.voucher - declaration.vouchers);
  }
  if (aborted) lines.AddLine("Przerwano ESC - Raport niepełny"_mz);
  if (lines.Reindex() != 0 || lines.SortMarkedRuns(sections.SortMode()) != 0 || !lines.Complete()) {
    ReportMessage(archiveMode, "Nie udało się zapisać raportu - raport nie został wydrukowany"_mz, 0x3C008);
    return 0;
  }
  // The sales since the shift's start go to stock after the report.
  char shiftStart[9] = {};
  std::memcpy(shiftStart, settings.Data().global.shiftStartDate, sizeof shiftStart - 1);
  auto updateStock = [&] {
    if (options & kShiftStockUpdate) UpdateStockLevels(shiftStart, 0);
  };
  if (!closing) {
    FinishReport(lines, z ? kReportShiftZ : kReportShiftX, printedBy, printedBy, archiveMode);
    updateStock();
    return 0;
  }

  // The Z: under the shift's lock the shift must still be the one reported
  // on; its report is written and archived before any bill is marked, and
  // the shift moves on only after its bills.
  if (HostLockConfigRecord(kShiftCloseLock) != 0) {
    ReportMessage(archiveMode, "Zmiana jest właśnie zamykana na innym stanowisku"_mz, 0x3C008);
    return 0;
  }
  struct Unlock {
    bool held = true;
    void Release() {
      if (held) HostUnlockConfigRecord(kShiftCloseLock);
      held = false;
    }
    ~Unlock() { Release(); }
  } unlock;
  if (settings.ShiftNumber(0) != static_cast<uint16_t>(shift)) {
    ReportMessage(archiveMode, "Zmianę zamknięto w międzyczasie na innym stanowisku"_mz, 0x3C008);
    return 0;
  }
  COpcjeOgolne local;
  local.Load();
  const int skipZero = (local.Data().local.printOptions & 0x20) != 0;
  if (lines.WriteTextFile(nullptr, skipZero) != 0 || lines.Archive(kReportShiftZ, printedBy, shift, archiveMode) != 0) {
    ReportMessage(archiveMode, "Nie udało się zapisać raportu - zmiana nie została zamknięta"_mz, 0x3C008);
    return 0;
  }
  {
    if (beforeMarking) beforeMarking();
    CRachunki marking;
    if (marking.OtworzPlikRachunkowZakonczonych() == 0) {
      MarkTakenBills(marking, taken, shift, passStanding ? before : nullptr);
      marking.ZamknijPlikRachunkowZakonczonych();
    }
  }
  settings.ShiftNumber(1);
  settings.CashDeclared(&shift, 0, (shiftOptions & kShiftPerStationReport) ? 0 : -1);
  settings.WaiterReportDone(&shift, -1);
  {
    CKelner operators;
    operators.CloseWorkTime(0, shift);
  }
  SetShiftOpen(1);
  unlock.Release();
  if (!archiveMode) {
    lines.ShowPreview(0);
    PrintReport(ReportTextPath().c_str(), printedBy, 0);
  }
  updateStock();
  return 0;
}

}  // namespace mesora
