// Store operations killed at each of their step points: afterwards the
// data folder reads as before or after the operation, and the order
// store's invariants hold.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "hostapi/host_slots.h"
#include "hostapi/registers.h"
#include "module/orders/rachunki.h"
#include "module/core/register_files.h"
#include "module/core/register_catalogue.h"
#include "module/core/settings_store.h"
#include "module/inc/order_records.h"
#include "module/orders/zamowienie.h"
#include "module/orders/tests/order_fixture.h"
#include "tests/killharness/killharness.h"

namespace {

using namespace mesora;
using killharness::Problems;

// Saves the order's lines (list 0) and then its header, as the order
// window does: its identifier, 0 when the save failed.
int SaveOrder(int identDok, const std::vector<OrderItemRecord>& lines, int table) {
  CZamowienie z;
  z.Ident_dok = identDok;
  z.tableNumber = table;
  z.stoliki.currentHall = 1;
  z.orderNumber = static_cast<int16_t>(table);
  if (identDok) {
    std::vector<OrderHeaderRecord> found;
    CRachunki bills;
    if (bills.OtworzPlikRachunkow(GASTRO_RACHUNKI) == 0 && bills.FindBillByIdent(identDok) < 0) return 0;
  }
  z.lists[0] = static_cast<OrderItemRecord*>(std::calloc(lines.size() + 1, sizeof(OrderItemRecord)));
  for (const auto& l : lines) z.lists[0][z.counts[0]++] = l;
  if (z.ZapiszZawartoscSrodkaZamowienia(nullptr, nullptr, nullptr, nullptr) != 0) return 0;
  if (z.ZapiszNaglowekZamowieniaWOtwartych(1, 1) != 0) return 0;
  return z.Ident_dok;
}

int CloseOrder(int identDok) {
  CZamowienie z;
  z.Ident_dok = identDok;
  return z.UsunPlikZamowienia();
}

std::string Join(const std::vector<std::string>& v) {
  std::string s;
  for (const auto& x : v) s += x + ",";
  return s;
}

std::string Report(const Problems& p) {
  std::string s;
  for (const auto& x : p) s += x + "\n";
  return s;
}

class KilledStoreOperations : public mesora::test::OrderFolderTest {
 protected:
  void SetUp() override {
    OrderFolderTest::SetUp();
    harness_ = std::make_unique<killharness::DataFolder>(OrderFolderTest::folder_.string());
    EnsureBillSumFields();
  }
  void TearDown() override {
    harness_.reset();
    OrderFolderTest::TearDown();
  }
  // The invariants plus what the operation's before and after allow.
  Problems Check(const std::function<std::string()>& beforeOrAfter) {
    Problems p = killharness::CheckOrderStore();
    const std::string extra = beforeOrAfter();
    if (!extra.empty()) p.push_back(extra);
    return p;
  }
  std::unique_ptr<killharness::DataFolder> harness_;
};

TEST_F(KilledStoreOperations, CreatingAnOrder) {
  harness_->Snapshot();
  Problems problems;
  const int points = killharness::KillAtEveryPoint(
      *harness_, [] { return SaveOrder(0, {Line("Zupa", 1, 1000, 100000), Line("Kawa", 2, 2000, 50000)}, 4) ? 0 : 1; },
      [&] {
        return Check([] {
          const auto open = killharness::OpenOrders();
          if (open.empty()) return std::string();
          if (open.size() != 1) return "open orders: " + std::to_string(open.size());
          const std::string lines = Join(killharness::OrderLines(open[0]));
          return lines == "Zupa,Kawa," ? std::string() : "lines " + lines;
        });
      },
      problems);
  EXPECT_GT(points, 3);
  EXPECT_TRUE(problems.empty()) << Report(problems);
}

TEST_F(KilledStoreOperations, ReSavingAnOrder) {
  const int id = SaveOrder(0, {Line("Zupa", 1, 1000, 100000)}, 4);
  ASSERT_GT(id, 0);
  harness_->Snapshot();
  Problems problems;
  killharness::KillAtEveryPoint(
      *harness_, [id] { return SaveOrder(id, {Line("Zupa", 1, 1000, 100000), Line("Kawa", 2, 1000, 70000)}, 4) ? 0 : 1; },
      [&] {
        return Check([id] {
          if (killharness::OpenOrders() != std::vector<int>{id}) return std::string("the order is not open once");
          const std::string lines = Join(killharness::OrderLines(id));
          return lines == "Zupa," || lines == "Zupa,Kawa," ? std::string() : "lines " + lines;
        });
      },
      problems);
  EXPECT_TRUE(problems.empty()) << Report(problems);
}

TEST_F(KilledStoreOperations, ClosingTheFirstMiddleAndLastOfThreeOrders) {
  const std::vector<int> ids = {SaveOrder(0, {Line("A", 1, 1000, 10000)}, 1), SaveOrder(0, {Line("B", 2, 1000, 20000)}, 2),
                                SaveOrder(0, {Line("C", 3, 1000, 40000)}, 3)};
  ASSERT_EQ(killharness::OpenOrders(), ids);
  harness_->Snapshot();
  for (int which = 0; which < 3; ++which) {
    SCOPED_TRACE("closing order " + std::to_string(which));
    const int id = ids[static_cast<size_t>(which)];
    std::vector<int> after = ids;
    after.erase(after.begin() + which);
    Problems problems;
    killharness::KillAtEveryPoint(
        *harness_, [id] { return CloseOrder(id); },
        [&] {
          return Check([&] {
            std::vector<int> open = killharness::OpenOrders();
            std::sort(open.begin(), open.end());
            std::vector<int> sortedAfter = after;
            std::sort(sortedAfter.begin(), sortedAfter.end());
            return open == ids || open == sortedAfter ? std::string() : "open orders neither before nor after";
          });
        },
        problems);
    EXPECT_TRUE(problems.empty()) << Report(problems);
  }
}

// Appends and deletes in the open bills itself, with another station's
// lock on the record that a delete moves.
TEST_F(KilledStoreOperations, AppendAndDeleteInTheBillsRegisterKeepLocksOnTheirRecords) {
  char bills[260] = {};
  BuildRegisterFileName(GASTRO_RACHUNKI, 0, bills);
  auto header = [](int id, double value) {
    OrderHeaderRecord h{};
    h.IdentDok = id;
    h.Wartosc = value;
    return h;
  };
  auto append = [&](int id) {
    OrderHeaderRecord h = header(id, id * 100.0);
    return Nowy_rekord(nullptr, nullptr, nullptr, nullptr, bills, GASTRO_RACHUNKI, CRachunki::Descriptor(), &h, -1);
  };
  for (int id : {11, 12, 13}) ASSERT_EQ(append(id), 0);
  // The last bill is held by this process's station through the test.
  {
    CRachunki b;
    OrderHeaderRecord copy;
    ASSERT_EQ(b.LockBillRecord(13, nullptr, nullptr, &copy), 0);
  }
  harness_->Snapshot();
  auto registerOnly = [&](std::vector<std::vector<int>> allowed) {
    Problems p;
    const auto open = killharness::OpenOrders();  // opened as a program started now does
    char report[4096] = {};
    if (HostTestCheckRegister(bills, 1269, report, sizeof report) > 0) p.push_back(std::string("open bills: ") + report);
    if (std::find(allowed.begin(), allowed.end(), open) == allowed.end())
      p.push_back("bills neither before nor after: " + std::to_string(open.size()));
    return p;
  };
  Problems problems;
  killharness::KillAtEveryPoint(
      *harness_, [&] { return append(14); }, [&] { return registerOnly({{11, 12, 13}, {11, 12, 13, 14}}); }, problems);
  killharness::KillAtEveryPoint(
      *harness_,
      [] {
        CRachunki b;
        return b.OtworzPlikRachunkow(GASTRO_RACHUNKI) == 0 ? b.UsunRekordRachunku(11) : 1;
      },
      [&] { return registerOnly({{11, 12, 13}, {13, 12}}); }, problems);
  EXPECT_TRUE(problems.empty()) << Report(problems);

  // After the delete the index lists the records out of file order: an
  // append adds its entry to that list in place, not by writing it anew,
  // and a kill anywhere leaves the list before or after.
  harness_->Restore();
  {
    CRachunki b;
    ASSERT_EQ(b.OtworzPlikRachunkow(GASTRO_RACHUNKI), 0);
    ASSERT_EQ(b.UsunRekordRachunku(11), 0);
  }
  harness_->Snapshot();
  auto listed = [&] {
    int32_t* table = nullptr;
    FILE* index = HostOpenRegisterIndex(bills, nullptr, 8, &table, 0);
    std::vector<int32_t> entries;
    for (int i = 0; table && i < 8 && table[i]; ++i) entries.push_back(table[i]);
    if (index) std::fclose(index);
    std::free(table);
    return entries;
  };
  const std::vector<int32_t> before = listed();
  ASSERT_EQ(before, (std::vector<int32_t>{2, 1}));
  const killharness::ChildRun run = killharness::RunInChild([&] { return append(15); });
  ASSERT_FALSE(run.killed);
  std::string names;
  for (const std::string& n : run.names) names += n + "; ";
  EXPECT_NE(names.find("indeks: dopisanie wpisu"), std::string::npos) << names;
  EXPECT_EQ(names.find("rename"), std::string::npos) << names;
  harness_->Restore();
  Problems appended;
  killharness::KillAtEveryPoint(
      *harness_, [&] { return append(15); },
      [&] {
        Problems p = registerOnly({{13, 12}, {13, 12, 15}});
        const std::vector<int32_t> now = listed();
        if (now != before && now != std::vector<int32_t>{2, 1, 3})
          p.push_back("index neither before nor after: " + std::to_string(now.size()) + " entries");
        return p;
      },
      appended);
  EXPECT_TRUE(appended.empty()) << Report(appended);
}

TEST_F(KilledStoreOperations, AnIndexOpenedFirstAfterAKilledChangeListsTheRecordsItLeft) {
  // A program whose first look at the bills is through the index finishes
  // the killed change there: the index it leaves lists each record once.
  char bills[260] = {};
  BuildRegisterFileName(GASTRO_RACHUNKI, 0, bills);
  auto append = [&](int id) {
    OrderHeaderRecord h{};
    h.IdentDok = id;
    h.Wartosc = id * 100.0;
    return Nowy_rekord(nullptr, nullptr, nullptr, nullptr, bills, GASTRO_RACHUNKI, CRachunki::Descriptor(), &h, -1);
  };
  for (int id : {11, 12, 13}) ASSERT_EQ(append(id), 0);
  harness_->Snapshot();
  auto indexFirst = [&] {
    Problems p;
    int32_t* table = nullptr;
    FILE* index = HostOpenRegisterIndex(bills, nullptr, 8, &table, 0);
    if (!index) p.push_back("the index does not open");
    if (index) std::fclose(index);
    std::free(table);
    char report[4096] = {};
    if (HostTestCheckRegister(bills, 1269, report, sizeof report) > 0) p.push_back(std::string("open bills: ") + report);
    return p;
  };
  Problems problems;
  killharness::KillAtEveryPoint(*harness_, [&] { return append(14); }, indexFirst, problems);
  killharness::KillAtEveryPoint(
      *harness_,
      [] {
        CRachunki b;
        return b.OtworzPlikRachunkow(GASTRO_RACHUNKI) == 0 ? b.UsunRekordRachunku(11) : 1;
      },
      indexFirst, problems);
  EXPECT_TRUE(problems.empty()) << Report(problems);
}

TEST_F(KilledStoreOperations, CountersAndTheIniStore) {
  HostTestSetCounter(24, 41);
  ASSERT_EQ(IniFileValueF("KILL.INI", 9, "Sekcja", "Klucz", "%ld", 1) & 0xFFFF, 0);
  harness_->Snapshot();
  const std::string counters = harness_->Path() + "/NUMERY.DAT";
  const std::string ini = harness_->Path() + "/KILL.INI";
  auto read = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  };
  Problems problems;
  killharness::KillAtEveryPoint(
      *harness_, [] { return HostNextNumber(24) == 42 ? 0 : 1; },
      [&]() -> Problems {
        const std::string bytes = read(counters);
        int64_t value = -1;
        if (bytes.size() >= 25 * 8) std::memcpy(&value, bytes.data() + 24 * 8, 8);
        if (value == 41 || value == 42) return {};
        return {"counter " + std::to_string(value)};
      },
      problems);
  const std::string before = read(ini);
  killharness::KillAtEveryPoint(
      *harness_, [] { return IniFileValueF("KILL.INI", 9, "Sekcja", "Klucz", "%ld", 2) & 0xFFFF; },
      [&]() -> Problems {
        const std::string now = read(ini);
        if (now == before || now.find("Klucz=2") != std::string::npos) return {};
        return {"INI: " + now};
      },
      problems);
  EXPECT_TRUE(problems.empty()) << Report(problems);
}

// A number drawn for an owner, killed anywhere: the owner asking again
// gets the number it may have been given, any other the one after, so no
// number is lost or handed out twice; a number given back is drawn again.
TEST_F(KilledStoreOperations, NumbersDrawnForAnOwner) {
  constexpr int kCounter = 811;
  HostTestSetCounter(kCounter, 6);
  ASSERT_EQ(HostNextNumberOnce(kCounter, "M1-1-a/2"), 7);
  harness_->Snapshot();
  Problems problems;
  struct Case {
    const char* name;
    const char* owner;
    std::function<int()> op;
    int owners, next;  // the owner's number asked again, the next one's
  } cases[] = {
      {"drawn", "M2-1-b/2", [] { return HostNextNumberOnce(kCounter, "M2-1-b/2") == 8 ? 0 : 1; }, 8, 9},
      {"given back", "M1-1-a/2", [] { return HostGiveBackNumber(kCounter, "M1-", 7); }, 7, 8},
  };
  for (const Case& c : cases) {
    const int points = killharness::KillAtEveryPoint(
        *harness_, c.op,
        [&]() -> Problems {
          // Killed before the draw, the owner gets the next number; after
          // it, the one it was given: the next owner's is the one after.
          const int owner = HostNextNumberOnce(kCounter, c.owner);
          const int next = HostNextNumberOnce(kCounter, "M3-1-c/2");
          if (owner == c.owners && next == c.next) return {};
          return {std::string(c.name) + ": owner " + std::to_string(owner) + ", next " + std::to_string(next)};
        },
        problems);
    EXPECT_GE(points, 2) << c.name;
  }
  harness_->Restore();
  EXPECT_EQ(HostNextNumberOnce(kCounter, "M1-1-a/2"), 7) << "asked again";
  // Not the last one, or not the owner's: it stays drawn.
  EXPECT_EQ(HostNextNumberOnce(kCounter, "M2-1-b/2"), 8);
  EXPECT_EQ(HostGiveBackNumber(kCounter, "M1-", 7), 1);
  EXPECT_EQ(HostGiveBackNumber(kCounter, "M1-", 8), 1);
  EXPECT_EQ(HostGiveBackNumber(kCounter, "M2-", 0), 0);
  EXPECT_EQ(HostNextNumber(kCounter), 8);
  EXPECT_TRUE(problems.empty()) << Report(problems);
}

std::vector<OrderHeaderRecord> StoredBills() {
  std::vector<OrderHeaderRecord> out;
  CRachunki bills;
  if (bills.OtworzPlikRachunkow(GASTRO_RACHUNKI) != 0) return out;
  for (int n = 0; n < bills.openCount && bills.OdczytajRekordRachunku(n) == 0; ++n) out.push_back(*CRachunki::Current());
  return out;
}

// Eight open bills appended to the open bills (their file's name into
// `name`), as stored afterwards.
void AddEightBills(char (&name)[260], std::vector<OrderHeaderRecord>& stored) {
  BuildRegisterFileName(GASTRO_RACHUNKI, 0, name);
  for (int id = 1; id <= 8; ++id) {
    OrderHeaderRecord h{};
    h.IdentDok = id;
    h.Wartosc = id * 10000.0;
    ASSERT_EQ(Nowy_rekord(nullptr, nullptr, nullptr, nullptr, name, GASTRO_RACHUNKI, CRachunki::Descriptor(), &h, -1), 0);
  }
  stored = StoredBills();
  ASSERT_EQ(stored.size(), 8u);
}

// The open bills as a program started now reads them: the register sound,
// each bill as before or, at the positions, as written.
Problems BeforeOrWritten(const char* name, const std::vector<OrderHeaderRecord>& before,
                         const std::vector<int32_t>& positions, const std::vector<OrderHeaderRecord>& written) {
  Problems p;
  const std::vector<OrderHeaderRecord> now = StoredBills();
  char report[4096] = {};
  if (HostTestCheckRegister(name, 1269, report, sizeof report) > 0) p.push_back(std::string("open bills: ") + report);
  if (now.size() != before.size()) {
    p.push_back("records: " + std::to_string(now.size()));
    return p;
  }
  for (size_t i = 0; i < now.size(); ++i) {
    bool fits = std::memcmp(&now[i], &before[i], sizeof now[i]) == 0;
    for (size_t k = 0; k < positions.size(); ++k)
      if (size_t(positions[k]) == i && std::memcmp(&now[i], &written[k], sizeof now[i]) == 0) fits = true;
    if (!fits) p.push_back("bill " + std::to_string(i) + " neither before nor as written");
  }
  return p;
}

// Many records written in place by one call (a run of three whose sums
// stay, one far off whose value changes the sums): after a kill anywhere
// every record reads as before or as written, and the register is sound.
TEST_F(KilledStoreOperations, BillsWrittenManyAtOnceReadAsBeforeOrAsWritten) {
  char name[260] = {};
  std::vector<OrderHeaderRecord> before;
  ASSERT_NO_FATAL_FAILURE(AddEightBills(name, before));
  const std::vector<int32_t> positions = {1, 2, 3, 6};
  std::vector<OrderHeaderRecord> written;
  for (int32_t p : positions) {
    OrderHeaderRecord h = before[size_t(p)];
    h.StatusZam |= 0x20;
    if (p == 6) h.Wartosc += 55000;
    written.push_back(h);
  }
  harness_->Snapshot();
  auto op = [&] {
    CRachunki b;
    if (b.OtworzPlikRachunkow(GASTRO_RACHUNKI) != 0) return 1;
    const int32_t n = HostWriteRegisterRecords(b.openData, b.openIndexTable, positions.data(),
                                               int32_t(positions.size()), CRachunki::Descriptor(), written.data());
    return n == int32_t(positions.size()) ? 0 : 1;
  };
  auto check = [&] { return BeforeOrWritten(name, before, positions, written); };
  Problems problems;
  const int points = killharness::KillAtEveryPoint(*harness_, op, check, problems);
  EXPECT_GT(points, 3) << "the stretch, then the journal's change";
  EXPECT_TRUE(problems.empty()) << Report(problems);
  harness_->Restore();
  ASSERT_EQ(op(), 0);
  const std::vector<OrderHeaderRecord> after = StoredBills();
  for (size_t k = 0; k < positions.size(); ++k)
    EXPECT_EQ(std::memcmp(&after[size_t(positions[k])], &written[k], sizeof written[k]), 0) << positions[k];
}

// Records written only where they still hold what was read (one of them
// changed meanwhile, one changes the sums): a kill anywhere leaves each
// as before or as written, the changed one as it was, the register sound.
TEST_F(KilledStoreOperations, BillsWrittenWhereUnchangedReadAsBeforeOrAsWritten) {
  char name[260] = {};
  std::vector<OrderHeaderRecord> before;
  ASSERT_NO_FATAL_FAILURE(AddEightBills(name, before));
  const std::vector<int32_t> positions = {1, 2, 3, 6};
  std::vector<OrderHeaderRecord> expected, written;
  for (int32_t p : positions) {
    OrderHeaderRecord h = before[size_t(p)];
    expected.push_back(h);
    h.StatusZam |= 0x20;
    if (p == 6) h.Wartosc += 55000;
    written.push_back(h);
  }
  expected[1].Wartosc += 1;  // bill 2 is no longer what was read
  harness_->Snapshot();
  auto op = [&] {
    CRachunki b;
    if (b.OtworzPlikRachunkow(GASTRO_RACHUNKI) != 0) return 1;
    uint8_t flags[4] = {};
    const int32_t n = HostWriteRegisterRecordsIf(b.openData, b.openIndexTable, positions.data(), 4,
                                                 CRachunki::Descriptor(), expected.data(), written.data(), flags);
    return n == 4 && flags[0] && !flags[1] && flags[2] && flags[3] ? 0 : 1;
  };
  auto check = [&] {
    // Bill 2 was not what was read: it stays as before.
    std::vector<OrderHeaderRecord> asWritten = written;
    asWritten[1] = before[size_t(positions[1])];
    return BeforeOrWritten(name, before, positions, asWritten);
  };
  Problems problems;
  const int points = killharness::KillAtEveryPoint(*harness_, op, check, problems);
  EXPECT_GT(points, 3);
  EXPECT_TRUE(problems.empty()) << Report(problems);
  harness_->Restore();
  ASSERT_EQ(op(), 0);
}

}  // namespace

namespace {

// Bills taken out and their cash carried in by one record (as the purge of
// old bills does): after a kill anywhere the register holds every bill as
// before, or exactly the bills kept and the carried one, its sums right.
TEST_F(KilledStoreOperations, BillsPurgedWithTheirCashCarriedAllOrNothing) {
  char name[260] = {};
  std::vector<OrderHeaderRecord> before;
  ASSERT_NO_FATAL_FAILURE(AddEightBills(name, before));
  const std::vector<int32_t> positions = {1, 3, 7};
  std::vector<OrderHeaderRecord> expected, after;
  for (int32_t p : positions) expected.push_back(before[size_t(p)]);
  OrderHeaderRecord carried{};
  carried.Wartosc = 20000.0 + 40000.0 + 80000.0;
  for (size_t i = 0; i < before.size(); ++i)
    if (i != 1 && i != 3 && i != 7) after.push_back(before[i]);
  after.push_back(carried);
  harness_->Snapshot();
  auto op = [&] {
    CRachunki b;
    if (b.OtworzPlikRachunkow(GASTRO_RACHUNKI) != 0) return 1;
    const int32_t n = HostPurgeRegisterRecords(&b.openIndexTable, positions.data(), int32_t(positions.size()),
                                               expected.data(), &carried, CRachunki::Descriptor(), &b.openCount,
                                               b.openData);
    return n == int32_t(positions.size()) ? 0 : 1;
  };
  auto check = [&] {
    Problems p;
    // Read as a program started now reads it (a journal left is applied).
    const std::vector<OrderHeaderRecord> now = StoredBills();
    char report[4096] = {};
    if (HostTestCheckRegister(name, 1269, report, sizeof report) > 0) p.push_back(std::string("open bills: ") + report);
    const auto same = [&](const std::vector<OrderHeaderRecord>& want) {
      if (now.size() != want.size()) return false;
      for (size_t i = 0; i < now.size(); ++i)
        if (std::memcmp(&now[i], &want[i], sizeof now[i]) != 0) return false;
      return true;
    };
    if (!same(before) && !same(after)) p.push_back("bills neither as before nor as purged: " + std::to_string(now.size()));
    return p;
  };
  Problems problems;
  const int points = killharness::KillAtEveryPoint(*harness_, op, check, problems);
  EXPECT_GT(points, 1);
  EXPECT_TRUE(problems.empty()) << Report(problems);
  harness_->Restore();
  ASSERT_EQ(op(), 0);
  EXPECT_TRUE(check().empty());
  EXPECT_EQ(StoredBills().size(), after.size());
}

}  // namespace
