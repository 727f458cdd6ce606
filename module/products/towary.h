#pragma once
// The writing side of the products dialog (CTowary): component lists of
// sets and individual add-ons, and the changed options of products.
#include <functional>

#include "module/products/product_catalogue.h"

namespace mesora {

inline constexpr int kComponentEditorTemplate = 31858;
inline constexpr int kAddOnEditorTemplate = 31954;

// What the component editor edits besides the working set record.
struct ComponentEditorData {
  int16_t currentRow = 0;
  uint16_t flagTemplate = 0;
  int16_t pizza = 0;
  int16_t maxComponents = 0;
  int16_t freeComponents = 0;
};

class CTowary {
 public:
  explicit CTowary(CTowaryGastro& catalogue) : catalogue_(catalogue) {}

  void LoadSetRecord(short productId, short warehouse);
  int EditSetComponents(ProductEntry* product, int addOnList);
  int CopySetDefinition(const ProductEntry* from, ProductEntry* to);
  int SaveChangedOptions();
  short ComponentRow(short slot) const;

  ProductSetRecord& WorkingSet() { return working_; }
  // Runs the editor screen (template id, working record, data block) and
  // answers the button that ended it (0x5001 = OK). The editor screens run
  // through the host's dialog runtime; until it is part of the module the
  // default answers "Anuluj" (0x5002), so nothing is changed.
  std::function<int(int templateId, ProductSetRecord& record, ComponentEditorData& data)> runEditor;

 private:
  int WriteSetRecord(bool showFailure);

  CTowaryGastro& catalogue_;
  ProductSetRecord working_{};
};

}  // namespace mesora
