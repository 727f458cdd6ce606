#pragma once
// The main table view's list of tables that need a visit: one heap block
// (null while empty) of a count, a capacity and capacity entries of 6 bytes
// (8 + 6 × capacity bytes).
#include <cstdint>

#pragma pack(push, 1)
struct NoticeEntry {
  int16_t hall;
  int16_t table;
  int16_t reservation;  // 0 for a ready order
};
static_assert(sizeof(NoticeEntry) == 6);

struct NoticeList {
  int32_t count;
  int32_t capacity;
  // capacity entries follow
};
static_assert(sizeof(NoticeList) == 8);
#pragma pack(pop)

inline NoticeEntry* NoticeEntries(NoticeList* list) {
  return reinterpret_cast<NoticeEntry*>(reinterpret_cast<char*>(list) + sizeof(NoticeList));
}
inline const NoticeEntry* NoticeEntries(const NoticeList* list) {
  return reinterpret_cast<const NoticeEntry*>(reinterpret_cast<const char*>(list) + sizeof(NoticeList));
}
