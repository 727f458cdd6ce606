// The defined discounts of register 1877 and the order window's command
// that offers them.
#include "module/orders/defined_discounts.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "hostapi/registers.h"
#include "module/login/authorise.h"
#include "module/core/register_catalogue.h"
#include "module/core/messages.h"
#include "module/core/register_scan.h"
#include "module/core/registers.h"
#include "module/core/register_files.h"
#include "module/inc/trace.h"
#include "module/orders/zamowienie.h"

namespace mesora {

// The table is emptied before anything can fail, so a failed load leaves no old discounts behind.
// A register that opens but holds nothing usable gives 0, not -1. Pointers got earlier from At()
// are invalid after this call.
int CDefinedDiscounts::Load() {
  MESORA_TRACE(-312130);
  items_.clear();
  char name[260] = {};
  if (!BuildRegisterFileName(GASTRO_RABATY, 0, name)) return -1;
  const bool opened = ScanRegisterRecords<DiscountDefinitionRecord>(
      GASTRO_RABATY, name, ModuleDescriptor(1286), [&](const DiscountDefinitionRecord& r) {
        if (r.type == 0) return;
        items_.push_back(r);
        // The stored text may fill its whole field, so the last byte is forced to 0 and the
        // description can be read as a C string.
        items_.back().description[sizeof r.description - 1] = 0;
      });
  return opened ? Count() : -1;
}

}  // namespace mesora
