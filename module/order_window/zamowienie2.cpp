#include "module/billing/print_documents.h"
#include "module/order_window/zamowienie2.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hostapi/mazovia.h"
#include "module/screen/screen_object.h"
#include "module/floor/stoliki.h"
#include "module/inc/money.h"
#include "module/inc/trace.h"
#include "module/order_lists/ordered_items_list.h"

namespace mesora {
namespace {

LookConfigRow* FilledLookRows(LookConfigRow* rows) {
  ProductButtonLookRows(rows);
  return rows;
}

}  // namespace

CZamowienie2::CZamowienie2(void* context) : CZamowienie2(GetModuleScreen(), context) {}

CZamowienie2::CZamowienie2(void* owner, void* context)
    : CKelner(),
      CZamowienie(owner),
      context_(context),
      productCell_{this, nullptr},
      groupCell_{this, nullptr},
      look_(FilledLookRows(lookRows_), 3, "Gastro") {
  MESORA_TRACE(-3600);
  // The window's layout follows its owner.
  SetParent(owner);
  workText_[0] = 0;
  std::memset(workValues_, 0, sizeof workValues_);
  std::memset(&operatorBuffer_, 0, sizeof operatorBuffer_);
  std::memset(workBlock4_, 0, sizeof workBlock4_);
  workBlock4_[0] = '*';
  happy.LoadProductMaps();
  // A line whose price must be asked goes to the window's price chooser.
  askLinePrice = [](CZamowienie2* window, OrderItemRecord* line) { return window->ChangeLinePrice(line); };
  // A whole-order return prints on the return printers.
  printReturn = &PrintReturnDocument;
  watchDog.Init();
}

CZamowienie2::~CZamowienie2() {
  MESORA_TRACE(-3601);
  std::free(auxiliary_);
  auxiliary_ = nullptr;
  // The item lists are the window's (their cells are their dialog's).
  delete itemLists_[0];
  delete itemLists_[1];
  itemLists_[0] = itemLists_[1] = nullptr;
  for (ProductEntry*& a : groupArrays_) {
    std::free(a);
    a = nullptr;
  }
}

double CZamowienie2::EnteredPriceOr(double defaultPrice) const {
  MESORA_TRACE(-3602);
  return !IsZeroAmount(enteredPrice) ? enteredPrice * 10000.0 : defaultPrice;
}

double CZamowienie2::EnteredQuantityOrOne() const {
  MESORA_TRACE(-3603);
  return !IsZeroAmount(enteredQuantity) ? enteredQuantity : 1.0;
}

}  // namespace mesora
