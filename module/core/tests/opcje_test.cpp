// General settings: what a station reads from the stores when it builds the
// settings object, and what Save writes back.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>

#include <cstring>
#include <string>

#include "module/core/tests/opcje_fixture.h"

namespace {

using namespace mesora;

using GeneralSettings = SettingsFolder;

TEST_F(GeneralSettings, NewStationWithoutAnySettingsGetsTheDefaults) {
  // No INI file at all: the section "Gastro" opens empty and every key
  // falls back to its default.
  COpcjeOgolne o;
  const OptionsData& d = o.Data();
  for (int i = 0; i < 100; ++i) EXPECT_EQ(+d.warehouses[i], 0);
  // Product groups without a stored text are on, as the catalogue takes them.
  for (int i = 0; i < 450; ++i) EXPECT_EQ(+d.groups[i], 1);
  EXPECT_EQ(+d.local.productButtonContent, 7);
  EXPECT_STREQ(d.local.pictureFolder, "OBRAZY");
  EXPECT_EQ(+d.local.pictureScale, 50);
  EXPECT_EQ(+d.local.fiscaliseDocuments, 1);
  EXPECT_EQ(+d.local.orderOptions, 0);
  EXPECT_EQ(+d.login.loginMode, 0);
  EXPECT_EQ(+d.proximity[0], 0);     // mode
  EXPECT_EQ(+d.proximity[1], -1);    // start byte
  EXPECT_EQ(+d.proximity[2], -1);    // stop byte
  EXPECT_EQ(+d.proximity[4], 1000);  // interval
  EXPECT_EQ(+d.local.stationNumber, 0);
  // Colours: every empty entry 0-7 gets its default, the eighth included.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(+d.colours[i], kDefaultColours[i]) << i;
  EXPECT_EQ(+d.colours[7], 0x323232);
  EXPECT_EQ(+d.colours[8], 0);
  EXPECT_STREQ(d.local.fontTexts[0], ",10b,85%,#000080");
  EXPECT_STREQ(d.local.fontTexts[1], ",9n,85%,#800000");
  EXPECT_STREQ(d.local.fontTexts[2], ",9n,85%,#800000");
  // The page markers of the local page but the first are -1.
  EXPECT_EQ(+d.local.markerProducts, 0);
  EXPECT_EQ(+d.local.markerPlugins, -1);
  EXPECT_EQ(+d.local.markerStation, -1);
  // Building the object writes nothing.
  EXPECT_FALSE(std::filesystem::exists(folder_ / "Lodrik.INI"));
}

TEST_F(GeneralSettings, StationKeysAreReadInTheirFormats) {
  WriteIni(
      "[Gastro]\n"
      "OpcjeOgolne=3,2,1,2,4,16383,1,4095,5,511,1,2,1,1,31,3,9,1,2,1,1,3\n"
      "Magazyny=10 0\n"
      "Grupy=01\n"
      "OpcjeCzytnika=2,3,4,7,500,1\n"
      "OpcjeCzytnikaMagKlaw=1,0,2,5,2000\n"
      "OpcjeCzytnikaMeraProjekt=1,ABC123\n"
      "UserProgram=C:\\prog\\zmiana.exe,3\n"
      "AfterQuantity=po.exe\n"
      "KuchniaAlarmWave=alarm.wav\n"
      "LogerFilename=czytnik.txt\n"
      "CzasPowiadomieniaPrzedRezerwacja=15\n"
      "TestCzas=26.12.18,26.12.18,10:00:00,12:30:00\n"
      "CzcionkaZamTowar=DejaVu Sans,12i,90%,#102030\n"
      "[RaportKasjerow]\n"
      "NrStanowiska=4\n");
  COpcjeOgolne o;
  const OptionsData& d = o.Data();
  EXPECT_EQ(+d.login.loginMode, 3);
  EXPECT_EQ(+d.login.autoLogout, 2);
  EXPECT_EQ(+d.local.otherOptions, 16383);
  EXPECT_EQ(+d.local.fiscaliseDocuments, 5);
  EXPECT_EQ(+d.local.orderOptions, 511);
  EXPECT_EQ(+d.magneticOptions, 31);
  EXPECT_EQ(+d.magneticType, 3);
  EXPECT_EQ(+d.furtherReaderValue, 9);
  EXPECT_EQ(+d.local.barcodeOrder, 3);
  // A short text leaves the rest off; any character but '0' (a space too) is on.
  EXPECT_EQ(+d.warehouses[0], 1);
  EXPECT_EQ(+d.warehouses[1], 0);
  EXPECT_EQ(+d.warehouses[2], 1);
  EXPECT_EQ(+d.warehouses[3], 0);
  EXPECT_EQ(+d.warehouses[4], 0);
  // Groups: past a short text the groups stay on, as the catalogue reads them.
  EXPECT_EQ(+d.groups[0], 0);
  EXPECT_EQ(+d.groups[1], 1);
  EXPECT_EQ(+d.groups[2], 1);
  EXPECT_EQ(+d.groups[449], 1);
  // Reader: stored as start, stop, count, option bits, interval, mode.
  EXPECT_EQ(+d.proximity[0], 1);
  EXPECT_EQ(+d.proximity[1], 2);
  EXPECT_EQ(+d.proximity[2], 3);
  EXPECT_EQ(+d.proximity[3], 4);
  EXPECT_EQ(+d.proximity[4], 500);
  EXPECT_EQ(+d.proximity[5], 7);
  EXPECT_EQ(+d.keyboardMagnetic[3], 5);
  EXPECT_EQ(+d.meraMode, 1);
  EXPECT_STREQ(d.meraCode, "ABC123");
  EXPECT_STREQ(d.local.userProgram, "C:\\prog\\zmiana.exe");
  EXPECT_EQ(+d.local.userProgramFlags, 3);
  EXPECT_STREQ(d.local.programs[5], "po.exe");
  EXPECT_STREQ(d.local.alarmSound, "alarm.wav");
  EXPECT_STREQ(o.GetLogerFilename(), "czytnik.txt");
  EXPECT_EQ(+o.GetLoginMode(), 3);
  EXPECT_EQ(+d.global.reservationNotice, 15);
  EXPECT_STREQ(d.global.testMoments[3], "12:30:00");
  EXPECT_STREQ(d.local.fontTexts[0], "DejaVu Sans,12i,90%,#102030");
  EXPECT_EQ(+d.local.stationNumber, 4);
}

TEST_F(GeneralSettings, RecordsAreUnpackedIntoTheGlobalPage) {
  GastroOptionsRecord r{};
  r.orderCounter = 77;
  r.shiftNumber = 12;
  r.reservationCounter = 5;
  r.maxOrderNumber = 500;
  r.numberingFlags = 0x81;
  std::memcpy(r.shiftStartDate, "26.12.18", 9);
  std::memcpy(r.shiftStartTime, "08:00:00", 9);
  r.tipPercent = 10.0;
  r.colours[1] = 0x123456;
  r.tariffs[1].unit = 2;
  r.tariffs[1].group = 7;
  Write183(r);
  GroupMasksRecord masks{};
  std::memset(masks.bits[0], 0xFF, sizeof masks.bits[0]);  // all 450 groups (and the spare bits)
  masks.bits[1][1] = 0x04;                                 // group 10
  std::memset(masks.bits[2], 0xFF, 56);
  masks.bits[2][56] = 0x03;  // exactly the 450 groups
  ASSERT_GT(HostReadWriteConfigRecord(1, 278, &masks, sizeof masks), 0);

  COpcjeOgolne o;
  const OptionsData& d = o.Data();
  EXPECT_EQ(+d.global.orderNumber, 77);
  EXPECT_EQ(+d.global.shiftNumber, 12);
  EXPECT_EQ(+d.global.reservationNumber, 5);
  EXPECT_EQ(+d.global.maxOrderNumber, 500);
  EXPECT_EQ(+d.global.numberingFlags, 0x81);
  EXPECT_STREQ(d.global.shiftStartDate, "26.12.18");
  EXPECT_EQ(+d.global.tipPercent, 10.0);
  EXPECT_EQ(+d.colours[1], 0x123456);
  EXPECT_EQ(+d.colours[0], kDefaultColours[0]);
  EXPECT_EQ(+d.global.tariffs[1].group, 7);
  // A super-group holding every group counts as none.
  for (int i = 0; i < 450; ++i) EXPECT_EQ(+d.superGroups[0][i], 0) << i;
  for (int i = 0; i < 450; ++i) EXPECT_EQ(+d.superGroups[2][i], 0) << i;
  EXPECT_EQ(+d.superGroups[1][10], 1);
  EXPECT_EQ(+d.superGroups[1][9], 0);
}

TEST_F(GeneralSettings, SavingAStationWithoutGroupTextsKeepsEveryProductGroupOn) {
  // Fresh station and a station with a short text: the catalogue shows the
  // groups past the text; saving the settings must not switch them off.
  for (const char* stored : {"", "[Gastro]\nGrupy=01\n"}) {
    if (*stored) WriteIni(stored);
    {
      COpcjeOgolne o;
      o.Data().local.pictureScale = 70;  // some other change to save
      o.Save();
    }
    const std::string ini = IniText();
    const std::size_t at = ini.find("Grupy=");
    ASSERT_NE(at, std::string::npos) << stored;
    const std::string groups = ini.substr(at + 6, 450);
    EXPECT_EQ(groups.substr(1), std::string(449, '1')) << stored;
    EXPECT_EQ(groups[0], *stored ? '0' : '1') << stored;
  }
}

TEST_F(GeneralSettings, SaveWritesEveryStoreAndLoadReadsItBack) {
  {
    COpcjeOgolne o;
    OptionsData& d = o.Data();
    d.warehouses[0] = 1;
    d.warehouses[99] = 1;
    d.groups[449] = 1;
    d.superGroups[3][5] = 1;
    d.local.productButtonContent = 9;
    std::strcpy(d.local.pictureFolder, "ZDJECIA");
    d.local.pictureScale = 80;
    d.local.alarmOptions = 1;
    d.local.productionOption = 1;
    d.local.stationNumber = 3;
    d.login.loginMode = 5;
    d.global.reservationNotice = 30;
    d.global.restaurantOptions = 0x0003;
    d.proximity[1] = 2;
    std::strcpy(d.global.testMoments[0], "26.01.02");
    std::strcpy(d.local.fontTexts[2], "DejaVu Serif,11x,70%,#00FF00");
    std::strcpy(d.descriptions.entries[1].text, "Usługa gastronomiczna");
    o.Save();
  }
  const std::string ini = IniText();
  EXPECT_NE(ini.find("Magazyny=1" + std::string(98, '0') + "1"), std::string::npos);
  EXPECT_NE(ini.find("OpcjeCzytnika=2,-1,0,0,1000,0"), std::string::npos);
  EXPECT_NE(ini.find("PrzyciskTowarowy=9"), std::string::npos);
  EXPECT_NE(ini.find("NrStanowiska=3"), std::string::npos);
  EXPECT_NE(ini.find("CzcionkaZamCena=DejaVu Serif,11x,70%,#00FF00"), std::string::npos);
  EXPECT_EQ(ini.find("OpisFaktury"), std::string::npos);
  EXPECT_NE(std::string(HostTestFlagBindings(1)).find("0:0;"), std::string::npos);

  COpcjeOgolne again;
  const OptionsData& d = again.Data();
  EXPECT_EQ(+d.warehouses[99], 1);
  EXPECT_EQ(+d.groups[449], 1);
  EXPECT_EQ(+d.superGroups[3][5], 1);
  EXPECT_EQ(+d.local.productButtonContent, 9);
  EXPECT_STREQ(d.local.pictureFolder, "ZDJECIA");
  EXPECT_EQ(+d.local.pictureScale, 80);
  EXPECT_EQ(+d.local.alarmOptions, 1);
  EXPECT_EQ(+d.local.productionOption, 1);
  EXPECT_EQ(+d.local.stationNumber, 3);
  EXPECT_EQ(+d.login.loginMode, 5);
  EXPECT_EQ(+d.global.reservationNotice, 30);
  EXPECT_EQ(+d.global.restaurantOptions, 0x0003);
  EXPECT_STREQ(d.global.testMoments[0], "26.01.02");
  EXPECT_STREQ(d.local.fontTexts[2], "DejaVu Serif,11x,70%,#00FF00");
  EXPECT_STREQ(d.descriptions.entries[1].text, "Usługa gastronomiczna");
}

// Every byte of record 183 comes back as it was after a load and a save
// with no change: each field the options hold goes back where it came from.
TEST_F(GeneralSettings, ARecordLoadedAndSavedUnchangedStaysByteForByte) {
  GastroOptionsRecord r;
  auto* bytes = reinterpret_cast<unsigned char*>(&r);
  for (size_t i = 0; i < sizeof r; ++i) bytes[i] = static_cast<unsigned char>(i * 7 + 1);
  std::memcpy(r.restartDate, "26.12.17", 9);
  std::memcpy(r.shiftStartDate, "26.12.18", 9);
  std::memcpy(r.shiftStartTime, "08:00:00", 9);
  r.tipPercent = 12.5;
  r.zoneCommissionThreshold = 300000;
  r.deliveryCostThreshold = 150000;
  for (TimeTariff& t : r.tariffs) t.multiplier = 1.5;
  Write183(r);
  {
    COpcjeOgolne o;
    o.Save();
  }
  const GastroOptionsRecord after = Read183();
  const auto* stored = reinterpret_cast<const unsigned char*>(&after);
  for (size_t i = 0; i < sizeof r; ++i) EXPECT_EQ(+stored[i], +bytes[i]) << "offset " << i;
}

// A settings object takes what an earlier one read while the files keep
// their stamps (nothing is read: a same-size rewrite that keeps the old
// time goes unseen), and reads again once a file's stamp moved, also for
// rewrites within one tick of the file clock and for another process.
TEST_F(GeneralSettings, SettingsAreTakenAgainUntilAFileChanges) {
  const auto ini = folder_ / "Lodrik.INI";
  auto setTime = [&](const timespec& t) {
    const timespec times[2] = {t, t};
    ASSERT_EQ(::utimensat(AT_FDCWD, ini.c_str(), times, 0), 0);
  };
  WriteIni("[Gastro]\nPrzyciskTowarowy=3\n");
  timespec old{};
  ::clock_gettime(CLOCK_REALTIME, &old);
  old.tv_sec -= 10;
  setTime(old);
  EXPECT_EQ(+COpcjeOgolne().Data().local.productButtonContent, 3);
  WriteIni("[Gastro]\nPrzyciskTowarowy=4\n");
  setTime(old);
  EXPECT_EQ(+COpcjeOgolne().Data().local.productButtonContent, 3) << "the stamps are the same";
  old.tv_sec += 1;
  setTime(old);
  EXPECT_EQ(+COpcjeOgolne().Data().local.productButtonContent, 4);

  // Rewrites through the host one right after another, each seen at once.
  for (int value = 5; value <= 9; ++value) {
    ASSERT_EQ(IniFileCall(2, "Gastro", "PrzyciskTowarowy", "%d", value) & 0xFFFF, 0);
    EXPECT_EQ(+COpcjeOgolne().Data().local.productButtonContent, value);
  }

  // Record 183 written by another process.
  GastroOptionsRecord r{};
  r.tipPercent = 7.5;
  Write183(r);
  EXPECT_EQ(+COpcjeOgolne().Data().global.tipPercent, 7.5);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    r.tipPercent = 8.5;
    ::_exit(HostReadWriteConfigRecord(1, 183, &r, sizeof r) > 0 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(+COpcjeOgolne().Data().global.tipPercent, 8.5);
}

TEST_F(GeneralSettings, SaveNeverTouchesTheShiftStartNorTakesBackNumbersDrawnMeanwhile) {
  GastroOptionsRecord r{};
  r.orderCounter = 10;
  r.shiftNumber = 4;
  Write183(r);
  COpcjeOgolne page;  // the options page is open on this station
  // Meanwhile: another station opens the shift and draws three numbers.
  SetShiftOpen(0);
  const GastroOptionsRecord opened = Read183();
  ASSERT_NE(opened.shiftStartDate[0], 0);
  COpcjeOgolne other;
  for (int i = 0; i < 3; ++i) other.NextOrderNumber(2);

  page.Data().global.tipPercent = 5.0;
  std::strcpy(page.Data().global.shiftStartDate, "");  // shown only
  page.Save();
  GastroOptionsRecord after = Read183();
  EXPECT_EQ(std::string(after.shiftStartDate), std::string(opened.shiftStartDate));
  EXPECT_EQ(std::string(after.shiftStartTime), std::string(opened.shiftStartTime));
  EXPECT_EQ(+after.orderCounter, 13);
  EXPECT_EQ(+after.shiftNumber, 4);
  EXPECT_EQ(+after.tipPercent, 5.0);

  // A counter changed on the page is written.
  page.Data().global.orderNumber = 200;
  page.Save();
  EXPECT_EQ(+Read183().orderCounter, 200);
}

TEST_F(GeneralSettings, GeneralDescriptionsPerStationAndTheOlderKey) {
  GeneralDescriptionsRecord rec{};
  std::strcpy(rec.entries[1].text, "z rekordu");
  ASSERT_GT(HostReadWriteConfigRecord(1, 190, &rec, sizeof rec), 0);
  GastroOptionsRecord r{};
  r.restaurantOptions = kDescriptionsPerStation;
  Write183(r);
  WriteIni("[Gastro]\nOpisyOgolne2=stanowiskowy,56.10\nOpisFaktury=stary opis,11.22\n");
  COpcjeOgolne o;
  const OptionsData& d = o.Data();
  EXPECT_STREQ(d.descriptions.entries[1].text, "z rekordu");  // key missing: the record's
  EXPECT_STREQ(d.descriptions.entries[2].text, "stanowiskowy");
  EXPECT_STREQ(d.descriptions.entries[2].code, "56.10");
  EXPECT_STREQ(d.descriptions.entries[0].text, "stary opis");  // entry 0 empty: the older key
  EXPECT_TRUE(o.HasGeneralDescriptions());
}

}  // namespace

namespace mesora {
namespace {

TEST(LoginModes, TheListIsInCaptionOrder) {
  int order[kLoginModeCount];
  COpcjeOgolne::SortLoginModes(order);
  // "Czytnik LongShine..." < "Czytnik USB..." < "Czytnik-skaner..." ... and
  // the manual modes last ("Ręcznie - ..." before "Ręcznie lub ...").
  const int want[kLoginModeCount] = {11, 13, 10, 2, 12, 9, 3, 6, 5, 7, 4, 1, 0, 8};
  for (int i = 0; i < kLoginModeCount; ++i) EXPECT_EQ(order[i], want[i]) << i;
  const int a = 0, b = 1;
  EXPECT_GT(COpcjeOgolne::CompareSort(&a, &b), 0);  // "... wybór" after "... poprzez"
}

}  // namespace
}  // namespace mesora
