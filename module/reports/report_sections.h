#pragma once
// The sales sections the shift and periodic shift reports share: groups,
// printers, products, percentage discounts and price levels, built from the
// order lines of the bills taken, with the same option bits in both.
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "module/inc/closed_bill_record.h"
#include "module/inc/order_records.h"
#include "module/reports/report_totals.h"

namespace mesora {

class ReportLineBuffer;

// Option bits of the sections (the same in both reports).
inline constexpr int16_t kSectionByOperator = 0x1;  // the shift report's; the periodic report maps its 0x4 to it
inline constexpr int16_t kSectionGroups = 0x8;
inline constexpr int16_t kSectionPrinters = 0x10;
inline constexpr int16_t kSectionProducts = 0x20;
inline constexpr int16_t kSectionDiscounts = 0x100;
inline constexpr int16_t kSectionPriceLevels = 0x200;
inline constexpr int16_t kSectionSortQuantity = 0x400;
inline constexpr int16_t kSectionSortValue = 0x800;
inline constexpr int16_t kSectionsReadingOrders =
    kSectionGroups | kSectionPrinters | kSectionProducts | kSectionDiscounts | kSectionPriceLevels;

// Discounts by rate (and by settling operator when the list splits):
// each bill counted once per rate.
class DiscountRateList {
 public:
  explicit DiscountRateList(bool byOperator) : byOperator_(byOperator) {}
  struct Row {
    int16_t operatorNo;
    int32_t rate;
    int32_t bills;  // x 1000
    double discount;
    int32_t lastIdent;
  };
  // 0 added, 1 nothing to add (no rate or no discount on the bill).
  int Add(const OrderItemRecord& line, const ClosedBillRecord& bill);
  const std::vector<Row>& Rows() const { return rows_; }

 private:
  bool byOperator_;
  std::vector<Row> rows_;
  std::unordered_map<uint64_t, size_t> byKey_;
};

// Sales by price level (with products: one row per product and level).
class PriceLevelList {
 public:
  explicit PriceLevelList(bool byProduct) : byProduct_(byProduct) {}
  struct Row {
    char name[121];
    int16_t productId;
    int16_t warehouse;
    int32_t quantity;
    double value;
    uint16_t mask;
  };
  int Add(const OrderItemRecord& line);
  const std::vector<Row>& Rows() const { return rows_; }

 private:
  bool byProduct_;
  std::vector<Row> rows_;
  std::unordered_map<uint64_t, size_t> byKey_;
};


class SalesSections {
 public:
  SalesSections(int16_t options, bool byOperator);
  ~SalesSections();
  // The order lines of a bill (the first three lists), those of groups not
  // taken or categories outside the marks left out (and the sections then
  // marked as filtered): 0, 1 when the order could not be read.
  int AddBill(const ClosedBillRecord& bill, const uint8_t* groups, bool useCategories);
  // The sections the options ask for; operators are the per-operator
  // totals (element 0 the whole report).
  // `beforeDiscounts` adds what the report shows between the products and
  // the discounts (the shift report's internal issues and cash in/out).
  void Print(ReportLineBuffer& lines, const std::vector<ReportTotals>& operators,
             const std::function<void()>& beforeDiscounts = nullptr) const;
  // The price levels' rows take part in the sorting (the shift report's).
  void SetPriceLevelsSortable(bool sortable) { priceLevelsSortable_ = sortable; }
  // The sort mode the options ask for.
  int SortMode() const;
  bool NeedsOrders() const { return (options_ & kSectionsReadingOrders) != 0; }

  SalesTallies& Tallies() { return *tallies_; }

 private:
  int16_t options_;
  bool byOperator_;
  bool filtered_ = false;
  bool priceLevelsSortable_ = false;
  std::unique_ptr<SalesTallies> tallies_;
  DiscountRateList discounts_;
  PriceLevelList prices_;
  StoredOrderLists order_;
};

}  // namespace mesora
