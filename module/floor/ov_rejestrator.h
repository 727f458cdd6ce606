#pragma once
// OvRejestrator: a growable registry of pointers that owns what it holds.
// It starts with no storage; when full it takes a new block of whole
// memory pages (unit x ((capacity x pointer size + unit + 39) / unit)
// bytes, unit = the host's page unit), copies the pointers over and gives
// the old block back. Items are deleted when the registry is cleared or
// destroyed. No lock: one thread uses it.
#include <sys/mman.h>

#include <cstddef>
#include <cstring>

#include "hostapi/host_slots.h"

namespace mesora {

// Step, Owns and the two flags after them are the registry's settings as
// its users name them; Owns != 0 deletes the items on Clear.
template <class T, int Step, int Owns, int Flag1, int Flag2>
class OvRejestrator {
  static_assert(sizeof(T) == sizeof(void*), "the registry holds pointers");

 public:
  OvRejestrator() = default;
  ~OvRejestrator() { Clear(); }
  OvRejestrator(const OvRejestrator&) = delete;
  OvRejestrator& operator=(const OvRejestrator&) = delete;

  // Appends the item; its index, or -1 when no memory could be had (the
  // caller keeps the item).
  int Add(T item) {
    if (count_ == capacity_ && !Grow()) return -1;
    items_[count_] = item;
    return count_++;
  }
  int ItemCount() const { return count_; }
  int Capacity() const { return capacity_; }
  size_t BlockBytes() const { return blockBytes_; }
  T At(int i) const { return i >= 0 && i < count_ ? items_[i] : T{}; }
  // Deletes owned items and gives the block back.
  void Clear() {
    if constexpr (Owns != 0) {
      for (int i = 0; i < count_; ++i) delete items_[i];
    }
    if (items_) ::munmap(items_, blockBytes_);
    items_ = nullptr;
    count_ = capacity_ = 0;
    blockBytes_ = 0;
  }

 private:
  bool Grow() {
    const int unitAnswer = HostPageUnit();
    const size_t unit = unitAnswer > 0 ? static_cast<size_t>(unitAnswer) : 4096;
    const size_t bytes = unit * ((static_cast<size_t>(capacity_) * sizeof(T) + unit + 39) / unit);
    void* block = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) return false;
    if (items_) {
      std::memcpy(block, items_, static_cast<size_t>(count_) * sizeof(T));
      ::munmap(items_, blockBytes_);
    }
    items_ = static_cast<T*>(block);
    blockBytes_ = bytes;
    // The capacity counts whole pointers of the block, whatever their size.
    capacity_ = static_cast<int>(bytes / sizeof(T));
    return true;
  }

  T* items_ = nullptr;
  int count_ = 0;
  int capacity_ = 0;
  size_t blockBytes_ = 0;
};

}  // namespace mesora
