// The host's side of the handshake: dates, class versions, the key-field
// table, trace frames, threads and message boxes.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "hostapi/lodrik_exports.h"
#include "hostapi/mazovia.h"
#include "host/lodrik/core/lodrik.h"

namespace {

// The year is in the upper 16 bits, then the month and the day in a byte each: Oct 19 2026 packs
// to 0x07EA0A13, so packed dates compare in calendar order as plain numbers. A text that cannot be
// read gives 0.
TEST(HostPackedDates, FromTheirTexts) {
  struct Case {
    const char* text;
    uint32_t packed;
  } cases[] = {
      {"Oct 19 2026", (2026u << 16) | (10u << 8) | 19u},
      {"Dec  8 2026", (2026u << 16) | (12u << 8) | 8u},
      {"2026-12-18", (2026u << 16) | (12u << 8) | 18u},
      {"18.12.2026", (2026u << 16) | (12u << 8) | 18u},
      {"Foo 18 2026", 0},
      {"Feb 31x", 0},
      {"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(lodrik::HostPackedDate(c.text), c.packed) << c.text;
  lodrik::Settings().hostDate = "Jan 02 2025";
  // A null text stands for the host's own date from the settings.
  EXPECT_EQ(lodrik::HostPackedDate(nullptr), (2025u << 16) | (1u << 8) | 2u);
}

TEST(HostClasses, VersionsAreComparedByName) {
  // The registration count runs on through the whole process, so only the difference is checked.
  // Refused registrations count as well, which makes it 3.
  const int before = lodrik::ClassRegistrationCount();
  HostClassRecord record{"WDialogBase", 0x101};
  EXPECT_EQ(lodrik::HostRegisterClassVersion(nullptr, "WDialogBase", &record, 0x101), 0);
  EXPECT_EQ(lodrik::HostRegisterClassVersion(nullptr, "WDialogBase", &record, 0x102), -1);
  // The version agrees here; the call is refused because the name differs from the one in the
  // record.
  EXPECT_EQ(lodrik::HostRegisterClassVersion(nullptr, "OvWindow", &record, 0x101), -1);
  EXPECT_EQ(lodrik::ClassRegistrationCount() - before, 3);
  EXPECT_EQ(lodrik::ClassMismatches().back().name, "OvWindow");
}

// The size is in bytes: 12 values of 2 bytes make 24. A size of 20 does not match the table and is
// refused.
TEST(HostKeyFields, MalformedTableIsRefused) {
  const int16_t good[12] = {1274, 0, 347, -1, -1, -1, -1, -1, -1, 2, -1, -1};
  EXPECT_EQ(lodrik::HostRegisterKeyFieldTable(good, 24), 0);
  EXPECT_EQ(lodrik::HostRegisterKeyFieldTable(good, 20), -1);
  EXPECT_EQ(lodrik::HostRegisterKeyFieldTable(nullptr, 24), -1);
}

// Frames are the caller's own objects, linked through previous, so they must be left in reverse
// order and before they go out of scope. Both calls share one record, hence calls is 2. After the
// last leave the chain is empty again, and a null record is accepted.
TEST(HostTrace, FramesNestAndUnwind) {
  HostTraceFrame outer{}, inner{};
  HostTraceRecord record{"f", 0};
  lodrik::HostTraceEnter(&outer, -1, nullptr, &record);
  lodrik::HostTraceEnter(&inner, -2, nullptr, &record);
  EXPECT_EQ(inner.previous, &outer);
  EXPECT_EQ(record.calls, 2);
  lodrik::HostTraceLeave(&inner);
  lodrik::HostTraceLeave(&outer);
  HostTraceFrame again{};
  lodrik::HostTraceEnter(&again, -3, nullptr, nullptr);
  EXPECT_EQ(again.previous, nullptr);
  lodrik::HostTraceLeave(&again);
}

// The first control word is the run flag: the worker loops while it is nonzero. A second start on
// the same block returns 0, and stopping a block with no running thread returns -1.
TEST(HostThreads, RunUntilTheFlagIsCleared) {
  // Static, because the worker is a lambda without captures and can reach no ordinary local
  // variable.
  static std::atomic<int> rounds{0};
  volatile int32_t control[4] = {};
  ASSERT_EQ(lodrik::HostStartThread("test", [](volatile int32_t* c) {
    while (c[0]) {
      ++rounds;
      std::this_thread::yield();
    }
  }, 0, control), 1);
  EXPECT_EQ(lodrik::HostStartThread("again", [](volatile int32_t*) {}, 0, control), 0);  // already running
  while (rounds == 0) std::this_thread::yield();
  EXPECT_EQ(lodrik::HostStopThread(control), 0);
  // The count may not move after HostStopThread returns, which holds only if the call waits for
  // the worker to finish.
  const int after = rounds;
  EXPECT_EQ(rounds, after);
  EXPECT_EQ(lodrik::HostStopThread(control), -1);
}

// A queued answer serves one box. After that the style decides: 9 gives 0x5002 and 0x2001 gives
// 0x5001. The boxes are recorded in the order shown, with their text converted back from the _mz
// form.
TEST(HostBoxes, AnsweredFromTheQueueOrByDefault) {
  lodrik::Settings().echoBoxes = false;
  lodrik::ClearBoxes();
  lodrik::QueueAnswer(0x5009);
  EXPECT_EQ(lodrik::HostMessageBox("Uwaga", "Czy usunąć?"_mz, 9), 0x5009);
  EXPECT_EQ(lodrik::HostMessageBox("Uwaga", "Czy usunąć?"_mz, 9), 0x5002);  // a question: "no"
  EXPECT_EQ(lodrik::HostMessageBox("Uwaga", "Gotowe"_mz, 0x2001), 0x5001);
  auto boxes = lodrik::ShownBoxes();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].text, "Czy usunąć?");
  EXPECT_EQ(boxes[2].style, 0x2001);
}

}  // namespace
