#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "floor_fixture.h"
#include "floor_helpers.h"
#include "hostapi/host_slots.h"
#include "module/orders/rachunki.h"
#include "module/core/register_catalogue.h"
#include "module/core/registers.h"
#include "module/floor/hall_edit.h"
#include "module/floor/hall_editor.h"
#include "module/floor/hall_view.h"
#include "module/floor/stoliki.h"
#include "module/templates/templates.h"
#include "platform/canvas.h"

namespace {

using namespace mesora;
namespace fs = std::filesystem;

using test::WriteBox;

// Pixels of the editor screen: cells of 9 x 20 under a title of 26; the
// plan (17427) starts at cell (2, 4) and is 792 x 420.
constexpr int kPlanLeftPx = 2 * 9, kPlanTopPx = 26 + 4 * 20;

using test::Table;

class HallEditor : public test::FloorTest {
 protected:
  void SetUp() override {
    test::FloorTest::SetUp();
    ASSERT_EQ(HostSetTemplateBlock(GetDialogTemplateBlock()), 0);
    module_ = folder_ / "WTYCZKI" / "MESORA";
    WriteBox(module_ / "ELEMENTY" / "box.png", 100, 100, RGB(0, 200, 0));
    pictures_ = fs::path(MESORA_BIN_DIR) / "pictures" / "floor";
    fs::create_directories(pictures_);
    HostTestSetPictureFolder(pictures_.string().c_str());
  }
  void TearDown() override {
    HostTestSetPictureFolder(nullptr);
    HostTestSetDialogScript(nullptr);
    HostTestInjectFailures(3, 0);
    test::FloorTest::TearDown();
  }
  // Runs the editor on the script (which leaves it by its exit key).
  static void RunEditor(const std::string& script) {
    ASSERT_EQ(HostTestSetDialogScript((script + "key W\n").c_str()), 0);
    EXPECT_EQ(OpenHallEditor(), kExitKey);
    EXPECT_EQ(std::string(HostTestDialogFailures(0)), "");
  }
  static std::vector<std::string> Boxes() {
    std::vector<std::string> all;
    for (int i = 0; i < HostTestBoxCount(0); ++i) all.emplace_back(HostTestBoxText(i, 1));
    return all;
  }
  static std::vector<int> TablesOf(int hall) {
    CStoliki s;
    std::vector<int> numbers;
    if (s.Open(1) != 1) return numbers;
    s.LoadAll(hall);
    for (int i = 0; i < s.tableCount; ++i) numbers.push_back(s.tables[i].table);
    s.Close();
    std::sort(numbers.begin(), numbers.end());
    return numbers;
  }
  static std::vector<HallElementRecord> Elements() {
    CPlikElementow file;
    file.LoadHall(1);
    return std::vector<HallElementRecord>(&file.elements[0], &file.elements[0] + file.elementCount);
  }
  static void AppendBill(int ident, int hall, int table) {
    OrderHeaderRecord h{};
    h.IdentDok = ident;
    h.NrZamowienia = static_cast<int16_t>(ident);
    h.NrSali = static_cast<int16_t>(hall);
    h.NrStolika = static_cast<int16_t>(table);
    char name[260] = {};
    ASSERT_TRUE(HostBuildRegisterFileName(GASTRO_RACHUNKI, name, "MMM", ".UNR", 'U'));
    ASSERT_EQ(Nowy_rekord(nullptr, nullptr, nullptr, nullptr, name, GASTRO_RACHUNKI, ModuleDescriptor(1269), &h, -1), 0);
  }
  fs::path module_;
  fs::path pictures_;
};

TEST_F(HallEditor, DragTurnAndPaintTheSelectedElement) {
  test::StoreElements({test::ElementRecord(1, 1, 1, "box.png")});
  // The box covers plan pixels 346..445 x 160..259 (centre 396, 210).
  std::ifstream in(std::string(MESORA_SOURCE_DIR) + "/demo/scripts/hall-editor-decor.txt");
  const std::string script{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_FALSE(script.empty());
  ASSERT_EQ(HostTestSetDialogScript(script.c_str()), 0);
  EXPECT_EQ(OpenHallEditor(), kExitKey);
  EXPECT_EQ(std::string(HostTestDialogFailures(0)), "");
  const std::vector<HallElementRecord> e = Elements();
  ASSERT_EQ(e.size(), 1u);
  // 10000 x 428 / 792 - 10000 x 348 / 792, each truncated.
  EXPECT_EQ(std::vector<int>({e[0].x, e[0].y, e[0].rotation}), std::vector<int>({6011, 5000, 45000}));
  const platform::Image png = platform::Image::LoadPng((pictures_ / "hall-editor-turned.png").string());
  ASSERT_FALSE(png.Empty());
  // The centre is now (476, 210); turned by 45° the box's left-top and
  // right-bottom corners lie 70 pixels left and right of it, its
  // right-top corner 70 above.
  auto at = [&](int x, int y) { return png.Pixel(kPlanLeftPx + x, kPlanTopPx + y); };
  EXPECT_EQ(at(406, 210), kHandleColour);
  EXPECT_EQ(at(546, 210), kHandleColour);
  EXPECT_EQ(at(476, 140), kHandleColour);
  EXPECT_EQ(at(476, 210), RGB(0, 200, 0));  // no handle at the centre
  EXPECT_EQ(at(150, 350), kPlanGrey);
}

// A drag step on the screen shows what the whole plan painted again shows:
// the box (layer 1, pixels 187..286 x 160..259) dragged by its left band
// (away from its handles)
// under a half-transparent turned lid and a small turned box above it
// looks, before the button is let go, as the plan painted after the drop.
TEST_F(HallEditor, ADragStepShowsWhatTheWholePlanShowsAfterTheDrop) {
  WriteBox(module_ / "ELEMENTY" / "lid.png", 80, 60, RGB(220, 30, 30) | 0x80000000);
  test::StoreElements({test::ElementRecord(1, 1, 1, "box.png", 3000, 5000),
                       test::ElementRecord(1, 2, 2, "lid.png", 4500, 5000, 1000, 1000, 30000),
                       test::ElementRecord(1, 3, 3, "box.png", 3800, 3500, 500, 500, 45000)});
  RunEditor(
      "press 17427 237 210\nrelease 17427 237 210\npress 17427 187 180\ntick 60\nmove 17427 217 182\n"
      "tick 60\nmove 17427 247 184\npng hall-editor-drag-step.png\nrelease 17427 247 184\n"
      "png hall-editor-drag-end.png\n");
  const platform::Image step = platform::Image::LoadPng((pictures_ / "hall-editor-drag-step.png").string());
  const platform::Image end = platform::Image::LoadPng((pictures_ / "hall-editor-drag-end.png").string());
  ASSERT_FALSE(step.Empty());
  ASSERT_EQ(std::vector<int>({step.Width(), step.Height()}), std::vector<int>({end.Width(), end.Height()}));
  int differ = 0;
  for (int y = 0; y < step.Height(); ++y)
    for (int x = 0; x < step.Width(); ++x) differ += step.PixelArgb(x, y) != end.PixelArgb(x, y) ? 1 : 0;
  EXPECT_EQ(differ, 0);
  // The box moved 60 pixels right: its centre stands under the lid.
  const std::vector<HallElementRecord> e = Elements();
  ASSERT_EQ(e.size(), 3u);
  EXPECT_EQ(e[0].x, 3000 + 10000 * 247 / 792 - 10000 * 187 / 792);
  EXPECT_EQ(end.Pixel(kPlanLeftPx + 150, kPlanTopPx + 300), kPlanGrey);
  EXPECT_NE(end.Pixel(kPlanLeftPx + 297, kPlanTopPx + 212), kPlanGrey);
}

TEST_F(HallEditor, APressOnTheEmptyPlanInsertsAPictureOrATable) {
  RunEditor(
      // The chooser opens on the table types, the last kind chosen.
      "press 17427 100 300\nrelease 17427 100 300\n"
      "expect-state 17665 0x800 1\nclick 17930\nexpect-state 17765 0x800 1\nclick 17665\n"
      // A picture was chosen last: its pane first.
      "press 17427 600 100\nrelease 17427 600 100\n"
      "expect-state 17765 0x800 1\nclick 17931\nclick 17770\n");
  const std::vector<HallElementRecord> e = Elements();
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(std::vector<int>({e[0].x, e[0].y, e[0].scaleX, e[0].scaleY, e[0].rotation, e[0].layer}),
            std::vector<int>({1262, 7142, 250, 250, 0, 1}));
  EXPECT_STREQ(e[0].picture, "box.png");
  CStoliki s;
  ASSERT_EQ(s.Open(1), 1);
  TableRecord t = Table(1, 1, 0);
  s.FindRecord(&t);
  s.Close();
  // Round (appearance 1) with 5 seats, centred on the press: cells
  // 600 / 9 - 4 = 62 from the plan's left, 100 / 20 - 1 = 4 from its top.
  EXPECT_EQ(std::vector<int>({t.appearance, t.seats, t.x, t.y}), std::vector<int>({1, 5, 62, 4}));
}

// A table moved step by step stands, after every step, once on the plan:
// at its new place, with nothing left where it stood before.
TEST_F(HallEditor, ATableMovedStepByStepIsPaintedOnceAtItsNewPlace) {
  TableRecord t = Table(1, 1, 1, 2, 4);
  t.x = 10;
  t.y = 5;
  t.width = 8;
  t.height = 3;
  test::StoreTables({t});
  // The table covers plan pixels 90..161 x 100..159; a press selects it,
  // then two steps right (28186), painted after each.
  RunEditor("press 17427 120 130\nrelease 17427 120 130\nclick 28186\npng hall-editor-step-1.png\n"
            "click 28186\npng hall-editor-step-2.png\n");
  for (int step = 1; step <= 2; ++step) {
    SCOPED_TRACE(step);
    const platform::Image png =
        platform::Image::LoadPng((pictures_ / ("hall-editor-step-" + std::to_string(step) + ".png")).string());
    ASSERT_FALSE(png.Empty());
    auto at = [&](int x, int y) { return png.Pixel(kPlanLeftPx + x, kPlanTopPx + y); };
    const int left = 90 + 9 * step, right = 162 + 9 * step;
    // Left of the table's new place the plan is bare; its new right edge
    // has the table's face.
    for (int x = 88; x < left - 2; x += 3) EXPECT_EQ(at(x, 130), kPlanGrey) << x;
    EXPECT_NE(at(right - 4, 130), kPlanGrey);
    EXPECT_EQ(at(right + 3, 130), kPlanGrey);
  }
  CStoliki s;
  ASSERT_EQ(s.Open(1), 1);
  TableRecord stored = Table(1, 1, 0);
  s.FindRecord(&stored);
  s.Close();
  EXPECT_EQ(+stored.x, 12);
}

TEST_F(HallEditor, NumbersAreCheckedBeforeATableIsRenumbered) {
  // Table 11 has no slot on the plan, yet its number is taken.
  test::StoreTables({Table(1, 5, 1), Table(1, 7, 2), Table(2, 8, 1), Table(1, 11, 78)});
  RunEditor(
      "click 17412\nclick 17665\nexpect-text 17665 \"5\"\n"
      "set 17665 \"0\"\nkey F12\nset 17665 \"1000\"\nkey F12\nset 17665 \"7\"\nkey F12\n"
      "set 17665 \"8\"\nkey F12\nset 17665 \"11\"\nkey F12\nset 17665 \"9\"\nkey F12\n");
  const std::vector<std::string> boxes = Boxes();
  const std::vector<std::string> want = {"Liczba jest nieprawidłowa lub\nspoza dopuszczalnego zakresu!",
                                         "Liczba jest nieprawidłowa lub\nspoza dopuszczalnego zakresu!",
                                         "Numer 7 został już wykorzystany!", "Stolik nr 8 jest już na sali 2!",
                                         "Numer 11 został już wykorzystany!"};
  EXPECT_EQ(boxes, want);
  EXPECT_EQ(TablesOf(1), (std::vector<int>{7, 9, 11}));
}

TEST_F(HallEditor, TablesWithOpenOrdersAreNeitherRenumberedNorDeleted) {
  test::StoreTables({Table(1, 5, 1), Table(1, 7, 2)});
  AppendBill(1, 1, 7);
  RunEditor(
      "click 17412\nclick 17666\nset 17665 \"9\"\nkey F12\n"
      "click 17411\nclick 28198\n"
      // Table 5 has none: it goes.
      "click 17665\nclick 28198\n");
  const std::vector<std::string> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0], "Na stoliku 7 są otwarte zamówienia.\nNie można zmienić jego numeru!");
  EXPECT_EQ(boxes[1], "Na stoliku 7 są otwarte zamówienia.\nNie można go usunąć!");
  EXPECT_EQ(TablesOf(1), (std::vector<int>{7}));
}

TEST_F(HallEditor, AFailedRenumberingKeepsTheTable) {
  test::StoreTables({Table(1, 5, 1)});
  HostTestInjectFailures(3, 1);
  RunEditor("click 17412\nclick 17665\nset 17665 \"9\"\nkey F12\n");
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"Nie udało się zapisać stolika z nowym numerem!"}));
  EXPECT_EQ(TablesOf(1), (std::vector<int>{5}));
}

TEST_F(HallEditor, AnotherHallDropsTheSelections) {
  // Each hall has an element and a table in the same places.
  test::StoreElements({test::ElementRecord(1, 1, 1, "box.png"), test::ElementRecord(2, 1, 1, "box.png")});
  test::StoreTables({Table(1, 3, 1), Table(2, 3, 1)});
  // What was selected on one hall is not deleted on the next; the halls
  // stop at 1 (and at 99).
  RunEditor(
      "press 17427 400 230\nrelease 17427 400 230\nclick 18688\nclick 28198\n"
      "click 17665\nclick 20736\nclick 20736\nclick 28198\n");
  CPlikElementow all;
  all.LoadHall(0);
  EXPECT_EQ(all.elementCount, 2);
  EXPECT_EQ(TablesOf(1), (std::vector<int>{3}));
  EXPECT_EQ(TablesOf(2), (std::vector<int>{3}));
}

TEST_F(HallEditor, TypesDescriptionsAndBackgroundsOfTheHall) {
  test::StoreTables({Table(1, 5, 1)});
  WriteBox(module_ / "SALA" / "01.png", 20, 20, RGB(200, 0, 0));
  RunEditor(
      // The first press selects the table, the second opens its types.
      "click 17665\nclick 17665\nclick 17781\n"
      "click 17422\nclick 17665\nset 17665 \"Przy oknie\"\nkey F12\n"
      "answer 20483\nclick 17426\nanswer 20489\nclick 17426\n");
  CStoliki s;
  ASSERT_EQ(s.Open(1), 1);
  TableRecord t = Table(1, 5, 0);
  s.FindRecord(&t);
  s.Close();
  EXPECT_EQ(std::vector<int>({t.appearance, t.seats}), std::vector<int>({2, 0}));
  EXPECT_STREQ(t.description, "Przy oknie");
  EXPECT_FALSE(fs::exists(module_ / "SALA" / "01.png"));
  const std::vector<std::string> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0], "Czy na pewno wykasować plan dla tej sali?");
}

// Every key of the editor pressed with table 5 selected (slot 13, the
// plan's second row, stored without a place of its own): each arrow moves
// or sizes it by one step as stored (a size below the slot's is refused),
// the turns and layers are refused for a table, delete removes it; the
// mode keys give their hints, the touch key turns over, the hall keys
// change the hall shown, the choosers open; the editor stays open through
// all of them (only the exit key ends it).
TEST_F(HallEditor, EveryKeyDoesItsOwnAndTheEditorStays) {
  struct Geometry {
    int x, y, w, h;
    bool operator==(const Geometry&) const = default;
  };
  struct Case {
    std::string what;
    std::string steps;
    Geometry after;           // table 5's stored place (x -1: gone)
    std::string box = "";     // the first line of the one box shown, "" none
    std::string file = "";    // the file chooser's answer
  };
  const Geometry slot{0, 0, 0, 0};  // no place stored: the slot's
  const std::string select = "click 17677\n";
  const std::string refused = "Akcja niedozwolona dla stolika.\nZaznacz inny element!";
  const std::string hint1 = "\\x01c\\x01\\x02DODAWANIE STOLIKÓW:\\x01 kliknij w miejscu, gdzie ma stać stolik\\n"
                            "\\x01c\\x01\\x02USTAWIANIE STOLIKÓW:\\x01 kliknij na stoliku, a potem na strzałkach by "
                            "zmienić jego położenie lub rozmiar";
  const fs::path picture = folder_ / "tlo.png";
  WriteBox(picture, 40, 30, RGB(0, 0, 200));
  const std::vector<Case> cases = {
      {"left", select + "click 28185\n", {7, 3, 8, 3}},
      {"right", select + "click 28186\n", {9, 3, 8, 3}},
      {"wider", select + "click 28188\n", {8, 3, 9, 3}},
      // Back at the slot's own place and size: stored as the slot's.
      {"narrower after wider", select + "click 28188\nclick 28187\n", slot},
      {"narrower than the slot", select + "click 28187\n", slot},
      {"down", select + "click 28189\n", {8, 4, 8, 3}},
      {"up", select + "click 28190\n", {8, 2, 8, 3}},
      {"higher, growing upwards", select + "click 28192\n", {8, 2, 8, 4}},
      {"lower after higher", select + "click 28192\nclick 28191\n", slot},
      {"lower than the slot", select + "click 28191\n", slot},
      {"a layer down", select + "click 28193\n", slot, refused},
      {"a layer up", select + "click 28194\n", slot, refused},
      {"a turn", select + "click 28195\n", slot, refused},
      {"a turn back", select + "click 28196\n", slot, refused},
      {"the properties", select + "click 28197\nexpect-text 0 \"Właściwości stolika\"\nend 0x5002\n", slot},
      {"the properties with nothing selected", "click 28197\n", slot, "Najpierw zaznacz element lub stolik!"},
      {"delete", select + "click 28198\n", {-1, 0, 0, 0}},
      {"delete with nothing selected", "click 28198\n", slot},
      {"Numery", "click 17412\nexpect-text 17930 \"\\x01c\\x01\\x02NUMEROWANIE STOLIKÓW:\\x01 klinij na stoliku, "
                 "by zmienić jego numer\"\n", slot},
      {"Opis", "click 17422\nexpect-text 17930 \"\\x01c\\x01\\x02OPISYWANIE STOLIKÓW:\\x01 klinij na stoliku, by "
               "zmienić jego opis\"\n", slot},
      {"Stoliki after Opis", "click 17422\nclick 17411\nexpect-text 17930 \"" + hint1 + "\"\n", slot},
      {"the touch key", "expect-text 17410 \"\\x01c\\x01Ekr.dotyk\"\nclick 17410\n"
                        "expect-text 17410 \"\\x01c\\x01Klawiat.\"\nclick 17410\n"
                        "expect-text 17410 \"\\x01c\\x01Ekr.dotyk\"\n", slot},
      {"the next hall and back", "click 18688\nexpect-text 17928 \"\\x01c\\x0102\"\nclick 20736\n"
                                 "expect-text 17928 \"\\x01c\\x0101\"\n", slot},
      {"the hall number", "click 17928\nexpect-text 0 \"Wybierz salę\"\nend 0x5002\n", slot},
      {"Tło sali", "click 17425\n", slot, "", picture.string()},
      {"Bez tła answered no", "answer 20483\nclick 17426\n", slot, "Czy na pewno wykasować plan dla tej sali?"},
      {"the label and the hint", "click 17926\nclick 17930\n", slot},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int t : TablesOf(1)) {
      CStoliki s;
      ASSERT_EQ(s.Open(1), 1);
      TableRecord r = Table(1, t, 0);
      ASSERT_EQ(s.DeleteTable(&r), 1);
      s.Close();
    }
    test::StoreTables({Table(1, 5, 13)});
    fs::remove_all(module_ / "SALA");
    HostTestClearBoxes(0);
    HostTestQueueChosenFile(nullptr);
    if (!c.file.empty()) HostTestQueueChosenFile(c.file.c_str());
    HostTestSetDialogScript(nullptr);
    RunEditor(c.steps + "expect-text 0 \"Stoliki\"\n");
    CStoliki s;
    ASSERT_EQ(s.Open(1), 1);
    TableRecord t = Table(1, 5, 0);
    t.slot = -1;
    s.FindRecord(&t);
    s.Close();
    const Geometry g = t.slot != -1 ? Geometry{t.x, t.y, t.width, t.height} : Geometry{-1, 0, 0, 0};
    EXPECT_EQ(std::vector<int>({g.x, g.y, g.w, g.h}), std::vector<int>({c.after.x, c.after.y, c.after.w, c.after.h}));
    const std::vector<std::string> boxes = Boxes();
    ASSERT_EQ(boxes.size(), c.box.empty() ? 0u : 1u);
    if (!c.box.empty()) EXPECT_EQ(boxes[0], c.box);
    EXPECT_EQ(fs::exists(module_ / "SALA" / "01.png"), !c.file.empty());
  }
  HostTestQueueChosenFile(nullptr);
}

}  // namespace
