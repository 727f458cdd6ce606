// The keypad search of the product panel: the keypad table, matching, the
// completion of "*" and the filtered lists per group.
#include "module/order_lists/keypad_search.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "hostapi/host_slots.h"
#include "module/inc/trace.h"
#include "module/products/product_catalogue.h"

namespace mesora {
namespace {

// Both tables have an entry for every byte value, so a lookup needs no range check as long as the
// index is an unsigned char.
struct Tables {
  std::array<unsigned char, 256> keypad{};
  std::array<unsigned char, 256> fold{};
};

// Later assignments override earlier ones, so the order counts: first X for every byte, then
// letters, punctuation and the characters that stand for themselves. With the result "Kawa" reads
// 5292.
Tables BuildTables() {
  Tables t;
  for (int c = 0; c < 256; ++c) t.keypad[c] = 'X';
  const char* digits[] = {"ABC", "DEF", "GHI", "JKL", "MNO", "PQRS", "TUV", "WXYZ"};
  for (int d = 0; d < 8; ++d)
    for (const char* p = digits[d]; *p; ++p) {
      t.keypad[static_cast<unsigned char>(*p)] = static_cast<unsigned char>('2' + d);
      // In ASCII a small letter lies 32 above its capital.
      t.keypad[static_cast<unsigned char>(*p + 32)] = static_cast<unsigned char>('2' + d);
    }
  // The Polish letters of the module code page: the digit of their base letter.
  const struct {
    unsigned char code;
    char digit;
  } polish[] = {{0x86, '2'}, {0x8F, '2'}, {0x8D, '2'}, {0x95, '2'}, {0x91, '3'}, {0x90, '3'},
                {0x92, '5'}, {0x9C, '5'}, {0xA4, '6'}, {0xA5, '6'}, {0xA2, '6'}, {0xA3, '6'},
                {0x9E, '7'}, {0x98, '7'}, {0xA6, '9'}, {0xA0, '9'}, {0xA7, '9'}, {0xA1, '9'}};
  for (const auto& p : polish) t.keypad[p.code] = static_cast<unsigned char>(p.digit);
  t.keypad[' '] = '0';
  for (const char* p = "()<>[]{}"; *p; ++p) t.keypad[static_cast<unsigned char>(*p)] = '1';
  for (const char* p = "=_~"; *p; ++p) t.keypad[static_cast<unsigned char>(*p)] = '-';
  for (const char* p = "\"!#$%&'+./:;?@\\^`|"; *p; ++p) t.keypad[static_cast<unsigned char>(*p)] = ',';
  for (const char* p = "0123456789*,-"; *p; ++p) t.keypad[static_cast<unsigned char>(*p)] = static_cast<unsigned char>(*p);
  // Zero must stay zero, not the X set at the start, so that the end of a text keeps its meaning.
  t.keypad[0] = 0;
  // Letter case through the host's folding, byte by byte.
  for (int c = 0; c < 256; ++c) {
    char one[2] = {static_cast<char>(c), 0};
    if (c) HostFoldCase(one);
    t.fold[c] = static_cast<unsigned char>(one[0]);
  }
  return t;
}

// Built at the first call and kept, so the host's folding is not called before a search needs it.
const Tables& TablesOnce() {
  static const Tables tables = BuildTables();
  return tables;
}

// The cast keeps letters above 127 from becoming negative indexes where char is signed.
inline unsigned char Fold(const Tables& t, char c) { return t.fold[static_cast<unsigned char>(c)]; }

// The length of a text held in a field of `size` bytes.
size_t FieldLength(const char* text, size_t size) { return strnlen(text, size); }

}  // namespace

const unsigned char* KeypadTable() { return TablesOnce().keypad.data(); }

// The destination needs the source's length plus one byte; no character maps to 0, so the length
// stays the same.
char* ToKeypadForm(char* destination, const char* source) {
  const unsigned char* table = KeypadTable();
  size_t i = 0;
  for (; source[i]; ++i) destination[i] = static_cast<char>(table[static_cast<unsigned char>(source[i])]);
  destination[i] = 0;
  return destination;
}

// The text is turned into keypad digits, the search is not: "529" matches "Kawa". With exact set,
// the characters themselves are compared, regardless of case. An empty search matches every text.
int KeypadPrefixMatch(const char* search, int searchLength, const char* text, int textLength, int exact) {
  const Tables& t = TablesOnce();
  const int n = searchLength < 0 ? static_cast<int>(std::strlen(search)) : searchLength;
  if (textLength >= 0 && textLength < n) return 0;
  // Only the first n characters of the text matter: never read further. A
  // text of its own length ends at its zero: shorter than n, no match.
  for (int i = 0; i < n; ++i) {
    if (textLength < 0 && text[i] == 0) return 0;
    const char c = exact ? text[i] : static_cast<char>(t.keypad[static_cast<unsigned char>(text[i])]);
    if (Fold(t, c) != Fold(t, search[i])) return 0;
  }
  return 1;
}

// A negative n, or one past the end, marks the whole text; n = 2 with square brackets turns "Kawa"
// into "[Ka]wa". The result is built apart, so destination and text may be the same buffer.
char* MarkTextPrefix(char* destination, size_t size, const char* text, int n, char opening, char closing) {
  if (!destination || size == 0) return destination;
  const size_t length = std::strlen(text);
  const size_t marked = n >= 0 && static_cast<size_t>(n) < length ? static_cast<size_t>(n) : length;
  std::string out;
  out += opening;
  out.append(text, marked);
  out += closing;
  out.append(text + marked);
  PutText(destination, size, out.c_str());
  return destination;
}

// Negative numbers become huge as size_t and fail the range checks. The field depends on mode_, so
// that must be set before any list is filtered.
const char* KeypadSearch::Field(int group, int position) const {
  const ProductEntry* e = nullptr;
  if (static_cast<size_t>(group) < entries_.size() &&
      static_cast<size_t>(position) < entries_[static_cast<size_t>(group)].size())
    e = entries_[static_cast<size_t>(group)][static_cast<size_t>(position)];
  else if (catalogue_)
    e = catalogue_->EntryOfGroup(position, group);
  if (!e) return "";
  return mode_ == 1 ? e->name : e->symbol;
}

// Each list holds positions within its group, not products, and starts as 0, 1, 2 and so on.
void KeypadSearch::ResetLists() {
  ++rebuilds_;
  lists_.resize(kSearchGroups);
  // The entries are taken once per search; a new start of the text only
  // resets the lists.
  const bool takeEntries = entries_.empty();
  entries_.resize(kSearchGroups);
  for (int g = 0; g < kSearchGroups; ++g) {
    const int count = catalogue_ ? catalogue_->GroupCount(g) : 0;
    std::vector<int>& list = lists_[static_cast<size_t>(g)];
    std::vector<const ProductEntry*>& entries = entries_[static_cast<size_t>(g)];
    list.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) list[static_cast<size_t>(i)] = i;
    if (takeEntries && catalogue_) catalogue_->GroupEntriesInOrder(g, &entries);
  }
}

void KeypadSearch::Apply(const char* text, int mode, int currentGroup) {
  MESORA_TRACE(-637201);
  // Ending the search also drops the entries, so the next search takes them afresh from the
  // catalogue.
  if (!text) {
    mode_ = 0;
    lists_.clear();
    entries_.clear();
    text_[0] = 0;
    length_ = 0;
    return;
  }
  const Tables& t = TablesOnce();
  char typed[kSearchTextLimit + 1];
  PutText(typed, sizeof typed, text);
  int typedLength = static_cast<int>(std::strlen(typed));
  // The lists narrow while the new text goes on from the old one in the
  // same field; otherwise every group starts again from all its products.
  bool narrows = mode_ != 0 && mode_ == mode && length_ > 0 && typedLength >= length_;
  for (int i = 0; narrows && i < length_; ++i) narrows = Fold(t, typed[i]) == Fold(t, text_[i]);
  if (!narrows) ResetLists();
  mode_ = mode;
  std::memcpy(text_, typed, sizeof text_);
  length_ = typedLength;

  // The star completes the text to the longest start shared by the current group's list, which
  // still stands as the previous text left it. "Kawa" and "Kawior" share "Kaw", so the text
  // becomes 529.
  if (typedLength > 0 && typed[typedLength - 1] == '*') {
    const int typedWithout = typedLength - 1;
    const std::vector<int>* list = currentGroup >= 0 && currentGroup < kSearchGroups
                                       ? &lists_[static_cast<size_t>(currentGroup)]
                                       : nullptr;
    if (!list || list->empty()) {
      // Without candidates the text becomes empty, which drops nothing below and makes the next
      // call start from full lists.
      text_[0] = 0;
      length_ = 0;
    } else {
      const char* candidate = Field(currentGroup, (*list)[0]);
      size_t common = FieldLength(candidate, kSearchTextLimit);
      for (size_t k = 1; k < list->size(); ++k) {
        const char* other = Field(currentGroup, (*list)[k]);
        size_t same = 0;
        while (same < common && other[same] && Fold(t, other[same]) == Fold(t, candidate[same])) ++same;
        // The shared length can only shrink; once it is no longer than what was typed, the star
        // can add nothing.
        common = same;
        if (static_cast<int>(common) <= typedWithout) break;
      }
      char start[kSearchTextLimit + 1];
      std::memcpy(start, candidate, common);
      start[common] = 0;
      // Stored as digits because the matching below, and the comparison in the next call, work on
      // the typed form.
      ToKeypadForm(text_, start);
      length_ = static_cast<int>(common);
    }
  }

  // Every group is filtered, not just the current one. Kept positions move forward in the same
  // list; writing never overtakes reading, and the order stays.
  for (int g = 0; g < kSearchGroups; ++g) {
    std::vector<int>& list = lists_[static_cast<size_t>(g)];
    size_t kept = 0;
    for (int position : list)
      if (KeypadPrefixMatch(text_, length_, Field(g, position), -1, 0)) list[kept++] = position;
    list.resize(kept);
  }
}

int KeypadSearch::Count(int group) const {
  if (group < 0 || group >= kSearchGroups) return 0;
  if (!Active()) return catalogue_ ? catalogue_->GroupCount(group) : 0;
  return static_cast<size_t>(group) < lists_.size() ? static_cast<int>(lists_[static_cast<size_t>(group)].size()) : 0;
}

// Turns a row on the panel into a position in the group: with the list 0, 3, 7, row 1 gives 3.
// Without a search the two are equal.
int KeypadSearch::Position(int group, int n) const {
  if (n < 0 || n >= Count(group)) return -1;
  return Active() ? lists_[static_cast<size_t>(group)][static_cast<size_t>(n)] : n;
}

ProductEntry* KeypadSearch::Entry(int group, int n) const {
  const int position = Position(group, n);
  return position < 0 || !catalogue_ ? nullptr : catalogue_->EntryOfGroup(position, group);
}

}  // namespace mesora
