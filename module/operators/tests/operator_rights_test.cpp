// The operator rights dialog: the page shown and remembered, the boxes as
// the rights words' bits, "Wszystko" on a page, and its picture.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "hostapi/host_slots.h"
#include "module/core/tests/log_fixture.h"
#include "module/operators/operator_rights.h"
#include "module/templates/templates.h"
#include "module/inc/tests/script_used_up.h"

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

// Every control of the dialog pressed from an empty block: a tab shows its
// page alone and is the page opened next time, a box is its bit of that
// page's word, "Wszystko" fills or empties the page shown; none of them ends
// the screen, only OK (the block kept) and Anuluj or Esc (the block as it was).
TEST_F(Rights, EveryControlDoesItsOwnAndOnlyOkAndCancelEnd) {
  struct Case {
    std::string what;
    std::string script;  // the dialog still shows its title after it
    int end;             // 20481 OK, 20482 Anuluj, 0 Esc
    int page;            // 1-9: the page whose word changes and opens next time
    uint16_t word;       // that page's word afterwards (the others stay 0)
  };
  auto tab = [](int page) { return "click " + std::to_string(kRightsFirstTab + page - 1) + "\n"; };
  auto shownAlone = [](int page) {
    std::string s;
    for (int p = 1; p <= 9; ++p)
      s += "expect-state " + std::to_string(RightsBoxId(p, 0)) + " 0x800 " + (p == page ? "0" : "1") + "\n";
    return s;
  };
  std::vector<Case> cases;
  for (int page = 1; page <= 9; ++page) {
    const std::string p = std::to_string(page);
    cases.push_back({"tab " + p, tab(page) + shownAlone(page), 20481, page, 0});
    for (int bit = 0; bit < kRightsBoxes[page - 1]; ++bit)
      cases.push_back({"page " + p + " box " + std::to_string(bit),
                       tab(page) + "click " + std::to_string(RightsBoxId(page, bit)) + "\nexpect-value " +
                           std::to_string(RightsBoxId(page, bit)) + " 1\n",
                       20481, page, static_cast<uint16_t>(1u << bit)});
    const std::string last = std::to_string(RightsBoxId(page, kRightsBoxes[page - 1] - 1));
    cases.push_back({"Wszystko on page " + p, tab(page) + "key F10\nexpect-value " + last + " 1\n", 20481, page, 0xFFFF});
    cases.push_back({"Wszystko twice on page " + p, tab(page) + "click 17408\nclick 17408\nexpect-value " + last + " 0\n",
                     20481, page, 0});
  }
  cases.push_back({"Anuluj keeps the block", tab(4) + "click " + std::to_string(RightsBoxId(4, 2)) + "\nkey F10\n",
                   20482, 1, 0});
  cases.push_back({"Esc keeps the block", tab(6) + "key F10\n", 0, 1, 0});
  const std::string title = "expect-text 0 \"Uprawnienia dla operatora Anna\"\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Page 1 left shown first.
    RightsBlock start{};
    HostTestSetDialogScript(nullptr);
    ASSERT_EQ(HostTestSetDialogScript("click 0x4701\nclick 20481\n"), 0);
    ASSERT_EQ(EditOperatorRights(&start, "Anna"), dialogs::kOk);
    RightsBlock block{};
    const std::string end = c.end == 0 ? "key Esc\n" : "click " + std::to_string(c.end) + "\n";
    ASSERT_EQ(HostTestSetDialogScript((title + c.script + title + end).c_str()), 0);
    EXPECT_EQ(EditOperatorRights(&block, "Anna"), c.end == 20481 ? dialogs::kOk : dialogs::kCancel);
    EXPECT_STREQ(test::FailuresWithScriptLeftOver(), "");
    for (int p = 1; p <= 9; ++p)
      EXPECT_EQ(block.pages[p - 1].word, p == c.page ? c.word : 0) << "page " << p;
    // The page opened next time: the one left shown (a cancelled screen
    // leaves it too).
    const int next = c.end == 20481 ? c.page : 0;
    if (next == 0) continue;
    ASSERT_EQ(HostTestSetDialogScript((shownAlone(next) + "click 20482\n").c_str()), 0);
    EXPECT_EQ(EditOperatorRights(&block, "Anna"), dialogs::kCancel);
    EXPECT_STREQ(HostTestDialogFailures(0), "");
  }
}

}  // namespace
