// The order window's choice of a set's components, page after page: the
// slots flagged as page breaks split the set into pages, each shown in the
// components chooser with what the maximum still allows, F2 going back a
// page with its ticks kept.
#include <cstring>
#include <vector>

#include "hostapi/dialogs.h"
#include "module/inc/trace.h"
#include "module/order_lists/components_chooser.h"
#include "module/order_window/zamowienie2.h"

namespace mesora {
namespace {

constexpr int kMaxPages = 20;

int TickedOn(const ProductSetRecord& page) {
  int n = 0;
  for (const ComponentSlot& s : page.slots)
    if ((s.flags & kSlotTicked) && s.productId != 0) ++n;
  return n;
}

}  // namespace

int CZamowienie2::ChooseSetComponents(int maximum, int setNumber, ProductSetRecord* set, int sortMode) {
  MESORA_TRACE(-6250);
  if (!set) return 0;
  constexpr int kSlots = static_cast<int>(sizeof(ProductSetRecord::slots) / sizeof(ComponentSlot));
  // The slots in use: up to the first empty one that is neither a group
  // slot nor a page break.
  int used = 0;
  while (used < kSlots &&
         (set->slots[used].productId != 0 || (set->slots[used].flags & (kSlotGroup | kComponentPageBreak))))
    ++used;
  std::vector<ProductSetRecord> pages(1);
  std::memcpy(&pages[0], set, sizeof *set);
  std::memset(pages[0].slots, 0, sizeof pages[0].slots);
  int at = 0;
  for (int i = 0; i < used; ++i) {
    const ComponentSlot& s = set->slots[i];
    if (s.flags & kComponentPageBreak) {
      if (static_cast<int>(pages.size()) >= kMaxPages) break;
      pages.push_back(pages[0]);
      std::memset(pages.back().slots, 0, sizeof pages.back().slots);
      at = 0;
      continue;
    }
    pages.back().slots[at++] = s;
  }
  const int count = static_cast<int>(pages.size());
  int page = 0;
  while (page < count) {
    int remaining = 0;
    if (maximum > 0) {
      remaining = maximum;
      for (int p = 0; p < count; ++p)
        if (p != page) remaining -= TickedOn(pages[static_cast<size_t>(p)]);
    }
    CSkladniki chooser(currentList, setNumber, lists, counts);
    if (!chooser.LoadComponents(catalogue, &pages[static_cast<size_t>(page)], kSlots, sortMode, page > 0)) return 0;
    const int answer = chooser.Run(remaining, maximum > 0);
    if (answer == dialogs::kCancel || answer == -1) return 0;
    if (answer == kBackKey)
      page = page > 0 ? page - 1 : 0;
    else
      ++page;
  }
  // The ticked components of every page, in page order.
  std::memset(set->slots, 0, sizeof set->slots);
  int n = 0;
  for (const ProductSetRecord& p : pages)
    for (const ComponentSlot& s : p.slots)
      if ((s.flags & kSlotTicked) && s.productId != 0 && n < kSlots) set->slots[n++] = s;
  return 1;
}

}  // namespace mesora
