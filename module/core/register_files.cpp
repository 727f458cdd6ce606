/*
 * Looks a type up in the register catalogue to have the host build its file name, and gives the
 * host the fields of order lines and bills to total. Neither function touches a register file
 * itself.
 */
#include "module/core/register_files.h"

#include <cstddef>

#include "hostapi/host_slots.h"
#include "hostapi/registers.h"
#include "module/core/register_catalogue.h"
#include "module/inc/order_records.h"
#include "module/inc/trace.h"

namespace mesora {

char* BuildRegisterFileName(int registerType, int number, char* buffer) {
  MESORA_TRACE(-5120);
  const RegisterTypeInfo* t = FindRegisterType(registerType);
  if (!t || !buffer) return nullptr;
  // A type without callersNumber passes itself as the number, so the caller's number is then
  // ignored.
  return HostBuildRegisterFileName(t->callersNumber ? number : registerType, buffer, "MMM", t->extension, t->kind);
}

void EnsureBillSumFields() {
  MESORA_TRACE(-5121);
  // The static's initialiser runs once even with several threads calling; if a host call throws,
  // it stays unset and the next call tries again.
  static const bool done = [] {
    using hostapi::SumField;
    // Position here is the sum's number, counted from 1: kItemSumValue (1) is the first entry.
    const int32_t items[] = {
        SumField(offsetof(OrderItemRecord, WartoscBrutto), hostapi::kSumDouble),
        SumField(offsetof(OrderItemRecord, WartoscStorno), hostapi::kSumDouble),
        SumField(offsetof(OrderItemRecord, WartoscBezRabatu), hostapi::kSumDouble),
        SumField(offsetof(OrderItemRecord, Ilosc), hostapi::kSumInt32),
    };
    const int32_t bills[] = {
        SumField(offsetof(OrderHeaderRecord, Wartosc), hostapi::kSumDouble),
        SumField(offsetof(OrderHeaderRecord, KwotaRabatu), hostapi::kSumDouble),
        SumField(offsetof(OrderHeaderRecord, WartoscStorn), hostapi::kSumDouble),
        SumField(offsetof(OrderHeaderRecord, OdjeteDodatki), hostapi::kSumDouble),
    };
    HostSetRegisterSumFields(1270, items, 4);
    HostSetRegisterSumFields(1269, bills, 4);
    return true;
  }();
  (void)done;
}

}  // namespace mesora
