// The order window's product panel (group rows, product captions, the
// search over them) and its function-button bar at work.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/operators/kelner.h"
#include "module/buttons/button_bars.h"
#include "module/buttons/group_buttons.h"
#include "module/order_window/order_window.h"
#include "module/order_window/product_panel.h"
#include "module/orders/tests/order_fixture.h"
#include "module/order_window/zamowienie2.h"
#include "module/inc/run_dialog.h"
#include "platform/canvas.h"
#include "platform/picture_files.h"

namespace mesora::test {
namespace {

std::string PictureFolder() { return std::string(MESORA_BIN_DIR) + "/.."; }

class PanelTest : public OrderDialogTest {
 protected:
  void SetUp() override {
    OrderDialogTest::SetUp();
    std::memcpy(saved_, CurrentButtonBarLayout(), sizeof saved_);
    const struct {
      const char* name;
      const char* symbol;
      int16_t colour;
      double price;
    } products[] = {{"Cola", "71", 2, 50000}, {"Coca", "72", 40, 65000}, {"Burger", "B1", 0, 189000}};
    int16_t id = 0;
    for (const auto& p : products) {
      ProductEntry e{};
      std::snprintf(e.name, sizeof e.name, "%s", p.name);
      std::snprintf(e.symbol, sizeof e.symbol, "%s", p.symbol);
      std::snprintf(e.unit, sizeof e.unit, "szt");
      e.productId = ++id;
      e.colour = p.colour;
      e.stock = 12000;
      for (int level = 0; level < 10; ++level) e.pricesB[level] = p.price;
      catalogue_.AddToGroup(&e, 0, 1);
    }
    catalogue_.Groups().Reload(nullptr, 0);
  }
  void TearDown() override {
    std::memcpy(CurrentButtonBarLayout(), saved_, sizeof saved_);
    OrderDialogTest::TearDown();
  }
  static std::string Price(double amount) {
    char money[32];
    FormatMoneyText(amount, money, 11);
    const char* p = money;
    while (*p == ' ') ++p;
    return p;
  }
  CTowaryGastro catalogue_{CatalogueSettings{}};
  int32_t saved_[kBarLayoutSize];
};

TEST_F(PanelTest, GroupRowsCaptionsAndTheSearch) {
  CZamowienie2 w;
  w.catalogue = &catalogue_;
  ProductPanel panel(w);
  EXPECT_STREQ(panel.GroupRow(0), "Inne (3)");
  EXPECT_EQ(panel.HandleSlot(2, -1, 0), 1);
  EXPECT_EQ(panel.HandleSlot(3, -1, 0), 3);
  // Colour 2 of the table with the opacity 0x66; colour 40 is past the
  // table and gives no colour line.
  char colour[16];
  std::snprintf(colour, sizeof colour, "#%08X\n", 0x66000000u | static_cast<uint32_t>(kDefaultColours[2]));
  EXPECT_EQ(std::string(panel.ProductRow(0)),
            std::string(colour) + "71\nCola\n\x03" "71\x03\n\x05" + Price(50000) + " zł\x01\n\x05" "12 szt\x01\n"_mz);
  EXPECT_EQ(std::string(panel.ProductRow(1)).substr(0, 3), "72\n");
  EXPECT_STREQ(panel.ProductRow(3), "");

  const struct {
    const char* text;
    int mode;
    int count;
    const char* nameLine;
  } steps[] = {
      {"2", 1, 3, "\2C\1ola"}, {"26", 1, 2, "\2Co\1la"}, {"2652", 1, 1, "\2Cola\1"},
      {"2*", 1, 3, "Cola"},     {"2", 2, 1, "B1"},        {"22", 2, 0, nullptr},
  };
  for (const auto& s : steps) {
    panel.ApplySearchFilter(s.text, s.mode);
    EXPECT_EQ(panel.HandleSlot(3, -1, 0), s.count) << s.text;
    EXPECT_EQ(w.searchMode, s.mode);
    if (!s.nameLine) continue;
    const std::string row = panel.ProductRow(0);
    EXPECT_NE(row.find(s.nameLine), std::string::npos) << s.text << " " << row;
  }
  // By code the symbol is marked and the name left alone.
  panel.ApplySearchFilter("2", 2);
  EXPECT_NE(std::string(panel.ProductRow(0)).find("\nBurger\n\4B\3" "1\n"), std::string::npos);
  panel.ApplySearchFilter(nullptr, 0);
  EXPECT_EQ(panel.HandleSlot(3, -1, 0), 3);
  EXPECT_EQ(w.searchMode, 0);

  const struct {
    const char* text;
    bool split;
    uint32_t colour;
    const char* rest;
  } lines[] = {{"#C8FF0000\nCola", true, 0xC8FF0000, "Cola"},
               {"#C8FF00\nCola", false, 0, nullptr},
               {"#C8FF00zz\nCola", false, 0, nullptr},
               {"Cola", false, 0, nullptr}};
  for (const auto& l : lines) {
    uint32_t c = 0;
    const char* rest = nullptr;
    EXPECT_EQ(SplitColourLine(l.text, &c, &rest), l.split) << l.text;
    if (!l.split) continue;
    EXPECT_EQ(c, l.colour);
    EXPECT_STREQ(rest, l.rest);
  }
}

TEST_F(PanelTest, TheWaitersBarOnTheWindowAndItsSets) {
  // The waiter's own layout: the drawer first in set 1, "Wyjście" fourth
  // in set 3, a byte past the table second in set 1.
  WaiterRecord op{};
  op.number = 1;
  op.type = 1;
  std::snprintf(op.name, sizeof op.name, "Anna");
  std::snprintf(op.identifier, sizeof op.identifier, "1111");
  uint16_t rights[9];
  for (uint16_t& r : rights) r = 0xFFFF;
  std::memcpy(reinterpret_cast<char*>(&op) + offsetof(WaiterRecord, rights), rights, sizeof rights);
  op.buttonLayout[0] = 11;
  op.buttonLayout[1] = 200;
  op.buttonLayout[2 * 9 + 3] = 1;
  CKelner operators;
  ASSERT_EQ(operators.SaveOperator(&op), 0);

  CZamowienie2 w;
  w.catalogue = &catalogue_;
  w.operatorIndex = 1;
  HostTestPushedKeys(1);
  HostTestSetPictureFolder(PictureFolder().c_str());
  HostTestSetDialogScript(nullptr);
  ASSERT_EQ(HostTestSetDialogScript("expect-text 17932 \"\x01" "c\x01" "Otwórz szufladę\"\nexpect-text 17933 \"\"\n"
                                    "expect-text 17756 \"Inne (3)\"\n"
                                    "png order_bar.png\n"
                                    "click 17932\nclick 17933\nclick 17734\n"
                                    "click 17857\nexpect-text 17935 \"\x01" "c\x01" "Wyjście\"\n"
                                    "expect-text 17932 \"\"\nclick 17857\n"
                                    "expect-text 17932 \"\x01" "c\x01" "Otwórz szufladę\"\n"
                                    "key 0x45C2\nkey 0x0032\nkey 0x0036\npng order_search.png\nkey Esc\n"),
            0);
  // The keyboard view on: the normal layout, products from 17734.
  int& view = CZamowienie2::KeyboardView();
  const int before = view;
  view = 2;
  w.RunOrderWindow(0);
  // A view never read yet (-1) was read by the window's start (2).
  view = before >= 0 ? before : 2;
  HostTestSetPictureFolder(nullptr);
  EXPECT_STREQ(HostTestDialogFailures(0), "");
  EXPECT_STREQ(HostTestPushedKeys(1), "drawer;");
  EXPECT_EQ(w.buttonBar.shown, 0);
  EXPECT_EQ(w.searchMode, 1);
  EXPECT_STREQ(w.searchText, "26");
  for (const char* name : {"order_bar.png", "order_search.png"}) {
    const platform::Image p = platform::Image::LoadPng(PictureFolder() + "/" + name);
    EXPECT_FALSE(p.Empty()) << name;
  }
}

TEST_F(PanelTest, GroupPictureButtonsFromTheHostsCache) {
  std::filesystem::create_directories(folder_ / "GRUPY");
  {
    platform::Image red(40, 40);
    platform::Canvas c(red);
    c.FillRect(RECT{0, 0, 40, 40}, RGB(255, 0, 0));
    c.Flush();
    ASSERT_TRUE(red.WritePng((folder_ / "GRUPY" / "pizza.png").string()));
  }
  ASSERT_EQ(HostTestSetGroupPicture(3, "pizza.png"), 0);
  EXPECT_STREQ(HostGroupPictureFile(3), "pizza.png");
  EXPECT_STREQ(HostGroupPictureFile(4), "");
  EXPECT_STREQ(HostGroupPictureFile(450), "");

  const struct {
    const char* file;
    const char* caption;
    const char* path;
    bool defaultPicture;
    COLORREF centre;  // the pixel in the middle of a painted button
  } cases[] = {
      {"pizza.png", "Pizza", "GRUPY\\pizza.png", false, RGB(255, 0, 0)},
      {"", "Napoje", "", true, RGB(0xE8, 0xE8, 0xE8)},
      {"", "", "", false, RGB(0xE8, 0xE8, 0xE8)},
      {"brak.png", "Zupy", "GRUPY\\brak.png", false, RGB(0xE8, 0xE8, 0xE8)},
  };
  const int readsBefore = HostTestImageCacheReads(0);
  for (const auto& c : cases) {
    OvGrupaObrazekButton b(17756);
    b.SetPictureAndCaption(c.file, c.caption);
    EXPECT_STREQ(b.PicturePath(), c.path);
    EXPECT_EQ(b.ShowsDefaultPicture(), c.defaultPicture) << c.caption;
    char text[128];
    ASSERT_EQ(b.GetText(text, sizeof text, 10, 1), 1);
    EXPECT_STREQ(text, c.caption);
    for (int twice = 0; twice < 2; ++twice) {
      platform::Canvas canvas(90, 60);
      RECT r{0, 0, 90, 60};
      b.Paint(canvas, 0, &r);
      EXPECT_EQ(canvas.Pixel(45, 20), c.centre) << c.caption;
    }
  }
  // Each file is read once, found or not, however often it is painted.
  EXPECT_EQ(HostTestImageCacheReads(0) - readsBefore, 2);
  EXPECT_EQ(HostImageCacheGet("../pizza.png", 10, 10), nullptr);
  EXPECT_EQ(HostImageCacheGet("/etc/passwd", 10, 10), nullptr);
  EXPECT_EQ(HostImageCacheGet("GRUPY/pizza.png", 0, 10), nullptr);
  EXPECT_NE(HostImageCacheGet("GRUPY/pizza.png", 10, 10), nullptr);

  OvGrupaNazwaButton named(17756);
  char text[64];
  EXPECT_EQ(named.GetText(text, sizeof text, 10, 1), 0);
  named.SetGroup(3);
  EXPECT_EQ(named.GetText(text, sizeof text, 10, 1), 1);
  EXPECT_EQ(std::string(text).substr(0, 2), "3.");
}

// Product pictures by their names from the picture folder (relative to the
// data folder or absolute), in any kind the name or its extensions find;
// a name never leads out of the folder.
TEST_F(PanelTest, ProductPicturesByNameFromThePictureFolder) {
  const std::filesystem::path elsewhere = folder_ / "gdzie indziej";
  std::filesystem::create_directories(folder_ / "OBRAZY");
  std::filesystem::create_directories(elsewhere);
  platform::Image blue(20, 20);
  {
    platform::Canvas c(blue);
    c.FillRect(RECT{0, 0, 20, 20}, RGB(0, 0, 255));
    c.Flush();
  }
  ASSERT_TRUE(blue.WritePng((folder_ / "OBRAZY" / "K1.png").string()));
  ASSERT_TRUE(platform::WriteJpeg(blue, (elsewhere / "K2.jpg").string(), 90));
  ASSERT_TRUE(blue.WritePng((folder_ / "K3.png").string()));
  const std::string absolute = elsewhere.string();
  const struct {
    const char* folder;
    const char* name;
    bool found;
  } cases[] = {
      {"OBRAZY", "K1", true},           {"OBRAZY", "K1.png", true},    {"OBRAZY\\", "K1", true},
      {absolute.c_str(), "K2", true},   {"OBRAZY", "K2", false},       {"OBRAZY", "../K3", false},
      {"OBRAZY", "..", false},          {"OBRAZY", "", false},         {"", "K3", true},
      {"OBRAZY", "/etc/passwd", false}, {"OBRAZY", "OBRAZY\\K1", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(HostImageCacheGetNamed(c.folder, c.name, 10, 10) != nullptr, c.found) << c.folder << " " << c.name;
  EXPECT_EQ(HostImageCacheGetNamed("OBRAZY", "K1", 0, 10), nullptr);
  // A picture put into the folder later is found by its name then.
  EXPECT_EQ(HostImageCacheGetNamed("OBRAZY", "K5", 10, 10), nullptr);
  ASSERT_TRUE(blue.WritePng((folder_ / "OBRAZY" / "K5.png").string()));
  EXPECT_NE(HostImageCacheGetNamed("OBRAZY", "K5", 10, 10), nullptr);

  // The button draws its picture (show flag 0x8) at the picture scale.
  ProductButtonLook look;
  look.showFlags = kShowCaption | kShowPicture;
  std::snprintf(look.pictureFolder, sizeof look.pictureFolder, "%s", "OBRAZY");
  OvTowarButton b(17725);
  b.SetLook(&look);
  b.SetText("K1\nKotlet\n\x03K1\x03\n12.00\n");
  auto bluePixels = [&](int scale) {
    b.pictureScale = scale;
    platform::Canvas canvas(100, 60);
    RECT r{0, 0, 100, 60};
    b.Paint(canvas, 0, &r);
    int n = 0;
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 100; ++x) n += canvas.Pixel(x, y) == RGB(0, 0, 255) ? 1 : 0;
    return n;
  };
  EXPECT_GT(bluePixels(100), 4000);
  EXPECT_NEAR(bluePixels(50), 100 * 60 / 4, 300);
  b.showFlags = kShowCaption;
  EXPECT_EQ(bluePixels(100), 0);
}

// Font texts of the look settings and the kiosk's styles as the buttons'
// styles: the size in points, the style letter, the scale as the letters'
// width, the colour, and the kiosk's face colour after "&".
TEST(ProductButtonStyles, FontTextsBecomeTheButtonsStyles) {
  const struct {
    const char* text;
    bool parsed;
    int height, weight;
    bool italic;
    int width;
    COLORREF colour, face;
  } cases[] = {
      {",10b,85%,#000080", true, 13, FW_BOLD, false, 85, RGB(0, 0, 0x80), kNoColour},
      {"DejaVu Serif,12x,100%,#FF0000,&FFFF00", true, 16, FW_BOLD, true, 100, RGB(0xFF, 0, 0), RGB(0xFF, 0xFF, 0)},
      {",9i,0%,#008000", true, 12, FW_NORMAL, true, 100, RGB(0, 0x80, 0), kNoColour},
      {",10b,85%", false, 0, 0, false, 0, 0, kNoColour},
      {",10b,85%,#000080,&FFFF", false, 0, 0, false, 0, 0, kNoColour},
      {"", false, 0, 0, false, 0, 0, kNoColour},
  };
  for (const auto& c : cases) {
    ProductButtonStyle style;
    uint32_t face = kNoColour;
    ASSERT_EQ(ParseProductButtonStyle(c.text, &style, &face), c.parsed) << c.text;
    if (!c.parsed) {
      EXPECT_FALSE(style.given);
      continue;
    }
    EXPECT_TRUE(style.given);
    EXPECT_EQ(style.font.height, c.height) << c.text;
    EXPECT_EQ(style.font.weight, c.weight) << c.text;
    EXPECT_EQ(style.font.italic, c.italic) << c.text;
    EXPECT_EQ(style.font.widthPercent, c.width) << c.text;
    EXPECT_EQ(style.colour, c.colour) << c.text;
    EXPECT_EQ(face, c.face) << c.text;
  }
  // The station's options: the content bits and the three fonts.
  LocalOptionsPage options{};
  options.productButtonContent = 0x1B;
  std::snprintf(options.fontTexts[0], sizeof options.fontTexts[0], "%s", ",14b,100%,#FF0000");
  std::snprintf(options.fontTexts[2], sizeof options.fontTexts[2], "%s", ",9n,85%,#800000");
  std::snprintf(options.pictureFolder, sizeof options.pictureFolder, "%s", "OBRAZY");
  options.pictureScale = 50;
  const ProductButtonLook look = ProductButtonLookOfOptions(options);
  EXPECT_EQ(look.showFlags, kShowCaption | kShowTextA | kShowPicture);
  EXPECT_TRUE(look.styles[0].given);
  EXPECT_FALSE(look.styles[1].given);
  EXPECT_TRUE(look.styles[2].given);
  EXPECT_EQ(look.styles[0].colour, RGB(0xFF, 0, 0));
  EXPECT_STREQ(look.pictureFolder, "OBRAZY");
  EXPECT_EQ(look.pictureScale, 50);
}

// The order window's template with its group list and product buttons as
// the window makes them, switched between the product layouts at the
// start; what each layout leaves on the window is gathered.
class LayoutProbe : public WDialogBase {
 public:
  struct Shown {
    int first = 0, count = 0;
    std::vector<std::pair<int, HostPlacement>> places;  // every visible button
    std::vector<std::pair<int, HostPlacement>> window;  // every shown control placed in the window
  };
  LayoutProbe() : groups(this, 2, 17756, 19, 7, 17777, 17778, nullptr, nullptr), products(this, 3, 0, 17734, 22, 4) {
    products.SetScrollButtons(-1, 0, 17775, 17776, 0, 0, 0);
    groups.SetProductList(&products);
  }
  int HandleEvent(short controlId, short eventCode) override {
    if (eventCode != dialogs::kStart) return 0;
    groups.HandleEvent(controlId, eventCode, nullptr);
    products.HandleEvent(controlId, eventCode, nullptr);
    for (int i = 0; i < 4; ++i) HostGetControlPlacement(17725 + i, &ref[i]);
    answers.push_back(groups.SetLayout(1));
    answers.push_back(groups.SetLayout(1));
    wide = Gather();
    HostGetControlPlacement(17725 + 13, &wide13);
    HostGetControlPlacement(17775, &wideUp);
    HostGetControlPlacement(17776, &wideDown);
    answers.push_back(groups.SetLayout(0));
    answers.push_back(groups.SetLayout(0));
    normal = Gather();
    HostGetControlPlacement(17734 + 5, &normal5);
    HostGetControlPlacement(17734 + 17, &normal17);
    HostGetControlPlacement(17775, &normalUp);
    return 0;
  }
  intptr_t HandleSlot(int slot, short a, short b) override {
    if (slot == 2) return a == -1 ? 40 : reinterpret_cast<intptr_t>("G");
    if (slot == 3) return a == -1 ? 60 : reinterpret_cast<intptr_t>("P");
    return WDialogBase::HandleSlot(slot, a, b);
  }
  Shown Gather() {
    Shown s;
    s.first = products.FirstButton();
    s.count = products.ButtonCount();
    for (int id : {17725, 17756, 17775, 17776, 17777, 17778, 17863})
      for (int i = 0; i < (id == 17725 ? 31 : id == 17756 ? 19 : 1); ++i) {
        HostPlacement p{};
        if (!(HostControlState(id + i) & dialogs::kHidden) && HostGetControlPlacement(id + i, &p) >= 0)
          s.places.push_back({id + i, p});
      }
    // The key buttons lie outside the window, right of it or below it.
    for (int id = 0; id <= 0xFFFF; ++id) {
      HostPlacement p{};
      if (HostGetControlPlacement(id, &p) < 0 || (HostControlState(id) & dialogs::kHidden)) continue;
      if (p.x < 100 && p.y < 30) s.window.push_back({id, p});
    }
    return s;
  }
  ListaGrupTowarow groups;
  ListaPrzyciskowa products;
  std::vector<int> answers;
  Shown wide, normal;
  HostPlacement ref[4] = {}, wide13{}, wideUp{}, wideDown{}, normal5{}, normal17{}, normalUp{};
};

bool Overlap(const HostPlacement& a, const HostPlacement& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

TEST_F(PanelTest, TheProductButtonsSwitchBetweenTheWideAndTheNormalLayout) {
  LayoutProbe probe;
  HostTestSetDialogScript(nullptr);
  // Normal at the end: 17725-17733 hidden, the groups on their own buttons.
  ASSERT_EQ(HostTestSetDialogScript("expect-state 17725 2048 1\nexpect-state 17733 2048 1\n"
                                    "expect-state 17734 2048 0\nexpect-text 17755 \"P\"\n"
                                    "expect-text 17756 \"G\"\nexpect-text 17774 \"G\"\n"),
            0);
  std::vector<uint8_t> record(65536, 0);
  RunDialogWithSlots(&probe, 31824, record.data(), 3);
  EXPECT_STREQ(HostTestDialogFailures(0), "");
  // Each switch changes the layout once; asked again it answers 0.
  EXPECT_EQ(probe.answers, (std::vector<int>{1, 0, 1, 0}));
  EXPECT_EQ(probe.wide.first, 17725);
  EXPECT_EQ(probe.wide.count, 31);
  EXPECT_EQ(probe.normal.first, 17734);
  EXPECT_EQ(probe.normal.count, 22);
  EXPECT_EQ(probe.groups.FirstButton(), 17756);
  EXPECT_EQ(probe.groups.ButtonCount(), 19);
  const HostPlacement* ref = probe.ref;
  ASSERT_GT(ref[1].height, 0);
  // Wide: button 13 in column 1, row 3; the page pair in the place of the
  // fourth reference.
  EXPECT_EQ(probe.wide13.x, ref[1].x);
  EXPECT_EQ(probe.wide13.y, ref[1].y + 3 * ref[1].height);
  EXPECT_EQ(probe.wide13.width, ref[1].width);
  EXPECT_EQ(probe.wideUp.x, ref[3].x);
  EXPECT_EQ(probe.wideUp.width, ref[3].width / 2);
  EXPECT_EQ(probe.wideDown.x, ref[3].x + ref[3].width / 2);
  EXPECT_EQ(probe.wideDown.width, ref[3].width - ref[3].width / 2);
  // Normal: button 5 in column 1, row 1; button 17 the second of the two
  // columns below, on row 4.
  EXPECT_EQ(probe.normal5.x, ref[1].x);
  EXPECT_EQ(probe.normal5.y, ref[1].y + ref[1].height);
  EXPECT_EQ(probe.normal17.x, ref[1].x);
  EXPECT_EQ(probe.normal17.y, ref[1].y + 4 * ref[1].height);
  EXPECT_EQ(probe.normalUp.x, ref[0].x);
  EXPECT_EQ(probe.normalUp.width, ref[0].width / 2);
  // In both layouts every shown button lies inside the window (100 x 30
  // cells) and no two of them share a place: groups, products, the two
  // page pairs and (normal only) the symbol button.
  for (const LayoutProbe::Shown* s : {&probe.wide, &probe.normal}) {
    const bool isWide = s == &probe.wide;
    EXPECT_EQ(s->places.size(), isWide ? 31u + 19 + 4 + 1 : 22u + 19 + 4 + 1);
    for (size_t i = 0; i < s->places.size(); ++i) {
      const auto& [id, p] = s->places[i];
      EXPECT_TRUE(p.x >= 0 && p.y >= 0 && p.x + p.width <= 100 && p.y + p.height <= 30) << id;
      for (size_t j = i + 1; j < s->places.size(); ++j) {
        const auto& [other, q] = s->places[j];
        // The wide grid lies over the symbol button's place: the window
        // hides the button there (see the window's own test).
        if (isWide && (id == 17863 || other == 17863)) continue;
        EXPECT_FALSE(Overlap(p, q)) << (isWide ? "wide " : "normal ") << id << " and " << other;
      }
    }
  }
  // The whole template in both layouts: every control placed in the window
  // ends inside it, and no two shown ones share a cell. The backgrounds and
  // panels lie under the buttons; the keyboard on/off pair shows one at a
  // time; in the wide grid the window hides the symbol button and the
  // keyboard's place.
  const std::set<int> under = {26034, 26024, 16385, 26022, 16642, 26023, 16643};
  for (const LayoutProbe::Shown* s : {&probe.wide, &probe.normal}) {
    const bool isWide = s == &probe.wide;
    ASSERT_GT(s->window.size(), 100u);
    for (size_t i = 0; i < s->window.size(); ++i) {
      const auto& [id, p] = s->window[i];
      EXPECT_TRUE(p.x >= 0 && p.y >= 0 && p.x + p.width <= 100 && p.y + p.height <= 30)
          << id << " at " << p.x << "," << p.y << " " << p.width << "x" << p.height;
      if (under.count(id) || (isWide && (id == 17863 || id == 26036))) continue;
      for (size_t j = i + 1; j < s->window.size(); ++j) {
        const auto& [other, q] = s->window[j];
        if (under.count(other) || (isWide && (other == 17863 || other == 26036))) continue;
        if (id == 17860 && other == 17861) continue;
        EXPECT_FALSE(Overlap(p, q)) << (isWide ? "wide " : "normal ") << id << " and " << other;
      }
    }
  }
  // The ordered-items list: header, twelve rows of three cells and footer
  // stacked above the bar, the rows one under another.
  auto at = [&](int id) {
    for (const auto& [c, p] : probe.normal.window)
      if (c == id) return p;
    ADD_FAILURE() << id << " not shown";
    return HostPlacement{};
  };
  const HostPlacement header = at(22529), footer = at(22530), bar = at(16651);
  int y = header.y + header.height;
  for (int row = 0; row < 12; ++row) {
    const HostPlacement cell = at(17665 + 3 * row);
    EXPECT_EQ(cell.y, y) << row;
    y = cell.y + cell.height;
  }
  EXPECT_LE(y, footer.y);
  EXPECT_LE(footer.y + footer.height, bar.y);
  EXPECT_EQ(bar.y + bar.height, 30);
}

}  // namespace
}  // namespace mesora::test
