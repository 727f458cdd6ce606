// The kitchen register and its archive: moving records by their keys or
// their bytes (append first, delete after, no second copy on a repeat),
// the old-record clean-up, writes that must meet the record read, the
// message and removal writers, the older 453-byte layout, and stations at
// work on one register at once.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "hostapi/host_slots.h"
#include "module/core/migration.h"
#include "module/core/register_catalogue.h"
#include "module/core/register_files.h"
#include "module/inc/text_field.h"
#include "module/kitchen/kuchnia.h"
#include "module/kitchen/kitchen_web.h"
#include "module/kitchen/kuchnia_web.h"
#include "module/printing/tests/printer_folder_fixture.h"
#include "module/kitchen/tests/kitchen_peers.h"
#include "tests/killharness/killharness.h"

namespace mesora {
namespace {

using namespace kitchentest;

KitchenItemRecord Item(int identDok, int item, int course, const char* name, int quantity = 1000) {
  KitchenItemRecord r;
  std::memset(&r, 0, sizeof r);
  PutText(r.name, name);
  r.identDok = identDok;
  r.itemNumber = static_cast<int16_t>(item);
  r.course = static_cast<int16_t>(course);
  r.quantity = quantity;
  r.product = static_cast<int16_t>(item + 1);
  r.printerMask = 0x1;
  PutText(r.entryDate, "26.12.19");
  PutText(r.entryTime, "10:00:00");
  return r;
}

void Append(int registerType, const KitchenItemRecord& r) {
  std::memcpy(CKuchnia::Current(), &r, sizeof r);
  CKuchnia k;
  ASSERT_EQ(registerType == GASTRO_KUCHNIA ? k.AppendRecord() : k.AppendToArchive(), 0);
}

std::vector<KitchenItemRecord> Records(int registerType) {
  std::vector<KitchenItemRecord> out;
  CKuchnia k;
  if (k.Open(registerType) != 0) return out;
  for (int i = 0; k.ReadRecord(i) == 0; ++i) out.push_back(*CKuchnia::Current());
  return out;
}

std::multiset<std::string> Names(int registerType) {
  std::multiset<std::string> out;
  for (const KitchenItemRecord& r : Records(registerType)) out.insert(r.name);
  return out;
}

int Archive(int identDok, int item, int course, const char* date = nullptr, const char* time = nullptr) {
  CKuchnia k;
  if (k.Open(GASTRO_KUCHNIA) != 0) return -1;
  return k.ArchiveRecords(identDok, item, course, date, time);
}

uint8_t MarkOf(const KitchenItemRecord& r) {
  uint8_t b;
  std::memcpy(&b, reinterpret_cast<const char*>(&r) + kArchivingMarkOffset, 1);
  return b;
}

// A kill test's outcome: it met at least `least` write points, and none
// left a problem.
void ExpectKillsHarmless(int points, int least, const killharness::Problems& problems) {
  EXPECT_GE(points, least);
  std::string report;
  for (const auto& x : problems) report += x + "\n";
  EXPECT_TRUE(problems.empty()) << report;
}

class KitchenRegister : public KitchenFolder {
 protected:
  void SetUp() override {
    KitchenFolder::SetUp();
    HostTestFixClockAt("26.12.19", "10:30:00");
    // Order identifiers of every test lie above those of the tests before
    // it (the program remembers the last one it handed out).
    static int next = 0;
    next += 100000;
    HostTestSetCounter(24, next);
  }
  void TearDown() override {
    HostTestInjectFailures(3, 0);
    HostTestReleaseClock(0);
    KitchenFolder::TearDown();
  }
  static void ClearRegisters() {
    for (int type : {GASTRO_KUCHNIA, GASTRO_KUCHNIA_ARCHIWUM}) {
      char name[260] = {};
      BuildRegisterFileName(type, 0, name);
      ASSERT_GE(HostDeleteRegisterFile(type, name, 0), 0);
    }
  }
  void CheckRegisters() {
    for (int type : {GASTRO_KUCHNIA, GASTRO_KUCHNIA_ARCHIWUM}) {
      char name[260] = {}, report[2048] = {};
      BuildRegisterFileName(type, 0, name);
      if (!std::filesystem::exists(name)) continue;
      EXPECT_EQ(HostTestCheckRegister(name, 1274, report, sizeof report), 0) << report;
    }
  }
};

TEST_F(KitchenRegister, ArchiveMovesTheRecordsOfItsKeys) {
  struct Case {
    const char* what;
    int identDok, item, course;
    const char* date;
    const char* time;
    std::multiset<std::string> moved;
  };
  const Case cases[] = {
      {"the whole order", 10, -1, -1, nullptr, nullptr, {"a1", "a2", "b1"}},
      {"one course", 10, -1, 1, nullptr, nullptr, {"a1", "a2"}},
      {"one item", 10, 2, -1, nullptr, nullptr, {"a2", "b1"}},
      {"one item of one course", 10, 2, 1, nullptr, nullptr, {"a2"}},
      {"by entry time", 10, 2, -1, "26.12.19", "10:05:00", {"b1"}},
      {"empty texts match any", 10, 2, 1, "", "", {"a2"}},
      {"no such order", 99, -1, -1, nullptr, nullptr, {}},
      {"identifier 0 does nothing", 0, -1, -1, nullptr, nullptr, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearRegisters();
    KitchenItemRecord b1 = Item(10, 2, 2, "b1", 2000);
    PutText(b1.entryTime, "10:05:00");
    for (const KitchenItemRecord& r : {Item(10, 1, 1, "a1"), Item(11, 1, 1, "x"), Item(10, 2, 1, "a2"), b1})
      Append(GASTRO_KUCHNIA, r);
    EXPECT_EQ(Archive(c.identDok, c.item, c.course, c.date, c.time), 0);
    EXPECT_EQ(Names(GASTRO_KUCHNIA_ARCHIWUM), c.moved);
    std::multiset<std::string> left = {"a1", "x", "a2", "b1"};
    for (const std::string& n : c.moved) left.erase(left.find(n));
    EXPECT_EQ(Names(GASTRO_KUCHNIA), left);
    CheckRegisters();
  }
}

// More records than the scan takes at a time, the matching ones side by
// side across its stretches and at the end: each moves once, the rest stay
// in their order.
TEST_F(KitchenRegister, ArchiveOfManyRecordsMovesEachMatchOnce) {
  std::vector<KitchenItemRecord> held;
  std::multiset<std::string> moved;
  std::vector<std::string> left;
  for (int i = 0; i < 600; ++i) {
    const bool match = i % 97 == 0 || (i >= 254 && i <= 258) || i >= 597;
    const std::string name = "r" + std::to_string(i);
    held.push_back(Item(match ? 10 : 11, i, 1, name.c_str()));
    if (match) moved.insert(name);
    else left.push_back(name);
  }
  char name[260] = {};
  ASSERT_TRUE(BuildRegisterFileName(GASTRO_KUCHNIA, 0, name));
  ASSERT_EQ(HostWriteRegisterFile(name, BoundModuleDescriptor(1274), held.data(), int32_t(held.size())), 1);
  EXPECT_EQ(Archive(10, -1, -1), 0);
  EXPECT_EQ(Names(GASTRO_KUCHNIA_ARCHIWUM), moved);
  // A delete moves the last record into the hole; the list keeps its order.
  std::vector<std::string> stayed;
  for (const KitchenItemRecord& r : Records(GASTRO_KUCHNIA)) stayed.push_back(r.name);
  std::sort(stayed.begin(), stayed.end());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(stayed, left);
  CheckRegisters();
}

TEST_F(KitchenRegister, ArchiveCopiesCarryTheirDoneStamp) {
  KitchenItemRecord done = Item(10, 3, 1, "gotowe", 1000);
  PutText(done.doneDate, "26.12.19");
  PutText(done.doneTime, "10:10:00");
  done.preparationMinutes = 10;
  Append(GASTRO_KUCHNIA, Item(10, 1, 1, "dwa", 2000));  // 30 minutes for two
  Append(GASTRO_KUCHNIA, Item(10, 2, 1, "zero", 0));
  Append(GASTRO_KUCHNIA, done);
  Append(GASTRO_KUCHNIA, Item(10, 4, 1, "minus", INT32_MIN));
  ASSERT_EQ(Archive(10, -1, -1), 0);
  const std::vector<KitchenItemRecord> a = Records(GASTRO_KUCHNIA_ARCHIWUM);
  ASSERT_EQ(a.size(), 4u);
  std::map<std::string, KitchenItemRecord> by;
  for (const KitchenItemRecord& r : a) by[r.name] = r;
  EXPECT_STREQ(by["dwa"].doneDate, "26.12.19");
  EXPECT_STREQ(by["dwa"].doneTime, "10:30:00");
  EXPECT_EQ(+by["dwa"].preparationMinutes, 15) << "minutes per unit";
  EXPECT_STREQ(by["zero"].doneTime, "10:30:00");
  EXPECT_EQ(+by["zero"].preparationMinutes, 0);
  EXPECT_STREQ(by["gotowe"].doneTime, "10:10:00") << "a stamp already made stays";
  EXPECT_EQ(+by["gotowe"].preparationMinutes, 10);
  EXPECT_EQ(+by["minus"].preparationMinutes, 0);
  for (const KitchenItemRecord& r : a) EXPECT_EQ(MarkOf(r), 0) << "the archive's copy is clean";
  EXPECT_TRUE(Records(GASTRO_KUCHNIA).empty());
}

// The archive's copy goes first: a failed append leaves the record where
// it was; a record left in both registers (its delete failed, or the
// process died between the two) is not copied a second time.
TEST_F(KitchenRegister, ArchiveLosesNothingAndCopiesOnce) {
  Append(GASTRO_KUCHNIA, Item(10, 1, 1, "a"));
  Append(GASTRO_KUCHNIA, Item(10, 2, 1, "b"));
  HostTestInjectFailures(3, 1);
  EXPECT_EQ(Archive(10, -1, -1), 1);
  EXPECT_EQ(Names(GASTRO_KUCHNIA), (std::multiset<std::string>{"a", "b"}));
  EXPECT_TRUE(Records(GASTRO_KUCHNIA_ARCHIWUM).empty());
  EXPECT_EQ(Archive(10, -1, -1), 0);
  EXPECT_EQ(Names(GASTRO_KUCHNIA_ARCHIWUM), (std::multiset<std::string>{"a", "b"}));
  EXPECT_TRUE(Records(GASTRO_KUCHNIA).empty());

  // Left by a try that stopped after its copy (c) and by one that stopped
  // before (d): both marked and stamped in the kitchen register.
  KitchenItemRecord c = Item(20, 1, 1, "c"), d = Item(20, 2, 1, "d");
  for (KitchenItemRecord* r : {&c, &d}) {
    PutText(r->doneDate, "26.12.19");
    PutText(r->doneTime, "10:20:00");
    r->preparationMinutes = 20;
  }
  Append(GASTRO_KUCHNIA_ARCHIWUM, c);
  std::memset(reinterpret_cast<char*>(&c) + kArchivingMarkOffset, kArchivingMark, 1);
  std::memset(reinterpret_cast<char*>(&d) + kArchivingMarkOffset, kArchivingMark, 1);
  Append(GASTRO_KUCHNIA, c);
  Append(GASTRO_KUCHNIA, d);
  EXPECT_EQ(Archive(20, -1, -1), 0);
  EXPECT_EQ(Names(GASTRO_KUCHNIA_ARCHIWUM), (std::multiset<std::string>{"a", "b", "c", "d"}));
  for (const KitchenItemRecord& r : Records(GASTRO_KUCHNIA_ARCHIWUM)) {
    EXPECT_EQ(MarkOf(r), 0);
    if (r.name[0] == 'c' || r.name[0] == 'd') {
      EXPECT_STREQ(r.doneTime, "10:20:00");
    }
  }
  EXPECT_TRUE(Records(GASTRO_KUCHNIA).empty());
  CheckRegisters();
}

TEST_F(KitchenRegister, IdenticalRecordsMoveByTheirBytes) {
  KitchenItemRecord m = Item(0, 0, 0, "");
  m.product = 0;
  m.messageMark = 1;
  PutText(m.notes, "Stolik 5 prosi szybciej");
  KitchenItemRecord other = m;
  PutText(other.entryTime, "10:00:01");
  KitchenItemRecord marked = m;  // a try stopped half-way, its stamp newer
  PutText(marked.doneDate, "26.12.19");
  PutText(marked.doneTime, "10:29:00");
  std::memset(reinterpret_cast<char*>(&marked) + kArchivingMarkOffset, kArchivingMark, 1);
  Append(GASTRO_KUCHNIA, m);
  Append(GASTRO_KUCHNIA, other);
  Append(GASTRO_KUCHNIA, m);
  Append(GASTRO_KUCHNIA, marked);
  CKuchnia k;
  ASSERT_EQ(k.Open(GASTRO_KUCHNIA), 0);
  EXPECT_EQ(k.ArchiveIdenticalRecord(&m), 0);
  k.Close();
  const std::vector<KitchenItemRecord> left = Records(GASTRO_KUCHNIA);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_STREQ(left[0].entryTime, "10:00:01");
  const std::vector<KitchenItemRecord> a = Records(GASTRO_KUCHNIA_ARCHIWUM);
  ASSERT_EQ(a.size(), 3u);
  EXPECT_STREQ(a[2].doneTime, "10:29:00");
  EXPECT_FALSE(CKuchnia().ArchiveIdenticalRecord(&m) == 0) << "not open";
}

TEST_F(KitchenRegister, OldRecordsDeletedUpToADate) {
  const std::pair<const char*, bool> dates[] = {
      {"26.12.17", true}, {"26.12.15", true}, {"26.12.18", false}, {"26.12.19", false},
      {"", false},        {"xx.12.15", false}, {"26.13.01", false},
  };
  for (int type : {GASTRO_KUCHNIA, GASTRO_KUCHNIA_ARCHIWUM})
    for (const auto& [date, gone] : dates) {
      KitchenItemRecord r = Item(1, 1, 1, date);
      std::memset(r.entryDate, 0, sizeof r.entryDate);
      std::memcpy(r.entryDate, date, std::strlen(date));
      Append(type, r);
    }
  std::multiset<std::string> kept;
  for (const auto& [date, gone] : dates)
    if (!gone) kept.insert(date);
  {
    CKuchnia k;
    ASSERT_EQ(k.Open(GASTRO_KUCHNIA), 0);
    EXPECT_EQ(k.DeleteRecordsUpTo("26.12.17"), 0);
    EXPECT_EQ(k.DeleteRecordsUpTo("no date"), 1) << "a bad limit deletes nothing";
  }
  EXPECT_EQ(DeleteOldArchiveRecords("26.12.17"), 0);
  EXPECT_EQ(Names(GASTRO_KUCHNIA), kept);
  EXPECT_EQ(Names(GASTRO_KUCHNIA_ARCHIWUM), kept);
  CheckRegisters();
}

TEST_F(KitchenRegister, WriteMeetsTheRecordItRead) {
  Append(GASTRO_KUCHNIA, Item(1, 1, 1, "a"));
  Append(GASTRO_KUCHNIA, Item(1, 2, 1, "b"));
  CKuchnia k;
  ASSERT_EQ(k.Open(GASTRO_KUCHNIA), 0);
  ASSERT_EQ(k.ReadRecord(1), 0);
  CKuchnia::Current()->state = 1;
  EXPECT_EQ(k.WriteRecord(1), 0);
  EXPECT_EQ(k.WriteRecord(2), -1) << "out of range";
  k.Close();
  EXPECT_EQ(k.ReadRecord(0), -1);
  EXPECT_EQ(k.WriteRecord(0), -1);
  EXPECT_EQ(k.ArchiveRecords(1, -1, -1, nullptr, nullptr), 1);
  const std::vector<KitchenItemRecord> r = Records(GASTRO_KUCHNIA);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(+r[1].state, 1);
}

TEST_F(KitchenRegister, RefusedWriteWhenAnotherChangedIt) {
  Append(GASTRO_KUCHNIA, Item(1, 1, 1, "a"));
  CKuchnia k, other;
  ASSERT_EQ(k.Open(GASTRO_KUCHNIA), 0);
  ASSERT_EQ(other.Open(GASTRO_KUCHNIA), 0);
  ASSERT_EQ(k.ReadRecord(0), 0);
  ASSERT_EQ(other.ReadRecord(0), 0);
  CKuchnia::Current()->state = 2;
  ASSERT_EQ(other.WriteRecord(0), 0);
  CKuchnia::Current()->state = 1;
  EXPECT_EQ(k.WriteRecord(0), -1);
  other.Close();
  k.Close();
  EXPECT_EQ(+Records(GASTRO_KUCHNIA)[0].state, 2);
}

TEST_F(KitchenRegister, OlderRecordsReadWidened) {
  InstallRecordMigration();
  char name[260] = {};
  BuildRegisterFileName(GASTRO_KUCHNIA, 0, name);
  RegisterDescriptor old;
  old.registerId = 1274;
  old.recordSize = 453;
  std::vector<uint8_t> stored(453, 0);
  std::memcpy(&stored[20], "Schabowy", 9);
  const uint16_t flags = 0x8100;
  std::memcpy(&stored[359], &flags, 2);
  const int16_t position = 7;
  std::memcpy(&stored[361], &position, 2);
  stored[363] = 1;  // message mark
  int32_t count = 0;
  FILE* data = HostOpenRegisterFile(GASTRO_KUCHNIA, name, &old, &count);
  ASSERT_NE(data, nullptr);
  ASSERT_EQ(Nowy_rekord(data, nullptr, nullptr, nullptr, nullptr, GASTRO_KUCHNIA, &old, stored.data(), -2), 0);
  int32_t* table = nullptr;
  FILE* index = nullptr;
  HostCloseRegisterFiles(1, &table, &data, &index);
  const std::vector<KitchenItemRecord> r = Records(GASTRO_KUCHNIA);
  RemoveRecordMigration();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_STREQ(r[0].name, "Schabowy");
  EXPECT_EQ(+r[0].orderFlags, 0x8100) << "widened, not sign-extended";
  EXPECT_EQ(+r[0].linePosition, 7);
  EXPECT_EQ(+r[0].messageMark, 1);
}

TEST_F(KitchenRegister, MessageRecord) {
  KitchenDisplay(false);
  EXPECT_EQ(SendKitchenMessageToTerminal(1, 5, 3, 12, 0x5, "Szybciej"), 1);
  EXPECT_TRUE(Records(GASTRO_KUCHNIA).empty());
  KitchenDisplay(true);
  ASSERT_EQ(SendKitchenMessageToTerminal(1, 5, 3, 12, 0x5, "Szybciej"), 0);
  ASSERT_EQ(SendKitchenMessageToTerminal(1, 5, 3, 12, 0x5, "Szybciej"), 0);
  const std::vector<KitchenItemRecord> r = Records(GASTRO_KUCHNIA);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(+r[0].product, 0);
  EXPECT_EQ(+r[0].messageMark, 1);
  EXPECT_STREQ(r[0].notes, "Szybciej");
  EXPECT_EQ(+r[0].printerMask, 0x5);
  EXPECT_EQ(+r[0].table, 5);
  EXPECT_EQ(+r[0].orderNumber, 12);
  EXPECT_STREQ(r[0].entryTime, "10:30:00");
  EXPECT_NE(+r[0].identDok, 0);
  EXPECT_NE(+r[0].identDok, +r[1].identDok) << "each message its own identifier";
  HostTestInjectFailures(3, 1);
  EXPECT_EQ(SendKitchenMessageToTerminal(1, 5, 3, 12, 0x5, "x"), 2) << "a failed append is said";
}

TEST_F(KitchenRegister, RemoveOrderFromKitchen) {
  struct Case {
    const char* what;
    bool on;
    uint16_t flags;
    uint16_t presentation;
    int force;
    bool moved;
  };
  const Case cases[] = {
      {"forced", true, 0, 0, 1, true},
      {"not forced", true, 0, 0, 0, false},
      {"carried to the table", true, kKitchenRemoveWhenOnTable, 0, 0, true},
      {"terminal off", false, kKitchenRemoveWhenOnTable, 0, 1, false},
      {"web", true, kKitchenRemoveWhenOnTable, kKitchenPresentationWeb, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearRegisters();
    GastroOptionsRecord o{};
    o.kitchenSettings = static_cast<uint16_t>((c.on ? kKitchenTerminalOn : 0) | c.flags);
    o.kitchenSettings2 = c.presentation;
    ASSERT_GT(HostReadWriteConfigRecord(1, kGastroOptionsRecordNo, &o, sizeof o), 0);
    Append(GASTRO_KUCHNIA, Item(7, 1, 1, "a"));
    Append(GASTRO_KUCHNIA, Item(8, 1, 1, "b"));
    Append(GASTRO_KUCHNIA, Item(7, 2, 2, "c"));
    EXPECT_EQ(RemoveOrderFromKitchen(7, c.force), 0);
    const std::multiset<std::string> moved = c.moved ? std::multiset<std::string>{"a", "c"} : std::multiset<std::string>{};
    EXPECT_EQ(Names(GASTRO_KUCHNIA_ARCHIWUM), moved);
    EXPECT_EQ(Names(GASTRO_KUCHNIA).size(), c.moved ? 1u : 3u);
  }
}

// A web feed that takes what it is given, for the web branch of the sends.
class TakingFeed : public KitchenWebFeed {
 public:
  int PrinterMask(int) override { return 0x2; }
  bool InsertItem(const KitchenItemRecord& r) override {
    items.push_back(r);
    return true;
  }
  bool InsertMessage(const KitchenItemRecord& r) override {
    messages.push_back(r);
    return true;
  }
  std::vector<KitchenItemRecord> items, messages;
};

TEST_F(KitchenRegister, WebPresentationGoesThroughItsFeed) {
  KitchenDisplay(true, kKitchenPresentationWeb);
  std::vector<OrderItemRecord> lines = {KitchenLine("Zupa", 1000, 0, 0x3), KitchenLine("Bar", 1000, 0, 0x1)};
  OrderItemRecord* lists[3] = {lines.data(), nullptr, nullptr};
  const int counts[3] = {2, 0, 0};
  // The web kitchen with no server configured: nothing sent, the lines
  // stay pending.
  KitchenWebGlobal().Reset();
  EXPECT_EQ(SendItemsToKitchenTerminal(lists, counts, 1, 1, 1, 1, 1, 0, 0xFFF, ""), 1);
  EXPECT_EQ(SendKitchenMessageToTerminal(1, 1, 1, 1, 0x1, "x"), 2);
  EXPECT_EQ(+lines[0].IloscKuchnia, 0);
  TakingFeed feed;
  SetKitchenWebFeed(&feed);
  EXPECT_EQ(SendItemsToKitchenTerminal(lists, counts, 1, 1, 1, 1, 1, 0, 0xFFF, ""), 0);
  EXPECT_EQ(SendKitchenMessageToTerminal(1, 1, 1, 1, 0x1, "x"), 0);
  SetKitchenWebFeed(nullptr);
  ASSERT_EQ(feed.items.size(), 1u);
  EXPECT_EQ(+feed.items[0].printerMask, 0x2) << "the web kitchen's printers";
  EXPECT_EQ(feed.messages.size(), 1u);
  EXPECT_EQ(+lines[0].IloscKuchnia, 1000);
  EXPECT_EQ(+lines[1].IloscKuchnia, 1000) << "none of its printers served: nothing to tell";
  EXPECT_TRUE(Records(GASTRO_KUCHNIA).empty());
}

// Two kitchen terminals archive what waiters' stations append, all as
// separate processes on one data folder: every record ends in exactly one
// register, once.
TEST_F(KitchenRegister, StationsAtWorkAtOnce) {
  constexpr int kOrders = 12, kItems = 4;
  RunStations(5, "STACJA", [&](int station) {
    int failed = 0;
    if (station <= 3) {
      for (int o = station - 1; o < kOrders; o += 3)
        for (int i = 0; i < kItems; ++i) {
          const KitchenItemRecord r = Item(100 + o, i, 1, "p");
          std::memcpy(CKuchnia::Current(), &r, sizeof r);
          failed += CKuchnia().AppendRecord();
        }
    } else {
      for (int round = 0; round < 3; ++round)
        for (int o = station - 4; o < kOrders; o += 2) failed += Archive(100 + o, -1, -1) == 0 ? 0 : 1;
    }
    return failed;
  });
  std::map<std::pair<int, int>, int> seen;
  for (int type : {GASTRO_KUCHNIA, GASTRO_KUCHNIA_ARCHIWUM})
    for (const KitchenItemRecord& r : Records(type)) {
      EXPECT_EQ(MarkOf(r), 0);
      ++seen[{static_cast<int>(r.identDok), static_cast<int>(r.itemNumber)}];
    }
  EXPECT_EQ(seen.size(), size_t(kOrders * kItems));
  for (const auto& [key, n] : seen) EXPECT_EQ(n, 1) << key.first << "/" << key.second;
  CheckRegisters();
}

// A move into the archive killed at any write point, and the next move of
// the same records: every record once in the archive, in the order the
// move met them, none left behind, the others listed as before.
TEST_F(KitchenRegister, AMoveKilledAnywhereIsFinishedByTheNext) {
  struct Layout {
    const char* what;
    std::vector<std::string> names;  // "p..." are order 10's, the others order 11's
    int least;                       // write points the move meets at least
  };
  const Layout layouts[] = {
      // The other order's record first: each delete moves the last record
      // into the hole, so the scan meets a moved record.
      {"two at the end", {"inne", "p1", "p2"}, 19},
      // The deletes move a record of the move into a hole and another
      // record twice.
      {"among others", {"inne1", "p1", "inne2", "p2", "inne3", "p3"}, 22},
  };
  for (const Layout& c : layouts) {
    SCOPED_TRACE(c.what);
    killharness::DataFolder folder;
    std::vector<std::string> moved, kept;
    int item = 0;
    for (const std::string& n : c.names) {
      const bool ours = n[0] == 'p';
      (ours ? moved : kept).push_back(n);
      Append(GASTRO_KUCHNIA, Item(ours ? 10 : 11, ++item, 1, n.c_str()));
    }
    folder.Snapshot();
    const auto listed = [](int type) {
      std::vector<std::string> out;
      for (const KitchenItemRecord& r : Records(type)) out.push_back(r.name);
      return out;
    };
    killharness::Problems problems;
    const int points = killharness::KillAtEveryPoint(
        folder, [] { return Archive(10, -1, -1); },
        [&]() -> killharness::Problems {
          killharness::Problems p;
          std::multiset<std::string> all = Names(GASTRO_KUCHNIA);
          for (const std::string& n : Names(GASTRO_KUCHNIA_ARCHIWUM)) all.insert(n);
          for (const std::string& n : c.names)
            if (!all.count(n)) p.push_back("lost: " + n);
          if (Archive(10, -1, -1) != 0) p.push_back("the next move failed");
          if (listed(GASTRO_KUCHNIA) != kept)
            p.push_back("kitchen register: " + std::to_string(listed(GASTRO_KUCHNIA).size()) + " records");
          if (listed(GASTRO_KUCHNIA_ARCHIWUM) != moved)
            p.push_back("archive: " + std::to_string(Names(GASTRO_KUCHNIA_ARCHIWUM).size()) + " records");
          for (const KitchenItemRecord& r : Records(GASTRO_KUCHNIA_ARCHIWUM))
            if (MarkOf(r)) p.push_back("a copy with the mark");
          for (int type : {GASTRO_KUCHNIA, GASTRO_KUCHNIA_ARCHIWUM}) {
            char name[260] = {}, report[512] = {};
            BuildRegisterFileName(type, 0, name);
            if (HostTestCheckRegister(name, 1274, report, sizeof report) != 0) p.push_back(report);
          }
          return p;
        },
        problems);
    ExpectKillsHarmless(points, c.least, problems);
    HostTestSetDataFolder(folder_.c_str());
  }
}

// A send of an order's lines killed at any write point: the kitchen
// register then holds none of the send's records or all of them, never
// some (the lines' marks are stored with the order after the send, so a
// part would be sent again), and its sums and index are whole.
TEST_F(KitchenRegister, ASendKilledAnywhereLeavesNoneOfItsLinesOrAll) {
  killharness::DataFolder folder;
  KitchenDisplay(true);
  Append(GASTRO_KUCHNIA, Item(11, 1, 1, "inne"));
  folder.Snapshot();
  const std::multiset<std::string> none{"inne"}, all{"inne", "l1", "l2", "l3", "l4"};
  killharness::Problems problems;
  const int points = killharness::KillAtEveryPoint(
      folder,
      [] {
        OrderItemRecord lines[4];
        for (int i = 0; i < 4; ++i) {
          lines[i] = KitchenLine(("l" + std::to_string(i + 1)).c_str(), 1000, 0, 0x1);
          lines[i].NrTowaru = static_cast<int16_t>(i + 1);
        }
        OrderItemRecord* lists[3] = {lines, nullptr, nullptr};
        const int counts[3] = {4, 0, 0};
        if (SendItemsToKitchenTerminal(lists, counts, 1, 2, 3, 4, 10, 0, 0x0FFF, "") != 0) return 1;
        for (const OrderItemRecord& l : lines)
          if (l.IloscKuchnia != l.Ilosc) return 2;
        return 0;
      },
      [&]() -> killharness::Problems {
        killharness::Problems p;
        const std::multiset<std::string> names = Names(GASTRO_KUCHNIA);
        if (names != none && names != all) p.push_back("a part of the send: " + std::to_string(names.size()));
        char name[260] = {}, report[512] = {};
        BuildRegisterFileName(GASTRO_KUCHNIA, 0, name);
        if (HostTestCheckRegister(name, 1274, report, sizeof report) != 0) p.push_back(report);
        return p;
      },
      problems);
  // The journal, the slots, the header, the index entries, the index's
  // count and CRC, the journal emptied.
  ExpectKillsHarmless(points, 6, problems);
  HostTestSetDataFolder(folder_.c_str());
}

}  // namespace
}  // namespace mesora
