// The order's lists of lines: inserting, ordering and joining lines, set
// components and the rows of a folded list.
#include "module/orders/order_line_lists.h"

#include <climits>
#include <cstdlib>

#include "hostapi/host_slots.h"
#include "module/inc/growable_array.h"
#include "module/inc/trace.h"
#include "module/orders/zamowienie.h"

namespace mesora {
namespace {

constexpr int16_t kWeighedProduct = 0x0004;  // FlagiTow
// A component with this bit stays at 1000 while the others follow the quantity of the set.
constexpr uint16_t kComponentQuantityOne = 0x0040;
constexpr uint16_t kComponentHidden = 0x0080;

bool IsAddOn(const OrderItemRecord& l) { return (l.Status & kItemAddOn) != 0; }

// A line that may be joined with an equal one.
bool IsPlain(const OrderItemRecord& l) {
  // Excluding Identyfikator 0 also keeps out lines already emptied by a merge.
  return (l.Status & (kItemAddOn | kItemSetComponent | kItemSetMain | kItemCourseSeparator)) == 0 &&
         (l.FlagiTow & kWeighedProduct) == 0 && l.Identyfikator != 0;
}

// Whether a later line of the list belongs to this line as an add-on.
bool HasAddOns(const OrderItemRecord* list, int count, int index) {
  // The link is the shared NrTowaru, and only lines after this one are looked at; number 0 links
  // nothing.
  const int16_t item = list[index].NrTowaru;
  if (item == 0) return false;
  for (int j = index + 1; j < count; ++j)
    if (list[j].NrTowaru == item && IsAddOn(list[j])) return true;
  return false;
}

}  // namespace

bool GrowOrderLines(OrderItemRecord*& list, int wanted) {
  // Reallocates on each call through the hook, asking for at least one record. list is replaced
  // only after success, so a failure does not lose the old block.
  void* p = GrowthReallocHook()(list, static_cast<size_t>(wanted > 0 ? wanted : 1) * sizeof(OrderItemRecord));
  if (!p) return false;
  list = static_cast<OrderItemRecord*>(p);
  return true;
}

int32_t AuxiliaryComponentQuantity(int32_t componentQuantity, int32_t setQuantity) {
  MESORA_TRACE(-31240);
  // Quantities are in thousandths, so 500 in a set ordered 2000 gives 1000, and a component of 0
  // gives 2000.
  const int64_t per = componentQuantity == 0 ? 1000 : componentQuantity;
  const int64_t q = per * static_cast<int64_t>(setQuantity) / 1000;
  // Both limits are tested before the cast, which would otherwise cut off the upper bits.
  if (q > INT32_MAX) return INT32_MAX;
  if (q < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(q);
}

// The list is chosen by currentList even when the caller gives its own arrays. The count is raised
// last, so a failed growth leaves the count and the lines unchanged.
int CZamowienie::InsertItemAt(int position, const OrderItemRecord* line, OrderItemRecord** arrays, int* lineCounts) {
  MESORA_TRACE(-31242);
  OrderItemRecord** ls = arrays ? arrays : lists;
  int* cs = lineCounts ? lineCounts : counts;
  const int l = currentList;
  const int count = cs[l];
  if (!line || position < 0 || position > count) return -1;
  // Taken before the growth, since a moved block would leave line pointing at freed memory.
  const OrderItemRecord copy = *line;  // the line may lie in the list itself
  if (!GrowOrderLines(ls[l], count + 1)) return -1;
  int16_t highest = 0;
  for (int i = 0; i < count; ++i)
    if (ls[l][i].NrTowaru > highest) highest = ls[l][i].NrTowaru;
  std::memmove(&ls[l][position + 1], &ls[l][position], static_cast<size_t>(count - position) * sizeof(OrderItemRecord));
  ls[l][position] = copy;
  // One above the highest number in the list. A copied add-on therefore loses the link to its
  // parent line.
  ls[l][position].NrTowaru = static_cast<int16_t>(highest + 1);
  RecalcOrderItem(&ls[l][position], 0);
  cs[l] = count + 1;
  return count;
}

// Looks up the main line first because it may stand after its components, then copies its quantity
// to them in a second pass.
void CZamowienie::SyncSetComponents(OrderItemRecord** arrays, const int* lineCounts, int setNumber, int list) {
  MESORA_TRACE(-31243);
  if (!arrays || !lineCounts || list < 0 || list >= kOrderLists || setNumber == 0) return;
  OrderItemRecord* ls = arrays[list];
  const int n = lineCounts[list];
  const OrderItemRecord* main = nullptr;
  for (int i = 0; i < n && !main; ++i)
    if (ls[i].NrZestawu == setNumber && (ls[i].Status & kItemSetMain)) main = &ls[i];
  if (!main) return;
  for (int i = 0; i < n; ++i) {
    OrderItemRecord& c = ls[i];
    if (&c == main || c.NrZestawu != setNumber || !(c.Status & kItemSetComponent) || (c.Status & kItemSetMain))
      continue;
    const int32_t q = (c.OpcjeSkladnika & kComponentQuantityOne) ? 1000 : main->Ilosc;
    // The kitchen quantity is set along with the ordered one, so the two cannot drift apart within
    // a set.
    c.Ilosc = q;
    c.IloscKuchnia = q;
  }
}

// Lines are absorbed forwards, so the last of a group of equal lines ends up with the sum. Returns
// the number of emptied lines; removing them is left to the caller.
int CZamowienie::MergeSimilarLines() {
  MESORA_TRACE(-31244);
  OrderItemRecord* ls = lists[currentList];
  const int n = counts[currentList];
  int joined = 0;
  for (int a = 0; a < n; ++a) {
    OrderItemRecord& A = ls[a];
    // A line with add-ons is not moved into another, because clearing it would leave its add-ons
    // without a parent.
    if (!IsPlain(A) || HasAddOns(ls, n, a)) continue;
    for (int b = a + 1; b < n; ++b) {
      OrderItemRecord& B = ls[b];
      if (!IsPlain(B)) continue;
      const bool equal =
          B.NrMag == A.NrMag && B.Identyfikator == A.Identyfikator && B.CenaBrutto == A.CenaBrutto &&
          B.NrOperatora == A.NrOperatora && B.NrSali == A.NrSali && B.NrStolika == A.NrStolika &&
          B.NrZamowienia == A.NrZamowienia && B.MinutaWpisu == A.MinutaWpisu && B.Mnoznik == A.Mnoznik &&
          (B.Status & kItemMarksOrder) == (A.Status & kItemMarksOrder) &&
          // A kitchen note belongs to its portions: lines with different
          // notes stay apart, so no note is lost.
          strncmp(B.Uwagi, A.Uwagi, sizeof A.Uwagi) == 0;
      if (!equal) continue;
      if (!HasAddOns(ls, n, b)) {
        B.Ilosc += A.Ilosc;
        B.IloscKuchnia += A.IloscKuchnia;
        // Recalculated after the quantities are added, so that the line is worked out from the new
        // sum.
        RecalcOrderItem(&B, 0);
        std::memset(&A, 0, sizeof A);
        ++joined;
      }
      // Leaves after the first equal line, joined or not, so a later equal line is not tried when
      // this one has add-ons.
      break;
    }
  }
  return joined;
}

}  // namespace mesora
