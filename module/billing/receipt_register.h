#pragma once
// The host's receipts register (24): opened for reading and rewriting its
// records in place.
#include <cstdio>

#include "hostapi/document_records.h"
#include "hostapi/host_slots.h"
#include "hostapi/safefile.h"
#include "module/core/register_files.h"

namespace mesora {

struct ReceiptRegister {
  SAFEFILE file;
  int32_t count = 0;
  RegisterDescriptor* descriptor = HostGetRegisterDescriptor(hostdoc::kSalesHeaderRegister);
  bool Open() {
    char name[260] = {};
    if (!descriptor || !HostBuildRegisterFileName(hostdoc::kReceipt, name, "MMM", ".UNR", 117)) return false;
    FILE* f = HostOpenRegisterFile(hostdoc::kReceipt, name, descriptor, &count);
    if (!f) return false;
    file = SAFEFILE(f);
    return true;
  }
  // Record at (physical): true when read.
  bool Read(int32_t at, hostdoc::SalesHeader* out) { return od_fseek(file.Get(), at, nullptr, descriptor, out) > 0; }
  // Rewrites record at: true when written.
  bool Write(int32_t at, hostdoc::SalesHeader* in) { return za_fseek(file.Get(), at, nullptr, descriptor, in) == 1; }
};

}  // namespace mesora
