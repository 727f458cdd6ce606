/*
 * Keeps the reservations register on disk and answers which reservations matter at the present
 * moment. Changes go through a short-lived ReservationsFile, which finds records by list position
 * through the index table and then updates or deletes them. CRezerwacje instead holds a copy in
 * memory, loaded on the first question and read again by Reload. A status change does not touch
 * that copy; it shows there after the next load. Both ways use one shared descriptor, whose record
 * buffer also serves to build a new reservation.
 */
#include "module/floor/rezerwacje.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "hostapi/registers.h"
#include "module/core/register_catalogue.h"
#include "module/core/log.h"
#include "module/core/messages.h"
#include "module/core/registers.h"
#include "module/inc/host_edge.h"
#include "module/inc/text_field.h"
#include "module/inc/trace.h"

namespace mesora {
namespace {

constexpr int kPathSize = 260;
constexpr int kReservationsDescriptor = 1285;
constexpr int kGrowBy = 100;

RegisterDescriptor* ReservationsDescriptor() { return BoundModuleDescriptor(kReservationsDescriptor); }

// The name is emptied first, so a builder that reports success but writes nothing still counts as
// a failure. The buffer must hold kPathSize characters.
bool ReservationsFileName(char* name) {
  name[0] = 0;
  return HostBuildRegisterFileName(GASTRO_REZERWACJE, name, "MMM", ".UNR", 'U') && name[0];
}

bool Blank(const char* text) { return !text || !*text; }

// Both buffers need room for 9 bytes, as the time is copied at that full length. An empty date
// makes the answer false, and the callers then treat the reservation as neither due nor of today.
bool NowText(char* date, char* time) {
  HostTodayDate(date);
  char full[9] = {};
  HostCurrentTime(full);
  std::memcpy(time, full, 9);
  return date[0] != 0;
}

bool Finished(const ReservationRecord& r) {
  return r.status == kReservationFulfilled || r.status == kReservationCancelled;
}

bool InList(const NoticeList* list, int number) {
  if (!list) return false;
  const NoticeEntry* e = NoticeEntries(list);
  for (int32_t i = 0; i < list->count; ++i)
    if (e[i].reservation == number) return true;
  return false;
}

}  // namespace

void AddMinutesToDateTime(const char* date, char* outDate, const char* time, char* outTime, int days, int minutes) {
  MESORA_TRACE(-611410);
  int h = 0, m = 0;
  // A time that does not parse as two numbers counts as midnight.
  if (std::sscanf(time, "%d:%d", &h, &m) != 2) h = m = 0;
  long total = h * 60L + m + minutes;
  // Rounds towards the earlier day for negative totals, so the rest lands in 0 to 1439. For 00:10
  // moved by -30 the total is -20, carried is -(1459 / 1440) = -1, and the rest is 1420, which is
  // 23:40 on the day before. For 23:50 moved by 20 the total is 1450, giving one day and 00:10.
  long carried = total >= 0 ? total / 1440 : -((-total + 1439) / 1440);
  total -= carried * 1440;
  HostAddDays(outDate, date, static_cast<int>(days + carried));
  const int hh = static_cast<int>(total / 60) % 24, mm = static_cast<int>(total % 60);
  std::snprintf(outTime, 9, "%02d:%02d", hh, mm);
}

// With a start at 18:00 and 30 minutes, the reservation is due from 17:30 until its end. The
// status is not looked at, so callers that care about finished reservations test it themselves.
int IsReservationDue(const ReservationRecord* r, int minutes) {
  MESORA_TRACE(-611401);
  if (!r) return 0;
  char fromDate[9] = {}, fromTime[9] = {};
  AddMinutesToDateTime(r->startDate, fromDate, r->startTime, fromTime, 0, -minutes);
  char date[9] = {}, time[9] = {};
  if (!NowText(date, time)) return 0;
  return HostCompareDateTimeRange(date, time, fromDate, fromTime, r->endDate, r->endTime) == 0 ? 1 : 0;
}

// A reservation over several days counts on each of them, but one that ended at 20:00 no longer
// counts at 21:00 the same day.
int IsReservationToday(const ReservationRecord* r) {
  MESORA_TRACE(-611402);
  if (!r) return 0;
  char date[9] = {}, time[9] = {};
  if (!NowText(date, time)) return 0;
  return HostCompareDateTimeRange(date, time, r->startDate, "00:00", r->endDate, r->endTime) == 0 ? 1 : 0;
}

int AddReservationNumbered(const char* startDate, const char* startTime, const char* endDate, const char* endTime,
                           const char* name, int hall, int table, int operatorNo, int number, int shift,
                           FILE* dataFile, FILE* indexFile, int32_t* recordCount) {
  MESORA_TRACE(-611403);
  RegisterDescriptor* d = ReservationsDescriptor();
  // The record is built in the descriptor's own buffer, so whatever that held is overwritten.
  // Clearing it leaves the fields not set below, such as noticed, at zero.
  auto* r = static_cast<ReservationRecord*>(d->currentRecord);
  std::memset(r, 0, sizeof *r);
  PutText(r->startDate, startDate);
  PutText(r->startTime, Blank(startTime) ? "00:00" : startTime);
  PutText(r->endDate, endDate);
  PutText(r->endTime, Blank(endTime) ? "23:59" : endTime);
  PutText(r->name, name);
  // These fields are 16 bits wide, so the arguments must fit. The number must not be 0 either,
  // because the searches and the load skip such a record as an empty slot.
  r->number = static_cast<int16_t>(number);
  r->shift = static_cast<int16_t>(shift);
  r->hall = static_cast<int16_t>(hall);
  r->table = static_cast<int16_t>(table);
  r->operatorNo = static_cast<int16_t>(operatorNo);
  r->status = kReservationNew;
  char path[kPathSize];
  if (!ReservationsFileName(path)) return -1;
  // With open files the append gets a place for an index table, which is of no use here and is
  // freed at once. Without them the pointer stays null and free does nothing.
  int32_t* noTable = nullptr;
  const int appended = Nowy_rekord(dataFile, indexFile, dataFile ? &noTable : nullptr, recordCount,
                                   dataFile ? nullptr : path, GASTRO_REZERWACJE, d, r, hostapi::kAppendOpenByHost);
  std::free(noTable);
  if (appended >= 0) ShowMessageF("Komunikat"_mz, "Utworzono nową rezerwację nr %d"_mz, 1, number);
  return appended;
}

ReservationsFile::~ReservationsFile() {
  MESORA_TRACE(-611411);
  GuardedCallback([&] {
    // Testing the three separately also covers an Open that stopped halfway, with the data file
    // open but no index.
    if (data || index || table) HostCloseRegisterFiles(1, &table, &data, &index);
  });
}

int ReservationsFile::Open(int* failed) {
  MESORA_TRACE(-611412);
  if (failed) *failed = 0;
  char path[kPathSize];
  if (!ReservationsFileName(path)) return -1;
  name = path;
  // Answering here keeps a mere status change from creating an empty register.
  if (HostFileStamp(path, nullptr, nullptr) != 1) return 0;  // no register yet
  SAFEFILE d, i;
  OpenRegisterFile(&d, GASTRO_REZERWACJE, path, ReservationsDescriptor(), &count);
  if (!d.IsOpen()) {
    if (failed) *failed = 1;
    return -1;
  }
  OpenIndexFile(path, &i, nullptr, count, &table, 0);
  data = d.Detach();
  index = i.Detach();
  if (!index) {
    if (failed) *failed = 2;
    return -1;
  }
  return 1;
}

int ReservationsFile::Read(int32_t i, ReservationRecord* out) {
  if (i < aheadFirst_ || i >= aheadFirst_ + aheadCount_) {
    // The stretch is declared empty before the buffer is refilled, so a failed read cannot leave
    // old positions pointing at overwritten records. With 600 records, reading in order fills at 0
    // and 256 with 256 records each and at 512 with the remaining 88.
    aheadCount_ = 0;
    if (!ahead_) ahead_.reset(new ReservationRecord[kAhead]);
    const int32_t want = std::min(kAhead, count - i);
    const int32_t got =
        i >= 0 && want > 0 ? HostReadRegisterRecords(data, table, i, want, ReservationsDescriptor(), ahead_.get()) : 0;
    // A stretch not read whole is read a record at a time, as it stands.
    if (got < want) return od_fseek(data, i, table, ReservationsDescriptor(), out);
    aheadFirst_ = i;
    aheadCount_ = got;
  }
  std::memcpy(out, &ahead_[size_t(i - aheadFirst_)], sizeof *out);
  return 1;
}

int32_t ReservationsFile::View(int32_t i, const ReservationRecord** out, int32_t most) {
  if (i < 0 || i >= count || most <= 0) return 0;
  const int32_t got = HostViewRegisterRecords(data, table, i, std::min(most, count - i), ReservationsDescriptor(),
                                              reinterpret_cast<const void**>(out));
  if (got > 0) return got;
  // The single record lands in this object's own buffer, so the pointer holds only until the next
  // such fallback overwrites it.
  const int read = od_fseek(data, i, table, ReservationsDescriptor(), &one_);
  if (read <= 0) return read;
  out[0] = &one_;
  return 1;
}

namespace {

constexpr int32_t kViewStretch = 512;

// The status given to the chosen records at the positions found, each as
// it stands under the register's lock: one still chosen takes the status
// (only the first one unless every is set); a slot without a whole record
// stops the change there.
struct StatusChange {
  int16_t status = 0;
  // Borrowed from the caller of ChangeReservationStatus, and must outlive the change.
  const std::function<bool(int number)>* chosen = nullptr;
  bool every = true;
  int changed = 0;
  bool stopped = false;
  // An index into the list of found positions, not a position in the register; -1 while nothing
  // broke.
  int32_t broken = -1;
};

int ChangeStatusAsStored(void* context, int32_t i, const void* current, void* out, int /*unchanged*/) {
  StatusChange& c = *static_cast<StatusChange*>(context);
  if (c.stopped) return 0;
  if (!current) {
    c.stopped = true;
    c.broken = i;
    return 0;
  }
  ReservationRecord r;
  // Starts from the record as it is stored now and alters just the status, so other fields changed
  // since the search are kept. The number is tested again because the slot may hold another
  // reservation by now. Answering 1 means that out was filled, 0 that the record stays as it is.
  std::memcpy(&r, current, sizeof r);
  if (r.number == 0 || !(*c.chosen)(r.number)) return 0;
  r.status = c.status;
  std::memcpy(out, &r, sizeof r);
  ++c.changed;
  if (!c.every) c.stopped = true;
  return 1;
}

// Finds the chosen records from list position `from` on (up to the first
// one unless every is set) and changes their status under one lock.
// `next` gets the position the search goes on from; false when the
// register could not be read or written (logged).
bool ChangeFoundStatus(ReservationsFile& f, StatusChange& c, int32_t from, int32_t* next, const char* routine) {
  std::vector<int32_t> positions;
  const ReservationRecord* seen[kViewStretch];
  int32_t failedAt = -1;
  int32_t i = from;
  while (i < f.count && (c.every || positions.empty())) {
    const int32_t got = f.View(i, seen, kViewStretch);
    if (got <= 0) {
      failedAt = i;
      break;
    }
    int32_t k = 0;
    // k ends just behind the last record examined. With every unset and a match at position 700,
    // the first full stretch moves i to 512, the second stops at k = 189, and the search can go on
    // from 701.
    for (; k < got && (c.every || positions.empty()); ++k)
      if (seen[k]->number != 0 && (*c.chosen)(seen[k]->number)) positions.push_back(i + k);
    i += k;
  }
  *next = i;
  const int32_t n = static_cast<int32_t>(positions.size());
  if (n > 0) {
    const int32_t looked = HostUpdateRegisterRecords(f.data, f.table, positions.data(), n, ReservationsDescriptor(),
                                                     nullptr, ChangeStatusAsStored, &c, nullptr);
    // Picks which found position to log. A broken slot comes first, then a negative answer blames
    // the first position, and a short one the first not reached: 3 of 5 gives positions[3]. -1
    // means that the whole list was handled.
    const int32_t at = c.broken >= 0 ? c.broken : looked < 0 ? 0 : looked < n ? looked : -1;
    if (at >= 0) {
      ModuleLogSeek(routine, positions[size_t(at)], HostFileNameText(f.name.c_str()), false);
      return false;
    }
  }
  // A failed read is reported only after the matches found before it were changed, so a false
  // answer does not mean that nothing was written.
  if (failedAt >= 0) {
    ModuleLogSeek(routine, failedAt, HostFileNameText(f.name.c_str()), false);
    return false;
  }
  return true;
}

}  // namespace

int ChangeReservationStatus(int status, const std::function<bool(int number)>& chosen, bool every,
                            const char* routine) {
  MESORA_TRACE(-611404);
  RegisterDescriptor* d = ReservationsDescriptor();
  ReservationsFile f;
  int failed = 0;
  const int opened = f.Open(&failed);
  // No register means no reservations, so this is zero changes and not an error.
  if (opened == 0) return 0;
  if (opened < 0) {
    char text[300];
    std::snprintf(text, sizeof text,
                  failed == 2 ? "Nie udało się otworzyć indeksu listy rezerwacji w funkcji %s, status nie zostanie "
                                "zmieniony"_mz
                              : "Nie udało się otworzyć listy rezerwacji w funkcji %s, status nie zostanie zmieniony"_mz,
                  routine);
    HostShowNotice(text);
    return -1;
  }
  if (status != kReservationDelete) {
    // The records found in stretches seen in place, then changed together,
    // each as it stands then; one that no longer is chosen is passed over
    // (and, for the first one only, the search goes on after it).
    StatusChange c;
    c.status = static_cast<int16_t>(status);
    c.chosen = &chosen;
    c.every = every;
    // With every set, one round covers the whole list. Further rounds come when only the first
    // match is wanted and the one found was no longer chosen at the time of its change.
    for (int32_t from = 0; from < f.count && !(c.changed > 0 && !every);) {
      int32_t next = from;
      if (!ChangeFoundStatus(f, c, from, &next, routine)) return -1;
      from = next;
    }
    return c.changed;
  }
  // Deleted one at a time: each hole takes the last record, which is
  // examined in its place next.
  int changed = 0;
  ReservationRecord rec;
  for (int32_t i = 0; i < f.count; ++i) {
    if (f.Read(i, &rec) <= 0) {
      ModuleLogSeek(routine, i, HostFileNameText(f.name.c_str()), false);
      return -1;
    }
    if (rec.number == 0 || !chosen(rec.number)) continue;
    // A chosen one is read again right before its change, as it stands.
    if (od_fseek(f.data, i, f.table, d, &rec) <= 0) {
      ModuleLogSeek(routine, i, HostFileNameText(f.name.c_str()), false);
      return -1;
    }
    if (rec.number == 0 || !chosen(rec.number)) continue;
    // The table's values count from 1 and the call's from 0. The host also lowers f.count, which
    // shortens the loop: deleting position 1 of 5 moves the record of position 4 there, leaves 4,
    // and position 1 is examined again.
    if (HostDeleteRegisterRecord(f.table, f.table[i] - 1, d, &f.count, f.data, f.index, 0) <= 0) {
      ModuleLogLine(routine, "HostDeleteRegisterRecord", HostFileNameText(f.name.c_str()), false);
      return -1;
    }
    --i;  // the last record moved into the hole
    // Without this, Read would give the deleted record again from memory.
    f.Forget();
    ++changed;
    if (!every) break;
  }
  return changed;
}

void ZmienStatusRezerwacji(int status, int number) {
  MESORA_TRACE(-611413);
  // Stops at the first record with that number. The answer is dropped, so callers do not learn
  // whether anything changed.
  ChangeReservationStatus(status, [number](int n) { return n == number; }, false, "ZmienStatusRezerwacji");
}

CRezerwacje::CRezerwacje() {
  MESORA_TRACE(-611405);
  ReservationsDescriptor();
}

CRezerwacje::~CRezerwacje() {
  MESORA_TRACE(-611406);
  FreeItems();
  GuardedCallback([&] { Close(); });
}

// Here 0 is success, unlike ReservationsFile::Open, where it means that there is no register. The
// name is built before Close, so a failure there leaves files that were already open as they are.
int CRezerwacje::Open(int registerNumber) {
  MESORA_TRACE(-611407);
  char name[kPathSize];
  name[0] = 0;
  if (!HostBuildRegisterFileName(registerNumber, name, "MMM", ".UNR", 'U') || !name[0]) return 1;
  Close();
  SAFEFILE data, index;
  OpenRegisterFileEx(&data, registerNumber, name, ReservationsDescriptor(), &recordCount);
  if (!data.IsOpen()) {
    ModuleLogLine("CRezerwacje::Open", "OpenRegisterFileEx", HostFileNameText(name), false);
    return 1;
  }
  OpenIndexFile(name, &index, nullptr, recordCount, &indexTable, 0);
  if (!index.IsOpen()) {
    ModuleLogLine("CRezerwacje::Open", "OpenIndexFile", HostFileNameText(name), false);
    // The members are still null from Close, so the data file and the index table have to be given
    // back here.
    FILE* f = data.Detach();
    HostCloseRegisterFiles(1, &indexTable, &f, nullptr);
    recordCount = 0;
    return 1;
  }
  dataFile = data.Detach();
  indexFile = index.Detach();
  return 0;
}

// The loaded reservations stay, which lets the questions be answered with the register closed.
// Calling it again does no harm, as nothing is left to close.
void CRezerwacje::Close() {
  MESORA_TRACE(-611408);
  if (dataFile || indexFile || indexTable) HostCloseRegisterFiles(1, &indexTable, &dataFile, &indexFile);
  dataFile = indexFile = nullptr;
}

int CRezerwacje::LoadAll() {
  MESORA_TRACE(-611409);
  if (!dataFile) return -1;
  const int32_t n = HostCountRegisterRecords(dataFile);
  if (n < 0) return 0;
  if (n != recordCount) {
    // Another station added or removed records since the open.
    auto* fresh = static_cast<int32_t*>(std::malloc(size_t(n) * 4 + 40));
    if (!fresh || HostReadIndex(fresh, n, indexFile, 0, 0, 0) != 1) {
      std::free(fresh);
      ModuleLogLine("CRezerwacje::LoadAll", "HostReadIndex", HostFileNameText(HostGetOpenFileName(dataFile)), false);
      return 0;
    }
    // The old table goes only once the new one was read in full, so after a failure table and
    // recordCount still match each other.
    std::free(indexTable);
    indexTable = fresh;
    recordCount = n;
  }
  // The earlier returns come before this point, so they leave the previously loaded reservations
  // in place.
  FreeItems();
  char today[9] = {}, end[9] = {};
  HostTodayDate(today);
  HostAddDays(end, today, 1);
  RegisterDescriptor* d = ReservationsDescriptor();
  bool ok = true;
  ReservationRecord rec;
  for (int32_t i = 0; i < recordCount; ++i) {
    if (od_fseek(dataFile, i, indexTable, d, &rec) <= 0) {
      ModuleLogSeek("CRezerwacje::LoadAll", i, HostFileNameText(HostGetOpenFileName(dataFile)), false);
      ok = false;
      break;
    }
    if (rec.number == 0) continue;
    // Starts or ends today or tomorrow, or began earlier and ends later.
    const bool keep = HostIsDateInRange(rec.startDate, today, end) || HostIsDateInRange(rec.endDate, today, end) ||
                      (!Blank(rec.startDate) && !Blank(rec.endDate) &&
                       HostIsDateInRange(today, rec.startDate, rec.endDate));
    // The last test of keep catches long stays: on the 10th, one from the 8th to the 12th neither
    // starts nor ends on the 10th or 11th, yet the 10th lies within it.
    if (keep && !AddItem(&rec)) break;  // what was loaded stays
  }
  // Set even after a failed read, so the questions work with what was loaded and do not try again;
  // Reload does.
  loaded = 1;
  return ok ? 1 : 0;
}

int CRezerwacje::AddItem(const ReservationRecord* r) {
  MESORA_TRACE(-611410);
  if (!items.Append(*r, kGrowBy, "CRezerwacje::AddItem", "items")) return 0;
  // count mirrors the array's size for the loops below and must follow each change of items.
  count = static_cast<int32_t>(items.size());
  return 1;
}

void CRezerwacje::FreeItems() {
  MESORA_TRACE(-611411);
  items.Free();
  count = 0;
  loaded = 0;
}

// A failed open leaves loaded at 0, so the next question tries again.
void CRezerwacje::EnsureLoaded() {
  if (loaded) return;
  if (Open() == 0) {
    LoadAll();
    Close();
  }
}

int CRezerwacje::Reload(int noticeMinutes, int hall) {
  MESORA_TRACE(-611412);
  char name[kPathSize];
  if (!ReservationsFileName(name)) return -1;
  int64_t time = 0, size = 0;
  const bool stamped = HostFileStamp(name, &time, &size) == 1;
  // Due reservations change with the clock while the file stays the same: if two were due at 17:29
  // and a third becomes due at 17:30, the count differs from dueCount and a reload is reported.
  // The count is tested last, when loaded is known to be set, so it does not open the register
  // itself.
  if (loaded && stamped && hall == lastHall && time == fileTime && size == fileSize &&
      CountDueForHall(noticeMinutes, hall) == dueCount)
    return 0;
  lastHall = hall;
  if (Open() != 0) return -1;
  // The stamp of what is read (the open makes a missing register).
  const bool read = HostFileStamp(name, &time, &size) == 1;
  const int got = LoadAll();
  Close();
  if (read && got == 1) {
    fileTime = time;
    fileSize = size;
    dueCount = CountDueForHall(noticeMinutes, hall);
    return 1;
  }
  // Clearing the stamp makes the next call read the register again instead of answering that
  // nothing changed.
  fileTime = fileSize = 0;
  return -1;
}

// Finished reservations are counted too, since only the hall and the time decide.
int CRezerwacje::CountDueForHall(int noticeMinutes, int hall) {
  MESORA_TRACE(-611413);
  EnsureLoaded();
  int due = 0;
  for (int32_t i = 0; i < count; ++i)
    if (items[i].hall == hall && IsReservationDue(&items[i], noticeMinutes)) ++due;
  return due;
}

int CRezerwacje::CheckNotices(const NoticeList* list, int noticeMinutes, int /*unused*/, int* todayCount) {
  MESORA_TRACE(-611414);
  EnsureLoaded();
  int today = 0, result = 0;
  for (int32_t i = 0; i < count; ++i) {
    const ReservationRecord& r = items[i];
    if (IsReservationToday(&r) && !Finished(r)) ++today;
    // The list is out of date in two cases: a reservation that needs a notice is missing from it,
    // or one that no longer needs it, being finished, already noticed or outside its time, is
    // still there. Reservations of every hall are looked at.
    if (IsReservationDue(&r, noticeMinutes) && !Finished(r) && r.noticed == 0) {
      if (!InList(list, r.number)) result = 1;
    } else if (InList(list, r.number)) {
      result = 1;
    }
  }
  if (todayCount) *todayCount = today;
  return result;
}

// Despite its name it reads the register only when nothing is loaded. The callback gets a pointer
// into items, so it must not reload or free the store while the visit runs.
int CRezerwacje::ReloadRange(Visit callback, void* first, void* second, int hall) {
  MESORA_TRACE(-611415);
  EnsureLoaded();
  int answered = 0;
  if (!callback) return 0;
  for (int32_t i = 0; i < count; ++i)
    if (items[i].hall == hall && callback(&items[i], first, second, hall)) ++answered;
  return answered;
}

}  // namespace mesora
