// The component editor: one list row per slot of the working set record,
// adding products from the product list, group rows, page breaks, moving
// and removing slots, and the flags new components get.
#include "module/products/component_editor.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "hostapi/dialogs.h"
#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/screen/dialog_screen.h"
#include "module/core/messages.h"
#include "module/inc/host_edge.h"
#include "module/inc/run_dialog.h"
#include "module/inc/trace.h"

namespace mesora {

namespace {

// Fixed size of a set; free slots stay in the array, so row numbers and slot indexes always
// correspond.
constexpr int kSlots = 100;
constexpr short kList = 16641, kSummary = 22530;
constexpr uint16_t kMultiplierKey = 0x3C00, kAddKey = 0x3D00, kRemoveKey = 0x3E00, kGroupKey = 0x3F00,
                   kUpKey = 0x4100, kDownKey = 0x4200, kSplitKey = 0x4300, kAddOnAddKey = 0x8500;
// The bits of a slot the flag boxes do not show: what the row is.
constexpr uint16_t kRowKindBits = kComponentGroup | kComponentPageBreak | kComponentAllAddOns | kComponentSeveral |
                                  kComponentChosen;
// The low byte holds what the flag boxes edit, and data.flagTemplate carries it between the boxes
// and the slots.
constexpr uint16_t kFlagBoxBits = 0x00FF;

// Product id 0 is not enough to call a slot free: group rows and page breaks have no product
// either.
bool SlotFree(const ComponentSlot& s) {
  return s.productId == 0 && !(s.flags & (kComponentSeveral | kComponentPageBreak));
}

// Passes the dialog's callbacks on to CTowary, which does the work. It holds references to the
// owner and the editor data, so both must outlive the dialog.
class ComponentEditorScreen : public WDialogBase {
 public:
  ComponentEditorScreen(CTowary& owner, int templateId, int type, ComponentEditorData& data)
      : owner_(owner), templateId_(templateId), type_(type), data_(data) {}
  int HandleEvent(short id, short event) override {
    return GuardedDialogEvent(id, event, [&] { return owner_.ComponentEvent(templateId_, type_, data_, id, event); });
  }
  intptr_t HandleSlot(int slot, short a, short b) override {
    if (slot != 2) return WDialogBase::HandleSlot(slot, a, b);
    return GuardedCallback<intptr_t>(0, [&]() -> intptr_t {
      // In slot 2 the second argument selects the answer: -1 asks for the number of rows, -2 for
      // the summary line, and other values for the text of that row.
      if (a == -1) return kSlots;
      // The text is kept in a member because its address is returned; a local string would be gone
      // before the dialog reads it. The next request overwrites it.
      row_ = a == -2 ? owner_.ComponentSummary() : owner_.ComponentRowText(a);
      return reinterpret_cast<intptr_t>(row_.c_str());
    });
  }

 private:
  CTowary& owner_;
  int templateId_;
  int type_;
  ComponentEditorData& data_;
  std::string row_;
};

}  // namespace

int RunComponentEditor(CTowary& owner, int templateId, int productType, ComponentEditorData& data) {
  MESORA_TRACE(-64650);
  ComponentEditorScreen screen(owner, templateId, productType, data);
  return RunDialogWithSlots(&screen, templateId, &data, 2);
}

// The letters follow the order of the tests, not the order of the bits: flags 0x000B give "*WO",
// with bit 0x0001 written after 0x0008. That same bit is reported through optional when the
// pointer is not null.
std::string ComponentStatusLetters(uint16_t flags, bool* optional) {
  std::string letters;
  if (flags & 0x0002) letters += "*";
  if (flags & 0x0004) letters += "D-";
  if (flags & 0x0008) letters += "W";
  if (flags & 0x0010) letters += "K";
  if (flags & 0x0020) letters += "B";
  if (flags & 0x0001) letters += "O";
  if (flags & 0x0040) letters += "1";
  if (flags & 0x0080) letters += "-";
  if (optional) *optional = (flags & 0x0001) != 0;
  return letters;
}

// A slot's product: the add-on list first, then the shown groups in display
// order (the group found in names the row's group; -1 for the add-on list).
static ProductEntry* FindComponent(CTowary& t, const ComponentSlot& s, int* group) {
  *group = -1;
  if (ProductEntry* e = t.FindSpecial(s.productId, s.warehouse)) {
    *group = e->group;
    return e;
  }
  for (int i = 0; i < t.groups.Count(); ++i) {
    // The loop index is a display position, which GroupAt turns into a group number; numbers from
    // kGroupCount up are not searched.
    const int g = t.groups.GroupAt(i);
    if (g >= kGroupCount) continue;
    if (ProductEntry* e = t.FindInGroup(GroupSlotOf(g), s.productId, s.warehouse)) {
      *group = g;
      return e;
    }
  }
  return nullptr;
}

std::string CTowary::ComponentSummary() {
  MESORA_TRACE(-64651);
  // A component whose product is not in the catalogue now stays in the
  // set: it is shown as missing and left out of the sums, never dropped.
  double sums[4] = {};
  for (const ComponentSlot& s : working_.slots) {
    if (s.productId == 0) continue;
    int group = -1;
    const ProductEntry* e = FindComponent(*this, s, &group);
    if (!e) continue;
    // Prices are stored in ten-thousandths and divided only when printed: a sum of 125000 shows as
    // 12.50.
    for (int i = 0; i < 3; ++i) sums[i] += e->pricesB[i];
    sums[3] += e->purchasePrice;
  }
  char out[160];
  // Columns are separated by carriage returns and must line up with those of ComponentRowText: the
  // empty ones stand for number, name, symbol, group and, before the last sum, status letters.
  std::snprintf(out, sizeof out, "\r\r\r\r%.2f\r%.2f\r%.2f\r\r%.2f\r", sums[0] / 10000, sums[1] / 10000, sums[2] / 10000,
                sums[3] / 10000);
  return out;
}

// The kind of row is decided in a fixed order: product, then group or add-on row, then page break,
// and last a free slot, which shows only its number. Slot numbers are shown from 1, and an index
// outside the set gives an empty text.
std::string CTowary::ComponentRowText(int slot) {
  MESORA_TRACE(-64652);
  if (slot < 0 || slot >= kSlots) return {};
  const ComponentSlot& s = working_.slots[slot];
  bool optional = false;
  const std::string letters = ComponentStatusLetters(s.flags, &optional);
  // The prefix goes before the name of rows that do not have the optional bit.
  const char* style = optional ? "" : "\x02";
  char out[400];
  if (s.productId != 0) {
    int group = -1;
    if (const ProductEntry* e = FindComponent(*this, s, &group)) {
      std::snprintf(out, sizeof out, "%d\r%s%s\r%s\r%s\r%.2f\r%.2f\r%.2f\r%s\r%.2f\r%d", slot + 1, style, e->name,
                    e->symbol, group >= 0 ? groups.GroupName(group) : "", e->pricesB[0] / 10000, e->pricesB[1] / 10000,
                    e->pricesB[2] / 10000, letters.c_str(), e->purchasePrice / 10000, static_cast<int>(s.warehouse));
      return out;
    }
    char missing[64];
    std::snprintf(missing, sizeof missing, "Nie znaleziono towaru o Id=%d", static_cast<int>(s.productId));
    // Keeps the column layout of a found product, with symbol, group and prices left empty, so the
    // letters and the warehouse stay under their headings.
    std::snprintf(out, sizeof out, "%d\r%s%s\r\r\r\r\r\r%s\r\r%d", slot + 1, style, missing, letters.c_str(),
                  static_cast<int>(s.warehouse));
    return out;
  }
  if (s.flags & kComponentSeveral) {
    char text[96];
    if (s.flags & kComponentGroup) {
      // A group row keeps the group's number + 1: the display order may change.
      const int group = s.warehouse - 1;
      std::snprintf(text, sizeof text, "Artykuły z grupy %s"_mz,
                    group >= 0 && group < kGroupCount ? groups.GroupName(group) : "");
    } else if (s.flags & kComponentAllAddOns) {
      std::snprintf(text, sizeof text, "%s", "Pozostałe dodatki niewymienione powyżej"_mz);
    } else {
      std::snprintf(text, sizeof text, "%s", "Pozostałe dodatki z grupy niewymienione powyżej"_mz);
    }
    std::snprintf(out, sizeof out, "%d\r%s%s\r\r\r\r\r\r%s\r\r\r", slot + 1, style, text, letters.c_str());
    return out;
  }
  if (s.flags & kComponentPageBreak) {
    std::snprintf(out, sizeof out, "%d\r%s%s\r\r\r\r\r\r\r\r\r", slot + 1, style, "__________________");
    return out;
  }
  std::snprintf(out, sizeof out, "%d\r", slot + 1);
  return out;
}

// Handles the start of the dialog, the selection of a list row and the commands. The commands that
// change slots follow one pattern: read the controls into data, change working_.slots, then show
// the data again. Skipping the read would act on a stale row or stale flags.
int CTowary::ComponentEvent(int templateId, int productType, ComponentEditorData& data, short controlId,
                            short eventCode) {
  MESORA_TRACE(-64653);
  const uint16_t id = static_cast<uint16_t>(controlId);
  ComponentSlot* slots = working_.slots;
  auto current = [&]() -> int {
    // A row outside the set falls back to slot 0, so the result can index slots without another
    // check.
    return data.currentRow >= 0 && data.currentRow < kSlots ? data.currentRow : 0;
  };
  // Loads the flag boxes' value from a slot; show must follow before the boxes display it.
  auto takeTemplate = [&](int slot) {
    data.flagTemplate = static_cast<uint16_t>(slots[slot].flags & kFlagBoxBits);
  };
  auto summary = [&] {
    HostSetControlText(kSummary, ComponentSummary().c_str());
    HostRedrawControls(kSummary, -1);
  };
  auto read = [&] { HostUpdateDialogData(&data, dialogs::kControlsToData); };
  auto show = [&] { HostUpdateDialogData(&data, dialogs::kDataToControls); };
  // Takes the lowest free index, so gaps between filled slots are used up before the end of the
  // set.
  auto firstFree = [&] {
    for (int n = 0; n < kSlots; ++n)
      if (SlotFree(slots[n])) return n;
    return -1;
  };
  if (eventCode == dialogs::kStart) {
    HostSetControlIcon(33792, 28047, 28049, 0, nullptr);
    HostSetControlIcon(18688, 28022, 28029, 0, nullptr);
    HostSetControlIcon(20736, 28023, 28028, 0, nullptr);
    HostSetControlIcon(30208, 28048, 28050, 0, nullptr);
    // Must come before show, so that the boxes open with the flags of the current row.
    takeTemplate(current());
    show();
    // Type 4 keeps all these controls; a type other than 4, 17 and 19 loses only 16662.
    if (productType == 17) {
      for (int b = 16651; b <= 16658; ++b) HostSetControlFlag(b, dialogs::kHidden, 1);
      HostSetControlsFlag(dialogs::kHidden, 1, 16662, 16711, 16712, 16713, 16714, -1);
    } else if (productType == 19) {
      HostSetControlsFlag(dialogs::kHidden, 1, 16662, 16713, 16714, -1);
    } else if (productType != 4) {
      HostSetControlFlag(16662, dialogs::kHidden, 1);
    }
    if (productType != 17) HostSetControlFlag(kMultiplierKey, dialogs::kDisabled, 1);
    if (HostScreenKeyboardVisible()) HostSetScreenKeyboardColor(0xE0FFFF);
    HostSetControlColor(26034, 0xE0FFFF);
    PrepareDialogScreen(9);
    const short row = static_cast<short>(current());
    UpdateMoveButtons(&row);
    summary();
    return dialogs::kDefault;
  }
  if (eventCode == dialogs::kSelect && id == kList) {
    read();
    const int n = current();
    // After the read, flagTemplate still holds the boxes' flags from before the selection, so they
    // are replaced by those of the newly selected row.
    if ((slots[n].flags & kFlagBoxBits) != data.flagTemplate) takeTemplate(n);
    const short row = static_cast<short>(n);
    UpdateMoveButtons(&row);
    show();
    return dialogs::kShowData;
  }
  if (eventCode != dialogs::kCommand) return dialogs::kDefault;
  if (id >= 16651 && id <= 16658) {
    read();
    // The boxes also set the template for products added later, so on a free slot the change stays
    // in data.flagTemplate and the slot is not touched.
    ComponentSlot& s = slots[current()];
    // Only the flags the boxes show change: a group or page row stays one.
    if (s.productId != 0 || (s.flags & (kComponentSeveral | kComponentPageBreak)))
      s.flags = static_cast<uint16_t>((s.flags & kRowKindBits) | (data.flagTemplate & kFlagBoxBits));
    HostRedrawControls(kList, -1);
    return kList;
  }
  switch (id) {
    case kMultiplierKey: {
      read();
      ComponentSlot& s = slots[current()];
      // The multiplier is stored in thousandths: 1250 is offered as 1.25. Adding 0.5 before the
      // cast rounds to the nearest thousandth, so a product just below a whole number is not cut
      // down. An answer other than 1 leaves the slot unchanged.
      double value = s.multiplier / 1000.0;
      if (HostInputNumber("Mnożnik"_mz, &value, 0, 999.999, 3) == 1) s.multiplier = static_cast<int32_t>(value * 1000 + 0.5);
      return dialogs::kShowData;
    }
    case kAddKey:
    case kAddOnAddKey: {
      // The two add keys belong to different templates: kAddKey works only in the component
      // editor, kAddOnAddKey only outside it.
      if ((id == kAddKey) != (templateId == kComponentEditorTemplate)) return dialogs::kDefault;
      read();
      int free = 0;
      // Counted before the product list opens, so a full set is refused at once and the marked
      // products can be checked against the room left.
      for (const ComponentSlot& s : working_.slots) free += SlotFree(s) ? 1 : 0;
      if (free == 0) {
        ShowMessageF("Uwaga", "Maksymalnie może być %d składników. Nie można dodać kolejnego."_mz, 1, kSlots);
        return dialogs::kShowData;
      }
      ProductEntry* chosen = FilterProducts(id == kAddOnAddKey ? kKindAddOns : 0);
      if (!chosen) return dialogs::kShowData;
      const int marked = MarkedCount();
      // Too large a selection is refused as a whole: with 5 marked and 3 free nothing is added.
      // With none marked the chosen product is added alone, and one free slot is enough.
      if (marked > free) {
        ShowMessageF("Uwaga", "Maksymalnie może być %d składników. Można dodać jeszcze maksymalnie %d."_mz, 1, kSlots,
                     free);
        return dialogs::kShowData;
      }
      int last = -1;
      for (int m = 0; m < (marked ? marked : 1); ++m) {
        const ProductEntry* e = marked ? MarkedEntryAt(m) : chosen;
        if (!e) break;
        // The break ends the loop but keeps what was already added: if the second of three marked
        // products is refused, the first stays and the third is not tried.
        if (templateId == kAddOnEditorTemplate && !IsAddOnType(e->type)) {
          ShowMessageF("Uwaga", "W liście dodatków indywidualnych można dodawać tylko produkty o statusie 'dodatki'."_mz, 1);
          break;
        }
        if (IsSetType(e->type)) {
          ShowMessageF("Uwaga", "Zestaw nie może mieć w składzie innego zestawu"_mz, 1);
          break;
        }
        const int n = firstFree();
        if (n < 0) break;
        // The new component takes the flags shown in the boxes and the multiplier 1000, which is
        // 1.000.
        slots[n] = ComponentSlot{e->warehouse, e->productId, static_cast<uint16_t>(data.flagTemplate & kFlagBoxBits), 1000};
        last = n;
      }
      // Selects the last product added; if none was, the row stays where it was.
      if (last >= 0) data.currentRow = static_cast<int16_t>(last);
      show();
      summary();
      return dialogs::kShowData;
    }
    case kRemoveKey: {
      read();
      const int n = current();
      // Closes the gap by moving the later slots up one place. The last slot is then cleared, as
      // it would otherwise remain as a duplicate of the one before it.
      for (int k = n; k < kSlots - 1; ++k) slots[k] = slots[k + 1];
      slots[kSlots - 1] = ComponentSlot{};
      // The same row now holds the slot that followed, so the boxes need that slot's flags.
      takeTemplate(current());
      show();
      summary();
      return dialogs::kShowData;
    }
    case kGroupKey: {
      read();
      const int n = firstFree();
      if (n < 0) {
        ShowMessageF("Uwaga", "Maksymalnie może być %d składników"_mz, 1, kSlots);
        return dialogs::kShowData;
      }
      constexpr int kStyle = 0x10826;
      const int choice = ShowButtonsMessage("uwaga", "Czy dodać pozostałe dodatki lub artykuły?"_mz, kStyle,
                                            "Dodatki z ~g~rupy", "Dodatki z wszystkich grup", "Artykuły z grupy"_mz,
                                            nullptr);
      uint16_t flags = 0;
      // The three buttons differ in the high bits, which ComponentRowText uses to choose the text.
      // All three values include bit 0x0001, so such a row starts as optional.
      if (choice == dialogs::OwnButtonAnswer(kStyle, 0)) flags = 0x4001;
      else if (choice == dialogs::OwnButtonAnswer(kStyle, 1)) flags = 0x6001;
      else if (choice == dialogs::OwnButtonAnswer(kStyle, 2)) flags = 0x4801;
      else return dialogs::kShowData;
      int16_t groupField = 0;
      if (flags == 0x4801) {
        const int group = HostChooseProductGroup(0, -1);
        // Leaving the group choice ends the command before any slot has changed.
        if (group < 0) return dialogs::kShowData;
        // Group 4 is stored as 5, and ComponentRowText subtracts 1 again.
        groupField = static_cast<int16_t>(group + 1);
      }
      // With product id 0 the warehouse field is free to carry the group; for the two add-on rows
      // it is 0.
      slots[n] = ComponentSlot{groupField, 0, flags, 1000};
      data.currentRow = static_cast<int16_t>(n);
      takeTemplate(n);
      show();
      return dialogs::kShowData;
    }
    case kUpKey:
    case kDownKey: {
      read();
      const int n = current();
      const int other = id == kUpKey ? n - 1 : n + 1;
      // The first row cannot move up nor the last one down; the set stays as it is.
      if (other < 0 || other >= kSlots) return dialogs::kHandled;
      // The whole slot moves and the selection follows it, so flagTemplate still belongs to the
      // selected row and needs no reloading.
      std::swap(slots[n], slots[other]);
      data.currentRow = static_cast<int16_t>(other);
      const short row = static_cast<short>(other);
      UpdateMoveButtons(&row);
      show();
      HostRedrawControls(kList, -1);
      return kList;
    }
    case kSplitKey: {
      if (templateId != kComponentEditorTemplate) return dialogs::kDefault;
      read();
      const int n = current();
      // Indexes 98 and 99, shown as rows 99 and 100, take no page break.
      if (n > 97) return dialogs::kHandled;
      // The last slot would be pushed out of the set.
      if (!SlotFree(slots[kSlots - 1])) {
        ShowMessageF("Uwaga", "Maksymalnie może być %d składników"_mz, 1, kSlots);
        return dialogs::kShowData;
      }
      // Runs from the end so that a slot is copied before it is overwritten. With n = 3, slot 98
      // goes to 99 and so on down to 3 into 4; slot 3 then becomes the break.
      for (int k = kSlots - 1; k > n; --k) slots[k] = slots[k - 1];
      slots[n] = ComponentSlot{0, 0, kComponentPageBreak, 1000};
      // The selected row is now the break, which has none of the box flags.
      data.flagTemplate = 0;
      show();
      return dialogs::kShowData;
    }
    case 18688:
    case 20736:
    case 30208:
    case 33792: {
      read();
      int p = current();
      // Two of the keys jump to the first and last slot, the other two move 15 rows. The limits
      // below catch overshoot: from row 5 back gives -10 and ends at 0, from row 95 forward gives
      // 110 and ends at 99.
      if (id == 33792) p = 0;
      else if (id == 30208) p = kSlots - 1;
      else p += id == 18688 ? -15 : 15;
      if (p < 0) p = 0;
      if (p >= kSlots) p = kSlots - 1;
      data.currentRow = static_cast<int16_t>(p);
      show();
      return kList;
    }
    case 17930: return dialogs::kHandled;
    default: return dialogs::kDefault;
  }
}

}  // namespace mesora
