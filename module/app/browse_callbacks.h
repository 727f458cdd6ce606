#pragma once
// The callbacks of the module's registers in the host's list windows. The
// host calls a register's callback (descriptor slot `browse`) before it
// acts on a key or a list event; the answer 0 lets the host go on with its
// own action, 1 makes it skip it.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "hostapi/register_descriptor.h"

namespace mesora {

// The keyboard words and list events the callbacks tell apart.
namespace listkey {
inline constexpr int kEnter = 13, kCtrlP = 16, kCtrlW = 23;
inline constexpr int kF4 = 0x3E00, kF5 = 0x3F00, kF6 = 0x4000, kF7 = 0x4100, kF8 = 0x4200, kF9 = 0x4300,
                     kF10 = 0x4400, kF11 = -0x7B00, kF12 = -0x7A00;
inline constexpr int kIns = 0x5200, kDel = 0x5300;
inline constexpr int kCtrlF2 = 0x5F00, kCtrlF3 = 0x6000, kCtrlF4 = 0x6100, kCtrlF5 = 0x6200, kCtrlF6 = 0x6300,
                     kCtrlF7 = 0x6400;
inline constexpr int kCode147 = 147, kCode0500 = 0x0500;
inline constexpr int kListOpens = 2001, kRecordAccepted = 2004, kPrint1 = 2009, kPrint2 = 2010, kListCloses = 2012;
// Posted to the running list: redraw its rows.
inline constexpr int kRefresh = -5;
}  // namespace listkey

// The eleven arguments of one call, with the row under the cursor.
struct ListCall {
  int code;
  int registerType;
  int* recordCount;
  void** records;
  void* recordBeforeEdit;
  RegisterDescriptor* descriptor;
  int** indexTable;
  void* dataFile;
  void* indexFile;
  short editKind;
  short* reload;

  // The row under the cursor (from the descriptor's list positions), -1
  // when the list holds none.
  int CurrentRow() const;
  // That row's record (null when there is none).
  void* Current() const;
  // The record number in the file of the row under the cursor.
  int32_t CurrentRecordNumber() const;
};

// A field of a record by its offset (records are packed byte images).
template <typename T>
T FieldAt(const void* record, size_t offset) {
  T v;
  std::memcpy(&v, static_cast<const char*>(record) + offset, sizeof v);
  return v;
}
template <typename T>
void SetFieldAt(void* record, size_t offset, T v) {
  std::memcpy(static_cast<char*>(record) + offset, &v, sizeof v);
}

// The logged-in user lacks the right (area, action); the host tells him.
bool RightDenied(int area, int action);
// A yes/no question (style 0x10006): true for yes.
bool AskYesNo(const char* caption, const char* text);

// The protocol's small steps: redraw the list and answer 0.
int RefreshList();
// A nested list over register `type` (its file of `number`) with the
// descriptor `descriptorId`, opened between the running list's suspend and
// resume. `byFile` opens it through the host's browse of a named file.
int OpenNestedList(const ListCall& call, int type, int number, int descriptorId, bool byFile = true);

// The callbacks of the general registers.
int BrowseOperators(int code, int registerType, int* recordCount, void** records, void* recordBeforeEdit,
                    RegisterDescriptor* descriptor, int** indexTable, void* dataFile, void* indexFile,
                    short editKind, short* reload);
int BrowseWaiterTables(int code, int registerType, int* recordCount, void** records, void* recordBeforeEdit,
                       RegisterDescriptor* descriptor, int** indexTable, void* dataFile, void* indexFile,
                       short editKind, short* reload);
int BrowseWorkTime(int code, int registerType, int* recordCount, void** records, void* recordBeforeEdit,
                   RegisterDescriptor* descriptor, int** indexTable, void* dataFile, void* indexFile, short editKind,
                   short* reload);
int BrowseTables(int code, int registerType, int* recordCount, void** records, void* recordBeforeEdit,
                 RegisterDescriptor* descriptor, int** indexTable, void* dataFile, void* indexFile, short editKind,
                 short* reload);
int BrowseKitchenItems(int code, int registerType, int* recordCount, void** records, void* recordBeforeEdit,
                       RegisterDescriptor* descriptor, int** indexTable, void* dataFile, void* indexFile,
                       short editKind, short* reload);
int BrowseProductOptions(int code, int registerType, int* recordCount, void** records, void* recordBeforeEdit,
                         RegisterDescriptor* descriptor, int** indexTable, void* dataFile, void* indexFile,
                         short editKind, short* reload);
int BrowseProductSets(int code, int registerType, int* recordCount, void** records, void* recordBeforeEdit,
                      RegisterDescriptor* descriptor, int** indexTable, void* dataFile, void* indexFile,
                      short editKind, short* reload);
int BrowseReservations(int code, int registerType, int* recordCount, void** records, void* recordBeforeEdit,
                       RegisterDescriptor* descriptor, int** indexTable, void* dataFile, void* indexFile,
                       short editKind, short* reload);
int BrowseHallElements(int code, int registerType, int* recordCount, void** records, void* recordBeforeEdit,
                       RegisterDescriptor* descriptor, int** indexTable, void* dataFile, void* indexFile,
                       short editKind, short* reload);
int BrowseStreetZones(int code, int registerType, int* recordCount, void** records, void* recordBeforeEdit,
                      RegisterDescriptor* descriptor, int** indexTable, void* dataFile, void* indexFile,
                      short editKind, short* reload);
int BrowseNoAction(int code, int registerType, int* recordCount, void** records, void* recordBeforeEdit,
                   RegisterDescriptor* descriptor, int** indexTable, void* dataFile, void* indexFile, short editKind,
                   short* reload);

// The callbacks of the bill registers.
int BrowseOpenBills(int code, int registerType, int* recordCount, void** records, void* recordBeforeEdit,
                    RegisterDescriptor* descriptor, int** indexTable, void* dataFile, void* indexFile,
                    short editKind, short* reload);
int BrowseOrderItems(int code, int registerType, int* recordCount, void** records, void* recordBeforeEdit,
                     RegisterDescriptor* descriptor, int** indexTable, void* dataFile, void* indexFile,
                     short editKind, short* reload);
int BrowseClosedBills(int code, int registerType, int* recordCount, void** records, void* recordBeforeEdit,
                      RegisterDescriptor* descriptor, int** indexTable, void* dataFile, void* indexFile,
                      short editKind, short* reload);

// Puts every callback into its descriptor's slot (1268-1286).
void InstallBrowseCallbacks();
// The callback in that descriptor's slot, as installed (null for none).
RegisterBrowseCallback InstalledBrowseCallback(int descriptorId);

}  // namespace mesora
