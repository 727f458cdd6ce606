/*
 * Keeps the operators in a register on disk together with a copy of them in memory. Lookups and
 * the current operator use only the loaded list, while changes are made in the register, where the
 * record is found again by its number. Saving and deleting then reload the list and close the
 * files. Log-ins and log-outs collect time stamps in the operator's record, and closing the work
 * time turns these into work-time records and clears them. Those two paths do not reload, so the
 * loaded copies keep their old stamps until the next load.
 */
#include "module/operators/kelner.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "hostapi/registers.h"
#include "hostapi/safefile.h"
#include "module/core/register_catalogue.h"
#include "module/core/counters.h"
#include "module/core/log.h"
#include "module/core/messages.h"
#include "module/core/registers.h"
#include "module/inc/host_edge.h"
#include "module/inc/trace.h"

namespace mesora {
namespace {

constexpr int kWaiterDescriptor = 1271;
constexpr int kWorkTimeDescriptor = 1282;
constexpr int kFileKind = 85;  // 'U'

const char* FileText(const char* name) { return HostFileNameText(name); }

// The position counts in list order and goes through the index table. The host call answers above
// 0 on success, unlike Nowy_rekord, where 0 is success.
bool ReadAt(FILE* data, int32_t position, const int32_t* table, RegisterDescriptor* d, WaiterRecord* out) {
  return od_fseek(data, position, table, d, out) > 0;
}

// Opens a register's data and index files; both closed when the index fails.
int OpenPair(const char* routine, int type, RegisterDescriptor* d, char* name, FILE** data, FILE** index,
             int32_t* count, int32_t** table) {
  HostBuildRegisterFileName(type, name, "MMM", ".UNR", kFileKind);
  SAFEFILE dataHolder;
  OpenRegisterFile(&dataHolder, type, name, d, count);
  ModuleLogLine(routine, "otwarcie", FileText(name), dataHolder.IsOpen());
  if (!dataHolder.IsOpen()) return -1;
  SAFEFILE indexHolder;
  OpenIndexFile(name, &indexHolder, nullptr, *count, table, 0);
  ModuleLogLine(routine, "otwarcie pliku indeksów do"_mz, FileText(name), indexHolder.IsOpen());
  *data = dataHolder.Detach();
  *index = indexHolder.Detach();
  if (!*index) {
    const int r = HostCloseRegisterFiles(1, table, data, index);
    ModuleLogLine(routine, "zamknięcie pliku indeksów i pliku"_mz, FileText(name), r == 0);
    *data = nullptr;
    *count = 0;
    return -1;
  }
  return 0;
}

// Answers 0 when nothing is open, so a second close or the destructor after an explicit close does
// nothing. The record count is left as it was; only the null handles tell that the register is
// closed.
int ClosePair(const char* routine, const char* name, FILE** data, FILE** index, int32_t** table) {
  if (!*data && !*index) return 0;
  const int r = HostCloseRegisterFiles(1, table, data, index);
  ModuleLogLine(routine, "zamknięcie pliku indeksów i pliku"_mz, FileText(name), r == 0);
  *data = nullptr;
  *index = nullptr;
  return r;
}

// A stamp counts as unset when its first byte is 0, which is how CloseWorkTime leaves it.
bool Empty(const char (&text)[9]) { return text[0] == 0; }
void Stamp(char (&date)[9], char (&time)[9]) {
  char d[9] = {}, t[9] = {};
  HostTodayDate(d);
  HostCurrentTime(t);
  std::memcpy(date, d, 9);
  std::memcpy(time, t, 9);
}

}  // namespace

// Types 0 and 1 share a bit, so a mask for waiters (0x01) also lets undetermined operators in. A
// negative type gets 0 and matches no mask.
int OperatorTypeMaskBit(int type) {
  switch (type) {
    case 0:
    case 1: return 0x01;
    case 2: return 0x02;
    case 3: return 0x04;
    case 4: return 0x08;
    case 5: return 0x10;
    default: return type > 5 ? kAllOperatorTypes : 0;
  }
}

CKelner::CKelner() {
  MESORA_TRACE(-61601);
  waiterDescriptor_ = ModuleDescriptor(kWaiterDescriptor);
  workDescriptor_ = ModuleDescriptor(kWorkTimeDescriptor);
  HostInitRegisterBuffer(waiterDescriptor_, 106);
  HostInitRegisterBuffer(workDescriptor_, 106);
  // The descriptors must be bound before this, since opening and reading both use them. A failed
  // open still goes on to the load, which then supplies the default operator.
  const bool open = OtworzPlikTabeliKelner() == 0;
  const int loaded = WczytajKelnerow(kAllOperatorTypes);
  ZamknijPlikTabeliKelner();
  // Both checks are needed: the load answers 1 with the register closed, because it then has no
  // record to fail on. A load cut short answers 0 and also gives -1 here, although the list is not
  // empty.
  loadState_ = open && loaded > 0 ? 1 : -1;
}

CKelner::~CKelner() {
  GuardedCallback([&] { ZamknijPlikTabeliKelner(); });
  GuardedCallback([&] { CloseWorkTimeFile(); });
}

int CKelner::OtworzPlikTabeliKelner() {
  MESORA_TRACE(-61602);
  if (dataFile_) return 0;
  return OpenPair("CKelner::OtworzPlikTabeliKelner", 1860, waiterDescriptor_, fileName_, &dataFile_, &indexFile_,
                  &recordCount_, &indexTable_);
}

int CKelner::ZamknijPlikTabeliKelner() {
  MESORA_TRACE(-61603);
  return ClosePair("CKelner::ZamknijPlikTabeliKelner", fileName_, &dataFile_, &indexFile_, &indexTable_);
}

int CKelner::WczytajKelnerow(int typeMask) {
  MESORA_TRACE(-61604);
  // recordCount_ outlives the closing of the files, so it counts only while the data file is open.
  const int32_t count = dataFile_ ? recordCount_ : 0;
  operators_.Clear();
  // One place more than the register has records, so the default operator fits even when the count
  // is 0.
  if (!operators_.Reserve(static_cast<size_t>(count) + 1, "CKelner::WczytajKelnerow", "kelx")) {
    operators_.Free();
    current_ = 0;
    return -1;
  }
  int result = 1;
  // The index gives the register's list order.
  for (int32_t i = 0; i < count; ++i) {
    WaiterRecord rec;
    if (!ReadAt(dataFile_, i, indexTable_, waiterDescriptor_, &rec)) {
      ModuleLogSeek("CKelner::WczytajKelnerow", i, HostGetOpenFileName(dataFile_), false);
      // Unattended (the handheld service) nobody could answer a box: the
      // log line above tells what happened.
      if (HandheldServiceCounter().load() == 0) ShowMessageBox("Uwaga", "Lista kelnerów niekompletna!"_mz, 0x2001);
      result = 0;
      break;
    }
    // Types above 5 pass every mask.
    if (rec.number == 0 || (rec.type <= 5 && !(OperatorTypeMaskBit(rec.type) & typeMask))) continue;
    operators_.Append(rec, 1);
  }
  // Also reached when the register is closed or the mask let nobody through. Apart from a failed
  // Reserve, the list therefore has at least one operator, and operators_[0] below exists.
  if (operators_.empty()) {
    WaiterRecord d{};
    d.number = 1;
    std::strcpy(d.name, "Operator domyślny"_mz);
    d.type = kOperatorManager;
    d.allowedPrices = 255;
    std::memcpy(d.rights, kDefaultRights, sizeof d.rights);
    operators_.Append(d, 1);
  }
  bool manager = false;
  for (int i = 0; i < LoadedCount() && !manager; ++i) manager = operators_[i].type == kOperatorManager;
  // In the list only: somebody must be able to manage the station.
  if (LoadedCount() == 1 || !manager) operators_[0].type = kOperatorManager;
  // current_ is a position, not an operator number. A reload only brings it back into range, so
  // after a change of the list or the mask it may point at another operator.
  if (current_ >= LoadedCount()) current_ = 0;
  return result;
}

// Needs the register open, and reads the stored records rather than the loaded list, so it also
// finds operators that a mask left out. A read failure gives -1, the same as an unknown number.
int CKelner::FindStored(int operatorNumber, WaiterRecord* out) {
  for (int32_t i = 0; i < recordCount_; ++i) {
    WaiterRecord rec;
    if (!ReadAt(dataFile_, i, indexTable_, waiterDescriptor_, &rec)) return -1;
    if (rec.number == operatorNumber) {
      if (out) std::memcpy(out, &rec, sizeof rec);
      return i;
    }
  }
  return -1;
}

int CKelner::SaveOperator(const WaiterRecord* record) {
  MESORA_TRACE(-61605);
  if (!record || OtworzPlikTabeliKelner() != 0) return -1;
  // Empty records go; the same position is read again after a removal.
  for (int32_t i = 0; i < recordCount_;) {
    WaiterRecord rec;
    if (!ReadAt(dataFile_, i, indexTable_, waiterDescriptor_, &rec)) break;
    if (rec.number != 0) {
      ++i;
      continue;
    }
    // The loop relies on the deletion lowering recordCount_. With the numbers 4, 0, 0, 7, position
    // 1 is deleted twice and then holds 7. A failed deletion must end the loop, or the same empty
    // record would be read again without end.
    if (HostDeleteRegisterRecord(indexTable_, i, waiterDescriptor_, &recordCount_, dataFile_, indexFile_, 1) <= 0)
      break;
  }
  // The record may point into operators_, as GetOperator hands out such pointers, and the reload
  // below clears that list. The copy keeps the number valid for choosing the current operator
  // afterwards.
  WaiterRecord copy;
  std::memcpy(&copy, record, sizeof copy);
  const int position = FindStored(copy.number, nullptr);
  int status;
  if (position >= 0) {
    status = za_fseek(dataFile_, position, indexTable_, waiterDescriptor_, &copy) > 0 ? 0 : -1;
    ModuleLogSeek("CKelner::SaveOperator", position, HostGetOpenFileName(dataFile_), status == 0);
  } else {
    status = Nowy_rekord(dataFile_, indexFile_, &indexTable_, &recordCount_, nullptr, 1860, waiterDescriptor_, &copy,
                         hostapi::kAppendToOpenFiles) == 0
                 ? 0
                 : -1;
    ModuleLogLine("CKelner::SaveOperator", "Nowy_rekord", FileText(fileName_), status == 0);
  }
  WczytajKelnerow(kAllOperatorTypes);
  for (int i = 0; i < LoadedCount(); ++i)
    if (operators_[i].number == copy.number) current_ = i;
  // The register ends up closed even when the caller had opened it before the save.
  ZamknijPlikTabeliKelner();
  return status;
}

int CKelner::SaveNewOperator(WaiterRecord* record) {
  MESORA_TRACE(-61620);
  if (!record) return -1;
  // The configuration record of the operators' register type is the lock
  // the stations share while a number is drawn.
  constexpr int kNumberLock = 1860;
  if (HostLockConfigRecord(kNumberLock) != 0) return -1;
  // Unlocks on every return below. The result of SaveOperator is computed before this object is
  // destroyed, so the lock covers the write as well as the choice of the number.
  struct Unlock {
    ~Unlock() { GuardedCallback([] { HostUnlockConfigRecord(kNumberLock); }); }
  } unlock;
  if (OtworzPlikTabeliKelner() != 0) return -1;
  // Every type has to be loaded: with a narrower mask the numbers of the operators left out would
  // look free.
  WczytajKelnerow(kAllOperatorTypes);
  ZamknijPlikTabeliKelner();
  record->number = static_cast<int16_t>(FirstFreeNumber());
  return SaveOperator(record);
}

namespace {
// The one slot that installing and reading share. The pointer is not owned, so the installed
// object must live until it is replaced.
OperatorTableAssignments*& TableAssignments() {
  static OperatorTableAssignments* installed = nullptr;
  return installed;
}
}  // namespace

int CKelner::DeleteOperator(int operatorNumber) {
  MESORA_TRACE(-61606);
  if (OtworzPlikTabeliKelner() != 0) return -1;
  // Stays 1 when no record has the number, becomes 0 when it is removed and -1 when the removal
  // fails. The table list is cleared for 0 and 1, but kept after a failure because the operator
  // still exists.
  int status = 1;
  const int position = operatorNumber != 0 ? FindStored(operatorNumber, nullptr) : -1;
  if (position >= 0)
    status = HostDeleteRegisterRecord(indexTable_, position, waiterDescriptor_, &recordCount_, dataFile_, indexFile_,
                                      1) > 0
                 ? 0
                 : -1;
  WczytajKelnerow(kAllOperatorTypes);
  ZamknijPlikTabeliKelner();
  // The operator's table list goes too, also when its record was already
  // gone (another station deleted it): no list outlives its operator.
  if (status >= 0 && operatorNumber != 0)
    if (OperatorTableAssignments* tables = TableAssignments()) tables->ClearOperatorTables(operatorNumber);
  return status;
}

// The pointer leads into the loaded list and is good only until the next load, save or delete.
// Changes made through it reach the register only through SaveOperator.
WaiterRecord* CKelner::GetOperator(int index) {
  MESORA_TRACE(-61607);
  if (index <= 0 || index > LoadedCount()) return nullptr;
  return &operators_[index - 1];
}

int CKelner::GetOperatorNumber(int index) {
  MESORA_TRACE(-61608);
  const WaiterRecord* w = GetOperator(index);
  return w ? w->number : 0;
}

int CKelner::GetCurrentOperator(WaiterRecord* out) {
  MESORA_TRACE(-61609);
  if (operators_.empty()) return 1;
  if (out) std::memcpy(out, &operators_[current_], sizeof *out);
  return 0;
}

// Stops at the last operator and repeats his number from then on; 0 means only that the list is
// empty.
int CKelner::NextOperator() {
  MESORA_TRACE(-61610);
  if (operators_.empty()) return 0;
  if (current_ + 1 < LoadedCount()) ++current_;
  return operators_[current_].number;
}

// A match also makes the operator current. The whole code must be equal, so "7" matches neither
// "77" nor "007".
int CKelner::FindOperatorByCode(WaiterRecord* out, const char* code) {
  MESORA_TRACE(-61611);
  // An empty code is nobody's: an operator without an identifier is never
  // logged in by an empty read.
  if (!code || !*code || operators_.empty()) return 0;
  const size_t length = std::strlen(code);
  if (length >= sizeof(WaiterRecord::identifier)) return 0;
  for (int i = 0; i < LoadedCount(); ++i) {
    const WaiterRecord& w = operators_[i];
    // The length of the stored identifier is bounded by its field, so one that fills all 41 bytes
    // without a terminator is not read past its end.
    if (strnlen(w.identifier, sizeof w.identifier) == length && std::memcmp(w.identifier, code, length) == 0) {
      current_ = i;
      if (out) std::memcpy(out, &w, sizeof w);
      return i + 1;
    }
  }
  return 0;
}

// Looks for the first gap between the sorted loaded numbers: 1, 2, 4 gives 3, and 1, 2, 3 gives 4.
int CKelner::FirstFreeNumber() const {
  if (operators_.empty()) return 1;
  std::vector<int> numbers;
  for (int i = 0; i < LoadedCount(); ++i) numbers.push_back(operators_[i].number);
  std::sort(numbers.begin(), numbers.end());
  for (size_t i = 1; i < numbers.size(); ++i)
    if (numbers[i] - numbers[i - 1] > 1) return numbers[i - 1] + 1;
  return numbers.back() + 1;
}

int CKelner::FindOperatorByNumber(WaiterRecord* out, int number) {
  MESORA_TRACE(-61612);
  if (number < 0) return FirstFreeNumber();
  if (operators_.empty()) return 0;
  for (int i = 0; i < LoadedCount(); ++i) {
    if (operators_[i].number == number) {
      current_ = i;
      if (out) std::memcpy(out, &operators_[i], sizeof *out);
      return i + 1;
    }
  }
  return 0;
}

// The buffer needs room for 41 characters and is left empty when the number is unknown. A negative
// number asks for the operator just before the first gap: with 1, 2, 4 that is operator 2.
char* CKelner::GetOperatorName(int number, char* out) {
  MESORA_TRACE(-61613);
  out[0] = 0;
  if (operators_.empty()) return out;
  if (number < 0) number = FirstFreeNumber() - 1;
  for (int i = 0; i < LoadedCount(); ++i) {
    if (operators_[i].number == number) {
      const size_t n = strnlen(operators_[i].name, 40);
      std::memcpy(out, operators_[i].name, n);
      out[n] = 0;
      break;
    }
  }
  return out;
}

int CKelner::RecordLoginTime(int operatorNumber, int logout) {
  MESORA_TRACE(-61614);
  // A repeated log-in of the same operator writes nothing and answers 1.
  if (operatorNumber == loggedIn_) return 1;
  const int previous = loggedIn_;
  loggedIn_ = operatorNumber;
  // Number 0 means that nobody is logged in any more, so the stamp goes to the one who was: after
  // (3, 0), the call (0, 1) stamps the end of work of operator 3.
  const int target = operatorNumber ? operatorNumber : previous;
  if (target == 0) return 1;
  if (OtworzPlikTabeliKelner() != 0) return 1;
  WaiterRecord rec;
  const int position = FindStored(target, &rec);
  bool changed = false;
  if (position >= 0) {
    if (logout) {
      Stamp(rec.workEndDate, rec.workEndTime);
      changed = true;
    } else {
      // Once an end of work is stamped, later log-ins leave the last log-in alone until
      // CloseWorkTime clears the stamps.
      if (Empty(rec.workEndDate)) {
        Stamp(rec.lastLoginDate, rec.lastLoginTime);
        changed = true;
      }
      // Someone who logs in before the shift is open gets no start yet; a later log-in during the
      // shift fills it in. Once set, the start is not moved by further log-ins.
      if (IsShiftOpen() && Empty(rec.workStartDate)) {
        std::memcpy(rec.workStartDate, rec.lastLoginDate, 9);
        std::memcpy(rec.workStartTime, rec.lastLoginTime, 9);
        changed = true;
      }
    }
  }
  int result = 1;
  if (changed) {
    const bool ok = za_fseek(dataFile_, position, indexTable_, waiterDescriptor_, &rec) > 0;
    ModuleLogSeek("CKelner::RecordLoginTime", position, HostGetOpenFileName(dataFile_), ok);
    result = ok ? 0 : 1;
  }
  ZamknijPlikTabeliKelner();
  return result;
}

// A record that cannot be written makes the result -1 but the others are still handled, while a
// read failure ends the loop. Both registers are closed at the end.
int CKelner::CloseWorkTime(int operatorNumber, int16_t shiftNumber) {
  MESORA_TRACE(-61615);
  if (OtworzPlikTabeliKelner() != 0) return -1;
  int status = 0;
  for (int32_t i = 0; i < recordCount_; ++i) {
    WaiterRecord rec;
    if (!ReadAt(dataFile_, i, indexTable_, waiterDescriptor_, &rec)) {
      ModuleLogSeek("CKelner::CloseWorkTime", i, HostGetOpenFileName(dataFile_), false);
      status = -1;
      break;
    }
    if (operatorNumber != 0 && rec.number != operatorNumber) continue;
    if (rec.number != 0 && HostGetRegisterDescriptor(kWorkTimeDescriptor)) {
      WorkTimeRecord w;
      std::memset(&w, 0, sizeof w);
      w.operatorNumber = rec.number;
      std::memcpy(w.operatorName, rec.name, 40);
      w.shiftNumber = shiftNumber;
      std::memcpy(w.startDate, rec.workStartDate, 9);
      std::memcpy(w.startTime, rec.workStartTime, 9);
      std::memcpy(w.endDate, rec.workEndDate, 9);
      std::memcpy(w.endTime, rec.workEndTime, 9);
      // Without a log-out the last log-in serves as the end: a start at 08:00 and a last log-in at
      // 14:00 give 08:00 to 14:00. When the start is missing too, both ends are the same moment.
      if (!w.endDate[0]) {
        std::memcpy(w.endDate, rec.lastLoginDate, 9);
        std::memcpy(w.endTime, rec.lastLoginTime, 9);
      }
      if (!w.startDate[0]) {
        std::memcpy(w.startDate, rec.lastLoginDate, 9);
        std::memcpy(w.startTime, rec.lastLoginTime, 9);
      }
      w.startDate[8] = w.startTime[8] = w.endDate[8] = w.endTime[8] = 0;
      const int seconds = w.startDate[0] && w.endDate[0] ? HostDateTimeDiff(w.startDate, w.endDate, w.startTime, w.endTime) : 0;
      w.seconds = seconds;
      // No record is written for a zero length. The work-time register is opened at the first
      // record that needs it, and later calls find it open.
      if (seconds != 0 && OpenWorkTimeFile() == 0) {
        const bool ok = Nowy_rekord(workDataFile_, workIndexFile_, &workIndexTable_, &workRecordCount_, nullptr, 1873,
                                    workDescriptor_, &w, hostapi::kAppendToOpenFiles) == 0;
        ModuleLogLine("CKelner::CloseWorkTime", "Nowy_rekord", FileText(workFileName_), ok);
        if (!ok) status = -1;
      }
    }
    // The six work and login stamps (bytes 100-153).
    std::memset(reinterpret_cast<char*>(&rec) + offsetof(WaiterRecord, workStartDate), 0, 6 * 9);
    const bool ok = za_fseek(dataFile_, i, indexTable_, waiterDescriptor_, &rec) > 0;
    if (!ok) {
      ModuleLogSeek("CKelner::CloseWorkTime", i, HostGetOpenFileName(dataFile_), false);
      status = -1;
    }
  }
  CloseWorkTimeFile();
  ZamknijPlikTabeliKelner();
  return status;
}

int CKelner::OpenWorkTimeFile() {
  MESORA_TRACE(-61616);
  if (workDataFile_) return 0;
  return OpenPair("CKelner::OpenWorkTimeFile", 1873, workDescriptor_, workFileName_, &workDataFile_, &workIndexFile_,
                  &workRecordCount_, &workIndexTable_);
}

int CKelner::CloseWorkTimeFile() {
  MESORA_TRACE(-61617);
  return ClosePair("CKelner::CloseWorkTimeFile", workFileName_, &workDataFile_, &workIndexFile_, &workIndexTable_);
}

// Opens the register when needed and leaves it open, so a caller can count up from 0 until the
// answer is 1 and then call CloseWorkTimeFile.
int CKelner::ReadWorkTimeRecord(int index) {
  MESORA_TRACE(-61618);
  if (!workDataFile_ && OpenWorkTimeFile() != 0) return -1;
  if (index < 0) return -1;
  if (index >= workRecordCount_) return 1;
  return od_fseek(workDataFile_, index, workIndexTable_, workDescriptor_, nullptr) > 0 ? 0 : -1;
}

// Answers the previous object so that a caller can put it back later.
OperatorTableAssignments* SetOperatorTableAssignments(OperatorTableAssignments* assignments) {
  OperatorTableAssignments* before = TableAssignments();
  TableAssignments() = assignments;
  return before;
}

OperatorTableAssignments* InstalledOperatorTableAssignments() { return TableAssignments(); }

}  // namespace mesora
