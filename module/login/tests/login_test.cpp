// The login path: the login screen in every mode without a reader thread,
// the second person's login, the PIN pad and the quick-read screens with
// their track decoding.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/login/authorise.h"
#include "module/operators/kelner.h"
#include "module/login/login.h"
#include "module/login/login_reader.h"
#include "module/core/opcje.h"
#include "module/core/register_catalogue.h"
#include "module/core/settings_store.h"
#include "module/operators/tests/operators_fixture.h"
#include "module/templates/templates.h"

namespace {

using namespace mesora;

class Login : public test::OperatorsFolderTest {
 protected:
  void SetUp() override {
    OperatorsFolderTest::SetUp();
    ASSERT_EQ(HostSetTemplateBlock(GetDialogTemplateBlock()), 0);
    HostTestSetDialogScript(nullptr);
    LogerClearConfig();
    CKelner k;
    Add(k, 1, kOperatorManager, "Szef", "1234");
    Add(k, 2, kOperatorWaiter, "Anna", "7");
    Add(k, 3, kOperatorWaiter, "Bartek", "KOWALSKI5678");
  }
  void TearDown() override {
    HostTestSetDialogScript(nullptr);
    LogerClearConfig();
    COpcjeOgolne::ForgetLoaded();
    DataFolderTest::TearDown();
  }
  static void Add(CKelner& k, int16_t number, int16_t type, const char* name, const char* code) {
    WaiterRecord w{};
    w.number = number;
    w.type = type;
    std::snprintf(w.name, sizeof w.name, "%s", name);
    std::snprintf(w.identifier, sizeof w.identifier, "%s", code);
    ASSERT_EQ(k.SaveOperator(&w), 0);
  }
  // The login mode and the keyboard card reader's kind, parts and time.
  static void Mode(int mode, const char* cardOptions = "0,0,0,0,0") {
    IniFileCall(2, "Gastro", "OpcjeOgolne", "%d", mode);
    IniFileCall(2, "Gastro", "OpcjeCzytnikaMagKlaw", "%s", cardOptions);
    COpcjeOgolne::ForgetLoaded();
  }
  // The login screen run over the script: the index it answers.
  static int LogIn(const char* script) {
    EXPECT_EQ(HostTestSetDialogScript(script), 0);
    CKelner k;
    const int index = k.ChooseOperatorLogin();
    EXPECT_STREQ(HostTestDialogFailures(0), "") << script;
    return index;
  }
  static std::string Identifier() {
    char code[kIdentifierSize];
    return LogerGetInput(code) ? code : "";
  }
};

TEST_F(Login, EachManualModeFindsTheOperator) {
  struct Case {
    int mode;
    const char* cardOptions;
    const char* script;
    int index;
  } cases[] = {
      // the list: row 0 logs out, row n is operator n, cancel refuses
      {0, "0,0,0,0,0", "click 16644\n", 2},
      {0, "0,0,0,0,0", "click 16642\n", 0},
      {0, "0,0,0,0,0", "click 20482\n", -1},
      // a scanner: a wrong code is wiped at the tick, the right one closes
      {8, "0,0,0,0,0", "type \"99\"\ntick 1000\nexpect-text 16639 \"\"\ntype \"1234\"\ntick 1000\n", 1},
      // F12 on an empty field gives an empty code: nobody
      {8, "0,0,0,0,0", "key F12\n", 0},
      // a quick read left without a code keeps the login screen open
      // until the script ends: cancelled
      {8, "0,0,0,0,0", "type \"12\"\n", -1},
      // a card that types tracks 1 and 2: field 2 of track 1 + field 1 of track 2
      {12, "2,3,2,1,2000", "type \"%B99^KOWALSKI^X?\"\nkey Enter\ntype \";5678=0102?\"\nkey Enter\n", 3},
  };
  for (const Case& c : cases) {
    Mode(c.mode, c.cardOptions);
    LogerClearConfig();
    EXPECT_EQ(LogIn(c.script), c.index) << c.mode << " " << c.script;
  }
}

TEST_F(Login, TrackTwoAloneWaitsForTheReadingTime) {
  Mode(12, "2,3,2,1,2000");
  // Only track 2 ended: the Enter types End back and the screen stays.
  EXPECT_EQ(HostTestSetDialogScript("type \";5678=0102?\"\nkey Enter\ntype \"1\"\ntick 1500\n"
                                    "expect-text 16639 \";5678=0102?1\"\ntick 600\n"),
            0);
  HostTestPushedKeys(1);
  char code[64];
  OptionsData settings{};
  const uint16_t options[5] = {2, 3, 2, 1, 2000};
  std::memcpy(settings.keyboardMagnetic, options, sizeof options);
  EXPECT_EQ(ReadCardCode(code, sizeof code, 12, &settings, 0), 0);
  EXPECT_STREQ(HostTestDialogFailures(0), "");
  EXPECT_STREQ(code, "5678");
  EXPECT_EQ(Identifier(), "5678");
  EXPECT_STREQ(HostTestPushedKeys(1), "4F00;");
}

TEST_F(Login, ReaderTestShowsTheDecodedCardUntilClosed) {
  OptionsData settings{};
  const uint16_t options[5] = {2, 3, 2, 1, 2000};
  std::memcpy(settings.keyboardMagnetic, options, sizeof options);
  ASSERT_EQ(HostTestSetDialogScript("type \"%B9^AB^X?;56=1?\"\nkey Enter\n"), 0);
  HostTestQueueAnswer(0x5001);  // shown again after any other answer
  HostTestQueueAnswer(0x5002);
  char code[64];
  EXPECT_EQ(ReadCardCode(code, sizeof code, 12, &settings, 1), 0x5002);
  EXPECT_STREQ(code, "AB56");
  ASSERT_EQ(HostTestBoxCount(0), 2);
  EXPECT_STREQ(HostTestBoxText(1, 1),
               "Wczytany ciąg danych z czytnika:[%B9^AB^X?;56=1?]\nZdekodowano:\nScieżka 1:[B9^AB^X]\n"
               "Scieżka 2:[56=1]\nScieżka 3:[]\n\nZdekodowany PIN z karty:[AB56]\nHex:[41 42 35 36 ]");
}

TEST_F(Login, PinIsStoredWithoutLeadingZerosAndCancelLogsOut) {
  char pin[16];
  HostTestQueuePin(7);
  EXPECT_EQ(ReczneWpisaniePIN(nullptr, pin, sizeof pin), 0);
  EXPECT_STREQ(pin, "7");
  EXPECT_EQ(Identifier(), "7");
  HostTestQueuePin(9999999999LL);  // ten digits, past 32 bits
  EXPECT_EQ(ReczneWpisaniePIN(nullptr, pin, sizeof pin), 0);
  EXPECT_STREQ(pin, "9999999999");
  HostTestQueuePin(-1);
  EXPECT_EQ(ReczneWpisaniePIN(nullptr, pin, sizeof pin), 1);
  EXPECT_STREQ(pin, "");
  EXPECT_EQ(Identifier(), "");
  const std::string log = Read(LogFile());
  EXPECT_NE(log.find("Anulowano PIN"), std::string::npos);
  EXPECT_EQ(log.find("9999999999"), std::string::npos);
  // The login by PIN: "007" is operator 2's "7".
  Mode(1);
  HostTestQueuePin(7);
  EXPECT_EQ(LogIn(""), 2);
  // Still logged in: the reader holds his code.
  EXPECT_EQ(LogIn(""), 2);
  WylogujOperatora();
  HostTestQueuePin(-1);
  EXPECT_EQ(LogIn(""), -1);
}

TEST_F(Login, ReaderModesTakeTheCodeTheReaderHolds) {
  Mode(10);
  LogerSetInput("1234");
  EXPECT_EQ(LogIn(""), 1);
  LogerSetInput("0000");
  EXPECT_EQ(LogIn(""), 0);
  // Nothing read: the screen waits, each tick looks again.
  WylogujOperatora();
  EXPECT_EQ(LogIn("tick 1000\ntick 1000\n"), -1);
}

TEST_F(Login, SecondPersonKeepsTheFirstOnesCode) {
  Mode(1);
  LogerSetInput("7");
  WaiterRecord second{};
  HostTestQueuePin(1234);
  EXPECT_EQ(ChooseOperator(&second), 0);
  EXPECT_EQ(+second.number, 1);
  EXPECT_EQ(Identifier(), "7");
  // Only the types asked for are offered; a nobody leaves out unchanged.
  WaiterRecord waiter{};
  HostTestQueuePin(1234);
  EXPECT_EQ(ChooseOperatorOfTypes(OperatorTypeMaskBit(kOperatorWaiter), &waiter), 0);
  EXPECT_EQ(+waiter.number, 0);
  HostTestQueuePin(7);
  EXPECT_EQ(ChooseOperatorOfTypes(OperatorTypeMaskBit(kOperatorWaiter), &waiter), 1);
  EXPECT_EQ(+waiter.number, 2);
  EXPECT_EQ(Identifier(), "7");
  // The list's command row cancels.
  Mode(0);
  ASSERT_EQ(HostTestSetDialogScript("click 16642\n"), 0);
  EXPECT_EQ(ChooseOperatorOfTypes(kAllOperatorTypes, nullptr), 0);
  EXPECT_STREQ(HostTestDialogFailures(0), "");
}

TEST_F(Login, ListRows) {
  CKelner k;
  auto row = [&](int n) {
    const intptr_t text = k.GetLoginRowText(n);
    return text ? std::string(reinterpret_cast<const char*>(text)) : std::string("(none)");
  };
  EXPECT_EQ(k.GetLoginRowText(-1), 4);
  EXPECT_EQ(row(0), "\x01" "c1Wyloguj się"_mz);
  EXPECT_EQ(row(2), "   2 Anna");
  EXPECT_EQ(row(4), "(none)");
  k.SetLoginCancelRow(true);
  EXPECT_EQ(row(0), "\x01" "c1Anuluj");
}

TEST_F(Login, NoSelfAuthorisation) {
  Mode(1);
  WaiterRecord me{};
  me.number = 1;
  me.type = kOperatorManager;
  me.rights[2] = 0x0400;
  struct Case {
    int pin, refused;
  } cases[] = {{1234, 1}, {7, 1}, {-1, 1}};
  for (const Case& c : cases) {
    HostTestQueueAnswer(0x5001);
    HostTestQueuePin(c.pin);
    EXPECT_EQ(AuthoriseByOtherOperator(&me), c.refused) << c.pin;
  }
  me.number = 2;
  HostTestQueueAnswer(0x5001);
  HostTestQueuePin(1234);
  EXPECT_EQ(AuthoriseByOtherOperator(&me), 0);
}

TEST_F(Login, ScreensArePainted) {
  const std::filesystem::path pictures = std::filesystem::path(MESORA_BIN_DIR) / "pictures";
  std::filesystem::create_directories(pictures);
  HostTestSetPictureFolder(pictures.string().c_str());
  Mode(10);
  LogIn("png 31867.png\n");
  Mode(8);
  LogIn("type \"12\"\npng 31823.png\nkey Esc\n");
  Mode(12, "2,3,2,1,2000");
  LogIn("type \"%B99^KOWALSKI^X?\"\nkey Enter\npng 31834.png\nkey Esc\n");
  HostTestSetPictureFolder(nullptr);
  for (const char* name : {"31867.png", "31823.png", "31834.png"})
    EXPECT_GT(std::filesystem::file_size(pictures / name), 1000u) << name;
}

TEST(MagneticTracks, SplitAtTheSentinels) {
  struct Case {
    const char* data;
    int bits;
    const char *t1, *t2, *t3;
  } cases[] = {
      {"%B123^AB?;456=78?+9?", 7, "B123^AB", "456=78", "9"},
      {"xx;456?", 2, "", "456", ""},
      {"%AB;C%D", 0, "AB;C%D", "", ""},  // sentinels inside a track are data
      {";1?;2?", 2, "", "2", ""},
      {"", 0, "", "", ""},
  };
  for (const Case& c : cases) {
    char t1[256], t2[256], t3[256];
    EXPECT_EQ(ParseMagneticTracks(c.data, t1, t2, t3), c.bits) << c.data;
    EXPECT_STREQ(t1, c.t1);
    EXPECT_STREQ(t2, c.t2);
    EXPECT_STREQ(t3, c.t3);
  }
  // A track keeps 255 characters.
  const std::string longTrack = ";" + std::string(600, '5') + "?";
  char t1[256], t2[256], t3[256];
  EXPECT_EQ(ParseMagneticTracks(longTrack.c_str(), t1, t2, t3), 2);
  EXPECT_EQ(std::strlen(t2), 255u);
}

TEST(MagneticTracks, CardFieldsIntoTheIdentifier) {
  struct Case {
    int part;
    const char* track;
    const char* sep;
    const char* appended;
  } cases[] = {{0, "B12^AB^C", "^", "B12^AB^C"}, {1, "B12^AB", "^", ""},   {2, "B12^AB^C", "^", "B12"},
               {3, "B12^AB^C", "^", "AB"},       {4, "B12^AB^C", "^", "C"}, {5, "B12^AB^C", "^", ""},
               {6, "B12", "^", ""},              {2, "5678=01", "=", "5678"}};
  for (const Case& c : cases) {
    char out[41] = "x";
    CardFieldToPin(c.part, out, sizeof out, c.track, c.sep);
    EXPECT_EQ(std::string(out), std::string("x") + c.appended) << c.part << " " << c.track;
  }
  // Three long tracks never run past the identifier.
  char id[sizeof(WaiterRecord::identifier)] = {};
  const std::string track(255, '9');
  for (int i = 0; i < 3; ++i) CardFieldToPin(0, id, sizeof id, track.c_str(), "=");
  EXPECT_EQ(std::strlen(id), sizeof id - 1);
}

}  // namespace
