#pragma once
// The products dialog (CTowary, template 31840): the manager's editor of
// the restaurant's products over a catalogue loaded for it, with its
// sub-screens (product list with filter 31853, default parameters 31878
// and 31885) and its writing side (component lists of sets and individual
// add-ons, the changed options of products).
#include <string>
#include <vector>

#include "hostapi/dialogs.h"
#include "module/products/product_catalogue.h"
#include "module/products/product_form.h"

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

// Handler 1 of the basic options (F3) and the menu entry "Produkty".
int OpenProductsDialog(int caller);

class CTowary : public WDialogBase, public CTowaryGastro {
 public:
  CTowary();
  explicit CTowary(const CatalogueSettings& settings);
  ~CTowary() override;

  // The dialog: 0 (the products menu passes its argument through).
  int Run(int hostBox);

  // Data routines of the dialog.
  void EditProductDefaults(int readOnly);
  int EditGroupDefaults(int readOnly);
  ProductEntry* FilterProducts(int kinds);
  void ApplyFilter();
  ProductEntry* MarkedEntryAt(int n);
  int MarkedCount();
  void ShowColourButtons(int redraw);
  void EnableOptionControls(int disable);
  void EnableControlsForType(int position);
  void UpdateMoveButtons(const short* row);

  // Writing side.
  void LoadSetRecord(short productId, short warehouse);
  int EditSetComponents(ProductEntry* product, int addOnList);
  int CopySetDefinition(const ProductEntry* from, ProductEntry* to);
  int SaveChangedOptions();
  short ComponentRow(short slot) const;
  ProductSetRecord& WorkingSet() { return working_; }
  // The component editor (31858, 31954 for add-ons) on the working record:
  // its event procedure, the row of a slot and the summary line.
  int ComponentEvent(int templateId, int productType, ComponentEditorData& data, short controlId, short eventCode);
  std::string ComponentRowText(int slot);
  std::string ComponentSummary();

  // The dialog's state (tests look at it).
  ProductFormRecord& Form() { return form_; }
  ProductDefaults& Defaults() { return defaults_; }
  GroupDefaultsForm& GroupDefaults() { return groupDefaults_; }
  ProductFilterBlock& Filter() { return filter_; }
  const std::vector<FilterHit>& FilterHits() const { return hits_; }
  // The current entry: (product index, group at the group index).
  ProductEntry* CurrentEntry();
  int CurrentGroup();

  // Slot 1: the event procedure of 31840; slots 2 and 3: the group and
  // product rows.
  int HandleEvent(short controlId, short eventCode) override;
  intptr_t HandleSlot(int slot, short a, short b) override;

  // The commands of the dialog, also for callers without its screen.
  int Event(short controlId, short eventCode);
  int NewProduct();
  int CopyProduct();
  int DeleteProduct();
  int FindNext();
  int DefaultsIntoProduct();
  int DefaultsForGroup();
  int FieldCommand(short controlId);

  // Rows of the sub-screens (handlers of 31853).
  std::string GroupRow(int index);
  std::string ProductRow(int index);
  std::string ListRow(int index);
  int ListEvent(short controlId, short eventCode);
  int GroupDefaultsEvent(short controlId, short eventCode);

 private:
  void ReadForm();
  void ShowForm();
  void ShowEntry();
  void KindControls();
  // Writes the form's entry to the host as a new product (record filled,
  // prepared without a previous record, written, told to the host).
  bool WriteNewRecord(const ProductEntry& entry);
  int WriteSetRecord(bool showFailure);
  void SetPrinterNames(const short* ids);

  ProductFormRecord form_{};
  ProductDefaults defaults_{};
  GroupDefaultsForm groupDefaults_{};
  ProductFilterBlock filter_{};
  int filterKinds_ = 0;
  std::vector<FilterHit> hits_;
  short lastList_ = 0;
  short valueColumn_ = 0;
  int listsChanged_ = 0;
  int listChanged_ = 0;
  ProductSetRecord working_{};
  GroupDefaultsForm* editedGroupDefaults_ = nullptr;
};

}  // namespace mesora
