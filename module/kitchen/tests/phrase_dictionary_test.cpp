// The phrase dictionary in WYRAZY.INI (counts, pages, bad values, commas,
// long phrases), its buttons on the message screens, the message to the
// kitchen on its printers and display, and the kitchen printers' choice.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hostapi/host_slots.h"
#include "module/core/log.h"
#include "module/core/opcje.h"
#include "module/core/register_catalogue.h"
#include "module/kitchen/kuchnia.h"
#include "module/kitchen/kitchen_message.h"
#include "module/printing/phrase_dictionary.h"
#include "module/printing/print_preview.h"
#include "module/printing/tests/printer_folder_fixture.h"
#include "module/kitchen/tests/kitchen_peers.h"

namespace mesora {
namespace {

using namespace kitchentest;

// Sets up the kitchen folder through the base first, then the log paths, the device timing and the
// picture folder that the scripts' png lines write to. TearDown undoes its own steps before it
// calls the base, because folder_ comes from there.
class Dictionary : public KitchenScreens {
 protected:
  void SetUp() override {
    KitchenScreens::SetUp();
    ReopenLogPaths();
    HostTestSetDeviceTiming(5, 2000);
    std::filesystem::create_directories(folder_ / "pictures");
    HostTestSetPictureFolder((folder_ / "pictures").c_str());
  }
  void TearDown() override {
    HostTestSetDeviceTiming(0, 0);
    ReleaseLogPaths();
    KitchenScreens::TearDown();
  }
  // Keys are numbered from 1 while Phrase counts from 0, so Wyraz3=p3 is read back as Phrase(0,
  // 2). The number of lines need not match the group's Ilosc: group 3 below has 90 phrases under a
  // count of 200.
  static std::string Phrases(int count, const char* prefix = "p") {
    std::string out;
    for (int i = 1; i <= count; ++i) out += "Wyraz" + std::to_string(i) + "=" + prefix + std::to_string(i) + "\n";
    return out;
  }
  void Script(const std::string& s) { ASSERT_EQ(HostTestSetDialogScript(s.c_str()), 0); }
};

// Five groups check how a stored count turns into buttons. The expected sizes are whole pages of
// 14 with at least one empty button: 3 phrases give 14, a full page of 14 gives 28, and 200 read
// as 84 gives 98. The fifth group is not in the file and still gets one page and a name.
TEST_F(Dictionary, GroupsAsStored) {
  const std::string longPhrase(1500, 'a');
  Write("WYRAZY.INI", "[Grupa1]\nNazwa=Zupy\nIlosc=3\n" + Phrases(3) +
                          "[Grupa2]\nIlosc=14\n" + Phrases(14) +
                          "[Grupa3]\nIlosc=200\n" + Phrases(90) +
                          "[Grupa4]\nIlosc=x\nWyraz1=p1\nWyraz2=Bez soli, bez pieprzu\nWyraz3=" + longPhrase +
                          "\nWyraz4=p4\nWyraz5=p5\n");
  SlownikNapisow d;
  struct Case {
    int group;
    size_t buttons;
    const char* name;
  };
  const Case cases[] = {{0, 14, "Zupy"}, {1, 28, "Grupa2"}, {2, 98, "Grupa3"}, {3, 14, "Grupa4"}, {4, 14, "Grupa5"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.group);
    EXPECT_EQ(d.Group(c.group).phrases.size(), c.buttons);
    // The name carries one more character in front of the stored text; substr(1) takes it off
    // before the comparison.
    EXPECT_EQ(d.Group(c.group).name.substr(1), c.name);
  }
  EXPECT_EQ(d.Phrase(0, 2), "p3");
  EXPECT_EQ(d.Phrase(0, 3), "");
  EXPECT_EQ(d.Phrase(2, 83), "p84") << "200 read as 84";
  EXPECT_EQ(d.Phrase(2, 84), "");
  EXPECT_EQ(d.Phrase(3, 1), "Bez soli, bez pieprzu") << "read whole, commas and all";
  EXPECT_EQ(d.Phrase(3, 4), "p5") << "a count that is not a number: the phrases stored";
  EXPECT_EQ(d.Phrase(3, 2).size(), kMaxPhrase);
  // Nothing changed: nothing written, the long phrase stays whole on disk.
  const std::string before = Text("WYRAZY.INI");
  // The object holds 84 phrases and a shortened long phrase here, yet saving must leave Ilosc=200
  // and all 1500 characters in the file.
  EXPECT_EQ(d.SaveAll(), 0);
  const std::string after = Text("WYRAZY.INI");
  EXPECT_NE(after.find(longPhrase), std::string::npos);
  EXPECT_NE(after.find("Ilosc=200"), std::string::npos);
  EXPECT_NE(after.find("Ilosc=5"), std::string::npos) << "the count that was not a number mended";
}

// Phrase buttons count from 17920, so 17923 is the fourth; it is empty and takes the field's text
// as Wyraz4. Group buttons count from 17940. The phrase " na wynos" begins with a space and the
// text "Kelner 5 " ends with one, which are the two cases where one more space would be doubled.
TEST_F(Dictionary, PhraseButtonsOnTheMessageScreen) {
  Write("WYRAZY.INI", "[Grupa1]\nIlosc=3\nWyraz1=bez soli\nWyraz2= na wynos\nWyraz3=szybko\n"
                      "[Grupa2]\nIlosc=2\nWyraz1=x\nWyraz2=y\n");
  std::string text;
  // A space goes between the text and a phrase, never a second one; an
  // empty button learns the text; a group button switches the group.
  Script("set 0x4559 \"Zupa\"\nclick 17920\nexpect-text 0x4559 \"Zupa bez soli\"\nclick 17921\n"
         "expect-text 0x4559 \"Zupa bez soli na wynos\"\nset 0x4559 \"Kelner 5 \"\nclick 17922\n"
         "expect-text 0x4559 \"Kelner 5 szybko\"\nclick 17923\npng 31846.png\n"
         "click 17941\nexpect-text 17920 \"x\"\nclick 20481\n");
  EXPECT_EQ(AskKitchenMessage(&text), 0) << "no message printer";
  EXPECT_STREQ(HostTestDialogFailures(1), "");
  EXPECT_EQ(text, "Kelner 5 szybko");
  const std::string ini = Text("WYRAZY.INI");
  EXPECT_NE(ini.find("Wyraz4=Kelner 5 szybko"), std::string::npos) << ini;
  EXPECT_NE(ini.find("Ilosc=4"), std::string::npos) << ini;

  // Delete mode: the group's question clears it, its count becomes 0; the
  // answer of the screen does not matter.
  Script("click 17947\nanswer 0x5009\nclick 17940\nkey Esc\n");
  EXPECT_EQ(AskKitchenMessage(&text), -1);
  // A new object reads the file again, so these checks see what was stored and not what the screen
  // held.
  SlownikNapisow d;
  EXPECT_EQ(d.Phrase(0, 0), "");
  EXPECT_NE(Text("WYRAZY.INI").find("Ilosc=0"), std::string::npos) << Text("WYRAZY.INI");
  EXPECT_EQ(d.Phrase(1, 0), "x") << "the other group untouched";
}

TEST_F(Dictionary, KeypadDictionaryScreen) {
  Write("wyrazy.ini", "[Grupa1]\nIlosc=1\nWyraz1=Na zakupy\n");
  Script("click 17920\npng 32187.png\nclick 20481\n");
  EXPECT_EQ(WriteWithDictionary("", 40), "Na zakupy");
  Script("set 0x4559 \"abc\"\nclick 0x455A\nexpect-text 0x4559 \"\"\nclick 20482\n");
  // Cancel gives an empty string, not the text the screen was opened with.
  EXPECT_EQ(WriteWithDictionary("x", 40), "");
  EXPECT_STREQ(HostTestDialogFailures(1), "");
  for (const char* png : {"32187.png"}) EXPECT_TRUE(std::filesystem::exists(folder_ / "pictures" / png));
}

// Printer indexes are bits of the record's mask: printers 0 and 11 give 1 + 0x800 = 0x801. The
// 60-letter text reaches both printers whole, while the display's record keeps its first 40
// letters and a message box has to mention that limit.
TEST_F(Dictionary, MessageToTheKitchenPrintersAndDisplay) {
  TcpSink a, b;
  TcpKitchenPrinter(0, a.Port(), kPrinterActive | kRoleMessage);
  TcpKitchenPrinter(11, b.Port(), kPrinterActive | kRoleMessage);
  Write("DrukKuch.ini", "[Drukarka0]\nNaglowekMessage=\"M:\"\nStopkaMessage=\";\"\n"
                        "[Drukarka11]\nNaglowekMessage=\"M:\"\nStopkaMessage=\";\"\n");
  KitchenDisplay(true);
  HostTestClearBoxes(0);
  const std::string longText(60, 'w');
  // Both message printers ticked at the start; printer 2 has no message role.
  Script("expect-state 16642 2 1\nset 0x4559 \"" + longText + "\"\npng 31846-printers.png\nclick 20481\n");
  KitchenMessageOrder o;
  o.table = 5;
  o.orderNumber = 12;
  EXPECT_EQ(PrintKitchenMessage(o), 0);
  EXPECT_STREQ(HostTestDialogFailures(1), "");
  EXPECT_EQ(a.Received(1, 1), "M:" + longText + "\n;");
  EXPECT_EQ(b.Received(1, 1), "M:" + longText + "\n;");
  EXPECT_NE(std::string(HostTestBoxText(0, 1)).find("40"), std::string::npos) << "the display's cut is said";
  const std::vector<KitchenItemRecord> r = KitchenRecords();
  ASSERT_EQ(r.size(), 1u) << "one record for all the printers";
  EXPECT_EQ(+r[0].printerMask, 0x801);
  EXPECT_EQ(+r[0].messageMark, 1);
  EXPECT_EQ(std::string(r[0].notes), longText.substr(0, 40));
  // Cancelled: nothing.
  Script("click 20482\n");
  EXPECT_EQ(PrintKitchenMessage(o), 1);
  EXPECT_EQ(KitchenRecords().size(), 1u);
}

// Boxes count from 16640 and buttons from 16656 with printer numbers starting at 1, so 16657 is
// bit 0 and 16651 is the box of bit 10. From the preset {0, 4, 9, 11} the click on 16657 takes out
// 0, the two on 16668 leave 11 as it was, and 16651 adds 10, which was not in the preset.
TEST_F(Dictionary, KitchenPrintersChosenOnTheirButtons) {
  for (int p : {0, 4, 9, 11}) TcpKitchenPrinter(p, DeadPort(), kPrinterActive | kRoleKitchen);
  // The preset ticks every kitchen printer; the buttons of 1 and 12 untick
  // and tick them; the boxes of 10-12 count like the others.
  Script("click 16657\nclick 16668\nclick 16668\nclick 16651\nclick 20481\n");
  EXPECT_EQ(ChooseKitchenPrinters(kRoleKitchen, 1, -1), (1 << 4) | (1 << 9) | (1 << 11) | (1 << 10));
  EXPECT_STREQ(HostTestDialogFailures(1), "");
  Script("click 20482\n");
  EXPECT_EQ(ChooseKitchenPrinters(kRoleKitchen, 1, -1), -1);
}

}  // namespace
}  // namespace mesora
