/*
 * Keeps the names, on/off flags and display order of the product groups. Reload is the full path:
 * it reads names and flags, builds the order with the groups that are on in front, and then cuts
 * the count down to those. Whether a group is on is asked through GroupName, which gives an empty
 * text for a group that is off, so the flags must be settled before the order is built. The order
 * version is raised at each step that can change the order.
 */
#include "module/products/groups.h"

#include <cstdlib>
#include <cstring>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/core/settings_store.h"
#include "module/inc/trace.h"

namespace mesora {

namespace {
// The host's upper and lower case of every character, asked once: both
// change one character at a time, whatever stands beside it.
struct CaseTables {
  unsigned char upper[256], lower[256];
  unsigned char lowerOfUpper[256];  // the lower case of the upper case
};
const CaseTables& HostCases() {
  static const CaseTables tables = [] {
    CaseTables t{};
    char up[256], low[256];
    // Code 0 would end the text, so the other 255 characters go in one string with character c at
    // position c - 1. Entry 0 of the tables stays 0.
    for (int c = 1; c < 256; ++c) up[c - 1] = low[c - 1] = static_cast<char>(c);
    up[255] = low[255] = 0;
    HostUpperCase(up);
    HostFoldCase(low);
    for (int c = 1; c < 256; ++c) {
      t.upper[c] = static_cast<unsigned char>(up[c - 1]);
      t.lower[c] = static_cast<unsigned char>(low[c - 1]);
    }
    for (int c = 0; c < 256; ++c) t.lowerOfUpper[c] = t.lower[t.upper[c]];
    return t;
  }();
  return tables;
}
}  // namespace

NameCase::NameCase(short letterCase) : letterCase_(letterCase) {
  MESORA_TRACE(-2119);
  // For any other setting the table pointers stay null, which is how the call operator knows to
  // leave a name alone.
  if (letterCase_ >= 0 && letterCase_ <= 2) {
    const CaseTables& cases = HostCases();
    upper_ = cases.upper;
    lower_ = cases.lower;
    lowerOfUpper_ = cases.lowerOfUpper;
  }
}

void ApplyNameCase(char* name, short letterCase) {
  MESORA_TRACE(-2111);
  NameCase{letterCase}(name);
}

CGrupyTowaroweDlaGastro::CGrupyTowaroweDlaGastro() : CGrupyTowaroweDlaGastro(ReadCatalogueSettings()) {}

CGrupyTowaroweDlaGastro::CGrupyTowaroweDlaGastro(const CatalogueSettings& settings) : settings_(settings) {
  MESORA_TRACE(-2112);
  Reload(nullptr, 0);
}

CGrupyTowaroweDlaGastro::~CGrupyTowaroweDlaGastro() { std::free(order_); }

void CGrupyTowaroweDlaGastro::LoadNamesAndFlags(const int* counts) {
  MESORA_TRACE(-2113);
  HostOpenProductGroups(-1, 0);
  ++orderVersion_;
  count_ = kGroupCount;
  std::memset(enabled_, 0, sizeof enabled_);
  // The host reads "%*s" with the buffer's size: 451 keeps group 449.
  IniFileCall(1, "Gastro", "Grupy", "%*s", 451, enabled_);
  // Group 450 stands for "no group" in GroupAt, so its flag must stay off for GroupName to answer
  // an empty text.
  enabled_[kGroupCount] = 0;
  for (int i = 0; i < kGroupCount; ++i) {
    if (i == 0) {
      std::strcpy(names_[0], "Inne");
    } else if (const uint8_t* row = HostProductGroupTable(i)) {
      HostCopyText(names_[i], reinterpret_cast<const char*>(row + 2), 32);
    }
    ApplyNameCase(names_[i], settings_.letterCase);
    // Only a '0' in the setting turns a group off. The zero bytes left by a short or absent
    // setting therefore count as on.
    if (enabled_[i] != '0') enabled_[i] = '1';
  }
  // Runs after the flags are normalised, because GroupName shows a name only for a group marked
  // '1'. Groups with no name go off here, and then those whose entry in counts is zero.
  for (int i = 0; i < kGroupCount; ++i)
    if (!*GroupName(i)) enabled_[i] = '0';
  if (counts)
    for (int i = 0; i < kGroupCount; ++i)
      if (counts[i] == 0) enabled_[i] = '0';
}

void CGrupyTowaroweDlaGastro::Reload(const int* counts, int withReorderGroup) {
  MESORA_TRACE(-2114);
  std::free(order_);
  order_ = nullptr;
  ++orderVersion_;
  // A group without a host row is not written while loading, so without this it would keep its
  // name from the previous load.
  std::memset(names_, 0, sizeof names_);
  LoadNamesAndFlags(counts);
  // Set after loading, so that neither the flags nor the counts can turn this group off, and
  // before BuildOrder, which places it by its name and flag.
  if (withReorderGroup) {
    std::strcpy(names_[kReorderGroup], "Domawia-\nnie");
    enabled_[kReorderGroup] = '1';
  }
  BuildOrder();
  // Finds the first index whose group is off; everything from there on is off too. With 12 groups
  // on, indexes 0 to 11 are kept and count_ becomes 12. Index 0 is not tested, so count_ is at
  // least 1.
  int i = 1;
  while (i < kGroupCount && *GroupNameAt(i)) ++i;
  count_ = i;
  ++orderVersion_;
}

void CGrupyTowaroweDlaGastro::BuildOrder() {
  MESORA_TRACE(-2115);
  ++orderVersion_;
  std::free(order_);
  order_ = static_cast<int*>(std::calloc(static_cast<size_t>(count_ > 0 ? count_ : 1), sizeof(int)));
  if (!order_) return;
  if (settings_.groupOrder == 0) {
    const int32_t* host = HostProductGroupOrder();
    // Fills the array from both ends: groups that are on keep the host's sequence at the front,
    // the others collect at the back in reverse. With four groups in the order 3, 2, 1, 0 and
    // group 2 off, the result is 3, 1, 0, 2.
    int front = 0, back = count_ - 1;
    for (int i = 0; i < count_; ++i) {
      const int g = host ? host[i] : i;
      if (*GroupName(g))
        order_[front++] = g;
      else
        order_[back--] = g;
    }
    return;
  }
  for (int i = 0; i < count_; ++i) order_[i] = i;
  Sort(order_, count_, sizeof(int));
}

int CGrupyTowaroweDlaGastro::GroupAt(int index) {
  MESORA_TRACE(-2116);
  if (!order_) BuildOrder();
  // An index outside the display order answers group 450, which is never
  // on: its name is empty, so callers take it as a group not shown.
  if (!order_ || index < 0 || index >= count_) return kGroupCount;
  return order_[index];
}

const char* CGrupyTowaroweDlaGastro::GroupName(int group) {
  MESORA_TRACE(-2117);
  if (group < 0 || group > kGroupCount) {
    HostShowNotice("Nieprawidłowy nr grupy"_mz);
    return "";
  }
  return enabled_[group] == '1' ? names_[group] : "";
}

// Answers 0 for a group that is not in the order as well as for the one at the front.
int CGrupyTowaroweDlaGastro::IndexOfGroup(int group) {
  MESORA_TRACE(-2118);
  if (!order_) BuildOrder();
  if (!order_) return 0;
  for (int i = 0; i < count_; ++i)
    if (order_[i] == group) return i;
  return 0;
}

// Groups that are off sort behind those that are on, which Reload relies on when it cuts the
// count. Order 1 goes by number and order 2 by name; both put group 0 last among the groups that
// are on, in order 1 by treating it as 32000.
int CGrupyTowaroweDlaGastro::CompareSort(const void* a, const void* b) {
  int x, y;
  std::memcpy(&x, a, sizeof x);
  std::memcpy(&y, b, sizeof y);
  const bool onX = *GroupName(x) != 0, onY = *GroupName(y) != 0;
  if (settings_.groupOrder != 1 && settings_.groupOrder != 2) return 0;
  if (!onX && !onY) return 0;
  if (!onX) return 1;
  if (!onY) return -1;
  if (settings_.groupOrder == 1) return (x == 0 ? 32000 : x) - (y == 0 ? 32000 : y);
  if (x == 0 && y == 0) return 0;
  if (x == 0) return 1;
  if (y == 0) return -1;
  return HostCompareTexts(names_[x], names_[y]);
}

}  // namespace mesora
