#pragma once
// File names of the module's registers and the running sums of the order
// registers.
namespace mesora {

// The data file name of a module register type (numbered registers take
// `number`) into buffer (260 bytes): the buffer, or null for a type that is
// not the module's.
char* BuildRegisterFileName(int registerType, int number, char* buffer);

// Tells the host, once per process, which fields of the open bills (1269)
// and of the order lines (1270) it sums. Order-line sums: 1 line values,
// 2 cancelled values, 3 list values, 4 quantities. Open-bill sums:
// 1 amounts, 2 discounts, 3 cancelled values, 4 deducted add-ons.
void EnsureBillSumFields();

inline constexpr int kItemSumValue = 1;
inline constexpr int kItemSumCancelledValue = 2;

}  // namespace mesora
