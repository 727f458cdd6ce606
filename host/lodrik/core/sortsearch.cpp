// The host's sort and search over arrays of fixed-size records.
#include "hostapi/sortsearch.h"

#include <algorithm>
#include <cstring>
#include <vector>

CSortSearchBase::~CSortSearchBase() = default;

int CSortSearchBase::CompareSort(const void*, const void*) { return 0; }

int CSortSearchBase::CompareSearch(const void* key, const void* record) { return CompareSort(key, record); }

void CSortSearchBase::Sort(void* records, int count, int recordSize) {
  if (!records || count < 2 || recordSize <= 0) return;
  auto* base = static_cast<char*>(records);
  const size_t size = static_cast<size_t>(recordSize);
  // Records already in order (as registers kept sorted usually are) are
  // what the stable sort would give back: one pass tells.
  int inOrder = 1;
  while (inOrder < count && CompareSort(base + size * static_cast<size_t>(inOrder),
                                        base + size * static_cast<size_t>(inOrder - 1)) >= 0)
    ++inOrder;
  if (inOrder == count) return;
  // A merge sort of positions: stable, and it only ever compares positions
  // inside the array, whatever the comparator answers.
  std::vector<int> order(static_cast<size_t>(count)), work(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) order[static_cast<size_t>(i)] = i;
  for (int width = 1; width < count; width *= 2) {
    for (int lo = 0; lo < count; lo += 2 * width) {
      const int mid = std::min(lo + width, count), hi = std::min(lo + 2 * width, count);
      int a = lo, b = mid, out = lo;
      while (a < mid && b < hi) {
        const int pa = order[static_cast<size_t>(a)], pb = order[static_cast<size_t>(b)];
        if (CompareSort(base + size * static_cast<size_t>(pb), base + size * static_cast<size_t>(pa)) < 0) {
          work[static_cast<size_t>(out++)] = pb;
          ++b;
        } else {
          work[static_cast<size_t>(out++)] = pa;
          ++a;
        }
      }
      while (a < mid) work[static_cast<size_t>(out++)] = order[static_cast<size_t>(a++)];
      while (b < hi) work[static_cast<size_t>(out++)] = order[static_cast<size_t>(b++)];
    }
    order.swap(work);
  }
  std::vector<char> sorted(size * static_cast<size_t>(count));
  for (int i = 0; i < count; ++i)
    std::memcpy(sorted.data() + size * static_cast<size_t>(i), base + size * static_cast<size_t>(order[static_cast<size_t>(i)]), size);
  std::memcpy(base, sorted.data(), sorted.size());
}

void* CSortSearchBase::Search(const void* key, const void* records, int count, int recordSize) {
  if (!records || count <= 0 || recordSize <= 0) return nullptr;
  auto* base = static_cast<const char*>(records);
  const size_t size = static_cast<size_t>(recordSize);
  int lo = 0, hi = count;  // the first record not below the key
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (CompareSearch(key, base + size * static_cast<size_t>(mid)) > 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  if (lo < count && CompareSearch(key, base + size * static_cast<size_t>(lo)) == 0)
    return const_cast<char*>(base + size * static_cast<size_t>(lo));
  return nullptr;
}
