// Walking the bill registers for the delivery operations.
#include "module/delivery/delivery_registers.h"

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/billing/closing_journal.h"
#include "module/orders/rachunki.h"
#include "module/core/register_catalogue.h"
#include "module/core/log.h"
#include "module/core/messages.h"
#include "module/core/registers.h"
#include "module/delivery/dispatch.h"
#include "module/inc/order_records.h"
#include "module/inc/trace.h"

namespace mesora {

namespace {

// Walks a bill register record by record, lets a callback change a copy of each, and writes the
// changed ones back under a record lock. Other stations may move or remove records meanwhile, so a
// record is found again by its document identifier, whose offset is this key, and not by the
// position it was read at. Orders marked on the board stay locked between calls in a list shared
// by the whole program. A write consults that list so that it doesn't drop a lock the mark still
// needs.
constexpr int32_t kKeyAt = static_cast<int32_t>(offsetof(OrderHeaderRecord, IdentDok));

// The board's marked orders this station locked, by register.
struct HeldOrder {
  int registerType;
  int32_t identDok;
};
// One entry for each lock taken by LockMarkedOrder; the register type is kept so that the release
// reopens the register the lock was taken in.
std::vector<HeldOrder>& HeldOrders() {
  static std::vector<HeldOrder> held;
  return held;
}

// Writes a changed record of the scan where its key is now, when no other
// station holds it: 0 written, 1 held elsewhere (computer named), -1 failed.
int WriteUnderLock(CRachunki& bills, int32_t n, const OrderHeaderRecord& r, char* computer) {
  FILE* file = bills.openData;
  const int32_t key = r.IdentDok;
  // Without an identifier the record can't be searched for, so it goes back to the position it was
  // read from, through the shared current record.
  if (key == 0) {
    *CRachunki::Current() = r;
    return bills.ZapiszRekordRachunku(n) == 0 ? 0 : -1;
  }
  // Must be worked out before the lock attempt below: after it, a lock taken just for this write
  // would look like one held before.
  const bool ours = MarkedOrderHeld(key) || HostLockedRecordNumber(file) == n;
  char user[64] = {};
  const int held = TryLockBillAt(file, -1, key, computer, user);
  if (held > 0) return 1;
  if (held == -2) return 0;  // gone meanwhile (settled or deleted elsewhere): nothing to write
  if (held < 0) return -1;
  const int written = HostWriteRecordKeyed(file, n, kKeyAt, &key, sizeof key, CRachunki::Descriptor(), &r, 0);
  // Only a lock taken here is given back. The record is looked up again by its key, because the
  // lock is released by position and that may no longer be n.
  if (!ours) {
    OrderHeaderRecord now{};
    const int32_t at = HostReadRecordKeyed(file, kKeyAt, &key, sizeof key, CRachunki::Descriptor(), &now);
    if (at >= 0) HostRecordLock(file, 0, at);
  }
  return written < 0 ? -1 : 0;
}

}  // namespace

int VisitBillRegister(int registerType, const std::function<bool(OrderHeaderRecord&)>& visit, const char* routine) {
  MESORA_TRACE(-811420);
  CRachunki bills;
  if (bills.OtworzPlikRachunkow(registerType) != 0) return -1;
  int result = 0;
  bool heldElsewhere = false;
  // Counted once at opening, so records appended during the walk are not visited.
  const int32_t count = bills.openCount;
  for (int32_t n = 0; n < count; ++n) {
    if (bills.OdczytajRekordRachunku(n) != 0) {
      result = -1;
    } else {
      // The visitor works on a copy; the untouched one beside it shows whether fields that a
      // pending closing needs were changed.
      OrderHeaderRecord r = *CRachunki::Current();
      const OrderHeaderRecord before = r;
      if (!visit(r)) continue;
      // A bill whose closing was cut short keeps what the closing takes
      // from its header (the driver, the delivery data) until it is
      // finished; its flags still change.
      if (ClosingFieldsDiffer(before, r) && RefusedForPendingClosing(r.IdentDok, routine ? routine : "VisitBillRegister")) {
        heldElsewhere = true;
        continue;
      }
      char computer[64] = {};
      const int written = WriteUnderLock(bills, n, r, computer);
      if (written == 1) {
        heldElsewhere = true;
        ShowMessageBoxF("Uwaga"_mz, "Zamówienie #%04d zajęte przez użytkownika\nz komputera \"%s\" - nie zmieniono go."_mz,
                        0x2001, static_cast<int>(r.NrZamowienia), computer);
      } else if (written != 0) {
        result = -1;
      }
    }
    if (result != 0) {
      if (routine)
        ModuleLogF("PC=%s: %c %s %s %d spośród %d rekordów - %sUDANE"_mz, GetCachedComputerName(), 'X', routine,
                   "modyfikacja przerwana na"_mz, static_cast<int>(n), static_cast<int>(count), "NIE");
      break;
    }
  }
  if (bills.ZamknijPlikRachunkow() != 0) result = -1;
  // A failure outranks a held record: -1 stays -1, and 1 is answered only when the rest of the
  // walk succeeded.
  return result == 0 && heldElsewhere ? 1 : result;
}

int LockMarkedOrder(int32_t identDok, char* holderComputer) {
  MESORA_TRACE(-811424);
  if (holderComputer) holderComputer[0] = 0;
  if (identDok == 0 || MarkedOrderHeld(identDok)) return 0;
  // The unsettled register is tried first; only when the order is not there (-2) does the search
  // go on to the open bills. A lock held elsewhere or a failure ends it at once.
  for (int type : {GASTRO_RACHUNKI_NIEROZLICZONE, GASTRO_RACHUNKI}) {
    CRachunki bills;
    if (bills.OtworzPlikRachunkow(type) != 0) continue;
    char computer[64] = {}, user[64] = {};
    const int held = TryLockBillAt(bills.openData, -1, identDok, computer, user);
    bills.ZamknijPlikRachunkow();
    if (held == -2) continue;  // not in this register
    if (held > 0 && holderComputer) std::snprintf(holderComputer, 64, "%s", computer);
    if (held == 0) HeldOrders().push_back({type, identDok});
    return held;
  }
  return 0;
}

void ReleaseMarkedOrder(int32_t identDok) {
  MESORA_TRACE(-811425);
  auto& held = HeldOrders();
  for (auto it = held.begin(); it != held.end();) {
    if (it->identDok != identDok) {
      ++it;
      continue;
    }
    CRachunki bills;
    if (bills.OtworzPlikRachunkow(it->registerType) == 0) {
      const int32_t key = identDok;
      OrderHeaderRecord now{};
      const int32_t at = HostReadRecordKeyed(bills.openData, kKeyAt, &key, sizeof key, CRachunki::Descriptor(), &now);
      if (at >= 0) HostRecordLock(bills.openData, 0, at);
      bills.ZamknijPlikRachunkow();
    }
    // The entry goes even when the register could not be opened or the record is gone;
    // ReleaseMarkedOrders loops until the list is empty and relies on this to end.
    it = held.erase(it);
  }
}

void ReleaseMarkedOrders() {
  MESORA_TRACE(-811426);
  while (!HeldOrders().empty()) ReleaseMarkedOrder(HeldOrders().front().identDok);
}

bool MarkedOrderHeld(int32_t identDok) {
  for (const HeldOrder& h : HeldOrders())
    if (h.identDok == identDok) return true;
  return false;
}

int WriteBillByIdentifier(int registerType, const OrderHeaderRecord& header) {
  MESORA_TRACE(-811423);
  if (header.IdentDok == 0) return 1;
  bool found = false;
  const int result = VisitBillRegister(registerType, [&](OrderHeaderRecord& r) {
    // Only the first record with the identifier is replaced; the walk still runs to the end of the
    // register.
    if (found || r.IdentDok != header.IdentDok) return false;
    found = true;
    r = header;
    return true;
  });
  // A record held by another station (1 from the walk) counts as a failure here, since the header
  // was not written.
  return result != 0 ? -1 : found ? 0 : 1;
}

void MarkOnTheWay(int registerType, const std::vector<int32_t>& identifiers, OrderHeaderRecord* rows, int count,
                  bool stampTime) {
  MESORA_TRACE(-811421);
  VisitBillRegister(registerType, [&](OrderHeaderRecord& r) {
    if (r.IdentDok == 0 || std::find(identifiers.begin(), identifiers.end(), +r.IdentDok) == identifiers.end())
      return false;
    r.StatusZam |= kOnTheWayFlag;
    // A time already present is kept, so marking an order a second time does not move its
    // departure.
    if (stampTime && r.CzasZamowienia[0] == 0) HostCurrentTime(r.CzasZamowienia);
    if (OrderHeaderRecord* row = RowOfIdentifier(rows, count, r.IdentDok)) {
      row->StatusZam |= kOnTheWayFlag;
      std::memcpy(row->CzasZamowienia, r.CzasZamowienia, sizeof row->CzasZamowienia);
    }
    return true;
  });
}

bool WriteReportFile(const std::string& path, const std::string& text) {
  MESORA_TRACE(-811422);
  // The new text is complete under the side name before the rename puts it in place of the old
  // file, so a failed write never leaves half a report under path.
  const std::string aside = path + ".new";
  std::FILE* f = std::fopen(aside.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // The call stands before "&& ok" so that it runs even after an earlier failure; on the next line
  // this is what closes the file in every case.
  ok = std::fflush(f) == 0 && ok;
  ok = std::fclose(f) == 0 && ok;
  if (!ok || std::rename(aside.c_str(), path.c_str()) != 0) {
    std::remove(aside.c_str());
    return false;
  }
  return true;
}

}  // namespace mesora
