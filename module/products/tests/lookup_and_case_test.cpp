// The load's own lookups and name casing give what the readers and the
// host give: the cursor over a sorted option array finds the record the
// binary search finds, in any order of lookups, and a name is cased as the
// host's functions case it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "hostapi/host_slots.h"
#include "module/products/groups.h"
#include "module/products/options.h"

namespace mesora {
namespace {

// An option reader holding the records given, sorted as after a load.
class HeldOptions : public CNoweOpcjeTowarow {
 public:
  explicit HeldOptions(const std::vector<ProductOptionRecord>& records) {
    for (const ProductOptionRecord& r : records) records_.Append(r, 16);
    Sort();
  }
};

ProductOptionRecord Option(int16_t warehouse, int16_t id, uint16_t flags) {
  ProductOptionRecord r{};
  r.warehouse = warehouse;
  r.productId = id;
  r.flags = flags;
  return r;
}

using Key = std::pair<int16_t, int16_t>;  // warehouse, product id

TEST(ProductKeyCursor, FindsWhatTheBinarySearchFindsInAnyOrderOfLookups) {
  // Keys with gaps, repeated keys (told apart by their flags), negative
  // numbers, and a key at either end.
  std::vector<ProductOptionRecord> records;
  uint16_t n = 0;
  for (int16_t id = -3; id <= 40; ++id)
    for (int16_t w = 0; w < 4; ++w) {
      if ((id * 7 + w) % 3 == 0) continue;
      records.push_back(Option(w, id, ++n));
      if ((id + w) % 5 == 0) records.push_back(Option(w, id, ++n));
    }
  std::shuffle(records.begin(), records.end(), std::mt19937(7));
  HeldOptions reader(records);

  std::vector<Key> all;
  for (int16_t w = -1; w <= 4; ++w)
    for (int16_t id = -5; id <= 42; ++id) all.push_back({w, id});
  std::vector<Key> shuffled = all;
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(11));
  std::vector<Key> repeated;
  for (const Key& k : all) repeated.insert(repeated.end(), {k, k, {k.first, int16_t(k.second + 3)}, k});
  const std::vector<std::pair<const char*, std::vector<Key>>> orders = {
      {"as the load asks", all},
      {"backwards", std::vector<Key>(all.rbegin(), all.rend())},
      {"at random", shuffled},
      {"repeated and skipping", repeated},
  };
  for (const auto& [name, keys] : orders) {
    SCOPED_TRACE(name);
    ProductKeyCursor cursor(reader.Records(), reader.Count());
    int found = 0;
    for (const Key& k : keys) {
      const ProductOptionRecord* expected = reader.Find(k.first, k.second);
      ASSERT_EQ(cursor.Find(k.first, k.second), expected) << "warehouse " << k.first << ", product " << k.second;
      found += expected != nullptr;
    }
    EXPECT_GT(found, 0);
  }
  // No records at all: nothing is found.
  ProductKeyCursor none(static_cast<ProductOptionRecord*>(nullptr), 0);
  EXPECT_EQ(none.Find(0, 1), nullptr);
}

TEST(NameCase, CasesEveryCharacterAsTheHostDoes) {
  std::string every;
  for (int c = 1; c < 256; ++c) every += static_cast<char>(c);
  const std::vector<std::string> names = {every, std::string(every.rbegin(), every.rend()), "żółta ŁÓDŹ", "a", ""};
  for (short letterCase : {0, 1, 2, 3, -1}) {
    for (const std::string& name : names) {
      SCOPED_TRACE("case " + std::to_string(letterCase) + ", name of " + std::to_string(name.size()));
      std::string expected = name;
      if (!expected.empty()) {
        if (letterCase == 0) {
          HostUpperCase(expected.data());
          HostFoldCase(expected.data() + 1);
        } else if (letterCase == 1) {
          HostFoldCase(expected.data());
        } else if (letterCase == 2) {
          HostUpperCase(expected.data());
        }
      }
      std::string cased = name;
      ApplyNameCase(cased.data(), letterCase);
      EXPECT_EQ(cased, expected);
      std::string again = name;
      NameCase{letterCase}(again.data());
      EXPECT_EQ(again, expected);
    }
  }
}

}  // namespace
}  // namespace mesora
