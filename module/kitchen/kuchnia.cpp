#include "module/kitchen/kuchnia.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <cstring>
#include <string>
#include <vector>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "hostapi/registers.h"
#include "hostapi/safefile.h"
#include "module/core/log.h"
#include "module/core/messages.h"
#include "module/core/opcje.h"
#include "module/core/order_ident.h"
#include "module/core/register_catalogue.h"
#include "module/core/register_files.h"
#include "module/core/registers.h"
#include "module/inc/host_edge.h"
#include "module/inc/order_line_values.h"
#include "module/inc/text_field.h"
#include "module/inc/trace.h"
#include "module/kitchen/kuchnia_web.h"
#include "module/printing/print_routing.h"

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

// Stores one record: true when it reached the kitchen register (or the
// web kitchen took it).
bool StoreRecord(KitchenItemRecord& r, int position, bool web) {
  if (web) return KitchenWeb().InsertItem(r);
  r.linePosition = static_cast<int16_t>(position);
  std::memcpy(CKuchnia::Current(), &r, sizeof r);
  CKuchnia kitchen;
  if (kitchen.AppendRecord() == 0) return true;
  char name[260] = {};
  BuildRegisterFileName(GASTRO_KUCHNIA, 0, name);
  ModuleLogStepF(kSendName, 'X', "Nowy_rekord(GASTRO_KUCHNIA,'%s') pozycja '%.40s'", HostFileNameText(name), r.name);
  return false;
}

// The station's file locks on the kitchen registers, counted per file in
// this process: the lock belongs to the station, so an inner Close must not
// end an outer one's.
std::mutex g_lockMutex;
std::map<std::string, int> g_lockCounts;

bool TakeFileLock(FILE* data, const std::string& path) {
  std::lock_guard guard(g_lockMutex);
  int& n = g_lockCounts[path];
  if (n == 0 && HostLockFile(data) != 1) {
    g_lockCounts.erase(path);
    return false;
  }
  ++n;
  return true;
}

void DropFileLock(FILE* data, const std::string& path) {
  std::lock_guard guard(g_lockMutex);
  auto it = g_lockCounts.find(path);
  if (it == g_lockCounts.end()) return;
  if (--it->second == 0) {
    HostUnlockFile(data);
    g_lockCounts.erase(it);
  }
}

bool Marked(const KitchenItemRecord& r) {
  uint8_t b;
  std::memcpy(&b, reinterpret_cast<const char*>(&r) + kArchivingMarkOffset, 1);
  return b == kArchivingMark;
}

void SetMark(KitchenItemRecord& r, bool on) {
  const uint8_t b = on ? kArchivingMark : 0;
  std::memcpy(reinterpret_cast<char*>(&r) + kArchivingMarkOffset, &b, 1);
}

bool SameBytes(const KitchenItemRecord& a, const KitchenItemRecord& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Whether the stored record is `wanted` (a record on its way into the
// archive counts as itself: its done stamp may be new).
bool SameRecord(KitchenItemRecord stored, KitchenItemRecord wanted) {
  if (Marked(stored)) {
    SetMark(stored, false);
    SetMark(wanted, false);
    std::memcpy(stored.doneDate, wanted.doneDate, sizeof stored.doneDate);
    std::memcpy(stored.doneTime, wanted.doneTime, sizeof stored.doneTime);
    stored.preparationMinutes = wanted.preparationMinutes;
  }
  return SameBytes(stored, wanted);
}

bool TextKeyMatches(const char (&field)[9], const char* key) {
  return !key || !*key || std::strncmp(field, key, sizeof field) == 0;
}

// Which of `copies` the archive already holds, each matched to a record
// of its own (looked for from the archive's end: a copy left by an
// earlier try was appended lately).
std::vector<bool> ArchiveHolds(const std::vector<KitchenItemRecord>& copies) {
  MESORA_TRACE(-63208);
  std::vector<bool> held(copies.size(), false);
  if (copies.empty()) return held;
  KitchenItemRecord saved;
  std::memcpy(&saved, CKuchnia::Current(), sizeof saved);
  {
    CKuchnia archive;
    if (archive.Open(GASTRO_KUCHNIA_ARCHIWUM) == 0) {
      size_t left = copies.size();
      constexpr int kBatch = 256;
      std::vector<KitchenItemRecord> batch(kBatch);
      std::vector<bool> read(kBatch);
      for (int end = archive.RecordCount(); end > 0 && left > 0;) {
        const int from = std::max(0, end - kBatch);
        for (int got = 0; from + got < end;) {
          const int have = archive.ReadRecords(from + got, end - from - got, batch.data() + got);
          if (have > 0) {
            std::fill(read.begin() + got, read.begin() + got + have, true);
            got += have;
            continue;
          }
          // Where a stretch can not be read, each record by itself; one
          // that can not be read holds no copy.
          read[size_t(got)] = archive.ReadRecord(from + got) == 0;
          if (read[size_t(got)]) std::memcpy(&batch[size_t(got)], CKuchnia::Current(), sizeof batch[0]);
          ++got;
        }
        for (int i = end - from - 1; i >= 0 && left > 0; --i) {
          if (!read[size_t(i)]) continue;
          for (size_t c = 0; c < copies.size(); ++c)
            if (!held[c] && SameBytes(batch[size_t(i)], copies[c])) {
              held[c] = true;
              --left;
              break;
            }
        }
        end = from;
      }
    }
  }
  std::memcpy(CKuchnia::Current(), &saved, sizeof saved);
  return held;
}

int AppendCurrent(int registerType) {
  char name[260] = {};
  if (!BuildRegisterFileName(registerType, 0, name)) return 1;
  return Nowy_rekord(nullptr, nullptr, nullptr, nullptr, name, registerType, KitchenDescriptor(), CKuchnia::Current(),
                     -1) == 0
             ? 0
             : 1;
}

// The done stamp of a record leaving the kitchen: now, and the minutes per
// unit from entry to done.
void StampDone(KitchenItemRecord& r) {
  HostTodayDate(r.doneDate);
  HostCurrentTime(r.doneTime);
  if (r.quantity == 0) return;
  char entryDate[10] = {}, entryTime[10] = {};
  std::memcpy(entryDate, r.entryDate, sizeof r.entryDate);
  std::memcpy(entryTime, r.entryTime, sizeof r.entryTime);
  const int64_t seconds = HostDateTimeDiff(entryDate, r.doneDate, entryTime, r.doneTime);
  const int64_t perUnit = seconds / 60 * 1000 / r.quantity;
  r.preparationMinutes = static_cast<int16_t>(std::clamp<int64_t>(perUnit, INT16_MIN, INT16_MAX));
}

}  // namespace

KitchenTerminalSettings ReadKitchenTerminalSettings() {
  MESORA_TRACE(-41500);
  GastroOptionsRecord record{};
  KitchenTerminalSettings s;
  if (HostReadWriteConfigRecord(-1, kGastroOptionsRecordNo, &record, sizeof record) < 0) return s;
  s.on = (record.kitchenSettings & kKitchenTerminalOn) != 0;
  s.web = record.kitchenSettings2 == kKitchenPresentationWeb;
  s.removeWhenOnTable = (record.kitchenSettings & kKitchenRemoveWhenOnTable) != 0;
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
  int32_t count = 0;
  OpenRegisterFileEx(&data, registerType, name, KitchenDescriptor(), &count);
  if (!data.IsOpen()) {
    ModuleLogLine("CKuchnia::Open", "otwarcie", HostFileNameText(name), false);
    return 1;
  }
  if (!TakeFileLock(data.Get(), name)) {
    ModuleLogLine("CKuchnia::Open", "blokada", HostFileNameText(name), false);
    return 1;
  }
  // Counted again under the lock: a delete of another station may have
  // come between the open and the lock.
  const int32_t locked = HostCountRegisterRecords(data.Get());
  if (locked >= 0) count = locked;
  SAFEFILE index;
  int32_t* table = nullptr;
  OpenIndexFile(name, &index, nullptr, count, &table, 0);
  if (!index.IsOpen()) {
    DropFileLock(data.Get(), name);
    FILE* d = data.Detach();
    FILE* none = nullptr;
    HostCloseRegisterFiles(1, &table, &d, &none);
    ModuleLogLine("CKuchnia::Open", "otwarcie pliku indeksów do"_mz, HostFileNameText(name), false);
    return 1;
  }
  dataFile_ = data.Detach();
  indexFile_ = index.Detach();
  indexTable_ = table;
  recordCount_ = count;
  registerType_ = registerType;
  path_ = name;
  lastReadAt_ = -1;
  return 0;
}

void CKuchnia::Close() {
  MESORA_TRACE(-41506);
  if (!dataFile_ && !indexFile_) return;
  if (dataFile_) DropFileLock(dataFile_, path_);
  HostCloseRegisterFiles(1, &indexTable_, &dataFile_, &indexFile_);
  dataFile_ = indexFile_ = nullptr;
  indexTable_ = nullptr;
  recordCount_ = 0;
  registerType_ = 0;
  lastReadAt_ = -1;
}

int CKuchnia::ReadRecord(int n) {
  MESORA_TRACE(-41503);
  if (!dataFile_) return -1;
  if (n < 0 || n >= recordCount_) return 1;
  if (od_fseek(dataFile_, n, indexTable_, KitchenDescriptor(), Current()) != 1) return -1;
  lastReadAt_ = n;
  std::memcpy(&lastRead_, Current(), sizeof lastRead_);
  return 0;
}

int CKuchnia::ViewRecords(int n, int count, const KitchenItemRecord** records) {
  MESORA_TRACE(-41508);
  if (!dataFile_ || n < 0 || count < 0) return -1;
  if (n >= recordCount_) return 0;
  count = std::min(count, recordCount_ - n);
  const int32_t got = HostViewRegisterRecords(dataFile_, indexTable_, n, count, KitchenDescriptor(),
                                              reinterpret_cast<const void**>(records));
  if (got <= 0) return -1;
  lastReadAt_ = n + got - 1;
  std::memcpy(&lastRead_, records[got - 1], sizeof lastRead_);
  std::memcpy(Current(), &lastRead_, sizeof lastRead_);
  return got;
}

int CKuchnia::ReadRecords(int n, int count, KitchenItemRecord* out) {
  MESORA_TRACE(-41509);
  const KitchenItemRecord* seen[256];
  const int got = ViewRecords(n, std::min(count, 256), seen);
  for (int i = 0; i < got; ++i) std::memcpy(&out[i], seen[i], sizeof *out);
  return got;
}

void CKuchnia::TakeAsRead(int n, const KitchenItemRecord& r) {
  std::memcpy(Current(), &r, sizeof r);
  lastReadAt_ = n;
  std::memcpy(&lastRead_, &r, sizeof lastRead_);
}

int CKuchnia::WriteRecord(int n) {
  MESORA_TRACE(-63201);
  if (!dataFile_ || n < 0 || n >= recordCount_) return -1;
  if (lastReadAt_ == n) {
    KitchenItemRecord stored;
    if (od_fseek(dataFile_, n, indexTable_, KitchenDescriptor(), &stored) != 1) return -1;
    if (!SameBytes(stored, lastRead_)) {
      ModuleLogStepF("CKuchnia::WriteRecord", 'X', "rekord %d zmieniony przez inne stanowisko: '%.40s'", n,
                     stored.name);
      return -1;
    }
  }
  if (za_fseek(dataFile_, n, indexTable_, KitchenDescriptor(), Current()) != 1) return -1;
  lastReadAt_ = n;
  std::memcpy(&lastRead_, Current(), sizeof lastRead_);
  return 0;
}

int CKuchnia::AppendRecord() {
  MESORA_TRACE(-41504);
  return AppendCurrent(GASTRO_KUCHNIA);
}

int CKuchnia::AppendToArchive() {
  MESORA_TRACE(-63202);
  return AppendCurrent(GASTRO_KUCHNIA_ARCHIWUM);
}

int CKuchnia::DeleteAt(int n) {
  MESORA_TRACE(-63203);
  KitchenItemRecord gone;
  std::memcpy(&gone, Current(), sizeof gone);
  if (HostDeleteRegisterRecord(indexTable_, n, KitchenDescriptor(), &recordCount_, dataFile_, indexFile_, 1) != 1)
    return 1;
  HostUpdateRegisterSums(KitchenDescriptor(), &gone, -1);
  lastReadAt_ = -1;
  return 0;
}

int CKuchnia::MoveToArchive(std::vector<int32_t> positions, std::vector<KitchenItemRecord> records) {
  MESORA_TRACE(-63204);
  if (positions.empty()) return 0;
  int result = 0;
  // Each record on its way is stamped and marked in place first (one
  // stretch per run of neighbouring slots, each only where it still holds
  // what was read); a record an earlier try marked may have its copy in
  // the archive already.
  std::vector<int32_t> toMark;
  std::vector<KitchenItemRecord> read, marked;
  std::vector<size_t> markedAt;
  std::vector<bool> wasMarked(records.size());
  for (size_t i = 0; i < records.size(); ++i) {
    wasMarked[i] = Marked(records[i]);
    if (wasMarked[i]) continue;
    read.push_back(records[i]);
    if (!records[i].doneTime[0] || records[i].preparationMinutes == 0) StampDone(records[i]);
    SetMark(records[i], true);
    toMark.push_back(positions[i]);
    marked.push_back(records[i]);
    markedAt.push_back(i);
  }
  if (!toMark.empty()) {
    std::vector<uint8_t> written(toMark.size(), 0);
    const int32_t looked = HostWriteRegisterRecordsIf(dataFile_, indexTable_, toMark.data(), int32_t(toMark.size()),
                                                      KitchenDescriptor(), read.data(), marked.data(), written.data());
    if (looked < 0) return 1;  // those marked before the failure stay marked for the next move
    // A record changed meanwhile (by another station) stays as it is now.
    std::vector<bool> stays(records.size(), false);
    for (size_t k = 0; k < toMark.size(); ++k)
      if (!written[k]) {
        ModuleLogStepF("CKuchnia::ArchiveRecords", 'X', "rekord %d zmieniony przez inne stanowisko: '%.40s'",
                       static_cast<int>(toMark[k]), read[k].name);
        stays[markedAt[k]] = true;
        result = 1;
      }
    size_t out = 0;
    for (size_t i = 0; i < records.size(); ++i) {
      if (stays[i]) continue;
      positions[out] = positions[i];
      records[out] = records[i];
      wasMarked[out] = wasMarked[i];
      ++out;
    }
    positions.resize(out);
    records.resize(out);
    wasMarked.resize(out);
    if (positions.empty()) return result;
  }
  // The archive's copies first, of all the records at once, then the
  // records' delete at once: a failure or kill in between leaves them
  // marked in both registers, and the next move copies none again.
  std::vector<KitchenItemRecord> copies(records), again;
  std::vector<size_t> againAt;
  for (size_t i = 0; i < copies.size(); ++i) {
    SetMark(copies[i], false);
    if (wasMarked[i]) {
      again.push_back(copies[i]);
      againAt.push_back(i);
    }
  }
  std::vector<bool> skip(copies.size(), false);
  const std::vector<bool> held = ArchiveHolds(again);
  for (size_t k = 0; k < again.size(); ++k) skip[againAt[k]] = held[k];
  std::vector<KitchenItemRecord> append;
  for (size_t i = 0; i < copies.size(); ++i)
    if (!skip[i]) append.push_back(copies[i]);
  if (!append.empty()) {
    char name[260] = {};
    if (!BuildRegisterFileName(GASTRO_KUCHNIA_ARCHIWUM, 0, name) ||
        HostAppendRegisterRecords(name, KitchenDescriptor(), append.data(), int32_t(append.size())) != 0) {
      for (const KitchenItemRecord& c : append)
        ModuleLogStepF("CKuchnia::ArchiveRecords", 'X', "Nowy_rekord(GASTRO_KUCHNIA_ARCHIWUM) pozycja '%.40s'",
                       c.name);
      return 1;
    }
  }
  lastReadAt_ = -1;
  if (HostDeleteRegisterRecords(&indexTable_, positions.data(), int32_t(positions.size()), records.data(),
                                KitchenDescriptor(), &recordCount_, dataFile_) != int32_t(positions.size())) {
    ModuleLogStepF("CKuchnia::ArchiveRecords", 'X', "usuniecie rekordu %d '%.40s'", static_cast<int>(positions[0]),
                   records[0].name);
    return 1;
  }
  for (const KitchenItemRecord& r : records) HostUpdateRegisterSums(KitchenDescriptor(), &r, -1);
  std::memcpy(Current(), &copies.back(), sizeof copies.back());
  return result;
}

namespace {

// The scans: every record of the open register in index order, `step`
// deciding for each (0 keep, 1 moved or deleted: the same position holds
// the next record, -1 failed: the scan ends with 1). The records come many
// at a time, copied out (a step's own register calls end what the host
// lends), and are read again from the position of a record moved or
// deleted on; where a stretch cannot be read, the record there is read by
// itself, so the scan stops at one that cannot be read as it always did.
template <class Step>
int ScanRecords(CKuchnia& k, Step step) {
  int result = 0;
  std::vector<KitchenItemRecord> batch(256);
  for (int n = 0; n < k.RecordCount() && result == 0;) {
    int have = k.ReadRecords(n, static_cast<int>(batch.size()), batch.data());
    if (have <= 0) {
      const int read = k.ReadRecord(n);
      if (read != 0) {
        if (read != 1) result = 1;
        break;
      }
      std::memcpy(&batch[0], CKuchnia::Current(), sizeof batch[0]);
      have = 1;
    }
    for (int i = 0; i < have; ++i) {
      k.TakeAsRead(n, batch[size_t(i)]);
      const int done = step(n, batch[size_t(i)]);
      if (done < 0) {
        result = 1;
        break;
      }
      if (done != 0) break;  // the register changed: read on from n
      ++n;
    }
  }
  return result;
}

// The scans that delete, one record at a time, with the register's sums.
template <class Step>
int ScanChanging(CKuchnia& k, FILE* data, Step step) {
  HostReadRegisterSums(KitchenDescriptor(), data);
  const int result = ScanRecords(k, step);
  HostWriteRegisterSums(KitchenDescriptor(), data);
  return result;
}

// The moves into the archive: the records of the open register that
// match, found in one pass and moved together (when a record cannot be
// read, those before it are moved, and the answer is 1).
template <class Match>
int MoveMatching(CKuchnia& k, FILE* data, Match match) {
  HostReadRegisterSums(KitchenDescriptor(), data);
  std::vector<int32_t> positions;
  std::vector<KitchenItemRecord> records;
  int result = ScanRecords(k, [&](int n, const KitchenItemRecord& r) {
    if (match(r)) {
      positions.push_back(n);
      records.push_back(r);
    }
    return 0;
  });
  if (k.MoveToArchive(std::move(positions), std::move(records)) != 0) result = 1;
  HostWriteRegisterSums(KitchenDescriptor(), data);
  return result;
}

}  // namespace

int CKuchnia::ArchiveRecords(int identDok, int itemNumber, int course, const char* entryDate,
                             const char* entryTime) {
  MESORA_TRACE(-63205);
  if (identDok == 0) return 0;
  if (!dataFile_) return 1;
  return MoveMatching(*this, dataFile_, [&](const KitchenItemRecord& r) {
    return (identDok == -1 || r.identDok == identDok) && (itemNumber == -1 || r.itemNumber == itemNumber) &&
           (course == -1 || r.course == course) && TextKeyMatches(r.entryDate, entryDate) &&
           TextKeyMatches(r.entryTime, entryTime);
  });
}

int CKuchnia::ArchiveIdenticalRecord(const KitchenItemRecord* record) {
  MESORA_TRACE(-63206);
  if (!dataFile_ || !record) return 1;
  KitchenItemRecord wanted;
  std::memcpy(&wanted, record, sizeof wanted);
  return MoveMatching(*this, dataFile_, [&](const KitchenItemRecord& r) { return SameRecord(r, wanted); });
}

int CKuchnia::DeleteRecordsUpTo(const char* date) {
  MESORA_TRACE(-63207);
  int64_t moment = 0;
  if (!dataFile_ || !date || !HostParseDate(date, nullptr, &moment)) return 1;
  return ScanChanging(*this, dataFile_, [&](int n, const KitchenItemRecord& r) {
    char entry[10] = {};
    std::memcpy(entry, r.entryDate, sizeof r.entryDate);
    // A record without a readable date can not be told old: it stays.
    if (!HostParseDate(entry, nullptr, &moment) || HostCompareDates(entry, date) > 0) return 0;
    return DeleteAt(n) == 0 ? 1 : -1;
  });
}

int DeleteOldArchiveRecords(const char* date) {
  MESORA_TRACE(-63209);
  CKuchnia archive;
  if (archive.Open(GASTRO_KUCHNIA_ARCHIWUM) != 0) return 1;
  return archive.DeleteRecordsUpTo(date);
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
  // The records of the send, each with its line; a line none of whose
  // printers the send serves is known to the kitchen without one.
  struct Sent {
    int list, line;
    bool separator;
    KitchenItemRecord record;
  };
  std::vector<Sent> sent;
  std::vector<std::vector<bool>> known(3);
  for (int li = 0; li < 3; ++li) {
    OrderItemRecord* list = lists[li];
    if (!list) continue;
    const int count = counts[li];
    known[size_t(li)].assign(static_cast<size_t>(count), false);
    const int mask = settings.web ? KitchenWeb().PrinterMask(printerMask) : printerMask;
    for (int j = 0; j < count; ++j) {
      OrderItemRecord l = OrderLineAt(list, j);
      if (l.Status & 0x4000) {
        if (l.IloscKuchnia != 0) continue;
        KitchenItemRecord r = BuildRecord(l, o);
        r.printerMask = static_cast<uint16_t>(printerMask);
        sent.push_back({li, j, true, r});
        continue;
      }
      if (!KitchenTerminalQualifies(list, count, j)) continue;
      KitchenItemRecord r = BuildRecord(l, o);
      r.printerMask = static_cast<uint16_t>(r.printerMask & mask);
      if (r.printerMask == 0)
        known[size_t(li)][size_t(j)] = true;
      else
        sent.push_back({li, j, false, r});
    }
  }
  // The web kitchen takes each record by itself; the register takes the
  // send's records as one change, so a send cut off by a kill leaves none
  // of its lines there (they are still pending in the order, which is
  // stored after the send) instead of some that would be sent again.
  std::vector<bool> stored(sent.size(), false);
  if (settings.web) {
    for (size_t k = 0; k < sent.size(); ++k) stored[k] = StoreRecord(sent[k].record, sent[k].line, true);
  } else if (!sent.empty()) {
    std::vector<KitchenItemRecord> records(sent.size());
    for (size_t k = 0; k < sent.size(); ++k) {
      records[k] = sent[k].record;
      records[k].linePosition = static_cast<int16_t>(sent[k].line);
    }
    char name[260] = {};
    const bool appended =
        BuildRegisterFileName(GASTRO_KUCHNIA, 0, name) &&
        HostAppendRegisterRecords(name, KitchenDescriptor(), records.data(), static_cast<int32_t>(records.size())) == 0;
    if (appended) {
      stored.assign(sent.size(), true);
    } else {
      // Each line that stays pending, as a store of its own would say.
      for (const KitchenItemRecord& r : records)
        ModuleLogStepF(kSendName, 'X', "Nowy_rekord(GASTRO_KUCHNIA,'%s') pozycja '%.40s'", HostFileNameText(name),
                       r.name);
    }
  }
  int count = 0;
  for (size_t k = 0; k < sent.size(); ++k) {
    if (!stored[k]) continue;
    ++count;
    OrderItemRecord& line = lists[sent[k].list][sent[k].line];
    if (sent[k].separator) {
      line.Ilosc = 1000;
      line.IloscKuchnia = 1000;
    } else {
      known[size_t(sent[k].list)][size_t(sent[k].line)] = true;
    }
  }
  for (int li = 0; li < 3; ++li) {
    if (!lists[li]) continue;
    for (int j = 0; j < counts[li]; ++j) {
      if (!known[size_t(li)][size_t(j)]) continue;
      lists[li][j].IloscKuchnia = lists[li][j].Ilosc;
      RecalcOrderItem(&lists[li][j], 0);
    }
  }
  return count ? 0 : 1;
}

int SendKitchenMessageToTerminal(int hall, int table, int operatorNo, int orderNo, int printerMask, const char* text) {
  MESORA_TRACE(-63210);
  const KitchenTerminalSettings settings = ReadKitchenTerminalSettings();
  if (!settings.on) return 1;
  KitchenItemRecord r;
  std::memset(&r, 0, sizeof r);
  HostTodayDate(r.entryDate);
  HostCurrentTime(r.entryTime);
  r.hall = static_cast<int16_t>(hall);
  r.table = static_cast<int16_t>(table);
  r.operatorNumber = static_cast<int16_t>(operatorNo);
  r.orderNumber = static_cast<int16_t>(orderNo);
  r.printerMask = static_cast<uint16_t>(printerMask);
  r.identDok = NextIdentDok();
  r.messageMark = 1;
  PutText(r.notes, text ? text : "");
  if (settings.web) return KitchenWeb().InsertMessage(r) ? 0 : 2;
  std::memcpy(CKuchnia::Current(), &r, sizeof r);
  CKuchnia kitchen;
  if (kitchen.AppendRecord() == 0) return 0;
  ModuleLogStepF("SendKitchenMessageToTerminal", 'X', "Nowy_rekord(GASTRO_KUCHNIA) tekst '%.40s'", r.notes);
  return 2;
}

int RemoveOrderFromKitchen(int identDok, int force) {
  MESORA_TRACE(-63211);
  const KitchenTerminalSettings settings = ReadKitchenTerminalSettings();
  if (!settings.on || settings.web || !(force || settings.removeWhenOnTable)) return 0;
  CKuchnia kitchen;
  if (kitchen.Open(GASTRO_KUCHNIA) != 0) return 1;
  const int result = kitchen.ArchiveRecords(identDok, -1, -1, nullptr, nullptr);
  if (result != 0) ModuleLogStepF("RemoveOrderFromKitchen", 'X', "Ident_dok=%d", identDok);
  return result;
}

void WarnWhenKitchenTerminalOff(uint16_t kitchenSettings) {
  if (kitchenSettings & kKitchenTerminalOn) return;
  ShowMessageBox("uwaga",
                 "Terminal kuchenny jest obecnie wyłączony. Aby zamówienia do kuchni były pokazywane należy włączyć "
                 "opcję 'Wysyłaj pozycje...' w 'Konfiguracji terminala kuchennego."_mz,
                 0x3C008);
}

}  // namespace mesora
