#pragma once
#include "module/inc/group_bits.h"
// CHappyDialog: the five happy-hours definitions (configuration record 183)
// with the questions the catalogue and the order screen ask of them, and
// the dialog that edits them (template 31893).
#include <cstdint>

#include "hostapi/dialogs.h"
#include "module/products/product_records.h"

namespace mesora {

inline constexpr int kHappyHourCount = 5;
inline constexpr int kHappyMarkSetBase = 111;
inline constexpr int kHappyTemplate = 31893;


class CHappyDialog : public WDialogBase {
 public:
  CHappyDialog();
  ~CHappyDialog() override = default;

  void LoadProductMaps();
  int ActiveMask();
  int FindForProduct(int* level, const ProductEntry* product);
  int ApplyToProduct(ProductEntry* product, int quiet);
  int CategoryExcluded(short category, int k) const;
  int RefreshButtonLabel();
  // For a home-delivery order: the active definitions less those marked
  // "not for home delivery" (each definition judged by its own option).
  int ActiveForHomeDelivery() const;
  int Run();
  int HandleEvent(short controlId, short eventCode) override;  // behind the host edge: Event
  // Writes the five definitions into record 183 (the rest of the record as
  // it is stored now); 0 when written.
  int SaveDefinitions();

  int Active() const { return active_; }
  void SetActive(int mask) { active_ = mask; }
  int Current() const { return current_; }
  void SetCurrent(int k) { current_ = k; }
  HappyHourDefinition& Definition(int k) { return definitions_[k]; }
  short* GroupFlags(int k) { return groupFlags_[k]; }
  int NoticeShown() const { return noticeShown_; }

 private:
  int Event(short controlId, short eventCode);
  bool Covers(int k, const ProductEntry* product) const;
  bool AppliesNow(int k, const char* today, const char* now, const char* yesterday, int weekday) const;
  void ShowDefinition();

  int noticeShown_ = 0;
  int active_ = 0;
  int activeShown_ = 0;
  int current_ = 0;
  HappyHourDefinition definitions_[kHappyHourCount] = {};
  uint8_t record_[922] = {};
  short groupFlags_[kHappyHourCount][451] = {};
  uint8_t categories_[kHappyHourCount][8192] = {};
};

// The handler of F10 of the basic options screen and of the menu entries
// "Rabat nr 1" to "Rabat nr 5": edits definition `definition` (0-4).
int OpenHappyHoursDefinition(int definition);

// The order screen's happy-hours label (control 26024 of the running
// dialog), set through the dialog runtime's control text; nothing happens
// when no dialog with that label runs.
void SetOrderScreenHappyLabel(const char* text);

}  // namespace mesora
