#pragma once
// The defined discounts the order window offers (register 1877).
#include <cstdint>
#include <vector>

#include "module/inc/discount_definition.h"

namespace mesora {

struct WaiterRecord;

// Rights word 4 ("Zakazy") bits of pricing.
inline constexpr uint16_t kRightNoTypedPrice = 0x0001;
inline constexpr uint16_t kRightNoChangeAfterKitchen = 0x0200;
inline constexpr uint16_t kRightNoChangeAfterPreBill = 0x0800;

// "Brak uprawnień do rabatu proc. ..." with the operator's maximum in
// whole percent; the whole-order amount discount words it "maks.".
void ShowMaxDiscountRefusal(const WaiterRecord* op, int wholeOrderWording);
// The pre-bill refusal under "Uwaga".
void ShowPreBillRefusal();

class CDefinedDiscounts {
 public:
  // Reads every record whose type is not 0, in register order: the count
  // read, -1 when the register could not be opened (the table is then empty).
  int Load();
  int Count() const { return static_cast<int>(items_.size()); }
  const DiscountDefinitionRecord* At(int index) const {
    return index >= 0 && index < Count() ? &items_[static_cast<size_t>(index)] : nullptr;
  }

 private:
  std::vector<DiscountDefinitionRecord> items_;
};

}  // namespace mesora
