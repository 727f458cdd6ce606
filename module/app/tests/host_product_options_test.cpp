// A product's restaurant options edited from the host's product list:
// F11's dialog (31892) creates or replaces exactly the record it shows,
// Cancel writes nothing, bits kept only in memory are dropped, and F12 on
// a product that is no set does nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "demo/product_world.h"
#include "hostapi/dialogs.h"
#include "hostapi/host_slots.h"
#include "module/app/host_product_options.h"
#include "module/core/register_catalogue.h"
#include "module/core/settings_store.h"
#include "module/app/tests/scripted_screen_fixture.h"
#include "module/products/options.h"

namespace mesora {
namespace {

class HostProductOptions : public test::ScriptedScreenTest {
 protected:
  void SetUp() override {
    ScriptedScreenTest::SetUp();
    InstallRegisterTypeHook();
    IniFileCall(2, "Gastro", "Magazyny", "%s", "1111111111");
  }
  // Undoes SetUp in reverse: the hooks go before the base fixture takes its folder down.
  void TearDown() override {
    RemoveCatalogueHooks();
    ScriptedScreenTest::TearDown();
  }
  // Writes one warehouse, one group and products 1 and 2, with the given options beside them. An
  // id outside 1 and 2 is therefore an unknown product to the tests.
  void World(const std::vector<ProductOptionRecord>& options) {
    demo::ProductWorld w;
    w.AddWarehouse(0, "Kuchnia");
    w.AddGroup(1, "Dania");
    for (int16_t id : {1, 2}) {
      demo::Product p;
      p.id = id;
      p.group = 1;
      p.name = id == 1 ? "Żurek" : "Zestaw dnia";
      p.symbol = "S" + std::to_string(id);
      p.gross = 100000;
      w.AddProduct(p);
    }
    w.KeepOptionsRegister(true);
    for (const auto& o : options) w.AddOption(o);
    ASSERT_TRUE(w.Write());
  }
  // Builds the product's record as the host passes it, with just an id and a name. Callers use
  // data() on the temporary, which lives until the end of the call it is passed to.
  static std::vector<uint8_t> Record(int16_t id) {
    demo::Product p;
    p.id = id;
    p.name = "x";
    return demo::ProductWorld::HostRecord(p);
  }
  // Reads the options back through a newly opened register, so a test sees what was written and
  // not what the dialog held. An empty result stands for an empty register as well as a failed
  // open or load, so tests that index into it assert the size first.
  static std::vector<ProductOptionRecord> Stored() {
    std::vector<ProductOptionRecord> out;
    CNoweOpcjeTowarow o;
    if (o.Open() != 0) return out;
    if (o.LoadAll() == o.kLoaded)
      for (int i = 0; i < o.Count(); ++i) out.push_back(o.Records()[i]);
    o.Close();
    return out;
  }
};

TEST_F(HostProductOptions, OkCreatesExactlyTheDialogsRecordAndCancelWritesNothing) {
  World({});
  // Cancel first: nothing is written.
  ASSERT_EQ(HostTestSetDialogScript("click 16650\nclick 20482\n"), 0);
  // The script ticks a box before it leaves through 20482, so there is a change for Cancel to
  // drop.
  EditHostProductOptions(0, 0, Record(1).data());
  EXPECT_TRUE(Stored().empty());
  // By weight, once per order, printers 1 and 3, unavailable, type 3, after
  // the choice notes.
  ASSERT_EQ(HostTestSetDialogScript("click 16650\nclick 16657\nclick 16661\nclick 16663\nchoose 16671 1\n"
                                    "choose 16673 3\nchoose 16677 1\nclick 20481\n"),
            0);
  EditHostProductOptions(0, 0, Record(1).data());
  EXPECT_STREQ(HostTestDialogFailures(1), "");
  const auto stored = Stored();
  ASSERT_EQ(stored.size(), 1u);
  const ProductOptionRecord& r = stored[0];
  EXPECT_EQ(r.warehouse, 0);
  EXPECT_EQ(r.productId, 1);
  EXPECT_EQ(r.flags, kSoldByWeight | kOncePerOrder);
  // One bit for each printer, counted from bit 0: printers 1 and 3 give 0x1 | 0x4 = 0x5.
  EXPECT_EQ(r.printers, 0x5);
  EXPECT_EQ(r.availability, 1);
  EXPECT_EQ(r.type, 3);
  EXPECT_EQ(r.afterChoice, 1);
  // The script leaves this field alone, so the new record keeps zero.
  EXPECT_EQ(r.nextGroup, 0);
}

TEST_F(HostProductOptions, AStoredRecordIsReplacedAndLosesItsMemoryOnlyBits) {
  // Of these three flags kHasPrinters is the one that must be gone after OK; the other two are
  // expected back.
  ProductOptionRecord o = demo::Option(0, 1, 0, kHasPrinters | kPriceByHand | kPizzaSet);
  o.maxComponents = 4;
  o.defaultDiscount = 1500;
  // The second product's record shows that OK replaces: the count must stay at two, neither
  // growing nor losing the neighbour.
  World({o, demo::Option(0, 2, 4)});
  // The dialog shows the stored price-by-hand box; OK without a change.
  ASSERT_EQ(HostTestSetDialogScript("expect-value 16652 1\nexpect-value 16650 0\nclick 20481\n"), 0);
  EditHostProductOptions(0, 0, Record(1).data());
  EXPECT_STREQ(HostTestDialogFailures(1), "");
  const auto stored = Stored();
  ASSERT_EQ(stored.size(), 2u);
  // Looked up by product, so the test does not depend on the order in which the records are
  // stored.
  const ProductOptionRecord* r = nullptr;
  for (const auto& s : stored)
    if (s.productId == 1) r = &s;
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->flags, kPriceByHand | kPizzaSet);
  // Values the script never touches must survive the rewrite of the whole record.
  EXPECT_EQ(r->maxComponents, 4);
  EXPECT_EQ(r->defaultDiscount, 1500);
}

TEST_F(HostProductOptions, TheTypeListsLastRowIsTheAuxiliarySetAndRowlessTypesStay) {
  // Row and type are the same number for row 4, but row 12 stands for type 17, so the dialog has
  // to translate both ways. Type 15 has no row to select, and OK must still not turn it into
  // another type.
  const struct {
    int16_t stored;
    const char* script;
    int16_t expected;
  } cases[] = {
      {17, "expect-value 16673 12\nclick 20481\n", 17},  // shown on its row, kept
      {15, "click 20481\n", 15},                          // no row: kept on OK
      {0, "choose 16673 12\nclick 20481\n", 17},        // the row chosen
      {17, "choose 16673 4\nclick 20481\n", 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    // Rewrites the world for each case, so no case starts from what the one before it stored.
    World({demo::Option(0, 1, c.stored)});
    ASSERT_EQ(HostTestSetDialogScript(c.script), 0);
    EditHostProductOptions(0, 0, Record(1).data());
    EXPECT_STREQ(HostTestDialogFailures(1), "");
    ASSERT_EQ(Stored().size(), 1u);
    EXPECT_EQ(Stored()[0].type, c.expected);
  }
}

TEST_F(HostProductOptions, TheSetKeyOnAnArticleOrAnUnknownProductDoesNothing) {
  World({demo::Option(0, 1, 0)});
  // Read once before the calls, so that the journal checked below starts afresh.
  HostTestDialogJournal(1);
  // The second argument picks the key: 1 here for the set key, 0 in the other tests for the
  // options dialog. An empty journal shows that no dialog came up.
  EditHostProductOptions(0, 1, Record(1).data());
  EXPECT_EQ(std::string(HostTestDialogJournal(1)), "");
  // Product 0 is not in the world.
  EditHostProductOptions(0, 1, Record(0).data());
  EXPECT_EQ(std::string(HostTestDialogJournal(1)), "");
  ASSERT_EQ(Stored().size(), 1u);
  EXPECT_EQ(Stored()[0].flags, 0);
}

}  // namespace
}  // namespace mesora
