#include "module/floor/stoliki.h"

#include <cstdlib>
#include <cstring>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "hostapi/registers.h"
#include "module/core/register_catalogue.h"
#include "module/core/log.h"
#include "module/core/messages.h"
#include "module/core/registers.h"
#include "module/core/register_read.h"
#include "module/floor/register_pair.h"
#include "module/inc/buffered_register_file.h"
#include "module/inc/text_field.h"
#include "module/inc/trace.h"

namespace mesora {
namespace {

constexpr int kPathSize = 260;
constexpr int kTablesDescriptor = 1268;
constexpr int kWaiterTablesDescriptor = 1272;

RegisterDescriptor* TablesDescriptor() { return BoundModuleDescriptor(kTablesDescriptor); }

RegisterDescriptor* WaiterTablesDescriptor() { return BoundModuleDescriptor(kWaiterTablesDescriptor); }

bool TablesFileName(char* name) {
  name[0] = 0;
  return HostBuildRegisterFileName(GASTRO_STOLIKI, name, "MMM", ".UNR", 'U') && name[0];
}

bool OperatorListFileName(int operatorNumber, char* name) {
  name[0] = 0;
  return HostBuildRegisterFileName(operatorNumber, name, "MMM", ".GAS", 'S') && name[0];
}

bool SameTable(const TableRecord& a, const TableRecord& b) {
  return a.hall != 0 && a.table != 0 && a.hall == b.hall && a.table == b.table;
}

// Reads every record of an open data file in file order (record 0, then
// "the next record") through a read-ahead sized to the file; calls visit
// for each. Answers false when a read failed before the end (logged).
template <class Record, class Visit>
bool ScanFile(BufferedRegisterFile& file, int32_t count, RegisterDescriptor* descriptor, Visit visit) {
  file.ReadAhead(count, static_cast<int>(sizeof(Record)));
  Record rec;
  for (int32_t r = 0;; r = hostapi::kNextRecord) {
    const int got = od_fseek(file.get(), r, nullptr, descriptor, &rec);
    if (got == 0) return true;
    if (got < 0) {
      ModuleLogSeek("ScanFile", r, HostFileNameText(HostGetOpenFileName(file.get())), false);
      return false;
    }
    visit(rec);
  }
}

}  // namespace

CStoliki::CStoliki() {
  MESORA_TRACE(-610101);
  TablesDescriptor();
}

CStoliki::~CStoliki() { MESORA_TRACE(-610102); }

const TableRecord* CStoliki::CurrentRecord() const {
  return static_cast<const TableRecord*>(ModuleDescriptor(kTablesDescriptor)->currentRecord);
}

int CStoliki::Open(int force) {
  MESORA_TRACE(-610103);
  char name[kPathSize];
  if (!TablesFileName(name)) return -1;
  int64_t time = 0, size = 0;
  if (!force && HostFileStamp(name, &time, &size) == 1 && time == tablesTime && size == tablesSize) return 0;
  if (dataFile.get()) Close();
  if (!OpenRegisterPair("CStoliki::Open", GASTRO_STOLIKI, name, TablesDescriptor(), &recordCount, &indexTable,
                        &dataFile, &indexFile))
    return -1;
  // The stamp of what is about to be read (the open may have made the
  // file). A forced open keeps it aside: only a load of the table array
  // (Refresh) may take it, so that opens which load nothing never hide a
  // change from the array.
  openedStamped_ = HostFileStamp(name, &openedTime_, &openedSize_) == 1;
  if (!force) {
    tablesTime = openedStamped_ ? openedTime_ : 0;
    tablesSize = openedStamped_ ? openedSize_ : 0;
  }
  operatorListTime = 0;
  return 1;
}

void CStoliki::Close() {
  MESORA_TRACE(-610104);
  dataFile.Close(&indexTable, &indexFile);
  indexFile = nullptr;
}

int CStoliki::LoadAll(int hall) {
  MESORA_TRACE(-610105);
  tables.Clear();
  tableCount = 0;
  loadFailed_ = false;
  if (!dataFile) return -1;
  if (recordCount <= 0) return hall == 0 ? 0 : -1;
  const size_t capacity = size_t(recordCount) + 1;
  if (!tables.Reserve(capacity, "CStoliki::LoadAll", "tables")) {
    tables.Free();
    return -1;
  }
  const bool ok = ScanFile<TableRecord>(dataFile, recordCount, TablesDescriptor(), [&](const TableRecord& rec) {
    // Another station may have appended since the open: the array holds
    // what was counted then.
    if (tables.size() >= capacity) return;
    if (rec.hall == 0 || rec.table == 0) return;
    if (hall != 0 && rec.hall != hall) return;
    TableRecord kept = rec;
    kept.number = 0;  // the assignment mark, set by LoadOperatorTables
    tables.Append(kept, 1);
  });
  if (!ok) {
    // A register read only in part would show a hall without some of its
    // tables: nothing is taken.
    loadFailed_ = true;
    tables.Clear();
    ReportUnreadRegister("CStoliki::LoadAll", HostGetOpenFileName(dataFile.get()));
    return -1;
  }
  tableCount = static_cast<int32_t>(tables.size());
  return tableCount;
}

int CStoliki::Refresh(int hall) {
  MESORA_TRACE(-610106);
  const int force = (hall != loadedHall || loadedHall == -1) ? 1 : 0;
  const int opened = Open(force);
  if (opened <= 0) return opened;
  const int loaded = LoadAll(hall);
  Close();
  loadedHall = hall;
  if (loadFailed_ || !openedStamped_) {
    // A load cut short by a read failure is read again next time, even
    // when the file does not change.
    tablesTime = tablesSize = 0;
  } else {
    tablesTime = openedTime_;
    tablesSize = openedSize_;
  }
  return loaded;
}

int CStoliki::ReadRecord(int i) {
  MESORA_TRACE(-610107);
  if (!dataFile || i < 0 || i >= recordCount) return 1;
  return od_fseek(dataFile.get(), i, indexTable, TablesDescriptor(), nullptr) > 0 ? 0 : 1;
}

void CStoliki::FindRecord(TableRecord* rec) {
  MESORA_TRACE(-610108);
  if (!dataFile || !rec) return;
  RegisterDescriptor* d = TablesDescriptor();
  TableRecord stored;
  for (int32_t i = 0; i < recordCount; ++i) {
    if (od_fseek(dataFile.get(), i, indexTable, d, &stored) <= 0) return;
    if (SameTable(stored, *rec)) {
      *rec = stored;
      return;
    }
  }
}

int CStoliki::SaveTable(const TableRecord* rec) {
  MESORA_TRACE(-610109);
  if (!dataFile || !rec) return -1;
  RegisterDescriptor* d = TablesDescriptor();
  HostReadRegisterSums(d, dataFile.get());
  bool failed = false;
  int result = 0;
  TableRecord stored;
  for (int32_t i = 0; i < recordCount; ++i) {
    if (od_fseek(dataFile.get(), i, indexTable, d, &stored) <= 0) {
      ModuleLogSeek("CStoliki::SaveTable", i, HostFileNameText(HostGetOpenFileName(dataFile.get())), false);
      failed = true;
      break;
    }
    if (!SameTable(stored, *rec)) continue;
    // The record number, the state flags and the reserved bytes stay as
    // stored; the screens change the rest.
    TableRecord merged = *rec;
    merged.number = stored.number;
    merged.state = stored.state;
    std::memcpy(merged.reserved, stored.reserved, sizeof merged.reserved);
    HostUpdateRegisterSums(d, &stored, -1);
    if (za_fseek(dataFile.get(), i, indexTable, d, &merged) > 0) {
      HostUpdateRegisterSums(d, &merged, 1);
      result = 1;
    } else {
      HostUpdateRegisterSums(d, &stored, 1);
      ModuleLogLine("CStoliki::SaveTable", "za_fseek", HostFileNameText(HostGetOpenFileName(dataFile.get())), false);
      result = -1;
    }
    break;
  }
  HostWriteRegisterSums(d, dataFile.get());
  if (result != 0) return result;
  // A scan cut short may have missed the stored record: appending would
  // make a second record of the same table.
  if (failed) return -1;
  TableRecord fresh = *rec;
  fresh.number = 0;
  if (Nowy_rekord(dataFile.get(), indexFile, &indexTable, &recordCount, nullptr, GASTRO_STOLIKI, d, &fresh,
                  hostapi::kAppendToOpenFiles) < 0) {
    ModuleLogLine("CStoliki::SaveTable", "Nowy_rekord", HostFileNameText(HostGetOpenFileName(dataFile.get())), false);
    return -1;
  }
  return 0;
}

int CStoliki::DeleteTable(TableRecord* rec) {
  MESORA_TRACE(-610110);
  if (!dataFile || !rec) return -1;
  RegisterDescriptor* d = TablesDescriptor();
  HostReadRegisterSums(d, dataFile.get());
  int result = 0;
  TableRecord stored;
  for (int32_t i = 0; i < recordCount; ++i) {
    if (od_fseek(dataFile.get(), i, indexTable, d, &stored) <= 0) break;
    if (!SameTable(stored, *rec)) continue;
    *rec = stored;
    if (HostDeleteRegisterRecord(indexTable, indexTable[i] - 1, d, &recordCount, dataFile.get(), indexFile, 0) > 0) {
      HostUpdateRegisterSums(d, &stored, -1);
      result = 1;
    } else {
      ModuleLogLine("CStoliki::DeleteTable", "HostDeleteRegisterRecord",
                    HostFileNameText(HostGetOpenFileName(dataFile.get())), false);
      result = -1;
    }
    break;
  }
  HostWriteRegisterSums(d, dataFile.get());
  return result;
}

int CStoliki::HallMask(uint32_t mask[4]) {
  MESORA_TRACE(-610111);
  mask[0] = 0;
  if (Open(1) < 0) return -1;
  if (recordCount <= 0) {
    Close();
    return 0;
  }
  const bool ok = ScanFile<TableRecord>(dataFile, recordCount, TablesDescriptor(), [&](const TableRecord& rec) {
    if (rec.hall >= 1 && rec.hall <= 99 && rec.table != 0) mask[rec.hall / 32] |= 1u << (rec.hall % 32);
  });
  Close();
  if (!ok) {
    mask[0] = mask[1] = mask[2] = mask[3] = 0;
    return -1;
  }
  int halls = 0;
  for (int w = 0; w < 4; ++w) halls += __builtin_popcount(mask[w]);
  return halls;
}

int CStoliki::LoadOperatorTables(int operatorNo) {
  MESORA_TRACE(-610112);
  operatorNumber = operatorNo;
  RegisterDescriptor* d = WaiterTablesDescriptor();
  char name[kPathSize];
  if (!OperatorListFileName(operatorNo, name)) return -1;
  int64_t time = 0, size = 0;
  if (HostFileStamp(name, &time, &size) == 1 && operatorListOwner == operatorNo && time == operatorListTime &&
      size == operatorListSize)
    return 0;
  for (int32_t k = 0; k < tableCount; ++k) tables[k].number = 0;
  SAFEFILE list;
  int32_t count = 0;
  OpenRegisterFile(&list, GASTRO_STOLIKI_OPERATORA, name, d, &count);
  if (!list.IsOpen()) {
    ModuleLogLine("CStoliki::LoadOperatorTables", "OpenRegisterFile", HostFileNameText(name), false);
    return -1;
  }
  // The stamp of what is read (the open makes a missing list).
  const bool stamped = HostFileStamp(name, &time, &size) == 1;
  BufferedRegisterFile file(list.Detach());
  const bool ok = ScanFile<WaiterTableRecord>(file, count, d, [&](const WaiterTableRecord& rec) {
    if (rec.hall == 0 || rec.table == 0) return;
    for (int32_t k = 0; k < tableCount; ++k)
      if (tables[k].hall == rec.hall && tables[k].table == rec.table) tables[k].number = 1;
  });
  file.Close();
  operatorListOwner = operatorNo;
  if (!ok) {
    // A list read only in part would take tables away from the waiter:
    // no table is marked, and the list is read again on the next call.
    for (int32_t k = 0; k < tableCount; ++k) tables[k].number = 0;
    operatorListTime = operatorListSize = 0;
    ReportUnreadRegister("CStoliki::LoadOperatorTables", name);
    return -1;
  }
  operatorListTime = stamped ? time : 0;
  operatorListSize = stamped ? size : 0;
  return 1;
}

int CStoliki::SaveOperatorTables() {
  MESORA_TRACE(-610113);
  if (operatorNumber == 0) return 0;
  RegisterDescriptor* d = WaiterTablesDescriptor();
  char name[kPathSize];
  if (!OperatorListFileName(operatorNumber, name)) return -1;
  SAFEFILE data, index;
  int32_t count = 0;
  int32_t* table = nullptr;
  OpenRegisterFile(&data, GASTRO_STOLIKI_OPERATORA, name, d, &count);
  if (!data.IsOpen()) {
    ModuleLogLine("CStoliki::SaveOperatorTables", "OpenRegisterFile", HostFileNameText(name), false);
    return -1;
  }
  OpenIndexFile(name, &index, nullptr, count, &table, 0);
  FILE* file = data.Detach();
  FILE* idx = index.Detach();
  if (!idx) {
    ModuleLogLine("CStoliki::SaveOperatorTables", "OpenIndexFile", HostFileNameText(name), false);
    HostCloseRegisterFiles(1, &table, &file, nullptr);
    return -1;
  }
  // Removal: the records of the hall worked on (of all halls when it is
  // negative) and the empty ones.
  bool cleared = true;
  WaiterTableRecord rec;
  for (int32_t i = 0; i < count;) {
    if (od_fseek(file, i, table, d, &rec) <= 0) {
      cleared = false;
      break;
    }
    if (currentHall < 0 || rec.hall == 0 || rec.hall == currentHall) {
      if (HostDeleteRegisterRecord(table, table[i] - 1, d, &count, file, idx, 0) <= 0) {
        cleared = false;
        break;
      }
      continue;  // the same position holds the next record now
    }
    ++i;
  }
  int result = 1;
  if (!cleared) {
    // Appending over records that were not removed would keep tables the
    // user took away beside the new ones: the list stays as it was left.
    ModuleLogLine("CStoliki::SaveOperatorTables", "HostDeleteRegisterRecord", HostFileNameText(name), false);
    result = -1;
  } else {
    auto* current = static_cast<WaiterTableRecord*>(d->currentRecord);
    for (int32_t k = 0; k < tableCount; ++k) {
      if (tables[k].number != 1) continue;
      std::memset(current, 0, sizeof *current);
      current->hall = tables[k].hall;
      current->table = tables[k].table;
      if (Nowy_rekord(file, idx, &table, &count, nullptr, GASTRO_STOLIKI_OPERATORA, d, current,
                      hostapi::kAppendToOpenFiles) < 0) {
        ModuleLogLine("CStoliki::SaveOperatorTables", "Nowy_rekord", HostFileNameText(name), false);
        result = -1;
        break;
      }
    }
  }
  HostCloseRegisterFiles(1, &table, &file, &idx);
  return result;
}

int CStoliki::IsOperatorTable(int operatorNo, int hall, int table) {
  MESORA_TRACE(-610114);
  RegisterDescriptor* d = WaiterTablesDescriptor();
  char name[kPathSize];
  if (!OperatorListFileName(operatorNo, name)) return 0;
  SAFEFILE list;
  int32_t count = 0;
  OpenRegisterFile(&list, GASTRO_STOLIKI_OPERATORA, name, d, &count);
  if (!list.IsOpen()) return 0;
  BufferedRegisterFile file(list.Detach());
  int found = 0;
  const int16_t h = static_cast<int16_t>(hall), t = static_cast<int16_t>(table);
  ScanFile<WaiterTableRecord>(file, count, d, [&](const WaiterTableRecord& rec) {
    if (!found && rec.hall == h && rec.table == t) found = 1;
  });
  return found;
}

int FindHallOfTable(int table, char* message, int messageSize) {
  MESORA_TRACE(-610115);
  char own[256];
  char* text = message ? message : own;
  const int size = message ? messageSize : static_cast<int>(sizeof own);
  if (size > 0) text[0] = 0;
  if (table == 0) return 0;
  int found = 0, hall = 0;
  {
    CStoliki tables;
    if (tables.Open(1) > 0) {
      const TableRecord* rec = tables.CurrentRecord();
      for (int32_t i = 0; i < tables.recordCount; ++i) {
        if (tables.ReadRecord(i) != 0) break;
        if (rec->table == table && rec->hall != 0) {
          ++found;
          hall = rec->hall;
        }
      }
      tables.Close();
    }
  }
  if (found == 1) return hall;
  char formatted[256];
  if (found > 1) {
    std::snprintf(formatted, sizeof formatted,
                  "Numer stolika: %d występuje wielokrotnie.\nNie można ustalić na której sali."_mz, table);
  } else {
    std::snprintf(formatted, sizeof formatted, "Brak stolika o numerze %d"_mz, table);
  }
  if (size > 0) PutText(text, static_cast<size_t>(size), formatted);
  if (!message) ShowMessageBox("Ostrzeżenie"_mz, own, 0x4001);
  return found > 1 ? -2 : -1;
}

void DescribePrintedTable(PrintContextRecord* c) {
  MESORA_TRACE(-41170);
  CStoliki tables;
  if (tables.Open(1) != 1) return;
  TableRecord wanted{};
  wanted.hall = c->hall;
  wanted.table = c->table;
  TableRecord found = wanted;
  tables.FindRecord(&found);
  tables.Close();
  // FindRecord leaves the record as it was when the table is not stored.
  if (std::memcmp(&found, &wanted, sizeof found) != 0)
    PutText(c->tableDescription, FieldText(found.description).c_str());
}

}  // namespace mesora
