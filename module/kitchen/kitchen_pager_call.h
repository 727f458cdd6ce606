#pragma once
// The display's pager call for a ready order.
namespace mesora {

int KitchenCallPager(int kind, int orderNumber, int operatorNumber, int hall, int table, int wholeDish);

}  // namespace mesora
