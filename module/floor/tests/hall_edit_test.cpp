/*
 * Drives the hall view's editing without the editor dialog: presses, drags, arrow steps, property
 * dialogs run by a script, and repainting during a drag. Most tests store records in hall 1, load
 * them into a view, act on it directly or through its plan button, and read the record back from
 * the file, so both the view's state and the stored result are checked. The Buttons object
 * declared right after each view is destroyed first and takes its table buttons away before the
 * view goes.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "floor_fixture.h"
#include "floor_helpers.h"
#include "hostapi/host_slots.h"
#include "module/floor/hall_edit.h"
#include "module/floor/hall_view.h"
#include "module/templates/templates.h"
#include "platform/canvas.h"

namespace {

using namespace mesora;
namespace fs = std::filesystem;

using test::WriteBox;

// The plan at 1000 x 1000 pixels: a pixel is 10 plan units, so an element
// of a 100 x 100 picture at (5000, 5000) covers pixels 450..549.
class HallEdit : public test::FloorTest {
 protected:
  void SetUp() override {
    test::FloorTest::SetUp();
    ASSERT_EQ(HostSetTemplateBlock(GetDialogTemplateBlock()), 0);
    module_ = folder_ / "WTYCZKI" / "MESORA";
    WriteBox(module_ / "ELEMENTY" / "box.png", 100, 100, RGB(0, 255, 0));
    HostTestPlayedSounds(1);
  }
  void TearDown() override {
    HostTestSetDialogScript(nullptr);
    HostTestInjectFailures(3, 0);
    test::FloorTest::TearDown();
  }
  void Load(OvWidokStolikow& view) {
    view.LoadHall(1);
    view.pixelWidth = view.pixelHeight = 1000;
  }
  static HallElementRecord Box(int id, int layer, int x = 5000, int y = 5000, int scaleX = 1000, int scaleY = 1000) {
    return test::ElementRecord(1, id, layer, "box.png", x, y, scaleX, scaleY);
  }
  // Reads the file through an object of its own, so the result is what was saved and not what a
  // view holds in memory. An id that hall 1 does not have gives a zeroed record, which tests take
  // as nothing stored.
  static HallElementRecord Stored(int id) {
    CPlikElementow file;
    file.LoadHall(1);
    for (int i = 0; i < file.elementCount; ++i)
      if (file.elements[i].id == id) return file.elements[i];
    return HallElementRecord{};
  }
  static std::string LastBox() {
    const int n = HostTestBoxCount(0);
    return n > 0 ? std::string(HostTestBoxText(n - 1, 1)) : std::string();
  }
  fs::path module_;
};

using Buttons = test::DetachedButtons;

TEST(HallEditGeometry, HandlesBandAndInsideOfARectangle) {
  struct Editor : GrEdytor {
    int Count() override { return 0; }
    int GetItem(int, ElementDrawInfo*, uint8_t) override { return 0; }
    uint32_t GetItemGeometry(int, ElementGeometry*) override { return 0; }
    uint32_t GetLimits(int, ElementGeometry*) override { return 0; }
    uint32_t SetItemGeometry(int, ElementGeometry*) override { return 0; }
  } e;
  e.handleWidth = e.handleHeight = 12;
  e.bandWidth = e.bandHeight = 10;
  const ElementDrawInfo r{100, 100, 200, 160, 0, kAnchorCentre};
  struct Case {
    int x, y, preferred, want;
  };
  // Handles are numbered row by row from the left-top 0 to the right-bottom 8; -1 is the frame
  // band, -2 the inside and -3 nothing. A square of 12 reaches 6 pixels before its point, so (94,
  // 94) hits handle 0 and (93, 93) misses. The band of 10 ends 4 pixels past the edge: with the
  // right edge at 200, x = 204 is on it and 205 is not.
  const Case cases[] = {
      {100, 100, -3, 0}, {150, 100, -3, 1}, {205, 165, -3, 8}, {94, 94, -3, 0}, {93, 93, -3, -3},
      {150, 130, -3, 4}, {120, 120, -3, -2}, {104, 120, -3, -1}, {96, 120, -3, -1}, {94, 120, -3, -3},
      {204, 140, -3, -1}, {205, 140, -3, -3}, {150, 164, -3, 7}, {120, 157, -3, -1}};
  for (const Case& c : cases) EXPECT_EQ(e.HandleAt(c.x, c.y, r, c.preferred), c.want) << c.x << "," << c.y;
  // Overlapping squares: the preferred handle wins.
  const ElementDrawInfo small{100, 100, 108, 108, 0, kAnchorCentre};
  // The point is at most 4 pixels across and down from all nine handle points, so every square
  // covers it. With nothing preferred the lowest number, 0, comes back, not the centre handle
  // whose point it is.
  EXPECT_EQ(e.HandleAt(104, 104, small, -3), 0);
  EXPECT_EQ(e.HandleAt(104, 104, small, 8), 8);
  // The kind is two bits: 1 scales across, 2 down. Corners have both, edge middles one and the
  // centre none.
  const int kinds[] = {3, 2, 3, 1, 0, 1, 3, 2, 3};
  for (int h = 0; h <= 8; ++h) EXPECT_EQ(GrEdytor::HandleKind(h), kinds[h]) << h;
  EXPECT_EQ(GrEdytor::HandleKind(-1), 0);
}

TEST(HallEditGeometry, ScaleLimitsKeepTheProportionOfACorner) {
  struct Case {
    int sx, sy, d0, d1, kind, ok, wantX, wantY;
  };
  // A scale is multiplied by d1 / d0. In the second row a factor of 4 would turn 2000 into 8000,
  // so it is cut to 2.5 and the other scale goes from 1000 to 2500 with it. In the third, 1 / 20
  // would turn 1000 into 50, so the factor stops at 1 / 10. A refused call leaves both scales as
  // they were.
  const Case cases[] = {
      {1000, 1000, 10, 20, 3, 1, 2000, 2000},  // both
      {2000, 1000, 10, 40, 3, 1, 5000, 2500},  // stops where the larger reaches 5000
      {1000, 2000, 20, 1, 3, 1, 100, 200},     // stops where the smaller reaches 100
      {10, 4000, 10, 20, 3, 0, 10, 4000},      // one past the top while the other is below the bottom
      {1000, 1000, 10, 80, 1, 1, 5000, 1000},  // horizontal only, clamped
      {1000, 1000, 10, 5, 2, 1, 1000, 500},    // vertical only
      {1000, 1000, 0, 5, 3, 0, 1000, 1000},    // no distance to scale by
  };
  for (const Case& c : cases) {
    int32_t sx = c.sx, sy = c.sy;
    EXPECT_EQ(GrEdytor::ApplyScaleLimits(&sx, &sy, 100, 5000, c.d0, c.d1, c.kind), c.ok) << c.sx << "x" << c.sy;
    EXPECT_EQ(std::vector<int>({sx, sy}), std::vector<int>({c.wantX, c.wantY})) << c.sx << "x" << c.sy;
  }
  int64_t d = 0;
  // The line runs from the first point through the second, and the third is projected on it.
  // Without a direction, or with the third point on the start, there is no distance to give. In
  // the last call (30, 40) falls on the horizontal line at 30.
  EXPECT_FALSE(GrEdytor::ProjectOnHandleLine(5, 5, 5, 5, 9, 9, &d));
  EXPECT_FALSE(GrEdytor::ProjectOnHandleLine(5, 5, 9, 9, 5, 5, &d));
  ASSERT_TRUE(GrEdytor::ProjectOnHandleLine(0, 0, 10, 0, 30, 40, &d));
  EXPECT_EQ(d, 30);
}

TEST_F(HallEdit, PressesInsideOverlappingElementsWalkDownTheStack) {
  test::StoreElements({Box(1, 1), Box(2, 2, 5200, 5200), Box(3, 3, 9000, 9000)});
  OvWidokStolikow view;
  Buttons buttons(view);
  Load(view);
  // (510, 530) lies inside both 1 and 2, on none of their handles.
  const int want[] = {1, 0, 1, 0};
  // Each press goes to the element below the selected one, and from the lowest back to the top.
  // Index 1 is element 2 on layer 2, index 0 is element 1; element 3 lies elsewhere and must not
  // be picked.
  for (int expected : want) {
    view.OnPress(510, 530);
    view.OnRelease(510, 530);
    EXPECT_EQ(view.selected, expected);
    EXPECT_EQ(view.selectedHandle, -2);
  }
  // Empty plan drops the selection; the element's scale and turn became
  // the defaults for the next one.
  view.elements[1].scaleX = 700;
  // The loop ended on index 0, so this press wraps to index 1, whose changed scale of 700 is then
  // kept in newScaleX.
  view.OnPress(510, 530);
  EXPECT_EQ(view.newScaleX, 700);
  view.OnPress(100, 100);
  EXPECT_EQ(view.selected, -1);
}

TEST_F(HallEdit, DraggingMovesByTheFrameAndScalesByTheHandles) {
  OvWidokStolikow view;
  Buttons buttons(view);
  // The plan button passes mouse input on to the view: kind 1 is a press, 2 a release, and 4 and 8
  // carry positions in between.
  OvTloSaliButton plan(&view);
  struct Step {
    int kind, x, y;
  };
  struct Case {
    const char* what;
    HallElementRecord element;
    std::vector<Step> steps;
    int wantX, wantScaleX, wantScaleY;
  };
  // Dragging by the inside or by the centre handle moves nothing. The band takes hold at the first
  // press: 452 to 502 is 50 pixels, so 5000 becomes 5500. For the corner the distances from the
  // centre are 70 and 141 whole pixels, and 1000 x 141 / 70 gives 2014. In the last case they are
  // 111 and 447, about four times as far; 2000 stops at 5000 and 1000 follows at the same 2.5.
  const Case cases[] = {
      {"inside", Box(1, 1), {{1, 520, 520}, {4, 570, 570}, {2, 570, 570}}, 5000, 1000, 1000},
      {"centre handle", Box(1, 1), {{1, 520, 520}, {2, 520, 520}, {1, 500, 500}, {4, 560, 560}, {2, 560, 560}},
       5000, 1000, 1000},
      {"frame", Box(1, 1), {{1, 452, 520}, {4, 475, 520}, {8, 502, 520}, {2, 502, 520}}, 5500, 1000, 1000},
      {"frame back to the start", Box(1, 1), {{1, 452, 520}, {4, 502, 520}, {4, 452, 520}, {2, 452, 520}}, 5000, 1000,
       1000},
      {"corner", Box(1, 1), {{1, 520, 520}, {2, 520, 520}, {1, 550, 550}, {4, 600, 600}, {2, 600, 600}}, 5000, 2014,
       2014},
      {"corner past 5000", Box(1, 1, 5000, 5000, 2000, 1000),
       {{1, 520, 520}, {2, 520, 520}, {1, 600, 550}, {4, 900, 700}, {2, 900, 700}}, 5000, 5000, 2500},
  };
  for (const Case& c : cases) {
    test::StoreElements({c.element});
    // One view serves all the cases, so the selection, the handle and the file time left by the
    // case before are put back; otherwise the first press could find a handle of an element
    // already selected.
    view.selected = -1;
    view.selectedHandle = -3;
    view.fileTime = -1;
    Load(view);
    const HallElementRecord before = Stored(1);
    for (const Step& s : c.steps) plan.OnMouse(s.kind, s.x, s.y);
    const HallElementRecord after = Stored(1);
    EXPECT_EQ(std::vector<int>({after.x, after.scaleX, after.scaleY}),
              std::vector<int>({c.wantX, c.wantScaleX, c.wantScaleY}))
        << c.what;
    // Where a case ends as it began, the whole record must match byte for byte, so the fields not
    // listed above are covered as well.
    if (c.wantX == before.x && c.wantScaleX == before.scaleX && c.wantScaleY == before.scaleY)
      EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0) << c.what;
    EXPECT_EQ(std::vector<int>({plan.anchorX, plan.anchorY}), std::vector<int>({c.steps.back().x, c.steps.back().y}));
  }
}

TEST_F(HallEdit, ArrowsStepWithinThePlanAndTurnInSixteenths) {
  OvWidokStolikow view;
  Buttons buttons(view);
  struct Case {
    HallElementRecord element;
    int dx, dy, dsx, dsy, turns, repeat;
    int wantX, wantY, wantScaleX, wantScaleY, wantRotation;
  };
  // A place is held within 0..9999 and a scale within 100..5000: a step of 10 from 4995 or 105
  // ends on the limit, not past it. One turn is 22500 thousandths of a degree, 360 / 16, so
  // sixteen of them come round to 0 and not to 360000.
  const Case cases[] = {
      {Box(1, 1, 9990, 10), 1, -1, 0, 0, 0, 1, 9999, 0, 1000, 1000, 0},
      {Box(1, 1), 0, 0, 1, -1, 0, 1, 5000, 5000, 1010, 990, 0},
      {Box(1, 1, 5000, 5000, 4995, 105), 0, 0, 1, -1, 0, 1, 5000, 5000, 5000, 100, 0},
      {Box(1, 1), 0, 0, 0, 0, -1, 1, 5000, 5000, 1000, 1000, -22500},
      {Box(1, 1), 0, 0, 0, 0, 1, 16, 5000, 5000, 1000, 1000, 0},
  };
  for (const Case& c : cases) {
    test::StoreElements({c.element});
    view.fileTime = -1;
    Load(view);
    view.selected = 0;
    for (int i = 0; i < c.repeat; ++i) EXPECT_EQ(view.ArrowAdjust(c.dx, c.dy, c.dsx, c.dsy, 0, c.turns), 1);
    const HallElementRecord s = Stored(1);
    EXPECT_EQ(std::vector<int>({s.x, s.y, s.scaleX, s.scaleY, s.rotation}),
              std::vector<int>({c.wantX, c.wantY, c.wantScaleX, c.wantScaleY, c.wantRotation}));
    EXPECT_EQ(view.newRotation, c.wantRotation);
  }
}

TEST_F(HallEdit, ArrowsOnATableOrWithNothingSelected) {
  test::StoreTables({test::Table(1, 5, 1)});
  test::StoreElements({Box(1, 1)});
  OvWidokStolikow view;
  Buttons buttons(view);
  Load(view);
  view.SetHall(1);
  EXPECT_EQ(view.ArrowAdjust(1, 0, 0, 0, 0, 0), 0);
  EXPECT_NE(LastBox().find("Najpierw zaznacz element wystroju!"), std::string::npos);
  OvStolikButton* table = view.tableButtons[0];
  view.SelectTable(table);
  EXPECT_EQ(view.ArrowAdjust(0, 0, 0, 0, 1, 0), 0);
  EXPECT_NE(LastBox().find("Akcja niedozwolona dla stolika."), std::string::npos);
  // At row 4 a table can not grow upwards: refused with the tone.
  HostTestPlayedSounds(1);
  // The arrow counts as handled, so the result is 1 although the table keeps its place and size;
  // the messages above came with 0.
  EXPECT_EQ(view.ArrowAdjust(0, 0, 0, 1, 0, 0), 1);
  EXPECT_NE(std::string(HostTestPlayedSounds(1)).find("400/200"), std::string::npos);
  ControlPlace p{};
  table->GetGeometry(&p);
  EXPECT_EQ(std::vector<int>({p.x, p.y, p.w, p.h}), std::vector<int>({2, 4, 8, 3}));
  // One row down, then it grows upwards back to row 4.
  EXPECT_EQ(view.ArrowAdjust(0, 1, 0, 0, 0, 0), 1);
  EXPECT_EQ(view.ArrowAdjust(0, 0, 0, 1, 0, 0), 1);
  view.tableButtons[0]->GetGeometry(&p);
  // The lower edge stayed where it was: 5 + 3 before and 4 + 4 now both give row 8.
  EXPECT_EQ(std::vector<int>({p.x, p.y, p.w, p.h}), std::vector<int>({2, 4, 8, 4}));
}

TEST_F(HallEdit, ANewElementStandsAtThePressWithTheDefaults) {
  // Ids 1 and 3 on layers 1 and 2 leave a gap: the new element takes the lowest free id, 2, but
  // the layer above the highest one, 3.
  test::StoreElements({Box(1, 1), Box(3, 2)});
  OvWidokStolikow view;
  Buttons buttons(view);
  OvTloSaliButton plan(&view);
  // AddElement takes the place from this button's last press, so the view has to know the button:
  // pixel (250, 100) becomes (2500, 1000).
  view.planButton = &plan;
  Load(view);
  plan.OnMouse(1, 250, 100);
  plan.OnMouse(2, 250, 100);
  EXPECT_EQ(view.AddElement("box.png"), 1);
  const HallElementRecord added = Stored(2);
  EXPECT_EQ(std::vector<int>({added.x, added.y, added.scaleX, added.scaleY, added.rotation, added.layer}),
            std::vector<int>({2500, 1000, 250, 250, 0, 3}));
  ASSERT_GE(view.selected, 0);
  EXPECT_EQ(+view.elements[view.selected].id, 2);
  // The last element's scale and turn go to the next one.
  view.RememberElementDefaults(500, 400, 45000);
  EXPECT_EQ(view.AddElement("box.png"), 1);
  const HallElementRecord next = Stored(4);
  EXPECT_EQ(std::vector<int>({next.scaleX, next.scaleY, next.rotation, next.layer}),
            std::vector<int>({500, 400, 45000, 4}));
  view.DeleteElement(view.selected);
  EXPECT_EQ(Stored(4).id, 0);
  // Every id of the hall taken: refused, nothing stored.
  for (int id = 4; id <= 255; ++id) {
    // Only the view's lists are filled, not the file. Elements and pictures run in parallel and
    // must grow together, and elementCount is set to match afterwards. With ids 1 to 3 still
    // there, 4 to 255 leave no id free.
    view.elements.Append(Box(id, id), 1);
    view.pictures.Append(nullptr, 1);
  }
  view.elementCount = static_cast<int32_t>(view.elements.size());
  HostTestClearBoxes(0);
  EXPECT_EQ(view.AddElement("box.png"), 0);
  EXPECT_NE(LastBox().find("Nie można dostawiać elementów wystroju\nna tej sali!"), std::string::npos);
  EXPECT_EQ(Stored(4).id, 0);
  EXPECT_EQ(view.selected, -1);
  EXPECT_EQ(std::vector<int>({plan.anchorX, plan.anchorY}), std::vector<int>({-1, -1}));
}

TEST_F(HallEdit, ElementPropertiesRefuseWhatTheElementCanNotTake) {
  test::StoreElements({Box(1, 1), Box(2, 2, 7000, 7000)});
  OvWidokStolikow view;
  Buttons buttons(view);
  // Properties gives -1 with nothing selected, 0 when nothing was stored and 1 when a change was.
  EXPECT_EQ(view.Properties(), -1);
  EXPECT_NE(LastBox().find("Najpierw zaznacz element lub stolik!"), std::string::npos);
  struct Case {
    const char* field;
    const char* text;
    const char* message;
  };
  // Scales are typed in percent and stored tenfold, so 600 would be 6000, over the limit of 5000.
  // Layer 2 belongs to the other element. A turn of 360 is within the field's own limits and is
  // refused only on F12, which leaves the dialog open for Esc to close.
  const Case refused[] = {
      {"17673", "0", "Skala elementu musi być"},     {"17673", "-5", "Skala elementu musi być"},
      {"17673", "600", "Skala elementu musi być"},   {"17670", "2", "Warstwę 2 ma już inny element wystroju!"},
      {"17670", "0", "Warstwa musi być"},            {"17668", "360", "Kąt obrotu musi być"},
  };
  for (const Case& c : refused) {
    Load(view);
    view.selected = 0;
    HostTestClearBoxes(0);
    const std::string script = std::string("set ") + c.field + " \"" + c.text + "\"\nkey F12\nkey Esc\n";
    ASSERT_EQ(HostTestSetDialogScript(script.c_str()), 0);
    EXPECT_EQ(view.Properties(), 0) << c.field << " " << c.text;
    EXPECT_NE(LastBox().find(c.message), std::string::npos) << c.field << " " << c.text << ": " << LastBox();
    EXPECT_EQ(std::string(HostTestDialogFailures(0)), "");
    const HallElementRecord s = Stored(1);
    EXPECT_EQ(std::vector<int>({s.x, s.y, s.scaleX, s.layer}), std::vector<int>({5000, 5000, 1000, 1}));
  }
  // The fields' own limits (place 0..9999, turn -360..360 degrees): a value
  // outside is not taken, the field keeps what it showed and nothing is stored.
  const Case outside[] = {{"17666", "10000", "5000"}, {"17667", "-1", "5000"},
                          {"17668", "400", "0.000"},  {"17668", "-360.001", "0.000"}};
  // In these cases the third member is the text the field must still show, not a message.
  for (const Case& c : outside) {
    Load(view);
    view.selected = 0;
    HostTestClearBoxes(0);
    HostTestSetDialogScript(nullptr);  // the failures so far cleared
    const std::string script = std::string("set ") + c.field + " \"" + c.text + "\"\nexpect-text " + c.field +
                               " \"" + c.message + "\"\nkey F12\n";
    ASSERT_EQ(HostTestSetDialogScript(script.c_str()), 0);
    EXPECT_EQ(view.Properties(), 0) << c.field << " " << c.text;
    const std::string failures = HostTestDialogFailures(0);
    // The one failure wanted is the set itself on the script's first line; the expect-text after
    // it must pass. F12 then finds nothing changed, so no box appears and the result is 0.
    EXPECT_EQ(failures, std::string("line 1: set: control ") + c.field + " takes no \"" + c.text + "\"\n")
        << c.field << " " << c.text;
    EXPECT_EQ(HostTestBoxCount(0), 0) << c.field << " " << c.text;
    const HallElementRecord s = Stored(1);
    EXPECT_EQ(std::vector<int>({s.x, s.y, s.rotation}), std::vector<int>({5000, 5000, 0}));
  }
  // The edges are taken.
  Load(view);
  view.selected = 0;
  HostTestSetDialogScript(nullptr);
  // Turns are typed in degrees and stored in thousandths, so -359.999 becomes -359999.
  ASSERT_EQ(HostTestSetDialogScript("set 17666 \"9999\"\nset 17667 \"0\"\nset 17668 \"-359.999\"\nkey F12\n"), 0);
  EXPECT_EQ(view.Properties(), 1);
  EXPECT_EQ(std::string(HostTestDialogFailures(0)), "");
  {
    const HallElementRecord s = Stored(1);
    EXPECT_EQ(std::vector<int>({s.x, s.y, s.rotation}), std::vector<int>({9999, 0, -359999}));
  }
  test::StoreElements({Box(1, 1), Box(2, 2, 7000, 7000)});
  // A preset, a turn and a place taken; one scale for both directions.
  Load(view);
  view.selected = 0;
  // Control 17671 is on while one scale serves both directions, and 17674, the vertical scale, has
  // state 0x800 meanwhile. The two presets clicked leave both scales at 500 and the turn at 90000,
  // a quarter turn.
  ASSERT_EQ(HostTestSetDialogScript("expect-value 17671 1\nexpect-state 17674 0x800 1\nclick 16659\nclick 16663\n"
                                    "set 17666 \"1234\"\nset 17670 \"5\"\nkey F12\n"),
            0);
  EXPECT_EQ(view.Properties(), 1);
  EXPECT_EQ(std::string(HostTestDialogFailures(0)), "");
  const HallElementRecord s = Stored(1);
  EXPECT_EQ(std::vector<int>({s.x, s.y, s.scaleX, s.scaleY, s.rotation, s.layer}),
            std::vector<int>({1234, 5000, 500, 500, 90000, 5}));
  // Two scales: the vertical field shows.
  ASSERT_EQ(HostTestSetDialogScript("click 17671\nexpect-state 17674 0x800 0\nset 17674 \"75\"\nkey F12\n"), 0);
  EXPECT_EQ(view.Properties(), 1);
  EXPECT_EQ(std::vector<int>({Stored(1).scaleX, Stored(1).scaleY}), std::vector<int>({500, 750}));
  // Unchanged: nothing stored.
  ASSERT_EQ(HostTestSetDialogScript("key F12\n"), 0);
  EXPECT_EQ(view.Properties(), 0);
}

TEST_F(HallEdit, TablePropertiesRefuseAPlaceOffThePlan) {
  test::StoreTables({test::Table(1, 5, 1)});
  OvWidokStolikow view;
  Buttons buttons(view);
  view.SetHall(1);
  view.SelectTable(view.tableButtons[0]);
  // On a touch screen the keyboard shows for the dialog and goes with it.
  HostTouchScreenFlag() = 1;
  HostTestScreenCalls(1);
  // Width 7 is one less than the 8 the table has in this slot, so the first F12 brings the box and
  // leaves the dialog open; the second takes 10. Control 17666 is the description here, while in
  // the element's dialog it is the horizontal place.
  ASSERT_EQ(HostTestSetDialogScript("expect-value 17665 5\nset 17669 \"7\"\nkey F12\nset 17669 \"10\"\n"
                                    "set 17666 \"Przy oknie\"\nkey F12\n"),
            0);
  EXPECT_EQ(view.Properties(), 1);
  EXPECT_EQ(std::string(HostTestDialogFailures(0)), "");
  ASSERT_EQ(HostTestBoxCount(0), 1);
  EXPECT_NE(LastBox().find("Wymiary lub położenie stolika są niedopuszczalne!"), std::string::npos);
  CStoliki s;
  ASSERT_EQ(s.Open(1), 1);
  TableRecord stored{};
  stored.hall = 1;
  stored.table = 5;
  s.FindRecord(&stored);
  s.Close();
  // The unary plus gives the macro an int of its own instead of a reference to the record's field.
  EXPECT_EQ(+stored.width, 10);
  EXPECT_STREQ(stored.description, "Przy oknie");
  const std::string screen = HostTestScreenCalls(1);
  EXPECT_NE(screen.find("Layout(2,5);"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Show(1);"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Show(0);"), std::string::npos) << screen;
  EXPECT_EQ(HostScreenKeyboardVisible(), 0);
}

TEST_F(HallEdit, AFailedRestackLeavesTheStackAsItWas) {
  test::StoreElements({Box(1, 1), Box(2, 2, 5100, 5100), Box(3, 3, 5200, 5200)});
  OvWidokStolikow view;
  Buttons buttons(view);
  Load(view);
  // Another station removed element 1: moving it up stores 2 in place,
  // then fails to append 1 again.
  {
    // A second file object plays the other station; the view is not loaded again and still holds
    // all three elements.
    CPlikElementow other;
    ASSERT_EQ(other.Open(1), 1);
    HallElementRecord gone = Box(1, 1);
    ASSERT_NE(other.DeleteElement(&gone), 0);
    other.Close();
  }
  view.selected = 0;
  HostTestInjectFailures(3, 1);
  // The fifth argument moves the element one layer up. That swaps layers 1 and 2, so two records
  // have to be written, and the failure of the second makes the result -1.
  EXPECT_EQ(view.ArrowAdjust(0, 0, 0, 0, 1, 0), -1);
  HostTestInjectFailures(3, 0);
  EXPECT_NE(LastBox().find("Błąd zapisu w trakcie zamiany warstw elementów!"), std::string::npos);
  EXPECT_EQ(view.selected, 0);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(+view.elements[i].id, i + 1);
    EXPECT_EQ(+view.elements[i].layer, i + 1);
  }
  // Element 2 had already been written with its new layer, so finding layer 2 here shows that this
  // write was taken back.
  EXPECT_EQ(Stored(2).layer, 2);
  EXPECT_EQ(Stored(3).layer, 3);
}

TEST_F(HallEdit, SelectionMarksFollowTheTurnedElement) {
  HallElementRecord turned = Box(1, 1);
  turned.rotation = 45000;
  test::StoreElements({turned, Box(2, 2, 2000, 2000)});
  OvWidokStolikow view;
  Buttons buttons(view);
  view.LoadHall(1);
  HallBitmap plain = view.RenderHallBitmap(1000, 1000, -1);
  HallBitmap marked = view.RenderHallBitmap(1000, 1000, 0);
  HallBitmap square = view.RenderHallBitmap(1000, 1000, 1);
  // The left-top corner of the 100 x 100 box turned by 45° about (500, 500)
  // lies at (429, 500); the centre has no handle.
  EXPECT_EQ(marked.Pixel(429, 500), kHandleColour);
  // Half the diagonal of the box is 50 x 1.414, about 71 pixels, so the other two corners checked
  // lie at 571 across and at 429 from the top.
  EXPECT_EQ(marked.Pixel(571, 500), kHandleColour);
  EXPECT_EQ(marked.Pixel(500, 429), kHandleColour);
  EXPECT_EQ(marked.Pixel(500, 500), plain.Pixel(500, 500));
  // The left-top corner would stand here without the turn, so no mark may show.
  EXPECT_EQ(marked.Pixel(450, 450), plain.Pixel(450, 450));
  // The unturned box: its corners and the dotted band 2 pixels outside.
  EXPECT_EQ(square.Pixel(150, 150), kHandleColour);
  EXPECT_EQ(square.Pixel(249, 200), kHandleColour);
  // The scan covers 5 x 10 = 50 pixels of the left band, between the corner and the middle handle.
  // A dotted band inverts about every second one, so some 25 should differ, with 5 either way
  // allowed.
  int inverted = 0;
  for (int y = 170; y < 180; ++y)
    for (int x = 148; x < 153; ++x) inverted += square.Pixel(x, y) != plain.Pixel(x, y) ? 1 : 0;
  EXPECT_GE(inverted, 20);
  EXPECT_LE(inverted, 30);
}

// The first pixel where the two pictures differ, as text, or empty.
std::string FirstDifference(const platform::Image& a, const platform::Image& b) {
  // The loops below run over the size of a and read the same places in b, so the sizes must agree
  // first.
  if (a.Width() != b.Width() || a.Height() != b.Height()) return "sizes differ";
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      if (a.PixelArgb(x, y) != b.PixelArgb(x, y)) {
        char text[96];
        std::snprintf(text, sizeof text, "(%d, %d): %08x, the whole plan %08x", x, y, a.PixelArgb(x, y),
                      b.PixelArgb(x, y));
        return text;
      }
  return {};
}

// Every step of a drag, on a plan of 400 x 300 pixels (a pixel is 25 plan
// units across and 33.3 down), gives the very pixels of the whole plan
// painted again over what the bitmap held; the steps are painted over the
// pictures kept from the drag's start unless the ground lets the bitmap's
// old pixels through.
TEST_F(HallEdit, EveryDragStepPaintsThePixelsOfTheWholePlan) {
  const fs::path pictures = module_ / "ELEMENTY";
  WriteBox(pictures / "wide.png", 120, 50, RGB(200, 40, 40));
  // The top byte, outside the three colour bytes, lets what lies beneath show through, so a wrong
  // paint order or a second coat over the same pixels changes the result.
  WriteBox(pictures / "glass.png", 60, 90, RGB(20, 20, 220) | 0x80000000);
  const fs::path ground = folder_ / "ground.png";
  const fs::path veil = folder_ / "veil.png";
  WriteBox(ground, 50, 40, RGB(250, 230, 180));
  WriteBox(veil, 50, 40, RGB(250, 230, 180) | 0x60000000);
  // The id serves as the layer too, so the order of a list is its paint order.
  auto element = [](int id, const char* picture, int x, int y, int rotation = 0, int scaleX = 1000,
                    int scaleY = 1000) {
    return test::ElementRecord(1, id, id, picture, x, y, scaleX, scaleY, rotation);
  };
  using Change = std::function<void(OvWidokStolikow&, int step)>;
  struct Case {
    const char* what;
    std::vector<HallElementRecord> elements;
    int dragged;      // index in paint order
    int handle;       // -1 the frame band, else the handle scaled by
    POINT press;      // pixels
    POINT step;       // pixels each of the 8 steps moves on
    std::string ground;
    Change change;    // before a step
    bool kept;        // painted over the kept pictures
  };
  const std::vector<HallElementRecord> stack = {
      element(1, "box.png", 5000, 5000), element(2, "wide.png", 5600, 5300, 30000),
      element(3, "glass.png", 4400, 4700, 0, 1500, 700), element(4, "wide.png", 6400, 4400, 123456, 800, 1200),
      element(5, "glass.png", 5200, 6000, -45000)};
  // Element 1's box covers pixels 150..249 x 100..199; its left band lies
  // at x = 150 and its right-bottom corner at (249, 199).
  const Case cases[] = {
      {"at the bottom, under all", stack, 0, -1, {150, 150}, {9, 4}, "", nullptr, true},
      {"turned at the bottom, under turned ones",
       {element(1, "box.png", 5000, 5000, 60000, 1200, 500), element(2, "wide.png", 5600, 5300, 30000),
        element(3, "glass.png", 4400, 4700, 0, 1500, 700), element(4, "wide.png", 6400, 4400, 123456, 800, 1200),
        element(5, "glass.png", 5200, 6000, -45000)},
       0, -1, {150, 150}, {8, 5}, "", nullptr, true},
      {"on top of all, turned and scaled",
       {element(2, "wide.png", 5600, 5300, 30000), element(3, "glass.png", 4400, 4700, 0, 1500, 700),
        element(4, "box.png", 5000, 5000, 67500, 900, 600)},
       2, -1, {154, 150}, {-11, 6}, "", nullptr, true},
      {"between, turned elements over and under it", stack, 2, -1, {110, 150}, {13, -3}, "", nullptr, true},
      {"partly off the plan", {element(1, "wide.png", 9000, 8800, 20000), element(2, "box.png", 9600, 9500)}, 0, -1,
       {290, 293}, {14, 9}, "", nullptr, true},
      {"scaled by its corner", stack, 0, 8, {249, 199}, {6, 5}, "", nullptr, true},
      {"scaled by its top edge, turned", stack, 1, 1, {0, 0}, {0, -4}, "", nullptr, true},
      {"over a background picture", stack, 0, -1, {150, 150}, {9, 4}, ground.string(), nullptr, true},
      {"over a background that lets the old pixels through", stack, 0, -1, {150, 150}, {9, 4}, veil.string(),
       nullptr, false},
      {"another element changed while dragging", stack, 0, -1, {150, 150}, {9, 4}, "",
       [](OvWidokStolikow& v, int step) {
         // Place, turn and paint order of elements that are not dragged change in turn. The case
         // still expects the kept pictures to be used, so they have to follow such changes instead
         // of showing the state at the drag's start.
         if (step == 3) v.elements[2].x = static_cast<int16_t>(v.elements[2].x + 700);
         if (step == 5) v.elements[4].rotation += 10000;
         if (step == 6) std::swap(v.elements[1], v.elements[3]);
       },
       true},
      {"a picture found while dragging",
       {element(1, "box.png", 5000, 5000), element(2, "late.png", 5600, 5300, 30000),
        element(3, "late.png", 4400, 4700)},
       0, -1, {150, 150}, {9, 4}, "",
       [&](OvWidokStolikow&, int step) {
         // No record changes here: elements 2 and 3 must appear from this step on only because
         // their file now exists.
         if (step == 4) WriteBox(pictures / "late.png", 70, 70, RGB(240, 240, 0));
       },
       true},
      {"the background chosen while dragging", stack, 0, -1, {150, 150}, {9, 4}, "",
       [&](OvWidokStolikow& v, int step) {
         if (step == 3) std::snprintf(v.backgroundPath, sizeof v.backgroundPath, "%s", ground.string().c_str());
         if (step == 6) v.backgroundPath[0] = 0;
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(pictures / "late.png");
    CPlikElementow file;
    ASSERT_EQ(file.Open(1), 1);
    // The cases have different numbers of elements, so records left by the case before must go, or
    // they would be painted too. The result is not checked, as an id may not be there.
    for (int i = 0; i < 10; ++i) {
      HallElementRecord gone = element(i + 1, "box.png", 0, 0);
      file.DeleteElement(&gone);
    }
    for (const HallElementRecord& r : c.elements) ASSERT_NE(file.SaveElement(&r), 0);
    file.Close();
    OvWidokStolikow view;
    Buttons buttons(view);
    std::snprintf(view.backgroundPath, sizeof view.backgroundPath, "%s", c.ground.c_str());
    view.LoadHall(1);
    HallBitmap bitmap = view.RenderHallBitmap(400, 300, -1);
    ASSERT_FALSE(bitmap.Empty());
    view.selected = c.dragged;
    view.selectedHandle = c.handle;
    view.dragKind = c.handle == -1 ? 1 : 2;
    POINT press = c.press;
    // A press of (0, 0) asks for the handle's own point: the element is turned, so the point is
    // worked out from its rectangle instead of being written in the table.
    if (c.handle >= 0 && press.x == 0) {
      ElementDrawInfo r{};
      ASSERT_EQ(view.GetItem(c.dragged, &r, 0x80), 1);
      POINT points[9];
      ElementHandlePoints(r, points);
      press = points[c.handle];
    }
    // The state of a drag is set directly and not by a press, so the element named by the case is
    // dragged even where others lie over it.
    view.pressX = press.x;
    view.pressY = press.y;
    for (int step = 0; step < 8; ++step) {
      SCOPED_TRACE(step);
      if (c.change) c.change(view, step);
      // DragTo gets the pointer's place, not the distance from the last step: the corner case goes
      // from (249, 199) to (255, 204) first and ends at (297, 239).
      view.DragTo(press.x + c.step.x * (step + 1), press.y + c.step.y * (step + 1));
      // The copy has to be made before RenderInto changes the bitmap: through the veil the old
      // pixels count, so both paintings must start from the same ones.
      platform::Image whole = bitmap.Pixels().Clone();
      {
        platform::Canvas canvas(whole);
        view.PaintHall(canvas, view.selected);
        canvas.Flush();
      }
      ASSERT_EQ(view.RenderInto(bitmap, view.selected), 1);
      EXPECT_EQ(view.LastRenderKept(), c.kept);
      EXPECT_EQ(FirstDifference(bitmap.Pixels(), whole), "");
    }
    // The drag's end paints the whole plan.
    view.dragKind = 0;
    ASSERT_EQ(view.RenderInto(bitmap, view.selected), 1);
    EXPECT_FALSE(view.LastRenderKept());
  }
}

// A background picture that lets light through shows what a new plan
// holds under it: once an element moved, painting the plan again into the
// same bitmap shows nothing of its old place.
TEST_F(HallEdit, AVeiledBackgroundShowsNoOldPlaceOfAMovedElement) {
  const fs::path veil = folder_ / "veil.png";
  WriteBox(veil, 50, 40, RGB(250, 230, 180) | 0x60000000);
  test::StoreElements({Box(1, 1)});
  OvWidokStolikow view;
  Buttons buttons(view);
  std::snprintf(view.backgroundPath, sizeof view.backgroundPath, "%s", veil.string().c_str());
  view.LoadHall(1);
  HallBitmap bitmap = view.RenderHallBitmap(400, 300, -1);
  ASSERT_FALSE(bitmap.Empty());
  ASSERT_EQ(view.elementCount, 1);
  // Only the view's record moves, nothing is stored. From 5000 to 8000 the centre goes from pixel
  // 200 to 320, so the box leaves 150..249 for 270..369 and its old place is wholly uncovered.
  view.elements[0].x = static_cast<int16_t>(view.elements[0].x + 3000);
  ASSERT_EQ(view.RenderInto(bitmap, -1), 1);
  HallBitmap fresh = view.RenderHallBitmap(400, 300, -1);
  EXPECT_EQ(FirstDifference(bitmap.Pixels(), fresh.Pixels()), "");
}

}  // namespace
