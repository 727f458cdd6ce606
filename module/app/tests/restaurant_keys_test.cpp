// The start screen's keys against what they open: the order lists of each
// kind (through a fake list window), the host's calculator, and the host's
// screen reset when the screen closes on a host that asks for it.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <vector>
#include <string>

#include "hostapi/dialogs.h"
#include "hostapi/host_slots.h"
#include "hostapi/registers.h"
#include "module/app/restaurant_screen.h"
#include "module/app/tests/scripted_screen_fixture.h"
#include "module/core/counters.h"
#include "module/operators/kelner.h"
#include "module/core/plugin.h"
#include "module/core/register_catalogue.h"
#include "module/core/registers.h"
#include "module/inc/order_records.h"
#include "module/orders/id_dok_zamowienia.h"
#include "platform/canvas.h"

namespace mesora {
namespace {

// The order list window the keys opened: the kind of orders it was asked
// for, or -1 when none opened.
struct FakeOrdersList {
  static inline int kind = -1;
  static int Run(CIdDokZamowienia& list, int) {
    kind = list.critKind;
    return dialogs::kCancel;
  }
};

// The host's query function with the answer to code 3 given by the test.
int g_hostCode3 = 0;
int FakeHostQuery(int code, ...) { return code == 3 ? g_hostCode3 : 0; }

class StartScreenKeys : public test::ScriptedScreenTest {
 protected:
  void SetUp() override {
    ScriptedScreenTest::SetUp();
    InstallRegisterTypeHook();
    FakeOrdersList::kind = -1;
    SetOrdersListRunner(&FakeOrdersList::Run);
    HostTestStartServicesLog(1);
    WaiterRecord w{};
    w.number = 1;
    w.type = kOperatorManager;
    std::snprintf(w.name, sizeof w.name, "Anna");
    for (uint16_t& r : w.rights) r = 0xFFFF;
    CKelner operators;
    ASSERT_EQ(operators.SaveOperator(&w), 0);
    SetShiftOpen(0);
    // Both bill registers exist (the list window opens over them).
    OrderHeaderRecord h{};
    h.IdentDok = 9;
    h.NrZamowienia = 3;
    for (int type : {1858, 1868}) {
      char name[260] = {};
      HostOpenRegister(type, nullptr, name, 0);
      ASSERT_EQ(Nowy_rekord(nullptr, nullptr, nullptr, nullptr, name, type, BoundModuleDescriptor(1269), &h,
                            hostapi::kAppendOpenByHost),
                0);
    }
  }
  void TearDown() override {
    SetOrdersListRunner(nullptr);
    Plugin().hostQuery = saved_;
    HostTestStartServicesLog(1);
    RemoveCatalogueHooks();
    ScriptedScreenTest::TearDown();
  }
  HostQueryFn saved_ = Plugin().hostQuery;
};

TEST_F(StartScreenKeys, EachOrderKeyOpensTheListOfItsKind) {
  struct Case {
    const char* key;
    int kind;
  } cases[] = {
      {"key F5", 3},      // fast food
      {"key F6", 1},      // open bills
      {"key F8", 2},      // open bills of home delivery
      {"key F9", 4},      // the drivers' unsettled bills
      {"key F11", 22},    // the delivery board
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    FakeOrdersList::kind = -1;
    CRestauracja screen;
    screen.SetCurrentOperator(1);
    const std::string script = std::string(c.key) + "\nexpect-text 0 \"Mesora - Restauracja\"\nend 0x5002\n";
    ASSERT_EQ(HostTestSetDialogScript(script.c_str()), 0);
    EXPECT_EQ(RunRestaurantScreen(&screen), dialogs::kCancel);
    EXPECT_STREQ(HostTestDialogFailures(1), "");
    EXPECT_EQ(FakeOrdersList::kind, c.kind);
  }
}

// The keys that leave the operator as he is keep the screen: "OPERATOR"
// with the operator choice cancelled, "PIN", Ctrl+V (the clipboard typed
// into the screen) and the clock (which switches the drawing-object
// watchdog on).
TEST_F(StartScreenKeys, KeysThatChangeNoOperatorKeepTheScreen) {
  struct Case {
    const char* name;
    const char* steps;
    int watchdogActivations;
  } cases[] = {
      {"OPERATOR, the choice cancelled", "click 17415\nend 0x5002\n", 0},
      {"OPERATOR, the same operator chosen", "click 17415\nclick 16643\n", 0},
      {"PIN", "click 16674\n", 0},
      {"Ctrl+V", "click 22\n", 0},
      {"the clock", "click 17856\n", 1},
  };
  HostTestSetClipboardText("x");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CRestauracja screen;
    screen.SetCurrentOperator(1);
    const int before = HostTestWidgetCounts(2);
    const std::string script = std::string(c.steps) + "expect-text 0 \"Mesora - Restauracja\"\nend 0x5002\n";
    ASSERT_EQ(HostTestSetDialogScript(script.c_str()), 0);
    EXPECT_EQ(RunRestaurantScreen(&screen), dialogs::kCancel);
    EXPECT_STREQ(HostTestDialogFailures(1), "");
    EXPECT_EQ(HostTestWidgetCounts(2) - before, c.watchdogActivations);
  }
  HostTestSetClipboardText(nullptr);
}

TEST_F(StartScreenKeys, TheCalculatorIsTheHostsAndTheScreenResetFollowsTheClose) {
  struct Case {
    const char* name;
    int hostCode3;  // what the host answers to query 3 (complemented)
    const char* log;
  } cases[] = {
      {"a host that asks for the reset", ~1, "calculator\nscreen-reset -1 -1 0 3 3 3 3 3\n"},
      {"a host that does not", ~0, "calculator\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_hostCode3 = c.hostCode3;
    Plugin().hostQuery = &FakeHostQuery;
    CRestauracja screen;
    screen.SetCurrentOperator(1);
    ASSERT_EQ(HostTestSetDialogScript("click 16675\nexpect-text 0 \"Funkcje kelnera\"\nclick 0x5F00\n"
                                      "expect-text 0 \"Mesora - Restauracja\"\nend 0x5002\n"),
              0);
    EXPECT_EQ(RunRestaurantScreen(&screen), dialogs::kCancel);
    EXPECT_STREQ(HostTestDialogFailures(1), "");
    EXPECT_EQ(HostTestStartServicesLog(1), std::string(c.log));
  }
}

// A work button whose picture file is in the module's pictures folder shows
// it beside its caption; the others keep the template's face.
TEST_F(StartScreenKeys, AWorkButtonShowsItsPictureWhenTheFileIsThere) {
  const auto pictures = folder_ / "WTYCZKI" / "MESORA" / "OBRAZKI";
  std::filesystem::create_directories(pictures);
  constexpr COLORREF kRed = RGB(230, 0, 0);
  std::vector<uint32_t> red(16 * 16, 0xFFE60000u);
  ASSERT_TRUE(platform::Image::FromArgb(16, 16, red).WritePng((pictures / "Restauracja.png").string()));
  const std::string out = std::string(MESORA_BIN_DIR) + "/..";
  HostTestSetPictureFolder(out.c_str());
  CRestauracja screen;
  screen.SetCurrentOperator(1);
  ASSERT_EQ(HostTestSetDialogScript("png start-functions-pictures.png\nend 0x5002\n"), 0);
  EXPECT_EQ(RunRestaurantScreen(&screen), dialogs::kCancel);
  EXPECT_STREQ(HostTestDialogFailures(1), "");
  EXPECT_EQ(screen.PictureButtonCount(), 1);
  EXPECT_TRUE(screen.ClockShown());
  const platform::Image p = platform::Image::LoadPng(out + "/start-functions-pictures.png");
  ASSERT_FALSE(p.Empty());
  auto shows = [&](int x, int y, int w, int h, COLORREF colour) {
    const int top = p.Height() - 30 * 20;
    for (int py = top + y * 20; py < top + (y + h) * 20; ++py)
      for (int px = x * 9; px < (x + w) * 9 && px < p.Width(); ++px)
        if (p.Pixel(px, py) == colour) return true;
    return false;
  };
  EXPECT_TRUE(shows(34, 9, 31, 3, kRed));             // F2 "Obsługa sali" with its picture
  EXPECT_TRUE(shows(34, 9, 31, 3, RGB(20, 20, 20)));  // and its caption
  EXPECT_FALSE(shows(34, 12, 31, 3, kRed));           // F5 has no picture file
}

}  // namespace
}  // namespace mesora
