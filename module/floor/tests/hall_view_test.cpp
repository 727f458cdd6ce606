#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "floor_fixture.h"
#include "floor_helpers.h"
#include "hostapi/host_slots.h"
#include "hostapi/ovgdimon.h"
#include "module/floor/hall_choosers.h"
#include "module/floor/hall_view.h"
#include "module/floor/operator_tables.h"
#include "module/floor/stoliki.h"
#include "module/screen/choice_lists.h"
#include "module/templates/templates.h"
#include "platform/canvas.h"
#include "platform/picture_files.h"

namespace {

using namespace mesora;
namespace fs = std::filesystem;

using test::WriteBox;

HallElementRecord Element(int hall, int id, int layer, const char* picture, int x, int y, int rotation = 0) {
  return test::ElementRecord(hall, id, layer, picture, x, y, 1000, 1000, rotation);
}

using test::Table;

bool Near(COLORREF got, COLORREF want, int tolerance = 8) {
  return std::abs(int(GetRValue(got)) - int(GetRValue(want))) <= tolerance &&
         std::abs(int(GetGValue(got)) - int(GetGValue(want))) <= tolerance &&
         std::abs(int(GetBValue(got)) - int(GetBValue(want))) <= tolerance;
}

class HallView : public test::FloorTest {
 protected:
  void SetUp() override {
    test::FloorTest::SetUp();
    ASSERT_EQ(HostSetTemplateBlock(GetDialogTemplateBlock()), 0);
    module_ = folder_ / "WTYCZKI" / "MESORA";
    fs::create_directories(module_ / "ELEMENTY");
    pictures_ = fs::path(MESORA_BIN_DIR) / "pictures" / "floor";
    fs::create_directories(pictures_);
    HostTestSetPictureFolder(pictures_.string().c_str());
    HostTestPlayedSounds(1);
  }
  void TearDown() override {
    HostTestSetPictureFolder(nullptr);
    HostTestSetDialogScript(nullptr);
    test::FloorTest::TearDown();
  }
  static void StoreTables(std::initializer_list<TableRecord> records) { test::StoreTables(records); }
  static void StoreElements(std::initializer_list<HallElementRecord> records) { test::StoreElements(records); }
  static TableRecord Stored(int hall, int table) {
    TableRecord r = Table(hall, table, 0);
    CStoliki s;
    s.Open(1);
    s.FindRecord(&r);
    s.Close();
    return r;
  }
  fs::path module_;
  fs::path pictures_;
};

using test::DetachedButtons;

TEST_F(HallView, PlanShowsBackgroundAndTurnedScaledDecor) {
  WriteBox(module_ / "SALA" / "01.png", 100, 100, RGB(255, 0, 0));
  WriteBox(module_ / "ELEMENTY" / "green.png", 40, 20, RGB(0, 255, 0));
  WriteBox(module_ / "ELEMENTY" / "blue.png", 60, 10, RGB(0, 0, 255));
  StoreElements({Element(1, 1, 1, "green.png", 5000, 5000), Element(1, 2, 2, "blue.png", 2500, 2500, 30000)});
  OvWidokStolikow view;
  const std::string background = HallBackgroundFile(1);
  ASSERT_FALSE(background.empty());
  std::snprintf(view.backgroundPath, sizeof view.backgroundPath, "%s", background.c_str());
  view.LoadHall(1);
  HallBitmap plan = view.RenderHallBitmap(400, 300, -1);
  ASSERT_EQ(plan.Width(), 400);
  plan.WritePng((pictures_ / "hall-render.png").string());
  struct Probe {
    int x, y;
    COLORREF want;
  };
  const Probe probes[] = {
      {10, 10, RGB(255, 0, 0)},    // background, stretched
      {200, 150, RGB(0, 255, 0)},  // the element's centre
      {218, 158, RGB(0, 255, 0)},  // inside its 40 x 20
      {224, 150, RGB(255, 0, 0)},  // past it
      {121, 62, RGB(0, 0, 255)},   // along the bar turned 30° counter-clockwise
      {124, 64, RGB(0, 0, 255)},   // by a corner of the turned box
      {126, 78, RGB(255, 0, 0)},   // where the corner would be unturned
  };
  for (const Probe& p : probes)
    EXPECT_TRUE(Near(plan.Pixel(p.x, p.y), p.want)) << p.x << "," << p.y << " " << std::hex << plan.Pixel(p.x, p.y);
  // Without a background the plan is grey; -2 leaves the decor out.
  view.backgroundPath[0] = 0;
  HallBitmap bare = view.RenderHallBitmap(400, 300, -2);
  EXPECT_EQ(bare.Pixel(200, 150), kPlanGrey);
}

TEST_F(HallView, BackgroundFilesByKindAndTheirDeletion) {
  WriteBox(module_ / "SALA" / "07.png", 4, 4, RGB(1, 2, 3));
  WriteBox(module_ / "SALA" / "07.jpg", 4, 4, RGB(1, 2, 3));
  WriteBox(module_ / "SALA" / "17.bmp", 4, 4, RGB(1, 2, 3));
  EXPECT_EQ(fs::path(HallBackgroundFile(7)).filename(), "07.jpg");
  EXPECT_EQ(HallBackgroundFile(8), "");
  DeleteHallBackgrounds(7, "png");
  EXPECT_FALSE(fs::exists(module_ / "SALA" / "07.jpg"));
  EXPECT_EQ(fs::path(HallBackgroundFile(7)).filename(), "07.png");
  DeleteHallBackgrounds(7, nullptr);
  EXPECT_EQ(HallBackgroundFile(7), "");
  EXPECT_TRUE(fs::exists(module_ / "SALA" / "17.bmp"));
}

TEST_F(HallView, SlotsShowAndWriteBackTheTablesRecords) {
  TableRecord placed = Table(1, 7, 3, 1, 2);
  placed.x = 10;  // width 5: not a valid place
  placed.width = 5;
  placed.y = 2;
  placed.height = 3;
  TableRecord own = Table(1, 8, 4, 2, 6);
  own.x = 20;
  own.width = 10;
  own.y = 5;
  own.height = 4;
  StoreTables({Table(1, 3, 1, 2, 1), Table(1, 4, 2, 1, 5), placed, own, Table(1, 9, 5, 0, 4), Table(1, 10, 78),
               Table(1, 11, 6, 3), Table(1, 12, 7, 1, 17), Table(2, 1, 1)});
  OvWidokStolikow view;
  DetachedButtons buttons(view);
  view.SetHall(1);
  struct Shown {
    int slot, number, code;
    ControlPlace place;
  };
  const Shown shown[] = {
      {1, 3, 17, {2, 4, 8, 3}}, {2, 4, 5, {10, 4, 8, 3}},  {3, 7, 2, {18, 4, 8, 3}},
      {4, 8, 22, {22, 9, 10, 4}}, {5, 9, 4, {34, 4, 8, 3}}, {6, -1, -1, {0, 0, 0, 0}},
      {7, -1, -1, {0, 0, 0, 0}},
  };
  for (const Shown& s : shown) {
    OvStolikButton* b = view.tableButtons[s.slot - 1];
    EXPECT_EQ(b->tableNumber, s.number) << "slot " << s.slot;
    EXPECT_EQ(b->AppearanceCode(), s.code) << "slot " << s.slot;
    if (s.number < 0) continue;
    ControlPlace p{};
    b->GetGeometry(&p);
    EXPECT_EQ(std::vector<int>({p.x, p.y, p.w, p.h}), std::vector<int>({s.place.x, s.place.y, s.place.w, s.place.h}))
        << "slot " << s.slot;
  }
  // The invalid place stays stored until the table is written back, which
  // stores the default place as zeros.
  EXPECT_EQ(+Stored(1, 7).width, 5);
  view.SaveTable(view.tableButtons[2], kFirstTableControl + 2, 0);
  const TableRecord back = Stored(1, 7);
  EXPECT_EQ(std::vector<int>({back.x, back.width, back.y, back.height}), std::vector<int>({0, 0, 0, 0}));
  EXPECT_EQ(+back.seats, 2);
  const TableRecord kept = Stored(1, 8);
  EXPECT_EQ(std::vector<int>({kept.x, kept.width, kept.y, kept.height}), std::vector<int>({20, 10, 5, 4}));
  // Codes written back: 17 is one seat at a rectangle, 5 five at a circle.
  view.SaveTable(view.tableButtons[0], kFirstTableControl, 0);
  view.SaveTable(view.tableButtons[1], kFirstTableControl + 1, 0);
  EXPECT_EQ(std::vector<int>({Stored(1, 3).appearance, Stored(1, 3).seats}), std::vector<int>({2, 1}));
  EXPECT_EQ(std::vector<int>({Stored(1, 4).appearance, Stored(1, 4).seats}), std::vector<int>({1, 5}));
  EXPECT_EQ(view.SlotOfTable(8), 3);
  EXPECT_EQ(view.SlotOfTable(1), -1);
}

TEST_F(HallView, RenumberAndRemoveKeepTheStoredFields) {
  TableRecord t = Table(1, 5, 2, 2, 6);
  t.state = 0x44;
  std::strcpy(t.description, "Okno");
  StoreTables({t});
  OvWidokStolikow view;
  DetachedButtons buttons(view);
  view.SetHall(1);
  view.SaveTable(view.tableButtons[1], kFirstTableControl + 1, 15);
  const TableRecord moved = Stored(1, 15);
  EXPECT_EQ(+moved.table, 15);
  EXPECT_EQ(+moved.seats, 6);
  EXPECT_EQ(+moved.state, 0x44);
  EXPECT_STREQ(moved.description, "Okno");
  EXPECT_EQ(+Stored(1, 5).table, 5);  // not found: the query record as it was
  EXPECT_EQ(view.tableButtons[1]->tableNumber, 15);
  view.SaveTable(view.tableButtons[1], kFirstTableControl + 1, -1);
  EXPECT_EQ(view.tableButtons[1]->tableNumber, -1);
  CStoliki s;
  s.Open(1);
  s.LoadAll(1);
  EXPECT_EQ(s.tableCount, 0);
  s.Close();
}

TEST_F(HallView, NewTablesGetTheSmallestFreeNumberAndPlacesStayOnThePlan) {
  struct Case {
    std::vector<int> numbers;
    int want;
  };
  const Case cases[] = {{{}, 1}, {{3, 4}, 1}, {{1, 2, 5}, 3}};
  for (const Case& c : cases) {
    OvWidokStolikow view;
    DetachedButtons buttons(view);
    for (size_t i = 0; i < c.numbers.size(); ++i) view.tableButtons[i]->SetNumber(c.numbers[i]);
    EXPECT_EQ(view.NextFreeTableNumber(), c.want);
  }
  TableRecord edge = Table(1, 1, 1);
  edge.x = 80;  // column 82
  edge.width = 8;
  edge.y = 0;
  edge.height = 3;
  StoreTables({edge});
  OvWidokStolikow view;
  DetachedButtons buttons(view);
  view.SetHall(1);
  view.MoveResizeTable(0, 0, 1, 0);  // nothing selected
  EXPECT_STREQ(HostTestPlayedSounds(1), "tones:400/200/0;");
  view.SelectTable(view.tableButtons[0]);
  view.MoveResizeTable(0, 0, 1, 0);  // 82 + 9 = 91 > 90
  EXPECT_STREQ(HostTestPlayedSounds(1), "tones:400/200/0;");
  EXPECT_EQ(+Stored(1, 1).width, 8);
  view.MoveResizeTable(-1, 1, 0, 0);
  EXPECT_STREQ(HostTestPlayedSounds(1), "");
  EXPECT_EQ(std::vector<int>({Stored(1, 1).x, Stored(1, 1).y}), std::vector<int>({79, 1}));
  view.SelectTable(view.tableButtons[0]);
  view.MoveResizeTable(0, 0, 0, 0);  // back to the slot's own place: zeros
  EXPECT_EQ(std::vector<int>({Stored(1, 1).x, Stored(1, 1).width}), std::vector<int>({0, 0}));
}

TEST_F(HallView, HallsStepAndChooseAmongTheHallsWithTables) {
  uint32_t mask[4] = {(1u << 2) | (1u << 5) | (1u << 9), 0, 0, 0};
  struct Case {
    int from, direction, want;
  };
  const Case cases[] = {{9, 1, 2}, {2, -1, 9}, {3, 1, 2}, {3, -1, 9}, {5, 1, 9}, {5, -1, 2}};
  for (const Case& c : cases) EXPECT_EQ(NextHall(c.from, mask, c.direction), c.want) << c.from << " " << c.direction;
  const uint32_t none[4] = {};
  EXPECT_EQ(NextHall(1, none, 1), -1);
  CSala2Text all(nullptr, nullptr);
  EXPECT_EQ(all.count, 99);
  EXPECT_EQ(all.HallAt(-1), 99);
  EXPECT_EQ(all.HallAt(99), 1);
  EXPECT_EQ(all.PositionOf(42), 41);
  CSala2Text some(mask, nullptr);
  EXPECT_EQ(some.HandleEvent12(-1), 3);
  EXPECT_STREQ(reinterpret_cast<const char*>(some.HandleEvent12(1)), "\x01" "c\x01" "05");
  // The chooser's place beside or under the calling control.
  const HostPlacement control{55, 1, 6, 2}, chooser{0, 0, 69, 14};
  const HostPlacement beside = PlaceChooser(1, false, control, chooser);
  const HostPlacement left = PlaceChooser(1, true, control, chooser);
  const HostPlacement under = PlaceChooser(2, false, control, chooser);
  EXPECT_EQ(std::vector<int>({beside.x, beside.y, left.x, under.x, under.y}), std::vector<int>({-8, -5, -14, 24, 3}));
  // The chooser of twelve lines, ready to run over the halls.
  {
    HostThunk* rows = HostMakeThunk(&some, kHallRowsSlot);
    CWyborSalPrzyciskowy chooser(rows, &some, 0, 0);
    EXPECT_EQ(chooser.Lines(), 12);
    EXPECT_NE(chooser.Prepare(), 0);
    ReleaseButtonListDialog(&chooser);
    HostReleaseThunk(rows);
  }
  // The chooser's page: the third button is hall 9.
  ASSERT_EQ(HostTestSetDialogScript("expect-text 16644 \"09\"\nclick 16644\n"), 0);
  EXPECT_EQ(ChooseHall(2, mask, nullptr, 0, 0), 9);
  EXPECT_STREQ(HostTestDialogFailures(0), "");
  EXPECT_EQ(ChooseHall(2, mask, nullptr, 0, 0), -1);  // the script ran out: cancelled
}

TEST_F(HallView, WaiterTablesAreMarkedHallByHall) {
  StoreTables({Table(1, 1, 1), Table(1, 2, 2), Table(1, 3, 3), Table(2, 20, 1)});
  // Mark all of hall 1 ("WSZYSTKO"), go to hall 2 and mark its table, leave.
  ASSERT_EQ(HostTestSetDialogScript("png 32201-start.png\nclick 17414\npng 32201-all.png\nclick 18688\n"
                                    "expect-text 17931 \"Jan\"\nclick 17665\nend 17409\n"),
            0);
  EXPECT_EQ(ChooseOperatorTables(1, 7, "Jan"), 17409);
  EXPECT_STREQ(HostTestDialogFailures(0), "");
  for (int t : {1, 2, 3}) EXPECT_EQ(CStoliki::IsOperatorTable(7, 1, t), 1) << t;
  EXPECT_EQ(CStoliki::IsOperatorTable(7, 2, 20), 1);
  platform::Image start = platform::Image::LoadPng((pictures_ / "32201-start.png").string());
  platform::Image all = platform::Image::LoadPng((pictures_ / "32201-all.png").string());
  ASSERT_FALSE(start.Empty());
  ASSERT_FALSE(all.Empty());
  // The hall keys above and below the hall's number show their arrows (their
  // texts give way to the pictures): the next hall's up, the previous one's
  // down, each at its head and its shaft.
  const std::pair<int, int> arrows[] = {{840, 164}, {848, 175}, {840, 268}, {848, 257}};
  for (const auto& [x, y] : arrows)
    EXPECT_EQ(start.PixelArgb(x, y) & 0xFFFFFFu, 0x3C96E6u) << x << "," << y;
  // A view-mode plan leaves its picture in the cache for the next time.
  int32_t rects[4];
  ASSERT_GT(HostScreenRects(rects, 1), 0);
  char cache[64];
  std::snprintf(cache, sizeof cache, "%02d-%dx%d.jpg", 1, rects[2] - rects[0], rects[3] - rects[1]);
  EXPECT_TRUE(fs::exists(module_ / "SALA" / "GOTOWE" / cache));
  // A cache that does not read is rendered and written again.
  std::ofstream(module_ / "SALA" / "GOTOWE" / cache, std::ios::binary) << "not a jpeg";
  // "WSZYSTKO" again on a hall where every table is marked unmarks them.
  ASSERT_EQ(HostTestSetDialogScript("click 17414\nend 17409\n"), 0);
  EXPECT_EQ(ChooseOperatorTables(1, 7, "Jan"), 17409);
  for (int t : {1, 2, 3}) EXPECT_EQ(CStoliki::IsOperatorTable(7, 1, t), 0) << t;
  EXPECT_EQ(CStoliki::IsOperatorTable(7, 2, 20), 1);
  EXPECT_FALSE(platform::LoadPicture((module_ / "SALA" / "GOTOWE" / cache).string()).Empty());
}

// Every key of the operator-table screen pressed for waiter 7 (hall 1:
// tables 1 to 3, hall 2: table 20): a table's button marks it, a second
// press unmarks it, "WSZYSTKO" marks the hall, the hall keys and the
// chooser change the hall shown (what was marked is kept), the captions do
// nothing; the screen stays open until its exit.
TEST_F(HallView, EveryKeyOfTheOperatorTablesScreenDoesItsOwn) {
  struct Case {
    std::string what;
    std::string steps;
    std::vector<int> marked;  // the hall and table of each table marked afterwards, in pairs
  };
  const std::vector<Case> cases = {
      {"a table", "click 17666\n", {1, 2}},
      {"a table twice", "click 17666\nclick 17666\n", {}},
      {"an empty slot is not offered", "expect-state 17700 0x800 1\n", {}},
      {"WSZYSTKO", "click 17414\n", {1, 1, 1, 2, 1, 3}},
      {"Nast: the next hall", "click 17665\nclick 18688\nexpect-text 17928 \"\\x01c\\x0102\"\nclick 17665\n",
       {1, 1, 2, 20}},
      {"Pop: round to the last hall", "click 20736\nexpect-text 17928 \"\\x01c\\x0102\"\nclick 17665\n", {2, 20}},
      {"the hall number: the halls with tables", "click 17928\nexpect-text 16643 \"02\"\n"
                                                 "click 16643\nexpect-text 17928 \"\\x01c\\x0102\"\nclick 17414\n",
       {2, 20}},
      {"the captions", "click 17926\nclick 17930\nclick 17931\nexpect-text 17931 \"Jan\"\n", {}},
  };
  StoreTables({Table(1, 1, 1), Table(1, 2, 2), Table(1, 3, 3), Table(2, 20, 1)});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(TheFloorOperatorTables().ClearOperatorTables(7), 1);
    HostTestSetDialogScript(nullptr);
    ASSERT_EQ(HostTestSetDialogScript((c.steps + "expect-text 17930 \"\\x01c\\x01WYBIERZ STOLIKI DLA:\"\n"
                                                 "end 17409\n").c_str()), 0);
    EXPECT_EQ(ChooseOperatorTables(1, 7, "Jan"), 17409);
    EXPECT_STREQ(HostTestDialogFailures(0), "");
    std::vector<int> marked;
    for (auto [hall, table] : {std::pair{1, 1}, {1, 2}, {1, 3}, {2, 20}})
      if (CStoliki::IsOperatorTable(7, hall, table)) marked.insert(marked.end(), {hall, table});
    EXPECT_EQ(marked, c.marked);
  }
}

TEST_F(HallView, ThePlansBitmapsAndContextsAreFreedWhenThePlanCloses) {
  const char* kSource = "..\\edytor_stolikow.cpp";
  ASSERT_EQ(OvGdiMonLiveObjectsFrom(kSource), 0);
  {
    OvWidokStolikow view;
    HallBitmap plan = view.RenderHallBitmap(400, 300, -1);
    ASSERT_FALSE(plan.Empty());
    // Only the bitmap outlives the painting: its contexts and brush are gone.
    char report[256];
    OvGdiMonLiveReport(report, sizeof report);
    EXPECT_EQ(OvGdiMonLiveObjectsFrom(kSource), 1) << report;
    EXPECT_NE(std::string(report).find(" bitmap 400x300\n"), std::string::npos) << report;
    HallBitmap none;
    EXPECT_EQ(view.RenderInto(none, -1), 0);
    for (int width : {0, -1, 50000}) EXPECT_TRUE(view.RenderHallBitmap(width, 300, -1).Empty()) << width;
    plan = view.RenderHallBitmap(200, 100, -1);  // the first one is freed
    EXPECT_EQ(OvGdiMonLiveObjectsFrom(kSource), 1);
  }
  EXPECT_EQ(OvGdiMonLiveObjectsFrom(kSource), 0);
  // A screen that paints its plan (rendered, then from the cache) leaves
  // nothing behind.
  WriteBox(module_ / "SALA" / "01.png", 100, 100, RGB(255, 0, 0));
  StoreTables({Table(1, 1, 1)});
  for (int run = 0; run < 2; ++run) {
    ASSERT_EQ(HostTestSetDialogScript("click 17414\nend 17409\n"), 0);
    EXPECT_EQ(ChooseOperatorTables(1, 7, "Jan"), 17409);
    EXPECT_STREQ(HostTestDialogFailures(0), "");
    char report[256];
    OvGdiMonLiveReport(report, sizeof report);
    EXPECT_EQ(OvGdiMonLiveObjectsFrom(kSource), 0) << run << "\n" << report;
  }
}

TEST_F(HallView, NoHallWithTablesGivesTheMessageAndNoScreen) {
  EXPECT_EQ(ChooseOperatorTables(1, 7, "Jan"), -1);
  ASSERT_EQ(HostTestBoxCount(0), 1);
  EXPECT_NE(std::string(HostTestBoxText(0, 1)).find("Na żadnej sali nie ma jeszcze stolików!"), std::string::npos);
}

}  // namespace
