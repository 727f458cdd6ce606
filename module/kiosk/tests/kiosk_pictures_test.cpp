// The kiosk's dialogs painted with their own procedures: the variant
// choice on its coloured panel with the start message, the pay-now
// question with the amount, the basket with its lines and the language
// choice; a few pixels probed. Pictures go into the build folder.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "hostapi/host_slots.h"
#include "module/billing/tests/closing_fixture.h"
#include "module/kiosk/kiosk_dialogs.h"
#include "module/order_lists/ordered_items_list.h"
#include "module/kiosk/kiosk_layout.h"
#include "module/kiosk/kiosk_screen.h"
#include "module/inc/run_dialog.h"
#include "platform/canvas.h"

namespace mesora::test {
namespace {

std::string Pictures() { return std::string(MESORA_BIN_DIR) + "/.."; }

class KioskPicturesTest : public OrderFolderTest {
 protected:
  void SetUp() override {
    OrderFolderTest::SetUp();
    ASSERT_EQ(HostSetTemplateBlock(GetDialogTemplateBlock()), 0);
    HostTestSetDialogScript(nullptr);
    HostTestSetPictureFolder(Pictures().c_str());
    HostSetCurrentLanguage("pl");
  }
  void TearDown() override {
    HostTestSetPictureFolder(nullptr);
    HostTestSetDialogScript(nullptr);
    HostSetCurrentLanguage("pl");
    OrderFolderTest::TearDown();
  }
  static platform::Image Picture(const char* name) { return platform::Image::LoadPng(Pictures() + "/" + name); }
  // Whether some pixel of the row band has the colour.
  static bool Shows(const platform::Image& p, COLORREF colour) {
    for (int y = 0; y < p.Height(); y += 3)
      for (int x = 0; x < p.Width(); x += 3)
        if (p.Pixel(x, y) == colour) return true;
    return false;
  }
};

TEST_F(KioskPicturesTest, VariantChoiceOnItsPanelInTheChosenLanguage) {
  SelfServiceConfig config;
  SelfServiceTexts texts;
  ReadWriteSelfServiceConfig(-1, &config, &texts);
  PutText(config.startMessage, "Witamy");
  OvWariantDialog dialog(0, nullptr, &texts, &config);
  ASSERT_EQ(HostTestSetDialogScript("png kiosk-variant-pl.png\n"
                                    "click 16943\n"  // the second language of "en;de;pl;cs": de
                                    "png kiosk-variant-de.png\n"
                                    "end 20486\n"   // no auto-close value: it stays
                                    "click 16643\n"),
            0);
  char language[61] = "pl";
  EXPECT_EQ(dialog.Run(language, sizeof language), kVariant2Button);
  EXPECT_STREQ(HostTestDialogFailures(0), "");
  EXPECT_STREQ(language, "de");
  const platform::Image p = Picture("kiosk-variant-de.png");
  ASSERT_FALSE(p.Empty());
  EXPECT_TRUE(Shows(p, 0x88C0FF));
}

TEST_F(KioskPicturesTest, PayNowShowsTheAmountAndEndsByItselfWhenLeftAlone) {
  OvPlatnoscDialog dialog(30009);
  ASSERT_EQ(HostTestSetDialogScript("expect-text 20481 \"\\x03Zapłać  teraz\\x01\\n\\x0212.50 zł\\x01\"\n"
                                    "png kiosk-paynow.png\n"
                                    "tick 31000\n"),
            0);
  EXPECT_EQ(dialog.AskPayNow(125000, nullptr), -1);
  EXPECT_STREQ(HostTestDialogFailures(0), "");
  const platform::Image p = Picture("kiosk-paynow.png");
  ASSERT_FALSE(p.Empty());
  EXPECT_TRUE(Shows(p, 0xAF5739));
}

TEST_F(KioskPicturesTest, BasketListsTheLinesWithTheirTotal) {
  CZamowienie2 w;
  OrderItemRecord soup = Line("Zupa", 5, 2000, 12 * 10000.0), tea = Line("Herbata", 6, 1000, 5 * 10000.0);
  Put(w, 0, {soup, tea});
  KioskScreen s(w);
  EXPECT_EQ(s.BasketRow(-1), 2);
  EXPECT_STREQ(reinterpret_cast<const char*>(s.BasketRow(0)), "1\rZupa\r2\r\r24.00\r");
  EXPECT_STREQ(reinterpret_cast<const char*>(s.BasketRow(-2)), "Razem: 29.00");
  ASSERT_EQ(HostTestSetDialogScript("expect-text 20481 \"\x01" "c\x01" "Zamawiam (29.00 zł)\"\n"
                                    "png kiosk-basket.png\nclick 20481\n"),
            0);
  EXPECT_EQ(s.RunKioskBasket(), 0);
  EXPECT_STREQ(HostTestDialogFailures(0), "");
  ASSERT_EQ(HostTestSetDialogScript("click 20482\n"), 0);
  EXPECT_EQ(s.RunKioskBasket(), 1);
}

TEST_F(KioskPicturesTest, LanguageChoiceGivesTheIndexOrCancel) {
  const std::vector<std::string> languages = SplitLanguages("en;;de;pl");
  ASSERT_EQ(languages.size(), 3u);
  ASSERT_EQ(HostTestSetDialogScript("expect-state 16645 0x800 1\npng kiosk-languages.png\nclick 16644\n"), 0);
  EXPECT_EQ(ChooseLanguage(languages), 2);
  EXPECT_STREQ(HostTestDialogFailures(0), "");
  ASSERT_EQ(HostTestSetDialogScript("click 20482\n"), 0);
  EXPECT_EQ(ChooseLanguage(languages), -1);
}

// The self-service screens as their templates place them: every control
// placed in the window (100 x 30 cells, counted from 0) ends inside it;
// on 31968, whose places stay as they are, no two shown controls share a
// cell (the backgrounds and panels lie under the buttons, the keyboard
// on/off pair shows one at a time).
class PlaceProbe : public WDialogBase {
 public:
  int HandleEvent(short, short eventCode) override {
    if (eventCode != dialogs::kStart) return 0;
    if (window) {
      int handled = 0;
      window->OfferToItemsList(this, 0, eventCode, &handled);
    }
    if (screen) screen->LayoutSelfService();
    for (int id = 0; id <= 0xFFFF; ++id) {
      HostPlacement p{};
      if (HostGetControlPlacement(id, &p) < 0 || (HostControlState(id) & dialogs::kHidden)) continue;
      if (p.x < 100 && p.y < 30) shown.push_back({id, p});
    }
    return 0;
  }
  KioskScreen* screen = nullptr;    // lays out the upright screen at the start
  CZamowienie2* window = nullptr;  // its lines list is made at the start
  std::vector<std::pair<int, HostPlacement>> shown;
};

bool Overlap(const HostPlacement& p, const HostPlacement& q) {
  return p.x < q.x + q.width && q.x < p.x + p.width && p.y < q.y + q.height && q.y < p.y + p.height;
}

TEST_F(KioskPicturesTest, SelfServiceTemplatesKeepTheirControlsInsideTheWindow) {
  const std::set<int> under = {26034, 26024, 16385, 26022, 16642, 26023, 16643, 16974};
  for (int id : {kKioskTemplate, kKioskUprightTemplate}) {
    SCOPED_TRACE(id);
    PlaceProbe probe;
    std::vector<uint8_t> record(65536, 0);
    RunDialogWithSlots(&probe, id, record.data(), 3);
    ASSERT_GT(probe.shown.size(), 100u);
    for (size_t i = 0; i < probe.shown.size(); ++i) {
      const auto& [c, p] = probe.shown[i];
      EXPECT_TRUE(p.x >= 0 && p.y >= 0 && p.x + p.width <= 100 && p.y + p.height <= 30)
          << c << " at " << p.x << "," << p.y << " " << p.width << "x" << p.height;
      if (id != kKioskTemplate || under.count(c) || p.width == 0) continue;
      for (size_t j = i + 1; j < probe.shown.size(); ++j) {
        const auto& [d, q] = probe.shown[j];
        if (under.count(d) || q.width == 0 || (c == 17860 && d == 17861)) continue;
        EXPECT_FALSE(Overlap(p, q)) << c << " and " << d;
      }
    }
  }
}

// The upright screen as its layout leaves it (5 x 5 products, more groups
// than the strip holds): the strip and its paging from the window's left
// edge up to the product grid, the lines list and its footer above them,
// nothing placed there on the products or the groups.
TEST_F(KioskPicturesTest, UprightLayoutPutsTheStripBesideTheProducts) {
  CZamowienie2 w;
  w.runMode = kWindowSelfService;
  KioskScreen s(w);
  s.config.options |= kKioskVerticalScreen;
  s.config.buttonLayout = 24;
  PlaceProbe probe;
  probe.screen = &s;
  probe.window = &w;
  std::vector<uint8_t> record(65536, 0);
  ASSERT_EQ(HostTestSetDialogScript("png kiosk-31969-layout.png\n"), 0);
  RunDialogWithSlots(&probe, kKioskUprightTemplate, record.data(), 3);
  EXPECT_STREQ(HostTestDialogFailures(0), "");
  EXPECT_FALSE(Picture("kiosk-31969-layout.png").Empty());
  std::map<int, HostPlacement> at(probe.shown.begin(), probe.shown.end());
  ASSERT_TRUE(at.count(kKioskProductArea) && at.count(kKioskGroupStrip) && at.count(kKioskLinesList));
  const HostPlacement area = at[kKioskProductArea], strip = at[kKioskGroupStrip];
  EXPECT_EQ(strip.x, 0);
  EXPECT_EQ(strip.x + strip.width, area.x);
  EXPECT_EQ(area.x + area.width, 100);
  for (int id : {kKioskFirstGroupButton, kKioskGroupPageUp}) EXPECT_EQ(at[id].x, 0) << id;
  EXPECT_EQ(at[kKioskGroupPageDown].x + at[kKioskGroupPageDown].width, area.x);
  EXPECT_LE(at[kKioskLinesList].y + at[kKioskLinesList].height, strip.y);
  ASSERT_TRUE(at.count(22530));
  EXPECT_LE(at[22530].y + at[22530].height, strip.y) << "the footer above the strip";
  // The lines list pages by the rows its new height holds; the cells of
  // the rows below are hidden.
  ASSERT_NE(w.ItemsList(0), nullptr);
  const int rows = w.ItemsList(0)->PageRows();
  EXPECT_EQ(rows, std::min(12, at[kKioskLinesList].height / 2));
  EXPECT_LT(rows, 12);
  const int columns = w.ItemsList(0)->Columns();
  for (int cell = 17665; cell < 17665 + 12 * columns; ++cell)
    EXPECT_EQ(at.count(cell), (cell - 17665) / columns < rows ? 1u : 0u) << cell;
  // The products, groups and paging on the grid and the strip: inside the
  // window, and nothing else shown shares their cells.
  std::vector<int> placed;
  for (int id = kKioskFirstProductButton; id <= kKioskLastGroupButton; ++id)
    if (at.count(id)) placed.push_back(id);
  placed.push_back(kKioskGroupPageUp);
  placed.push_back(kKioskGroupPageDown);
  EXPECT_EQ(placed.size(), 25u + 7 + 2);
  const std::set<int> under = {26034, 26024, 16385, 26022, 16642, 26023, 16643, 16974};
  for (int id : placed) {
    const HostPlacement p = at[id];
    EXPECT_TRUE(p.x >= 0 && p.y >= 0 && p.x + p.width <= 100 && p.y + p.height <= 30) << id;
    for (const auto& [other, q] : probe.shown) {
      if (other == id || under.count(other) || q.width == 0) continue;
      EXPECT_FALSE(Overlap(p, q)) << id << " and " << other;
    }
  }
}

}  // namespace
}  // namespace mesora::test
