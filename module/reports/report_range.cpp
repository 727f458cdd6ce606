// The period of the periodic reports, its settings and the period dialogs.
#include "module/reports/report_range.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/core/messages.h"
#include "module/core/settings_store.h"
#include "module/inc/host_edge.h"
#include "module/inc/run_dialog.h"
#include "module/inc/text_field.h"
#include "module/inc/trace.h"

namespace mesora {

namespace {

// Turns a report's period into one comma-separated value of the settings file and back, tests
// closed bills against it, and runs the dialogs in which it is typed. Each stored field is checked
// by itself, so one wrong field does not lose the others. The dialog's event handler reads the
// controls into a copy of the bound record, both to switch between shifts and dates and to check
// the entries when OK closes it. The group flags and the category marks are changed as soon as
// they are chosen, outside that copy.
constexpr int kTextRoom = 9;  // 8 characters and the terminating zero

// Splits at commas; every field kept (empty ones too).
std::vector<std::string> SplitFields(const char* text) {
  // The result has one field more than the text has commas: "1,,5" gives "1", "" and "5", and an
  // empty text gives one empty field. ParseReportRange relies on this when it counts fields.
  std::vector<std::string> fields;
  std::string current;
  for (const char* p = text; *p; ++p) {
    if (*p == ',') {
      fields.push_back(current);
      current.clear();
    } else {
      current += *p;
    }
  }
  fields.push_back(current);
  return fields;
}

// Accepts a decimal number with spaces around it and nothing else: " 12 " gives 12, while "12x"
// and a blank field fail. value is written only on success, so the caller's default survives a
// wrong field.
bool ParseNumber(const std::string& field, long lo, long hi, long& value) {
  const char* s = field.c_str();
  while (*s == ' ') ++s;
  if (!*s) return false;
  char* end = nullptr;
  // strtol reports an overflow only through errno, which it does not reset, so an old error must
  // be cleared first.
  errno = 0;
  const long v = std::strtol(s, &end, 10);
  while (end && *end == ' ') ++end;
  if (errno || !end || *end || v < lo || v > hi) return false;
  value = v;
  return true;
}

// The limits must keep v within 16 bits, since the cast would otherwise change the number without
// notice.
bool TakeNumber16(const std::string& field, long lo, long hi, int16_t& out) {
  long v = 0;
  if (!ParseNumber(field, lo, hi, v)) return false;
  out = static_cast<int16_t>(v);
  return true;
}

// The length is tested before the copy, so a text that is too long is refused instead of being cut
// to something that might look valid. On failure out stays as it was.
bool TakeText(const std::string& field, bool (*valid)(const char*), char (&out)[kTextRoom]) {
  if (field.size() > kTextRoom - 1 || !valid(field.c_str())) return false;
  PutText(out, field.c_str());
  return true;
}

// The tests stop at the first character that is not a digit, so a text ending at p[0] is not read
// beyond its terminating zero.
bool Digits2(const char* p, int& v) {
  if (p[0] < '0' || p[0] > '9' || p[1] < '0' || p[1] > '9') return false;
  v = (p[0] - '0') * 10 + (p[1] - '0');
  return true;
}

// Whether the bill's moment comes before (negative) or after (positive) the
// bound's; equal 0.
int CompareMoments(const char* date, const char* time, const char* boundDate, const char* boundTime) {
  return -HostDateTimeDiff(date, boundDate, time, boundTime);
}

}  // namespace

std::string FormatReportRange(const ReportRangeRecord& r) {
  MESORA_TRACE(-643001);
  char out[128];
  // The order of the fields is the stored format: ParseReportRange takes them by position, so the
  // two must change together. The precision of 8 limits each text to what its field can hold.
  std::snprintf(out, sizeof out, "%d,%.8s,%.8s,%d,%d,%.8s,%.8s,%d", r.kind, r.dateFrom, r.dateTo, r.shiftFrom,
                r.shiftTo, r.timeFrom, r.timeTo, r.options);
  return out;
}

// Returns how many fields were missing or wrong, 0 for a complete value. A wrong field keeps the
// default set here at the start, and the remaining ones are still read.
int ParseReportRange(const char* text, ReportRangeRecord& r) {
  MESORA_TRACE(-643002);
  r = ReportRangeRecord{};
  if (!text) return 8;
  const std::vector<std::string> f = SplitFields(text);
  // Each missing field counts once, while surplus fields count as one error together: 6 fields
  // start at 2, 10 fields at 1. The lambda below gives null for a missing field, so it is not
  // counted again.
  int wrong = f.size() == 8 ? 0 : (f.size() < 8 ? static_cast<int>(8 - f.size()) : 1);
  auto field = [&](size_t i) -> const std::string* { return i < f.size() ? &f[i] : nullptr; };
  auto count = [&](bool ok) {
    if (!ok) ++wrong;
  };
  const std::string* p;
  if ((p = field(0))) count(TakeNumber16(*p, 0, 1, r.kind));
  if ((p = field(1))) count(TakeText(*p, IsRangeDate, r.dateFrom));
  if ((p = field(2))) count(TakeText(*p, IsRangeDate, r.dateTo));
  if ((p = field(3))) count(TakeNumber16(*p, 0, 32767, r.shiftFrom));
  if ((p = field(4))) count(TakeNumber16(*p, 0, 32767, r.shiftTo));
  if ((p = field(5))) count(TakeText(*p, IsRangeTime, r.timeFrom));
  if ((p = field(6))) count(TakeText(*p, IsRangeTime, r.timeTo));
  // The limits admit both ways of writing 16 bits. FormatReportRange writes the options signed,
  // and 65535 read here ends as the same bits as -1.
  if ((p = field(7))) count(TakeNumber16(*p, -32768, 0xFFFF, r.options));
  return wrong;
}

bool ReadReportRange(const char* key, ReportRangeRecord& range) {
  MESORA_TRACE(-643003);
  char text[256] = {};
  // The whole value as it stands: the settings' own comma-stopped reading
  // would stop at the first empty text.
  const bool there = (IniFileCall(1, "Gastro", key, "%*[^\n]", static_cast<int>(sizeof text), text) & 0xFFFF) == 0;
  // The count of wrong fields is dropped: a damaged value gives what could be read from it, and
  // the return value tells only whether the key was read.
  ParseReportRange(there ? text : "", range);
  if (!there) range = ReportRangeRecord{};
  return there;
}

namespace {
// Writes the key of section "Gastro" unless it already holds exactly
// `text`: the settings file is then left as it is, unwritten.
int StoreGastroText(const char* key, const std::string& text) {
  // Room for one character more than text and the ending zero. A stored value that merely begins
  // with text then reads as different, instead of being cut to a false match.
  std::vector<char> stored(text.size() + 2, 0);
  if ((IniFileCall(1, "Gastro", key, "%*[^\n]", static_cast<int>(stored.size()), stored.data()) & 0xFFFF) == 0 &&
      text == stored.data())
    return 0;
  return IniFileCall(2, "Gastro", key, "%s", text.c_str()) & 0xFFFF;
}
}  // namespace

int StoreReportRange(const char* key, const ReportRangeRecord& range) {
  MESORA_TRACE(-643004);
  return StoreGastroText(key, FormatReportRange(range));
}

// One character per group, where '0' leaves the group out and anything else takes it. True means
// that the key was read; flags are filled in either case, unless the arguments are refused.
bool ReadGroupFilter(const char* key, uint8_t* flags, int count) {
  MESORA_TRACE(-643005);
  if (!flags || count <= 0) return false;
  std::vector<char> text(static_cast<size_t>(count) + 1, 0);
  const bool there =
      (IniFileCall(1, "Gastro", key, "%*[^\n]", static_cast<int>(text.size()), text.data()) & 0xFFFF) == 0;
  if (!there) text[0] = 0;
  // Groups beyond the end of a short value stay taken: "101" with a count of 5 gives 1, 0, 1, 1,
  // 1. Without the key, all are taken.
  for (int g = 0; g < count; ++g) flags[g] = 1;
  for (int g = 0; g < count && text[static_cast<size_t>(g)]; ++g) flags[g] = text[static_cast<size_t>(g)] == '0' ? 0 : 1;
  return there;
}

int StoreGroupFilter(const char* key, const uint8_t* flags, int count) {
  MESORA_TRACE(-643006);
  // The status of a store is masked to 16 bits, so -1 cannot be mistaken for one.
  if (!flags || count <= 0) return -1;
  std::string text(static_cast<size_t>(count), '0');
  for (int g = 0; g < count; ++g)
    if (flags[g]) text[static_cast<size_t>(g)] = '1';
  return StoreGastroText(key, text);
}

// Null flags mean that there is no filter, but a group number outside 0 to count - 1 is still
// refused.
bool GroupTaken(const uint8_t* flags, int group, int count) {
  if (group < 0 || group >= count) return false;
  return !flags || flags[group] != 0;
}

bool IsRangeDate(const char* text) {
  MESORA_TRACE(-643007);
  // An empty date is valid and stands for a bound not given. The length test that follows must
  // come first, because the fixed positions are read only in a text of 8 characters.
  if (!text || !*text) return true;
  int part = 0;
  if (std::strlen(text) != 8 || text[2] != '.' || text[5] != '.' || !Digits2(text, part) || !Digits2(text + 3, part) ||
      !Digits2(text + 6, part))
    return false;
  // Two digits in each place do not make a date yet, as in a month 13. The host's conversion
  // decides, and an empty result counts as a refusal.
  char display[11] = {};
  HostConvertDateText(display, text);
  return display[0] != 0;
}

bool IsRangeTime(const char* text) {
  MESORA_TRACE(-643008);
  if (!text || !*text) return true;
  int h = 0, m = 0, s = 0;
  const size_t n = std::strlen(text);
  // Seconds may be left out: "08:30" passes with s still 0, and "24:00" fails on the hour. In the
  // short form nothing after the minutes is examined.
  if (n != 5 && n != 8) return false;
  if (!Digits2(text, h) || text[2] != ':' || !Digits2(text + 3, m)) return false;
  if (n == 8 && (text[5] != ':' || !Digits2(text + 6, s))) return false;
  return h < 24 && m < 60 && s < 60;
}

// Tests one bill and, when it is taken, widens covered to include it. Pass the same covered to the
// calls of one report, with its dates empty at the start, and it ends as the span of the bills
// taken.
bool ClosedBillInRange(const ClosedBillRecord& bill, const ReportRangeRecord& range, ReportRangeRecord* covered,
                       int16_t options) {
  MESORA_TRACE(-643009);
  if (bill.IdentDok == 0) return false;
  // A bill already reported needs kRangeClosedShifts and any other needs kRangeCurrentShift. The
  // bits come from the options argument, not from range.options.
  const bool reported = (bill.FlagiRaportu & 0x02) != 0;
  if (!(reported ? (options & kRangeClosedShifts) : (options & kRangeCurrentShift))) return false;
  char date[9], time[9];
  PutText(date, bill.DataZamkniecia);
  PutText(time, bill.GodzZamkniecia);
  if (range.kind == kRangeByShifts) {
    // Both ends belong to the range, so equal numbers select a single shift.
    if (bill.NrRaportuZmiany < range.shiftFrom || bill.NrRaportuZmiany > range.shiftTo) return false;
  } else {
    char from[9], to[9], timeFrom[9], timeTo[9];
    PutText(from, range.dateFrom);
    PutText(to, range.dateTo);
    PutText(timeFrom, range.timeFrom);
    PutText(timeTo, range.timeTo);
    // An empty time to means the end of the last day, not its first second.
    if (!timeTo[0]) PutText(timeTo, "23:59:59");
    if (HostCompareDateTimeRange(date, time, from, timeFrom, to, timeTo) != 0) return false;
  }
  if (covered) {
    // Worked out once, before any bound is written: setting dateFrom below would otherwise make
    // the first bill look like a later one, and its upper bound and shifts could be skipped. Bills
    // of shifts 7, 5 and 9 give 5 to 9.
    const bool first = covered->dateFrom[0] == 0 && covered->dateTo[0] == 0;
    if (first || CompareMoments(date, time, covered->dateFrom, covered->timeFrom) < 0) {
      PutText(covered->dateFrom, date);
      PutText(covered->timeFrom, time);
    }
    if (first || CompareMoments(date, time, covered->dateTo, covered->timeTo) > 0) {
      PutText(covered->dateTo, date);
      PutText(covered->timeTo, time);
    }
    if (first || bill.NrRaportuZmiany < covered->shiftFrom) covered->shiftFrom = bill.NrRaportuZmiany;
    if (first || bill.NrRaportuZmiany > covered->shiftTo) covered->shiftTo = bill.NrRaportuZmiany;
  }
  return true;
}

// --- the period dialogs ------------------------------------------------------

namespace {

// A copy of the bound record, the period and whatever the template binds
// after it, for reading the controls without touching the record itself.
class RecordCopy {
 public:
  // bound must have size readable bytes, because that many are copied. The buffer is never smaller
  // than the period record, so Range() can be used even with a smaller size; the bytes not copied
  // are zero.
  RecordCopy(const ReportRangeRecord* bound, size_t size) : bytes_(std::max(size, sizeof(ReportRangeRecord))) {
    std::memcpy(bytes_.data(), bound, size);
  }
  ReportRangeRecord* Range() { return reinterpret_cast<ReportRangeRecord*>(bytes_.data()); }

 private:
  std::vector<unsigned char> bytes_;
};

}  // namespace

CRaportZmianyOkresowyDialog::CRaportZmianyOkresowyDialog() = default;
CRaportZmianyOkresowyDialog::~CRaportZmianyOkresowyDialog() = default;

int CRaportZmianyOkresowyDialog::HandleEvent(short controlId, short eventCode) {
  return GuardedDialogEvent(controlId, eventCode, [&] { return Event(range, controlId, eventCode); });
}

int CRaportZmianyOkresowyDialog::HandleEvent3(short controlId, short eventCode) {
  // Same handling as HandleEvent, but on extractRange; HandleSlot sends slot 3 here.
  return GuardedDialogEvent(controlId, eventCode, [&] { return Event(extractRange, controlId, eventCode); });
}

intptr_t CRaportZmianyOkresowyDialog::HandleSlot(int slot, short a, short b) {
  if (slot == 3) return HandleEvent3(a, b);
  return WDialogBase::HandleSlot(slot, a, b);
}

// Only the fields of the kind chosen can be typed in; the others are
// cleared. The controls are read into a copy: the record itself changes
// only when the dialog ends with OK.
void CRaportZmianyOkresowyDialog::ShowKind(const ReportRangeRecord* bound) {
  MESORA_TRACE(-643010);
  RecordCopy shown(bound, recordSize);
  ReportRangeRecord* record = shown.Range();
  // The controls are read first, so the kind just chosen and the texts typed so far are what the
  // rest works on. Without this the later write to the controls would bring back the record's old
  // contents.
  HostUpdateDialogData(record, dialogs::kControlsToData);
  const bool byShifts = record->kind == kRangeByShifts;
  if (byShifts) {
    record->dateFrom[0] = record->dateTo[0] = record->timeFrom[0] = record->timeTo[0] = 0;
  } else {
    record->shiftFrom = record->shiftTo = 0;
  }
  // The two calls are opposites, so exactly one group of fields is open for typing. The -1 ends
  // the list of controls and must stay last.
  HostSetControlsFlag(dialogs::kDisabled, byShifts ? 0 : 1, kRangeShiftFrom, kRangeShiftTo, -1);
  HostSetControlsFlag(dialogs::kDisabled, byShifts ? 1 : 0, kRangeDateFrom, kRangeDateTo, kRangeTimeFrom,
                      kRangeTimeTo, -1);
  HostUpdateDialogData(record, dialogs::kDataToControls);
  HostSetControlFlag(0, dialogs::kRepaint, 1);
}

// The texts typed must be dates and times and the shift range in order:
// a wrong one is named and the dialog stays.
bool CRaportZmianyOkresowyDialog::Valid(const ReportRangeRecord* bound) {
  MESORA_TRACE(-643011);
  RecordCopy typed(bound, recordSize);
  ReportRangeRecord* record = typed.Range();
  HostUpdateDialogData(record, dialogs::kControlsToData);
  struct Check {
    int control;
    bool ok;
    const char* what;
  };
  // All the conditions are evaluated while the table is built, but only the first failure is
  // shown. The format checks therefore stand before the order check, whose comparison means
  // something only for well-formed texts.
  const Check checks[] = {
      {kRangeDateFrom, IsRangeDate(record->dateFrom), "Niepoprawna data początkowa (RR.MM.DD)"_mz},
      {kRangeDateTo, IsRangeDate(record->dateTo), "Niepoprawna data końcowa (RR.MM.DD)"_mz},
      {kRangeTimeFrom, IsRangeTime(record->timeFrom), "Niepoprawna godzina początkowa (GG:MM:SS)"_mz},
      {kRangeTimeTo, IsRangeTime(record->timeTo), "Niepoprawna godzina końcowa (GG:MM:SS)"_mz},
      {kRangeShiftFrom, record->kind != kRangeByShifts || record->shiftFrom <= record->shiftTo,
       "Numer początkowy zmiany jest większy od końcowego"_mz},
      {kRangeDateTo,
       record->kind == kRangeByShifts ||
           !RangeEndsBeforeItStarts(record->dateFrom, record->timeFrom, record->dateTo, record->timeTo),
       "Koniec zakresu dat jest wcześniejszy od początku"_mz},
      {kRangeGroupsKey, !groups || AnyGroupTaken(groups), "Nie wybrano żadnej grupy towarów"_mz},
      {kRangeCategoriesKey, !CategorySetEmpty(categoryMarks), "Nie wybrano żadnej kategorii towarów"_mz},
  };
  for (const Check& c : checks) {
    if (c.ok) continue;
    ShowMessageBox("Uwaga", c.what, 0x3C008);
    return false;
  }
  return true;
}

// Repeats until the host returns a number outside the report's groups. flip gets only numbers in
// range, so it may use them as an index, and returns the new state, which the message then shows.
void ChooseReportGroups(const std::function<bool(int group)>& flip) {
  MESORA_TRACE(-643017);
  for (;;) {
    const int group = HostChooseProductGroup(0, -1);
    if (group < 0 || group >= kReportGroupCount) break;
    const bool taken = flip(group);
    ShowMessageBoxF("Uwaga", taken ? "Grupa %d w raporcie"_mz : "Grupa %d pominięta w raporcie"_mz, 0x2001, group);
  }
  HostSetControlFlag(0, dialogs::kRepaint, 1);
}

bool CategorySetEmpty(int markSet) {
  MESORA_TRACE(-643018);
  // No mark set means no category filter, which is not an empty choice. A bitmap that cannot be
  // had is treated the same way below, so neither stops the dialog from closing.
  if (markSet <= 0) return false;
  // The set has to be selected and loaded before the bitmap is fetched, as the bitmap call itself
  // names no set.
  HostSelectMarks(markSet, 0);
  HostLoadMarks();
  const uint8_t* marks = HostMarkBitmap();
  if (!marks) return false;
  constexpr int kMarkBytes = 8192;
  for (int i = 0; i < kMarkBytes; ++i)
    if (marks[i]) return false;
  return true;
}

bool AnyGroupTaken(const uint8_t* groups) {
  for (int g = 0; g < kReportGroupCount; ++g)
    if (groups[g]) return true;
  return false;
}

bool RangeEndsBeforeItStarts(const char* dateFrom, const char* timeFrom, const char* dateTo, const char* timeTo) {
  // With either date empty there is no order to judge. On different days the times do not matter:
  // 24.01.31 22:00:00 to 24.02.01 06:00:00 is in order. Equal moments are accepted too.
  if (!dateFrom[0] || !dateTo[0]) return false;
  // RR.MM.DD and GG:MM:SS compare as texts.
  const int days = std::strcmp(dateTo, dateFrom);
  if (days != 0) return days < 0;
  if (!timeFrom[0] || !timeTo[0]) return false;
  return std::strcmp(timeTo, timeFrom) < 0;
}

void CRaportZmianyOkresowyDialog::ChooseGroups() {
  MESORA_TRACE(-643015);
  if (!groups) return;
  ChooseReportGroups([this](int group) {
    // Writes straight into the array given to the dialog, which keeps no earlier state to return
    // to if it is left without OK.
    groups[group] = groups[group] ? 0 : 1;
    return groups[group] != 0;
  });
}

// The categories are the host's mark set, edited in its mark control and
// stored back at once.
void CRaportZmianyOkresowyDialog::ChooseCategories() {
  MESORA_TRACE(-643016);
  if (categoryMarks <= 0 || HostSelectMarkSet(categoryMarks) != 0) return;
  HostMarkControl(kRangeCategoriesKey, -2);
  HostMarkControl(kRangeCategoriesKey, 1);
  // Only this last call's result is looked at; a nonzero one is reported to the user as a choice
  // that was not saved.
  if (HostMarkControl(kRangeCategoriesKey, 2) != 0)
    ShowMessageBox("Uwaga", "Nie udało się zapisać wyboru kategorii"_mz, 0x3C008);
  HostSetControlFlag(0, dialogs::kRepaint, 1);
}

int CRaportZmianyOkresowyDialog::Event(ReportRangeRecord* record, short controlId, short eventCode) {
  MESORA_TRACE(-643012);
  // A slot with no record bound gets the default handling.
  if (!record) return dialogs::kDefault;
  if (eventCode == dialogs::kStart) {
    // A bit the report does not use has a box without a caption: hidden.
    for (int bit = 0; bit < 16; ++bit)
      if (hiddenOptions & (1u << bit)) HostSetControlFlag(kRangeFirstOption + bit, dialogs::kHidden, 1);
    ShowKind(record);
    return dialogs::kShowData;
  }
  if (controlId == kindRadio && (eventCode == dialogs::kCommand || eventCode == dialogs::kSelect)) {
    ShowKind(record);
    return dialogs::kShowData;
  }
  // The filters never end the dialog; a report without one ignores its key.
  if (eventCode == dialogs::kCommand && controlId == kRangeGroupsKey) {
    ChooseGroups();
    return dialogs::kHandled;
  }
  if (eventCode == dialogs::kCommand && controlId == kRangeCategoriesKey) {
    ChooseCategories();
    return dialogs::kHandled;
  }
  // Only OK is checked, so the dialog can be left another way with wrong entries in it. kHandled
  // keeps it open after Valid has shown its message.
  if (eventCode == dialogs::kClosing && controlId == dialogs::kOk) {
    if (!Valid(record)) return dialogs::kHandled;
    return dialogs::kDefault;
  }
  return dialogs::kDefault;
}

int RunPeriodicShiftRangeDialog(ReportRangeRecord* range, uint8_t* groups) {
  MESORA_TRACE(-643013);
  CRaportZmianyOkresowyDialog dialog;
  dialog.range = range;
  dialog.groups = groups;
  dialog.categoryMarks = 506;
  // 0x80 is bit 7, so the control kRangeFirstOption + 7 is hidden at the start.
  dialog.hiddenOptions = 0x80;
  return RunDialogWithSlots(&dialog, 31857, range);
}

// Sets neither groups, categoryMarks nor hiddenOptions, so these keep the initial values of the
// dialog class.
int RunPeriodicWaiterRangeDialog(ReportRangeRecord* range) {
  MESORA_TRACE(-643014);
  CRaportZmianyOkresowyDialog dialog;
  dialog.range = range;
  return RunDialogWithSlots(&dialog, 31861, range);
}

}  // namespace mesora
