/*
 * Shows the open kitchen orders as tiles on a full screen and keeps them current by a timer.
 * Records of this terminal's printers go from the kitchen register into records_, are sorted and
 * cut into groups of one order and course, and the groups are put on tiles; the lists then ask for
 * their rows one by one. Tick looks for a changed file and calls Reload, after which the tiles are
 * placed again. Groups and tiles hold indexes into records_, so grouping has to follow a load and
 * placing has to follow grouping.
 */
#include "module/kitchen_display/kitchen_display.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <vector>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "platform/types.h"
#include "module/core/log.h"
#include "module/core/messages.h"
#include "module/core/opcje.h"
#include "module/core/register_catalogue.h"
#include "module/core/register_files.h"
#include "module/core/registers.h"
#include "module/screen/runmode.h"
#include "module/core/settings_store.h"
#include "module/inc/host_edge.h"
#include "module/inc/run_dialog.h"
#include "module/inc/text_field.h"
#include "module/inc/trace.h"
#include "module/kitchen_display/kitchen_display_ids.h"

namespace mesora {

using namespace kitchen_options;
using namespace kitchen_ids;

// An order's colour is its identDok modulo 19, so its courses share one: 40 gives entry 2. The 19
// is written out again in UpdateTileBar and SetScrollButtons and must change together with this
// size.
const uint32_t kKitchenTilePalette[19] = {0xC8C834, 0xC8A0A0, 0x6464C8, 0x82A8FF, 0x64C864, 0x78C4FF, 0xCAA0C0,
                                          0xCA809B, 0x809DCA, 0x9BCAA0, 0xA0FFA8, 0xA0FFFF, 0xFFD2AC, 0xFFACE8,
                                          0xFFFFAC, 0x78C4FF, 0x34C8C8, 0xB488FF, 0xC8FF78};

namespace {

constexpr int kGrowStep = 100;
// The place in this table is the bit in the column mask and the case number in ItemCells. Each
// entry is a letter, a width and a title; KitchenColumnWidths finds the title by skipping digits
// and minus signs, so a title must not begin with one.
constexpr const char* kColumnLayouts[10] = {"p6Czas",  "l-1Nazwa",       "l10Symbol", "c6Ilość"_mz,
                                          "c6Il.wszyst.", "l5Jm.", "c3Status", "p6Na kiedy",
                                          "p6Pozostało"_mz, "c6Masa"};

struct ViewTable {
  int columns;
  int rows;
  int x[3];
  int y[3];
  int barWidth;
  int barHeight;
  int headerOffset;   // from the bar's row
  int listOffset;
  int listHeight[3];  // per row
  int scrollWidth;    // the two scroll buttons together
};

// Positions for a screen of 100 by 30; PlaceTiles adds what a larger window has to spare. Zeros
// stand in the places that a view with fewer columns or rows does not reach. In the last view the
// header and the list have the same offset, which works because PlaceTiles hides the headers
// there.
constexpr ViewTable kViews[5] = {
    {3, 2, {1, 35, 69}, {1, 15, 0}, 31, 2, 2, 3, {10, 9, 0}, 6},
    {2, 2, {1, 52, 0}, {1, 15, 0}, 49, 2, 2, 3, {10, 9, 0}, 6},
    {3, 1, {1, 35, 69}, {1, 0, 0}, 31, 2, 2, 3, {23, 0, 0}, 6},
    {1, 1, {1, 0, 0}, {1, 0, 0}, 99, 2, 2, 3, {23, 0, 0}, 8},
    {3, 3, {1, 35, 69}, {1, 10, 19}, 31, 1, 1, 1, {7, 7, 7}, 4},
};

// A number outside 0..4 falls back to view 0, not to the nearest one: 7 gives 0. This keeps
// kViews[] from being read past its end.
int ClampView(int v) { return v < 0 || v > 4 ? 0 : v; }

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Longer results are cut at 1023 characters by vsnprintf.
std::string Format(const char* format, ...) {
  char buffer[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return buffer;
}

std::string Thousandths(int32_t value) { return Format("%g", value / 1000.0); }

// Seconds from the record's entry to now.
int SecondsSinceEntry(const KitchenItemRecord& r) {
  char today[9], now[9];
  HostTodayDate(today);
  HostCurrentTime(now);
  const std::string date = KitchenText(r.entryDate), time = KitchenText(r.entryTime);
  return HostDateTimeDiff(date.c_str(), today, time.c_str(), now);
}

// Whole minutes, rounded down: 3725 seconds give "1:02". A negative span, from an entry time later
// than now, shows as "0:00".
std::string HoursMinutes(int seconds) {
  if (seconds < 0) seconds = 0;
  return Format("%d:%02d", seconds / 3600, seconds / 60 % 60);
}

// The time text of entry + minutes (wrapping past midnight).
std::string TimePlusMinutes(const char* time, int minutes) {
  // The seconds may be missing, but without hours and minutes the result is empty. "23:50" plus 20
  // is 1450 minutes, which gives "00:10"; adding 1440 before the second remainder keeps negative
  // minutes in range.
  int h = 0, m = 0, s = 0;
  if (std::sscanf(time, "%d:%d:%d", &h, &m, &s) < 2) return "";
  int total = ((h * 60 + m + minutes) % 1440 + 1440) % 1440;
  return Format("%02d:%02d", total / 60, total % 60);
}

}  // namespace

// The order of the tests is the priority: an item with flag 0x2000 gets 4 even if it also has
// notes. The result is put in front of a cell's text as one character, and 0 means no such
// character.
char KitchenStyleByte(const KitchenItemRecord& r) {
  if (r.itemFlags & 0x2000) return 4;
  if (r.itemFlags & 0x40) return 5;
  if (r.orderFlags & 0x100) return 4;
  if (r.notes[0]) return 2;
  return 0;
}

// Works out how many cells the window offers beyond 100 by 30 and returns whether there are any.
// With 1280 usable pixels and cells 10 wide there are 127 columns, so 27 are extra. The extras are
// not negative, so a smaller window keeps the base layout.
bool CPelnyEkran::Measure(const RECT& window, int frameWidth, int frameHeight, int cellWidth, int cellHeight) {
  left = window.left;
  top = window.top;
  right = window.right;
  bottom = window.bottom;
  if (cellWidth <= 0 || cellHeight <= 0) return false;
  columns = (right - left - frameWidth) / cellWidth - 1;
  rows = (bottom - top - frameHeight) / cellHeight - 1;
  extraColumns = std::max(0, columns - 100);
  extraRows = std::max(0, rows - 30);
  return extraColumns > 0 || extraRows > 0;
}

KitchenViewGrid KitchenGridOfView(int view) {
  const ViewTable& v = kViews[ClampView(view)];
  return {v.columns, v.rows};
}

// Any stored number becomes a view from 0 to 4: 7 gives 2, and so does -7, whose remainder is -2.
int KitchenViewFromSetting(long value) {
  // |LONG_MIN| does not exist: take the remainder first.
  const long r = value % 5;
  return static_cast<int>(r < 0 ? -r : r);
}

// Takes the part of each chosen column before its title: mask 3 gives "p6", a return, "l-1" and a
// return. The order is the same as in KitchenColumnHeader and ItemCells, on which the match of
// cells to columns rests.
std::string KitchenColumnWidths(uint16_t mask) {
  std::string out;
  for (int i = 0; i < 10; ++i)
    if (mask & (1u << i)) {
      const char* column = kColumnLayouts[i];
      const char* title = column + 1;
      while (*title == '-' || (*title >= '0' && *title <= '9')) ++title;
      out.append(column, static_cast<size_t>(title - column));
      out += '\r';
    }
  return out;
}

std::string KitchenColumnHeader(uint16_t mask) {
  std::string out;
  for (int i = 0; i < 10; ++i)
    if (mask & (1u << i)) {
      out += kColumnLayouts[i];
      out += '\r';
    }
  return out;
}

// ---------------------------------------------------------------- object

CKuchnia2::CKuchnia2() {
  MESORA_TRACE(-41700);
  options_.Load();
  int32_t view = 0;  // the store's %ld is 32-bit
  // The low 16 bits of the answer tell whether the setting was read; if they are not 0, the view
  // is 0.
  if ((IniFileCall(1, "Gastro", "KuchniaWidok", "%ld", &view) & 0xFFFF) != 0) view = 0;
  viewMode_ = requestedView_ = KitchenViewFromSetting(view);
  // The tables are loaded once and the register is closed again; TableText looks them up later
  // without opening it.
  if (tables_.Open(1) == 1) {
    tables_.LoadAll(0);
    tables_.Close();
  }
  restartMinutes_ = 30;
  int minutes = 0;
  // A missing setting or one below 1 leaves the 30 minutes set above.
  if ((IniFileCall(1, "Gastro", "AutoRestart", "%d", &minutes) & 0xFFFF) == 0 && minutes >= 1) {
    // Minutes x 60 must stay a count of seconds: longer is as good as never.
    restartMinutes_ = std::min(minutes, INT_MAX / 60);
  }
}

CKuchnia2::~CKuchnia2() {
  GuardedCallback([&] {
    // SortKitchenRecordsByKeys swaps the record array with its scratch array, so after a sort
    // either pointer may own either block. Both of each pair have to be freed.
    std::free(records_);
    std::free(sorted_);
    std::free(archiveSorted_);
    std::free(archive_);
    std::free(messages_);
    std::free(groups_);
    std::free(archiveGroups_);
  });
}

// The kept state is dropped first, so that Reload cannot take the emptied block for the result of
// an unchanged read.
void CKuchnia2::FreeRecords() {
  keptRecords_.Drop();
  std::free(records_);
  records_ = nullptr;
  recordCount_ = recordCapacity_ = 0;
}

// Grows by a single step whatever the need, which is enough because the caller asks for one record
// more than it has. Capacity goes 100, 200, 300, 450, and on -1 the old block is still valid.
int CKuchnia2::GrowRecords(int need) {
  if (need <= recordCapacity_) return 0;
  const int capacity = recordCapacity_ + std::max(kGrowStep, recordCapacity_ / 2);
  void* p = std::realloc(records_, static_cast<size_t>(capacity) * sizeof(KitchenItemRecord));
  if (!p) return -1;
  records_ = static_cast<KitchenItemRecord*>(p);
  recordCapacity_ = capacity;
  return 0;
}

int CKuchnia2::GrowMessages(int need) {
  if (need <= messageCapacity_) return 0;
  const int capacity = messageCapacity_ + kGrowStep;
  void* p = std::realloc(messages_, static_cast<size_t>(capacity) * sizeof(KitchenItemRecord));
  if (!p) return -1;
  messages_ = static_cast<KitchenItemRecord*>(p);
  // New places are zeroed because identDok 0 marks a free place for TakeMessage.
  std::memset(messages_ + messageCapacity_, 0, static_cast<size_t>(capacity - messageCapacity_) * sizeof *messages_);
  messageCapacity_ = capacity;
  return 0;
}

// Adds a kitchen message once. Each reload meets the same message records again, and the match on
// identDok keeps them from being added twice. A place whose identDok is 0 is used before the array
// grows. The entry time and date become the moment of taking, written into a copy because the
// record belongs to the caller.
void CKuchnia2::TakeMessage(const KitchenItemRecord& record) {
  for (int i = 0; i < messageCount_; ++i)
    if (messages_[i].identDok == record.identDok && messages_[i].identDok != 0) return;
  int slot = -1;
  for (int i = 0; i < messageCount_ && slot < 0; ++i)
    if (messages_[i].identDok == 0) slot = i;
  if (slot < 0) {
    if (GrowMessages(messageCount_ + 1) != 0) return;
    slot = messageCount_++;
  }
  KitchenItemRecord r = record;
  HostCurrentTime(r.entryTime);
  HostTodayDate(r.entryDate);
  std::memcpy(&messages_[slot], &r, sizeof r);
  messagesChanged_ = 1;
}

// Fills records_ from the open register and returns the count, or -1 when memory ran out. Messages
// go to messages_ instead, and corrections are added into the line they correct. The result is in
// register order, so GroupOrders has to run before tiles use it. With purge set, old records lead
// to one question and are deleted at the end.
int CKuchnia2::LoadRecords(int purge) {
  MESORA_TRACE(-41701);
  // The block of the last load is filled again.
  keptRecords_.Drop();
  recordCount_ = 0;
  char today[9];
  HostTodayDate(today);
  const uint16_t printers = options_.Block().printers;
  bool asked = false, purgeAnswer = false;
  int result = 0;
  // Each record as read; false stops the load (memory ran out).
  const auto take = [&](const KitchenItemRecord& r) -> bool {
    // Room for one more record and one more message is made before anything else, so the branches
    // below can append without checking.
    if (GrowRecords(recordCount_ + 1) != 0 || GrowMessages(messageCount_ + 1) != 0) {
      result = -1;
      return false;
    }
    // A record's age matters only to the purge.
    if (purge && r.entryDate[0] && HostCompareDates(today, KitchenText(r.entryDate).c_str()) >= 2) {
      if (!asked) {
        asked = true;
        purgeAnswer = ShowMessageBox("uwaga",
                                     "Znaleziono zapisy dla kuchni nieobsłużone od ponad dwóch dni. Czy należy je "
                                     "usunąć?"_mz,
                                     0x2009) == 0x5009;
      }
      if (purgeAnswer) return true;
    }
    if ((r.printerMask & printers) == 0) return true;
    // Separator lines skip the message, product and quantity rules; of the filters only the purge
    // and the printers apply to them.
    if (r.itemFlags & 0x4000) {
      std::memcpy(&records_[recordCount_++], &r, sizeof r);
      return true;
    }
    if (r.messageMark == 1) {
      TakeMessage(r);
      return true;
    }
    if (r.product == 0 && r.identDok == 0) return true;
    // A negative quantity corrects a line read earlier: 3000 and -1000 leave 2000, and a line
    // brought to 0 stays and shows "anul". Five fields must match and separators do not count.
    // Without a match the record is stored as a line of its own.
    if (r.quantity < 0) {
      for (int i = 0; i < recordCount_; ++i) {
        KitchenItemRecord& l = records_[i];
        if (l.identDok == r.identDok && l.itemNumber == r.itemNumber && l.course == r.course &&
            l.product == r.product && l.warehouse == r.warehouse && !(l.itemFlags & 0x4000)) {
          // Saturating: a damaged quantity never wraps into a big order.
          const int64_t sum = int64_t{l.quantity} + r.quantity;
          l.quantity = static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
          return true;
        }
      }
    }
    std::memcpy(&records_[recordCount_++], &r, sizeof r);
    return true;
  };
  // The records many at a time (the host checks the file once per call);
  // where a stretch cannot be read, one by one from there, so the load
  // stops at the record that cannot be read as it always did.
  constexpr int kBatch = 256;
  const KitchenItemRecord* seen[kBatch];
  // Copied out first when purging: the purge question may make register
  // calls, which end what the host lends.
  std::vector<KitchenItemRecord> batch(purge ? kBatch : 0);
  bool going = true;
  int n = 0;
  while (going) {
    const int have = ViewRecords(n, kBatch, seen);
    if (have <= 0) break;
    if (purge) {
      for (int i = 0; i < have; ++i) std::memcpy(&batch[size_t(i)], seen[i], sizeof(KitchenItemRecord));
      for (int i = 0; i < have && going; ++i) going = take(batch[size_t(i)]);
    } else {
      for (int i = 0; i < have && going; ++i) going = take(*seen[i]);
    }
    n += have;
  }
  // Goes on from the record where the batches stopped; the first failed read, at the end of the
  // register as well, ends the load without an error.
  for (; going; ++n) {
    if (ReadRecord(n) != 0) break;
    KitchenItemRecord r;
    std::memcpy(&r, Current(), sizeof r);
    going = take(r);
  }
  // Deleting waits until the reading is over, so the record numbers used by the loops above do not
  // shift under them.
  if (purge) {
    if (purgeAnswer) {
      char limit[9] = {};
      HostAddDays(limit, today, -2);
      if (DeleteRecordsUpTo(limit) != 0)
        ModuleLogStepF("CKuchnia2::LoadRecords", 'X', "DeleteRecordsUpTo(%s) nieudane", limit);
    }
    int64_t moment = 0;
    // Characters 6 and 7 of "YY.MM.DD" are the day, so the archive is cleared only by a purging
    // load on the first day of a month, as with "24.05.01".
    if (HostParseDate(today, "00:00:00", &moment) == 1 && today[6] == '0' && today[7] == '1') {
      char limit[9] = {};
      HostAddDays(limit, today, -30);
      if (DeleteOldArchiveRecords(limit) != 0)
        ModuleLogStepF("CKuchnia2::LoadRecords", 'X', "DeleteOldArchiveRecords(%s) nieudane", limit);
    }
  }
  return result < 0 ? -1 : recordCount_;
}

namespace {

// A well-formed date ("YY.MM.DD") or time ("HH:MM:SS") text: such texts
// order as their moments do, character by character.
bool Shaped(const char* t, char separator) {
  for (int i = 0; i < 8; ++i) {
    const bool sep = i == 2 || i == 5;
    if (sep ? t[i] != separator : (t[i] < '0' || t[i] > '9')) return false;
  }
  return t[8] == 0;
}

// Dates, then times, ascending; the host compares the texts of another form.
int CompareMoments(const char* dateA, const char* timeA, const char* dateB, const char* timeB) {
  int c;
  if (Shaped(dateA, '.') && Shaped(dateB, '.'))
    c = std::memcmp(dateA, dateB, 8);
  else
    c = HostCompareDates(dateA, dateB);
  if (c != 0) return c < 0 ? -1 : 1;
  if (Shaped(timeA, ':') && Shaped(timeB, ':')) {
    c = std::memcmp(timeA, timeB, 8);
  } else {
    const int s = HostSecondsBetween(timeB, timeA);
    c = s;
  }
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

}  // namespace

// The one comparator for four sorts, told apart by sortKind_: 1 for the display's records, 3 for
// the archive's, 2 for groups oldest first and 4 for groups newest first. Setting the wrong kind
// before Sort would read records as groups.
int CKuchnia2::CompareSort(const void* pa, const void* pb) {
  if (sortKind_ == 1 || sortKind_ == 3) {
    // The keys only, each read from its place (the records are packed).
    auto field = [](const void* r, size_t offset, auto* out) {
      std::memcpy(out, static_cast<const char*>(r) + offset, sizeof *out);
    };
    int32_t ia, ib;
    field(pa, offsetof(KitchenItemRecord, identDok), &ia);
    field(pb, offsetof(KitchenItemRecord, identDok), &ib);
    if (ia != ib) return ia < ib ? -1 : 1;
    int16_t a16, b16;
    for (size_t offset : {offsetof(KitchenItemRecord, course), offsetof(KitchenItemRecord, linePosition),
                          offsetof(KitchenItemRecord, addOn)}) {
      field(pa, offset, &a16);
      field(pb, offset, &b16);
      if (a16 != b16) return a16 < b16 ? -1 : 1;
    }
    char da[9], ta[9], db[9], tb[9];
    field(pa, offsetof(KitchenItemRecord, entryDate), &da);
    field(pa, offsetof(KitchenItemRecord, entryTime), &ta);
    field(pb, offsetof(KitchenItemRecord, entryDate), &db);
    field(pb, offsetof(KitchenItemRecord, entryTime), &tb);
    da[8] = ta[8] = db[8] = tb[8] = 0;
    return CompareMoments(da, ta, db, tb);
  }
  KitchenOrderGroup a, b;
  std::memcpy(&a, pa, sizeof a);
  std::memcpy(&b, pb, sizeof b);
  int c = CompareMoments(a.date, a.time, b.date, b.time);
  // Turns the ascending result round for the archive, so that the newest group comes first.
  if (sortKind_ == 4) c = -c;
  return c;
}

// Needs records sorted by identDok and course, because a record is compared only with the last
// group. Order 7 with courses 1, 1, 2 gives two groups: first 0 with count 2, and first 2 with
// count 1. A group's moment is that of its first record, done or entered as byDone says. On -1 the
// array holds the groups formed so far.
int FormKitchenGroups(const KitchenItemRecord* records, int count, KitchenOrderGroup** groups, int* groupCount,
               bool byDone) {
  // The old array is released and the local capacity starts at 0 again, so the caller must hold no
  // pointers to groups across this call.
  std::free(*groups);
  *groups = nullptr;
  *groupCount = 0;
  int capacity = 0;
  for (int i = 0; i < count; ++i) {
    const KitchenItemRecord& r = records[i];
    if (*groupCount > 0) {
      KitchenOrderGroup& g = (*groups)[*groupCount - 1];
      if (g.identDok == r.identDok && g.course == r.course) {
        ++g.count;
        continue;
      }
    }
    if (*groupCount == capacity) {
      void* p = std::realloc(*groups, static_cast<size_t>(capacity + 100) * sizeof(KitchenOrderGroup));
      if (!p) return -1;
      *groups = static_cast<KitchenOrderGroup*>(p);
      capacity += 100;
    }
    KitchenOrderGroup g{};
    g.identDok = r.identDok;
    g.course = r.course;
    g.orderNumber = r.orderNumber;
    std::memcpy(g.date, byDone ? r.doneDate : r.entryDate, 9);
    std::memcpy(g.time, byDone ? r.doneTime : r.entryTime, 9);
    g.date[8] = g.time[8] = 0;
    g.first = i;
    g.count = 1;
    (*groups)[(*groupCount)++] = g;
  }
  return *groupCount;
}

namespace {

// The sort keys of a record of the display's order (order, course, line,
// add-on, entry date and time), when its date and time are well formed.
struct RecordKey {
  int32_t identDok;
  int16_t course, linePosition, addOn;
  // Date and time set side by side, 8 characters each without a terminator, so that one memcmp
  // orders both.
  char moment[16];
  // The record's place before sorting; the copy into the scratch array picks the record by it.
  int32_t at;
};

bool ShapedPrefix(const char* t, char separator) {
  for (int i = 0; i < 8; ++i) {
    const bool sep = i == 2 || i == 5;
    if (sep ? t[i] != separator : (t[i] < '0' || t[i] > '9')) return false;
  }
  return true;
}

}  // namespace

// Sorts small keys, copies each record once into scratch in their order, then swaps the two
// arrays. False means that nothing was moved, because a date or time is not well formed or memory
// ran out, and the caller then uses the host's sort. After true, pointers into the old array no
// longer point at the caller's records.
bool SortKitchenRecordsByKeys(KitchenItemRecord*& records, int count, int& capacity, KitchenItemRecord*& scratch,
                               int& scratchCapacity) {
  std::vector<RecordKey> keys(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    const KitchenItemRecord& r = records[i];
    if (!ShapedPrefix(r.entryDate, '.') || !ShapedPrefix(r.entryTime, ':')) return false;
    RecordKey& k = keys[size_t(i)];
    k.identDok = r.identDok;
    k.course = r.course;
    k.linePosition = r.linePosition;
    k.addOn = r.addOn;
    std::memcpy(k.moment, r.entryDate, 8);
    std::memcpy(k.moment + 8, r.entryTime, 8);
    k.at = i;
  }
  // The order CompareSort gives such records; stable, as the host's sort.
  std::stable_sort(keys.begin(), keys.end(), [](const RecordKey& a, const RecordKey& b) {
    if (a.identDok != b.identDok) return a.identDok < b.identDok;
    if (a.course != b.course) return a.course < b.course;
    if (a.linePosition != b.linePosition) return a.linePosition < b.linePosition;
    if (a.addOn != b.addOn) return a.addOn < b.addOn;
    return std::memcmp(a.moment, b.moment, sizeof a.moment) < 0;
  });
  // Scratch is made as large as the whole capacity and not just the count: after the swap it
  // becomes the record array, and GrowRecords relies on the capacity that goes with it.
  if (scratchCapacity < capacity) {
    void* p = std::realloc(scratch, static_cast<size_t>(capacity) * sizeof(KitchenItemRecord));
    if (!p) return false;
    scratch = static_cast<KitchenItemRecord*>(p);
    scratchCapacity = capacity;
  }
  for (int i = 0; i < count; ++i) std::memcpy(&scratch[i], &records[keys[size_t(i)].at], sizeof *scratch);
  std::swap(records, scratch);
  std::swap(capacity, scratchCapacity);
  return true;
}

// Brings the records of one order and course together, forms the groups and sorts them oldest
// first. Sorting the groups leaves records_ alone, so their first indexes stay right. The result
// is the number of groups, or -1 without memory.
int CKuchnia2::GroupOrders() {
  MESORA_TRACE(-41702);
  sortKind_ = 1;
  // Records of well-formed moments (nearly always) by their keys; the rest
  // through the host's sort and the comparator.
  if (recordCount_ > 0 && !SortKitchenRecordsByKeys(records_, recordCount_, recordCapacity_, sorted_, sortedCapacity_))
    Sort(records_, recordCount_, sizeof(KitchenItemRecord));
  if (FormKitchenGroups(records_, recordCount_, &groups_, &groupCount_, false) < 0) return -1;
  sortKind_ = 2;
  if (groupCount_ > 0) Sort(groups_, groupCount_, sizeof(KitchenOrderGroup));
  return groupCount_;
}

int CKuchnia2::Reload() {
  MESORA_TRACE(-41703);
  // The register's files as they stand before the read: a change by any
  // station after this gives them another standing.
  char name[260] = {};
  RegisterStanding now;
  now.Take(BuildRegisterFileName(GASTRO_KUCHNIA, 0, name) ? name : nullptr);
  const uint16_t printers = options_.Block().printers;
  // Records and groups as the last read left them, when nothing changed.
  if (!keptRecords_.Holds(now, printers)) {
    bool loaded = false;
    if (Open(GASTRO_KUCHNIA) == 0) {
      loaded = LoadRecords(0) >= 0;
      Close();
    } else {
      FreeRecords();
    }
    // GroupOrders is called even when the load failed, so that the groups fit whatever records are
    // left. Only a read that went well in both steps is kept; otherwise the next Reload reads
    // again.
    loaded = GroupOrders() >= 0 && loaded;
    if (loaded) keptRecords_.Keep(now, printers);
  }
  // The tiles are checked also when the kept records were used, since an order may have left its
  // tile in the meantime.
  if (AutoPlaceOrders()) ShowPage(0);
  return recordCount_;
}

// Loads and groups without keeping the result, so the first Reload afterwards reads the register
// again.
void LoadKitchenDisplay(CKuchnia2& display, int purge) {
  MESORA_TRACE(-41704);
  if (display.Open(GASTRO_KUCHNIA) == 0) {
    display.LoadRecords(purge);
    display.Close();
  }
  display.GroupOrders();
}

// ---------------------------------------------------------------- tiles

int CKuchnia2::TilesPerPage() const {
  const ViewTable& v = kViews[ClampView(viewMode_)];
  return v.columns * v.rows;
}

// Puts the group of this order and course on a tile. The same order as before only gets fresh
// indexes and counts, without a repaint; a different or vanished one clears the tile first. The
// result is 0 when the order stayed, or when an empty tile stays empty.
int CKuchnia2::AssignTile(int tile, int identDok, int course) {
  MESORA_TRACE(-41705);
  if (tile < 0 || tile >= kKitchenTiles) return 0;
  Tile& t = tiles_[tile];
  int found = -1;
  for (int i = groupCount_ - 1; i >= 0 && found < 0; --i)
    if (groups_[i].identDok == identDok && groups_[i].course == course) found = i;
  int cleared = 0;
  if (found < 0 || t.identDok != identDok || t.course != course) {
    const bool had = t.identDok != 0;
    t = Tile{};
    t.repaintPending = 1;
    cleared = had || found >= 0 ? 1 : 0;
  }
  if (found >= 0) {
    const KitchenOrderGroup& g = groups_[found];
    t.identDok = g.identDok;
    t.course = g.course;
    t.orderNumber = g.orderNumber;
    t.first = g.first;
    t.count = g.count;
  }
  return cleared;
}

// Moves by whole pages and fills the tiles from pageStart_; a step of 0 fills the same page anew.
// With 14 groups and 6 tiles the last page starts at 13 - 13 % 6 = 12, and a further step returns
// there.
void CKuchnia2::ShowPage(int step) {
  MESORA_TRACE(-41706);
  const int per = TilesPerPage();
  pageStart_ += step * per;
  if (pageStart_ >= groupCount_) pageStart_ = groupCount_ > 0 ? (groupCount_ - 1) - (groupCount_ - 1) % per : 0;
  if (pageStart_ < 0) pageStart_ = 0;
  for (int i = 0; i < kKitchenTiles; ++i) {
    const int g = pageStart_ + i;
    if (i < per && g < groupCount_) {
      AssignTile(i, groups_[g].identDok, groups_[g].course);
    } else {
      tiles_[i] = Tile{};
    }
    tiles_[i].repaintPending = 1;
    UpdateTileBar(i, nullptr, 0, 1);
    RedrawTile(i);
    // The scroll buttons come last, as they depend on the tile's new row count.
    SetScrollButtons(i);
  }
}

// Keeps orders already on tiles, closes the gaps left by those that are gone and fills up with
// groups after the lowest one shown. With 8 groups and 6 tiles holding groups 2, 3 and 5, the
// tiles become 2, 3, 5, 4, 6, 7. Groups before the lowest stay on earlier pages. The result is 1
// when a tile or the page start changed.
int CKuchnia2::AutoPlaceOrders() {
  MESORA_TRACE(-41707);
  const int per = TilesPerPage();
  int collected[kKitchenTiles];
  int n = 0;
  for (int t = 0; t < kKitchenTiles; ++t) {
    if (!tiles_[t].identDok) continue;
    for (int g = 0; g < groupCount_; ++g)
      if (groups_[g].identDok == tiles_[t].identDok && groups_[g].course == tiles_[t].course) {
        if (n < per) collected[n++] = g;
        break;
      }
  }
  if (n == 0) {
    for (int g = 0; g < groupCount_ && n < per; ++g) collected[n++] = g;
  } else {
    const int lowest = *std::min_element(collected, collected + n);
    for (int g = lowest + 1; g < groupCount_ && n < per; ++g)
      if (std::find(collected, collected + n, g) == collected + n) collected[n++] = g;
  }
  int changed = 0;
  for (int t = 0; t < per; ++t) {
    const Tile before = tiles_[t];
    if (t < n) {
      AssignTile(t, groups_[collected[t]].identDok, groups_[collected[t]].course);
    } else if (tiles_[t].identDok) {
      tiles_[t] = Tile{};
    }
    // A difference in repaintPending alone does not count as a change, which is why the fields are
    // compared one by one after the quick test.
    if (std::memcmp(&before, &tiles_[t], sizeof before) != 0 && (before.identDok != tiles_[t].identDok ||
                                                                   before.course != tiles_[t].course ||
                                                                   before.count != tiles_[t].count ||
                                                                   before.first != tiles_[t].first)) {
      changed = 1;
      tiles_[t].repaintPending = 1;
      UpdateTileBar(t, nullptr, 0, 1);
    }
  }
  int start = 0;
  if (tiles_[0].identDok)
    for (int g = 0; g < groupCount_; ++g)
      if (groups_[g].identDok == tiles_[0].identDok && groups_[g].course == tiles_[0].course) {
        // The page start follows the first tile: group 8 with 6 tiles a page gives 8 - 2 = 6.
        start = g - g % per;
        break;
      }
  if (start != pageStart_) {
    pageStart_ = start;
    changed = 1;
  }
  return changed;
}

// Null for an empty tile and for indexes outside records_, which can happen between a reload and
// the next placing of tiles.
const KitchenItemRecord* CKuchnia2::TileFirst(int t) const {
  const Tile& tile = tiles_[t];
  if (!tile.identDok || tile.count <= 0 || tile.first < 0 || tile.first >= recordCount_) return nullptr;
  return &records_[tile.first];
}

int CKuchnia2::TileOfControl(int control) const {
  // Each tile has one bar, list and header id but two scroll ids: tile 2 owns kTileScroll + 4 and
  // + 5.
  for (int t = 0; t < kKitchenTiles; ++t)
    if (control == kTileBar + t || control == kTileList + t || control == kTileHeader + t ||
        control == kTileScroll + 2 * t || control == kTileScroll + 2 * t + 1)
      return t;
  return -1;
}

uint16_t CKuchnia2::CurrentMask() const {
  return viewMode_ == 1 ? options_.Block().wideColumns : options_.Block().narrowColumns;
}

std::string CKuchnia2::WaiterName(int number) {
  if (number <= 0) return "";
  WaiterRecord w{};
  if (waiters_.FindOperatorByNumber(&w, number) > 0) return KitchenText(w.name);
  return "";
}

// Hall 2, table 5 gives "Stolik:2/5", or "2/5" in the archive; in halls up to 1 only the table is
// named. A description stored for the table replaces the whole text.
std::string CKuchnia2::TableText(const KitchenItemRecord& r, bool archive) {
  std::string text;
  if (r.hall == 0 && r.table == 0) return text;
  if (r.hall > 1)
    text = archive ? Format("%d/%d", r.hall, r.table) : Format("Stolik:%d/%d", r.hall, r.table);
  else
    text = archive ? Format("%d", r.table) : Format("Stolik:%d", r.table);
  if (r.table != 0) {
    TableRecord wanted{};
    wanted.hall = r.hall;
    wanted.table = r.table;
    TableRecord found = wanted;
    tables_.FindRecord(&found);
    // The search starts from a copy of the wanted record, so a copy that comes back unchanged
    // means there is nothing to take a description from.
    if (std::memcmp(&found, &wanted, sizeof found) != 0) {
      const std::string d = KitchenText(found.description);
      if (!d.empty()) text = d.substr(0, 255);
    }
  }
  return text;
}

void CKuchnia2::OrderInfoText(char* out, int outSize, const KitchenItemRecord* first, int orderNo, int course) {
  MESORA_TRACE(-41708);
  if (!out || outSize <= 0) return;
  out[0] = 0;
  if (!first) return;
  const uint16_t view = options_.OrderView();
  const std::string table = TableText(*first, false);
  const std::string courseText = course > 0 ? Format("Danie:%d ", course) : "";
  const std::string waiter = (view & kInfoWaiter) ? WaiterName(first->operatorNumber) : "";
  const std::string notes = (view & kInfoNotes) ? KitchenText(first->orderNotes) : "";
  std::string info;
  // A home delivery has its own form, whatever the view options say: number and waiter are shown,
  // course and notes are not. The literal is split after \x02 because the D that follows is a
  // hexadecimal digit and would be taken into the escape.
  if (first->orderFlags & 0x100)
    info = Format("#%04d \x02" "DOST DO DOMU\x01 %s %s", orderNo, table.c_str(), WaiterName(first->operatorNumber).c_str());
  else if (view & kInfoNumber)
    info = Format("#%04d %s%s %s %s", orderNo, courseText.c_str(), table.c_str(), waiter.c_str(), notes.c_str());
  else
    info = Format("%s%s %s %s", courseText.c_str(), table.c_str(), waiter.c_str(), notes.c_str());
  PutText(out, static_cast<size_t>(outSize), info.c_str());
}

// Builds the bar's text and colour; out receives the text when given, and the control is touched
// only if paint is set. An empty tile gets an empty text and 0xFFFFFFFF as its colour.
void CKuchnia2::UpdateTileBar(int tile, char* out, int outSize, int paint) {
  MESORA_TRACE(-41709);
  if (tile < 0 || tile >= kKitchenTiles) return;
  const Tile& t = tiles_[tile];
  char info[512] = {};
  std::string text;
  uint32_t colour = 0xFFFFFFFF;
  if (t.identDok) {
    // Unsigned before the remainder, so a negative identDok still gives an index from 0 to 18.
    colour = kKitchenTilePalette[static_cast<uint32_t>(t.identDok) % 19];
    if (options_.OrderView() & kInfoOnBar) {
      OrderInfoText(info, sizeof info, TileFirst(tile), t.orderNumber, t.course);
      text = std::string("\x01" "c\x01") + info;
    } else {
      text = "\x01" "c\x01Gotowe";
    }
  }
  if (out && outSize > 0) PutText(out, static_cast<size_t>(outSize), text.c_str());
  if (!paint) return;
  HostSetControlText(kTileBar + tile, text.c_str());
  HostSetControlColor(kTileBar + tile, colour);
  HostRedrawControl(kTileBar + tile);
}

std::string CKuchnia2::NameCell(const KitchenItemRecord& r) {
  std::string prefix;
  if (r.state == 2) {
    prefix = std::string("\x01o\x01\x03", 4);
  } else if (char s = KitchenStyleByte(r)) {
    prefix = std::string(1, s);
  }
  const std::string name = KitchenText(r.name), notes = KitchenText(r.notes);
  const bool takeaway = (r.itemFlags & 0x2000) != 0;
  if (options_.OrderView() & kAlternateNotes) {
    // Tick lets the counter run 1, 2, 3 and back to 0, so phase 3 shows the notes in one tick out
    // of four and the name in the others. An item without notes and without flag 0x2000 keeps
    // showing its name.
    const int phase = ticksSinceCheck_ % 5;
    if (phase >= 3) {
      if (takeaway) return prefix + "NA WYNOS " + notes;
      if (!notes.empty()) return prefix + notes;
    }
    return prefix + name;
  }
  if (takeaway) return notes.empty() ? prefix + "NA WYNOS " + name : prefix + "NA WYNOS " + name + "(" + notes + ")";
  return notes.empty() ? prefix + name : prefix + name + "(" + notes + ")";
}

// Builds one list row: a cell for each column in the mask, ended by a return even when empty, so
// that later cells stay in their columns. A separator has dashes in the name column and nothing
// elsewhere.
std::string CKuchnia2::ItemCells(const KitchenItemRecord& r, uint16_t mask) {
  std::string row;
  const bool separator = (r.itemFlags & 0x4000) != 0;
  for (int i = 0; i < 10; ++i) {
    if (!(mask & (1u << i))) continue;
    std::string cell;
    if (separator) {
      if (i == 1) cell = "---------------------";
    } else {
      switch (i) {
        case 0:
          cell = HoursMinutes(SecondsSinceEntry(r));
          break;
        case 1:
          cell = NameCell(r);
          break;
        case 2:
          cell = KitchenText(r.symbol);
          break;
        case 3:
          cell = r.quantity == 0 ? "anul" : Thousandths(r.quantity);
          break;
        case 4: {
          // Adds up the same product and warehouse over all the loaded orders, leaving out lines
          // in state 2. The sum is 64-bit because many large quantities could pass the range of
          // one.
          int64_t sum = 0;
          for (int k = 0; k < recordCount_; ++k) {
            const KitchenItemRecord& o = records_[k];
            if (o.product == r.product && o.warehouse == r.warehouse && o.state != 2 && !(o.itemFlags & 0x4000))
              sum += o.quantity;
          }
          cell = Format("%g", static_cast<double>(sum) / 1000.0);
          break;
        }
        case 5:
          cell = KitchenText(r.unit);
          break;
        case 6:
          cell = r.state == 2 ? "G" : r.state == 1 ? "R" : "";
          break;
        case 7:
          if (r.timerMinutes) cell = TimePlusMinutes(KitchenText(r.entryTime).c_str(), r.timerMinutes);
          break;
        case 8:
          if (r.timerMinutes) {
            // A 15-minute timer 600 seconds after entry leaves 900 - 600 = 300, shown as "0:05";
            // once it is below zero the cell shows "!!!".
            const int left = r.timerMinutes * 60 - SecondsSinceEntry(r);
            cell = left < 0 ? "!!!" : HoursMinutes(left);
          }
          break;
        case 9:
          cell = Thousandths(r.cookWeight);
          break;
      }
    }
    row += cell;
    row += '\r';
  }
  return row;
}

int CKuchnia2::TileRowCount(int tile) const {
  if (tile < 0 || tile >= kKitchenTiles) return 0;
  // Whole pages of the visible list, so that a page never shows the rows
  // of another order.
  const int rows = TileListRows(tile);
  const int visible = VisibleRows(tile);
  // Rounded up to full pages: 12 rows in a list of 10 count as 20, and TileRowText answers null
  // for the rows past the end.
  return rows == 0 ? 0 : (rows + visible - 1) / visible * visible;
}

// Must share out extraRows as PlaceTiles does, or paging would not fit the list drawn. With 7
// extra rows over 3 tile rows each gets 2 and the last one 3. The row is held to 2 because a view
// with few columns would lead tile 8 past the three heights.
int CKuchnia2::VisibleRows(int tile) const {
  const ViewTable& v = kViews[ClampView(viewMode_)];
  const int row = std::min(tile / v.columns, 2);
  const int extra = extraRows / std::max(1, v.rows) + (row == v.rows - 1 ? extraRows % std::max(1, v.rows) : 0);
  return std::max(1, v.listHeight[row] + extra);
}

int CKuchnia2::TileListRows(int t) const {
  const Tile& tile = tiles_[t];
  if (!tile.identDok) return 0;
  // One row more when the order's text is not on the bar: it then stands as the first row of the
  // list.
  return tile.count + ((options_.OrderView() & kInfoOnBar) ? 0 : 1);
}

// The text is built in row_ and lives until the next row is asked for. A pending repaint costs one
// null answer, which also clears the flag. Item rows are shifted by one when row 0 holds the
// order's text.
const char* CKuchnia2::TileRowText(int tile, int row) {
  MESORA_TRACE(-41710);
  if (tile < 0 || tile >= kKitchenTiles) return nullptr;
  Tile& t = tiles_[tile];
  const bool infoRow = !(options_.OrderView() & kInfoOnBar);
  if (row < 0) return nullptr;
  if (t.repaintPending) {
    t.repaintPending = 0;
    return nullptr;
  }
  if (!t.identDok) return nullptr;
  if (infoRow && row == 0) {
    char info[512];
    OrderInfoText(info, sizeof info, TileFirst(tile), t.orderNumber, t.course);
    // The length of 9 is the byte \xFF, six digits, a return and \x02. The literal is split after
    // \xFF so that the digits do not become part of the escape.
    row_ = std::string("\xFF" "600000\r\x02", 9) + info;
    return row_.c_str();
  }
  const int index = row - (infoRow ? 1 : 0);
  if (index < 0 || index >= t.count || t.first + index >= recordCount_) return nullptr;
  row_ = ItemCells(records_[t.first + index], CurrentMask());
  return row_.c_str();
}

intptr_t CKuchnia2::HandleSlot(int slot, short a, short b) {
  // Slots 2 to 10 are the lists of tiles 0 to 8; a negative row asks for the count.
  if (slot >= 2 && slot <= 10) {
    return GuardedCallback<intptr_t>(0, [&]() -> intptr_t {
      if (a < 0) return TileRowCount(slot - 2);
      return reinterpret_cast<intptr_t>(TileRowText(slot - 2, a));
    });
  }
  return WDialogBase::HandleSlot(slot, a, b);
}

// ---------------------------------------------------------------- layout

void CKuchnia2::SetScrollButtons(int t) {
  const ViewTable& v = kViews[ClampView(viewMode_)];
  const int per = TilesPerPage();
  const int up = kTileScroll + 2 * t, down = up + 1;
  HostPlacement bar{};
  if (HostGetControlPlacement(kTileBar + t, &bar) != 0) return;
  const int visible = VisibleRows(t);
  const bool scroll = t < per && tiles_[t].identDok && TileListRows(t) > visible;
  const int column = t % v.columns;
  // The full width is worked out from the view and not read from the bar, which may already be
  // narrowed by an earlier call.
  const int width = v.barWidth + extraColumns / v.columns + (column < extraColumns % v.columns ? 1 : 0);
  // In view 0 a bar of 31 columns shrinks to 25 and the two buttons take 3 each in the space it
  // gives up.
  bar.width = static_cast<int16_t>(scroll ? width - v.scrollWidth : width);
  HostSetControlPlacement(kTileBar + t, &bar);
  if (!scroll) {
    HostSetControlsFlag(dialogs::kHidden, 1, up, down, -1);
    return;
  }
  const uint32_t colour = kKitchenTilePalette[static_cast<uint32_t>(tiles_[t].identDok) % 19];
  HostPlacement b = bar;
  b.width = static_cast<int16_t>(v.scrollWidth / 2);
  b.x = static_cast<int16_t>(bar.x + bar.width);
  HostSetControlPlacement(up, &b);
  b.x = static_cast<int16_t>(b.x + b.width);
  HostSetControlPlacement(down, &b);
  HostSetControlsFlag(dialogs::kHidden, 0, up, down, -1);
  HostSetControlColor(up, colour);
  HostSetControlColor(down, colour);
  const int current = HostGetControlSelection(kTileList + t);
  // Up is off while the selection is on the first page, down when one more page would pass the
  // last row. With 12 rows, 10 visible and row 0 selected, up is off and down is on.
  HostSetControlFlag(up, dialogs::kDisabled, current < visible ? 1 : 0);
  HostSetControlFlag(down, dialogs::kDisabled, current + visible >= TileListRows(t) ? 1 : 0);
}

void CKuchnia2::RedrawTile(int t) { HostRedrawControl(kTileList + t); }

void CKuchnia2::MarkAllTiles() {
  for (Tile& t : tiles_) t.repaintPending = 1;
}

void CKuchnia2::PlaceTiles() {
  const ViewTable& v = kViews[ClampView(viewMode_)];
  int columnStart[3] = {}, columnExtra[3] = {}, rowStart[3] = {}, rowExtra[3] = {};
  // Spare columns go one each to the leftmost tiles: 8 over 3 columns are 3, 3 and 2, with starts
  // shifted by 0, 3 and 6. Spare rows differ: their remainder goes to the bottom row.
  for (int c = 0, acc = 0; c < v.columns; ++c) {
    columnExtra[c] = extraColumns / v.columns + (c < extraColumns % v.columns ? 1 : 0);
    columnStart[c] = acc;
    acc += columnExtra[c];
  }
  for (int r = 0, acc = 0; r < v.rows; ++r) {
    rowExtra[r] = extraRows / v.rows + (r == v.rows - 1 ? extraRows % v.rows : 0);
    rowStart[r] = acc;
    acc += rowExtra[r];
  }
  const std::string header = KitchenColumnHeader(CurrentMask());
  const std::string columns = KitchenColumnWidths(CurrentMask());
  const int per = v.columns * v.rows;
  for (int t = 0; t < kKitchenTiles; ++t) {
    HostSetControlText(kTileHeader + t, header.c_str());
    // The list takes the columns without their titles: the header above it
    // shows them.
    HostSetControlText(kTileList + t, columns.c_str());
    if (t >= per) {
      HostSetControlsFlag(dialogs::kHidden, 1, kTileBar + t, kTileList + t, kTileHeader + t, kTileScroll + 2 * t,
                          kTileScroll + 2 * t + 1, -1);
      continue;
    }
    const int c = t % v.columns, r = t / v.columns;
    const int x = v.x[c] + columnStart[c], y = v.y[r] + rowStart[r];
    const int w = v.barWidth + columnExtra[c];
    HostPlacement bar{static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(w),
                      static_cast<int16_t>(v.barHeight)};
    HostPlacement head{static_cast<int16_t>(x), static_cast<int16_t>(y + v.headerOffset), static_cast<int16_t>(w), 1};
    HostPlacement list{static_cast<int16_t>(x), static_cast<int16_t>(y + v.listOffset), static_cast<int16_t>(w),
                       static_cast<int16_t>(v.listHeight[r] + rowExtra[r])};
    HostSetControlPlacement(kTileBar + t, &bar);
    HostSetControlPlacement(kTileHeader + t, &head);
    HostSetControlPlacement(kTileList + t, &list);
    HostSetControlsFlag(dialogs::kHidden, 0, kTileBar + t, kTileList + t, -1);
    HostSetControlFlag(kTileHeader + t, dialogs::kHidden, viewMode_ == 4 ? 1 : 0);
    // Hidden for now; SetScrollButtons shows them for tiles with more rows than fit, so ShowPage
    // has to follow.
    HostSetControlsFlag(dialogs::kHidden, 1, kTileScroll + 2 * t, kTileScroll + 2 * t + 1, -1);
  }
}

// Switches to a view, or with a negative mode lays out the current one again. The layout is saved
// under the old number before viewMode_ changes, and the new view's layout is loaded after
// PlaceTiles, which would otherwise write over it.
void CKuchnia2::ApplyView(int mode) {
  MESORA_TRACE(-41711);
  if (mode >= 0 && mode != viewMode_) {
    HostSaveLayout(kScreenTemplate, viewMode_);
    viewMode_ = ClampView(mode);
  }
  requestedView_ = viewMode_;
  PlaceTiles();
  HostLoadLayout(kScreenTemplate, viewMode_);
}

void CKuchnia2::RequestView(int mode) {
  mode = ClampView(mode);
  if (mode == viewMode_) return;
  requestedView_ = mode;
  for (int t = 0; t < kKitchenTiles; ++t) HostSetControlFlag(kTileHeader + t, dialogs::kHidden, 1);
  // The host's posted commands go to its menus, not to a running screen:
  // the new view is applied here, as the command 17476 would.
  HandleEvent(static_cast<short>(kApplyViewCommand), dialogs::kCommand);
}

void CKuchnia2::StoreView() { IniFileCall(2, "Gastro", "KuchniaWidok", "%ld", static_cast<int32_t>(viewMode_)); }

// ---------------------------------------------------------------- periodic work

void CKuchnia2::SoundAlarm() const { options_.PlayAlarm(0); }

void CKuchnia2::ShowInfoButton() {
  // The flag is needed beside the count, because a message put into a free place leaves
  // messageCount_ as it was.
  if (messageCount_ == messagesShown_ && !messagesChanged_) return;
  messagesChanged_ = 0;
  int waiting = 0;
  for (int i = 0; i < messageCount_; ++i)
    if (messages_[i].identDok != 0) ++waiting;
  messagesShown_ = messageCount_;
  if (waiting) {
    HostSetControlText(kInfoButton, Format("\x01" "c\x01%d Info", waiting).c_str());
    HostSetControlColor(kInfoButton, 0x46FF0000);
  } else {
    HostSetControlText(kInfoButton, "");
    HostSetControlColor(kInfoButton, 0xFFFFFFFF);
  }
  HostRedrawControl(kInfoButton);
}

// Colours a page button on every second call while there are orders before or after the page,
// which makes it blink.
void CKuchnia2::BlinkPageButtons() {
  const bool before = pageStart_ > 0;
  const bool after = pageStart_ + TilesPerPage() < groupCount_;
  const bool odd = (blink_++ & 1) != 0;
  HostSetControlColor(kMinusButton, before && odd ? 0x00FF00 : 0xFFFFFFFF);
  HostSetControlColor(kPlusButton, after && odd ? 0x0000FF : 0xFFFFFFFF);
  HostRedrawControls(kMinusButton, kPlusButton, -1);
}

// Work of one timer tick: the restart, the buttons, the check of the register, the placing of
// orders and last the repaint. A due restart ends the screen and skips the rest. Ticks are counted
// as seconds: a setting of 30 minutes ends the screen at tick 1801.
void CKuchnia2::Tick() {
  MESORA_TRACE(-41712);
  ++ticksSinceCheck_;
  ++ticksSinceInput_;
  ++ticksSinceStart_;
  if ((options_.Block().other & kAutoRestart) && int64_t{ticksSinceStart_} > int64_t{restartMinutes_} * 60) {
    EndScreen(kRestartResult);
    return;
  }
  ShowInfoButton();
  BlinkPageButtons();
  // The register is looked at on every fourth tick. Events other than ticks set this counter to 0
  // in HandleEvent, so the check waits while the screen is being used.
  if (ticksSinceCheck_ >= 4) {
    ticksSinceCheck_ = 0;
    char name[260] = {};
    BuildRegisterFileName(GASTRO_KUCHNIA, 0, name);
    int64_t stamp = -1, size = -1;
    const bool read = HostFileStamp(name, &stamp, &size) == 1;
    // A change written within the file system's clock tick of the one seen
    // leaves the same time and size, so a file changed in the last two
    // seconds is read again (the reload itself is cheap while the register's
    // files stand as they were read).
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const bool recent = read && int64_t(now.tv_sec) * 1000000000 + now.tv_nsec - stamp < 2000000000LL;
    // A file whose stamp cannot be read counts as changed, so Reload decides what to show. The
    // seen values stay as they were in that case.
    const bool changed = !read || recent || stamp != seenStampNs_ || size != seenSize_;
    if (read) {
      seenStampNs_ = stamp;
      seenSize_ = size;
    }
    if (changed) {
      const int before = recordCount_;
      Reload();
      ShowPage(0);
      // The alarm follows a growing number of records, not just any change: a finished item or a
      // new note makes no sound.
      if (recordCount_ > before) SoundAlarm();
    }
    ShowMessages(1, 0);
  }
  bool marked = false;
  if (!(options_.Block().other & kNoAutoPlace) && AutoPlaceOrders()) {
    ShowPage(0);
    marked = true;
  }
  for (int t = 0; t < kKitchenTiles; ++t) {
    const Tile& tile = tiles_[t];
    // Orders with a note are repainted at each tick, because NameCell may be switching between the
    // name and the note.
    for (int i = 0; i < tile.count && tile.identDok; ++i)
      if (tile.first + i < recordCount_ && records_[tile.first + i].notes[0]) {
        tiles_[t].repaintPending = 1;
        marked = true;
        break;
      }
  }
  // From the 20th tick without other events all tiles are repainted at each tick, which keeps the
  // time columns moving.
  if (ticksSinceInput_ >= 20) {
    MarkAllTiles();
    marked = true;
  }
  if (marked)
    for (int t = 0; t < kKitchenTiles; ++t)
      if (tiles_[t].repaintPending) RedrawTile(t);
}

// The flag stops ticks that still arrive after the end was asked for from working on the screen.
int CKuchnia2::EndScreen(int code) {
  ended_ = true;
  HostEndDialog(code);
  return dialogs::kHandled;
}

void CKuchnia2::OnStart() {
  if (dedicated_ && ActivateRunningInstance(1) != 0) {
    EndScreen(kEndResult);
    return;
  }
  if (HostScreenKeyboardVisible()) HostSetScreenKeyboardColor(0xE0FFFF);
  if (dedicated_) HostSetScreenOption(0x40000, 1);
  static const int32_t movers[] = {kBackground, 10, kMinusButton, 21, kPlusButton, 21, kInfoButton, 21,
                                   kClockButton, 21, kArchiveButton, 21, 16842, 21, 16844, 21, 16845, 21,
                                   16847, 21, 16850, 21, kConfigButton, 21, kEndButton, 21, kCodeLine, 21};
  HostAttachMover(movers, static_cast<int>(sizeof movers / sizeof movers[0] / 2));
  int32_t window[4] = {};
  if (HostMainWindowArea(window) == 0) {
    const RECT r{window[0], window[1], window[2], window[3]};
    // Measured before ApplyView, because PlaceTiles shares out the extra cells found here.
    if (Measure(r, 0, HostCellSize(2), HostCellSize(0), HostCellSize(1)))
      HostResizeDialog(100 + extraColumns, 30 + extraRows);
  }
  savedModeFlags_ = HostModeFlags();
  // The old flags are kept so that the closing event can put them back.
  HostModeFlags() = savedModeFlags_ | 0x10;
  HostSetControlColor(kBackground, 0xE0FFFF);
  if (!(options_.Block().other & kNoClock)) clock_ = HostAttachClock(kClockButton) == 0;
  HostSetDialogTimer(1000);
  ApplyView(-1);
  ShowPage(0);
  GastroOptionsRecord record{};
  HostReadWriteConfigRecord(-1, kGastroOptionsRecordNo, &record, sizeof record);
  HostSetControlFlag(kConfigButton, dialogs::kDisabled, (record.kitchenSettings & 0x2) ? 0 : 1);
}

// Takes the screen's events. Ticks are answered first, so they do not reset the idle counters as
// other events do. Digits go to ScannedKey, known commands are handled in the switch, and what is
// left is offered to ConfirmFromTile, whose -1 means that the event was not for a tile.
int CKuchnia2::HandleEvent(short controlId, short eventCode) {
  return GuardedDialogEvent(controlId, eventCode, [&]() -> int {
    MESORA_TRACE(-41713);
    if (eventCode == dialogs::kTick) {
      if (!ended_) Tick();
      return dialogs::kHandled;
    }
    ticksSinceCheck_ = 0;
    ticksSinceInput_ = 0;
    switch (eventCode) {
      case dialogs::kStart:
        OnStart();
        return dialogs::kDefault;
      case dialogs::kClosing:
        HostSaveLayout(kScreenTemplate, viewMode_);
        HostModeFlags() = savedModeFlags_;
        if (dedicated_) HostSetScreenOption(0x40000, 0);
        return dialogs::kDefault;
      case 7:
        return 17;
      case 8:
        return dialogs::kHandled;
      default:
        break;
    }
    if (eventCode == dialogs::kTypedKey) {
      lastSelected_ = controlId;
      if (controlId >= '0' && controlId <= '9') return ScannedKey(controlId);
      const int r = ConfirmFromTile(controlId, eventCode);
      return r == -1 ? dialogs::kDefault : dialogs::kHandled;
    }
    if (eventCode == dialogs::kCommand) {
      if (controlId >= '0' && controlId <= '9') return ScannedKey(controlId);
      // Ids above 32767 arrive as negative shorts.
      switch (static_cast<uint16_t>(controlId)) {
        case kEndButton:
        case 17:
          StoreView();
          return EndScreen(kEndResult);
        // Key 27 does nothing on a dedicated screen. Elsewhere it ends the screen without storing
        // the view, unlike the end button.
        case 27:
          if (dedicated_) return dialogs::kHandled;
          return EndScreen(kEndResult);
        case 0x0D:
          return ScannedKey('\r');
        case kMinusButton:
          ShowPage(-1);
          return dialogs::kHandled;
        case kPlusButton:
          ShowPage(+1);
          return dialogs::kHandled;
        case 16842:
          RequestView(3);
          return dialogs::kHandled;
        case 16844:
          RequestView(2);
          return dialogs::kHandled;
        case 16845:
          RequestView(1);
          return dialogs::kHandled;
        case 16847:
          RequestView(0);
          return dialogs::kHandled;
        case 16850:
          RequestView(4);
          return dialogs::kHandled;
        case 0x4300:
          RequestView((viewMode_ + 1) % 5);
          return dialogs::kHandled;
        case kApplyViewCommand:
          ApplyView(requestedView_);
          ShowPage(0);
          HostSetControlFlag(0, dialogs::kRepaint, 1);
          return dialogs::kHandled;
        case kInfoButton:
          ShowMessages(0, 1);
          return dialogs::kHandled;
        case kArchiveButton:
          OpenArchive();
          return dialogs::kHandled;
        case kClockButton:
          WorkTimeOnClock();
          return dialogs::kHandled;
        case kConfigButton: {
          if (options_.Run() == dialogs::kOk) options_.Save();
          // The chosen columns may have changed, so headers and lists get their layouts again
          // before the page is filled.
          PlaceTiles();
          ShowPage(0);
          MarkAllTiles();
          HostSetControlFlag(0, dialogs::kRepaint, 1);
          return dialogs::kHandled;
        }
        default:
          break;
      }
      for (int t = 0; t < kKitchenTiles; ++t) {
        if (controlId == kTileScroll + 2 * t || controlId == kTileScroll + 2 * t + 1) {
          const int visible = VisibleRows(t);
          int row = HostGetControlSelection(kTileList + t);
          row += controlId == kTileScroll + 2 * t ? -visible : visible;
          // The selection moves by a visible page but stays on real rows: with 12 rows and 10
          // visible, down from 5 gives 15, held at 11.
          row = std::clamp(row, 0, std::max(0, TileListRows(t) - 1));
          HostSetControlValue(kTileList + t, row);
          RedrawTile(t);
          SetScrollButtons(t);
          return dialogs::kHandled;
        }
      }
      const int r = ConfirmFromTile(controlId, eventCode);
      return r == -1 ? dialogs::kDefault : dialogs::kHandled;
    }
    if (eventCode == dialogs::kChange || eventCode == dialogs::kSelect) {
      // Column widths changed on one header are copied to the other tiles' headers. The range
      // covers six tiles, the most in a view that shows headers. Only headers that differ are set,
      // and the repaint is asked for only if one did.
      if (controlId >= kTileHeader && controlId < kTileHeader + 6) {
        int32_t widths[10] = {};
        const int n = HostGetColumnLayout(controlId, widths, 10);
        bool changed = false;
        for (int t = 0; t < kKitchenTiles && n > 0; ++t) {
          int32_t other[10] = {};
          if (kTileHeader + t == controlId) continue;
          if (HostGetColumnLayout(kTileHeader + t, other, 10) != n || std::memcmp(other, widths, sizeof other) != 0) {
            HostSetColumnLayout(kTileHeader + t, widths, n);
            changed = true;
          }
        }
        if (changed) HostSetControlFlag(0, dialogs::kRepaint, 1);
        return dialogs::kHandled;
      }
      const int r = ConfirmFromTile(controlId, eventCode);
      return r == -1 ? dialogs::kDefault : dialogs::kHandled;
    }
    return dialogs::kDefault;
  });
}

int CKuchnia2::RunScreen() {
  MESORA_TRACE(-41714);
  // Cleared at each start, or a screen opened again on the same object would ignore its ticks.
  ended_ = false;
  std::memset(data_, 0, sizeof data_);
  const int answer = RunDialogWithSlots(this, kScreenTemplate, data_, 10);
  return answer;
}

}  // namespace mesora
