/*
 * Converts operators between the stored WaiterRecord and the editor's OperatorEditorRecord, and
 * adds or copies operators through an edit callback. Both ways of storing follow one path: build
 * an editor record, let the callback change it, convert it back and store it only on a non-zero
 * answer. A number above 0 after editing means the operator was stored while the editor was open,
 * so he is saved in place instead of getting another number.
 */
#include "module/operators/operator_editor.h"

#include <cstdio>
#include <cstring>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/inc/trace.h"

namespace mesora {
namespace {

// Number, type, name, identifier and driver number: what every operator
// keeps through the editor.
template <class From, class To>
void CopyIdentity(const From& f, To* t) {
  // Serves both directions. The copy lengths come from the target, so the source arrays must be at
  // least as long; the forced last zero keeps both texts terminated.
  t->number = f.number;
  t->type = f.type;
  std::memcpy(t->name, f.name, sizeof t->name);
  std::memcpy(t->identifier, f.identifier, sizeof t->identifier);
  t->name[sizeof t->name - 1] = t->identifier[sizeof t->identifier - 1] = 0;
  t->driverNumber = f.driverNumber;
}

}  // namespace

void EditorRecordFromWaiter(const WaiterRecord& w, OperatorEditorRecord* e) {
  MESORA_TRACE(-112201);
  // Gives the bytes no copy below fills, such as reserved, a fixed value; CKelnerEdycja::Run
  // compares whole records with memcmp.
  std::memset(e, 0, sizeof *e);
  CopyIdentity(w, e);
  e->handheldPin = w.handheldPin;
  e->allowedPrices = w.allowedPrices;
  e->maxDiscount = w.maxDiscount;
  for (int i = 0; i < 9; ++i) e->rights[i] = RightsPair{-1, w.rights[i]};
  std::memcpy(e->buttonLayout, w.buttonLayout, sizeof e->buttonLayout);
  std::memcpy(e->groupAccess, w.groupAccess, sizeof e->groupAccess);
  e->closingWord = w.closingWord;
}

void WaiterFromEditorRecord(const OperatorEditorRecord& e, WaiterRecord* w) {
  MESORA_TRACE(-112202);
  std::memset(w, 0, sizeof *w);
  CopyIdentity(e, w);
  // The early return relies on the memset above: prices, discount, PIN, button layout and group
  // access of a driver stay zero.
  if (e.type == kOperatorDriver) {
    w->rights[0] = kDriverRight;
    return;
  }
  w->allowedPrices = e.allowedPrices;
  w->maxDiscount = e.maxDiscount;
  for (int i = 0; i < 9; ++i) w->rights[i] = e.rights[i].word;
  w->handheldPin = e.handheldPin;
  std::memcpy(w->buttonLayout, e.buttonLayout, sizeof e.buttonLayout);
  std::memcpy(w->groupAccess, e.groupAccess, sizeof w->groupAccess);
  w->closingWord = e.closingWord;
}

// The two words go to rights[0] and rights[4]. A cook or an unknown type starts with both at 0.
void TypeRightsSet(int type, uint16_t* word1, uint16_t* word5) {
  switch (type) {
    case kOperatorWaiter:
    case kOperatorLocalWaiter: *word1 = 0xFFFD, *word5 = 0x2001; break;
    case kOperatorManager: *word1 = 0xFFFF, *word5 = 0xFFFF; break;
    case kOperatorDriver: *word1 = 0x0780, *word5 = 0x0100; break;
    default: *word1 = 0, *word5 = 0; break;
  }
}

const char* OperatorTypeText(int type) {
  switch (type) {
    case kOperatorWaiter: return "Kelner";
    case kOperatorManager: return "Menedżer"_mz;
    case kOperatorDriver: return "Kierowca";
    case kOperatorLocalWaiter: return "Oper.lokal";
    case kOperatorCook: return "Kucharz";
    default: return "Nieustalony";
  }
}

void OperatorRowText(const WaiterRecord& w, char* out, size_t size) {
  // Number 7, Jan, a waiter gives "7\x01\rJan\x01\r\x05Kelner\x01\r"; FillRowColumns splits this
  // text at each '\r'.
  std::snprintf(out, size, "%d\x01\r%.40s\x01\r\x05%s\x01\r", w.number, w.name, OperatorTypeText(w.type));
}

// Returned by reference so that the floor can assign it; null until then, which CopyOperator
// tests.
OperatorTablesCopy& InstalledOperatorTablesCopy() {
  static OperatorTablesCopy copy = nullptr;
  return copy;
}

int AddOperator(CKelner& operators, const OperatorEdit& edit) {
  MESORA_TRACE(-112203);
  WaiterRecord fresh{};
  std::memcpy(fresh.rights, kDefaultRights, sizeof fresh.rights);
  OperatorEditorRecord record;
  EditorRecordFromWaiter(fresh, &record);
  // An empty callback counts as a cancelled edit; calling it would throw.
  if (!edit || !edit(&record)) return 0;
  WaiterRecord edited;
  WaiterFromEditorRecord(record, &edited);
  // Stored already while edited (his tables were chosen): saved in place.
  const int saved = edited.number > 0 ? operators.SaveOperator(&edited) : operators.SaveNewOperator(&edited);
  // The number is read after saving, since a new operator has none before.
  return saved == 0 ? edited.number : -1;
}

int CopyOperator(CKelner& operators, int sourceNumber, const OperatorEdit& edit) {
  MESORA_TRACE(-112204);
  WaiterRecord source{};
  if (operators.FindOperatorByNumber(&source, sourceNumber) <= 0) return 0;
  // With the number cleared, a number above 0 after the edit can only come from the editor.
  source.number = 0;
  std::memset(source.identifier, 0, sizeof source.identifier);
  source.handheldPin = 0;
  OperatorEditorRecord record;
  EditorRecordFromWaiter(source, &record);
  if (!edit || !edit(&record)) return 0;
  WaiterRecord edited;
  WaiterFromEditorRecord(record, &edited);
  // A copy stored while edited has the tables chosen for it then.
  if (edited.number > 0) return operators.SaveOperator(&edited) == 0 ? edited.number : -1;
  if (operators.SaveNewOperator(&edited) != 0) return -1;
  if (OperatorTablesCopy copy = InstalledOperatorTablesCopy()) copy(sourceNumber, edited.number);
  return edited.number;
}

}  // namespace mesora
