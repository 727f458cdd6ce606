#pragma once
// CSkladniki: the set-components chooser, one page of a set's component
// list at a time (template 32183). Group slots expand into their products;
// each row is ticked (slot flag 0x8000) or not; a component that may occur
// once is refused when the set already holds it, and the ticks stay within
// the set's maximum, the number still allowed shown under the rows.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hostapi/dialogs.h"
#include "module/inc/order_records.h"
#include "module/order_lists/tick_lists.h"
#include "module/products/product_catalogue.h"

namespace mesora {

class CSkladniki;

inline constexpr int kComponentsTemplate = 32183;
inline constexpr int kRemainingLabel = 17931;
inline constexpr int kBackKey = 0x3C00;  // F2: back to the previous page
inline constexpr int kTickedPicture = 28003, kUntickedPicture = 28041, kBackPicture = 28021;

// Slot flags the chooser reads and edits.
inline constexpr uint16_t kSlotSeveral = 0x0008;       // may occur several times in a set
inline constexpr uint16_t kSlotCatalogueGroup = 0x0800;  // a group slot of a catalogue group
inline constexpr uint16_t kSlotEveryAddOn = 0x2000;    // a group slot of every add-on
inline constexpr uint16_t kSlotGroup = 0x4000;         // a group slot
inline constexpr uint16_t kSlotTicked = 0x8000;

class FajkowanaListaPrzyciskowa : public TickList {
 public:
  explicit FajkowanaListaPrzyciskowa(CSkladniki& owner);
  int RowPicture(int row, const char* text) override;
};

// Two rows compared by the sort mode over the chooser's row products: 1
// names and 2 symbols by the host's collation, 3 symbols as numbers (those
// that are no numbers after every number, by collation), 4 colours.
int CompareComponents(const CSkladniki& chooser, const int* a, const int* b);

class CSkladniki : public TickChooser {
 public:
  // The order's lists and counts as the order object holds them; the list
  // being edited and the set being filled.
  CSkladniki(int listNumber, int setNumber, OrderItemRecord** lists, int* counts);
  ~CSkladniki() override;

  // Expands the page's group slots and builds the rows: 1, or 0 when
  // memory ran out.
  int LoadComponents(CTowaryGastro* catalogue, ProductSetRecord* page, int slotCount, int sortMode, int previousPage);
  // Sorts the rows (sort mode not 0) and runs the page: 0x5001 OK, 0x5002
  // cancel, 0x3C00 back a page.
  int Run(int remaining, int limitOn);
  int HandleEvent(short controlId, short eventCode) override;
  // Row -1: the number of rows; a row: its text ("%c %s"); 0 outside.
  intptr_t HandleEvent22(short row) override;
  // 1 (after the message) when the row's component may not be added again.
  int CheckDuplicate(int row);
  // 0 (after the message) when more are ticked than allowed, else 1.
  int CheckMaximum();
  // The ticked slots among the rows.
  int CountTicked();
  void UpdateRemainingLabel();

  int RowCount() const { return static_cast<int>(rowIndex_.size()); }
  // The slot and the product of a row (-1 and null outside the rows).
  int RowSlot(int row) const;
  const ProductEntry* RowProduct(int row) const;
  int SortMode() const { return sortMode_; }

 private:
  friend int CompareComponents(const CSkladniki&, const int*, const int*);
  int Event(short controlId, short eventCode);
  TickList* MakeList() override;
  void ExpandGroupSlots();
  std::vector<const ProductEntry*> GroupCandidates(const ComponentSlot& slot);
  bool PageHolds(short warehouse, short productId) const;
  const ProductEntry* FindComponent(const ComponentSlot& slot);
  // Flips the row's tick; refused (and flipped back) over the maximum: false.
  bool Toggle(int row);

  std::vector<const ProductEntry*> products_;  // one per slot
  ProductSetRecord* page_ = nullptr;
  CTowaryGastro* catalogue_ = nullptr;
  std::vector<int> rowIndex_;  // slot numbers in row order
  int slotCount_ = 0;
  int remaining_ = 0;
  int ticked_ = 0;
  int limitOn_ = 0;
  OrderItemRecord** lists_;
  int* counts_;
  int listNumber_;
  int setNumber_;
  int previousPage_ = 0;
  int sortMode_ = 0;
  std::string rowText_;
  std::string label_;
};

}  // namespace mesora
