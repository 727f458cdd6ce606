// The internet-order service's product mapping: web names to products of
// a warehouse, kept as one configuration record of fixed entries, and its
// editor in a window (a list of the entries; "Dodaj" asks for a web name
// and a product that exists, "Usuń" takes the current entry away).
#include "host/lodrik/kiosk/web_product_mapping.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "host/lodrik/core/lodrik.h"
#include "host/lodrik/dialogs/dialog_host.h"
#include "host/lodrik/dialogs/dialogs_runtime.h"
#include "hostapi/lodrik_exports.h"
#include "hostapi/trubek.h"

namespace lodrik {
namespace {

constexpr std::size_t kNameSize = 41;  // 40 bytes and the end, as the order lines carry names

#pragma pack(push, 1)
// The layout of the stored record itself: 41 + 4 + 2 + 1 = 48 bytes with no padding. Changing a
// field's size or order makes records already stored read wrongly.
struct StoredMapping {
  char webName[kNameSize];
  int32_t product;
  int16_t warehouse;
  uint8_t reserved;
};
#pragma pack(pop)
static_assert(sizeof(StoredMapping) == 48);
constexpr int kRecordSize = static_cast<int>(sizeof(StoredMapping)) * kWebProductMappingCount;

// Takes off spaces only, at both ends; a text of nothing but spaces comes out empty, which callers
// treat as no name.
std::string Trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  while (!s.empty() && s.front() == ' ') s.erase(0, 1);
  return s;
}

// The form in which names are compared, never the one stored: " Pizza " and "pizza" are the same
// name. The cast matters because tolower is undefined for negative values, which plain char can
// give for bytes from 0x80 up.
std::string Folded(const std::string& s) {
  std::string out = Trimmed(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

void Warn(const std::string& utf8) { ShowBox("Uwaga", ConvertText(trubek::kUtf8, trubek::kMazovia, utf8), 0x3C008, 0); }

constexpr int kList = 0x46C0, kAdd = 0x46C1, kRemove = 0x46C2;

// The product's name (module code page), or nothing when the warehouse
// holds no such product.
std::optional<std::string> ProductName(int warehouse, int product) {
  char name[128] = {};
  if (HostProductName(warehouse, product, name, sizeof name) != 0) return std::nullopt;
  return std::string(name);
}

// Asks for one entry: the web name and a product that exists.
std::optional<WebProductMapping> AskMapping() {
#pragma pack(push, 1)
  // Laid out as the template's data controls follow each other: a text of 40 bytes and its end,
  // then two 16-bit numbers. It is packed because product starts at odd offset 41; a control added
  // or moved below must be matched here.
  struct {
    char webName[kNameSize];
    int16_t product;
    int16_t warehouse;
  } form{};
#pragma pack(pop)
  DialogTemplate t;
  t.id = kEntryTemplate;
  t.title = ConvertText(trubek::kUtf8, trubek::kMazovia, "Nowe powiązanie towaru");
  t.width = 66;
  t.controls.push_back(HostLabel(0x46C8, 2, 1, 22, "Towar w internecie:"));
  t.controls.push_back(HostTextField(0x46C9, 24, 1, 40, static_cast<int>(kNameSize - 1)));
  t.controls.push_back(HostLabel(0x46CA, 2, 2, 22, "Numer towaru Mesora:"));
  t.controls.push_back(HostNumberField(0x46CB, 24, 2, 8, 0, 32767));
  t.controls.push_back(HostLabel(0x46CC, 2, 3, 22, "Magazyn:"));
  t.controls.push_back(HostNumberField(0x46CD, 24, 3, 8, 0, 99));
  t.controls.push_back(HostButton(dialogs::kOk, 2, 5, 12, 1, "OK", 0x0D));
  t.controls.push_back(HostButton(dialogs::kCancel, 16, 5, 12, 1, "Anuluj", 0x1B));
  t.height = 7;
  // The form is not cleared between rounds, so a refused entry comes back with what was typed,
  // ready to be corrected.
  for (;;) {
    if (RunDialogTemplate(t, &form, nullptr) != dialogs::kOk) return std::nullopt;
    const std::string name = Trimmed(std::string(form.webName, strnlen(form.webName, kNameSize - 1)));
    if (name.empty()) {
      Warn("Wpisz nazwę towaru z internetu.");
      continue;
    }
    // The number is tested first, so an empty field, which is 0, is never looked up. The product
    // must exist in the very warehouse typed.
    if (form.product <= 0 || !ProductName(form.warehouse, form.product)) {
      Warn("Nie ma takiego towaru w tym magazynie.");
      continue;
    }
    return WebProductMapping{name, form.product, form.warehouse};
  }
}

}  // namespace

// Gives the used entries in their stored order, and an empty list when the record cannot be read,
// so callers need no error case.
std::vector<WebProductMapping> LoadWebProductMappings() {
  std::vector<StoredMapping> stored(kWebProductMappingCount);
  std::vector<WebProductMapping> out;
  if (HostReadWriteConfigRecord(-1, kWebProductMappingRecord, stored.data(), kRecordSize) <= 0) return out;
  for (const StoredMapping& s : stored) {
    const std::string name(s.webName, strnlen(s.webName, kNameSize - 1));
    // An entry without a name or a product counts as free, wherever it stands in the record.
    if (name.empty() || s.product <= 0) continue;
    out.push_back({name, s.product, s.warehouse});
  }
  return out;
}

// Writes the whole record each time: places beyond the list are zeroed, so removed entries vanish
// from it. An entry that does not fit refuses the whole list before anything is written.
bool StoreWebProductMappings(const std::vector<WebProductMapping>& mappings) {
  if (mappings.size() > static_cast<std::size_t>(kWebProductMappingCount)) return false;
  std::vector<StoredMapping> stored(kWebProductMappingCount, StoredMapping{});
  for (std::size_t i = 0; i < mappings.size(); ++i) {
    // A name may have up to 40 bytes; the zeroed entry then supplies its ending byte, as memcpy
    // copies none.
    if (mappings[i].webName.empty() || mappings[i].webName.size() >= kNameSize) return false;
    std::memcpy(stored[i].webName, mappings[i].webName.data(), mappings[i].webName.size());
    stored[i].product = mappings[i].product;
    stored[i].warehouse = mappings[i].warehouse;
  }
  return HostReadWriteConfigRecord(1, kWebProductMappingRecord, stored.data(), kRecordSize) == kRecordSize;
}

// The first match wins and a blank name finds nothing. The answer points into mappings, so it
// holds only while that list lives unchanged.
const WebProductMapping* FindWebProductMapping(const std::vector<WebProductMapping>& mappings,
                                               const std::string& webName) {
  const std::string wanted = Folded(webName);
  if (wanted.empty()) return nullptr;
  for (const WebProductMapping& m : mappings)
    if (Folded(m.webName) == wanted) return &m;
  return nullptr;
}

// Works in place on an order line as the service decodes it, with the name at 8, the product at
// 188 and the warehouse at 192. These offsets must stay equal to those the decoder writes. True
// means the line was changed.
bool MapWebOrderLine(char* line, const std::vector<WebProductMapping>& mappings) {
  constexpr std::size_t kName = 8, kProduct = 188, kWarehouse = 192;
  int32_t product = 0, warehouse = 0;
  std::memcpy(&product, line + kProduct, sizeof product);
  std::memcpy(&warehouse, line + kWarehouse, sizeof warehouse);
  // A line that already names its product keeps it, and so does one with a negative warehouse; the
  // decoder lets -1 through.
  if (product != 0 || warehouse < 0) return false;
  // The decoder has already cut the name to 40 bytes, the longest a mapping can hold, so a longer
  // web name is matched by its first 40 bytes.
  const WebProductMapping* m = FindWebProductMapping(mappings, std::string(line + kName, strnlen(line + kName, 40)));
  if (!m) return false;
  // Widened first because the line keeps the warehouse in four bytes.
  const int32_t mappedWarehouse = m->warehouse;
  std::memcpy(line + kProduct, &m->product, sizeof m->product);
  std::memcpy(line + kWarehouse, &mappedWarehouse, sizeof mappedWarehouse);
  return true;
}

// Edits a copy of the list: adding and removing touch only that copy, and the record is written
// when OK is chosen.
int EditWebProductMappingInWindow() {
  std::vector<WebProductMapping> mappings = LoadWebProductMappings();
  DialogTemplate t;
  t.id = kChooserTemplate;
  t.title = ConvertText(trubek::kUtf8, trubek::kMazovia, "Powiązania towarów Internet-Mesora");
  t.width = 76;
  TemplateControl list;
  list.type = templates::kArea;
  // Makes the list carry data: its one field is the current row, for which row is passed as the
  // form's record.
  list.group = templates::kDataGroupBit;
  list.id = kList;
  list.caption =
      ConvertText(trubek::kUtf8, trubek::kMazovia, "l34Towar w internecie\rr8Numer\rr8Magazyn\rl-1Towar Mesora\r");
  list.x = 1;
  list.y = 1;
  list.width = 74;
  list.height = 14;
  t.controls.push_back(list);
  t.controls.push_back(HostButton(kAdd, 2, 16, 14, 1, "Dodaj (F2)", 0x3C00));
  t.controls.push_back(HostButton(kRemove, 18, 16, 14, 1, "Usuń (Del)", 0x5300));
  t.controls.push_back(HostButton(dialogs::kOk, 34, 16, 12, 1, "OK", 0x0D));
  t.controls.push_back(HostButton(dialogs::kCancel, 48, 16, 12, 1, "Anuluj", 0x1B));
  t.height = 18;
  uint16_t row = 0;
  for (;;) {
    // Built anew each round, as the list may have changed, and kept alive through the dialog,
    // which gets a pointer to it.
    ListTextRows rows;
    for (const WebProductMapping& m : mappings)
      rows.texts.push_back(m.webName + "\r" + std::to_string(m.product) + "\r" + std::to_string(m.warehouse) + "\r" +
                           ProductName(m.warehouse, m.product).value_or("?") + "\r");
    // Keeps the current row on an entry: after the last of five is removed, row 4 becomes 3. With
    // an empty list it stays as it is, and removing checks for that.
    if (!mappings.empty()) row = std::min<uint16_t>(row, static_cast<uint16_t>(mappings.size() - 1));
    const int answer = RunDialogTemplateWithRows(t, &row, nullptr, {HostThunk{&rows, 0}});
    if (answer == kAdd) {
      const std::optional<WebProductMapping> m = AskMapping();
      if (!m) continue;
      // A web name has one product: a name mapped before takes the new one.
      auto same = std::find_if(mappings.begin(), mappings.end(),
                               [&](const WebProductMapping& e) { return Folded(e.webName) == Folded(m->webName); });
      // Tested before the limit, so a name already mapped can get another product even when the
      // list is full.
      if (same != mappings.end()) {
        *same = *m;
        row = static_cast<uint16_t>(same - mappings.begin());
      } else if (mappings.size() >= static_cast<std::size_t>(kWebProductMappingCount)) {
        Warn("Lista powiązań jest pełna (" + std::to_string(kWebProductMappingCount) + " towarów).");
      } else {
        mappings.push_back(*m);
        row = static_cast<uint16_t>(mappings.size() - 1);
      }
    } else if (answer == kRemove) {
      // On an empty list even row 0 is out of range, and nothing is erased.
      if (row < mappings.size()) mappings.erase(mappings.begin() + row);
    } else if (answer == dialogs::kOk) {
      // A failed store keeps the window open with the edits, so OK can be tried again.
      if (StoreWebProductMappings(mappings)) return dialogs::kOk;
      Warn("Nie udało się zapisać powiązań towarów.");
    } else {
      return dialogs::kCancel;
    }
  }
}

}  // namespace lodrik
