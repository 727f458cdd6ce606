// The working screen's top rows in the real window (orvanta --window under
// Xvfb), pressed as a person would (xdotool), Anna taken there by the
// script (her PIN on the start screen, F2 to the hall): the operator row
// stands under the keys "Rezerw", "Klient" and "Info", which take both
// their rows: a press on each key's lower half (the row the operator row
// would cover) chooses its mode (the mode's caption changes) or, "Info",
// opens the message to the kitchen ("Wpisz wiadomość").
// The pictures are kept in build/hall-top-keys-window.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/support/window_state.h"
#include "tests/support/xvfb.h"
#include "demo_copy.h"
#include "window_host.h"
#include "window_picture.h"
#include "window_road.h"

namespace {

namespace fs = std::filesystem;
using testsupport::WaitingDialog;

// The screen's cells: 9 x 20 pixels under a title of 26.
constexpr int kCellW = 9, kCellH = 20, kTitle = 26;

// The pixels of a rectangle of cells, as the window shows them now.
std::string CellsSeen(const WaitingDialog& d, int column, int row, int columns, int rows) {
  const platform::Image picture = itest::GrabWindow(d.window);
  std::string seen;
  if (picture.Empty()) return seen;
  for (int y = kTitle + row * kCellH; y < kTitle + (row + rows) * kCellH; ++y)
    for (int x = column * kCellW; x < (column + columns) * kCellW; ++x) {
      const uint32_t p = picture.PixelArgb(static_cast<int>(x * d.scale + 0.5), static_cast<int>(y * d.scale + 0.5));
      seen.append(reinterpret_cast<const char*>(&p), sizeof p);
    }
  return seen;
}

// Waits (ten seconds at most) until the cells show something else than
// `before`; what they show then.
std::string CellsChanged(const WaitingDialog& d, const std::string& before, int column, int row, int columns, int rows) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    std::string now = CellsSeen(d, column, row, columns, rows);
    if ((!now.empty() && now != before) || std::chrono::steady_clock::now() >= end) return now;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

// The number of dark pixels in a rectangle of cells.
int DarkCells(const WaitingDialog& d, int column, int row, int columns, int rows) {
  const std::string seen = CellsSeen(d, column, row, columns, rows);
  int dark = 0;
  for (std::size_t i = 0; i + 4 <= seen.size(); i += 4) {
    uint32_t p;
    std::memcpy(&p, seen.data() + i, 4);
    if (((p >> 8) & 0xFF) < 0x60) ++dark;
  }
  return dark;
}

TEST(HallTopKeysWindow, RezerwKlientAndInfoTakeAPressOnTheirLowerHalfBesideTheOperatorRow) {
  static std::string error;
  static const std::string display = testsupport::StartXvfb("1280x800x24", &error);
  if (error == "Xvfb is not installed") GTEST_SKIP() << error;
  ASSERT_FALSE(display.empty()) << error;
  if (!testsupport::OnPath("xdotool")) GTEST_SKIP() << "xdotool is not installed";

  itest::DemoCopy demo("mesora-hall-top-keys-");
  ASSERT_TRUE(demo.Make("tables"));
  const fs::path pictures = fs::path(MESORA_BIN_DIR).parent_path() / "hall-top-keys-window";
  fs::create_directories(pictures);
  // The script takes Anna to the hall (her PIN, F2, the shift opened); the
  // rest is the person's.
  itest::WindowHost host(demo, "", "menu \"Restauracja\"\npad 1111\nclick 17415\nanswer 20489\nkey F2\n");
  itest::Road road(host.State(), pictures);
  const auto hall = road.Await("Obsługa sali");
  ASSERT_TRUE(hall) << host.WaitsIn();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_TRUE(road.Shows(*hall, "hall", {}));

  // The operator row under the keys: its label (cells 1..12 of row 2) and
  // Anna in its choice (13..42) are drawn.
  EXPECT_GT(DarkCells(*hall, 1, 2, 12, 1), 20) << "\"Operator:\"";
  EXPECT_GT(DarkCells(*hall, 13, 2, 30, 1), 20) << "Anna in the operator choice";

  // The mode's caption (cells 0..29 of row 0) changes with a press on the
  // lower half of "Rezerw" (cells 30..35 of rows 0 and 1), then of
  // "Klient" (36..41).
  const std::string first = CellsSeen(*hall, 0, 0, 30, 1);
  ASSERT_FALSE(first.empty());
  hall->Click(33 * kCellW, kTitle + kCellH + kCellH / 2);
  const std::string reservation = CellsChanged(*hall, first, 0, 0, 30, 1);
  EXPECT_TRUE(reservation != first) << "Rezerw: the caption did not change";
  EXPECT_TRUE(road.Shows(*hall, "rezerw", {}));
  hall->Click(39 * kCellW, kTitle + kCellH + kCellH / 2);
  const std::string customer = CellsChanged(*hall, reservation, 0, 0, 30, 1);
  EXPECT_TRUE(customer != reservation && customer != first) << "Klient: the caption did not change";
  EXPECT_TRUE(road.Shows(*hall, "klient", {}));

  // "Info" (42..47) pressed on its lower half: the message to the kitchen.
  hall->Click(45 * kCellW, kTitle + kCellH + kCellH / 2);
  const auto message = testsupport::WaitForDialog(host.State(), [](const WaitingDialog& d) { return d.templateId == 31846; });
  ASSERT_TRUE(message) << "the host waits in: " << host.WaitsIn();
  EXPECT_TRUE(road.Shows(*message, "info", {}));
  message->Keys("Escape");
  ASSERT_TRUE(road.Await("Obsługa sali"));
  hall->Click(95 * kCellW, kTitle + 28 * kCellH);  // "Wyjście"
  EXPECT_TRUE(road.Await("Mesora - Restauracja"));
}

}  // namespace
