#pragma once
// A compact read-only multimap from 64-bit keys to values, for the
// catalogue's lookup indexes: the values of a key lie next to each other in
// the order they were added, and one open-addressing table of slots finds
// them, so a lookup touches two small arrays instead of scattered nodes.
#include <algorithm>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace mesora {

template <class Value>
class FlatIndex {
 public:
  // Builds from (key, value) pairs; values of one key keep their order.
  void Build(std::vector<std::pair<uint64_t, Value>> pairs) {
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    values_.clear();
    values_.reserve(pairs.size());
    size_t distinct = 0;
    for (size_t i = 0; i < pairs.size(); ++i) distinct += i == 0 || pairs[i].first != pairs[i - 1].first;
    size_t size = 16;
    while (size < distinct * 2) size *= 2;
    slots_.assign(size, Slot{});
    mask_ = size - 1;
    for (size_t i = 0; i < pairs.size();) {
      size_t end = i;
      while (end < pairs.size() && pairs[end].first == pairs[i].first) values_.push_back(pairs[end++].second);
      size_t at = Spread(pairs[i].first) & mask_;
      while (slots_[at].count) at = (at + 1) & mask_;
      slots_[at] = {pairs[i].first, uint32_t(i), uint32_t(end - i), pairs[i].second};
      i = end;
    }
  }
  void Clear() {
    slots_.clear();
    values_.clear();
  }
  bool Empty() const { return slots_.empty(); }
  // Starts loading the slot a lookup of the key begins at, so that lookups
  // in several indexes wait for memory once instead of one after another.
  void Prefetch(uint64_t key) const {
    if (!slots_.empty()) __builtin_prefetch(&slots_[Spread(key) & mask_]);
  }
  // The values of a key (none when it is missing).
  std::span<const Value> Find(uint64_t key) const {
    if (slots_.empty()) return {};
    for (size_t at = Spread(key) & mask_;; at = (at + 1) & mask_) {
      const Slot& s = slots_[at];
      if (!s.count) return {};
      // A key's only value is read from its slot.
      if (s.key == key) return s.count == 1 ? std::span<const Value>(&s.first, 1) : std::span<const Value>(values_.data() + s.start, s.count);
    }
  }

 private:
  struct Slot {
    uint64_t key = 0;
    uint32_t start = 0, count = 0;
    Value first{};
  };
  static size_t Spread(uint64_t key) {
    key ^= key >> 33;
    key *= 0xff51afd7ed558ccdULL;
    key ^= key >> 33;
    return size_t(key);
  }
  std::vector<Slot> slots_;
  std::vector<Value> values_;
  size_t mask_ = 0;
};

}  // namespace mesora
