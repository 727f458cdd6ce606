// Walking the bill registers for the delivery operations.
#include "module/delivery/delivery_registers.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/billing/rachunki.h"
#include "module/core/log.h"
#include "module/core/registers.h"
#include "module/delivery/dispatch.h"
#include "module/inc/order_records.h"
#include "module/inc/trace.h"

namespace mesora {

int VisitBillRegister(int registerType, const std::function<bool(OrderHeaderRecord&)>& visit, const char* routine) {
  MESORA_TRACE(-811420);
  CRachunki bills;
  if (bills.OtworzPlikRachunkow(registerType) != 0) return -1;
  int result = 0;
  const int32_t count = bills.openCount;
  for (int32_t n = 0; n < count; ++n) {
    if (bills.OdczytajRekordRachunku(n) != 0) {
      result = -1;
    } else {
      OrderHeaderRecord r = *CRachunki::Current();
      if (!visit(r)) continue;
      *CRachunki::Current() = r;
      if (bills.ZapiszRekordRachunku(n) != 0) result = -1;
    }
    if (result != 0) {
      if (routine)
        ModuleLogF("PC=%s: %c %s %s %d spośród %d rekordów - %sUDANE"_mz, GetCachedComputerName(), 'X', routine,
                   "modyfikacja przerwana na"_mz, static_cast<int>(n), static_cast<int>(count), "NIE");
      break;
    }
  }
  if (bills.ZamknijPlikRachunkow() != 0) result = -1;
  return result;
}

int WriteBillByIdentifier(int registerType, const OrderHeaderRecord& header) {
  MESORA_TRACE(-811423);
  if (header.IdentDok == 0) return 1;
  bool found = false;
  const int result = VisitBillRegister(registerType, [&](OrderHeaderRecord& r) {
    if (found || r.IdentDok != header.IdentDok) return false;
    found = true;
    r = header;
    return true;
  });
  return result != 0 ? -1 : found ? 0 : 1;
}

void MarkOnTheWay(int registerType, const std::vector<int32_t>& identifiers, OrderHeaderRecord* rows, int count,
                  bool stampTime) {
  MESORA_TRACE(-811421);
  VisitBillRegister(registerType, [&](OrderHeaderRecord& r) {
    if (r.IdentDok == 0 || std::find(identifiers.begin(), identifiers.end(), +r.IdentDok) == identifiers.end())
      return false;
    r.StatusZam |= kOnTheWayFlag;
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
  const std::string aside = path + ".new";
  std::FILE* f = std::fopen(aside.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  ok = std::fflush(f) == 0 && ok;
  ok = std::fclose(f) == 0 && ok;
  if (!ok || std::rename(aside.c_str(), path.c_str()) != 0) {
    std::remove(aside.c_str());
    return false;
  }
  return true;
}

}  // namespace mesora
