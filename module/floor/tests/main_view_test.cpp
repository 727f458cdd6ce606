#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "floor_fixture.h"
#include "floor_helpers.h"
#include "hostapi/host_slots.h"
#include "module/core/register_catalogue.h"
#include "module/floor/main_view.h"
#include "module/floor/table_modes_pending.h"
#include "module/templates/templates.h"
#include "platform/canvas.h"

namespace {

using namespace mesora;
namespace fs = std::filesystem;

OrderHeaderRecord Bill(int ident, int hall, int table, int waiter, double value, uint32_t status) {
  OrderHeaderRecord h{};
  h.IdentDok = ident;
  h.NrZamowienia = static_cast<int16_t>(ident);
  h.NrSali = static_cast<int16_t>(hall);
  h.NrStolika = static_cast<int16_t>(table);
  h.NrOperatora = static_cast<int16_t>(waiter);
  h.Wartosc = value;
  h.StatusZam = status;
  std::strcpy(h.DataOtwarcia, "19.12.26");
  std::strcpy(h.GodzOtwarcia, "12:00:00");
  return h;
}

void AppendBill(const OrderHeaderRecord& h) {
  char name[260] = {};
  ASSERT_TRUE(HostBuildRegisterFileName(GASTRO_RACHUNKI, name, "MMM", ".UNR", 'U'));
  ASSERT_EQ(Nowy_rekord(nullptr, nullptr, nullptr, nullptr, name, GASTRO_RACHUNKI, ModuleDescriptor(1269), &h, -1), 0);
}

TableRecord Table(int hall, int table, int slot) {
  TableRecord r{};
  r.hall = static_cast<int16_t>(hall);
  r.table = static_cast<int16_t>(table);
  r.slot = static_cast<int16_t>(slot);
  r.appearance = 2;
  r.seats = 4;
  return r;
}

class MainView : public test::FloorTest {
 protected:
  void SetUp() override {
    test::FloorTest::SetUp();
    ASSERT_EQ(HostSetTemplateBlock(GetDialogTemplateBlock()), 0);
    pictures_ = fs::path(MESORA_BIN_DIR) / "pictures" / "floor";
    fs::create_directories(pictures_);
    HostTestSetPictureFolder(pictures_.string().c_str());
    RecordedTableCommands(1);
  }
  void TearDown() override {
    HostTestSetPictureFolder(nullptr);
    HostTestSetDialogScript(nullptr);
    MainViewHall() = 0;
    test::FloorTest::TearDown();
  }
  static void StoreTables(std::initializer_list<TableRecord> records) { test::StoreTables(records); }
  fs::path pictures_;
};

TEST_F(MainView, TableQueriesOverTheOpenBills) {
  AppendBill(Bill(1, 1, 5, 1, 10000, 0x1));
  AppendBill(Bill(2, 1, 5, 1, 20000, 0x40));
  AppendBill(Bill(3, 1, 5, 2, 5000, 0));
  AppendBill(Bill(4, 1, 6, 3, 1000, 0));
  AppendBill(Bill(5, 2, 5, 3, 1000, 0x8000));
  CGlowneOkno view;
  ASSERT_GT(view.RefreshHallBills(0), 0);
  EXPECT_EQ(view.TableBillCount(1, 5), 3);
  int count = 0, first = -1, second = -1;
  EXPECT_EQ(view.TableBillFlags(1, 5, &count, &first, &second), 0x41u);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(view.bills[first].IdentDok, 1);
  EXPECT_EQ(view.bills[second].IdentDok, 2);
  struct Case {
    int hall, table, waiter;
    double amount;
  };
  const Case cases[] = {{1, 5, -1, 35000}, {1, 6, 3, 1000}, {1, 7, -2, 0}, {2, 5, 3, 1000}};
  for (const Case& c : cases) {
    EXPECT_EQ(view.TableWaiter(c.hall, c.table), c.waiter) << c.hall << "/" << c.table;
    EXPECT_DOUBLE_EQ(view.TableAmount(c.hall, c.table), c.amount) << c.hall << "/" << c.table;
  }
}

TEST_F(MainView, NoticeListGrowsInStepsAndGivesItsMasks) {
  NoticeList* list = nullptr;
  for (int i = 0; i < 25; ++i) ASSERT_EQ(AddNotice(i % 3 + 1, 100 - i, &list, 0), 1);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->count, 25);
  EXPECT_EQ(list->capacity, 30);
  AddNotice(99, 1023, &list, 7);
  AddNotice(127, 5, &list, 0);
  std::qsort(NoticeEntries(list), size_t(list->count), sizeof(NoticeEntry), &CompareNotices);
  for (int i = 1; i < list->count; ++i) EXPECT_LE(CompareNotices(&NoticeEntries(list)[i - 1], &NoticeEntries(list)[i]), 0);
  uint32_t halls[4], tables[32];
  NoticeHallMask(halls, list);
  EXPECT_EQ(halls[0], 0xEu);
  EXPECT_EQ(halls[3], (1u << 3) | (1u << 31));
  NoticeTableMask(tables, list, 99);
  EXPECT_EQ(tables[31], 1u << 31);
  NoticeTableMask(tables, list, 1);
  EXPECT_TRUE((tables[100 / 32] >> (100 % 32)) & 1u);
  EXPECT_FALSE((tables[99 / 32] >> (99 % 32)) & 1u);
  std::free(list);
}

TEST_F(MainView, BlinkingAlternatesOnTheNoticedTables) {
  StoreTables({Table(1, 4, 2), Table(1, 9, 3)});
  CGlowneOkno view;
  for (int i = 0; i < kTableSlots; ++i) view.tableButtons[i] = new OvStolikButton(nullptr, kFirstTableControl + i, 0, 0, 0, 0);
  view.SetHall(1);
  view.noticeTables[0] = 1u << 4;
  view.noticeHalls[0] = 1u << 1;
  const COLORREF expected[] = {255, kNoColour, 255};
  for (COLORREF want : expected) {
    EXPECT_EQ(view.BlinkNotices(), 1);
    EXPECT_EQ(view.tableButtons[1]->fixedColour, want);
    EXPECT_EQ(view.tableButtons[2]->fixedColour, kNoColour);
  }
  // Another hall's notices (hall 99 too) blink the hall number alone.
  std::memset(view.noticeTables, 0, sizeof view.noticeTables);
  std::memset(view.noticeHalls, 0, sizeof view.noticeHalls);
  view.noticeHalls[3] = 1u << 3;
  view.blinkColour = -1;
  EXPECT_EQ(view.BlinkNotices(), 1);
  EXPECT_EQ(view.blinkColour, 255);
  EXPECT_EQ(view.tableButtons[1]->fixedColour, kNoColour);
  for (OvStolikButton*& b : view.tableButtons) {
    delete b;
    b = nullptr;
  }
}

// Station A's order appears on this station only at its tenth tick: the
// test's view writes the bill at its fifth tick, as another station would.
class ViewWithPeer : public CGlowneOkno {
 public:
  int HandleEvent(short controlId, short eventCode) override {
    if (eventCode == dialogs::kTick && ++ticks == 5) AppendBill(Bill(41, 1, 5, 0, 25000, 0));
    if (eventCode == dialogs::kTick && ticks == 9) shownAtNine = tableButtons[0] ? tableButtons[0]->orders[0].openedAt : -1;
    if (eventCode == dialogs::kTick && ticks == 10) {
      const int answer = CGlowneOkno::HandleEvent(controlId, eventCode);
      shownAtTen = tableButtons[0] ? tableButtons[0]->orders[0].openedAt : -1;
      return answer;
    }
    return CGlowneOkno::HandleEvent(controlId, eventCode);
  }
  int ticks = 0;
  int64_t shownAtNine = -1;
  int64_t shownAtTen = -1;
};

TEST_F(MainView, AnotherStationsOrderShowsAtTheTenthTick) {
  StoreTables({Table(1, 5, 1), Table(1, 6, 2)});
  std::string script = "png 32200-start.png\n";
  for (int i = 0; i < 10; ++i) script += "tick 1000\n";
  script += "png 32200-tenth.png\nclick 17665\nend 17409\n";
  ASSERT_EQ(HostTestSetDialogScript(script.c_str()), 0);
  ViewWithPeer view;
  view.operatorIndex = 0;
  view.Run();
  EXPECT_STREQ(HostTestDialogFailures(0), "");
  EXPECT_EQ(view.ticks, 10);
  EXPECT_EQ(view.shownAtNine, 0);
  EXPECT_NE(view.shownAtTen, 0);
  // Nobody logged in: the tap is refused before any table mode.
  EXPECT_STREQ(RecordedTableCommands(1), "");
  const platform::Image start = platform::Image::LoadPng((pictures_ / "32200-start.png").string());
  const platform::Image tenth = platform::Image::LoadPng((pictures_ / "32200-tenth.png").string());
  ASSERT_FALSE(start.Empty());
  ASSERT_FALSE(tenth.Empty());
}

TEST_F(MainView, HallShownBetweenRunsIsBroughtIntoRange) {
  StoreTables({Table(1, 5, 1)});
  for (int hall : {0, 150, 1}) {
    MainViewHall() = static_cast<int16_t>(hall);
    ASSERT_EQ(HostTestSetDialogScript("end 17409\n"), 0);
    RunMainWindow(0);
    EXPECT_EQ(MainViewHall(), 1) << hall;
  }
}

}  // namespace
