#pragma once
// The operator editor's record (the data of template 32184) and its
// conversions, the rights each type starts with, the list rows, and adding
// and copying operators so that nothing is stored before the editing is
// done: a cancelled add or copy leaves no operator behind, and the number
// of a new operator is drawn when it is stored, under a lock every station
// shares.
#include <cstddef>
#include <cstdint>
#include <functional>

#include "module/operators/kelner.h"

namespace mesora {

#pragma pack(push, 1)
struct RightsPair {
  int16_t pageMarker;  // 0 the page shown, -1 the others
  uint16_t word;
};
struct OperatorEditorRecord {
  int16_t number;
  int16_t type;
  char name[41];
  char identifier[41];
  int16_t driverNumber;
  int32_t handheldPin;
  uint16_t allowedPrices;
  int32_t maxDiscount;
  RightsPair rights[9];
  uint8_t reserved[100];
  uint8_t buttonLayout[54];
  uint16_t groupAccess[450];
  int16_t closingWord;
};
static_assert(sizeof(OperatorEditorRecord) == 1190);
static_assert(offsetof(OperatorEditorRecord, rights) == 98);
static_assert(offsetof(OperatorEditorRecord, buttonLayout) == 234);
static_assert(offsetof(OperatorEditorRecord, closingWord) == 1188);
#pragma pack(pop)

// A driver's only right: word 1 = 0x0400.
inline constexpr uint16_t kDriverRight = 0x0400;

void EditorRecordFromWaiter(const WaiterRecord& from, OperatorEditorRecord* to);
// After editing: a driver keeps number, type, name, identifier, driver
// number and rights word 1 = 0x0400 only; every other type all fields.
void WaiterFromEditorRecord(const OperatorEditorRecord& from, WaiterRecord* to);
// Rights words 1 and 5 of a type chosen in the editor.
void TypeRightsSet(int type, uint16_t* word1, uint16_t* word5);

// The row of the operator list: "%d\x01\r%s\x01\r\x05%s\x01\r" with the
// number, name and type text.
const char* OperatorTypeText(int type);
void OperatorRowText(const WaiterRecord& w, char* out, size_t size);

// The editor: answers non-zero when it changed the record.
using OperatorEdit = std::function<int(OperatorEditorRecord* record)>;

// "Dodaj": a cleared operator with the built-in rights edited; stored
// (with the first free number drawn then) only when the editor changed it
// (or in place when the editor stored him to give him tables).
// The new number, 0 when nothing was stored, -1 when storing failed.
int AddOperator(CKelner& operators, const OperatorEdit& edit);
// "Kopiuj": the chosen operator's data without identifier and handheld PIN,
// edited; stored under a new number (with the chosen one's tables copied)
// only when the editor changed it. The new number, 0 or -1 as above.
int CopyOperator(CKelner& operators, int sourceNumber, const OperatorEdit& edit);

// Copies the table assignment of one operator to another; installed by the
// floor (the tables belong to it). Null: nothing copied.
using OperatorTablesCopy = int (*)(int fromNumber, int toNumber);
OperatorTablesCopy& InstalledOperatorTablesCopy();

}  // namespace mesora
