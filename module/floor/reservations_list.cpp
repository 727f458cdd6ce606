// The reservations list: loading and filtering, the row texts, marks,
// adding, editing and the status of one or of the marked reservations.
#include "module/floor/reservations_list.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_map>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/core/log.h"
#include "module/core/messages.h"
#include "module/core/register_catalogue.h"
#include "module/floor/rezerwacje.h"
#include "module/inc/host_edge.h"
#include "module/inc/kept_read.h"
#include "module/inc/text_field.h"
#include "module/inc/trace.h"
#include "module/screen/custom_background.h"
#include "module/screen/dialog_screen.h"

namespace mesora {
namespace {

constexpr int kAnswerYes = 0x5009;
constexpr int kEventSlot = dialogs::kEventSlot;
constexpr int kRowsSlot = 12;
constexpr int kStatusSlot = 13;
constexpr int kPageRows = 18;
constexpr int kBackspace = 8;
constexpr int kDeleteKey = 0x5300;
constexpr int kHomeKey = 0x4700;
constexpr int kEndKey = 0x4F00;
constexpr int kPageUp = 0x4900;
constexpr int kPageDown = 0x5100;
constexpr int kFirstKey = 0x8400;
constexpr int kLastKey = 0x7600;
constexpr int kTitle = 17930;
constexpr int kReservationsDescriptor = 1285;
// Bounds the search for a free number and the per-number match table in LoadList.
constexpr int kHighestNumber = 9999;
constexpr int kStatusValueTable = 227;

RegisterDescriptor* Descriptor() { return BoundModuleDescriptor(kReservationsDescriptor); }

// Moment of a date and a time text ("" = midnight); false when either is
// not one.
bool Moment(const char* date, const char* time, int64_t* at) {
  // At most five characters of the time are taken and the copy is always ended, so a field filled
  // to its last byte can be passed in. The date goes on as it is and must be ended by the caller.
  char t[9] = {};
  std::snprintf(t, sizeof t, "%.5s", time ? time : "");
  return HostParseDate(date, t, at) == 1;
}

// An empty time passes. Otherwise the shape is checked before the value: "9:30" fails on its
// length, "09:30" goes on to be parsed with a fixed date.
bool ValidTime(const char* time) {
  if (!time[0]) return true;
  int64_t at = 0;
  return std::strlen(time) == 5 && time[2] == ':' && Moment("26.01.01", time, &at);
}

// Visits every stored reservation (number 0 skipped), seen in place in
// stretches (the visit makes no register call): 1 read to the end, 0 there
// is no register, -1 it could not be opened or read. begin(count) is told
// the register's count first.
template <class Visit, class Begin>
int ForEachStoredReservation(Visit visit, Begin begin) {
  constexpr int32_t kStretch = 512;
  ReservationsFile f;
  const int opened = f.Open(nullptr);
  // 0 and negative answers go straight back, so begin and visit are not called for them.
  if (opened <= 0) return opened;
  begin(f.count);
  // These are pointers, not copies; a visitor that wants to keep a record has to copy it.
  const ReservationRecord* seen[kStretch];
  for (int32_t i = 0; i < f.count;) {
    const int32_t got = f.View(i, seen, kStretch);
    // An empty stretch before the count is reached is treated as a failed read; going on would
    // repeat the same index for ever.
    if (got <= 0) {
      ModuleLogSeek("CListaRezerwacji", i, HostFileNameText(f.name.c_str()), false);
      return -1;
    }
    // A visit answering false ends the walk early, and the answer is still 1, as after a full
    // read.
    for (int32_t k = 0; k < got; ++k)
      if (seen[k]->number != 0 && !visit(*seen[k])) return 1;
    i += got;
  }
  return 1;
}

template <class Visit>
int ForEachStoredReservation(Visit visit) {
  return ForEachStoredReservation(visit, [](int32_t) {});
}

void ReadFailed() {
  ShowMessageBox("Uwaga"_mz, "Nie udało się odczytać listy rezerwacji."_mz, 0x3C008);
}

}  // namespace

void ReservationToForm(const ReservationRecord& r, ReservationForm* f) {
  std::memset(f, 0, sizeof *f);
  // The precision stops reading after eight characters even when the stored field has no ending
  // zero; the other fields are bounded the same way.
  std::snprintf(f->startDate, sizeof f->startDate, "%.8s", r.startDate);
  std::snprintf(f->startTime, sizeof f->startTime, "%.5s", r.startTime);
  std::snprintf(f->endDate, sizeof f->endDate, "%.8s", r.endDate);
  std::snprintf(f->endTime, sizeof f->endTime, "%.5s", r.endTime);
  std::snprintf(f->text, sizeof f->text, "%.50s", r.name);
}

// Replaces only the five text fields. Number, hall, table and status stay, so UpdateReservation
// can lay a form over a record it has just read. The fields are zeroed first, so no rest of a
// longer old text stays behind the new one.
void FormToReservation(const ReservationForm& f, ReservationRecord* r) {
  std::memset(r->startDate, 0, sizeof r->startDate);
  std::memset(r->startTime, 0, sizeof r->startTime);
  std::memset(r->endDate, 0, sizeof r->endDate);
  std::memset(r->endTime, 0, sizeof r->endTime);
  std::memset(r->name, 0, sizeof r->name);
  std::snprintf(r->startDate, sizeof r->startDate, "%.8s", f.startDate);
  std::snprintf(r->startTime, sizeof r->startTime, "%.5s", f.startTime);
  std::snprintf(r->endDate, sizeof r->endDate, "%.8s", f.endDate);
  std::snprintf(r->endTime, sizeof r->endTime, "%.5s", f.endTime);
  std::snprintf(r->name, sizeof r->name, "%.50s", f.text);
}

// Answers 0 when the form can be stored and 1 after telling the user why not. It may fill in the
// end date, so callers must go on with the same form.
int CheckReservationForm(ReservationForm* f) {
  MESORA_TRACE(-611501);
  auto refuse = [](const char* text) {
    ShowMessageBox("Uwaga"_mz, text, 0x3C008);
    return 1;
  };
  // Every text must end inside its field.
  if (!std::memchr(f->startDate, 0, sizeof f->startDate) || !std::memchr(f->startTime, 0, sizeof f->startTime) ||
      !std::memchr(f->endDate, 0, sizeof f->endDate) || !std::memchr(f->endTime, 0, sizeof f->endTime))
    return refuse("Nieprawidłowa data lub godzina rezerwacji."_mz);
  if (!std::memchr(f->text, 0, sizeof f->text)) return refuse("Uwagi rezerwacji mogą mieć najwyżej 50 znaków."_mz);
  int64_t start = 0, end = 0;
  if (!Moment(f->startDate, "", &start)) return refuse("Nieprawidłowa data rozpoczęcia rezerwacji."_mz);
  if (!ValidTime(f->startTime)) return refuse("Nieprawidłowa godzina rozpoczęcia rezerwacji."_mz);
  // Written into the caller's form, not a local copy, so that the stored reservation has an end
  // date as well.
  if (!f->endDate[0]) std::memcpy(f->endDate, f->startDate, sizeof f->endDate);
  if (!Moment(f->endDate, "", &end)) return refuse("Nieprawidłowa data zakończenia rezerwacji."_mz);
  if (!ValidTime(f->endTime)) return refuse("Nieprawidłowa godzina zakończenia rezerwacji."_mz);
  // Missing times stretch over the whole day, 00:00 to 23:59, for this comparison only; the form
  // keeps them empty. Equal start and end moments are accepted.
  Moment(f->startDate, f->startTime[0] ? f->startTime : "00:00", &start);
  Moment(f->endDate, f->endTime[0] ? f->endTime : "23:59", &end);
  if (end < start) return refuse("Koniec rezerwacji jest wcześniej niż jej początek."_mz);
  return 0;
}

int ReservationOverlaps(const ReservationRecord* r, const char* startDate, const char* startTime, const char* endDate,
                        const char* endTime) {
  int64_t s = 0, e = 0, rs = 0, re = 0;
  // A null record or a moment that cannot be read answers 0, the same as no overlap.
  if (!r || !Moment(startDate, startTime, &s) || !Moment(endDate, endTime, &e) ||
      !Moment(r->startDate, r->startTime, &rs) || !Moment(r->endDate, r->endTime, &re))
    return 0;
  // Both ends belong to the reservation: one from 18:00 to 20:00 overlaps one that starts at
  // 20:00.
  return s <= re && e >= rs ? 1 : 0;
}

// Stops at the first record with the number. The answer is 1 when found, 0 when not found or
// without a register, and -1 when reading failed; the form is written only when found.
int ReadReservationForm(int number, ReservationForm* out) {
  MESORA_TRACE(-611502);
  int found = 0;
  const int read = ForEachStoredReservation([&](const ReservationRecord& r) {
    if (r.number != number) return true;
    ReservationToForm(r, out);
    found = 1;
    return false;
  });
  return read < 0 ? -1 : found;
}

int ReservationEndTimeHandler(short controlId, short eventCode) {
  MESORA_TRACE(-611503);
  if (eventCode != dialogs::kCommand || controlId != kReservationEndTime) return 0;
  ReservationForm f{};
  // The typed texts are still in the controls, so they are fetched before the end time is tested.
  if (HostUpdateDialogData(&f, dialogs::kControlsToData) < 0) return 0;
  // Proposes an end 60 minutes after the start, so 18:00 offers 19:00. A time already typed is
  // left alone, while the end date is replaced along with an empty time.
  if (f.endTime[0] == 0 && f.startDate[0] != 0) {
    char date[9] = {}, time[9] = {};
    AddMinutesToDateTime(f.startDate, date, f.startTime[0] ? f.startTime : "00:00", time, 0, 60);
    // An empty date in the answer means nothing was worked out, and the form stays as it was.
    if (date[0]) {
      PutText(f.endDate, date);
      std::snprintf(f.endTime, sizeof f.endTime, "%.5s", time);
      HostUpdateDialogData(&f, dialogs::kDataToControls);
    }
  }
  HostSetControlFlag(0, dialogs::kRepaint, 1);
  return 0;
}

// --- the list

CListaRezerwacji::CListaRezerwacji() { MESORA_TRACE(-611504); }

CListaRezerwacji::~CListaRezerwacji() = default;

namespace {
// The order of the list: the start moment, then the number.
struct SortKey {
  int64_t start;
  int number;
  // The place in the unsorted list. It is left out of the comparison, so a stable sort keeps equal
  // keys in their old order.
  size_t index;
  bool operator<(const SortKey& o) const { return start != o.start ? start < o.start : number < o.number; }
};
SortKey KeyOf(const ReservationRecord& r, size_t index) {
  int64_t start = 0;
  Moment(r.startDate, r.startTime, &start);
  return SortKey{start, r.number, index};
}

// The start moments of a list, each date and time text read once: many
// reservations share them, and reading one asks the system's time zone.
// The texts are placed first and then read date by date: the host converts
// the moments of a day from its first one, keeping the last few days.
class StartMoments {
 public:
  // The place of the record's start among those read, -1 for a date not
  // ended in its field (read on its own).
  int32_t Place(const ReservationRecord& r) {
    size_t dateLength = 0, timeLength = 0;
    while (dateLength < sizeof r.startDate && r.startDate[dateLength]) ++dateLength;
    if (dateLength == sizeof r.startDate) return -1;
    while (timeLength < 5 && r.startTime[timeLength]) ++timeLength;
    // Starting from zero makes the unused bytes equal, so equal texts give equal integers and can
    // be compared as numbers.
    uint64_t date = 0, time = 0;
    std::memcpy(&date, r.startDate, dateLength);
    std::memcpy(&time, r.startTime, timeLength);
    // The size must stay a power of two, because the mask below replaces a division; Grow doubles
    // it.
    if (slots_.empty()) slots_.resize(1024);
    for (;;) {
      const size_t mask = slots_.size() - 1;
      // Looks at neighbouring slots until it meets the same text or a free slot, wrapping round at
      // the end of the table.
      for (size_t at = Hash(date, time) & mask;; at = (at + 1) & mask) {
        Slot& s = slots_[at];
        if (s.used && starts_[size_t(s.start)].date == date && starts_[size_t(s.start)].time == time) return s.start;
        if (s.used) continue;
        // At most half the slots are filled, so a free one is always met. With 1024 slots, 512
        // starts fit and the 513th makes the table grow; the search then starts over, as the
        // places have moved.
        if ((used_ + 1) * 2 > slots_.size()) break;  // grows first
        s = Slot{int32_t(starts_.size()), true};
        starts_.push_back(Start{date, time, 0});
        ++used_;
        return s.start;
      }
      Grow();
    }
  }
  // Reads the moments of the starts placed.
  void Read() {
    std::vector<int32_t> order(starts_.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = int32_t(i);
    // The integer order need not follow the calendar; it only has to bring equal dates together.
    std::sort(order.begin(), order.end(),
              [&](int32_t a, int32_t b) { return starts_[size_t(a)].date < starts_[size_t(b)].date; });
    for (int32_t i : order) {
      Start& s = starts_[size_t(i)];
      // One byte more than is copied in, so texts of the full eight or five characters are still
      // ended.
      char date[9] = {}, time[6] = {};
      std::memcpy(date, &s.date, 8);
      std::memcpy(time, &s.time, 5);
      s.moment = 0;
      Moment(date, time, &s.moment);
    }
  }
  // Gives the moment only after Read has run, and must not be asked with -1.
  int64_t At(int32_t place) const { return starts_[size_t(place)].moment; }

 private:
  struct Start {
    uint64_t date = 0, time = 0;
    int64_t moment = 0;
  };
  // Slots hold an index into the starts and not the texts, so a place already handed out stays
  // valid when the table grows.
  struct Slot {
    int32_t start = 0;
    bool used = false;
  };
  static size_t Hash(uint64_t date, uint64_t time) {
    uint64_t h = (date ^ (time * 0x9E3779B97F4A7C15ull)) * 0xFF51AFD7ED558CCDull;
    // The mask keeps only low bits, so the high half is folded into them.
    return static_cast<size_t>(h ^ (h >> 32));
  }
  void Grow() {
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    const size_t mask = slots_.size() - 1;
    for (const Slot& s : old) {
      if (!s.used) continue;
      const Start& t = starts_[size_t(s.start)];
      // Positions depend on the mask, so each used slot is placed anew. The texts in a table are
      // distinct, so looking for a free slot is enough.
      size_t at = Hash(t.date, t.time) & mask;
      while (slots_[at].used) at = (at + 1) & mask;
      slots_[at] = s;
    }
  }
  std::vector<Slot> slots_;
  std::vector<Start> starts_;
  size_t used_ = 0;
};
}  // namespace

// Negative, zero or positive in the order of SortKey; 0 means the same start and the same number.
int CListaRezerwacji::CompareSort(const ReservationRecord& a, const ReservationRecord& b) {
  const SortKey x = KeyOf(a, 0), y = KeyOf(b, 0);
  return x < y ? -1 : y < x ? 1 : 0;
}

namespace {

// Sorts reservations by start and number, equal ones as they stood: each
// start read once, so that thousands sort without parsing dates at every
// comparison. The sorted records are made in `spare`, which then holds the
// records as they were.
void SortByStart(std::vector<ReservationRecord>& items, std::vector<ReservationRecord>& spare) {
  std::vector<int32_t> places(items.size());
  StartMoments moments;
  // All texts are placed before the one Read, which is what lets it take them grouped by date.
  for (size_t i = 0; i < items.size(); ++i) places[i] = moments.Place(items[i]);
  moments.Read();
  std::vector<SortKey> keys;
  keys.reserve(items.size());
  for (size_t i = 0; i < items.size(); ++i)
    keys.push_back(SortKey{places[i] >= 0 ? moments.At(places[i]) : KeyOf(items[i], 0).start, items[i].number, i});
  std::stable_sort(keys.begin(), keys.end());
  bool inOrder = true;
  // Each key sitting at its own index means the list was sorted already; then nothing is copied
  // and `spare` keeps what it had.
  for (size_t i = 0; i < keys.size() && inOrder; ++i) inOrder = keys[i].index == i;
  if (inOrder) return;
  spare.resize(items.size());
  // The index names the source: starts 30, 10, 20 sort to indexes 1, 2, 0, so the second record is
  // copied first.
  for (size_t i = 0; i < keys.size(); ++i) std::memcpy(&spare[i], &items[keys[i].index], sizeof spare[i]);
  items.swap(spare);
}

// The start date text of a record packed into 8 bytes when it ends in its
// field (the key of the start dates the list compares and shows), else
// false.
bool PackedDate(const ReservationRecord& r, uint64_t* key) {
  size_t length = 0;
  while (length < sizeof r.startDate && r.startDate[length]) ++length;
  if (length == sizeof r.startDate) return false;
  *key = 0;
  // The rest of the key stays zero, so equal dates give equal keys. A date such as "26.12.19"
  // fills all eight bytes.
  std::memcpy(key, r.startDate, length);
  return true;
}

// What the time zone the start moments were read in stands on: the TZ
// setting and the zone file it names (device, inode, length, modification).
std::string ZoneStanding() {
  const char* tz = std::getenv("TZ");
  // The sign in front keeps a TZ that is set but empty apart from one that is not set.
  std::string standing = tz ? std::string("=") + tz : std::string("-");
  std::string file;
  if (!tz) {
    file = "/etc/localtime";
  } else {
    // A leading colon is not part of the name: ":Europe/Warsaw" leads to
    // /usr/share/zoneinfo/Europe/Warsaw unless TZDIR names another directory.
    const char* name = tz[0] == ':' ? tz + 1 : tz;
    if (name[0] == '/') {
      file = name;
    } else if (name[0]) {
      const char* dir = std::getenv("TZDIR");
      file = std::string(dir && *dir ? dir : "/usr/share/zoneinfo") + "/" + name;
    }
  }
  struct stat st {};
  // When no such file exists, as with a rule text like "CET-1", the setting alone is the standing.
  // stat follows links, so pointing /etc/localtime at another zone changes the answer.
  if (!file.empty() && ::stat(file.c_str(), &st) == 0) {
    char text[96];
    std::snprintf(text, sizeof text, "|%llu|%llu|%lld|%lld.%09ld", static_cast<unsigned long long>(st.st_dev),
                  static_cast<unsigned long long>(st.st_ino), static_cast<long long>(st.st_size),
                  static_cast<long long>(st.st_mtim.tv_sec), st.st_mtim.tv_nsec);
    standing += text;
  }
  return standing;
}

// What the last whole read of the register gave: its reservations sorted
// as the list shows them (by start and number, equal ones in the
// register's order), with the start date of each among the dates they
// have. Used again while the register's files stand as the host vouched
// for before that read (no process has changed them since) and the time
// zone is the same.
struct KeptReservations {
  KeptRead<std::string> read;  // for the time zone's standing
  std::vector<ReservationRecord> sorted;
  std::vector<ReservationRecord> spare;  // the room the next read sorts in
  std::vector<int32_t> dateOf;  // index into dates, -1 when the date does not end in its field
  std::vector<uint64_t> dates;

  void Clear() {
    // Dropped together with the lists, so emptied data cannot be taken for a valid read. `spare`
    // is left out and keeps its room for the next sort.
    read.Drop();
    sorted.clear();
    dateOf.clear();
    dates.clear();
  }
};

// One store for the whole process, shared by every list object and used without a lock.
KeptReservations& Kept() {
  static KeptReservations kept;
  return kept;
}

// Reads the whole register into `kept` (sorted, dates found): 1 read, 0
// there is no register, -1 it could not be read.
int ReadWholeRegister(KeptReservations& kept) {
  kept.Clear();
  const int read = ForEachStoredReservation([&](const ReservationRecord& r) {
    kept.sorted.push_back(r);
    return true;
  }, [&](int32_t count) { kept.sorted.reserve(size_t(count)); });
  // A partly read register is thrown away. With no register the answer is 0 and the lists are
  // empty, which counts as a good read.
  if (read < 0) {
    kept.Clear();
    return read;
  }
  SortByStart(kept.sorted, kept.spare);
  std::unordered_map<uint64_t, int32_t> found;
  kept.dateOf.reserve(kept.sorted.size());
  // Runs after the sort, so that dateOf[i] belongs to sorted[i].
  for (const ReservationRecord& r : kept.sorted) {
    uint64_t key = 0;
    if (!PackedDate(r, &key)) {
      kept.dateOf.push_back(-1);
      continue;
    }
    // The first record with a date appends it and later ones reuse its index: dates A, A, B give
    // indexes 0, 0, 1 and two stored dates.
    auto [at, added] = found.try_emplace(key, int32_t(kept.dates.size()));
    if (added) kept.dates.push_back(key);
    kept.dateOf.push_back(at->second);
  }
  return read;
}

}  // namespace

void CListaRezerwacji::Sort() {
  std::vector<ReservationRecord> spare;
  SortByStart(items, spare);
}

// Fills items from the kept read and the current filters. Answers the number of rows, -2 when the
// register could not be read and -3 when memory ran out; in both failures the list is empty.
int CListaRezerwacji::LoadList() {
  MESORA_TRACE(-611505);
  items.clear();
  char today[9] = {};
  HostTodayDate(today);
  const std::string filter = data.filterText;
  const auto numberText = [](int number, char* text) {
    if (number < 0 || number > 9999) {
      std::snprintf(text, 16, "#%04d", number);
      return;
    }
    text[0] = '#';
    // Writes the digits from the right and pads with zeros, so 12 becomes "#0012". Numbers outside
    // 0 to 9999 took the slower formatting above, where 12345 gives "#12345".
    for (int i = 4; i >= 1; --i, number /= 10) text[i] = static_cast<char>('0' + number % 10);
    text[5] = 0;
  };
  KeptReservations& kept = Kept();
  try {
    // The register's files as they stand before the read: a change by any
    // station after this gives them another standing.
    char name[260] = {};
    const bool named = HostBuildRegisterFileName(GASTRO_REZERWACJE, name, "MMM", ".UNR", 'U') && name[0];
    RegisterStanding now;
    now.Take(named ? name : nullptr);
    const std::string zone = ZoneStanding();
    if (!kept.read.Holds(now, zone)) {
      if (ReadWholeRegister(kept) < 0) return -2;
      kept.read.Keep(now, zone);
    }
    // Every reservation listed: the kept ones as they are.
    if (dateMode == 0 && hallFilter < 0 && tableFilter < 0 && filter.empty()) {
      // A copy, because the kept records serve later loads and must not change with this list.
      items.assign(kept.sorted.begin(), kept.sorted.end());
      return Count();
    }
    // The date mode and the typed text decided once per start date, the
    // text in the date as shown ("2026.12.19") and in the number as "#0012".
    const size_t dateCount = kept.dates.size();
    std::vector<int8_t> dateShown(dateCount, 1), dateMatches(dateCount, 0);
    // Mode 1 lets through dates equal to today, mode 2 later ones and any other mode all dates.
    // With no typed text the match value is left alone.
    const auto shownFor = [&](const char* date, int8_t* shown, int8_t* matches) {
      const int against = dateMode != 0 ? HostCompareDates(date, today) : 0;
      *shown = dateMode == 1 ? against == 0 : dateMode == 2 ? against > 0 : 1;
      if (!filter.empty()) {
        char text[11] = {};
        HostConvertDateText(text, date);
        *matches = std::strstr(text, filter.c_str()) ? 1 : 0;
      }
    };
    for (size_t d = 0; d < dateCount; ++d) {
      char date[9] = {};
      std::memcpy(date, &kept.dates[d], 8);
      shownFor(date, &dateShown[d], &dateMatches[d]);
    }
    // -1 means not decided yet, 0 no match and 1 a match, so the search text is looked for once
    // per number. Without a search text no room is taken.
    std::vector<int8_t> numberMatches(filter.empty() ? 0 : size_t(kHighestNumber) + 1, -1);
    for (size_t i = 0; i < kept.sorted.size(); ++i) {
      const ReservationRecord& r = kept.sorted[i];
      int8_t shown = 1, inDate = 0;
      if (kept.dateOf[i] >= 0) {
        shown = dateShown[size_t(kept.dateOf[i])];
        inDate = dateMatches[size_t(kept.dateOf[i])];
      } else {
        // A date that does not end in its field has no shared entry and is judged for this record
        // alone.
        shownFor(r.startDate, &shown, &inDate);
      }
      if (!shown) continue;
      // A negative filter lets every hall or table through.
      int match = (hallFilter < 0 || r.hall == hallFilter) && (tableFilter < 0 || r.table == tableFilter) ? 1 : 0;
      if (!filter.empty()) {
        int8_t inNumber = r.number >= 0 && r.number <= kHighestNumber ? numberMatches[size_t(r.number)] : -1;
        if (inNumber < 0) {
          char number[16] = {};
          numberText(r.number, number);
          inNumber = std::strstr(number, filter.c_str()) ? 1 : 0;
          if (r.number >= 0 && r.number <= kHighestNumber) numberMatches[size_t(r.number)] = inNumber;
        }
        // A typed text replaces the hall and table filters, so a search reaches across all of
        // them. The date mode has been applied already and still counts.
        match = inDate + inNumber;
      }
      if (match) items.push_back(r);
    }
  } catch (const std::bad_alloc&) {
    // The kept read is given up too, since it may be half built and its memory is needed; the next
    // load reads the register again.
    kept.Clear();
    kept.sorted.shrink_to_fit();
    kept.spare.clear();
    kept.spare.shrink_to_fit();
    items.clear();
    items.shrink_to_fit();
    return -3;
  }
  return Count();
}

int CListaRezerwacji::Reload() {
  const int n = LoadList();
  // Makes the next row request in HandleEvent12 answer 0 once before texts are given again.
  changed = 1;
  if (n < 0) ReadFailed();
  // Counts an empty list as one row, so the current row drops to 0 and not to -1.
  const int rows = std::max(Count(), 1);
  if (data.currentRow >= rows) data.currentRow = static_cast<uint16_t>(rows - 1);
  return n;
}

bool CListaRezerwacji::IsMarked(int number) const {
  return std::find(marks.begin(), marks.end(), number) != marks.end();
}

// With `remove` set this switches the mark: a missing number is added (answer 0), a marked one is
// taken out (answer 1). With `remove` 0 it only tells whether the number is marked.
int CListaRezerwacji::ToggleMark(int number, int remove) {
  auto at = std::find(marks.begin(), marks.end(), number);
  if (at == marks.end()) {
    if (!remove) return 0;
    if (marks.size() == marks.capacity()) marks.reserve(marks.size() + 100);
    marks.push_back(number);
    return 0;
  }
  if (remove) marks.erase(at);
  return 1;
}

int CListaRezerwacji::ZmienStatusZaznaczonych(int status) {
  MESORA_TRACE(-611506);
  // A sorted copy, so the test below can search by halving while marks keeps the order in which
  // rows were marked.
  std::vector<int32_t> chosen = marks;
  std::sort(chosen.begin(), chosen.end());
  const int n = ChangeReservationStatus(
      status, [&](int number) { return std::binary_search(chosen.begin(), chosen.end(), number); }, true,
      "ZmienStatusZaznaczonych");
  // Marks survive a failed change, so the user can try again without marking the rows anew.
  if (n >= 0) marks.clear();
  return n;
}

// Answers 1 when the reservation was stored and 0 when it was refused, given up or failed; the
// user has been told or asked before each 0.
int CListaRezerwacji::NewReservation(ReservationForm* form) {
  MESORA_TRACE(-611507);
  if (CheckReservationForm(form) != 0) return 0;
  ReservationRecord wanted{};
  FormToReservation(*form, &wanted);
  // The whole-day times serve the overlap test only. The record keeps its empty times and is
  // stored with them.
  const char* startTime = wanted.startTime[0] ? wanted.startTime : "00:00";
  const char* endTime = wanted.endTime[0] ? wanted.endTime : "23:59";
  // Every stored reservation of the table counts, whatever the list shows;
  // a cancelled one holds no table.
  std::vector<int> overlapping;
  std::vector<int> used;
  const int read = ForEachStoredReservation([&](const ReservationRecord& r) {
    // The numbers in use are gathered in the same pass, before the table is tested, because a
    // number counts as taken in any hall and with any status.
    used.push_back(r.number);
    if (r.hall == newHall && r.table == newTable && r.status != kReservationCancelled &&
        ReservationOverlaps(&r, wanted.startDate, startTime, wanted.endDate, endTime))
      overlapping.push_back(r.number);
    return true;
  });
  if (read < 0) {
    ShowMessageBox("Uwaga"_mz,
                   "Nie udało się odczytać rezerwacji.\nNowej rezerwacji nie dodano, bo nie można sprawdzić terminu."_mz,
                   0x3C008);
    return 0;
  }
  // Each overlapping reservation is asked about separately, and one answer other than yes gives up
  // the whole addition.
  for (int number : overlapping)
    if (ShowMessageF("Uwaga"_mz,
                     "W podanym terminie już zarezerwowano stolik (nr rezerwacji %d). Czy na pewno chcesz dodać nową "
                     "rezerwację?"_mz,
                     0x16006, number) != kAnswerYes)
      return 0;
  // The counter wraps at 9999: a number still stored is passed over.
  int number = 0;
  for (int tries = 0; tries < kHighestNumber && number == 0; ++tries) {
    const int n = options.NextReservationNumber(1);
    // When 17 is still stored the loop asks for another number. After 9999 tries without a free
    // one `number` stays 0 and nothing is added.
    if (std::find(used.begin(), used.end(), n) == used.end()) number = n;
  }
  if (number == 0) {
    ShowMessageBox("Uwaga"_mz, "Brak wolnych numerów rezerwacji.\nUsuń zakończone rezerwacje."_mz, 0x3C008);
    return 0;
  }
  const int kept = dateMode;
  dateMode = 0;
  const int added = AddReservationNumbered(wanted.startDate, wanted.startTime, wanted.endDate, wanted.endTime,
                                           wanted.name, newHall, newTable, newOperator, number, options.ShiftNumber(0),
                                           nullptr, nullptr, nullptr);
  // Put back before the result is looked at, so a failed save does not leave the list in another
  // date mode.
  dateMode = kept;
  if (added < 0) {
    ShowMessageBox("Uwaga"_mz, "Nie udało się zapisać nowej rezerwacji."_mz, 0x3C008);
    return 0;
  }
  return 1;
}

// Searches the register record by record and writes the change back at the same index. Answers 1
// when written; otherwise the user gets a message and the answer is 0.
int CListaRezerwacji::UpdateReservation(int number, ReservationForm* form) {
  MESORA_TRACE(-611508);
  if (CheckReservationForm(form) != 0) return 0;
  ReservationsFile f;
  int failed = 0;
  if (f.Open(&failed) <= 0) {
    ShowMessageBox("Uwaga"_mz, "Nie udało się otworzyć listy rezerwacji.\nZmiany rezerwacji nie zapisano."_mz,
                   0x3C008);
    return 0;
  }
  ReservationRecord r;
  for (int32_t i = 0; i < f.count; ++i) {
    if (od_fseek(f.data, i, f.table, Descriptor(), &r) <= 0) break;
    if (r.number == 0 || r.number != number) continue;
    // Laid over the record just read, so fields the form does not carry keep their stored values.
    FormToReservation(*form, &r);
    // Reset with every edit, even one that leaves date and time alone.
    r.noticed = 0;
    if (za_fseek(f.data, i, f.table, Descriptor(), &r) > 0) return 1;
    // A failed write leaves the loop and ends in the same message as a number that was not found.
    break;
  }
  ShowMessageBoxF("Uwaga"_mz, "Nie udało się zapisać rezerwacji nr %d."_mz, 0x3C008, number);
  return 0;
}

void CListaRezerwacji::UpdateButtons(int) {
  // With no rows the buttons stay as they are, which keeps marking and status disabled after a
  // start on an empty list.
  if (Count() == 0) return;
  HostSetControlsFlag(dialogs::kDisabled, 0, kReservationMark, kReservationAdd, kReservationStatus, -1);
  HostRedrawControls(kReservationMark, kReservationAdd, kReservationStatus, -1);
}

// One entry point for the host's callbacks: slot 12 asks for list rows, slot 13 for the entries of
// the status chooser, and others go to the base dialog.
intptr_t CListaRezerwacji::HandleSlot(int slot, short a, short b) {
  return GuardedCallback(intptr_t{0}, [&]() -> intptr_t {
    if (slot == kRowsSlot) return HandleEvent12(a);
    if (slot == kStatusSlot) return HandleEvent13(a);
    return WDialogBase::HandleSlot(slot, a, b);
  });
}

// A negative row asks for the number of rows. Other rows get a pointer to one shared text buffer,
// which the next row request overwrites, so the text must be used before that.
intptr_t CListaRezerwacji::HandleEvent12(int row) {
  MESORA_TRACE(-611509);
  if (row < 0) return Count();
  if (changed) {
    changed = 0;
    return 0;
  }
  rowText_[0] = 0;
  // A row past the end gets an empty text and not a null pointer.
  if (row >= Count()) return reinterpret_cast<intptr_t>(rowText_);
  const ReservationRecord& r = items[size_t(row)];
  // Rows of the table the screen was opened for get style 2, so they stand out from the others.
  const char style = (r.table == newTable && r.hall == newHall) ? 2 : 1;
  char date[11] = {}, status[64] = {};
  HostConvertDateText(date, r.startDate);
  const int16_t statusValue = r.status;
  // A status the value table cannot format is shown as its bare number.
  if (HostFormatFieldValue(status, 0, &statusValue, kStatusValueTable) < 0) std::snprintf(status, sizeof status, "%d", r.status);
  // The difference is in seconds: 5400 is shown as "1h 30min".
  const int seconds = HostDateTimeDiff(r.startDate, r.endDate, r.startTime, r.endTime);
  const char mark[2] = {static_cast<char>(IsMarked(r.number) ? 0xAF : 0xAE), 0};
  std::snprintf(rowText_, sizeof rowText_, "\x01%d%s\r%c%s\r%c%.5s\r%c%dh %dmin\r%c%d\r%c%d\r%c%d\r%c%d\r%c%d\r%c%s\r%c%s\r",
                row + 1, mark, style, date, style, r.startTime, style, seconds / 3600, (seconds % 3600) / 60, style,
                r.number, style, r.table, style, r.hall, style, r.shift, style, r.operatorNo, style, status, style,
                r.name);
  return reinterpret_cast<intptr_t>(rowText_);
}

// The index of an entry is also the status ChangeStatus hands on, so the order of the texts must
// not change. Entry 0 means no change.
intptr_t CListaRezerwacji::HandleEvent13(int row) {
  static const char* const kEntries[] = {" (bez zmian)", " nowa", " potwierdzona", " zrealizowana", " anulowana",
                                         " (skasuj rezerwację)"_mz};
  if (row < 0) {
    WaiterRecord w{};
    const bool manager = operatorNumber > 0 && FindOperatorByNumber(&w, operatorNumber) > 0 &&
                         w.type == kOperatorManager;
    // The sixth entry, which deletes the reservation, is counted only for an operator found as a
    // manager.
    return manager ? 6 : 5;
  }
  return reinterpret_cast<intptr_t>(row < 6 ? kEntries[row] : " ???");
}

int CListaRezerwacji::RunForm(ReservationForm* form) {
  return HostRunDataDialog(kReservationFormTemplate, form, HostEdge<&ReservationEndTimeHandler, 0>);
}

int CListaRezerwacji::Search() {
  searchState = -2;
  // A typed search looks through all dates, whichever date button was used last.
  dateMode = 0;
  if (std::strlen(data.filterText) > kReservationFilterLength) {
    ShowMessageBoxF("Uwaga"_mz, "Szukany tekst może mieć najwyżej %d znaków."_mz, 0x3C008, kReservationFilterLength);
    data.filterText[kReservationFilterLength] = 0;
  }
  bool retried = false;
  // Runs at most twice. When nothing matches, the text is cleared and the list loaded again
  // without it; a second empty result ends the search.
  for (;;) {
    const int n = LoadList();
    if (n < 0) {
      ReadFailed();
      break;
    }
    if (n > 0) break;
    ShowMessageBoxF("Uwaga"_mz, "Brak rezerwacji spełniających kryteria"_mz, 0x3C008);
    if (retried) break;
    retried = true;
    data.filterText[0] = 0;
    searchState = -1;
  }
  searchState = -1;
  UpdateButtons(0);
  changed = 1;
  // Goes to the first match, or to the last row when the text was dropped and other reservations
  // are shown.
  data.currentRow = static_cast<uint16_t>(retried && Count() > 0 ? Count() - 1 : 0);
  HostUpdateDialogData(&data, dialogs::kDataToControls);
  HostRedrawControls(kReservationsHeader, kReservationsFilter, -1);
  return dialogs::kShowData;
}

int CListaRezerwacji::ChangeStatus() {
  HostThunk* rows = HostMakeThunk(this, kStatusSlot);
  int answer = dialogs::kHandled;
  {
    // The chooser lives in a block of its own, so it is gone before the callback it was given is
    // released below.
    OvSelectStatusRezerwacji chooser(rows, this);
    const int s = chooser.Select(0);
    ReleaseButtonListDialog(&chooser);
    // The upper limit is the entry count for this operator, 5 or 6, so the deleting entry 5 is
    // accepted from a manager only.
    if (s != dialogs::kCancel && s > 0 && s < HandleEvent13(-1)) {
      // Marked reservations come before the current row: with any mark set, the row under the
      // cursor changes only if it is marked too.
      if (!marks.empty()) {
        ZmienStatusZaznaczonych(s);
      } else if (Count() > 0 && data.currentRow < Count()) {
        ZmienStatusRezerwacji(s, items[data.currentRow].number);
      }
      answer = dialogs::kShowData;
      Reload();
      HostSetControlFlag(0, dialogs::kRepaint, 1);
    }
  }
  HostReleaseThunk(rows);
  return answer;
}

int CListaRezerwacji::Add() {
  ReservationForm form{};
  if (RunForm(&form) != dialogs::kOk) return dialogs::kHandled;
  // The answer is not needed, since refusals have been shown already and the list is read again
  // either way.
  NewReservation(&form);
  Reload();
  data.currentRow = 0;
  HostUpdateDialogData(&data, dialogs::kDataToControls);
  HostSetControlFlag(0, dialogs::kRepaint, 1);
  return dialogs::kShowData;
}

int CListaRezerwacji::Edit() {
  if (Count() == 0) {
    if (ShowMessageBox("Uwaga"_mz, "Lista rezerwacji jest pusta!\nUtworzyć nową rezerwację?"_mz, 0x16006) != kAnswerYes)
      return dialogs::kHandled;
    return Add();
  }
  // The current row may lie past the end of a list that has become shorter, so it is held to the
  // last row.
  const int row = std::min<int>(data.currentRow, Count() - 1);
  const int number = items[size_t(row)].number;
  ReservationForm form{};
  // The form is filled from the register and not from the loaded row, so it shows the stored texts
  // of now. A number that has gone missing ends here as well.
  if (ReadReservationForm(number, &form) <= 0) {
    ReadFailed();
    return dialogs::kHandled;
  }
  if (RunForm(&form) != dialogs::kOk) return dialogs::kHandled;
  UpdateReservation(number, &form);
  Reload();
  HostSetControlFlag(0, dialogs::kRepaint, 1);
  return dialogs::kShowData;
}

int CListaRezerwacji::HandleEvent(short controlId, short eventCode) {
  return GuardedDialogEvent(controlId, eventCode, [&] { return Event(controlId, eventCode); });
}

int CListaRezerwacji::Event(short controlId, short eventCode) {
  MESORA_TRACE(-611510);
  if (eventCode == dialogs::kStart) {
    // The keys' pictures, the background and, on a touch station, the
    // on-screen keyboard for the search text.
    static constexpr int kKeyPictures[][3] = {{0x8400, 28047, 28049}, {0x4900, 28022, 28029}, {0x5100, 28023, 28028},
                                              {0x7600, 28048, 28050}, {'-', 17066, -1},        {'+', 17066, -1},
                                              {0x5001, 16647, 28059}};
    for (const auto& k : kKeyPictures) HostSetControlIcon(k[0], k[1], k[2], 0, nullptr);
    if (HostScreenKeyboardVisible()) HostSetScreenKeyboardColor(0xE0FFFF);
    OvCustomBackground::Create(kReservationsBackground, 0xE0FFFF);
    PrepareDialogScreen(2);
    // Marking and status need a row, so they start disabled on an empty list; UpdateButtons
    // enables them once there are rows.
    if (Count() == 0) HostSetControlsFlag(dialogs::kDisabled, 1, kReservationMark, kReservationStatus, -1);
    return dialogs::kDefault;
  }
  if (eventCode == dialogs::kSelect && controlId == kReservationsList) {
    HostUpdateDialogData(&data, dialogs::kControlsToData);
    UpdateButtons(data.currentRow);
    return dialogs::kDefault;
  }
  if (eventCode == dialogs::kChange && controlId == kReservationsFilter) {
    HostUpdateDialogData(&data, dialogs::kControlsToData);
    return dialogs::kDefault;
  }
  if (eventCode != dialogs::kCommand) return dialogs::kDefault;
  // Ids such as 0x8400 are negative in a short (-31744); as an unsigned value they match the case
  // labels.
  const int id = static_cast<uint16_t>(controlId);
  // Held at 0 for an empty list, because clamp needs a lower limit that is not above the upper
  // one.
  const int last = std::max(Count() - 1, 0);
  auto moveTo = [&](int row) {
    // Steps past either end stop there: with 40 rows, a page down from row 30 asks for 48 and
    // lands on 39.
    data.currentRow = static_cast<uint16_t>(std::clamp(row, 0, last));
    HostSetControlValue(kReservationsList, data.currentRow);
    return kReservationsList;
  };
  switch (id) {
    case kReservationsToday:
    case kReservationsAll:
    case kReservationsLater:
      dateMode = id == kReservationsToday ? 1 : id == kReservationsAll ? 0 : 2;
      // The date buttons also drop the table filter, while the hall filter stays.
      tableFilter = -1;
      Reload();
      HostSetControlFlag(0, dialogs::kRepaint, 1);
      return dialogs::kShowData;
    case kPageUp:
      return moveTo(data.currentRow - kPageRows);
    case kPageDown:
      return moveTo(data.currentRow + kPageRows);
    case kEndKey:
    case kLastKey:
      return moveTo(last);
    case kHomeKey:
    case kFirstKey:
      return moveTo(0);
    case kReservationMark: {
      HostUpdateDialogData(&data, dialogs::kControlsToData);
      if (Count() == 0) return dialogs::kHandled;
      ToggleMark(items[std::min<size_t>(data.currentRow, items.size() - 1)].number, 1);
      // Moves on one row, so neighbouring rows can be marked by pressing repeatedly; the last row
      // stays current.
      if (data.currentRow < last) ++data.currentRow;
      changed = 1;
      HostUpdateDialogData(&data, dialogs::kDataToControls);
      HostRedrawControls(0x5802, -1);
      HostSetControlFlag(0, dialogs::kRepaint, 1);
      return dialogs::kShowData;
    }
    case kReservationSearch:
      HostUpdateDialogData(&data, dialogs::kControlsToData);
      return Search();
    case kReservationStatus:
      HostUpdateDialogData(&data, dialogs::kControlsToData);
      // Marks can outlast the rows on show, so an empty list still allows a status change while
      // something is marked.
      if (Count() == 0 && marks.empty()) return dialogs::kHandled;
      return ChangeStatus();
    case kReservationEdit:
      HostUpdateDialogData(&data, dialogs::kControlsToData);
      return Edit();
    case kReservationAdd:
      return Add();
    case kDeleteKey:
      data.filterText[0] = 0;
      return Search();
    case kTitle:
      return dialogs::kHandled;
    default:
      break;
  }
  if (id == kBackspace || (id >= 0x20 && id <= 0xFF)) {
    // Typing edits the search text and shows it, but loads nothing; the list changes when the
    // search is started.
    const size_t n = std::strlen(data.filterText);
    if (id == kBackspace) {
      if (n > 0) data.filterText[n - 1] = 0;
    } else if (n < kReservationFilterLength) {
      data.filterText[n] = static_cast<char>(id);
      // The ending zero moves along with each character; at full length further characters are
      // ignored.
      data.filterText[n + 1] = 0;
    }
    HostUpdateDialogData(&data, dialogs::kDataToControls);
    HostRedrawControls(kReservationsFilter, -1);
    return dialogs::kHandled;
  }
  return dialogs::kDefault;
}

// Answers the chosen reservation's number, 0 for an empty list, -1 when the dialog was left
// without OK, and -2 or -3 from a failed load. The chosen record is also put into the register's
// current record for the caller.
int CListaRezerwacji::Run(int table, int hall, const char* title, int operatorNo) {
  MESORA_TRACE(-611511);
  tableFilter = table;
  hallFilter = hall;
  titleText = title ? title : "";
  operatorNumber = operatorNo;
  auto* current = static_cast<ReservationRecord*>(Descriptor()->currentRecord);
  const int loaded = LoadList();
  if (loaded < 0) {
    // Running out of memory (-3) is passed on without a message.
    if (loaded == -2) ReadFailed();
    return loaded;
  }
  if (loaded == 0) std::memset(current, 0, sizeof *current);
  // Opens on the last row, the one with the latest start in the sorted order.
  data.currentRow = static_cast<uint16_t>(loaded > 0 ? loaded - 1 : 0);
  HostThunk* handlers[2] = {HostMakeThunk(this, kEventSlot), HostMakeThunk(this, kRowsSlot)};
  const int end = HostRunDialog(this, kReservationsListTemplate, &data, handlers, 2);
  for (HostThunk* h : handlers) HostReleaseThunk(h);
  if (end != dialogs::kOk) {
    items.clear();
    // Zeroed so that a cancelled choice does not leave an earlier record looking like the chosen
    // one.
    std::memset(current, 0, sizeof *current);
    return -1;
  }
  if (items.empty()) return 0;
  const ReservationRecord& chosen = items[std::min<size_t>(data.currentRow, items.size() - 1)];
  std::memcpy(current, &chosen, sizeof chosen);
  return chosen.number;
}

// --- the status chooser

OvSelectStatusRezerwacji::OvSelectStatusRezerwacji(HostThunk* rows, CListaRezerwacji* owner)
    : OvSelectCombo(rows, owner, nullptr, kReservationStatusTemplate, 16642, 15, 3, 0, 5) {
  MESORA_TRACE(-611512);
  SetupCombo(48, 2);
}

OvSelectStatusRezerwacji::~OvSelectStatusRezerwacji() = default;

int OvSelectStatusRezerwacji::HandleEvent(short controlId, short eventCode) {
  return GuardedDialogEvent(controlId, eventCode, [&] { return Event(controlId, eventCode); });
}

int OvSelectStatusRezerwacji::Event(short controlId, short eventCode) {
  // The base chooser handles the event first, and its answer is returned whatever is done to the
  // background here.
  const int answer = OvSelectCombo::HandleEvent(controlId, eventCode);
  // On a touch screen the hidden background is shown at the start; its colour is set only when the
  // control was found (answer other than -1).
  if (eventCode == dialogs::kStart && HostTouchScreenFlag() != 0 &&
      HostSetControlFlag(kChooserBackground, dialogs::kHidden, 0) != -1)
    HostSetControlColor(kChooserBackground, 0xE0FFFF);
  return answer;
}

int OpenReservations(int table, int hall, const char* title, int operatorNo) {
  MESORA_TRACE(-611513);
  CListaRezerwacji list;
  // Table and hall serve twice: as the filters of the list and as the place a new reservation is
  // stored for.
  list.newTable = table;
  list.newHall = hall;
  list.newOperator = operatorNo;
  // Loaded before the list runs, because adding a reservation takes its number and shift from
  // these options.
  list.options.Load();
  return list.Run(table, hall, title, operatorNo);
}

}  // namespace mesora
