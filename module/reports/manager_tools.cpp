// The manager's tools screen and its jobs: the commands of 31915, batch
// fiscalisation of the receipts register, a ready party put on a table and
// the stock recount of the host's documents.
#include "module/reports/manager_tools.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <unordered_set>
#include <vector>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "hostapi/safefile.h"
#include "module/billing/bill_repair.h"
#include "module/billing/documents.h"
#include "module/billing/receipt_register.h"
#include "module/orders/rachunki.h"
#include "module/core/counters.h"
#include "module/core/log.h"
#include "module/core/messages.h"
#include "module/core/opcje.h"
#include "module/core/register_files.h"
#include "module/core/settings_store.h"
#include "module/inc/host_edge.h"
#include "module/inc/run_dialog.h"
#include "module/inc/text_field.h"
#include "module/inc/trace.h"
#include "module/floor/stoliki.h"
#include "module/orders/zamowienie.h"
#include "module/products/event_catalogue.h"
#include "module/products/order_line.h"
#include "module/products/product_catalogue.h"
#include "module/reports/bill_purges.h"
#include "module/reports/report_common.h"

namespace mesora {

namespace {

using hostdoc::SalesHeader;
using hostdoc::SalesLine;

// Runs the manager's tools screen and the jobs behind it. CMenagerDialog turns a button or hot key
// into a Command and calls the job, many of which are single host calls. The larger ones are here:
// a ready party becomes an open order, unfiscalised receipts are printed singly or as one
// collective receipt and then marked, and a customer order of the host is copied into a new open
// bill. The two jobs that create orders fill the shared header record from CRachunki::Current(),
// so it is reset before use and must be complete before it is stored.
constexpr int kYes = 0x5009, kYesNo = 0x2009, kYesNoCancel = 0x200A, kOkBox = 0x2001;
constexpr uint16_t kFiscalised = 0x800;
constexpr uint32_t kClosedFiscalised = 0x4000;  // a closed bill's flag
constexpr int kMostTable = 999;

void Info(const char* text) { ShowMessageBox("Uwaga", text, kOkBox); }

// The commands of the screen: button id, hot key and job.
enum Command {
  kDailyReport, kBatch, kStock, kPrinterReports, kParty, kCalculation, kPurge, kDrawer, kRepair, kArchive,
  kResetNumbering, kGroups, kKsefSend, kKsefFetch
};
// The key is an int because values such as 0x8500 do not fit a signed 16-bit field.
struct CommandKey {
  int16_t button;
  int key;
  Command command;
};
// Each row gives a job its two triggers. A new job needs a row here as well as a case in
// CMenagerDialog::HandleEvent.
constexpr CommandKey kCommands[] = {
    {16801, 0x3C00, kDailyReport},   {16802, 0x3D00, kBatch},   {16803, 0x3E00, kStock},
    {16804, 0x3F00, kPrinterReports}, {16805, 0x4000, kParty},  {16806, 0x5900, kCalculation},
    {16807, 0x4100, kPurge},         {16808, 0x4200, kDrawer},  {16809, 0x4300, kRepair},
    {16810, 0x4400, kArchive},       {16811, 0x8500, kResetNumbering}, {16812, 0x8600, kGroups},
    {16813, 0x5F00, kKsefSend},      {16814, 0x6000, kKsefFetch},
};

// Leaves *out unset when nothing matches, so the caller must look at the answer first.
bool FindCommand(int id, Command* out) {
  for (const CommandKey& c : kCommands)
    if (id == static_cast<uint16_t>(c.button) || id == c.key) {
      *out = c.command;
      return true;
    }
  return false;
}

// The catalogue's parties; tests put their own source in.
PartySource g_partySource{&ChoosePartyFromCatalogue, &SetPartyStatusInCatalogue};

void NowTime(char (&out)[9]) {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  std::snprintf(out, sizeof out, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
}

// A date lies in a period whose empty bound is open.
bool InPeriod(const char* date, const char* from, const char* to) {
  // Comparing the texts is right only for dates written year first, as 24.01.31 sorts before
  // 24.02.01. Both bounds belong to the period.
  if (*from && std::strncmp(date, from, 8) < 0) return false;
  if (*to && std::strncmp(date, to, 8) > 0) return false;
  return true;
}

bool LoadReceiptLines(const SalesHeader& receipt, std::vector<uint8_t>* bytes) {
  // The header is read only because the call delivers it along with the lines; it is dropped here
  // and just the line bytes go out.
  SalesHeader stored;
  return ReadStoredDocument(hostdoc::kReceipt, receipt.identifier, receipt.number, &stored, sizeof stored, bytes,
                            sizeof(SalesLine));
}

}  // namespace

void SetPartySource(const PartySource* source) {
  // nullptr brings the catalogue's own functions back after a test.
  g_partySource = source ? *source : PartySource{&ChoosePartyFromCatalogue, &SetPartyStatusInCatalogue};
}

int CMenagerDialog::HandleEvent(short controlId, short eventCode) {
  MESORA_TRACE(-251101);
  return GuardedDialogEvent(controlId, eventCode, [&]() -> int {
    if (eventCode != dialogs::kCommand) return dialogs::kDefault;
    Command command;
    // The id arrives as a signed short, so the hot key 0x8500 comes in as -31488. The cast
    // restores 0x8500; without it the keys of kResetNumbering and kGroups would match no row.
    if (!FindCommand(static_cast<uint16_t>(controlId), &command)) return dialogs::kDefault;
    switch (command) {
      case kDailyReport:
        if (HostFiscalDailyReport(1, 0, 1) != 0) HostJobFailed("Raport fiskalny dobowy nie został wydrukowany."_mz);
        break;
      case kBatch: BatchFiscalise(); break;
      case kStock: UpdateStockLevels(nullptr, 1); break;
      case kPrinterReports: HostFiscalPrinterReports(1, 0, 0); break;
      case kParty: RealisePartyOrder(operatorNo_); break;
      case kCalculation:
        ShowMessageBox("uwaga",
                       "Funkcja umożliwia przeniesienie kalkulacji\nznajdującej się w tabeli zamówień programu:\n"
                       "(Tabele/Sprzedaż/Zamówienia od odbiorców)\ndo realizacji w Mesora poprzez stworzenie "
                       "rachunku otwartego."_mz,
                       kOkBox);
        TransferCalculationToBill(operatorNo_);
        break;
      case kPurge: PurgeOldClosedBills(0); break;
      case kDrawer: HostOpenCashDrawer(); break;
      case kRepair:
        SerwisoweOdtworzenieRachunkowOtwartych();
        XSerwisoweOdtworzenieRachunkowOtwartych(this);
        break;
      case kArchive: HostConfigurationArchive(this); break;
      case kResetNumbering: {
        COpcjeOgolne options;
        options.ResetOrderNumbering();
        break;
      }
      case kGroups: HostProductGroupsDialog(); break;
      case kKsefSend: HostKsefExchange(0, 0); break;
      case kKsefFetch: HostKsefExchange(1, 0); break;
    }
    return dialogs::kHandled;
  });
}

int ShowManagerDialog(int operatorNo) {
  MESORA_TRACE(-251102);
  CMenagerDialog dialog(operatorNo);
  return RunDialogWithSlots(&dialog, 31915, nullptr);
}

int RealisePartyOrder(int operatorNo) {
  MESORA_TRACE(-251103);
  PartyEvent party;
  // The answer is 0 on all paths, whether an order was made or not; the outcome reaches the user
  // through the message boxes alone.
  if (!g_partySource.choose || !g_partySource.choose(&party)) return 0;
  if (party.status != kPartyReady) {
    Info("Tej imprezy nie można realizować!\nMa status inny niż GOTOWE!"_mz);
    return 0;
  }
  if (ShowMessageBox("Uwaga", "Czy chcesz realizować tą imprezę?"_mz, kYesNo) != kYes) return 0;
  // The new status is stored before the order is made, and a party whose status could not be
  // stored gets no order.
  if (!g_partySource.setStatus || !g_partySource.setStatus(party.id, kPartyRealised)) return 0;

  CZamowienie order;
  COpcjeOgolne options;
  // Offers the party's own table. An answer of 0 or less means no table, and the order then gets
  // table 0 and hall 0.
  const int table = HostNumberPad("Podaj numer stolika"_mz, kMostTable, 0, party.table > 0 ? party.table : 0);
  // The hall of the table entered; a table no hall (or several) holds
  // goes to hall 1.
  int hall = 0;
  if (table > 0) {
    char warning[160] = {};
    hall = FindHallOfTable(table, warning, sizeof warning);
    if (hall <= 0) hall = 1;
  }
  // This is the shared current header and not a local one. It is cleared below so that nothing of
  // an earlier order stays in it.
  OrderHeaderRecord* h = CRachunki::Current();
  *h = OrderHeaderRecord{};
  h->IdentDok = NextIdentDok();
  h->IdWydarzenia = party.id;
  // The party's number is also written as raw bytes at offset 546 of the header, next to the named
  // field above.
  std::memcpy(reinterpret_cast<char*>(h) + 546, &party.id, sizeof party.id);
  PutText(h->Opis, party.name);
  h->NrOperatora = static_cast<int16_t>(operatorNo);
  h->NrZamowienia = static_cast<int16_t>(options.NextOrderNumber(1));
  h->NrStolika = static_cast<int16_t>(table > 0 ? table : 0);
  h->NrSali = static_cast<int16_t>(hall);
  DocumentDate(h->DataOtwarcia);
  NowTime(h->GodzOtwarcia);
  h->NrZmiany = options.ShiftNumber(0);
  h->NrStanowiska = static_cast<int16_t>(StationNumberSetting());
  order.Ident_dok = h->IdentDok;
  // Without a document number nothing is stored. Only the header is written here; the job adds no
  // order lines.
  if (h->IdentDok == 0 || order.ZapiszNaglowekZamowieniaWOtwartych(1, 0) != 0) return 0;
  ShowMessageBoxF("Uwaga", "Zapisano zamówienie imprezowe #%04d na stoliku %d"_mz, kOkBox, h->NrZamowienia,
                  h->NrStolika);
  return 0;
}

BatchFiscalSettings LoadBatchFiscalSettings() {
  MESORA_TRACE(-251104);
  // "from,to,options": either date may be empty; anything unreadable or
  // out of range gives the defaults.
  BatchFiscalSettings read;
  int32_t options = 0;
  // The low 16 bits are 0 when the text was read. The options are three bits, hence the limit of
  // 7. On failure a fresh record is returned, so dates already read do not slip through with
  // defaults.
  if ((IniFileCall(1, "Gastro", "ZbiorczaFiskalizacja", "%*s,%*s,%d", static_cast<int>(sizeof read.from), read.from,
                   static_cast<int>(sizeof read.to), read.to, &options) &
       0xFFFF) != 0 ||
      options < 0 || options > 7)
    return BatchFiscalSettings{};
  read.options = options;
  return read;
}

bool StoreBatchFiscalSettings(const BatchFiscalSettings& s) {
  MESORA_TRACE(-251105);
  return (IniFileCall(2, "Gastro", "ZbiorczaFiskalizacja", "%s,%s,%d", s.from, s.to, s.options) & 0xFFFF) == 0;
}

// Setting 1 gives 9, setting 2 gives 5 and anything else gives 1. BatchFiscaliseReceipts passes 0
// and so ends up with 1.
int FiscalPrinterVariant(int printerSetting) { return printerSetting == 1 ? 9 : printerSetting == 2 ? 5 : 1; }

int AddReceiptToCollective(const SalesHeader& receipt, CollectiveLines* lines) {
  MESORA_TRACE(-251106);
  std::vector<uint8_t> bytes;
  // The answers are -3 for unreadable lines, -4 for a full collective document and 0 for success.
  // None is -1, the value on which the batch stops, so such a receipt is counted as not fiscalised
  // and the run goes on.
  if (!LoadReceiptLines(receipt, &bytes)) return -3;
  const size_t n = bytes.size() / sizeof(SalesLine);
  for (size_t i = 0; i < n; ++i) {
    SalesLine line;
    std::memcpy(&line, bytes.data() + i * sizeof line, sizeof line);
    if (line.product == 0) continue;
    bool merged = false;
    for (SalesLine& c : *lines)
      if (c.product == line.product && c.netPrice == line.netPrice && c.vatCode == line.vatCode) {
        c.quantity += line.quantity;
        merged = true;
        break;
      }
    if (merged) continue;
    // The limit counts distinct lines, so a receipt whose products are already listed at the same
    // prices still fits into a full document.
    if (lines->size() >= kMostCollectiveLines) return -4;
    lines->push_back(line);
  }
  return 0;
}

int FiscaliseReceipt(const SalesHeader& receipt, int printerSetting) {
  MESORA_TRACE(-251107);
  return HostFiscalizeDocument(hostdoc::kReceipt, receipt.identifier, 1, 0, 1, FiscalPrinterVariant(printerSetting));
}

int PrintCollectiveReceipt(const CollectiveLines& lines, int printerSetting) {
  MESORA_TRACE(-251114);
  // The collective document: a receipt (kind 24) completed from its lines
  // by the host (option 2), paid in cash.
  SalesHeader doc{};
  doc.two = 2;
  // The host call takes the lines through a writable pointer, so it gets a copy and the caller's
  // lines stay as collected.
  std::vector<SalesLine> copy(lines);
  HostCompleteDocument(copy.data(), static_cast<int>(copy.size()), &doc, 2, 0);
  if (HostPrintFiscalDocument(&doc, copy.data(), static_cast<int>(copy.size()), FiscalPrinterVariant(printerSetting)) ==
      0)
    return 0;
  HostJobFailed("Zbiorczy paragon nie został wydrukowany - paragony nie zostały oznaczone."_mz);
  return 1;
}

int MarkClosedBillsOfReceiptsFiscalised(const std::vector<int32_t>& receipts) {
  MESORA_TRACE(-251115);
  if (receipts.empty()) return 0;
  const std::unordered_set<int32_t> wanted(receipts.begin(), receipts.end());
  // The bills found in one pass, then each marked where its key is now.
  std::vector<int32_t> orders;
  {
    // The scan has its own scope, so the reader and the register it walks are finished with before
    // the second pass starts changing bills.
    CRachunki bills;
    if (bills.OtworzPlikRachunkowZakonczonych() != 0) return 0;
    ClosedBillReader reader(bills);
    while (const ClosedBillRecord* b = reader.Next()) {
      const int32_t first = b->IdDokumentu, second = b->IdDokumentu2;  // packed fields, read by value
      // A closed bill can carry two documents, and either may be the receipt looked for. The kind
      // is checked as well as the number, since a document of another kind may have the same
      // number.
      const bool receipt = (b->RodzajDok == kClosedKindReceipt && wanted.count(first)) ||
                           (b->RodzajDok2 == kClosedKindReceipt && wanted.count(second));
      // Bills already carrying the flag are left out, so the answer counts only those changed now.
      if (receipt && b->IdentDok != 0 && !(b->StatusZam & kClosedFiscalised)) orders.push_back(int32_t{b->IdentDok});
    }
    bills.ZamknijPlikRachunkowZakonczonych();
  }
  int marked = 0;
  CRachunki bills;
  for (int32_t identDok : orders) {
    if (bills.SetClosedBillFiscalised(identDok, 1) == 0) {
      ++marked;
    } else {
      // A bill that could not be marked is logged and the others are still tried.
      ModuleLogF("PC=%s: X %s iddok=%d - NIEUDANE", GetCachedComputerName(), "MarkClosedBillsOfReceiptsFiscalised",
                 identDok);
    }
  }
  return marked;
}

BatchFiscalCounts BatchFiscaliseReceipts(const BatchFiscalSettings& s) {
  MESORA_TRACE(-251108);
  BatchFiscalCounts n;
  ReceiptRegister receipts;
  if (!receipts.Open()) {
    Info("Nie można otworzyć rejestru paragonów."_mz);
    return n;
  }
  const bool collective = (s.options & kBatchCollective) != 0;
  CollectiveLines lines;
  std::vector<int32_t> collected;  // the receipts merged into the collective one
  std::vector<int32_t> fiscalised;  // the host's identifiers of the receipts fiscalised
  double collectedValue = 0;
  for (int32_t at = 0; at < receipts.count; ++at) {
    SalesHeader r;
    if (!receipts.Read(at, &r) || r.number == 0) continue;
    // The counts narrow step by step: all, in the period, still to fiscalise. A receipt declined
    // with No stays in toFiscalise but joins neither result. With 10 receipts, 6 in the period, 4
    // open and 1 declined, 3 are left to succeed or fail.
    ++n.all;
    if (!InPeriod(r.saleDate, s.from, s.to)) continue;
    ++n.inPeriod;
    if (r.flags & kFiscalised) continue;
    ++n.toFiscalise;
    if (s.options & kBatchAskEach) {
      const int answer = ShowMessageBoxF("Uwaga", "Czy zafiskalizować paragon: %s na kwotę:%.2f"_mz, kYesNoCancel,
                                         FieldText(r.numberText).c_str(), r.billValue / 10000.0);
      // Cancel ends the questions, not the job: receipts collected up to here still go on to the
      // collective receipt below.
      if (answer == dialogs::kCancel) break;
      if (answer != kYes) continue;
    }
    const int result = collective ? AddReceiptToCollective(r, &lines) : FiscaliseReceipt(r, 0);
    // -1 ends the whole run, and the receipt that gave it is not counted as failed; other failures
    // cost only their own receipt.
    if (result == -1) break;
    if (result != 0) {
      ++n.notFiscalised;
      continue;
    }
    // A printed receipt is marked by the host; a collected one once the
    // collective receipt is printed, or the user wants it marked only.
    if (collective) {
      // Only the position is kept, because the record is read again when it is marked.
      collected.push_back(at);
      collectedValue += r.billValue;
      continue;
    }
    ++n.fiscalised;
    fiscalised.push_back(int32_t{r.identifier});
  }
  if (collective && !collected.empty()) {
    // Stays true when the user answers No, which means marking without printing, and when the
    // collected receipts had no lines to print, in which case no question is asked. A failed print
    // turns it off, and all the collected receipts then count as not fiscalised.
    bool mark = true;
    if (!lines.empty() &&
        ShowMessageBoxF("Uwaga",
                        "Zbiorczy paragon jest na kwotę:%.2f\nCzy fiskalizować?\n(Nie - tylko oznaczenie, żę "
                        "zafiskalizowano)"_mz,
                        kYesNo, collectedValue / 10000.0) == kYes)
      mark = PrintCollectiveReceipt(lines, 0) == 0;
    for (int32_t at : collected) {
      SalesHeader again;
      if (!mark || !receipts.Read(at, &again)) {
        ++n.notFiscalised;
        continue;
      }
      // The flag is added to the record as just read again, so the other flags and fields are
      // written back as the register holds them now.
      again.flags |= kFiscalised;
      if (!receipts.Write(at, &again)) {
        ++n.notFiscalised;
        continue;
      }
      ++n.fiscalised;
      // Noted only after the write succeeded, so the closed bills are marked just for receipts
      // whose own mark is stored.
      fiscalised.push_back(int32_t{again.identifier});
    }
  }
  // The closed bills of the receipts now fiscalised carry the flag too.
  MarkClosedBillsOfReceiptsFiscalised(fiscalised);
  return n;
}

int BatchFiscalise() {
  MESORA_TRACE(-251109);
  BatchFiscalSettings s = LoadBatchFiscalSettings();
#pragma pack(push, 1)
  // The layout is the record of dialog 31916: two dates of 9 bytes and a 16-bit word, 20 bytes in
  // all. Packing and field order must stay as they are.
  struct Data {
    char from[9];
    char to[9];
    uint16_t options;  // the three boxes in bit order
  } data{};
#pragma pack(pop)
  static_assert(sizeof(Data) == 20);
  // The stored dates are shown only when that option was set; otherwise the dialog opens with
  // empty dates, which mean an open period.
  if (s.options & kBatchOfferDates) {
    std::memcpy(data.from, s.from, sizeof data.from);
    std::memcpy(data.to, s.to, sizeof data.to);
  }
  data.options = static_cast<uint16_t>(s.options & 7);
  WDialogBase dialog;
  if (RunDialogWithSlots(&dialog, 31916, &data) != dialogs::kOk) return 0;
  std::memcpy(s.from, data.from, sizeof s.from);
  std::memcpy(s.to, data.to, sizeof s.to);
  // The last byte is forced to zero because the dates are used as C strings from here on.
  s.from[8] = s.to[8] = 0;
  s.options = data.options & 7;
  // Stored before the run, so the choices are offered next time however the run ends.
  StoreBatchFiscalSettings(s);
  const BatchFiscalCounts n = BatchFiscaliseReceipts(s);
  ShowMessageBoxF("Uwaga",
                  "Ilość wszystkich paragonów:%d\nIlość w okresie:%d\nIlość do fiskalizacji:%d\n\nZafiskalizowano:%"
                  "d\nNiezafiskalizowano:%d"_mz,
                  kOkBox, n.all, n.inPeriod, n.toFiscalise, n.fiscalised, n.notFiscalised);
  return 0;
}

int UpdateStockLevels(const char* date, int /*mode*/) {
  MESORA_TRACE(-251110);
  static constexpr int kKinds[] = {hostdoc::kInvoice, hostdoc::kReceipt, hostdoc::kDeliveryNote,
                                   hostdoc::kInternalIssue, 121};
  uint8_t request[44] = {};
  // The request holds the date at the start and a flag word at offset 40. Without a date the first
  // bytes stay zero, as in the call from the tools screen.
  if (date) std::memcpy(request, date, strnlen(date, 8));
  const uint32_t flags = 0xE0001;
  std::memcpy(request + 40, &flags, sizeof flags);
  int done = 0;
  for (int kind : kKinds) {
    // A -1 ends the job and leaves the remaining kinds untouched. The answer is the number of
    // kinds done before it, 5 when none was refused.
    if (HostRecountStock(kind, request) == -1) break;
    ++done;
  }
  return done;
}

namespace {

constexpr int kCustomerOrders = 801;

template <typename T>
T At(const std::vector<uint8_t>& record, size_t offset) {
  T v{};
  // A field that would reach past the record's end reads as zero instead of running over the
  // buffer.
  if (offset + sizeof v <= record.size()) std::memcpy(&v, record.data() + offset, sizeof v);
  return v;
}

// The records of a host register file in file order: false when it cannot
// be opened or read to its end.
bool ReadHostRecords(int type, const char* name, RegisterDescriptor* d, std::vector<std::vector<uint8_t>>* out) {
  out->clear();
  if (!d || !name || !*name) return false;
  int32_t count = 0;
  FILE* f = HostOpenRegisterFile(type, name, d, &count);
  if (!f) return false;
  SAFEFILE file(f);
  std::vector<uint8_t> record(d->recordSize, 0);
  for (int32_t at = 0; at < count; ++at) {
    // The same buffer is filled for each record and copied into the list. A failed read answers
    // false with the earlier records still in *out, so the caller must check the answer before
    // using them.
    if (od_fseek(file.Get(), at, nullptr, d, record.data()) <= 0) return false;
    out->push_back(record);
  }
  return true;
}

// Fields of the host's customer order (a sales header) and its items.
constexpr size_t kOrderItemGross = 192;
constexpr uint16_t kOrderGrossPrices = 0x1;

}  // namespace

int CKalkulacja2MesoraDialog::Load(const char* from, const char* to) {
  MESORA_TRACE(-251112);
  // The period can be asked several times with the same dialog object, so the orders of the last
  // try go first.
  orders_.clear();
  char name[260] = {};
  RegisterDescriptor* d = HostGetRegisterDescriptor(hostdoc::kSalesHeaderRegister);
  if (!d || !HostBuildRegisterFileName(kCustomerOrders, name, "MMM", ".UNR", 117)) return 0;
  // A missing register is not an error: it counts as no orders found, unlike an unreadable one,
  // which is reported and answers -1.
  if (::access(name, F_OK) != 0) return 0;
  std::vector<std::vector<uint8_t>> records;
  if (!ReadHostRecords(kCustomerOrders, name, d, &records)) {
    Info("Nie można odczytać tabeli zamówień od odbiorców."_mz);
    return -1;
  }
  ProgressHolder progress;
  for (size_t i = 0; i < records.size(); ++i) {
    progress.Step(static_cast<int>(i), static_cast<int>(records.size()));
    // Cancelling keeps the orders found so far, and they can still be chosen from.
    if (progress.Cancelled()) break;
    SalesHeader h;
    std::memcpy(&h, records[i].data(), sizeof h);
    if (h.number == 0 || !InPeriod(h.saleDate, from, to)) continue;
    orders_.push_back(h);
  }
  return static_cast<int>(orders_.size());
}

intptr_t CKalkulacja2MesoraDialog::HandleEvent22(int row) {
  // Row -1 asks for the number of rows. Other rows answer a text with its columns parted by
  // carriage returns.
  if (row == -1) return static_cast<intptr_t>(orders_.size());
  if (row < 0 || static_cast<size_t>(row) >= orders_.size()) return 0;
  const SalesHeader& h = orders_[static_cast<size_t>(row)];
  char date[11] = {};
  HostConvertDateText(date, h.saleDate);
  std::snprintf(row_, sizeof row_, "%s\r%s\r%s\r%.2f\r%s", date, FieldText(h.invoiceNumberText).c_str(),
                FieldText(h.numberText).c_str(), h.billValue / 10000.0, FieldText(h.customerName).c_str());
  // The answer points into the member row_, which outlives this call but is overwritten by the
  // next row. A local buffer would be gone by the time the caller reads it.
  return reinterpret_cast<intptr_t>(row_);
}

intptr_t CKalkulacja2MesoraDialog::HandleSlot(int slot, short a, short b) {
  // Slot 22 is the list's row callback, with the row number in a; the other slots go to the base
  // dialog.
  if (slot == 22) return GuardedCallback(intptr_t{0}, [&] { return HandleEvent22(a); });
  return WDialogBase::HandleSlot(slot, a, b);
}

int CKalkulacja2MesoraDialog::Choose() {
  MESORA_TRACE(-251113);
  uint16_t row = 0;
  struct Thunks {
    // Releases the two thunks on leaving the function. The array starts empty, so if making the
    // second one throws, only the first is released.
    HostThunk* made[2] = {};
    ~Thunks() {
      for (HostThunk* t : made)
        if (t) GuardedCallback([t] { HostReleaseThunk(t); });
    }
  } thunks;
  thunks.made[0] = HostMakeThunk(this, dialogs::kEventSlot);
  thunks.made[1] = HostMakeThunk(this, 22);
  // The dialog writes the chosen row into row. It is checked against the list, as an index beyond
  // the end would otherwise reach Orders() in the caller.
  if (HostRunDialog(this, 31919, &row, thunks.made, 2) != dialogs::kOk || row >= orders_.size()) return -1;
  return row;
}

int TransferCalculationToBill(int operatorNo) {
  MESORA_TRACE(-251111);
  CKalkulacja2MesoraDialog list;
  const SalesHeader* chosen = nullptr;
  // Asks again while the period holds no order. Cancelling the dialog, or a register that could
  // not be read, ends the job.
  for (;;) {
#pragma pack(push, 1)
    struct Period {
      char from[9];
      char to[9];
    } period{};
#pragma pack(pop)
    static_assert(sizeof(Period) == 18);
    WDialogBase periodDialog;
    if (RunDialogWithSlots(&periodDialog, 31918, &period) != dialogs::kOk) return 0;
    period.from[8] = period.to[8] = 0;
    const int found = list.Load(period.from, period.to);
    if (found < 0) return 0;
    if (found > 0) break;
    Info("W wybranym okresie brak kalkulacji"_mz);
  }
  const int row = list.Choose();
  if (row < 0) return 0;
  chosen = &list.Orders()[static_cast<size_t>(row)];

  char items[260] = {};
  // The two calls answer differently: 1 means the file name was found, and 0 from HostFileExists
  // means the file is there.
  if (HostGetRegisterFile(kCustomerOrders, chosen->number, items, sizeof items) != 1 || HostFileExists(items) != 0) {
    Info("Brak pozycji wskazanej kalkulacji"_mz);
    return 0;
  }
  std::vector<std::vector<uint8_t>> lines;
  if (!ReadHostRecords(0, items, HostGetRegisterDescriptor(hostdoc::kSalesLineRegister), &lines)) {
    Info("Nie można odczytać pozycji kalkulacji"_mz);
    return 0;
  }

  CZamowienie order;
  OrderHeaderRecord* h = CRachunki::Current();
  *h = OrderHeaderRecord{};
  // The number is taken before anything is stored, so it is given back further down when the lines
  // cannot be saved.
  order.orderNumber = static_cast<int16_t>(order.opcje.NextOrderNumber(1));
  const int table = HostNumberPad("Podaj numer stolika"_mz, kMostTable, 0, 0);
  order.stoliki.operatorNumber = operatorNo;
  // The hall is not looked up here: a table entered goes to hall 1, and no table means hall 0.
  order.stoliki.currentHall = table > 0 ? 1 : 0;
  order.tableNumber = table > 0 ? table : 0;
  h->NrOperatora = static_cast<int16_t>(operatorNo);
  char date[16] = {}, time[16] = {};
  HostTodayDate(date);
  HostCurrentTime(time);
  // A time such as 12:30 becomes 12:30:00, the eight-character form used for times here.
  if (std::strlen(time) == 5) std::strcat(time, ":00");
  order.CopyToHeader(h);

  CTowaryGastro catalogue;
  // The catalogue has to be loaded before the loop, which looks up each item by product and
  // warehouse together.
  catalogue.LoadCatalogue(0);
  // The order's option word (+219): bit 0 its prices are gross.
  const bool gross = (static_cast<uint16_t>(chosen->two) & kOrderGrossPrices) != 0;
  int added = 0, unknown = 0;
  order.currentList = 0;
  for (const std::vector<uint8_t>& item : lines) {
    SalesLine l;
    std::memcpy(&l, item.data(), sizeof l);
    if (l.product == 0) continue;
    ProductEntry* product = catalogue.FindProduct(l.product, l.warehouse);
    if (!product) {
      // An item the catalogue does not know is left out and counted; the rest is still transferred
      // and the user is told the number at the end.
      ++unknown;
      continue;
    }
    OrderItemRecord line{};
    // Fills the line from the catalogue first. The assignments below then replace its prices with
    // those of the calculation, so they must come after this call.
    CopyProductEntryToRecord(&line, product);
    line.CenaBrutto = HostRoundMoney(gross ? At<double>(item, kOrderItemGross) : l.netPrice, 100);
    double value = HostRoundMoney(l.price, 100);
    if (gross) value = HostRoundMoney(HostApplyVat(value, l.vatCode), 100);
    line.CenaBezRabatu = value;
    line.CenaOryginalna = value;
    line.NrCeny = 1;
    line.Identyfikator = l.product;
    // Numbered by the lines added, not by the items read: of three items with the second unknown,
    // the others get 0 and 1.
    line.NrTowaru = static_cast<int16_t>(added);
    line.Ilosc = l.quantity;
    line.NrOperatora = static_cast<int16_t>(operatorNo);
    line.NrZamowienia = order.orderNumber;
    line.NrSali = static_cast<int16_t>(order.stoliki.currentHall);
    line.NrStolika = static_cast<int16_t>(order.tableNumber);
    PutText(line.Data, date);
    PutText(line.Godz, time);
    // Called once the prices and the quantity are set, and before the line goes into the order.
    RecalcOrderItem(&line, 0);
    if (order.InsertItem(-2, &line) < 0) break;
    ++added;
  }
  order.RebuildCurrentList();
  order.CopyToHeader(h);
  // Nothing is kept unless both the lines and the header are stored.
  if (order.ZapiszZawartoscSrodkaZamowienia(nullptr, nullptr, date, time) != 0 || order.Ident_dok == 0) {
    order.opcje.ReleaseOrderNumber(order.orderNumber);
    Info("Nie udało się zapisać zamówienia - rachunek nie został utworzony."_mz);
    return 0;
  }
  // The header is fetched and filled again because the document number is known only after the
  // lines were stored; the header must carry that number to belong to them.
  h = CRachunki::Current();
  order.CopyToHeader(h);
  h->IdentDok = order.Ident_dok;
  if (order.ZapiszNaglowekZamowieniaWOtwartych(1, 0) != 0) {
    // The lines are already on disk at this point, so their file is removed again rather than left
    // without a header.
    order.UsunPlikZamowienia();
    Info("Nie udało się zapisać zamówienia - rachunek nie został utworzony."_mz);
    return 0;
  }
  const double value = CRachunki::Current()->Wartosc;
  char difference[200] = {};
  // Both values are in ten-thousandths held as doubles, hence the small tolerance. Items left out
  // are one cause of a difference: 1250000 against 1000000 is shown as 125.00 and 100.00. When the
  // values agree, the text stays empty and adds nothing to the final message.
  if (std::fabs(value - chosen->billValue) >= 0.00001)
    std::snprintf(difference, sizeof difference,
                  "\n\nUWAGA: Różnica!\nWartość kalkulacji:%.2f\nWartość zamówienia:%.2f"_mz, chosen->billValue / 10000.0,
                  value / 10000.0);
  if (unknown) ShowMessageBoxF("Uwaga", "Wśród pozycji są pozycje niezidentyfikowane (%d)."_mz, kOkBox, unknown);
  ShowMessageBoxF("Uwaga", "Zapisano zamówienie #%04d na stoliku %d z ilością pozycji:%d%s"_mz, kOkBox,
                  order.orderNumber, order.tableNumber, added, difference);
  return 0;
}

}  // namespace mesora
