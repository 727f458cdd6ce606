// Repairs of the closed bills against the host's receipts (register 24):
// a receipt re-created for every closed bill of a period that has none,
// and a closed bill re-created for every receipt of a period that has no
// bill (its header from the order file the receipt names).
#include "module/app/bill_list_repairs.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "hostapi/document_records.h"
#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "hostapi/registers.h"
#include "module/orders/rachunki.h"
#include "module/billing/receipt_register.h"
#include "module/core/messages.h"
#include "module/inc/closed_bill_record.h"
#include "module/inc/text_field.h"
#include "module/inc/trace.h"
#include "module/orders/zamowienie.h"
#include "module/reports/report_common.h"

namespace mesora {
namespace {

constexpr int kReceiptType = 1;
constexpr uint32_t kRebuiltBill = 0x1000, kFiscalisedReceipt = 0x4000;
constexpr uint16_t kDocumentFiscalised = 0x800;

// The period of a repair: two host date texts.
struct Period {
  char from[9] = {};
  char to[9] = {};
  bool Holds(const char* date) const {
    char d[9] = {};
    std::memcpy(d, date, 8);
    return d[0] && HostIsDateInRange(d, from, to) == 1;
  }
};

bool AskPeriod(Period* p) {
  char record[18] = {};
  if (HostAskPeriod(record) != 1) return false;
  std::memcpy(p->from, record, 8);
  std::memcpy(p->to, record + 9, 8);
  return true;
}

// The closed receipts of the period, read from the list's file in file
// order (a failed read ends the reading). False when memory ran out.
bool CollectClosedReceipts(const ListCall& call, const Period& period, std::vector<ClosedBillRecord>* out) {
  MESORA_TRACE(-23080);
  FILE* file = static_cast<FILE*>(call.dataFile);
  const int32_t count = file ? HostCountRegisterRecords(file) : 0;
  try {
    for (int32_t i = 0; i < count; ++i) {
      ClosedBillRecord r;
      if (od_fseek(file, i, nullptr, call.descriptor, &r) != 1) break;
      if (r.RodzajDok != kReceiptType || !period.Holds(r.DataZamkniecia)) continue;
      if (out->size() == out->capacity()) out->reserve(out->size() + 100);
      out->push_back(r);
    }
  } catch (const std::bad_alloc&) {
    ShowMessageBox("uwaga", "Brak pamięci"_mz, 1);
    return false;
  }
  return true;
}

// A receipt of the period that came from an order: it has a number, a
// date in the period and a '#' in its order description.
bool CountsAsOrderReceipt(const hostdoc::SalesHeader& doc, const Period& period) {
  if (doc.number == 0 || !period.Holds(doc.documentDate)) return false;
  char info[sizeof doc.orderInfo + 1] = {};
  std::memcpy(info, doc.orderInfo, sizeof doc.orderInfo);
  return std::strchr(info, '#') != nullptr;
}

bool SameDocument(const ClosedBillRecord& bill, const hostdoc::SalesHeader& doc) {
  return bill.IdDokumentu == doc.number && bill.KluczDokumentu == doc.identifier;
}

// Calls each(document) for every receipt of the period from an order.
// With a progress bar the scan moves it and the user may stop it: false
// when stopped.
template <typename Each>
bool ForEachOrderReceipt(ReceiptRegister& receipts, const Period& period, Each each,
                         ProgressHolder* progress = nullptr) {
  for (int32_t i = 0; i < receipts.count; ++i) {
    if (progress) {
      progress->Step(i, receipts.count);
      if (progress->Cancelled()) return false;
    }
    hostdoc::SalesHeader doc;
    if (!receipts.Read(i, &doc)) break;
    if (CountsAsOrderReceipt(doc, period)) each(doc);
  }
  return true;
}

hostdoc::SalesHeader ReceiptOfBill(const ClosedBillRecord& bill) {
  hostdoc::SalesHeader doc{};
  doc.two = 2;
  doc.cash = bill.Gotowka;
  doc.card = bill.Karta;
  doc.cheque = bill.Czek;
  doc.voucher = bill.Bon;
  doc.transfer = bill.Przelew;
  PutText(doc.numberText, FieldText(bill.NrDok).c_str());
  PutText(doc.documentDate, FieldText(bill.DataZamkniecia).c_str());
  PutText(doc.saleDate, FieldText(bill.DataZamkniecia).c_str());
  doc.number = bill.IdDokumentu;
  doc.identifier = bill.KluczDokumentu;
  std::snprintf(doc.orderInfo, sizeof doc.orderInfo, "%s #%04d", "Zamówienie:"_mz, bill.NrZamowienia);
  const double sum = doc.cash + doc.card + doc.cheque + doc.voucher;
  doc.billValue = sum;
  doc.value = sum;
  doc.transferLeft = HostRoundMoney((sum - doc.transfer) / 100.0, 1) * 100.0;
  return doc;
}

// The number that follows the first `mark` in the text, 0 when none.
int NumberAfter(const char* text, char mark) {
  const char* at = std::strchr(text, mark);
  return at ? std::atoi(at + 1) : 0;
}

// Whether the line's moment is earlier than the header's.
int LineAgainstHeader(const OrderItemRecord& line, const OrderHeaderRecord& h) {
  char ld[9] = {}, lt[9] = {}, hd[9] = {}, ht[9] = {};
  std::memcpy(ld, line.Data, 8);
  std::memcpy(lt, line.Godz, 8);
  std::memcpy(hd, h.DataOtwarcia, 8);
  std::memcpy(ht, h.GodzOtwarcia, 8);
  // Seconds from the header's moment to the line's: negative when the
  // line is earlier.
  return HostDateTimeDiff(hd, ld, ht, lt);
}

void TakeLinePlace(const OrderItemRecord& line, OrderHeaderRecord* h) {
  h->NrZamowienia = line.NrZamowienia;
  h->NrSali = line.NrSali;
  h->NrStolika = line.NrStolika;
  h->NrOperatora = line.NrOperatora;
}

// The closed bill of a receipt without one: the header from its order's
// lines, the amounts and numbers from the receipt.
ClosedBillRecord BillOfReceipt(const hostdoc::SalesHeader& doc) {
  MESORA_TRACE(-23081);
  OrderHeaderRecord header{};
  {
    CZamowienie order;
    OrderHeaderRecord* current = CRachunki::Current();
    const OrderHeaderRecord kept = *current;
    std::memset(current, 0, sizeof *current);
    if (order.OtworzPlikZamowienia(doc.number) == 0 && order.WczytajZamowienie() == 0) {
      const OrderItemRecord* lists[3] = {order.lists[0], order.lists[1], order.lists[2]};
      const int counts[3] = {order.counts[0], order.counts[1], order.counts[2]};
      HeaderFromOrderLines(lists, counts, &header);
    }
    order.ZamknijPlikZamowienia();
    *current = kept;
  }
  header.IdentDok = doc.number;
  RecalcOrderHeaderTotals(&header);
  ClosedBillRecord bill{};
  FillClosedBillRecord(&bill, &header);
  bill.Gotowka = doc.cash;
  bill.Karta = doc.card;
  bill.Czek = doc.cheque;
  bill.Bon = doc.voucher;
  bill.Przelew = doc.transfer;
  bill.Wartosc = doc.billValue;
  PutText(bill.NrDok, FieldText(doc.numberText).c_str());
  PutText(bill.DataZamkniecia, FieldText(doc.documentDate).c_str());
  std::snprintf(bill.GodzZamkniecia, sizeof bill.GodzZamkniecia, "%02d:%02d:00", doc.openingMinute / 60 % 24,
                doc.openingMinute % 60);
  bill.IdDokumentu = doc.number;
  bill.IdentDok = doc.number;
  bill.KluczDokumentu = doc.identifier;
  char info[sizeof doc.orderInfo + 1] = {};
  std::memcpy(info, doc.orderInfo, sizeof doc.orderInfo);
  bill.NrZamowienia = static_cast<int16_t>(NumberAfter(info, '#'));
  bill.NrRaportuZmiany = static_cast<int16_t>(NumberAfter(info, '/'));
  char waiter[sizeof doc.waiterText + 1] = {};
  std::memcpy(waiter, doc.waiterText, sizeof doc.waiterText);
  bill.NrOperatora = static_cast<int16_t>(std::atoi(waiter));
  bill.NrOperatoraRozliczenia = bill.NrOperatora;
  bill.RodzajDok = kReceiptType;
  bill.StatusZam = kRebuiltBill | ((doc.flags & kDocumentFiscalised) ? kFiscalisedReceipt : 0);
  PutText(bill.NrDok2, "Odtworzono");
  return bill;
}

}  // namespace

int ClosedDocumentView(int documentType) {
  switch (documentType) {
    case 1:
      return hostdoc::kReceipt;
    case 2:
    case 5:
      return hostdoc::kInvoice;
    case 4:
      return hostdoc::kDeliveryNote;
    case 6:
      return hostdoc::kReceiptReturn;
    case 3:
    case 8:
    case 10:
    case 11:
      return hostdoc::kInternalIssue;
    default:
      return 0;
  }
}

bool HeaderFromOrderLines(const OrderItemRecord* const lists[3], const int counts[3], OrderHeaderRecord* out) {
  MESORA_TRACE(-23082);
  bool first = true;
  for (int l = 0; l < 3; ++l)
    for (int i = 0; lists[l] && i < counts[l]; ++i) {
      const OrderItemRecord& line = lists[l][i];
      if (line.Identyfikator == 0 || !line.Data[0]) continue;
      if (first) {
        std::memcpy(out->DataOtwarcia, line.Data, sizeof out->DataOtwarcia);
        std::memcpy(out->GodzOtwarcia, line.Godz, sizeof out->GodzOtwarcia);
        TakeLinePlace(line, out);
        first = false;
        continue;
      }
      const int againstHeader = out->GodzOtwarcia[0] ? LineAgainstHeader(line, *out) : 0;
      if (line.Godz[0] && againstHeader < 0) std::memcpy(out->GodzOtwarcia, line.Godz, sizeof out->GodzOtwarcia);
      if (!out->GodzOtwarcia[0] || againstHeader > 0) TakeLinePlace(line, out);
    }
  return !first;
}

int RebuildReceiptsFromClosedBills(const ListCall& call) {
  MESORA_TRACE(-23083);
  Period period;
  if (!AskPeriod(&period)) return RefreshList();
  std::vector<ClosedBillRecord> bills;
  if (!CollectClosedReceipts(call, period, &bills)) return RefreshList();
  char text[160];
  std::snprintf(text, sizeof text, "Do skontrolowania %d paragonów. Kontynuować?"_mz, static_cast<int>(bills.size()));
  if (!AskYesNo("Uwaga", text)) return RefreshList();
  ReceiptRegister receipts;
  if (!receipts.Open()) {
    ShowMessageBox("uwaga", "Nie można otworzyć rejestru paragonów"_mz, 1);
    return RefreshList();
  }
  std::vector<bool> found(bills.size(), false);
  {
    // The scan of the host's receipts can be long: the user may stop it,
    // and then nothing is re-created.
    ProgressHolder progress;
    const bool whole = ForEachOrderReceipt(
        receipts, period,
        [&](const hostdoc::SalesHeader& doc) {
          for (size_t b = 0; b < bills.size(); ++b)
            if (SameDocument(bills[b], doc)) found[b] = true;
        },
        &progress);
    if (!whole) return RefreshList();
  }
  int missing = 0;
  for (bool f : found) missing += f ? 0 : 1;
  if (missing == 0) return RefreshList();
  std::snprintf(text, sizeof text, "Brakuje %d paragonów. Czy je odtworzyć?"_mz, missing);
  if (!AskYesNo("Uwaga", text)) return RefreshList();
  int added = 0;
  for (size_t b = 0; b < bills.size(); ++b) {
    if (found[b]) continue;
    hostdoc::SalesHeader doc = ReceiptOfBill(bills[b]);
    int32_t* noTable = nullptr;
    const int r = Nowy_rekord(receipts.file.Get(), nullptr, &noTable, &receipts.count, nullptr, hostdoc::kReceipt,
                              receipts.descriptor, &doc, hostapi::kAppendOpenByHost);
    std::free(noTable);
    if (r != 0) break;
    ++added;
  }
  ShowMessageBoxF("Uwaga", "Dopisano %d paragonów. "_mz, 1, added);
  return RefreshList();
}

int RebuildClosedBillsFromReceipts(const ListCall& call) {
  MESORA_TRACE(-23084);
  if (!AskYesNo("Uwaga", "Funkcja kontroluje, czy dla wszystkich paragonów są r. zamknięte i odtwarza brakujące r. "
                         "zamknięte.\nKontynuować?"_mz))
    return RefreshList();
  Period period;
  if (!AskPeriod(&period)) return RefreshList();
  std::vector<ClosedBillRecord> bills;
  if (!CollectClosedReceipts(call, period, &bills)) return RefreshList();
  ReceiptRegister receipts;
  if (!receipts.Open()) {
    ShowMessageBox("uwaga", "Nie można otworzyć rejestru paragonów"_mz, 1);
    return RefreshList();
  }
  FILE* file = static_cast<FILE*>(call.dataFile);
  if (file) HostLockFile(file);
  int added = 0;
  bool failed = false;
  ForEachOrderReceipt(receipts, period, [&](const hostdoc::SalesHeader& doc) {
    if (failed) return;
    for (const ClosedBillRecord& b : bills)
      if (SameDocument(b, doc)) return;
    const ClosedBillRecord bill = BillOfReceipt(doc);
    // Each bill is appended whole with the register's count, so that a run
    // cut short and run again finds the bills it made and adds no copy.
    int32_t* noTable = nullptr;
    const int r = Nowy_rekord(file, static_cast<FILE*>(call.indexFile), call.indexTable ? call.indexTable : &noTable,
                              call.recordCount, nullptr, call.registerType, call.descriptor, &bill,
                              hostapi::kAppendOpenByHost);
    std::free(noTable);
    if (r != 0) {
      failed = true;
      return;
    }
    bills.push_back(bill);
    ++added;
  });
  if (file) HostUnlockFile(file);
  if (added && call.reload) *call.reload = 1;
  ShowMessageBoxF("Uwaga", "Ilość dopisanych rachunków: %d."_mz, 1, added);
  return RefreshList();
}

}  // namespace mesora
