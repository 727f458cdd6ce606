// The bill's contractor: its prices and default payment form for the
// payment dialog, and the sign of the last chosen contractor's account
// kept in the general settings.
#include <cstddef>
#include <cstring>

#include "hostapi/host_slots.h"
#include "module/billing/documents.h"
#include "module/billing/rachunek.h"
#include "module/core/log.h"
#include "module/core/opcje.h"
#include "module/inc/trace.h"

namespace mesora {

namespace {

constexpr int kContractorRegister = 35;
constexpr size_t kContractorSize = 2048;
// The bill's payment term of a transfer (open bill +448).
constexpr size_t kBillTermAt = 448;
// Record 183's word that keeps the sign (a word no other setting uses).
constexpr size_t kContractorSignAt = 712;
static_assert(offsetof(GastroOptionsRecord, unused712) == kContractorSignAt);

const uint8_t* CurrentContractorRecord() {
  RegisterDescriptor* d = HostGetRegisterDescriptor(kContractorRegister);
  return d ? static_cast<const uint8_t*>(d->currentRecord) : nullptr;
}

}  // namespace

bool CurrentContractorTerms(ContractorTerms* out) {
  MESORA_TRACE(-67101);
  const uint8_t* c = CurrentContractorRecord();
  if (!c || !out) return false;
  std::memcpy(&out->account, c + 1532, 4);
  out->kind = c[171];
  std::memcpy(&out->discountGroup, c + 225, 4);
  std::memcpy(&out->priceLevel, c + 229, 4);
  std::memcpy(&out->paymentForm, c + 233, 2);
  return true;
}

bool PriceForContractor(CRachunek& r) {
  MESORA_TRACE(-67102);
  if (r.bill.IdentKon == 0) return false;
  HostContractorNumberRef() = r.bill.IdentKon;
  ContractorTerms terms;
  if (HostLoadContractor(-1) != 1 || !CurrentContractorTerms(&terms)) {
    ModuleLogStepF("SettleOrderBill", false, "kontrahent nr %d rachunku o Ident_dok=%d", r.bill.IdentKon,
                   r.bill.IdentDok);
    return false;
  }
  if (terms.discountGroup != 0 || terms.priceLevel != 0) {
    // The host prices the lines from a copy of the record: the current
    // record is the host's to change meanwhile.
    uint8_t record[kContractorSize];
    std::memcpy(record, CurrentContractorRecord(), sizeof record);
    ApplyContractorPrices(r, record);
    r.payment.linesValue = r.LinesValue();
    r.payment.data.total = r.payment.linesValue;
  }
  const int form = r.bill.SposobPlatnosci != 0 ? r.bill.SposobPlatnosci : terms.paymentForm;
  static const struct {
    int hostForm, form;
  } kForms[] = {{1, kPaymentCash},   {2, kPaymentTransfer}, {3, kPaymentCheque}, {5, kPaymentOther1},
                {6, kPaymentOther2}, {7, kPaymentOther3},   {13, kPaymentVoucher}};
  for (const auto& f : kForms) {
    if (f.hostForm != form) continue;
    SetFormAmount(r.payment.data, f.form, r.payment.data.total);
    if (f.form == kPaymentTransfer) {
      int16_t term;
      std::memcpy(&term, reinterpret_cast<const char*>(&r.bill) + kBillTermAt, sizeof term);
      r.payment.data.termDays = term;
    }
  }
  return true;
}

bool RememberContractorSign(int32_t account) {
  MESORA_TRACE(-67103);
  const int16_t sign = account < 0 ? 1 : 0;
  COpcjeOgolne options;
  GastroOptionsRecord& loaded = options.Record();
  int16_t kept;
  std::memcpy(&kept, reinterpret_cast<const char*>(&loaded) + kContractorSignAt, sizeof kept);
  if (kept == sign) return false;
  // Only this word of the shared record changes, under the record's lock.
  const bool locked = HostLockConfigRecord(kGastroOptionsRecordNo) == 0;
  GastroOptionsRecord record{};
  // A record never written reads as zeros.
  const int read = HostReadWriteConfigRecord(-1, kGastroOptionsRecordNo, &record, sizeof record);
  bool written = read == 0 || read == static_cast<int>(sizeof record);
  if (written) {
    std::memcpy(reinterpret_cast<char*>(&record) + kContractorSignAt, &sign, sizeof sign);
    written = HostReadWriteConfigRecord(1, kGastroOptionsRecordNo, &record, sizeof record) == sizeof record;
  }
  if (locked) HostUnlockConfigRecord(kGastroOptionsRecordNo);
  COpcjeOgolne::ForgetLoaded();
  if (!written) ModuleLogStepF("CRachunek::IssueFinalDocuments", false, "zapis znaku kontrahenta %d", sign);
  return written;
}

}  // namespace mesora
