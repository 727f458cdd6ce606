#include "module/printing/print_routing.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "hostapi/host_slots.h"
#include "module/inc/trace.h"

namespace mesora {

namespace {

constexpr int kListCount = 3;

OrderItemRecord LineAt(const OrderItemRecord* list, int index) {
  OrderItemRecord l;
  std::memcpy(&l, &list[index], sizeof l);
  return l;
}

uint16_t PrintedOn(const OrderItemRecord& l) {
  uint16_t m;
  std::memcpy(&m, l.reserved473, 2);
  return m;
}

}  // namespace

int PrintersWithRole(CDrukarki& holder, LocalPrinterRecord* records, int role) {
  MESORA_TRACE(-41060);
  int mask = 0;
  for (int p = 0; p < kPrinterCount; ++p) {
    GetLocalPrinterSettings(&holder.Local(), p, nullptr);
    if (records) std::memcpy(&records[p], &holder.Local(), sizeof records[p]);
    const LocalPrinterRecord& r = holder.Local();
    if (r.model != 0 && (r.roles & kPrinterActive) && (r.roles & role)) mask |= 1 << p;
  }
  return mask;
}

int CountPrintersInMask(int mask) {
  int n = 0;
  for (int p = 0; p < kPrinterCount; ++p) n += (mask >> p) & 1;
  return n;
}

bool SetComponentPending(const OrderItemRecord* list, int count, int index) {
  MESORA_TRACE(-41061);
  const OrderItemRecord l = LineAt(list, index);
  if (l.Ilosc != 0) {
    if (!(l.OpcjeSkladnika & 0x2)) return l.Ilosc > l.IloscKuchnia;
    if (!(l.OpcjeSkladnika & 0x10)) return false;
    for (int i = index + 1; i < count; ++i) {
      const OrderItemRecord o = LineAt(list, i);
      if (o.NrMag == l.NrMag && o.Identyfikator == l.Identyfikator && o.NrZestawu == l.NrZestawu) return true;
    }
    return false;
  }
  if (!(l.OpcjeSkladnika & 0x4)) return false;
  for (int i = 0; i < count; ++i) {
    const OrderItemRecord o = LineAt(list, i);
    if ((o.Status & 0x200) && o.NrZestawu == l.NrZestawu && o.Ilosc == o.IloscKuchnia) return false;
  }
  return true;
}

bool StillToPrint(const OrderItemRecord* list, int count, int index, int printer) {
  const OrderItemRecord l = LineAt(list, index);
  if ((l.Status & 0x4000) || (l.Status2 & 0x2) || (l.Status & 0x2)) return false;
  if (printer >= 0 && !(l.Drukarki & (1u << printer))) return false;
  if (l.Status & 0x100) return SetComponentPending(list, count, index);
  return !(l.Status & 0x80) && l.Ilosc != l.IloscKuchnia;
}

void ApplyPrinterRouting(OrderItemRecord* const* lists, const int* counts, const LocalPrinterRecord* record,
                         int printer) {
  MESORA_TRACE(-41062);
  const uint16_t m = static_cast<uint16_t>(1u << printer);
  if (record->routingOptions & 0x1) {
    bool any = false;
    for (int l = 0; l < kListCount && !any; ++l)
      for (int i = 0; lists[l] && i < counts[l] && !any; ++i) any = StillToPrint(lists[l], counts[l], i, printer);
    if (any) {
      for (int l = 0; l < kListCount; ++l)
        for (int i = 0; lists[l] && i < counts[l]; ++i)
          if (StillToPrint(lists[l], counts[l], i, -1)) lists[l][i].Drukarki = static_cast<uint16_t>(lists[l][i].Drukarki | m);
    }
  }
  if (record->routingOptions & 0x2) {
    for (int l = 0; l < kListCount; ++l)
      for (int i = 0; lists[l] && i < counts[l]; ++i)
        if (StillToPrint(lists[l], counts[l], i, printer)) lists[l][i].Drukarki = m;
  }
}

void MarkExclusivePrinted(OrderItemRecord* const* lists, const int* counts, const LocalPrinterRecord* record,
                          int printer) {
  MESORA_TRACE(-41063);
  if (!(record->routingOptions & 0x2)) return;
  for (int l = 0; l < kListCount; ++l)
    for (int i = 0; lists[l] && i < counts[l]; ++i)
      if (StillToPrint(lists[l], counts[l], i, printer))
        lists[l][i].Status2 = static_cast<uint16_t>(lists[l][i].Status2 | 0x1000);
}

void SetPrintedOnMark(int set, OrderItemRecord* const* lists, const int* counts, int printer) {
  MESORA_TRACE(-41064);
  const uint16_t m = static_cast<uint16_t>(1u << printer);
  for (int l = 0; l < kListCount; ++l)
    for (int i = 0; lists[l] && i < counts[l]; ++i) {
      if (!StillToPrint(lists[l], counts[l], i, printer)) continue;
      uint16_t mask = PrintedOn(lists[l][i]);
      mask = static_cast<uint16_t>(set ? mask | m : mask & ~m);
      std::memcpy(lists[l][i].reserved473, &mask, 2);
    }
}

int ArchivePrinterLog(int printer, const char* journalFile) {
  MESORA_TRACE(-41065);
  char date[16] = {};
  HostTodayDate(date);
  if (std::strlen(date) >= 6) date[2] = date[5] = '-';
  const std::string logs = DataFilePath("LOGS");
  const std::string folder = logs + "/MESORA_DR" + std::to_string(printer + 1);
  ::mkdir(logs.c_str(), 0777);
  ::mkdir(folder.c_str(), 0777);
  FILE* in = std::fopen(journalFile, "rb");
  if (!in) return 1;
  FILE* out = std::fopen((folder + "/" + date + ".LOG").c_str(), "ab");
  bool ok = out != nullptr;
  char buffer[8192];
  size_t n;
  while (ok && (n = std::fread(buffer, 1, sizeof buffer, in)) > 0) ok = std::fwrite(buffer, 1, n, out) == n;
  std::fclose(in);
  if (out && std::fclose(out) != 0) ok = false;
  return ok ? 0 : 1;
}

int DocumentKindGroup(int kind) {
  static const int kRows[5][3] = {{24, 0, 0}, {69, 0, 0}, {811, 807, 1836}, {103, 0, 0}, {805, 0, 0}};
  for (int row = 0; row < 5; ++row)
    for (int k : kRows[row])
      if (k && k == kind) return row;
  return 0;
}

}  // namespace mesora
