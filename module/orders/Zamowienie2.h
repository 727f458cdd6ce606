#pragma once
// CZamowienie2: the order window, on which a waiter takes an order. It is
// the operators list with the logged-in waiter (CKelner) and the order
// (CZamowienie) in one object, built on its caller's stack.
#include <cstdint>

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

  // --- Weights, order helpers and splitting (Weights.cpp, OrderHelpers.cpp,
  // Split.cpp): WeightFromBarcode, ConfirmWeightByBarcode, MoveLineToPosition,
  // RowToLineIndex*, RowToLine, PassOrderToHost, the item-moving screen.
  // "Waga przez kod": 0 when the line's quantity was set from a weight
  // barcode, 1 otherwise.
  int WeightFromBarcode(OrderItemRecord* line);
  // 1 when the last line waiting for weight confirmation was confirmed.
  int ConfirmWeightByBarcode();
  // The line-ordering mode: 1 when it ends, 0 when it goes on.
  int MoveLineToPosition(int row);
  int RowToLineIndex(int row, OrderItemRecord* const* arrays, const int* lineCounts, int list) const;
  int RowToLineIndexOwn(int row) const { return RowToLineIndex(row, lists, counts, currentList); }
  int RowToLineIndexSecond(int row) const { return RowToLineIndex(row, savedLists, savedCounts, currentList); }
  OrderItemRecord* RowToLine(OrderItemRecord* const* arrays, const int* lineCounts, int row, int list) const;
  // Hands the order to the host as a temporary sales document.
  void PassOrderToHost(int lineOrMode, int operatorNumber, const int* lineCounts, int list, int32_t extra);
  // The item-moving screen's event procedure (handler 2) and its rows.
  int MoveItemsEvent(short controlId, short eventCode);
  intptr_t MoveItemsRow(int which, int row);
  // Sets shown folded in the list, and the set shown unfolded.
  bool setsFolded = false;
  int unfoldedSet = 0;
  // The next position of the line-ordering mode.
  int orderingPosition = 0;
  // Whether the window runs as one window (the split uses template 32190).
  bool singleWindow = false;
  // --- end of weights, order helpers and splitting

 private:
  void* context_ = nullptr;
};

}  // namespace mesora
