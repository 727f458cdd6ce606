// The command buttons of a screen of its own: the pictures come from the
// picture-table object's entries and only the first button takes the
// host's colour scheme.
#include <gtest/gtest.h>

#include <string>

#include "hostapi/dialogs.h"
#include "hostapi/host_slots.h"
#include "hostapi/look_scheme.h"
#include "module/buttons/button_bars.h"
#include "module/buttons/order_commands.h"
#include "module/orders/tests/order_fixture.h"
#include "platform/canvas.h"

namespace mesora::test {
namespace {

constexpr int kTemplate = 32200;  // the working screen
const OrderCommand kCommands[] = {
    {16656, 28032, 28026, nullptr, 0, nullptr},
    {16657, 28082, -1, nullptr, 0, nullptr},
    {16721, -1, -1, nullptr, 0, nullptr},
    {0, 0, 0, nullptr, 0, nullptr},
};
constexpr int kCount = 3;

struct Seen {
  int made = -1;
  uint32_t colour[kCount] = {};
  int picture[kCount] = {};
  int picture2Kept = 0;
  RECT area[kCount] = {};
  int refusals[3] = {};
};
Seen seen;
HostPictureTable* pictures = nullptr;

int Procedure(short controlId, short eventCode) {
  if (controlId != 0 || eventCode != dialogs::kStart) return dialogs::kDefault;
  seen.made = CreateFunctionButtons(pictures);
  for (int i = 0; i < kCount; ++i) {
    const int id = kCommands[i].id;
    seen.colour[i] = HostControlColour(id);
    auto* b = dynamic_cast<OvNapisIkonaButton*>(HostControlObjectSlot(id));
    seen.picture[i] = b ? b->Picture() : -2;
    RECT outer{};
    HostGetControlArea(id, &outer, &seen.area[i]);
  }
  // A scheme goes only to a button that stands on a control of the dialog.
  OvNapisIkonaButton loose(16656, -1, -1, nullptr);
  seen.refusals[0] = HostButtonUseScheme(&loose, HostCurrentLookScheme());
  seen.refusals[1] = HostButtonUseScheme(nullptr, HostCurrentLookScheme());
  seen.refusals[2] = HostButtonUseScheme(HostControlObjectSlot(16657), nullptr);
  return dialogs::kDefault;
}

class FunctionButtonsTest : public OrderDialogTest {
 protected:
  void SetUp() override {
    OrderDialogTest::SetUp();
    seen = Seen{};
    pictures = HostPictureTableCreate(kCommands, sizeof(OrderCommand));
  }
  void TearDown() override {
    HostPictureTableDestroy(pictures);
    pictures = nullptr;
    HostTestSetLookScheme(-1);
    HostTestSetPictureFolder(nullptr);
    OrderDialogTest::TearDown();
  }
};

TEST_F(FunctionButtonsTest, TheSchemeNamedByTheLookSettings) {
  // No settings: scheme 0; a number outside the host's schemes is 0 too.
  EXPECT_EQ(HostCurrentLookScheme()->number, 0);
  HostTestSetLookScheme(3);
  EXPECT_EQ(HostCurrentLookScheme()->number, 3);
  HostTestSetLookScheme(99);
  EXPECT_EQ(HostCurrentLookScheme()->number, 0);
  EXPECT_EQ(HostPictureCacheEntries(nullptr), nullptr);
  EXPECT_EQ(HostPictureTableCreate(nullptr, sizeof(OrderCommand)), nullptr);
  EXPECT_EQ(HostPictureCacheEntries(pictures), static_cast<const void*>(kCommands));
}

TEST_F(FunctionButtonsTest, FirstButtonCarriesTheSchemeAndPicturesComeFromTheTable) {
  HostTestSetLookScheme(2);
  const LookScheme scheme = *HostCurrentLookScheme();
  const std::string folder = std::string(MESORA_BIN_DIR) + "/..";
  HostTestSetPictureFolder(folder.c_str());
  ASSERT_EQ(HostTestSetDialogScript("png function_buttons.png\n"), 0);
  HostRunDataDialog(kTemplate, nullptr, &Procedure);
  EXPECT_STREQ(HostTestDialogFailures(0), "");

  EXPECT_EQ(seen.made, kCount);
  EXPECT_EQ(seen.colour[0], scheme.face);
  EXPECT_EQ(seen.colour[1], kNoColour);
  EXPECT_EQ(seen.colour[2], kNoColour);
  for (int i = 0; i < kCount; ++i) EXPECT_EQ(seen.picture[i], kCommands[i].picture) << i;
  for (int r : seen.refusals) EXPECT_EQ(r, -1);

  // Painted: the first face in the scheme's colour, the second in the
  // plain face.
  const platform::Image png = platform::Image::LoadPng(folder + "/function_buttons.png");
  ASSERT_FALSE(png.Empty());
  const auto faceAt = [&](int i) { return png.Pixel(seen.area[i].left + 4, seen.area[i].top + 4); };
  EXPECT_EQ(faceAt(0), scheme.face & 0xFFFFFF);
  EXPECT_EQ(faceAt(1), RGB(0xE8, 0xE8, 0xE8));
}

}  // namespace
}  // namespace mesora::test
