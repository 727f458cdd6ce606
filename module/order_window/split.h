#pragma once
// The split of an order into two.

namespace mesora {

// Splits the order at a table into two orders ("Podział zamówienia"):
// 0 when both orders were saved, 1 otherwise.
int PodzialZamowienia(int table, int hall, int operatorIndex, void* context);

}  // namespace mesora
