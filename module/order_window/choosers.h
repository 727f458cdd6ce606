#pragma once
// The order window's button-list choosers: the course and defined-discount
// chooser (OvSelectCzesci) and the package chooser (OvSelectBarkod).
#include "module/screen/choice_lists.h"

namespace mesora {

class CZamowienie2;

class OvSelectCzesci : public OvSelectCombo {
 public:
  OvSelectCzesci(HostThunk* rows, void* owner);
  ~OvSelectCzesci() override;
};

class OvSelectBarkod : public OvSelectCombo {
 public:
  OvSelectBarkod(HostThunk* rows, void* owner);
  ~OvSelectBarkod() override;
};

// Runs a chooser over one of the window's choice lists (22 waiters, 27 packages, 28
// courses, 31 defined discounts; the package chooser when packages is set,
// else OvSelectCzesci): the row chosen, 0x5002 when cancelled.
int RunWindowChooser(CZamowienie2& window, int list, bool packages);

}  // namespace mesora
