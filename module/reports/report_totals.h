#pragma once
// What the waiter, shift and periodic reports sum over closed bills: the
// totals record and its block of report lines, the sales of the bills'
// order lines by group, printer and product, the short totals of the
// tables report, and the cash declaration's lines.
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "hostapi/sortsearch.h"
#include "module/inc/closed_bill_record.h"
#include "module/inc/order_records.h"

namespace mesora {

class ReportLineBuffer;

struct ReportTotals {
  int16_t operatorNo = 0;
  int32_t orders = 0, guests = 0;
  int32_t receiptCount = 0, invoiceCount = 0, invoiceToReceiptCount = 0, wzCount = 0, rwCount = 0, rwRawCount = 0,
          rwGeneralCount = 0, hotelRwCount = 0;
  int32_t emptyCount = 0, returnCount = 0, voidCount = 0, cashInCount = 0, cashOutCount = 0;
  int32_t cashBills = 0, cardBills = 0, voucherBills = 0, chequeBills = 0, extra1Bills = 0, extra2Bills = 0,
          extra3Bills = 0, transferBills = 0;
  double rwCash = 0, rwCard = 0, rwVoucher = 0, rwCheque = 0;
  double rwRawAmount = 0, rwGeneralAmount = 0, hotelRwAmount = 0;
  double receiptAmount = 0, invoiceAmount = 0, invoiceToReceiptAmount = 0, wzAmount = 0, rwAmount = 0;
  double cashInAmount = 0, cashOutAmount = 0, openingCash = 0;
  double unfiscalisedAmount = 0, totalAmount = 0, discountAmount = 0;
  double cash = 0, card = 0, voucher = 0, cheque = 0, secondCurrency = 0, change = 0, transfer = 0;
  double voidAmount = 0, addOnsTakenOff = 0, driverCommission = 0, tips = 0;
  double extra1 = 0, extra2 = 0, extra3 = 0, returnAmount = 0;

  // The cash the drawer should hold: opening cash, cash less change, cash
  // paid in and out, less the drivers' commission.
  double ExpectedCash() const { return openingCash + cash - change + cashInAmount + cashOutAmount - driverCommission; }
};

// Adds one closed bill. Cash records (0x2000) add no total and no order;
// internal issues (3, 10) add no cash; kinds that are never fiscalised
// (3, 8, 10, 11) and returns (6) add nothing unfiscalised; an opening-cash
// record adds its amount whatever sign it was stored with.
void AccumulateClosedBill(ReportTotals* totals, const ClosedBillRecord& bill);
// The same for `count` bills in order, as that many calls would.
void AccumulateClosedBills(ReportTotals* totals, const ClosedBillRecord* const* bills, size_t count);
// Adds every count and amount of `part` (totals of other bills) to
// `totals`; the operator stays. The amounts come out as the bills' own
// calls would leave them only where every sum on the way is exact (whole
// amounts, well inside a double's integers).
void AddReportTotals(ReportTotals* totals, const ReportTotals& part);

// The totals block (Ogółem ... Napiwki).
void PrintTotalsBlock(ReportLineBuffer* lines, const ReportTotals* totals);

struct ShortTotals {
  int32_t reserved = 0;
  int32_t bills = 0;
  int32_t guests = 0;
  double value = 0;
  double discounts = 0;
};
void PrintShortTotals(ReportLineBuffer* lines, const ShortTotals* totals);

#pragma pack(push, 1)
// The data record of dialog 31924 "Deklaracja gotówki".
struct CashDeclarationRecord {
  double cash;
  double cheques;
  double vouchers;
  int16_t counts[14];  // 200, 100, 50, 20, 10, 5, 2, 1 zł; 50, 20, 10, 5, 2, 1 gr
};
#pragma pack(pop)
static_assert(sizeof(CashDeclarationRecord) == 52);
static_assert(offsetof(CashDeclarationRecord, counts) == 24);

// The face values of the counts, in grosz.
inline constexpr int kDenominationGrosz[14] = {20000, 10000, 5000, 2000, 1000, 500, 200, 100, 50, 20, 10, 5, 2, 1};
// The cash the counts make (x 10,000); counts below 0 count as none.
double CountedCash(const CashDeclarationRecord& declaration);

void PrintDenominations(ReportLineBuffer* lines, const CashDeclarationRecord* declaration);
// Differences are the takings less the declared amounts.
void PrintCashDeclaration(ReportLineBuffer* lines, const CashDeclarationRecord* declaration, double cashDifference,
                          double chequeDifference, double voucherDifference);

// The name of a payment form ("" without one), and of the second currency.
const char* PaymentFormText(int form);
const char* SecondCurrencyText();

#pragma pack(push, 1)
// One product's sales.
struct ProductSalesRow {
  char name[121];
  int16_t productId;
  int16_t warehouse;
  int16_t group;
  int32_t quantity;
  double value;
};
#pragma pack(pop)
static_assert(sizeof(ProductSalesRow) == 139);

class CSprzedazWgTowarow : public CSortSearchBase {
 public:
  CSprzedazWgTowarow();
  ~CSprzedazWgTowarow() override;
  // Merged on product, warehouse and group: 0, 1 out of memory.
  int Add(const OrderItemRecord* line);
  void SortByName();
  int CompareSort(const void* a, const void* b) override;
  int Count() const { return static_cast<int>(rows_.size()); }
  const ProductSalesRow& Row(int i) const { return rows_[static_cast<size_t>(i)]; }

 private:
  std::vector<ProductSalesRow> rows_;
  std::unordered_map<uint64_t, size_t> byKey_;
};

// The group, printer and product tallies of the reports.
struct SalesTallies {
  static constexpr int kGroups = 450;
  static constexpr int kPrinters = 12;
  struct Slot {
    int32_t quantity = 0;
    double value = 0;
    double discount = 0;
  };
  Slot groups[kGroups];
  Slot printers[kPrinters];
  double printerSum = 0;
  CSprzedazWgTowarow products;

  // One order line (of the first three lists): its group always, its
  // printers and product when asked.
  void Add(const OrderItemRecord& line, bool byPrinter, bool byProduct);
  // The lines of a bill's order: 0, 1 when the order could not be read.
  int AddOrder(int32_t identDok, bool byPrinter, bool byProduct);
  bool GroupsSumToZero() const;
  bool AnyGroupValue(int group) const;

 private:
  StoredOrderLists order_;  // kept from bill to bill
};

// "Grupa %3d %s" and "rabat" for every group with a value or quantity.
void PrintGroupLines(ReportLineBuffer* lines, const SalesTallies& tallies);
// "Drukarka 1" .. "Drukarka 12".
void PrintPrinterLines(ReportLineBuffer* lines, const SalesTallies& tallies);
// The product lines (sorted by name first), grouped when asked.
void PrintProductLines(ReportLineBuffer* lines, SalesTallies& tallies, bool grouped, int16_t flags);
// Whether a category is outside the mark set loaded last (HostSelectMarks,
// HostLoadMarks); none is when the set was never stored.
bool CategoryExcluded(int category);

}  // namespace mesora
