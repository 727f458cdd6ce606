// The host's store of planned events: what one station saves another reads
// back, a write cut anywhere leaves the event as it was or as saved, a
// damaged store is never read in part, and the filters follow the clock.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "hostapi/event_records.h"
#include "hostapi/host_slots.h"
#include "module/products/event_dialog.h"
#include "module/products/tests/event_fixture.h"
#include "module/products/tests/products_fixture.h"
#include "tests/killharness/killharness.h"

namespace mesora::test {
namespace {

// The store as a station reads it: the event and its plan (id 0: none).
struct Read {
  HostEventRecord event{};
  std::vector<HostEventProductRecord> plan;
};
Read ReadEvent(int id) {
  Read out;
  void* block = nullptr;
  int32_t count = 0;
  if (HostLoadEvents(&block, &count, kEventsAll, 0) != 0) return out;
  for (int i = 0; i < count; ++i)
    if (static_cast<HostEventRecord*>(block)[i].id == id) out.event = static_cast<HostEventRecord*>(block)[i];
  HostFreeEventRecords(block);
  if (HostLoadEventProducts(id, &block, &count) != 0) return out;
  for (int i = 0; i < count; ++i) out.plan.push_back(static_cast<HostEventProductRecord*>(block)[i]);
  HostFreeEventRecords(block);
  return out;
}

class EventStore : public ProductsTest {
 protected:
  void SetUp() override {
    ProductsTest::SetUp();
    FixToday();
  }
};

TEST_F(EventStore, AnEventSavedOnOneStationIsReadBackAndChangedOnAnother) {
  const int id = SaveEvent(EventRecord(0, kToday, kEventReady, "Wesele Kowalskich"),
                           {Planned(0, 1, 5000, 12 * 10000.0, "Rosół"), Planned(0, 2, 2000, 30 * 10000.0, "Schab")});
  ASSERT_GT(id, 0);
  killharness::Station other("KASA2", [&] {
    const Read r = ReadEvent(id);
    const bool same = r.event.id == id && std::string(r.event.name) == demo::Mz("Wesele Kowalskich") &&
                      r.plan.size() == 2 && r.plan[1].quantity == 2000 && r.event.status == kEventReady;
    _exit(same && HostSetEventStatus(id, kEventBeingServed) == 0 ? 0 : 1);
  });
  const int status = other.Wait();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(+ReadEvent(id).event.status, kEventBeingServed);
  // A second event gets an id of its own; unknown ids are told apart.
  const int second = SaveEvent(EventRecord(0, kToday, kEventReady, "Komunia"), {});
  EXPECT_GT(second, id);
  EXPECT_EQ(HostSetEventStatus(9999, 3), 1);
  void* block = nullptr;
  int32_t count = -1;
  EXPECT_EQ(HostLoadEventProducts(9999, &block, &count), 1);
  EXPECT_EQ(block, nullptr);
}

TEST_F(EventStore, ACutWriteLeavesTheEventAsItWasOrAsSaved) {
  killharness::DataFolder folder(folder_.string());
  const int id = SaveEvent(EventRecord(0, kToday, kEventReady, "Stara"), {Planned(0, 1, 1000, 10000.0)});
  ASSERT_EQ(id, 1);
  folder.Snapshot();
  auto save = [] {
    return SaveEvent(EventRecord(1, kToday, kEventReady, "Nowa"),
                     {Planned(0, 1, 4000, 20000.0), Planned(0, 2, 3000, 20000.0)}) == 1
               ? 0
               : 1;
  };
  auto check = [id] {
    killharness::Problems out;
    const Read r = ReadEvent(id);
    const std::string name = r.event.name;
    if (name == "Stara") {
      if (r.plan.size() != 1 || r.plan[0].quantity != 1000) out.push_back("the old event with a new plan");
    } else if (name == "Nowa") {
      if (r.plan.size() != 2 || r.plan[0].quantity != 4000) out.push_back("the new event with an old plan");
    } else {
      out.push_back("the event is gone: '" + name + "'");
    }
    return out;
  };
  killharness::Problems problems;
  EXPECT_GE(killharness::KillAtEveryPoint(folder, save, check, problems), 3);
  EXPECT_TRUE(problems.empty()) << testing::PrintToString(problems);
  folder.Restore();
  // A write the host refuses changes nothing either.
  HostTestFailEventWrites(1);
  EXPECT_EQ(save(), 1);
  EXPECT_EQ(HostSetEventStatus(id, kEventServed), 0);
  EXPECT_EQ(std::string(ReadEvent(id).event.name), "Stara");
}

TEST_F(EventStore, ADamagedStoreIsNeverReadInPart) {
  ASSERT_GT(SaveEvent(EventRecord(0, kToday, kEventReady, "Jubileusz"), {Planned(0, 1, 1000, 10000.0)}), 0);
  const std::filesystem::path file = folder_ / "IMPREZY.DAT";
  const auto size = std::filesystem::file_size(file);
  for (const auto cut : {size - 1, size / 2, std::uintmax_t{10}}) {
    SCOPED_TRACE(cut);
    std::filesystem::resize_file(file, cut);
    void* block = nullptr;
    int32_t count = 0;
    EXPECT_EQ(HostLoadEvents(&block, &count, kEventsAll, 0), -1);
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(count, 0);
    // Nothing is written over what is left.
    EXPECT_EQ(HostSetEventStatus(1, kEventServed), -1);
    EXPECT_EQ(std::filesystem::file_size(file), cut);
  }
  // The chooser tells the host's failure apart from an empty list.
  CImprezaMesoraDialog events;
  EXPECT_EQ(events.LoadEvents(0), -1);
  EXPECT_EQ(events.EventCount(), 0);
}

TEST_F(EventStore, TheFiltersFollowTheHostsClock) {
  const int past = SaveEvent(EventRecord(0, "26.03.14", kEventReady, "Wczoraj"), {});
  const int served = SaveEvent(EventRecord(0, "26.03.20", kEventServed, "Obsłużona"), {});
  const int today = SaveEvent(EventRecord(0, kToday, kEventReady, "Dziś"), {});
  const int future = SaveEvent(EventRecord(0, "26.04.01", kEventReady, "Przyszła"), {});
  auto ids = [](int filter, int eventId) {
    void* block = nullptr;
    int32_t count = 0;
    std::vector<int> out;
    if (HostLoadEvents(&block, &count, filter, eventId) != 0) return std::vector<int>{-1};
    for (int i = 0; i < count; ++i) out.push_back(+static_cast<HostEventRecord*>(block)[i].id);
    HostFreeEventRecords(block);
    return out;
  };
  EXPECT_EQ(ids(kEventsFinished, 0), (std::vector<int>{past, served}));
  EXPECT_EQ(ids(kEventsToday, 0), (std::vector<int>{today}));
  EXPECT_EQ(ids(kEventsFuture, 0), (std::vector<int>{future}));
  EXPECT_EQ(ids(kEventsAll, 0), (std::vector<int>{past, today, served, future}));
  // The order's own event is listed whatever the filter.
  EXPECT_EQ(ids(kEventsToday, future), (std::vector<int>{today, future}));
  // The next day moves today's event among the finished ones.
  HostTestFixClockAt("2026-03-16", "08:00:00");
  EXPECT_EQ(ids(kEventsFinished, 0), (std::vector<int>{past, today, served}));
}

}  // namespace
}  // namespace mesora::test
