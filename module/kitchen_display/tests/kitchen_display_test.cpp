// The kitchen display over a register written by the test: loading and
// grouping, tiles and their texts, views, settings, options, the cook's
// actions (with the ready datagram on a loopback socket), messages and the
// archive view; screens run from dialog scripts.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <fstream>
#include <sstream>
#include <thread>
#include <filesystem>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/core/opcje.h"
#include "module/core/register_catalogue.h"
#include "module/core/register_files.h"
#include "module/core/registers.h"
#include "module/core/settings_store.h"
#include "module/inc/text_field.h"
#include "module/kitchen_display/kitchen_display.h"
#include "module/kitchen_display/kitchen_display_ids.h"
#include "module/kitchen_display/kitchen_options.h"
#include "module/kitchen_display/kitchen_terminal.h"
#include "module/kitchen/kuchnia.h"
#include "module/kitchen_display/tests/kitchen_display_fixture.h"
#include "module/printing/tests/printer_folder_fixture.h"
#include "module/printing/tests/printer_peers.h"
#include "module/order_window/order_window.h"
#include "platform/udp.h"

namespace mesora {
namespace {

using namespace kitchen_ids;

// ---- loading, grouping and tiles

TEST_F(KitchenDisplay, ThreeOrdersFillTheFirstThreeOfSixTilesOldestFirst) {
  // The records stand in the file as 30, 10, 20, 10 while their times run 12:20, 12:00, 12:10,
  // 12:00, so the expected 10, 20, 30 cannot come from file order. Identifiers and times rise
  // together here, so this test does not tell which of the two decides.
  Append(Item(30, 1, 0, "Zupa", 1000, 1, "26.12.19", "12:20:00"));
  Append(Item(10, 1, 0, "Schabowy", 2000, 1, "26.12.19", "12:00:00"));
  Append(Item(20, 1, 0, "Pierogi", 1000, 1, "26.12.19", "12:10:00"));
  Append(Item(10, 1, 1, "Surówka", 1000, 1, "26.12.19", "12:00:00"));
  CKuchnia2 d;
  LoadKitchenDisplay(d, 0);
  ASSERT_EQ(d.ViewMode(), 0);
  ASSERT_EQ(d.TilesPerPage(), 6);
  ASSERT_EQ(d.GroupCount(), 3);
  d.ShowPage(0);
  // Nine tiles are checked although the page has six, because the largest grid has nine: tiles 3
  // to 8 must hold identDok 0 and not an order left over or repeated.
  const int expected[9] = {10, 20, 30, 0, 0, 0, 0, 0, 0};
  for (int t = 0; t < 9; ++t) EXPECT_EQ(d.TileAt(t).identDok, expected[t]) << "tile " << t;
  // Both records of order 10 carry course 1, so they share one tile. The item appended last in the
  // file still joins the group of the one appended second.
  EXPECT_EQ(d.TileAt(0).count, 2);
  EXPECT_EQ(d.PageStart(), 0);
}

// Records of well-formed moments are put in order by their keys; a record
// whose moment is not well formed sends the load through the comparator:
// both give the same order, ties kept in file order.
TEST_F(KitchenDisplay, RecordsComeInTheSameOrderWhicheverWayTheyAreSorted) {
  std::vector<KitchenItemRecord> items;
  // The 60 records draw on 4 orders, 2 courses, 5 minutes and 2 dates, so many of them tie on part
  // of their keys. Record 10, for example, gets order 1 + 130 % 4 = 3, course 1 and the time
  // 12:00; records 0, 9, 18 and so on up to 54 lie a day earlier.
  for (int i = 0; i < 60; ++i) {
    char name[16], time[9];
    // The names are unique, so comparing lists of names also shows when two records with equal
    // keys have changed places.
    std::snprintf(name, sizeof name, "D%02d", i);
    std::snprintf(time, sizeof time, "12:%02d:00", (i * 7) % 5);
    KitchenItemRecord r = Item(1 + (i * 13) % 4, 1 + i % 2, (i * 5) % 3, name, 1000, 1, i % 9 ? "26.12.19" : "26.12.18", time);
    r.addOn = static_cast<int16_t>(i % 4 == 0 ? -1 : 0);
    items.push_back(r);
  }
  for (const KitchenItemRecord& r : items) Append(r);
  auto names = [](const CKuchnia2& d, int count) {
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) out.push_back(d.Record(i).name);
    return out;
  };
  CKuchnia2 byKeys;
  LoadKitchenDisplay(byKeys, 0);
  ASSERT_EQ(byKeys.RecordCountLoaded(), 60);
  // An order of its own, last by its identifier, with a moment of another form.
  Append(Item(999, 1, 0, "Inna", 1000, 1, "19 XII", "noon"));
  CKuchnia2 byComparator;
  LoadKitchenDisplay(byComparator, 0);
  ASSERT_EQ(byComparator.RecordCountLoaded(), 61);
  // The extra record has to sort last: then places 0 to 59 of both displays hold the same records
  // and can be compared one by one.
  EXPECT_STREQ(byComparator.Record(60).name, "Inna");
  EXPECT_EQ(names(byKeys, 60), names(byComparator, 60));
}

TEST_F(KitchenDisplay, TwoCoursesAreTwoTilesWithTheirCourseTexts) {
  Append(Item(10, 1, 0, "Zupa", 1000));
  Append(Item(10, 2, 1, "Schabowy", 1000));
  CKuchnia2 d;
  LoadKitchenDisplay(d, 0);
  ASSERT_EQ(d.GroupCount(), 2);
  const char* texts[2] = {"Danie:1 ", "Danie:2 "};
  for (int g = 0; g < 2; ++g) {
    char info[256];
    d.OrderInfoText(info, sizeof info, &d.Record(d.Group(g).first), d.Group(g).orderNumber, d.Group(g).course);
    // rfind with position 0 can match only at the very start, which makes this a prefix test; the
    // rest of the info text is left open.
    EXPECT_EQ(std::string(info).rfind(texts[g], 0), 0u) << info;
  }
}

TEST_F(KitchenDisplay, ReductionsMergeIntoTheirLineOnceAndZeroShowsAnul) {
  // Quantities are in thousandths: 3000 - 2000 leaves 1000, shown as "1", and 1000 - 1000 leaves
  // 0, shown as "anul". Each reduction repeats the order, course, item number and name of the line
  // it lowers.
  Append(Item(10, 1, 0, "Zupa", 3000));
  Append(Item(10, 1, 1, "Kawa", 1000));
  KitchenItemRecord less = Item(10, 1, 0, "Zupa", -2000);
  Append(less);
  KitchenItemRecord cancel = Item(10, 1, 1, "Kawa", -1000);
  Append(cancel);
  CKuchnia2 d;
  LoadKitchenDisplay(d, 0);
  ASSERT_EQ(d.RecordCountLoaded(), 2);
  d.ShowPage(0);
  EXPECT_EQ(d.TileRowText(0, 0), nullptr);  // the request that clears the repaint mark
  // Row 0 is the order's info; the quantity column follows the name.
  const std::string zupa = d.TileRowText(0, 1) ? d.TileRowText(0, 1) : "";
  EXPECT_NE(zupa.find("Zupa\r1\r"), std::string::npos) << zupa;
  const char* kawa = d.TileRowText(0, 2);
  ASSERT_NE(kawa, nullptr);
  EXPECT_NE(std::string(kawa).find("Kawa\ranul\r"), std::string::npos) << kawa;
  // The register still holds the two reductions as records of their own.
  EXPECT_EQ(Stored().size(), 4u);
}

TEST_F(KitchenDisplay, OnlyRecordsOfThisTerminalsPrintersAreShown) {
  // Printer n is bit n - 1 of the mask. The display's 255 covers printers 1 to 8: 0x200 & 255 is
  // 0, so order 10 stays hidden, while 0x280 & 255 is 0x80, so order 12 is shown through its
  // printer 8 bit.
  Append(Item(10, 1, 0, "Na drukarkę 10", 1000, 0x200));
  Append(Item(11, 1, 0, "Na drukarkę 1", 1000, 0x001));
  Append(Item(12, 1, 0, "Na drukarki 8 i 10", 1000, 0x280));
  CKuchnia2 d;
  // The unary plus hands the macro a promoted copy of the field instead of a reference to it, and
  // a narrow field is then printed as a number. The same form is used throughout these tests.
  ASSERT_EQ(+d.Options().Block().printers, 255);
  LoadKitchenDisplay(d, 0);
  ASSERT_EQ(d.GroupCount(), 2);
  EXPECT_EQ(d.Group(0).identDok, 11);
  EXPECT_EQ(d.Group(1).identDok, 12);
}

// What another station does between two reloads, at once after the
// display's read (within the file system's time stamp) or later, in
// another process.
TEST_F(KitchenDisplay, ReloadsOfAnUnchangedRegisterSeeEveryChangeOfOtherStations) {
  Append(Item(10, 1, 0, "Zupa", 1000));
  Append(Item(11, 1, 0, "Kotlet", 1000));
  // The change runs in a forked process with its own memory, so the display in the parent can
  // learn of it from the file alone. _exit ends the child without running the parent's test
  // teardown a second time. The initial status of -1 does not count as a normal exit, so a failed
  // wait gives false.
  const auto inChild = [](auto&& change) {
    const pid_t pid = fork();
    if (pid == 0) _exit(change() ? 0 : 1);
    int status = -1;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  };
  // Record 0 of a register rewritten in place with another name: the
  // file keeps its length.
  const auto rename = [](int registerType, const char* name) {
    // ReadRecord fills the shared current record, the name is changed there, and WriteRecord(0)
    // puts the same record back in its place. Neither the length nor the record count of the file
    // gives the change away.
    CKuchnia k;
    if (k.Open(registerType) != 0 || k.ReadRecord(0) != 0) return false;
    PutText(CKuchnia::Current()->name, name);
    return k.WriteRecord(0) == 0;
  };
  CKuchnia2 d;
  ASSERT_EQ(d.Reload(), 2);
  // The pause moves the next reloads well past the moment of the last write. Two reloads of the
  // untouched file must then still give both orders.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  ASSERT_EQ(d.Reload(), 2);
  ASSERT_EQ(d.Reload(), 2);
  for (int i = 0; i < 20; ++i) {
    const std::string name = "Zupa " + std::to_string(i);
    ASSERT_TRUE(inChild([&] { return rename(GASTRO_KUCHNIA, name.c_str()); }));
    ASSERT_EQ(d.Reload(), 2);
    EXPECT_STREQ(d.Record(d.Group(0).first).name, name.c_str());
    // The pause comes after rounds 4, 9, 14 and 19. The other rounds change the file right after
    // the display has read it, so both timings are covered in one loop.
    if (i % 5 == 4) std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  // The lambda returns true whatever Append does; whether the record arrived is shown by the count
  // of 3 in the next reload.
  ASSERT_TRUE(inChild([&] {
    Append(Item(12, 1, 0, "Deser", 1000));
    return true;
  }));
  ASSERT_EQ(d.Reload(), 3);
  EXPECT_EQ(d.Group(2).identDok, 12);
  // Another terminal's printers show other records of the same register.
  d.Options().Block().printers = 0x2;
  // The file is the same as at the last reload and only the printer mask differs. A reload that
  // looked at the file alone would still report 3 here, and would report 0 after the mask is set
  // back.
  EXPECT_EQ(d.Reload(), 0);
  d.Options().Block().printers = 255;
  EXPECT_EQ(d.Reload(), 3);
  // The cook's own confirmation.
  const KitchenItemRecord first = d.Record(d.Group(0).first);
  // The record passed in is a copy, so it stays valid whatever the confirmation does to the
  // records the display holds. One course leaves the register, which takes the next reload from 3
  // groups to 2.
  ASSERT_EQ(d.ConfirmWholeDish(first.identDok, first.course, &first), 0);
  EXPECT_EQ(d.Reload(), 2);

  // The archive view the same way.
  KitchenItemRecord done = Item(20, 1, 0, "Gulasz", 1000);
  done.state = 2;
  // The one archived record is the course confirmed just above; the display's own confirmation is
  // what fills the archive here.
  EXPECT_EQ(d.ReadArchiveView(), 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(d.ReadArchiveView(), 1);
  ASSERT_TRUE(inChild([&] {
    Append(done, GASTRO_KUCHNIA_ARCHIWUM);
    return true;
  }));
  EXPECT_EQ(d.ReadArchiveView(), 2);
  for (int i = 0; i < 10; ++i) {
    const std::string name = "Gulasz " + std::to_string(i);
    ASSERT_TRUE(inChild([&] { return rename(GASTRO_KUCHNIA_ARCHIWUM, name.c_str()); }));
    ASSERT_EQ(d.ReadArchiveView(), 2);
    bool seen = false;
    // The renamed record is number 0 in the file, but its place in the archive view is not
    // assumed, so the whole view is searched for the new name.
    for (int r = 0; r < d.ArchiveRecordCount(); ++r) seen = seen || name == d.ArchivedRecord(r).name;
    EXPECT_TRUE(seen) << name;
  }
}

TEST_F(KitchenDisplay, MessagesGoToTheMessageListOnceAndNotToTiles) {
  const KitchenItemRecord m = Message(50, "Stolik 4 prosi szybciej");
  Append(m);
  Append(m);  // the same message stored twice (two printers)
  Append(Item(10, 1, 0, "Zupa", 1000));
  CKuchnia2 d;
  LoadKitchenDisplay(d, 0);
  // Three records are stored and two of them are messages, so just the soup makes a group.
  EXPECT_EQ(d.GroupCount(), 1);
  ASSERT_EQ(d.MessageCount(), 1);
  EXPECT_STREQ(d.Message(0).notes, "Stolik 4 prosi szybciej");
  // A reload never shows it twice.
  d.Reload();
  EXPECT_EQ(d.MessageCount(), 1);
}

TEST_F(KitchenDisplay, SettingsOfViewAndRestart) {
  // The expected views are the remainder by five without its sign: -7 and 12 give 2, -2147483648
  // gives 3, and a text that is no number gives 0. Restart minutes that are zero, negative or
  // absent become 30. Large ones stop at INT_MAX / 60 = 35791394, the most that can be multiplied
  // by 60 and still fit an int.
  struct Case {
    const char* view;
    int expectedView;
    const char* restart;
    int expectedMinutes;
  } cases[] = {
      {"-7", 2, "0", 30}, {"3", 3, nullptr, 30}, {"12", 2, "-5", 30}, {"x", 0, "45", 45},
      {"-2147483648", 3, "99999999", INT_MAX / 60},
  };
  for (const Case& c : cases) {
    if (c.view) IniFileCall(2, "Gastro", "KuchniaWidok", "%s", c.view);
    // This runs before each case writes its own value. Without it a case with a null restart would
    // meet the value of the case before it.
    IniFileCall(4, "Gastro", "AutoRestart", "");
    if (c.restart) IniFileCall(2, "Gastro", "AutoRestart", "%s", c.restart);
    CKuchnia2 d;
    EXPECT_EQ(d.ViewMode(), c.expectedView) << c.view;
    EXPECT_EQ(d.RestartMinutes(), c.expectedMinutes) << (c.restart ? c.restart : "(none)");
  }
  EXPECT_EQ(KitchenViewFromSetting(-7), 2);
}

TEST_F(KitchenDisplay, ViewGridsAndColumnHeaders) {
  // The index is the view number and the value its tile count, which does not rise with the view.
  // Only the product of columns and rows is checked, so a grid turned on its side would also pass.
  const int tiles[5] = {6, 4, 3, 1, 9};
  for (int v = 0; v < 5; ++v) {
    const KitchenViewGrid g = KitchenGridOfView(v);
    EXPECT_EQ(g.columns * g.rows, tiles[v]) << v;
  }
  // Each set bit of the mask adds one column: 74 is 0x4A with three bits set and gives three
  // headers, 0x201 has two and gives two. The _mz suffix is needed where a header holds Polish
  // letters; the second text is plain ASCII and does without it.
  EXPECT_EQ(KitchenColumnHeader(74), "l-1Nazwa\rc6Ilość\rc3Status\r"_mz);
  EXPECT_EQ(KitchenColumnHeader(0x201), "p6Czas\rc6Masa\r");
}

// ---- options

TEST_F(KitchenDisplay, OptionsDefaultsAndStoredWords) {
  CKlasaWlasciwosciKuchni o;
  o.Load();
  EXPECT_EQ(+o.Block().narrowColumns, 74);
  EXPECT_EQ(+o.Block().wideColumns, 255);
  EXPECT_EQ(+o.Block().printers, 255);
  EXPECT_EQ(+o.Block().confirmations | +o.Block().messages | +o.Block().orderView | +o.Block().other | +o.Block().alarm, 0);
  // A cut key keeps every default.
  Options("4,8,16");
  o.Load();
  EXPECT_EQ(+o.Block().narrowColumns, 74);
  // The cut key starts with 4, the word for this field. It must still be 0, so a key with too few
  // words is dropped as a whole and not taken as far as it goes.
  EXPECT_EQ(+o.Block().other, 0);
  // Seven words in their stored order; a save writes them back the same.
  Options("4,8,16,3,5,1,2");
  IniFileCall(2, "Gastro", "KuchniaDrukarki", "%d", 6);
  o.Load();
  // The stored order is other, confirmations, messages, narrow columns, wide columns, alarm, order
  // view. The option strings of the later tests read the same way: "0,144,8,74,255,0,0" sets
  // confirmations to 144 and messages to 8.
  EXPECT_EQ(+o.Block().other, 4);
  EXPECT_EQ(+o.Block().confirmations, 8);
  EXPECT_EQ(+o.Block().messages, 16);
  EXPECT_EQ(+o.Block().narrowColumns, 3);
  EXPECT_EQ(+o.Block().wideColumns, 5);
  EXPECT_EQ(+o.Block().alarm, 1);
  EXPECT_EQ(+o.Block().orderView, 2);
  EXPECT_EQ(o.OrderView(), 2);
  // The printer mask is not one of the seven words; it comes from its own key, KuchniaDrukarki.
  EXPECT_EQ(+o.Block().printers, 6);
  o.Block().other = 1;
  o.Save();
  CKlasaWlasciwosciKuchni again;
  again.Load();
  EXPECT_EQ(+again.Block().other, 1);
  EXPECT_EQ(+again.Block().orderView, 2);
}

TEST_F(KitchenDisplay, OptionsDialogTakesBoxesOfPrintersSevenToTwelveAndTheSoundFile) {
  CKlasaWlasciwosciKuchni o;
  o.Load();
  // The answer of the file dialog has to be queued before Run, because the whole script is played
  // inside that call.
  HostTestQueueChosenFile("/tmp/alarm.wav");
  ASSERT_EQ(HostTestSetDialogScript("click 16645\nclick 16729\nclick 16644\nclick 16743\nclick 16738\n"
                                    "click 16732\nkey F12\n"),
            0);
  // The printer mask starts at 255. Taking out printers 1 and 7 leaves 255 - 1 - 64 = 190, and
  // adding printer 12 gives 190 + 2048 = 2238.
  ASSERT_EQ(o.Run(), dialogs::kOk);
  EXPECT_STREQ(HostTestDialogFailures(0), "");
  // Printers 1 and 7 off (each box its own), 12 on.
  EXPECT_EQ(+o.Block().printers, (255 & ~1 & ~(1 << 6)) | (1 << 11));
  EXPECT_STREQ(o.Block().alarmFile, "/tmp/alarm.wav");
}

TEST_F(KitchenDisplay, TerminalConfigurationGreysTheDependentBoxesForTheWebKitchen) {
  // The last number of expect-state is 0 for a box that can be used and 1 for a greyed one. Choice
  // 1 on 16682 greys both dependent boxes and choice 0 frees them again. The click on 16672 is
  // what sets kitchenSettings to 1.
  ASSERT_EQ(HostTestSetDialogScript("expect-state 16673 2 0\nchoose 16682 1\nexpect-state 16673 2 1\n"
                                    "expect-state 16674 2 1\nchoose 16682 0\nexpect-state 16674 2 0\n"
                                    "click 16672\nkey F12\n"),
            0);
  ConfigureKitchenTerminal();
  EXPECT_STREQ(HostTestDialogFailures(0), "");
  GastroOptionsRecord r{};
  // A first argument of -1 reads the record and 1 writes it, as a later test does. Reading it back
  // shows that F12 stored the dialog's result.
  ASSERT_GE(HostReadWriteConfigRecord(-1, kGastroOptionsRecordNo, &r, sizeof r), 0);
  EXPECT_EQ(+r.kitchenSettings, 1);
  EXPECT_EQ(+r.kitchenSettings2, 0);
}

TEST_F(KitchenDisplay, AlarmTonesAlternateTenTimes) {
  CKlasaWlasciwosciKuchni o;
  o.Load();
  // With 1 the call returns the sounds collected so far and starts a new list. This first call
  // drops what earlier code may have played, and the last check of the test sees just what
  // PlayAlarm(2) added.
  HostTestPlayedSounds(1);
  o.PlayAlarm(1);
  EXPECT_EQ(std::string(HostTestPlayedSounds(1)),
            "tones:1800/60/1,2000/60/1,1800/60/1,2000/60/1,1800/60/1,2000/60/1,1800/60/1,2000/60/1,1800/60/1,"
            "2000/60/1;");
  // Without the speaker box and a file nothing plays.
  o.PlayAlarm(2);
  EXPECT_STREQ(HostTestPlayedSounds(1), "");
}

TEST_F(KitchenDisplay, KonfigOpensTheOptionsOnlyWhereTheCookMay) {
  // No options record has been written yet, so the Konfig button 17408 is expected greyed. The
  // click on 17409 then ends the screen.
  ASSERT_EQ(HostTestSetDialogScript("expect-state 17408 2 1\nclick 17409\n"), 0);
  {
    CKuchnia2 d;
    d.RunScreen();
  }
  EXPECT_STREQ(HostTestDialogFailures(0), "");
  GastroOptionsRecord r{};
  // Both bits are set together, so this test does not tell which of them frees the button.
  r.kitchenSettings = 0x1 | 0x2;
  ASSERT_GT(HostReadWriteConfigRecord(1, kGastroOptionsRecordNo, &r, sizeof r), 0);
  // Page "Inne", its first box ("do not place new orders"), OK.
  ASSERT_EQ(HostTestSetDialogScript("expect-state 17408 2 0\nclick 17408\nclick 16644\nclick 16692\nkey F12\n"
                                    "click 17409\n"),
            0);
  {
    CKuchnia2 d;
    d.RunScreen();
  }
  EXPECT_STREQ(HostTestDialogFailures(0), "");
  CKlasaWlasciwosciKuchni o;
  o.Load();
  // The value is read through a fresh options object, which shows that the dialog opened from the
  // screen saved it to the settings and did not merely change the display's own copy.
  EXPECT_EQ(+o.Block().other, 1);
}

// ---- datagram, messages, scanner

TEST_F(KitchenDisplay, ReadyDatagramIsSixBytesForOrderSeven) {
  EXPECT_EQ(ReadyNumberText(7), std::string("#0007\r", 6));
  // Four digits are the least width, not a limit: 7 is padded to 0007, while 12345 keeps its five
  // digits and makes the text seven bytes long.
  EXPECT_EQ(ReadyNumberText(12345), "#12345\r");
  platform::UdpSocket rx;
  uint32_t loopback = 0;
  ASSERT_TRUE(platform::ParseIPv4("127.0.0.1", &loopback));
  ASSERT_TRUE(rx.Open());
  // Port 0 lets the system pick a free port, so parallel runs do not collide. The number picked is
  // then written to the settings, where the sender looks for it.
  ASSERT_TRUE(rx.Bind(loopback, 0));
  IniFileCall(2, "Gastro", "MesoraTvAdres", "%s", "127.0.0.1");
  IniFileCall(2, "Gastro", "MesoraTvPort", "%d", rx.LocalPort());
  EXPECT_EQ(ReadyNumberDatagram(7), 0);
  char buf[64];
  const long n = rx.ReceiveFrom(buf, sizeof buf, nullptr, 2000);
  ASSERT_EQ(n, 6);
  EXPECT_EQ(std::string(buf, 6), std::string("#0007\r", 6));
}

TEST_F(KitchenDisplay, PostponedMessageIsDueFiveMinutesLaterAlsoPastMidnight) {
  ASSERT_EQ(HostTestFixClockAt("26.12.19", "23:58:00"), 0);
  CKuchnia2 d;
  KitchenItemRecord m = Item(50, 0, 0, "", 0);
  // 300 seconds after 23:58:00 is 00:03:00 of the next day. The date has to move with the time:
  // 00:03:00 under the old date would lie almost a day back and the message would count as due at
  // once.
  d.PostponeMessage(&m, 300);
  EXPECT_STREQ(m.entryDate, "26.12.20");
  EXPECT_STREQ(m.entryTime, "00:03:00");
}

TEST_F(KitchenDisplay, TheTwentiethScannedDigitEmptiesTheCode) {
  CKuchnia2 d;
  for (int i = 0; i < 19; ++i) d.ScannedKey('0' + i % 10);
  EXPECT_EQ(std::strlen(d.ScannedCode()), 19u);
  // The twentieth digit is dropped together with the nineteen before it; it does not become the
  // first digit of a new code.
  d.ScannedKey('5');
  EXPECT_STREQ(d.ScannedCode(), "");
}


// ---- the screen

TEST_F(KitchenDisplay, AutomaticRestartEndsTheScreenWith17AndTheCooksEndDoesNot) {
  Append(Item(10, 1, 0, "Zupa", 1000));
  Options("4,0,0,74,255,0,0");
  IniFileCall(2, "Gastro", "AutoRestart", "%d", 1);
  {
    CKuchnia2 d;
    LoadKitchenDisplay(d, 0);
    // AutoRestart is one minute. After 59,000 ms the screen must still answer the state check;
    // 3,000 ms more make 62,000 and pass the 60,000 at which it ends by itself.
    ASSERT_EQ(HostTestSetDialogScript("tick 59000\nexpect-state 16652 2048 0\ntick 3000\n"), 0);
    EXPECT_EQ(d.RunScreen(), kRestartResult);
    EXPECT_STREQ(HostTestDialogFailures(0), "");
  }
  struct Case {
    const char* script;
    bool dedicated;
  } ends[] = {{"click 17409\n", false}, {"key 0x0011\n", true}, {"key Esc\n", false}};
  for (const Case& c : ends) {
    CKuchnia2 d;
    d.SetDedicated(c.dedicated);
    LoadKitchenDisplay(d, 0);
    ASSERT_EQ(HostTestSetDialogScript(c.script), 0);
    const int result = d.RunScreen();
    // A result equal to kRestartResult would stand for the automatic restart, so an ending chosen
    // by the cook must differ from it in every mode.
    EXPECT_NE(result, kRestartResult) << c.script;
    EXPECT_GT(result, 0) << c.script;
  }
  // In a dedicated run mode Esc does not end the terminal.
  CKuchnia2 d;
  d.SetDedicated(true);
  LoadKitchenDisplay(d, 0);
  // If Esc ended the dedicated screen, the click after it would never be played; kEndResult has to
  // come from that click.
  ASSERT_EQ(HostTestSetDialogScript("key Esc\nclick 17409\n"), 0);
  EXPECT_EQ(d.RunScreen(), kEndResult);
  EXPECT_STREQ(HostTestDialogFailures(0), "");
}

TEST_F(KitchenDisplay, ViewButtonsChangeTheGridAndPaintEachView) {
  // Seven orders are one more than the six tiles of view 0 and fewer than the nine of view 4, so
  // the same data needs a second page in one grid and fits on one page in the other.
  for (int i = 0; i < 7; ++i) {
    const std::string time = "12:0" + std::to_string(i) + ":00";
    Append(Item(10 + i, 1, 0, "Zupa", 1000, 1, "26.12.19", time.c_str()));
  }
  const std::filesystem::path pictures = folder_ / "png";
  std::filesystem::create_directories(pictures);
  HostTestSetPictureFolder(pictures.c_str());
  CKuchnia2 d;
  LoadKitchenDisplay(d, 0);
  // Each picture is named after the view it should show: the buttons 16845, 16844, 16842 and 16850
  // lead to views 1, 2, 3 and 4, and view 0 is the one the screen opens with.
  ASSERT_EQ(HostTestSetDialogScript("png view-0.png\nexpect-state 16658 2048 1\n"
                                    "click 16845\npng view-1.png\nexpect-state 16656 2048 1\n"
                                    "click 16844\npng view-2.png\nclick 16842\npng view-3.png\n"
                                    "click 16850\npng view-4.png\nexpect-state 16660 2048 0\nexpect-state 22531 2048 1\n"
                                    "click 43\nclick 17409\n"),
            0);
  d.RunScreen();
  EXPECT_STREQ(HostTestDialogFailures(0), "");
  // The pictures are not compared with a pattern. The size limit catches an empty file, and
  // file_size throws when one is missing.
  for (int v = 0; v < 5; ++v)
    EXPECT_GT(std::filesystem::file_size(pictures / ("view-" + std::to_string(v) + ".png")), 1000u) << v;
  // The view the cook left is the one the next display starts with.
  CKuchnia2 next;
  EXPECT_EQ(next.ViewMode(), 4);
}

TEST_F(KitchenDisplay, KitchenRunModeRestartStartsAFreshProgramThatWaitsForThisOne) {
  // The "program" records the switches it was started with.
  const std::string program = Path("orvanta.sh");
  // The script writes to another name and then renames the file. A rename within one folder
  // happens in a single step, so the polling loop further down sees either no file or the complete
  // line.
  Write("orvanta.sh", "#!/bin/sh\necho \"$@\" > '" + Path("restarted.new") + "' && mv '" + Path("restarted.new") +
                          "' '" + Path("restarted") + "'\n");
  ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
  HostTestSetProgramPath(program.c_str());
  const char* switches[] = {"-wh=kuchnia", "-po=999999998"};
  HostTestSetCommandLine(switches, 2);
  // HostRunMode() gives access to a value shared by the whole process, so it is saved here and put
  // back before the results are checked.
  const int32_t savedMode = HostRunMode();
  HostRunMode() = 4;
  // The terminal's request to exit must be recorded instead of carried out, since the test program
  // has to live on to check it; the call with 0 after the run reads what was recorded.
  HostTestProcessExits(1);
  Options("4,0,0,74,255,0,0");
  IniFileCall(2, "Gastro", "AutoRestart", "%d", 1);
  ASSERT_EQ(HostTestSetDialogScript("tick 62000\n"), 0);
  const int result = RunKitchenTerminal(0);
  const int exitCode = HostTestProcessExits(0);
  HostRunMode() = savedMode;
  HostTestSetCommandLine(nullptr, 0);
  HostTestSetProgramPath(nullptr);
  EXPECT_EQ(result, kRestartResult);
  EXPECT_EQ(exitCode, 1);
  std::string line;
  // The restarted program runs on its own and nothing here waits for its end, so its output is
  // polled for up to 200 × 25 ms = 5 seconds.
  for (int i = 0; i < 200 && line.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    line = Text("restarted");
  }
  // The old switch to wait for is replaced by this process's.
  EXPECT_EQ(line, "-wh=kuchnia -po=" + std::to_string(::getpid()) + "\n");
  // A program told to wait for a process that is gone goes on at once.
  const char* gone[] = {"-wh=kuchnia", "-po=999999999"};
  HostTestSetCommandLine(gone, 2);
  EXPECT_EQ(WaitForRestartedPredecessor(), 0);
  HostTestSetCommandLine(nullptr, 0);
}

// ---- the cook's actions

class KitchenActions : public KitchenDisplay {
 protected:
  // A fatal assertion in SetUp keeps gtest from running the test body, so no test works with a
  // listener that failed to open.
  void SetUp() override {
    KitchenDisplay::SetUp();
    ASSERT_TRUE(rx_.Open());
    uint32_t loopback = 0;
    ASSERT_TRUE(platform::ParseIPv4("127.0.0.1", &loopback));
    ASSERT_TRUE(rx_.Bind(loopback, 0));
    // The station's settings point the ready display at the listener.
    IniFileCall(2, "Gastro", "MesoraTvAdres", "%s", "127.0.0.1");
    IniFileCall(2, "Gastro", "MesoraTvPort", "%d", rx_.LocalPort());
  }
  // Datagrams that arrive within the wait (the first one waited for).
  std::vector<std::string> Datagrams(int firstWaitMs) {
    std::vector<std::string> out;
    char buf[64];
    // The long wait applies until the first datagram has come; after that, 50 ms of silence ends
    // the list. A test that expects nothing passes a short first wait, because it has to sit
    // through all of it.
    for (long n; (n = rx_.ReceiveFrom(buf, sizeof buf, nullptr, out.empty() ? firstWaitMs : 50)) > 0;)
      out.emplace_back(buf, static_cast<size_t>(n));
    return out;
  }
  // The system queues datagrams for a bound socket, so a test can confirm first and read
  // afterwards on the same thread.
  platform::UdpSocket rx_;
};

TEST_F(KitchenActions, WithoutThePreparationStateOnePressMakesAnItemReadyAndASecondUndoesIt) {
  Options("0,144,8,74,255,0,0");  // confirmations 0x80 | 0x10, the item datagram
  Append(Item(10, 1, 0, "Zupa", 1000));
  Append(Item(10, 1, 1, "Kawa", 1000));
  CKuchnia2 d;
  LoadKitchenDisplay(d, 0);
  d.ShowPage(0);
  // Row 0 is the order's info: choosing it confirms nothing.
  d.ListRows()[0] = 0;
  EXPECT_EQ(d.ConfirmFromTile(16642, dialogs::kSelect), 1);
  d.ListRows()[0] = 1;
  HostTestWaitWindows(1);
  EXPECT_EQ(d.ConfirmFromTile(16642, dialogs::kSelect), 0);
  EXPECT_STREQ(HostTestWaitWindows(1), "Zatwierdzanie|Proszę czekać;") << "the notice while the item is confirmed";
  std::vector<KitchenItemRecord> s = Stored();
  ASSERT_EQ(s.size(), 2u);
  // The item goes from 0 straight to 2. State 1, which other tests give to an item in preparation,
  // is skipped under these options.
  EXPECT_EQ(+s[0].state, 2);
  EXPECT_STRNE(s[0].doneTime, "");
  EXPECT_EQ(+s[1].state, 0);
  // Confirming one item sends a single datagram, whereas a whole course is announced three times
  // in the tests that follow.
  EXPECT_EQ(Datagrams(2000), std::vector<std::string>{std::string("#0010\r", 6)});
  // The selected row is still 1, so the same call now meets a finished item: it goes back to state
  // 0, loses its time, and sends nothing.
  EXPECT_EQ(d.ConfirmFromTile(16642, dialogs::kSelect), 0);
  s = Stored();
  EXPECT_EQ(+s[0].state, 0);
  EXPECT_STREQ(s[0].doneTime, "");
  EXPECT_TRUE(Datagrams(100).empty());
}

// The pick-up display is told before the course is confirmed: a refused
// confirmation has announced it all the same.
TEST_F(KitchenActions, WholeCourseIsRefusedWhileAnItemIsInPreparationAfterItsAnnouncement) {
  Options("0,2,4,74,255,0,0");  // all items first; the course datagram
  Append(Item(10, 1, 0, "Zupa", 1000));
  KitchenItemRecord r = Item(10, 1, 1, "Kawa", 1000);
  r.state = 1;
  Append(r);
  CKuchnia2 d;
  LoadKitchenDisplay(d, 0);
  d.ShowPage(0);
  // 16652 is the bar of tile 0, which confirms the whole course, while 16642 is the list of the
  // same tile, which confirms a single item.
  EXPECT_EQ(d.ConfirmFromTile(16652, dialogs::kCommand), 1);
  ASSERT_EQ(HostTestBoxCount(0), 1);
  EXPECT_STREQ(HostTestBoxText(0, 1), "Nie wszystkie produkty zostały\nwytworzone i zaakceptowane.");
  EXPECT_EQ(Stored().size(), 2u);
  EXPECT_TRUE(Stored(GASTRO_KUCHNIA_ARCHIWUM).empty());
  const std::string ten("#0010\r", 6);
  EXPECT_EQ(Datagrams(2000), (std::vector<std::string>{ten, ten, ten}));
}

TEST_F(KitchenActions, ConfirmedCourseMovesToTheArchiveAndIsAnnouncedThreeTimes) {
  Options("0,0,4,74,255,0,0");
  Append(Item(10, 1, 0, "Zupa", 1000));
  Append(Item(10, 2, 1, "Schabowy", 1000));
  Append(Item(11, 1, 0, "Pierogi", 1000));
  CKuchnia2 d;
  LoadKitchenDisplay(d, 0);
  d.ShowPage(0);
  // Order 10 has two courses and so two tiles. The tile is checked first because course 1 alone
  // may move: one record goes to the archive and two of the three stay.
  ASSERT_EQ(d.TileAt(0).identDok, 10);
  ASSERT_EQ(d.TileAt(0).course, 1);
  EXPECT_EQ(d.ConfirmFromTile(16652, dialogs::kCommand), 0);
  const std::vector<KitchenItemRecord> archived = Stored(GASTRO_KUCHNIA_ARCHIWUM);
  ASSERT_EQ(archived.size(), 1u);
  EXPECT_STREQ(archived[0].name, "Zupa");
  EXPECT_STRNE(archived[0].doneTime, "");
  EXPECT_EQ(Stored().size(), 2u);
  const std::string ten("#0010\r", 6);
  EXPECT_EQ(Datagrams(2000), (std::vector<std::string>{ten, ten, ten}));
  // Course 2 of order 10 and order 11 remain, so tile 5 is empty; its bar is 16652 + 5 = 16657.
  EXPECT_EQ(d.GroupCount(), 2);
  // An empty tile's bar only reloads: nothing is sent.
  EXPECT_EQ(d.ConfirmFromTile(16657, dialogs::kCommand), 0);
  EXPECT_TRUE(Datagrams(100).empty());
  // Selecting a tile that shows an order (a typed key) changes nothing.
  EXPECT_EQ(d.ConfirmFromTile(16652, dialogs::kTypedKey), -1);
  EXPECT_EQ(Stored().size(), 2u);
}

TEST_F(KitchenActions, CancelledWeightPadTakesNothing) {
  Options("0,32,0,74,255,0,0");  // ask for the weight
  KitchenItemRecord r = Item(10, 1, 0, "Schab", 1000);
  r.state = 1;
  r.itemFlags = 0x1000;
  Append(r);
  CKuchnia2 d;
  LoadKitchenDisplay(d, 0);
  d.ShowPage(0);
  d.ListRows()[0] = 1;
  // The pad opens inside ConfirmFromTile, so its answer is queued beforehand; -1 stands for a pad
  // closed without a weight. The item must then keep state 1 and no weight.
  HostTestQueueNumberPad(-1);
  EXPECT_EQ(d.ConfirmFromTile(16642, dialogs::kSelect), 1);
  const std::vector<KitchenItemRecord> s = Stored();
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(+s[0].state, 1);
  EXPECT_EQ(+s[0].cookWeight, 0);
}

TEST_F(KitchenActions, ScaleWeightIsKeptOnlyWhenTheOrderTookIt) {
  // A pseudo terminal plays the scale: it replies once the byte 0x05 has arrived and sends nothing
  // before that. The reply "1.250kg" is read as 1250, that is, in grams.
  PtyPrinter scale([](const std::string& got) { return got.find('\x05') != std::string::npos ? "  1.250kg\r\n" : ""; });
  HostTestSetComDevice(1, scale.Path().c_str());
  int32_t weight = 0;
  // The scale is read once directly, so that a weight of 0 in the record later on cannot be put
  // down to a scale that did not answer.
  EXPECT_EQ(HostReadScaleWeight(0, &weight), 0);
  EXPECT_EQ(weight, 1250);
  Options("0,64,0,74,255,0,0");  // read the scale
  KitchenItemRecord r = Item(77, 1, 0, "Schab", 1000);
  r.state = 1;
  r.itemFlags = 0x1000;
  Append(r);
  CKuchnia2 d;
  LoadKitchenDisplay(d, 0);
  d.ShowPage(0);
  d.ListRows()[0] = 1;
  HostTestQueueAnswer(0x5009);  // read the scale: yes
  EXPECT_EQ(d.ConfirmFromTile(16642, dialogs::kSelect), 1);
  HostTestSetComDevice(1, nullptr);
  // The question, then why the order could not take the weight (there are
  // no open bills at all).
  ASSERT_EQ(HostTestBoxCount(0), 2);
  EXPECT_STREQ(HostTestBoxText(1, 1), "Niepowodzenie zablokowania rekordu.");
  // The order did not take it: the kitchen record keeps no weight.
  const std::vector<KitchenItemRecord> s = Stored();
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(+s[0].cookWeight, 0);
  EXPECT_EQ(+s[0].state, 1);
}

TEST_F(KitchenActions, ScannedCodeNeedsATileAndAMatchingSymbol) {
  KitchenItemRecord r = Item(10, 1, 0, "Schab", 1000);
  PutText(r.symbol, "01234");
  Append(r);
  CKuchnia2 d;
  LoadKitchenDisplay(d, 0);
  d.ShowPage(0);
  // The 13 digits split into 20, the symbol 99999, the weight 01250 and a check digit. By the
  // EAN-13 rule the sum is 35 + 3 × 20 = 95, and 5 more reach the next ten.
  const std::string code = "2099999012505";  // product 99999, 1,250 g
  for (char c : code) d.ScannedKey(c);
  d.ScannedKey('\r');
  ASSERT_EQ(HostTestBoxCount(0), 1);
  EXPECT_STREQ(HostTestBoxText(0, 1), "Proszę najpierw wybrać zamówienie!");
  d.SetLastSelected(16642);
  // The code is typed again in full, because the carriage return has already used up the first
  // one. With a tile selected the search gets as far as the symbol, and the order's own item has
  // 01234.
  for (char c : code) d.ScannedKey(c);
  d.ScannedKey('\r');
  ASSERT_EQ(HostTestBoxCount(0), 2);
  EXPECT_STREQ(HostTestBoxText(1, 1), "Nie znaleziono produktu o symbolu: 99999\nNa zamówieniu #0010");
  EXPECT_STREQ(d.ScannedCode(), "");
  EXPECT_EQ(+Stored()[0].cookWeight, 0);
}

TEST_F(KitchenActions, ReadMessageLeavesTheRegisterAndTheList) {
  const KitchenItemRecord m = Message(50, "Bez cebuli");
  Append(m);
  CKuchnia2 d;
  LoadKitchenDisplay(d, 0);
  ASSERT_EQ(d.MessageCount(), 1);
  // One script serves both calls of ShowMessages: the first uses it up to the click on 20482,
  // which postpones, and the second goes on with 20481, which marks the message as read.
  ASSERT_EQ(HostTestSetDialogScript("expect-text 16642 \"Bez cebuli\"\nclick 20482\nclick 20481\n"), 0);
  d.ShowMessages(0, 1);  // postponed: still waiting
  EXPECT_STRNE(d.Message(0).notes, "");
  EXPECT_TRUE(Stored(GASTRO_KUCHNIA_ARCHIWUM).empty());
  d.ShowMessages(0, 1);  // read
  EXPECT_STREQ(HostTestDialogFailures(0), "");
  // A read message empties its place in the list, and identDok 0 marks that place as free.
  EXPECT_EQ(+d.Message(0).identDok, 0);
  EXPECT_TRUE(Stored().empty());
  EXPECT_EQ(Stored(GASTRO_KUCHNIA_ARCHIWUM).size(), 1u);
}

TEST_F(KitchenActions, StartOnTheFirstOfAMonthPurgesOldArchiveAndAskedForOldKitchenRecords) {
  ASSERT_EQ(HostTestFixClockAt("26.12.01", "08:00:00"), 0);
  // On 26.12.01 the two archive records are 30 and 26 days old, and the purge limit lies between
  // them. The kitchen record of 26.11.28 is three days old and so falls under the question about
  // more than two days.
  Append(Item(1, 1, 0, "Stary", 1000, 1, "26.11.01"), GASTRO_KUCHNIA_ARCHIWUM);
  Append(Item(2, 1, 0, "Młodszy", 1000, 1, "26.11.05"), GASTRO_KUCHNIA_ARCHIWUM);
  Append(Item(3, 1, 0, "Zaległy", 1000, 1, "26.11.28"));
  Append(Item(4, 1, 0, "Dzisiejszy", 1000, 1, "26.12.01"));
  HostTestQueueAnswer(0x5009);
  CKuchnia2 d;
  // The second argument is 1 here and 0 in the other tests; this is the load that purges and asks.
  LoadKitchenDisplay(d, 1);
  ASSERT_EQ(HostTestBoxCount(0), 1);
  EXPECT_STREQ(HostTestBoxText(0, 1),
               "Znaleziono zapisy dla kuchni nieobsłużone od ponad dwóch dni. Czy należy je usunąć?");
  ASSERT_EQ(d.GroupCount(), 1);
  EXPECT_EQ(d.Group(0).identDok, 4);
  ASSERT_EQ(Stored().size(), 1u);
  const std::vector<KitchenItemRecord> archive = Stored(GASTRO_KUCHNIA_ARCHIWUM);
  ASSERT_EQ(archive.size(), 1u);
  // The overdue kitchen record 3 is deleted, not archived: the archive holds just the record that
  // outlived the purge.
  EXPECT_EQ(+archive[0].identDok, 2);
}

TEST_F(KitchenActions, ArchiveViewReadsTheLastThousandNewestFirst) {
  const KitchenItemRecord m = Message(9999, "Wiadomość");
  std::vector<KitchenItemRecord> records;
  // Dates and times rise with n, so file order is also time order: n = 1499 gets 26.12.15 and 8 +
  // 99 / 60 = 9 hours, 99 % 60 = 39 minutes.
  for (int n = 0; n < 1500; ++n) {
    KitchenItemRecord r = Item(n + 1, 1, 0, "Danie", 1000);
    std::snprintf(r.doneDate, sizeof r.doneDate, "26.12.%02d", 1 + n / 100);
    std::snprintf(r.doneTime, sizeof r.doneTime, "%02d:%02d:00", 8 + n % 100 / 60, n % 100 % 60);
    r.state = 2;
    records.push_back(r);
  }
  // The 1,500 records written in one go, a message among the last 1,000.
  std::vector<KitchenItemRecord> all = records;
  // The last 1,000 of 1,501 records are places 501 to 1500. Place 501 holds order 502, and the
  // message at place 1200 takes one of the thousand, which leaves orders 502 to 1500, 999 in all.
  all.insert(all.begin() + 1200, m);
  char name[260] = {};
  ASSERT_NE(BuildRegisterFileName(GASTRO_KUCHNIA_ARCHIWUM, 0, name), nullptr);
  ASSERT_EQ(HostWriteRegisterFile(name, ModuleDescriptor(1274), all.data(), static_cast<int32_t>(all.size())), 1);
  CKuchnia2 d;
  ASSERT_EQ(HostTestSetDialogScript("expect-value 16385 0\nclick 20480\nexpect-value 16385 1\nkey F12\n"), 0);
  d.OpenArchive();
  EXPECT_STREQ(HostTestDialogFailures(0), "");
  // The last 1,000 of the 1,501 read; the message among them left out.
  EXPECT_EQ(d.ArchiveRecordCount(), 999);
  ASSERT_EQ(d.ArchiveGroupCount(), 999);
  EXPECT_EQ(d.ArchiveGroup(0).identDok, 1500);
  EXPECT_EQ(d.ArchiveGroup(998).identDok, 502);
  const char* row = d.ArchiveGroupRow(0);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(std::string(row).rfind("#1500\r", 0), 0u) << row;
}

TEST_F(KitchenActions, EmptyArchiveSelectsNothing) {
  CKuchnia2 d;
  // Both clicks arrive while the lists are empty, so each handler has to cope with a selection
  // that points at no row.
  ASSERT_EQ(HostTestSetDialogScript("click 20480\nclick 18432\nkey F12\n"), 0);
  d.OpenArchive();
  EXPECT_EQ(d.ArchiveGroupCount(), 0);
  EXPECT_EQ(d.ArchiveGroupRow(0), nullptr);
  EXPECT_EQ(d.ArchiveItemCount(), 0);
}

TEST_F(KitchenDisplay, EveryFourthTickReadsWhatAnotherStationAppended) {
  Append(Item(10, 1, 0, "Zupa", 1000));
  CKuchnia2 d;
  LoadKitchenDisplay(d, 0);
  ASSERT_EQ(d.RecordCountLoaded(), 1);
  Append(Item(11, 1, 0, "Pierogi", 2000));
  // Tick is called directly, without a running screen, so the fourth tick is a matter of counted
  // calls and not of elapsed time.
  for (int i = 0; i < 3; ++i) d.Tick();
  EXPECT_EQ(d.RecordCountLoaded(), 1);  // the file is looked at on the fourth tick only
  d.Tick();
  EXPECT_EQ(d.RecordCountLoaded(), 2);
}

}  // namespace
}  // namespace mesora
