#pragma once
// The cache of twelve printers' records of one kind: a slot is valid when
// its record's cache mark is 1.
#include <cstring>

#include "module/printer_settings/printers.h"

namespace mesora {

template <class Record>
class PrinterCache {
 public:
  // 0 copied, 1 the slot is not valid, 2 printer outside 0-11.
  int Get(Record* record, int printer) const {
    if (printer < 0 || printer >= kPrinterCount) return 2;
    if (slots_[printer].cacheMark != 1) return 1;
    std::memcpy(static_cast<void*>(record), &slots_[printer], sizeof *record);
    return 0;
  }
  void Put(const Record* record, int printer) {
    if (printer < 0 || printer >= kPrinterCount) return;
    std::memcpy(static_cast<void*>(&slots_[printer]), record, sizeof *record);
    slots_[printer].cacheMark = 1;
  }
  void Clear() { std::memset(static_cast<void*>(slots_), 0, sizeof slots_); }
  Record* Slot(int printer) {
    return printer >= 0 && printer < kPrinterCount && slots_[printer].cacheMark == 1 ? &slots_[printer] : nullptr;
  }

 private:
  Record slots_[kPrinterCount]{};
};

}  // namespace mesora
