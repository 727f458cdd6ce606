#pragma once
// The product panel's search by keypad digits: letters are matched by the
// digits of a telephone keypad ("2" stands for A, B, C, Ą, Ć in any case),
// so a waiter narrows the product grid from a numeric keypad; a trailing
// "*" completes the typed digits to the longest start the remaining
// products share. Also the small text helpers of the order window.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "module/inc/text_field.h"

namespace mesora {

class CTowaryGastro;
struct ProductEntry;

// Every byte of the module code page to its keypad form: letters to their
// digit, space to 0, brackets to 1, = _ ~ to '-', other punctuation to
// ',', digits * , - and byte 0 unchanged, anything else to 'X'.
const unsigned char* KeypadTable();
// The keypad form of source into destination (as long as source).
char* ToKeypadForm(char* destination, const char* source);
// 1 when the first `length` characters of the product text (in keypad
// form unless exact) equal the search text, letter case ignored; 0 when
// the product text is shorter. A length of -1 takes the text's own.
int KeypadPrefixMatch(const char* search, int searchLength, const char* text, int textLength, int exact);
// opening code, the first n characters, the closing code and the rest (the
// whole text between the codes when it is not longer than n).
char* MarkTextPrefix(char* destination, size_t size, const char* text, int n, char opening, char closing);

// Bounded copies into the order window's fields (8 .. 576 bytes): the text
// cut to the field and always ended there.
template <size_t N>
inline char* CopyToField(char (&field)[N], const char* text) {
  static_assert(N == 8 || N == 13 || N == 16 || N == 20 || N == 40 || N == 50 || N == 60 || N == 100 ||
                N == 255 || N == 259 || N == 576);
  PutText(field, N, text);
  return field;
}

inline constexpr int kSearchTextLimit = 120;
inline constexpr int kSearchGroups = 450;

// The filtered lists of the product panel: per group the positions (within
// the group) of the products that match the search text.
class KeypadSearch {
 public:
  explicit KeypadSearch(CTowaryGastro* catalogue) : catalogue_(catalogue) {}

  // A text (at most 120 characters are taken) searches by name (mode 1)
  // or symbol (2); "*" at its end completes it over the current group's
  // products. Null ends the search. The current group is a group number.
  void Apply(const char* text, int mode, int currentGroup);

  int Mode() const { return mode_; }
  bool Active() const { return mode_ != 0; }
  const char* Text() const { return text_; }
  int Length() const { return length_; }
  // The buttons of a group: its filtered count while a search is active,
  // else the catalogue's; the group's position of the n-th (-1 past the
  // end).
  int Count(int group) const;
  int Position(int group, int n) const;
  ProductEntry* Entry(int group, int n) const;
  // How often the lists were built afresh (a narrowing search keeps them).
  int Rebuilds() const { return rebuilds_; }

 private:
  const char* Field(int group, int position) const;
  void ResetLists();

  CTowaryGastro* catalogue_;
  int mode_ = 0;
  char text_[kSearchTextLimit + 1] = {};
  int length_ = 0;
  std::vector<std::vector<int>> lists_;
  // The entries of each group in display order, taken when the lists are
  // built (the catalogue is not reloaded while a search runs).
  std::vector<std::vector<const ProductEntry*>> entries_;
  int rebuilds_ = 0;
};

}  // namespace mesora
