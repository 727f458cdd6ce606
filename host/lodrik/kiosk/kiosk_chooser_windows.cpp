// The kiosk configuration's category chooser and style editor in a window:
// the host's flag chooser over the categories, a form over the style text.
#include "host/lodrik/kiosk/kiosk_chooser_windows.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "host/lodrik/core/lodrik.h"
#include "host/lodrik/dialogs/dialogs_runtime.h"
#include "host/lodrik/dialogs/flag_chooser.h"
#include "hostapi/lodrik_exports.h"
#include "hostapi/trubek.h"

namespace lodrik {
namespace {

// One bit for each of 65536 categories, so category + 32768 stays inside the set for -32768 to
// 32767.
constexpr int kCategoryBytes = 8192;
// The categories offered (as the mark control offers them): 0-99, each
// bit 32768 + category of the set.
constexpr int kOfferedCategories = 100;
constexpr int kCategoryBitBase = 32768;
constexpr int kStyleField = 0x4650;

}  // namespace

// The whole set is read first and only the offered bits are changed, so stored categories outside
// 0-99 survive the write back. Cancelling returns before anything is written.
int ChooseCategoriesInWindow(int item) {
  std::vector<uint8_t> set(kCategoryBytes, 0);
  // A failed read may leave part of the buffer filled; clearing it starts the chooser with nothing
  // ticked.
  if (HostReadWriteDataItem(-1, item, set.data(), kCategoryBytes) < 0) std::fill(set.begin(), set.end(), 0);
  std::vector<std::string> names;
  std::vector<bool> on;
  for (int c = 0; c < kOfferedCategories; ++c) {
    names.push_back(ConvertText(trubek::kUtf8, trubek::kMazovia, "Kategoria " + std::to_string(c)));
    // Category 10 is bit 32778: byte 4097, bit 2 counted from the lowest. The loop after the
    // chooser must use the same sum.
    const int bit = kCategoryBitBase + c;
    on.push_back(((set[static_cast<std::size_t>(bit / 8)] >> (bit % 8)) & 1) != 0);
  }
  if (!RunFlagChooser("Kategorie", names, on)) return 0;
  for (int c = 0; c < kOfferedCategories; ++c) {
    const int bit = kCategoryBitBase + c;
    const auto mask = static_cast<uint8_t>(1u << (bit % 8));
    uint8_t& byte = set[static_cast<std::size_t>(bit / 8)];
    byte = on[static_cast<std::size_t>(c)] ? static_cast<uint8_t>(byte | mask) : static_cast<uint8_t>(byte & ~mask);
  }
  return HostReadWriteDataItem(0, item, set.data(), kCategoryBytes) == 0 ? 1 : 0;
}

// The form works on a copy, so style is untouched when the person cancels. A size of 1 has room
// for the terminator only and is refused.
int EditStyleInWindow(char* style, int size) {
  if (!style || size <= 1) return 0;
  DialogTemplate t;
  t.id = kEntryTemplate;
  t.title = "Styl";
  t.width = 60;
  t.controls.push_back(HostLabel(kStyleField - 1, 2, 1, 56, "Czcionka,rozmiar styl,skala%,#kolor,&tło:"));
  TemplateControl field = HostButton(kStyleField, 2, 2, 56, 1, "");
  field.type = templates::kInputField;
  FieldFormat f;
  f.kind = static_cast<uint16_t>(size - 1);
  field.format = f;
  t.controls.push_back(field);
  t.controls.push_back(HostButton(dialogs::kOk, 2, 4, 12, 1, "OK", 0x0D));
  t.controls.push_back(HostButton(dialogs::kCancel, 16, 4, 12, 1, "Anuluj", 0x1B));
  t.height = 6;
  std::vector<char> typed(static_cast<std::size_t>(size), 0);
  // At most size - 1 bytes are taken, so the zero-filled copy stays terminated even when style is
  // not.
  std::memcpy(typed.data(), style, strnlen(style, static_cast<std::size_t>(size - 1)));
  if (RunDialogTemplate(t, typed.data(), nullptr) != dialogs::kOk) return 0;
  // Ends the text within the buffer whatever the form left in its last byte. The copy below writes
  // all size bytes, so style must really have that many.
  typed[static_cast<std::size_t>(size - 1)] = 0;
  std::memcpy(style, typed.data(), static_cast<std::size_t>(size));
  return 1;
}

}  // namespace lodrik
