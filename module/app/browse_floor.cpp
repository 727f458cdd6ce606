// The list callbacks of the hall: its decor elements (duplication) and the
// table reservations (editing one, adding one without overlaps).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "hostapi/registers.h"
#include "module/app/browse_callbacks.h"
#include "module/app/browse_floor.h"
#include "module/core/messages.h"
#include "module/core/opcje.h"
#include "module/core/register_catalogue.h"
#include "module/core/register_read.h"
#include "module/floor/rezerwacje.h"
#include "module/inc/reservation_record.h"
#include "module/inc/trace.h"
#include "module/orders/id_dok_zamowienia.h"

namespace mesora {

using namespace listkey;

// A number of 0 marks an empty record: a duplicate may take its place in the file, a newly
// accepted row gets its number by it, and F4 refuses to copy such a row.
int16_t HallElementNumber(const void* r) { return FieldAt<int16_t>(r, hall_element::kNumber); }

// Gathers in one pass what the next number, group and layer are built from. The three maxima start
// at 0, so an empty list gives 0 and the first element numbered from it gets 1. Null pointers are
// not tested here, so callers have to leave them out.
HallElementStats HallElementScan(const void* const* elements, int count, int group) {
  MESORA_TRACE(-23030);
  HallElementStats s;
  for (int i = 0; i < count; ++i) {
    const void* e = elements[i];
    const int number = FieldAt<int16_t>(e, hall_element::kNumber);
    const int layer = FieldAt<int16_t>(e, hall_element::kLayer);
    const int g = FieldAt<int16_t>(e, hall_element::kGroup);
    if (number > s.highestNumber) s.highestNumber = number;
    if (g > s.highestGroup) s.highestGroup = g;
    if (layer > s.highestLayer) s.highestLayer = layer;
    // The -1 start value lets the first member of the group set the minimum, whatever its layer.
    // Group 0 means no group was asked for, and the field then stays -1.
    if (group != 0 && g == group && (s.lowestGroupLayer < 0 || layer < s.lowestGroupLayer)) s.lowestGroupLayer = layer;
  }
  return s;
}

// The caller provides at least 266 bytes in the copy: the image of 264 bytes and the two-byte
// number behind it. The number comes from the caller because the statistics alone would give
// several copies in one run the same one.
void MakeHallElementCopy(void* copy, const void* source, const HallElementCopy& how, const HallElementStats& s,
                         int number) {
  MESORA_TRACE(-23031);
  std::memcpy(copy, source, hall_element::kRecordSize);
  SetFieldAt<int16_t>(copy, hall_element::kNumber, static_cast<int16_t>(number));
  const int layer = FieldAt<int16_t>(source, hall_element::kLayer);
  // A single copy goes one layer above the highest and keeps the group value it took over from the
  // source.
  if (how.group == 0) {
    SetFieldAt<int16_t>(copy, hall_element::kLayer, static_cast<int16_t>(s.highestLayer + 1));
  } else {
    const int low = s.lowestGroupLayer < 0 ? layer : s.lowestGroupLayer;
    // Moves the whole group above everything while keeping the distances inside it. With group
    // layers 3 and 5 and a highest layer of 9, the copies land on 3 + (9 - 3) + 1 = 10 and on 12.
    SetFieldAt<int16_t>(copy, hall_element::kLayer, static_cast<int16_t>(layer + (s.highestLayer - low) + 1));
    // The highest group is not raised between copies, so all copies of one run share the same new
    // group.
    SetFieldAt<int16_t>(copy, hall_element::kGroup, static_cast<int16_t>(s.highestGroup + 1));
  }
  SetFieldAt<int16_t>(copy, hall_element::kX,
                      static_cast<int16_t>(FieldAt<int16_t>(source, hall_element::kX) + how.shiftX));
  SetFieldAt<int16_t>(copy, hall_element::kY,
                      static_cast<int16_t>(FieldAt<int16_t>(source, hall_element::kY) + how.shiftY));
}

// Works in two phases: everything is read and the sources chosen before the first write, so a read
// failure leaves the register unchanged. A write failure later returns the number of copies
// already stored, and those stay in the file.
int DuplicateHallElements(FILE* file, FILE* indexFile, RegisterDescriptor* descriptor, const void* current,
                          const HallElementCopy& how) {
  MESORA_TRACE(-23032);
  if (!file || !descriptor || !current) return -1;
  if (HostLockFile(file) != 1) return -1;
  // Releases the lock on every return below, including the early ones after a failed read or
  // write.
  struct Unlock {
    FILE* f;
    ~Unlock() { HostUnlockFile(f); }
  } unlock{file};
  int32_t count = HostCountRegisterRecords(file);
  if (count < 0) return -1;
  // Every stored element, read once; a register that cannot be read to its
  // end is not changed.
  std::vector<std::vector<uint8_t>> stored(static_cast<size_t>(count),
                                           std::vector<uint8_t>(hall_element::kRecordSize + 2));
  std::vector<const void*> pointers;
  for (int32_t i = 0; i < count; ++i) {
    if (od_fseek(file, i, nullptr, descriptor, stored[static_cast<size_t>(i)].data()) != 1) {
      ReportUnreadRegister("BrowseHallElements", HostGetOpenFileName(file));
      return -1;
    }
    pointers.push_back(stored[static_cast<size_t>(i)].data());
  }
  // Taken under the lock and before any copy is written. Layers and groups keep this state for the
  // whole run; only the highest number moves on with each copy.
  HallElementStats s = HallElementScan(pointers.data(), count, how.group);
  std::vector<const void*> sources;
  if (how.group == 0) {
    sources.push_back(current);
  } else {
    for (const void* e : pointers)
      if (FieldAt<int16_t>(e, hall_element::kGroup) == how.group) sources.push_back(e);
  }
  // The copies go out one by one, each a whole record written in place or
  // appended, so a copy is never half stored.
  std::vector<std::vector<uint8_t>> copies;
  // The sources are copied out because they point into the stored buffers, which the loop below
  // overwrites and extends. The current record must therefore also be readable for 266 bytes.
  for (const void* src : sources) {
    const auto* bytes = static_cast<const uint8_t*>(src);
    copies.emplace_back(bytes, bytes + hall_element::kRecordSize + 2);
  }
  int made = 0;
  for (const std::vector<uint8_t>& src : copies) {
    std::vector<uint8_t> copy(hall_element::kRecordSize + 2, 0);
    MakeHallElementCopy(copy.data(), src.data(), how, s, s.highestNumber + 1);
    s.highestNumber += 1;
    int32_t at = -1;
    // With stored numbers 4, 0, 7 the first copy becomes number 8 in record 1, and the second
    // becomes 9 and is appended as record 3.
    for (int32_t i = 0; i < count; ++i)
      if (HallElementNumber(stored[static_cast<size_t>(i)].data()) == 0) {
        at = i;
        break;
      }
    if (at >= 0) {
      if (za_fseek(file, at, nullptr, descriptor, copy.data()) != 1) return made;
      // Keeps the image in memory in step with the file; otherwise the next copy would find the
      // same record empty and overwrite this one.
      std::memcpy(stored[static_cast<size_t>(at)].data(), copy.data(), copy.size());
    } else {
      int32_t* noTable = nullptr;
      const int appended = Nowy_rekord(file, indexFile, &noTable, &count, nullptr, GASTRO_ELEMENTY_SALI, descriptor,
                                       copy.data(), hostapi::kAppendOpenByHost);
      std::free(noTable);
      if (appended != 0) return made;
      // The append has raised the count, so the new record is the last. Adding its image keeps the
      // buffers as many as the count that the search runs over.
      at = count - 1;
      stored.push_back(copy);
    }
    ++made;
    if (how.group == 0) {
      HostRecordLock(file, 1, at);
      break;
    }
  }
  return made;
}

namespace {

#pragma pack(push, 1)
// Filled by the dialog as a raw byte block, so the order and width of the fields must match the
// template.
struct DuplicateForm {
  int16_t shiftX;
  int16_t shiftY;
  int16_t mode;  // 0 the current element, 1 a group
  int16_t group;
};
static_assert(sizeof(DuplicateForm) == 8);
#pragma pack(pop)

}  // namespace

// Handles two events: an accepted row without a number gets the next free one, and F4 duplicates.
// Every other code goes back to the host untouched.
int BrowseHallElements(int code, int registerType, int* recordCount, void** records, void* recordBeforeEdit,
                       RegisterDescriptor* descriptor, int** indexTable, void* dataFile, void* indexFile,
                       short editKind, short* reload) {
  MESORA_TRACE(-23033);
  const ListCall call{code,       registerType, recordCount, records,  recordBeforeEdit, descriptor,
                      indexTable, dataFile,     indexFile,   editKind, reload};
  void* cur = call.Current();
  if (code == kRecordAccepted) {
    if (cur && HallElementNumber(cur) == 0) {
      const int n = recordCount ? *recordCount : 0;
      std::vector<const void*> all;
      for (int i = 0; i < n; ++i)
        if (records[i]) all.push_back(records[i]);
      // The numbers come from the rows loaded in the list, not from the file. The new row still
      // holds 0 and does not affect the maximum: beside 1, 2 and 5 it becomes 6.
      const HallElementStats s = HallElementScan(all.data(), static_cast<int>(all.size()), 0);
      SetFieldAt<int16_t>(cur, hall_element::kNumber, static_cast<int16_t>(s.highestNumber + 1));
    }
    return 0;
  }
  if (code != kF4) return 0;
  if (!cur || HallElementNumber(cur) == 0) {
    ShowMessageBox("Uwaga", "W tej linii brak elementu", 1);
    return RefreshList();
  }
  DuplicateForm form{};
  if (HostRunDataDialog(kDuplicateElementTemplate, &form, nullptr) != 0x5001) return RefreshList();
  HallElementCopy how;
  how.shiftX = form.shiftX;
  how.shiftY = form.shiftY;
  how.group = form.mode == 1 ? form.group : 0;
  // Group 0 would mean "the current element alone" further down, so a group copy without a group
  // number has to stop here.
  if (form.mode == 1 && form.group == 0) return RefreshList();
  DuplicateHallElements(static_cast<FILE*>(dataFile), static_cast<FILE*>(indexFile), descriptor, cur, how);
  // Set whatever the result, since a run that broke off may already have stored some copies.
  if (reload) *reload = 1;
  return RefreshList();
}

// Reservations.

int FindOverlappingReservation(FILE* file, RegisterDescriptor* descriptor, const ReservationForm& wanted, int hall,
                               int table) {
  MESORA_TRACE(-23034);
  const int32_t count = HostCountRegisterRecords(file);
  if (count < 0) return -1;
  for (int32_t i = 0; i < count; ++i) {
    ReservationRecord r{};
    if (od_fseek(file, i, nullptr, descriptor, &r) != 1) return -1;
    // Empty records are skipped too, as their number 0 would be returned as "no overlap".
    if (r.number == 0 || r.hall != hall || r.table != table) continue;
    ReservationForm other;
    ReservationToForm(r, &other);
    if (PeriodsOverlap(&wanted, &other)) return r.number;
    if (HostProgressCancelled(0)) return -2;
  }
  return 0;
}

namespace {

// Asks for the period first and the place second, then searches for a collision under the file's
// lock. Each way out after locking has to unlock the file itself, as no guard object does it here.
int AddNewReservation(const ListCall& call) {
  MESORA_TRACE(-23035);
  COpcjeOgolne settings;
  FILE* file = static_cast<FILE*>(call.dataFile);
  // Both forms live outside the loop, so a user who goes back after a collision finds his entries
  // still filled in.
  ReservationForm form{};
  NewReservationPlace place{};
  for (;;) {
    if (HostRunDataDialog(kReservationTemplate, &form, HostEdge<&ReservationEndTimeHandler, 0>) != 0x5001) return RefreshList();
    if (HostRunDataDialog(kNewReservationTemplate, &place, nullptr) != 0x5001) return RefreshList();
    if (!file) return RefreshList();
    if (HostLockFile(file) != 1) {
      ShowMessageBox("uwaga", "Rejestr rezerwacji jest zajęty. Proszę spróbować za chwilę."_mz, 1);
      return RefreshList();
    }
    const int found = FindOverlappingReservation(file, call.descriptor, form, place.hall, place.table);
    if (found == -1) {
      // Without reading every reservation nobody can tell it does not
      // collide: nothing is added.
      HostUnlockFile(file);
      ReportUnreadRegister("BrowseReservations", HostGetOpenFileName(file));
      return RefreshList();
    }
    if (found == -2) {
      HostUnlockFile(file);
      return RefreshList();
    }
    // A collision only warns: the answer 0x5006 adds the reservation anyway, any other returns to
    // the first form.
    if (found > 0 &&
        ShowMessageBoxF("uwaga", "Rezerwacja na ten okres już jest (nowa koliduje z rezerwacja nr %d)!"_mz, 0x41,
                        found) != 0x5006) {
      HostUnlockFile(file);
      continue;
    }
    HostUnlockFile(file);
    ReservationRecord r{};
    FormToReservation(form, &r);
    // Hall and table come from the second form; the record only carries over what the first form
    // held.
    AddReservation(r.startDate, r.startTime, r.endDate, r.endTime, r.name, place.hall, place.table, 0, settings,
                   file, static_cast<FILE*>(call.indexFile), call.recordCount, 0);
    if (call.reload) *call.reload = 1;
    return RefreshList();
  }
}

}  // namespace

// F4 edits the row in memory and F5 adds through the file, which is why only F5 asks for a reload.
int BrowseReservations(int code, int registerType, int* recordCount, void** records, void* recordBeforeEdit,
                       RegisterDescriptor* descriptor, int** indexTable, void* dataFile, void* indexFile,
                       short editKind, short* reload) {
  MESORA_TRACE(-23036);
  const ListCall call{code,       registerType, recordCount, records,  recordBeforeEdit, descriptor,
                      indexTable, dataFile,     indexFile,   editKind, reload};
  switch (code) {
    case kEnter:
      return HostRegisterRightDenied(registerType, 0, 1) || HostDenyWithoutRight(46, 8) ? RefreshList() : 0;
    case kF4: {
      auto* r = static_cast<ReservationRecord*>(call.Current());
      if (!r) return RefreshList();
      ReservationRecord copy;
      std::memcpy(&copy, r, sizeof copy);
      ReservationForm form;
      ReservationToForm(copy, &form);
      if (HostRunDataDialog(kReservationTemplate, &form, HostEdge<&ReservationEndTimeHandler, 0>) == 0x5001) {
        // Writing the form over a copy of the row, not over an empty record, preserves the fields
        // the conversion leaves alone. A cancelled dialog leaves the row as it was.
        FormToReservation(form, &copy);
        std::memcpy(r, &copy, sizeof copy);
      }
      return RefreshList();
    }
    case kF5:
      return AddNewReservation(call);
    default:
      return 0;
  }
}

}  // namespace mesora
