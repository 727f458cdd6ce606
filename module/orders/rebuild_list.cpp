// The current list of an order in its canonical form: empty lines gone,
// add-ons behind their main item and components behind their set, their
// quantities taken from their owners, the add-on compensation and service
// lines made again, and the value of the order.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/core/register_catalogue.h"
#include "module/inc/money.h"
#include "module/inc/trace.h"
#include "module/orders/zamowienie.h"

namespace mesora {
namespace {

constexpr uint16_t kOptionService = 0x0200;
constexpr uint16_t kOptionCompensation = 0x0400;

double ToGrosz(double money) { return HostRoundMoney(money / 10000.0, 100) * 10000.0; }

bool IsComponent(const OrderItemRecord& l) { return l.Status & kItemSetComponent; }
bool IsAddOn(const OrderItemRecord& l) { return l.Status & kItemAddOn; }

// Keeps the lines that carry something, in order; automatic lines go when
// dropAutomatic is set. keepMask: the Status bits that keep a line.
int CleanUp(OrderItemRecord* list, int count, bool dropAutomatic, uint16_t keepMask) {
  int kept = 0;
  for (int i = 0; i < count; ++i) {
    OrderItemRecord& l = list[i];
    RecalcOrderItem(&l, 0);
    bool keep;
    if (l.Status & kItemCourseSeparator)
      keep = kept > 0;
    else if (dropAutomatic && (l.Status2 & kItem2Automatic))
      keep = false;
    else
      keep = l.Ilosc > 0 || l.Ilosc != l.IloscKuchnia || (l.Status & keepMask) || (l.Status2 & 0x0001);
    if (keep) {
      if (kept != i) list[kept] = l;
      ++kept;
    }
  }
  return kept;
}

struct Temp {
  OrderItemRecord* lines;
  int capacity;
  int count = 0;
  bool Append(const OrderItemRecord& l) {
    if (count >= capacity) return false;
    lines[count++] = l;
    return true;
  }
};

// Two main items may share an item number (or two sets a set number), for
// instance after lines were moved in from another order. Each add-on and
// component still belongs to one owner only: the nearest one above it, else
// the first one below it. So every line is placed once and none is lost.
template <class IsOwner>
int OwnerOf(const OrderItemRecord* list, int count, int at, IsOwner isOwner) {
  for (int i = at - 1; i >= 0; --i)
    if (isOwner(list[i])) return i;
  for (int i = at + 1; i < count; ++i)
    if (isOwner(list[i])) return i;
  return -1;
}

// owner[j]: the index of the set that component j belongs to, -1 without a
// set. skipAddOns: a set's main item that is an add-on itself owns nothing.
void FindComponentOwners(const OrderItemRecord* list, int count, int* owner, bool skipAddOns) {
  for (int j = 0; j < count; ++j)
    owner[j] = IsComponent(list[j]) ? OwnerOf(list, count, j,
                                              [&](const OrderItemRecord& m) {
                                                return (m.Status & kItemSetMain) && !IsComponent(m) &&
                                                       !(skipAddOns && IsAddOn(m)) &&
                                                       m.NrZestawu == list[j].NrZestawu;
                                              })
                                    : -1;
}

// Step 2: owner[j] of an add-on is its main item (a set's main item takes
// add-ons that are themselves set main items too, an ordinary one does not),
// of a component its set.
void FindAddOnOwners(const OrderItemRecord* list, int count, int* owner) {
  FindComponentOwners(list, count, owner, true);
  for (int j = 0; j < count; ++j) {
    const OrderItemRecord& a = list[j];
    if (!IsAddOn(a) || IsComponent(a)) continue;
    owner[j] = OwnerOf(list, count, j, [&](const OrderItemRecord& m) {
      return !IsComponent(m) && !IsAddOn(m) && m.NrTowaru == a.NrTowaru &&
             ((m.Status & kItemSetMain) || !(a.Status & kItemSetMain));
    });
  }
}

void PlaceAddOns(OrderItemRecord* list, int count, const int* owner, Temp& t) {
  for (int i = 0; i < count; ++i) {
    const OrderItemRecord& m = list[i];
    if (IsComponent(m) || IsAddOn(m)) continue;
    if (!t.Append(m)) return;
    const int mainAt = t.count - 1;
    if (m.Status & kItemSetMain) {
      for (int j = 0; j < count; ++j)
        if (owner[j] == i && IsComponent(list[j])) t.Append(list[j]);
      for (int j = 0; j < count; ++j)
        if (owner[j] == i && !IsComponent(list[j])) t.Append(list[j]);
      continue;
    }
    for (int j = 0; j < count; ++j) {
      if (owner[j] != i) continue;
      OrderItemRecord a = list[j];
      // The main item has its add-on now.
      t.lines[mainAt].Status &= static_cast<uint16_t>(~0x0400);
      const bool negative = a.Status & kItemDeducted;
      if (!(a.FlagiTow & 0x0004)) a.Ilosc = negative ? -m.Ilosc : m.Ilosc;
      if ((m.FlagiTow & 0x0004) && !(a.FlagiTow & 0x0004)) a.Ilosc = negative ? -1000 : 1000;
      if (a.FlagiTow & 0x2000) a.Ilosc = negative ? -1000 : 1000;
      if (!negative && a.Ilosc < a.IloscKuchnia) a.IloscKuchnia = a.Ilosc;
      if (negative && a.Ilosc > a.IloscKuchnia) a.IloscKuchnia = a.Ilosc;
      if (!t.Append(a)) return;
    }
  }
}

void SetComponentQuantities(OrderItemRecord* list, int count, const int* owner) {
  for (int i = 0; i < count; ++i) {
    OrderItemRecord& c = list[i];
    if (!IsComponent(c)) continue;
    if (owner[i] < 0) {
      std::memset(&c, 0, sizeof c);
      continue;
    }
    c.Ilosc = (c.Status & kItemCancelled) ? 0 : list[owner[i]].Ilosc;
    c.Status &= static_cast<uint16_t>(~0x0020);
    if ((c.OpcjeSkladnika & 0x0040) && !(c.Status & kItemCancelled)) c.Ilosc = 1000;
  }
}

void PlaceComponents(OrderItemRecord* list, int count, const int* owner, Temp& t) {
  for (int i = 0; i < count; ++i) {
    const OrderItemRecord& m = list[i];
    if (IsComponent(m)) continue;
    if (!t.Append(m)) return;
    if (!(m.Status & kItemSetMain)) continue;
    for (int j = 0; j < count; ++j)
      if (owner[j] == i) t.Append(list[j]);
  }
}

// Drops a cancelled component when another line still in the list has its
// set, product and warehouse (one of equal cancelled components stays).
int DropDuplicateCancelled(OrderItemRecord* list, int count) {
  bool* gone = static_cast<bool*>(std::calloc(static_cast<size_t>(count) + 1, sizeof(bool)));
  if (!gone) return count;
  for (int i = 0; i < count; ++i) {
    const OrderItemRecord& c = list[i];
    if ((c.Status & 0x0180) != 0x0180) continue;
    for (int j = 0; j < count; ++j) {
      if (j == i || gone[j]) continue;
      if (list[j].NrZestawu == c.NrZestawu && list[j].Identyfikator == c.Identyfikator && list[j].NrMag == c.NrMag) {
        gone[i] = true;
        break;
      }
    }
  }
  int kept = 0;
  for (int i = 0; i < count; ++i)
    if (!gone[i]) {
      if (kept != i) list[kept] = list[i];
      ++kept;
    }
  std::free(gone);
  return kept;
}

OrderItemRecord* ClearedSharedLine() {
  auto* line = static_cast<OrderItemRecord*>(CurrentRecordOf(1270));
  if (line) std::memset(line, 0, sizeof *line);
  return line;
}

}  // namespace

double CZamowienie::RebuildCurrentList(OrderItemRecord** lineLists, int* lineCounts) {
  MESORA_TRACE(-3640);
  OrderItemRecord** ls = lineLists ? lineLists : lists;
  int* cs = lineCounts ? lineCounts : counts;
  const int c = currentList;
  if (c < 0 || c >= kOrderLists) return 0;
  const int start = ls[c] ? cs[c] : 0;
  Temp t{static_cast<OrderItemRecord*>(std::malloc(sizeof(OrderItemRecord) * static_cast<size_t>(start + 1))),
         start};
  int* owner = static_cast<int*>(std::malloc(sizeof(int) * static_cast<size_t>(start + 1)));
  if (!t.lines || !owner) {
    std::free(t.lines);
    std::free(owner);
    return 0;
  }
  const GastroOptionsRecord& rec = opcje.Record();
  if (start > 0) {
    OrderItemRecord* list = ls[c];
    // 1. Clean-up; the automatic lines of the previous rebuild go.
    int n = CleanUp(list, start, true, kItemDeducted | kItemSetComponent | kItemCancelled);
    // 2. Add-ons behind their main item.
    FindAddOnOwners(list, n, owner);
    t.count = 0;
    PlaceAddOns(list, n, owner, t);
    n = t.count;
    std::memcpy(list, t.lines, sizeof(OrderItemRecord) * static_cast<size_t>(n));
    // 3. Component quantities from their set.
    FindComponentOwners(list, n, owner, false);
    SetComponentQuantities(list, n, owner);
    // 4. Components behind their set.
    t.count = 0;
    PlaceComponents(list, n, owner, t);
    n = t.count;
    std::memcpy(list, t.lines, sizeof(OrderItemRecord) * static_cast<size_t>(n));
    // 5. Duplicate cancelled components.
    n = DropDuplicateCancelled(list, n);
    cs[c] = n;
  }
  // 6. Add-on compensation: add-ons taken away are paid back only up to
  // what the added ones cost.
  if ((rec.restaurantOptions & kOptionCompensation) && ls[c]) {
    double negative = 0, added = 0;
    uint16_t vat = 0;
    for (int i = 0; i < cs[c]; ++i) {
      const OrderItemRecord& l = ls[c][i];
      if ((l.Status & (kItemCourseSeparator | kItemCancelled | kItemSetComponent)) || (l.Status2 & 0x0001)) continue;
      const double value = ToGrosz(l.Ilosc * l.CenaOryginalna / 1000.0);
      if (l.Status & kItemDeducted) {
        negative += value;
        vat = l.Vat;
      } else if (IsAddOn(l)) {
        added += value;
        vat = l.Vat;
      }
    }
    if (negative + added < -kZero) {
      if (OrderItemRecord* line = ClearedSharedLine()) {
        PutText(line->Nazwa, "Kompesacja dodatków (+/-)"_mz);
        line->Ilosc = 1000;
        line->CenaBrutto = line->CenaBezRabatu = -(negative + added);
        line->Vat = vat;
        line->Status2 = kItem2Automatic;
        RecalcOrderItem(line, 0);
        InsertItem(-1, line, ls, cs);
      }
    }
  }
  // 7. Final clean-up; the new automatic lines and set main items stay.
  if (ls[c]) {
    cs[c] = CleanUp(ls[c], cs[c], false, kItemDeducted | kItemSetComponent | kItemCancelled | kItemSetMain);
    for (int i = 0; i < cs[c]; ++i) RecalcOrderItem(&ls[c][i], 0);
  }
  // One service line per order: the one another list got from an earlier
  // rebuild would be charged again and counted in the new line's base.
  const bool service = (rec.restaurantOptions & kOptionService) != 0;
  if (service) {
    for (int l = 0; l < 3; ++l) {
      if (l == c || !ls[l]) continue;
      int kept = 0;
      for (int i = 0; i < cs[l]; ++i) {
        const OrderItemRecord& x = ls[l][i];
        if ((x.Status2 & kItem2Automatic) && std::strncmp(x.Nazwa, "Serwis", 6) == 0) continue;
        if (kept != i) ls[l][kept] = x;
        ++kept;
      }
      cs[l] = kept;
    }
  }
  // 8. Totals and the service base.
  const bool exemptTakeaway = rec.tipExemption & 0x0001;
  auto sum = [&](double* base) {
    double total = 0;
    if (base) *base = 0;
    for (int l = 0; l < 3; ++l)
      for (int i = 0; ls[l] && i < cs[l]; ++i) {
        total += ls[l][i].WartoscBrutto;
        if (base && !(exemptTakeaway && (ls[l][i].Status & kItemMarksOrder))) *base += ls[l][i].WartoscBrutto;
      }
    return total;
  };
  double base = 0;
  double total = sum(&base);
  // 9. Service line.
  if (service && !serviceWaived && std::fabs(base) >= kZero) {
    const double rate = rec.tipPercent;
    OrderItemRecord* line = nullptr;
    if (rate < -kZero) {
      if ((line = ClearedSharedLine())) {
        PutText(line->Nazwa, "Serwis");
        const int guests = CRachunki::Current()->IloscOsob;
        line->Ilosc = guests > 1 ? 1000 * guests : 1000;
        line->CenaBrutto = line->CenaBezRabatu = -rate;
      }
    } else if (rate < 1000000.0) {
      if ((line = ClearedSharedLine())) {
        std::snprintf(line->Nazwa, sizeof line->Nazwa, "Serwis %.4g%%", rate / 10000.0);
        line->Ilosc = 1000;
        line->CenaBrutto = line->CenaBezRabatu = ToGrosz(rate * base / 1000000.0);
      }
    }
    if (line) {
      line->Vat = 33;
      line->Status2 = kItem2Automatic;
      RecalcOrderItem(line, 0);
      const int at = InsertItem(-1, line, ls, cs);
      if (at >= 0) {
        CRachunki::Current()->KwotaSerwisu = ls[c][at].WartoscBrutto;
        serviceAmount = ls[c][at].WartoscBrutto;
      }
      total = sum(nullptr);
    }
  }
  std::free(owner);
  std::free(t.lines);
  return total;
}

}  // namespace mesora
