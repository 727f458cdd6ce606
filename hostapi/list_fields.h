#pragma once
// Where a list column's value lies in its register's record: the list
// window of the host reads each column from its field, with the column's
// display type and format word (the descriptor's tables). The module hands
// one entry per column to HostRegisterColumnFields.
#include <cstdint>

#pragma pack(push, 1)
struct ListColumnField {
  uint16_t offset;  // byte offset in the record; 0xFFFF: no field (the row number)
  uint16_t size;    // bytes of the field (a text's whole field with its end)
};
#pragma pack(pop)
static_assert(sizeof(ListColumnField) == 4);

inline constexpr uint16_t kListNoField = 0xFFFF;
// Set in `size`: the field is a secret (a PIN, a card's code), shown
// masked in the list and typed masked in its edit form.
inline constexpr uint16_t kListMaskedField = 0x8000;

// Format words of list columns. Below kListFirstCompoundFormat a fixed
// code of how the field's value is written; from it on, an id the host's
// format registry (HostRegisterColumnFormat) gave for a compound format
// record of the module (values shown as texts or flag letters).
inline constexpr uint16_t kListFormatPlain = 0;        // as the display type says
inline constexpr uint16_t kListFormatMoney = 1;        // a double x 10,000, two decimals
inline constexpr uint16_t kListFormatThousandths = 2;  // an integer of thousandths, three decimals
inline constexpr uint16_t kListFormatDate = 3;         // a host date text "YY.MM.DD"
inline constexpr uint16_t kListFormatTime = 4;         // a host time text "HH:MM:SS"
inline constexpr uint16_t kListFormatShortTime = 5;    // a time text shown as "HH:MM"
inline constexpr uint16_t kListFormatPercent = 6;      // a percent in thousandths
inline constexpr uint16_t kListFirstCompoundFormat = 0x100;

// A compound format record (HostRegisterColumnFormat): kind 1 flag letters
// (texts[i] for bit i, shown side by side), kind 2 a list of value texts
// (texts[v - firstValue] for the value v).
struct ListFormatRecord {
  uint16_t kind;
  uint16_t count;
  uint16_t firstValue;
  const char* const* texts;
};
