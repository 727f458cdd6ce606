#pragma once
// CDodatki: the add-ons chooser of an ordered product. A full-screen tick
// list of the add-ons the product allows; each press moves a row on from
// not chosen (mark 0) to chosen (1) to deducted (2) and back. It only marks
// the catalogue's add-on entries; the order screen reads the marks.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hostapi/dialogs.h"
#include "hostapi/sortsearch.h"
#include "module/core/opcje.h"
#include "module/order_lists/tick_lists.h"
#include "module/products/product_records.h"

namespace mesora {

class CDodatki;

inline constexpr int kAddOnsTemplate = 32188;
// Pictures of the marks: not chosen, chosen, deducted.
inline constexpr int kAddOnPictures[3] = {28041, 28039, 28016};

class FajkowanaListaPrzyciskowaDlaDodatkow : public TickList {
 public:
  explicit FajkowanaListaPrzyciskowaDlaDodatkow(CDodatki& owner);
  int RowPicture(int row, const char* text) override;

 private:
  CDodatki& owner_;
};

class CDodatki : public TickChooser, public CSortSearchBase {
 public:
  CDodatki();
  ~CDodatki() override;

  // The rows: addOns and count are the catalogue's add-on list, group the
  // ordered product's group, settings the super-groups, ownList the
  // product's own add-on list (null: none).
  void LoadAddOns(ProductEntry* addOns, int count, int group, const OptionsData* settings,
                  const ProductSetRecord* ownList);
  // Runs template 32188: its end code (0x5001 confirmed).
  int Run();
  int HandleEvent(short controlId, short eventCode) override;
  // Row -1: the number of rows; a row: its text ("%c %s"); 0 outside.
  intptr_t HandleEvent22(short row) override;

  int RowCount() const { return static_cast<int>(rows_.size()); }
  // The add-on of a row, null outside the rows.
  ProductEntry* RowEntry(int row) const;

 private:
  int Event(short controlId, short eventCode);
  TickList* MakeList() override;
  void NextMark(int row);

  std::vector<int> rows_;
  ProductEntry* addOns_ = nullptr;
  int count_ = 0;
  int group_ = 0;
  std::string rowText_;
};

}  // namespace mesora
