// The host's caption button and background text: their faces and texts
// painted, and the texts following the control's caption in a running
// dialog.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host/lodrik/dialogs/dialog_host.h"
#include "host/lodrik/core/lodrik.h"
#include "host/lodrik/dialogs/templates.h"
#include "host/lodrik/tests/dialogs_fixture_block.h"
#include "hostapi/dialogs.h"
#include "hostapi/lodrik_exports.h"
#include "hostapi/mazovia.h"
#include "hostapi/window_widgets.h"
#include "platform/canvas.h"

namespace {

// Dark pixels (the ink of a black text) in a part of a picture.
int Ink(platform::Canvas& c, const RECT& r) {
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) n += (c.Pixel(x, y) & 0xFF) < 0x60 && ((c.Pixel(x, y) >> 8) & 0xFF) < 0x60;
  return n;
}

// The lowest row of a picture's part with a pixel unlike the colour.
int LowestRowUnlike(platform::Canvas& c, const RECT& r, COLORREF colour) {
  for (int y = r.bottom - 1; y >= r.top; --y)
    for (int x = r.left; x < r.right; ++x)
      if (c.Pixel(x, y) != colour) return y;
  return -1;
}

TEST(CaptionButton, FaceMainTextAboveTheSecondAndBothFitTheButton) {
  OvNapisButton b(16600, "12", static_cast<int>(0x80000004u));
  b.SetColours(0xFFFF00, RGB(0, 0, 0));
  platform::FontDescription big, small;
  big.height = 26;
  small.height = 10;
  b.SetFont(0, big);
  b.SetFont(1, small);
  EXPECT_EQ(b.MainText(), "12");
  EXPECT_EQ(b.SecondText(), "");
  b.SetText("2*PIZ1", "ILOŚĆ: 2"_mz);
  EXPECT_EQ(b.MainText(), "2*PIZ1");
  EXPECT_EQ(b.SecondText(), "ILOŚĆ: 2"_mz);
  char text[64];
  EXPECT_EQ(b.GetText(text, sizeof text, 30, 2), 1);
  EXPECT_EQ(std::string(text), "2*PIZ1\nILOŚĆ: 2"_mz);

  // A button of two rows, as the order window's (40 pixels high): 26 points
  // are more than that, so both fonts shrink until the two lines fit.
  platform::Canvas canvas(300, 40);
  HostControlObject& control = b;
  control.Paint(canvas, RECT{0, 0, 300, 40});
  EXPECT_EQ(canvas.Pixel(150, 2), RGB(0, 0xFF, 0xFF)) << "the cyan face";
  const int upper = Ink(canvas, RECT{2, 2, 298, 22}), lower = Ink(canvas, RECT{2, 26, 298, 38});
  EXPECT_GT(upper, 40) << "the main text";
  EXPECT_GT(lower, 10) << "the second text";
  EXPECT_GT(upper, lower) << "the main text in the larger font";
  EXPECT_EQ(Ink(canvas, RECT{200, 2, 298, 38}), 0) << "left-aligned";

  // Right-aligned the same texts end at the right.
  b.SetAlignment(DT_RIGHT);
  b.SetText("12.50", nullptr);
  platform::Canvas right(300, 40);
  control.Paint(right, RECT{0, 0, 300, 40});
  EXPECT_EQ(Ink(right, RECT{2, 2, 150, 38}), 0);
  EXPECT_GT(Ink(right, RECT{200, 2, 298, 38}), 20);
  // Pressed, the frame is sunk: the top-left edge is dark.
  b.SetState(kButtonPressed);
  platform::Canvas pressed(300, 40);
  control.Paint(pressed, RECT{0, 0, 300, 40});
  EXPECT_NE(pressed.Pixel(0, 0), right.Pixel(0, 0));
}

TEST(BackgroundText, WindowsAndUtf8TextsInTheirColourAtTheBottom) {
  OvBackgroundText t(26024, "", 0xC0C0C0);
  EXPECT_EQ(t.Text(), "");
  t.SetText("Wybierz docelowy stolik \xB3\xF3\x64\x9F");  // "łódź" in the Windows code page
  EXPECT_EQ(t.Text(), "Wybierz docelowy stolik łódź");
  t.SetText("\xEF\xBB\xBFRabat:\n10.00%");
  EXPECT_EQ(t.Text(), "Rabat:\n10.00%");
  char text[64];
  EXPECT_EQ(t.GetText(text, sizeof text, 30, 2), 1);
  EXPECT_STREQ(text, "Rabat:\n10.00%");

  // The hall plan's hint: format 9 (centred, at the bottom), dark ink.
  t.SetText("Brak");
  t.SetTextFormat(DT_CENTER | DT_BOTTOM);
  t.SetTextColour(RGB(0, 0, 0));
  platform::FontDescription font;
  font.height = 20;
  t.SetFont(font);
  platform::Canvas canvas(400, 60);
  HostControlObject& control = t;
  control.Paint(canvas, RECT{0, 0, 400, 60});
  EXPECT_EQ(canvas.Pixel(2, 2), RGB(0xC0, 0xC0, 0xC0)) << "the colour behind";
  EXPECT_EQ(Ink(canvas, RECT{0, 0, 400, 30}), 0) << "nothing in the upper half";
  EXPECT_GT(Ink(canvas, RECT{150, 30, 250, 60}), 20) << "the text at the bottom, in the middle";
  EXPECT_EQ(Ink(canvas, RECT{0, 0, 100, 60}), 0);
  EXPECT_GE(LowestRowUnlike(canvas, RECT{150, 0, 250, 60}, RGB(0xC0, 0xC0, 0xC0)), 50);

  // No colour: nothing behind the text (the picture's white stays).
  t.SetColour(kNoColour);
  t.SetText("");
  platform::Canvas empty(100, 30);
  control.Paint(empty, RECT{0, 0, 100, 30});
  EXPECT_EQ(LowestRowUnlike(empty, RECT{0, 0, 100, 30}, RGB(255, 255, 255)), -1);
}

// Template 40120 run over the dialog with the script: the script's
// failures, one a line.
std::string RunScripted(WDialogBase& dialog, const char* script) {
  std::string error;
  auto steps = lodrik::ParseDialogScript(script, &error);
  if (!steps) return "the script: " + error;
  lodrik::AppendDialogScript(std::move(*steps));
  lodrik::HostRunDialog(&dialog, 40120, nullptr, nullptr, 0);
  std::string failures;
  for (const std::string& f : lodrik::DialogScriptFailures()) failures += f + "\n";
  return failures;
}

// In a running dialog the objects' texts are the control's caption: a
// text given with HostSetControlText shows, and what SetText gives is what
// the script reads.
TEST(CaptionButton, TextsFollowTheControlsCaptionInARunningDialog) {
  ASSERT_TRUE(lodrik::test::StoreDialogsFixture());
  lodrik::ResetDialogScript();
  struct Owner : WDialogBase {
    OvNapisButton* button = nullptr;
    std::vector<std::string> seen;
    int HandleEvent(short control, short event) override {
      if (event == dialogs::kStart) {
        button = new OvNapisButton(16600, "", static_cast<int>(0x80000004u));
        EXPECT_EQ(lodrik::HostAttachControlObject(16600, button), 0);
        button->SetText("Suma", "Do zapłaty"_mz);
      }
      if (event == dialogs::kCommand && control == 16600) {
        seen.push_back(button->MainText() + "|" + button->SecondText());
        lodrik::HostSetControlText(16600, "2*");
        seen.push_back(button->MainText() + "|" + button->SecondText());
      }
      return dialogs::kHandled;
    }
  } dialog;
  EXPECT_EQ(RunScripted(dialog, "expect-text 16600 \"Suma\\nDo zapłaty\"\nclick 16600\nexpect-text 16600 \"2*\"\nend 0x5002\n"),
            "");
  EXPECT_EQ(dialog.seen, (std::vector<std::string>{"Suma|Do zapłaty"_mz, "2*|"}));
}

// A control painted by its object without a caption of its own (a cell
// of a list of rows of cells) shows the object's text to the script; once
// the control has a caption that is what it shows.
TEST(CaptionButton, AnObjectsTextShowsWhereTheControlHasNoCaption) {
  ASSERT_TRUE(lodrik::test::StoreDialogsFixture());
  lodrik::ResetDialogScript();
  struct Cell : OvCustomStatic {
    explicit Cell(int id) : OvCustomStatic(id) {}
    int GetText(char* out, int outSize, int, int) override {
      std::snprintf(out, static_cast<size_t>(outSize), "%s", "Barszcz\n\x05Pomyłka"_mz);
      return 1;
    }
  };
  struct Owner : WDialogBase {
    int HandleEvent(short control, short event) override {
      if (event == dialogs::kStart) {
        lodrik::HostSetControlText(16600, "");
        EXPECT_EQ(lodrik::HostAttachControlObject(16600, new Cell(16600)), 0);
      }
      if (event == dialogs::kCommand && control == 16600) lodrik::HostSetControlText(16600, "2*");
      return dialogs::kHandled;
    }
  } dialog;
  EXPECT_EQ(RunScripted(dialog,
                        "wait-text 16600 \"Barszcz\\n\\x05Pomyłka\" 0\nexpect-text 16600 \"Barszcz\\n\\x05Pomyłka\"\n"
                        "click 16600\nexpect-text 16600 \"2*\"\nend 0x5002\n"),
            "");
}

}  // namespace
