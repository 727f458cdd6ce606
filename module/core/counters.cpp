/*
 * Hands out the order, shift and reservation numbers and keeps the per-operator flags and the
 * shift start that stations share in one host record. A routine that changes the record takes
 * Record183Lock, reads the whole record, alters fields and writes the whole record back. A change
 * made to a copy read before the lock would therefore undo another station's work. Shift starts
 * kept per station go to an INI file instead, after the record's lock is released.
 */
#include "module/core/counters.h"

#include <cstdio>
#include <cstring>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/core/opcje.h"
#include "module/core/settings_store.h"
#include "module/inc/host_edge.h"
#include "module/inc/trace.h"

namespace mesora {
namespace {

// Record 183 held against every other station for one read-change-write.
// When the hold cannot be had the operation goes on as before (the host's
// write itself is whole).
class Record183Lock {
 public:
  // Zero from the host means the hold was granted; only then does the destructor release it.
  Record183Lock() : held_(HostLockConfigRecord(kGastroOptionsRecordNo) == 0) {}
  ~Record183Lock() {
    if (held_) GuardedCallback([] { HostUnlockConfigRecord(kGastroOptionsRecordNo); });
  }
  Record183Lock(const Record183Lock&) = delete;
  Record183Lock& operator=(const Record183Lock&) = delete;

 private:
  bool held_;
};

void Read183(GastroOptionsRecord& r) {
  // Cleared first, so bytes the host does not fill read as zero and not as leftovers of an earlier
  // read.
  std::memset(&r, 0, sizeof r);
  HostReadWriteConfigRecord(-1, kGastroOptionsRecordNo, &r, sizeof r);
}
void Write183(GastroOptionsRecord& r) { HostReadWriteConfigRecord(1, kGastroOptionsRecordNo, &r, sizeof r); }

// The daily restart of the order counter: on the first call of a new day.
void ApplyDailyRestart(GastroOptionsRecord& r) {
  if (!(r.numberingFlags & kRestartDaily)) return;
  char today[9] = {};
  HostTodayDate(today);
  char last[9] = {};
  std::memcpy(last, r.restartDate, 8);
  // Storing today's date keeps the restart to once a day. The change is only in memory until the
  // caller writes the record.
  if (HostCompareDates(today, last) > 0) {
    std::memcpy(r.restartDate, today, 8);
    r.restartDate[8] = 0;
    r.orderCounter = 1;
  }
}

// Bit n of a 200-bit set; an index outside 1..199 is bit 0 of byte 0.
int BitIndex(int n) { return n >= 1 && n <= 199 ? n : 0; }
// Operator 10 is byte 1, bit 2; the 200 bits take 25 bytes.
int GetBit(const uint8_t* set, int n) { return (set[n / 8] >> (n % 8)) & 1; }
void SetBit(uint8_t* set, int n, bool on) {
  if (on) set[n / 8] = static_cast<uint8_t>(set[n / 8] | (1 << (n % 8)));
  else set[n / 8] = static_cast<uint8_t>(set[n / 8] & ~(1 << (n % 8)));
}

}  // namespace

// Mode 0 returns the number without advancing the counter, other modes advance it, and mode 2 also
// skips the prompt.
uint16_t COpcjeOgolne::NextOrderNumber(int mode) {
  MESORA_TRACE(-61401);
  // The operator is asked first, without the lock: nobody waits on another
  // station's person deciding.
  int asked = -1;
  if (mode != 2) {
    Read183(record_);
    if (record_.numberingFlags & kAskOrderNumber) {
      // Restarts only this unlocked copy, so that the pad suggests 1 on a new day; the read under
      // the lock replaces it.
      ApplyDailyRestart(record_);
      asked = HostNumberPad("Podaj nr zamówienia"_mz, 10000, 2290, record_.orderCounter);
    }
  }
  uint16_t n;
  {
    Record183Lock lock;
    // Read again, because another station may have moved the counter while the operator was
    // deciding.
    Read183(record_);
    ApplyDailyRestart(record_);
    n = record_.orderCounter;
    if (asked >= 0) {
      n = static_cast<uint16_t>(asked);
      // A typed number moves the shared counter too: after 57 is entered, an advancing call leaves
      // 58 for the next order.
      record_.orderCounter = n;
    }
    if (mode != 0) {
      uint16_t next = static_cast<uint16_t>(record_.orderCounter + 1);
      // Numbers run from 1 to 9999, or to maxOrderNumber when that is set: with a maximum of 500,
      // handing out 500 stores 1.
      if (next >= 10000 || next == 0) next = 1;
      if (record_.maxOrderNumber != 0 && next > record_.maxOrderNumber) next = 1;
      record_.orderCounter = next;
    }
    // Numbering off: every call hands out 0.
    if (record_.maxOrderNumber == 0xFFFF) {
      record_.orderCounter = 0;
      n = 0;
    }
    Write183(record_);
  }
  const uint8_t* numbering = HostNumberingRecord();
  const int station = HostStationNumber();
  // Station 12 with number 1234 gives 2 * 1000 + 234 = 2234. Only the last digit of the station
  // counts, so stations 2 and 12 share a range.
  if (numbering && numbering[58] == 1 && station > 0)
    return static_cast<uint16_t>((station % 10) * 1000 + static_cast<int16_t>(n) % 1000);
  return n;
}

int COpcjeOgolne::ReleaseOrderNumber(int16_t orderNo) {
  MESORA_TRACE(-61402);
  Record183Lock lock;
  Read183(record_);
  // Only a real number is given back: 0 means "no number" and never
  // becomes the counter.
  if (orderNo > 0 && record_.orderCounter - 1 == orderNo) record_.orderCounter = static_cast<uint16_t>(orderNo);
  Write183(record_);
  return 0;
}

void COpcjeOgolne::ResetOrderNumbering() {
  MESORA_TRACE(-61403);
  Record183Lock lock;
  Read183(record_);
  record_.orderCounter = 1;
  Write183(record_);
}

uint16_t COpcjeOgolne::ShiftNumber(int advance) {
  MESORA_TRACE(-61404);
  Record183Lock lock;
  Read183(record_);
  // The caller gets the shift number from before the advance.
  const uint16_t s = record_.shiftNumber;
  if (advance) {
    if (record_.numberingFlags & kRestartOnShift) record_.orderCounter = 1;
    uint16_t next = static_cast<uint16_t>(s + 1);
    if (next >= 10000 || next == 0) next = 1;
    record_.shiftNumber = next;
    Write183(record_);
  }
  return s;
}

uint16_t COpcjeOgolne::NextReservationNumber(int advance) {
  MESORA_TRACE(-61405);
  Record183Lock lock;
  Read183(record_);
  // Wraps on reading: handing out 9999 stores 10000, which the next call turns into 1.
  if (record_.reservationCounter == 0 || record_.reservationCounter >= 10000) record_.reservationCounter = 1;
  const uint16_t r = record_.reservationCounter;
  if (advance) record_.reservationCounter = static_cast<uint16_t>(r + 1);
  Write183(record_);
  return r;
}

int COpcjeOgolne::WaiterReportDone(const void* set, int operatorNo) {
  MESORA_TRACE(-61406);
  Record183Lock lock;
  Read183(record_);
  const int bit = BitIndex(operatorNo);
  if (set) {
    if (operatorNo == -1) std::memset(record_.waiterReports, 0, sizeof record_.waiterReports);
    else SetBit(record_.waiterReports, bit, true);
    Write183(record_);
  }
  if (operatorNo != -1) return GetBit(record_.waiterReports, bit);
  // For -1 the lowest set bit is returned, so 0 means either bit 0 or no bit at all.
  for (int n = 0; n < 200; ++n)
    if (GetBit(record_.waiterReports, n)) return n;
  return 0;
}

int COpcjeOgolne::CashDeclared(const void* write, int set, int operatorNo) {
  MESORA_TRACE(-61407);
  Record183Lock lock;
  Read183(record_);
  const uint16_t flags = data_.global.numberingFlags;
  // With shifts kept per station the bit belongs to the station, so its operators share one
  // declaration.
  const int index = (flags & kShiftPerStation) ? data_.local.stationNumber : operatorNo;
  if (flags & (kShiftPerStation | kCashPerOperator)) {
    const int bit = BitIndex(index);
    if (write) {
      // Operator -1 clears the declarations of all, whatever set says.
      if (operatorNo == -1) std::memset(record_.cashDeclarations, 0, sizeof record_.cashDeclarations);
      else SetBit(record_.cashDeclarations, bit, set != 0);
      Write183(record_);
    }
    return GetBit(record_.cashDeclarations, bit);
  }
  if (write) {
    // With neither flag set there is one declaration for everybody, in bit 0; the other bits are
    // kept.
    record_.cashDeclaredFlag = static_cast<uint16_t>(set ? (record_.cashDeclaredFlag | 1) : (record_.cashDeclaredFlag & ~1));
    Write183(record_);
  }
  return record_.cashDeclaredFlag & 1;
}

int StationNumberSetting() {
  MESORA_TRACE(-61408);
  int station = 0;
  // The low 16 bits of the result carry the failure; a partly read value is dropped for 0.
  if ((IniFileCall(1, "RaportKasjerow", "NrStanowiska", "%d", &station) & 0xFFFF) != 0) station = 0;
  return station;
}

int StationShiftStart(int write, char* date, char* time) {
  MESORA_TRACE(-61409);
  const int station = StationNumberSetting();
  if (!write) {
    // Emptied before reading, so a missing key leaves an empty date, which IsShiftOpen takes as
    // closed.
    date[0] = 0;
    time[0] = 0;
  }
  char key[32];
  std::snprintf(key, sizeof key, "Stanowisko%d", station);
  char path[260] = {};
  HostJoinPath(path, HostIniFolder(), "Lodrik.INI");
  int status;
  if (write) {
    status = IniFileValueF(path, 10249, "Mesora", key, "%s,%s", date, time);
  } else {
    // The texts are 9 bytes each; a longer stored value is cut, never
    // written past them.
    status = IniFileValueF(path, 10248, "Mesora", key, "%*s,%*s", 9, date, 9, time);
  }
  return (status & 0xFFFF) != 0 ? 1 : 0;
}

int IsShiftOpen() {
  MESORA_TRACE(-61410);
  GastroOptionsRecord r;
  Read183(r);
  char date[9] = {}, time[9] = {};
  std::memcpy(date, r.shiftStartDate, 8);
  std::memcpy(time, r.shiftStartTime, 8);
  // The station's own start replaces the one from the record, even when it is empty.
  if (r.numberingFlags & kShiftPerStation) StationShiftStart(0, date, time);
  return date[0] != 0 ? 1 : 0;
}

void SetShiftOpen(int close) {
  MESORA_TRACE(-61411);
  char date[9] = {}, time[9] = {};
  bool perStation;
  {
    Record183Lock lock;
    GastroOptionsRecord r;
    Read183(r);
    // Closing skips this and stores empty texts, the state IsShiftOpen reports as closed.
    if (!close) {
      HostTodayDate(date);
      HostCurrentTime(time);
    }
    std::memcpy(r.shiftStartDate, date, 9);
    std::memcpy(r.shiftStartTime, time, 9);
    Write183(r);
    perStation = (r.numberingFlags & kShiftPerStation) != 0;
  }
  // Done outside the block above, so other stations do not wait for the INI file.
  if (perStation) StationShiftStart(1, date, time);
}

}  // namespace mesora
