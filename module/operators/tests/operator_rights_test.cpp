// The operator rights dialog: the page shown and remembered, the boxes as
// the rights words' bits, "Wszystko" on a page, and its picture.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "hostapi/host_slots.h"
#include "module/core/tests/log_fixture.h"
#include "module/operators/operator_rights.h"
#include "module/templates/templates.h"

namespace {

using namespace mesora;

class Rights : public test::DataFolderTest {
 protected:
  void SetUp() override {
    DataFolderTest::SetUp();
    ASSERT_EQ(HostSetTemplateBlock(GetDialogTemplateBlock()), 0);
    HostTestSetDialogScript(nullptr);
  }
  void TearDown() override {
    HostTestSetDialogScript(nullptr);
    DataFolderTest::TearDown();
  }
};

TEST_F(Rights, BoxesAreTheWordsBitsPageByPage) {
  // The dialog opens on the page left shown last: page 1 left shown
  // first, whatever ran before.
  {
    RightsBlock scratch{};
    ASSERT_EQ(HostTestSetDialogScript("click 0x4701\nclick 20481\n"), 0);
    ASSERT_EQ(EditOperatorRights(&scratch, "Anna"), dialogs::kOk);
  }
  RightsBlock block{};
  block.pages[2].word = 0x0400;  // needs the manager
  const std::filesystem::path pictures = std::filesystem::path(MESORA_BIN_DIR) / "pictures";
  std::filesystem::create_directories(pictures);
  HostTestSetPictureFolder(pictures.string().c_str());
  // Page 1 first: its boxes shown, the others hidden; page 3 chosen, its
  // last box is the manager's consent; "Wszystko" fills page 4.
  ASSERT_EQ(HostTestSetDialogScript("expect-text 0 \"Uprawnienia dla operatora Anna\"\n"
                                    "expect-state 0x4610 0x800 0\nexpect-state 0x4630 0x800 1\n"
                                    "click 0x4703\nexpect-state 0x4630 0x800 0\nexpect-state 0x4610 0x800 1\n"
                                    "expect-value 0x463A 1\nclick 0x4630\npng 31854.png\n"
                                    "click 0x4704\nkey F10\nclick 20481\n"),
            0);
  EXPECT_EQ(EditOperatorRights(&block, "Anna"), dialogs::kOk);
  HostTestSetPictureFolder(nullptr);
  EXPECT_STREQ(HostTestDialogFailures(0), "");
  EXPECT_EQ(block.pages[2].word, 0x0401);
  EXPECT_EQ(block.pages[3].word, 0xFFFF);
  EXPECT_EQ(block.pages[0].word, 0);
  EXPECT_GT(std::filesystem::file_size(pictures / "31854.png"), 1000u);
  // The page left shown opens next time; "Wszystko" again empties it.
  ASSERT_EQ(HostTestSetDialogScript("expect-state 0x4640 0x800 0\nkey F10\nclick 20481\n"), 0);
  EXPECT_EQ(EditOperatorRights(&block, "Anna"), dialogs::kOk);
  EXPECT_STREQ(HostTestDialogFailures(0), "");
  EXPECT_EQ(block.pages[3].word, 0);
  // Cancel keeps the block.
  ASSERT_EQ(HostTestSetDialogScript("key F10\nkey Esc\n"), 0);
  EXPECT_EQ(EditOperatorRights(&block, "Anna"), dialogs::kCancel);
  EXPECT_EQ(block.pages[3].word, 0);
}

}  // namespace
