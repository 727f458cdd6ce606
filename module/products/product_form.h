#pragma once
// The products dialog's form and the routines that carry its data: the
// form record bound to template 31840, the kind table, the form's
// exchange with catalogue entries and the host's product record, the
// default option blocks, the filter block and the list rows.
#include <cstddef>
#include <cstdint>
#include <string>

#include "module/products/product_records.h"

namespace mesora {

inline constexpr int kProductsTemplate = 31840;
inline constexpr int kProductListTemplate = 31853;
inline constexpr int kProductDefaultsTemplate = 31878;
inline constexpr int kGroupDefaultsTemplate = 31885;

#pragma pack(push, 1)

// The form of the products dialog, in the order of the template's data
// controls; the last four values have no control.
struct ProductFormRecord {
  int16_t groupIndex;    // list 16642: display index of the group
  int16_t productIndex;  // list 16643: display position in the group
  char search[21];       // 16646
  int16_t warehouse;     // 16660
  int16_t group;         // 17157
  int16_t kind;          // 16710: the kind code while shown, the stored type after ReadForm
  char name[121];        // 16652
  char symbol[17];       // 16654
  char unit[6];          // 16656
  char classification[15];  // 16650 (PKWIU)
  int16_t vat;           // 17153
  double prices[3];      // 16662, 16672, 16682: amounts as shown (entries keep x 10,000)
  int32_t discount;      // 16712, thousandths of a percent
  int16_t availability;  // 16708
  double purchasePrice;  // 16684, as shown
  int16_t switches[10];  // 16692, 16698, 16693 .. 16697, 16699, 16700, 16701
  uint16_t printers;     // 16732 .. 16743
  int16_t nextGroup;     // 17237
  int16_t afterChoice;   // 16762
  int16_t reserved1;
  int16_t pizza;
  int16_t reserved2;
  int16_t colour;  // 0 none, 1-7 = A-G
};
static_assert(sizeof(ProductFormRecord) == 264);
static_assert(offsetof(ProductFormRecord, warehouse) == 25 && offsetof(ProductFormRecord, name) == 31 &&
              offsetof(ProductFormRecord, prices) == 192 && offsetof(ProductFormRecord, switches) == 230 &&
              offsetof(ProductFormRecord, afterChoice) == 254);
// The part the template binds (everything up to the after-choice action).
inline constexpr std::size_t kProductFormBoundSize = offsetof(ProductFormRecord, reserved1);
// What "no entry" clears: from the warehouse field to the end.
static_assert(sizeof(ProductFormRecord) - offsetof(ProductFormRecord, warehouse) == 239);

// The default option values of new products ("TowDefault"), the data of
// template 31878 and the first part of 31885.
struct ProductDefaults {
  int16_t checks[10];  // offsets 0-18: the ten option switches (DefaultFlagBits order)
  uint16_t printers;   // 20
  int16_t nextGroup;   // 22
  int16_t afterChoice; // 24
  int16_t colour;      // 26
  int32_t discount;    // 28
  int16_t availability;  // 32
};
static_assert(sizeof(ProductDefaults) == 34);

// Template 31885: the defaults and a change mark for each.
struct GroupDefaultsForm {
  ProductDefaults values;
  int16_t marks[16];  // at the offsets of the values; discount 28, availability 30
};
static_assert(sizeof(GroupDefaultsForm) == 66);

// The filter of the product list (template 31853): "FiltrTowar".
struct ProductFilterBlock {
  int16_t position;
  char name[101];
  char symbol[17];
  char group[41];
  uint16_t kinds;  // the kind boxes (kKindArticles ...); not stored
};
static_assert(sizeof(ProductFilterBlock) == 163);

// One (group, display position) pair of the filter's result.
struct FilterHit {
  int group;
  int position;
};

#pragma pack(pop)

// Filter kinds: articles (types 0 and 3), add-ons, sets; 0 every product.
inline constexpr int kKindArticles = 0x1, kKindAddOns = 0x2, kKindSets = 0x4;
bool TypeInKinds(int type, int kinds);

// The option bits of the ten check-box fields of a defaults block in field
// order, and of the form's ten switches in control order.
inline constexpr uint16_t kDefaultFlagBits[10] = {0x0004, 0x0200, 0x0008, 0x0010, 0x0020,
                                                  0x0040, 0x0080, 0x0800, 0x1000, 0x2000};
inline constexpr uint16_t kFormSwitchBits[10] = {0x0004, 0x0200, 0x0008, 0x0010, 0x0020,
                                                 0x0040, 0x0080, 0x0800, 0x1000, 0x2000};
uint16_t FlagsFromChecks(const short checks[10]);
uint16_t ApplyCheckMask(const short marks[10], const short checks[10], uint16_t flags);

// The kind choice: the stored type (row of the type table) and the code the
// choice shows it under. A value in no row is left as it is.
struct ProductTypeRow {
  int16_t type;
  int16_t code;
  const char* name;  // Mazovia
};
extern const ProductTypeRow ProductTypeTable[20];
int KindCodeOfType(int type);
int TypeOfKindCode(int code);
// The choice's options (" name\n" per code, in code order), Mazovia.
std::string KindChoiceText();

void FormToEntry(const ProductFormRecord& form, ProductEntry& entry);
// Without an entry the form is cleared from the warehouse field on.
void EntryToForm(const ProductEntry* entry, ProductFormRecord& form);
// 1 a host field differs, 2 only a restaurant option differs, 0 none.
int CompareFormWithEntry(const ProductFormRecord& form, const ProductEntry& entry);
// Puts an entry's fields into the host's 1,024-byte product record (the
// others stay as they are); null clears the record.
void EntryToHostRecord(const ProductEntry* entry, void* record);

// A copy's name: an ending "_<digits>" of an earlier copy is dropped, then
// "_<number>" appended when the name stays below 120 characters.
std::string CopyName(const char* name, int number);

// Case-blind substring search (both sides upper-cased by the host): the
// place of the match in text, or null.
const char* FindTextNoCase(const char* text, const char* pattern);

// The style code of a product row: "" article, "\x04" set, "\x05" add-on,
// "\x06" not available.
const char* RowStyleCode(const ProductEntry& entry);
// Marks a search match in a row: code 2 before it and the row's style
// code (or 1) after it. Unchanged when the text is not found.
std::string MarkSearchMatch(const std::string& row, const char* search, const char* styleCode);

}  // namespace mesora
