/*
 * Checks how a table button turns its state into colours, texts, icons, a place on the hall plan
 * and finally pixels. The pure functions for colours, captions, times and amounts are tested first
 * with tables of cases, then the button object that combines them in GetText and Paint. Painting
 * tests draw on a canvas in memory and probe single pixels, so the coordinates depend on the
 * button size each test chooses. The current plan, the info phase and the fixed clock are shared
 * between tests, and a test that sets one puts it back.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "hostapi/host_slots.h"
#include "module/buttons/table_button.h"
#include "platform/canvas.h"

namespace mesora {
namespace {

// In these values the low byte is red and the high byte blue, so 0x88FFA0 is red A0, green FF,
// blue 88. Pixel returns this order, while PixelArgb has red above blue.
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kGreen = 0x88FFA0;
constexpr COLORREF kPaleGreen = 0xB4FFB4;

// Fields not passed in stay zero, and the zeroed record also provides the terminators that strncpy
// leaves out for long texts.
TableButtonState Order(uint32_t status, int64_t openedAt, double amount, int number, const char* label,
                       const char* description = "") {
  TableButtonState s{};
  s.status = status;
  s.openedAt = openedAt;
  s.amount = amount;
  s.orderNumber = number;
  std::strncpy(s.label, label, sizeof s.label - 1);
  std::strncpy(s.description, description, sizeof s.description - 1);
  return s;
}

std::string Text(OvStolikButton& b, int width) {
  char out[512];
  EXPECT_EQ(b.GetText(out, sizeof out, width, 3), 1);
  return out;
}

// Works on ARGB values, with red in bits 16 to 23, and ignores the opacity byte. The tolerance
// absorbs rounding when colours are mixed.
bool Near(uint32_t argb, int r, int g, int b, int tolerance = 2) {
  return std::abs(static_cast<int>((argb >> 16) & 0xFF) - r) <= tolerance &&
         std::abs(static_cast<int>((argb >> 8) & 0xFF) - g) <= tolerance &&
         std::abs(static_cast<int>(argb & 0xFF) - b) <= tolerance;
}

TEST(TableButtonState, SizeAndOffsets) {
  // The record is packed: openedAt sits at offset 4, where ordinary alignment of a 64-bit value
  // would move it to 8. A reordered or resized field shifts the ones after it and fails here.
  EXPECT_EQ(sizeof(TableButtonState), 270u);
  struct Field {
    size_t offset;
    size_t expected;
  };
  const Field fields[] = {
      {offsetof(TableButtonState, status), 0},          {offsetof(TableButtonState, openedAt), 4},
      {offsetof(TableButtonState, amount), 12},         {offsetof(TableButtonState, orderNumber), 20},
      {offsetof(TableButtonState, hall), 24},           {offsetof(TableButtonState, driver), 28},
      {offsetof(TableButtonState, hotelReservation), 32}, {offsetof(TableButtonState, secondTime), 36},
      {offsetof(TableButtonState, label), 44},          {offsetof(TableButtonState, description), 75},
      {offsetof(TableButtonState, takeawayAddress), 96}, {offsetof(TableButtonState, takeawaySymbol), 122},
      {offsetof(TableButtonState, remark), 139},        {offsetof(TableButtonState, takeawayTime), 260},
      {offsetof(TableButtonState, deliveryMode), 268},
  };
  for (const Field& f : fields) EXPECT_EQ(f.offset, f.expected);
}

TEST(TableButtonColours, FirstMatchWins) {
  struct Case {
    uint32_t flags;
    COLORREF colour;
  };
  const Case cases[] = {
      {0x8000 | 0x8 | 0x2 | 0x1, 0xF0F0F0},  // finished and waiting beats everything
      {0x8 | 0x2 | 0x80, 0xF088FF},          // reprint before served
      {0x2 | 0x80 | 0x4, 0xB4FFB4},          // all served before carried
      {0x80 | 0x4 | 0x1, 0xA0A0A0},          // carried before printed
      {0x4 | 0x1, 0xFFC088},                 // printed before to prepare
      {0x1 | 0x20, 0x88FFA0},                // to prepare with a pre-bill
      {0x20, 0xB4FFB4},                      // only the pre-bill
      {0x20 | 0x100, 0x88C0FF},              // a pre-bill with other bits: occupied
      {0x0, 0x88C0FF},
      {0x10, 0x88C0FF},
  };
  // Each row sets bits of lower rank next to the winning one, so swapping two tests in the colour
  // function breaks a row. The button's own StatePicture must agree with the free function.
  for (const Case& c : cases) {
    EXPECT_EQ(TableStateColour(c.flags), c.colour) << std::hex << c.flags;
    EXPECT_EQ(OvStolikButton::StatePicture(static_cast<int>(c.flags)), c.colour);
  }
}

TEST(TableButtonTexts, Caption) {
  struct Case {
    int variant, seats, reservation;
    const char* description;
    const char* text;
  };
  // Variant 0 writes round brackets and variant 1 square ones. A reservation replaces the seats, 0
  // seats leave the description alone or an X when there is none, and -1 seats give no caption at
  // all.
  const Case cases[] = {
      {0, 4, 0, "Okno", "(4os) Okno"}, {0, 4, 0, "", "(4os)"},     {0, 0, 0, "Okno", "Okno"},
      {0, 0, 0, "", "(X)"},            {1, 6, 0, "Sala", "[6os] Sala"}, {1, 0, 0, "", "[X]"},
      {0, 4, 2, "", "(Rez.2)"},        {1, 4, 12, "Okno", "[Rez.12] Okno"},
      {0, 16, 0, "", "(16os)"},        {0, -1, 0, "Okno", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TableCaptionText(c.variant, c.seats, c.reservation, c.description), c.text) << c.text;
  // Polish letters of the module code page come out as UTF-8.
  EXPECT_EQ(TableCaptionText(0, 2, 0, "Ogr\xA2" "d"), "(2os) Ogród");
  // At most 200 characters.
  std::string longText(120, 'a');
  // The prefix adds 6 characters to the 120, and the resulting 126 come back uncut.
  EXPECT_EQ(TableCaptionText(0, 4, 0, longText.c_str()), "(4os) " + longText);
}

// The oldest times are shown as a calendar date, which depends on the time zone, so the zone is
// fixed to UTC before the first call.
TEST(TableButtonTexts, ElapsedTime) {
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  const int64_t now = 1797595200;  // 2026-12-18 12:00 UTC
  // Starts as true so that the first check proves the function writes false. It is true only for
  // the date form, and the argument may be left out.
  bool regular = true;
  EXPECT_EQ(ElapsedTimeText(now - 30 * 60, now, &regular), "0:30'");
  EXPECT_FALSE(regular);
  // Seconds are dropped, not rounded: 11 h 59 min 59 s is still 11:59.
  EXPECT_EQ(ElapsedTimeText(now - (11 * 3600 + 59 * 60 + 59), now), "11:59'");
  EXPECT_EQ(ElapsedTimeText(now - 13 * 3600, now, &regular), "13 godz");
  EXPECT_FALSE(regular);
  // Thirty hours before noon on the 18th is 06:00 on the 17th, so the date of opening is shown.
  EXPECT_EQ(ElapsedTimeText(now - 30 * 3600, now, &regular), "2026.12.17");
  EXPECT_TRUE(regular);
  // No opening time, or one ahead of the clock: just opened.
  EXPECT_EQ(ElapsedTimeText(0, now), "0:00'");
  EXPECT_EQ(ElapsedTimeText(now + 600, now), "0:00'");
}

TEST(TableButtonTexts, Amounts) {
  struct Case {
    double amount;
    int table;
    const char* text;
  };
  // Space is short on this line: from the cases, 150.00 loses the blank before the currency, as
  // does 12.00 at table 120, and 1234.5 is rounded to 1235. 99.999 prints as 100 yet keeps its
  // blank, unlike 150.00. A value that is practically zero gives no text.
  const Case valueLine[] = {
      {12.00, 5, "12 zł"},   {12.50, 5, "12,50 zł"}, {150.00, 5, "150zł"}, {99.999, 5, "100 zł"},
      {12.00, 120, "12zł"},  {9.50, 120, "9,50 zł"}, {0.000001, 5, ""},     {-5.00, 5, "-5 zł"},
      {1234.5, 5, "1235zł"},
  };
  for (const Case& c : valueLine) EXPECT_EQ(ValueLineAmountText(c.amount, c.table), c.text) << c.amount;
  // The top amount keeps the blank even for 1250, where the value line would drop it.
  EXPECT_EQ(TopAmountText(1250.00), "1250 zł");
  EXPECT_EQ(TopAmountText(12.50), "12,50 zł");
  EXPECT_EQ(TopAmountText(12.00), "12 zł");
  EXPECT_EQ(TopAmountText(999.994), "999,99 zł");
  EXPECT_EQ(TopAmountText(0.0), "");
  EXPECT_EQ(FormatNumberText(0, 1234.565, 2), "1234,57");
  // A negative value that rounds to zero must not keep its minus sign.
  EXPECT_EQ(FormatNumberText(0, -0.001, 2), "0,00");
}

TEST(TableButtonTexts, OrderIcons) {
  struct Case {
    uint32_t status;
    int hotel;
    int state, takeaway;
  };
  // For the state icon 0x8000 outranks 0x40, and 0x80 next to 0x40 selects a different icon. For
  // takeaway 0x400 | 0x800 gives 28140, but 0x800 alone gives none.
  const Case cases[] = {
      {0x8000 | 0x40, 1, 28032, 0}, {0x40, 1, 28082, 0},        {0x40 | 0x80, 1, 28130, 0},
      {0x0, 0, 0, 0},               {0x100, 0, 0, 28097},       {0x400 | 0x800, 0, 0, 28140},
      {0x800, 0, 0, 0},             {0x40 | 0x200, 0, 28082, 28097},
  };
  for (const Case& c : cases) {
    TableButtonState s{};
    s.status = c.status;
    s.hotelReservation = c.hotel;
    // Both start at -1, so an expected 0 shows that the function wrote "no icon" and did not just
    // leave the variable alone.
    int state = -1, takeaway = -1;
    OrderIcons(s, &state, &takeaway);
    EXPECT_EQ(state, c.state) << std::hex << c.status;
    EXPECT_EQ(takeaway, c.takeaway) << std::hex << c.status;
  }
}

TEST(TableButtonText, TableForms) {
  // Table number -2 selects the sample form, which shows the seats between corner marks instead of
  // a table number.
  OvStolikButton sample(nullptr, 17665, 0, 4, 0, -2);
  EXPECT_EQ(Text(sample, 10), "\xDC        \x0B\n   (4)\n\xDD        \x0C");
  sample.variant = 1;
  sample.seats = 0;
  EXPECT_EQ(Text(sample, 10), "\xDC        \x0B\n   [X]\n\xDD        \x0C");

  OvStolikButton table(nullptr, 17666, 0, 4, 0, 5);
  table.SetDescription("Okno przy barze");
  // At width 4 the description is cut to its first word, "Okno".
  EXPECT_EQ(Text(table, 4), "5\nOkno\n    (4)");
  table.faceColour = kNoColour;
  // Without a face colour the button has no text, whatever its other fields hold.
  EXPECT_EQ(Text(table, 4), "");
}

TEST(TableButtonText, OrdersForms) {
  OvStolikButton b(nullptr, 17670, 0, 4, 0x1, 7);
  b.SetDescription("Okno");
  const TableButtonState first = Order(0x1, 1000, 12.5, 42, "Anna");
  b.SetOrderInfo(0, &first);
  // Orders are not shown while the face colour is the plain one.
  EXPECT_EQ(Text(b, 4), "7\nOkno\n    (4)");
  b.faceColour = kWhite;
  // The literals are split after an escape wherever the next character is a hexadecimal digit,
  // such as the 7, the c or the A of Anna. GetText keeps the module code page, so the last letter
  // of the currency is the single byte 0x92 and not UTF-8.
  EXPECT_EQ(Text(b, 20), std::string("\x02" "7/Okno\x01\n\x01td13\x01" "Anna\t12,50 z") + "\x92" +
                             "\n\x01" "c\x01#0042");
  // At width 10 the name Anna no longer appears and the amount moves to the line before the order
  // number, which is padded to four digits.
  EXPECT_EQ(Text(b, 10), std::string("\x02" "7 Okno\x01\n\x01" "c\x01" "12,50 z\x92\n\x01p\x01#0042"));
  const TableButtonState second = Order(0x4, 2000, 3.0, 43, "Piotr");
  b.SetOrderInfo(1, &second);
  // With two orders at this width only their numbers remain, one per line, and the amounts are
  // gone.
  EXPECT_EQ(Text(b, 10), "\x02" "7 Okno\x01\n#0042\n#0043");
  // A cleared record and an index out of range.
  b.SetOrderInfo(1, nullptr);
  // There are two records, 0 and 1. Indexes 2 and -1 must be ignored, so record 1 stays cleared
  // although a full record is offered.
  b.SetOrderInfo(2, &second);
  b.SetOrderInfo(-1, &second);
  // Copied to a local first because the record is packed, and the check takes its arguments by
  // reference, which cannot be bound to a misaligned field.
  const int64_t cleared = b.orders[1].openedAt;
  EXPECT_EQ(cleared, 0);
  b.tableNumber = -1;
  EXPECT_EQ(Text(b, 20), "");
}

TEST(TableButtonShape, SixteenSeatsStayRoundWithSixteenSeats) {
  OvStolikButton b(nullptr, 17665, 0, 0, 0, 1);
  b.SetShape(0, 16);
  EXPECT_EQ(b.variant, 0);
  EXPECT_EQ(b.seats, 16);
  EXPECT_EQ(TableCaptionText(b.variant, b.seats, 0, ""), "(16os)");
  // Round shapes use the codes up to 15 and rectangular ones 16 plus the seats, so 3 seats give
  // 19. Sixteen round seats must stop at 15, since 16 already means a rectangular table without
  // seats.
  EXPECT_EQ(b.AppearanceCode(), 15);
  b.SetShape(1, 3);
  EXPECT_EQ(b.AppearanceCode(), 19);
  // The chooser's codes keep their meaning.
  b.SetAppearance(16);
  EXPECT_EQ(b.variant, 1);
  EXPECT_EQ(b.seats, 0);
  b.SetAppearance(-1);
  EXPECT_EQ(b.variant, 0);
  // Code -1 is the empty slot: it is kept as -1 seats and survives the way back to a code.
  EXPECT_EQ(b.seats, -1);
  EXPECT_EQ(b.AppearanceCode(), -1);
}

TEST(TableButtonPlaces, SlotsOutsideTheHallGiveNoButton) {
  EXPECT_EQ(TableSlotOfControl(17664), 0);
  // The slot is the control number less 17664 and runs from 1 to 77; controls outside that range
  // give 0, which is no slot.
  EXPECT_EQ(TableSlotOfControl(17665), 1);
  EXPECT_EQ(TableSlotOfControl(17741), 77);
  EXPECT_EQ(TableSlotOfControl(17742), 0);
  // The last value is the smallest int, written this way because 2147483648 is not an int literal.
  // Subtracting one from it would overflow, so the range has to be tested before any arithmetic.
  for (int slot : {0, -1, 78, 1000, -2147483647 - 1}) {
    EXPECT_EQ(TableSlotIndex(slot), -1) << slot;
    ControlPlace p{1, 1, 1, 1};
    EXPECT_FALSE(SlotDefaultPlacement(&p, slot));
    // The two failures differ: SlotDefaultPlacement leaves the caller's place as it was, while
    // PlaceFromRecord sets the width to 0.
    EXPECT_EQ(p.x, 1);
    EXPECT_FALSE(OvStolikButton::PlaceFromRecord(&p, 200, 200, 0, 0, slot));
    EXPECT_EQ(p.w, 0);
  }
  OvStolikButton outside(nullptr, 17742, 0, 4, 0, 1);
  ControlPlace p{};
  EXPECT_FALSE(outside.DefaultGeometry(&p));
}

TEST(TableButtonPlaces, DefaultRecordAndPointPlaces) {
  struct Case {
    int slot;
    ControlPlace place;
  };
  // Slots fill rows of 11 places, each 8 wide and 3 high, starting at (2, 4). Slot 77 is column 10
  // of row 6, counted from 0: x = 2 + 10 * 8 = 82 and y = 4 + 6 * 3 = 22.
  const Case cases[] = {{1, {2, 4, 8, 3}}, {11, {82, 4, 8, 3}}, {12, {2, 7, 8, 3}}, {77, {82, 22, 8, 3}}};
  for (const Case& c : cases) {
    ControlPlace p{};
    ASSERT_TRUE(SlotDefaultPlacement(&p, c.slot));
    EXPECT_EQ(p.x, c.place.x);
    EXPECT_EQ(p.y, c.place.y);
    EXPECT_TRUE(OvStolikButton::IsValidGeometry(&p));
  }
  // Each place breaks one limit: width under 8, height under 3, too far left, too high, then one
  // column and one row past the last place that fits.
  const ControlPlace bad[] = {{2, 4, 7, 3}, {2, 4, 8, 2}, {1, 4, 8, 3}, {2, 3, 8, 3}, {83, 4, 8, 3}, {2, 23, 8, 3}};
  for (const ControlPlace& b : bad) EXPECT_FALSE(OvStolikButton::IsValidGeometry(&b));

  ControlPlace p{};
  ASSERT_TRUE(OvStolikButton::PlaceFromRecord(&p, 10, 5, 12, 4, 3));
  // Stored positions are relative to the plan's corner at (2, 4), so 10 becomes 12 and 5 becomes
  // 9.
  EXPECT_EQ(p.x, 12);
  EXPECT_EQ(p.y, 9);
  EXPECT_EQ(p.w, 12);
  ASSERT_TRUE(OvStolikButton::PlaceFromRecord(&p, 0, 0, 0, 0, 3));
  // A record with no size falls back to the default place of its slot: slot 3 starts at 2 + 2 * 8
  // = 18.
  EXPECT_EQ(p.x, 18);

  // This is slot 13, the second place of the second row.
  OvStolikButton b(nullptr, 17665 + 12, 0, 4, 0, 1);
  ASSERT_TRUE(b.DefaultGeometry(&p));
  EXPECT_EQ(p.x, 10);
  EXPECT_EQ(p.y, 7);
  const RECT plan{0, 0, 880, 210};
  // The point becomes the middle of the button. The plan is 88 columns of 10 pixels, so pixel 440
  // is column 44; adding the origin 2 and taking off half the width, 4, gives 42.
  b.PlaceAt(&plan, 440, 105);
  b.GetGeometry(&p);
  EXPECT_EQ(p.x, 42);
  EXPECT_EQ(p.y, 13);
  b.PlaceAt(&plan, 5000, 5000);  // kept inside the plan
  b.GetGeometry(&p);
  EXPECT_EQ(p.x, 82);
  EXPECT_EQ(p.y, 22);
  b.PlaceAt(&plan, -5, -5);
  b.GetGeometry(&p);
  EXPECT_EQ(p.x, 2);
  EXPECT_EQ(p.y, 4);
}

// Paints one button on a white picture of its own size.
platform::Image PaintAlone(OvStolikButton& b, int width, int height) {
  platform::Canvas canvas(width, height);
  b.Paint(canvas, RECT{0, 0, width, height});
  return canvas.Snapshot();
}

TEST(TableButtonPaint, RectangularBodyBandAndTop) {
  OvStolikButton b(nullptr, 17665, 1, 4, 0x1, 5);
  b.faceColour = kWhite;
  platform::Image one = PaintAlone(b, 140, 80);
  // Frame of 4 pixels, then the state colour, then the top 10 pixels in.
  EXPECT_EQ(one.Pixel(7, 40), kGreen);
  EXPECT_EQ(one.Pixel(124, 18), kWhite);

  b.stateFlags = 0x21;  // to prepare, pre-bill printed: a pale-green band
  platform::Image two = PaintAlone(b, 140, 80);
  EXPECT_EQ(two.Pixel(7, 40), kGreen);
  EXPECT_EQ(two.Pixel(18, 40), kPaleGreen);
  // The band pushes the white top further in, so the probe moves from (124, 18) to (110, 28).
  EXPECT_EQ(two.Pixel(110, 28), kWhite);

  b.stateFlags = 0x20;  // only the pre-bill: pale green, no band
  platform::Image three = PaintAlone(b, 140, 80);
  EXPECT_EQ(three.Pixel(7, 40), kPaleGreen);
  EXPECT_EQ(three.Pixel(18, 40), kWhite);
}

TEST(TableButtonPaint, ReservationBeatsAFixedColour) {
  OvStolikButton b(nullptr, 17665, 1, 4, 0x1, 5);
  b.faceColour = kWhite;
  // As a colour value 255 is pure red, which no state uses, so it cannot be mistaken for a state
  // colour.
  b.fixedColour = 255;
  platform::Image fixed = PaintAlone(b, 140, 80);
  EXPECT_EQ(fixed.Pixel(7, 40), 255u);
  b.reservationNumber = 3;
  platform::Image reserved = PaintAlone(b, 140, 80);
  EXPECT_EQ(reserved.Pixel(7, 40), kReservedColour);
  EXPECT_EQ(reserved.Pixel(11, 40), kReservedColour);
  EXPECT_EQ(reserved.Pixel(18, 40), 255u);  // the caption area keeps the fixed colour
}

TEST(TableButtonPaint, RoundBodyAndBackground) {
  OvStolikButton b(nullptr, 17665, 0, 4, 0x4, 5);
  b.faceColour = kWhite;
  b.backgroundColour = 0x203040;
  platform::Image p = PaintAlone(b, 120, 120);
  EXPECT_EQ(p.Pixel(1, 1), 0x203040u);  // a corner shows the background
  EXPECT_EQ(p.Pixel(8, 60), 0xFFC088u);  // the rim in the state colour
  EXPECT_EQ(p.Pixel(30, 60), kWhite);    // the top
}

// A plan that paints its left half red and the rest blue, in its own
// coordinates.
class HalvesPlan : public OvCustomStatic {
 public:
  // Fills more than the button needs and notes the rectangle it was handed, so the test can check
  // both the shift of coordinates and the clipping.
  void PaintBackground(platform::Canvas& dc, int state, RECT* r) override {
    dc.FillRect(RECT{0, 0, 100, 400}, 0x0000FF);
    dc.FillRect(RECT{100, 0, 400, 400}, 0xFF0000);
    given = *r;
  }
  RECT given{};
};

TEST(TableButtonPaint, RoundTableShowsThePlanUnderItsCorners) {
  HalvesPlan plan;
  platform::Canvas canvas(400, 300);
  plan.SetRect(RECT{50, 20, 350, 280});  // the plan at (50, 20) of the dialog
  // The painter finds the plan through this shared pointer. The plan is a local object, so the
  // pointer is cleared right after painting and cannot outlive it.
  CurrentPlanButton() = &plan;
  OvStolikButton b(nullptr, 17665, 0, 4, 0, 5);
  b.faceColour = kWhite;
  b.Paint(canvas, RECT{120, 40, 200, 100});  // plan x 70..150: across the halves
  CurrentPlanButton() = nullptr;
  // The button's rectangle arrives relative to the plan: x 120 - 50 = 70 and y 40 - 20 = 20.
  EXPECT_EQ(plan.given, (RECT{70, 20, 150, 80}));
  EXPECT_EQ(canvas.Pixel(121, 41), 0x0000FFu);  // plan x 71: red half
  EXPECT_EQ(canvas.Pixel(198, 98), 0xFF0000u);  // plan x 148: blue half
  EXPECT_EQ(canvas.Pixel(119, 41), 0xFFFFFFu);  // outside the button: untouched
  // A rectangular table paints no background.
  OvStolikButton r(nullptr, 17666, 1, 4, 0, 6);
  CurrentPlanButton() = &plan;
  // Emptied first, so that a rectangle still all zero proves the plan was not asked to paint.
  plan.given = RECT{};
  r.Paint(canvas, RECT{220, 40, 300, 100});
  CurrentPlanButton() = nullptr;
  EXPECT_EQ(plan.given, (RECT{0, 0, 0, 0}));
}

TEST(TableButtonPaint, EmptySlotIsTranslucentOnly) {
  // Seats of -1 mark the empty slot. Half of the colour over white gives green (192 + 255) / 2 =
  // 223 and blue (136 + 255) / 2 = 195, while red stays 255.
  OvStolikButton b(nullptr, 17665, 0, -1, 0, 5);
  platform::Image p = PaintAlone(b, 100, 60);
  // 0x88C0FF at opacity 0x80 over white, everywhere (no caption, no badge).
  for (POINT at : {POINT{3, 3}, POINT{50, 30}, POINT{96, 56}})
    EXPECT_TRUE(Near(p.PixelArgb(at.x, at.y), 255, 223, 195)) << std::hex << p.PixelArgb(at.x, at.y);
}

TEST(TableButtonPaint, IconsAreKeptAndFollowTheStatus) {
  OvStolikButton b(nullptr, 17665, 1, 4, 0x8000, 5);
  b.faceColour = kWhite;
  const TableButtonState finished = Order(0x8000, 1000, 10, 1, "Anna");
  b.SetOrderInfo(0, &finished);
  // The counter may already hold loads from earlier tests, so only the difference is compared.
  const int before = HostTestIconLoads(0);
  PaintAlone(b, 160, 100);
  EXPECT_EQ(b.StateIconId(0), 28032);
  EXPECT_GT(b.iconWidth, 0);
  PaintAlone(b, 160, 100);
  // Two paints with one status cost a single load, as the icon is kept in between.
  EXPECT_EQ(HostTestIconLoads(0), before + 1);

  const TableButtonState ready = Order(0x40, 1000, 10, 1, "Anna");
  b.SetOrderInfo(0, &ready);
  PaintAlone(b, 160, 100);
  EXPECT_EQ(b.StateIconId(0), 28082);
  EXPECT_EQ(HostTestIconLoads(0), before + 2);

  // Two orders with different statuses keep an icon each.
  const TableButtonState takeaway = Order(0x8000 | 0x100, 1000, 10, 2, "Piotr");
  b.SetOrderInfo(1, &takeaway);
  PaintAlone(b, 160, 100);
  PaintAlone(b, 160, 100);
  EXPECT_EQ(b.StateIconId(0), 28082);
  EXPECT_EQ(b.StateIconId(1), 28032);
  EXPECT_EQ(b.TakeawayIconId(1), 28097);
  // The second order adds two loads, one for its state icon and one for takeaway, and the repeated
  // paint adds none. Icon 28032 is loaded again although order 0 showed it before.
  EXPECT_EQ(HostTestIconLoads(0), before + 4);
}

}  // namespace
}  // namespace mesora

namespace mesora {
namespace {

// A row of table buttons in every state, written as a picture to look at:
// build/table_buttons.png.
TEST(TableButtonPicture, RowOfStates) {
  const int64_t now = 1797595200;
  // Elapsed times are part of the picture; with the clock held they stay 0:35 and 14 hours however
  // late the test runs.
  HostTestFixClock(now);
  const int w = 150, h = 100, gap = 8;
  struct Look {
    int variant, seats, flags, number, reservation;
    const char* description;
    int orders;  // 0, 1 or 2 order records
    COLORREF face;
    int phase;
    int state;
  };
  // The position in this list matters: entries 4 and 6 get extra status bits in the loop, and the
  // last one is probed as the empty slot.
  const Look looks[] = {
      {0, 4, 0, 1, 0, "Okno", 0, kWhite, 0, 0},                // free, round
      {1, 6, 0, 2, 0, "Sala", 0, kWhite, 0, 0},                // free, rectangular
      {1, 0, 0, 3, 0, "Bar", 0, kWhite, 0, 0},                 // no seats: the description alone
      {0, 4, 0, 4, 2, "Okno", 0, kWhite, 0, 0},                // reserved
      {1, 4, 0x1, 5, 0, "", 1, kWhite, 0, 0},                  // one order, amount and number
      {1, 4, 0x1, 6, 0, "", 1, kWhite, 5, 0},                  // one order, elapsed time and description
      {1, 4, 0x21, 7, 0, "", 2, kWhite, 0, 0},                 // two orders, pre-bill printed
      {0, 4, 0x21, 8, 0, "", 1, kWhite, 0, 0},                 // round, one order, pre-bill
      {0, 2, 0x20, 9, 0, "", 0, kPlainFaceColour, 0, 0},       // orders not shown
      {1, 4, 0, 10, 0, "Taras", 0, kWhite, 0, kButtonPressed}, // pressed
      {0, -1, 0, -1, 0, "", 0, kPlainFaceColour, 0, 0},        // empty slot
  };
  const int count = static_cast<int>(sizeof looks / sizeof looks[0]);
  platform::Canvas canvas(count * (w + gap) + gap, h + 2 * gap, kPlainFaceColour);
  for (int i = 0; i < count; ++i) {
    const Look& l = looks[i];
    OvStolikButton b(nullptr, kFirstTableControl + i, l.variant, l.seats, l.flags, l.number);
    b.SetDescription(l.description);
    b.reservationNumber = l.reservation;
    b.faceColour = l.face;
    b.backgroundColour = kPlainFaceColour;
    b.SetState(l.state);
    // The comparisons count as 0 or 1, so 0x8000 is added only for entry 4, to show a state icon,
    // and 0x100 only for entry 6, to show the takeaway icon.
    const TableButtonState first = Order(l.flags | 0x8000 * (i == 4) | 0x100 * (i == 6), now - 35 * 60, 12.5,
                                         41 + i, "Anna", "Urodziny");
    const TableButtonState second = Order(0x40, now - 14 * 3600, 150, 90 + i, "Piotr");
    if (l.orders >= 1) b.SetOrderInfo(0, &first);
    if (l.orders >= 2) b.SetOrderInfo(1, &second);
    // This is a shared variable that decides which details a button shows, so it is set for each
    // button before painting and returned to 0 after the loop.
    TableInfoPhase = l.phase;
    const int left = gap + i * (w + gap);
    b.Paint(canvas, RECT{left, gap, left + w, gap + h});
  }
  TableInfoPhase = 0;
  HostTestReleaseClock(0);
  std::string error;
  EXPECT_TRUE(canvas.WritePng(std::string(MESORA_BIN_DIR) + "/../table_buttons.png", &error)) << error;
  // The empty slot is translucent over the plan's grey.
  const int emptyLeft = gap + (count - 1) * (w + gap);
  // The slot colour mixed half and half with a grey of C0 gives red (FF + C0) / 2, about E0, green
  // C0 and blue (88 + C0) / 2 = A4.
  EXPECT_TRUE(Near(canvas.PixelArgb(emptyLeft + 5, gap + 5), 0xE0, 0xC0, 0xA4, 3));
}

}  // namespace
}  // namespace mesora
