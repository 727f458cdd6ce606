// Pagers: the frames of both systems on a pty peer at 9600 8N1, numbers
// the pagers can not show, the stored settings (short, malformed, commas)
// and the configuration screens.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "hostapi/host_slots.h"
#include "module/core/log.h"
#include "module/core/settings_store.h"
#include "module/inc/text_field.h"
#include "module/kitchen/pager.h"
#include "module/printing/tests/printer_folder_fixture.h"
#include "module/printing/tests/printer_peers.h"

namespace mesora {
namespace {

// Drives CallPager and the pager settings through the host's test hooks, with a pseudo-terminal
// standing in for COM2. A test stores a settings record, makes a call, then compares the return
// code, the bytes that reached the pty, the box text or the port log. The pty gathers bytes for
// the whole life of one test, so later checks either skip what came before or expect the full
// sequence. The last two tests leave the wire alone: one reads back stored and damaged settings,
// the other runs the dialogs from a script.
class Pagers : public KitchenScreens {
 protected:
  void SetUp() override {
    KitchenScreens::SetUp();
    ReopenLogPaths();
    HostTestSetDeviceTiming(5, 2000);
    HostTestDevicePortLog(1);
  }
  void TearDown() override {
    // The device hooks are undone before the base class cleans up. The pty is a member, so it is
    // still open here and closes only after COM2 has stopped pointing at it.
    HostTestSetDeviceTiming(0, 0);
    HostTestSetComDevice(2, nullptr);
    ReleaseLogPaths();
    KitchenScreens::TearDown();
  }
  // Customer pagers (or waiter pagers) on COM2, the pty.
  void Settings(int type, uint16_t options, const char* text = "", int group = 3) {
    // Both pager kinds get the same port and options, so the type alone decides which half of the
    // record a call uses. The ASSERT leaves only this helper; the calling test goes on.
    PagerSettingsRecord s;
    s.type = static_cast<int16_t>(type);
    s.customerPort = 2;
    s.customerOptions = options;
    s.waiterPort = 2;
    s.waiterOptions = options;
    s.group = static_cast<int16_t>(group);
    PutText(s.displayText, text);
    ASSERT_EQ(WritePagerSettings(&s), 0);
    HostTestSetComDevice(2, pty_.Path().c_str());
  }
  // What the pager got, once `size` bytes came (or two seconds passed).
  std::string Received(size_t size) {
    // Running out of time is no failure here: the caller gets what did come, and its comparison
    // shows what is lacking. The text returned starts from the beginning of the test.
    for (int i = 0; i < 200 && pty_.All().size() < size; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return pty_.All();
  }
  // An empty answer keeps the peer silent: it only records what is sent.
  PtyPrinter pty_{[](const std::string&) { return std::string(); }};
};

TEST_F(Pagers, Frames) {
  const std::string etx = "\x03";
  struct Case {
    const char* what;
    int type;
    uint16_t options;
    const char* text;
    int call, order, op, hall, table;
    std::string frame;
  };
  // Type 1 frames carry four digits; when both operator and table are offered, the operator wins.
  // In type 2 frames group 3 and operator 7 give 0307, then ten characters follow: "#0012_5/2"
  // takes nine, so only the K of KUCHNIA fits, and shorter content is padded with underscores.
  // Order -32768 is shown as its unsigned 16-bit value, 32768. Literals are split after \x01 and
  // the like because a hex escape would swallow the digits that follow.
  const Case cases[] = {
      {"hand out", 1, 0, "", 0, 5, 7, 2, 12, "S0005" + etx},
      {"hand out, the table offered", 1, kPagerOfferTable, "", 0, 5, 7, 2, 12, "S0012" + etx},
      {"call, the operator offered", 1, kPagerOfferOperator | kPagerOfferTable, "", 1, 5, 7, 2, 12, "\x01" "0007" + etx},
      {"the largest number", 1, 0, "", 1, 9999, 7, 2, 12, "\x01" "9999" + etx},
      {"order, table and hall", 2, kPagerSendOrder | kPagerSendHall | kPagerSendTable, "KUCHNIA", 1, 12, 7, 2, 5,
       "\x02" "0307#0012_5/2K" + etx},
      {"no options, no text", 2, 0, "", 1, 12, 7, 2, 5, "\x02" "0307__________" + etx},
      {"hand out to a waiter", 2, kPagerSendTable, "ok", 0, 12, 99, 2, 5, "\x18" "03995ok_______" + etx},
      {"an order number past 32767", 2, kPagerSendOrder, "", 1, -32768, 7, 2, 5, "\x02" "0307#32768____" + etx},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Settings(c.type, c.options, c.text);
    // The length is taken before the call, so that substr leaves only this case's frame.
    const size_t before = pty_.All().size();
    EXPECT_EQ(CallPager(c.call, c.order, c.op, c.hall, c.table, 0), kPagerSent);
    EXPECT_EQ(Received(before + c.frame.size()).substr(before), c.frame);
  }
  EXPECT_NE(std::string(HostTestDevicePortLog(0)).find("COM2 9600 8N1"), std::string::npos) << HostTestDevicePortLog(0);
}

TEST_F(Pagers, NumbersAPagerCanNotShowSendNothing) {
  struct Case {
    const char* what;
    int type, order, op;
  };
  // Even as an unsigned 16-bit value -40000 would be 25536, still more than four digits. In the
  // last case the order number is fine and operator 100 is what gets refused.
  const Case cases[] = {
      {"five digits", 1, 10000, 1},
      {"negative", 1, -40000, 1},
      {"a waiter pager above 99", 2, 5, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Settings(c.type, 0);
    // Old boxes are dropped so that the text found below belongs to this case.
    HostTestClearBoxes(0);
    EXPECT_EQ(CallPager(1, c.order, c.op, 1, 1, 1), kPagerBadNumber);
    EXPECT_NE(std::string(HostTestBoxText(0, 1)).find("poza zakresem"), std::string::npos);
  }
  // Group 70 can be stored but is refused when calling, as bad settings and not as a bad number.
  Settings(2, 0, "", 70);
  EXPECT_EQ(CallPager(1, 5, 5, 1, 1, 0), kPagerBadSettings) << "group 70";
  // The log covers all the calls of this test. It is checked besides the bytes because All() does
  // not wait for any still on their way.
  EXPECT_EQ(std::string(HostTestDevicePortLog(0)).find("open"), std::string::npos) << "no port opened";
  EXPECT_EQ(pty_.All(), "");
}

TEST_F(Pagers, TypesPortsAndQuestions) {
  Settings(0, 0);
  HostTestClearBoxes(0);
  // Answers are queued before the call, which takes them while it runs.
  HostTestQueueAnswer(0x5001);
  EXPECT_EQ(CallPager(1, 5, 1, 1, 1, 0), 0x5001) << "the box's answer";
  EXPECT_NE(std::string(HostTestBoxText(0, 1)).find("Nie jest ustawiony typ"), std::string::npos);
  Settings(5, 0);
  EXPECT_EQ(CallPager(1, 5, 1, 1, 1, 0), 3) << "type - 2";

  // The question of the options: the number typed goes; a cancel sends nothing.
  Settings(1, kPagerAskWhenHandingOut);
  HostTestQueueNumberPad(77);
  // The 77 typed replaces order 5 in the frame.
  EXPECT_EQ(CallPager(0, 5, 1, 1, 1, 1), kPagerSent);
  EXPECT_EQ(Received(6), "S0077\x03");
  HostTestQueueNumberPad(-1);
  EXPECT_EQ(CallPager(0, 5, 1, 1, 1, 1), kPagerCancelled);
  EXPECT_EQ(CallPager(1, 5, 1, 1, 1, 1), kPagerSent) << "no question when calling";
  // Two frames of six bytes make 12; the cancelled call between them has left no trace.
  EXPECT_EQ(Received(12), "S0077\x03\x01" "0005\x03");

  // A port that is not there fails; no port at all is said.
  Settings(1, 0);
  // This has to follow Settings, which points COM2 back at the pty.
  HostTestSetComDevice(2, (folder_ / "no-such-tty").c_str());
  EXPECT_EQ(CallPager(1, 5, 1, 1, 1, 0), kPagerPortFailed);
  PagerSettingsRecord s;
  ReadPagerSettings(&s);
  s.customerPort = 0;
  ASSERT_EQ(WritePagerSettings(&s), 0);
  EXPECT_EQ(CallPager(1, 5, 1, 1, 1, 0), kPagerBadSettings);
}

TEST_F(Pagers, StoredSettings) {
  PagerSettingsRecord s;
  s.type = 2;
  s.customerPort = 3;
  s.customerOptions = 0x9;
  s.customerNetwork = 1;
  PutText(s.customerAddress, "10.0.0.5");
  s.waiterPort = 4;
  s.group = 69;
  s.waiterOptions = 0xE;
  PutText(s.displayText, "A,\"B\" C");
  s.waiterNetwork = 0;
  ASSERT_EQ(WritePagerSettings(&s), 0);
  PagerSettingsRecord r;
  EXPECT_TRUE(ReadPagerSettings(&r));
  // The whole record is compared, not just the fields set above. The two ports differ, so a mix-up
  // of customer and waiter would show.
  EXPECT_EQ(std::memcmp(&r, &s, sizeof r), 0) << "commas and quotes in a text stay the text's";

  struct Case {
    const char* what;
    const char* key;
    const char* value;
    int16_t port, group;
  };
  // The first value is the port and the second the group. A bad one becomes 0 while its neighbour
  // is kept: "4,70,..." reads as port 4, group 0. The short text still yields both numbers, though
  // the read reports false.
  const Case cases[] = {
      {"short", "Syscall5010", "4,12", 4, 12},
      {"port -1", "Syscall5010", "-1,12,0,\"x\",0,\"\"", 0, 12},
      {"group 70", "Syscall5010", "4,70,0,\"x\",0,\"\"", 4, 0},
      {"not a number", "Syscall5010", "x,1,0,\"x\",0,\"\"", 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Writing the key directly gets malformed text into the store without WritePagerSettings. The
    // other keys keep what was written at the start of the test, hence type 2 and port 3 below.
    ASSERT_EQ(IniFileCall(2, "CallUser", c.key, "%s", c.value) & 0xFFFF, 0);
    EXPECT_FALSE(ReadPagerSettings(&r));
    // The unary plus hands gtest an int copy instead of a reference to the record's field.
    EXPECT_EQ(+r.waiterPort, c.port);
    EXPECT_EQ(+r.group, c.group);
    EXPECT_EQ(+r.type, 2) << "the other keys read all the same";
    EXPECT_EQ(+r.customerPort, 3);
  }
}

TEST_F(Pagers, ConfigurationScreens) {
  Settings(1, 0);
  std::filesystem::create_directories(folder_ / "pictures");
  HostTestSetPictureFolder((folder_ / "pictures").c_str());
  // Brak greys F3 and F4; the customer type's screen hides the address
  // until its network box is ticked; OK saves.
  ASSERT_EQ(HostTestSetDialogScript("png 31921.png\n"
                                    "choose 16672 0\nexpect-state 0x3D00 2 1\nexpect-state 0x3E00 2 1\n"
                                    "choose 16672 1\nexpect-state 0x3D00 2 0\n"
                                    "key F3\nexpect-state 16685 0x800 1\nclick 16683\nexpect-state 16685 0x800 0\n"
                                    "set 16685 \"192.0.2.7\"\nclick 16687\npng 31922.png\nkey F12\n"
                                    "key F12\n"),
            0);
  // The script must be in place before the dialog runs. Its first F12 accepts the inner screen,
  // the second the outer one.
  CCallUserDialog dialog;
  EXPECT_EQ(dialog.RunConfiguration(), 0);
  EXPECT_STREQ(HostTestDialogFailures(1), "");
  PagerSettingsRecord s;
  ReadPagerSettings(&s);
  EXPECT_EQ(+s.type, 1);
  EXPECT_EQ(+s.customerNetwork, 1);
  EXPECT_STREQ(s.customerAddress, "192.0.2.7");
  // The options started at 0, so this bit comes from the click on 16687.
  EXPECT_EQ(+s.customerOptions, kPagerAskWhenCalling);
  // The waiter type's screen, then cancelled: nothing saved.
  ASSERT_EQ(HostTestSetDialogScript("choose 16672 2\nkey F3\nset 16691 \"12\"\nset 16693 \"BAR\"\npng 31961.png\n"
                                    "key F12\nkey Esc\n"),
            0);
  // The inner screen is accepted with F12 and only the outer one is cancelled, so accepting the
  // inner screen alone must not store anything.
  EXPECT_EQ(CCallUserDialog().RunConfiguration(), 1);
  EXPECT_STREQ(HostTestDialogFailures(1), "");
  ReadPagerSettings(&s);
  EXPECT_EQ(+s.type, 1);
  EXPECT_EQ(+s.group, 3);
  for (const char* png : {"31921.png", "31922.png", "31961.png"})
    EXPECT_TRUE(std::filesystem::exists(folder_ / "pictures" / png)) << png;
}

}  // namespace
}  // namespace mesora
