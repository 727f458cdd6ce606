// What the sender's windows show, on the model's clock.
#include <gtest/gtest.h>

#include "sender_window.h"

namespace reportsender {
namespace {

TEST(SenderWindow, TheTransferWindowComesAfterTenSecondsAndTheBarWithItsSize) {
  SenderWindowModel m(1000);
  m.SetStatus("Wysyłanie pliku \"WYJATKI.TXT\"");
  EXPECT_TRUE(m.Tick(1250));
  EXPECT_FALSE(m.Snapshot().waitCursor);
  m.Tick(2500);
  EXPECT_TRUE(m.Snapshot().waitCursor) << "after 1.5 s";
  EXPECT_FALSE(m.Snapshot().transferShown);
  m.SetSizes(20000000, 5000);
  for (uint64_t t = 2750; t < 11000; t += 250) m.Tick(t);
  EXPECT_FALSE(m.Snapshot().transferShown);
  for (uint64_t t = 11000; t <= 12000; t += 250) m.Tick(t);
  const auto v = m.Snapshot();
  EXPECT_TRUE(v.transferShown);
  EXPECT_TRUE(v.progressShown);
  EXPECT_EQ(v.progressRange, 20000000);
  m.SetSizes(20000000, 10485760);
  for (uint64_t t = 12250; t <= 13250; t += 250) m.Tick(t);
  EXPECT_EQ(m.Snapshot().progressPosition, 10485760);
  m.Finish(0);
  EXPECT_TRUE(m.Snapshot().finished);
  EXPECT_TRUE(m.Snapshot().finalBox.empty());
}

TEST(SenderWindow, QuietUntilAnulujThenTheStopAndItsText) {
  SenderWindowModel quick(0);
  for (uint64_t t = 250; t <= 9000; t += 250) quick.Tick(t);
  quick.Finish(-4);
  EXPECT_FALSE(quick.Snapshot().transferShown) << "a transfer within ten seconds never shows it";
  EXPECT_TRUE(quick.Snapshot().finalBox.empty()) << "silent: no box";

  SenderWindowModel m(0);
  m.Cancel(false);
  EXPECT_FALSE(m.stopFlag()->load()) << "No keeps the transfer";
  m.Cancel(true);
  EXPECT_TRUE(m.stopFlag()->load());
  m.Finish(-50);
  EXPECT_EQ(m.Snapshot().finalBox, "Operacja przerwana przez użytkownika.");
}

}  // namespace
}  // namespace reportsender
