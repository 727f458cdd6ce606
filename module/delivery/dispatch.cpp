// Dispatching marked delivery orders: the address list or the detailed
// slips for the driver, "w drodze", and a driver for all of them. The
// records of the registers (1868 unsettled with drivers, then 1858 open
// bills) are found by the rows' document identifiers.
#include "module/delivery/dispatch.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "hostapi/dialogs.h"
#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/billing/rachunek.h"
#include "module/orders/rachunki.h"
#include "module/core/log.h"
#include "module/core/messages.h"
#include "module/core/register_catalogue.h"
#include "module/delivery/delivery_form.h"
#include "module/delivery/delivery_registers.h"
#include "module/delivery/na_wynos.h"
#include "module/inc/order_records.h"
#include "module/inc/text_field.h"
#include "module/inc/trace.h"
#include "module/printing/print_jobs.h"
#include "module/orders/zamowienie.h"
#include "module/printing/report_output.h"

namespace mesora {
namespace {

// Takes the rows marked in the orders list, finishes those still open, prints them for the driver
// and flags them as on the way, or gives them all one driver. Each operation first collects the
// marked identifiers, then searches the unsettled register and, where needed, the open bills. An
// identifier found is taken off a working list, so the second register is searched only for what
// is left. Register records and the caller's rows are separate copies, and a change to one has to
// be repeated on the other. Printing, slips and finishing go through replaceable function
// pointers.
constexpr int kQuestion = 0x2009, kYes = 0x5009;
// A bit of the operator's delivery rights that forbids printing while a marked order has no
// driver.
constexpr int kNoPrintWithoutDriver = 0x40;
constexpr const char* kDashes = "------------------------------\n";

int PrintReportFile(const char* file, int operatorNumber) { return PrintReport(file, operatorNumber, 0); }

// Answers 1 unless the order file was opened, read and printed. The slip carries the operator
// stored in the bill; the one passed in is not used.
int PrintSlipOfOrder(const OrderHeaderRecord& bill, int) {
  CZamowienie order;
  if (order.OtworzPlikZamowienia(bill.IdentDok) != 0) return 1;
  int result = 1;
  if (order.WczytajZamowienie() == 0) {
    PrintOrder view;
    for (int i = 0; i < 4; ++i) {
      view.lists[i] = order.lists[i];
      view.counts[i] = order.counts[i];
    }
    view.hall = bill.NrSali;
    view.table = bill.NrStolika;
    view.operatorNumber = bill.NrOperatora;
    view.orderNumber = bill.NrZamowienia;
    view.deliveryWord = bill.WynosSposobDostawy;
    view.description = bill.Opis;
    view.bill = &bill;
    result = PrintTakeawaySlip(view, bill.NrKierowcy);
  }
  order.ZamknijPlikZamowienia();
  return result;
}

int FinishWithSetPayment(OrderHeaderRecord* row) {
  return FinishOrderForRemote(row, row->IdentDok, nullptr, 1, 0, 1);
}

// Tells whether id is on the list and, with take, removes it. The last element fills the gap, so
// the order of the list is not kept: taking 7 from 7, 8, 9 leaves 9, 8. Identifier 0 is never
// listed, so records without an identifier match nothing.
bool Listed(std::vector<int32_t>& ids, int32_t id, bool take) {
  auto it = std::find(ids.begin(), ids.end(), id);
  if (it == ids.end() || id == 0) return false;
  if (take) {
    *it = ids.back();
    ids.pop_back();
  }
  return true;
}

void Append(std::string& out, const std::string& text) { out += text; }

// Cuts one print line out of a longer text: with a width of 25, a text of 30 characters gives 25
// from position 0 and 5 from position 25. A start at or past the end gives an empty string, which
// the callers skip.
std::string Trimmed(const char* text, size_t at, size_t width) {
  const size_t n = std::strlen(text);
  if (at >= n) return {};
  std::string s(text + at, std::min(width, n - at));
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace

// Returns a reference to the pointer itself, so assigning to the result replaces the printer for
// the whole program. With a null pointer the address list counts as not printed.
DeliveryReportPrinter& DeliveryReportPrinterHook() {
  static DeliveryReportPrinter printer = &PrintReportFile;
  return printer;
}

DeliverySlipPrinter& DeliverySlipPrinterHook() {
  static DeliverySlipPrinter printer = &PrintSlipOfOrder;
  return printer;
}

// A null finisher is treated by CloseOrdersWithSetPayment as a failed finish.
DeliveryFinisher& DeliveryFinisherHook() {
  static DeliveryFinisher finisher = &FinishWithSetPayment;
  return finisher;
}

// Null rows or marks give an empty result, which the callers take as nothing marked. An order may
// count both as unfinished and as without a driver.
MarkedOrders CollectMarkedOrders(const OrderHeaderRecord* rows, const int32_t* marks, int count) {
  MESORA_TRACE(-811401);
  MarkedOrders m;
  for (int i = 0; rows && marks && i < count; ++i) {
    if (!marks[i]) continue;
    m.identifiers.push_back(+rows[i].IdentDok);
    if (!(rows[i].StatusZam & kFinishedFlag)) ++m.unfinished;
    if (rows[i].NrKierowcy == 0) ++m.withoutDriver;
  }
  return m;
}

OrderHeaderRecord* RowOfIdentifier(OrderHeaderRecord* rows, int count, int32_t identifier) {
  for (int i = 0; rows && i < count; ++i)
    if (rows[i].IdentDok == identifier) return &rows[i];
  return nullptr;
}

const char* DeliveryPaymentName(int code) { return PaymentFormName(code); }

int CloseOrdersWithSetPayment(OrderHeaderRecord* rows, const int32_t*, int count, int,
                              const int32_t* identifiers, int identifierCount) {
  MESORA_TRACE(-811402);
  for (int i = 0; identifiers && i < identifierCount; ++i) {
    OrderHeaderRecord* row = RowOfIdentifier(rows, count, identifiers[i]);
    // Finished orders are passed over, so the whole marked list can be handed in and a repeated
    // call does not finish an order twice.
    if (!row || (row->StatusZam & kFinishedFlag)) continue;
    // The whole value goes to a single form of payment, so amounts from an earlier split have to
    // be cleared first. With code 12 and a value of 450000, Karta becomes 450000 and the other six
    // stay 0; a code not listed below is taken as cash.
    row->Gotowka = row->Karta = row->Bon = row->Czek = row->Euro = row->Reszta = row->Przelew = 0;
    switch (row->SposobPlatnosci) {
      case 2: row->Przelew = row->Wartosc; break;
      case 3: row->Czek = row->Wartosc; break;
      case 12: row->Karta = row->Wartosc; break;
      case 13: row->Bon = row->Wartosc; break;
      default: row->Gotowka = row->Wartosc; break;
    }
    if (!DeliveryFinisherHook() || DeliveryFinisherHook()(row) != 0) {
      ShowMessageBoxF("Uwaga"_mz, "Zamówienie #%04d nie zostało poprawnie zakończone.\nProszę zakończyć je ręcznie"_mz,
                      0x2001, row->NrZamowienia);
      // Stops at the first failure; the orders before it stay finished.
      return 1;
    }
    // Set only after the finisher succeeded; this flag is what makes later calls skip the row.
    row->StatusZam |= kFinishedFlag;
  }
  return 0;
}

// Works through one register and hands back the identifiers not found in it, so a second call can
// look for them in the other register. The list only gets shorter, so it fits the caller's buffer.
int PrintDeliverySlips(OrderHeaderRecord* rows, const int32_t*, int count, int operatorNumber, int32_t* identifiers,
                       int* identifierCount, int registerType) {
  MESORA_TRACE(-811403);
  if (!identifiers || !identifierCount) return 0;
  std::vector<int32_t> ids(identifiers, identifiers + *identifierCount);
  std::vector<int32_t> printed;
  // The slips are printed from a copy of the records read; each printed
  // order is then marked where it is now.
  std::vector<OrderHeaderRecord> records;
  VisitBillRegister(registerType, [&](OrderHeaderRecord& r) {
    // Copies the record and answers false, so this walk writes nothing and is over before the
    // first slip is printed.
    if (Listed(ids, r.IdentDok, true)) records.push_back(r);
    return false;
  });
  for (const OrderHeaderRecord& r : records)
    if (DeliverySlipPrinterHook() && DeliverySlipPrinterHook()(r, operatorNumber) == 0) printed.push_back(+r.IdentDok);
  if (!printed.empty()) MarkOnTheWay(registerType, printed, rows, count, false);
  std::copy(ids.begin(), ids.end(), identifiers);
  *identifierCount = static_cast<int>(ids.size());
  return 0;
}

// Runs its checks in a fixed order: something marked, unfinished orders closed, drivers present. A
// refusal at one of them ends with 1 before anything is printed, but orders closed by then stay
// closed.
int PrintDeliveryAddresses(OrderHeaderRecord* rows, const int32_t* marks, int count, int operatorNumber,
                           int deliveryRights) {
  MESORA_TRACE(-811404);
  CKlasaNaWynos zones;
  zones.LoadDeliveryZones();
  zones.SortZones();
  MarkedOrders m = CollectMarkedOrders(rows, marks, count);
  if (m.identifiers.empty()) {
    ShowMessageBox("Uwaga"_mz, "Nie zaznaczono, które adresy wydrukować."_mz, 0x2001);
    return 1;
  }
  if (m.unfinished > 0) {
    if (ShowMessageBoxF("Uwaga"_mz, "Są zamówienia(%d) niezamknięte.\nCzy zamknąć je z ustaloną płatnością?"_mz,
                        kQuestion, m.unfinished) != kYes)
      return 1;
    if (CloseOrdersWithSetPayment(rows, marks, count, operatorNumber, m.identifiers.data(),
                                  static_cast<int>(m.identifiers.size())) != 0)
      return 1;
  }
  // The right is tested before the question, so an operator without it can't confirm his way past
  // a missing driver.
  if (m.withoutDriver > 0) {
    if (deliveryRights & kNoPrintWithoutDriver) {
      ShowMessageBox("Uwaga"_mz, "Nie masz uprawnień do operacji.\nNiektóre zamówienia nie mają przypisanego kierowcy."_mz,
                     0x2001);
      return 1;
    }
    if (ShowMessageBox("Uwaga"_mz, "Niektóre zamówienia nie mają przypisanego kierowcy.\nKontynuować?"_mz, kQuestion) !=
        kYes)
      return 1;
  }
  constexpr int kDetailStyle = 0x2001;
  const int how = ShowButtonsMessage("Uwaga"_mz, "Czy drukować szczegółowo z zawartościami rachunków?"_mz, kDetailStyle,
                                     "~T~ak", "~N~ie", "Anuluj", nullptr);
  // The first button prints detailed slips, the second the address list; cancelling or another
  // answer ends with 1.
  if (how == dialogs::OwnButtonAnswer(kDetailStyle, 0)) {
    // n and the identifier buffer are shared by both calls: with five orders marked and three
    // found among the unsettled, the second call gets n = 2.
    int n = static_cast<int>(m.identifiers.size());
    const int result = PrintDeliverySlips(rows, marks, count, operatorNumber, m.identifiers.data(), &n, GASTRO_RACHUNKI_NIEROZLICZONE);
    if (result != 0) return result;
    return PrintDeliverySlips(rows, marks, count, operatorNumber, m.identifiers.data(), &n, GASTRO_RACHUNKI);
  }
  if (how != dialogs::OwnButtonAnswer(kDetailStyle, 1)) return 1;

  // The address list: written whole, printed, and only then are its orders
  // "w drodze".
  std::string text;
  double total = 0, commissionTotal = 0;
  int lp = 0;
  // A working copy that the walks use up; what each register yielded is kept apart in listed,
  // because the flag must later be written to the register the order was found in.
  std::vector<int32_t> ids = m.identifiers;
  std::vector<int32_t> listed[2];
  const int registers[2] = {GASTRO_RACHUNKI_NIEROZLICZONE, GASTRO_RACHUNKI};
  for (int k = 0; k < 2; ++k)
    VisitBillRegister(registers[k], [&](OrderHeaderRecord& r) {
      // Taking the identifier off the list keeps an order found in both registers from being
      // printed and summed twice.
      if (!Listed(ids, r.IdentDok, true)) return false;
      listed[k].push_back(+r.IdentDok);
      // An order whose zone is not found is charged no commission.
      const DeliveryZoneRecord* zone = zones.FindZone(r.NrStrefy);
      const double commission = zone ? zone->commission : 0;
      commissionTotal += commission;
      // The heading is written with the first order found, whichever register it comes from.
      if (lp == 0) {
        Append(text, "**ADRESY DOSTAW**\n**   NA WYNOS  **\n");
        Append(text, kDashes);
        Append(text, " Lp.    Kiero- Prowi-    Kwota\n");
        Append(text, "         wca    zja           \n");
        Append(text, kDashes);
      }
      // Amounts are in ten-thousandths: a value of 1234500 prints as 123.45. lp is raised here,
      // which also keeps the heading from being repeated.
      Append(text, TextPrintf("%3d %7d %8.2f%10.2f\n", ++lp, r.NrKierowcy, commission / 10000.0, r.Wartosc / 10000.0));
      Append(text, TextPrintf("Zamówienie:#%04d %s\n"_mz, r.NrZamowienia, DeliveryPaymentName(r.SposobPlatnosci)));
      if (r.WynosSymbol[0]) Append(text, FieldText(r.WynosSymbol) + "\n");
      const std::string name = FieldText(r.WynosNazwa), address = FieldText(r.WynosAdres);
      // The name is broken into at most four lines of 25 characters and the address below into
      // two. A name of 60 characters gives lines of 25, 25 and 10, and the empty fourth is left
      // out.
      for (size_t at = 0; at < 100; at += 25)
        if (const std::string line = Trimmed(name.c_str(), at, 25); !line.empty()) Append(text, line + "\n");
      for (size_t at = 0; at < 50; at += 25)
        if (const std::string line = Trimmed(address.c_str(), at, 25); !line.empty()) Append(text, line + "\n");
      Append(text, kDashes);
      total += r.Wartosc;
      return false;
    });
  Append(text, TextPrintf("\nRazem: %10.2f", total / 10000.0));
  // Without commission the list ends at the sum. Otherwise a total of 1000000 with a commission of
  // 50000 prints 100.00, 5.00 and 95.00 left to settle.
  if (commissionTotal > 0.00001 || commissionTotal < -0.00001) {
    Append(text, TextPrintf("\nProwizja: %7.2f", commissionTotal / 10000.0));
    Append(text, TextPrintf("\nKwota do rozliczenia: %.2f", (total - commissionTotal) / 10000.0));
  }
  Append(text, "\n");
  const std::string file = ReportTextPath();
  if (!WriteReportFile(file, text)) {
    ShowMessageBox("Uwaga"_mz, "Błąd otwarcia pliku dla drukarki"_mz, 0x2001);
    return 1;
  }
  const int result = DeliveryReportPrinterHook() ? DeliveryReportPrinterHook()(file.c_str(), operatorNumber) : 1;
  // On a failed print the orders keep their state, so the list can be printed again.
  if (result != 0) return result;
  for (int k = 0; k < 2; ++k)
    if (!listed[k].empty()) MarkOnTheWay(registers[k], listed[k], rows, count, false);
  return 0;
}

// Orders must be finished before they can leave: declining to close them, or a failed closing,
// leaves the marked orders without the flag.
void MarkOrdersOnTheWay(OrderHeaderRecord* rows, const int32_t* marks, int count, int operatorNumber) {
  MESORA_TRACE(-811405);
  MarkedOrders m = CollectMarkedOrders(rows, marks, count);
  if (m.identifiers.empty()) {
    ShowMessageBox("Uwaga"_mz, "Nie zaznaczono,\nktóre zamówienia oznaczyć 'w drodze'"_mz, 0x2001);
    return;
  }
  if (m.unfinished > 0) {
    if (ShowMessageBoxF("Uwaga"_mz, "Są zamówienia(%d) niezamknięte.\nCzy zamknąć wszystkie?"_mz, kQuestion,
                        m.unfinished) != kYes)
      return;
    if (CloseOrdersWithSetPayment(rows, marks, count, operatorNumber, m.identifiers.data(),
                                  static_cast<int>(m.identifiers.size())) != 0)
      return;
  }
  // Only the unsettled register is walked, and here the departure time is stamped, which the
  // printing paths do not do.
  MarkOnTheWay(GASTRO_RACHUNKI_NIEROZLICZONE, m.identifiers, rows, count, true);
}

int AnyOrderOnTheWay(const OrderHeaderRecord* rows, const int32_t* marks, int count) {
  MESORA_TRACE(-811406);
  MarkedOrders m = CollectMarkedOrders(rows, marks, count);
  if (m.identifiers.empty()) return 0;
  int any = 0;
  VisitBillRegister(GASTRO_RACHUNKI_NIEROZLICZONE, [&](OrderHeaderRecord& r) {
    // Reads the flag from the register and not from the rows, whose copies may be older. The
    // identifier is left on the list, as nothing is used up by a question.
    if ((r.StatusZam & kOnTheWayFlag) && Listed(m.identifiers, r.IdentDok, false)) any = 1;
    return false;
  });
  return any;
}

// Gives the driver to the listed orders of one register and hands back the identifiers not found
// there, with their number.
int UstalKierowceNaWynosWTabeli(int driver, OrderHeaderRecord* rows, const int32_t*, int count, int registerType,
                                int32_t* identifiers, int* identifierCount) {
  MESORA_TRACE(-811407);
  if (!identifiers || !identifierCount) return 0;
  std::vector<int32_t> ids(identifiers, identifiers + *identifierCount);
  const int result = VisitBillRegister(registerType, [&](OrderHeaderRecord& r) {
    if (!Listed(ids, r.IdentDok, true)) return false;
    if (OrderHeaderRecord* row = RowOfIdentifier(rows, count, r.IdentDok)) row->NrKierowcy = static_cast<int16_t>(driver);
    // The order already has this driver: it counts as found and its row is brought into line, but
    // no write or lock is needed.
    if (r.NrKierowcy == driver) return false;
    r.NrKierowcy = static_cast<int16_t>(driver);
    return true;
  }, "UstalKierowceNaWynosWTabeli");
  std::copy(ids.begin(), ids.end(), identifiers);
  *identifierCount = static_cast<int>(ids.size());
  // An order held by another station makes the walk answer 1, which is reported as -1 here: not
  // every order got the driver.
  return result == 0 ? 0 : -1;
}

// Answers 0 also when nothing was marked or the question was declined, so 0 does not prove that a
// driver was changed.
int UstalKierowceNaWynos(int driver, OrderHeaderRecord* rows, const int32_t* marks, int count) {
  MESORA_TRACE(-811408);
  MarkedOrders m = CollectMarkedOrders(rows, marks, count);
  if (m.identifiers.empty()) {
    ShowMessageBox("Uwaga"_mz, "Nie zaznaczono, którym rachunkom zmienić kierowcę."_mz, 0x2001);
    return 0;
  }
  if (ShowMessageBoxF("Uwaga"_mz, "Wszystkim zaznaczonym rachunkom zostanie przypisany\nkierowca %d. Kontynuować?"_mz,
                      kQuestion, driver) != kYes)
    return 0;
  int n = static_cast<int>(m.identifiers.size());
  int result = UstalKierowceNaWynosWTabeli(driver, rows, marks, count, GASTRO_RACHUNKI_NIEROZLICZONE,
                                           m.identifiers.data(), &n);
  // The open bills are searched only when an unfinished order was marked and identifiers are left
  // over. This happens even after a failure in the first register, whose -1 is kept.
  if (m.unfinished > 0 && n > 0 &&
      UstalKierowceNaWynosWTabeli(driver, rows, marks, count, GASTRO_RACHUNKI, m.identifiers.data(), &n) != 0)
    result = -1;
  return result;
}

}  // namespace mesora
