// Small operations of the order object and the order window: inserting,
// ordering and joining lines, set components, rows of a folded list, and
// the order handed to the host as a temporary sales document.
#include "module/orders/order_helpers.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hostapi/host_slots.h"
#include "module/inc/trace.h"
#include "module/orders/zamowienie2.h"

namespace mesora {
namespace {

constexpr uint16_t kWeightToConfirm = 0x1000;
constexpr int16_t kWeighedProduct = 0x0004;  // FlagiTow
// Fixes a component at 1000, one whole unit, whatever the quantity of its set.
constexpr uint16_t kComponentQuantityOne = 0x0040;
// Keeps a component out of the folded list even while its set is the open one.
constexpr uint16_t kComponentHidden = 0x0080;

bool IsAddOn(const OrderItemRecord& l) { return (l.Status & kItemAddOn) != 0; }

bool Grow(OrderItemRecord*& list, int count, int wanted) {
  // A null list is allocated even when the count already suffices, so success means there is a
  // block to write to.
  if (wanted <= count && list) return true;
  // At least one record is requested, because realloc with size 0 may free the block and return
  // null. On failure the old block stays valid and list still points to it.
  void* p = std::realloc(list, static_cast<size_t>(wanted > 0 ? wanted : 1) * sizeof(OrderItemRecord));
  if (!p) return false;
  list = static_cast<OrderItemRecord*>(p);
  return true;
}

// A line that may be joined with an equal one.
bool IsPlain(const OrderItemRecord& l) {
  // A line cleared by MergeSimilarLines has Identyfikator 0 and so is not taken up again.
  return (l.Status & (kItemAddOn | kItemSetComponent | kItemSetMain | kItemCourseSeparator)) == 0 &&
         (l.FlagiTow & kWeighedProduct) == 0 && l.Identyfikator != 0;
}

// Whether a later line of the list belongs to this line as an add-on.
bool HasAddOns(const OrderItemRecord* list, int count, int index) {
  // Add-ons carry the NrTowaru of their parent line and are looked for only after it; a line
  // numbered 0 has none.
  const int16_t item = list[index].NrTowaru;
  if (item == 0) return false;
  for (int j = index + 1; j < count; ++j)
    if (list[j].NrTowaru == item && IsAddOn(list[j])) return true;
  return false;
}

// Takes arrays by reference so that their contents are copied; a plain value parameter would
// receive only a pointer.
template <class T, size_t N>
void PutAt(void* record, size_t offset, const T (&value)[N]) {
  std::memcpy(static_cast<char*>(record) + offset, value, sizeof value);
}
// The argument's type decides how many bytes are written, so callers cast where the field is
// narrower than an int. memcpy is used because offsets such as 511 are not aligned.
template <class T>
void PutAt(void* record, size_t offset, T value) {
  std::memcpy(static_cast<char*>(record) + offset, &value, sizeof value);
}
// The width includes the ending zero, so a width of 17 holds 16 bytes of text.
void PutTextAt(void* record, size_t offset, const char* text, size_t width) {
  const size_t n = strnlen(text, width - 1);
  std::memcpy(static_cast<char*>(record) + offset, text, n);
  static_cast<char*>(record)[offset + n] = 0;
}

}  // namespace

int32_t AuxiliaryComponentQuantity(int32_t componentQuantity, int32_t setQuantity) {
  MESORA_TRACE(-31240);
  // A component of 250 in a set ordered 3000 gives 750; a component of 0 counts as 1000 and gives
  // 3000. The division drops the fraction: 333 x 1500 gives 499.
  const int64_t per = componentQuantity == 0 ? 1000 : componentQuantity;
  const int64_t q = per * static_cast<int64_t>(setQuantity) / 1000;
  // The product of two 32-bit values fits in 64 bits, so the range test sees the true result
  // before the narrowing cast.
  if (q > INT32_MAX) return INT32_MAX;
  if (q < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(q);
}

// Works on a line zeroed in full, so what the conditions skip stays zero. PassOrderToHost relies
// on this when it reuses the slot of a line the host refused.
void OrderItemToDocumentLine(void* line, const OrderItemRecord* item, int serviceFlag) {
  MESORA_TRACE(-31241);
  std::memset(line, 0, kDocumentLineSize);
  // The note replaces the name only when the multiplier is neither 0 nor 1000 and the note is not
  // empty.
  const bool package = item->Mnoznik != 0 && item->Mnoznik != 1000 && item->Uwagi[0] != 0;
  PutTextAt(line, 2, package ? item->Uwagi : item->Nazwa, 121);
  PutTextAt(line, 123, item->Symbol, 17);
  PutAt(line, 140, item->Ilosc);
  PutTextAt(line, 144, item->Jm, 6);
  PutAt(line, 150, item->CenaBrutto);
  PutAt(line, 166, static_cast<int16_t>(item->Vat));
  // The discount and the price before discount at 338 are filled only when that price exists; the
  // list price at 204 then falls back to CenaBrutto.
  if (item->CenaBezRabatu != 0) PutAt(line, 184, item->Rabat);
  const bool service = serviceFlag && (item->FlagiTow & 0x10);
  if (item->Identyfikator != 0 && !service) {
    char warehouse[12];
    std::snprintf(warehouse, sizeof warehouse, "M%d", item->NrMag);
    PutTextAt(line, 188, warehouse, 12);
  }
  // A component that also carries the main mark is not bare, so the head of a set keeps its
  // price-list marks.
  const bool bare = (item->Status & (kItemAddOn | kItemCancelled | kItemCourseSeparator | kItemDeducted)) ||
                    ((item->Status & kItemSetComponent) && !(item->Status & kItemSetMain));
  uint32_t flags = item->ZnacznikiCennika ? item->ZnacznikiCennika : 2;
  uint32_t flags3 = item->Status3;
  if (bare) {
    flags &= ~(0x40000u | 0x10000u);
    flags3 |= 0x1000000u;
  }
  PutAt(line, 200, flags);
  PutAt(line, 204, item->CenaBezRabatu != 0 ? item->CenaBezRabatu : item->CenaBrutto);
  PutAt(line, 212, item->Kategoria);
  PutAt(line, 214, item->Grupa);
  PutTextAt(line, 216, item->Plu, 17);
  PutAt(line, 276, item->KlasaGtu);
  PutTextAt(line, 280, item->PKWIU, 15);
  if (item->CenaBezRabatu != 0) PutAt(line, 338, item->CenaBezRabatu);
  PutAt(line, 439, flags3);
  PutAt(line, 475, item->Mnoznik);
  PutAt(line, 509, item->NrMag);
  // The cast matters: a plain 0 would make the expression an int, and PutAt would write four bytes
  // across the row number at 513.
  PutAt(line, 511, service ? static_cast<int16_t>(0) : item->Identyfikator);
}

void CZamowienie::CopyToHeader() const {
  MESORA_TRACE(-31249);
  if (OrderHeaderRecord* h = CRachunki::Current()) CopyToHeader(h);
}

// Inserts into the current list of the order, or of the arrays given. Returns the count from
// before the insertion, which is the new line's index only when it was appended, or -1 when
// nothing was inserted.
int CZamowienie::InsertItemAt(int position, const OrderItemRecord* line, OrderItemRecord** arrays, int* lineCounts) {
  MESORA_TRACE(-31242);
  OrderItemRecord** ls = arrays ? arrays : lists;
  int* cs = lineCounts ? lineCounts : counts;
  const int l = currentList;
  const int count = cs[l];
  if (!line || position < 0 || position > count) return -1;
  // The copy must come before Grow, which may move the block and leave the line pointer dangling.
  const OrderItemRecord copy = *line;  // the line may lie in the list itself
  if (!Grow(ls[l], count, count + 1)) return -1;
  // The new line gets a number above all others in this list, so existing add-ons do not attach to
  // it. The number carried by the given line is dropped.
  int16_t highest = 0;
  for (int i = 0; i < count; ++i)
    if (ls[l][i].NrTowaru > highest) highest = ls[l][i].NrTowaru;
  // With 5 lines and position 2, three records move up by one; at position 5 nothing moves.
  std::memmove(&ls[l][position + 1], &ls[l][position], static_cast<size_t>(count - position) * sizeof(OrderItemRecord));
  ls[l][position] = copy;
  ls[l][position].NrTowaru = static_cast<int16_t>(highest + 1);
  RecalcOrderItem(&ls[l][position], 0);
  cs[l] = count + 1;
  return count;
}

// Gives the components of one set the quantity of its main line. Without a main line in the list
// nothing changes.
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
    // With the main line at 2000 a component becomes 2000, or 1000 when it has the fixed-quantity
    // bit; its earlier quantity is overwritten.
    const int32_t q = (c.OpcjeSkladnika & kComponentQuantityOne) ? 1000 : main->Ilosc;
    c.Ilosc = q;
    c.IloscKuchnia = q;
  }
}

// Adds each plain line to the first equal line after it and returns how many were absorbed.
// Absorbed lines are zeroed but stay in the list, and the count does not change, so the caller
// still has empty lines to deal with.
int CZamowienie::MergeSimilarLines() {
  MESORA_TRACE(-31244);
  OrderItemRecord* ls = lists[currentList];
  const int n = counts[currentList];
  int joined = 0;
  for (int a = 0; a < n; ++a) {
    OrderItemRecord& A = ls[a];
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
      // An equal line with add-ons takes nothing in, since its add-ons belong to its own quantity.
      if (!HasAddOns(ls, n, b)) {
        // Summing into the later line lets a run collapse step by step: of three equal lines, the
        // first goes into the second and that sum into the third.
        B.Ilosc += A.Ilosc;
        B.IloscKuchnia += A.IloscKuchnia;
        RecalcOrderItem(&B, 0);
        std::memset(&A, 0, sizeof A);
        ++joined;
      }
      // The search ends at the first equal line even when nothing was joined; after a join A is
      // empty and must not be compared further.
      break;
    }
  }
  return joined;
}

// Turns a row on screen into a line index. Unfolded, the row comes back unchecked, so callers must
// test the range as RowToLine does. Folded, with a main line, two components and a product, row 1
// is index 3 while the set is closed and index 1 while it is open.
int CZamowienie2::RowToLineIndex(int row, OrderItemRecord* const* arrays, const int* lineCounts, int list) const {
  MESORA_TRACE(-31245);
  if (!setsFolded) return row;
  if (!arrays || !lineCounts || list < 0 || list >= kOrderLists || row < 0) return -1;
  int visible = 0;
  for (int i = 0; i < lineCounts[list]; ++i) {
    const OrderItemRecord& l = arrays[list][i];
    const bool component = (l.Status & kItemSetComponent) && !(l.Status & kItemSetMain);
    const bool hidden = component && (l.NrZestawu != openSet || (l.OpcjeSkladnika & kComponentHidden));
    if (hidden) continue;
    if (visible == row) return i;
    ++visible;
  }
  return -1;
}

// The index is tested again here because an unfolded list returns the row as it is; a row outside
// the list gives null.
OrderItemRecord* CZamowienie2::RowToLine(OrderItemRecord* const* arrays, const int* lineCounts, int row,
                                         int list) const {
  MESORA_TRACE(-31246);
  const int i = RowToLineIndex(row, arrays, lineCounts, list);
  if (!arrays || !lineCounts || list < 0 || list >= kOrderLists || i < 0 || i >= lineCounts[list]) return nullptr;
  return &arrays[list][i];
}

// One step of ordering by taps: the tapped line goes to the ordering position, which then moves
// on. Returns 0 while another position remains and 1 when the list is done or the tap cannot be
// used.
int CZamowienie2::MoveLineToPosition(int row) {
  MESORA_TRACE(-31247);
  const int n = counts[currentList];
  const int tapped = RowToLineIndexOwn(row);
  // orderingPosition counts rows, not lines, so it goes through the same conversion as the tapped
  // row.
  const int position = RowToLineIndexOwn(orderingPosition);
  OrderItemRecord* ls = lists[currentList];
  if (tapped < 0 || tapped >= n || position < 0 || position >= n) return 1;
  if (tapped == position) {
    ++orderingPosition;
  } else if (tapped > 0 && tapped > position) {
    // The shift overwrites the tapped slot, so its record is saved first. With position 1 and
    // tapped 3, a b c d becomes a d b c.
    const OrderItemRecord moved = ls[tapped];
    std::memmove(&ls[position + 1], &ls[position], static_cast<size_t>(tapped - position) * sizeof(OrderItemRecord));
    ls[position] = moved;
    ++orderingPosition;
  } else {
    return 1;
  }
  return RowToLineIndexOwn(orderingPosition) < 0 || RowToLineIndexOwn(orderingPosition) >= n ? 1 : 0;
}

// Builds a temporary document from three lists and hands it to the host. A lineOrMode of 0 or more
// marks that line of the given list as chosen, with mode 0; a negative one is the mode with its
// sign turned, and then no line is chosen.
void CZamowienie2::PassOrderToHost(int lineOrMode, int operatorNumber, const int* lineCounts, int list,
                                   int32_t extra) {
  MESORA_TRACE(-31248);
  RegisterDescriptor* headerDescriptor = HostGetRegisterDescriptor(44);
  RegisterDescriptor* lineDescriptor = HostGetRegisterDescriptor(45);
  if (!headerDescriptor || !lineDescriptor) return;
  const int* cs = lineCounts ? lineCounts : counts;
  const int mode = lineOrMode < 0 ? -lineOrMode : 0;
  int total = 0;
  for (int l = 0; l < 3; ++l) total += cs[l];
  // An empty order is still announced, with code 4 and no document.
  if (total == 0) {
    HostPassOrderDocument(4, nullptr, 0, nullptr, 0, nullptr);
    return;
  }
  static char header[kDocumentHeaderSize];
  static char spare[kDocumentLineSize];
  // The buffers are static and keep the previous order's data, so they are cleared on every call.
  std::memset(header, 0, sizeof header);
  std::memset(spare, 0, sizeof spare);
  void* lines = nullptr;
  int32_t loaded = 0;
  if (HostLoadTableRecords(&lines, total + 1, &loaded, 0, lineDescriptor, nullptr) != 1 || !lines) return;
  char today[16] = {}, now[16] = {};
  HostTodayDate(today);
  HostCurrentTime(now);
  PutAt(header, 219, static_cast<int16_t>(2));
  PutTextAt(header, 221, today, 9);
  PutTextAt(header, 230, today, 9);
  int hh = 0, mm = 0;
  std::sscanf(now, "%d:%d", &hh, &mm);
  const int minute = hh * 60 + mm;
  // The time becomes minutes of the day: 08:15 gives 495. Midnight is stored as 1, so the field is
  // not 0.
  PutAt(header, 544, static_cast<int16_t>(minute == 0 ? 1 : minute));
  char waiter[8];
  // The last four digits fit the five-byte field with its zero: 12345 becomes "2345".
  std::snprintf(waiter, sizeof waiter, "%d", operatorNumber % 10000);
  PutTextAt(header, 539, waiter, 5);

  // added counts only lines the host accepted, and chosen is an index among those, so it can
  // differ from lineOrMode.
  int added = 0, chosen = -1;
  char* at = static_cast<char*>(lines);
  for (int l = 0; l < 3; ++l)
    for (int i = 0; i < cs[l]; ++i) {
      char* docLine = at + static_cast<size_t>(added) * kDocumentLineSize;
      OrderItemToDocumentLine(docLine, &lists[l][i], 0);
      // The zeros must be in place before HostAddDocumentItem sees the line. They are written as
      // 0.0 because PutAt takes the width from the type.
      if (lists[l][i].Status & kWeightToConfirm) {
        // Not weighed yet: it counts nothing in the document.
        PutAt(docLine, kDocumentLineQuantityOffset, static_cast<int32_t>(0));
        PutAt(docLine, kDocumentLinePriceOffset, 0.0);
        PutAt(docLine, 204, 0.0);
        PutAt(docLine, 338, 0.0);
      }
      PutAt(docLine, 513, static_cast<int16_t>(added + 1));
      // A refused line does not advance added, so the next one overwrites its slot and the row
      // numbers stay without gaps.
      if (HostAddDocumentItem(0, docLine, header, 1) == 0) {
        if (l == list && i == lineOrMode) {
          chosen = added;
          // Copied after the host accepted the line, so the spare also has the row number; only
          // then is the extra value added, and only to the copy.
          std::memcpy(spare, docLine, sizeof spare);
          PutAt(spare, kDocumentLineExtraOffset, extra);
        }
        ++added;
      }
    }
  if (chosen >= 0) HostAddDocumentItem(0, spare, header, 1);
  // When every line was refused the document is not closed or passed on, but the records are still
  // freed below.
  if (added > 0) {
    HostEndDocumentItems(header);
    HostCompleteDocument(lines, added, header, 0, 0);
    HostFinishDocument(header, 0, lines, added);
    HostPassOrderDocument(mode, lines, chosen, header, added, chosen >= 0 ? spare : nullptr);
  }
  HostFreeTableRecords(lines);
}

}  // namespace mesora
