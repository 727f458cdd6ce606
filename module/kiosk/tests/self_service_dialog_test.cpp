// The kiosk configuration's choosers and pickers: the variants'
// warehouses, groups and categories, the background colour and the styles,
// the pictures folder, the delivery-cost product and the e-mail settings'
// dialogs, each through the host's chooser and kept by OK.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/kiosk/self_service_config.h"
#include "module/kiosk/self_service_dialog.h"
#include "module/kiosk/tests/kiosk_fixture.h"

namespace mesora::test {
namespace {

class SelfServiceChoosersTest : public KioskTest {
 protected:
  void SetUp() override {
    KioskTest::SetUp();
    HostTestQueueChooserAnswer(nullptr);
    HostTestKioskChooserLog(1);
  }
  void TearDown() override {
    HostTestQueueChooserAnswer(nullptr);
    KioskTest::TearDown();
  }
  static void Answers(std::initializer_list<const char*> answers) {
    for (const char* a : answers) HostTestQueueChooserAnswer(a);
  }
};

TEST_F(SelfServiceChoosersTest, ChoicesOfEveryChooserAreKeptByOk) {
  Answers({"0,3", "2,449", "4,8191", "0x102030", "Arial,14b", "/srv/zdjęcia kiosku", "1", "0"});
  HostTestSetDialogScript(
      "click 16713\n"  // variant 2 on
      "click 16677\n"  // variant 1's warehouses
      "click 16683\n"  // variant 2's groups
      "click 16675\n"  // variant 1's categories
      "click 16787\n"  // background colour of style 1
      "click 16790\n"  // style 2
      "click 16794\n"  // pictures folder
      "click 16829\n"  // the mail account
      "click 16828\n"  // the export fields, cancelled
      "expect-text 16795 \"/srv/zdjęcia kiosku\"\n"
      "end 20481\n");
  ASSERT_EQ(RunSelfServiceConfiguration(), 0);
  EXPECT_STREQ(HostTestDialogFailures(0), "");
  const std::string log = HostTestKioskChooserLog(1);
  EXPECT_NE(log.find("flags 0 100\nflags 1 450\ncategories 472\n"), std::string::npos) << log;
  EXPECT_NE(log.find("folder Wskaż folder ze zdjęciami produktów...\n"), std::string::npos) << log;
  EXPECT_NE(log.find("zk.ini\nmail 0 "), std::string::npos) << log;

  SelfServiceConfig r;
  SelfServiceTexts texts;
  ASSERT_EQ(ReadWriteSelfServiceConfig(-1, &r, &texts), 0);
  for (int n = 0; n < 100; ++n) EXPECT_EQ(+r.warehouses[0][n], n == 0 || n == 3 ? 1 : 0) << n;
  for (int n = 0; n < 450; ++n) EXPECT_EQ(+r.groups[1][n], n == 2 || n == 449 ? 1 : 0) << n;
  uint8_t categories[8192] = {};
  ASSERT_EQ(HostReadWriteDataItem(-1, CategoryItemOfVariant(1), categories, sizeof categories), 8192);
  // Categories 4 and 8191: bits 32772 and 40959, and no other.
  int set = 0;
  for (uint8_t byte : categories) set += __builtin_popcount(byte);
  EXPECT_EQ(set, 2);
  EXPECT_EQ((categories[32772 / 8] >> (32772 % 8)) & 1, 1);
  EXPECT_EQ((categories[40959 / 8] >> (40959 % 8)) & 1, 1);
  // The colour as the style's background part; the other parts the defaults.
  EXPECT_STREQ(r.style[0], ",12b,85%,#000080,&102030");
  EXPECT_STREQ(r.style[1], "Arial,14b,85%,#800000");
  EXPECT_STREQ(r.picturesFolder, "/srv/zdjęcia kiosku"_mz);
}

TEST_F(SelfServiceChoosersTest, CancelledChoosersChangeNothing) {
  // The warehouses' and the groups' choosers are the host's dialog:
  // cancelled by its key.
  HostTestSetDialogScript(
      "click 16713\n"
      "click 16687\nclick 20482\n"
      "click 16673\nclick 20482\n"
      "click 16794\n"
      "click 16792\n"
      "end 20481\n");
  ASSERT_EQ(RunSelfServiceConfiguration(), 0);
  EXPECT_STREQ(HostTestDialogFailures(1), "");
  SelfServiceConfig r;
  SelfServiceTexts texts;
  ASSERT_EQ(ReadWriteSelfServiceConfig(-1, &r, &texts), 0);
  uint16_t none[101] = {};
  EXPECT_EQ(std::memcmp(r.warehouses[1], none, sizeof none), 0);
  EXPECT_STREQ(r.picturesFolder, "OBRAZY");
  EXPECT_STREQ(r.style[2], ",10n,85%,#800000");
}

// No product chosen for the delivery cost: the one set is dropped only
// when the manager says so.
TEST_F(SelfServiceChoosersTest, DeliveryProductKeptUnlessDropped) {
  SelfServiceConfig c;
  SelfServiceTexts texts;
  ReadWriteSelfServiceConfig(-1, &c, &texts);
  c.activeVariants = 1;
  c.deliveryProduct = 77;
  c.deliveryWarehouse = 2;
  ASSERT_EQ(ReadWriteSelfServiceConfig(0, &c, &texts), 0);
  for (const int answer : {7, 6}) {
    HostTestQueueAnswer(answer);
    HostTestSetDialogScript("click 16775\nend 20481\n");
    ASSERT_EQ(RunSelfServiceConfiguration(), 0);
    SelfServiceConfig r;
    ASSERT_EQ(ReadWriteSelfServiceConfig(-1, &r, &texts), 0);
    EXPECT_EQ(r.deliveryProduct, answer == 6 ? 0 : 77) << answer;
  }
}

}  // namespace
}  // namespace mesora::test
