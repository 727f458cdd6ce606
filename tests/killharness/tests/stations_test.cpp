// Several stations as processes on one data folder, killed at random:
// afterwards the order store's invariants hold, every acknowledged save
// is there, and no order was ever held by two stations at once.
#include <gtest/gtest.h>
#include <valgrind/valgrind.h>

#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "hostapi/host_slots.h"
#include "module/orders/rachunki.h"
#include "module/core/register_files.h"
#include "module/orders/id_dok_zamowienia.h"
#include "module/orders/zamowienie.h"
#include "module/orders/tests/order_fixture.h"
#include "tests/killharness/killharness.h"

namespace {

using namespace mesora;
using Clock = std::chrono::steady_clock;

// What the stations tell the test, in shared memory: events of orders in
// the order they happened, and who holds which order.
enum EventKind : int32_t { kCreated = 1, kSaveAsked, kSaved, kCloseAsked, kClosed };
struct Event {
  int32_t kind;
  int32_t identDok;
  char marker[16];  // the name of the order's last line in a save
};
constexpr int kMaxEvents = 200000;
constexpr int kMaxOrders = 65536;
struct Shared {
  std::atomic<int32_t> eventCount;
  std::atomic<int32_t> twoHolders;
  std::atomic<int32_t> latestSaved;      // the newest order its creator has saved
  std::atomic<int32_t> dying[64];        // stations being killed (their pids)
  std::atomic<int32_t> holder[kMaxOrders];  // pid holding order (Ident_dok - base)
  int32_t base;
  Event events[kMaxEvents];
};

Shared* MapShared() {
  void* p = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  return p == MAP_FAILED ? nullptr : new (p) Shared();
}

void Record(Shared& s, EventKind kind, int identDok, const std::string& marker = "") {
  const int32_t i = s.eventCount.fetch_add(1);
  if (i >= kMaxEvents) return;
  Event& e = s.events[i];
  e.identDok = identDok;
  std::snprintf(e.marker, sizeof e.marker, "%s", marker.c_str());
  std::atomic_thread_fence(std::memory_order_release);
  e.kind = kind;
}

bool Dying(Shared& s, int32_t pid) {
  for (auto& d : s.dying)
    if (d.load() == pid) return true;
  return false;
}

// A process that runs (not one that ended and waits to be reaped).
bool Running(int32_t pid) {
  if (kill(pid, 0) != 0) return false;
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/stat", pid);
  FILE* f = std::fopen(path, "r");
  if (!f) return false;
  char state = 0;
  const int got = std::fscanf(f, "%*d %*s %c", &state);
  std::fclose(f);
  return got == 1 && state != 'Z' && state != 'X';
}

// Marks the order held by this process; counts a second live holder.
void Hold(Shared& s, int identDok) {
  const int slot = identDok - s.base;
  if (slot < 0 || slot >= kMaxOrders) return;
  const int32_t me = getpid();
  const int32_t before = s.holder[slot].exchange(me);
  if (before != 0 && before != me && !Dying(s, before) && Running(before)) {
    ++s.twoHolders;
    std::fprintf(stderr, "order %d: held by process %d, taken by %d as well\n", identDok, before, me);
  }
}
void LetGo(Shared& s, int identDok) {
  const int slot = identDok - s.base;
  if (slot < 0 || slot >= kMaxOrders) return;
  int32_t me = getpid();
  s.holder[slot].compare_exchange_strong(me, 0);
}

OrderItemRecord MarkedLine(const std::string& name, int16_t product, double price) {
  OrderItemRecord l{};
  PutText(l.Nazwa, name.c_str());
  PutText(l.Symbol, name.c_str());
  l.Identyfikator = product;
  l.Ilosc = 1000;
  l.CenaBrutto = l.CenaBezRabatu = price;
  l.WartoscBrutto = l.WartoscBezRabatu = price;
  return l;
}

// Saves lines then header of an order (0: a new one): its Ident_dok or 0.
int Save(int identDok, const std::vector<OrderItemRecord>& lines, int table) {
  CZamowienie z;
  z.Ident_dok = identDok;
  z.tableNumber = table;
  z.stoliki.currentHall = 1;
  z.orderNumber = static_cast<int16_t>(table);
  z.lists[0] = static_cast<OrderItemRecord*>(std::calloc(lines.size() + 1, sizeof(OrderItemRecord)));
  for (const auto& l : lines) z.lists[0][z.counts[0]++] = l;
  if (z.ZapiszZawartoscSrodkaZamowienia(nullptr, nullptr, nullptr, nullptr) != 0) return 0;
  if (z.ZapiszNaglowekZamowieniaWOtwartych(1, 1) != 0) return 0;
  return z.Ident_dok;
}

// One station's random work until the deadline.
void Work(Shared& s, unsigned seed, int stationNo, Clock::time_point until) {
  std::mt19937 rng(seed);
  int serial = 0;
  while (Clock::now() < until) {
    const int what = static_cast<int>(rng() % 10);
    const std::string marker =
        "S" + std::to_string(stationNo) + "-" + std::to_string(getpid() % 100000) + "-" + std::to_string(++serial);
    std::vector<OrderItemRecord> lines;
    const int n = 1 + static_cast<int>(rng() % 3);
    for (int i = 0; i < n; ++i) lines.push_back(MarkedLine(i + 1 == n ? marker : "Poz", static_cast<int16_t>(i + 1), 1000.0 * (i + 1)));
    if (what < 3) {
      const int id = Save(0, lines, 1 + stationNo);
      if (id > 0) {
        Record(s, kCreated, id);
        Record(s, kSaved, id, marker);
      }
      continue;
    }
    // Any open order, brand-new ones too: a new order is its creator's
    // from its first header on.
    std::vector<int> open = killharness::OpenOrders();
    if (open.empty()) continue;
    const int id = open[rng() % open.size()];
    CIdDokZamowienia list;
    if (list.ZablokujRekord(id, nullptr, nullptr) != 0) continue;
    Hold(s, id);
    if (what < 8) {
      Record(s, kSaveAsked, id, marker);
      if (Save(id, lines, 1 + stationNo) == id) Record(s, kSaved, id, marker);
    } else {
      Record(s, kCloseAsked, id);
      CZamowienie z;
      z.Ident_dok = id;
      if (z.UsunPlikZamowienia() == 0) Record(s, kClosed, id);
    }
    LetGo(s, id);
    CRachunki bills;
    bills.UnlockBillRecords();
  }
}

std::string Report(const killharness::Problems& p) {
  std::string out;
  for (const auto& x : p) out += x + "\n";
  return out;
}

class Stations : public mesora::test::OrderFolderTest {
 protected:
  void SetUp() override {
    OrderFolderTest::SetUp();
    EnsureBillSumFields();
    shared_ = MapShared();
    ASSERT_NE(shared_, nullptr);
    base_ = NextIdentDok();  // identifiers of this test lie above it
    shared_->base = base_;
  }
  void TearDown() override {
    if (shared_) munmap(shared_, sizeof(Shared));
    OrderFolderTest::TearDown();
  }

  // Runs `count` stations for `seconds` with a killer taking one down
  // every `killEveryMs` (0: never) and starting it again.
  void Run(int count, double seconds, int killEveryMs, unsigned seed) {
    std::printf("stations: %d for %.1f s, a kill every %d ms, seed %u\n", count, seconds, killEveryMs, seed);
    const auto until = Clock::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
    std::mt19937 rng(seed);
    std::vector<std::unique_ptr<killharness::Station>> stations(static_cast<size_t>(count));
    unsigned generation = 0;
    auto start = [&](int i) {
      const unsigned stationSeed = seed * 7919u + static_cast<unsigned>(i) * 104729u + ++generation;
      Shared& s = *shared_;
      stations[static_cast<size_t>(i)] = std::make_unique<killharness::Station>(
          "KASA" + std::to_string(i + 1), [&s, stationSeed, i, until] { Work(s, stationSeed, i, until); });
    };
    for (int i = 0; i < count; ++i) start(i);
    int kills = 0;
    while (Clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(killEveryMs ? killEveryMs : 50));
      if (!killEveryMs || Clock::now() >= until) continue;
      const int i = static_cast<int>(rng() % static_cast<unsigned>(count));
      auto& st = stations[static_cast<size_t>(i)];
      shared_->dying[kills % 64] = st->Pid();
      st->Kill();
      const int status = st->Wait();
      // (A station may just have reached the end of its time.)
      EXPECT_TRUE((WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) || (WIFEXITED(status) && WEXITSTATUS(status) == 0))
          << "a station ended by itself: " << status;
      ++kills;
      start(i);
    }
    for (auto& st : stations) {
      const int status = st->Wait();
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a station ended by itself: " << status;
    }
    std::printf("stations: %d kills, %d events\n", kills, shared_->eventCount.load());
  }

  // The checks after the run, in a fresh process.
  void Verify() {
    EXPECT_EQ(shared_->twoHolders.load(), 0) << "an order held by two stations at once";
    const killharness::ChildRun check = killharness::RunInChild([this] {
      killharness::Problems p = killharness::CheckOrderStore();
      const killharness::Problems lost = Acknowledged();
      p.insert(p.end(), lost.begin(), lost.end());
      for (const auto& x : p) std::fprintf(stderr, "%s\n", x.c_str());
      return static_cast<int>(p.size());
    });
    EXPECT_FALSE(check.killed);
    EXPECT_EQ(check.answer, 0) << "problems printed above";
    if (const char* keep = std::getenv("MESORA_KILLHARNESS_KEEP"); keep && *keep && (check.killed || check.answer)) {
      std::error_code ec;
      std::filesystem::copy(folder_, keep, std::filesystem::copy_options::recursive, ec);
    }
  }

  // Every acknowledged save is there unless a close was asked after it;
  // its content is the last acknowledged one or one asked after it.
  killharness::Problems Acknowledged() {
    killharness::Problems p;
    struct State {
      std::string lastSaved;
      std::vector<std::string> askedAfter;
      bool closeAsked = false, closed = false, justCreated = false;
      int created = 0;
    };
    std::map<int, State> orders;
    const int n = std::min(shared_->eventCount.load(), kMaxEvents);
    for (int i = 0; i < n; ++i) {
      const Event& e = shared_->events[i];
      State& st = orders[e.identDok];
      switch (e.kind) {
        case kCreated: ++st.created; st.justCreated = true; break;
        case kSaveAsked: st.askedAfter.push_back(e.marker); break;
        case kSaved:
          // A new order shows in the open bills before its creator tells of
          // it: saves asked by others meanwhile may have come after it.
          if (!st.justCreated) st.askedAfter.clear();
          st.lastSaved = e.marker;
          st.justCreated = false;
          break;
        case kCloseAsked: st.closeAsked = true; break;
        case kClosed: st.closed = true; break;
        default: break;  // an event being written when its station was killed
      }
    }
    const std::vector<int> open = killharness::OpenOrders();
    for (const auto& [id, st] : orders) {
      const bool isOpen = std::find(open.begin(), open.end(), id) != open.end();
      const std::string name = "order " + std::to_string(id) + ": ";
      if (st.created > 1) p.push_back(name + "created twice");
      if (st.closed && isOpen) {
        std::string history;
        for (int i = 0; i < n; ++i)
          if (shared_->events[i].identDok == id)
            history += " " + std::to_string(shared_->events[i].kind) + ":" + shared_->events[i].marker;
        const auto lines = killharness::OrderLines(id);
        p.push_back(name + "closed, yet open (events" + history + "; last line " + (lines.empty() ? "-" : lines.back()) +
                    ")");
      }
      if (st.closeAsked || st.lastSaved.empty()) continue;
      if (!isOpen) {
        p.push_back(name + "acknowledged, yet missing");
        continue;
      }
      const auto lines = killharness::OrderLines(id);
      const std::string last = lines.empty() ? "" : lines.back();
      if (last != st.lastSaved && std::find(st.askedAfter.begin(), st.askedAfter.end(), last) == st.askedAfter.end())
        p.push_back(name + "holds '" + last + "', acknowledged '" + st.lastSaved + "'");
    }
    return p;
  }

  Shared* shared_ = nullptr;
  int base_ = 0;
};

unsigned SeedFromEnvironment(unsigned fallback) {
  const char* v = std::getenv("MESORA_STATIONS_SEED");
  return v && *v ? static_cast<unsigned>(std::strtoul(v, nullptr, 10)) : fallback;
}

TEST_F(Stations, SixStationsKilledAtRandomLoseNothingAcknowledged) {
  // The long form runs for MESORA_STATIONS_SECONDS (by hand, or from the
  // benchmarks script); the suite's run is a few seconds.
  const char* longForm = std::getenv("MESORA_STATIONS_SECONDS");
  const double seconds = longForm && *longForm ? std::atof(longForm) : 3.0;
  Run(6, seconds, 150, SeedFromEnvironment(20261219));
  Verify();
}

TEST_F(Stations, ABrandNewOrderIsItsCreatorsFromItsFirstHeader) {
  // One station makes new orders and keeps them; another tries to take
  // the newest one as soon as it shows in the open bills.
  Shared& s = *shared_;
  for (int i = 0; i < 150; ++i) ASSERT_GT(Save(0, {MarkedLine("Inne", 2, 1000)}, 30 + i % 20), 0);
  {
    CRachunki bills;
    bills.UnlockBillRecords();
  }
  const auto until = Clock::now() + std::chrono::milliseconds(RUNNING_ON_VALGRIND ? 6000 : 2000);
  killharness::Station creator("KASA1", [&s, until] {
    int made = 0;
    while (Clock::now() < until && made < 400) {
      const int id = Save(0, {MarkedLine("Nowe", 1, 2000)}, 99);
      if (id <= 0) continue;
      s.latestSaved.store(id);
      Record(s, kCreated, ++made);
    }
  });
  killharness::Station taker("KASA2", [&s, until] {
    std::vector<int> before = killharness::OpenOrders();
    while (Clock::now() < until) {
      const std::vector<int> open = killharness::OpenOrders();
      if (open.empty() || open == before) continue;
      const int newest = open.back();
      // An order its creator had saved before may already be given up
      // (the creator holds only the order it works on): taking that one is
      // no fault. Taking one its creator was still saving is.
      const int saved = s.latestSaved.load();
      CIdDokZamowienia list;
      if (list.ZablokujRekord(newest, nullptr, nullptr) == 0) {
        if (newest > saved) s.twoHolders.fetch_add(1);
        CRachunki bills;
        bills.UnlockBillRecords();
      }
      before = open;
    }
  });
  creator.Wait();
  taker.Wait();
  std::printf("new orders: %d made\n", s.eventCount.load());
  EXPECT_GT(s.eventCount.load(), 10);
  EXPECT_EQ(s.twoHolders.load(), 0) << "a new order was taken by another station before its creator held it";
}

TEST_F(Stations, TwoStationsRaceForOneOrderWhileAThirdClosesOthers) {
  const unsigned seed = SeedFromEnvironment(777);
  std::printf("race: seed %u\n", seed);
  // The raced order sits first, others after it; closing them moves the
  // last record into each hole.
  const int raced = Save(0, {MarkedLine("Cel", 1, 5000)}, 99);
  ASSERT_GT(raced, 0);
  for (int i = 0; i < 6; ++i) ASSERT_GT(Save(0, {MarkedLine("Inne", 2, 1000)}, 10 + i), 0);
  Shared& s = *shared_;
  const auto until = Clock::now() + std::chrono::seconds(2);
  auto racer = [&s, raced, until](unsigned racerSeed) {
    std::mt19937 rng(racerSeed);
    while (Clock::now() < until) {
      int got;
      if (rng() % 2) {
        CIdDokZamowienia list;
        got = list.ZablokujRekord(raced, nullptr, nullptr) == 0 ? raced : 0;
      } else {
        // The one-order shortcut of the list: the order's table alone.
        CIdDokZamowienia list;
        got = list.SelectOrder(99, 1, 0, 1, 0, 0x1, 0);
      }
      if (got == raced) {
        Hold(s, raced);
        std::this_thread::sleep_for(std::chrono::microseconds(300 + rng() % 700));
        LetGo(s, raced);
        CRachunki bills;
        bills.UnlockBillRecords();
      }
    }
  };
  killharness::Station a("KASA1", [&] { racer(seed); });
  killharness::Station b("KASA2", [&] { racer(seed + 1); });
  killharness::Station c("KASA3", [until, seed, raced] {
    std::mt19937 rng(seed + 2);
    while (Clock::now() < until) {
      std::vector<int> open = killharness::OpenOrders();
      if (open.size() < 8 || rng() % 2) {
        Save(0, {MarkedLine("Inne", 2, 1000)}, 20 + static_cast<int>(rng() % 50));
        continue;
      }
      const int id = open[1 + rng() % (open.size() - 1)];
      if (id == raced) continue;
      CZamowienie z;
      z.Ident_dok = id;
      z.UsunPlikZamowienia();
    }
  });
  a.Wait();
  b.Wait();
  c.Wait();
  EXPECT_EQ(s.twoHolders.load(), 0) << "the raced order was held by both stations at once";
  const killharness::ChildRun check = killharness::RunInChild([] {
    const auto p = killharness::CheckOrderStore();
    for (const auto& x : p) std::fprintf(stderr, "%s\n", x.c_str());
    return static_cast<int>(p.size());
  });
  EXPECT_EQ(check.answer, 0);
}

}  // namespace
