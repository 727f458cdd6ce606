#pragma once
// The streets of the delivery zones (register 1874) and the street chooser
// of the delivery form (dialog 31938 "Ulice").
#include <cstddef>
#include <cstdint>

#include "hostapi/dialogs.h"
#include "hostapi/sortsearch.h"
#include "module/inc/growable_array.h"

namespace mesora {

#pragma pack(push, 1)
struct StreetZoneRecord {
  uint16_t marker;          // 0
  int16_t zone;             // 2 zone number
  char name[41];            // 4 a street without a name is not loaded
  int16_t firstNumber;      // 45 house numbers from
  int16_t lastNumber;       // 47 to
  char town[26];            // 49
  uint8_t reserved75[174];  // 75
};
#pragma pack(pop)
static_assert(sizeof(StreetZoneRecord) == 249);
static_assert(offsetof(StreetZoneRecord, name) == 4 && offsetof(StreetZoneRecord, firstNumber) == 45);
static_assert(offsetof(StreetZoneRecord, lastNumber) == 47 && offsetof(StreetZoneRecord, town) == 49);

// The block of streets (the module's growable record block).
using StreetArray = GrowableArray<StreetZoneRecord>;

// The host renderer's codes around a highlighted part of a row: 0x02
// starts it, 0x01 goes back to plain text.
inline constexpr char kHighlightOn = '\x02';
inline constexpr char kHighlightOff = '\x01';

class CViewUliceDialog : public WDialogBase, public CSortSearchBase {
 public:
  CViewUliceDialog() = default;
  // Reads register 1874: 0 after the whole register, 1 when an append
  // failed (the streets read so far stay).
  int LoadStreets();
  // The order index: every street, sorted by name (equal names keep their
  // order).
  void SortStreets();
  // The filter index: the streets (in sorted order) whose name holds the
  // search text, letter case aside; an empty text keeps all.
  void FilterStreets();
  // Runs 31938: its end code.
  int Run();

  void SetSearch(const char* text);
  int StreetCount() const { return static_cast<int>(streets_.size()); }
  int FilteredCount() const { return static_cast<int>(filter_.size()); }
  const StreetZoneRecord& Filtered(int i) const { return streets_[static_cast<size_t>(filter_[static_cast<size_t>(i)])]; }
  // The street of the list's current row, or null.
  const StreetZoneRecord* Chosen() const;
  // The text of a filtered row (as the list shows it).
  const char* RowText(int row);

  int CompareSort(const void* a, const void* b) override;
  int HandleEvent(short controlId, short eventCode) override;
  intptr_t HandleSlot(int slot, short a, short b) override;

 private:
  int Event(short controlId, short eventCode);

#pragma pack(push, 1)
  struct Data {
    char search[101];  // 16642
    int16_t row;       // 16385
  };
#pragma pack(pop)
  Data data_{};
  StreetArray streets_;
  GrowableArray<int32_t> order_;
  GrowableArray<int32_t> filter_;
  bool reload_ = false;
  char row_[160] = {};
};

// The street chooser: the wait window while the streets load, sort and
// filter, then 31938; its end code.
int RunStreetChooser(CViewUliceDialog& dialog);
// The chooser as the register browser's F4 of register 1874 runs it.
int LoadStreets();

}  // namespace mesora
