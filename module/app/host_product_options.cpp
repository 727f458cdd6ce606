#include "module/app/host_product_options.h"

#include <cstring>
#include <memory>

#include "hostapi/dialogs.h"
#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/core/messages.h"
#include "module/core/register_catalogue.h"
#include "module/inc/host_edge.h"
#include "module/inc/run_dialog.h"
#include "module/inc/trace.h"
#include "module/products/options.h"
#include "module/products/product_catalogue.h"
#include "module/products/product_records.h"
#include "module/products/towary.h"

namespace mesora {

namespace {

constexpr int kOptionsDescriptor = 1277;
// The type list's last row reads as the auxiliary set (type 17); types
// 12-16, 18 and 19 have no row of their own.
constexpr int kAuxiliarySetRow = 12, kAuxiliarySetType = 17;

int16_t RowOfType(int16_t type) {
  if (type >= 0 && type < kAuxiliarySetRow) return type;
  return type == kAuxiliarySetType ? static_cast<int16_t>(kAuxiliarySetRow) : type;
}
constexpr int kGroupCount = 450;

int16_t ProductIdOf(const void* hostRecord) {
  int16_t id = 0;
  std::memcpy(&id, static_cast<const char*>(hostRecord) + host_product::kProductId, sizeof id);
  return id;
}

// 31892 with the list of the host's product groups as its row source.
class HostProductOptionsDialog : public WDialogBase {
 public:
  intptr_t HandleSlot(int slot, short a, short b) override {
    return GuardedCallback<intptr_t>(0, [&]() -> intptr_t {
      if (slot == 2) return GroupRow(a);
      return WDialogBase::HandleSlot(slot, a, b);
    });
  }

 private:
  intptr_t GroupRow(int row) {
    MESORA_TRACE(-23092);
    if (row < 0) return kGroupCount;
    const uint8_t* r = row < kGroupCount ? HostProductGroupTable(row) : nullptr;
    std::snprintf(row_, sizeof row_, " %.31s", r ? reinterpret_cast<const char*>(r + 2) : "");
    return reinterpret_cast<intptr_t>(row_);
  }
  char row_[40] = {};
};

// Stores the record at the number the loaded register gives it, or as a
// new record. 0, -1 when the register could not be read or written.
int StoreOptionRecord(ProductOptionRecord record) {
  MESORA_TRACE(-23093);
  CNoweOpcjeTowarow options;
  if (options.Open() != 0) return -1;
  // Without the whole register a stored record may not be found: a second
  // one would be added.
  if (options.LoadAll() != options.kLoaded) {
    options.Close();
    return -1;
  }
  options.Sort();
  record.flags = static_cast<uint16_t>(record.flags & kStoredProductFlags);
  if (const ProductOptionRecord* found = options.Find(record.warehouse, record.productId)) {
    record.marker = 0;
    const int written = za_fseek(options.DataFile(), found->marker, options.IndexTable(), options.Descriptor(), &record);
    options.Close();
    return written < 0 ? -1 : 0;
  }
  options.Close();
  record.marker = 0;
  return Nowy_rekord(nullptr, nullptr, nullptr, nullptr, "", GASTRO_OPCJE_TOWAROW, ModuleDescriptor(kOptionsDescriptor),
                     &record, -1) == 0
             ? 0
             : -1;
}

// The stored options of the product, or an empty record of it.
ProductOptionRecord StoredOptions(short warehouse, short productId) {
  MESORA_TRACE(-23094);
  ProductOptionRecord r{};
  CNoweOpcjeTowarow options;
  if (options.Open() == 0) {
    if (options.LoadAll() == options.kLoaded) {
      options.Sort();
      if (const ProductOptionRecord* found = options.Find(warehouse, productId)) std::memcpy(&r, found, sizeof r);
    }
    options.Close();
  }
  r.warehouse = warehouse;
  r.productId = productId;
  return r;
}

void EditOptions(short warehouse, short productId) {
  MESORA_TRACE(-23095);
  const ProductOptionRecord stored = StoredOptions(warehouse, productId);
  HostProductOptionsBlock block{};
  // The ten option boxes lead the block (packed: copied, never pointed to).
  int16_t boxes[10];
  for (int i = 0; i < 10; ++i) boxes[i] = (stored.flags & kHostProductOptionFlags[i]) ? 1 : 0;
  std::memcpy(&block, boxes, sizeof boxes);
  block.printers = stored.printers;
  block.availability = stored.availability;
  block.type = RowOfType(stored.type);
  const int16_t shownRow = block.type;
  block.nextGroup = stored.nextGroup;
  block.afterChoice = stored.afterChoice;
  block.pizzaSet = (stored.flags & kPizzaSet) ? 1 : 0;
  block.maxComponents = stored.maxComponents;
  block.freeComponents = stored.freeComponents;
  block.colour = stored.colour;
  block.defaultDiscount = stored.defaultDiscount;
  HostProductOptionsDialog dialog;
  if (RunDialogWithSlots(&dialog, kHostProductOptionsTemplate, &block, 2) != dialogs::kOk) return;
  // Read again: the record may have moved while the dialog ran.
  ProductOptionRecord r = StoredOptions(warehouse, productId);
  // The flags are made from the block alone: bits kept only in memory
  // (0x0001, 0x0002, 0x0400, 0x4000) are never stored.
  r.flags = 0;
  std::memcpy(boxes, &block, sizeof boxes);
  for (int i = 0; i < 10; ++i)
    if (boxes[i]) r.flags |= kHostProductOptionFlags[i];
  if (block.pizzaSet) r.flags |= kPizzaSet;
  r.availability = block.availability;
  r.defaultDiscount = block.defaultDiscount;
  // A row left as it was keeps the stored type (also one without a row).
  if (block.type != shownRow) r.type = block.type == kAuxiliarySetRow ? int16_t{kAuxiliarySetType} : block.type;
  else r.type = stored.type;
  r.printers = block.printers;
  r.maxComponents = block.maxComponents;
  r.freeComponents = block.freeComponents;
  r.nextGroup = block.nextGroup;
  r.afterChoice = block.afterChoice;
  r.colour = block.colour;
  if (StoreOptionRecord(r) != 0)
    ShowMessageBox("uwaga", "Nie udało się zapisać parametrów towaru."_mz, 1);
}

void EditComponents(short warehouse, const void* hostRecord) {
  MESORA_TRACE(-23096);
  auto products = std::make_unique<CTowary>();
  products->LoadCatalogue(1);
  const short productId = ProductIdOf(hostRecord);
  const ProductEntry* found = products->FindProduct(productId, warehouse);
  if (!found) {
    HostMessageBox("uwaga", "Nie znaleziono produktu w bazie towarów"_mz, 0);
    return;
  }
  if (!IsSetType(found->type)) return;
  ProductEntry entry{};
  MakeProductEntry(&entry, warehouse, hostRecord);
  entry.flags = found->flags;
  entry.type = found->type;
  entry.printers = found->printers;
  entry.freeComponents = found->freeComponents;
  entry.maxComponents = found->maxComponents;
  if (products->EditSetComponents(&entry, 0) != 0) return;
  ProductOptionRecord r = StoredOptions(warehouse, productId);
  r.maxComponents = entry.maxComponents;
  r.freeComponents = entry.freeComponents;
  r.flags = entry.flags;
  if (StoreOptionRecord(r) != 0)
    ShowMessageBox("uwaga", "Nie udało się zapisać parametrów towaru."_mz, 1);
}

}  // namespace

void EditHostProductOptions(short warehouse, int setMode, const void* hostRecord) {
  MESORA_TRACE(-23091);
  if (!hostRecord) return;
  const short productId = ProductIdOf(hostRecord);
  // A record without an id is no product of the list: nothing to edit.
  if (productId == 0) return;
  if (setMode == 0) EditOptions(warehouse, productId);
  else EditComponents(warehouse, hostRecord);
}

}  // namespace mesora
