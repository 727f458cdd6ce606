// Three waiter stations and two kitchen terminals with overlapping printer
// masks, each a process of its own on one data folder: the waiters send
// orders while the kitchens confirm every course they see. Afterwards each
// record is in exactly one of the two registers, once.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "hostapi/host_slots.h"
#include "module/core/register_catalogue.h"
#include "module/kitchen_display/kitchen_display.h"
#include "module/kitchen/kuchnia.h"
#include "module/kitchen_display/tests/kitchen_display_fixture.h"
#include "module/printing/tests/printer_folder_fixture.h"
#include "module/kitchen/tests/kitchen_peers.h"

namespace mesora {
namespace {

constexpr int kWaiters = 3;
constexpr int kOrdersEach = 6;
constexpr uint16_t kLineMasks[3] = {0x1, 0x2, 0x4};  // A only, both, B only
constexpr uint16_t kTerminalMasks[2] = {0x3, 0x6};

struct Shared {
  std::atomic<int32_t> waitersDone;
};

class KitchenStations : public KitchenFolder {};

// One waiter: orders of three lines, one per printer, sent one by one.
void Waiter(int w) {
  HostTestSetComputerName(("KELNER" + std::to_string(w)).c_str());
  for (int o = 0; o < kOrdersEach; ++o) {
    OrderItemRecord lines[3];
    for (int i = 0; i < 3; ++i) {
      lines[i] = kitchentest::KitchenLine(("Danie " + std::to_string(i)).c_str(), 1000, 0, kLineMasks[i]);
      lines[i].NrTowaru = static_cast<int16_t>(i + 1);
      lines[i].NrDania = 1;
      lines[i].Identyfikator = static_cast<int16_t>(i + 1);
    }
    OrderItemRecord* lists[3] = {lines, nullptr, nullptr};
    const int counts[3] = {3, 0, 0};
    const int ident = 1000 * (w + 1) + o;
    if (SendItemsToKitchenTerminal(lists, counts, 1, w + 1, w + 1, ident % 10000, ident, 0, 0x0FFF, "") != 0)
      _exit(3);
  }
}

// One kitchen: confirms every course it shows until the waiters are done
// and nothing is left for it.
void Kitchen(int k, Shared* shared) {
  HostTestSetComputerName(("KUCHNIA" + std::to_string(k)).c_str());
  CKuchnia2 display;
  display.Options().Block().printers = kTerminalMasks[k];
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (;;) {
    const bool last = shared->waitersDone.load() == kWaiters;
    display.Reload();
    for (int g = 0; g < display.GroupCount(); ++g) {
      const KitchenOrderGroup group = display.Group(g);
      const KitchenItemRecord first = display.Record(group.first);
      if (display.ConfirmWholeDish(group.identDok, group.course, &first) != 0) _exit(4);
    }
    if (last && display.GroupCount() == 0) return;
    if (std::chrono::steady_clock::now() > deadline) _exit(5);
  }
}

std::vector<KitchenItemRecord> Stored(int registerType) { return StoredKitchenRecords(registerType); }

TEST_F(KitchenStations, TwoKitchensAndThreeWaitersLeaveEveryRecordInOneRegisterOnce) {
  kitchentest::KitchenDisplay(true);
  void* p = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(p, MAP_FAILED);
  Shared* shared = new (p) Shared();
  std::vector<pid_t> kitchens, waiters;
  for (int k = 0; k < 2; ++k) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      Kitchen(k, shared);
      _exit(0);
    }
    kitchens.push_back(pid);
  }
  for (int w = 0; w < kWaiters; ++w) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      Waiter(w);
      _exit(0);
    }
    waiters.push_back(pid);
  }
  auto wait = [](pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  };
  for (pid_t pid : waiters) {
    EXPECT_EQ(wait(pid), 0);
    shared->waitersDone.fetch_add(1);
  }
  for (pid_t pid : kitchens) EXPECT_EQ(wait(pid), 0);
  munmap(p, sizeof(Shared));

  // Each record (order, item) once, in one register: all finished here.
  std::map<std::pair<int, int>, int> seen;
  for (int type : {GASTRO_KUCHNIA, GASTRO_KUCHNIA_ARCHIWUM})
    for (const KitchenItemRecord& r : Stored(type)) ++seen[{+r.identDok, +r.itemNumber}];
  EXPECT_TRUE(Stored(GASTRO_KUCHNIA).empty());
  EXPECT_EQ(seen.size(), static_cast<size_t>(kWaiters * kOrdersEach * 3));
  for (const auto& [key, count] : seen) EXPECT_EQ(count, 1) << key.first << "/" << key.second;
}

}  // namespace
}  // namespace mesora
