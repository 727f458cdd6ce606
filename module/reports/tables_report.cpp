// The tables report.
#include "module/reports/tables_report.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/orders/rachunki.h"
#include "module/core/settings_store.h"
#include "module/inc/money.h"
#include "module/inc/run_dialog.h"
#include "module/inc/text_field.h"
#include "module/inc/trace.h"
#include "module/orders/zamowienie.h"
#include "module/products/product_catalogue.h"
#include "module/reports/report_common.h"
#include "module/reports/report_lines.h"
#include "module/reports/report_totals.h"

namespace mesora {

namespace {

// Reports closed bills of a chosen period by table, with optional bill, product and category
// sections. PrintTablesReport restores the last settings, runs the dialog, saves the answer and
// calls RunTablesReport. That makes a single pass over the register, collecting totals, bill rows
// and product rows in memory, and builds the printed lines once the register is closed again. The
// category marks must be loaded before the product rows are filtered, because CategoryExcluded is
// asked about the chosen categories.
constexpr int16_t kLineSorted = kLineBoth | kLineSortable;

// One accepted bill, kept for the lines under its table. The date and time hold 8 characters and a
// closing zero.
struct BillRow {
  int16_t hall, table;
  double value, discount;
  int32_t guests;
  char date[9], time[9];
  int16_t order;
};

// Sales of one product from one warehouse at one table, summed over the bills.
struct ProductRow {
  int16_t hall, table, productId, warehouse;
  char name[41];
  int category;
  int32_t quantity = 0;
  double value = 0;
};

// Packs hall and table into the low 32 bits: hall 2, table 5 gives 2 * 65536 + 5 = 131077. The
// casts to uint16_t stop a negative number from spreading its sign over the hall's bits.
uint64_t TableKey(int16_t hall, int16_t table) {
  return (static_cast<uint64_t>(static_cast<uint16_t>(hall)) << 16) | static_cast<uint16_t>(table);
}

// Four 16-bit fields from the top down: hall, table, product, warehouse. They fill the 64 bits
// exactly, so different combinations cannot share a key.
uint64_t ProductKey(int16_t hall, int16_t table, int16_t id, int16_t warehouse) {
  return (TableKey(hall, table) << 32) | (static_cast<uint64_t>(static_cast<uint16_t>(id)) << 16) |
         static_cast<uint16_t>(warehouse);
}

void ShortTotalsOf(ReportLineBuffer* lines, const TableTotals& t) {
  ShortTotals s;
  s.bills = t.bills;
  s.guests = t.guests;
  s.value = t.value;
  s.discounts = t.discount;
  PrintShortTotals(lines, &s);
}

void TableHeading(ReportLineBuffer* lines, int16_t hall, int16_t table) {
  char text[64];
  std::snprintf(text, sizeof text, "------ Sala:%-3d Stolik:%-3d ---------", hall, table);
  lines->AddLine(text);
}

// The name in capitals, for the case-blind name filter.
std::string Upper(const char* text) {
  char buffer[128];
  PutText(buffer, text);
  HostUpperCase(buffer);
  return buffer;
}

}  // namespace

// A bill without a guest count stands for one guest: bills with 3, 0 and 2 guests add up to 6.
// Date and time are overwritten with each bill, so they are those of the last one added, not of
// the latest.
void AccumulateTableBill(TableTotals* t, const ClosedBillRecord& bill) {
  t->value += bill.Wartosc;
  t->discount += bill.KwotaRabatu;
  t->bills += 1;
  t->guests += bill.IloscOsob > 0 ? bill.IloscOsob : 1;
  std::memcpy(t->date, bill.DataZamkniecia, sizeof t->date);
  std::memcpy(t->time, bill.GodzZamkniecia, sizeof t->time);
  t->date[8] = t->time[8] = 0;
}

// The name filter goes last because it may hold commas. strnlen covers a filter that fills its
// field without a closing zero.
std::string FormatTablesRange(const TablesRangeRecord& record) {
  std::string filter(record.nameFilter, strnlen(record.nameFilter, sizeof record.nameFilter));
  // One settings line: a line break would cut the value.
  for (char& c : filter)
    if (c == '\r' || c == '\n') c = ' ';
  return FormatReportRange(record.range) + "," + filter;
}

void ParseTablesRange(const char* text, TablesRangeRecord& record) {
  record = TablesRangeRecord{};
  if (!text) return;
  // The filter is all after the eighth comma: it may hold commas itself.
  const char* p = text;
  // Stops just past the eighth comma, or at the end of the text if there are fewer, which leaves
  // the filter empty. From "1,2,3,4,5,6,7,8,A,B" the period is "1,2,3,4,5,6,7,8" and the filter
  // "A,B". This matches FormatTablesRange only while FormatReportRange writes exactly seven
  // commas.
  for (int commas = 0; *p && commas < 8; ++p)
    if (*p == ',') ++commas;
  const std::string period(text, static_cast<size_t>(p - text) - (p > text && p[-1] == ',' ? 1 : 0));
  ParseReportRange(period.c_str(), record.range);
  PutText(record.nameFilter, p);
}

int RunTablesRangeDialog(TablesRangeRecord* record) {
  MESORA_TRACE(-643601);
  CRaportZmianyOkresowyDialog dialog;
  // Points into the same record that the dialog edits, so the record must outlive the run.
  dialog.range = &record->range;
  dialog.kindRadio = kTablesKindRadio;
  dialog.recordSize = sizeof *record;
  dialog.categoryMarks = kTablesCategoryMarks;
  return RunDialogWithSlots(&dialog, 31883, record);
}

void PrintTablesReport(int16_t printedBy, int archiveMode) {
  MESORA_TRACE(-643602);
  HostSelectMarks(kTablesCategoryMarks, 0);
  TablesRangeRecord record{};
  char text[512] = {};
  // If the setting cannot be read, the zeroed record is what the dialog starts from.
  if ((IniFileCall(1, "Gastro", kTablesReportKey, "%*[^\n]", static_cast<int>(sizeof text), text) & 0xFFFF) == 0)
    ParseTablesRange(text, record);
  if (RunTablesRangeDialog(&record) != 0x5001) return;
  // Saved once the dialog is confirmed and before the report runs, so the choice is kept even if
  // the report finds no data.
  IniFileCall(2, "Gastro", kTablesReportKey, "%s", FormatTablesRange(record).c_str());
  RunTablesReport(record, printedBy, archiveMode);
}

// Returns 1 when the register cannot be opened, the scan is not completed, no bill matches or the
// lines cannot be prepared or sorted; otherwise the result of FinishReport.
int RunTablesReport(const TablesRangeRecord& record, int16_t printedBy, int archiveMode) {
  MESORA_TRACE(-643603);
  const int16_t o = record.range.options;
  const bool perTable = o & (kTablesProducts | kTablesCategories);
  CRachunki bills;
  if (bills.OtworzPlikRachunkowZakonczonych() != 0) {
    ReportMessage(archiveMode, "Błąd otwarcia rachunków zakończonych"_mz, 0x3C008);
    return 1;
  }
  // Stays null unless products or categories are wanted; the scan uses it only after its perTable
  // check.
  std::unique_ptr<CTowaryGastro> catalogue;
  if (perTable) {
    catalogue = std::make_unique<CTowaryGastro>();
    catalogue->LoadCatalogue(0);
  }
  // The chosen categories, loaded after the catalogue, which reads marks
  // of its own.
  HostSelectMarks(kTablesCategoryMarks, 0);
  HostLoadMarks();
  // Entry 0 is the total of all accepted bills; single tables start at 1, which is why the later
  // loops do too.
  std::vector<TableTotals> tables(1);
  std::unordered_map<uint64_t, size_t> tableAt;
  std::vector<BillRow> billRows;
  std::vector<ProductRow> products;
  std::unordered_map<uint64_t, size_t> productAt;
  StoredOrderLists order;
  ReportRangeRecord covered{};
  int taken = 0;
  // A cancel on the progress bar ends the report: nothing is written.
  ProgressHolder progress;
  const bool whole = ScanClosedBills(bills, [&](const ClosedBillRecord& bill) {
    if (!ClosedBillInRange(bill, record.range, &covered, o)) return;
    ++taken;
    AccumulateTableBill(&tables[0], bill);
    if (o & kTablesBills) {
      BillRow row{bill.NrSali, bill.NrStolika, bill.Wartosc, bill.KwotaRabatu, bill.IloscOsob, {}, {}, bill.NrZamowienia};
      std::memcpy(row.date, bill.DataZamkniecia, 8);
      std::memcpy(row.time, bill.GodzZamkniecia, 8);
      billRows.push_back(row);
    }
    if (!perTable) return;
    // The map stores the index the new entry is about to get, so the first table found gets 1.
    // Indexes stay valid when the vector grows, where pointers would not.
    auto [at, added] = tableAt.try_emplace(TableKey(bill.NrSali, bill.NrStolika), tables.size());
    if (added) {
      tables.emplace_back();
      tables.back().hall = bill.NrSali;
      tables.back().table = bill.NrStolika;
    }
    AccumulateTableBill(&tables[at->second], bill);
    ForEachSoldLine(order, bill.IdentDok, [&](const OrderItemRecord& line) {
      if (!line.Identyfikator) return;
      auto [p, fresh] = productAt.try_emplace(ProductKey(bill.NrSali, bill.NrStolika, line.Identyfikator, line.NrMag),
                                              products.size());
      if (fresh) {
        ProductRow row{bill.NrSali, bill.NrStolika, line.Identyfikator, line.NrMag, {}, line.Kategoria};
        PutText(row.name, line.Nazwa);
        // The catalogue's category wins over the one stored on the sold line, which remains for
        // products no longer found. The first line of a product at a table settles its name and
        // category.
        if (const ProductEntry* e = catalogue->FindProduct(line.Identyfikator, line.NrMag)) row.category = e->category;
        products.push_back(row);
      }
      products[p->second].quantity += line.Ilosc;
      products[p->second].value += line.WartoscBrutto;
    });
  }, &progress);
  bills.ZamknijPlikRachunkowZakonczonych();
  progress.Close();
  // An incomplete scan ends here, before the check for missing data, so a cancel is not reported
  // as an empty period.
  if (!whole) return 1;
  if (taken == 0) {
    NoReportData(archiveMode);
    return 1;
  }
  ReportLineBuffer lines;
  if (!StartReportLines(lines, archiveMode)) return 1;
  char text[160];
  lines.AddLine("** RAPORT STOLIKÓW **"_mz);
  lines.AddLine("**    OKRESOWY   **");
  PrintCoveredPeriod(lines, covered, "numery rap:%04d - %04d");
  lines.AddLine("");
  lines.AddLine("---------   O G Ó Ł E M        ---------"_mz);
  ShortTotalsOf(&lines, tables[0]);
  lines.AddLine("");
  lines.AddLine("");
  if (!(o & kTablesNotSplit))
    for (size_t i = 1; i < tables.size(); ++i) {
      const TableTotals& t = tables[i];
      TableHeading(&lines, t.hall, t.table);
      ShortTotalsOf(&lines, t);
      if (o & kTablesBills)
        for (const BillRow& b : billRows) {
          if (b.hall != t.hall || b.table != t.table) continue;
          char date[11] = {};
          HostConvertDateText(date, b.date);
          std::snprintf(text, sizeof text, "%s - %.8s #%04d", date, b.time, b.order);
          lines.AddLine(text, 0, b.value, kLineValue);
        }
      lines.AddLine("");
    }
  // Which rows take part: their category inside the chosen ones and, with
  // a name filter, their name holding it.
  const std::string filter = Upper(record.nameFilter);
  bool categoryFiltered = false;
  // Two separate marks: shown needs both the category and the name to match, ofCategory just the
  // category. The category sums therefore ignore the name filter.
  std::vector<char> shown(products.size(), 0), ofCategory(products.size(), 0);
  for (size_t i = 0; i < products.size(); ++i) {
    if (CategoryExcluded(products[i].category)) {
      categoryFiltered = true;
      continue;
    }
    ofCategory[i] = 1;
    shown[i] = filter.empty() || Upper(products[i].name).find(filter) != std::string::npos;
  }
  if (o & kTablesProducts) {
    lines.AddLine(nullptr);
    lines.AddLine("** Produkty **");
    lines.AddLine(nullptr);
    if (!filter.empty()) {
      std::snprintf(text, sizeof text, "FILTR NA NAZWĘ:%s"_mz, record.nameFilter);
      lines.AddLine(text);
      lines.AddLine(nullptr);
    }
    if (o & kTablesNotSplit) {
      std::vector<ProductRow> merged;
      std::unordered_map<uint64_t, size_t> mergedAt;
      for (size_t i = 0; i < products.size(); ++i) {
        if (!shown[i]) continue;
        const ProductRow& r = products[i];
        // Hall and table are 0 in this key, so rows of one product and warehouse from all tables
        // fall together.
        auto [m, fresh] = mergedAt.try_emplace(ProductKey(0, 0, r.productId, r.warehouse), merged.size());
        if (fresh) {
          merged.push_back(r);
          // The copied row brings its own amounts, which are added again below. Without the reset,
          // 2 pieces at one table and 5 at another would give 9 instead of 7.
          merged.back().quantity = 0;
          merged.back().value = 0;
        }
        merged[m->second].quantity += r.quantity;
        merged[m->second].value += r.value;
      }
      for (const ProductRow& r : merged) lines.AddLine(r.name, r.quantity, r.value, kLineSorted);
    } else {
      for (size_t t = 1; t < tables.size(); ++t) {
        bool first = true;
        for (size_t i = 0; i < products.size(); ++i) {
          const ProductRow& r = products[i];
          if (!shown[i] || r.hall != tables[t].hall || r.table != tables[t].table) continue;
          // The heading waits for the first row that passes, so a table with no matching product
          // gets none.
          if (first) {
            lines.AddLine("");
            TableHeading(&lines, r.hall, r.table);
            first = false;
          }
          lines.AddLine(r.name, r.quantity, r.value, kLineSorted);
        }
      }
    }
    if (categoryFiltered) {
      lines.AddLine("UWAGA:");
      lines.AddLine("ZASTOSOWANO FILTR KATAGORII");
    }
  }
  if (o & kTablesCategories) {
    lines.AddLine(nullptr);
    lines.AddLine("** Kategorie **");
    lines.AddLine(nullptr);
    // Keeps the categories in the order first met, which the unordered map does not.
    std::vector<int> categoryOrder;
    std::unordered_map<int, std::pair<int64_t, double>> sums;
    for (size_t i = 0; i < products.size(); ++i) {
      if (!ofCategory[i]) continue;
      auto [s, fresh] = sums.try_emplace(products[i].category, std::pair<int64_t, double>{0, 0.0});
      if (fresh) categoryOrder.push_back(products[i].category);
      s->second.first += products[i].quantity;
      s->second.second += products[i].value;
    }
    for (int category : categoryOrder) {
      const auto& [quantity, value] = sums[category];
      // A category is left out only if both sums are zero; a quantity of 0 with a value left over
      // is still printed.
      if (quantity == 0 && IsZeroAmount(value)) continue;
      char name[128] = {};
      const int16_t code = static_cast<int16_t>(category);
      // A category the host cannot format is printed as its number.
      if (HostFormatFieldValue(name, 0, &code, 103) < 0) std::snprintf(name, sizeof name, "%d", category);
      lines.AddLine(name, static_cast<int32_t>(quantity), value, kLineBoth);
    }
  }
  // Value takes precedence if both sort options are set; with neither, the order is by text. The
  // product lines carry the sortable flag, the category lines do not.
  const int sort = (o & kTablesSortValue) ? kSortByValue : (o & kTablesSortQuantity) ? kSortByQuantity : kSortByText;
  if (lines.Reindex() != 0 || lines.SortMarkedRuns(sort) != 0) {
    ReportNotWritten(archiveMode);
    return 1;
  }
  return FinishReport(lines, kReportTables, printedBy, printedBy, archiveMode);
}

}  // namespace mesora
