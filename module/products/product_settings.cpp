/*
 * Keeps the dialog's settings as comma-separated lines in one section of the host's ini file:
 * new-product defaults, their change marks, the list filter and the last position. IniFileCall
 * reads with mode 1 and writes with mode 2. The defaults and the marks share kSlots, which ties
 * each place in the text to a place in the block. Values are checked on reading, so a missing or
 * damaged line falls back to zeros or empty texts.
 */
#include "module/products/product_settings.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "module/core/settings_store.h"
#include "module/inc/trace.h"

namespace mesora {

namespace {

constexpr const char* kSection = "Gastro";

// Where each stored default sits in the block (byte offset) and its width.
struct DefaultSlot {
  // Counted from the start of ProductDefaults.
  int offset;
  int low, high;
};
// The rows follow the order of the stored text, not of the block: the seventh number is the
// printer mask at offset 20, the eighth the check at offset 2. Reordering them would give settings
// already stored another meaning.
constexpr DefaultSlot kSlots[16] = {
    {0, 0, 1},  {4, 0, 1},  {6, 0, 1},  {8, 0, 1},  {10, 0, 1},  {12, 0, 1},      {20, 0, 0xFFF}, {2, 0, 1},
    {14, 0, 1}, {16, 0, 1}, {22, -1, 449}, {18, 0, 1}, {24, 0, 2}, {26, 0, 7}, {28, 0, 100000}, {32, 0, 1},
};

// A value outside its range becomes 0 and is not clamped: colour 9 gives 0, not 7.
int Clean(int v, const DefaultSlot& s) { return v == INT_MIN || v < s.low || v > s.high ? 0 : v; }

// Ten values for one scan: the host's scanner takes up to 16 addresses.
int Read16(const char* key, int v[16]) {
  // INT_MIN marks a number the scan did not fill, so it can be told from a stored 0.
  for (int i = 0; i < 16; ++i) v[i] = INT_MIN;
  return IniFileCall(1, kSection, key, "%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%ld,%d", &v[0], &v[1], &v[2], &v[3],
                     &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10], &v[11], &v[12], &v[13], &v[14], &v[15]);
}

void Write16(const char* key, const int v[16]) {
  IniFileCall(2, kSection, key, "%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%ld,%d", v[0], v[1], v[2], v[3], v[4], v[5],
              v[6], v[7], v[8], v[9], v[10], v[11], v[12], v[13], v[14], v[15]);
}

// A text stored for a "%s" read: quoted when it has a comma (a quote
// inside it then becomes an apostrophe, as the read ends at a quote).
std::string StoredText(const char* text) {
  // For example, a "b", c is stored as "a 'b', c" with the outer quotes included. A text that
  // starts with a quote is wrapped too, even without a comma.
  std::string t = text;
  if (t.find(',') == std::string::npos && (t.empty() || t[0] != '"')) return t;
  for (char& c : t)
    if (c == '"') c = '\'';
  return "\"" + t + "\"";
}

}  // namespace

void ReadProductDefaults(ProductDefaults& out) {
  MESORA_TRACE(-64610);
  out = ProductDefaults{};
  int v[16];
  Read16("TowDefault", v);
  auto* bytes = reinterpret_cast<uint8_t*>(&out);
  for (int i = 0; i < 16; ++i) {
    const int value = Clean(v[i], kSlots[i]);
    // The discount is the one four-byte field; its range goes up to 100000, too large for 16 bits.
    if (kSlots[i].offset == 28) {
      const int32_t d = value;
      std::memcpy(bytes + 28, &d, 4);
    } else {
      const int16_t s = static_cast<int16_t>(value);
      std::memcpy(bytes + kSlots[i].offset, &s, 2);
    }
  }
}

void WriteProductDefaults(const ProductDefaults& values) {
  MESORA_TRACE(-64611);
  const auto* bytes = reinterpret_cast<const uint8_t*>(&values);
  int v[16];
  for (int i = 0; i < 16; ++i) {
    if (kSlots[i].offset == 28) {
      int32_t d;
      std::memcpy(&d, bytes + 28, 4);
      v[i] = d;
    } else if (kSlots[i].offset == 20) {
      uint16_t p;
      std::memcpy(&p, bytes + 20, 2);
      v[i] = p;
    } else {
      int16_t s;
      std::memcpy(&s, bytes + kSlots[i].offset, 2);
      v[i] = s;
    }
  }
  Write16("TowDefault", v);
}

void ReadDefaultMarks(int16_t marks[16]) {
  MESORA_TRACE(-64612);
  int v[16];
  Read16("TowDefaultMask", v);
  // The INT_MIN test comes first, because a missing number is not zero and would otherwise count
  // as marked.
  for (int i = 0; i < 16; ++i) marks[i] = v[i] == INT_MIN ? 0 : (v[i] != 0);
}

void WriteDefaultMarks(const int16_t marks[16]) {
  MESORA_TRACE(-64613);
  int v[16];
  for (int i = 0; i < 16; ++i) v[i] = marks[i] != 0;
  Write16("TowDefaultMask", v);
}

// Stored marks are in text order, the form's in block order: stored[6], the printers' mark, goes
// to form.marks[10].
void MarksToForm(const int16_t stored[16], GroupDefaultsForm& form) {
  for (int i = 0; i < 16; ++i) {
    // The last slot's value offset 32 would give index 16, past the array; the form keeps that
    // mark at byte 30, index 15.
    const int offset = i == 15 ? 30 : kSlots[i].offset;
    form.marks[offset / 2] = stored[i];
  }
}

void MarksFromForm(const GroupDefaultsForm& form, int16_t stored[16]) {
  for (int i = 0; i < 16; ++i) {
    const int offset = i == 15 ? 30 : kSlots[i].offset;
    stored[i] = form.marks[offset / 2];
  }
}

void ReadProductFilter(ProductFilterBlock& out) {
  MESORA_TRACE(-64614);
  out = ProductFilterBlock{};
  int position = 0;
  // Each width is one less than its array, which leaves room for the terminator.
  IniFileCall(1, kSection, "FiltrTowar", "%d,%100s,%16s,%40s", &position, out.name, out.symbol, out.group);
  out.position = static_cast<int16_t>(position < 0 || position > 0x7FFF ? 0 : position);
}

void WriteProductFilter(const ProductFilterBlock& filter) {
  MESORA_TRACE(-64615);
  // The temporary strings live until the whole call ends, so their c_str() pointers stay valid for
  // it.
  IniFileCall(2, kSection, "FiltrTowar", "%d,%s,%s,%s", static_cast<int>(filter.position),
              StoredText(filter.name).c_str(), StoredText(filter.symbol).c_str(), StoredText(filter.group).c_str());
}

void ReadLastPosition(int& groupIndex, int& productIndex) {
  MESORA_TRACE(-64616);
  int g = 0, p = 0;
  IniFileCall(1, kSection, "TowLastPos", "%d,%d", &g, &p);
  // Negative positions become 0, but there is no upper check, so the caller must compare both with
  // the current lists.
  groupIndex = g < 0 ? 0 : g;
  productIndex = p < 0 ? 0 : p;
}

void WriteLastPosition(int groupIndex, int productIndex) {
  MESORA_TRACE(-64617);
  IniFileCall(2, kSection, "TowLastPos", "%d,%d", groupIndex, productIndex);
}

}  // namespace mesora
