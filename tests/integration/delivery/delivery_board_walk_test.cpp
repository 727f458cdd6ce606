// The drivers' settlement board replayed by the host program with the real
// module on the demo restaurant: each delivered order on an order button
// of its own (number, driver, opening hour, address and customer, amount),
// a tapped order marked by its picture.
#include <gtest/gtest.h>

#include <string>

#include "demo_copy.h"

namespace {

using itest::DemoCopy;
using itest::PixelsOf;

TEST(DeliveryBoardWalk, EachOrderIsDrawnOnItsOrderButtonAndATapMarksIt) {
  DemoCopy demo("mesora-delivery-board-");
  ASSERT_TRUE(demo.Make("manager delivery"));
  const itest::CommandRun r = demo.Run("delivery-board-order-buttons.txt");
  // Every expectation held: the buttons' texts, the mark, the sum.
  EXPECT_EQ(r.exitCode, 0) << r.output;
  const platform::Image board = platform::Image::LoadPng((demo.Pictures() / "delivery-board-order-buttons.png").string());
  ASSERT_GT(board.Width(), 600) << r.output;
  // The first button (cells 1-36, rows 3-6) shows the mark's tick, the
  // second (cells 37-72) none; both the big amount in dark ink.
  constexpr COLORREF kTick = RGB(30, 150, 40);
  EXPECT_GT(PixelsOf(board, 9, 86, 40, 146, kTick), 10);
  EXPECT_EQ(PixelsOf(board, 333, 86, 364, 146, kTick), 0);
  EXPECT_GT(PixelsOf(board, 220, 110, 320, 145, RGB(0, 0, 0)), 50) << "42,50 zł";
}

}  // namespace
