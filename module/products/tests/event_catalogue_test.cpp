// The catalogue of an event's plan, the events chooser (31935) and the
// plan's details (31936), with their screens painted.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "hostapi/event_records.h"
#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/inc/order_records.h"
#include "module/inc/tests/broken_file.h"
#include "module/inc/tests/failing_growth.h"
#include "module/inc/tests/screen_pictures.h"
#include "module/products/event_dialog.h"
#include "module/products/product_catalogue.h"
#include "module/products/tests/event_fixture.h"
#include "module/products/tests/products_fixture.h"
#include "module/templates/templates.h"
#include "module/inc/tests/script_used_up.h"

namespace mesora::test {
namespace {

constexpr double M = 10000.0;
constexpr int kLeftover = 449;

class EventCatalogue : public ProductsTest {
 protected:
  void SetUp() override {
    ProductsTest::SetUp();
    FixToday();
    ASSERT_EQ(HostSetTemplateBlock(GetDialogTemplateBlock()), 0);
    HostTestSetDialogScript(nullptr);
    demo::ProductWorld w;
    w.AddWarehouse(0, "Kuchnia");
    w.AddGroup(1, "Zupy");
    w.AddGroup(2, "Dania");
    w.AddProduct(P(0, 1, 1, "Rosół", 9 * M));
    w.AddProduct(P(0, 2, 2, "Schab", 28 * M));
    w.AddProduct(P(0, 3, 2, "Pierogi", 18 * M));   // not in the plan
    w.AddProduct(P(0, -25536, 1, "Bigos", 15 * M));  // product 40000 of the plan
    ASSERT_TRUE(w.Write());
  }
  void TearDown() override {
    HostTestSetDialogScript(nullptr);
    ProductsTest::TearDown();
  }
  // The wedding: soup 5 at 12.00, pork 2 at 30.00 (more at 35.00) and 1
  // at 25.00, bigos 3 at 20.00.
  int Wedding(const std::vector<HostEventProductRecord>& extra = {}) {
    std::vector<HostEventProductRecord> plan = {
        Planned(0, 1, 5000, 12 * M, "Rosół"), Planned(0, 2, 2000, 30 * M, "Schab", 2, 35 * M),
        Planned(0, 2, 1000, 25 * M, "Schab"), Planned(0, 40000, 3000, 20 * M, "Bigos")};
    plan.insert(plan.end(), extra.begin(), extra.end());
    return SaveEvent(EventRecord(0, kToday, kEventReady, "Wesele"), plan);
  }
  // "name price stock" of each entry of a group.
  static std::vector<std::string> Group(CTowaryGastro& c, int group) {
    std::vector<std::string> out;
    for (int i = 0; i < c.GroupCount(group); ++i) {
      const ProductEntry& e = c.GroupEntries(group)[i];
      char line[200];
      std::snprintf(line, sizeof line, "%s %.2f %d", e.name, e.pricesB[0] / M, e.stock);
      out.push_back(line);
    }
    return out;
  }
  static OrderItemRecord Line(int16_t product, int32_t quantity, double price, int16_t flags = 0) {
    OrderItemRecord l{};
    l.Identyfikator = product;
    l.NrMag = 0;
    l.Ilosc = quantity;
    l.CenaBrutto = price;
    l.FlagiTow = flags;
    return l;
  }
};

using Strings = std::vector<std::string>;

TEST_F(EventCatalogue, ThePlanIsOfferedAtItsPricesWithWhatIsLeftToServe) {
  const int id = Wedding();
  struct Case {
    const char* what;
    std::vector<OrderItemRecord> ordered;
    Strings soups, dishes, reorders, leftovers;
  } cases[] = {
      {"no order", {}, {"Rosół 12.00 5000", "Bigos 20.00 3000"}, {"Schab 30.00 2000", "Schab 25.00 1000"},
       {"Schab 35.00 1000"}, {"Pierogi 18.00 0"}},
      // 3 of 5 soups ordered at the event's price, 2 more at another
      // price and 4 as re-orders: neither of those counts.
      {"3 of 5 ordered",
       {Line(1, 3000, 12 * M), Line(1, 2000, 9 * M), Line(1, 4000, 12 * M, kEventReorderCopy)},
       {"Rosół 12.00 2000", "Bigos 20.00 3000"},
       {"Schab 30.00 2000", "Schab 25.00 1000"},
       {"Schab 35.00 1000"},
       {"Pierogi 18.00 0"}},
      {"all soups and one pork ordered",
       {Line(1, 5000, 12 * M), Line(2, 1000, 25 * M)},
       {"Bigos 20.00 3000"},
       {"Schab 30.00 2000"},
       {"Schab 35.00 1000"},
       {"Rosół 12.00 0", "Schab 25.00 0", "Pierogi 18.00 0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CTowaryGastro catalogue;
    std::vector<OrderItemRecord> list0 = c.ordered;
    const OrderItemRecord* const lists[3] = {list0.data(), nullptr, nullptr};
    const int counts[3] = {static_cast<int>(list0.size()), 0, 0};
    ASSERT_EQ(catalogue.LoadEventCatalogue(id, c.ordered.empty() ? nullptr : lists, counts), 0);
    auto mz = [](const Strings& s) {
      Strings out;
      for (const std::string& x : s) out.push_back(demo::Mz(x));
      return out;
    };
    EXPECT_EQ(Group(catalogue, 1), mz(c.soups));
    EXPECT_EQ(Group(catalogue, 2), mz(c.dishes));
    EXPECT_EQ(Group(catalogue, kReorderGroup), mz(c.reorders));
    EXPECT_EQ(Group(catalogue, kLeftover), mz(c.leftovers));
    // Only level 1 is priced, discounts locked, the re-order copy marked.
    const ProductEntry& planned = catalogue.GroupEntries(1)[0];
    EXPECT_EQ(+planned.pricesB[1], 0);
    EXPECT_TRUE(planned.flags & kDiscountsLocked);
    EXPECT_TRUE(catalogue.GroupEntries(kReorderGroup)[0].flags & kEventReorderCopy);
    EXPECT_TRUE(catalogue.Groups().IsOn(kReorderGroup));
    EXPECT_EQ(catalogue.NeedsLoading(), 1);
  }
}

TEST_F(EventCatalogue, PlanRecordsAtOnePriceMakeOneEntry) {
  // A second record of soups at the same price: one entry of 7, so the
  // order can never take the plan twice.
  const int id = Wedding({Planned(0, 1, 2000, 12 * M, "Rosół")});
  CTowaryGastro catalogue;
  std::vector<OrderItemRecord> ordered = {Line(1, 6000, 12 * M)};
  const OrderItemRecord* const lists[3] = {ordered.data(), nullptr, nullptr};
  const int counts[3] = {1, 0, 0};
  ASSERT_EQ(catalogue.LoadEventCatalogue(id, lists, counts), 0);
  EXPECT_EQ(Group(catalogue, 1), (Strings{demo::Mz("Rosół 12.00 1000"), "Bigos 20.00 3000"}));
  int agreed = 0;
  EXPECT_EQ(EventAgreedQuantity(id, 0, 1, 12 * M, &agreed), 0);
  EXPECT_EQ(agreed, 7000);
  EXPECT_EQ(EventAgreedQuantity(id, 0, -25536, 20 * M, &agreed), 0);
  EXPECT_EQ(agreed, 3000);
}

TEST_F(EventCatalogue, AWarehouseOfManyProductsOffersEachOnceInItsOrder) {
  // Products read in several stretches of the file: those of the plan
  // (some on the stretches' edges) in their group, every other one once
  // as a leftover, all in the file's order.
  demo::ProductWorld w;
  w.AddWarehouse(0, "Kuchnia");
  w.AddGroup(2, "Dania");
  constexpr int kProducts = 600;
  const std::vector<int> plannedAt = {0, 127, 128, 255, 256, 383, 599};
  std::vector<HostEventProductRecord> plan;
  for (int i = 0; i < kProducts; ++i) {
    const std::string name = "Towar " + std::to_string(i);
    w.AddProduct(P(0, static_cast<int16_t>(i + 1), 2, name, 10 * M));
    if (std::find(plannedAt.begin(), plannedAt.end(), i) != plannedAt.end())
      plan.push_back(Planned(0, i + 1, 1000, 11 * M, name.c_str()));
  }
  // Add-ons in and outside the plan, by the stretches' edges: also among
  // the specials, as they are before an article-and-add-on is filed as an
  // article (type 3, then 0).
  const std::vector<std::pair<int, int16_t>> addOns = {{127, 3}, {128, 3}, {129, 1}, {300, 3}};
  for (const auto& [at, type] : addOns) w.AddOption(demo::Option(0, static_cast<int16_t>(at + 1), type));
  ASSERT_TRUE(w.Write());
  const int id = SaveEvent(EventRecord(0, kToday, kEventReady, "Wesele"), plan);
  CTowaryGastro catalogue;
  ASSERT_EQ(catalogue.LoadEventCatalogue(id, nullptr, nullptr), 0);
  Strings planned, leftovers;
  for (int i = 0; i < kProducts; ++i) {
    const bool inPlan = std::find(plannedAt.begin(), plannedAt.end(), i) != plannedAt.end();
    (inPlan ? planned : leftovers).push_back("Towar " + std::to_string(i) + (inPlan ? " 11.00 1000" : " 10.00 0"));
  }
  EXPECT_EQ(Group(catalogue, 2), planned);
  EXPECT_EQ(Group(catalogue, kLeftover), leftovers);
  Strings specials, wantSpecials;
  for (int i = 0; i < catalogue.SpecialCount(); ++i) {
    const ProductEntry& e = catalogue.SpecialEntries()[i];
    specials.push_back(std::string(e.name) + " type " + std::to_string(e.type));
  }
  for (const auto& [at, type] : addOns) wantSpecials.push_back("Towar " + std::to_string(at) + " type " + std::to_string(type));
  EXPECT_EQ(specials, wantSpecials);
  const auto typeIn = [&](int group, int16_t productId) {
    for (int i = 0; i < catalogue.GroupCount(group); ++i)
      if (catalogue.GroupEntries(group)[i].productId == productId) return int(catalogue.GroupEntries(group)[i].type);
    return -1;
  };
  EXPECT_EQ(typeIn(2, 128), 0) << "planned, filed as an article";
  EXPECT_EQ(typeIn(kLeftover, 301), 0) << "outside the plan, filed as an article";
  EXPECT_EQ(typeIn(kLeftover, 130), 1) << "an add-on only";
  // The file's last records broken (the last stretch read only in part):
  // the load fails with the register named, and offers none of it.
  const std::string products = (folder_ / "MMMg0.MGR").string();
  ASSERT_TRUE(BreakFileTail(products, static_cast<long>(std::filesystem::file_size(products) / 10)));
  HostTestClearBoxes(0);
  EXPECT_EQ(catalogue.LoadEventCatalogue(id, nullptr, nullptr), 1);
  for (int g : {2, kLeftover}) EXPECT_EQ(catalogue.GroupCount(g), 0) << g;
  ASSERT_EQ(HostTestBoxCount(0), 1);
  EXPECT_NE(std::string(HostTestBoxText(0, 1)).find("Problemy z odczytem rejestru"), std::string::npos)
      << HostTestBoxText(0, 1);
}

TEST_F(EventCatalogue, AnEventThatCannotBeLoadedLeavesNoHalfCatalogue) {
  const int empty = SaveEvent(EventRecord(0, kToday, kEventReady, "Pusta"), {});
  CTowaryGastro catalogue;
  ASSERT_EQ(catalogue.LoadCatalogue(0), 0);
  ASSERT_EQ(catalogue.GroupCount(2), 2);
  EXPECT_EQ(catalogue.LoadEventCatalogue(0, nullptr, nullptr), 1);
  EXPECT_EQ(catalogue.NeedsLoading(), 0);
  // An event without a plan, or none at all, keeps the ordinary catalogue
  // whole; it is read again at the next ordinary load.
  for (int id : {empty, 999}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(catalogue.LoadEventCatalogue(id, nullptr, nullptr), 1);
    EXPECT_EQ(catalogue.GroupCount(2), 2);
    EXPECT_EQ(catalogue.NeedsLoading(), 1);
  }
  // Memory running out half-way leaves nothing half-built on offer.
  const int id = Wedding();
  {
    FailingGrowth noMemory;
    EXPECT_EQ(catalogue.LoadEventCatalogue(id, nullptr, nullptr), 1);
  }
  for (int g : {1, 2, kReorderGroup, kLeftover}) EXPECT_EQ(catalogue.GroupCount(g), 0) << g;
  EXPECT_EQ(catalogue.NeedsLoading(), 1);
  // After an event's catalogue the ordinary load reads the warehouses
  // again.
  ASSERT_EQ(catalogue.LoadEventCatalogue(id, nullptr, nullptr), 0);
  EXPECT_EQ(catalogue.LoadCatalogue(0), 0);
  EXPECT_EQ(catalogue.GroupCount(2), 2);
  EXPECT_EQ(catalogue.GroupCount(kReorderGroup), 0);
}

TEST_F(EventCatalogue, RowsOfTheChooserAndOfThePlan) {
  const int id = Wedding({Planned(0, 3, 1500, 18 * M, "Pierogi", 2, 0.000004)});
  CImprezaMesoraDialog events;
  ASSERT_EQ(events.LoadEvents(0), 0);
  ASSERT_EQ(events.EventCount(), 1);
  EXPECT_EQ(events.EventRow(0), "Wesele\rkolacja\r2026.03.15\rGOTOWE\r4500.00\r18:00\r23:30\r5\rtort o 21:00");
  ASSERT_EQ(events.LoadEventProducts(id), 0);
  EXPECT_EQ(events.CurrentEvent(), id);
  EXPECT_EQ(events.ProductRow(1), "2\rSchab\r2\r30.00\r35.00");
  // A re-order price of 0.000004 shows nothing.
  EXPECT_EQ(events.ProductRow(4), "5\rPierogi\r1.5\r18.00\r");
  EXPECT_EQ(events.ProductRow(5), "");
  EXPECT_EQ(events.Clear(), -1);
  EXPECT_EQ(events.ProductCount(), 0);
  EXPECT_EQ(events.CurrentEvent(), 0);
  EXPECT_EQ(events.ChosenPosition(), -1);
}

TEST_F(EventCatalogue, TheChooserTakesTheRowOnOkAndNothingPastTheLast) {
  const int first = Wedding();
  const int second = SaveEvent(EventRecord(0, kToday, kEventBeingServed, "Komunia"), {});
  CImprezaMesoraDialog events;
  ASSERT_EQ(events.LoadEvents(0), 0);
  ASSERT_EQ(events.EventCount(), 2);
  // Positioned on the event asked for; OK takes the row.
  ASSERT_EQ(HostTestSetDialogScript("expect-value 16385 1\nclick 18432\nend 0x5001\n"), 0);
  EXPECT_EQ(events.ChooseEvent(second), first);
  EXPECT_EQ(events.ChosenPosition(), 0);
  // ">" goes past the last event: "Szczegóły" shows nothing (the next
  // line would be the details screen's) and OK chooses nothing.
  ASSERT_EQ(HostTestSetDialogScript("click 20480\nclick 20480\nclick 20480\nkey F3\nexpect-value 16385 3\n"
                                    "click 16\nend 0x5001\n"),
            0);
  EXPECT_EQ(events.ChooseEvent(first), 0);
  EXPECT_STREQ(HostTestDialogFailures(0), "");
  EXPECT_EQ(events.ChosenPosition(), -1);
  // The hidden command puts the event of the row back to ready; the list
  // read again shows it.
  ASSERT_EQ(HostTestSetDialogScript("choose 16385 1\nclick 16\nend 0x5002\n"), 0);
  EXPECT_EQ(events.ChooseEvent(0), 0);
  EXPECT_STREQ(HostTestDialogFailures(0), "");
  ASSERT_EQ(events.EventCount(), 2);
  EXPECT_EQ(+events.EventAt(1)->status, kEventReady);
}

TEST_F(EventCatalogue, AFilterReadsAFreshListWhoseFirstRowRequestIsEmpty) {
  Wedding();
  SaveEvent(EventRecord(0, "26.03.01", kEventServed, "Stypa"), {});
  SaveEvent(EventRecord(0, "26.02.01", kEventServed, "Chrzciny"), {});
  CImprezaMesoraDialog events;
  ASSERT_EQ(events.LoadEvents(0), 0);
  EXPECT_EQ(events.EventListProcedure(kEventsFinished, 1), kEventList);
  EXPECT_EQ(events.EventCount(), 2);
  EXPECT_EQ(events.EventListProcedure(kEventsToday, 1), kEventList);
  EXPECT_EQ(events.EventCount(), 1);
  EXPECT_EQ(events.HandleSlot(2, -1, 0), 1);
  EXPECT_EQ(events.HandleSlot(2, 0, 0), 0);
  const char* row = reinterpret_cast<const char*>(events.HandleSlot(2, 0, 0));
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(std::string(row).substr(0, 7), "Wesele\r");
}

TEST_F(EventCatalogue, TheChooserAndTheDetailsArePainted) {
  Wedding();
  SaveEvent(EventRecord(0, kToday, kEventReady, "Komunia Zosi", 12), {});
  CImprezaMesoraDialog events;
  ASSERT_EQ(events.LoadEvents(0), 0);
  {
    PaintedScript script("events-screens.txt");
    ASSERT_TRUE(script.Ready());
    EXPECT_EQ(events.ChooseEvent(0), 0);
  }
  EXPECT_STREQ(HostTestDialogFailures(0), "");
  ExpectPixels({
      {"events-31935.png", 30, 5, RGB(44, 82, 130)},
      {"events-31936.png", 30, 5, RGB(44, 82, 130)},
  });
}

// Every control of the events chooser pressed over four events (one
// finished, two today, one to come): the arrows move the row, the four
// filters read their events, "Szczegóły" shows the row's plan and comes
// back, the hidden command puts the row's event back to ready; only OK
// (taking the row), Anuluj and Esc end the chooser.
TEST_F(EventCatalogue, EveryControlOfTheChooserDoesItsOwn) {
  struct Case {
    const char* what;
    std::string script;  // the chooser still shows its title after it
    const char* end;     // its last step
    const char* chosen;  // the event taken ("" none)
    int count;           // the events listed at the end
  };
  const std::string wedding = "Wesele\rkolacja\r2026.03.15\rGOTOWE\r4500.00\r18:00\r23:30\r5\rtort o 21:00";
  const std::vector<Case> cases = {
      {"the list's row", "choose 16385 1\nexpect-value 16385 1\n", "click 0x5001", "Komunia", 2},
      {"< a row up", "choose 16385 1\nclick 18432\nexpect-value 16385 0\n", "click 0x5001", "Wesele", 2},
      {"< on the first row stays", "click 18432\nexpect-value 16385 0\n", "click 0x5001", "Wesele", 2},
      {"> a row down", "click 20480\nexpect-value 16385 1\n", "click 0x5001", "Komunia", 2},
      {"> past the last chooses nothing", "click 20480\nclick 20480\nexpect-value 16385 2\n", "click 0x5001", "", 2},
      {"Zakończone: served or past", "key F2\n", "click 0x5001", "Stypa", 1},
      {"Wszystkie: all four by date", "click 0x3E00\nchoose 16385 3\n", "click 0x5001", "Bal", 4},
      {"Przyszłe: those to come", "key F5\n", "click 0x5001", "Bal", 1},
      {"Dziś after Zakończone: today's again", "key F2\nkey F6\nchoose 16385 1\n", "click 0x5001", "Komunia", 2},
      {"Szczegóły: the row's plan, then back",
       "key F3\nexpect-text 0 \"Szczegóły imprezy\"\nexpect-text 16385 \"1\\rRosół\\r5\\r12.00\\r\"\nkey F12\n",
       "click 0x5001", "Wesele", 2},
      {"Szczegóły on an event without a plan: its empty plan",
       "choose 16385 1\nkey F3\nexpect-text 0 \"Szczegóły imprezy\"\nexpect-text 16385 \"\"\nkey F12\n", "click 0x5001",
       "Komunia", 2},
      {"Szczegóły past the last shows nothing", "click 20480\nclick 20480\nkey F3\n", "click 0x5002", "", 2},
      {"the hidden command: the event back to ready", "choose 16385 1\nclick 16\n", "click 0x5002", "", 2},
      {"OK", "expect-text 16385 \"" + wedding + "\"\n", "key F12", "Wesele", 2},
      {"Anuluj", "choose 16385 1\n", "click 0x5002", "", 2},
      {"Esc", "choose 16385 1\n", "key Esc", "", 2},
  };
  Wedding();
  const int served = SaveEvent(EventRecord(0, kToday, kEventBeingServed, "Komunia"), {});
  SaveEvent(EventRecord(0, "26.03.01", kEventServed, "Stypa"), {});
  SaveEvent(EventRecord(0, "26.04.01", kEventReady, "Bal"), {});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HostTestSetDialogScript(nullptr);
    ASSERT_EQ(HostSetEventStatus(served, kEventBeingServed), 0);
    CImprezaMesoraDialog events;
    ASSERT_EQ(events.LoadEvents(0), 0);
    ASSERT_EQ(events.EventCount(), 2);
    const std::string title = "expect-text 0 \"Lista imprez\"\n";
    ASSERT_EQ(HostTestSetDialogScript((title + c.script + title + c.end + "\n").c_str()), 0);
    const int id = events.ChooseEvent(0);
    EXPECT_STREQ(FailuresWithScriptLeftOver(), "");
    EXPECT_EQ(events.EventCount(), c.count);
    if (*c.chosen) {
      ASSERT_NE(id, 0);
      ASSERT_GE(events.ChosenPosition(), 0);
      EXPECT_EQ(std::string(events.EventAt(events.ChosenPosition())->name), demo::Mz(c.chosen));
      EXPECT_EQ(int{events.EventAt(events.ChosenPosition())->id}, id);
    } else {
      EXPECT_EQ(id, 0);
    }
    // Only the hidden command changes a stored status.
    const bool backToReady = c.script.find("click 16\n") != std::string::npos;
    CImprezaMesoraDialog again;
    ASSERT_EQ(again.LoadEvents(0), 0);
    for (int i = 0; i < again.EventCount(); ++i)
      if (again.EventAt(i)->id == served)
        EXPECT_EQ(+again.EventAt(i)->status, backToReady ? kEventReady : kEventBeingServed);
  }
  HostTestSetDialogScript(nullptr);
}

// The rows the plan's list shows at once.
constexpr int kPlanRowsShown = 22;

// Every control of an event's plan (30 products, more than the list shows)
// pressed: the four paging buttons move the list's top, never above the
// first row; only OK and Esc end it, back in the chooser.
TEST_F(EventCatalogue, EveryControlOfThePlanPagesIt) {
  std::vector<HostEventProductRecord> more;
  for (int i = 5; i <= 30; ++i) more.push_back(Planned(0, 1, 1000, 12 * M, "Danie " + std::to_string(i)));
  Wedding(more);
  CImprezaMesoraDialog events;
  ASSERT_EQ(events.LoadEvents(0), 0);
  ASSERT_EQ(events.EventCount(), 1);
  struct Case {
    const char* what;
    std::string script;
    const char* end;
  };
  const std::string last = std::to_string(30 - kPlanRowsShown);
  const std::vector<Case> cases = {
      {"down a row", "click 20480\nexpect-value 16385 1\nexpect-text 16385 \"2\\rSchab\\r2\\r30.00\\r35.00\"\n",
       "key F12"},
      {"up a row", "click 20480\nclick 20480\nclick 18432\nexpect-value 16385 1\n", "key F12"},
      {"up on the first row stays", "click 18432\nexpect-value 16385 0\n", "key F12"},
      {"to the last page", "click 20736\nexpect-value 16385 " + last + "\n", "key F12"},
      {"to the first row", "click 20736\nclick 18688\nexpect-value 16385 0\n", "key F12"},
      {"OK", "", "click 0x5001"},
      {"Esc", "click 20480\n", "key Esc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HostTestSetDialogScript(nullptr);
    const std::string title = "expect-text 0 \"Szczegóły imprezy\"\n";
    ASSERT_EQ(HostTestSetDialogScript(("key F3\n" + title + c.script + title + c.end +
                                       "\nexpect-text 0 \"Lista imprez\"\nclick 0x5001\n")
                                          .c_str()),
              0);
    EXPECT_NE(events.ChooseEvent(0), 0);
    EXPECT_STREQ(FailuresWithScriptLeftOver(), "");
  }
  HostTestSetDialogScript(nullptr);
}

}  // namespace
}  // namespace mesora::test
