// Several users on one station: the per-screen settings, the calibration
// sums and the pairing screen's states driven tick by tick.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "hostapi/dialogs.h"
#include "module/core/settings_store.h"
#include "module/floor/multi_user.h"
#include "hostapi/host_slots.h"
#include "module/floor/tests/floor_fixture.h"
#include "module/templates/templates.h"
#include "platform/canvas.h"
#include "platform/raw_input.h"

namespace mesora {
namespace {

// One 1920 x 1080 monitor on the left of a 3840 x 1080 desktop.
class OneMonitor : public PointerHost {
 public:
  bool CreateCursorWindow() override { return true; }
  void MoveCursorWindow(int, int) override {}
  // A touch may come the moment the pointer is shown (the pointer's lock
  // lets the same thread in again).
  void ShowCursorWindow(bool show) override {
    if (show && touchOnShow) {
      platform::RawEvent e;
      e.device = 11;
      e.flags = platform::kRawAbsolute;
      e.dx = e.dy = 30000;
      RawMouse::Instance().OnRawInput(e);
    }
  }
  void DestroyCursorWindow() override {}
  PointerRect MonitorRect() override { return {0, 0, 1920, 1080}; }
  PointerRect DesktopRect() override { return {0, 0, 3840, 1080}; }
  intptr_t MainWindow() override { return 1; }
  // Every point belongs to window 1, the same handle MainWindow gives, and is reported as this
  // program's own, so no position is ever taken for another program's.
  intptr_t WindowAt(int, int, bool* own) override {
    *own = true;
    return 1;
  }
  int HitTest(intptr_t, int, int) override { return kHitClient; }
  void Post(intptr_t, int, uintptr_t, int, int) override {}
  void Activate(intptr_t) override {}
  // Only the painted pairing test turns this on; there the touch comes out of ShowCursorWindow
  // itself instead of from the raw event source.
  bool touchOnShow = false;
};

class MultiUserTest : public test::FloorTest {
 protected:
  // RawMouse is one instance shared by the tests, so a device, host or calibration left by an
  // earlier test would carry over. It is stopped before its host is changed.
  void SetUp() override {
    FloorTest::SetUp();
    ManualCalibrationSetting() = -1;
    mouse.Stop();
    mouse.SetHost(&host);
    mouse.SetDevice(0);
    mouse.SetCalibration(nullptr);
    // Handle 11 is the one Absolute() and OneMonitor put into their events; the pairing tests list
    // the same handle in screen.devices.
    source.AddDevice({11, 0, "\\\\?\\HID#VID_0EEF{4d1e55b2}"});
    platform::SetRawEventSource(&source);
  }
  // The host and the event source are members of this fixture and die with it, so the stations are
  // stopped first and then both pointers are taken back from the objects that outlive the test.
  void TearDown() override {
    StopMultiUserStations();
    mouse.SetHost(nullptr);
    mouse.SetDevice(0);
    mouse.SetCalibration(nullptr);
    platform::SetRawEventSource(nullptr);
    ManualCalibrationSetting() = -1;
    FloorTest::TearDown();
  }
  // The text goes in as an argument of "%s", so a percent sign in it is not read as a format.
  static void Put(int screen, const char* key, const std::string& text) {
    IniFileCall(9, PointerSectionName(screen).c_str(), key, "%s", text.c_str());
  }
  // With kRawAbsolute set, dx and dy carry a position in device units, not a step.
  static platform::RawEvent Absolute(int32_t x, int32_t y) {
    platform::RawEvent e;
    e.device = 11;
    e.flags = platform::kRawAbsolute;
    e.dx = x;
    e.dy = y;
    return e;
  }
  // No real time passes here: the screen's time limits count ticks, so a test runs through them at
  // once.
  void Ticks(OvWybierzWskaznik& screen, int n) {
    for (int i = 0; i < n; ++i) screen.HandleEvent(0, dialogs::kTick);
  }
  OneMonitor host;
  RawMouse& mouse = RawMouse::Instance();
  platform::QueuedRawSource source;
};

// Screen numbers below 1 share the section of screen 1.
TEST_F(MultiUserTest, EveryScreenHasASectionOfItsOwn) {
  const struct {
    int screen;
    const char* section;
  } cases[] = {{-1, "Wskaznik_Ekran_1"}, {0, "Wskaznik_Ekran_1"}, {1, "Wskaznik_Ekran_1"}, {2, "Wskaznik_Ekran_2"},
               {9, "Wskaznik_Ekran_9"},  {10, "Wskaznik_Ekran_10"}, {12, "Wskaznik_Ekran_12"}};
  for (const auto& c : cases) EXPECT_EQ(PointerSectionName(c.screen), c.section) << c.screen;
  // Screens 9 and 10 keep different overlays.
  Put(9, "Urzadzenie", "nine");
  // A section name cut to one digit would put screen 10 into the section of screen 1, and one
  // stored device would replace another.
  Put(10, "Urzadzenie", "ten");
  EXPECT_EQ(LoadPointerSettings(9).device, "nine");
  EXPECT_EQ(LoadPointerSettings(10).device, "ten");
  EXPECT_EQ(LoadPointerSettings(12).device, "");
}

// Each key is judged by itself: a refused one falls back to its empty or zero value while its good
// neighbours in the same section are still read.
TEST_F(MultiUserTest, RefusedSettingsCountAsMissing) {
  // A name of 400 characters is refused whole, not shortened: the device reads back as an empty
  // string.
  Put(2, "Urzadzenie", std::string(400, 'x'));
  Put(2, "WspolrzedneBezwzgledne", "-3");
  Put(2, "WspolrzedneWirtualne", "1");
  Put(2, "Monitor", "lewy,gorny");
  Put(2, "Pulpit", "0,0,3840,1080");
  const struct {
    const char* kaliber;
    bool taken;
  } cases[] = {{"1000,2000,60000,50000", true}, {"1000,2000,0,50000", false}, {"1,2,-5,10", false},
               {"1,2,3", false},                 {"kaliber", false}};
  // Only Kaliber changes from case to case. It needs four numbers, and a third number of 0 or -5
  // is refused because a width must be positive.
  for (const auto& c : cases) {
    Put(2, "Kaliber", c.kaliber);
    const PointerSettings s = LoadPointerSettings(2);
    EXPECT_EQ(s.hasCalibration, c.taken) << c.kaliber;
    EXPECT_EQ(s.device, "");
    EXPECT_EQ(s.absolute, 0);
    EXPECT_EQ(s.isVirtual, 1);
    EXPECT_FALSE(s.hasMonitor);
    EXPECT_TRUE(s.hasDesktop);
  }
  // The last text tried was refused, so the rectangle stays at zero and holds no half-read
  // numbers.
  EXPECT_EQ(LoadPointerSettings(2).calibration.width, 0);
}

TEST_F(MultiUserTest, StoredCalibrationIsDroppedOnANewResolutionOrAnotherDevice) {
  PointerSettings s;
  s.device = "DEV";
  s.absolute = 1;
  // The device is stored as "DEV" and its calibration under "dev"; the first check below passes
  // only because the names are compared without regard to case.
  s.calibrated = "dev";
  s.hasCalibration = s.hasMonitor = s.hasDesktop = true;
  s.calibration = {1000, 2000, 60000, 50000};
  s.monitor = {0, 0, 1920, 1080};
  s.desktop = {0, 0, 3840, 1080};
  // TakeOverCalibration may clear fields of what it is given, so each check starts from a fresh
  // copy.
  PointerSettings copy = s;
  EXPECT_TRUE(TakeOverCalibration(&copy, {0, 0, 1920, 1080}, {0, 0, 3840, 1080}));
  copy = s;
  // A changed resolution costs only the calibration: the device name stays, so the pairing need
  // not be repeated.
  EXPECT_FALSE(TakeOverCalibration(&copy, {0, 0, 1280, 720}, {0, 0, 3200, 720}));
  EXPECT_EQ(copy.device, "DEV");
  copy = s;
  copy.calibrated = "other";
  EXPECT_FALSE(TakeOverCalibration(&copy, {0, 0, 1920, 1080}, {0, 0, 3840, 1080}));
  EXPECT_EQ(copy.device, "");  // searched again
  // A relative device has no calibration and keeps its pairing.
  PointerSettings relative;
  relative.device = "MOUSE";
  EXPECT_FALSE(TakeOverCalibration(&relative, {0, 0, 1920, 1080}, {0, 0, 3840, 1080}));
  EXPECT_EQ(relative.device, "MOUSE");
}

TEST_F(MultiUserTest, RelativeDeviceLosesTheStoredCalibrationKeys) {
  Put(3, "Urzadzenie", "abs");
  Put(3, "Kalibrowano", "abs");
  Put(3, "Kaliber", "1,2,3,4");
  Put(3, "Monitor", "0,0,1920,1080");
  Put(3, "Pulpit", "0,0,1920,1080");
  const PointerSettings read = LoadPointerSettings(3);
  // Without this check the missing keys at the end could mean they had never been readable.
  ASSERT_TRUE(read.hasCalibration);
  PointerSettings now = read;
  now.device = "mouse";
  now.hasCalibration = false;
  now.calibration = {};
  // Here now still holds "abs" in calibrated and the monitor and desktop flags copied from read.
  // With hasCalibration false, the store must clear Kalibrowano, Kaliber, Monitor and Pulpit all
  // the same.
  StorePointerSettings(3, read, now);
  const PointerSettings after = LoadPointerSettings(3);
  EXPECT_EQ(after.device, "mouse");
  EXPECT_EQ(after.calibrated, "");
  EXPECT_FALSE(after.hasCalibration || after.hasMonitor || after.hasDesktop);
}

TEST_F(MultiUserTest, CalibrationFromFourTargetsAndTheDefaultSquare) {
  // A device of 30 units per pixel with its origin at (1000, 2000).
  auto device = [](int32_t x, int32_t y) { return CornerReading{1000 + x * 30, 2000 + y * 45}; };
  // The targets go corner to opposite corner, so the first two already differ in both directions.
  const CornerReading targets[4] = {{100, 100}, {1800, 1000}, {100, 1000}, {1800, 100}};
  CornerReading readings[4];
  for (int i = 0; i < 4; ++i) readings[i] = device(targets[i].x, targets[i].y);
  PointerRect c;
  // Across, the readings at pixels 100 and 1800 are 4000 and 55000: 51000 / 1700 gives 30 units a
  // pixel, and 4000 - 100 * 30 gives the left edge 1000. Down, 6500 and 47000 over 900 pixels give
  // 45 and the top edge 2000.
  ASSERT_TRUE(ComputeCalibration(readings, targets, 1920, 1080, &c));
  EXPECT_EQ(c.left, 1000);
  EXPECT_EQ(c.top, 2000);
  EXPECT_EQ(c.width, 1920 * 30);
  EXPECT_EQ(c.height, 1080 * 45);
  // Equal readings for different targets have no spread to take a scale from, so the sums must
  // refuse them.
  for (auto& r : readings) r = {5, 5};  // a device that never moved
  EXPECT_FALSE(ComputeCalibration(readings, targets, 1920, 1080, &c));

  const PointerRect square = DefaultAbsoluteRect(false, {0, 0, 1920, 1080}, {0, 0, 3840, 1080});
  EXPECT_EQ(square.width, 65535);
  // For the right half of the desktop the left edge is 1920 * 65535 / 3840, cut to 32767. The
  // width is what remains up to 65535, so the rounding leaves no gap at the far edge.
  const PointerRect right = DefaultAbsoluteRect(true, {1920, 0, 3840, 1080}, {0, 0, 3840, 1080});
  EXPECT_EQ(right.left, 32767);
  EXPECT_EQ(right.width, 65535 - 32767);
  EXPECT_EQ(right.height, 65535);
}

TEST_F(MultiUserTest, DetectionGivesUpAfterFifteenSeconds) {
  OvWybierzWskaznik screen;
  screen.devices = {{11, 0, "dev"}};
  screen.notice = false;
  screen.HandleEvent(16418, dialogs::kCommand);
  EXPECT_EQ(screen.own.state, 1);
  Ticks(screen, 1);
  EXPECT_EQ(screen.own.state, 2);
  // The tick that entered state 2 does not count towards the limit: 149 more change nothing and
  // the 150th gives up.
  Ticks(screen, 149);
  EXPECT_EQ(screen.own.state, 2);
  Ticks(screen, 1);
  EXPECT_EQ(screen.own.state, 4);
  EXPECT_EQ(StopRawInput(), 0);  // already stopped with the failure
  Ticks(screen, 75);
  EXPECT_EQ(screen.own.state, 1);  // and it looks again
}

TEST_F(MultiUserTest, AbsoluteOverlayIsFoundCalibratedAndChosen) {
  OvWybierzWskaznik screen;
  screen.devices = {{11, 0, "\\\\?\\HID#VID_0EEF{4d1e55b2}"}};
  screen.notice = false;
  PointerRect calibration;
  int isVirtual = 0, absolute = 0;
  // The screen hands its results back through these pointers; they are checked after a station has
  // been chosen.
  screen.callerCalibration = &calibration;
  screen.callerVirtual = &isVirtual;
  screen.callerAbsolute = &absolute;
  screen.HandleEvent(16418, dialogs::kCommand);
  Ticks(screen, 1);
  ASSERT_EQ(screen.own.state, 2);
  // The overlay answers from the raw-input thread.
  source.Push(Absolute(30000, 30000));
  // The reading is taken on another thread, so the test polls for the device; the ten-second limit
  // keeps a lost event from hanging it.
  for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
       mouse.Device() == 0 && std::chrono::steady_clock::now() < until;)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ASSERT_EQ(mouse.Device(), 11u);
  // With the reading thread stopped, only this thread feeds the mouse, so each touch is certain to
  // come before the ticks that judge it.
  StopRawInput();  // the rest is fed directly
  Ticks(screen, 1);
  EXPECT_EQ(screen.own.state, 5);
  EXPECT_STREQ(screen.own.found, "\\\\?\\HID#VID_0EEF{4d1e55b2}");
  Ticks(screen, 1);
  ASSERT_EQ(screen.own.state, 6);
  // Touches on the four targets of a device of 30 units a pixel.
  const CornerReading cells[4] = {{2, 2}, {90, 25}, {2, 25}, {90, 2}};
  for (int i = 0; i < 4; ++i) {
    // Cells are a hundredth of the width and a thirtieth of the height, and the touch lands 32
    // pixels in from the cell's corner. Cell 2, 2 gives pixel 38 + 32 = 70 across and 72 + 32 =
    // 104 down, which the device reports as 3100, 5120.
    const int32_t px = cells[i].x * 1920 / 100 + 32, py = cells[i].y * 1080 / 30 + 32;
    mouse.OnRawInput(Absolute(1000 + px * 30, 2000 + py * 30));
    // Eleven ticks without a new reading count as a still touch. The first three targets lead to
    // states 7, 8 and 9, the last one to state 3.
    Ticks(screen, 11);
    EXPECT_EQ(screen.own.state, i < 3 ? 7 + i : 3) << i;
  }
  EXPECT_TRUE(mouse.HasCalibration());
  // Cell positions are cut to whole pixels and one pixel is 30 units, so the result can only be
  // close to the true edge.
  EXPECT_NEAR(mouse.Calibration().left, 1000, 40);
  EXPECT_NEAR(mouse.Calibration().width, 1920 * 30, 100);
  screen.HandleEvent(kStationsKitchen, dialogs::kCommand);
  EXPECT_EQ(screen.closedWith, kStationsKitchen);
  EXPECT_EQ(absolute, 1);
  EXPECT_EQ(calibration.width, mouse.Calibration().width);
}

TEST_F(MultiUserTest, CalibrationWithoutAStillTouchFails) {
  OvWybierzWskaznik screen;
  // Setting the state by hand skips the search and starts just before the calibration.
  screen.own.state = 5;
  mouse.OnRawInput(Absolute(100, 100));
  Ticks(screen, 1);
  ASSERT_EQ(screen.own.state, 6);
  // The reading moves by one unit before every tick, so it never rests long enough to be accepted.
  // The loop ends as soon as state 6 is left, after 150 ticks at the latest.
  for (int i = 0; i < 150 && screen.own.state == 6; ++i) {
    mouse.OnRawInput(Absolute(100 + i, 100));  // a finger that keeps sliding
    Ticks(screen, 1);
  }
  EXPECT_EQ(screen.own.state, 0);
  EXPECT_FALSE(mouse.HasCalibration());
}

TEST_F(MultiUserTest, StoredDeviceIsTestedAtOnce) {
  OvWybierzWskaznik screen;
  screen.devices = {{11, 0, "\\\\?\\HID#VID_0EEF{4d1e55b2}"}};
  // The stored name differs from the listed one only in letter case and must still be matched,
  // which leads straight to state 3 without search or calibration.
  std::snprintf(screen.own.device, sizeof screen.own.device, "%s", "\\\\?\\hid#vid_0eef{4D1E55B2}");
  screen.HandleEvent(0, dialogs::kStart);
  EXPECT_EQ(screen.own.state, 3);
  EXPECT_EQ(mouse.Device(), 11u);
  Ticks(screen, 150);
  EXPECT_EQ(screen.own.state, 4);  // no station chosen in time
}

TEST_F(MultiUserTest, PaintedPairingScreenShowsTheCalibration) {
  namespace fs = std::filesystem;
  const fs::path pictures = fs::path(MESORA_BIN_DIR) / "pictures" / "floor";
  fs::create_directories(pictures);
  // The folder, the templates and the script must all be set before the stations start, because
  // the run itself paints the pictures loaded below.
  HostTestSetPictureFolder(pictures.string().c_str());
  ASSERT_EQ(HostSetTemplateBlock(GetDialogTemplateBlock()), 0);
  host.touchOnShow = true;
  std::ifstream in(fs::path(MESORA_SOURCE_DIR) / "demo" / "scripts" / "touch-overlay-pairing.txt");
  std::stringstream script;
  script << in.rdbuf();
  ASSERT_EQ(HostTestSetDialogScript(script.str().c_str()), 0);
  EXPECT_EQ(StartMultiUserStations(0), 16420);
  EXPECT_STREQ(HostTestDialogFailures(0), "");
  const platform::Image start = platform::Image::LoadPng((pictures / "touch-pairing-32177.png").string());
  const platform::Image calibrating = platform::Image::LoadPng((pictures / "touch-pairing-32177-kalibracja.png").string());
  ASSERT_FALSE(start.Empty());
  ASSERT_EQ(start.Width(), calibrating.Width());
  // Both pictures are read at the same coordinates from here on, so they must have the same size.
  ASSERT_EQ(start.Height(), calibrating.Height());
  const int cw = start.Width() / 100, ch = start.Height() / 30;
  // Counts the differing pixels in a block of cells; the right and bottom cells given are not part
  // of it.
  auto differs = [&](int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0 * ch; y < y1 * ch; ++y)
      for (int x = x0 * cw; x < x1 * cw; ++x)
        if (start.Pixel(x, y) != calibrating.Pixel(x, y)) ++n;
    return n;
  };
  EXPECT_GT(differs(9, 4, 89, 11), 0);    // another state line and the instructions
  EXPECT_EQ(differs(20, 12, 80, 20), 0);  // no station buttons yet
  // The target stands on the top-left place (cells 2, 2 and 8 x 4 below
  // the caption bar) and nowhere else.
  const uint32_t target = calibrating.Pixel(6 * cw, 5 * ch);
  EXPECT_NE(target, start.Pixel(6 * cw, 5 * ch));
  EXPECT_NE(calibrating.Pixel(49 * cw, 16 * ch), target);
  // The background keeps its colour where nothing is drawn.
  EXPECT_EQ(calibrating.Pixel(50 * cw, 20 * ch), start.Pixel(50 * cw, 20 * ch));
  // Given up: the pointer is stopped and nothing was stored.
  EXPECT_EQ(LoadPointerSettings(1).device, "");
}

TEST_F(MultiUserTest, NoRawInputMeansNoStations) {
  platform::QueuedRawSource empty;
  platform::SetRawEventSource(&empty);
  // Boxes left from earlier would spoil the count of exactly one below.
  HostTestClearBoxes(0);
  EXPECT_EQ(StartMultiUserStations(0), 0);
  // One plain box that waits for the person (no time limit).
  ASSERT_EQ(HostTestBoxCount(0), 1);
  EXPECT_EQ(std::string(HostTestBoxText(0, 1)),
            "Praca wieloosobowa na jednym stanowisku\nnie jest obsługiwana w tym systemie Windows!");
  EXPECT_EQ(std::string(HostTestBoxText(0, 3)), "0");
}

}  // namespace
}  // namespace mesora
