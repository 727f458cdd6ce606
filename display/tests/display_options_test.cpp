/*
 * These tests pin down how a command line becomes DisplayOptions and how the options become a
 * window position. Most are tables of inputs with expected results, run through a fresh options
 * object per case so that nothing carries over. The small Parse helper converts the text to UTF-16
 * and supplies a fixed library folder, which shows up in the expected slide file paths.
 */
#include <gtest/gtest.h>

#include <string>

#include "display_options.h"
#include "display_text.h"

using namespace display;

namespace {

// "/opt/lib/" is the folder put before relative slide file names, so changing it breaks the paths
// and folder lengths expected below.
int Parse(const std::string& args, DisplayOptions* o) { return ParseDisplayOptions(Utf16Of(args), "/opt/lib/", o); }

}  // namespace

TEST(DisplayOptions, SkipCommandLineToken) {
  struct Case {
    const char16_t* text;
    const char16_t* rest;
  } cases[] = {
      {u"  prog rest", u" rest"},
      {u"\"C:\\Program Files\\x.exe\" rest", u" rest"},
      {u"\"say \\\"hi\\\" there\" rest", u" rest"},
      {u"\"open quote", u""},
      {u"", u""},
  };
  // The rest keeps its leading blank. An escaped quote does not close a quoted token, and a quote
  // left open takes the text to its end.
  for (const Case& c : cases) EXPECT_EQ(std::u16string(SkipCommandLineToken(c.text)), c.rest) << (void*)c.text;
  // Two skips in a row drop the program and then the library with its entry name. The result
  // points into the text, so line has to outlive both calls.
  const std::u16string line = u"\"/usr/bin/reklama\" libreklama.so,PR /m 2";
  EXPECT_EQ(std::u16string(SkipCommandLineToken(SkipCommandLineToken(line.c_str()))), u" /m 2");
}

TEST(DisplayOptions, Codes) {
  struct Case {
    std::string args;
    int code;
  } cases[] = {
      {"/stop", 0},
      {"/stop /xyz /port 0", 0},  // other options are ignored
      {"/p", kOptionBadFile},
      {"/m", kOptionUnknown},
      {"/xyz", kOptionUnknown},
      {"/port 0", kOptionBadPort},
      {"/port 70000", kOptionBadPort},
      {"/port 30x", kOptionBadPort},
      {"/port 3004", 0},
      {"-PORT 3004 /START", 0},
      {"/r 640,480 /s Kasa1", 0},
      {"\"/p open quote", kOptionUnknown},
      {"/p " + std::string(300, 'a'), kOptionBadFile},
  };
  for (const Case& c : cases) {
    DisplayOptions o;
    EXPECT_EQ(Parse(c.args, &o), c.code) << c.args;
  }
  DisplayOptions o;
  // Parsing gets past the valid "/i 5" and stops at the unknown option, which leftOver then holds
  // for the error message.
  EXPECT_EQ(Parse("/i 5 /xyz", &o), kOptionUnknown);
  EXPECT_EQ(o.leftOver, "/xyz");
  EXPECT_NE(OptionErrorMessage(kOptionUnknown, o).find("Nieprawidłowy parametr: /xyz\n\nUżycie programu:"),
            std::string::npos);
  DisplayOptions stop;
  Parse("/stop", &stop);
  EXPECT_TRUE(stop.stop);
}

TEST(DisplayOptions, Values) {
  struct Case {
    const char* args;
    int positions;
  } cases[] = {{"", 12}, {"/ilpoz 0", 8}, {"/i 100", 42}, {"/i abc", 8}, {"/ILPOZ 20", 20}};
  // Without the option the count is 12; 0 and the non-number give 8, 100 gives 42, and 20 is kept.
  for (const Case& c : cases) {
    DisplayOptions o;
    ASSERT_EQ(Parse(c.args, &o), 0) << c.args;
    EXPECT_EQ(o.positions, c.positions) << c.args;
  }
  DisplayOptions o;
  ASSERT_EQ(Parse("/p pokaz.ini /s \"Kasa przy wejściu numer jeden\" /port 4000 /m 2", &o), 0);
  EXPECT_EQ(o.slideFile, "/opt/lib/pokaz.ini");
  // The length counts the closing separator: "/opt/lib/" is 9 characters. SlideShow cuts its
  // folder from the file name with such a length.
  EXPECT_EQ(o.slideFolderLength, 9u);
  // The limit counts characters, not bytes: "ś" takes two bytes in UTF-8, so these 20 characters
  // are 21 bytes long.
  EXPECT_EQ(o.station, "Kasa przy wejściu nu");  // 20 characters
  EXPECT_EQ(o.port, 4000);
  EXPECT_EQ(o.monitor, 2);
  DisplayOptions d;
  ASSERT_EQ(Parse("", &d), 0);
  EXPECT_EQ(d.slideFile, "/opt/lib/reklama.ini");
  EXPECT_EQ(d.bindAddress, "0.0.0.0");
  EXPECT_EQ(d.allowedSenders, "");
  DisplayOptions senders;
  ASSERT_EQ(Parse("/adres 127.0.0.1 /nadawcy 192.168.1.,10.0.0.5", &senders), 0);
  EXPECT_EQ(senders.bindAddress, "127.0.0.1");
  EXPECT_EQ(senders.allowedSenders, "192.168.1.,10.0.0.5");
  DisplayOptions abs;
  // A name with a drive is absolute and gets no library folder; "C:\slajdy\" makes the folder
  // length 10.
  ASSERT_EQ(Parse("/plik C:\\slajdy\\r.ini", &abs), 0);
  EXPECT_EQ(abs.slideFile, "C:\\slajdy\\r.ini");
  EXPECT_EQ(abs.slideFolderLength, 10u);
}

// A flag may stand with or without a value, so the parser must not take the option after it as
// that value.
TEST(DisplayOptions, FlagsDoNotSwallowTheNextOption) {
  DisplayOptions o;
  ASSERT_EQ(Parse("/całe-obrazy /pokazuj-wadliwe", &o), 0);
  EXPECT_EQ(o.wholePictures, 1);
  EXPECT_EQ(o.skipFaulty, 0);
  DisplayOptions upper;
  ASSERT_EQ(Parse("/CAŁE-OBRAZY 1 /wygaszacz", &upper), 0);  // Polish letters fold too; "1" is an ignored value
  EXPECT_EQ(upper.wholePictures, 1);
  EXPECT_EQ(upper.screenSaver, 1);
}

TEST(DisplayOptions, LongCommandLineIsCutAtACharacter) {
  DisplayOptions o;
  std::string args = "/s ";
  for (int i = 0; i < 1000; ++i) args += "ż";
  EXPECT_EQ(Parse(args, &o), 0);
  // 20 characters of two bytes each make 40 bytes; an odd size would mean a letter cut in half.
  EXPECT_EQ(o.station.size(), 40u);
}

TEST(DisplayOptions, Regions) {
  struct Case {
    const char* text;
    bool ok;
    Placement p;
  } cases[] = {
      {"640,480", true, {0, 0, 640, 480}},       {"1,2,3,4", true, {1, 2, 3, 4}},
      {"1,2,3", false, {}},                      {"1,2,3,4,5", false, {}},
      {"640,480x", false, {}},                   {"0,480", false, {}},
      {"10,10,-5,100", false, {}},               {"", false, {}},
  };
  // Two numbers are a width and height placed at 0,0; four are left, top, width and height. A size
  // of zero or below is refused, as is text after the last number.
  for (const Case& c : cases) {
    Placement p;
    EXPECT_EQ(ParseRegion(c.text, &p), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(p, c.p) << c.text;
    }
  }
}

TEST(DisplayOptions, Placement) {
  const RECT screen{0, 0, 1920, 1080};
  // The second monitor starts at the first one's right edge and is 2944 - 1920 = 1024 wide, so "/m
  // 2" must give {1920, 0, 1024, 768}.
  const std::vector<RECT> monitors = {{0, 0, 1920, 1080}, {1920, 0, 2944, 768}};
  struct Case {
    const char* args;
    const char* remembered;
    Placement p;
  } cases[] = {
      {"/r 640,480", "", {0, 0, 640, 480}},
      {"/r 10,10,99999,100", "", {10, 10, 800, 600}},
      {"/r 10,10,99999,100", "100,200,300,400", {100, 200, 300, 400}},
      {"/r 1800,1000,400,300", "", {1520, 780, 400, 300}},  // moved inside the screen
      {"/r -50,-50,400,300", "", {0, 0, 400, 300}},
      {"/m 2", "", {1920, 0, 1024, 768}},
      {"/m 3", "", {10, 10, 800, 600}},
      {"", "5,5,0,0", {10, 10, 800, 600}},
  };
  for (const Case& c : cases) {
    DisplayOptions o;
    // Parsing accepts even the width of 99999; it is PlaceWindow that rejects it and turns to the
    // remembered place, or to {10, 10, 800, 600} without a usable one.
    ASSERT_EQ(ParseDisplayOptions(Utf16Of(c.args), "/", &o), 0) << c.args;
    // A region that fits the screen's size is moved, not shrunk: left 1800 with width 400 becomes
    // 1920 - 400 = 1520, and top 1000 becomes 1080 - 300 = 780.
    EXPECT_EQ(PlaceWindow(o, monitors, screen, c.remembered), c.p) << c.args << " | " << c.remembered;
  }
}
