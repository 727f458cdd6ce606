// The sales sections of the shift and periodic shift reports.
#include "module/reports/report_sections.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/inc/money.h"
#include "module/inc/trace.h"
#include "module/orders/sets.h"
#include "module/orders/zamowienie.h"
#include "module/reports/report_common.h"
#include "module/reports/report_lines.h"
#include "module/reports/report_range.h"

namespace mesora {

// Gathers a discounted line into the row of its rate. A line without a rate, or on a bill whose
// KwotaRabatu is zero, changes nothing. Without the split by operator every line uses operator 0,
// so one row serves the whole report.
int DiscountRateList::Add(const OrderItemRecord& line, const ClosedBillRecord& bill) {
  if (line.Rabat == 0 || IsZeroAmount(bill.KwotaRabatu)) return 1;
  const int16_t op = byOperator_ ? bill.NrOperatoraRozliczenia : 0;
  // The operator fills the bits above 32 and the rate the low 32: operator 3 with rate 10000 gives
  // (3 << 32) | 10000. The casts to unsigned types keep a negative value from spreading its sign
  // bits over the other half.
  const uint64_t key = (static_cast<uint64_t>(static_cast<uint16_t>(op)) << 32) | static_cast<uint32_t>(line.Rabat);
  auto [it, added] = byKey_.try_emplace(key, rows_.size());
  if (added) rows_.push_back(Row{op, line.Rabat, 0, 0, 0});
  Row& r = rows_[it->second];
  r.discount += line.WartoscBezRabatu - line.WartoscBrutto;
  // A bill counts once per rate because its lines arrive one after another: three lines of bill 7
  // at one rate add 1000, not 3000. Lines of two bills mixed together would be counted again at
  // each change. The test for 0 bills catches a new row, whose lastIdent is still 0.
  if (r.lastIdent != bill.IdentDok || r.bills == 0) {
    r.bills += 1000;
    r.lastIdent = bill.IdentDok;
  }
  return 0;
}

int PriceLevelList::Add(const OrderItemRecord& line) {
  // With products the mask, product and warehouse take 16 bits each from bit 32 down, so the same
  // product from two warehouses gets two rows. Without products the mask alone decides and the
  // name stays empty.
  const uint64_t key = byProduct_ ? (static_cast<uint64_t>(line.NrCeny) << 32) |
                                        (static_cast<uint64_t>(static_cast<uint16_t>(line.Identyfikator)) << 16) |
                                        static_cast<uint16_t>(line.NrMag)
                                  : static_cast<uint64_t>(line.NrCeny) << 32;
  auto [it, added] = byKey_.try_emplace(key, rows_.size());
  if (added) {
    Row r{};
    if (byProduct_) {
      std::memcpy(r.name, line.Nazwa, sizeof r.name);
      r.name[sizeof r.name - 1] = 0;
      r.productId = line.Identyfikator;
      r.warehouse = line.NrMag;
    }
    r.mask = line.NrCeny;
    rows_.push_back(r);
  }
  Row& r = rows_[it->second];
  // Without products the quantity counts order lines in thousandths, since pieces of different
  // goods are not added up: three lines give 3000.
  r.quantity += byProduct_ ? line.Ilosc : 1000;
  r.value += line.WartoscBrutto;
  return 0;
}

// The discounts split by the byOperator argument, not by the kSectionByOperator bit. The price
// levels split by product when the products section is asked for as well.
SalesSections::SalesSections(int16_t options, bool byOperator)
    : options_(options),
      byOperator_(byOperator),
      tallies_(std::make_unique<SalesTallies>()),
      discounts_(byOperator),
      prices_((options & kSectionProducts) != 0) {}

SalesSections::~SalesSections() = default;

int SalesSections::AddBill(const ClosedBillRecord& bill, const uint8_t* groups, bool useCategories) {
  MESORA_TRACE(-643601);
  if (!NeedsOrders() || bill.IdentDok == 0) return 0;
  const int16_t o = options_;
  const bool read = ForEachSoldLine(order_, bill.IdentDok, [&](const OrderItemRecord& line) {
    // A line left out here reaches none of the sections. The mark is set when a line is really
    // dropped, so a filter that excluded nothing prints no notice.
    if ((groups && !GroupTaken(groups, line.Grupa)) || (useCategories && CategoryExcluded(line.Kategoria))) {
      filtered_ = true;
      return;
    }
    // One call serves three sections: the group sums are kept whichever of these bits is set,
    // while printers and products are added on request.
    if (o & (kSectionGroups | kSectionPrinters | kSectionProducts))
      tallies_->Add(line, (o & kSectionPrinters) != 0, (o & kSectionProducts) != 0);
    if (o & kSectionDiscounts) discounts_.Add(line, bill);
    if (o & kSectionPriceLevels) prices_.Add(line);
  });
  return read ? 0 : 1;
}

int SalesSections::SortMode() const {
  // Value wins when both sort bits are set.
  return (options_ & kSectionSortValue) ? kSortByValue : (options_ & kSectionSortQuantity) ? kSortByQuantity : kSortByText;
}

void SalesSections::Print(ReportLineBuffer& lines, const std::vector<ReportTotals>& totals,
                          const std::function<void()>& beforeDiscounts) const {
  MESORA_TRACE(-643602);
  const int16_t o = options_;
  const bool byOperator = byOperator_;
  const bool filtered = filtered_;
  const DiscountRateList& discounts = discounts_;
  const PriceLevelList& prices = prices_;
  // The pointer gives write access even in this const method; PrintProductLines needs it because
  // it sorts the product rows in place.
  SalesTallies* tallies = tallies_.get();
  char text[128];
  auto title = [&](const char* t) {
    lines.AddLine(nullptr);
    lines.AddLine(t);
    if (filtered) lines.AddLine("UWAGA: Filtr wg grup i kategorii");
    lines.AddLine(nullptr);
  };
  if ((o & kSectionGroups) && !tallies->GroupsSumToZero()) {
    title("Sprzedaż wg grup"_mz);
    PrintGroupLines(&lines, *tallies);
    lines.AddLine(nullptr);
    double sum = 0;
    for (const SalesTallies::Slot& s : tallies->groups) sum += s.value;
    lines.AddLine("Razem sprzedaż wg grup"_mz, 0, sum, kLineValue);
    lines.AddLine("");
  }
  if ((o & kSectionPrinters) && !IsZeroAmount(tallies->printerSum)) {
    title("Sprzedaż wg drukarek"_mz);
    PrintPrinterLines(&lines, *tallies);
    lines.AddLine("");
  }
  const int16_t sortable = static_cast<int16_t>(kLineBoth | kLineSortable);
  if ((o & kSectionProducts) && tallies->products.Count() > 0) {
    title("Sprzedaż wg towarów"_mz);
    // Products stand under group headings only if the group section was asked for too; otherwise
    // they form one list.
    PrintProductLines(&lines, *tallies, (o & kSectionGroups) != 0, sortable);
    lines.AddLine("");
  }
  // Called even when no section before or after it prints.
  if (beforeDiscounts) beforeDiscounts();
  if ((o & kSectionDiscounts) && !discounts.Rows().empty()) {
    lines.AddLine("");
    title("Rabaty procentowe");
    auto row = [&](const DiscountRateList::Row& r) {
      // The rate is in thousandths of a percent: 10000 prints as 10.
      std::snprintf(text, sizeof text, "Rabat %3.0f", r.rate / 1000.0);
      lines.AddLine(text, r.bills, r.discount, kLineBoth);
    };
    if (byOperator) {
      // Element 0 is the whole report, so operators start at 1. The sum is made first because the
      // operator's total stands above the rates.
      for (size_t i = 1; i < totals.size(); ++i) {
        double sum = 0;
        bool any = false;
        for (const auto& r : discounts.Rows())
          if (r.operatorNo == totals[i].operatorNo) sum += r.discount, any = true;
        if (!any) continue;
        char name[41];
        lines.AddLine(OperatorNameText(totals[i].operatorNo, name), 0, sum, kLineValue);
        lines.AddLine(nullptr);
        for (const auto& r : discounts.Rows())
          if (r.operatorNo == totals[i].operatorNo) row(r);
        lines.AddLine("");
      }
    } else {
      for (const auto& r : discounts.Rows()) row(r);
      lines.AddLine("");
    }
  }
  if ((o & kSectionPriceLevels) && !prices.Rows().empty()) {
    lines.AddLine("");
    title("Poziomy cenowe");
    for (int level = 0; level < 10; ++level) {
      bool any = false;
      double sum = 0;
      for (const auto& r : prices.Rows()) {
        // A row's level is worked out from its mask here; levels 0 to 9 print as "Cena 1" to "Cena
        // 10". The heading waits for the first matching row, so an unused level leaves no trace.
        if (PriceLevelFromMask(r.mask) != level) continue;
        if (!any) {
          std::snprintf(text, sizeof text, "Cena %d", level + 1);
          lines.AddLine(text);
          any = true;
        }
        lines.AddLine(r.name, r.quantity, r.value, priceLevelsSortable_ ? sortable : kLineBoth);
        sum += r.value;
      }
      if (!any) continue;
      if (o & kSectionProducts) lines.AddLine("RAZEM", 0, sum, kLineValue);
      lines.AddLine("");
    }
  }
}

}  // namespace mesora
