// The set-components chooser (template 32183).
#include "module/order_lists/components_chooser.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <new>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/core/messages.h"
#include "module/inc/host_edge.h"
#include "module/inc/trace.h"
#include "module/orders/sets.h"

namespace mesora {
namespace {

// Shows one page of a product set as a tick list and keeps the ticks in the page's own slot flags.
// LoadComponents expands group slots in place, then builds two tables: products_ by slot number
// and rowIndex_ from row to slot. Run sorts only rowIndex_, so slot numbers stay valid whatever
// order the rows have. A press passes from Event through CheckDuplicate to Toggle, which takes the
// tick back when the limit is exceeded. LoadComponents must come before Run, and the page must
// outlive the dialog.
constexpr int kEnter = 13;
constexpr uint16_t kExpandedFlags = 0x87FF;  // a group slot's flags its products take

// A symbol read as a whole signed decimal number (blanks around it
// allowed); false when it is none or does not fit 64 bits.
bool SymbolNumber(const char* symbol, int64_t* value) {
  const char* b = symbol;
  // The length is bounded by the field, so a symbol that fills it without an ending zero is still
  // read correctly.
  const char* e = symbol + strnlen(symbol, sizeof(ProductEntry::symbol));
  while (b < e && *b == ' ') ++b;
  while (e > b && e[-1] == ' ') --e;
  // from_chars accepts a minus sign but no plus, so a plus is stepped over first.
  if (b < e && *b == '+') ++b;
  if (b == e) return false;
  const auto r = std::from_chars(b, e, *value);
  // The whole text has to be used up: "12a" stops at the letter and is no number.
  return r.ec == std::errc() && r.ptr == e;
}

bool SameSlot(const ComponentSlot& s, short warehouse, short productId) {
  return s.productId == productId && s.warehouse == warehouse;
}

}  // namespace

FajkowanaListaPrzyciskowa::FajkowanaListaPrzyciskowa(CSkladniki& owner) : TickList(&owner) {}

int FajkowanaListaPrzyciskowa::RowPicture(int /*row*/, const char* text) {
  MESORA_TRACE(-313501);
  return text && text[0] == tick_list::kTicked ? kTickedPicture : kUntickedPicture;
}

// Takes pointers to slot numbers, not to rows, since it orders the contents of rowIndex_. A result
// of 0 leaves the two in page order, because the sort is stable.
int CompareComponents(const CSkladniki& chooser, const int* a, const int* b) {
  MESORA_TRACE(-313502);
  if (!a || !b) return 0;
  const auto product = [&](int slot) -> const ProductEntry* {
    return slot >= 0 && slot < static_cast<int>(chooser.products_.size()) ? chooser.products_[static_cast<size_t>(slot)]
                                                                          : nullptr;
  };
  const ProductEntry* x = product(*a);
  const ProductEntry* y = product(*b);
  if (!x || !y) return 0;
  switch (chooser.sortMode_) {
    case 1: return HostCompareTexts(x->name, y->name);
    case 2: return HostCompareTexts(x->symbol, y->symbol);
    case 3: {
      int64_t p = 0, q = 0;
      const bool pn = SymbolNumber(x->symbol, &p), qn = SymbolNumber(y->symbol, &q);
      // Compared by value, 9 comes before 10, and "07" equals "7".
      if (pn && qn) return p < q ? -1 : p > q;
      // A numeric symbol goes before one that is not a number; two non-numeric ones are compared
      // as texts below.
      if (pn != qn) return pn ? -1 : 1;
      return HostCompareTexts(x->symbol, y->symbol);
    }
    case 4: return x->colour - y->colour;
    default: return 0;
  }
}

CSkladniki::CSkladniki(int listNumber, int setNumber, OrderItemRecord** lists, int* counts)
    : lists_(lists), counts_(counts), listNumber_(listNumber), setNumber_(setNumber) {}

CSkladniki::~CSkladniki() = default;

int CSkladniki::RowSlot(int row) const {
  return row >= 0 && row < RowCount() ? rowIndex_[static_cast<size_t>(row)] : -1;
}

const ProductEntry* CSkladniki::RowProduct(int row) const {
  const int slot = RowSlot(row);
  return slot >= 0 ? products_[static_cast<size_t>(slot)] : nullptr;
}

// Looks at the whole page, also behind the group being expanded: a product with a slot of its own
// further on keeps that slot, with its flags and multiplier, and is not added by the group.
bool CSkladniki::PageHolds(short warehouse, short productId) const {
  for (int i = 0; i < slotCount_; ++i)
    if (SameSlot(page_->slots[i], warehouse, productId)) return true;
  return false;
}

std::vector<const ProductEntry*> CSkladniki::GroupCandidates(const ComponentSlot& slot) {
  std::vector<const ProductEntry*> out;
  if (!catalogue_) return out;
  CTowaryGastro& c = *catalogue_;
  // The flags are tried in this order, so a catalogue group wins over the flag for every add-on; a
  // group slot with neither takes the add-ons of the set's own group.
  if (slot.flags & kSlotCatalogueGroup) {
    const int g = GroupSlotOf(slot.warehouse);
    const ProductEntry* entries = c.GroupEntries(g);
    for (int i = 0; entries && i < c.GroupCount(g); ++i)
      if (entries[i].type == 0 || entries[i].type == 3) out.push_back(&entries[i]);
  } else if (slot.flags & kSlotEveryAddOn) {
    for (int i = 0; i < c.SpecialCount(); ++i)
      if (const ProductEntry* e = c.SpecialEntryAt(i)) out.push_back(e);
  } else {
    const ProductEntry* set = c.FindProduct(page_->productId, page_->warehouse);
    const ProductEntry* addOns = c.SpecialEntries();
    // When the set itself is not in the catalogue its group is unknown, and type 1 add-ons of all
    // groups are taken.
    for (int i = 0; addOns && i < c.SpecialCount(); ++i)
      if (addOns[i].type == 1 && (!set || addOns[i].group == set->group)) out.push_back(&addOns[i]);
  }
  return out;
}

void CSkladniki::ExpandGroupSlots() {
  ComponentSlot* s = page_->slots;
  const int n = slotCount_;
  int h = 0;
  // After a group is removed h does not advance by itself: the slot that moves into its place may
  // be a group too. On a page of four holding A, a group and B, candidates X, Y and Z give A, X,
  // Y, B; Z finds the last slot used and is left out.
  while (h < n) {
    if (!(s[h].flags & kSlotGroup)) {
      ++h;
      continue;
    }
    // A copy, because the memmove below overwrites the group's slot while its flags and multiplier
    // are still needed.
    const ComponentSlot group = s[h];
    std::memmove(&s[h], &s[h + 1], static_cast<size_t>(n - h - 1) * sizeof *s);
    // The freed slot at the end is emptied, which makes room for at least one candidate and leaves
    // no second copy of the last component.
    s[n - 1] = ComponentSlot{};
    for (const ProductEntry* e : GroupCandidates(group)) {
      if (e->productId == 0 || PageHolds(e->warehouse, e->productId)) continue;
      // A product goes in only where the page has room: the components
      // behind it never drop off the page's end.
      if (s[n - 1].productId != 0 || (s[n - 1].flags & kSlotGroup)) break;
      std::memmove(&s[h + 1], &s[h], static_cast<size_t>(n - h - 1) * sizeof *s);
      s[h] = ComponentSlot{e->warehouse, e->productId, static_cast<uint16_t>(group.flags & kExpandedFlags),
                           group.multiplier};
      if (++h >= n) return;
    }
  }
}

const ProductEntry* CSkladniki::FindComponent(const ComponentSlot& slot) {
  if (!catalogue_) return nullptr;
  // Add-ons are searched first, so an add-on wins over a group product with the same identifiers.
  if (const ProductEntry* p = catalogue_->FindSpecial(slot.productId, slot.warehouse)) return p;
  return FindComponentInGroups(catalogue_, slot.productId, slot.warehouse);
}

// Returns 1 once the page is loaded, also when some components were not found, and 0 without a
// page or memory; the row list is then empty.
int CSkladniki::LoadComponents(CTowaryGastro* catalogue, ProductSetRecord* page, int slotCount, int sortMode,
                               int previousPage) {
  MESORA_TRACE(-313503);
  rowIndex_.clear();
  products_.clear();
  if (!page) return 0;
  slotCount_ = std::clamp(slotCount, 0, static_cast<int>(std::size(page->slots)));
  try {
    products_.assign(static_cast<size_t>(slotCount_), nullptr);
    rowIndex_.reserve(static_cast<size_t>(slotCount_));
  } catch (const std::bad_alloc&) {
    products_.clear();
    return 0;
  }
  catalogue_ = catalogue;
  page_ = page;
  sortMode_ = sortMode;
  previousPage_ = previousPage;
  currentRow = 0;
  // Has to run before the tables are filled: it moves slots about, and both tables go by slot
  // number.
  ExpandGroupSlots();
  int missing = 0;
  for (int i = 0; i < slotCount_; ++i) {
    const ComponentSlot& s = page->slots[i];
    if (s.productId == 0) continue;
    const ProductEntry* p = FindComponent(s);
    if (!p) {
      // The slot stays on the page but gets no row, so it can be neither ticked here nor counted
      // by CountTicked.
      ++missing;
      continue;
    }
    products_[static_cast<size_t>(i)] = p;
    rowIndex_.push_back(i);
  }
  if (missing > 0)
    ShowMessageBoxF("Uwaga"_mz, "Składników zestawu, których nie ma w bazie produktów: %d.\nNie można ich wybrać."_mz,
                    0x3C008, missing);
  return 1;
}

int CSkladniki::Run(int remaining, int limitOn) {
  MESORA_TRACE(-313504);
  // Mode 0 keeps the rows in page order.
  if (sortMode_ != 0)
    std::stable_sort(rowIndex_.begin(), rowIndex_.end(),
                     [&](const int& a, const int& b) { return CompareComponents(*this, &a, &b) < 0; });
  // Both values must be in place before the template runs, as the start event already works out
  // the label from them.
  remaining_ = remaining;
  limitOn_ = limitOn;
  return RunTemplate(kComponentsTemplate);
}

intptr_t CSkladniki::HandleEvent22(short row) {
  MESORA_TRACE(-313505);
  if (row == -1) return RowCount();
  const ProductEntry* p = RowProduct(row);
  if (!p) return 0;
  // RowProduct gave a product, so RowSlot cannot be -1 here.
  return TickRowText(rowText_, (page_->slots[RowSlot(row)].flags & kSlotTicked) != 0, p->name);
}

int CSkladniki::CountTicked() {
  MESORA_TRACE(-313506);
  int n = 0;
  for (int slot : rowIndex_)
    if (page_->slots[slot].flags & kSlotTicked) ++n;
  ticked_ = n;
  return n;
}

// Returns 1 only when the tick is refused. It must be asked before Toggle, since it reads the tick
// as it was before the press.
int CSkladniki::CheckDuplicate(int row) {
  MESORA_TRACE(-313507);
  const int slot = RowSlot(row);
  if (slot < 0) return 0;
  const ComponentSlot& s = page_->slots[slot];
  if ((s.flags & kSlotSeveral) || (s.flags & kSlotTicked)) return 0;  // unticking is never refused
  if (!lists_ || !counts_ || listNumber_ < 0 || listNumber_ > 3) return 0;
  const OrderItemRecord* lines = lists_[listNumber_];
  for (int i = 0; lines && i < counts_[listNumber_]; ++i) {
    const OrderItemRecord& l = lines[i];
    // Only a line of the same set with a quantity above zero blocks the component; a line at zero
    // or below does not.
    if (l.Identyfikator == s.productId && l.NrMag == s.warehouse && l.NrZestawu == setNumber_ && l.Ilosc > 0) {
      ShowMessageBox("Uwaga"_mz, "Ten składnik może być w zestawie tylko raz"_mz, 0x3C008);
      return 1;
    }
  }
  return 0;
}

int CSkladniki::CheckMaximum() {
  MESORA_TRACE(-313508);
  const int ticked = CountTicked();
  // Toggle sets the tick before asking, so the count includes the new one. With 2 remaining, the
  // second tick passes (2 < 2 is false) and the third is refused (2 < 3).
  if (limitOn_ && remaining_ < ticked) {
    ShowMessageBox("Uwaga"_mz, "Ten zestaw zawiera maksymalną ilość składników.\nAby dodać - usuń inny składnik"_mz,
                   0x3C008);
    return 0;
  }
  return 1;
}

void CSkladniki::UpdateRemainingLabel() {
  MESORA_TRACE(-313509);
  const int left = remaining_ - CountTicked();
  if (limitOn_ && left > 0) {
    char text[120];
    // The literal is split after the first \x01 because c is a hex digit: joined, \x01c would be
    // read as the single character 0x1C.
    std::snprintf(text, sizeof text, "\x01" "c\x01" "%s \x05%d\x01 %s", "Można jeszcze dodać"_mz, left,
                  HostPluralForm(left, "składnik"_mz, "składniki"_mz, "składników"_mz));
    // Kept in a member, so the pointer given to the host does not refer to a local buffer.
    label_ = text;
    HostSetControlText(kRemainingLabel, label_.c_str());
    HostSetControlFlag(kRemainingLabel, dialogs::kHidden, 0);
    HostRedrawControl(kRemainingLabel);
  } else {
    HostSetControlFlag(kRemainingLabel, dialogs::kHidden, 1);
  }
  HostRedrawControl(0);
}

// Returns true only when the tick changed. Removing a tick skips the maximum check, so a full set
// can always be reduced.
bool CSkladniki::Toggle(int row) {
  const int slot = RowSlot(row);
  if (slot < 0) return false;
  uint16_t& flags = page_->slots[slot].flags;
  flags ^= kSlotTicked;
  if ((flags & kSlotTicked) && CheckMaximum() == 0) {
    flags ^= kSlotTicked;
    return false;
  }
  UpdateRemainingLabel();
  return true;
}

TickList* CSkladniki::MakeList() { return new (std::nothrow) FajkowanaListaPrzyciskowa(*this); }

int CSkladniki::HandleEvent(short controlId, short eventCode) {
  return GuardedDialogEvent(controlId, eventCode, [&] { return Event(controlId, eventCode); });
}

int CSkladniki::Event(short controlId, short eventCode) {
  MESORA_TRACE(-313510);
  // Done before the event is offered to the list, whose answer can end this handler early.
  if (eventCode == dialogs::kStart) {
    UpdateRemainingLabel();
    if (previousPage_)
      HostSetControlIcon(kBackKey, kBackPicture, -1, 0, nullptr);
    else
      HostSetControlFlag(kBackKey, dialogs::kHidden, 1);
  }
  int answer = 0;
  if (OfferToList(controlId, eventCode, &answer)) return answer;
  if (eventCode == dialogs::kStart) return dialogs::kDefault;
  const int id = static_cast<uint16_t>(controlId);
  const bool rowButton = eventCode == dialogs::kCommand && tick_list::IsRowButton(id);
  if (rowButton || (eventCode == dialogs::kCommand && id == kEnter)) {
    const int row = ReadCurrentRow();
    // Both refusals count as handled, so the press goes no further and the tick stays as it was.
    if (RowSlot(row) < 0 || CheckDuplicate(row) == 1) return dialogs::kHandled;
    if (!Toggle(row)) return dialogs::kHandled;
    if (List()) List()->Refresh();
    // Only a row button has a control of its own to redraw; for Enter the id is just the key code.
    if (rowButton) HostRedrawControl(id);
    return dialogs::kHandled;
  }
  if (id == tick_list::kTitle || id == kRemainingLabel) return dialogs::kHandled;
  return dialogs::kDefault;
}

}  // namespace mesora
