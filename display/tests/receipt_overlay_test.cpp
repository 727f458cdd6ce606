/*
 * Feeds tagged text messages to a ReceiptOverlay and checks the view mode, texts, rows and layout
 * numbers that result, then checks the clock face worked out from a time. A message is a run of
 * tags with their values; an END tag with the right marker byte makes the overlay switch its view
 * and the call return 1. Without it the fields are still collected, but the call returns 0 and the
 * view stays. An overlay keeps its state between calls, so later messages in a test build on
 * earlier ones unless another overlay is constructed.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "receipt_overlay.h"

using namespace display;

namespace {

// The length passed is one more than the text, so it covers the terminating zero that c_str()
// supplies.
int Feed(ReceiptOverlay& o, const std::string& d) { return o.ParseReceiptFeedMessage(d.c_str(), d.size() + 1); }

// Kept as a separate string because a hex escape takes in the hex digits that follow it: written
// in one literal, "\x01CEN" would swallow the C and the E.
const std::string kBeg = "BEG:\x01";
const std::string kEnd = "END:\x1A";

// One receipt line: name, quantity, price and value parted by tabs and closed by a line feed.
std::string Lin(const std::string& name, const char* q, const char* p, const char* v) {
  return "LIN:" + name + "\t" + q + "\t" + p + "\t" + v + "\n";
}

}  // namespace

TEST(ReceiptFeed, ItemView) {
  ReceiptOverlay o;
  // A quantity of 1 adds no prefix, so the left text is the bare name.
  EXPECT_EQ(Feed(o, kBeg + "NAZ:Cola\tILO:1\tWAR:4.50\tSKAD:0\t" + kEnd), 1);
  EXPECT_EQ(o.mode(), kModeItem);
  EXPECT_STREQ(o.item.left.text, "Cola");
  EXPECT_STREQ(o.item.right.text, "4.50");
  EXPECT_EQ(Feed(o, kBeg + "NAZ:Cola\tILO:2\tCEN:2.25\tWAR:4.50\tSKAD:0\t" + kEnd), 1);
  EXPECT_STREQ(o.item.left.text, "2 * 2.25 Cola");
  EXPECT_STREQ(o.caption.left.text, "2 * 2.25 Cola");
  // The price 8 is shown with two decimals as 8.00, while the quantity keeps its short form 0.5.
  EXPECT_EQ(Feed(o, kBeg + "NAZ:Kawa\tILO:0.5\tCEN:8\tWAR:4\tSKAD:0\tSUM:12.50\t" + kEnd), 1);
  EXPECT_STREQ(o.item.left.text, "0.5 * 8.00 Kawa");
  EXPECT_STREQ(o.sum.text, "12.50");
  EXPECT_TRUE(o.HasContent());
}

TEST(ReceiptFeed, CollectsWithoutEndAndStopsOnKoniec) {
  ReceiptOverlay o;
  EXPECT_EQ(Feed(o, kBeg + "NAZ:Cola\tWAR:4.50\t"), 0);
  EXPECT_EQ(o.mode(), kModeList);  // not switched without the end tag
  EXPECT_EQ(Feed(o, kBeg + "NAZ:Cola\tEND:\x1B"), 0);  // a wrong marker is no end tag
  // KONIEC is answered with -1 and sets kStateEnd, even though no end tag follows it.
  EXPECT_EQ(Feed(o, kBeg + "NAZ:Cola\tKONIEC:"), -1);
  EXPECT_TRUE(o.state().flags & kStateEnd);
}

TEST(ReceiptFeed, LineStoreKeepsPositionsLessOne) {
  ReceiptOverlay o;
  std::string d = "PAR:\x01";
  for (int i = 0; i < 20; ++i) d += Lin("L" + std::to_string(i), "1", "2", "2");
  EXPECT_EQ(Feed(o, d + kEnd), 1);
  EXPECT_EQ(o.lineCount(), 11);
  EXPECT_STREQ(o.line(0).name, "L9");
  EXPECT_STREQ(o.line(10).name, "L19");
  EXPECT_EQ(o.mode(), kModeList);
  EXPECT_STREQ(o.row(0).left.text, "L9");
  EXPECT_STREQ(o.row(0).right.text, "2.00");
}

TEST(ReceiptFeed, RowsPlaceLinesAndTotals) {
  {
    ReceiptOverlay o;
    EXPECT_EQ(Feed(o, "PAR:\x01" + Lin("A", "1", "1", "1") + Lin("B", "1", "1", "1") + Lin("C", "1", "1", "1") +
                          "SUM:9.00\t" + kEnd),
              1);
    EXPECT_STREQ(o.row(2).left.text, "C");
    // The sum of the two first bytes is 0 when both texts are empty, as in the gap between the
    // last line and the total at the bottom.
    for (int i = 3; i <= 10; ++i) EXPECT_EQ(o.row(i).left.text[0] + o.row(i).right.text[0], 0) << i;
    EXPECT_STREQ(o.row(11).right.text, "9.00");
  }
  {
    ReceiptOverlay o;
    std::string d = "PAR:\x01";
    for (int i = 0; i < 11; ++i) d += Lin("L" + std::to_string(i), "2", "1", "2");
    // Three totals take the last three of the 12 rows, which leaves 9 for lines, so the newest
    // nine, L2 to L10, are shown. The totals appear as sent, "22" and not "22.00".
    EXPECT_EQ(Feed(o, d + "SUM:22\tWPLATA:50\tRESZTA:28\t" + kEnd), 1);
    EXPECT_STREQ(o.row(0).left.text, "2 * 1.00 L2");
    EXPECT_STREQ(o.row(8).left.text, "2 * 1.00 L10");
    EXPECT_STREQ(o.row(9).right.text, "22");
    EXPECT_STREQ(o.row(10).right.text, "50");
    EXPECT_STREQ(o.row(11).right.text, "28");
    EXPECT_EQ(o.row(11).left.text[0], 0);
  }
}

TEST(ReceiptFeed, LayoutNumbers) {
  ReceiptOverlay o;
  EXPECT_EQ(o.rowHeight(), 66);
  // Positions and sizes are in thousandths of a unit.
  EXPECT_EQ(int32_t(o.row(0).left.y), (66 + 30) * 1000);
  EXPECT_EQ(int32_t(o.row(0).left.x), 30000);
  EXPECT_EQ(int32_t(o.row(0).right.x), 970000);
  // The width is nine tenths of the span between the two text positions: (970 - 30) * 0.9 = 846.
  // With the left edge at 500 it is (970 - 520) * 0.9 = 405.
  EXPECT_EQ(int32_t(o.row(0).left.width), 846000);
  EXPECT_EQ(int32_t(o.row(0).left.fontSize), 60000);
  EXPECT_EQ(int32_t(o.caption.right.x), -40000);
  // An edge of 2000 is not taken, so leftEdge() gives 10. These messages need no end tag to have
  // their effect.
  Feed(o, "LEWY:2000\t");
  EXPECT_EQ(o.leftEdge(), 10);
  Feed(o, "LEWY:500\t");
  EXPECT_EQ(o.leftEdge(), 500);
  EXPECT_EQ(int32_t(o.row(3).left.x), 520000);
  EXPECT_EQ(int32_t(o.row(3).left.width), 405000);
  struct Case {
    int positions, height, left, right;
  } cases[] = {{5, 160, 74000, 154000}, {8, 100, 74000, 94000}, {0, 100, 74000, 94000}, {100, 19, 13000, 13000}};
  // Font sizes follow the row height less 6, and the left one stops at 74: a height of 160 gives
  // 154 on the right but 74 on the left, while 19 gives 13 for both. A count of 0 gives the same
  // layout as 8, and 100 positions still leave rows of 19.
  for (const Case& c : cases) {
    ReceiptOverlay p(c.positions);
    EXPECT_EQ(p.rowHeight(), c.height) << c.positions;
    EXPECT_EQ(int32_t(p.row(0).left.fontSize), c.left) << c.positions;
    EXPECT_EQ(int32_t(p.row(0).right.fontSize), c.right) << c.positions;
  }
}

TEST(ReceiptFeed, SourcesPaymentChangeAndGraphic) {
  ReceiptOverlay o;
  EXPECT_EQ(Feed(o, kBeg + "SKAD:1\tSUM:10.00\tWPLATA:20.00\tRESZTA:10.00\tGRA:=\"a.png\"" + kEnd), 1);
  EXPECT_STREQ(o.sum.text, "10.00");  // the change
  EXPECT_STREQ(o.item.right.text, "20.00");
  EXPECT_EQ(o.mode(), kModeItem);  // totals alone keep the item view; the graphic text is dropped
  EXPECT_EQ(o.graphic.text[0], 0);
  // With SKAD:0 and an item the quoted name is kept, and the view changes to the graphic.
  EXPECT_EQ(Feed(o, kBeg + "PAR:\x01SKAD:0\tNAZ:Pizza\tWAR:20\tGRA:=\"pizza.png\"" + kEnd), 1);
  EXPECT_STREQ(o.graphic.text, "pizza.png");
  EXPECT_EQ(o.mode(), kModeGraphic);
  EXPECT_EQ(Feed(o, kBeg + "SKAD:0\tNAZ:Pizza\tWAR:20\tGRA:=\"\"" + kEnd), 1);
  EXPECT_EQ(o.mode(), kModeItem);  // an empty graphic name keeps the item view
}

TEST(ReceiptFeed, BadDatagramsStayBounded) {
  ReceiptOverlay o;
  const std::string cases[] = {
      "",
      "GRA:",
      "GRA:x",
      "NAZ:" + std::string(3000, 'a'),
      "ILO:1e999\tWAR:1e999\tEND:\x1A",
      "LIN:only a name",
      "LIN:a\t1\t2\t3END:\x1A",
      std::string("NAZ:\xC5\xBC\xFF\xFE\tEND:\x1A"),
      "SUM:" + std::string(200, 'x'),
      "LEWY:\tSKAD:\tDBG:\t",
      "BEG:\tPAR:",
  };
  // One overlay takes the cases in turn, so each one also meets the state left by those before it.
  for (const std::string& d : cases) {
    const int r = Feed(o, d);
    // No case holds KONIEC, so -1 would be wrong here.
    EXPECT_GE(r, 0) << d.substr(0, 40);
    EXPECT_LE(std::strlen(o.state().name), 120u);
    EXPECT_LE(std::strlen(o.state().sum), 100u);
  }
  // Infinite amounts are not taken.
  Feed(o, kBeg + "NAZ:x\tILO:1e999\tWAR:1e999\tSKAD:0\t" + kEnd);
  EXPECT_EQ(o.state().flags & (kLineQuantity | kLineValue), 0u);
  // A line without its line feed ends at its number; the end tag after it counts.
  ReceiptOverlay p;
  // The E of END is not read as an exponent after the 3, so the value is 3.00.
  EXPECT_EQ(Feed(p, "PAR:\x01LIN:a\t1\t2\t3END:\x1A"), 1);
  EXPECT_EQ(p.lineCount(), 1);
  EXPECT_STREQ(p.row(0).right.text, "3.00");
  // A name cut to 120 bytes keeps whole characters.
  ReceiptOverlay q;
  std::string name;
  for (int i = 0; i < 100; ++i) name += "ż";
  // The leading "a" makes the two-byte characters end on odd lengths: 1 + 59 * 2 = 119 fits, and
  // one more would end at 121, past the limit of 120.
  Feed(q, kBeg + "NAZ:a" + name + "\t");
  EXPECT_EQ(std::strlen(q.state().name), 119u);
}

TEST(ReceiptFeed, TimeOutClearsTexts) {
  ReceiptOverlay o;
  // The result tells whether there was something to clear.
  EXPECT_FALSE(o.ClearOverlay());
  Feed(o, "PAR:\x01" + Lin("A", "1", "1", "1") + "SUM:1\t" + kEnd);
  EXPECT_TRUE(o.HasContent());
  EXPECT_TRUE(o.ClearOverlay());
  EXPECT_FALSE(o.HasContent());
  EXPECT_EQ(o.row(0).left.text[0], 0);
}

TEST(ReceiptFeed, Clock) {
  struct Case {
    int hour, minute;
    const char* time;
    int index;
    int angle;
  } cases[] = {{12, 58, "12:58", 1, 0}, {12, 33, "12:33", 6, -210000}, {23, 59, "23:59", 0, 0},
               {9, 5, "9:05", 8, -30000}, {0, 0, "0:00", 0, 0}};
  for (const Case& c : cases) {
    std::tm tm{};
    tm.tm_hour = c.hour;
    tm.tm_min = c.minute;
    tm.tm_sec = 30;
    tm.tm_mday = 19;
    // std::tm counts months from 0 and years from 1900, so 11 is December and 126 is 2026.
    tm.tm_mon = 11;
    tm.tm_year = 126;
    tm.tm_wday = 6;
    const ClockFace f = ClockFor(tm);
    EXPECT_EQ(f.time, c.time);
    EXPECT_EQ(f.glyphIndex, c.index) << c.time;
    EXPECT_EQ(f.angle, c.angle) << c.time;
    EXPECT_EQ(f.date, "sobota     19.12.2026");
    EXPECT_EQ(ClockGlyphIndexOf(ClockGlyphText(f.glyphIndex)), f.glyphIndex);
  }
}
