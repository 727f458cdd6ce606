#pragma once
// The product write of the host's product table (HostLoadProduct mode 2).
#include <cstdint>

namespace lodrik {

// number 0 writes the table's record buffer into the product file of
// warehouse (found by the product number in the record, appended when new);
// another number deletes that product. 1 done, 0 not (nothing changed).
int WriteOrDeleteProduct(int16_t warehouse, int32_t number);

}  // namespace lodrik
