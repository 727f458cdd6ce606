// The drivers' report.
#include "module/reports/drivers_report.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/orders/rachunki.h"
#include "module/core/messages.h"
#include "module/core/settings_store.h"
#include "module/inc/host_edge.h"
#include "module/inc/money.h"
#include "module/inc/run_dialog.h"
#include "module/inc/text_field.h"
#include "module/inc/trace.h"
#include "module/orders/zamowienie.h"
#include "module/products/groups.h"
#include "module/reports/report_common.h"
#include "module/reports/report_lines.h"
#include "module/reports/report_range.h"

namespace mesora {

namespace {

// Builds the drivers' report from the closed delivery bills of a date and time window.
// RunDriversRangeDialog fills a DriversRangeRecord from the stored settings, lets the user change
// it and stores it after OK; RunDriversReport then works from that record alone. It scans the
// closed bills once, adding up totals, bill copies and product or group rows in memory, and starts
// the printed lines only when the scan has ended with something to show. The order of drivers and
// rows is the order in which the scan first met them.
constexpr uint32_t kDeliveryBill = 0x100, kUnsettled = 0x200;

// The payment forms in the order the report lists them, with their bill
// list marks.
struct Form {
  const char* caption;
  const char* mark;
  double (*amount)(const ClosedBillRecord&);
};
// Cash is counted without the change given back: 100 paid with 20 returned counts as 80. An empty
// mark means the form leaves no sign in the bill list. kMarkOrder holds positions in this table,
// so moving an entry here means changing the numbers there.
const Form kForms[] = {
    {" w tym gotówka"_mz, "", [](const ClosedBillRecord& b) { return b.Gotowka - b.Reszta; }},
    {" w tym bon"_mz, "B", [](const ClosedBillRecord& b) { return b.Bon; }},
    {" w tym czek"_mz, "C", [](const ClosedBillRecord& b) { return b.Czek; }},
    {" w tym karta"_mz, "K", [](const ClosedBillRecord& b) { return b.Karta; }},
    {" w tym inna 1"_mz, "I1", [](const ClosedBillRecord& b) { return b.Forma5; }},
    {" w tym inna 2"_mz, "I2", [](const ClosedBillRecord& b) { return b.Forma6; }},
    {" w tym inna 3"_mz, "I3", [](const ClosedBillRecord& b) { return b.Forma7; }},
    {" w tym przelew"_mz, "", [](const ClosedBillRecord& b) { return b.Przelew; }},
};
constexpr int kFormCount = static_cast<int>(sizeof kForms / sizeof kForms[0]);
// The marks follow this order in the bill list: card, cheque, voucher,
// the additional forms.
const int kMarkOrder[] = {3, 2, 1, 4, 5, 6};

// Holds the sums of one driver, or of all drivers together when the report is not split. formBills
// counts the bills with a non-zero amount in a form, so a bill paid partly by card and partly in
// cash counts under both.
struct DriverTotals {
  int16_t driver = 0;
  int32_t bills = 0;
  double value = 0, unsettled = 0, commission = 0;
  int32_t formBills[kFormCount] = {};
  double formAmounts[kFormCount] = {};
};

// One line of the product or group section, summed over the order lines with the same driver and
// keys. The name is taken from the first such line.
struct Row {
  int16_t driver, key1, key2;  // product id and warehouse, or the group
  char name[121];
  int32_t quantity;
  double value;
};

uint64_t RowKey(int16_t driver, int16_t a, int16_t b) {
  // Each part passes through uint16_t so that a negative number keeps to its own 16 bits: driver
  // 2, a 5 and b -1 give 0x20005FFFF. Without that, the sign of -1 would spread over the other two
  // parts.
  return (static_cast<uint64_t>(static_cast<uint16_t>(driver)) << 32) |
         (static_cast<uint64_t>(static_cast<uint16_t>(a)) << 16) | static_cast<uint16_t>(b);
}

void Title(ReportLineBuffer& lines, const char* title) {
  lines.AddLine(nullptr);
  lines.AddLine(title);
  lines.AddLine(nullptr);
}

void DriverHeading(ReportLineBuffer& lines, bool perDriver, int16_t driver) {
  if (!perDriver) return;
  char text[32];
  std::snprintf(text, sizeof text, "Kierowca %d", driver);
  lines.AddLine(text);
}

int TodayText(char (&out)[9]) {
  char today[16] = {};
  HostTodayDate(today);
  PutText(out, today);
  return 0;
}

}  // namespace

std::string FormatDriversRange(const DriversRangeRecord& r) {
  char out[96];
  // The times come before the dates here, unlike in the record. ParseDriversRange reads the fields
  // by position, so both must keep this order.
  std::snprintf(out, sizeof out, "%d,%.8s,%.8s,%.8s,%.8s", r.options, r.timeFrom, r.timeTo, r.dateFrom, r.dateTo);
  return out;
}

void ParseDriversRange(const char* text, DriversRangeRecord& r) {
  // The groups come from a setting of their own and are put into the record before this call, so
  // they are carried over the reset.
  int16_t groups[450];
  std::memcpy(groups, r.groups, sizeof groups);
  r = DriversRangeRecord{};
  std::memcpy(r.groups, groups, sizeof groups);
  if (!text) return;
  std::vector<std::string> f(1);
  // Splitting by hand keeps empty fields in place: "5,08:00:00,,24.01.01," gives options 5, a
  // start time, no end time, a start date and no end date.
  for (const char* p = text; *p; ++p) {
    if (*p == ',')
      f.emplace_back();
    else
      f.back().push_back(*p);
  }
  // Missing fields become empty texts and surplus ones are dropped, so the indexes 0 to 4 below
  // exist for a text of whatever length.
  f.resize(5);
  char* end = nullptr;
  const long options = std::strtol(f[0].c_str(), &end, 10);
  // A number followed by other characters, or one outside 0 to 65535, gives no options at all.
  r.options = end && *end == 0 && options >= 0 && options <= 0xFFFF ? static_cast<int32_t>(options) : 0;
  // A field that is no time or date (or too long) is left empty.
  auto take = [](char (&field)[9], const std::string& v, bool (*ok)(const char*)) {
    if (v.size() <= 8 && ok(v.c_str())) PutText(field, v.c_str());
  };
  take(r.timeFrom, f[1], IsRangeTime);
  take(r.timeTo, f[2], IsRangeTime);
  take(r.dateFrom, f[3], IsRangeDate);
  take(r.dateTo, f[4], IsRangeDate);
}

bool WholeMonthOf(const char* date, char (&from)[9], char (&to)[9]) {
  int yy = 0, mm = 0, dd = 0;
  char tail = 0;
  // The fourth conversion is there to fail: a character after the day makes the result 4, and the
  // text is refused. The day itself does not affect the answer. "24.02.15" gives 24.02.01 to
  // 24.02.29, the year being read as 2024.
  if (!date || std::sscanf(date, "%2d.%2d.%2d%c", &yy, &mm, &dd, &tail) != 3 || mm < 1 || mm > 12) return false;
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const int year = 2000 + yy;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  const int last = kDays[mm - 1] + (mm == 2 && leap ? 1 : 0);
  std::snprintf(from, sizeof from, "%02d.%02d.01", yy, mm);
  std::snprintf(to, sizeof to, "%02d.%02d.%02d", yy, mm, last);
  return true;
}

int CRapKierDialog::HandleEvent(short controlId, short eventCode) {
  return GuardedDialogEvent(controlId, eventCode, [&]() -> int {
    // F4: the groups the "** Grupy **" section shows; the dialog stays.
    if (eventCode == dialogs::kCommand && controlId == kRangeGroupsKey) {
      // Switches the chosen group over directly in the dialog's record and answers its new state.
      // ValidRange and RunDriversRangeDialog later take the groups from there.
      ChooseReportGroups([this](int group) {
        record.groups[group] = record.groups[group] ? 0 : 1;
        return record.groups[group] != 0;
      });
      return dialogs::kHandled;
    }
    // OK: the window must be dates and times in order.
    if (eventCode == dialogs::kClosing && controlId == dialogs::kOk) return ValidRange() ? dialogs::kDefault : dialogs::kHandled;
    if (eventCode != dialogs::kCommand || (controlId != kWholeMonthButton && controlId != kWholeDayButton))
      return dialogs::kDefault;
    // Fetches what has been typed so far. Without this, sending the record back below would
    // overwrite the fields the button does not set with older values.
    HostUpdateDialogData(&record, dialogs::kControlsToData);
    if (controlId == kWholeMonthButton) {
      char today[9] = {}, from[9] = {}, to[9] = {};
      TodayText(today);
      // The month is that of the start date typed, or the current one when the field is empty. A
      // start date that cannot be read leaves both dates alone, and the times are not changed in
      // either case.
      if (WholeMonthOf(record.dateFrom[0] ? record.dateFrom : today, from, to)) {
        PutText(record.dateFrom, from);
        PutText(record.dateTo, to);
      }
    } else {
      TodayText(record.dateFrom);
      PutText(record.dateTo, record.dateFrom);
      PutText(record.timeFrom, "00:00:00");
      PutText(record.timeTo, "23:59:59");
    }
    HostUpdateDialogData(&record, dialogs::kDataToControls);
    HostSetControlFlag(0, dialogs::kRepaint, 1);
    return dialogs::kShowData;
  });
}

// The texts typed must be dates and times, the window must not end
// before it starts, and a breakdown by groups needs a group to show: a
// wrong one is named and the dialog stays.
bool CRapKierDialog::ValidRange() {
  MESORA_TRACE(-643704);
  // The typed texts are fetched into a copy, so a refused window leaves the dialog's record as it
  // was.
  DriversRangeRecord typed = record;
  HostUpdateDialogData(&typed, dialogs::kControlsToData);
  bool anyGroup = false;
  for (int16_t g : typed.groups) anyGroup = anyGroup || g != 0;
  const struct {
    bool ok;
    const char* what;
  } checks[] = {
      {IsRangeDate(typed.dateFrom), "Niepoprawna data początkowa (RR.MM.DD)"_mz},
      {IsRangeDate(typed.dateTo), "Niepoprawna data końcowa (RR.MM.DD)"_mz},
      {IsRangeTime(typed.timeFrom), "Niepoprawna godzina początkowa (GG:MM:SS)"_mz},
      {IsRangeTime(typed.timeTo), "Niepoprawna godzina końcowa (GG:MM:SS)"_mz},
      {!RangeEndsBeforeItStarts(typed.dateFrom, typed.timeFrom, typed.dateTo, typed.timeTo),
       "Koniec zakresu dat jest wcześniejszy od początku"_mz},
      {!(typed.options & kDriversGroups) || anyGroup, "Nie wybrano żadnej grupy towarów"_mz},
  };
  // Only the first failed check is shown. The single dates and times stand before the comparison
  // of both ends, so a mistyped date is named as such and not as a window in the wrong order.
  for (const auto& c : checks) {
    if (c.ok) continue;
    ShowMessageBox("Uwaga", c.what, 0x3C008);
    return false;
  }
  return true;
}

int RunDriversRangeDialog(DriversRangeRecord* record) {
  MESORA_TRACE(-643701);
  CRapKierDialog dialog;
  char text[160] = {};
  uint8_t groups[kReportGroupCount];
  ReadGroupFilter(kDriversGroupsKey, groups);
  for (int g = 0; g < kReportGroupCount; ++g) dialog.record.groups[g] = groups[g] ? 1 : 0;
  // The low 16 bits of the answer are 0 when the setting was read. Otherwise the window stays
  // empty and only the groups read above are offered.
  if ((IniFileCall(1, "Gastro", kDriversReportKey, "%*[^\n]", static_cast<int>(sizeof text), text) & 0xFFFF) == 0)
    ParseDriversRange(text, dialog.record);
  const int answer = RunDialogWithSlots(&dialog, 31895, &dialog.record);
  // Any answer but OK returns before the caller's record and the settings are touched.
  if (answer != dialogs::kOk) return answer;
  *record = dialog.record;
  IniFileCall(2, "Gastro", kDriversReportKey, "%s", FormatDriversRange(*record).c_str());
  for (int g = 0; g < kReportGroupCount; ++g) groups[g] = record->groups[g] ? 1 : 0;
  StoreGroupFilter(kDriversGroupsKey, groups);
  return answer;
}

void PrintDriversReport(int16_t printedBy, int archiveMode) {
  MESORA_TRACE(-643702);
  DriversRangeRecord record{};
  if (RunDriversRangeDialog(&record) != dialogs::kOk) return;
  RunDriversReport(record, printedBy, archiveMode);
}

int RunDriversReport(const DriversRangeRecord& record, int16_t printedBy, int archiveMode) {
  MESORA_TRACE(-643703);
  const int o = record.options;
  const bool perDriver = o & kDriversPerDriver;
  CRachunki bills;
  if (bills.OtworzPlikRachunkowZakonczonych() != 0) {
    ReportMessage(archiveMode, "Błąd otwarcia rachunków zakończonych"_mz, 0x3C008);
    return 1;
  }
  // An empty bound is open: the earliest or the latest there is.
  const char* fromDate = record.dateFrom[0] ? record.dateFrom : "00.01.01";
  const char* toDate = record.dateTo[0] ? record.dateTo : "99.12.31";
  const char* fromTime = record.timeFrom[0] ? record.timeFrom : "00:00:00";
  const char* toTime = record.timeTo[0] ? record.timeTo : "23:59:59";
  // Without the split there is a single total at index 0, and the scan uses it for each bill. With
  // the split the list starts empty and grows as drivers turn up.
  std::vector<DriverTotals> drivers(perDriver ? 0 : 1);
  std::unordered_map<int, size_t> driverAt;
  std::vector<ClosedBillRecord> listed;
  std::vector<Row> products, groups;
  std::unordered_map<uint64_t, size_t> productAt, groupAt;
  StoredOrderLists order;
  int taken = 0;
  // A cancel on the progress bar ends the report: nothing is written.
  ProgressHolder progress;
  const bool whole = ScanClosedBills(bills, [&](const ClosedBillRecord& bill) {
    if (!(bill.StatusZam & kDeliveryBill)) return;
    // An answer other than 0 means the closing moment lies outside the window.
    if (HostCompareDateTimeRange(bill.DataZamkniecia, bill.GodzZamkniecia, fromDate, fromTime, toDate, toTime) != 0)
      return;
    // Copies are kept because the bills are printed under their driver, and the drivers are known
    // only once the scan is over.
    if (o & kDriversBills) listed.push_back(bill);
    size_t at = 0;
    if (perDriver) {
      // The new index is the size before the append, so it points at the element added just below;
      // a driver already seen gets the old index back.
      auto [it, added] = driverAt.try_emplace(bill.NrKierowcy, drivers.size());
      if (added) {
        drivers.emplace_back();
        drivers.back().driver = bill.NrKierowcy;
      }
      at = it->second;
    }
    // Taken only after the possible emplace_back, which may move the vector's elements and leave
    // an earlier reference dangling.
    DriverTotals& t = drivers[at];
    t.value += bill.Wartosc;
    t.commission += bill.ProwizjaKierowcy;
    for (int f = 0; f < kFormCount; ++f) {
      const double amount = kForms[f].amount(bill);
      t.formAmounts[f] += amount;
      if (!IsZeroAmount(amount)) ++t.formBills[f];
    }
    if (bill.StatusZam & kUnsettled) t.unsettled += bill.Wartosc;
    ++t.bills;
    ++taken;
    // The stored order is read only when products or groups are wanted; the totals above need just
    // the bill.
    if (!(o & (kDriversProducts | kDriversGroups))) return;
    // With all drivers together the rows share driver 0, so the same product sold by two drivers
    // becomes one row.
    const int16_t driver = perDriver ? bill.NrKierowcy : 0;
    // Finds the row of the three keys or appends a new one, then adds quantity and gross value.
    // The index map stores positions and not pointers, as the vector moves when it grows.
    auto add = [](std::vector<Row>& rows, std::unordered_map<uint64_t, size_t>& index, int16_t d, int16_t a,
                  int16_t b, const OrderItemRecord& line) {
      auto [it, fresh] = index.try_emplace(RowKey(d, a, b), rows.size());
      if (fresh) {
        Row row{d, a, b, {}, 0, 0};
        PutText(row.name, line.Nazwa);
        rows.push_back(row);
      }
      rows[it->second].quantity += line.Ilosc;
      rows[it->second].value += line.WartoscBrutto;
    };
    ForEachSoldLine(order, bill.IdentDok, [&](const OrderItemRecord& line) {
      if (!line.Identyfikator) return;
      if (o & kDriversProducts) add(products, productAt, driver, line.Identyfikator, line.NrMag, line);
      if (o & kDriversGroups) add(groups, groupAt, driver, line.Grupa, 0, line);
    });
  }, &progress);
  bills.ZamknijPlikRachunkowZakonczonych();
  progress.Close();
  // A scan that did not run to its end gives no report, as its sums would cover only part of the
  // bills.
  if (!whole) return 1;
  if (taken == 0) {
    NoReportData(archiveMode);
    return 1;
  }
  ReportLineBuffer lines;
  if (!StartReportLines(lines, archiveMode)) return 1;
  char text[160], from[11] = {}, to[11] = {};
  lines.AddLine("** RAPORT DOSTAWCÓW **"_mz);
  lines.AddLine("**    OKRESOWY   **");
  HostConvertDateText(from, record.dateFrom);
  HostConvertDateText(to, record.dateTo);
  std::snprintf(text, sizeof text, "zakres dat:%10s - %10s", from, to);
  lines.AddLine(text);
  lines.AddLine("");
  Title(lines, "** Dostawcy **");
  for (const DriverTotals& t : drivers) {
    DriverHeading(lines, perDriver, t.driver);
    lines.AddLine("Wartość ogółem"_mz, 0, t.value, kLineValue);
    // Forms without an amount are left out. The count is passed in thousandths, like the
    // quantities of the order lines, so 3 bills go in as 3000.
    for (int f = 0; f < kFormCount; ++f)
      if (!IsZeroAmount(t.formAmounts[f]))
        lines.AddLine(kForms[f].caption, t.formBills[f] * 1000, t.formAmounts[f], kLineBoth);
    if (!IsZeroAmount(t.unsettled)) lines.AddLine("Wartość nierozliczona"_mz, 0, t.unsettled, kLineValue);
    lines.AddLine("Ilość rachunków"_mz, t.bills * 1000, 0, kLineQuantity);
    if (!IsZeroAmount(t.commission)) lines.AddLine("Prowizja", 0, t.commission, kLineValue);
  }
  if (o & kDriversBills) {
    Title(lines, "** Rachunki **");
    for (const DriverTotals& t : drivers) {
      DriverHeading(lines, perDriver, t.driver);
      // The numbering starts again at 1 for each driver.
      int running = 0;
      for (const ClosedBillRecord& b : listed) {
        if (perDriver && b.NrKierowcy != t.driver) continue;
        // A bill paid by card and voucher gets "KB": the card's mark comes before the voucher's
        // whatever their places in kForms.
        std::string marks;
        for (int f : kMarkOrder)
          if (!IsZeroAmount(kForms[f].amount(b))) marks += kForms[f].mark;
        // The commission is held in ten-thousandths: 125000 prints as 12.50. Bills without one get
        // the shorter text.
        if (IsZeroAmount(b.ProwizjaKierowcy))
          std::snprintf(text, sizeof text, "%3d. #%04d%s", ++running, b.NrZamowienia, marks.c_str());
        else
          std::snprintf(text, sizeof text, "%3d. #%04d%s prowizja:%6.2f", ++running, b.NrZamowienia, marks.c_str(),
                        b.ProwizjaKierowcy / 10000.0);
        lines.AddLine(text, 0, b.Wartosc, kLineValue);
        if (o & kDriversAddresses) {
          // One byte longer than the field and filled with zeros, so an address that takes up the
          // whole field still ends in a terminator.
          char address[sizeof b.WynosAdres + 1] = {};
          std::memcpy(address, b.WynosAdres, sizeof b.WynosAdres);
          lines.AddLine(address);
        }
      }
    }
  }
  std::unique_ptr<CGrupyTowaroweDlaGastro> names;
  if (o & kDriversGroups) {
    names = std::make_unique<CGrupyTowaroweDlaGastro>();
    names->LoadNamesAndFlags(nullptr);
  }
  // Prints one section by going through the rows once for each driver. Without the split there is
  // one pass and no row is skipped for its driver.
  auto rowsOf = [&](const char* title, const std::vector<Row>& rows, bool asGroups) {
    Title(lines, title);
    for (const DriverTotals& t : drivers) {
      DriverHeading(lines, perDriver, t.driver);
      for (const Row& r : rows) {
        if (perDriver && r.driver != t.driver) continue;
        if (asGroups) {
          // A group switched off is not listed; its sales stay in the totals.
          if (r.key1 < 0 || r.key1 >= kReportGroupCount || record.groups[r.key1] != 1) continue;
          std::snprintf(text, sizeof text, "Grupa %3d %s", r.key1, names->GroupName(r.key1));
          lines.AddLine(text, r.quantity, r.value, kLineBoth);
        } else {
          lines.AddLine(r.name, r.quantity, r.value, kLineBoth);
        }
      }
    }
  };
  if (o & kDriversProducts) rowsOf("** Produkty **", products, false);
  if (o & kDriversGroups) rowsOf("** Grupy **", groups, true);
  if (lines.Reindex() != 0) {
    ReportNotWritten(archiveMode);
    return 1;
  }
  return FinishReport(lines, kReportDrivers, printedBy, printedBy, archiveMode);
}

}  // namespace mesora
