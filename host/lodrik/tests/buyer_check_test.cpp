// The buyer of a sales document checked against its contractor as stored.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "host/lodrik/core/lodrik.h"
#include "host/lodrik/tests/store_fixture.h"
#include "hostapi/document_records.h"
#include "hostapi/lodrik_exports.h"

namespace {

using namespace hostdoc;
using ContractorCheck = HostDataFolder;

std::vector<uint8_t> Contractor(const char* name, const char* nip) {
  std::vector<uint8_t> c(2048, 0);
  std::strcpy(reinterpret_cast<char*>(c.data()) + 36, "KOWAL");
  std::strcpy(reinterpret_cast<char*>(c.data()) + 53, name);
  std::strcpy(reinterpret_cast<char*>(c.data()) + 205, nip);
  return c;
}

// The contractor register written anew with these records (account at
// +1532 each), as another station's edit leaves it.
void StoreContractors(const std::vector<std::pair<int32_t, std::vector<uint8_t>>>& contractors) {
  std::vector<uint8_t> all;
  for (auto [account, record] : contractors) {
    std::memcpy(record.data() + 1532, &account, 4);
    all.insert(all.end(), record.begin(), record.end());
  }
  char path[260] = {};
  ASSERT_NE(lodrik::HostBuildRegisterFileName(35, path, "MMM", ".UNR", 'u'), nullptr);
  RegisterDescriptor d;
  d.recordSize = 2048;
  ASSERT_EQ(lodrik::HostWriteRegisterFile(path, &d, all.data(), static_cast<int32_t>(contractors.size())), 1);
}

TEST_F(ContractorCheck, ABuyerFilledFromAContractorChangedSinceAsksToBeFilledAgain) {
  StoreContractors({{42, Contractor("Jan Kowalski", "1234563218")}, {43, Contractor("Anna Nowak", "")}});
  ASSERT_EQ(lodrik::HostLoadContractor(42), 1);
  SalesHeader h{};
  EXPECT_EQ(lodrik::HostCheckContractorDocument(811, &h), 1) << "no buyer yet";
  ASSERT_EQ(lodrik::HostFillDocumentBuyer(&h), 0);
  EXPECT_EQ(lodrik::HostCheckContractorDocument(811, &h), 0) << "the buyer is the contractor's";

  // Another station renames the contractor: the record is read again and
  // the buyer filled again takes the new name.
  StoreContractors({{42, Contractor("Jan Kowalski sp. j.", "1234563218")}, {43, Contractor("Anna Nowak", "")}});
  EXPECT_EQ(lodrik::HostCheckContractorDocument(811, &h), 1);
  ASSERT_EQ(lodrik::HostFillDocumentBuyer(&h), 0);
  EXPECT_STREQ(h.customerName, "Jan Kowalski sp. j.");
  EXPECT_EQ(lodrik::HostCheckContractorDocument(805, &h), 0);

  // A buyer of another contractor is not this one's.
  SalesHeader other{};
  ASSERT_EQ(lodrik::HostLoadContractor(43), 1);
  ASSERT_EQ(lodrik::HostFillDocumentBuyer(&other), 0);
  ASSERT_EQ(lodrik::HostLoadContractor(42), 1);
  EXPECT_EQ(lodrik::HostCheckContractorDocument(811, &other), 1);
  EXPECT_EQ(lodrik::HostCheckContractorDocument(811, nullptr), -1);
}

TEST_F(ContractorCheck, NoCurrentContractorOrOneNoLongerStoredIsRefused) {
  RegisterDescriptor* d = lodrik::HostGetRegisterDescriptor(35);
  ASSERT_NE(d, nullptr);
  lodrik::HostInitRegisterBuffer(d, 255);
  ASSERT_NE(d->currentRecord, nullptr);
  std::memset(d->currentRecord, 0, 2048);
  SalesHeader h{};
  EXPECT_EQ(lodrik::HostCheckContractorDocument(811, &h), -1) << "no current contractor";
  // A current record whose contractor is not stored stays as it was.
  std::vector<uint8_t> gone = Contractor("Zbigniew Brak", "");
  const int32_t account = 77;
  std::memcpy(gone.data() + 1532, &account, 4);
  std::memcpy(d->currentRecord, gone.data(), 2048);
  EXPECT_EQ(lodrik::HostCheckContractorDocument(811, &h), -1);
  EXPECT_EQ(std::memcmp(d->currentRecord, gone.data(), 2048), 0);
}

}  // namespace
