#pragma once
// CZamowienie2: the order window, on which a waiter takes an order. It is
// the operators list with the logged-in waiter (CKelner) and the order
// (CZamowienie) in one object, built on its caller's stack.
#include "hostapi/buttons.h"
#include "module/core/kelner.h"
#include "module/orders/DefinedDiscounts.h"
#include "module/orders/Zamowienie.h"
#include "module/products/product_catalogue.h"

namespace mesora {

class CZamowienie2 : public virtual OvAdjustableProxy, public CKelner, public CZamowienie {
 public:
  explicit CZamowienie2(void* context = nullptr);
  ~CZamowienie2() override;
  CZamowienie2(const CZamowienie2&) = delete;
  CZamowienie2& operator=(const CZamowienie2&) = delete;

  void* Context() const { return context_; }

  // ---- Prices, discounts, defined discounts and the delivery cost
  // (Prices.cpp, DefinedDiscounts.cpp, DeliveryCost.cpp) ----
  // Price level 0-9 on lists 0-2 (the customer card) or on the current list.
  void SetPriceLevelAll(int level);
  // The current list refuses after the pre-bill for an operator with that
  // restriction: 0 done, 1 refused.
  int SetPriceLevelCurrentList(int level, int useListPrices);
  // The owner's level on its add-ons or on a set's components.
  void SetAddOnsPriceLevel(const OrderItemRecord* mainLine);
  void SetComponentsPriceLevel(const OrderItemRecord* setMain);
  // The price chooser for one line: 0 when a price was set.
  int ChangeLinePrice(OrderItemRecord* line);
  // "Rabat pozycja" on line `index` of the current list: 0 when given.
  int SetLineDiscount(int index, const WaiterRecord* op);
  // "Rabat całość" (mode 0) or "Narzut całość" (mode 1): 0 when given.
  int SetListDiscountPercent(int mode);
  // The defined discounts' chooser: 0 leave, 1 cancel all, 2 + index.
  uint16_t ChooseDefinedDiscount();
  // The command "Rabaty definiowane": the chooser and its answer applied,
  // checked against the window's operator. 0 when something was applied.
  int ApplyDefinedDiscount();
  // The delivery-cost line (see DeliveryCost.cpp for the results).
  int AddDeliveryCostByZone(int zone, int free);
  int EnsureFixedCostItem(int product, int warehouse, int free);
  // The catalogue the window prices from and the window's operator.
  CTowaryGastro* pricingCatalogue = nullptr;
  WaiterRecord windowOperator{};
  CDefinedDiscounts definedDiscounts;
  // ---- end of prices ----

 private:
  void* context_ = nullptr;
};

}  // namespace mesora
