// The order window's button-list choosers: the course chooser, the package
// chooser of a product's barcodes and the delivery-cost line the order
// engine builds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "demo/product_world.h"
#include "hostapi/host_slots.h"
#include "module/core/register_catalogue.h"
#include "module/core/settings_store.h"
#include "module/order_window/zamowienie2.h"
#include "module/orders/tests/order_fixture.h"
#include "module/templates/templates.h"

namespace mesora::test {
namespace {

// Prices are scaled by 10000: 2.5 * M is 25000, and six such pieces show as 15.00 in the package
// chooser.
constexpr double M = 10000.0;

class Choosers : public OrderDialogTest {
 protected:
  // Only Status is set; every other field stays zero, so the line carries no product.
  static OrderItemRecord Separator() {
    OrderItemRecord l{};
    l.Status = kItemCourseSeparator;
    return l;
  }
  // An empty string means that every expectation in the dialog script held.
  static std::string Failures() { return HostTestDialogFailures(0); }
};

TEST_F(Choosers, CourseChooserOffersTheWholeOrderAndEachCourse) {
  CZamowienie2 w;
  Put(w, 0, {Line("zupa", 1, 1000, M)});
  // No separators: no chooser runs (the script stays untouched).
  HostTestSetDialogScript("click 16643\n");
  EXPECT_EQ(w.ChooseCourse(0), 0);
  EXPECT_TRUE(std::string(HostTestDialogJournal(1)).empty());

  // Two separators make three courses, even though nothing follows the last one. With the whole
  // order first, the rows fill controls 16642 to 16645, and 16646 is the first control without a
  // row.
  Put(w, 1, {Line("zupa", 1, 1000, M), Separator(), Line("schabowy", 2, 1000, M), Separator()});
  struct Case {
    const char* choice;
    // A row's answer is its control number minus 16642, so 16644 gives course 2. The whole order
    // gives 0, as do the two controls outside the rows.
    int course;
  } cases[] = {{"click 16644", 2}, {"click 16645", 3}, {"click 16642", 0}, {"click 20482", 0}, {"click 20481", 0}};
  for (const Case& c : cases) {
    HostTestSetDialogScript(nullptr);
    const std::string script = std::string(
                                   "expect-text 16642 \"Całość\"\nexpect-text 16643 \"danie 1\"\n"
                                   "expect-text 16645 \"danie 3\"\nexpect-state 16646 0x800 1\n") +
                               c.choice + "\n";
    ASSERT_EQ(HostTestSetDialogScript(script.c_str()), 0);
    EXPECT_EQ(w.ChooseCourse(1), c.course) << c.choice;
    EXPECT_EQ(Failures(), "") << c.choice;
  }
}

TEST_F(Choosers, ChooserPagesThroughManyRows) {
  CZamowienie2 w;
  std::vector<OrderItemRecord> lines;
  // Twenty separators make 21 courses, and the whole-order row brings the list to 22.
  for (int i = 0; i < 20; ++i) lines.push_back(Separator());
  Put(w, 0, lines);
  // 22 rows: the second page starts at "danie 15"; scrolling down moves
  // one line of three buttons.
  HostTestSetDialogScript(
      "expect-state 33792 2 1\nclick 20736\nexpect-text 16642 \"danie 15\"\nexpect-state 16649 0x800 1\n"
      "click 18176\nclick 30208\nexpect-text 16642 \"danie 3\"\nclick 16656\n");
  // A page holds 15 buttons, 16642 to 16656. After the scroll the first button shows row 3, so the
  // last one, 14 further on, is row 17.
  EXPECT_EQ(w.ChooseCourse(0), 17);
  EXPECT_EQ(Failures(), "");
}

class Packages : public Choosers {
 protected:
  void SetUp() override {
    Choosers::SetUp();
    IniFileCall(2, "Gastro", "Magazyny", "%s", "1111111111");
    demo::ProductWorld world;
    world.AddWarehouse(0, "Kuchnia");
    world.AddGroup(1, "Napoje");
    for (int16_t id : {1, 2, 3}) {
      demo::Product p;
      p.id = id;
      p.group = 1;
      p.name = id == 1 ? "Piwo" : id == 2 ? "Woda" : "Sok";
      p.symbol = "P" + std::to_string(id);
      p.gross = 2.5 * M;
      world.AddProduct(p);
    }
    // Barcode quantities are in thousandths: 1000 shows as 1szt and 6000 as 6szt. Product 1 gets a
    // plain code and a package, product 2 a plain code only, and product 3 none, which gives the
    // three outcomes tested below.
    world.AddBarcode(0, 1, "5900001", 1000);
    world.AddBarcode(0, 1, "ZGRZEWKA6", 6000, 0, 0, "Zgrzewka");
    world.AddBarcode(0, 2, "5900002", 1000);  // the plain product only
    // The world has to be written before the catalogue can load it; a failure in either step stops
    // the set-up.
    ASSERT_TRUE(world.Write());
    ASSERT_EQ(catalogue_.LoadCatalogue(0), 0);
  }
  CTowaryGastro catalogue_{CatalogueSettings{}};
};

TEST_F(Packages, PackageChooserAnswers) {
  CZamowienie2 w;
  w.catalogue = &catalogue_;
  ProductEntry* beer = catalogue_.FindProduct(1, 0);
  ASSERT_NE(beer, nullptr);
  struct Case {
    const char* choice;
    // The cancel row and control 20482 give -1, the product's own row gives 0, and the ZGRZEWKA6
    // row gives 1.
    int result;
  } cases[] = {{"click 16642", -1}, {"click 20482", -1}, {"click 16643", 0}, {"click 16645", 1}};
  for (const Case& c : cases) {
    HostTestSetDialogScript(nullptr);
    const std::string script = std::string(
                                   "expect-text 16642 \"Anuluj\"\nexpect-text 16643 \"P1\\tPiwo\\t1szt\"\n"
                                   "expect-text 16644 \"5900001\\tPiwo\\t1szt\\t\"\n"
                                   "expect-text 16645 \"ZGRZEWKA6\\tZgrzewka\\t6szt\\t15.00\"\n") +
                               c.choice + "\n";
    ASSERT_EQ(HostTestSetDialogScript(script.c_str()), 0);
    EXPECT_EQ(w.ChoosePackage(beer, 0), c.result) << c.choice;
    EXPECT_EQ(Failures(), "") << c.choice;
    // The catalogue is shared by all the cases, so this also checks that a choice other than the
    // package leaves no package selected. The package case must stay last, because the line built
    // after the loop depends on its selection.
    EXPECT_EQ(catalogue_.FoundByBarcode(), c.result == 1 ? 1 : 0) << c.choice;
  }
  // The next line built from the product takes the package.
  ASSERT_EQ(w.PrepareLineFromProduct(beer, 1000, 0, 0), 0);
  const auto* line = static_cast<OrderItemRecord*>(ModuleDescriptor(1270)->currentRecord);
  // The unary plus passes a copy of the field's value, since EXPECT_EQ takes its arguments by
  // reference.
  EXPECT_EQ(+line->Mnoznik, 6000);
  EXPECT_EQ(std::string(line->Symbol), "ZGRZEWKA6");

  // A package without a price of its own is priced at the level asked for.
  beer->pricesB[1] = 3 * M;
  HostTestSetDialogScript(nullptr);
  // Level 1 now costs 3.00 a piece, so the package of six is expected at 18.00 instead of the
  // earlier 15.00.
  HostTestSetDialogScript("expect-text 16645 \"ZGRZEWKA6\tZgrzewka\t6szt\t18.00\"\nclick 16643\n");
  EXPECT_EQ(w.ChoosePackage(beer, 1), 0);
  EXPECT_EQ(Failures(), "");

  // A product with one plain code offers nothing; one without codes: -2.
  HostTestSetDialogScript(nullptr);
  EXPECT_EQ(w.ChoosePackage(catalogue_.FindProduct(2, 0), 0), 0);
  EXPECT_EQ(w.ChoosePackage(catalogue_.FindProduct(3, 0), 0), -2);
  // The empty journal shows that no dialog ran, so 0 and -2 came straight from the product's
  // barcodes and not from a click.
  EXPECT_TRUE(std::string(HostTestDialogJournal(1)).empty());
}

}  // namespace
}  // namespace mesora::test
