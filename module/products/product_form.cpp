/*
 * Moves product data between three shapes: the dialog's packed form, the in-memory catalogue entry
 * and the host's 1,024-byte record. FormToEntry and EntryToForm mirror each other and scale money
 * by 10,000, and CompareFormWithEntry reuses FormToEntry to tell which sort of field was changed.
 * Check boxes turn into flag bits through the bit tables in the header, and the type table gives
 * the kind choice its order. The remaining helpers name copies and mark up list rows. Nothing is
 * kept between calls.
 */
#include "module/products/product_form.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/inc/trace.h"

namespace mesora {

namespace {

// Takes the size from the destination array, so a longer text is cut to N - 1 characters and still
// ends in a zero.
template <std::size_t N>
void CopyField(char (&to)[N], const char* from) {
  std::snprintf(to, N, "%s", from);
}

// Stops at the terminator, so leftover bytes behind a shorter text do not count as a difference.
bool SameField(const char* a, const char* b, std::size_t n) { return std::strncmp(a, b, n) == 0; }

// Copies bytes because the record's money offsets, such as 239, are not multiples of eight.
void PutDouble(uint8_t* record, int offset, double v) { std::memcpy(record + offset, &v, sizeof v); }

// The form's money fields show amounts as typed; entries keep x 10,000.
double FromFormMoney(double v) { return std::round(v * 10000); }

}  // namespace

// Type 3 is both an article and an add-on, so it passes under either box. The boxes add up: one
// matching kind is enough.
bool TypeInKinds(int type, int kinds) {
  if (kinds == 0) return true;
  if ((kinds & kKindArticles) && (type == 0 || type == 3)) return true;
  if ((kinds & kKindAddOns) && IsAddOnType(type)) return true;
  if ((kinds & kKindSets) && IsSetType(type)) return true;
  return false;
}

uint16_t FlagsFromChecks(const short checks[10]) {
  MESORA_TRACE(-64600);
  // The fields may sit unaligned inside a packed block.
  short c[10];
  // Reading through a local copy keeps the loop on aligned shorts.
  std::memcpy(c, checks, sizeof c);
  uint16_t flags = 0;
  for (int i = 0; i < 10; ++i)
    if (c[i]) flags |= kDefaultFlagBits[i];
  return flags;
}

// Changes just the options that are marked; unmarked ones, and bits outside kDefaultFlagBits, keep
// their value. With flags 0x0204, a mark on field 0 alone and its check clear, the result is
// 0x0200.
uint16_t ApplyCheckMask(const short marks[10], const short checks[10], uint16_t flags) {
  MESORA_TRACE(-64601);
  short m[10], c[10];
  std::memcpy(m, marks, sizeof m);
  std::memcpy(c, checks, sizeof c);
  for (int i = 0; i < 10; ++i) {
    if (!m[i]) continue;
    if (c[i]) flags |= kDefaultFlagBits[i];
    else flags &= static_cast<uint16_t>(~kDefaultFlagBits[i]);
  }
  return flags;
}

// Row i must hold type i, because KindChoiceText uses a type as the row index. The codes must stay
// a permutation of 0 to 19, or the choice would lose or repeat an option.
const ProductTypeRow ProductTypeTable[20] = {
    {0, 0, "Artykuł"_mz},
    {1, 2, "Dodatek dostępny w swojej grupie"_mz},
    {2, 3, "Dodatek dostępny w każdej grupie"_mz},
    {3, 1, "Artykuł i jako dodatek widoczny w każdej grupie"_mz},
    {4, 5, "Zestaw z ceną własną (zestaw drukowany na paragonie)"_mz},
    {5, 7, "Zestaw z ceną wylicz. na podst. składn. (skł.na paragonie)"_mz},
    {6, 8, "Zestaw z ceną wylicz. na podst. składn. (zestaw na parag.)"_mz},
    {7, 10, "Dodatek dostępny w nadgrupie 1"_mz},
    {8, 11, "Dodatek dostępny w nadgrupie 2"_mz},
    {9, 12, "Dodatek dostępny w nadgrupie 3"_mz},
    {10, 13, "Dodatek dostępny w nadgrupie 4"_mz},
    {11, 14, "Dodatek dostępny w nadgrupie 5"_mz},
    {12, 15, "Dodatek dostępny w nadgrupie 6"_mz},
    {13, 16, "Dodatek dostępny w nadgrupie 7"_mz},
    {14, 17, "Dodatek dostępny w nadgrupie 8"_mz},
    {15, 18, "Dodatek dostępny w nadgrupie 9"_mz},
    {16, 19, "Dodatek dostępny w nadgrupie 10"_mz},
    {17, 9, "Zestaw pomocniczy (pobierane są tylko składniki do zamówienia)"_mz},
    {18, 6, "Zestaw z ceną własną (zestaw i składniki drukowane na paragonie)"_mz},
    {19, 4, "Zestaw z ceną własną (składniki drukowane na paragonie)"_mz},
};

// Searches the table by type: type 17 is shown under code 9, and a type of 20 comes back as 20.
int KindCodeOfType(int type) {
  for (const ProductTypeRow& r : ProductTypeTable)
    if (r.type == type) return r.code;
  return type;
}

int TypeOfKindCode(int code) {
  for (const ProductTypeRow& r : ProductTypeTable)
    if (r.code == code) return r.type;
  return code;
}

std::string KindChoiceText() {
  std::string out;
  for (int code = 0; code < 20; ++code) {
    out += ' ';
    // The loop runs over display codes, so each one is turned back into its type first: code 4
    // gives type 19, whose name sits in row 19.
    out += ProductTypeTable[TypeOfKindCode(code)].name;
    out += '\n';
  }
  return out;
}

// Overwrites just the fields the form carries; productId, category, code and stock, for instance,
// stay as the caller left them. The kind is copied untranslated, so form.kind must already be the
// stored type, not the display code.
void FormToEntry(const ProductFormRecord& form, ProductEntry& entry) {
  MESORA_TRACE(-64602);
  CopyField(entry.name, form.name);
  CopyField(entry.symbol, form.symbol);
  CopyField(entry.unit, form.unit);
  CopyField(entry.classification, form.classification);
  entry.vat = form.vat;
  entry.group = form.group;
  entry.warehouse = form.warehouse;
  // The form has three price levels, so levels 4 to 10 of pricesB are not touched. Rounding
  // removes the binary remainder of the product, so 19.99 becomes exactly 199900.
  for (int i = 0; i < 3; ++i) entry.pricesB[i] = FromFormMoney(form.prices[i]);
  entry.purchasePrice = FromFormMoney(form.purchasePrice);
  uint16_t flags = 0;
  for (int i = 0; i < 10; ++i)
    if (form.switches[i]) flags |= kFormSwitchBits[i];
  if (form.pizza) flags |= kPizzaSet;
  entry.flags = flags;
  entry.availability = form.availability;
  entry.defaultDiscount = form.discount;
  entry.type = form.kind;
  entry.printers = form.printers;
  entry.nextGroup = form.nextGroup;
  entry.afterChoice = form.afterChoice;
  entry.colour = form.colour;
  entry.freeComponents = form.reserved1;
  entry.maxComponents = form.reserved2;
}

// The kind goes out as the stored type; showing it in the choice takes a further step through
// KindCodeOfType.
void EntryToForm(const ProductEntry* entry, ProductFormRecord& form) {
  MESORA_TRACE(-64603);
  // Starts at the warehouse field so that the list positions and the search text in front of it
  // survive a change of product.
  std::memset(&form.warehouse, 0, sizeof form - offsetof(ProductFormRecord, warehouse));
  if (!entry) return;
  CopyField(form.name, entry->name);
  CopyField(form.symbol, entry->symbol);
  CopyField(form.unit, entry->unit);
  CopyField(form.classification, entry->classification);
  form.vat = entry->vat;
  form.group = entry->group;
  form.warehouse = entry->warehouse;
  for (int i = 0; i < 3; ++i) form.prices[i] = entry->pricesB[i] / 10000;
  form.purchasePrice = entry->purchasePrice / 10000;
  for (int i = 0; i < 10; ++i) form.switches[i] = (entry->flags & kFormSwitchBits[i]) ? 1 : 0;
  form.pizza = (entry->flags & kPizzaSet) ? 1 : 0;
  form.availability = entry->availability;
  form.discount = entry->defaultDiscount;
  form.kind = entry->type;
  form.printers = entry->printers;
  form.nextGroup = entry->nextGroup;
  form.afterChoice = entry->afterChoice;
  form.colour = entry->colour;
  form.reserved1 = entry->freeComponents;
  form.reserved2 = entry->maxComponents;
}

// Host fields are tested first, so 1 wins when both sorts of field differ. The form must hold the
// stored type, as for FormToEntry.
int CompareFormWithEntry(const ProductFormRecord& form, const ProductEntry& entry) {
  MESORA_TRACE(-64604);
  // A change of letter case is a change of the host's text too.
  if (!SameField(form.name, entry.name, sizeof form.name) || !SameField(form.symbol, entry.symbol, sizeof form.symbol) ||
      !SameField(form.unit, entry.unit, sizeof form.unit) ||
      !SameField(form.classification, entry.classification, sizeof form.classification))
    return 1;
  if (form.vat != entry.vat || form.group != entry.group || form.warehouse != entry.warehouse ||
      FromFormMoney(form.purchasePrice) != entry.purchasePrice)
    return 1;
  // Amounts are compared exactly, which works because the form's value is scaled and rounded the
  // same way as when it is saved.
  for (int i = 0; i < 3; ++i)
    if (FromFormMoney(form.prices[i]) != entry.pricesB[i]) return 1;
  // Converting into a copy applies the same rules as saving and leaves the caller's entry
  // unchanged.
  ProductEntry probe = entry;
  FormToEntry(form, probe);
  if (probe.flags != entry.flags || probe.printers != entry.printers || probe.nextGroup != entry.nextGroup ||
      probe.afterChoice != entry.afterChoice || probe.colour != entry.colour ||
      probe.defaultDiscount != entry.defaultDiscount || probe.availability != entry.availability ||
      probe.type != entry.type || probe.freeComponents != entry.freeComponents ||
      probe.maxComponents != entry.maxComponents)
    return 2;
  return 0;
}

// The caller passes a full record, normally one already filled, since stock, order limits and
// price levels 4 to 10 are not written here.
void EntryToHostRecord(const ProductEntry* entry, void* record) {
  MESORA_TRACE(-64605);
  auto* r = static_cast<uint8_t*>(record);
  if (!entry) {
    std::memset(r, 0, host_product::kRecordSize);
    return;
  }
  // The limits are the sizes of the entry's fields and include the terminator. They also fit the
  // layout: the name takes bytes 2 to 122 and the symbol starts at 123.
  std::snprintf(reinterpret_cast<char*>(r + host_product::kName), 121, "%s", entry->name);
  std::snprintf(reinterpret_cast<char*>(r + host_product::kSymbol), 17, "%s", entry->symbol);
  std::snprintf(reinterpret_cast<char*>(r + host_product::kCode), 17, "%s", entry->code);
  std::snprintf(reinterpret_cast<char*>(r + host_product::kUnit), 6, "%s", entry->unit);
  std::snprintf(reinterpret_cast<char*>(r + host_product::kClassification), 15, "%s", entry->classification);
  const int16_t vat = entry->vat;
  std::memcpy(r + host_product::kVat, &vat, 2);
  // The record holds the rate twice, at 227 and 229, and both places have to agree.
  std::memcpy(r + host_product::kVat + 2, &vat, 2);
  std::memcpy(r + host_product::kGroup, &entry->group, 2);
  std::memcpy(r + host_product::kCategory, &entry->category, 2);
  const int16_t id = entry->productId;
  std::memcpy(r + host_product::kProductId, &id, 2);
  const double gross[4] = {entry->pricesB[0], entry->pricesB[1], entry->pricesB[2], entry->purchasePrice};
  const int grossAt[4] = {host_product::kPricesB, host_product::kPricesB + 8, host_product::kPricesB + 16,
                          host_product::kPurchasePrice};
  // Net amounts mirror the gross ones: pricesA lies 80 bytes before pricesB, and the net purchase
  // price 8 bytes before the gross one.
  const int netAt[4] = {host_product::kPricesA, host_product::kPricesA + 8, host_product::kPricesA + 16,
                        host_product::kPurchasePrice - 8};
  for (int i = 0; i < 4; ++i) {
    PutDouble(r, grossAt[i], gross[i]);
    // The net amount is worked out from the gross one and the VAT rate, not taken from
    // entry->pricesA, so the pair matches even when the entry's net prices are out of date.
    PutDouble(r, netAt[i], HostRoundMoney(HostConvertVat(1, vat, gross[i], 100), 100));
  }
}

// Dropping the old ending first keeps copies of copies short: "Pizza_3" with number 4 gives
// "Pizza_4", not "Pizza_3_4". A null name counts as empty.
std::string CopyName(const char* name, int number) {
  MESORA_TRACE(-64606);
  std::string base = name ? name : "";
  const std::size_t cut = base.rfind('_');
  if (cut != std::string::npos && cut + 1 < base.size() && base[cut + 1] >= '0' && base[cut + 1] <= '9')
    base.resize(cut);
  char ending[16];
  std::snprintf(ending, sizeof ending, "_%d", number);
  // A name of 117 characters still takes "_5" (119 in all); one of 118 would reach 120 and stays
  // without a number.
  if (base.size() + std::strlen(ending) < 120) base += ending;
  if (base.size() > 120) base.resize(120);
  return base;
}

// The host converts in place, so both texts are copied with their terminators. The offset found in
// the copy is then applied to the original, which relies on upper-casing keeping one byte per
// character. An empty pattern matches at the start.
const char* FindTextNoCase(const char* text, const char* pattern) {
  if (!text || !pattern) return nullptr;
  std::vector<char> a(text, text + std::strlen(text) + 1), b(pattern, pattern + std::strlen(pattern) + 1);
  HostUpperCase(a.data());
  HostUpperCase(b.data());
  const char* hit = std::strstr(a.data(), b.data());
  return hit ? text + (hit - a.data()) : nullptr;
}

// The order of the tests matters: unavailability hides the kind, and type 3 must be caught as an
// article before the add-on code is reached.
const char* RowStyleCode(const ProductEntry& entry) {
  if (entry.availability == 1) return "\x06";
  if (entry.type == 0 || entry.type == 3) return "";
  if (IsSetType(entry.type)) return "\x04";
  return "\x05";
}

// With row "Zupa dnia", search "dni" and style "\x04", the result is "Zupa ", code 2, "dni", code
// 4, "a". The matched letters come from the row, so its own case is kept. Just the first match is
// marked.
std::string MarkSearchMatch(const std::string& row, const char* search, const char* styleCode) {
  if (!search || !*search) return row;
  const char* hit = FindTextNoCase(row.c_str(), search);
  if (!hit) return row;
  const std::size_t at = static_cast<std::size_t>(hit - row.c_str());
  std::string out = row.substr(0, at);
  out += '\x02';
  out += row.substr(at, std::strlen(search));
  // An article's style is the empty text, which could not end the highlight, so code 1 stands in
  // for it.
  out += (styleCode && *styleCode) ? styleCode : "\x01";
  out += row.substr(at + std::strlen(search));
  return out;
}

}  // namespace mesora
