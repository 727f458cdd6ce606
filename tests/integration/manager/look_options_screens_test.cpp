// The look options of a station and of the kiosk, each run through the
// host program on the demo restaurant with the option off and on: the
// product buttons of the order screen and of the kiosk (what they show,
// their fonts, pictures from the picture folder at its scale, the colour
// table), the order of the open-bills list and the set-components
// chooser's rows, and the kiosk variant's categories. The pictures with
// the options on go into the build folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/xvfb.h"
#include "demo_copy.h"
#include "platform/canvas.h"
#include "platform/picture_files.h"

namespace {

namespace fs = std::filesystem;
using itest::DemoCopy;

// The order screen of table 5 (Anna), the group "Dania główne" shown:
// Kotlet schabowy (K4) on the first product button, Pierogi ruskie
// (colour 1 of the colour table) on the second.
constexpr const char* kOrderScreen =
    "pad 1111\npad 5\nmenu \"Stolik - zamówienie\"\nclick 17758\npng look.png\n";
// Table 7's three orders (Bartek's #0013 opened at 12:00 and #0014 at
// 10:00, Anna's #0015 at 11:00): Anna takes the list's first row.
constexpr const char* kBillsList = "pad 1111\npad 7\nmenu \"Stolik - zamówienie\"\nclick 20481\n";
// The Pizza Margherita's components: Dodatkowy ser (K12) in the set's
// first slot, Sos czosnkowy (K11) in its second.
constexpr const char* kComponents =
    "pad 1111\npad 5\nmenu \"Stolik - zamówienie\"\nclick 17759\nclick 17734\nkey 0x415E\n";
// The kiosk (variant 1 only) with the group Napoje shown: Woda, Sok
// pomarańczowy (B2), Kawa, Herbata (category 4), Piwo; then the staff's
// way out.
constexpr const char* kKioskSetup =
    "menu \"Samoobsługa\"\nset 16661 \"4321\"\nclick 16712\nend 20481\n";
constexpr const char* kKioskScreen = "tick 1000\nclick 17761\npng look.png\n";
constexpr const char* kKioskExit =
    "pad 4321\nclick 17856\nclick 17856\nclick 17856\nclick 17856\nclick 17856\n";

// Pixels of a colour class in a picture.
using PixelTest = std::function<bool(COLORREF)>;
int Count(const platform::Image& p, const PixelTest& test) {
  int n = 0;
  for (int y = 0; y < p.Height(); ++y)
    for (int x = 0; x < p.Width(); ++x) n += test(p.Pixel(x, y)) ? 1 : 0;
  return n;
}
int Channel(COLORREF c, int shift) { return static_cast<int>((c >> shift) & 0xFF); }
bool Near(COLORREF c, int r, int g, int b) {
  return std::abs(Channel(c, 0) - r) < 40 && std::abs(Channel(c, 8) - g) < 40 && std::abs(Channel(c, 16) - b) < 40;
}
int Differing(const platform::Image& a, const platform::Image& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return a.Width() * a.Height();
  int n = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x) n += a.Pixel(x, y) != b.Pixel(x, y) ? 1 : 0;
  return n;
}

// A picture file of one colour.
void WritePicture(const fs::path& path, COLORREF colour, bool jpeg) {
  fs::create_directories(path.parent_path());
  // Made from its pixels: no canvas (and no fonts) in the test's process.
  const uint32_t argb = 0xFF000000u | ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
  const std::vector<uint32_t> pixels(40 * 30, argb);
  const platform::Image image = platform::Image::FromArgb(40, 30, pixels);
  if (jpeg)
    ASSERT_TRUE(platform::WriteJpeg(image, path.string(), 95));
  else
    ASSERT_TRUE(image.WritePng(path.string()));
}

struct LookRow {
  const char* name;    // the option (and the picture's name)
  const char* screen;  // kOrderScreen, kBillsList, kComponents or kKioskScreen
  std::string off, on;  // seed words of the two runs
  // Script lines after the screen's, for each run (expectations).
  std::string offLines, onLines;
  // What the pictures show: the "on" picture against the "off" one.
  std::function<void(const platform::Image& off, const platform::Image& on)> pictures;
  // Script lines of the "on" run before the screen: the option set on its
  // options page.
  std::string onPage = "";
};

// The run of one side of a row: the demo restaurant seeded, the script,
// the picture it painted (empty when it paints none).
platform::Image RunSide(const LookRow& row, const std::string& seeds, const std::string& lines, bool keep,
                        bool window = false, const std::string& page = "") {
  DemoCopy demo(window ? "mesora-look-window-" : "mesora-look-");
  const bool kiosk = row.screen == kKioskScreen;
  EXPECT_TRUE(demo.Make(kiosk ? "manager" : "tables"));
  const fs::path data = demo.Data();
  WritePicture(data / "OBRAZY" / "K4.png", RGB(0, 0, 255), false);
  WritePicture(data / "OBRAZY" / "B2.png", RGB(0, 0, 255), false);
  WritePicture(data / "INNE" / "K4.jpg", RGB(0, 255, 0), true);
  auto run = [&](const std::string& name, const std::string& script, const std::string& options) {
    const fs::path file = demo.Top() / name;
    std::ofstream(file) << script;
    const itest::CommandRun r = itest::RunHostIn(demo.Data(), "",
                                                 std::string(window ? "--window" : "--headless") + " --script '" +
                                                     file.string() + "' --pictures '" + demo.Pictures().string() +
                                                     "' " + options,
                                                 window ? 180 : 60);
    EXPECT_EQ(r.exitCode, 0) << row.name << " (" << seeds << ")\n" << r.output;
  };
  if (kiosk) run("setup.txt", kKioskSetup, "");
  if (!seeds.empty()) {
    const itest::CommandRun seeded =
        itest::RunCommand("'" MESORA_BIN_DIR "/mesora_walks_seed' '" + demo.Data() + "' " + seeds + " 2>&1");
    EXPECT_EQ(seeded.exitCode, 0) << seeded.output;
  }
  // In the window the picture is what the window shows on the screen.
  std::string script = page + row.screen + lines;
  if (window) {
    const size_t png = script.find("png look.png");
    if (png != std::string::npos) script.insert(png, "window-");
  }
  run("look.txt", script + (kiosk ? kKioskExit : window ? "key Esc\n" : ""), kiosk ? "-wh=kiosk" : "");
  const fs::path picture = demo.Pictures() / "look.png";
  platform::Image image = platform::Image::LoadPng(picture.string());
  if (keep && fs::exists(picture)) {
    std::error_code ec;
    fs::copy_file(picture,
                  fs::path(MESORA_BIN_DIR) / ".." /
                      (std::string(window ? "look-window-" : "look-") + row.name + ".png"),
                  fs::copy_options::overwrite_existing, ec);
  }
  return image;
}

const PixelTest kRed = [](COLORREF c) { return Channel(c, 0) > 200 && Channel(c, 8) < 70 && Channel(c, 16) < 70; };
const PixelTest kGreen = [](COLORREF c) { return Channel(c, 8) > 130 && Channel(c, 0) < 70 && Channel(c, 16) < 70; };
const PixelTest kMagenta = [](COLORREF c) { return Channel(c, 0) > 160 && Channel(c, 16) > 160 && Channel(c, 8) < 70; };
const PixelTest kBlue = [](COLORREF c) { return c == RGB(0, 0, 255); };
const PixelTest kLime = [](COLORREF c) { return Near(c, 0, 255, 0); };

// More pixels of the class in the "on" picture than in the "off" one.
auto MoreOf(const PixelTest& test, int atLeast) {
  return [test, atLeast](const platform::Image& off, const platform::Image& on) {
    EXPECT_GE(Count(on, test) - Count(off, test), atLeast) << Count(on, test) << " against " << Count(off, test);
  };
}
auto Differ(int atLeast) {
  return [atLeast](const platform::Image& off, const platform::Image& on) { EXPECT_GE(Differing(off, on), atLeast); };
}
// The option's picture shows fewer pixels of the class (a smaller picture).
auto FewerOf(const PixelTest& test) {
  return [test](const platform::Image& off, const platform::Image& on) {
    const int before = Count(off, test), after = Count(on, test);
    EXPECT_GT(before, 400);
    EXPECT_GT(after, 0);
    EXPECT_LT(after * 3, before) << after << " against " << before;
  };
}

std::string Opened(int order) {
  char line[80];
  std::snprintf(line, sizeof line, "expect-text 16675 \"\\x01c\\x01Stolik 7\\n#%04d\"\n", order);
  return line;
}

const std::vector<LookRow>& Rows() {
  static const std::vector<LookRow> rows = {
      // Local "Wygląd": the product buttons of the order screen.
      {"content", kOrderScreen, "option content 7", "option content 1", "", "", Differ(100)},
      {"font-name", kOrderScreen, "", "option font0 ',14b,100%,#FF0000'", "", "", MoreOf(kRed, 30)},
      {"font-symbol", kOrderScreen, "", "option font1 ',12b,100%,#00C000'", "", "", MoreOf(kGreen, 20)},
      {"font-price", kOrderScreen, "", "option font2 ',12b,100%,#E000E0'", "", "", MoreOf(kMagenta, 20)},
      {"picture", kOrderScreen, "option content 7 option scale 100", "option content 15 option scale 100", "", "",
       MoreOf(kBlue, 400)},
      {"picture-folder", kOrderScreen, "option content 15 option scale 100",
       "option content 15 option scale 100 option folder INNE", "", "", MoreOf(kLime, 400)},
      {"picture-scale", kOrderScreen, "option content 15 option scale 100", "option content 15 option scale 40", "",
       "", FewerOf(kBlue)},
      // The same set on the local options page ("Wygląd": the picture
      // scale, the open-bills order, own orders first).
      {"picture-scale-page", kOrderScreen, "option content 15 option scale 100", "option content 15 option scale 100",
       "", "", FewerOf(kBlue), "menu \"Opcje lokalne\"\nclick 16744\nset 16810 \"40\"\nend 20481\n"},
      {"bills-order-page", kBillsList, "tablewaiters", "tablewaiters", Opened(13), Opened(14), nullptr,
       "menu \"Opcje lokalne\"\nclick 16744\nchoose 16812 1\nend 20481\n"},
      {"own-orders-first-page", kBillsList, "tablewaiters", "tablewaiters", Opened(13), Opened(15), nullptr,
       "menu \"Opcje lokalne\"\nclick 16744\nclick 16816\nend 20481\n"},
      // Global: the colour table (the Pierogi's colour 1).
      {"colour-table", kOrderScreen, "", "option colour1 20C040", "", "",
       MoreOf([](COLORREF c) { return c == RGB(0x20, 0xC0, 0x40); }, 400)},
      // The same colour chosen on its page ("Dod.": "~1~ - A", the colour
      // of the products of colour A).
      {"colour-table-page", kOrderScreen, "", "", "", "",
       MoreOf([](COLORREF c) { return c == RGB(0x20, 0xC0, 0x40); }, 400),
       "menu \"Opcje globalne\"\nclick 16908\ncolour 20C040\nclick 16941\nend 20481\n"},
      // The open-bills list's order and the operator's own orders first.
      {"bills-order", kBillsList, "tablewaiters", "tablewaiters option billsorder 1", Opened(13), Opened(14), nullptr},
      {"own-orders-first", kBillsList, "tablewaiters", "tablewaiters option ownfirst 1", Opened(13), Opened(15),
       nullptr},
      // The set-components chooser: unsorted, by symbol.
      {"components-order", kComponents, "", "option components 2", "expect-text 16642 \"Dodatkowy ser\"\n",
       "expect-text 16642 \"Sos czosnkowy\"\n", nullptr},
      // Self-service "Wygląd": the kiosk's product buttons.
      {"kiosk-content", kKioskScreen, "kioskvariant kioskbuttons 13 50 OBRAZY -", "kioskvariant kioskbuttons 1 50 OBRAZY -", "", "",
       Differ(100)},
      {"kiosk-style", kKioskScreen, "kioskvariant kioskbuttons 1 50 OBRAZY -", "kioskvariant kioskbuttons 1 50 OBRAZY ',16b,100%,#FF0000,&FFFF00'",
       "", "", [](const platform::Image& off, const platform::Image& on) {
         MoreOf(kRed, 30)(off, on);
         MoreOf([](COLORREF c) { return c == RGB(0xFF, 0xFF, 0); }, 400)(off, on);
       }},
      {"kiosk-picture", kKioskScreen, "kioskvariant kioskbuttons 1 100 OBRAZY -", "kioskvariant kioskbuttons 9 100 OBRAZY -", "", "",
       MoreOf(kBlue, 400)},
      {"kiosk-picture-scale", kKioskScreen, "kioskvariant kioskbuttons 9 100 OBRAZY -", "kioskvariant kioskbuttons 9 40 OBRAZY -", "", "",
       FewerOf(kBlue)},
      // The variant's categories: the tea (category 4) left out, the beer
      // takes its button.
      {"kiosk-categories", kKioskScreen, "kioskvariant", "kioskvariant kioskcategories 4",
       "click 17728\nexpect-text 22530 \" (1)\\t  Do zapłaty: 7.00 zł \\r\"\n",
       "click 17728\nexpect-text 22530 \" (1)\\t  Do zapłaty: 12.00 zł \\r\"\n", nullptr},
  };
  return rows;
}

void PrintTo(const LookRow& row, std::ostream* os) { *os << row.name; }

class LookOptionsRun : public testing::TestWithParam<LookRow> {};

TEST_P(LookOptionsRun, TheOptionOnChangesWhatTheScreenShows) {
  const LookRow& row = GetParam();
  const platform::Image off = RunSide(row, row.off, row.offLines, false);
  const platform::Image on = RunSide(row, row.on, row.onLines, true, false, row.onPage);
  if (!row.pictures) return;
  ASSERT_FALSE(off.Empty());
  ASSERT_FALSE(on.Empty());
  row.pictures(off, on);
}

std::string RowName(const testing::TestParamInfo<LookRow>& info) {
  std::string name = info.param.name;
  for (char& c : name)
    if (c == '-') c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Options, LookOptionsRun, testing::ValuesIn(Rows()), RowName);

// The real window shows the same buttons: the order screen with the
// pictures, the three fonts and a colour of the colour table, and the
// kiosk with its pictures and style 1, each against the window of the
// same screen without the options.
TEST(LookOptionsWindow, TheWindowShowsThePicturesFontsAndColours) {
  std::string error;
  const std::string display = testsupport::StartXvfb("1280x800x24", &error);
  if (error == "Xvfb is not installed") GTEST_SKIP() << error;
  ASSERT_FALSE(display.empty()) << error;
  const LookRow order{"order-screen", kOrderScreen, "", "", "", "", nullptr};
  const platform::Image plain = RunSide(order, "option content 7", "", false, true);
  const platform::Image dressed = RunSide(order,
                                          "option content 15 option scale 100 option font0 ',14b,100%,#FF0000' "
                                          "option font1 ',12b,100%,#00C000' option font2 ',12b,100%,#E000E0' "
                                          "option colour1 20C040",
                                          "", true, true);
  ASSERT_FALSE(plain.Empty());
  ASSERT_FALSE(dressed.Empty());
  MoreOf(kBlue, 200)(plain, dressed);
  MoreOf(kRed, 20)(plain, dressed);
  MoreOf(kGreen, 10)(plain, dressed);
  MoreOf(kMagenta, 10)(plain, dressed);
  MoreOf([](COLORREF c) { return Near(c, 0x20, 0xC0, 0x40); }, 200)(plain, dressed);

  const LookRow kiosk{"kiosk", kKioskScreen, "", "", "", "", nullptr};
  const platform::Image kioskPlain = RunSide(kiosk, "kioskvariant kioskbuttons 1 100 OBRAZY -", "", false, true);
  const platform::Image kioskDressed =
      RunSide(kiosk, "kioskvariant kioskbuttons 9 100 OBRAZY ',16b,100%,#FF0000,&FFFF00'", "", true, true);
  ASSERT_FALSE(kioskPlain.Empty());
  ASSERT_FALSE(kioskDressed.Empty());
  MoreOf(kBlue, 200)(kioskPlain, kioskDressed);
  MoreOf([](COLORREF c) { return Near(c, 0xFF, 0xFF, 0); }, 200)(kioskPlain, kioskDressed);
}

}  // namespace
