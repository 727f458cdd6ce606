/*
 * Puts the host's test knobs into a known state around each test and supplies helpers that build
 * zeroed fixed-size records, write a vector of them as one register file, and read stored state
 * back. A test builds records, stores them, runs the module code, then compares the stored
 * customers, the log or the message boxes. The Put helpers use ASSERT inside void functions, so a
 * failed write marks the test as failed but returns only from the helper.
 */
#pragma once
// The delivery tests' data folder and builders of customers, zones and
// streets.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "hostapi/host_slots.h"
#include "hostapi/registers.h"
#include "module/core/log.h"
#include "module/core/register_catalogue.h"
#include "module/core/register_files.h"
#include "module/delivery/na_wynos.h"
#include "module/delivery/regular_customers.h"
#include "module/delivery/streets.h"
#include "module/inc/text_field.h"
#include "module/orders/tests/order_fixture.h"
#include "module/templates/templates.h"

namespace mesora::test {

// The order registers' folder of the order tests, with the templates, the
// delivery knobs cleared and no current contractor.
class DeliveryTest : public OrderFolderTest {
 protected:
  void SetUp() override {
    OrderFolderTest::SetUp();
    HostTestFailKeyValueWrites(0);
    HostTestFailContractorUpdates(0);
    // A fatal failure here ends SetUp and keeps the test body from running; TearDown still runs.
    ASSERT_EQ(HostSetTemplateBlock(GetDialogTemplateBlock()), 0);
    HostTestSetDialogScript(nullptr);
    HostTestWaitWindows(1);
    HostContractorNumberRef() = 0;
    if (ContractorRecord* c = CurrentContractor()) std::memset(c, 0, sizeof *c);
  }
  // The script and both failure knobs are cleared again, so that nothing a test armed is left for
  // the next one.
  void TearDown() override {
    HostTestSetDialogScript(nullptr);
    HostTestFailKeyValueWrites(0);
    HostTestFailContractorUpdates(0);
    OrderFolderTest::TearDown();
  }

  static ContractorRecord Customer(int32_t number, const char* phone, const char* name = "Jan Kowalski",
                                   const char* street = "Kwiatowa 5", const char* town = "Radom") {
    ContractorRecord c{};
    c.number = number;
    PutText(c.symbol, phone);
    PutText(c.name, name);
    // The address is two columns of 25 bytes, each padded with blanks or cut. "Kwiatowa 5" takes
    // 10 bytes and gets 15 blanks, so the town starts at offset 25.
    std::snprintf(c.address, sizeof c.address, "%-25.25s%-25.25s", street, town);
    return c;
  }
  static std::string CustomerFile(int registerId) {
    char name[260] = {};
    HostBuildRegisterFileName(registerId, name, "MMM", ".UNR", kCustomerFileKind);
    return name;
  }
  static void PutCustomers(int registerId, const std::vector<ContractorRecord>& records) {
    RegisterDescriptor d{};
    d.recordSize = sizeof(ContractorRecord);
    ASSERT_EQ(HostWriteRegisterFile(CustomerFile(registerId).c_str(), &d, records.data(),
                                    static_cast<int32_t>(records.size())),
              1);
  }
  static std::vector<ContractorRecord> StoredCustomers(int registerId) {
    std::vector<ContractorRecord> out;
    ContractorRecord r{};
    RegisterDescriptor d{};
    d.recordSize = sizeof r;
    // The scan fills this one record again on every step, so the loop copies it out before asking
    // for the next. A scan that cannot be opened gives an empty vector.
    d.currentRecord = &r;
    if (void* scan = HostOpenRegisterScan(CustomerFile(registerId).c_str(), &d, 0)) {
      while (HostNextRegisterRecord(scan) == 1) out.push_back(r);
      HostCloseRegisterScan(scan);
    }
    return out;
  }
  static std::vector<std::string> PhonesOf(int32_t owner) {
    std::vector<std::string> out;
    char value[32] = {};
    // Reads the owner's entries from index 0 upwards and stops at the first index that does not
    // return 1.
    for (int i = 0; HostReadKeyValue(kPhoneIndexTable, kPhoneKey, owner, i, value, sizeof value) == 1; ++i)
      out.push_back(value);
    return out;
  }

  static DeliveryZoneRecord Zone(int16_t number, const char* name, double commission = 0) {
    DeliveryZoneRecord z{};
    z.number = number;
    PutText(z.name, name);
    z.commission = commission;
    return z;
  }
  static void PutZones(const std::vector<DeliveryZoneRecord>& zones) {
    char name[260] = {};
    ASSERT_TRUE(BuildRegisterFileName(GASTRO_STREFY_DOSTAW, 0, name));
    // Zones and streets take their descriptor from the module by number; customers above need only
    // a record size.
    ASSERT_EQ(HostWriteRegisterFile(name, ModuleDescriptor(1281), zones.data(), static_cast<int32_t>(zones.size())), 1);
  }
  static StreetZoneRecord Street(const char* name, int16_t zone, int16_t from = 0, int16_t to = 0,
                                 const char* town = "Radom") {
    StreetZoneRecord s{};
    PutText(s.name, name);
    // This is the zone's number, not its row in the form's list.
    s.zone = zone;
    s.firstNumber = from;
    s.lastNumber = to;
    PutText(s.town, town);
    return s;
  }
  static void PutStreets(const std::vector<StreetZoneRecord>& streets) {
    char name[260] = {};
    ASSERT_TRUE(BuildRegisterFileName(GASTRO_ULICE_STREF, 0, name));
    ASSERT_EQ(HostWriteRegisterFile(name, ModuleDescriptor(1283), streets.data(), static_cast<int32_t>(streets.size())),
              1);
  }
  // The module log of the test's folder.
  std::string LogText() const {
    std::ifstream in(folder_ / "LOG" / "MESORA.LOG", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static std::vector<std::string> Boxes() {
    std::vector<std::string> out;
    for (int i = 0; i < HostTestBoxCount(0); ++i) out.push_back(HostTestBoxText(i, 1));
    return out;
  }

};

}  // namespace mesora::test
