#include "module/kitchen/kuchnia.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "hostapi/safefile.h"
#include "module/core/log.h"
#include "module/core/opcje.h"
#include "module/core/register_catalogue.h"
#include "module/core/register_files.h"
#include "module/core/registers.h"
#include "module/inc/host_edge.h"
#include "module/inc/text_field.h"
#include "module/inc/trace.h"
#include "module/kitchen/print_routing.h"
#include "module/orders/zamowienie.h"

namespace mesora {

namespace {

constexpr int kKitchenDescriptor = 1274;
constexpr const char* kSendName = "SendItemsToKitchenTerminal";

RegisterDescriptor* KitchenDescriptor() { return BoundModuleDescriptor(kKitchenDescriptor); }

template <size_t N, size_t M>
void CopyField(char (&to)[N], const char (&from)[M], size_t most) {
  PutText(to, std::min(N, most + 1), std::string(from, strnlen(from, M)).c_str());
}

struct OrderIdentity {
  int hall, table, operatorNo, orderNo, identDok, orderStatusFlags;
  const char* orderNotes;
};

KitchenItemRecord BuildRecord(const OrderItemRecord& l, const OrderIdentity& o) {
  KitchenItemRecord r;
  std::memset(&r, 0, sizeof r);
  CopyField(r.name, l.Nazwa, 120);
  CopyField(r.symbol, l.Symbol, 16);
  CopyField(r.unit, l.Jm, 5);
  CopyField(r.notes, l.Uwagi, 40);
  r.course = l.NrDania;
  r.warehouse = l.NrMag;
  r.product = l.Identyfikator;
  r.group = l.Grupa;
  r.productFlags = static_cast<uint16_t>(l.FlagiTow);
  r.printerMask = l.Drukarki;
  r.itemNumber = l.NrTowaru;
  r.timerMinutes = static_cast<int16_t>(l.MinutaWpisu);
  r.itemFlags = l.Status;
  r.quantity = l.Ilosc - l.IloscKuchnia;
  r.addOn = (l.Status & 0x40) ? 1 : 0;
  HostTodayDate(r.entryDate);
  HostCurrentTime(r.entryTime);
  r.hall = static_cast<int16_t>(o.hall);
  r.table = static_cast<int16_t>(o.table);
  r.operatorNumber = static_cast<int16_t>(o.operatorNo);
  r.orderNumber = static_cast<int16_t>(o.orderNo);
  r.identDok = o.identDok;
  r.orderFlags = o.orderStatusFlags;
  PutText(r.orderNotes, o.orderNotes);
  return r;
}

// Stores one record: true when it reached the kitchen register.
bool StoreRecord(KitchenItemRecord& r, int position, bool web) {
  if (web) {
    // The web kitchen feed is not part of this program yet: the record is
    // noted in the log and counts as not delivered.
    ModuleLogStepF(kSendName, '!', "prezentacja WWW: pozycja '%.40s' nie została przekazana", r.name);
    return false;
  }
  r.linePosition = static_cast<int16_t>(position);
  std::memcpy(CKuchnia::Current(), &r, sizeof r);
  CKuchnia kitchen;
  if (kitchen.AppendRecord() == 0) return true;
  char name[260] = {};
  BuildRegisterFileName(GASTRO_KUCHNIA, 0, name);
  ModuleLogStepF(kSendName, 'X', "Nowy_rekord(GASTRO_KUCHNIA,'%s') pozycja '%.40s'", HostFileNameText(name), r.name);
  return false;
}

}  // namespace

KitchenTerminalSettings ReadKitchenTerminalSettings() {
  MESORA_TRACE(-41500);
  GastroOptionsRecord record{};
  KitchenTerminalSettings s;
  if (HostReadWriteConfigRecord(-1, kGastroOptionsRecordNo, &record, sizeof record) < 0) return s;
  s.on = (record.kitchenSettings & kKitchenTerminalOn) != 0;
  s.web = record.kitchenSettings2 == kKitchenPresentationWeb;
  return s;
}

CKuchnia::CKuchnia() {
  MESORA_TRACE(-41501);
  KitchenDescriptor();
}

CKuchnia::~CKuchnia() {
  GuardedCallback([&] { Close(); });
}

KitchenItemRecord* CKuchnia::Current() {
  return static_cast<KitchenItemRecord*>(CurrentRecordOf(kKitchenDescriptor));
}

int CKuchnia::Open(int registerType) {
  MESORA_TRACE(-41502);
  Close();
  char name[260] = {};
  if (!BuildRegisterFileName(registerType, 0, name)) return 1;
  SAFEFILE data;
  OpenRegisterFileEx(&data, registerType, name, KitchenDescriptor(), &recordCount_);
  if (!data.IsOpen()) {
    ModuleLogLine("CKuchnia::Open", "otwarcie", HostFileNameText(name), false);
    return 1;
  }
  SAFEFILE index;
  OpenIndexFile(name, &index, nullptr, recordCount_, &indexTable_, 0);
  dataFile_ = data.Detach();
  indexFile_ = index.Detach();
  if (!indexFile_) {
    HostCloseRegisterFiles(1, &indexTable_, &dataFile_, &indexFile_);
    dataFile_ = nullptr;
    recordCount_ = 0;
    ModuleLogLine("CKuchnia::Open", "otwarcie pliku indeksów do"_mz, HostFileNameText(name), false);
    return 1;
  }
  return 0;
}

void CKuchnia::Close() {
  MESORA_TRACE(-41506);
  if (!dataFile_ && !indexFile_) return;
  HostCloseRegisterFiles(1, &indexTable_, &dataFile_, &indexFile_);
  dataFile_ = indexFile_ = nullptr;
  indexTable_ = nullptr;
  recordCount_ = 0;
}

int CKuchnia::ReadRecord(int n) {
  MESORA_TRACE(-41503);
  if (!dataFile_) return -1;
  if (n < 0 || n >= recordCount_) return 1;
  return od_fseek(dataFile_, n, indexTable_, KitchenDescriptor(), Current()) == 1 ? 0 : -1;
}

int CKuchnia::AppendRecord() {
  MESORA_TRACE(-41504);
  char name[260] = {};
  if (!BuildRegisterFileName(GASTRO_KUCHNIA, 0, name)) return 1;
  return Nowy_rekord(nullptr, nullptr, nullptr, nullptr, name, GASTRO_KUCHNIA, KitchenDescriptor(), Current(), -1) == 0
             ? 0
             : 1;
}

bool KitchenTerminalQualifies(const OrderItemRecord* list, int count, int index) {
  MESORA_TRACE(-41507);
  const OrderItemRecord l = OrderLineAt(list, index);
  if ((l.Drukarki & 0x0FFF) == 0 || (l.Status2 & 0x2)) return false;
  if (l.Status & 0x100) return SetComponentPending(list, count, index);
  return !(l.Status & 0x80) && l.Ilosc != l.IloscKuchnia;
}

int SendItemsToKitchenTerminal(OrderItemRecord* const* lists, const int* counts, int hall, int table, int operatorNo,
                               int orderNo, int identDok, int orderStatusFlags, int printerMask,
                               const char* orderNotes) {
  MESORA_TRACE(-41505);
  const KitchenTerminalSettings settings = ReadKitchenTerminalSettings();
  if (!settings.on) return 1;
  const OrderIdentity o{hall, table, operatorNo, orderNo, identDok, orderStatusFlags, orderNotes};
  int stored = 0;
  for (int li = 0; li < 3; ++li) {
    OrderItemRecord* list = lists[li];
    if (!list) continue;
    const int count = counts[li];
    // Which lines got their record: only those count as known to the
    // kitchen (a dropped or failed record leaves its line pending).
    std::vector<bool> delivered(static_cast<size_t>(count), false);
    for (int j = 0; j < count; ++j) {
      OrderItemRecord l = OrderLineAt(list, j);
      if (l.Status & 0x4000) {
        if (l.IloscKuchnia != 0) continue;
        KitchenItemRecord r = BuildRecord(l, o);
        r.printerMask = static_cast<uint16_t>(printerMask);
        if (StoreRecord(r, j, settings.web)) {
          list[j].Ilosc = 1000;
          list[j].IloscKuchnia = 1000;
          ++stored;
        }
        continue;
      }
      if (!KitchenTerminalQualifies(list, count, j)) continue;
      KitchenItemRecord r = BuildRecord(l, o);
      r.printerMask = static_cast<uint16_t>(r.printerMask & printerMask);
      if (r.printerMask == 0) continue;
      if (StoreRecord(r, j, settings.web)) {
        delivered[static_cast<size_t>(j)] = true;
        ++stored;
      }
    }
    for (int j = 0; j < count; ++j) {
      if (!delivered[static_cast<size_t>(j)]) continue;
      list[j].IloscKuchnia = list[j].Ilosc;
      RecalcOrderItem(&list[j], 0);
    }
  }
  return stored ? 0 : 1;
}

}  // namespace mesora
