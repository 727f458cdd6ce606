// The periodic shift report over stored closed bills and their orders:
// shift ranges, the covered period, the group filter and the RW option.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/orders/rachunki.h"
#include "module/core/register_catalogue.h"
#include "module/core/register_files.h"
#include "module/inc/text_field.h"
#include "module/reports/periodic_shift.h"
#include "module/reports/report_lines.h"
#include "module/reports/report_range.h"
#include "module/reports/tests/reports_fixture.h"

namespace mesora {
namespace {

constexpr double kZl = 10000;

class PeriodicShift : public test::ReportsFolder {
 protected:
  void SetUp() override {
    ReportsFolder::SetUp();
    EnsureBillSumFields();
  }
  // A closed bill of a receipt (shift report `report`, 0 = current shift)
  // with one order line of the group.
  void AddBill(int ident, const char* date, const char* time, int report, double zl, int group, int16_t kind = 1) {
    ClosedBillRecord b{};
    b.IdentDok = ident;
    b.RodzajDok = kind;
    b.Wartosc = zl * kZl;
    b.Gotowka = zl * kZl;
    b.StatusZam = 0x4000;
    b.NrRaportuZmiany = static_cast<int16_t>(report);
    b.FlagiRaportu = report ? 0x02 : 0;
    b.NrOperatoraRozliczenia = 1;
    PutText(b.DataZamkniecia, date);
    PutText(b.GodzZamkniecia, time);
    CRachunki bills;
    ASSERT_EQ(bills.AppendClosedBillRecord(b), 0);
    OrderItemRecord line{};
    PutText(line.Nazwa, group == 2 ? "Zupa" : "Kawa");
    line.Identyfikator = static_cast<int16_t>(group * 10);
    line.Grupa = static_cast<int16_t>(group);
    line.Ilosc = 1000;
    line.WartoscBrutto = zl * kZl;
    line.WartoscBezRabatu = zl * kZl;
    char name[260] = {};
    BuildRegisterFileName(GASTRO_ZAMOWIENIE, ident, name);
    ASSERT_EQ(HostWriteRegisterFile(name, ModuleDescriptor(1270), &line, 1), 1);
  }
  static bool Has(const std::string& report, const std::string& line) {
    return report.find(line) != std::string::npos;
  }
};

ReportRangeRecord Shifts(int from, int to, int options) {
  ReportRangeRecord r{};
  r.kind = kRangeByShifts;
  r.shiftFrom = static_cast<int16_t>(from);
  r.shiftTo = static_cast<int16_t>(to);
  r.options = static_cast<int16_t>(options);
  return r;
}

TEST_F(PeriodicShift, ShiftsTenToTwelveWithGroupsAndFilter) {
  AddBill(1, "26.03.01", "10:00:00", 10, 10, 2);
  AddBill(2, "26.03.02", "11:00:00", 11, 20, 3);
  AddBill(3, "26.03.03", "12:30:00", 12, 30, 2);
  AddBill(4, "26.03.04", "13:00:00", 13, 40, 2);  // shift 13: outside
  AddBill(5, "26.03.05", "14:00:00", 0, 50, 2);   // current shift: not with 0x1 only
  AddBill(6, "26.03.02", "15:00:00", 11, 5, 2, kClosedKindRw);
  uint8_t groups[kReportGroupCount];
  for (uint8_t& g : groups) g = 1;
  groups[3] = 0;  // group 3's lines are left out of the sections
  const ReportRangeRecord range = Shifts(10, 12, kRangeClosedShifts | kPeriodicGroups | kPeriodicWithoutRw);
  ASSERT_EQ(RunPeriodicShiftReport(range, groups, 1, 1), 0);
  const std::string r = Report();
  EXPECT_TRUE(Has(r, "** RAPORT ZMIANY **")) << r;
  EXPECT_TRUE(Has(r, "numery rap:0010 - 0012")) << r;
  // The period the bills cover, not the one chosen.
  EXPECT_TRUE(Has(r, "zakres dat:2026.03.01 - 2026.03.03")) << r;
  EXPECT_TRUE(Has(r, "             10:00:00 -   12:30:00")) << r;
  // Totals: shifts 10-12 without the RW: 10 + 20 + 30.
  char line[64];
  std::snprintf(line, sizeof line, "%-26s%11.2f", "Ogółem"_mz, 60.0);
  EXPECT_TRUE(Has(r, line)) << r;
  // Group 3 is filtered out of the section, not out of the totals.
  EXPECT_TRUE(Has(r, "UWAGA: Filtr wg grup i kategorii")) << r;
  EXPECT_TRUE(Has(r, "Grupa   2")) << r;
  EXPECT_FALSE(Has(r, "Grupa   3")) << r;
  std::snprintf(line, sizeof line, "%-26s%11.2f", "Razem sprzedaż wg grup"_mz, 40.0);
  EXPECT_TRUE(Has(r, line)) << r;
  // Archived as kind 6.
  const std::vector<ReportArchiveRecord> archived = ArchiveRecords();
  ASSERT_EQ(archived.size(), 1u);
  EXPECT_EQ(+archived[0].kind, kReportPeriodicShift);
}

TEST_F(PeriodicShift, NoBillTakenAsksFirst) {
  AddBill(1, "26.03.01", "10:00:00", 10, 10, 2);
  struct Case {
    const char* what;
    ReportRangeRecord range;
    int answer;
    int result;
  };
  const Case cases[] = {
      {"neither shift bit, declined", Shifts(0, 99, 0), 20490, 1},
      {"the current shift only, declined", Shifts(0, 99, kRangeCurrentShift), 20490, 1},
      {"neither shift bit, printed anyway", Shifts(0, 99, 0), 20489, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HostTestClearBoxes(0);
    HostTestQueueAnswer(c.answer);
    EXPECT_EQ(RunPeriodicShiftReport(c.range, nullptr, 1, 1), c.result);
    EXPECT_EQ(Boxes(), "Brak danych do wydrukowania\nCzy mimo to wykonać raport?\n");
  }
}

}  // namespace
}  // namespace mesora
