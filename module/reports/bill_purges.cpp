// Removal of old closed bills and of finished open-bill records.
#include "module/reports/bill_purges.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "hostapi/dialogs.h"
#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/orders/rachunki.h"
#include "module/core/log.h"
#include "module/core/messages.h"
#include "module/core/register_catalogue.h"
#include "module/core/register_files.h"
#include "module/inc/money.h"
#include "module/inc/text_field.h"
#include "module/inc/trace.h"
#include "module/reports/report_common.h"

namespace mesora {

namespace {

constexpr uint32_t kCashRecord = 0x2000, kDishStateOnly = 0x8000;
constexpr uint8_t kInShiftReport = 0x02;
constexpr int kFewestToPurge = 1000;

// The limit: today less 100 days, moved by the host's date rule; after a
// shift Z moved again, but never earlier than two years back.
void LimitDate(int mode, char (&limit)[9]) {
  char today[16] = {};
  HostTodayDate(today);
  HostAddDays(limit, today, -100);
  HostAdjustDate(limit, 0, -1, -1);
  if (mode != kPurgeAfterShiftZ) return;
  HostAdjustDate(limit, 0, -8, -8);
  char earliest[9] = {};
  HostAddDays(earliest, today, -730);
  if (HostCompareDates(earliest, limit) > 0) PutText(limit, earliest);
}

void (*beforeRemoving)() = nullptr;

}  // namespace

void SetPurgeBeforeRemovingHook(void (*hook)()) { beforeRemoving = hook; }

int PurgeOldClosedBills(int mode) {
  MESORA_TRACE(-644301);
  char limit[9] = {};
  LimitDate(mode, limit);
  CRachunki bills;
  if (bills.OtworzPlikRachunkowZakonczonych() != 0) {
    ShowMessageBox("Uwaga", "Błąd otwarcia rachunków zakończonych"_mz, 0x3C008);
    return -1;
  }
  if (mode == kPurgeAskDate) {
    if (HostRunDataDialog(31923, limit, nullptr) != dialogs::kOk) {
      bills.ZamknijPlikRachunkowZakonczonych();
      return -1;
    }
  } else if (bills.closedCount < kFewestToPurge) {
    bills.ZamknijPlikRachunkowZakonczonych();
    return 0;
  }
  const int all = bills.closedCount;
  int lacking = 0, deleted = 0;
  // The bills to go are found first; then they go and the cash they held
  // comes back as one record already counted in a shift report, in one
  // step of the register (a failure or a stop leaves every bill and the
  // balance as they were). Bills changed meanwhile by another station make
  // the search start again.
  std::vector<int32_t> positions;
  std::vector<ClosedBillRecord> records;
  for (int attempt = 0; attempt < 3; ++attempt) {
    positions.clear();
    records.clear();
    lacking = 0;
    double carried = 0;
    char lastDate[9] = {};
    bool stopped = false;
    {
      ProgressHolder progress;
      for (int n = 0; n < bills.closedCount; ++n) {
        progress.Step(n, all);
        if (progress.Cancelled() || bills.OdczytajRekordRachunkuZakonczonego(n) != 0) {
          stopped = true;
          break;
        }
        const ClosedBillRecord b = *CRachunki::ClosedCurrent();
        const bool empty = b.IdentDok == 0 && !(b.StatusZam & kCashRecord);
        if (mode != kPurgeAskDate && !(b.FlagiRaportu & kInShiftReport) && !empty) {
          ++lacking;
          continue;
        }
        if (b.DataZamkniecia[0] && HostCompareDates(b.DataZamkniecia, limit) > 0) continue;
        positions.push_back(n);
        records.push_back(b);
        carried += (b.StatusZam & kCashRecord) ? b.Wartosc : b.Gotowka - b.Reszta;
        if (b.DataZamkniecia[0]) PutText(lastDate, b.DataZamkniecia);
      }
    }
    if (stopped || positions.empty()) break;
    if (beforeRemoving) beforeRemoving();
    ClosedBillRecord r{};
    r.Wartosc = carried;
    r.StatusZam = kCashRecord;
    r.FlagiRaportu = kInShiftReport;
    r.RodzajDok = 7;
    HostTodayDate(r.DataZamowienia);
    HostCurrentTime(r.GodzZamowienia);
    PutText(r.DataZamkniecia, lastDate);
    PutText(r.Opis, "usunięte stare zam."_mz);
    const int32_t done = HostPurgeRegisterRecords(&bills.closedIndexTable, positions.data(),
                                                  static_cast<int32_t>(positions.size()), records.data(),
                                                  IsZeroAmount(carried) ? nullptr : &r, CRachunki::ClosedDescriptor(),
                                                  &bills.closedCount, bills.closedData);
    if (done == -2) {
      // Searched again in the register as it stands now.
      bills.ZamknijPlikRachunkowZakonczonych();
      if (bills.OtworzPlikRachunkowZakonczonych() != 0) {
        ShowMessageBox("Uwaga", "Błąd otwarcia rachunków zakończonych"_mz, 0x3C008);
        return -1;
      }
      continue;
    }
    if (done < 0) {
      ModuleLogStepF("PurgeOldClosedBills", false, "HostPurgeRegisterRecords(%d)", static_cast<int>(positions.size()));
      ShowMessageBox("Uwaga", "Błąd zapisania informacji o wpłacie/wypłacie"_mz, 0x3C008);
      break;
    }
    deleted = done;
    // Their order files go once the bills are gone.
    for (const ClosedBillRecord& b : records) {
      if (!b.IdentDok) continue;
      char name[260] = {};
      if (BuildRegisterFileName(GASTRO_ZAMOWIENIE, b.IdentDok, name)) HostDeleteRegisterFile(GASTRO_ZAMOWIENIE, name, b.IdentDok);
    }
    break;
  }
  bills.ZamknijPlikRachunkowZakonczonych();
  if (mode == kPurgeAskDate)
    ShowMessageBoxF("Uwaga", "Ilość wszystkich rachunków zamkniętych:%d\nIlość rachunków bez wymaganego raportu zmiany "
                             "(nie można usunąć):%d\nIlość usuniętych zapisów: %d"_mz,
                    0x2001, all, lacking, deleted);
  return deleted;
}

int PurgeFinishedOpenBills() {
  MESORA_TRACE(-644302);
  CRachunki bills;
  if (bills.OtworzPlikRachunkow(1858) != 0) {
    ShowMessageBox("Uwaga", "Błąd otwarcia rachunków zamówień"_mz, 0x3C008);
    return 0;
  }
  ProgressHolder progress;
  const int all = bills.openCount;
  int done = 0;
  for (int n = 0; n < bills.openCount;) {
    progress.Step(done + n, all);
    if (progress.Cancelled() || bills.OdczytajRekordRachunku(n) != 0) break;
    const OrderHeaderRecord& h = *CRachunki::Current();
    if ((h.StatusZam & kDishStateOnly) || (h.IdentDok == 0 && h.StatusZam == 0)) {
      if (bills.UsunRekordRachunkuWgNrRekordu(n) != 0) break;
      ++done;
      continue;
    }
    ++n;
  }
  bills.ZamknijPlikRachunkow();
  return 0;
}

}  // namespace mesora
