#pragma once
// The reservations register (register 1876): adding a reservation with its
// number, changing a reservation's status, and CRezerwacje, the in-memory
// store of the reservations of today and tomorrow that the main table view
// marks tables and raises notices from. The register is open only inside
// each operation.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "module/inc/growable_array.h"
#include "module/inc/notice_list.h"
#include "module/inc/reservation_record.h"

namespace mesora {

// The date and time ("HH:MM") moved by the days and minutes (negative =
// earlier), the hours carried into days in both directions.
void AddMinutesToDateTime(const char* date, char* outDate, const char* time, char* outTime, int days, int minutes);

// 1 when the present moment lies between the reservation's start moved
// earlier by the given minutes and its end.
int IsReservationDue(const ReservationRecord* r, int minutes);
// 1 when the present moment lies between the start date at "00:00" and
// the end.
int IsReservationToday(const ReservationRecord* r);

// Appends a new reservation (status 1, times defaulted to "00:00" and
// "23:59") with the given number and shift, and shows its number. With
// null files the host opens the register itself. The append's answer (0
// success, negative failure).
int AddReservationNumbered(const char* startDate, const char* startTime, const char* endDate, const char* endTime,
                           const char* name, int hall, int table, int operatorNo, int number, int shift,
                           FILE* dataFile, FILE* indexFile, int32_t* recordCount);

// The same, taking the next reservation number (advancing the counter) and
// the current shift from the general settings (any type with
// NextReservationNumber (int advance) and ShiftNumber (int advance)).
template <class Settings>
int AddReservation(const char* startDate, const char* startTime, const char* endDate, const char* endTime,
                   const char* name, int hall, int table, int operatorNo, Settings& settings, FILE* dataFile,
                   FILE* indexFile, int32_t* recordCount, int /*reserved*/) {
  const int number = settings.NextReservationNumber(1);
  const int shift = settings.ShiftNumber(0);
  return AddReservationNumbered(startDate, startTime, endDate, endTime, name, hall, table, operatorNo, number, shift,
                                dataFile, indexFile, recordCount);
}

// The reservations register opened for one change (its index read in);
// closed when the holder goes.
class ReservationsFile {
 public:
  ReservationsFile() = default;
  ~ReservationsFile();
  ReservationsFile(const ReservationsFile&) = delete;
  ReservationsFile& operator=(const ReservationsFile&) = delete;
  // 1 open, 0 there is no register yet, -1 it could not be opened (failed:
  // 1 the data file, 2 its index).
  int Open(int* failed);
  // The record at list position i, as od_fseek answers it (1 read, 0 not
  // there, -1 failed); read ahead in stretches of the positions after it.
  int Read(int32_t i, ReservationRecord* out);
  // Up to `most` records from list position i on, seen in place (valid
  // until the next register call): how many, 0 or less when the record at
  // i could not be read. A stretch the host cannot give is read a record
  // at a time, as it stands.
  int32_t View(int32_t i, const ReservationRecord** out, int32_t most);
  // Drops what was read ahead (after a delete moved a record).
  void Forget() { aheadCount_ = 0; }
  FILE* data = nullptr;
  FILE* index = nullptr;
  int32_t count = 0;
  int32_t* table = nullptr;
  std::string name;

 private:
  static constexpr int32_t kAhead = 256;
  std::unique_ptr<ReservationRecord[]> ahead_;
  int32_t aheadFirst_ = 0;
  int32_t aheadCount_ = 0;
  ReservationRecord one_{};
};

// Sets the status of the chosen reservations (the first one only unless
// every is set), or deletes them for status 5. A register that cannot be
// opened is told as a notice naming the routine. The number changed, -1
// when the register could not be opened, read or written.
int ChangeReservationStatus(int status, const std::function<bool(int number)>& chosen, bool every,
                            const char* routine);
// Sets the status of the reservation with that number, or deletes it for
// status 5.
void ZmienStatusRezerwacji(int status, int number);

class CRezerwacje {
 public:
  CRezerwacje();
  ~CRezerwacje();
  CRezerwacje(const CRezerwacje&) = delete;
  CRezerwacje& operator=(const CRezerwacje&) = delete;

  // 0 when the data and index files are open, 1 otherwise.
  int Open(int registerNumber = 1876);
  void Close();
  // Loads the reservations of today and tomorrow (also those that began
  // earlier and end later). 1 read, 0 a record could not be read, -1 not open.
  int LoadAll();
  // Re-reads when the file changed (time or size), another hall is asked
  // for or the hall's number of due reservations changed. 1 reloaded, 0
  // nothing changed, -1 the register could not be opened or read.
  int Reload(int noticeMinutes, int hall);
  // The loaded reservations of the hall that are due (loads first when
  // nothing is loaded).
  int CountDueForHall(int noticeMinutes, int hall);
  // 1 when the notice list must be rebuilt for reservations; todayCount
  // gets today's reservations that are neither fulfilled nor cancelled.
  int CheckNotices(const NoticeList* list, int noticeMinutes, int unused, int* todayCount);
  // Visits the loaded reservations of the hall (loads first when nothing
  // is loaded); the number for which the callback answered non-zero.
  using Visit = int (*)(const ReservationRecord* r, void* first, void* second, int hall);
  int ReloadRange(Visit callback, void* first, void* second, int hall);
  void FreeItems();
  // 1 appended, 0 the array could not grow.
  int AddItem(const ReservationRecord* r);

  int32_t unusedA = 1;
  int32_t unusedB = 0;
  int64_t fileTime = 0;
  int64_t fileSize = 0;
  int32_t lastHall = -1;
  FILE* dataFile = nullptr;
  FILE* indexFile = nullptr;
  int32_t recordCount = 0;
  int32_t* indexTable = nullptr;
  GrowableArray<ReservationRecord> items;
  int32_t count = 0;
  int32_t loaded = 0;
  int32_t dueCount = -1;

 private:
  void EnsureLoaded();
};

}  // namespace mesora
