/*
 * Opens two product registers, keeps the records with a non-zero product id, and compares them by
 * product id and warehouse together. Callers go through Open, LoadAll and Sort before Find,
 * because the search relies on the order CompareSort defines. Both readers follow the same path
 * with different record types.
 */
#include "module/products/options.h"

#include "module/core/register_catalogue.h"
#include "module/inc/trace.h"

namespace mesora {

int CNoweOpcjeTowarow::Open() {
  MESORA_TRACE(-2121);
  return OpenRegister(GASTRO_OPCJE_TOWAROW, ModuleDescriptor(1277), nullptr);
}

int CNoweOpcjeTowarow::LoadAll() {
  MESORA_TRACE(-2122);
  // Drops the last hit before the array is refilled, so LastFound() gives null until the next
  // Find.
  found_ = nullptr;
  return LoadScanned([](const ProductOptionRecord& r) { return r.productId != 0; });
}

int CNoweOpcjeTowarow::CompareSort(const void* a, const void* b) {
  ProductOptionRecord x, y;
  std::memcpy(&x, a, sizeof x);
  std::memcpy(&y, b, sizeof y);
  return CompareProductKey(x.productId, x.warehouse, y.productId, y.warehouse);
}

ProductOptionRecord* CNoweOpcjeTowarow::Find(short warehouse, short productId) {
  key_ = ProductOptionRecord{};
  key_.warehouse = warehouse;
  key_.productId = productId;
  found_ = SearchRecord(key_);
  return found_;
}

int CNoweZestawyTowarow::Open() {
  MESORA_TRACE(-2123);
  return OpenRegister(GASTRO_ZESTAWY, ModuleDescriptor(1278), nullptr);
}

int CNoweZestawyTowarow::LoadAll() {
  MESORA_TRACE(-2124);
  found_ = nullptr;
  return LoadWith([](const ProductSetRecord& r) { return r.productId != 0; });
}

int CNoweZestawyTowarow::CompareSort(const void* a, const void* b) {
  // Copies just the first six bytes, so the record must keep these three 16-bit fields at its
  // start.
  int16_t x[3], y[3];  // marker, warehouse, product id
  std::memcpy(x, a, sizeof x);
  std::memcpy(y, b, sizeof y);
  return CompareProductKey(x[2], x[1], y[2], y[1]);
}

ProductSetRecord* CNoweZestawyTowarow::Find(short warehouse, short productId) {
  key_ = ProductSetRecord{};
  key_.warehouse = warehouse;
  key_.productId = productId;
  found_ = SearchRecord(key_);
  return found_;
}

}  // namespace mesora
