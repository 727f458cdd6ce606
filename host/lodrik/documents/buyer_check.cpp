// The check of a sales document's buyer against its contractor as stored
// now (another station may have changed the contractor since this one
// loaded it).
#include <cstdint>
#include <cstring>
#include <vector>

#include "host/lodrik/core/lodrik.h"
#include "hostapi/document_records.h"
#include "hostapi/lodrik_exports.h"

namespace lodrik {

namespace {
// Register number of the contractors; its descriptor's current record is the one buffer that the
// check, HostLoadContractor and HostFillDocumentBuyer work on.
constexpr int kContractorRegister = 35;
constexpr size_t kContractorSize = 2048;
constexpr size_t kContractorAccount = 1532;

bool SameBuyer(const hostdoc::SalesHeader& a, const hostdoc::SalesHeader& b) {
  return std::memcmp(a.customerSymbol, b.customerSymbol, sizeof a.customerSymbol) == 0 &&
         std::memcmp(a.customerName, b.customerName, sizeof a.customerName) == 0 &&
         std::memcmp(a.customerAddress, b.customerAddress, sizeof a.customerAddress) == 0 &&
         std::memcmp(a.nip, b.nip, sizeof a.nip) == 0 && a.contractorAccount == b.contractorAccount;
}
}  // namespace

// Answers 0 when the buyer still matches, 1 when it differs and -1 when nothing could be compared;
// the given header is only read.
int HostCheckContractorDocument(int, void* header) {
  RegisterDescriptor* d = HostGetRegisterDescriptor(kContractorRegister);
  if (!header || !d || !d->currentRecord) return -1;
  auto* current = static_cast<uint8_t*>(d->currentRecord);
  int32_t account = 0;
  std::memcpy(&account, current + kContractorAccount, sizeof account);
  if (account <= 0) return -1;
  // HostLoadContractor loads into this same buffer, so the record is kept aside and put back when
  // the load fails.
  const std::vector<uint8_t> before(current, current + kContractorSize);
  if (HostLoadContractor(account) != 1) {
    std::memcpy(current, before.data(), kContractorSize);
    return -1;
  }
  hostdoc::SalesHeader given;
  std::memcpy(&given, header, sizeof given);
  // Starting from a copy means that only what HostFillDocumentBuyer writes can differ. It leaves
  // the last byte of each text field alone, so that byte compares equal.
  hostdoc::SalesHeader fresh = given;
  if (HostFillDocumentBuyer(&fresh) != 0) return -1;
  return SameBuyer(given, fresh) ? 0 : 1;
}

}  // namespace lodrik
