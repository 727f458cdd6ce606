// The IBM 4610 fonts: the download command, glyph rows, the slots sent.
#include <gtest/gtest.h>

#include <cstring>

#include "module/printing/genfont.h"
#include "module/printing/tests/printer_folder_fixture.h"
#include "module/printing/tests/printer_peers.h"
#include "module/templates/templates.h"

namespace mesora {
namespace {

using Fonts = KitchenFolder;

// Whether row y of the glyph of code (rows of two bytes) has ink at x.
bool Ink(const std::vector<uint8_t>& rows, int height, int code, int y, int x) {
  const size_t at = static_cast<size_t>((code - 0x20) * height * 2 + y * 2 + x / 8);
  return rows[at] & (0x80 >> (x % 8));
}

TEST_F(Fonts, DownloadCommandAndGlyphs) {
  std::vector<uint8_t> command;
  ASSERT_EQ(BuildIbmFontDownload(&command, 1, 22, 10, 400, FontFaceName(0)), 9867);
  ASSERT_EQ(command.size(), 9867u);
  const uint8_t head[11] = {0x04, 0x1B, 0x4D, 0x02, 10, 22, 0x1B, 0x26, 1, 0x20, 0xFF};
  EXPECT_EQ(std::memcmp(command.data(), head, 11), 0);
  EXPECT_EQ(BuildIbmFontDownload(nullptr, 4, 30, 12, 700, FontFaceName(1)), 13451);

  std::vector<uint8_t> rows;
  ASSERT_EQ(RenderFontRange(&rows, 0x20, 0xFF, FontFaceName(0), 22, 10, 400, 0), 224 * 44);
  auto inkIn = [&](int code) {
    int n = 0;
    for (int y = 0; y < 22; ++y)
      for (int x = 0; x < 16; ++x) n += Ink(rows, 22, code, y, x);
    return n;
  };
  EXPECT_GT(inkIn(0x41), 10) << "A";
  EXPECT_GT(inkIn(0xA5), 10) << "ą of code page 852";
  EXPECT_EQ(inkIn(0x80), 0) << "not in the table: a blank cell";
  EXPECT_GT(inkIn(0xFB), 10) << "the check mark above 127";
  bool line = false;
  for (int y = 0; y < 22; ++y) line = line || (Ink(rows, 22, 0xC4, y, 0) && Ink(rows, 22, 0xC4, y, 9));
  EXPECT_TRUE(line) << "a box piece reaches both edges";

  // A cell of 8 pixels: the second byte of every row is 0.
  rows.clear();
  ASSERT_GT(RenderFontRange(&rows, 0x41, 0x41, FontFaceName(0), 16, 8, 400, 0), 0);
  for (size_t i = 1; i < rows.size(); i += 2) EXPECT_EQ(rows[i], 0);
}

TEST_F(Fonts, OnlyTheTickedSlotsAreSent) {
  ASSERT_EQ(HostSetTemplateBlock(GetDialogTemplateBlock()), 0);
  HostTestSetDeviceTiming(5, 2000);
  SetIbmProgrammingPause(0);
  TcpSink sink;
  TcpPrinter(0, 2, sink.Port());
  ASSERT_EQ(HostTestSetDialogScript("click 16642\nclick 20481\n"), 0);
  CDrukarki holder;
  EXPECT_EQ(holder.ProgramIbmPolishCharacters(0), 0);
  EXPECT_STREQ(HostTestDialogFailures(1), "");
  const size_t total = 4 + 9867 + 13451 + 13451;
  EXPECT_EQ(sink.Received(total).size(), total);
  EXPECT_EQ(sink.Connections(), 4) << "the reset, then slots 1, 3 and 4 each on its own";
  EXPECT_EQ(sink.Received(total).substr(0, 4), std::string("\x04\x1b\x23\x04", 4));
  HostTestSetDialogScript(nullptr);
  HostTestSetDeviceTiming(0, 0);
  SetIbmProgrammingPause(4000);
  FontSlots()[1].enabled = 1;
}

// The font dialog: each slot's face, bold box, width and height, its
// controls only while its box is ticked; the choices are what goes to the
// printer and stay for the rest of the run.
TEST_F(Fonts, TheDialogChoosesEachSlotsFaceWeightAndSize) {
  ASSERT_EQ(HostSetTemplateBlock(GetDialogTemplateBlock()), 0);
  HostTestSetDeviceTiming(5, 2000);
  SetIbmProgrammingPause(0);
  const FontSlot before[4] = {FontSlots()[0], FontSlots()[1], FontSlots()[2], FontSlots()[3]};
  TcpSink sink;
  TcpPrinter(0, 2, sink.Port());
  // Slots 2-4 off: their controls go grey; slot 1 to Lucida Console, bold,
  // 12 x 16 pixels (rows 4 and 3). With no slot ticked nothing can start.
  ASSERT_EQ(HostTestSetDialogScript("expect-text 16650 \"Krój:\"\nexpect-text 16652 \"pogrubiona\"\n"
                                    "expect-text 16653 \"Szerokość:\"\nexpect-text 16655 \"Wysokość:\"\n"
                                    "click 16642\nclick 16643\nclick 16644\n"
                                    "expect-state 16661 2 1\nexpect-state 16686 2 1\nexpect-state 16651 2 0\n"
                                    "click 16641\nexpect-state 16651 2 1\nexpect-state 20481 2 1\nclick 16641\n"
                                    "expect-state 20481 2 0\nchoose 16651 1\nclick 16652\nchoose 16654 4\n"
                                    "choose 16656 3\nclick 20481\n"),
            0);
  CDrukarki holder;
  EXPECT_EQ(holder.ProgramIbmPolishCharacters(0), 0);
  EXPECT_STREQ(HostTestDialogFailures(1), "");
  std::vector<uint8_t> slot1;
  ASSERT_EQ(BuildIbmFontDownload(&slot1, 1, 16, 12, 700, FontFaceName(1)), 224 * 16 * 2 + 11);
  const size_t total = 4 + slot1.size();
  const std::string got = sink.Received(total);
  ASSERT_EQ(got.size(), total);
  EXPECT_EQ(got.substr(4), std::string(slot1.begin(), slot1.end())) << "Lucida Console, bold, 12 x 16";
  EXPECT_EQ(sink.Connections(), 2);
  EXPECT_EQ(+FontSlots()[0].face, 1);
  EXPECT_EQ(+FontSlots()[1].enabled, 0);
  // The next run starts from these choices.
  ASSERT_EQ(HostTestSetDialogScript("expect-value 16651 1\nexpect-value 16654 4\nexpect-value 16656 3\n"
                                    "key Esc\n"),
            0);
  EXPECT_EQ(holder.ProgramIbmPolishCharacters(0), 0) << "cancelled: nothing sent";
  EXPECT_STREQ(HostTestDialogFailures(1), "");
  EXPECT_EQ(sink.Connections(), 2);
  EXPECT_EQ(IbmFontSlotEnabled(0x5, 3), 0x4);
  EXPECT_EQ(IbmFontSlotEnabled(0x5, 2), 0);
  HostTestSetDialogScript(nullptr);
  HostTestSetDeviceTiming(0, 0);
  SetIbmProgrammingPause(4000);
  for (int s = 0; s < 4; ++s) FontSlots()[s] = before[s];
}

}  // namespace
}  // namespace mesora
