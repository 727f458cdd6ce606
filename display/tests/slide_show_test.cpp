/*
 * Runs a SlideShow on ini files and pictures written to a temporary folder and checks which slide
 * comes up, what its texts and times are and which colour its background has. LoadSlideShow moves
 * on by one step: it reads the next slide's section, lays it over the general settings, prepares
 * the background and falls back to a notice when no slide can be shown. It returns 1 when it comes
 * to a slide or notice and 0 when it stays on a slide with the next picture of its folder. The
 * remaining tests cover the shuffle, background painting and the ini functions on their own.
 */
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/ini_sections.h"
#include "receipt_overlay.h"
#include "slide_show.h"

using namespace display;

namespace {

// Gives each test its own folder, slide file and overlay, so that no test sees what another has
// written.
class SlideShowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process number and the test name together keep runs at the same time out of each other's
    // folders.
    dir_ = std::filesystem::temp_directory_path() / ("display_show_" + std::to_string(::getpid()) + "_" +
                                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    file_ = (dir_ / "reklama.ini").string();
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // The stream is a temporary, closed at the end of the statement, so the text is on disk before
  // the next call reads it. An existing file is replaced, and binary mode leaves the line ends as
  // given.
  void Write(const std::string& text) { std::ofstream(file_, std::ios::binary) << text; }
  // The colour is packed as red, green, blue, alpha from the top byte down, so 0xFF0000FF is red.
  // The pixbuf has no alpha channel, so the last byte has no effect.
  void Picture(const std::string& name, uint32_t rgba) {
    GdkPixbuf* pb = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 8, 8);
    gdk_pixbuf_fill(pb, rgba);
    const std::string path = (dir_ / name).string();
    // The name may contain a folder, and gdk_pixbuf_save does not create one.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    gdk_pixbuf_save(pb, path.c_str(), "png", nullptr, nullptr);
    g_object_unref(pb);
  }
  SlideShow Show() {
    // The second argument is the length of the folder with its separator, the part of file_ in
    // front of the file name.
    SlideShow s(file_, dir_.string().size() + 1, &overlay_);
    s.SetWindowSize(80, 60);
    // A fixed seed makes the order of folder pictures repeatable, so a test can work it out
    // beforehand.
    s.generator().Seed(7);
    return s;
  }
  COLORREF Background(SlideShow& s) {
    // The canvas has the size given to SetWindowSize, and its middle pixel is enough because the
    // pictures and colours used here are plain.
    platform::Canvas c(80, 60);
    s.PaintBackground(c, RECT{0, 0, 80, 60});
    return c.Pixel(40, 30);
  }

  std::filesystem::path dir_;
  std::string file_;
  // The show holds a pointer to this overlay and changes it while loading, so it must live longer
  // than the show.
  ReceiptOverlay overlay_;
};

}  // namespace

// A file without a general section and one with a slide count that cannot be used give two
// different texts. Slajd1 is good in both, which shows that the count is checked before a slide is
// tried.
TEST_F(SlideShowTest, NoticesForAMissingOrWrongGeneralSection) {
  Write("[Slajd1]\nTlo=\"0,0,255\"\n");
  SlideShow s = Show();
  EXPECT_EQ(s.LoadSlideShow(), 1);
  EXPECT_EQ(std::string(s.displayed().text), "Brak informacji o slajdach (plik \"" + file_ + "\")");
  EXPECT_EQ(Background(s), RGB(64, 0, 128));
  // 1001 is just past the largest count, since SlidesAcrossTheirNumbersDigits runs with 1000.
  for (const char* count : {"0", "1001", "x"}) {
    Write(std::string("[Ogolne]\nIlosc slajdow=") + count + "\n[Slajd1]\nTlo=\"0,0,255\"\n");
    SlideShow t = Show();
    EXPECT_EQ(t.LoadSlideShow(), 1);
    EXPECT_EQ(std::string(t.displayed().text),
              "Informacja o slajdzie \"Ogolne\"\njest niepoprawna\n(plik \"" + file_ + "\")")
        << count;
  }
}

TEST_F(SlideShowTest, MissingSlidesAreSkipped) {
  Write("[Ogolne]\nIlosc slajdow=3\nCzas=2\n[Slajd1]\nTlo=\"255,0,0\"\n[Slajd3]\nTlo=\"0,0,255\"\nCzas=5\n");
  SlideShow s = Show();
  std::vector<int> shown;
  // Four loads go through the two slides twice, so the step over the missing second one and the
  // return to the first are both covered.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(s.LoadSlideShow(), 1);
    shown.push_back(s.slideIndex() + 1);
    EXPECT_EQ(Background(s), shown.back() == 1 ? RGB(255, 0, 0) : RGB(0, 0, 255));
  }
  EXPECT_EQ(shown, (std::vector<int>{1, 3, 1, 3}));
  // The slide's own "Czas" overrides the general one in the displayed record, and the general
  // record itself stays at 2000.
  EXPECT_EQ(int32_t(s.displayed().time), 5000);
  EXPECT_EQ(int32_t(s.general().time), 2000);
}

// One slide names a picture that does not exist and the other has a colour of two parts, so both
// kinds of fault lead to the notice. It stays for 30 seconds.
TEST_F(SlideShowTest, EveryFaultySlideGivesTheNotice) {
  Write("[Ogolne]\nIlosc slajdow=2\n[Slajd1]\nTlo=\"brak.png\"\n[Slajd2]\nKolor=1,2\n");
  SlideShow s = Show();
  EXPECT_EQ(s.LoadSlideShow(), 1);
  EXPECT_EQ(int32_t(s.displayed().time), 30000);
  EXPECT_NE(std::string(s.displayed().text).find(" NIE DZIAŁA!\nŹRÓDŁO:\"" + file_ + "\""), std::string::npos);
  // Without skipping, the first faulty slide shows its notice with the picture's path.
  SlideShow t = Show();
  t.SetSkipFaulty(0);
  EXPECT_EQ(t.LoadSlideShow(), 1);
  EXPECT_EQ(std::string(t.displayed().text),
            "Slajd1 NIE DZIAŁA!\nŹRÓDŁO:\"" + file_ + "\"\n\n\nOBRAZEK:\"" + dir_.string() + "/brak.png\"");
}

// Slides that begin with the lines of a faulty one before them: each is
// read as written, the shown slide and the notice's background (the last
// faulty slide's own "Tlo") are those of its own lines.
TEST_F(SlideShowTest, SlidesBeginningLikeAFaultyOneAreReadAsWritten) {
  // The first line is good and the second lacks a colour part, so the slide fails only after its
  // background has been read.
  const std::string faulty = "Tlo=\"0,0,1\"\nKolor=1,2\n";
  struct Case {
    std::string slides;  // after the general section of 4 slides
    int shown;           // the slide shown, 0 for the notice
    std::string background;
    int32_t colour;
  };
  const Case cases[] = {
      // The same first line, another second: good.
      {"[Slajd1]\n" + faulty + "[Slajd2]\nTlo=\"0,0,1\"\nKolor=1,2,3\n", 2, "0,0,1", Rgb(1, 2, 3)},
      // Fewer lines, all the same: good.
      {"[Slajd1]\n" + faulty + "[Slajd2]\nTlo=\"0,0,1\"\n", 2, "0,0,1", Rgb(240, 255, 80)},
      // The same lines and more: faulty as well; a missing slide between;
      // the last differs in its first line, which the notice keeps.
      {"[Slajd1]\n" + faulty + "[Slajd2]\n" + faulty + "Czas=3\n[Slajd4]\nTlo=\"0,0,2\"\nKolor=1,2\n", 0, "0,0,2",
       Rgb(255, 255, 255)},
      {"[Slajd1]\n" + faulty + "[Slajd4]\nTlo=\"0,0,1\"\n  Kolor=1,2\t\n", 0, "0,0,1", Rgb(255, 255, 255)},
      // Another fault in the same place, in another case, then good.
      {"[Slajd1]\n" + faulty + "[Slajd2]\nTlo=\"0,0,1\"\nkolor=1,2\n[Slajd3]\nTlo=\"0,0,1\"\nKOLOR=4,5,6\n", 3,
       "0,0,1", Rgb(4, 5, 6)},
      // A good slide after the same faulty lines without their fault.
      {"[Slajd1]\n" + faulty + "[Slajd2]\n" + faulty + "[Slajd3]\nKolor=7,8,9\nTlo=\"0,0,1\"\n", 3, "0,0,1",
       Rgb(7, 8, 9)},
  };
  for (const Case& c : cases) {
    Write("[Ogolne]\nIlosc slajdow=4\n" + c.slides);
    SlideShow s = Show();
    EXPECT_EQ(s.LoadSlideShow(), 1);
    // rfind with position 0 looks at the start of the text alone. The notice names Slajd4 because
    // that is the last of the four slides tried.
    if (c.shown == 0)
      EXPECT_EQ(std::string(s.displayed().text).rfind("Slajd4 NIE DZIAŁA!", 0), 0u) << c.slides;
    else
      EXPECT_EQ(s.slideIndex() + 1, c.shown) << c.slides;
    EXPECT_EQ(std::string(s.displayed().background), c.background) << c.slides;
    // A slide without "Kolor" shows the default Rgb(240, 255, 80), and the notice has its own
    // white.
    EXPECT_EQ(int32_t(s.displayed().colour), c.colour) << c.slides;
  }
}

// Slide numbers of one digit more than the one before, and the last slide
// after the first: each section is found by its number.
TEST_F(SlideShowTest, SlidesAcrossTheirNumbersDigits) {
  // Neighbours on both sides of 10, 100 and 1000, with long gaps between them.
  const int present[] = {9, 10, 99, 100, 999, 1000};
  std::string text = "[Ogolne]\nIlosc slajdow=1000\n";
  // The remainder keeps the blue value within a byte and still different for each slide: 999 gives
  // 231 and 1000 gives 232.
  for (int n : present) text += "[Slajd" + std::to_string(n) + "]\nTlo=\"0,0," + std::to_string(n % 256) + "\"\n";
  Write(text);
  SlideShow s = Show();
  std::vector<int> shown;
  // One load more than there are slides, so the last step has to come back to slide 9.
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(s.LoadSlideShow(), 1);
    shown.push_back(s.slideIndex() + 1);
    EXPECT_EQ(Background(s), RGB(0, 0, shown.back() % 256));
  }
  EXPECT_EQ(shown, (std::vector<int>{9, 10, 99, 100, 999, 1000, 9}));
  // None present: the notice names the last slide tried.
  Write("[Ogolne]\nIlosc slajdow=1000\n");
  SlideShow t = Show();
  EXPECT_EQ(t.LoadSlideShow(), 1);
  EXPECT_EQ(std::string(t.displayed().text).rfind("Slajd1000 NIE DZIAŁA!", 0), 0u);
}

// The text file among the pictures is passed over, and a folder with nothing but text counts as a
// faulty slide.
TEST_F(SlideShowTest, FolderPicturesShuffleWithinTheSlide) {
  Picture("obrazy/a.png", 0xFF0000FF);
  Picture("obrazy/b.png", 0x00FF00FF);
  Picture("obrazy/c.png", 0x0000FFFF);
  std::filesystem::create_directories(dir_ / "teksty");
  std::ofstream(dir_ / "teksty" / "opis.txt") << "nie obraz";
  std::ofstream(dir_ / "obrazy" / "opis.txt") << "nie obraz";
  Write("[Ogolne]\nIlosc slajdow=3\n[Slajd1]\nTlo=\"obrazy\"\n[Slajd2]\nTlo=\"teksty\"\n[Slajd3]\nTlo=\"9,9,9\"\n");
  std::vector<std::string> order = {"a.png", "b.png", "c.png"};
  ShuffleGenerator g;
  g.Seed(7);
  // The expected order comes from the names in sorted order and a generator with the same seed as
  // in Show(), so the show has to begin from the same order and draw the same numbers.
  Shuffle(order, g);
  const std::map<std::string, COLORREF> colours = {
      {"a.png", RGB(255, 0, 0)}, {"b.png", RGB(0, 255, 0)}, {"c.png", RGB(0, 0, 255)}};
  SlideShow s = Show();
  EXPECT_EQ(s.LoadSlideShow(), 1);
  EXPECT_EQ(Background(s), colours.at(order[0]));
  // The result 0 tells that the slide is still the same and only its picture has changed.
  EXPECT_EQ(s.LoadSlideShow(), 0);
  EXPECT_EQ(Background(s), colours.at(order[1]));
  EXPECT_EQ(s.LoadSlideShow(), 0);
  EXPECT_EQ(Background(s), colours.at(order[2]));
  EXPECT_EQ(s.LoadSlideShow(), 1);  // the text-only folder is skipped at once
  // The index counts from 0, so 2 is Slajd3.
  EXPECT_EQ(s.slideIndex(), 2);
  EXPECT_EQ(Background(s), RGB(9, 9, 9));
}

TEST_F(SlideShowTest, ShuffleFollowsItsGenerator) {
  ShuffleGenerator g;
  g.high = 1;
  g.low = 2;
  // Each half is multiplied by its own factor: 1 * 36969 goes to the upper 16 bits and 2 * 18000 =
  // 36000 to the lower. The suffix u matters because 36969 << 16 is too large for a signed 32-bit
  // number.
  EXPECT_EQ(g.Next(), (36969u << 16) + 36000u);
  std::vector<std::string> one = {"x"};
  Shuffle(one, g);
  EXPECT_EQ(one, std::vector<std::string>{"x"});
  EXPECT_NE(JenkinsMix(1, 2, 3), JenkinsMix(1, 2, 4));
}

TEST_F(SlideShowTest, StopThenStartReadsTheFileAgain) {
  Write("[Ogolne]\nIlosc slajdow=1\n[Slajd1]\nTlo=\"1,1,1\"\nNapis=0,0,0,\"pierwszy\"\n");
  SlideShow s = Show();
  EXPECT_EQ(s.LoadSlideShow(), 1);
  EXPECT_STREQ(s.displayed().text, "pierwszy");
  // The rewritten file changes both a slide and the general sections, so the next load shows which
  // of them are read again.
  Write("[Ogolne]\nIlosc slajdow=1\n[OSD]\nCzas=7\nKolor=1,2,3\n[Slajd1]\nTlo=\"2,2,2\"\nNapis=0,0,0,\"drugi\"\n");
  EXPECT_EQ(s.LoadSlideShow(), 1);
  EXPECT_STREQ(s.displayed().text, "drugi");  // the slides are read anew each time
  EXPECT_EQ(s.overlayTimeout(), 15000);       // the general sections are not
  s.Stop();
  // Stop puts the index back to -1, before the first slide, and makes the next load read the
  // general sections too.
  EXPECT_EQ(s.slideIndex(), -1);
  EXPECT_EQ(s.LoadSlideShow(), 1);
  EXPECT_EQ(s.overlayTimeout(), 7000);
  // The colour from "[OSD]" is passed on to the overlay's texts.
  EXPECT_EQ(int32_t(overlay_.graphic.colour), Rgb(1, 2, 3));
}

TEST_F(SlideShowTest, PreparedBackgrounds) {
  SlideShow s = Show();
  std::string error;
  const std::string missing = (dir_ / "nie-ma").string();
  // A background that cannot be prepared gives -1 and fills the error text.
  EXPECT_EQ(s.PrepareSlideBackground(&missing, 80, 60, &error), -1);
  EXPECT_EQ(error.rfind("Błąd ", 0), 0u);
  // Three numbers are taken as a plain colour, so no file is needed.
  const std::string colour = "10,20,30";
  EXPECT_EQ(s.PrepareSlideBackground(&colour, 80, 60, &error), 0);
  EXPECT_EQ(Background(s), RGB(10, 20, 30));
  EXPECT_EQ(s.currentSlot().state, kSlotReady);
  // A change of this setting discards the ready background. Until another is prepared, painting
  // falls back to the same colour that stands behind the notice for a missing general section.
  EXPECT_EQ(s.SetWholePictures(1), 0);
  EXPECT_EQ(s.currentSlot().state, kSlotEmpty);
  EXPECT_EQ(Background(s), RGB(64, 0, 128));
  s.FreeSlideResources();
  EXPECT_TRUE(s.currentSlot().bitmap.Empty());
}

// A ready background is opaque however transparent its picture, so the
// frame takes it as it is: over a half-transparent picture the frame shows
// the bitmap's pixels and nothing of what was under them.
TEST_F(SlideShowTest, BackgroundOfAHalfTransparentPictureIsOpaque) {
  platform::Image glass(40, 30);
  {
    platform::Canvas c(glass);
    c.FillRectAlpha(RECT{0, 0, 40, 30}, RGB(200, 50, 0), 0x40);
    // Drawing must have reached the image before it is written, so the canvas is flushed and
    // closed in its own block.
    c.Flush();
  }
  const std::string picture = (dir_ / "szyba.png").string();
  ASSERT_TRUE(glass.WritePng(picture));
  SlideShow s = Show();
  std::string error;
  ASSERT_EQ(s.PrepareSlideBackground(&picture, 80, 60, &error), 0) << error;
  ASSERT_EQ(s.currentSlot().state, kSlotReady);
  // Green is not part of the picture, so a trace of the frame's old content would change the
  // pixels compared below.
  platform::Canvas frame(80, 60, RGB(0, 255, 0));
  s.PaintBackground(frame, RECT{0, 0, 80, 60});
  frame.Flush();
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 80; ++x) {
      // The top byte of a pixel is its alpha. Assertions are used because one wrong background
      // could otherwise report each of the 4800 pixels.
      ASSERT_EQ(s.currentSlot().bitmap.PixelArgb(x, y) >> 24, 0xFFu) << x << "," << y;
      ASSERT_EQ(frame.PixelArgb(x, y), s.currentSlot().bitmap.PixelArgb(x, y)) << x << "," << y;
    }
}

TEST(IniSections, ReadAndWrite) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("display_ini_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "r.ini").string();
  std::ofstream(path) << "[Ogolne]\r\n  Czas = 2 \r\n\r\n; uwaga\r\n[osd]\r\nKolor=1,2,3\r\n";
  // Section names match in either case, lines are trimmed, blank ones dropped and comments kept.
  // Each line ends in a zero: 9 bytes for "Czas = 2" and 8 for "; uwaga" make 17.
  EXPECT_EQ(platform::ReadIniSection(path, "OGOLNE", 100), std::string("Czas = 2\0; uwaga\0", 17));
  // The second line would need 17 bytes, so with a limit of 10 it is left out rather than cut.
  EXPECT_EQ(platform::ReadIniSection(path, "Ogolne", 10), std::string("Czas = 2\0", 9));  // whole lines only
  EXPECT_FALSE(platform::ReadIniSection(path, "Slajd1", 100));
  EXPECT_FALSE(platform::ReadIniSection((dir / "none.ini").string(), "Ogolne", 100));
  EXPECT_TRUE(platform::WriteIniValue(path, "PolozenieOkna", "Wszyscy", "1,2,3,4"));
  // The key differs only in case, so its value is replaced and no second entry is added.
  EXPECT_TRUE(platform::WriteIniValue(path, "PolozenieOkna", "wszyscy", "5,6,7,8"));
  EXPECT_TRUE(platform::WriteIniValue(path, "OSD", "Czas", "3"));
  EXPECT_EQ(platform::ReadIniValue(path, "PolozenieOkna", "Wszyscy"), "5,6,7,8");
  // The new key joined the existing "[osd]" section after its last line: 12 bytes and 7 make 19.
  EXPECT_EQ(platform::ReadIniSection(path, "OSD", 100), std::string("Kolor=1,2,3\0Czas=3\0", 19));
  EXPECT_EQ(platform::ReadIniValue(path, "Ogolne", "Czas"), "2");
  // The folder does not exist and is not created, so the write fails.
  EXPECT_FALSE(platform::WriteIniValue((dir / "no" / "r.ini").string(), "A", "b", "c"));
  std::filesystem::remove_all(dir);
}
