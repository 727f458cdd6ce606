#pragma once
// One growable array of stored records: a heap block grown by realloc in
// the caller's steps, records copied by value. The block can be handed to
// the host as a pointer and a count (data(), size()).
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <utility>

namespace mesora {

// Where a failed growth is told: routine, buffer name, bytes asked for,
// success. The module's log puts its "safe_realloc" line here.
using GrowthLog = void (*)(const char* routine, const char* bufferName, unsigned bytes, bool ok);
inline GrowthLog& GrowthLogHook() {
  static GrowthLog hook = nullptr;
  return hook;
}

// How record blocks are reallocated: std::realloc, or in tests one that
// fails. Order line lists (raw blocks of the order) grow through it too.
using GrowthRealloc = void* (*)(void* block, size_t bytes);
inline GrowthRealloc& GrowthReallocHook() {
  static GrowthRealloc reallocate = [](void* block, size_t bytes) { return std::realloc(block, bytes); };
  return reallocate;
}

template <class T>
class GrowableArray {
  static_assert(std::is_trivially_copyable_v<T>, "stored records are copied by value");

 public:
  GrowableArray() = default;
  ~GrowableArray() { std::free(data_); }
  GrowableArray(const GrowableArray&) = delete;
  GrowableArray& operator=(const GrowableArray&) = delete;
  GrowableArray(GrowableArray&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)),
        size_(std::exchange(other.size_, 0)),
        capacity_(std::exchange(other.capacity_, 0)) {}
  GrowableArray& operator=(GrowableArray&& other) noexcept {
    if (this != &other) {
      std::free(data_);
      data_ = std::exchange(other.data_, nullptr);
      size_ = std::exchange(other.size_, 0);
      capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
  }

  // Room for at least `capacity` records. False when memory ran out: the
  // records stay as they were, and with a routine given the failure is
  // logged under the routine's and the buffer's names.
  bool Reserve(size_t capacity, const char* routine = nullptr, const char* bufferName = nullptr) {
    if (capacity <= capacity_) return true;
    const size_t bytes = capacity * sizeof(T);
    void* grown = GrowthReallocHook()(static_cast<void*>(data_), bytes);
    if (!grown) {
      if (routine && GrowthLogHook()) GrowthLogHook()(routine, bufferName ? bufferName : "", unsigned(bytes), false);
      return false;
    }
    data_ = static_cast<T*>(grown);
    capacity_ = capacity;
    return true;
  }
  // Room for one more record, growing by `step` records when full (an
  // append after it cannot fail).
  bool MakeRoom(size_t step, const char* routine = nullptr, const char* bufferName = nullptr) {
    return size_ < capacity_ || Reserve(capacity_ + (step ? step : 1), routine, bufferName);
  }
  // Appends a copy of the record, growing by `step` records when full.
  bool Append(const T& record, size_t step, const char* routine = nullptr, const char* bufferName = nullptr) {
    if (!MakeRoom(step, routine, bufferName)) return false;
    std::memcpy(static_cast<void*>(data_ + size_), &record, sizeof(T));
    ++size_;
    return true;
  }
  // The place of the next record, for making it in place: valid after
  // MakeRoom until the array grows; Count() then takes it in.
  T* NextPlace() { return data_ + size_; }
  void Count() { ++size_; }
  // Takes in n records made in place (n <= capacity() - size()).
  void Count(size_t n) { size_ += n; }
  // Inserts a copy of the record before position i (i <= size()).
  bool Insert(size_t i, const T& record, size_t step, const char* routine = nullptr,
              const char* bufferName = nullptr) {
    if (i > size_ || !MakeRoom(step, routine, bufferName)) return false;
    std::memmove(static_cast<void*>(data_ + i + 1), data_ + i, (size_ - i) * sizeof(T));
    std::memcpy(static_cast<void*>(data_ + i), &record, sizeof(T));
    ++size_;
    return true;
  }
  // Removes the record at position i; those after it move up.
  void Erase(size_t i) {
    if (i >= size_) return;
    std::memmove(static_cast<void*>(data_ + i), data_ + i + 1, (size_ - i - 1) * sizeof(T));
    --size_;
  }
  // Keeps the first n records (n <= size()).
  void Truncate(size_t n) {
    if (n < size_) size_ = n;
  }
  // No records; the block stays for the next load.
  void Clear() { size_ = 0; }
  // No records and no block.
  void Free() {
    std::free(data_);
    data_ = nullptr;
    size_ = capacity_ = 0;
  }

  T* data() { return data_; }
  const T* data() const { return data_; }
  size_t size() const { return size_; }
  size_t capacity() const { return capacity_; }
  bool empty() const { return size_ == 0; }
  T& operator[](size_t i) { return data_[i]; }
  const T& operator[](size_t i) const { return data_[i]; }
  T* begin() { return data_; }
  T* end() { return data_ + size_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }

 private:
  T* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

}  // namespace mesora
