#pragma once
// The hall's list work: duplicating decor elements and the reservation form.
#include <cstdint>
#include <cstdio>

#include "hostapi/register_descriptor.h"
#include "module/floor/reservations_list.h"
#include "module/inc/reservation_record.h"

namespace mesora {

inline constexpr int kDuplicateElementTemplate = 31939;
inline constexpr int kReservationTemplate = 31948;
inline constexpr int kNewReservationTemplate = 31950;

// A hall decor element (register 1875): the fields the list works with.
namespace hall_element {
inline constexpr size_t kX = 4, kY = 6, kLayer = 20, kGroup = 143, kNumber = 264;
// The bytes a copy takes over (the element number follows them).
inline constexpr size_t kRecordSize = 264;
}  // namespace hall_element

int16_t HallElementNumber(const void* element);

// How F4 "Duplikuj" copies: shifted by (shiftX, shiftY), the current
// element alone (group 0) or every element of the group.
struct HallElementCopy {
  int shiftX = 0, shiftY = 0;
  int group = 0;
};

struct HallElementStats {
  int highestNumber = 0;
  int highestGroup = 0;
  int highestLayer = 0;
  int lowestGroupLayer = -1;  // of the group asked for; -1 when it has none
};
HallElementStats HallElementScan(const void* const* elements, int count, int group);

// The copy of an element: the next number, shifted, on the layer above
// everything (one element) or moved up as a block into a new group.
void MakeHallElementCopy(void* copy, const void* source, const HallElementCopy& how, const HallElementStats& stats,
                         int number);
// Duplicates the current element or every element of a group under the
// file's lock: each copy takes the first empty record (number 0) or is
// appended. The copies made, -1 when the register could not be locked or
// read (nothing is changed then).
int DuplicateHallElements(FILE* file, FILE* indexFile, RegisterDescriptor* descriptor, const void* current,
                          const HallElementCopy& how);

#pragma pack(push, 1)
// The form of 31950 "Podaj parametry nowej rezerwacji".
struct NewReservationPlace {
  int16_t hall;
  int16_t table;
};
static_assert(sizeof(NewReservationPlace) == 4);
#pragma pack(pop)

// The number of the first stored reservation of the hall and table whose
// period overlaps the form's, 0 none, -1 the register could not be read
// to its end, -2 the user stopped the search.
int FindOverlappingReservation(FILE* file, RegisterDescriptor* descriptor, const ReservationForm& wanted, int hall,
                               int table);

}  // namespace mesora
