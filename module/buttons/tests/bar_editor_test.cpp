// The bar editor on its template: placing commands, the spacer, the pages
// of the command list, "Czyść", OK and Cancel.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/buttons/bar_editor.h"
#include "module/buttons/button_bars.h"
#include "module/buttons/order_commands.h"
#include "module/orders/tests/order_fixture.h"
#include "platform/canvas.h"

namespace mesora::test {
namespace {

// The parent of the binary directory. The script's png line and LoadPng must use the same folder,
// or the test cannot find the picture it has just written.
std::string PictureFolder() { return std::string(MESORA_BIN_DIR) + "/.."; }

// Each test edits layout_, a private copy of the default layout. The current layout is shared by
// the whole process, so it is saved before the test and put back after it, even when the test has
// changed it.
class BarEditorTest : public OrderDialogTest {
 protected:
  void SetUp() override {
    OrderDialogTest::SetUp();
    std::memcpy(saved_, CurrentButtonBarLayout(), sizeof saved_);
    std::memcpy(layout_, DefaultButtonBarLayout(), sizeof layout_);
  }
  void TearDown() override {
    std::memcpy(CurrentButtonBarLayout(), saved_, sizeof saved_);
    OrderDialogTest::TearDown();
  }
  // Plays the script through the editor on layout_ and returns the editor's answer, 1 for OK and 0
  // for Cancel. The checks are EXPECT because ASSERT needs a function returning void.
  int Run(const std::string& script) {
    HostTestSetDialogScript(nullptr);
    EXPECT_EQ(HostTestSetDialogScript(script.c_str()), 0);
    const int answer = editor_.EditButtonBarLayout(layout_);
    EXPECT_STREQ(HostTestDialogFailures(0), "");
    return answer;
  }
  CZamowienieEdytorPrzyciskow editor_;
  int32_t layout_[kBarLayoutSize];
  int32_t saved_[kBarLayoutSize];
};

TEST_F(BarEditorTest, PlacingAtTheFirstPositionGoesOnToTheNextSet) {
  // In the scripts "\x01" and "c" are separate literals, since a hex escape takes in every hex
  // digit after it: "\x01c" would be the single character 0x1C.
  HostTestSetPictureFolder(PictureFolder().c_str());
  // Set 6 ("Rząd 6"), its first position, the second command of the list.
  EXPECT_EQ(Run("expect-text 17666 \"\x01" "c\x01" "Wyjście\"\n"
                "click 17750\nclick 17735\nclick 17667\n"
                // The selection is on position 8 of set 0, which is shown.
                "expect-text 17743 \"\x01" "c\x01" "Wyjście\"\nexpect-text 17735 \"\x01" "c\x01" "Waga przez kod\"\n"
                "png bar_editor.png\nclick 20481\n"),
            1);
  HostTestSetPictureFolder(nullptr);
  // A layout holds nine positions per set and stores command numbers from 1, with 0 for an empty
  // position. Set 6, position 0 is therefore index 45, and the second row gives 2.
  EXPECT_EQ(layout_[5 * 9 + 0], 2);
  // Placing moves the selection one position down. Below position 0 it goes to position 8 of the
  // next set, and from the last set back to set 0.
  EXPECT_EQ(editor_.CurrentSet(), 0);
  EXPECT_EQ(editor_.CurrentPosition(), 8);
  const platform::Image p = platform::Image::LoadPng(PictureFolder() + "/bar_editor.png");
  ASSERT_FALSE(p.Empty());
  EXPECT_EQ(p.Width(), 100 * 9);
}

TEST_F(BarEditorTest, PagesAndTheSpacer) {
  // Page two's first row is command 21; the last page's row 95 the spacer,
  // which empties the position it is put on.
  EXPECT_EQ(Run("click 17707\nexpect-text 17666 \"\x01" "c\x01" "Karta rabatowa\"\nclick 17665\n"
                "click 17708\nexpect-state 17697 0x800 1\nexpect-text 17696 \"\x01" "c\x01" "(odstęp)\"\n"
                "click 17695\nexpect-text 17742 \"\"\n"
                "click 17705\nexpect-text 17666 \"\x01" "c\x01" "Wyjście\"\nclick 20481\n"),
            1);
  // The selection starts at position 8. Command 21 goes there, the spacer writes 0 at 7, and the
  // selection ends on 6.
  EXPECT_EQ(layout_[8], 21);
  EXPECT_EQ(layout_[7], 0);
  EXPECT_EQ(editor_.CurrentPosition(), 6);
}

TEST_F(BarEditorTest, ClearEmptiesThenRestoresAndCancelKeeps) {
  const struct {
    const char* script;
    int answer;
    bool empty;
  } cases[] = {
      {"click 17755\nexpect-text 17735 \"\"\nclick 20481\n", 1, true},
      {"click 17755\nclick 17755\nexpect-text 17735 \"\x01" "c\x01" "Waga przez kod\"\nclick 20481\n", 1, false},
      {"click 17755\nclick 17735\nclick 17669\nclick 20482\n", 0, false},
  };
  // The editor object is shared by the cases, so only the layout is set back to the default before
  // each one.
  for (const auto& c : cases) {
    std::memcpy(layout_, DefaultButtonBarLayout(), sizeof layout_);
    EXPECT_EQ(Run(c.script), c.answer) << c.script;
    int32_t zeros[kBarLayoutSize] = {};
    EXPECT_EQ(std::memcmp(layout_, c.empty ? zeros : DefaultButtonBarLayout(), sizeof layout_), 0) << c.script;
  }
  // The module's own entry works on the current layout.
  std::memcpy(CurrentButtonBarLayout(), DefaultButtonBarLayout(), sizeof layout_);
  // Set directly and not through Run, which would edit layout_ in place of the current layout.
  HostTestSetDialogScript("click 17755\nclick 20481\n");
  EXPECT_EQ(RunButtonBarEditor(), 1);
  EXPECT_EQ(CurrentButtonBarLayout()[0], 0);
}

// Rows count from 0 and commands from 1: rows 0 to 94 are commands 1 to 95, and row 95 is the
// spacer. A row's text is caption, "\r", tooltip, "\r", with "\n" for line breaks inside either
// part. A row past the end gives an empty string, not null.
TEST(BarEditorRows, CaptionAndTooltipPerRowAndTheSpacerLast) {
  CZamowienieEdytorPrzyciskow editor;
  EXPECT_EQ(CZamowienieEdytorPrzyciskow::RowCount(), 96);
  EXPECT_EQ(std::string(editor.RowText(0)),
            std::string("\001c\001Wyjście"_mz) + "\r" + "Opuszczenie\nbieżącego\nzamówienia"_mz + "\r");
  EXPECT_EQ(std::string(editor.RowText(94)), std::string("\001c\001Które\ndrukarki"_mz) + "\r\r");
  EXPECT_EQ(std::string(editor.RowText(95)), std::string("\r(odstęp)\r"_mz));
  EXPECT_STREQ(editor.RowText(96), "");
}

}  // namespace
}  // namespace mesora::test
