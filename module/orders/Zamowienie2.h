#pragma once
// CZamowienie2: the order window, on which a waiter takes an order. It is
// the operators list with the logged-in waiter (CKelner) and the order
// (CZamowienie) in one object, built on its caller's stack.
#include "hostapi/buttons.h"
#include "module/core/kelner.h"
#include "module/orders/Zamowienie.h"

namespace mesora {

class CZamowienie2 : public virtual OvAdjustableProxy, public CKelner, public CZamowienie {
 public:
  explicit CZamowienie2(void* context = nullptr);
  ~CZamowienie2() override;
  CZamowienie2(const CZamowienie2&) = delete;
  CZamowienie2& operator=(const CZamowienie2&) = delete;

  void* Context() const { return context_; }

 private:
  void* context_ = nullptr;
};

}  // namespace mesora
