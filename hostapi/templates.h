#pragma once
// The module's dialog template block as the host receives it.
//
// Stored form (byte-exact, little-endian): a 32-bit length counting the
// template bytes that follow it, the templates back to back, then the four
// characters "DLG0". A template: size word (bytes after the size and count
// words), control count, 0xFFFF, template id, style word, 0, column and row
// of a fixed position, width, height, 32-bit 0, title (Mazovia, zero-ended),
// then its controls. A control: type, id, group bits (8), flag bits (8), hot
// key, x, y, width, height, 32-bit extra word, caption. An input field
// (type 5) is preceded by its type and its length L and carries L - 20
// bytes of format record between its 20-byte header and its caption.
//
// The trailer and the hint tables hold pointers and are native structures.
#include <cstdint>

// One hint: its number and its text (Mazovia).
struct TemplateHint {
  uint16_t number;
  const char* text;
};

// A hint table handed over with the host menu entries.
struct TemplateHintTable {
  int32_t reserved;  // 0
  int32_t count;
  const TemplateHint* entries;
};

// What the module hands the host: sits behind the block's last template.
struct TemplateBlockTrailer {
  char magic[4];             // "DLG0"
  const uint8_t* block;      // the block's length word
  const char* modulePath;    // the module's path buffer
  int32_t hintCount;         // entries of the settings hint table
  const TemplateHint* hints;
};

namespace templates {

inline constexpr char kMagic[4] = {'D', 'L', 'G', '0'};

// Control types.
enum ControlType : uint16_t {
  kPushButton = 0,
  kRadioGroup = 1,
  kCheckBox = 2,
  kLabel = 3,
  kArea = 4,
  kInputField = 5,
  kDropDown = 6,
  kFrame = 7,
};

// The group bit that marks a control as data-carrying where its type alone
// does not tell: a push button with it is a page tab, an area with it a
// list, a check box with it starts a new option-box cluster.
inline constexpr uint8_t kDataGroupBit = 0x20;

// Format flag of number fields, and the number kinds by their widths.
inline constexpr uint16_t kNumberFieldFlag = 0x40;
// Format flag of text fields whose text is shown masked (passwords).
inline constexpr uint16_t kMaskedFieldFlag = 0x80;
inline constexpr uint16_t kNumber16 = 6;    // int16
inline constexpr uint16_t kNumber32 = 10;   // int32 with implied decimals
inline constexpr uint16_t kNumber64 = 18;   // an amount, a double

// The extra word of a drop-down that offers one of the host's own lists in
// place of the options of its caption. The product groups: the host's
// groups in the host's order of groups, group 0 and every group with a
// name; the choice's data holds the group number, not the row.
inline constexpr uint32_t kHostListProductGroups = 1;
// The warehouses: each warehouse of the host's warehouse list that is in
// use, by its number; the data holds the warehouse number.
inline constexpr uint32_t kHostListWarehouses = 2;
// The VAT rates: each VAT code of the host's VAT table, shown by its rate;
// the data holds the VAT code.
inline constexpr uint32_t kHostListVat = 3;

}  // namespace templates
