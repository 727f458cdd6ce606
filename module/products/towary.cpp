/*
 * Carries set definitions and product options from the dialog's memory to their register files.
 * Set work goes through the shared working_ record: it is loaded for a product, edited or given
 * another key, then written to the file and handed to StoreSetRecord. Options take a slower path:
 * editing only marks the catalogue entry, and a later save writes the marked entries together.
 */
#include "module/products/towary.h"

#include <cstring>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "hostapi/registers.h"
#include "module/core/register_catalogue.h"
#include "module/core/messages.h"
#include "module/inc/trace.h"
#include "module/products/options.h"
#include "module/products/component_editor.h"

namespace mesora {

void CTowary::LoadSetRecord(short productId, short warehouse) {
  MESORA_TRACE(-2201);
  // The key is filled in before the lookup, so a product without a stored set still yields an
  // empty record that can be written under its own key.
  working_ = ProductSetRecord{};
  working_.productId = productId;
  working_.warehouse = warehouse;
  if (const ProductSetRecord* s = FindSet(productId, warehouse)) working_ = *s;
}

// Overwrites the stored record with the same warehouse and product, or appends working_ when there
// is none. An incompletely loaded register returns -1 before anything is written or stored in
// memory.
int CTowary::WriteSetRecord(bool showFailure) {
  CNoweZestawyTowarow sets;
  if (sets.Open() == 0) {
    if (sets.LoadAll() != sets.kLoaded) {
      // Without the whole register the stored record may not be found: a
      // second one would be appended.
      if (showFailure) ShowMessageBox("uwaga", "Błąd zapisu danych o zestawie"_mz, 0x2001);
      return -1;
    }
    sets.Sort();
    if (const ProductSetRecord* found = sets.Find(working_.warehouse, working_.productId)) {
      // The position comes from the record just found, not from working_, which after a copy still
      // holds the source product's data.
      za_fseek(sets.DataFile(), found->marker, sets.IndexTable(), sets.Descriptor(), &working_);
    } else if (Nowy_rekord(sets.DataFile(), sets.IndexFile(), &sets.IndexTable(), &sets.RecordCount(),
                           sets.FileName(), GASTRO_ZESTAWY, sets.Descriptor(), &working_,
                           hostapi::kAppendToOpenFiles) != 0 &&
               showFailure) {
      ShowMessageBox("uwaga", "Błąd zapisu danych o zestawie"_mz, 0x2001);
    }
    sets.Close();
  }
  return StoreSetRecord(working_);
}

int CTowary::EditSetComponents(ProductEntry* product, int addOnList) {
  MESORA_TRACE(-2202);
  ComponentEditorData data;
  data.pizza = (product->flags & kPizzaSet) ? 1 : 0;
  data.maxComponents = product->maxComponents;
  data.freeComponents = product->freeComponents;
  LoadSetRecord(product->productId, product->warehouse);
  // Taken after loading and before the editor runs, since the editor changes working_ directly.
  const ProductSetRecord kept = working_;
  const int templateId = addOnList ? kAddOnEditorTemplate : kComponentEditorTemplate;
  // Any other result skips both the option changes and the register write.
  if (RunComponentEditor(*this, templateId, product->type, data) != 0x5001) return 0;
  if (data.maxComponents != product->maxComponents || data.freeComponents != product->freeComponents ||
      (data.pizza != 0) != ((product->flags & kPizzaSet) != 0)) {
    product->maxComponents = data.maxComponents;
    product->freeComponents = data.freeComponents;
    if (data.pizza)
      product->flags |= kPizzaSet;
    else
      product->flags &= static_cast<uint16_t>(~kPizzaSet);
    // The changed limits and pizza flag wait for SaveChangedOptions, which picks entries by this
    // mark; the component list is written at once below.
    product->mark = 1;
  }
  if (std::memcmp(&working_, &kept, sizeof kept) == 0) return 0;
  return WriteSetRecord(true);
}

int CTowary::CopySetDefinition(const ProductEntry* from, ProductEntry* to) {
  MESORA_TRACE(-2203);
  LoadSetRecord(from->productId, from->warehouse);
  // Only the key changes, so the source's components are written under the target product. This
  // must follow the load, which overwrites the whole working_ record.
  working_.productId = to->productId;
  working_.warehouse = to->warehouse;
  to->maxComponents = from->maxComponents;
  to->freeComponents = from->freeComponents;
  to->flags = from->flags;
  to->mark = 1;
  return WriteSetRecord(false);
}

int CTowary::SaveChangedOptions() {
  MESORA_TRACE(-2204);
  bool any = false;
  // Looks for a first marked entry so that the register is not opened when nothing has changed.
  for (int g = 0; g < kGroupCount && !any; ++g)
    for (int i = 0; i < GroupCount(g) && !any; ++i) any = GroupEntries(g)[i].mark != 0;
  if (!any) return 0;
  CNoweOpcjeTowarow options;
  if (options.Open() != 0) return 0;
  // Without the whole register stored options may not be found: second
  // records would be appended.
  if (options.LoadAll() != options.kLoaded) return -1;
  options.Sort();
  // Both counts are needed at the end: with 40 stored records and three marked entries, one found
  // and two appended, the header gets 42 and the index is extended from 40 to 42.
  const int32_t oldCount = options.RecordCount();
  int32_t newCount = oldCount;
  for (int g = 0; g < kGroupCount; ++g) {
    ProductEntry* entries = GroupEntries(g);
    for (int i = 0; i < GroupCount(g); ++i) {
      const ProductEntry& e = entries[i];
      if (!e.mark) continue;
      ProductOptionRecord r{};
      r.warehouse = e.warehouse;
      r.productId = e.productId;
      // Flags outside the mask exist only in the catalogue entry and do not reach the file.
      r.flags = static_cast<uint16_t>(e.flags & kStoredProductFlags);
      r.printers = e.printers;
      r.type = e.type;
      r.availability = e.availability;
      r.maxComponents = e.maxComponents;
      r.freeComponents = e.freeComponents;
      r.nextGroup = e.nextGroup;
      r.afterChoice = e.afterChoice;
      r.colour = e.colour;
      r.defaultDiscount = e.defaultDiscount;
      if (const ProductOptionRecord* found = options.Find(e.warehouse, e.productId)) {
        // Overwriting in place leaves newCount alone; only a successful append raises it.
        za_fseek(options.DataFile(), found->marker, options.IndexTable(), options.Descriptor(), &r);
      } else if (HostAppendFileRecord(options.DataFile(), options.Descriptor(), &r) > 0) {
        ++newCount;
      }
    }
  }
  HostWriteRegisterHeader(options.DataFile(), newCount);
  HostExtendRegisterIndex(options.IndexFile(), &options.IndexTable(), oldCount, newCount);
  options.Close();
  return 0;
}

// Turns a slot number into its row among the used slots. With slots 0, 2 and 5 used, slot 5 gives
// row 2. Zero is returned for the first used slot and also for an unused or out-of-range one.
short CTowary::ComponentRow(short slot) const {
  MESORA_TRACE(-2205);
  auto used = [&](int n) {
    const ComponentSlot& s = working_.slots[n];
    // A slot without a product still takes up a row when it carries a page break or the "several"
    // flag.
    return s.productId != 0 || (s.flags & (kComponentPageBreak | kComponentSeveral));
  };
  // The range test comes first because used() indexes the slots without checking.
  if (slot < 0 || slot >= 99 || !used(slot)) return 0;
  short row = 0;
  for (int n = 0; n < slot; ++n) row += used(n) ? 1 : 0;
  return row;
}

}  // namespace mesora
