// The kiosk's turn: the upright screen's grid, the taps that open the
// administrator prompt, the exit code, activity and the idle action, the
// order's limits, description and template fields.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "hostapi/host_slots.h"
#include "module/core/binding.h"
#include "module/kiosk/kiosk_layout.h"
#include "module/kiosk/kiosk_turn.h"
#include "module/kiosk/tests/kiosk_fixture.h"

namespace mesora::test {
namespace {

// A control listed twice keeps its first entry, because emplace does not replace. Callers read
// with operator[], which inserts a default entry for a control the layout lacks, so a check that a
// control is absent has to use count.
std::map<int, KioskPlacedControl> ByControl(const KioskLayout& l) {
  std::map<int, KioskPlacedControl> m;
  for (const KioskPlacedControl& c : l.controls) m.emplace(c.control, c);
  return m;
}

// The base rectangle spans rows 20 to 60 over a width of 100, and the group button height of 3 is
// the unit U that the tests' row sums are built on. The lines list starts out ending at row 2 + 10
// = 12.
KioskLayoutInput Input(int groups, int layout) {
  KioskLayoutInput in;
  in.groups = groups;
  in.buttonLayout = layout;
  in.groupButtonHeight = 3;
  in.base = HostPlacement{0, 20, 100, 40};
  in.linesList = HostPlacement{1, 2, 98, 10};
  in.lineHeight = 1;
  in.pageSize = 15;
  return in;
}

TEST(KioskLayoutTest, ColumnsOfTheGridByGroupCount) {
  struct Case {
    int groups;
    int layout;
    int columns, rows;
    // The widths together with the strip must fill all 100 columns. 100 / 3 leaves a remainder,
    // which the last column takes (33 + 33 + 34); with the strip it is 25 + 3 x 25.
    int widths[3];
    int firstX;
  } cases[] = {
      {1, 7, 3, 2, {33, 33, 34}, 0},   // one group: the whole width
      {2, 7, 3, 2, {25, 25, 25}, 25},  // two groups: the strip takes 25
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.groups);
    const KioskLayout l = ComputeKioskLayout(Input(c.groups, c.layout));
    EXPECT_EQ(l.columns, c.columns);
    EXPECT_EQ(l.rows, c.rows);
    auto m = ByControl(l);
    // Buttons are numbered down each column and both cases have two rows, so a step of 2 reaches
    // the top button of the next column.
    for (int col = 0; col < 3; ++col) EXPECT_EQ(m[kKioskFirstProductButton + col * 2].place.width, c.widths[col]);
    EXPECT_EQ(m[kKioskFirstProductButton].place.x, c.firstX);
    EXPECT_EQ(m[kKioskProductArea].place.height, 24);  // 8 x U
    EXPECT_EQ(m[kKioskProductArea].place.y + 24, 60);  // its bottom stays
    EXPECT_EQ(m[kKioskGroupStrip].hidden, c.groups < 2);
  }
}

TEST(KioskLayoutTest, ButtonsAreNumberedDownTheColumns) {
  const KioskLayout l = ComputeKioskLayout(Input(1, 11));  // 2 columns, 3 rows
  auto m = ByControl(l);
  ASSERT_EQ(l.columns, 2);
  ASSERT_EQ(l.rows, 3);
  // The first column holds 17725 to 17727 and the second 17728 to 17730, so i and i + 3 share a
  // row.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(m[17725 + i].place.x, 0) << i;
    EXPECT_EQ(m[17728 + i].place.x, 50) << i;
    EXPECT_EQ(m[17725 + i].place.y, m[17728 + i].place.y) << i;
  }
  EXPECT_LT(m[17725].place.y, m[17726].place.y);
  EXPECT_LT(m[17726].place.y, m[17727].place.y);
  // 2 x 3 gives six buttons, so a seventh must be missing from the layout altogether and not
  // merely hidden.
  EXPECT_EQ(m.count(17731), 0u);
}

TEST(KioskLayoutTest, GroupStripPagesWhenGroupsDoNotFit) {
  // 24 rows for 6 groups: 4 rows each, no paging.
  auto few = ByControl(ComputeKioskLayout(Input(6, 24)));
  EXPECT_EQ(few[kKioskFirstGroupButton + 5].place.height, 4);
  EXPECT_TRUE(few[kKioskFirstGroupButton + 6].hidden);
  EXPECT_TRUE(few[kKioskGroupPageUp].hidden);
  // 40 groups: U (3) set aside, 21 rows left: 3 rows a button (no waste), 7
  // buttons, paging right below them.
  const KioskLayout many = ComputeKioskLayout(Input(40, 24));
  auto m = ByControl(many);
  EXPECT_EQ(many.groupButtons, 7);
  // The page size of 15 passed in gives way to the 7 buttons that fit; otherwise a page turn would
  // skip groups that were never shown.
  EXPECT_EQ(many.pageSize, 7);
  EXPECT_EQ(m[kKioskFirstGroupButton + 6].place.height, 3);
  EXPECT_TRUE(m[kKioskFirstGroupButton + 7].hidden);
  EXPECT_FALSE(m[kKioskGroupPageUp].hidden);
  EXPECT_EQ(m[kKioskGroupPageUp].place.y, m[kKioskGroupStrip].place.y + 21);
  EXPECT_EQ(m[kKioskGroupPageUp].place.width, 12);
  // Page down begins where page up ends and runs to the product area, so a strip width that does
  // not halve evenly leaves no gap.
  EXPECT_EQ(m[kKioskGroupPageDown].place.x, 12);
  // The strip, its buttons and the paging fill the columns left of the
  // product area, from the window's edge.
  const HostPlacement area = m[kKioskProductArea].place;
  for (int id : {kKioskGroupStrip, kKioskFirstGroupButton, kKioskGroupPageUp}) EXPECT_EQ(m[id].place.x, 0) << id;
  for (int id : {kKioskGroupStrip, kKioskFirstGroupButton, kKioskGroupPageDown})
    EXPECT_EQ(m[id].place.x + m[id].place.width, area.x) << id;
  // The lines list ends 2 above the strip on an even row, at most 12 rows shown.
  EXPECT_EQ(m[kKioskLinesList].place.y + m[kKioskLinesList].place.height, 34);
  EXPECT_EQ(many.visibleRows, 12);
  // The area is 24 rows high and ends at 60, so the strip starts at 36 and the list ends at 34.
  // Its bottom was at 12, which makes the shift 22 rows.
  EXPECT_EQ(many.listShift, 34 - 12);
}

TEST(KioskTapCounterTest, FiveTapsWithinThreeSeconds) {
  struct Case {
    const char* what;
    // Times in milliseconds. Slots past count are zero and are not passed to the counter.
    int64_t taps[6];
    int count;
    bool opens;
  } cases[] = {
      {"five quick taps", {1000, 1500, 2000, 2500, 3000}, 5, true},
      {"four taps", {1000, 1500, 2000, 2500}, 4, false},
      {"the fifth after 3 s", {1000, 1500, 2000, 2500, 4001}, 5, false},
      {"a late tap starts a new series", {1000, 5000, 5100, 5200, 5300, 5400}, 6, true},
  };
  for (const Case& c : cases) {
    KioskTapCounter t;
    bool opened = false;
    // Only the answer to the last tap is kept. In the third case that tap comes 4001 - 1000 = 3001
    // ms after the first, just too late. In the last case the tap at 1000 has expired by 5000, and
    // the five taps from 5000 to 5400 open the prompt.
    for (int i = 0; i < c.count; ++i) opened = t.Tap(c.taps[i]);
    EXPECT_EQ(opened, c.opens) << c.what;
  }
}

class KioskTurnTest : public KioskTest {};

TEST_F(KioskTurnTest, ExitCodeOpensOnlyForTheRightNumber) {
  struct Case {
    int64_t exitCode;
    int typed;
    int answer;
    int boxes;
  } cases[] = {
      {4321, 4321, 4115, 0},
      {4321, 1234, -2, 1},
      {4321, -1, -2, 0},  // cancelled
      {0, 0, -2, 1},      // no code set: typing 0 never leaves
  };
  for (const Case& c : cases) {
    // The box log is cleared so that each case counts its own boxes, and the typed number has to
    // be queued before the call, which takes it as the number pad's answer.
    HostTestClearBoxes(0);
    HostTestQueueNumberPad(c.typed);
    EXPECT_EQ(AskAdminExitCode(c.exitCode), c.answer) << c.typed;
    EXPECT_EQ(HostTestBoxCount(0), c.boxes) << c.typed;
  }
}

TEST_F(KioskTurnTest, IdleActionStartsOnceAfterAMinuteOfAnEmptyOrder) {
  HostTestFixClock(1'800'000'000);
  // Reading the log with 1 also empties it, so this call drops earlier entries and each later read
  // returns only what happened since the previous one.
  HostTestKioskIdleCalls(1);
  HostTestSetIdleHandle(7);
  KioskActivity a;
  a.abandonSeconds = 30;
  a.idleStart = HostTickCount();
  // The limit is strict: 60,000 ms gives no start, while 60,001 ms does. The clock is fixed, so
  // only these steps move it.
  HostTestAdvanceClock(60'000);
  EXPECT_EQ(a.CheckIdle(1, true), 0);  // exactly 60 s: not yet
  HostTestAdvanceClock(1);
  EXPECT_EQ(a.CheckIdle(1, true), 7);
  HostTestAdvanceClock(120'000);
  EXPECT_EQ(a.CheckIdle(1, true), 0);  // held until the next customer
  EXPECT_EQ(a.CheckIdle(0, true), 0);
  // The log holds a single start although CheckIdle ran again after another 120 s, and the handle
  // that was started is the one closed.
  EXPECT_STREQ(HostTestKioskIdleCalls(1), "start->7;close 7;end;");
  // An order with lines never starts it.
  a.idleStart = HostTickCount();
  // 90 s is past the one-minute limit, so the elapsed time alone would allow a start; the second
  // argument, false for an order with lines, prevents it.
  HostTestAdvanceClock(90'000);
  EXPECT_EQ(a.CheckIdle(1, false), 0);
  EXPECT_STREQ(HostTestKioskIdleCalls(1), "");
  // Puts the handle back to 1 so that the 7 of this test does not carry over.
  HostTestSetIdleHandle(1);
}

TEST_F(KioskTurnTest, ActivityIsKeptOnlyWithAnAbandonTime) {
  HostTestFixClock(1'800'000'000);
  KioskActivity none;
  none.Touch();
  EXPECT_EQ(none.lastActivity, 0);
  // Without an abandon time Expire answers -2 and leaves the activity time at 0, so an order
  // cannot be abandoned by it.
  EXPECT_EQ(none.Expire(), -2);
  EXPECT_EQ(none.lastActivity, 0);
  EXPECT_FALSE(none.Abandoned(Time64() + 100000));
  KioskActivity a;
  a.abandonSeconds = 30;
  a.Touch();
  EXPECT_EQ(a.lastActivity, 1'800'000'000);
  // Exactly 30 s still counts as active; abandonment begins with the next whole second.
  EXPECT_FALSE(a.Abandoned(Time64() + 30));
  EXPECT_TRUE(a.Abandoned(Time64() + 31));
  a.Expire();
  // A time of 1 lies far more than 30 s before the fixed clock, yet it differs from the 0 of an
  // object that keeps no activity.
  EXPECT_EQ(a.lastActivity, 1);
}

TEST_F(KioskTurnTest, LimitsOfTheVariantAndTheUnits) {
  KioskLimits l;
  // Limits and sums use different scales. Pieces are whole here and thousandths in the sums (3
  // against 3000); mass and units are ten-thousandths here and thousandths there (50000 against
  // 5000). Value has the same scale on both sides.
  l.maxPieces = 3;
  l.maxMass = 50000;  // 5.0 kg
  l.maxValue = 1000000;
  l.maxUnit[1] = 20000;  // 2 litres
  l.unit[1] = "litr";
  l.autoCloseMs = 30009;
  struct Case {
    const char* what;
    KioskOrderSums sums;
    int refused;
    const char* message;
  } cases[] = {
      {"within", {3000, 5000, 1000000, {0, 2000}}, 0, nullptr},
      {"pieces", {4000, 0, 0, {0, 0}}, 1, "Przekroczona ilość sztuk"},
      {"5.001 kg", {1000, 5001, 0, {0, 0}}, 1, "Przekroczona masa"},
      {"value", {1000, 0, 1000001, {0, 0}}, 1, "Przekroczony limit wartości"},
      {"litres", {1000, 0, 0, {0, 2001}}, 1, "dopuszczalna ilość litr"},
  };
  // The first case sits exactly on the limits it tests and passes, so a sum is refused only when
  // it exceeds its limit. The mass, value and litre cases go over by a single step of their scale.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HostTestClearBoxes(0);
    EXPECT_EQ(CheckKioskLimits(c.sums, l), c.refused);
    if (c.message) {
      ASSERT_EQ(HostTestBoxCount(0), 1);
      EXPECT_NE(std::string(HostTestBoxText(0, 1)).find(c.message), std::string::npos) << HostTestBoxText(0, 1);
      // Text 3 of the box carries autoCloseMs from the limits, so a refusal closes by the
      // configured time.
      EXPECT_STREQ(HostTestBoxText(0, 3), "30009");
    }
  }
}

TEST(KioskTextsTest, DescriptionTemplateFieldsAndMarks) {
  char d[64];
  KioskOrderDescription(d, sizeof d, "Stolik przy oknie, 2 os.", "123456789");
  // The limit is 21 characters, well below the buffer's 64. The long description uses them all and
  // leaves no room for the number, while "Jan" needs only 10 characters with " IDO:77" added.
  EXPECT_EQ(std::strlen(d), 21u);
  EXPECT_STREQ(d, "Stolik przy oknie, 2 ");
  KioskOrderDescription(d, sizeof d, "Jan", "77");
  EXPECT_STREQ(d, "Jan IDO:77");
  char out[128];
  // Table 0 gives an empty text even with the ":3" suffix, while an unknown field stays with its
  // marks. The mail template differs here: it drops unknown fields.
  FillKioskTemplateFields(out, sizeof out, "Pobierz numerek ($[NrZam]$) przy $[Stolik:3]$, $[Inne]$", 12, 0);
  EXPECT_STREQ(out, "Pobierz numerek (12) przy , $[Inne]$");
  // The answer is the length of the mark in bytes, so it can serve directly as the offset at which
  // the text begins.
  EXPECT_EQ(DetectTextBom("\xEF\xBB\xBFtekst"), 3);
  EXPECT_EQ(DetectTextBom("\xFF\xFEt"), 2);
  EXPECT_EQ(DetectTextBom("tekst"), 0);
  EXPECT_EQ(DetectTextBom(""), 0);
}

}  // namespace
}  // namespace mesora::test
