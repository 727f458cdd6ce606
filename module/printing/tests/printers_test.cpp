// The printers' connection records: the local INI form, the shared host
// records (older layout included) and the cache.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "hostapi/host_slots.h"
#include "module/core/settings_store.h"
#include "module/printer_settings/printers.h"
#include "module/printing/tests/printer_folder_fixture.h"

namespace mesora {
namespace {

// Each test writes just the INI keys it needs, one value at a time.
class Printers : public KitchenFolder {
 protected:
  // The value goes through a "%s" format, so a percent sign in it is stored as it stands.
  static void Key(const char* section, const char* key, const char* value) {
    IniFileValueF("DrukLocal.ini", 9, section, key, "%s", value);
  }
};

TEST_F(Printers, LocalRecordWithItsDefaults) {
  Key("Drukarka2", "Lokalna", "1");
  Key("Drukarka2", "Aktywna", "3,5");
  Key("Drukarka2", "ZakresDruk", "1,2");
  Key("Drukarka2", "Nazwa", "Kuchnia");
  Key("Drukarka2", "GrupyDruk", "0101");
  // The port comes first and the address after the comma; only the address is checked below.
  Key("Drukarka2", "TCP", "9100,127.0.0.1");
  LocalPrinterRecord r;
  GetLocalPrinterSettings(&r, 2, nullptr);
  // Unary plus hands gtest a promoted copy, so a byte-sized field prints as a number and not as a
  // character.
  EXPECT_EQ(+r.roles, 3);
  EXPECT_EQ(+r.previewFlags, 5);
  EXPECT_EQ(+r.forcedRange, 1);
  EXPECT_EQ(+r.options & kPrinterKeptLocally, kPrinterKeptLocally);
  EXPECT_STREQ(r.name, "Kuchnia");
  EXPECT_STREQ(r.tcpAddress, "127.0.0.1");
  EXPECT_EQ(+r.warehouseFlags[0], 1) << "\"MagazynyDruk\" missing: warehouses 0-99 on";
  EXPECT_EQ(+r.warehouseFlags[99], 1);
  EXPECT_EQ(+r.warehouseFlags[100], 0);
  EXPECT_EQ(+r.groupFlags[0], 0);
  // Each character of "GrupyDruk" sets the flag at its own position, so "0101" turns on groups 1
  // and 3.
  EXPECT_EQ(+r.groupFlags[1], 1);
  EXPECT_EQ(+r.groupFlags[4], 0) << "behind a shorter text";
  EXPECT_EQ(+r.page0, 0);
  EXPECT_EQ(+r.page5, -1);

  // The cache answers until it is emptied.
  Key("Drukarka2", "Aktywna", "0,0");
  GetLocalPrinterSettings(&r, 2, nullptr);
  EXPECT_EQ(+r.roles, 3);
  ClearLocalPrinterCache();
  GetLocalPrinterSettings(&r, 2, nullptr);
  EXPECT_EQ(+r.roles, 0);
  EXPECT_EQ(GetCachedLocalPrinter(&r, 12), 2);
}

TEST_F(Printers, SharedRecordsReplaceTheLocalOnes) {
  uint8_t main[691] = {};
  const int32_t older = 4660;
  std::memcpy(main, &older, 4);
  const uint16_t roles = 0x3;
  std::memcpy(main + 8, &roles, 2);
  std::memcpy(main + 229, "ABC", 3);  // the letter sequences of the older layout
  // The printer's number is added to the record base: printer 1 uses 509 here and 521 for its
  // warehouses.
  HostReadWriteConfigRecord(1, 508 + 1, main, sizeof main);
  int16_t warehouses[101] = {};
  warehouses[7] = 1;
  HostReadWriteConfigRecord(1, 520 + 1, warehouses, sizeof warehouses);
  // Needed by the second half, where the INI value 40 must come through.
  Key("Drukarka1", "Zaawansowane", "40,32,1,0");
  LocalPrinterRecord r;
  GetLocalPrinterSettings(&r, 1, nullptr);
  EXPECT_EQ(+r.roles, 3);
  EXPECT_EQ(+r.warehouseFlags[7], 1);
  // The local default turns warehouses 0-99 on, so a 0 here proves that the shared table replaced
  // it.
  EXPECT_EQ(+r.warehouseFlags[0], 0);
  EXPECT_STREQ(r.lowerSequences[0], "ABC");
  EXPECT_EQ(+r.options & kPrinterKeptLocally, 0);

  // A record of no known layout leaves what the INI file gave.
  ClearLocalPrinterCache();
  // Overwrites the low byte of the layout number: 4660 (0x1234) becomes 0x1201.
  main[0] = 1;
  HostReadWriteConfigRecord(1, 508 + 1, main, sizeof main);
  GetLocalPrinterSettings(&r, 1, nullptr);
  EXPECT_EQ(+r.charactersPerLine, 40);
  EXPECT_EQ(ReadSharedPrinterRecords(&r, 12), 1);
}

}  // namespace
}  // namespace mesora
