// The order window's function-button bar, the keypad search of the product
// panel and the product and order buttons.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/buttons/button_bars.h"
#include "module/order_lists/keypad_search.h"
#include "module/buttons/order_commands.h"
#include "module/buttons/product_buttons.h"
#include "module/products/product_catalogue.h"
#include "platform/canvas.h"

namespace mesora::test {
namespace {

// The local hour (space-padded) and minute of a moment.
std::string HourOf(int64_t moment) {
  // The expected text goes through the local time zone, so it shifts with the zone of the machine
  // running the test. An hour below ten gets a leading space, as in " 9:05".
  const time_t t = static_cast<time_t>(moment);
  char text[16];
  std::strftime(text, sizeof text, "%k:%M", std::localtime(&t));
  return text;
}

// Keeps the module's current layout and the command table as a test found
// them.
class BarTest : public ::testing::Test {
 protected:
  // The layout and the command table are global and the tests write to them in place, so both are
  // copied byte for byte before each test and put back afterwards.
  void SetUp() override {
    std::memcpy(saved_, CurrentButtonBarLayout(), sizeof saved_);
    std::memcpy(table_, OrderCommandTable(), sizeof table_);
  }
  void TearDown() override {
    std::memcpy(CurrentButtonBarLayout(), saved_, sizeof saved_);
    std::memcpy(OrderCommandTable(), table_, sizeof table_);
  }
  // Writes straight into the global layout, past the packing code; Fill(0) therefore gives a truly
  // empty bar, whereas unpacking zero bytes would give the defaults.
  static void Fill(int32_t value) {
    for (int i = 0; i < kBarLayoutSize; ++i) CurrentButtonBarLayout()[i] = value;
  }
  int32_t saved_[kBarLayoutSize];
  // SetUp and TearDown take their copy length from sizeof this array, so its count must follow the
  // command table: leading empty entries, real entries and one more.
  OrderCommand table_[kOrderCommandLeadingEmpty + kOrderCommandEntries + 1];
};

// The second argument of PackButtonBarLayout is the direction: 1 writes the current layout into
// the bytes, 0 loads the bytes into the current layout. All-zero bytes stand for the default
// layout, so a stored layout that differs has to be written out in full.
TEST_F(BarTest, DefaultsPackToZerosAndZerosUnpackToEverySet) {
  // At load set 5 (counted from 1) has its fifth position empty: the
  // layout is not the default and packs literally.
  std::memcpy(CurrentButtonBarLayout(), DefaultButtonBarLayout(), kBarLayoutSize * sizeof(int32_t));
  // A set has nine positions, so set 4, position 4 (both from 0) is element 4 * 9 + 4 = 40. The
  // default there is 60, and clearing it is enough to make the layout differ from the defaults.
  CurrentButtonBarLayout()[4 * 9 + 4] = 0;
  EXPECT_EQ(BarCommandIndex(4, 4), 0);
  EXPECT_EQ(DefaultButtonBarLayout()[4 * 9 + 4], 60);
  uint8_t packed[kBarLayoutSize];
  PackButtonBarLayout(packed, 1);
  EXPECT_EQ(packed[0], 7);
  EXPECT_EQ(packed[4 * 9 + 4], 0);

  uint8_t zeros[kBarLayoutSize] = {};
  PackButtonBarLayout(zeros, 0);
  EXPECT_EQ(std::memcmp(CurrentButtonBarLayout(), DefaultButtonBarLayout(), kBarLayoutSize * sizeof(int32_t)), 0);
  // Filled with a non-zero byte first, so the zeros checked below must have been written by the
  // packing and cannot be left over.
  std::memset(packed, 0xEE, sizeof packed);
  PackButtonBarLayout(packed, 1);
  for (uint8_t b : packed) EXPECT_EQ(b, 0);

  // One change packs every position as it is, defaults included; a
  // negative index packs as empty.
  CurrentButtonBarLayout()[10] = 95;
  CurrentButtonBarLayout()[11] = -4;
  PackButtonBarLayout(packed, 1);
  EXPECT_EQ(packed[0], 7);
  EXPECT_EQ(packed[8], 1);
  EXPECT_EQ(packed[10], 95);
  EXPECT_EQ(packed[11], 0);
  // Element 53 is 5 * 9 + 8, the ninth position of set 5. Checking it shows that the literal form
  // reaches the end of the layout.
  EXPECT_EQ(packed[53], 1);
}

// Bytes 96 and 255 load as the empty index 0, while 95 is still accepted and maps to a command.
TEST_F(BarTest, StoredBytesBeyondTheTableAreEmptyPositions) {
  uint8_t packed[kBarLayoutSize] = {};
  packed[0] = 96;
  packed[1] = 255;
  packed[2] = 95;
  PackButtonBarLayout(packed, 0);
  // Byte 3 is zero, yet it stays empty and does not turn into its default: the other non-zero
  // bytes keep the array from being the all-zero form. An empty position maps to command -1.
  const struct {
    int position, index, command;
  } cases[] = {{0, 0, -1}, {1, 0, -1}, {2, 95, 0x41B2}, {3, 0, -1}};
  for (const auto& c : cases) {
    EXPECT_EQ(BarCommandIndex(0, c.position), c.index) << c.position;
    EXPECT_EQ(MapBarButtonToCommand(0, kBarFirstButton + c.position), c.command) << c.position;
  }
  // Only set 0 holds a command: the switch always comes back to it.
  EXPECT_EQ(NextButtonSet(0), 0);
  EXPECT_EQ(NextButtonSet(3), 0);
}

// NextButtonSet looks forward from the given set, wraps past the last one and skips sets without a
// command; -1 starts before set 0.
TEST_F(BarTest, NextSetAndMappingOfControls) {
  Fill(0);
  // With nothing to find, the set passed in comes back, and -1 ends at 5, the last set.
  EXPECT_EQ(NextButtonSet(2), 2);
  EXPECT_EQ(NextButtonSet(-1), 5);
  CurrentButtonBarLayout()[3 * 9 + 8] = 3;
  // A single command in the last position of set 3 is enough to make that set the answer from any
  // start, including set 3 itself.
  for (int set : {-1, 0, 3, 4, 5}) EXPECT_EQ(NextButtonSet(set), 3) << set;
  CurrentButtonBarLayout()[1 * 9 + 0] = 1;
  // With sets 1 and 3 filled, going on from 1 skips the empty set 2, and going on from 3 passes 4,
  // 5 and 0 before it reaches 1.
  EXPECT_EQ(NextButtonSet(1), 3);
  EXPECT_EQ(NextButtonSet(3), 1);
  EXPECT_EQ(NextButtonSet(-1), 1);

  EXPECT_EQ(MapBarButtonToCommand(3, kBarFirstButton + 8), kCmdBill);
  EXPECT_EQ(MapBarButtonToCommand(3, kBarFirstButton), -1);
  // Control ids outside the range of bar buttons, the set switch among them, pass through
  // unchanged, so a caller can send every id through the mapping. An empty position inside the
  // range gives -1 instead.
  for (int id : {kBarSetSwitch, kBarFirstButton - 1, kBarLastButton + 1, 0x4401})
    EXPECT_EQ(MapBarButtonToCommand(3, id), id);
}

TEST_F(BarTest, CommandLookKeepsACopyOfTheCaption) {
  char caption[32];
  std::snprintf(caption, sizeof caption, "Nowy");
  // "Rachunek" (3) stands on set 0 of the defaults, not on set 4.
  uint8_t zeros[kBarLayoutSize] = {};
  PackButtonBarLayout(zeros, 0);
  // The result is 1 when the command stands on the given set and 0 otherwise; the calls for set 4
  // and for -1 must also leave the look just stored untouched.
  EXPECT_EQ(SetOrderCommandLook(0, kCmdBill, 28165, 28131, caption), 1);
  EXPECT_EQ(SetOrderCommandLook(4, kCmdBill, 28165, 28131, caption), 0);
  EXPECT_EQ(SetOrderCommandLook(-1, kCmdBill, 28165, 28131, caption), 0);
  // The caller's buffer is overwritten after the call, so the caption read back below can be
  // "Nowy" only if the table holds its own copy.
  std::snprintf(caption, sizeof caption, "XXXX");
  const OrderCommand* c = FindOrderCommand(kCmdBill);
  ASSERT_NE(c, nullptr);
  EXPECT_STREQ(c->caption, "Nowy");
  EXPECT_EQ(c->picture, 28165);
  EXPECT_EQ(c->picture2, 28131);
  // Its own caption given back, and a caption longer than the room kept.
  EXPECT_EQ(SetOrderCommandLook(0, kCmdBill, 1, 2, c->caption), 1);
  EXPECT_STREQ(c->caption, "Nowy");
  const std::string longCaption(300, 'a');
  SetOrderCommandLook(0, kCmdBill, 1, 2, longCaption.c_str());
  // Of the 300 characters 127 are kept, which with the terminator makes 128 bytes.
  EXPECT_EQ(std::strlen(c->caption), 127u);
  EXPECT_EQ(SetOrderCommandLook(0, 0x7777, 1, 2, "x"), 0);
}

// ---- the keypad search

TEST(Keypad, TableAndMatching) {
  // The conversion goes byte by byte through a table: "Cola" gives 2652, the space 0 and "Zero"
  // 9376.
  char out[64];
  EXPECT_STREQ(ToKeypadForm(out, "Cola Zero"), "265209376");
  // Eighteen letters give eighteen digits, upper and lower case alike, so each Polish letter has
  // to arrive as one byte; the _mz suffix on the literal provides that.
  EXPECT_STREQ(ToKeypadForm(out, "ąĄćĆęĘłŁńŃóÓśŚźŹżŻ"_mz), "222233556666779999");
  // Brackets become 1, the signs = _ ~ become a dash and " ! ? @ | become a comma, while star,
  // comma, dash and digits stay as they are.
  EXPECT_STREQ(ToKeypadForm(out, "(a)=_~\"!?@|*,-9"), "121---,,,,,*,-9");
  EXPECT_STREQ(ToKeypadForm(out, "\x7f\xb0\x01"), "XXX");
  // The terminator's own entry is 0, so it is not turned into the X that unmapped bytes get.
  EXPECT_EQ(KeypadTable()[0], 0);

  // With exact 0 the text is converted to digits but the search string is not, so "co" fails
  // against "COLA"; with exact 1 the letters are compared regardless of case. "23" fails on "Baba"
  // (2222) at the second digit, "2652" is longer than "Col", and an empty search matches.
  const struct {
    const char* search;
    const char* text;
    int exact, match;
  } cases[] = {
      {"2", "Ąbc"_mz, 0, 1},  {"2", "ćma"_mz, 0, 1}, {"22", "Baba", 0, 1}, {"23", "Baba", 0, 0},
      {"2652", "Col", 0, 0},  {"co", "COLA", 1, 1},  {"co", "COLA", 0, 0}, {"", "x", 0, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(KeypadPrefixMatch(c.search, -1, c.text, -1, c.exact), c.match) << c.search;

  char marked[32];
  // The marks enclose the first characters of the text; a count of 5 on the two letters of "Co"
  // stops at the end of the text.
  EXPECT_STREQ(MarkTextPrefix(marked, sizeof marked, "Cola", 2, '\2', '\1'), "\2Co\1la");
  EXPECT_STREQ(MarkTextPrefix(marked, sizeof marked, "Co", 5, '\4', '\3'), "\4Co\3");
  char field[8];
  EXPECT_STREQ(CopyToField(field, "abcdefghij"), "abcdefg");
}

class KeypadSearchTest : public ::testing::Test {
 protected:
  // Ids are handed out from 1 in the order of the calls, so a test can tell a product by the order
  // in which it was added.
  void Add(int group, const char* name, const char* symbol) {
    ProductEntry e{};
    std::snprintf(e.name, sizeof e.name, "%s", name);
    std::snprintf(e.symbol, sizeof e.symbol, "%s", symbol);
    e.productId = static_cast<int16_t>(++id_);
    e.group = static_cast<int16_t>(group);
    catalogue_.AddToGroup(&e, group, 1);
  }
  std::vector<std::string> Names(int group) {
    std::vector<std::string> names;
    for (int n = 0; n < search_.Count(group); ++n) names.push_back(search_.Entry(group, n)->name);
    return names;
  }
  // Declared before search_, which is built with its address; members are destroyed in reverse
  // order, so the catalogue also outlives the search.
  CTowaryGastro catalogue_{CatalogueSettings{}};
  KeypadSearch search_{&catalogue_};
  int id_ = 0;
};

// The arguments of Apply are the typed text, the mode (1 compares names, 2 symbols) and the
// current group. Matching covers the other groups too, as group 2 shows.
TEST_F(KeypadSearchTest, NarrowsKeepsRebuildsAndEnds) {
  for (const char* n : {"Ananas", "bułka"_mz, "Ćwikła"_mz, "Ąkacja"_mz, "Dżem"_mz, "Cola"}) Add(1, n, "1");
  Add(2, "Barszcz", "7");
  using V = std::vector<std::string>;
  search_.Apply("2", 1, 1);
  EXPECT_EQ(Names(1), (V{"Ananas", "bułka"_mz, "Ćwikła"_mz, "Ąkacja"_mz, "Cola"}));
  EXPECT_EQ(Names(2), V{"Barszcz"});
  // "26" extends "2", so the lists already found are narrowed and the rebuild counter stands
  // still. Ananas (262627) and Cola (2652) remain, while bułka starts with 28. "3" does not extend
  // "26" and costs one rebuild from the full catalogue.
  const int built = search_.Rebuilds();
  search_.Apply("26", 1, 1);
  EXPECT_EQ(search_.Rebuilds(), built);
  EXPECT_EQ(Names(1), (V{"Ananas", "Cola"}));
  EXPECT_TRUE(Names(2).empty());
  search_.Apply("3", 1, 1);
  EXPECT_EQ(search_.Rebuilds(), built + 1);
  EXPECT_EQ(Names(1), V{"Dżem"_mz});
  // Nothing matches: every group empty until the search ends.
  search_.Apply("999", 1, 1);
  EXPECT_EQ(search_.Count(1), 0);
  EXPECT_EQ(search_.Count(2), 0);
  // A null text ends the search, and the group shows all six products again in the order added, so
  // entry 5 is Cola with id 6.
  search_.Apply(nullptr, 0, 1);
  EXPECT_FALSE(search_.Active());
  EXPECT_EQ(search_.Count(1), 6);
  EXPECT_EQ(search_.Entry(1, 5)->productId, 6);
  // By code: the symbols are compared.
  search_.Apply("7", 2, 2);
  EXPECT_EQ(Names(2), V{"Barszcz"});
  EXPECT_EQ(search_.Count(1), 0);
}

// A trailing star replaces the typed digits by the keypad form of the start that the matching
// names in the given group share.
TEST_F(KeypadSearchTest, StarCompletesToTheCommonStart) {
  // The shared start is taken from letters, not digits. Cola and Coca share "Co", which gives 26.
  // Cola and Burger both match 2 but share no first letter, so the text becomes empty and both
  // stay listed. A single match is completed to its whole name.
  const struct {
    std::vector<const char*> names;
    const char* text;
    std::vector<std::string> left;
  } cases[] = {
      {{"Cola", "Fanta", "Coca"}, "26", {"Cola", "Coca"}},
      {{"Cola", "Fanta"}, "2652", {"Cola"}},
      {{"Cola", "Burger"}, "", {"Cola", "Burger"}},
  };
  for (const auto& c : cases) {
    CTowaryGastro catalogue{CatalogueSettings{}};
    KeypadSearch search(&catalogue);
    int16_t id = 0;
    for (const char* n : c.names) {
      ProductEntry e{};
      std::snprintf(e.name, sizeof e.name, "%s", n);
      e.productId = ++id;
      catalogue.AddToGroup(&e, 3, 1);
    }
    // The digit is applied first and then repeated with the star, the way the text grows while
    // keys are pressed.
    search.Apply("2", 1, 3);
    search.Apply("2*", 1, 3);
    EXPECT_STREQ(search.Text(), c.text);
    EXPECT_EQ(search.Length(), static_cast<int>(std::strlen(c.text)));
    std::vector<std::string> left;
    for (int n = 0; n < search.Count(3); ++n) left.push_back(search.Entry(3, n)->name);
    EXPECT_EQ(left, c.left) << c.text;
  }
}

TEST_F(KeypadSearchTest, LongTextsAreBounded) {
  Add(1, "Cola", "1");
  const std::string typed(500, '2');
  // The 500 digits are cut to the limit and the cut text is still searched, which is why Cola
  // (2652) is not found.
  search_.Apply(typed.c_str(), 1, 1);
  EXPECT_EQ(search_.Length(), kSearchTextLimit);
  EXPECT_EQ(search_.Count(1), 0);
  search_.Apply((typed + "*").c_str(), 2, 1);
  EXPECT_LE(search_.Length(), kSearchTextLimit);
  // A star alone takes the whole group as matching. Group 1 holds just Cola, so its full digits
  // appear; group 7 has no products and the text stays empty.
  search_.Apply("*", 1, 1);
  EXPECT_STREQ(search_.Text(), "2652");
  search_.Apply("*", 1, 7);
  EXPECT_STREQ(search_.Text(), "");
}

// ---- the product and order buttons

TEST(OrderButtonTexts, ElapsedTimeAmountsAndTableBox) {
  char out[64];
  const int64_t now = 1'800'000'000;
  // Whole minutes count: 125 minutes are 2 hours and 5, 59 seconds are none. A start of 0 or one
  // in the future gives zero, and hours run on past a day, so 26.5 hours read 26:30.
  const struct {
    int64_t start;
    const char* text;
  } times[] = {{now - 125 * 60, "2:05'"}, {now - 59, "0:00'"}, {0, "0:00'"}, {now + 600, "0:00'"},
               {now - 26 * 3600 - 30 * 60, "26:30'"}};
  for (const auto& t : times) {
    FormatElapsedTime(out, sizeof out, t.start, now);
    EXPECT_STREQ(out, t.text);
  }
  // A whole amount is written without decimals, any other with two and a comma; the return value
  // is the length in bytes.
  const struct {
    double amount;
    std::string text;
  } amounts[] = {{12, std::string("12") + " zł"_mz}, {12.5, std::string("12,50") + " zł"_mz},
                 {0.05, std::string("0,05") + " zł"_mz}};
  for (const auto& a : amounts) {
    EXPECT_EQ(FormatOrderAmount(out, sizeof out, a.amount, 0), static_cast<int>(a.text.size()));
    EXPECT_EQ(out, a.text);
  }
  // The hall is added after a colon when it is above 1, and table 0 leaves the box empty even if a
  // hall is given.
  const struct {
    int table, hall;
    const char* text;
  } boxes[] = {{7, 1, "7"}, {7, 3, "7:3"}, {7, 0, "7"}, {0, 3, ""}, {12, 2, "12:2"}};
  for (const auto& b : boxes) {
    FormatOrderTableBox(out, sizeof out, b.table, b.hall);
    EXPECT_STREQ(out, b.text);
  }

  OvZamowienieButton order(nullptr, 17665, 7);
  order.orders[0].orderNumber = 42;
  order.orders[0].openedAt = now - 125 * 60;
  order.orders[0].hall = 3;
  EXPECT_EQ(order.BigText(out, sizeof out, now), 5);
  EXPECT_STREQ(out, "2:05'");
  // Once the order has an amount, BigText shows it in place of the elapsed time.
  order.orders[0].amount = 30;
  order.BigText(out, sizeof out, now);
  EXPECT_EQ(std::string(out), std::string("30") + " zł"_mz);
  std::snprintf(order.orders[0].description, sizeof order.orders[0].description, "Okno");
  order.LineOneText(out, sizeof out);
  EXPECT_STREQ(out, "#0042 Okno");

  // The time line and the bottom line.
  const struct {
    // When there is no opening time, the time line falls back on the second one, as in the second
    // row.
    int64_t opened, second;
    const char* address;
    const char* telephone;
    const char* summary;
    double amount;
    std::string timeLine, bottomLine;
  } lines[] = {
      {now - 125 * 60, 0, "Polna 3", "", "", 0, HourOf(now - 125 * 60) + " Polna 3", "    2:05'"},
      {0, now, "", "", "", 30, HourOf(now), std::string(" 30") + " zł"_mz + "   0:00'"},
      {0, 0, "", "600100200", "bez cebuli", 30, "", "600100200 bez cebuli"},
  };
  // Every field that a row names is written again, so nothing carries over from the row before.
  // The telephone column goes into takeawaySymbol and the summary column into remark.
  for (const auto& l : lines) {
    TableButtonState& o = order.orders[0];
    o.openedAt = l.opened;
    o.secondTime = l.second;
    o.amount = l.amount;
    std::snprintf(o.takeawayAddress, sizeof o.takeawayAddress, "%s", l.address);
    std::snprintf(o.takeawaySymbol, sizeof o.takeawaySymbol, "%s", l.telephone);
    std::snprintf(o.remark, sizeof o.remark, "%s", l.summary);
    order.TimeLineText(out, sizeof out);
    EXPECT_EQ(std::string(out), l.timeLine);
    order.BottomLineText(out, sizeof out, now);
    EXPECT_EQ(std::string(out), l.bottomLine);
  }
  order.orders[0].openedAt = now - 125 * 60;
  order.orders[0].remark[0] = 0;

  // The state pictures: 28080 for state 0, 28079 for any other, none for -1.
  EXPECT_EQ(order.SetStatePicture(0), -1);
  EXPECT_EQ(order.StatePicture(), 28080);
  // SetStatePicture returns the state it replaces, so a new button starts at -1 and the 2 set here
  // comes back from the next call.
  EXPECT_EQ(order.SetStatePicture(2), 0);
  EXPECT_EQ(order.StatePicture(), 28079);
  EXPECT_EQ(order.SetStatePicture(-1), 2);
  EXPECT_EQ(order.StatePicture(), 0);

  // The button painted: the table box in its colour at the top left.
  platform::Canvas canvas(160, 70);
  RECT r{0, 0, 160, 70};
  order.orders[0].amount = 0;
  order.Paint(canvas, 0, &r);
  // One pixel of the box colour in the corner is enough. A COLORREF has red in its low byte, so
  // the value means red FF, green C8, blue 91.
  bool box = false;
  for (int y = 2; y < 24 && !box; ++y)
    for (int x = 4; x < 24 && !box; ++x) box = canvas.Pixel(x, y) == static_cast<COLORREF>(0x91C8FF);
  EXPECT_TRUE(box);
  ASSERT_TRUE(canvas.WritePng(std::string(MESORA_BIN_DIR) + "/../order_button.png"));
}

TEST(OrderButtonTexts, TheRightTextAndItsShareOfLineOne) {
  char out[64];
  OvZamowienieButton order(nullptr, 17665, 7);
  TableButtonState& o = order.orders[0];
  o.orderNumber = 5;
  std::snprintf(o.label, sizeof o.label, "%s", "Anna");
  order.RightText(out, sizeof out);
  EXPECT_STREQ(out, "Anna") << "no driver: the label";
  o.driver = 3;
  order.RightText(out, sizeof out);
  EXPECT_STREQ(out, "3 ");
  // A delivered order names its method after the number.
  o.deliveryMode = 2;
  // The expected line is built from the same host call, and a null or empty name adds nothing, so
  // the check does not depend on which names the host gives.
  const char* method = HostDeliveryMethodName(2);
  order.LineOneText(out, sizeof out);
  EXPECT_EQ(std::string(out), std::string("#0005") + (method && *method ? std::string(" ") + method : ""));

  const struct {
    int lineOne, right, available, lineOneOut, rightOut;
  } shares[] = {
      {40, 20, 100, 40, 20},   // both fit
      {90, 30, 100, 75, 25},   // line 1 the wider: its share 100 * 90 / 120
      {20, 60, 40, 10, 30},    // the right text the wider
      {50, 50, 51, 25, 26},    // equal: line 1 takes its share, the right text the rest
      {30, 0, 10, 10, 0},      // no right text
      {10, 10, 0, 0, 0},       // no room
  };
  for (const auto& c : shares) {
    // Started at -1, so a result that was not written differs from the zeros expected in the last
    // row.
    int a = -1, b = -1;
    ShareLineWidth(c.lineOne, c.right, c.available, &a, &b);
    EXPECT_EQ(a, c.lineOneOut) << c.lineOne << " " << c.right << " " << c.available;
    EXPECT_EQ(b, c.rightOut) << c.lineOne << " " << c.right << " " << c.available;
  }

  // Painted, the right text ends at the right edge of line 1.
  platform::Canvas canvas(200, 70);
  RECT r{0, 0, 200, 70};
  o.driver = 0;
  std::snprintf(o.label, sizeof o.label, "%s", "WWWWWW");
  order.Paint(canvas, 0, &r);
  bool ink = false;
  for (int y = 2; y < 20 && !ink; ++y)
    for (int x = 150; x < 196 && !ink; ++x) ink = canvas.Pixel(x, y) == static_cast<COLORREF>(0);
  EXPECT_TRUE(ink) << "the label right-aligned on line 1";
}

TEST(OrderButtonTexts, TheFiveCaptionFontsAreSharedUntilReset) {
  // The fonts and their counter are shared by the whole process. Resetting first forces the first
  // paint to make them, and comparing with the count read here keeps earlier tests out of it.
  ResetOrderButtonFonts();
  const int before = OrderButtonFontsMade();
  platform::Canvas canvas(160, 70);
  RECT r{0, 0, 160, 70};
  for (int table = 1; table <= 3; ++table) {
    OvZamowienieButton b(nullptr, 17665 + table, table);
    b.Paint(canvas, 0, &r);
  }
  EXPECT_EQ(OrderButtonFontsMade(), before + 1);
  // The reference stays in use after the reset below: the remade fonts appear in the same object.
  const OrderButtonFonts& f = SharedOrderButtonFonts();
  const struct {
    const platform::FontDescription* font;
    int height, weight;
  } sizes[] = {{&f.lineOne, 20, 400}, {&f.tableBox, 18, 800}, {&f.bigAmount, 28, 400},
               {&f.timeLine, 20, 400}, {&f.bottomLine, 12, 400}};
  for (const auto& s : sizes) {
    EXPECT_EQ(s.font->height, s.height);
    EXPECT_EQ(s.font->weight, s.weight);
    EXPECT_EQ(s.font->face, HostGetFont(3));
    EXPECT_EQ(s.font->charSet, EASTEUROPE_CHARSET);
  }
  // A new scale is followed once the fonts are made again.
  const int scaleX = OvAdjustableProxy::ScreenScaleX(), scaleY = OvAdjustableProxy::ScreenScaleY();
  // The vertical scale is in thousandths, so 1500 turns heights 20, 18 and 12 into 30, 27 and 18.
  // Fonts already made keep their height until they are reset.
  OvAdjustableProxy::SetScreenScale(1000, 1500);
  EXPECT_EQ(SharedOrderButtonFonts().lineOne.height, 20);
  ResetOrderButtonFonts();
  OvZamowienieButton b(nullptr, 17665, 7);
  b.Paint(canvas, 0, &r);
  EXPECT_EQ(OrderButtonFontsMade(), before + 2);
  EXPECT_EQ(f.lineOne.height, 30);
  EXPECT_EQ(f.tableBox.height, 27);
  EXPECT_EQ(f.bottomLine.height, 18);
  // The old scale goes back first and the fonts are dropped after it; otherwise later tests would
  // paint with the enlarged ones.
  OvAdjustableProxy::SetScreenScale(scaleX, scaleY);
  ResetOrderButtonFonts();
}

TEST(OrderButtonTexts, ProductButtonLinesAndCellText) {
  OvTowarButton b(17756);
  b.SetText("COLA");
  EXPECT_STREQ(b.PictureName(), "COLA");
  EXPECT_STREQ(b.Caption(), "");
  EXPECT_STREQ(b.TextA(), "");
  // The lines are, in order, picture name, caption, text A, price and text C. A text without line
  // breaks, as above, is just a picture name.
  b.SetText("S1\nCola zero\n\x03S1\x03\n\x05 5,00 zł\x01\n\x05 12 szt\x01\nmore");
  EXPECT_STREQ(b.Caption(), "Cola zero");
  EXPECT_STREQ(b.TextA(), "\x03S1\x03");
  EXPECT_STREQ(b.TextC(), "\x05 12 szt\x01");

  char cell[64];
  // The second row puts text A at the left and the price at the right, filled to 12 characters.
  // Text A without a price moves right, and when too long it keeps 11 characters plus the byte
  // 0x85. "1234567" and "123456" need 13 together, so the price stays and text A goes.
  const struct {
    const char* text;
    const char* second;
  } rows[] = {
      {"P\nCola\nAB\n12,50", "AB     12,50"},
      {"P\nCola\n\n12,50", "       12,50"},
      {"P\nCola\n12345678901234567", "12345678901\x85"},
      {"P\nCola\n123", "         123"},
      {"P\nCola\n1234567\n123456", "      123456"},
  };
  for (const auto& r : rows) {
    b.SetText(r.text);
    ASSERT_EQ(b.GetText(cell, sizeof cell, 12, 2), 1);
    EXPECT_EQ(std::strlen(cell), 24u);
    EXPECT_EQ(std::string(cell, 12), "Cola        ");
    EXPECT_EQ(std::string(cell + 12), r.second) << r.text;
  }
  // A caption wider than the cell is cut to it; a small buffer holds.
  b.SetText("P\nCoca-Cola Zero Light\nA");
  // The buffer size wins over the cell size: 8 bytes hold 7 characters and the terminator.
  b.GetText(cell, 8, 12, 2);
  EXPECT_STREQ(cell, "Coca-Co");
}

TEST(OrderButtonTexts, ANarrowProductButtonShowsTheWholePrice) {
  // The price's font gives way on a narrow button: its first digit is not
  // cut at the left edge of the text area (7 pixels in).
  OvTowarButton b(17725);
  // The literal is split after \x05 because a hexadecimal escape would otherwise swallow the
  // digits of the price.
  b.SetText("P\nZupa\n\n\x05" "1234.00 zł\x01\n"_mz);
  const int widths[] = {60, 80, 200};
  for (int width : widths) {
    platform::Canvas canvas(width, 40);
    RECT r{0, 0, width, 40};
    b.Paint(canvas, 0, &r);
    // A pixel counts as ink when red, green and blue are all below 0x90, which leaves out the
    // light colours around the text.
    auto ink = [&](int x, int y) {
      const COLORREF c = canvas.Pixel(x, y);
      return (c & 0xFF) < 0x90 && ((c >> 8) & 0xFF) < 0x90 && ((c >> 16) & 0xFF) < 0x90;
    };
    // With these start values the first ink pixel sets both ends. If nothing is painted, right
    // stays -1 and the assertion stops the test, since both edge checks would pass on the start
    // values.
    int left = width, right = -1;
    for (int y = 22; y < 37; ++y)
      for (int x = 1; x < width - 1; ++x)
        if (ink(x, y)) {
          left = std::min(left, x);
          right = std::max(right, x);
        }
    ASSERT_GE(right, 0) << width;
    EXPECT_GT(left, 7) << width << ": the price starts inside the text area";
    EXPECT_LT(right, width - 7) << width;
  }
}

}  // namespace
}  // namespace mesora::test
