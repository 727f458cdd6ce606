#pragma once
// The period of the periodic reports: a range of shift numbers or of dates
// and times, over closed shifts, the current shift or both, with the
// report's options; its settings text, the product-group filter that goes
// with it, the choice of closed bills it makes and the event object of the
// period dialogs (31857 shift, 31861 waiter, 31926 the closed-bill extract).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "hostapi/dialogs.h"
#include "module/inc/closed_bill_record.h"

namespace mesora {

#pragma pack(push, 1)

// Bound to the period dialogs field by field: the kind radio, the four
// texts, the two shift numbers and the options' check boxes.
struct ReportRangeRecord {
  int16_t kind;        // 0 by dates, 1 by shift numbers
  char dateFrom[9];    // host date texts "YY.MM.DD" ("" open)
  char dateTo[9];
  char timeFrom[9];    // "HH:MM:SS" ("" the day's start, or its end for timeTo)
  char timeTo[9];
  int16_t shiftFrom;
  int16_t shiftTo;
  int16_t options;     // the report's bits; the two below are shared
};

#pragma pack(pop)

static_assert(sizeof(ReportRangeRecord) == 44);
static_assert(offsetof(ReportRangeRecord, dateFrom) == 2 && offsetof(ReportRangeRecord, dateTo) == 11);
static_assert(offsetof(ReportRangeRecord, timeFrom) == 20 && offsetof(ReportRangeRecord, timeTo) == 29);
static_assert(offsetof(ReportRangeRecord, shiftFrom) == 38 && offsetof(ReportRangeRecord, shiftTo) == 40);
static_assert(offsetof(ReportRangeRecord, options) == 42);

inline constexpr int16_t kRangeByDates = 0;
inline constexpr int16_t kRangeByShifts = 1;

// Options every periodic report shares.
inline constexpr int16_t kRangeClosedShifts = 0x1;   // bills already in a shift report
inline constexpr int16_t kRangeCurrentShift = 0x2;   // bills not yet in one

// Options of the periodic shift report (dialog 31857).
inline constexpr int16_t kPeriodicByOperator = 0x4;
inline constexpr int16_t kPeriodicGroups = 0x8;
inline constexpr int16_t kPeriodicPrinters = 0x10;
inline constexpr int16_t kPeriodicProducts = 0x20;
inline constexpr int16_t kPeriodicWithoutRw = 0x40;
inline constexpr int16_t kPeriodicDiscounts = 0x100;
inline constexpr int16_t kPeriodicPriceLevels = 0x200;
inline constexpr int16_t kPeriodicSortQuantity = 0x400;
inline constexpr int16_t kPeriodicSortValue = 0x800;

// Options of the periodic waiter report (dialog 31861).
inline constexpr int16_t kWaiterPeriodVoids = 0x4;
inline constexpr int16_t kWaiterPeriodForms = 0x8;
inline constexpr int16_t kWaiterPeriodGroups = 0x10;
inline constexpr int16_t kWaiterPeriodPrinters = 0x20;
inline constexpr int16_t kWaiterPeriodProducts = 0x40;

// Settings keys of section "Gastro".
inline constexpr const char* kPeriodicShiftKey = "RaportOkresowy";
inline constexpr const char* kPeriodicShiftGroupsKey = "RaportOkresowyGrupy";
inline constexpr const char* kPeriodicWaiterKey = "RaportKelneraOkresowy";
inline constexpr int kReportGroupCount = 450;

// The settings text of a period: "%d,%s,%s,%d,%d,%s,%s,%d" (kind, date
// from, date to, shift from, shift to, time from, time to, options).
std::string FormatReportRange(const ReportRangeRecord& range);
// Reads such a text field by field; empty texts are allowed. A field that
// is not what it should be (a kind other than 0 or 1, a number out of
// range, a date or time that is not one, a text longer than 8 characters)
// takes the zeroed record's value, so one bad field loses nothing else.
// Answers the number of fields that were wrong or missing (0: all good).
int ParseReportRange(const char* text, ReportRangeRecord& range);

// The period stored under `key` of section "Gastro" (a zeroed record when
// there is none); true when the key was there.
bool ReadReportRange(const char* key, ReportRangeRecord& range);
// Stores it; 0, else the host's status.
int StoreReportRange(const char* key, const ReportRangeRecord& range);

// The group filter under `key`: 450 characters, '0' leaves the group out,
// any other character (or none: a short or missing text) takes it. flags[g]
// is 1 for a taken group. True when the key was there.
bool ReadGroupFilter(const char* key, uint8_t* flags, int count = kReportGroupCount);
// Stores it as 450 characters '1' (taken) and '0'.
int StoreGroupFilter(const char* key, const uint8_t* flags, int count = kReportGroupCount);
// Whether group g is taken (a group outside 0..449 never is).
bool GroupTaken(const uint8_t* flags, int group, int count = kReportGroupCount);

// Whether `text` is a host date text ("" counts as valid: an open bound).
bool IsRangeDate(const char* text);
// Whether `text` is "HH:MM:SS" or "HH:MM" of a day ("" counts as valid).
bool IsRangeTime(const char* text);

// Decides whether a closed bill belongs to the period: it has an order
// identifier, it is of the shifts the options take (0x2 not yet in a shift
// report, 0x1 already in one) and its shift report number (by shifts) or
// its date and time (by dates; an empty time to takes in the whole last
// day) lie in the range. A bill taken widens `covered`: its earliest and
// latest date and time, its smallest and largest shift number.
bool ClosedBillInRange(const ClosedBillRecord& bill, const ReportRangeRecord& range, ReportRangeRecord* covered,
                       int16_t options);

// Control ids of the period dialogs.
inline constexpr int kRangeKindRadio = 17167;
inline constexpr int kRangeDateFrom = 0x4016;
inline constexpr int kRangeDateTo = 0x4017;
inline constexpr int kRangeTimeFrom = 0x4105;
inline constexpr int kRangeTimeTo = 0x4107;
inline constexpr int kRangeShiftFrom = 0x4108;
inline constexpr int kRangeShiftTo = 0x4109;
inline constexpr int kRangeFirstOption = 0x4110;  // the check boxes, one id each in bit order
inline constexpr int kRangeGroupsKey = 0x3E00;     // F4 the product groups
inline constexpr int kRangeCategoriesKey = 0x3F00; // F5 the categories

// F4 of the report dialogs: each group chosen in the host's group chooser
// changes sides (taken or left out) until the chooser is closed; the
// user is told which. `flip` turns the group over and answers whether it
// is now taken.
void ChooseReportGroups(const std::function<bool(int group)>& flip);
// Whether the category mark set is stored and marks no category (a set
// never stored takes every category). Selects and loads that set.
bool CategorySetEmpty(int markSet);
// Whether a group filter takes any group at all.
bool AnyGroupTaken(const uint8_t* groups);
// Whether the moment date to + time to lies before date from + time from
// (both dates given; an empty time is the day's start or end).
bool RangeEndsBeforeItStarts(const char* dateFrom, const char* timeFrom, const char* dateTo, const char* timeTo);

// The event object of the period dialogs: slot 1 serves 31857 and 31861,
// slot 3 serves 31926 (the closed-bill extract), each on its own record.
// The group filter and the category mark set are optional (F4 and F5).
class CRaportZmianyOkresowyDialog : public WDialogBase {
 public:
  CRaportZmianyOkresowyDialog();
  ~CRaportZmianyOkresowyDialog() override;

  ReportRangeRecord* range = nullptr;         // slot 1's record
  ReportRangeRecord* extractRange = nullptr;  // slot 3's record
  uint8_t* groups = nullptr;                  // kReportGroupCount flags, or null
  int categoryMarks = 0;                      // the mark set F5 edits (0: none)
  uint16_t hiddenOptions = 0;                 // option bits whose boxes stay hidden
  int kindRadio = kRangeKindRadio;            // the kind's radio of the template
  size_t recordSize = sizeof(ReportRangeRecord);  // the bound record: the period and what follows it

  int HandleEvent(short controlId, short eventCode) override;
  int HandleEvent3(short controlId, short eventCode);
  intptr_t HandleSlot(int slot, short a, short b) override;

 private:
  int Event(ReportRangeRecord* record, short controlId, short eventCode);
  void ShowKind(const ReportRangeRecord* bound);
  void ChooseGroups();
  void ChooseCategories();
  bool Valid(const ReportRangeRecord* bound);
};

// Run the period dialogs on the record (the group filter for F4 of
// 31857): the dialog's answer (0x5001 OK).
int RunPeriodicShiftRangeDialog(ReportRangeRecord* range, uint8_t* groups = nullptr);
int RunPeriodicWaiterRangeDialog(ReportRangeRecord* range);

}  // namespace mesora
