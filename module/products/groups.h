#pragma once
// CGrupyTowaroweDlaGastro: the restaurant's view of the host's 450 product
// groups: which are switched on, their names as shown, and the display
// order of group lists and group buttons.
#include "hostapi/sortsearch.h"
#include "module/products/catalogue_settings.h"

namespace mesora {

inline constexpr int kGroupCount = 450;
inline constexpr int kReorderGroup = 448;

// Re-cases a product or group name in place: 0 first letter upper and the
// rest lower, 1 all lower, 2 all upper, any other value leaves it.
void ApplyNameCase(char* name, short letterCase);
// The same for many names in one case setting.
class NameCase {
 public:
  explicit NameCase(short letterCase);
  void operator()(char* name) const {
    if (!name || !*name || !upper_) return;
    if (letterCase_ == 1) {
      Recase(name, lower_);
      return;
    }
    if (letterCase_ == 2) {
      Recase(name, upper_);
      return;
    }
    // Upper-cased whole and then lowered from the second character on, in
    // one pass: a character whose upper case is 0 ends the lowering there
    // (the lowering goes up to the upper-cased text's first zero).
    auto* p = reinterpret_cast<unsigned char*>(name);
    *p = upper_[*p];
    for (++p; *p; ++p) {
      if (!upper_[*p]) {
        *p = 0;
        Recase(reinterpret_cast<char*>(p + 1), upper_);
        return;
      }
      *p = lowerOfUpper_[*p];
    }
  }

 private:
  static void Recase(char* text, const unsigned char* table) {
    for (unsigned char* p = reinterpret_cast<unsigned char*>(text); *p; ++p) *p = table[*p];
  }
  short letterCase_;
  const unsigned char* upper_ = nullptr;
  const unsigned char* lower_ = nullptr;
  const unsigned char* lowerOfUpper_ = nullptr;
};

class CGrupyTowaroweDlaGastro : public CSortSearchBase {
 public:
  CGrupyTowaroweDlaGastro();
  // With the settings given (tests, or an owner that read them already).
  explicit CGrupyTowaroweDlaGastro(const CatalogueSettings& settings);
  ~CGrupyTowaroweDlaGastro() override;
  CGrupyTowaroweDlaGastro(const CGrupyTowaroweDlaGastro&) = delete;
  CGrupyTowaroweDlaGastro& operator=(const CGrupyTowaroweDlaGastro&) = delete;

  void Reload(const int* counts, int withReorderGroup);
  void LoadNamesAndFlags(const int* counts);
  void BuildOrder();
  // The group at a display index (0 .. Count()-1); any other index answers
  // group 450, which is never on.
  int GroupAt(int index);
  const char* GroupName(int group);
  const char* GroupNameAt(int index) { return GroupName(GroupAt(index)); }
  int IndexOfGroup(int group);
  int CompareSort(const void* a, const void* b) override;

  int Count() const { return count_; }
  // Changes whenever the display order may have changed.
  unsigned OrderVersion() const { return orderVersion_; }
  bool IsOn(int group) const { return group >= 0 && group < kGroupCount && enabled_[group] == '1'; }
  CatalogueSettings& Settings() { return settings_; }

 private:
  int count_ = 0;
  int* order_ = nullptr;
  unsigned orderVersion_ = 0;
  char enabled_[452] = {};
  CatalogueSettings settings_;
  char names_[451][33] = {};
};

}  // namespace mesora
