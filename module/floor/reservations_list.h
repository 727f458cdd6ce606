#pragma once
// The reservations list "Rezerwacje stolików" (template 31946): the
// reservations of the restaurant read from the register, filtered by table,
// hall, date (today, later, any) and a typed text matched against the start
// dates and the reservation numbers; adding a reservation for the table the
// waiter came from, editing one, and changing the status of one or of the
// marked ones. The list reads the register itself after every change and on
// every filter command.
#include <cstdint>
#include <string>
#include <vector>

#include "hostapi/dialogs.h"
#include "module/screen/choice_lists.h"
#include "module/operators/kelner.h"
#include "module/core/opcje.h"
#include "module/inc/reservation_record.h"

namespace mesora {

inline constexpr int kReservationsListTemplate = 31946;
inline constexpr int kReservationFormTemplate = 31948;
inline constexpr int kReservationStatusTemplate = 31949;
// Controls of the list.
inline constexpr int kReservationsList = 16641;
inline constexpr int kReservationsFilter = 16642;
inline constexpr int kReservationsHeader = 22529;
inline constexpr int kReservationsBackground = 26034;
inline constexpr int kReservationAdd = 16640;
inline constexpr int kReservationSearch = 16647;
inline constexpr int kReservationMark = 0x4000;
inline constexpr int kReservationEdit = 0x4300;
inline constexpr int kReservationStatus = 0x4200;
inline constexpr int kReservationsToday = 0x3E00;
inline constexpr int kReservationsAll = 0x4400;
inline constexpr int kReservationsLater = 0x8500;
// The end-time field of the form.
inline constexpr int kReservationEndTime = 16644;
// The longest filter text.
inline constexpr int kReservationFilterLength = 39;

#pragma pack(push, 1)
// The form of 31948 "Rezerwacja stolika".
struct ReservationForm {
  char startDate[9];
  char startTime[6];
  char endDate[9];
  char endTime[6];
  char text[51];
};
static_assert(sizeof(ReservationForm) == 81);
// The list's data record: its current row and the filter field.
struct ReservationListData {
  uint16_t currentRow;
  char filterText[43];
};
static_assert(sizeof(ReservationListData) == 45);
#pragma pack(pop)

void ReservationToForm(const ReservationRecord& r, ReservationForm* form);
void FormToReservation(const ReservationForm& form, ReservationRecord* r);

// Checks a filled form: real dates, times "HH:MM" (an empty time is the
// whole day's edge), an end not before the start, a name of at most 50
// characters. 0, or 1 after telling the user what is wrong. An empty end
// date becomes the start date.
int CheckReservationForm(ReservationForm* form);

// 1 when the period overlaps the reservation's (touching ends overlap).
int ReservationOverlaps(const ReservationRecord* r, const char* startDate, const char* startTime, const char* endDate,
                        const char* endTime);

// The form of the reservation with that number: 1 found, 0 none, -1 the
// register could not be read.
int ReadReservationForm(int number, ReservationForm* out);

// The form's control procedure: at the command of the end-time field an
// empty end becomes the start plus an hour.
int ReservationEndTimeHandler(short controlId, short eventCode);

class CListaRezerwacji : public WDialogBase, public CKelner {
 public:
  CListaRezerwacji();
  ~CListaRezerwacji() override;

  // The reservation chosen with OK (its number, the record in the
  // register's current record), 0 the list was empty, -1 cancelled, or the
  // list's loading failure (-2, -3; the user is told).
  int Run(int table, int hall, const char* title, int operatorNo);
  // The number of listed reservations, -2 the register could not be read,
  // -3 out of memory (the list is then empty).
  int LoadList();
  // Adds a reservation for newTable/newHall after asking about each stored
  // reservation of that table whose period overlaps: 1 added, 0 not added
  // (declined, refused or failed, the user told).
  int NewReservation(ReservationForm* form);
  // Writes the form into the reservation: 1 written, 0 not (told).
  int UpdateReservation(int number, ReservationForm* form);
  // The marked reservations get the status (5 deletes them) and lose their
  // marks: the number changed, -1 on a failure.
  int ZmienStatusZaznaczonych(int status);
  int ToggleMark(int number, int remove);
  bool IsMarked(int number) const;
  void Sort();
  // Earlier starts first, equal starts by number.
  static int CompareSort(const ReservationRecord& a, const ReservationRecord& b);
  void UpdateButtons(int row);

  int HandleEvent(short controlId, short eventCode) override;
  intptr_t HandleSlot(int slot, short a, short b) override;
  // Row texts of the list (-1: the count).
  intptr_t HandleEvent12(int row);
  // Entries of the status chooser (-1: the count).
  intptr_t HandleEvent13(int row);

  ReservationListData data{};
  std::vector<ReservationRecord> items;
  std::string titleText;
  int32_t operatorNumber = 0;
  int32_t tableFilter = -1;
  int32_t hallFilter = -1;
  int32_t searchState = -1;
  int32_t dateMode = 1;
  int32_t newTable = 0;
  int32_t newHall = 0;
  int32_t newOperator = 0;
  int32_t changed = 0;
  std::vector<int32_t> marks;
  COpcjeOgolne options;

 private:
  int Event(short controlId, short eventCode);
  int Reload();
  int Search();
  int ChangeStatus();
  int Edit();
  int Add();
  int RunForm(ReservationForm* form);
  int Count() const { return static_cast<int>(items.size()); }
  char rowText_[400] = {};
};

// The status chooser (31949) over the list's entries.
class OvSelectStatusRezerwacji : public OvSelectCombo {
 public:
  OvSelectStatusRezerwacji(HostThunk* rows, CListaRezerwacji* owner);
  ~OvSelectStatusRezerwacji() override;
  int HandleEvent(short controlId, short eventCode) override;

 private:
  int Event(short controlId, short eventCode);
};

// The list for the table and hall the waiter came from (OpenReservations of
// the working screen): see CListaRezerwacji::Run.
int OpenReservations(int table, int hall, const char* title, int operatorNo);

}  // namespace mesora
