// The host's record sort: ascending by the comparator, records that compare
// equal in their order, whether the array came in order or not.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "hostapi/sortsearch.h"

namespace {

struct Keyed {
  int key;
  int position;  // where it stood before the sort
};

class ByKey : public CSortSearchBase {
 public:
  int CompareSort(const void* a, const void* b) override {
    ++compares;
    return static_cast<const Keyed*>(a)->key - static_cast<const Keyed*>(b)->key;
  }
  int compares = 0;
};

TEST(RecordSort, AscendingAndStableWhetherInOrderOrNot) {
  struct Case {
    const char* what;
    std::vector<int> keys;
  };
  std::vector<int> many(3000);
  for (size_t i = 0; i < many.size(); ++i) many[i] = int(i / 3);  // in order, runs of equal keys
  std::vector<int> lastOut = many;
  lastOut.back() = -1;  // in order up to the last record
  std::vector<int> firstOut = many;
  firstOut.front() = 5000;
  const Case cases[] = {
      {"empty", {}},
      {"one", {7}},
      {"in order with equal keys", many},
      {"all equal", std::vector<int>(50, 4)},
      {"descending", {9, 8, 8, 7, 3, 3, 1}},
      {"in order but the last", lastOut},
      {"in order but the first", firstOut},
      {"two swapped in the middle", {1, 2, 3, 5, 4, 6, 7}},
  };
  for (const Case& c : cases) {
    std::vector<Keyed> records;
    for (size_t i = 0; i < c.keys.size(); ++i) records.push_back({c.keys[i], int(i)});
    std::vector<Keyed> expected = records;
    std::stable_sort(expected.begin(), expected.end(), [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
    ByKey sorter;
    sorter.Sort(records.data(), int(records.size()), sizeof(Keyed));
    ASSERT_EQ(records.size(), expected.size()) << c.what;
    for (size_t i = 0; i < records.size(); ++i) {
      EXPECT_EQ(records[i].key, expected[i].key) << c.what << " at " << i;
      EXPECT_EQ(records[i].position, expected[i].position) << c.what << " at " << i;
    }
  }
  // An array in order is told by one pass.
  std::vector<Keyed> sorted;
  for (size_t i = 0; i < many.size(); ++i) sorted.push_back({many[i], int(i)});
  ByKey sorter;
  sorter.Sort(sorted.data(), int(sorted.size()), sizeof(Keyed));
  EXPECT_EQ(sorter.compares, int(sorted.size()) - 1);
}

}  // namespace
