// The shared warnings, folders and text comparison.
#include <gtest/gtest.h>

#include <string>

#include "hostapi/host_slots.h"
#include "module/core/tests/log_fixture.h"
#include "module/operators/screen_services.h"

namespace {

using namespace mesora;

class ScreenServices : public test::DataFolderTest {
 protected:
  void SetUp() override {
    DataFolderTest::SetUp();
    // The test counts exactly three boxes and reads them by index from 0, so boxes left from
    // earlier must be gone first.
    HostTestClearBoxes(0);
  }
};

TEST_F(ScreenServices, WarningsFoldersAndComparison) {
  ShowOrderOfOtherOperator();
  ShowNoTableRights();
  ShowNoBillAtTable(12);
  ASSERT_EQ(HostTestBoxCount(0), 3);
  EXPECT_STREQ(HostTestBoxText(0, 1), "To zamówienie zostało utworzone\nprzez innego operatora!");
  EXPECT_STREQ(HostTestBoxText(1, 1), "Nie masz uprawnień\ndo obsługi tego stolika!");
  EXPECT_STREQ(HostTestBoxText(2, 1), "Na stoliku 12 nie otwarto\njeszcze żadnego rachunku!");
  // The second argument picks the part of the box: 0 is its title, 1 its message.
  EXPECT_STREQ(HostTestBoxText(2, 0), "Uwaga");
  char16_t folder[512], pictures[512];
  ASSERT_GT(GetPluginFolder(folder, 512), 0);
  ASSERT_GT(GetPicturesFolder(pictures, 512), 0);
  const std::u16string f(folder), p(pictures);
  EXPECT_EQ(p.substr(0, f.size()), f);
  // The + 1 steps over the one separator between the plugin folder and OBRAZKI, whichever
  // character it is.
  EXPECT_EQ(p.substr(f.size() + 1), u"OBRAZKI");
  // Four characters cannot hold the path, so a negative result is expected here instead of a
  // length.
  EXPECT_LT(GetPluginFolder(folder, 4), 0);
  EXPECT_LT(CompareTexts("Anna", "Bartek"), 0);
  EXPECT_EQ(CompareTexts("Anna", "Anna"), 0);
  // A null text is accepted and sorts before "b".
  EXPECT_GT(CompareTexts("b", nullptr), 0);
}

}  // namespace
