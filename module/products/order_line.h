#pragma once
// From a product entry of the catalogue to an order line, and the price of
// a set made of its components.
#include "module/inc/order_records.h"
#include "module/products/product_catalogue.h"

namespace mesora {

// Fills the product fields of the line and sets its Status (replacing what
// it held) from the entry's flags and type; quantities, prices, numbers,
// dates, hall and table stay the caller's.
void CopyProductEntryToRecord(OrderItemRecord* line, const ProductEntry* entry);

// Adds the prices A and B of the set's components into the set's (zeroed
// first unless the set is of type 18); the first free-components counted
// components are free. 0, or minus the number of components the catalogue
// does not have.
int SumSetComponentPrices(const ProductSetRecord* record, ProductEntry* set, CTowaryGastro* catalogue);

}  // namespace mesora
