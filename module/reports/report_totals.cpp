// The totals of closed bills, their block of report lines, the sales
// tallies of the bills' order lines and the cash declaration's lines.
#include "module/reports/report_totals.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/inc/money.h"
#include "module/inc/trace.h"
#include "module/orders/zamowienie.h"
#include "module/products/groups.h"
#include "module/reports/report_lines.h"

namespace mesora {

namespace {


// Kinds that are never fiscalised, and returns (which refund and do not
// sell): neither adds to what is left unfiscalised.
// The internal issues are never fiscalised; a return not fiscalised counts
// as one that should have been.
bool NeverFiscalised(int kind) {
  return kind == kClosedKindRw || kind == kClosedKindRwHotel || kind == kClosedKindRwRawMaterial ||
         kind == kClosedKindRwGeneralInvoice;
}

// Bits of StatusZam. A bill with the cash record bit stays out of the total and the unfiscalised
// amount; one with the fiscalised bit stays out of the latter.
constexpr uint32_t kCashRecordFlag = 0x2000;
constexpr uint32_t kFiscalisedFlag = 0x4000;

void Add(ReportLineBuffer* lines, const char* text, double value) { lines->AddLine(text, 0, value, kLineValue); }
// The quantity column holds thousandths, so 3 bills are passed as 3000. The product is an int32_t,
// which limits the count to 2147483.
void AddCount(ReportLineBuffer* lines, const char* text, int32_t count) {
  lines->AddLine(text, count * 1000, 0, kLineQuantity);
}
void AddBoth(ReportLineBuffer* lines, const char* text, int32_t count, double value) {
  lines->AddLine(text, count * 1000, value, kLineBoth);
}

}  // namespace

// A form the host has no name for gives an empty text, so callers can pass the result straight to
// a %s.
const char* PaymentFormText(int form) {
  const char* name = HostPaymentFormName(form);
  return name ? name : "";
}

const char* SecondCurrencyText() {
  const char* name = HostCurrency(1, nullptr);
  return name && *name ? name : "Euro";
}

namespace {

// One closed bill into the totals.
void AddClosedBill(ReportTotals* t, const ClosedBillRecord& b) {
  const int kind = b.RodzajDok;
  const bool cashRecord = (b.StatusZam & kCashRecordFlag) != 0;
  // The flag shuts out only these two sums. The payment fields, the discount and the counters by
  // kind further down still take the record in.
  if (!cashRecord) {
    t->totalAmount += b.Wartosc;
    // Returns are not among the kinds NeverFiscalised names, so a return without the fiscalised
    // bit adds its Wartosc here like a sale.
    if (!NeverFiscalised(kind) && !(b.StatusZam & kFiscalisedFlag)) t->unfiscalisedAmount += b.Wartosc;
  }
  t->discountAmount += b.KwotaRabatu;
  // Cash of these two kinds stays out of the drawer figures. That of kClosedKindRw is kept in
  // rwCash by the switch below, and PrintTotalsBlock adds it back for the lines marked "(z RW)".
  if (kind != kClosedKindRw && kind != kClosedKindRwRawMaterial) {
    t->cash += b.Gotowka;
    t->change += b.Reszta;
  }
  t->voucher += b.Bon;
  t->cheque += b.Czek;
  t->card += b.Karta;
  t->secondCurrency += b.Euro;
  t->extra1 += b.Forma5;
  t->extra2 += b.Forma6;
  t->extra3 += b.Forma7;
  t->transfer += b.Przelew;
  t->tips += b.Napiwek;
  struct Count {
    double amount;
    int32_t* bills;
  };
  // Counts bills per payment form, not payments: one paid partly in cash and partly by card raises
  // both cashBills and cardBills by 1. The second currency has no counter. The pointers lead into
  // the caller's totals.
  const Count counts[] = {{b.Gotowka, &t->cashBills},   {b.Bon, &t->voucherBills},   {b.Czek, &t->chequeBills},
                          {b.Karta, &t->cardBills},     {b.Forma5, &t->extra1Bills}, {b.Forma6, &t->extra2Bills},
                          {b.Forma7, &t->extra3Bills},  {b.Przelew, &t->transferBills}};
  for (const Count& c : counts)
    if (!IsZeroAmount(c.amount)) ++*c.bills;
  t->voidAmount += b.WartoscStorn;
  t->addOnsTakenOff += b.OdjeteDodatki;
  // The hotel figure comes from Przelew, not from Wartosc, and is taken before the switch. The
  // switch has an empty case for this kind so that it does not fall to the default and count as
  // empty.
  if (kind == kClosedKindRwHotel) {
    t->hotelRwAmount += b.Przelew;
    ++t->hotelRwCount;
  }
  t->driverCommission += b.ProwizjaKierowcy;
  switch (kind) {
    case kClosedKindReceipt: ++t->receiptCount; t->receiptAmount += b.Wartosc; break;
    case kClosedKindInvoice: ++t->invoiceCount; t->invoiceAmount += b.Wartosc; break;
    case kClosedKindWz: ++t->wzCount; t->wzAmount += b.Wartosc; break;
    case kClosedKindInvoiceToReceipts: ++t->invoiceToReceiptCount; t->invoiceToReceiptAmount += b.Wartosc; break;
    case kClosedKindRwRawMaterial: ++t->rwRawCount; t->rwRawAmount += b.Wartosc; break;
    case kClosedKindRwGeneralInvoice: ++t->rwGeneralCount; t->rwGeneralAmount += b.Wartosc; break;
    case kClosedKindRw:
      ++t->rwCount;
      t->rwCash += b.Gotowka;
      t->rwCard += b.Karta;
      t->rwVoucher += b.Bon;
      t->rwCheque += b.Czek;
      t->rwAmount += b.Wartosc;
      break;
    case kClosedKindReturn: t->returnAmount += b.Wartosc; ++t->returnCount; break;
    case kClosedKindCash:
      // The sign decides the direction and is kept in the sum: 500 goes to cashInAmount, while
      // -200 makes cashOutAmount -200. A record of 0 falls to the second branch and raises
      // cashOutCount.
      if (b.Wartosc > 0.00001) {
        ++t->cashInCount;
        t->cashInAmount += b.Wartosc;
      } else {
        ++t->cashOutCount;
        t->cashOutAmount += b.Wartosc;
      }
      break;
    // Stored negative by the shift start (a payment into the drawer), yet
    // always the drawer's opening balance.
    case kClosedKindOpeningCash: t->openingCash += std::fabs(b.Wartosc); break;
    case kClosedKindRwHotel: break;
    // Kinds without a case of their own add nothing to the sums by kind. They still count as
    // orders below.
    default: ++t->emptyCount; break;
  }
  t->voidCount += b.IloscStorn;
  // Returns and cash movements are neither orders nor guests, which keeps them out of the divisors
  // of the averages. A bill with no number of persons counts as one guest, so one order with 0
  // persons and one with 4 give 5 guests.
  if (kind != kClosedKindReturn && kind != kClosedKindCash && kind != kClosedKindOpeningCash) {
    ++t->orders;
    t->guests += b.IloscOsob > 0 ? b.IloscOsob : 1;
  }
}

}  // namespace

void AccumulateClosedBill(ReportTotals* t, const ClosedBillRecord& b) {
  MESORA_TRACE(-643201);
  if (t) AddClosedBill(t, b);
}

void AccumulateClosedBills(ReportTotals* t, const ClosedBillRecord* const* bills, size_t count) {
  MESORA_TRACE(-643212);
  if (!t || !bills) return;
  // Summed in a copy of the caller's totals, which no bill's bytes can
  // overlap: its fields stay at hand from one bill to the next.
  ReportTotals sums = *t;
  // Adds on top of what the totals already hold. The entries themselves are not checked, so the
  // first `count` pointers must all lead to a bill.
  for (size_t i = 0; i < count; ++i) AddClosedBill(&sums, *bills[i]);
  *t = sums;
}

void AddReportTotals(ReportTotals* t, const ReportTotals& p) {
  MESORA_TRACE(-643213);
  if (!t) return;
  // A field added to the totals is added here too.
  static_assert(sizeof(ReportTotals) == 360);
  // The lists of the two sides are walked by index, so they must name the same fields in the same
  // order. The assertions compare sizes only: a missing field stops the build, two swapped ones do
  // not.
  int32_t* const counts[] = {&t->orders,        &t->guests,       &t->receiptCount,  &t->invoiceCount,
                             &t->invoiceToReceiptCount, &t->wzCount, &t->rwCount,     &t->rwRawCount,
                             &t->rwGeneralCount, &t->hotelRwCount, &t->emptyCount,    &t->returnCount,
                             &t->voidCount,     &t->cashInCount,  &t->cashOutCount,  &t->cashBills,
                             &t->cardBills,     &t->voucherBills, &t->chequeBills,   &t->extra1Bills,
                             &t->extra2Bills,   &t->extra3Bills,  &t->transferBills};
  const int32_t* const partCounts[] = {&p.orders,        &p.guests,       &p.receiptCount,  &p.invoiceCount,
                                       &p.invoiceToReceiptCount, &p.wzCount, &p.rwCount,     &p.rwRawCount,
                                       &p.rwGeneralCount, &p.hotelRwCount, &p.emptyCount,    &p.returnCount,
                                       &p.voidCount,     &p.cashInCount,  &p.cashOutCount,  &p.cashBills,
                                       &p.cardBills,     &p.voucherBills, &p.chequeBills,   &p.extra1Bills,
                                       &p.extra2Bills,   &p.extra3Bills,  &p.transferBills};
  static_assert(std::size(counts) == std::size(partCounts));
  // Added as unsigned numbers because overflow of signed ones is undefined in C++; a sum that is
  // too large wraps instead.
  for (size_t i = 0; i < std::size(counts); ++i)
    *counts[i] = static_cast<int32_t>(static_cast<uint32_t>(*counts[i]) + static_cast<uint32_t>(*partCounts[i]));
  double* const amounts[] = {
      &t->rwCash,       &t->rwCard,         &t->rwVoucher,          &t->rwCheque,       &t->rwRawAmount,
      &t->rwGeneralAmount, &t->hotelRwAmount, &t->receiptAmount,    &t->invoiceAmount,  &t->invoiceToReceiptAmount,
      &t->wzAmount,     &t->rwAmount,       &t->cashInAmount,       &t->cashOutAmount,  &t->openingCash,
      &t->unfiscalisedAmount, &t->totalAmount, &t->discountAmount,  &t->cash,           &t->card,
      &t->voucher,      &t->cheque,         &t->secondCurrency,     &t->change,         &t->transfer,
      &t->voidAmount,   &t->addOnsTakenOff, &t->driverCommission,   &t->tips,           &t->extra1,
      &t->extra2,       &t->extra3,         &t->returnAmount};
  const double* const partAmounts[] = {
      &p.rwCash,       &p.rwCard,         &p.rwVoucher,          &p.rwCheque,       &p.rwRawAmount,
      &p.rwGeneralAmount, &p.hotelRwAmount, &p.receiptAmount,    &p.invoiceAmount,  &p.invoiceToReceiptAmount,
      &p.wzAmount,     &p.rwAmount,       &p.cashInAmount,       &p.cashOutAmount,  &p.openingCash,
      &p.unfiscalisedAmount, &p.totalAmount, &p.discountAmount,  &p.cash,           &p.card,
      &p.voucher,      &p.cheque,         &p.secondCurrency,     &p.change,         &p.transfer,
      &p.voidAmount,   &p.addOnsTakenOff, &p.driverCommission,   &p.tips,           &p.extra1,
      &p.extra2,       &p.extra3,         &p.returnAmount};
  static_assert(std::size(amounts) == std::size(partAmounts));
  // Proves that no field was forgotten: 23 counts of 4 bytes make 92, 33 amounts of 8 make 264,
  // and with the 4 bytes left over by alignment that is 360.
  static_assert(std::size(counts) * sizeof(int32_t) + std::size(amounts) * sizeof(double) + 4 == sizeof(ReportTotals));
  for (size_t i = 0; i < std::size(amounts); ++i) *amounts[i] += *partAmounts[i];
}

void PrintTotalsBlock(ReportLineBuffer* lines, const ReportTotals* t) {
  MESORA_TRACE(-643202);
  if (!lines || !t) return;
  char text[128];
  const char* cashName = PaymentFormText(1);
  // The cash line shows what stayed after change: cash 100 and change 20 print as 80. Both figures
  // leave out the internal issues that AddClosedBill skips.
  const double cashNet = t->cash - t->change;
  Add(lines, "Ogółem"_mz, t->totalAmount);
  // This line and the ones for returns and opening cash appear only when not zero; most of the
  // block prints zeros too, so its layout stays nearly the same from report to report.
  if (!IsZeroAmount(t->unfiscalisedAmount)) Add(lines, "W tym nie zafiskalizowano", t->unfiscalisedAmount);
  if (!IsZeroAmount(t->returnAmount)) Add(lines, "W tym zwroty", t->returnAmount);
  lines->AddLine("");
  if (!IsZeroAmount(t->openingCash)) Add(lines, "Gotówka stan początkowy"_mz, t->openingCash);
  AddBoth(lines, cashName, t->cashBills, cashNet);
  std::snprintf(text, sizeof text, "%s (z RW)", cashName);
  Add(lines, text, cashNet + t->rwCash);
  // Form numbers as PaymentFormText takes them. Each must name the same form as in the lines
  // further down, where 12 is the card, 3 the cheque and 13 the voucher.
  const struct {
    int form;
    double amount;
  } rw[] = {{1, t->rwCash}, {12, t->rwCard}, {3, t->rwCheque}, {13, t->rwVoucher}};
  for (const auto& r : rw) {
    std::snprintf(text, sizeof text, "RW %s", PaymentFormText(r.form));
    Add(lines, text, r.amount);
  }
  Add(lines, "Wpłaty"_mz, t->cashInAmount);
  Add(lines, "Wypłaty"_mz, t->cashOutAmount);
  AddBoth(lines, PaymentFormText(13), t->voucherBills, t->voucher);
  AddBoth(lines, PaymentFormText(3), t->chequeBills, t->cheque);
  AddBoth(lines, PaymentFormText(12), t->cardBills, t->card);
  Add(lines, SecondCurrencyText(), t->secondCurrency);
  Add(lines, PaymentFormText(5), t->extra1);
  Add(lines, PaymentFormText(6), t->extra2);
  Add(lines, PaymentFormText(7), t->extra3);
  lines->AddLine("");
  Add(lines, PaymentFormText(2), t->transfer);
  lines->AddLine("");
  Add(lines, "Prowizja kierowcy", t->driverCommission);
  lines->AddLine("");
  Add(lines, "Gotówka stan"_mz, t->ExpectedCash());
  Add(lines, "Gotówka stan (z RW)"_mz, t->ExpectedCash() + t->rwCash);
  lines->AddLine("");
  AddCount(lines, "Ilość zamówień"_mz, t->orders);
  AddCount(lines, "Ilość gości"_mz, t->guests);
  AddBoth(lines, "Ilość paragonów"_mz, t->receiptCount, t->receiptAmount);
  AddBoth(lines, "Ilość faktur"_mz, t->invoiceCount, t->invoiceAmount);
  AddBoth(lines, "Ilość faktur do par"_mz, t->invoiceToReceiptCount, t->invoiceToReceiptAmount);
  AddBoth(lines, "Ilość WZ"_mz, t->wzCount, t->wzAmount);
  AddBoth(lines, "Ilość RW"_mz, t->rwCount, t->rwAmount);
  AddBoth(lines, "Ilość RW (surowce)"_mz, t->rwRawCount, t->rwRawAmount);
  AddBoth(lines, "Ilość RW (fak.og.)"_mz, t->rwGeneralCount, t->rwGeneralAmount);
  AddBoth(lines, "Ilość hotel"_mz, t->hotelRwCount, t->hotelRwAmount);
  AddBoth(lines, "Ilość zwrotów"_mz, t->returnCount, t->returnAmount);
  AddCount(lines, "Ilość pustych"_mz, t->emptyCount);
  lines->AddLine("");
  AddCount(lines, "Ilość stornowań"_mz, t->voidCount);
  Add(lines, "Kwota stornowan", t->voidAmount);
  Add(lines, "Odjęte dodatki"_mz, t->addOnsTakenOff);
  Add(lines, "Kwota rabatów"_mz, t->discountAmount);
  lines->AddLine("");
  // Without orders or guests the average is left out, as it would divide by zero. A total of 300
  // over 4 orders prints 75.
  if (t->orders != 0) Add(lines, "Średnio zamówienie"_mz, t->totalAmount / t->orders);
  if (t->guests != 0) Add(lines, "Średnio gość"_mz, t->totalAmount / t->guests);
  lines->AddLine("");
  Add(lines, "Napiwki", t->tips);
}

void PrintShortTotals(ReportLineBuffer* lines, const ShortTotals* t) {
  MESORA_TRACE(-643203);
  if (!lines || !t) return;
  Add(lines, "Wartość ogółem"_mz, t->value);
  Add(lines, "Wartość rabatów"_mz, t->discounts);
  AddCount(lines, "Ilość rachunków"_mz, t->bills);
  AddCount(lines, "Ilość gości"_mz, t->guests);
}

double CountedCash(const CashDeclarationRecord& d) {
  int64_t grosz = 0;
  for (int i = 0; i < 14; ++i)
    if (d.counts[i] > 0) grosz += static_cast<int64_t>(d.counts[i]) * kDenominationGrosz[i];
  // Amounts are held in hundredths of a grosz: two pieces with a face of 5000 grosz make 10000
  // grosz, which is answered as 1000000.
  return static_cast<double>(grosz) * 100.0;
}

void PrintDenominations(ReportLineBuffer* lines, const CashDeclarationRecord* d) {
  MESORA_TRACE(-643204);
  if (!lines || !d) return;
  bool any = false;
  // Looks through all counts first, so a declaration without a breakdown prints no heading.
  for (int i = 0; i < 14; ++i) any = any || d->counts[i] != 0;
  if (!any) return;
  lines->AddLine(nullptr);
  lines->AddLine("Nominały"_mz);
  char text[64];
  for (int i = 0; i < 14; ++i) {
    if (d->counts[i] == 0) continue;
    const int face = kDenominationGrosz[i];
    // Faces from 100 grosz up are shown in whole złoty: 5000 prints as 50 zł, while 50 prints as
    // 50 gr.
    if (face >= 100)
      std::snprintf(text, sizeof text, "%3d zł - %5d"_mz, face / 100, d->counts[i]);
    else
      std::snprintf(text, sizeof text, "%3d gr - %5d", face, d->counts[i]);
    lines->AddLine(text);
  }
  lines->AddLine(nullptr);
}

void PrintCashDeclaration(ReportLineBuffer* lines, const CashDeclarationRecord* d, double cashDifference,
                          double chequeDifference, double voucherDifference) {
  MESORA_TRACE(-643205);
  if (!lines || !d) return;
  lines->AddLine(nullptr);
  lines->AddLine("Deklaracja płatności"_mz);
  lines->AddLine(nullptr);
  const struct {
    int form;
    double declared, difference;
    bool denominations;
  } forms[] = {{1, d->cash, cashDifference, true}, {3, d->cheques, chequeDifference, false},
               {13, d->vouchers, voucherDifference, false}};
  for (const auto& f : forms) {
    Add(lines, PaymentFormText(f.form), f.declared);
    // A negative difference means more was declared than expected and prints as a positive amount:
    // -500 gives "za dużo" 500. A positive one prints as "za mało". Within 0.00001 of zero neither
    // line appears.
    if (f.difference < -0.00001) {
      Add(lines, "za dużo"_mz, -f.difference);
      lines->AddLine("");
    } else if (f.difference > 0.00001) {
      Add(lines, "za mało"_mz, f.difference);
      lines->AddLine("");
    }
    // The breakdown into notes and coins belongs to cash alone and follows its difference line.
    if (f.denominations) PrintDenominations(lines, d);
  }
}

// --- sales by product ----------------------------------------------------

CSprzedazWgTowarow::CSprzedazWgTowarow() = default;
CSprzedazWgTowarow::~CSprzedazWgTowarow() = default;

int CSprzedazWgTowarow::Add(const OrderItemRecord* line) {
  MESORA_TRACE(-643206);
  if (!line) return 1;
  // Product, warehouse and group take 16 bits each, so a product sold under two groups has two
  // rows. SortByName builds the same key again; a change here must be made there too.
  const uint64_t key = (static_cast<uint64_t>(static_cast<uint16_t>(line->Identyfikator)) << 32) |
                       (static_cast<uint64_t>(static_cast<uint16_t>(line->NrMag)) << 16) |
                       static_cast<uint16_t>(line->Grupa);
  try {
    // The map keeps row numbers, not pointers, since the vector may move its rows as it grows. The
    // size before push_back is the number the new row will get.
    auto [it, added] = byKey_.try_emplace(key, rows_.size());
    if (added) {
      ProductSalesRow r{};
      std::memcpy(r.name, line->Nazwa, sizeof r.name);
      // The copy fills the whole field, so its last byte is set to zero to end a name that has no
      // terminator. The row keeps the name of its first line.
      r.name[sizeof r.name - 1] = 0;
      r.productId = line->Identyfikator;
      r.warehouse = line->NrMag;
      r.group = line->Grupa;
      rows_.push_back(r);
    }
    ProductSalesRow& r = rows_[it->second];
    r.quantity += line->Ilosc;
    r.value += line->WartoscBrutto;
  } catch (const std::bad_alloc&) {
    return 1;
  }
  return 0;
}

int CSprzedazWgTowarow::CompareSort(const void* a, const void* b) {
  // Only the names are compared, by the host's text order. Rows of the same name from different
  // warehouses or groups get no fixed order among themselves.
  return HostCompareTexts(static_cast<const ProductSalesRow*>(a)->name, static_cast<const ProductSalesRow*>(b)->name);
}

void CSprzedazWgTowarow::SortByName() {
  MESORA_TRACE(-643207);
  if (rows_.size() > 1) Sort(rows_.data(), static_cast<int>(rows_.size()), sizeof(ProductSalesRow));
  // Sorting moves the rows, so the stored row numbers no longer fit. They are rebuilt for a later
  // Add to find its row and not add to another product.
  byKey_.clear();
  for (size_t i = 0; i < rows_.size(); ++i) {
    const ProductSalesRow& r = rows_[i];
    byKey_[(static_cast<uint64_t>(static_cast<uint16_t>(r.productId)) << 32) |
           (static_cast<uint64_t>(static_cast<uint16_t>(r.warehouse)) << 16) | static_cast<uint16_t>(r.group)] = i;
  }
}

// --- the tallies ---------------------------------------------------------

void SalesTallies::Add(const OrderItemRecord& line, bool byPrinter, bool byProduct) {
  // Folds the group into 0..kGroups-1 so that it can index the array. The remainder of a negative
  // number is negative in C++, hence the second step: -1 becomes kGroups-1.
  const int g = ((line.Grupa % kGroups) + kGroups) % kGroups;
  groups[g].quantity += line.Ilosc;
  groups[g].value += line.WartoscBrutto;
  groups[g].discount += line.WartoscBezRabatu - line.WartoscBrutto;
  if (byPrinter) {
    for (int p = 0; p < kPrinters; ++p) {
      // Drukarki holds one bit per printer, and a line sent to several counts in full for each.
      // With mask 5 and value 10, printers 0 and 2 get 10 each and printerSum grows by 20, so that
      // sum can exceed the sales.
      if (!(line.Drukarki & (1u << p))) continue;
      printers[p].quantity += line.Ilosc;
      printers[p].value += line.WartoscBrutto;
      printerSum += line.WartoscBrutto;
    }
  }
  if (byProduct) products.Add(&line);
}

int SalesTallies::AddOrder(int32_t identDok, bool byPrinter, bool byProduct) {
  MESORA_TRACE(-643208);
  // An order without an identifier or one that cannot be read answers 1 before anything is added.
  if (identDok == 0 || !ReadStoredOrder(identDok, order_)) return 1;
  // Takes the first three lists only. Unlike SalesSections::AddBill it applies no group or
  // category filter.
  for (size_t list = 0; list < 3; ++list)
    for (const OrderItemRecord& line : order_[list]) Add(line, byPrinter, byProduct);
  return 0;
}

bool SalesTallies::GroupsSumToZero() const {
  double sum = 0;
  // A net sum: groups of 50 and -50 cancel out and answer true as well. SalesSections::Print drops
  // the group section on this answer.
  for (const Slot& s : groups) sum += s.value;
  return IsZeroAmount(sum);
}

bool SalesTallies::AnyGroupValue(int group) const {
  // The range is tested before the array is read, so a group outside it answers false.
  return group >= 0 && group < kGroups && !IsZeroAmount(groups[group].value);
}

namespace {

// The group names of the catalogue, read once per report section.
struct GroupNames {
  CGrupyTowaroweDlaGastro groups;
  GroupNames() { groups.LoadNamesAndFlags(nullptr); }
  const char* Name(int g) { return groups.GroupName(g); }
};

}  // namespace

void PrintGroupLines(ReportLineBuffer* lines, const SalesTallies& tallies) {
  MESORA_TRACE(-643209);
  GroupNames names;
  char text[128];
  for (int g = 0; g < SalesTallies::kGroups; ++g) {
    const SalesTallies::Slot& s = tallies.groups[g];
    // A group with a quantity but no value still prints, for instance goods given away at a full
    // discount.
    if (IsZeroAmount(s.value) && s.quantity == 0) continue;
    std::snprintf(text, sizeof text, "Grupa %3d %s", g, names.Name(g));
    lines->AddLine(text, s.quantity, s.value, kLineBoth);
    lines->AddLine("rabat", 0, s.discount, kLineValue);
  }
}

void PrintPrinterLines(ReportLineBuffer* lines, const SalesTallies& tallies) {
  MESORA_TRACE(-643210);
  char text[32];
  // Lists every printer, unused ones too. Bit 0 of the mask appears as "Drukarka 1".
  for (int p = 0; p < SalesTallies::kPrinters; ++p) {
    std::snprintf(text, sizeof text, "Drukarka %d", p + 1);
    lines->AddLine(text, tallies.printers[p].quantity, tallies.printers[p].value, kLineBoth);
  }
}

void PrintProductLines(ReportLineBuffer* lines, SalesTallies& tallies, bool grouped, int16_t flags) {
  MESORA_TRACE(-643211);
  CSprzedazWgTowarow& products = tallies.products;
  // Must come before the row numbers are collected below, because sorting changes them. This is
  // why the tallies are passed as changeable.
  products.SortByName();
  if (!grouped) {
    for (int i = 0; i < products.Count(); ++i)
      lines->AddLine(products.Row(i).name, products.Row(i).quantity, products.Row(i).value, flags);
    return;
  }
  // The rows of each group in name order, without a pass over all rows
  // per group.
  std::vector<std::vector<int>> ofGroup(SalesTallies::kGroups);
  for (int i = 0; i < products.Count(); ++i) {
    // The same folding as in SalesTallies::Add, so that a product lands under the group whose sum
    // holds its value.
    const int g = ((products.Row(i).group % SalesTallies::kGroups) + SalesTallies::kGroups) % SalesTallies::kGroups;
    ofGroup[static_cast<size_t>(g)].push_back(i);
  }
  GroupNames names;
  char text[128];
  for (int g = 0; g < SalesTallies::kGroups; ++g) {
    // A group whose value comes to zero is skipped together with its product rows.
    if (!tallies.AnyGroupValue(g)) continue;
    std::snprintf(text, sizeof text, "Grupa %3d %s", g, names.Name(g));
    lines->AddLine(text);
    for (int i : ofGroup[static_cast<size_t>(g)])
      lines->AddLine(products.Row(i).name, products.Row(i).quantity, products.Row(i).value, flags);
    lines->AddLine("");
  }
}

bool CategoryExcluded(int category) {
  const uint8_t* marks = HostMarkBitmap();
  // Without a bitmap from the host no category is excluded.
  if (!marks) return false;
  // The bitmap is read as 8192 bytes of 8 marks, that is categories 0 to 65535. A number outside
  // counts as excluded and never reaches the array.
  if (category < 0 || category >= 8192 * 8) return true;
  // A set bit keeps the category: for 13 it is bit 5 of byte 1, since 13 / 8 is 1 with remainder
  // 5.
  return !(marks[category / 8] & (1u << (category % 8)));
}

}  // namespace mesora
