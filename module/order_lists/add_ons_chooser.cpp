// The add-ons chooser of an ordered product (template 32188).
#include "module/order_lists/add_ons_chooser.h"

#include <cstdio>
#include <new>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/inc/host_edge.h"
#include "module/inc/trace.h"

namespace mesora {
namespace {

// Runs a tick list whose rows are positions in the caller's add-on array. LoadAddOns picks the
// rows, from the product's own list when that yields at least one and by the group rules
// otherwise; RowEntry then turns a row back into its entry for the text, the picture and the mark.
// A press changes the mark in the caller's array directly, so the array must outlive the dialog,
// and LoadAddOns has to come before Run.
constexpr uint16_t kEveryAddOn = 0x2000;     // own-list slot: every add-on not yet taken
constexpr uint16_t kGroupAddOns = 0x4000;    // own-list slot: the add-ons of the product's group
constexpr int kEnter = 13;

// Whether the add-on rules offer the add-on for a product of the group.
bool OfferedForGroup(const ProductEntry& a, int group, const OptionsData* settings) {
  // Types 2 and 3 suit every group and type 1 its own group. Types 7 to 16 look the group up in
  // one of ten tables: type 9 with group 12 reads superGroups[2][12]. Without settings, or with a
  // group outside 0-450, these are not offered.
  switch (a.type) {
    case 2: case 3: return true;
    case 1: return a.group == group;
    default:
      if (a.type >= 7 && a.type <= 16 && settings && group >= 0 && group < 451)
        return settings->superGroups[a.type - 7][group] != 0;
      return false;
  }
}

}  // namespace

FajkowanaListaPrzyciskowaDlaDodatkow::FajkowanaListaPrzyciskowaDlaDodatkow(CDodatki& owner)
    : TickList(&owner), owner_(owner) {}

int FajkowanaListaPrzyciskowaDlaDodatkow::RowPicture(int row, const char* /*text*/) {
  MESORA_TRACE(-313405);
  const ProductEntry* e = owner_.RowEntry(row);
  // A missing entry or a mark outside 0-2 falls back to picture 0, which keeps the index inside
  // the array.
  const int mark = e && e->mark >= 0 && e->mark <= 2 ? e->mark : 0;
  return kAddOnPictures[mark];
}

CDodatki::CDodatki() = default;
CDodatki::~CDodatki() = default;

ProductEntry* CDodatki::RowEntry(int row) const {
  if (row < 0 || row >= RowCount() || !addOns_) return nullptr;
  const int at = rows_[static_cast<size_t>(row)];
  return at >= 0 && at < count_ ? &addOns_[at] : nullptr;
}

void CDodatki::LoadAddOns(ProductEntry* addOns, int count, int group, const OptionsData* settings,
                          const ProductSetRecord* ownList) {
  MESORA_TRACE(-313406);
  rows_.clear();
  addOns_ = addOns;
  count_ = addOns && count > 0 ? count : 0;
  group_ = group;
  currentRow = 0;
  std::vector<bool> taken;
  try {
    // An add-on becomes a row at most once, so this reserve covers the later push_back calls and
    // memory can run out only inside the try.
    rows_.reserve(static_cast<size_t>(count_) + 100);
    taken.assign(static_cast<size_t>(count_) + 100, false);
  } catch (const std::bad_alloc&) {
    rows_.clear();
    return;  // no rows: the dialog shows an empty list
  }
  // A mark left from an earlier chooser would add an add-on nobody saw.
  for (int i = 0; i < count_; ++i) addOns_[i].mark = 0;
  auto take = [&](int i) {
    addOns_[i].mark = 0;
    taken[static_cast<size_t>(i)] = true;
    rows_.push_back(i);
  };
  if (ownList) {
    for (const ComponentSlot& s : ownList->slots) {
      // Rows already taken stay on top, the rest follow in catalogue order, and later slots are
      // not read. With five add-ons and a slot naming position 3 before this one, the rows are 3,
      // 0, 1, 2, 4.
      if (s.flags & kEveryAddOn) {
        for (int i = 0; i < count_; ++i)
          if (!taken[static_cast<size_t>(i)]) take(i);
        break;
      }
      if (s.flags & kGroupAddOns) {
        for (int i = 0; i < count_; ++i)
          if (!taken[static_cast<size_t>(i)] && addOns_[i].group == group) take(i);
        break;
      }
      if (s.productId == 0) continue;
      for (int i = 0; i < count_; ++i) {
        if (taken[static_cast<size_t>(i)] || addOns_[i].productId != s.productId ||
            addOns_[i].warehouse != s.warehouse)
          continue;
        take(i);
        break;
      }
    }
    // An own list that matched nothing in the catalogue falls through to the group rules.
    if (!rows_.empty()) return;
  }
  for (int i = 0; i < count_; ++i) {
    addOns_[i].mark = 0;
    if (OfferedForGroup(addOns_[i], group, settings)) rows_.push_back(i);
  }
}

int CDodatki::Run() {
  MESORA_TRACE(-313407);
  return RunTemplate(kAddOnsTemplate);
}

intptr_t CDodatki::HandleEvent22(short row) {
  MESORA_TRACE(-313408);
  if (row == -1) return RowCount();
  const ProductEntry* e = RowEntry(row);
  if (!e) return 0;
  // The text is ticked for mark 1 and mark 2 alike; only the picture tells them apart.
  return TickRowText(rowText_, e->mark != 0, e->name);
}

void CDodatki::NextMark(int row) {
  ProductEntry* e = RowEntry(row);
  if (!e) return;
  // A negative mark counts as 0, so a press makes it 1; from 2 the sum 3 wraps to 0.
  e->mark = static_cast<int16_t>(((e->mark < 0 ? 0 : e->mark) + 1) % 3);
}

TickList* CDodatki::MakeList() { return new (std::nothrow) FajkowanaListaPrzyciskowaDlaDodatkow(*this); }

int CDodatki::HandleEvent(short controlId, short eventCode) {
  return GuardedDialogEvent(controlId, eventCode, [&] { return Event(controlId, eventCode); });
}

int CDodatki::Event(short controlId, short eventCode) {
  MESORA_TRACE(-313409);
  int answer = 0;
  if (OfferToList(controlId, eventCode, &answer)) return answer;
  if (eventCode == dialogs::kStart) return dialogs::kDefault;
  const int id = static_cast<uint16_t>(controlId);
  if (eventCode == dialogs::kCommand && tick_list::IsRowButton(id)) {
    NextMark(ReadCurrentRow());
    const ProductEntry* e = RowEntry(currentRow);
    if (List() && e) {
      HostSetControlIcon(id, kAddOnPictures[e->mark], -1, 0, nullptr);
      HostRedrawControl(id);
    }
    return dialogs::kHandled;
  }
  if (eventCode == dialogs::kCommand && id == kEnter) {
    // Enter carries no row button's id, so the list is refreshed instead of one icon.
    NextMark(ReadCurrentRow());
    if (List()) List()->Refresh();
    HostRedrawControl(0);
    return dialogs::kHandled;
  }
  if (id == tick_list::kTitle) return dialogs::kHandled;
  return dialogs::kDefault;
}

}  // namespace mesora
