// The order window's paying commands that leave the order open: cash paid
// in and out of the drawer (also through the fiscal printer), the tip,
// the takings of the shift so far, the whole order given back and the
// receipt copy ("Drukuj bon"). None of them ends the window.
#include <cmath>
#include <cstring>

#include "hostapi/dialogs.h"
#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/billing/cash_documents.h"
#include "module/billing/closing_journal.h"
#include "module/billing/documents.h"
#include "module/orders/rachunki.h"
#include "module/buttons/order_commands.h"
#include "module/core/messages.h"
#include "module/inc/trace.h"
#include "module/order_window/user_programs.h"
#include "module/order_window/zamowienie2.h"
#include "module/billing/print_documents.h"
#include "module/printing/print_jobs.h"
#include "module/reports/shift_summary.h"

namespace mesora {
namespace {

constexpr int kCashInFiscal = 0x4155;
constexpr int kCashOutFiscal = 0x4156;
constexpr int kTakings = 0x417B;
constexpr int kPrintVoucher = 0x4197;
constexpr int kYesNo = 0x2009;
constexpr int kYes = 0x5009;
// A tip above 10 digits of złoty is no tip (money x 10,000).
constexpr double kLargestTip = 9999999999.99 * 10000.0;

void Refuse(const char* text) { ShowMessageBox("Uwaga", text, 0x3C008); }

// Whether the order's lines were given back already (every line with a
// quantity is negative).
bool Returned(const CZamowienie2& w) {
  bool negative = false;
  for (int l = 0; l < kOrderLists; ++l)
    for (int i = 0; w.lists[l] && i < w.counts[l]; ++i) {
      if (w.lists[l][i].Ilosc > 0) return false;
      if (w.lists[l][i].Ilosc < 0) negative = true;
    }
  return negative;
}

// Whether the stored order was given back already: its return is stored
// and no return of it was cut short (that one is finished by the next).
bool ReturnStored(int orderIdent) {
  if (orderIdent == 0) return false;
  ClosingJournal journal(ReturnJournalIdent(orderIdent));
  if (journal.Load() && journal.Stored()) return false;
  return FindReturnOfOrder(orderIdent, nullptr);
}

}  // namespace

int CZamowienie2::PayingCommand(int command) {
  MESORA_TRACE(-320420);
  switch (command) {
    case kCmdCashIn:
    case kCmdCashOut:
    case kCashInFiscal:
    case kCashOutFiscal: {
      const int withdrawal = command == kCmdCashOut || command == kCashOutFiscal ? 1 : 0;
      const int fiscal = command == kCashInFiscal || command == kCashOutFiscal ? 1 : 0;
      RegisterCashInOut(withdrawal, windowOperator.number, fiscal);
      return dialogs::kHandled;
    }
    case kCmdTip: {
      double tip = CRachunki::Current()->KwotaSerwisu;
      if (HostInputMoney("Podaj kwotę napiwku"_mz, &tip) != 1) return dialogs::kHandled;
      if (!std::isfinite(tip) || tip <= 0 || tip > kLargestTip) {
        ShowMessageBoxF("Uwaga", "Nieprawidłowa kwota napiwku: %.2f"_mz, 0x3C008, std::isfinite(tip) ? tip / 10000.0 : 0.0);
        return dialogs::kHandled;
      }
      serviceAmount = tip;
      CRachunki::Current()->KwotaSerwisu = tip;
      // A saved order keeps it in its header at once.
      if (Ident_dok != 0 && SaveForFinishing()) ZapiszNaglowekZamowieniaWOtwartych(1, 0);
      return dialogs::kShowData;
    }
    case kTakings:
      PrintShiftSummary();
      return dialogs::kHandled;
    case kPrintVoucher: {
      if (CountNonEmptyLists() == 0) return dialogs::kHandled;
      OrderHeaderRecord header = *CRachunki::Current();
      CopyToHeader(&header);
      if (PrintReceiptCopy(PrintViewOf(*this, &header), 0) != 0) Refuse("Nic nie wydrukowano."_mz);
      return dialogs::kHandled;
    }
    case kCmdReturnAll: {
      if (CountNonEmptyLists() == 0) return dialogs::kHandled;
      if (Returned(*this) || ReturnStored(Ident_dok)) {
        Refuse("Zamówienie zostało już zwrócone."_mz);
        return dialogs::kHandled;
      }
      if (ShowMessageBox("Uwaga", "Czy wykonać zwrotu wszystkich pozycji?"_mz, kYesNo) != kYes)
        return dialogs::kHandled;
      // The return is made of the order as stored.
      if (!SaveForFinishing()) return dialogs::kHandled;
      if (!printReturn) printReturn = &PrintReturnDocument;
      if (ReturnWholeOrder(windowOperator.number, "") == 1) return dialogs::kShowData;
      StartNewOrder();
      RunUserProgramHook(kProgramEnter);
      itemsListChanged[0] = 1;
      return dialogs::kShowData;
    }
    default:
      return dialogs::kDefault;
  }
}

}  // namespace mesora
