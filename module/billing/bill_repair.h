#pragma once
// Repair of the bill registers: lists of order identifiers, the order file
// names, and the service operations that re-create lost open bills, count
// bills kept twice and move one bill to the closed ones by hand.
#include <cstddef>
#include <cstdint>

#include "module/inc/growable_array.h"
#include "module/inc/order_records.h"

namespace mesora {

// A list of order identifiers grown `step` entries at a time.
class GrowArray {
 public:
  explicit GrowArray(int step = 1024) : step_(step > 0 ? step : 1) {}
  // Appends: the index of the new item, -1 when memory ran out.
  int addByValue(uint32_t value);
  // Inserts into an ascending list where it belongs (binary search); a
  // value already there is not inserted again: its index. -1 when memory
  // ran out.
  int InsertSorted(uint32_t value);
  // Room for one item at index (those from it move up): index, or -1
  // (memory, or index past the end).
  int InsertAt(int index);
  // Room for `more` items beyond the count: false when memory ran out.
  bool Reserve(int more);
  // Ascending order.
  void Sort();
  // Whether the ascending list holds the value (binary search).
  bool Contains(uint32_t value) const;
  void Clear() { items_.Free(); }

  int count() const { return static_cast<int>(items_.size()); }
  int capacity() const { return static_cast<int>(items_.capacity()); }
  int step() const { return step_; }
  uint32_t operator[](int i) const { return items_[static_cast<size_t>(i)]; }
  uint32_t& operator[](int i) { return items_[static_cast<size_t>(i)]; }

 private:
  int step_;
  GrowableArray<uint32_t> items_;
};

// The number of an order file name: letter (any case) + decimal digits +
// extension (any case, with its point). -1 for any other name, and for a
// number beyond the int range.
int ParseOrderFileNumber(const char* name, char letter, const char* extension);
// Adjacent equal pairs of an ascending list.
int CountDuplicates(const GrowArray& sorted);
// Items of b equal to an item of a (both ascending).
int CountCommonValues(const GrowArray& a, const GrowArray& b);
int CompareUnsigned(const void* a, const void* b);
int CompareInts(const void* a, const void* b);

// Re-creates the open bills of orders whose order file exists but which
// neither bill register holds; shows its result.
void SerwisoweOdtworzenieRachunkowOtwartych();
// Counts bills kept twice in the open or closed register, or in both;
// shows the counts.
void XSerwisoweOdtworzenieRachunkowOtwartych(void* owner);
// Asks, then moves the bill to the closed ones without a document.
void ServiceMoveBillToClosed(const OrderHeaderRecord* bill);

}  // namespace mesora
