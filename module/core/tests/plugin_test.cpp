// The plug-in entry and the compatibility checks, in-process against the
// stand-in host.
#include <gtest/gtest.h>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/core/binding.h"
#include "module/core/plugin.h"
#include "module/core/tests/plugin_fixture.h"

namespace mesora {
namespace {

using test::HostQuery;
using test::PluginTest;
using test::Utf8;

TEST_F(PluginTest, WithoutTheStartWiringTheEntryRefusesAndStopsNothing) {
  // The module's start and stop live above the core; these tests link none.
  ASSERT_EQ(Plugin().moduleStart, nullptr);
  // The name is filled in even though the start is refused with -1. The second call, without a
  // query function, returns 0.
  ModuleNameRecord name{};
  EXPECT_EQ(PluginEntry(HostQuery(), &name), -1);
  EXPECT_STREQ(name.name, "Mesora");
  EXPECT_EQ(PluginEntry(nullptr, nullptr), 0);
}

TEST_F(PluginTest, FeatureCheckKeepsTheLastAnswer) {
  char text[3072] = {};
  EXPECT_EQ(CheckHostFeatures(5, text, sizeof text), 0);  // the host answers 5
  // The answer 1 lacks bit 4 of 5 (4 + 1), so the missing mask 4 comes back and the text shows it
  // as 0x00000004.
  EXPECT_EQ(CheckHostFeatures(1, text, sizeof text), 4);
  EXPECT_EQ(Utf8(text), "Program nie obsługuje cech 0x00000004,\nktóre są niezbędne dla modułu 'Mesora'.");
  // As a mask, -1 would have every bit set and miss nothing; the 4 shows that it asks for the kept
  // result instead.
  EXPECT_EQ(CheckHostFeatures(-1, nullptr, 0), 4);
}

TEST_F(PluginTest, ModuleDates) {
  // With the year on top, a later date is a larger number: 19.10.2026 packs to 0x07EA0A13.
  auto pack = [](unsigned d, unsigned m, unsigned y) { return (y << 16) | (m << 8) | d; };
  struct Case {
    uint32_t host, module;
    // With exact set the two dates must be equal; without it the host may also be newer, but not
    // older.
    int exact, want;
  } cases[] = {
      {pack(19, 10, 2026), pack(19, 10, 2026), 1, 0},  {pack(20, 10, 2026), pack(19, 10, 2026), 1, -1},
      {pack(20, 10, 2026), pack(19, 10, 2026), 0, 0},  {pack(18, 10, 2026), pack(19, 10, 2026), 0, -1},
      {pack(1, 1, 2030), 0x7FFFFFFF, 0, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(CheckModuleDate(c.host, c.module, c.exact, nullptr, 0), c.want) << c.host;
  char text[3072];
  ASSERT_EQ(CheckModuleDate(pack(5, 3, 2026), pack(19, 10, 2026), 0, text, sizeof text), -1);
  const std::string file = Plugin().moduleFileName;
  EXPECT_EQ(Utf8(text), "Moduł '" + file + "' pochodzi z dnia 19.10.2026 r.\x07 program z dnia 05.03.2026 r.\n"
                        "Jest zatem nowszy niż program, dlatego nie zostanie załadowany!");
  ASSERT_EQ(CheckModuleDate(0, 0x7FFFFFFF, 1, text, sizeof text), -1);
  EXPECT_EQ(Utf8(text), "Ładowanie tej wersji modułu '" + file + "'\njest zabronione!");
}

TEST_F(PluginTest, RecordSizeMismatchIsAddedOnce) {
  // The list is part of the shared plug-in state, which is why the fixture clears it after each
  // test.
  AddRecordSizeMismatch(1024, 1000, "k9");
  AddRecordSizeMismatch(1024, 1000, "k9");
  EXPECT_EQ(Plugin().sizeMismatches.size(), 1u);
  EXPECT_EQ(CheckRecordSizes(nullptr, 0), -1);
  EXPECT_EQ(CheckModuleBuildDate(), -1);
}

TEST(Binding, TimeSourceAsksTheHostOnce) {
  // An earlier test in the same process may already have bound the source, so the count before is
  // 0 or 1, while the total afterwards must be 1.
  const int before = Time64SourceBindings();
  int64_t a = Time64();
  int64_t b = Time64();
  EXPECT_LE(a, b);
  EXPECT_LE(Time64SourceBindings() - before, 1);
  EXPECT_EQ(Time64SourceBindings(), 1);
}

TEST(Binding, CallThroughAnEmptySlotNamesTheOrdinal) {
  const int slot = test::SlotOfOrdinal(52006);
  ASSERT_GE(slot, 0);
  void* kept = hostapi::g_hostSlots[slot];
  hostapi::g_hostSlots[slot] = nullptr;
  try {
    HostPackedDate("Oct 19 2026");
    // ADD_FAILURE lets the test run on to the line that puts the slot back; a fatal FAIL would
    // return before it and leave the global slot empty for later tests.
    ADD_FAILURE() << "no exception";
  } catch (const UnboundHostFunction& e) {
    EXPECT_EQ(e.ordinal(), 52006u);
    EXPECT_NE(std::string(e.what()).find("52006"), std::string::npos);
  }
  hostapi::g_hostSlots[slot] = kept;
}

}  // namespace
}  // namespace mesora
