#pragma once
// CSortSearchBase: the host's sort and binary search over arrays of
// fixed-size records, steered by the deriving class's two comparators. A
// host class, linked from the host core library.
class __attribute__((visibility("default"))) CSortSearchBase {
 public:
  CSortSearchBase() = default;
  virtual ~CSortSearchBase();
  // Two records of the array: <0, 0 or >0. The default answers 0.
  virtual int CompareSort(const void* a, const void* b);
  // The search key against one record; the default is CompareSort.
  virtual int CompareSearch(const void* key, const void* record);

  // Sorts count records of recordSize bytes in place, ascending by
  // CompareSort; records that compare equal keep their order. A comparator
  // that is not consistent never makes the sort leave the array.
  void Sort(void* records, int count, int recordSize);
  // The first record (in array order) for which CompareSearch answers 0 in
  // an array sorted by the same key, or null.
  void* Search(const void* key, const void* records, int count, int recordSize);
};
