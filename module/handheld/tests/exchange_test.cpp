// The exchange folder: command files answered with one package per
// handheld, order files taken only when complete, by rename, and the
// growable record array the folder's lists use.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "module/core/malloc_mesora.h"
#include "module/handheld/exchange_dir.h"
#include "module/handheld/tests/handheld_fixture.h"
#include "module/orders/tests/world_catalogue.h"

namespace mesora {
namespace {

using Names = std::vector<std::string>;

// Append tells its refusals apart: 2 for a missing record size or a null record, 1 for a growth
// that fails, 0 for success.
TEST(MallocMesora, AppendsGrowsAndRefuses) {
  CMallocMesora a;
  const char record[8] = "abcdefg";
  EXPECT_EQ(a.Append(record), 2) << "no record size yet";
  a.Init(8, 2);
  EXPECT_EQ(a.Append(nullptr), 2);
  // On an empty array even -1, the index of the last record, gives null.
  EXPECT_EQ(a.Item(-1), nullptr);
  // The first byte of each record is its index, so Item(3) must start with '3' and Item(-1), the
  // last one, with '4'.
  for (int i = 0; i < 5; ++i) {
    char r[8] = {};
    r[0] = char('0' + i);
    ASSERT_EQ(a.Append(r), 0);
  }
  EXPECT_EQ(a.Count(), 5);
  // Room is added in twos as the five records come in: 2, then 4, then 6.
  EXPECT_EQ(a.Capacity(), 6) << "grown by two records at a time";
  EXPECT_EQ(static_cast<const char*>(a.Item(3))[0], '3');
  EXPECT_EQ(static_cast<const char*>(a.Item(-1))[0], '4');
  EXPECT_EQ(a.Item(5), nullptr);

  // A growth that fails leaves the array as it was.
  a.Append(record);
  // Six records now fill the capacity of 6, so the next Append has to grow the block and meets the
  // failing hook. The saved hook must go back afterwards, or later growths would fail as well.
  const GrowthRealloc saved = GrowthReallocHook();
  GrowthReallocHook() = [](void*, size_t) -> void* { return nullptr; };
  EXPECT_EQ(a.Append(record), 1);
  GrowthReallocHook() = saved;
  EXPECT_EQ(a.Count(), 6);
  EXPECT_STREQ(static_cast<const char*>(a.Item(-1)), "abcdefg");
  a.Free();
  EXPECT_EQ(a.Count(), 0);
  EXPECT_EQ(a.Item(0), nullptr);
  EXPECT_EQ(a.Append(record), 0) << "the record size stays after Free";
}

// The number is the digits before the underscore, however many there are. A name without leading
// digits gives 0, and so does 99999999999, which does not fit an int.
TEST(HandheldNames, NumberOfName) {
  const std::vector<std::pair<const char*, int>> cases = {
      {"02_komendy.pal", 2}, {"7_x.pal", 7}, {"x.pal", 0}, {"123_a.pal", 123}, {"99999999999_x.pal", 0}};
  for (auto [name, number] : cases) EXPECT_EQ(HandheldNumberOfName(name), number) << name;
}

class Exchange : public test::HandheldTest {
 protected:
  void SetUp() override {
    HandheldFixture::SetUp();
    FixClock();
    catalogue_ = std::make_unique<CTowaryGastro>();
    test::LoadWorldCatalogue(*catalogue_, {{1, 100000}, {2, 55000}});
  }
  // The catalogue is destroyed first, while the hooks and the data folder it was loaded with are
  // still in place.
  void TearDown() override {
    catalogue_.reset();
    RemoveCatalogueHooks();
    HandheldFixture::TearDown();
  }
  std::unique_ptr<CTowaryGastro> catalogue_;
};

TEST_F(Exchange, CommandsGiveOnePackagePerHandheld) {
  struct Case {
    const char* name;
    std::string commands;
    bool endMark;
    Names package;
  };
  // Commands match in either case and by their beginning: "produkty" and "PRODUKTYX" both give the
  // product, set and barcode files, GRUPY gives the group and supergroup files, and "nic" adds
  // nothing. With no known command, or without the end mark as for handheld 05, the package holds
  // info.txt alone.
  const std::vector<Case> cases = {
      {"02_komendy.pal", "produkty\r\nGRUPY\r\n", true,
       {"02_barkody.txt", "02_grupy.txt", "02_nadgrupy.txt", "02_produkty.txt", "02_zestawy.txt"}},
      {"03_komendy.pal", "PRODUKTYX\r\nnic\r\n", true, {"03_barkody.txt", "03_produkty.txt", "03_zestawy.txt"}},
      {"04_komendy.pal", "inne\r\n", true, {"info.txt"}},
      {"05_komendy.pal", "PRODUKTY\r\n", false, {"info.txt"}},
      // A line longer than a command line: its rest is no command.
      {"06_komendy.pal", std::string(300, 'x') + "OPERATORZY\r\n", true, {"info.txt"}},
  };
  for (const Case& c : cases) Upload(c.name, c.commands, c.endMark);
  Upload("02_stare.txt", "old answer");
  Upload("02_zam.pal", "not yet", false);
  HandleHandheldCommands(dir_.c_str(), nullptr, catalogue_.get());
  for (const Case& c : cases) {
    // The two leading digits name both the package in the exchange folder and the subfolder the
    // exports are made in: 02_paczka.zip and 02.
    const std::string number = std::string(c.name).substr(0, 2);
    EXPECT_FALSE(Exists(c.name)) << "a command file is served once";
    EXPECT_EQ(ZipNames(number + "_paczka.zip"), c.package) << c.name;
    EXPECT_EQ(Files(number), Names{}) << "the exports went into the package";
  }
  EXPECT_FALSE(Exists("02_stare.txt")) << "the handheld's old answers go";
  EXPECT_TRUE(Exists("02_zam.pal")) << "its order files stay";
  EXPECT_FALSE(Exists("02_paczka.tmp"));
}

TEST_F(Exchange, OrderFilesAreTakenOnlyComplete) {
  const std::string order = "NR#0000;SAL1;STO5;OPE0;IDE0;PAL7;IDP1;KOM\n"
                            "SYM1;ILO1;DAN0;TOW1;ZES0;IDE1;MAG0;CEN10.00;NAZZupa\n";
  Upload("07_komendy.pal", "STOLIKI\r\n");
  Upload("07_1.pal", order);
  // Twenty characters without the end mark play an upload still in progress.
  Upload("07_2.pal", order.substr(0, 20), false);
  ImportHandheldOrders(dir_.c_str(), nullptr, catalogue_.get());
  EXPECT_TRUE(Exists("07_komendy.pal")) << "a command file is never an order";
  EXPECT_FALSE(Exists("07_1.pal"));
  EXPECT_TRUE(Exists("07_2.pal")) << "a file still being written stays";
  const auto headers = StoredHeaders();
  // Asserted, so that headers[0] exists below. Its document number in hex ends the answer's name,
  // after handheld 07 and the 1 of IDP1.
  ASSERT_EQ(headers.size(), 1u);
  char answer[64];
  std::snprintf(answer, sizeof answer, "07_1_%x.txt", unsigned(headers[0].IdentDok));
  EXPECT_TRUE(Exists(answer));

  // A file a killed booking left taken aside is booked on the next pass,
  // once: the same file again changes nothing.
  Upload(std::string("07_1.pal") + kTakenOrderSuffix, order);
  // The order is recognised as already stored, so the count of headers stays at one, and the file
  // taken aside is gone from the folder afterwards.
  ImportHandheldOrders(dir_.c_str(), nullptr, catalogue_.get());
  EXPECT_EQ(StoredHeaders().size(), 1u);
  EXPECT_EQ(Files(), (Names{answer, "07_2.pal", "07_komendy.pal"}));
}

}  // namespace
}  // namespace mesora
