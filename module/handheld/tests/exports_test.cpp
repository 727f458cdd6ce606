// The catalogue and staff export files: product lines with '%' blanked,
// sets expanded from the add-on list up to 100 components, supergroups,
// operators with obscured PINs and tables with their places.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "demo/product_world.h"
#include "hostapi/buttons.h"
#include "module/operators/kelner.h"
#include "module/buttons/table_button.h"
#include "module/floor/stoliki.h"
#include "module/inc/table_records.h"
#include "module/core/register_catalogue.h"
#include "module/core/settings_store.h"
#include "module/handheld/exports.h"
#include "module/handheld/tests/handheld_fixture.h"
#include "module/products/product_catalogue.h"

namespace mesora {
namespace {

// The search resumes one character after each match, so overlapping matches would count too.
size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class Exports : public test::HandheldTest {
 protected:
  // Builds a catalogue on disk and loads it back: two ordinary products in group 1, 110 add-ons in
  // group 2, a group 3 without products, and one set. The tests' expected lines depend on these
  // numbers.
  void SetUp() override {
    HandheldFixture::SetUp();
    InstallRegisterTypeHook();
    IniFileCall(2, "Gastro", "Magazyny", "%s", "1111111111");
    demo::ProductWorld w;
    w.AddWarehouse(0, "Kuchnia");
    w.AddGroup(1, "Dania główne");
    w.AddGroup(2, "Dodatki");
    w.AddGroup(3, "Puste");
    // Prices are in ten-thousandths, so 125000 is exported as 12.50. The symbol follows from the
    // number: product 1 gets S1.
    auto product = [&](int16_t id, int16_t group, const std::string& name, double gross) {
      demo::Product p;
      p.id = id;
      p.group = group;
      p.name = name;
      p.symbol = "S" + std::to_string(id);
      p.gross = gross;
      w.AddProduct(p);
    };
    product(1, 1, "Żurek 50% taniej", 125000);
    product(2, 1, "Zestaw", 300000);
    w.AddOption(demo::Option(0, 2, 4));
    // Numbers 100 to 209 make 110 add-ons, more than the 100 components a set may have, so the
    // export's limit is reached.
    for (int16_t id = 100; id < 210; ++id) {
      product(id, 2, "Dodatek " + std::to_string(id), 10000);
      w.AddOption(demo::Option(0, id, 1));
    }
    // Set 2 has one slot standing for all add-ons and one naming product 100 itself. The export
    // has to expand the first without repeating the product of the second.
    ProductSetRecord set{};
    set.warehouse = 0;
    set.productId = 2;
    set.slots[0] = {0, 0, kComponentAllAddOns, 1000};
    set.slots[1] = {0, 100, 0, 2000};
    w.AddSet(set);
    ASSERT_TRUE(w.Write());
    catalogue_ = std::make_unique<CTowaryGastro>();
    ASSERT_EQ(catalogue_->LoadCatalogue(0), 0);
  }
  // The catalogue is released before its hooks are removed and the folder is torn down, the
  // reverse of the order in SetUp.
  void TearDown() override {
    catalogue_.reset();
    RemoveCatalogueHooks();
    HandheldFixture::TearDown();
  }
  std::unique_ptr<CTowaryGastro> catalogue_;
};

TEST_F(Exports, ProductsBlankPercentAndSetsStopAtHundred) {
  ASSERT_EQ(ExportProducts(dir_.c_str(), 1, catalogue_.get()), 0);
  const std::string products = ReadBack("01/01_produkty.txt");
  // Polish letters in the Windows code page; the '%' a blank, also in the
  // catalogue's entry.
  EXPECT_NE(products.find("IDE1;GRU1;SYMS1;PLU;NAZ\xAFurek 50  taniej;JEDszt;CEA12.50;CEB13.50;"), std::string::npos)
      << products;
  // The first letter is skipped because it is a Polish one, whose byte depends on the code page;
  // the rest is plain ASCII and compares directly.
  EXPECT_STREQ(catalogue_->FindProduct(1, 0)->name + 1, "urek 50  taniej");
  // Each add-on once, from the add-on list; products by the groups shown.
  EXPECT_EQ(Count(products, "IDE150;GRU2;"), 1u);
  EXPECT_EQ(Count(products, "IDE209;GRU2;"), 1u);
  EXPECT_GE(Count(products, "IDE2;GRU1;"), 1u);

  // Each component is written as I, O and M, each followed by a two-digit slot and its value:
  // I00101 is product 101 in slot 00, and M001000 is 1000 in that slot.
  const std::string sets = ReadBack("01/01_zestawy.txt");
  // Add-on 100 is a slot of its own: the add-ons from 101 on fill the set.
  EXPECT_EQ(sets.rfind("IDZ2;SKL0;ISB0;I00101;O008192;M001000;I01102;", 0), 0u) << sets.substr(0, 80);
  // With 109 add-ons left for the first slot and product 100 in a slot of its own there would be
  // 110 components. The set stops at 100, in slots 00 to 99.
  EXPECT_EQ(Count(sets, ";O"), 100u);
  EXPECT_NE(sets.find(";I99"), std::string::npos);
  EXPECT_EQ(Count(sets, "\r\n"), 1u);
  EXPECT_EQ(ReadBack("01/01_barkody.txt"), "");
}

TEST_F(Exports, GroupsAndSupergroups) {
  // Ten supergroups of 57 bytes each, one bit per group with the lowest bit first: 0x06 sets bits
  // 1 and 2. The export writes 450 digits per supergroup, so 0x06 becomes 011 followed by 447
  // zeros.
  unsigned char sets[570] = {};
  std::memset(sets, 0xFF, 57);  // supergroup 1: every group
  sets[57] = 0x06;              // supergroup 2: groups 1 and 2
  ASSERT_GE(HostReadWriteConfigRecord(1, 278, sets, sizeof sets), 0);
  ASSERT_EQ(ExportGroups(dir_.c_str(), 2, catalogue_.get()), 0);
  // Groups without products (only add-ons, or none) are left out.
  EXPECT_EQ(ReadBack("02/02_grupy.txt"), "NRG0;NAZInne\r\nNRG1;NAZDania g\xB3\xF3wne\r\n");
  ASSERT_EQ(ExportSupergroups(dir_.c_str(), 2), 0);
  const std::string super = ReadBack("02/02_nadgrupy.txt");
  EXPECT_EQ(super.find("NAD1;"), std::string::npos) << "a supergroup of every group is absent";
  EXPECT_NE(super.find("NAD2;GRP011" + std::string(447, '0') + "\r\n"), std::string::npos);
  EXPECT_NE(super.find("NAD10;GRP" + std::string(450, '0') + "\r\n"), std::string::npos);
  // Ten supergroups less the first one. An empty supergroup, such as the tenth, still gets its
  // line.
  EXPECT_EQ(Count(super, "\r\n"), 9u);
}

// Each character is XORed with the next key byte and written as two hex digits: '1' is 0x31, and
// with 0x01 it gives 30. The key repeats after five bytes, so the sixth character '6', 0x36, meets
// 0x01 again and gives 37.
TEST(HandheldPin, ScrambledByteByByte) {
  char out[64];
  const char key[6] = "\x01\x02\x03\x04\x05";
  EXPECT_STREQ(ScrambleHandheldPin(out, "1234", key), "30303030");
  EXPECT_STREQ(ScrambleHandheldPin(out, "123456", key), "303030303037");
  // A byte that becomes 0 ends the text.
  const char digitKey[6] = "\x01" "2\x03\x04\x05";
  // The key's second byte is the digit '2', which cancels the '2' of the PIN to 0, so only the 30
  // of the first character is left.
  EXPECT_STREQ(ScrambleHandheldPin(out, "1234", digitKey), "30");
  EXPECT_STREQ(ScrambleHandheldPin(out, ""), "");
}

TEST_F(Exports, OperatorsLeaveOutDriversAndLocalWaiters) {
  CKelner operators;
  // Number, type and PIN. Operator 2, of type 3, is the one expected to be missing from the file.
  for (auto [number, type, pin] : std::vector<std::tuple<int16_t, int16_t, int32_t>>{{1, 1, 1234}, {2, 3, 0}, {3, 2, 7}}) {
    WaiterRecord w{};
    w.number = number;
    w.type = type;
    std::snprintf(w.name, sizeof w.name, "Kelner %d", number);
    w.handheldPin = pin;
    // Thousandths of a percent, exported as RAB12.500.
    w.maxDiscount = 12500;
    w.allowedPrices = 3;
    w.rights[1] = 7;
    ASSERT_EQ(operators.SaveOperator(&w), 0);
  }
  ASSERT_EQ(ExportOperators(dir_.c_str(), 1), 0);
  // The expected PIN is made with the same default key as the export's, so the check does not
  // depend on the key's value.
  char pin[32];
  ScrambleHandheldPin(pin, "1234");
  const std::string text = ReadBack("01/01_operatorzy.txt");
  EXPECT_NE(text.find("NRO1;NAZKelner 1;TYP1;CEN3;RAB12.500;UPS7;UPO0;UPZ0;UPR0;ZAM0;PIN" + std::string(pin) + "\r\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("NRO2;"), std::string::npos);
  EXPECT_NE(text.find("NRO3;"), std::string::npos);
}

TEST_F(Exports, TablesWithTheirPlacesAndEachOperatorsOwn) {
  CStoliki tables;
  ASSERT_EQ(tables.Open(1), 1);
  auto table = [](int16_t hall, int16_t number, uint8_t x, uint8_t y, uint8_t w, uint8_t h, int16_t slot) {
    TableRecord t{};
    t.hall = hall;
    t.table = number;
    t.seats = 4;
    t.appearance = 1;
    t.x = x;
    t.y = y;
    t.width = w;
    t.height = h;
    t.slot = slot;
    std::snprintf(t.description, sizeof t.description, "Okno %d", number);
    return t;
  };
  // Table 5 has a usable place, which is exported unchanged. Table 6 lies at 250, 250 with no
  // size, so its place has to come from slot 2.
  for (const TableRecord& t : {table(1, 5, 10, 6, 8, 3, 1), table(1, 6, 250, 250, 0, 0, 2), table(0, 7, 1, 1, 1, 1, 3)})
    ASSERT_GE(tables.SaveTable(&t), 0);
  tables.Close();
  char list[260];
  HostBuildRegisterFileName(1, list, "MMM", ".GAS", 'S');
  // Operator 1 gets a list of its own holding table 6 alone. The export then gives table 6 twice,
  // under NRO0 with the common tables and under NRO1 for this operator.
  WaiterTableRecord mine{};
  mine.hall = 1;
  mine.table = 6;
  ASSERT_EQ(HostWriteRegisterFile(list, ModuleDescriptor(1272), &mine, 1), 1);

  ASSERT_EQ(ExportTables(dir_.c_str(), 4), 0);
  // The expected place is computed by the button code rather than written out as numbers. The
  // exported position lies 2 left of and 4 above the button's.
  ControlPlace place{};
  ASSERT_TRUE(OvStolikButton::PlaceFromRecord(&place, 250, 250, 0, 0, 2));
  char defaultPlace[64];
  std::snprintf(defaultPlace, sizeof defaultPlace, "WSX%d;WSY%d;SZE%d;WYS%d;", place.x - 2, place.y - 4, place.w, place.h);
  EXPECT_EQ(ReadBack("04/04_stoliki.txt"),
            "NRO0;STO5;SAL1;WSX10;WSY6;SZE8;WYS3;WYG1;MIE4;IDS1;OPIOkno 5\r\n"
            "NRO0;STO6;SAL1;" + std::string(defaultPlace) + "WYG1;MIE4;IDS2;OPIOkno 6\r\n"
            "NRO1;STO6;SAL1;" + std::string(defaultPlace) + "WYG1;MIE4;IDS2;OPIOkno 6\r\n")
      << "a table of hall 0 is left out; an invalid place is its slot's";
}

}  // namespace
}  // namespace mesora
