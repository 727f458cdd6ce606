#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "floor_fixture.h"
#include "hostapi/full_screen.h"
#include "hostapi/host_slots.h"
#include "module/core/binding.h"
#include "module/screen/icon_lists.h"
#include "module/screen/screen_object.h"
#include "module/core/settings_store.h"
#include "module/floor/restaurant_entry.h"
#include "module/buttons/product_buttons.h"

namespace {

using namespace mesora;

// The slot of a host function by its ordinal, -1 when none binds it.
int SlotOfOrdinal(unsigned ordinal) {
  for (int i = 0; i < hostapi::kSlotCount; ++i)
    if (hostapi::kSlotInfo[i].ordinal == ordinal) return i;
  return -1;
}

constexpr const char* kNoScope = "scopes=0 grid=0x0 scale=1000,1000 background=none font=";

class RestaurantScope : public test::FloorTest {
 protected:
  void SetUp() override {
    test::FloorTest::SetUp();
    HostTouchScreenFlag() = 0;
    screenMode_ = HostSetScreenMode(0);
    HostSetScreenMode(screenMode_);
    inputMode_ = HostSetInputMode(0);
    HostSetInputMode(inputMode_);
    HostTestFloorCalls(1);
    ASSERT_STREQ(HostTestFullScreenState(), kNoScope);
  }
  // The host's screen and input modes as they are now (left as they are).
  static int ScreenMode() {
    const int mode = HostSetScreenMode(0);
    HostSetScreenMode(mode);
    return mode;
  }
  int screenMode_ = 0, inputMode_ = 0;
};

TEST_F(RestaurantScope, NestedScopesGiveBackWhatTheyFoundAlsoWhenTheWindowThrows) {
  {
    OvWejscieWMesora outer(0, 0xE0FFFF, 100, 30, -1);
    const std::string outerState = HostTestFullScreenState();
    EXPECT_EQ(outerState, "scopes=1 grid=100x30 scale=1000,1000 background=e0ffff font=DejaVu Sans");
    // The captions' face and weight as the host keeps its font 2 (bold),
    // the body's face with the bold weight.
    uint8_t description[kScaleSettingsSize] = {};
    ASSERT_EQ(HostTestFullScreenDescription(description), 0);
    int16_t hostWeight = 0;
    std::memcpy(&hostWeight, HostGetFont(2) + 32, 2);
    EXPECT_EQ(hostWeight, 700);
    auto at16 = [&](int offset) {
      int16_t v;
      std::memcpy(&v, description + offset, 2);
      return static_cast<int>(v);
    };
    EXPECT_EQ(std::vector<int>({at16(32), at16(66), at16(100)}), std::vector<int>({hostWeight, hostWeight, 700}));
    EXPECT_STREQ(reinterpret_cast<const char*>(description + 34), HostGetFont(2));
    EXPECT_EQ(HostTouchScreenFlag(), 1);
    EXPECT_EQ(ScreenMode(), 1);
    EXPECT_EQ(outer.savedScreenMode, screenMode_);
    EXPECT_EQ(outer.savedTouch, 0);
    EXPECT_EQ(outer.manager.Owner(), outer.Screen());
    try {
      // A window of fewer cells on the full screen draws larger; -1 keeps
      // the outer background.
      OvWejscieWMesora inner(0, -1, 80, 24, 3);
      EXPECT_STREQ(HostTestFullScreenState(), "scopes=2 grid=80x24 scale=1250,1250 background=e0ffff font=DejaVu Sans");
      EXPECT_EQ(OvAdjustableProxy::ScreenScaleX(), 1250);
      throw std::runtime_error("the window failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(HostTestFullScreenState(), outerState);
    EXPECT_EQ(HostTouchScreenFlag(), 1);  // the inner one found it set
    EXPECT_EQ(ScreenMode(), 1);
  }
  EXPECT_STREQ(HostTestFullScreenState(), kNoScope);
  EXPECT_EQ(HostTouchScreenFlag(), 0);
  EXPECT_EQ(ScreenMode(), screenMode_);
  // The inner scope gave back the outer one's input mode, the outer one the
  // host's; each full-screen step is undone.
  EXPECT_STREQ(HostTestFloorCalls(1),
               "touchsetup:0;cursor:-2;full:1;input:0;cursor:-2;full:1;input:3;input:0;full:-1;input:0;full:-1;");
}

// Fonts and pictures made for a full screen are made again for the next
// one, at its own scale.
TEST_F(RestaurantScope, TheEndOfAScopeMakesTheOrderFontsAndPicturesAgain) {
  GlobalnaListaIkon& list = ModuleIconList(kIconsConfirm);
  ResetOrderButtonFonts();
  {
    OvWejscieWMesora outer(0, 0xE0FFFF, 100, 30, -1);
    {
      OvWejscieWMesora inner(0, -1, 80, 24, 3);
      EXPECT_EQ(SharedOrderButtonFonts().lineOne.height, 25);
      EXPECT_NE(list.Icon(list.IndexOf(28003)), nullptr);
    }
    EXPECT_FALSE(list.Loaded());
    EXPECT_EQ(SharedOrderButtonFonts().lineOne.height, 20);
    EXPECT_EQ(SharedOrderButtonFonts().bigAmount.height, 28);
    // The module screen forgot the rectangle it kept inside the scope.
    GetModuleScreen()->SetScreenRect(RECT{0, 0, 800, 600});
  }
  EXPECT_EQ(GetModuleScreen()->ScreenRect().right, 0);
  EXPECT_EQ(GetModuleScreen()->Value(), -1);
}

TEST_F(RestaurantScope, AScopeThatFailsOnItsWayUpGivesBackWhatItChanged) {
  const int slot = SlotOfOrdinal(64003);  // HostSetInputMode, the last step
  ASSERT_GE(slot, 0);
  void* kept = hostapi::g_hostSlots[slot];
  hostapi::g_hostSlots[slot] = nullptr;
  bool thrown = false;
  try {
    OvWejscieWMesora scope(0, 0x88C0FF, 100, 30, -1);
  } catch (const UnboundHostFunction&) {
    thrown = true;
  }
  hostapi::g_hostSlots[slot] = kept;
  EXPECT_TRUE(thrown);
  EXPECT_STREQ(HostTestFullScreenState(), kNoScope);
  EXPECT_EQ(HostTouchScreenFlag(), 0);
  EXPECT_EQ(ScreenMode(), screenMode_);
  EXPECT_STREQ(HostTestFloorCalls(1), "touchsetup:0;cursor:-2;full:1;full:-1;");
}

TEST_F(RestaurantScope, TheRestaurantKeepsAKeptScreensBackground) {
  static std::string seen;
  SetRestaurantScreenRunner([](CRestauracja*) {
    seen = HostTestFullScreenState();
    return 0;
  });
  struct Case {
    bool keptScreen;
    const char* state;
  } cases[] = {
      {false, "scopes=1 grid=100x30 scale=1000,1000 background=e0ffff font=DejaVu Sans"},
      {true, "scopes=1 grid=100x30 scale=1000,1000 background=none font=DejaVu Sans"},
  };
  for (const Case& c : cases) {
    if (c.keptScreen) IniFileCall(2, "Okna", "EkranMesora", "%s", "0,0,1024,768");
    seen.clear();
    EXPECT_EQ(RunRestaurant(0), 0);
    EXPECT_EQ(seen, c.state);
    EXPECT_STREQ(HostTestFullScreenState(), kNoScope);
  }
  SetRestaurantScreenRunner(nullptr);
}

}  // namespace
