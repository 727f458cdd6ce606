// Records stored in older lengths are converted when read.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "hostapi/host_slots.h"
#include "hostapi/registers.h"
#include "module/core/migration.h"

namespace mesora {
namespace {

using Bytes = std::vector<uint8_t>;

int g_previousCalls = 0;
bool g_targetWasZero = false;
int Previous(void* target, const void*, int type, int newLength, int, int) {
  ++g_previousCalls;
  const auto* t = static_cast<const uint8_t*>(target);
  g_targetWasZero = true;
  for (int i = 0; i < newLength; ++i) g_targetWasZero &= t[i] == 0;
  return 5;
}

class MigrationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hostsOwn_ = HostRecordMigrationHookCell();
    HostRecordMigrationHookCell() = &Previous;
    InstallRecordMigration();
    g_previousCalls = 0;
  }
  void TearDown() override {
    RemoveRecordMigration();
    HostRecordMigrationHookCell() = hostsOwn_;
  }
  HostRecordMigrationFn hostsOwn_ = nullptr;
  static int Run(int type, const Bytes& stored, Bytes& target) {
    return HostRecordMigrationHookCell()(target.data(), stored.data(), type, static_cast<int>(target.size()),
                                         static_cast<int>(stored.size()), 0);
  }
  template <class T>
  static T At(const Bytes& b, size_t at) {
    T v;
    std::memcpy(&v, &b[at], sizeof v);
    return v;
  }
  template <class T>
  static void Put(Bytes& b, size_t at, T v) {
    std::memcpy(&b[at], &v, sizeof v);
  }
};

TEST_F(MigrationTest, HeaderThroughEveryStep) {
  Bytes old(312, 0);
  old[5] = 0x55;
  old[160] = 0xA1;  // lands in the part that every step carries on
  old[120] = 0xB2;  // lands in 346..385 of the middle layout, which is dropped
  Bytes target(746, 0xEE);
  EXPECT_EQ(Run(1858, old, target), 1);
  EXPECT_EQ(target[5], 0x55);
  EXPECT_EQ(target[392], 0xA1);
  for (size_t i = 300; i < 746; ++i) {
    if (i != 392) {
      EXPECT_EQ(target[i], 0) << i;
    }
  }
  EXPECT_EQ(g_previousCalls, 0);
}

TEST_F(MigrationTest, WidenedFieldsKeepTheirValues) {
  Bytes h744(744, 0);
  Put<uint16_t>(h744, 44, 0xFFFF);
  h744[46] = 0x11;
  Bytes h(746, 0);
  ASSERT_EQ(Run(1868, h744, h), 1);
  EXPECT_EQ(At<uint32_t>(h, 44), 65535u);
  EXPECT_EQ(h[48], 0x11);

  Bytes c612(612, 0);
  Put<int16_t>(c612, 512, -1);
  Bytes c(616, 0);
  ASSERT_EQ(Run(1862, c612, c), 1);
  EXPECT_EQ(At<int32_t>(c, 514), -1);  // after the last step's shift by 2

  Bytes r272(272, 0);
  Put<int16_t>(r272, 168, -2);
  Put<uint16_t>(r272, 170, 77);
  std::memcpy(&r272[68], "Kowalski", 9);
  Bytes r(274, 0);
  ASSERT_EQ(Run(1876, r272, r), 1);
  EXPECT_EQ(At<int32_t>(r, 168), -2);
  EXPECT_EQ(At<uint16_t>(r, 172), 77);
  EXPECT_STREQ(reinterpret_cast<const char*>(&r[68]), "Kowalski");
}

TEST_F(MigrationTest, SetComponentsGetAMultiplierOfOne) {
  Bytes s606(606, 0);
  Put<uint16_t>(s606, 2, 3);
  Put<uint16_t>(s606, 4, 9);
  Put<int32_t>(s606, 6, 12345);
  Put<int16_t>(s606, 10, 7);
  Put<int32_t>(s606, 6 + 6 * 99, 42);
  Bytes s(1006, 0);
  ASSERT_EQ(Run(1867, s606, s), 1);
  EXPECT_EQ(At<uint16_t>(s, 2), 3);
  EXPECT_EQ(At<uint16_t>(s, 4), 9);
  EXPECT_EQ(At<int32_t>(s, 6), 12345);
  EXPECT_EQ(At<int16_t>(s, 10), 7);
  EXPECT_EQ(At<int32_t>(s, 12), 1000);
  EXPECT_EQ(At<int32_t>(s, 6 + 10 * 99), 42);
  EXPECT_EQ(At<int32_t>(s, 6 + 10 * 99 + 6), 1000);
}

TEST_F(MigrationTest, WaiterToTheCurrentLength) {
  Bytes w(200, 0);
  std::memcpy(&w[4], "Anna", 5);
  Put<uint16_t>(w, 92, 0x1234);
  Put<int32_t>(w, 106, 99);
  w[112] = 0x7A;
  Bytes t(1278, 0);
  ASSERT_EQ(Run(1860, w, t), 1);
  EXPECT_STREQ(reinterpret_cast<const char*>(&t[4]), "Anna");
  EXPECT_EQ(At<uint16_t>(t, 186), 0x1234);
  EXPECT_EQ(At<int32_t>(t, 92), 99);
  EXPECT_EQ(t[254], 0x7A);
}

TEST_F(MigrationTest, WhatTheModuleDoesNotConvert) {
  // Equal lengths are copied whatever the type.
  Bytes same(30, 0x42), t30(30, 0);
  EXPECT_EQ(Run(44, same, t30), 1);
  EXPECT_EQ(t30, same);
  // A host type of another length: the previous hook, with a zeroed target.
  Bytes other(20, 0x42), t40(40, 0x99);
  EXPECT_EQ(Run(44, other, t40), 5);
  EXPECT_TRUE(g_targetWasZero);
  // An unknown older length of a module type: handled, the record empty.
  Bytes odd(500, 0x42), h(746, 0x99);
  EXPECT_EQ(Run(1858, odd, h), 1);
  EXPECT_EQ(h, Bytes(746, 0));
  // The kitchen record is converted and still goes to the previous hook.
  Bytes k453(453, 0), k(455, 0);
  Put<uint16_t>(k453, 359, 0xFFFE);
  g_previousCalls = 0;
  EXPECT_EQ(Run(1863, k453, k), 5);
  EXPECT_EQ(g_previousCalls, 1);
  EXPECT_EQ(At<uint32_t>(k, 359), 0xFFFEu);
  // Without a hook after the module's, the converted kitchen record is
  // handled; one of an unknown length is not.
  RemoveRecordMigration();
  HostRecordMigrationHookCell() = nullptr;
  InstallRecordMigration();
  EXPECT_EQ(Run(1870, k453, k), 1);
  EXPECT_EQ(At<uint32_t>(k, 359), 0xFFFEu);
  Bytes k400(400, 0x42);
  EXPECT_EQ(Run(1870, k400, k), 0);
  EXPECT_EQ(g_previousCalls, 1);
}

// A kitchen register written by an older version (453-byte records) read
// through the host with the module's hook in front of the host's own.
TEST(MigrationThroughTheHost, OldKitchenRecordsAreReadConverted) {
  char pattern[] = "/tmp/mesora-migration-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::string folder = pattern;
  HostTestSetDataFolder(folder.c_str());
  char name[260] = {};
  ASSERT_NE(HostBuildRegisterFileName(1274, name, "MMM", ".UNR", 'U'), nullptr);
  RegisterDescriptor old;
  old.registerId = 1274;
  old.recordSize = 453;
  Bytes stored(453, 0);
  std::memcpy(&stored[10], "Schabowy", 9);
  const uint16_t status = 0x8421;
  std::memcpy(&stored[359], &status, 2);
  for (size_t i = 361; i < 453; ++i) stored[i] = static_cast<uint8_t>(i);
  int32_t count = 0;
  FILE* data = HostOpenRegisterFile(1863, name, &old, &count);
  ASSERT_NE(data, nullptr);
  ASSERT_EQ(Nowy_rekord(data, nullptr, nullptr, nullptr, nullptr, 1863, &old, stored.data(), -2), 0);
  int32_t* table = nullptr;
  FILE* index = nullptr;
  HostCloseRegisterFiles(1, &table, &data, &index);

  InstallRecordMigration();
  RegisterDescriptor current;
  current.registerId = 1274;
  current.recordSize = 455;
  data = HostOpenRegisterFile(1863, name, &current, &count);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(count, 1);
  Bytes got(455, 0xEE);
  EXPECT_EQ(od_fseek(data, 0, nullptr, &current, got.data()), 1);
  HostCloseRegisterFiles(1, &table, &data, &index);
  RemoveRecordMigration();
  HostTestSetDataFolder(".");
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);

  EXPECT_STREQ(reinterpret_cast<const char*>(&got[10]), "Schabowy");
  uint32_t widened = 0;
  std::memcpy(&widened, &got[359], 4);
  EXPECT_EQ(widened, 0x8421u) << "the order status flags widened to 32 bits";
  for (size_t i = 361; i < 453; ++i) ASSERT_EQ(got[i + 2], static_cast<uint8_t>(i)) << "old byte " << i;
}

}  // namespace
}  // namespace mesora
