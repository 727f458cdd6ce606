// The order window's sums and counts over lists of lines: values,
// quantities (also in units), a product's quantity on the order, the
// separator and visible rows.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "hostapi/mazovia.h"
#include "module/core/messages.h"
#include "module/inc/money.h"
#include "module/inc/trace.h"
#include "module/order_lists/ordered_items_list.h"
#include "module/order_window/zamowienie2.h"

namespace mesora {
namespace {

// Borrows the caller's arrays without copying or owning them, so both must outlive the sum. A null
// list counts as empty whatever its count says, which lets the loops index the list without a
// check of their own.
struct Lists {
  OrderItemRecord* const* ls;
  const int* cs;
  int Count(int l) const { return ls[l] ? cs[l] : 0; }
};

}  // namespace

namespace {

enum class Check { kApprove, kBill, kKitchen };

}  // namespace

// Lists and counts fall back to the window's own separately, so a caller passing its own lists
// should pass their counts too. Clamp has an effect only together with net.
double CZamowienie2::OrderValueTotal(OrderItemRecord* const* lineLists, const int* lineCounts, short net, int clamp) {
  MESORA_TRACE(-3629);
  const Lists x{lineLists ? lineLists : lists, lineCounts ? lineCounts : counts};
  double total = 0;
  for (int l = 0; l < 4; ++l)
    for (int i = 0; i < x.Count(l); ++i) total += x.ls[l][i].WartoscBrutto;
  if (net) {
    total -= paidWithPoints;
    // With 50000 on the lines and 80000 paid with points the total of -30000 becomes 0; a negative
    // remainder within kZero is left as it is.
    if (clamp && total < -kZero) total = 0;
  }
  return total;
}

// Unlike OrderValueTotal, this leaves out list 3 and never subtracts the points.
double CZamowienie2::OrderValueOfLists() {
  MESORA_TRACE(-3630);
  double total = 0;
  for (int l = 0; l < 3; ++l)
    for (int i = 0; lists[l] && i < counts[l]; ++i) total += lists[l][i].WartoscBrutto;
  return total;
}

double CZamowienie2::OrderQuantityTotal(OrderItemRecord* const* lineLists, const int* lineCounts) {
  MESORA_TRACE(-3631);
  const Lists x{lineLists ? lineLists : lists, lineCounts ? lineCounts : counts};
  double total = 0;
  for (int l = 0; l < 4; ++l)
    for (int i = 0; i < x.Count(l); ++i) total += x.ls[l][i].Ilosc;
  return total;
}

// Both product and warehouse must match. The sum is kept as a double and its fraction is dropped
// at the end.
int CZamowienie2::ProductQuantityInOrder(int warehouse, int product) {
  MESORA_TRACE(-3632);
  double total = 0;
  for (int l = 0; l < 3; ++l)
    for (int i = 0; lists[l] && i < counts[l]; ++i)
      if (lists[l][i].Identyfikator == product && lists[l][i].NrMag == warehouse) total += lists[l][i].Ilosc;
  return static_cast<int>(total);
}

// The unit texts must end with a null pointer, as nothing else stops the reading before 16
// non-empty units are collected.
double CZamowienie2::OrderQuantityInUnits(OrderItemRecord* const* lineLists, const int* lineCounts, int alternativeOnly,
                                          ...) {
  MESORA_TRACE(-3633);
  UnitEntry units[16] = {};
  int n = 0;
  va_list ap;
  va_start(ap, alternativeOnly);
  for (const char* u = va_arg(ap, const char*); u && n < 16; u = va_arg(ap, const char*)) {
    // The length includes the closing zero and stops at 4: "kg" gives 3, "litr" gives 4, an empty
    // text 1.
    const int len = static_cast<int>(std::min<size_t>(std::strlen(u) + 1, 4));
    // An empty unit names nothing.
    if (len > 1) units[n++] = {u, len};
  }
  va_end(ap);
  if (n == 0) return 0;
  // A unit matches by at most its first four characters (up to its zero):
  // lines of the same unit text are answered as the last such line was.
  struct Last {
    uint32_t key = 0;
    // -1 means nothing is remembered yet, so an empty text, whose key is 0, is still looked up the
    // first time.
    int answer = -1;
  };
  auto matches = [&](const char* text, size_t cap, Last& last) {
    char first[4] = {};
    for (size_t k = 0; k < std::min<size_t>(cap, 4) && text[k]; ++k) first[k] = text[k];
    uint32_t key = 0;
    std::memcpy(&key, first, 4);
    if (last.answer < 0 || last.key != key) last = Last{key, UnitNameMatches(units, n, text, cap) != 0 ? 1 : 0};
    return last.answer == 1;
  };
  // Separate memories keep a line's own unit and its alternative unit from displacing each other
  // on every line.
  Last lastUnit, lastAlternative;
  const Lists x{lineLists ? lineLists : lists, lineCounts ? lineCounts : counts};
  double total = 0;
  for (int l = 0; l < 4; ++l) {
    for (int i = 0; i < x.Count(l); ++i) {
      const OrderItemRecord& line = x.ls[l][i];
      char alt[5] = {};
      // The field's first four bytes are read as the alternative unit's text; the fifth byte of
      // alt keeps it terminated.
      std::memcpy(alt, &line.WartoscHosta1, 4);
      // A line counts once, its own unit going first. Otherwise the alternative applies, with a
      // factor scaled by 10,000: quantity 2000 with factor 5000 adds 1000.
      if (!alternativeOnly && matches(line.Jm, sizeof line.Jm, lastUnit))
        total += line.Ilosc;
      else if (matches(alt, 4, lastAlternative))
        total += line.Ilosc * static_cast<double>(static_cast<int32_t>(line.WartoscHosta2)) * 0.0001;
    }
  }
  return total;
}

int CZamowienie2::CountSeparatorLines(int list, OrderItemRecord* const* lineLists, const int* lineCounts) {
  MESORA_TRACE(-3634);
  if (list < 0 || list >= kOrderLists) return 0;
  const Lists x{lineLists ? lineLists : lists, lineCounts ? lineCounts : counts};
  int n = 0;
  for (int i = 0; i < x.Count(list); ++i)
    if (x.ls[list][i].Status & kItemCourseSeparator) ++n;
  return n;
}

// With sets unfolded every line is a row. Folded, a main line and two components give one row, or
// three when that set is open.
int CZamowienie2::VisibleRowCount(OrderItemRecord* const* lineLists, const int* lineCounts, int list) {
  MESORA_TRACE(-3635);
  if (list < 0 || list >= kOrderLists) return 0;
  const Lists x{lineLists ? lineLists : lists, lineCounts ? lineCounts : counts};
  if (!setsFolded) return x.Count(list);
  int n = 0;
  for (int i = 0; i < x.Count(list); ++i) {
    const OrderItemRecord& line = x.ls[list][i];
    if (line.Status & kItemSetComponent) {
      // The test for 0 keeps components numbered 0 hidden while no set is open.
      if (line.NrZestawu != openSet || openSet == 0) continue;
      if (line.OpcjeSkladnika & 0x0080) continue;
    }
    ++n;
  }
  return n;
}

}  // namespace mesora
