// The products dialog (template 31840) and its sub-screens: the product
// list with filter (31853) and the default parameters of products (31878)
// and of a group (31885).
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "hostapi/dialogs.h"
#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/screen/custom_background.h"
#include "module/screen/dialog_screen.h"
#include "module/core/messages.h"
#include "module/core/opcje.h"
#include "module/screen/screen_state_guard.h"
#include "module/inc/host_edge.h"
#include "module/inc/run_dialog.h"
#include "module/inc/trace.h"
#include "module/printer_settings/printers.h"
#include "module/products/product_settings.h"
#include "module/products/towary.h"

namespace mesora {

namespace {

constexpr uint32_t kBackground = 0xE0FFFF;
constexpr short kBackgroundArea = 26034;
constexpr short kGroupList = 16642, kProductList = 16643, kProductHeader = 22530;
constexpr short kFind = 16645, kSearch = 16646;
constexpr short kWarehouseLabel = 16659, kWarehouse = 16660, kKind = 16710;
constexpr short kSymbol = 16654;
constexpr short kColourNone = 16940, kColourFirst = 16941;
// The codes are shorts because event ids arrive as shorts. 0x8500 lies past 32767, so it needs the
// cast and becomes -31488, the same value the incoming id has after its own narrowing.
constexpr short kListKey = 0x3C00, kNewKey = 0x3D00, kDeleteKey = 0x3E00, kComponentsKey = 0x3F00,
                kCopyKey = 0x4000, kDefaultsKey = 0x4100, kDefaultsIntoKey = 0x4200, kGroupDefaultsKey = 0x4300,
                kAddOnsKey = static_cast<short>(0x8500);
constexpr int kYes = 20489;
constexpr int kProductRegister = 49;
constexpr short kEnter = 13;

// The value column's header by the field that had the focus.
struct ValueColumn {
  short field;
  const char* header;
};
// Only the headers live here. ProductRow picks the value for the same field ids in its switch, so
// a column added here needs a case there, or it shows price 1 under a new header.
const ValueColumn kValueColumns[] = {
    {16662, "l-1Produkty\rp8Cena 1\r"}, {16672, "l-1Produkty\rp8Cena 2\r"}, {16682, "l-1Produkty\rp8Cena 3\r"},
    {16712, "l-1Produkty\rp8Rabat\r"},  {16708, "l-1Produkty\rp8Dostępny\r"_mz}, {16684, "l-1Produkty\rp8Cena zak.\r"},
};

// These fields are stored on their change event. The choice fields below are stored on selection,
// and the switches and printer boxes on a command, because Event looks for a different event code
// for each kind of control.
bool IsTextOrNumberField(short id) {
  for (short f : {16652, 16654, 16656, 16650, 16662, 16672, 16682, 16684, 16712})
    if (id == f) return true;
  return false;
}
bool IsChoiceField(short id) {
  for (short f : {16708, 16710, 16762, 17153, 17157, 17237, 16660})
    if (id == f) return true;
  return false;
}
bool IsSwitchOrPrinter(short id) { return (id >= 16692 && id <= 16701) || (id >= 16732 && id <= 16743); }

// The last three boxes leave the row at 16838 because 16742 and the even ids after it are mark
// boxes in the group defaults form, which shares this table. The order is that of the printer
// numbers.
const short kDefaultsPrinterBoxes[12] = {16732, 16733, 16734, 16735, 16736, 16737,
                                         16738, 16739, 16740, 16838, 16839, 16840};
const short kFormPrinterBoxes[12] = {16732, 16733, 16734, 16735, 16736, 16737,
                                     16738, 16739, 16740, 16741, 16742, 16743};

// The descriptor's currentRecord is the one buffer through which product records are read and
// written. Callers check both the descriptor and the buffer for null before using them.
RegisterDescriptor* ProductTable() { return HostGetRegisterDescriptor(kProductRegister); }

// HostLoadProduct takes no warehouse. It works on the product named by these two host variables,
// so they are set before a read, a write or a delete.
void SetCurrentProduct(int number, int warehouse) {
  *HostCurrentProductNumberRef() = number;
  *HostCurrentWarehouseRef() = static_cast<int16_t>(warehouse);
}

// The next product number no product of the warehouse has yet: a number
// the counter gives again (a counter set back, products from elsewhere)
// would write over that product. -1 when none is found.
int FreeProductNumber(int warehouse) {
  // The bound stops the search when the counter keeps giving numbers that are taken. After it the
  // caller gets -1 and reports that nothing was stored.
  for (int tries = 0; tries < 1000; ++tries) {
    const int number = HostNextNumber(4);
    // The number has to fit the 16-bit productId of an entry: 32767 still passes, 32768 ends the
    // search.
    if (number <= 0 || number > 0x7FFF) return -1;
    SetCurrentProduct(number, warehouse);
    // A load with -1 only reads, and 1 means the product exists. The probe leaves the host's
    // current product on the number tried and may leave another product in the record buffer,
    // which is why WriteNewRecord sets both anew.
    if (HostLoadProduct(-1, 0) != 1) return number;
  }
  return -1;
}

// Sub-screens: their procedures are the dialog's.
class ProductListScreen : public WDialogBase {
 public:
  explicit ProductListScreen(CTowary& owner) : owner_(owner) {}
  int HandleEvent(short id, short event) override {
    return GuardedDialogEvent(id, event, [&] { return owner_.ListEvent(id, event); });
  }
  intptr_t HandleSlot(int slot, short a, short b) override {
    if (slot != 2) return WDialogBase::HandleSlot(slot, a, b);
    return GuardedCallback<intptr_t>(0, [&]() -> intptr_t {
      // A negative row number asks for the number of rows, any other for the text of that row.
      if (a < 0) return static_cast<intptr_t>(owner_.FilterHits().size());
      // The caller gets a bare pointer, so the text is kept in a member; a local string would be
      // gone on return. The pointer holds until the next row is asked for.
      row_ = owner_.ListRow(a);
      return reinterpret_cast<intptr_t>(row_.c_str());
    });
  }

 private:
  CTowary& owner_;
  std::string row_;
};

// The ids must have at least kPrinterCount entries, in printer order. A printer without a name
// keeps the caption its box already has.
void SetPrinterNamesOn(const short* ids) {
  for (int p = 0; p < kPrinterCount; ++p) {
    LocalPrinterRecord r{};
    GetLocalPrinterSettings(&r, p, nullptr);
    if (r.name[0]) HostSetControlText(ids[p], r.name);
  }
}

// Needs no owner: the values travel through the record given to RunDialogWithSlots, and only the
// printer names have to be set at the start.
class DefaultsScreen : public WDialogBase {
 public:
  int HandleEvent(short id, short event) override {
    return GuardedDialogEvent(id, event, [&] {
      MESORA_TRACE(-64630);
      if (event == dialogs::kStart) SetPrinterNamesOn(kDefaultsPrinterBoxes);
      return dialogs::kDefault;
    });
  }
};

class GroupDefaultsScreen : public WDialogBase {
 public:
  explicit GroupDefaultsScreen(CTowary& owner) : owner_(owner) {}
  int HandleEvent(short id, short event) override {
    return GuardedDialogEvent(id, event, [&] { return owner_.GroupDefaultsEvent(id, event); });
  }

 private:
  CTowary& owner_;
};

}  // namespace

int OpenProductsDialog(int caller) {
  MESORA_TRACE(-64620);
  // Declared before the dialog, so it is destroyed after it: the screen state is held until the
  // dialog object is gone.
  ScreenStateGuard guard;
  auto dialog = std::make_unique<CTowary>();
  dialog->Run(caller);
  return 0;
}

CTowary::CTowary() = default;
CTowary::CTowary(const CatalogueSettings& settings) : CTowaryGastro(settings) {}
CTowary::~CTowary() = default;

// Runs the whole dialog. A nonzero hostBox only selects the host's own message box for the warning
// that there are no warehouses; in that case nothing is loaded or saved.
int CTowary::Run(int hostBox) {
  MESORA_TRACE(-64621);
  if (CountWarehouses() == 0) {
    const char* text = "Nie zdefiniowano ani jednego magazynu.\nZdefiniuj magazyny."_mz;
    if (hostBox) HostMessageBox("Uwaga", text, 0x2001);
    else ShowMessageBox("Uwaga", text, 0x3C008);
    return 0;
  }
  // With 1 this shows no form and just reads the stored defaults into defaults_, which NewProduct
  // and DefaultsIntoProduct use later.
  EditProductDefaults(1);
  LoadCatalogue(1);
  int g = 0, p = 0;
  ReadLastPosition(g, p);
  // A stored place past the groups (or the group's products) starts at
  // the first.
  if (g >= groups.Count()) g = 0, p = 0;
  // The group has to be set before the next line, because CurrentGroup reads it from form_ to find
  // how many products the stored position may cover.
  form_.groupIndex = static_cast<int16_t>(g);
  form_.productIndex = static_cast<int16_t>(p < GroupCount(CurrentGroup()) ? p : 0);
  EntryToForm(CurrentEntry(), form_);
  listsChanged_ = 1;
  ProductFormRecord shown = form_;
  // The kind box works with a position code while form_ holds the product type. The conversion
  // goes into a copy so that form_ keeps the type.
  shown.kind = static_cast<int16_t>(KindCodeOfType(form_.kind));
  RunDialogWithSlots(this, kProductsTemplate, &shown, 3);
  // The runtime wrote the controls back into the shown copy.
  form_.groupIndex = shown.groupIndex;
  form_.productIndex = shown.productIndex;
  // Only the two list positions are taken over from the copy. Field values reached the entries
  // through FieldCommand while the dialog ran.
  WriteLastPosition(form_.groupIndex, form_.productIndex);
  SaveChangedOptions();
  return 0;
}

// Gives the slot in the catalogue, not the group number. Group numbers from kGroupCount up have no
// slot and give -1, which callers must test before using it.
int CTowary::CurrentGroup() {
  const int group = groups.GroupAt(form_.groupIndex);
  return group >= kGroupCount ? -1 : GroupSlotOf(group);
}

// Null when the group has no slot or the position is outside it. The pointer leads into the
// group's own entries, so after sorting, adding or removing it may stand for another product and
// has to be looked up again.
ProductEntry* CTowary::CurrentEntry() {
  const int slot = CurrentGroup();
  if (slot < 0 || form_.productIndex < 0 || form_.productIndex >= GroupCount(slot)) return nullptr;
  return EntryOfGroup(form_.productIndex, slot);
}

void CTowary::ReadForm() {
  HostUpdateDialogData(&form_, dialogs::kControlsToData);
  // The read has just put a position code into kind, so it is turned back into a type once per
  // read. Outside this method form_.kind is a type, which ShowForm and KindControls rely on.
  form_.kind = static_cast<int16_t>(TypeOfKindCode(form_.kind));
}

void CTowary::ShowForm() {
  ProductFormRecord shown = form_;
  shown.kind = static_cast<int16_t>(KindCodeOfType(form_.kind));
  HostUpdateDialogData(&shown, dialogs::kDataToControls);
}

// EnableControlsForType takes the position code of the kind box, hence the conversion from the
// type held in form_.
void CTowary::KindControls() { EnableControlsForType(KindCodeOfType(form_.kind)); }

// Reloads form_ from the current entry and then brings the controls into line with it. It discards
// whatever form_ held, so typed values must have been stored in the entry before this call.
void CTowary::ShowEntry() {
  ProductEntry* e = CurrentEntry();
  EntryToForm(e, form_);
  ShowForm();
  // Without an entry the option controls are disabled. The two warehouse controls are not in that
  // set and are handled by the next step.
  EnableOptionControls(e ? 0 : 1);
  // A stored product keeps its warehouse.
  if (e) HostSetControlsFlag(dialogs::kDisabled, e->productId != 0 ? 1 : 0, kWarehouseLabel, kWarehouse, -1);
  KindControls();
  ShowColourButtons(1);
}

int CTowary::HandleEvent(short controlId, short eventCode) {
  return GuardedDialogEvent(controlId, eventCode, [&] { return Event(controlId, eventCode); });
}

// Slot 2 feeds the group list and slot 3 the products of the current group; other slots go to the
// base class. As in the filter list, a negative row asks for the count.
intptr_t CTowary::HandleSlot(int slot, short a, short b) {
  if (slot != 2 && slot != 3) return WDialogBase::HandleSlot(slot, a, b);
  return GuardedCallback<intptr_t>(0, [&]() -> intptr_t {
    MESORA_TRACE(-64622);
    // Static so that the returned pointer stays valid after the call, and per thread so that
    // threads do not overwrite each other's text. The next request on the same thread replaces it.
    static thread_local std::string row;
    if (slot == 2) {
      if (a < 0) return groups.Count();
      row = GroupRow(a);
    } else {
      const int s = CurrentGroup();
      if (a < 0) return s < 0 ? 0 : GroupCount(s);
      row = ProductRow(a);
    }
    return reinterpret_cast<intptr_t>(row.c_str());
  });
}

std::string CTowary::GroupRow(int index) {
  const int group = groups.GroupAt(index);
  char out[96];
  // Each column ends with a carriage return. A group without a slot is still listed, with a count
  // of 0.
  std::snprintf(out, sizeof out, "%s\r%d\r", groups.GroupName(group), group < kGroupCount ? GroupCount(GroupSlotOf(group)) : 0);
  return out;
}

std::string CTowary::ProductRow(int index) {
  MESORA_TRACE(-64623);
  const int slot = CurrentGroup();
  if (slot < 0 || index < 0 || index >= GroupCount(slot)) return {};
  // The list has asked for its rows again, so the request to refresh it is done.
  listsChanged_ = 0;
  const ProductEntry& e = *EntryOfGroup(index, slot);
  char value[48];
  // Prices are kept in ten-thousandths: 129900 shows as "12.99". Price 1 has no case of its own,
  // since Event stores its column as 0 and that falls to the default.
  switch (valueColumn_) {
    case 16672: std::snprintf(value, sizeof value, "%.2f", e.pricesB[1] / 10000); break;
    case 16682: std::snprintf(value, sizeof value, "%.2f", e.pricesB[2] / 10000); break;
    case 16684: std::snprintf(value, sizeof value, "%.2f", e.purchasePrice / 10000); break;
    // Availability counts the other way round: 0 is shown as "Tak", any other value as "Nie".
    case 16708: std::snprintf(value, sizeof value, "%s", e.availability == 0 ? "Tak" : "Nie"); break;
    case 16712: std::snprintf(value, sizeof value, "%.2g", e.defaultDiscount / 1000.0); break;
    default: std::snprintf(value, sizeof value, "%.2f", e.pricesB[0] / 10000); break;
  }
  const char* style = RowStyleCode(e);
  std::string row = std::string(style) + e.name + "\r" + style + value + "\r";
  return MarkSearchMatch(row, form_.search, style);
}

// The order of the tests matters. Start and the two lists come first, then fields that store a
// product change, and only command events get past the kCommand test to the keys and buttons.
int CTowary::Event(short id, short event) {
  MESORA_TRACE(-64624);
  if (event == dialogs::kStart) {
    if (HostScreenKeyboardVisible()) HostSetScreenKeyboardColor(kBackground);
    HostSetControlColor(kBackgroundArea, kBackground);
    HostSetControlIcon(dialogs::kOk, 28003, -1, 3, nullptr);
    SetPrinterNamesOn(kFormPrinterBoxes);
    PrepareDialogScreen(2);
    for (int i = 0; i < 7; ++i) HostSetControlColor(kColourFirst + i, static_cast<uint32_t>(kDefaultColours[i]));
    ShowEntry();
    return dialogs::kDefault;
  }
  if (event == dialogs::kSelect && id == kGroupList) {
    // The read comes first because it brings the new group index. The product index is zeroed
    // after it, as the read would otherwise put back the position from the old group's list.
    ReadForm();
    form_.productIndex = 0;
    listsChanged_ = 1;
    ShowEntry();
    HostRedrawControls(kProductList, -1);
    return dialogs::kShowData;
  }
  if (event == dialogs::kSelect && id == kProductList) {
    // This read brings the new product index together with field values that still belong to the
    // product left. ShowEntry replaces those values at once, so they never reach the new entry.
    ReadForm();
    ShowEntry();
    return dialogs::kShowData;
  }
  // The availability field 16708 is also a value column. Its selection is stored here, while its
  // command event goes on to the column table below.
  if (event == dialogs::kSelect && IsChoiceField(id)) return FieldCommand(id);
  if (event == dialogs::kChange && IsTextOrNumberField(id)) return FieldCommand(id);
  if (event != dialogs::kCommand) return dialogs::kDefault;
  if (id == kGroupList || id == kProductList) {
    // Remembered for the Enter key, which reloads the shown product only after one of the lists
    // has been used.
    lastList_ = id;
    return dialogs::kDefault;
  }
  for (const ValueColumn& v : kValueColumns) {
    if (id != v.field) continue;
    // The column for price 1 is kept as 0, the value that ProductRow treats as its default.
    valueColumn_ = id == 16662 ? 0 : id;
    HostSetControlText(kProductHeader, v.header);
    listsChanged_ = 1;
    HostRedrawControls(kProductList, kProductHeader, -1);
    return dialogs::kDefault;
  }
  if (IsSwitchOrPrinter(id)) return FieldCommand(id);
  if (id >= kColourNone && id <= kColourFirst + 6) {
    ReadForm();
    ProductEntry* e = CurrentEntry();
    if (!e) return dialogs::kHandled;
    // The buttons run from 16940 for no colour to 16947, so the distance is the colour number:
    // 16943 gives 3, the button lettered C.
    form_.colour = static_cast<int16_t>(id - kColourNone);
    ShowColourButtons(1);
    FormToEntry(form_, *e);
    // The colour is not written to the product register here. The entry is only marked as changed,
    // as with the other options outside that register.
    e->mark = 1;
    return dialogs::kHandled;
  }
  switch (id) {
    case kEnter:
      if (lastList_ == kGroupList) form_.productIndex = 0;
      if (lastList_) {
        ReadForm();
        ShowEntry();
      }
      return dialogs::kShowData;
    case kFind: return FindNext();
    case kNewKey: return NewProduct();
    case kCopyKey: return CopyProduct();
    case kDeleteKey: return DeleteProduct();
    case kListKey: {
      ReadForm();
      // Kinds 0 is the filter for opening the list from the key. On cancel, or when nothing is
      // picked, form_ keeps its position.
      ProductEntry* found = FilterProducts(0);
      if (!found) return dialogs::kShowData;
      // A product is identified by number and warehouse together, since numbers are only searched
      // for as free within one warehouse. The loop turns that pair into the two list positions the
      // form needs.
      const short number = found->productId, warehouse = found->warehouse;
      for (int i = 0; i < groups.Count(); ++i) {
        const int group = groups.GroupAt(i);
        if (group >= kGroupCount) continue;
        const int at = IndexInGroup(GroupSlotOf(group), number, warehouse);
        if (at < 0) continue;
        form_.groupIndex = static_cast<int16_t>(i);
        form_.productIndex = static_cast<int16_t>(at);
        break;
      }
      listsChanged_ = 1;
      ShowEntry();
      return dialogs::kShowData;
    }
    case kDefaultsKey:
      EditProductDefaults(0);
      return dialogs::kShowData;
    case kDefaultsIntoKey: return DefaultsIntoProduct();
    case kGroupDefaultsKey: return DefaultsForGroup();
    case kComponentsKey:
    // Both keys edit parts of the current product with the same method; the flag is true for
    // add-ons and false for components. The entry is shown anew afterwards to pick up changes.
    case kAddOnsKey: {
      ReadForm();
      ProductEntry* e = CurrentEntry();
      if (e) {
        EditSetComponents(e, id == kAddOnsKey);
        ShowEntry();
      }
      return dialogs::kHandled;
    }
    default: return dialogs::kDefault;
  }
}

// Stores an entry that has its number already and reports a failure itself. On false the caller
// has to undo its own steps: FieldCommand takes the number back, CopyProduct removes the copy.
bool CTowary::WriteNewRecord(const ProductEntry& entry) {
  RegisterDescriptor* table = ProductTable();
  if (!table || !table->currentRecord) return false;
  // The buffer may still hold the product read last. Without clearing, fields that
  // EntryToHostRecord does not set would pass from that product into the new one.
  std::memset(table->currentRecord, 0, host_product::kRecordSize);
  EntryToHostRecord(&entry, table->currentRecord);
  SetCurrentProduct(entry.productId, entry.warehouse);
  // The null stands for the previous record, which a new product does not have. FieldCommand
  // passes a saved copy here when it changes a stored product.
  HostPrepareProductRecord(table->currentRecord, nullptr, "Gastro");
  // With 2 and 0 the call writes the record buffer; 0 as the answer means failure. DeleteProduct
  // uses the same call with a product number in place of the second 0.
  if (HostLoadProduct(2, 0) == 0) {
    ShowMessageF("Uwaga", "Nie zapisano towaru o Id=%d", 1, static_cast<int>(entry.productId));
    return false;
  }
  HostAfterProductWrite(entry.warehouse, table->currentRecord, 0, 0);
  return true;
}

// Stores the change of one field. A product with number 0 is created in the register, a difference
// of 1 rewrites its record at once, and a difference of 2 concerns only the dialog's own options
// and just marks the entry.
int CTowary::FieldCommand(short id) {
  MESORA_TRACE(-64625);
  ReadForm();
  ProductEntry* e = CurrentEntry();
  if (!e) return dialogs::kShowData;
  const int slot = CurrentGroup();
  if (e->productId == 0) {
    // A new product is stored at its first change.
    FormToEntry(form_, *e);
    // If no number is free, the entry stays in the catalogue with number 0 and the values just
    // typed, so the next change tries again.
    const int number = FreeProductNumber(e->warehouse);
    if (number <= 0) {
      ShowMessageF("Uwaga", "Nie zapisano towaru o Id=%d", 1, number);
      return dialogs::kShowData;
    }
    // Set to 0 around the write and back to 1 on every way out of it. A new early return between
    // the two has to set it back as well.
    HostProductWriteFlag(0);
    e->productId = static_cast<int16_t>(number);
    HostNewProductCodes(e->warehouse, e->group, e->category, e->code, e->symbol);
    const bool written = WriteNewRecord(*e);
    HostProductWriteFlag(1);
    if (!written) {
      // Number 0 makes the entry count as new again. If it kept the number, the next change would
      // look for a record that was never written.
      e->productId = 0;
      return dialogs::kShowData;
    }
    CodesChanged();
    e->mark = 1;
    // Copied before the sort, because afterwards e may point at a different product. The new
    // position is then found by number and warehouse.
    const short warehouse = e->warehouse;
    SortGroupEntries(slot);
    const int at = IndexInGroup(slot, static_cast<short>(number), warehouse);
    if (at >= 0) form_.productIndex = static_cast<int16_t>(at);
    ShowEntry();
    HostRedrawControls(kProductList, kSymbol, -1);
    return dialogs::kShowData;
  }
  const int difference = CompareFormWithEntry(form_, *e);
  if (difference == 1) {
    RegisterDescriptor* table = ProductTable();
    if (!table || !table->currentRecord) return dialogs::kShowData;
    HostProductWriteFlag(0);
    SetCurrentProduct(e->productId, e->warehouse);
    // Stays 0 when the load fails. An entry that gets here has a nonzero number, so the single
    // comparison below covers both a missing product and a wrong record.
    int16_t found = 0;
    if (HostLoadProduct(-1, 0) == 1)
      std::memcpy(&found, static_cast<const char*>(table->currentRecord) + host_product::kProductId, 2);
    if (found != e->productId) {
      ShowMessageF("Uwaga", "Nie znaleziono towaru o Id=%d", 1, static_cast<int>(e->productId));
      HostProductWriteFlag(1);
      EntryToForm(e, form_);
      ShowForm();
      return dialogs::kShowData;
    }
    // The buffer is about to be overwritten, and HostPrepareProductRecord needs the old and the
    // new record side by side.
    std::vector<uint8_t> previous(static_cast<const uint8_t*>(table->currentRecord),
                                  static_cast<const uint8_t*>(table->currentRecord) + host_product::kRecordSize);
    const ProductEntry before = *e;
    FormToEntry(form_, *e);
    // Written over the record just loaded, without clearing it, so that register fields the entry
    // does not carry keep their values.
    EntryToHostRecord(e, table->currentRecord);
    HostPrepareProductRecord(table->currentRecord, previous.data(), "Gastro");
    if (HostLoadProduct(2, 0) == 0) {
      // The host keeps the product as it was; so does the dialog.
      *e = before;
      ShowMessageF("Uwaga", "Nie zapisano towaru o Id=%d", 1, static_cast<int>(e->productId));
      EntryToForm(e, form_);
      ShowForm();
    } else {
      CodesChanged();
    }
    HostProductWriteFlag(1);
    HostRedrawControls(kProductList, -1);
  } else if (difference == 2) {
    FormToEntry(form_, *e);
    e->mark = 1;
  }
  // The type decides which keys and price fields are visible. It is taken from form_, which holds
  // the old type again if the write failed.
  if (id == kKind) KindControls();
  return dialogs::kShowData;
}

// Searches names in the current group, ignoring case, from the product after the current one and
// then again from the top. With five products, position 3 and a match at 1, it tries 4, 0 and 1. A
// sole match on the current product finds itself.
int CTowary::FindNext() {
  MESORA_TRACE(-64626);
  ReadForm();
  const int slot = CurrentGroup();
  if (!form_.search[0] || slot < 0) return dialogs::kHandled;
  const int count = GroupCount(slot);
  auto hit = [&](int i) { return FindTextNoCase(EntryOfGroup(i, slot)->name, form_.search) != nullptr; };
  int found = -1;
  for (int i = form_.productIndex + 1; i < count && found < 0; ++i)
    if (hit(i)) found = i;
  for (int i = 0; i < count && found < 0; ++i)
    if (hit(i)) found = i;
  if (found < 0) return dialogs::kHandled;
  form_.productIndex = static_cast<int16_t>(found);
  ShowEntry();
  return dialogs::kShowData;
}

// Adds the product to the catalogue only, with number 0. FieldCommand gives it a number and a
// record at its first change.
int CTowary::NewProduct() {
  MESORA_TRACE(-64627);
  ReadForm();
  const int group = groups.GroupAt(form_.groupIndex);
  if (group >= kGroupCount) return dialogs::kHandled;
  ProductEntry e{};
  e.group = static_cast<int16_t>(group);
  const ProductEntry* current = CurrentEntry();
  // A new product goes into the warehouse of the product shown. In an empty group it takes the
  // first existing warehouse whose place in the mask is '1', or 0 if there is none.
  e.warehouse = current ? current->warehouse : 0;
  if (!current)
    for (int w = 0; w < kWarehouseCount; ++w)
      if (WarehouseMask()[w] == '1' && Exists(w)) {
        e.warehouse = static_cast<int16_t>(w);
        break;
      }
  e.printers = defaults_.printers;
  short checks[10];
  std::memcpy(checks, defaults_.checks, sizeof checks);
  e.flags = FlagsFromChecks(checks);
  e.vat = 33;
  HostNewProductCodes(e.warehouse, e.group, e.category, e.code, e.symbol);
  // The group may place the new entry anywhere, so the position returned is the one to show. A
  // negative one means it was not added, and the dialog stays as it is.
  const int at = AddToGroup(&e, GroupSlotOf(group), 0);
  if (at < 0) return dialogs::kHandled;
  form_.productIndex = static_cast<int16_t>(at);
  listsChanged_ = 1;
  ShowEntry();
  HostRedrawControls(kProductList, -1);
  return dialogs::kShowData;
}

// Takes a number, puts the copy into the catalogue, writes the record and then copies the set
// definition. A failure before the record is written leaves the catalogue without the copy.
int CTowary::CopyProduct() {
  MESORA_TRACE(-64628);
  ReadForm();
  ProductEntry* source = CurrentEntry();
  // An unstored product has nothing to copy from yet.
  if (!source || source->productId == 0) return dialogs::kHandled;
  const int slot = CurrentGroup();
  // Copied by value, because adding to the group may move the entry that source points at.
  const ProductEntry from = *source;
  const int number = FreeProductNumber(from.warehouse);
  if (number <= 0) {
    ShowMessageF("Uwaga", "Nie zapisano towaru o Id=%d", 1, number);
    return dialogs::kHandled;
  }
  ProductEntry copy = from;
  copy.productId = static_cast<int16_t>(number);
  std::snprintf(copy.name, sizeof copy.name, "%s", CopyName(from.name, number).c_str());
  // Emptied so that the original's symbol and code are not carried over when the codes for the
  // copy are made.
  copy.symbol[0] = copy.code[0] = 0;
  copy.marked = 0;
  HostNewProductCodes(copy.warehouse, copy.group, copy.category, copy.code, copy.symbol);
  // Into the catalogue first: a copy the dialog cannot hold is not written.
  const int at = AddToGroup(&copy, slot, 0);
  if (at < 0) {
    ShowMessageF("Uwaga", "Nie zapisano towaru o Id=%d", 1, number);
    return dialogs::kHandled;
  }
  if (!WriteNewRecord(copy)) {
    // Takes the copy out again, so that the lists do not show a product the register does not
    // hold.
    RemoveFromGroup(at, slot);
    return dialogs::kShowData;
  }
  ProductEntry* added = EntryOfGroup(at, slot);
  // Looked up again by number and warehouse, as the insertion may have shifted the original to
  // another position.
  const ProductEntry* original = FindInGroup(slot, from.productId, from.warehouse);
  if (added && original) CopySetDefinition(original, added);
  form_.productIndex = static_cast<int16_t>(at);
  listsChanged_ = 1;
  ShowEntry();
  HostRedrawControls(kGroupList, kProductList, -1);
  return dialogs::kShowData;
}

int CTowary::DeleteProduct() {
  MESORA_TRACE(-64629);
  ReadForm();
  ProductEntry* e = CurrentEntry();
  if (!e) return dialogs::kHandled;
  const int slot = CurrentGroup();
  const int number = e->productId, warehouse = e->warehouse;
  // An unstored product has no record and no stock card, so it is taken out of the list without a
  // question.
  if (number != 0) {
    if (ShowMessageF("uwaga", "Czy usunąć towar %s?"_mz, 0x10006, e->name) != kYes) return dialogs::kHandled;
    // The product first: a stock card without its product is only a file
    // left over, a product without its card would lose its history.
    SetCurrentProduct(number, warehouse);
    // A nonzero second argument makes this call delete that product. If it fails, the entry and
    // the stock card are left alone.
    if (HostLoadProduct(2, number) == 0) {
      ShowMessageF("Uwaga", "Nie usunięto towaru o Id=%d"_mz, 1, number);
      return dialogs::kShowData;
    }
    char card[300] = {};
    if (HostProductCardFileName(number, warehouse, "MMM", ".KAR", 107, 5, card, sizeof card))
      HostDeleteRegisterFile(51, card, 0);
  }
  form_.productIndex = static_cast<int16_t>(RemoveFromGroup(form_.productIndex, slot));
  // Keeps the position inside the shorter list: 2 with two products left becomes 1. In an emptied
  // group this gives -1, which the next line raises to 0.
  if (form_.productIndex >= GroupCount(slot)) form_.productIndex = static_cast<int16_t>(GroupCount(slot) - 1);
  if (form_.productIndex < 0) form_.productIndex = 0;
  // ShowEntry sets these controls only when there is an entry. Without this step they would stay
  // disabled after the last product of a group was deleted.
  HostSetControlsFlag(dialogs::kDisabled, 0, kWarehouseLabel, kWarehouse, -1);
  listsChanged_ = 1;
  ShowEntry();
  HostRedrawControls(kGroupList, kProductList, -1);
  return dialogs::kShowData;
}

// Takes over the printers, the ten switches, the next group, the step after the choice and the
// colour. The default discount and the availability of the product stay as they are.
int CTowary::DefaultsIntoProduct() {
  MESORA_TRACE(-64631);
  ReadForm();
  ProductEntry* e = CurrentEntry();
  if (!e) return dialogs::kHandled;
  form_.printers = defaults_.printers;
  for (int i = 0; i < 10; ++i) form_.switches[i] = defaults_.checks[i] ? 1 : 0;
  form_.nextGroup = defaults_.nextGroup;
  form_.afterChoice = defaults_.afterChoice;
  form_.colour = defaults_.colour;
  FormToEntry(form_, *e);
  e->mark = 1;
  ShowForm();
  ShowColourButtons(1);
  return dialogs::kShowData;
}

int CTowary::DefaultsForGroup() {
  MESORA_TRACE(-64632);
  ReadForm();
  // A nonzero answer means the form was cancelled. Otherwise the defaults and marks are stored
  // already, and they stay stored even if the question below is answered with no.
  if (EditGroupDefaults(0) != 0) return dialogs::kShowData;
  const int group = groups.GroupAt(form_.groupIndex);
  if (group >= kGroupCount) return dialogs::kShowData;
  if (ShowMessageF("uwaga", "Czy ustawić domyślne parametry dla wszystkich towarów z grupy %s?"_mz, 0x10006,
                   groups.GroupName(group)) != kYes)
    return dialogs::kShowData;
  const ProductDefaults v = groupDefaults_.values;
  // Marks 0 to 9 belong to the ten switches, 10 to the printers and 11 to 15 to the single values
  // below. A value without its mark is left alone in each product.
  int16_t m[16];
  std::memcpy(m, groupDefaults_.marks, sizeof m);
  const int slot = GroupSlotOf(group);
  ProductEntry* entries = GroupEntries(slot);
  for (int i = 0; i < GroupCount(slot); ++i) {
    ProductEntry& e = entries[i];
    if (m[10]) e.printers = v.printers;
    if (m[11]) e.nextGroup = v.nextGroup;
    if (m[12]) e.afterChoice = v.afterChoice;
    if (m[13]) e.colour = v.colour;
    if (m[14]) e.defaultDiscount = v.discount;
    if (m[15]) e.availability = v.availability;
    short checks[10];
    std::memcpy(checks, v.checks, sizeof checks);
    e.flags = ApplyCheckMask(m, checks, e.flags);
    e.mark = 1;
  }
  // The controls still show the values from before the change. Without this reload the next field
  // change would read them and put them back into the entry.
  ProductEntry* current = CurrentEntry();
  if (current) {
    EntryToForm(current, form_);
    ShowForm();
    ShowColourButtons(1);
  }
  HostRedrawControls(kProductList, -1);
  return dialogs::kShowData;
}

// With readOnly set it only loads the stored values into defaults_. Otherwise it also runs the
// form and stores the result.
void CTowary::EditProductDefaults(int readOnly) {
  MESORA_TRACE(-64633);
  ReadProductDefaults(defaults_);
  if (readOnly) return;
  // The form shows fourteen of the values; the discount and availability
  // stay as read and are written back with them.
  ProductDefaults edited = defaults_;
  DefaultsScreen screen;
  // The form worked on the copy, so a cancel leaves defaults_ as read and the store untouched.
  if (RunDialogWithSlots(&screen, kProductDefaultsTemplate, &edited, 1) == dialogs::kCancel) return;
  defaults_ = edited;
  WriteProductDefaults(defaults_);
}

// Returns 1 only when the form was cancelled, 0 after storing or with readOnly set. The caller
// goes on to change products only on 0.
int CTowary::EditGroupDefaults(int readOnly) {
  MESORA_TRACE(-64634);
  groupDefaults_ = GroupDefaultsForm{};
  ReadProductDefaults(groupDefaults_.values);
  int16_t stored[16];
  ReadDefaultMarks(stored);
  MarksToForm(stored, groupDefaults_);
  if (readOnly) return 0;
  GroupDefaultsForm edited = groupDefaults_;
  GroupDefaultsScreen screen(*this);
  // While the form runs, GroupDefaultsEvent has to work on the same copy that the dialog exchanges
  // with its controls. The pointer is cleared right after, because the copy is a local.
  editedGroupDefaults_ = &edited;
  const int answer = RunDialogWithSlots(&screen, kGroupDefaultsTemplate, &edited, 1);
  editedGroupDefaults_ = nullptr;
  if (answer == dialogs::kCancel) return 1;
  groupDefaults_ = edited;
  WriteProductDefaults(groupDefaults_.values);
  MarksFromForm(groupDefaults_, stored);
  WriteDefaultMarks(stored);
  // Product and group defaults share one store, so the values in memory follow, and new products
  // use them at once.
  defaults_ = groupDefaults_.values;
  return 0;
}

int CTowary::GroupDefaultsEvent(short id, short event) {
  MESORA_TRACE(-64635);
  // Sixteen mark boxes in all: ten for the switches from 16702 to 16711, and six on the even ids
  // 16742 to 16752 for the printers and the five single values.
  const bool mark = event == dialogs::kCommand && ((id >= 16702 && id <= 16711) || (id >= 16742 && id <= 16752 && id % 2 == 0));
  if (event != dialogs::kStart && !mark) return dialogs::kDefault;
  GroupDefaultsForm& f = editedGroupDefaults_ ? *editedGroupDefaults_ : groupDefaults_;
  // A click has changed a mark in the control only, so the controls are read before the marks are
  // used. At the start the record is already filled and just the printer names are missing.
  if (event != dialogs::kStart) HostUpdateDialogData(&f, dialogs::kControlsToData);
  else SetPrinterNamesOn(kDefaultsPrinterBoxes);
  // Listed in the order of the marks, not of the ids: mark 1 belongs to 16698. Sorting this table
  // would tie the marks to the wrong switches.
  static const short kSwitchBoxes[10] = {16692, 16698, 16693, 16694, 16695, 16696, 16697, 16699, 16700, 16701};
  for (int i = 0; i < 10; ++i) HostSetControlFlag(kSwitchBoxes[i], dialogs::kDisabled, f.marks[i] ? 0 : 1);
  const int printersOff = f.marks[10] ? 0 : 1;
  HostSetControlFlag(16731, dialogs::kDisabled, printersOff);
  for (short box : kDefaultsPrinterBoxes) HostSetControlFlag(box, dialogs::kDisabled, printersOff);
  HostSetControlsFlag(dialogs::kDisabled, f.marks[11] ? 0 : 1, 17236, 17237, -1);
  HostSetControlsFlag(dialogs::kDisabled, f.marks[12] ? 0 : 1, 16761, 16762, -1);
  HostSetControlsFlag(dialogs::kDisabled, f.marks[13] ? 0 : 1, 16771, 16772, -1);
  HostSetControlsFlag(dialogs::kDisabled, f.marks[14] ? 0 : 1, 16773, 16774, -1);
  HostSetControlsFlag(dialogs::kDisabled, f.marks[15] ? 0 : 1, 16775, 16776, -1);
  if (event == dialogs::kStart) return dialogs::kDefault;
  HostSetControlFlag(0, dialogs::kRepaint, 1);
  return dialogs::kShowData;
}

// Returns the entry picked in the filtered list, or null on cancel or when the position matches no
// hit. The pointer leads into the catalogue.
ProductEntry* CTowary::FilterProducts(int kinds) {
  MESORA_TRACE(-64636);
  ReadProductFilter(filter_);
  filterKinds_ = kinds;
  // The caller's kinds replace whatever came with the stored filter; the texts and the position
  // are kept from the last use.
  filter_.kinds = static_cast<uint16_t>(kinds);
  // The hits must exist before the dialog runs, since the list asks for its row count and rows
  // from them.
  ApplyFilter();
  ProductListScreen screen(*this);
  if (RunDialogWithSlots(&screen, kProductListTemplate, &filter_, 2) == dialogs::kCancel) return nullptr;
  WriteProductFilter(filter_);
  if (filter_.position < 0 || filter_.position >= static_cast<int>(hits_.size())) return nullptr;
  const FilterHit& hit = hits_[static_cast<size_t>(filter_.position)];
  return EntryOfGroup(hit.position, GroupSlotOf(hit.group));
}

// Rebuilds hits_ from the filter. An empty text lets everything through, and the texts that are
// filled must all match as part of the name, symbol or group name.
void CTowary::ApplyFilter() {
  MESORA_TRACE(-64637);
  hits_.clear();
  int total = 0;
  for (int i = 0; i < groups.Count(); ++i) {
    const int group = groups.GroupAt(i);
    if (group < kGroupCount) total += GroupCount(GroupSlotOf(group));
  }
  // The sum over all groups is the most hits there can be, so the vector does not have to grow
  // while it is filled.
  hits_.reserve(static_cast<size_t>(total));
  char name[101], symbol[17], groupText[41];
  std::snprintf(name, sizeof name, "%s", filter_.name);
  std::snprintf(symbol, sizeof symbol, "%s", filter_.symbol);
  std::snprintf(groupText, sizeof groupText, "%s", filter_.group);
  // Both sides are folded, so "kawa" also finds "Kawa". The folding is done in copies, which
  // leaves the user's text in filter_ as typed.
  HostFoldCase(name);
  HostFoldCase(symbol);
  HostFoldCase(groupText);
  const int kinds = filter_.kinds;
  char folded[128];
  for (int i = 0; i < groups.Count(); ++i) {
    const int group = groups.GroupAt(i);
    if (group >= kGroupCount) continue;
    if (groupText[0]) {
      std::snprintf(folded, sizeof folded, "%s", groups.GroupName(group));
      HostFoldCase(folded);
      if (!std::strstr(folded, groupText)) continue;
    }
    const int slot = GroupSlotOf(group);
    for (int p = 0; p < GroupCount(slot); ++p) {
      const ProductEntry& e = *EntryOfGroup(p, slot);
      if (!TypeInKinds(e.type, kinds)) continue;
      if (name[0]) {
        std::snprintf(folded, sizeof folded, "%s", e.name);
        HostFoldCase(folded);
        if (!std::strstr(folded, name)) continue;
      }
      if (symbol[0]) {
        std::snprintf(folded, sizeof folded, "%s", e.symbol);
        HostFoldCase(folded);
        if (!std::strstr(folded, symbol)) continue;
      }
      hits_.push_back({group, p});
    }
  }
  // A shorter list may no longer reach the old position. Callers therefore write filter_ back to
  // the controls after this method.
  if (filter_.position >= static_cast<int>(hits_.size())) filter_.position = 0;
  listChanged_ = 1;
}

// Counts from 0 through all groups in list order and ignores the filter, so marks on products not
// listed now count too. Null means there are n or fewer marked products.
ProductEntry* CTowary::MarkedEntryAt(int n) {
  MESORA_TRACE(-64638);
  int seen = 0;
  for (int i = 0; i < groups.Count(); ++i) {
    const int group = groups.GroupAt(i);
    if (group >= kGroupCount) continue;
    const int slot = GroupSlotOf(group);
    for (int p = 0; p < GroupCount(slot); ++p) {
      ProductEntry* e = EntryOfGroup(p, slot);
      if (!(e->marked & 1)) continue;
      if (seen++ == n) return e;
    }
  }
  return nullptr;
}

// The first n without an entry is the count: with three marked products, 0, 1 and 2 give an entry
// and 3 ends the loop.
int CTowary::MarkedCount() {
  int n = 0;
  while (MarkedEntryAt(n)) ++n;
  return n;
}

std::string CTowary::ListRow(int index) {
  MESORA_TRACE(-64639);
  listChanged_ = 0;
  if (index < 0 || index >= static_cast<int>(hits_.size())) return {};
  const FilterHit& hit = hits_[static_cast<size_t>(index)];
  const int slot = GroupSlotOf(hit.group);
  // A hit holds a group and a position, not a pointer, so it is checked again in case the group
  // has become shorter since the filter ran.
  if (GroupCount(slot) == 0 || hit.position >= GroupCount(slot)) return {};
  const ProductEntry& e = *EntryOfGroup(hit.position, slot);
  // Types 0 and 3 are shown plain, sets get one style code and the remaining types another.
  const char* style = (e.type == 0 || e.type == 3) ? "" : IsSetType(e.type) ? "\x04" : "\x05";
  char out[400];
  std::snprintf(out, sizeof out, "%c%d\r%s%s\r%s\r%.2f\r%.2f\r%.2f\r", (e.marked & 1) ? '\xAF' : '\xAE', index + 1, style,
                e.name, groups.GroupName(hit.group), e.pricesB[0] / 10000, e.pricesB[1] / 10000, e.pricesB[2] / 10000);
  return out;
}

int CTowary::ListEvent(short id, short event) {
  MESORA_TRACE(-64640);
  auto countLine = [&] {
    char line[64];
    std::snprintf(line, sizeof line, "\rIlość zaznaczonych: %d\r"_mz, MarkedCount());
    HostSetControlText(22530, line);
    HostRedrawControls(22530, -1);
  };
  if (event == dialogs::kStart) {
    HostSetControlIcon(33792, 28047, 28049, 0, nullptr);
    HostSetControlIcon(18688, 28022, 28029, 0, nullptr);
    HostSetControlIcon(20736, 28023, 28028, 0, nullptr);
    HostSetControlIcon(30208, 28048, 28050, 0, nullptr);
    if (HostScreenKeyboardVisible()) HostSetScreenKeyboardColor(kBackground);
    HostSetControlColor(kBackgroundArea, kBackground);
    // The ids 0 to 255 are buttons that stand for characters and are hidden. Button 1 is shown
    // again, because it marks or unmarks the whole list.
    for (int c = 0; c < 256; ++c) HostSetControlFlag(c, dialogs::kHidden, 1);
    HostSetControlFlag(1, dialogs::kHidden, 0);
    PrepareDialogScreen(2);
    countLine();
    return dialogs::kDefault;
  }
  if (event != dialogs::kCommand) return dialogs::kDefault;
  const int listed = static_cast<int>(hits_.size());
  auto entryAt = [&](int i) -> ProductEntry* {
    if (i < 0 || i >= listed) return nullptr;
    const FilterHit& h = hits_[static_cast<size_t>(i)];
    const int slot = GroupSlotOf(h.group);
    return h.position < GroupCount(slot) ? EntryOfGroup(h.position, slot) : nullptr;
  };
  // Ids such as 33792 do not fit a signed short and arrive negative; the unsigned copy lets them
  // match the case values.
  const uint16_t command = static_cast<uint16_t>(id);
  switch (command) {
    case 1: {
      ProductEntry* first = entryAt(0);
      if (!first) return dialogs::kShowData;
      // The first product listed decides for all: if it is marked, the marks are removed,
      // otherwise they are set. Only bit 0 changes, and only in products the filter lists.
      const uint32_t bit = (first->marked & 1) ? 0 : 1;
      for (int i = 0; i < listed; ++i)
        if (ProductEntry* e = entryAt(i)) e->marked = (e->marked & ~1u) | bit;
      countLine();
      return dialogs::kShowData;
    }
    case kNewKey:  // "Filtruj"
    case 16651:
    case 16652:
    case 16653:
      // The texts are read before filtering and written back after it, since ApplyFilter may have
      // set the position to 0.
      HostUpdateDialogData(&filter_, dialogs::kControlsToData);
      ApplyFilter();
      HostUpdateDialogData(&filter_, dialogs::kDataToControls);
      return dialogs::kShowData;
    case kDeleteKey:  // "Czyść"
      HostUpdateDialogData(&filter_, dialogs::kControlsToData);
      // Cleared after the read, which would otherwise bring the old texts back from the controls.
      filter_.name[0] = filter_.symbol[0] = filter_.group[0] = 0;
      ApplyFilter();
      HostUpdateDialogData(&filter_, dialogs::kDataToControls);
      return dialogs::kShowData;
    case 20992: {
      HostUpdateDialogData(&filter_, dialogs::kControlsToData);
      if (ProductEntry* e = entryAt(filter_.position)) e->marked ^= 1;
      countLine();
      return dialogs::kShowData;
    }
    case 18688:
    case 20736:
    case 30208:
    case 33792: {
      HostUpdateDialogData(&filter_, dialogs::kControlsToData);
      constexpr int kPage = 20;
      int p = filter_.position;
      if (command == 33792) p = 0;
      else if (command == 30208) p = listed - 1;
      else p += command == 18688 ? -kPage : kPage;
      // The upper limit comes first and the lower one last, so an empty list ends at 0 and not at
      // -1. With 45 products, a page down from 30 gives 50 and then 44; a page up from 10 gives
      // -10 and then 0.
      if (p >= listed) p = listed - 1;
      if (p < 0) p = 0;
      filter_.position = static_cast<int16_t>(p);
      HostUpdateDialogData(&filter_, dialogs::kDataToControls);
      return 16641;
    }
    case 17930: return dialogs::kHandled;
    default: break;
  }
  // The hidden character buttons: the typed character goes into the name
  // filter (the list follows at "Filtruj").
  if (command > 1 && command < 256) {
    HostUpdateDialogData(&filter_, dialogs::kControlsToData);
    const size_t n = std::strlen(filter_.name);
    // Allows up to 100 characters plus the closing zero, the size of the copy in ApplyFilter.
    // Further characters are ignored.
    if (n < 100) {
      filter_.name[n] = static_cast<char>(id);
      filter_.name[n + 1] = 0;
    }
    HostUpdateDialogData(&filter_, dialogs::kDataToControls);
    HostRedrawControls(16642, -1);
    return dialogs::kHandled;
  }
  return dialogs::kDefault;
}

void CTowary::ShowColourButtons(int redraw) {
  MESORA_TRACE(-64641);
  for (int i = 0; i < 7; ++i) {
    char caption[16];
    const char letter = static_cast<char>('A' + i);
    // The literal is split after \x01 because the letter c is a hex digit and would otherwise
    // become part of the escape. Colour 3 gives "*C*" on the third button; colour 0 puts stars on
    // none.
    if (form_.colour == i + 1) std::snprintf(caption, sizeof caption, "\x01" "c\x01*%c*", letter);
    else std::snprintf(caption, sizeof caption, "\x01" "c\x01%c", letter);
    HostSetControlText(kColourFirst + i, caption);
    if (redraw) HostRedrawControl(kColourFirst + i);
  }
}

// A nonzero argument disables, contrary to the name. The key for a new product is not in the list,
// so a product can still be added to an empty group. The -1 closes the list of ids.
void CTowary::EnableOptionControls(int disable) {
  MESORA_TRACE(-64642);
  const int on = disable ? 1 : 0;
  HostSetControlsFlag(dialogs::kDisabled, on, 16709, 16710, 16649, 16650, 16651, 16652, 16653, 16654, 16655, 16656,
                      16657, 16658, 17153, 17157, 16661, 16662, 16671, 16672, 16681, 16682, 16683, 16684, 16707, 16708,
                      16711, 16712, 16761, 16762, 16760, 17237, 0x3C00, 0x3E00, 0x3F00, 0x4000, 0x4100, 0x4200, 0x4300,
                      0x4400, 0x8500, -1);
  for (int id = 16692; id <= 16701; ++id) HostSetControlFlag(id, dialogs::kDisabled, on);
  for (int id = 16731; id <= 16743; ++id) HostSetControlFlag(id, dialogs::kDisabled, on);
  for (int id = 16940; id <= 16947; ++id) HostSetControlFlag(id, dialogs::kDisabled, on);
  HostRedrawControls(0, -1);
}

// The argument is a position code of the kind box, not a type. Components are shown for sets and
// add-ons for type 0, while types 5, 6 and 17 have their price fields hidden.
void CTowary::EnableControlsForType(int position) {
  MESORA_TRACE(-64643);
  const int type = TypeOfKindCode(position);
  const bool article = type == 0, set = IsSetType(type);
  HostSetControlFlag(kComponentsKey, dialogs::kHidden, set ? 0 : 1);
  HostSetControlFlag(0x8500, dialogs::kHidden, article ? 0 : 1);
  const int hidePrices = (type == 5 || type == 6 || type == 17) ? 1 : 0;
  HostSetControlsFlag(dialogs::kHidden, hidePrices, 16661, 16671, 16681, 16662, 16672, 16682, 16683, 16684, -1);
  HostRedrawControls(kComponentsKey, 0x8500, -1);
}

// Enables all three controls first and then disables 0x4100 when the row is 0. A null row leaves
// all of them enabled.
void CTowary::UpdateMoveButtons(const short* row) {
  MESORA_TRACE(-64644);
  HostSetControlsFlag(dialogs::kDisabled, 0, 0x4100, 0x4200, 16651, -1);
  if (row && *row == 0) HostSetControlFlag(0x4100, dialogs::kDisabled, 1);
}

}  // namespace mesora
