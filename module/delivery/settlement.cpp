// The settlement of marked delivery orders with a driver. The print-out is
// written and printed before anything is changed; only then are the
// closed bills marked settled and the orders taken out of register 1868,
// so a failed print leaves every order to be settled again. Those two
// changes go through a journal of the settled orders (written whole
// first, removed last): a settlement cut short is carried out to its end
// when the module starts again (and by the next settlement or the board),
// so no order is left settled in one register and not in the other.
#include "module/delivery/settlement.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/orders/rachunki.h"
#include "module/core/log.h"
#include "module/core/messages.h"
#include "module/core/opcje.h"
#include "module/core/register_catalogue.h"
#include "module/delivery/delivery_registers.h"
#include "module/delivery/dispatch.h"
#include "module/delivery/na_wynos.h"
#include "module/inc/closed_bill_record.h"
#include "module/inc/order_records.h"
#include "module/inc/text_field.h"
#include "module/inc/trace.h"
#include "module/printing/report_output.h"

namespace mesora {
namespace {

// Settles a driver's marked orders by narrowing them in stages: those marked, those that also have
// a closed bill, and those still present in the unsettled register. Only the last group reaches
// the slip and the journal. The journal carries just an identifier and a driver per order, which
// is all that the later changes need, so a restart can repeat them without the caller's rows.
// Amounts stay in ten-thousandths throughout and are divided only when shown.
constexpr int kQuestion = 0x2009, kYes = 0x5009;
constexpr int kTakeawayPrinters = 512;

// Compared in stored units, where the smallest step is 1, so this filters rounding noise of the
// doubles and not small amounts.
bool NonZero(double v) { return std::fabs(v) >= 0.00001; }
double Zl(double v) { return v / 10000.0; }

// The journal of a settlement under way (in the data folder).
constexpr const char* kJournalName = "DOSTAWY/ROZLICZENIE.JNL";
constexpr uint32_t kJournalMagic = 0x315A524D;  // "MRZ1"
// This bounds both the read buffer and the accepted count: 8 + 100000 * 6 + 4 = 600012 bytes at
// most.
constexpr int kJournalMaxOrders = 100000;

#pragma pack(push, 1)
struct SettledOrder {
  int32_t identDok;
  int16_t driver;
};
struct JournalHead {
  uint32_t magic;
  int32_t count;
};
#pragma pack(pop)
static_assert(sizeof(SettledOrder) == 6 && sizeof(JournalHead) == 8);

uint32_t JournalSum(const std::string& bytes) {
  uint32_t sum = 2166136261u;  // FNV-1a
  // The bytes are taken as unsigned; a signed char would be sign-extended and give another sum for
  // values above 127. The multiplication is meant to wrap at 32 bits.
  for (unsigned char c : bytes) sum = (sum ^ c) * 16777619u;
  return sum;
}

// The file is an 8-byte head, 6 bytes per order and a 4-byte sum over all that precedes it: two
// orders make 8 + 12 + 4 = 24 bytes. The layout must stay in step with ReadJournal.
bool WriteJournal(const std::vector<SettledOrder>& orders) {
  JournalHead head{kJournalMagic, static_cast<int32_t>(orders.size())};
  std::string bytes(reinterpret_cast<const char*>(&head), sizeof head);
  if (!orders.empty())
    bytes.append(reinterpret_cast<const char*>(orders.data()), orders.size() * sizeof(SettledOrder));
  const uint32_t sum = JournalSum(bytes);
  bytes.append(reinterpret_cast<const char*>(&sum), sizeof sum);
  return HostReplaceDataFile(kJournalName, bytes.data(), static_cast<int>(bytes.size())) == 0;
}

// The journal's orders: false when there is none (one not whole is
// dropped: it was never acted on).
bool ReadJournal(std::vector<SettledOrder>* orders) {
  std::string bytes(sizeof(JournalHead) + kJournalMaxOrders * sizeof(SettledOrder) + sizeof(uint32_t), '\0');
  const int n = HostReadDataFile(kJournalName, bytes.data(), static_cast<int>(bytes.size()));
  // A result of -1 means there is no journal to judge, so nothing is logged or removed.
  if (n == -1) return false;
  JournalHead head{};
  uint32_t sum = 0;
  bool whole = n >= static_cast<int>(sizeof head + sizeof sum);
  if (whole) {
    std::memcpy(&head, bytes.data(), sizeof head);
    // The count is range-checked before it enters the size formula, and the file length must then
    // fit it exactly: a count of 2 is accepted only with 24 bytes.
    whole = head.magic == kJournalMagic && head.count >= 0 && head.count <= kJournalMaxOrders &&
            n == static_cast<int>(sizeof head + size_t(head.count) * sizeof(SettledOrder) + sizeof sum);
  }
  if (whole) {
    std::memcpy(&sum, bytes.data() + n - sizeof sum, sizeof sum);
    // The sum covers everything except its own last four bytes, as it did when written.
    whole = sum == JournalSum(bytes.substr(0, size_t(n) - sizeof sum));
  }
  if (!whole) {
    ModuleLogF("%s", "Niepełny dziennik rozliczenia kierowcy - pominięty"_mz);
    HostRemoveDataFile(kJournalName);
    return false;
  }
  orders->resize(size_t(head.count));
  if (head.count) std::memcpy(orders->data(), bytes.data() + sizeof head, orders->size() * sizeof(SettledOrder));
  return true;
}

// The journal's changes, each repeatable: the closed bills settled, the
// orders out of 1868, then the journal gone. 0, or -1 (the journal stays).
int CarryOutSettlement(const std::vector<SettledOrder>& orders) {
  // These rows are mostly blank: the identifier and the driver are the only fields that
  // MarkClosedBillsSettled reads from them.
  std::vector<OrderHeaderRecord> rows(orders.size());
  std::vector<int32_t> ids;
  for (size_t i = 0; i < orders.size(); ++i) {
    rows[i].IdentDok = orders[i].identDok;
    rows[i].NrKierowcy = orders[i].driver;
    // The unary plus makes a temporary copy, since push_back takes a reference and one cannot be
    // bound to a field of a packed record.
    ids.push_back(+orders[i].identDok);
  }
  // The call rewrites ids in place, leaving the bills it could change and zeros after them. The
  // loop below therefore removes from the unsettled register only orders whose closed bill was
  // marked.
  if (!ids.empty() && MarkClosedBillsSettled(rows.data(), ids.data(), static_cast<int>(ids.size()),
                                             static_cast<int>(rows.size())) != 0)
    return -1;
  CRachunki unsettled;
  if (unsettled.OtworzPlikRachunkow(GASTRO_RACHUNKI_NIEROZLICZONE) != 0) return -1;
  for (int32_t id : ids)
    if (id != 0) unsettled.UsunRekordRachunku(id);
  if (unsettled.ZamknijPlikRachunkow() != 0) return -1;
  // The journal goes last, after the register has been closed without error; each earlier return
  // leaves it for another attempt.
  return HostRemoveDataFile(kJournalName) == 0 ? 0 : -1;
}

}  // namespace

// Returns 0 when there was no usable journal, 1 when one was carried out and -1 when that failed
// and it has to be tried again.
int FinishInterruptedSettlement() {
  MESORA_TRACE(-811503);
  std::vector<SettledOrder> orders;
  if (!ReadJournal(&orders)) return 0;
  ModuleLogF("%s", "Dokończenie przerwanego rozliczenia kierowcy"_mz);
  return CarryOutSettlement(orders) == 0 ? 1 : -1;
}

// The date column gets what the other columns leave, but in steps: a line of 40 gives 16, a line
// of 32 leaves 8 and gets 6, a line of 30 leaves 6 and gets 2, and below 26 there is no date.
int SettlementDateWidth(int lineWidth) {
  const int d = lineWidth - 24;
  if (d < 2) return 0;
  if (d <= 6) return 2;
  if (d <= 9) return 6;
  return d;
}

// The identifiers are both input and output: on success the array holds the changed bills first
// and zeros after them. Results 1 (no memory) and 2 (register not opened) come before any change,
// with the array untouched.
int MarkClosedBillsSettled(const OrderHeaderRecord* rows, int32_t* identifiers, int identifierCount, int rowCount) {
  MESORA_TRACE(-811501);
  if (!identifiers || identifierCount <= 0) return 0;
  std::vector<int32_t> done;
  try {
    // Room for all identifiers is taken up front, so recording a changed bill later cannot run out
    // of memory halfway through the changes.
    done.reserve(static_cast<size_t>(identifierCount));
  } catch (const std::bad_alloc&) {
    ShowMessageBox("Uwaga"_mz, "Brak pamięci"_mz, 0x2001);
    return 1;
  }
  CRachunki bills;
  if (bills.OtworzPlikRachunkowZakonczonych() != 0) {
    ShowMessageBox("Uwaga"_mz, "Błąd otwarcia rachunków zakończonych"_mz, 0x2001);
    return 2;
  }
  // Opening was only a test that the register is accessible; it is closed again before
  // ChangeClosedBill is called on the bills.
  bills.ZamknijPlikRachunkowZakonczonych();
  for (int i = 0; i < identifierCount; ++i) {
    const int32_t id = identifiers[i];
    const OrderHeaderRecord* row = nullptr;
    for (int r = 0; rows && r < rowCount && !row; ++r)
      if (rows[r].IdentDok == id) row = &rows[r];
    // An identifier of 0 or one without a row is passed over, because there is no driver to write
    // into its bill.
    if (!row || id == 0) continue;
    const int16_t driver = row->NrKierowcy;
    if (bills.ChangeClosedBill(id, [&](ClosedBillRecord& b) {
          b.StatusZam &= ~(kOnTheWayFlag | kTakeawayUnsettledFlag);
          b.NrKierowcy = driver;
        }) == 0)
      done.push_back(id);
  }
  // Clearing first and copying after packs the result: 11, 12, 13 with a failure on 12 becomes 11,
  // 13, 0.
  std::fill(identifiers, identifiers + identifierCount, 0);
  std::copy(done.begin(), done.end(), identifiers);
  return 0;
}

// Returns -1 on failure and 1 otherwise, which includes nothing marked and a declined question, so
// 1 does not prove that orders were settled.
int SettleDriver(OrderHeaderRecord* rows, const int32_t* marks, int count, int operatorNumber) {
  MESORA_TRACE(-811502);
  std::vector<int32_t> ids;
  double total = 0, tips = 0, cashDue = 0;
  for (int i = 0; rows && marks && i < count; ++i) {
    if (!marks[i]) continue;
    const OrderHeaderRecord& r = rows[i];
    ids.push_back(+r.IdentDok);
    total += r.Wartosc;
    tips += r.KwotaSerwisu;
    // For a finished bill the recorded cash counts; for others the full value does, unless the
    // payment form is 2, 3, 12 or 13. A finished bill of 50.00 paid 20.00 in cash adds 20.00, an
    // unfinished one with form 1 adds 50.00. The sum is used only in the question below.
    if (r.StatusZam & kFinishedFlag)
      cashDue += r.Gotowka;
    else if (r.SposobPlatnosci != 2 && r.SposobPlatnosci != 3 && r.SposobPlatnosci != 12 && r.SposobPlatnosci != 13)
      cashDue += r.Wartosc;
  }
  if (ids.empty()) return 1;
  // An earlier journal must be finished before a new one is written, because both use the same
  // file name and the new one would replace it.
  if (FinishInterruptedSettlement() < 0) {
    ShowMessageBox("Uwaga"_mz, "Błąd rozliczenia"_mz, 0x2001);
    return -1;
  }
  if (ShowMessageBoxF("Uwaga"_mz, "Kwota do rozliczenia za rachunki na wynos: %.2f\n(w tym gotówka:%.2f)\nCzy rozliczyć?"_mz,
                      kQuestion, Zl(total), Zl(cashDue)) != kYes)
    return 1;

  // The orders whose closed bill is there: only they are settled.
  CRachunki closed;
  if (closed.OtworzPlikRachunkowZakonczonych() != 0) {
    ShowMessageBox("Uwaga"_mz, "Błąd rozliczenia"_mz, 0x2001);
    return -1;
  }
  std::vector<int32_t> settleable;
  for (int32_t id : ids)
    if (id != 0 && closed.FindClosedBill(id, nullptr) >= 0) settleable.push_back(id);
  closed.ZamknijPlikRachunkowZakonczonych();

  CKlasaNaWynos zones;
  zones.LoadDeliveryZones();
  zones.SortZones();
  COpcjeOgolne options;
  const double limit = options.Data().global.zoneCommissionThreshold;

  const int width = LineWidthForPrintKind(kTakeawayPrinters);
  const int l = width - 1, d = SettlementDateWidth(width);
  // The length is held at 0 or more, as a negative value cast to size_t would ask for a huge
  // string.
  const std::string dashes(static_cast<size_t>(std::max(l, 0)), '-');
  std::string text = "** ROZLICZENIE **\n**  NA WYNOS   **\n";
  double settled = 0, cash = 0, card = 0, cheque = 0, voucher = 0, transfer = 0, other = 0;
  double counted = 0, uncounted = 0;
  int lp = 0;
  std::vector<int32_t> printed;
  std::vector<int32_t> pending = settleable;
  VisitBillRegister(GASTRO_RACHUNKI_NIEROZLICZONE, [&](OrderHeaderRecord& r) {
    auto it = std::find(pending.begin(), pending.end(), +r.IdentDok);
    if (it == pending.end() || r.IdentDok == 0) return false;
    // Taking the identifier off the pending list makes a second record with the same one be
    // ignored, so it is neither printed nor added twice.
    pending.erase(it);
    printed.push_back(+r.IdentDok);
    if (lp == 0) {
      text += dashes + "\n";
      // A negative width aligns the column to the left. With d = 16 the line takes 3 + 6 + 16 + 5
      // + 8 = 38 columns, the same as the order lines below before their payment letters.
      text += TextPrintf("%*.*s%*.*s%*.*s%*.*s%*.*s\n", -3, 3, "Lp", -6, 6, "Nr", -d, d, "Data", -5, 5, "Kier.", 8, 8,
                         "Kwota");
      text += dashes + "\n";
    }
    char date[16] = {};
    char raw[9] = {};
    // The date field is copied into a zeroed buffer one byte longer, which supplies the
    // terminator; the time below is treated the same way.
    std::memcpy(raw, r.DataOtwarcia, 8);
    HostConvertDateText(date, raw);
    std::string letters;
    if (NonZero(r.Karta)) letters += 'K';
    if (NonZero(r.Czek)) letters += 'C';
    if (NonZero(r.Bon)) letters += 'B';
    if (NonZero(r.Przelew)) letters += 'P';
    text += TextPrintf("%*.*d %0*.*d %*.*s %*d %*.2f%s\n", 2, 1, ++lp, 4, 4, r.NrZamowienia, d, d, date, 4,
                       r.NrKierowcy, 8, Zl(r.Wartosc), letters.c_str());
    char departure[6] = {};
    std::memcpy(departure, r.CzasZamowienia, 5);
    text += TextPrintf("%-*.*s %5.5s\n", l - 6, l - 6, FieldText(r.WynosAdres).c_str(), departure);
    text += dashes + "\n";
    settled += r.Wartosc;
    cash += r.Gotowka;
    card += r.Karta;
    cheque += r.Czek;
    voucher += r.Bon;
    transfer += r.Przelew;
    // What the five payment kinds do not explain: 50.00 with 20.00 cash and 25.00 by card leaves
    // 5.00 for the "Inne" line.
    const double rest = r.Wartosc - r.Gotowka - r.Karta - r.Czek - r.Bon - r.Przelew;
    if (NonZero(rest)) other += rest;
    if (const DeliveryZoneRecord* z = zones.FindZone(r.NrStrefy)) {
      // The order's value must exceed the limit: with a limit of 30.00, an order of exactly 30.00
      // puts its zone's commission in the uncounted sum. An order whose zone is not loaded adds to
      // neither.
      if (r.Wartosc - limit > 0.00001)
        counted += z->commission;
      else
        uncounted += z->commission;
    }
    return false;
  });
  // The total comes from the caller's marked rows and the settled sum from the register as read
  // now, so a difference shows up when marked orders were left out or their values differ.
  if (NonZero(total - settled)) text += TextPrintf("UWAGA:\nRozliczono do kwoty %.2f\n\n", Zl(settled));
  text += dashes + "\n";
  if (NonZero(cash)) text += TextPrintf("Gotówka:%8.2f\n"_mz, Zl(cash));
  if (NonZero(card)) text += TextPrintf("Karta:  %8.2f\n", Zl(card));
  if (NonZero(cheque)) text += TextPrintf("Czek:   %8.2f\n", Zl(cheque));
  if (NonZero(voucher)) text += TextPrintf("Bon:    %8.2f\n", Zl(voucher));
  if (NonZero(transfer)) text += TextPrintf("Przelew:%8.2f\n", Zl(transfer));
  if (NonZero(other)) text += TextPrintf("Inne:   %8.2f\n", Zl(other));
  text += dashes + "\n";
  if (NonZero(tips)) text += TextPrintf("\nNapiwki:%8.2f\n", Zl(-tips));
  text += TextPrintf("Razem:%10.2f", Zl(settled - tips));
  if (NonZero(uncounted))
    text += TextPrintf("\nProwizja nie uwzglęniona:%.2f\n(Limit %.2f na zamówienie)\n"_mz, Zl(uncounted), Zl(limit));
  // The amount due is printed only when some commission counts. Settled 100.00, card 30.00, tips
  // 5.00 and commission 8.00 give 57.00.
  if (NonZero(counted)) {
    text += TextPrintf("\nProwizja:%7.2f", Zl(counted));
    text += TextPrintf("\n\nKwota do rozliczenia: %.2f",
                       Zl(settled - card - cheque - voucher - transfer - tips - counted));
  }
  text += "\n\n\n\n" + std::string(static_cast<size_t>(std::max(l, 0)), '.') + "\n";
  text += TextPrintf("%*s%s\n\n", std::max((l - 6) / 2, 0), "", "podpis");

  const std::string file = ReportTextPath();
  if (!WriteReportFile(file, text)) {
    ShowMessageBox("Uwaga"_mz, "Błąd otwarcia pliku dla drukarki"_mz, 0x2001);
    return -1;
  }
  // Without a printer hook the slip counts as not printed, and the settlement stops before the
  // journal or a register is touched.
  if (!DeliveryReportPrinterHook() || DeliveryReportPrinterHook()(file.c_str(), operatorNumber) != 0) {
    ShowMessageBox("Uwaga"_mz, "Rozliczenie nie zostało wydrukowane.\nNic nie rozliczono."_mz, 0x2001);
    return -1;
  }

  // Printed: the closed bills first, then the orders leave 1868, through
  // the journal.
  std::vector<SettledOrder> settledOrders;
  for (int32_t id : printed) {
    // The driver comes from the caller's rows, not from the register just read; an identifier
    // missing there gets driver 0.
    const OrderHeaderRecord* row = RowOfIdentifier(rows, count, id);
    settledOrders.push_back({id, row ? static_cast<int16_t>(row->NrKierowcy) : int16_t(0)});
  }
  // The order of the two calls matters: if the journal cannot be written, no register is changed,
  // and if the changes fail after it, the journal remains to finish them from. With no printed
  // orders both are skipped.
  if (!settledOrders.empty() && (!WriteJournal(settledOrders) || CarryOutSettlement(settledOrders) != 0)) {
    ShowMessageBox("Uwaga"_mz, "Błąd rozliczenia"_mz, 0x2001);
    return -1;
  }
  if (!NonZero(total - settled))
    ShowMessageBoxF("Uwaga"_mz, "Rozliczono rachunki na kwotę %.2f"_mz, 0x2001, Zl(total));
  else
    ShowMessageBoxF("Uwaga"_mz,
                    "Rozliczono rachunki tylko do kwoty: %.2f.\n Jeżeli ten komunikat powtórzy się wielokrotnie,\n to "
                    "oznacza, że brak jest rachunków zamkniętych\n dla wyświetlonych rachunków nierozliczonych. W takim\n "
                    "wypadku proszę usunąć je ręcznie bezpośrednio w tabeli\n rachunków nierozliczonych."_mz,
                    0x2001, Zl(settled));
  return 1;
}

}  // namespace mesora
