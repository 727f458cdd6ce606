// The hotel program's configuration: what is stored for each kind, the
// configuration dialog and its two settings dialogs, passwords and the
// exchange folder's path.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "hostapi/mazovia.h"
#include "module/hotels/hotel.h"
#include "module/hotels/tests/hotel_fixture.h"
#include "module/texts/password_scramble.h"

namespace {

using namespace mesora;
using test::HotelTest;

class HotelConfigTest : public HotelTest {};

TEST_F(HotelConfigTest, SavingWritesOnlyTheKeysOfTheKind) {
  const struct {
    int16_t type;
    bool chart, previo;  // whether the key is written
  } cases[] = {{kHotelKWHotel, false, false}, {kHotelChart, true, false}, {kHotelPrevio, false, true},
               {kHotelHostModule, false, false}};
  for (const auto& c : cases) {
    SetSetting("Hotel_Chart", "s0,d0,u0,p0");
    SetSetting("Hotel_PMS_Previo", "a0,b0,c0,d0");
    CHotelDialog hotel;
    hotel.config.type = c.type;
    PutText(hotel.config.folder, "c:\\Integracja");
    FillChartDefaults(hotel.config.chart);
    FillPrevioDemo(hotel.config.previo);
    ASSERT_EQ(hotel.WriteConfig(), 0);
    EXPECT_EQ(Setting("Hotel"), std::to_string(c.type) + ",c:\\Integracja");
    EXPECT_EQ(Setting("Hotel_Chart") != "s0,d0,u0,p0", c.chart) << c.type;
    EXPECT_EQ(Setting("Hotel_PMS_Previo") != "a0,b0,c0,d0", c.previo) << c.type;
    // Read back whole, the other kinds' settings untouched in memory.
    CHotelDialog again;
    again.ReadConfig();
    EXPECT_EQ(+again.config.type, c.type);
    EXPECT_STREQ(again.config.folder, "c:\\Integracja");
    if (c.chart) {
      EXPECT_STREQ(again.config.chart.password, "qz");
    }
    if (c.previo) {
      EXPECT_STREQ(again.config.previo.password, "Hx4%uZ8@bVd");
    }
  }
}

TEST_F(HotelConfigTest, StoredValuesReadAsTheyWereMeant) {
  const struct {
    const char* stored;
    int16_t type;
    const char* folder;
  } cases[] = {
      {"9,x", 9, "x"},
      {"3,d:\\wymiana, kopia", 3, "d:\\wymiana, kopia"},  // a comma in the folder
      {"2", 2, ""},
      {"abc", 0, ""},  // not a kind: nothing is taken
  };
  for (const auto& c : cases) {
    SetSetting("Hotel", c.stored);
    CHotelDialog hotel;
    hotel.ReadConfig();
    EXPECT_EQ(+hotel.config.type, c.type) << c.stored;
    EXPECT_STREQ(hotel.config.folder, c.folder) << c.stored;
  }
  // The Chart key unreadable: its defaults (built in, or the settings').
  SetSetting("Hotel", "4,");
  CHotelDialog chart;
  chart.ReadConfig();
  EXPECT_STREQ(chart.config.chart.database, "Chart");
  EXPECT_STREQ(chart.config.chart.user, "sa");
  SetSetting("HotelChartDomyslne", "10.1.1.1,Goscie,kelner,tajne");
  CHotelDialog own;
  own.ReadConfig();
  EXPECT_STREQ(own.config.chart.server, "10.1.1.1");
  EXPECT_STREQ(own.config.chart.user, "kelner");
}

TEST_F(HotelConfigTest, EveryFortyCharacterPasswordRoundTrips) {
  const uint8_t key = PasswordScrambleKey();
  // Bytes whose obscured form is a comma, a blank, a NUL, a line break or
  // a quote, and bytes stored with an escape of their own.
  const char hazards[] = {static_cast<char>(',' ^ key), static_cast<char>(' ' ^ key), static_cast<char>(key),
                          static_cast<char>('\n' ^ key), static_cast<char>('\r' ^ key),
                          static_cast<char>('"' ^ key), static_cast<char>('%' ^ key), '%', ',', '"', ' '};
  std::string passwords[4];
  for (int i = 0; i < 40; ++i) passwords[0] += hazards[i % sizeof hazards];
  passwords[1] = std::string(40, static_cast<char>(',' ^ key));
  for (int i = 0; i < 40; ++i) passwords[2] += static_cast<char>(0x80 + i * 3);
  passwords[3] = " leading and trailing blanks 0123456789 ";
  for (const std::string& password : passwords) {
    ASSERT_EQ(password.size(), 40u);
    CHotelDialog hotel;
    hotel.config.type = kHotelChart;
    FillChartDefaults(hotel.config.chart);
    PutText(hotel.config.chart.password, password.c_str());
    PutText(hotel.config.chart.server, "srv,1433");
    ASSERT_EQ(hotel.WriteConfig(), 0);
    hotel.config.type = kHotelPrevio;
    FillPrevioDemo(hotel.config.previo);
    PutText(hotel.config.previo.password, password.c_str());
    ASSERT_EQ(hotel.WriteConfig(), 0);
    // Nothing of the password is stored in clear.
    EXPECT_EQ(Setting("Hotel_Chart").find(password.substr(0, 8)), std::string::npos);

    SetSetting("Hotel", "4,");
    CHotelDialog chart;
    chart.ReadConfig();
    EXPECT_EQ(std::string(chart.config.chart.password), password);
    EXPECT_STREQ(chart.config.chart.server, "srv,1433");
    SetSetting("Hotel", "7,");
    CHotelDialog previo;
    previo.ReadConfig();
    EXPECT_EQ(std::string(previo.config.previo.password), password);
    EXPECT_STREQ(previo.config.previo.hotel, "318406");
  }
}

TEST_F(HotelConfigTest, TheExchangeFolderFollowsTheHostsPathRule) {
  const std::string data = std::filesystem::path(folder_).string();
  const struct {
    const char* folder;
    std::string local;  // "" refused
  } cases[] = {
      {"c:\\Integracja", data + "/dyski/c/Integracja"},
      {"D:/wymiana/hotel\\", data + "/dyski/d/wymiana/hotel"},
      {"Integracja", data + "/Integracja"},
      {"/tmp/mesora-hotel-abs", "/tmp/mesora-hotel-abs"},
      {"c:\\..\\..\\etc", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    HotelConfig config{};
    PutText(config.folder, c.folder);
    const std::string local = HotelFolderPath(config);
    EXPECT_EQ(local, c.local) << c.folder;
    EXPECT_EQ(local.find("c:"), std::string::npos) << c.folder;
  }
  ASSERT_EQ(HostEnsureDirectory("c:\\Integracja\\nowy"), 0);
  EXPECT_TRUE(std::filesystem::is_directory(data + "/dyski/c/Integracja/nowy"));
  EXPECT_FALSE(std::filesystem::exists("c:"));
  EXPECT_EQ(HostEnsureDirectory("c:\\..\\x"), -1);
}

// The configuration dialog, driven by its script.
TEST_F(HotelConfigTest, TheDialogSetsTheKindAndTheFolder) {
  const struct {
    const char* stored;
    const char* script;
    const char* saved;  // "" nothing saved
  } cases[] = {
      // Any program or KWHotel picked with no folder: the default folder.
      {"0,", "choose 16672 1\nexpect-text 16642 \"c:\\\\Integracja\"\nkey F12\n", "1,c:\\Integracja"},
      {"0,", "choose 16672 2\nkey F12\n", "2,c:\\Integracja"},
      // A folder set stays; DM Plaza takes no default.
      {"0,d:\\x", "choose 16672 2\nkey F12\n", "2,d:\\x"},
      {"0,", "choose 16672 3\nexpect-state 16642 2048 0\nkey F12\n", "3,"},
      // The folder shown only for the file exchanges, F4 only for Chart and PMS Previo.
      {"2,c:\\a", "expect-state 16642 2048 0\nexpect-state 15872 2 1\nchoose 16672 4\n"
                  "expect-state 16642 2048 1\nexpect-state 15872 2 0\nchoose 16672 6\nexpect-state 15872 2 1\n"
                  "key Esc\n",
       ""},
      {"5,c:\\a", "set 16642 \"e:\\\\hotel\"\nkey F12\n", "5,e:\\hotel"},
  };
  for (const auto& c : cases) {
    SetSetting("Hotel", c.stored);
    ASSERT_EQ(HostTestSetDialogScript(c.script), 0);
    CHotelDialog hotel;
    hotel.RunConfigDialog();
    EXPECT_STREQ(HostTestDialogFailures(0), "") << c.script;
    EXPECT_EQ(Setting("Hotel"), *c.saved ? c.saved : c.stored) << c.script;
    HostTestSetDialogScript(nullptr);
  }
}

// Chart or PMS Previo chosen again on the page (another program set in
// between) comes with its stored settings: they are kept, never written
// over with empty ones; F4 shows them.
TEST_F(HotelConfigTest, AProgramChosenAgainKeepsItsStoredSettings) {
  const struct {
    int kind;
    const char* key;
    const char* shown;  // F4's first field
  } cases[] = {{4, "Hotel_Chart", "serwer"}, {7, "Hotel_PMS_Previo", "https://api"}};
  for (const auto& c : cases) {
    SetSetting("Hotel", "2,c:\\a");
    SetSetting("Hotel_Chart", "serwer,baza,uzytkownik,");
    SetSetting("Hotel_PMS_Previo", "https://api,login,,318406");
    const std::string stored = Setting(c.key);
    const std::string script = "choose 16672 " + std::to_string(c.kind) + "\nkey F4\nexpect-text 16650 \"" + c.shown +
                               "\"\nkey Esc\nkey F12\n";
    ASSERT_EQ(HostTestSetDialogScript(script.c_str()), 0);
    CHotelDialog hotel;
    hotel.RunConfigDialog();
    EXPECT_STREQ(HostTestDialogFailures(0), "") << c.key;
    HostTestSetDialogScript(nullptr);
    EXPECT_EQ(Setting("Hotel"), std::to_string(c.kind) + ",c:\\a");
    EXPECT_EQ(Setting(c.key), stored) << c.key;
  }
}

TEST_F(HotelConfigTest, AnUndefinedKindIsSaidAtEveryRefresh) {
  SetSetting("Hotel", "9,x");
  ASSERT_EQ(HostTestSetDialogScript("click 16672\nkey Esc\n"), 0);
  CHotelDialog hotel;
  hotel.RunConfigDialog();
  HostTestSetDialogScript(nullptr);
  const std::string said = "Niezdefiniowany typ hotelu (9).|";
  EXPECT_EQ(Boxes(), said + said);
  HostTestClearBoxes(0);
  OrderHeaderRecord bill{};
  EXPECT_EQ(hotel.SendBillToHotel(&bill, nullptr, nullptr, 1), kHotelNoKind);
  EXPECT_EQ(Boxes(), "Nie ustawiono typu programu hotelowego|");
}

TEST_F(HotelConfigTest, F4EditsTheSettingsOfChartAndPmsPrevio) {
  // Chart: the defaults put in by F11 (after a "no" that changes nothing).
  SetSetting("Hotel", "4,");
  SetSetting("Hotel_Chart", "s,d,u,p");
  HostTestQueueAnswer(0x5002);
  HostTestQueueAnswer(0x5009);
  ASSERT_EQ(HostTestSetDialogScript("key F4\nexpect-text 0 \"Konfiguracja - Chart\"\nexpect-text 16651 \"d\"\n"
                                    "key F11\nexpect-text 16651 \"d\"\nkey F11\nexpect-text 16651 \"Chart\"\n"
                                    "set 16653 \"nowe,hasło\"\nkey F12\nkey F12\n"),
            0);
  CHotelDialog chart;
  chart.RunConfigDialog();
  EXPECT_STREQ(HostTestDialogFailures(0), "");
  HostTestSetDialogScript(nullptr);
  EXPECT_EQ(Boxes(), "Zastąpić bieżącą konfigurację konfiguracją domyślną?|"
                     "Zastąpić bieżącą konfigurację konfiguracją domyślną?|");
  CHotelDialog read;
  read.ReadConfig();
  EXPECT_STREQ(read.config.chart.database, "Chart");
  EXPECT_STREQ(read.config.chart.password, "nowe,hasło"_mz);
  EXPECT_EQ(Setting("Hotel_Chart").find("hasło"_mz), std::string::npos);

  // PMS Previo: its demonstration account; Esc keeps what was stored.
  HostTestClearBoxes(0);
  SetSetting("Hotel", "7,");
  SetSetting("Hotel_PMS_Previo", "u,l,p,1");
  HostTestQueueAnswer(0x5009);
  HostTestQueueAnswer(0x5009);
  ASSERT_EQ(HostTestSetDialogScript("key F4\nexpect-text 0 \"Konfiguracja - PMS Previo\"\nkey F11\n"
                                    "expect-text 16653 \"318406\"\nkey Esc\nkey F4\nexpect-text 16653 \"1\"\n"
                                    "key F11\nkey F12\nkey F12\n"),
            0);
  CHotelDialog previo;
  previo.RunConfigDialog();
  EXPECT_STREQ(HostTestDialogFailures(0), "");
  HostTestSetDialogScript(nullptr);
  CHotelDialog again;
  again.ReadConfig();
  EXPECT_STREQ(again.config.previo.hotel, "318406");
  EXPECT_STREQ(again.config.previo.password, "Hx4%uZ8@bVd");
  // The other kinds have nothing behind F4.
  SetSetting("Hotel", "2,c:\\a");
  ASSERT_EQ(HostTestSetDialogScript("key F4\nexpect-text 0 \"Integracja z programem hotelowym\"\nkey Esc\n"), 0);
  HostTestDialogJournal(1);
  CHotelDialog kw;
  kw.RunConfigDialog();
  EXPECT_EQ(std::string(HostTestDialogJournal(1)).find("31927"), std::string::npos);
}

TEST_F(HotelConfigTest, F3TestsTheConfiguredProgram) {
  const struct {
    const char* stored;
    const char* said;
  } cases[] = {
      // Any program: nothing to send without a bill.
      {"1,", "Błąd komunikacji z programem hotelowym|"},
      // Chart and PMS Previo test their connection.
      {"4,", "Błąd komunikacji z programem hotelowym|"},
      {"7,", "Błąd komunikacji z programem hotelowym|"},
  };
  // The programs' addresses on loopback, where nothing answers: no name is
  // looked up.
  SetSetting("Hotel_Chart", "127.0.0.1,d0,u0,p0");
  SetSetting("Hotel_PMS_Previo", "https://127.0.0.1:1/rest,b0,c0,d0");
  for (const auto& c : cases) {
    HostTestClearBoxes(0);
    SetSetting("Hotel", c.stored);
    ASSERT_EQ(HostTestSetDialogScript("key F3\nkey Esc\n"), 0);
    CHotelDialog hotel;
    hotel.RunConfigDialog();
    HostTestSetDialogScript(nullptr);
    // The program's own error first where it gives one, then the outcome.
    const std::string boxes = Boxes();
    const std::string said = c.said;
    ASSERT_GE(boxes.size(), said.size()) << boxes;
    EXPECT_EQ(boxes.substr(boxes.size() - said.size()), said) << c.stored;
  }
}

}  // namespace
