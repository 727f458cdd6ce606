// The shared warnings in the user's language, the module screen's
// rectangle and kept window, and the start screen's picture buttons.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "hostapi/dialogs.h"
#include "hostapi/host_slots.h"
#include "module/screen/screen_object.h"
#include "module/core/settings_store.h"
#include "module/core/tests/log_fixture.h"
#include "module/inc/run_dialog.h"
#include "module/operators/screen_services.h"
#include "module/templates/templates.h"
#include "platform/canvas.h"

namespace {

using namespace mesora;
namespace fs = std::filesystem;

class ScreenServicesMore : public test::DataFolderTest {
 protected:
  void SetUp() override {
    DataFolderTest::SetUp();
    HostTestClearBoxes(0);
  }
  void TearDown() override {
    HostSetCurrentLanguage("pl");
    HostTestSetScreens(nullptr);
    HostTestSetCommandLine(nullptr, 0);
    HostTestSetDialogScript(nullptr);
    HostTestSetPictureFolder(nullptr);
    DataFolderTest::TearDown();
  }
  void Wording(const std::string& lines) {
    std::ofstream(folder_ / "Tlumaczenia.ini", std::ios::binary) << "[Teksty]\n" << lines;
  }
};

TEST_F(ScreenServicesMore, WarningsAreShownInTheUsersLanguage) {
  Wording(
      "Uwaga.en=Warning\n"
      "Na stoliku %d nie otwarto\\njeszcze żadnego rachunku!.en=Table %d has\\nno bill yet!\n"
      "Nie masz uprawnień\\ndo obsługi tego stolika!.en=Not your table (%s)!\n");
  ASSERT_EQ(HostSetCurrentLanguage("en"), 0);
  ShowNoBillAtTable(12);
  // A wording that asks for other arguments than the text is not used.
  ShowNoTableRights();
  // A text without a wording of the language stays as it is.
  ShowOrderOfOtherOperator();
  ASSERT_EQ(HostTestBoxCount(0), 3);
  EXPECT_STREQ(HostTestBoxText(0, 0), "Warning");
  EXPECT_STREQ(HostTestBoxText(0, 1), "Table 12 has\nno bill yet!");
  EXPECT_STREQ(HostTestBoxText(1, 1), "Nie masz uprawnień\ndo obsługi tego stolika!");
  EXPECT_STREQ(HostTestBoxText(2, 1), "To zamówienie zostało utworzone\nprzez innego operatora!");
  // Polish has no wording of its own here: the module's texts.
  ASSERT_EQ(HostSetCurrentLanguage("pl"), 0);
  ShowNoBillAtTable(3);
  EXPECT_STREQ(HostTestBoxText(3, 0), "Uwaga");
  EXPECT_STREQ(HostTestBoxText(3, 1), "Na stoliku 3 nie otwarto\njeszcze żadnego rachunku!");
}

TEST_F(ScreenServicesMore, TheModuleScreensRectangleAndKeptWindow) {
  struct Case {
    const char* screens;
    const char* screenSwitch;  // null: none
    RECT rect;
  } cases[] = {
      {"1024x768+0+0", nullptr, {0, 0, 1024, 768}},
      {"800x600+0+0,1280x1024+800+0", "-wh=mesoramulti:2", {800, 0, 2080, 1024}},
      {"800x600+0+0,1280x1024+800+0", "-wh=mesoramulti:7", {0, 0, 800, 600}},  // no such screen: the first
  };
  for (const Case& c : cases) {
    HostTestSetScreens(c.screens);
    const char* args[] = {c.screenSwitch};
    HostTestSetCommandLine(args, c.screenSwitch ? 1 : 0);
    RECT r{};
    ASSERT_EQ(GetModuleScreenRect(nullptr, &r), 1) << c.screens;
    EXPECT_EQ(std::vector<int>({r.left, r.top, r.right, r.bottom}),
              std::vector<int>({c.rect.left, c.rect.top, c.rect.right, c.rect.bottom}))
        << c.screens;
    const RECT& kept = GetModuleScreen()->ScreenRect();
    EXPECT_EQ(kept.right, c.rect.right) << c.screens;
  }
  // The host keeps no placement of the module screen: its screens take
  // their own background; once it keeps one, the host's.
  EXPECT_EQ(QueryScreenIniWindow(), nullptr);
  EXPECT_EQ(ModuleScreenBackground(), 0xE0FFFFu);
  IniFileCall(2, "Okna", "EkranMesora", "%s", "0,0,1024,768");
  EXPECT_NE(QueryScreenIniWindow(), nullptr);
  EXPECT_EQ(ModuleScreenBackground(), 0xFFFFFFFFu);
}

// The start screen with its pictures given at its start.
class PictureScreen : public WDialogBase {
 public:
  int HandleEvent(short, short eventCode) override {
    if (eventCode == dialogs::kStart) {
      placed = LoadButtonPictures();
      if (disableFirst) HostSetControlFlag(15360, dialogs::kDisabled, 1);
    }
    return dialogs::kDefault;
  }
  int placed = -1;
  bool disableFirst = false;
};

// Pixels of a colour in a picture.
int CountColour(const platform::Image& picture, uint32_t rgb) {
  int n = 0;
  for (int y = 0; y < picture.Height(); ++y)
    for (int x = 0; x < picture.Width(); ++x) n += (picture.PixelArgb(x, y) & 0xFFFFFF) == rgb;
  return n;
}

void WriteSolidPng(const fs::path& path, uint32_t argb) {
  const std::vector<uint32_t> pixels(32 * 32, argb);
  ASSERT_TRUE(platform::Image::FromArgb(32, 32, pixels).WritePng(path.string()));
}

TEST_F(ScreenServicesMore, StartScreenButtonsTakeTheirPicturesAndDisabledTwins) {
  ASSERT_EQ(HostSetTemplateBlock(GetDialogTemplateBlock()), 0);
  // No dialog runs: nothing to give pictures to.
  EXPECT_EQ(LoadButtonPictures(), 0);
  const fs::path pictures = folder_ / "WTYCZKI" / "MESORA" / "OBRAZKI";
  fs::create_directories(pictures);
  WriteSolidPng(pictures / "Restauracja.png", 0xFFFF0000);
  WriteSolidPng(pictures / "Restauracja-disabled.png", 0xFF0000FF);
  WriteSolidPng(pictures / "Koniec.png", 0xFF00FF00);  // no disabled look of its own
  const fs::path out = folder_ / "png";
  fs::create_directories(out);
  HostTestSetPictureFolder(out.string().c_str());
  struct Case {
    bool disableFirst;
    uint32_t shown, notShown;
  } cases[] = {{false, 0xFF0000, 0x0000FF}, {true, 0x0000FF, 0xFF0000}};
  for (const Case& c : cases) {
    ASSERT_EQ(HostTestSetDialogScript("png start.png\nkey Esc\n"), 0);
    PictureScreen screen;
    screen.disableFirst = c.disableFirst;
    RunDialogWithSlots(&screen, 31826, nullptr);
    EXPECT_STREQ(HostTestDialogFailures(0), "");
    // The rows whose picture is missing keep the template's look.
    EXPECT_EQ(screen.placed, 2);
    const platform::Image shot = platform::Image::LoadPng((out / "start.png").string());
    ASSERT_FALSE(shot.Empty());
    EXPECT_GT(CountColour(shot, c.shown), 100) << c.disableFirst;
    EXPECT_EQ(CountColour(shot, c.notShown), 0) << c.disableFirst;
    EXPECT_GT(CountColour(shot, 0x00FF00), 100) << c.disableFirst;
  }
}

}  // namespace
