#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <zlib.h>

#include "hostapi/host_slots.h"
#include "hostapi/registers.h"
#include "host/lodrik/core/lodrik.h"
#include "host/lodrik/registers/registers.h"

// The test calls the host through the same typed wrappers as a plug-in,
// its slots filled from the host core's exports.
namespace hostapi {
void ThrowUnbound(int slot) { throw std::runtime_error(kSlotInfo[slot].name); }
}  // namespace hostapi

namespace {

namespace fs = std::filesystem;

[[maybe_unused]] const bool kBound = [] {
  for (int i = 0; i < hostapi::kSlotCount; ++i) {
    const std::string symbol = std::string(hostapi::kSlotInfo[i].library) + "_ord_" +
                               std::to_string(hostapi::kSlotInfo[i].ordinal);
    hostapi::g_hostSlots[i] = dlsym(RTLD_DEFAULT, symbol.c_str());
  }
  return true;
}();
using hostapi::kNextRecord;

#pragma pack(push, 1)
struct Rec {
  int32_t number;
  int32_t pad;
  double amount;
  char text[24];
};
#pragma pack(pop)
static_assert(sizeof(Rec) == 40);

Rec MakeRec(int n) {
  Rec r{};
  r.number = n;
  r.amount = n * 1.5;
  std::snprintf(r.text, sizeof r.text, "rec %d", n);
  return r;
}

// What an older program writing in place leaves: copy 1 of record n (copy
// 0 of a freshly written file has generation 1) with generation 2, its CRC
// made by zlib, as every stored file's CRC-32 has always been; the header
// as it was.
void WriteBehindTheHost(const char* path, int n, const Rec& record) {
  char copy[sizeof(Rec) + lodrik::reg::kTrailerSize];
  const uint32_t generation = 2;
  std::memcpy(copy, &record, sizeof record);
  std::memcpy(copy + sizeof record, &generation, 4);
  const uint32_t crc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(copy), sizeof record + 4));
  std::memcpy(copy + sizeof record + 4, &crc, 4);
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(lodrik::reg::SlotOffset(sizeof(Rec), n) + off_t(sizeof copy));
  f.write(copy, sizeof copy);
  ASSERT_TRUE(f.good());
}

class Registers : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/registers_test_XXXXXX";
    folder_ = mkdtemp(tmpl);
    setenv("ORVANTA_DATA", folder_.c_str(), 1);
    setenv("ORVANTA_COMPUTER", "KASA1", 1);
    unsetenv(lodrik::reg::kTornWriteKnob);
    lodrik::ReloadSettingsFromEnvironment();
    desc_.registerId = 1290;
    desc_.recordSize = sizeof(Rec);
    ASSERT_NE(HostBuildRegisterFileName(1290, name_, "MMM", ".UNR", 'U'), nullptr);
  }
  void TearDown() override {
    CloseAll();
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }
  void Open() {
    data_ = HostOpenRegisterFile(1290, name_, &desc_, &count_);
    ASSERT_NE(data_, nullptr);
    index_ = HostOpenRegisterIndex(name_, nullptr, count_, &table_, 0);
    ASSERT_NE(index_, nullptr);
  }
  void CloseAll() { HostCloseRegisterFiles(1, &table_, &data_, &index_); }
  // Register 1292: the records of 1290 with their amounts summed, and
  // `records` of them appended; `own` its descriptor.
  void OpenSummed(RegisterDescriptor& own, int records) {
    own = desc_;
    own.registerId = 1292;
    const int32_t fields[] = {hostapi::SumField(8, hostapi::kSumDouble)};
    ASSERT_EQ(HostSetRegisterSumFields(1292, fields, 1), 1);
    data_ = HostOpenRegisterFile(1292, name_, &own, &count_);
    ASSERT_NE(data_, nullptr);
    for (int n = 1; n <= records; ++n) {
      Rec r = MakeRec(n);
      ASSERT_EQ(Nowy_rekord(data_, nullptr, nullptr, nullptr, nullptr, 1292, &own, &r, -2), 0);
    }
  }
  void Append(int n) {
    Rec r = MakeRec(n);
    ASSERT_EQ(Nowy_rekord(data_, index_, &table_, &count_, nullptr, 1290, &desc_, &r, -2), 0);
  }
  int ReadNumber(int32_t record, const int32_t* table) {
    Rec r{};
    if (od_fseek(data_, record, table, &desc_, &r) != 1) return -1;
    return r.number;
  }

  std::string folder_;
  char name_[260] = {};
  RegisterDescriptor desc_;
  FILE* data_ = nullptr;
  FILE* index_ = nullptr;
  int32_t* table_ = nullptr;
  int32_t count_ = 0;
};

// The stored CRC-32 is zlib's: over every length a slot, header or index
// takes (the bulk and the tail of a wide fold), at every alignment of the
// bytes, and chained from an earlier CRC.
TEST(RegisterChecksum, IsZlibsCrc32AtEveryLengthAndAlignment) {
  std::vector<unsigned char> bytes(4096 + 64);
  uint32_t seed = 12345;
  for (unsigned char& b : bytes) {
    seed = seed * 1103515245u + 12345u;
    b = static_cast<unsigned char>(seed >> 16);
  }
  for (size_t align = 0; align < 64; ++align)
    for (size_t size = 0; size <= 4096; size += (size < 300 ? 1 : 37)) {
      const unsigned char* p = bytes.data() + align;
      const uint32_t zlib = static_cast<uint32_t>(crc32(0, p, static_cast<uInt>(size)));
      ASSERT_EQ(lodrik::reg::Crc32(p, size), zlib) << "size " << size << " alignment " << align;
      const size_t half = size / 3;
      ASSERT_EQ(lodrik::reg::Crc32(p + half, size - half, lodrik::reg::Crc32(p, half)), zlib)
          << "chained at " << half << " of " << size;
    }
  // All zeros and all ones, where a wrong inversion shows.
  for (unsigned char fill : {0x00, 0xFF}) {
    const std::vector<unsigned char> same(2064, fill);
    EXPECT_EQ(lodrik::reg::Crc32(same.data(), same.size()),
              static_cast<uint32_t>(crc32(0, same.data(), static_cast<uInt>(same.size()))));
  }
  EXPECT_EQ(lodrik::reg::Crc32(bytes.data(), 0, 0x12345678u), 0x12345678u);
}

TEST_F(Registers, FileNamesStayInTheDataFolder) {
  EXPECT_EQ(std::string(name_), (fs::path(folder_) / "MMMU1290.UNR").string());
  char buf[260];
  EXPECT_EQ(HostBuildRegisterFileName(5, buf, "../MMM", ".GAS", 'I'), nullptr);
  EXPECT_EQ(HostBuildRegisterFileName(5, buf, "MMM", "/x.GAS", 'I'), nullptr);
  ASSERT_NE(HostBuildRegisterFileName(5, buf, "MMM", ".GAS", 'I'), nullptr);
  EXPECT_EQ(fs::path(buf).filename(), "MMMI5.GAS");
}

TEST_F(Registers, RecordsByNumberAppendWriteDeleteAndIndex) {
  Open();
  EXPECT_EQ(count_, 0);
  EXPECT_EQ(ReadNumber(0, nullptr), -1) << "an empty register has no record 0";
  for (int n = 10; n < 15; ++n) Append(n);
  EXPECT_EQ(count_, 5);
  EXPECT_EQ(HostCountRegisterRecords(data_), 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(table_[i], i + 1);
    EXPECT_EQ(ReadNumber(i, table_), 10 + i);
  }
  // File order: record 0, then "the next record" until the end.
  std::vector<int> seen = {ReadNumber(0, nullptr)};
  for (int r; (r = ReadNumber(kNextRecord, nullptr)) >= 0;) seen.push_back(r);
  EXPECT_EQ(seen, (std::vector<int>{10, 11, 12, 13, 14}));
  EXPECT_EQ(ReadNumber(5, nullptr), -1);

  // A whole record written in place.
  Rec r = MakeRec(99);
  EXPECT_EQ(za_fseek(data_, 2, table_, &desc_, &r), 1);
  EXPECT_EQ(ReadNumber(2, nullptr), 99);
  EXPECT_EQ(za_fseek(data_, 7, nullptr, &desc_, &r), 0) << "no record 7";

  // Deleting list position 1 moves the last record into its place.
  EXPECT_EQ(HostDeleteRegisterRecord(table_, 1, &desc_, &count_, data_, index_, 1), 1);
  EXPECT_EQ(count_, 4);
  EXPECT_EQ(HostCountRegisterRecords(data_), 4);
  std::vector<int> list;
  for (int i = 0; i < count_; ++i) list.push_back(ReadNumber(i, table_));
  EXPECT_EQ(list, (std::vector<int>{10, 99, 13, 14})) << "list order kept";
  EXPECT_EQ(ReadNumber(1, nullptr), 14) << "the last record took physical place 1";
  EXPECT_EQ(ReadNumber(4, nullptr), -1);

  // A second opening sees the same register and index.
  FILE* again = nullptr;
  int32_t* table2 = nullptr;
  int32_t count2 = 0;
  again = HostOpenRegisterFile(1290, name_, &desc_, &count2);
  FILE* index2 = HostOpenRegisterIndex(name_, name_, count2, &table2, 0);
  ASSERT_NE(index2, nullptr);
  EXPECT_EQ(count2, 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(table2[i], table_[i]);
  // Appending without open files: the host opens the register by name.
  Rec extra = MakeRec(50);
  EXPECT_EQ(Nowy_rekord(nullptr, nullptr, nullptr, nullptr, name_, 1290, &desc_, &extra, -1), 0);
  EXPECT_EQ(HostCountRegisterRecords(data_), 5);
  std::vector<int32_t> fresh(10);
  EXPECT_EQ(HostReadIndex(fresh.data(), 5, index2, 0, 0, 0), 1);
  EXPECT_EQ(fresh[4], 5);
  HostCloseRegisterFiles(1, &table2, &again, &index2);
  EXPECT_EQ(table2, nullptr);
  EXPECT_EQ(again, nullptr);
}

TEST_F(Registers, ReadsThroughTheCurrentRecordBufferAndOtherLengths) {
  Open();
  Append(7);
  void* current = HostInitRegisterBuffer(&desc_, 106);
  ASSERT_NE(current, nullptr);
  EXPECT_EQ(od_fseek(data_, 0, nullptr, &desc_, nullptr), 1);
  EXPECT_EQ(static_cast<Rec*>(current)->number, 7);
  // A longer descriptor record: the stored part, the rest cleared.
  RegisterDescriptor longer;
  longer.recordSize = 48;
  std::vector<char> buf(48, 'x');
  EXPECT_EQ(od_fseek(data_, 0, nullptr, &longer, buf.data()), 1);
  EXPECT_EQ(buf[40], 0);
  EXPECT_EQ(buf[47], 0);
  EXPECT_EQ(za_fseek(data_, 0, nullptr, &longer, buf.data()), -1) << "writes of another length are refused";
}

TEST_F(Registers, RunningSumsFollowTheSummedFields) {
  const int32_t fields[] = {hostapi::SumField(0, hostapi::kSumInt32), hostapi::SumField(8, hostapi::kSumDouble)};
  ASSERT_EQ(HostSetRegisterSumFields(1290, fields, 2), 1);
  Open();
  ASSERT_EQ(HostReadRegisterSums(&desc_, data_), 1);
  for (int n : {2, 4, 6}) {
    Append(n);
    Rec r = MakeRec(n);
    HostUpdateRegisterSums(&desc_, &r, 1);
  }
  // The stored sums follow the records with every change; a caller's own
  // count that went astray (a record taken out that is still there) does
  // not overwrite them, it is brought back to the records.
  Rec gone = MakeRec(4);
  HostUpdateRegisterSums(&desc_, &gone, -1);
  ASSERT_EQ(HostWriteRegisterSums(&desc_, data_), 1);
  EXPECT_EQ(HostRegisterSum(&desc_, 1), 12);
  RegisterDescriptor other = desc_;
  ASSERT_EQ(HostReadRegisterSums(&other, data_), 1);
  EXPECT_EQ(HostRegisterSum(&other, 0), 3);
  EXPECT_EQ(HostRegisterSum(&other, 1), 12);
  EXPECT_DOUBLE_EQ(HostRegisterSum(&other, 2), 18.0);
  // In-place writes and deletes change them in the same step.
  Rec changed = MakeRec(10);
  ASSERT_EQ(za_fseek(data_, 1, nullptr, &desc_, &changed), 1);
  ASSERT_EQ(HostDeleteRegisterRecord(table_, 0, &desc_, &count_, data_, index_, 1), 1);
  ASSERT_EQ(HostReadRegisterSums(&other, data_), 1);
  EXPECT_EQ(HostRegisterSum(&other, 0), 2);
  EXPECT_EQ(HostRegisterSum(&other, 1), 16);
  EXPECT_DOUBLE_EQ(HostRegisterSum(&other, 2), 24.0);
}

TEST_F(Registers, WholeFileReplacedAsideAndHeaderWrites) {
  Open();
  for (int n = 0; n < 3; ++n) Append(n);
  std::vector<Rec> recs = {MakeRec(7), MakeRec(8)};
  ASSERT_EQ(HostWriteRegisterFile(name_, &desc_, recs.data(), 2), 1);
  CloseAll();
  Open();
  EXPECT_EQ(count_, 2);
  EXPECT_EQ(ReadNumber(1, table_), 8);
  for (const auto& e : fs::directory_iterator(folder_))
    EXPECT_EQ(e.path().string().find(".new."), std::string::npos) << "nothing left aside: " << e.path();
  // Records appended after the header, then the header with their count.
  ASSERT_EQ(HostWriteRegisterHeader(data_, 0), 1);
  EXPECT_EQ(HostCountRegisterRecords(data_), 0);
  for (int n : {30, 31, 32}) {
    Rec r = MakeRec(n);
    ASSERT_EQ(HostAppendFileRecord(data_, &desc_, &r), 1);
  }
  EXPECT_EQ(HostWriteRegisterHeader(data_, 4), -1) << "only 3 records are there";
  ASSERT_EQ(HostWriteRegisterHeader(data_, 3), 1);
  ASSERT_EQ(HostExtendRegisterIndex(index_, &table_, 0, 3), 1);
  EXPECT_EQ(ReadNumber(2, table_), 32);
}

TEST_F(Registers, ManyRecordsAppendedAtOnceAreStoredAsOneByOne) {
  // The same records appended one by one and many at a time (after a
  // single one) leave the same bytes; the header counts them only when
  // it is written.
  const std::vector<Rec> recs = {MakeRec(40), MakeRec(41), MakeRec(42), MakeRec(43)};
  Open();
  ASSERT_EQ(HostWriteRegisterHeader(data_, 0), 1);
  for (const Rec& r : recs) ASSERT_EQ(HostAppendFileRecord(data_, &desc_, &r), 1);
  ASSERT_EQ(HostWriteRegisterHeader(data_, 4), 1);
  CloseAll();
  std::ifstream in1(name_, std::ios::binary);
  const std::string oneByOne((std::istreambuf_iterator<char>(in1)), std::istreambuf_iterator<char>());
  Open();
  ASSERT_EQ(HostWriteRegisterHeader(data_, 0), 1);
  ASSERT_EQ(HostAppendFileRecord(data_, &desc_, &recs[0]), 1);
  EXPECT_EQ(HostAppendFileRecords(data_, &desc_, recs.data() + 1, 0), 0);
  ASSERT_EQ(HostAppendFileRecords(data_, &desc_, recs.data() + 1, 3), 3);
  EXPECT_EQ(HostCountRegisterRecords(data_), 0) << "counted only by the header";
  ASSERT_EQ(HostWriteRegisterHeader(data_, 4), 1);
  CloseAll();
  std::ifstream in2(name_, std::ios::binary);
  const std::string atOnce((std::istreambuf_iterator<char>(in2)), std::istreambuf_iterator<char>());
  // The records as stored (the headers count their own writes).
  ASSERT_EQ(atOnce.size(), oneByOne.size());
  EXPECT_EQ(atOnce.substr(512), oneByOne.substr(512));
  Open();
  EXPECT_EQ(count_, 4);
  // A record of another size is refused.
  RegisterDescriptor other = desc_;
  other.recordSize = desc_.recordSize + 1;
  EXPECT_EQ(HostAppendFileRecords(data_, &other, recs.data(), 1), -1);
  EXPECT_EQ(HostAppendFileRecords(data_, &desc_, nullptr, 1), -1);
}

TEST_F(Registers, ChangeStampHasNanosecondsAndSize) {
  Open();
  int64_t t1 = 0, s1 = 0, t2 = 0, s2 = 0;
  ASSERT_EQ(HostFileStamp(name_, &t1, &s1), 1);
  Append(1);
  ASSERT_EQ(HostFileStamp(name_, &t2, &s2), 1);
  EXPECT_TRUE(t1 != t2 || s1 != s2);
  EXPECT_GT(s2, s1);
  EXPECT_EQ(HostFileStamp((folder_ + "/none").c_str(), &t1, &s1), 0);
}

// Runs fn in a child process with another computer name; answers its exit
// code (or 1000 + signal).
template <class F>
int InChild(const char* computer, F fn) {
  pid_t pid = fork();
  if (pid == 0) {
    HostTestSetComputerName(computer);
    _exit(fn());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

TEST_F(Registers, TheLoserOfARecordIsToldTheHoldersComputer) {
  Open();
  for (int n = 0; n < 4; ++n) Append(n);
  char computer[hostapi::kHolderComputerSize], user[hostapi::kHolderUserSize];
  ASSERT_EQ(HostTryLockRecord(data_, 2, computer, user), 0);
  EXPECT_EQ(HostTryLockRecord(data_, 2, computer, user), 0) << "held by this computer";
  EXPECT_EQ(HostLockedRecordNumber(data_), 2);
  const std::string name = name_;
  EXPECT_EQ(InChild("BAR2",
                    [&] {
                      FILE* f = std::fopen(name.c_str(), "rb+");
                      char c[16], u[32];
                      int r = HostTryLockRecord(f, 2, c, u);
                      if (r <= 0 || std::strcmp(c, "KASA1") != 0) return 1;
                      if (HostRecordLock(f, 1, 2) != 0) return 2;
                      if (HostTryLockRecord(f, 3, c, u) != 0) return 3;
                      return 0;
                    }),
            0);
  // The lock outlasts the closing of the register and is released for the
  // whole station at once.
  CloseAll();
  Open();
  ASSERT_EQ(HostRecordLock(data_, 1, 1), 1);
  EXPECT_EQ(HostRecordLock(data_, 0, -1), 1);
  EXPECT_EQ(HostLockedRecordNumber(data_), -1);
  EXPECT_EQ(InChild("BAR2",
                    [&] {
                      FILE* f = std::fopen(name.c_str(), "rb+");
                      char c[16], u[32];
                      return HostTryLockRecord(f, 2, c, u) == 0 && HostTryLockRecord(f, 1, c, u) == 0
                                 ? 0
                                 : 1;
                    }),
            0);
}

TEST_F(Registers, ADeadHoldersLocksAreReclaimedALivingOnesAreNot) {
  Open();
  for (int n = 0; n < 4; ++n) Append(n);
  const std::string name = name_;
  int ready[2], go[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(go), 0);
  pid_t pid = fork();
  if (pid == 0) {
    HostTestSetComputerName("BAR2");
    FILE* f = std::fopen(name.c_str(), "rb+");
    char c[16], u[32];
    int r = HostTryLockRecord(f, 3, c, u) == 0 && HostLockFile(f) == 1 ? 1 : 0;
    std::fclose(f);  // the locks stay after the register is closed
    (void)!write(ready[1], &r, sizeof r);
    char x;
    (void)!read(go[0], &x, 1);
    _exit(0);
  }
  int r = 0;
  ASSERT_EQ(read(ready[0], &r, sizeof r), static_cast<ssize_t>(sizeof r));
  ASSERT_EQ(r, 1);
  char computer[16], user[32];
  EXPECT_EQ(HostTryLockRecord(data_, 3, computer, user), 1);
  EXPECT_STREQ(computer, "BAR2");
  setenv(lodrik::reg::kLockWaitKnob, "50", 1);
  EXPECT_EQ(HostLockFile(data_), 0) << "another station holds the file";
  unsetenv(lodrik::reg::kLockWaitKnob);
  // The holder dies without releasing anything.
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  EXPECT_EQ(HostTryLockRecord(data_, 3, computer, user), 0);
  EXPECT_EQ(HostLockFile(data_), 1);
  EXPECT_EQ(HostUnlockFile(data_), 1);
  close(ready[0]);
  close(ready[1]);
  close(go[0]);
  close(go[1]);
}

TEST_F(Registers, DeletingMovesTheLocksOfTheMovedRecord) {
  Open();
  for (int n = 0; n < 4; ++n) Append(n);
  ASSERT_EQ(HostRecordLock(data_, 1, 3), 1);
  ASSERT_EQ(HostDeleteRegisterRecord(table_, 0, &desc_, &count_, data_, index_, 0), 1);
  EXPECT_EQ(HostLockedRecordNumber(data_), 0) << "record 3 now is record 0";
}

TEST_F(Registers, AWriterKilledMidWriteLeavesThePreviousRecord) {
  Open();
  for (int n = 0; n < 3; ++n) Append(n);
  const std::string name = name_;
  RegisterDescriptor* d = &desc_;
  for (int round = 0; round < 2; ++round) {  // both copies of the slot in turn
    const int before = ReadNumber(1, nullptr);
    EXPECT_EQ(InChild("KASA1",
                      [&] {
                        setenv(lodrik::reg::kTornWriteKnob, "1", 1);
                        FILE* f = std::fopen(name.c_str(), "rb+");
                        Rec r = MakeRec(500 + round);
                        std::memset(r.text, 'Z', sizeof r.text);
                        za_fseek(f, 1, nullptr, d, &r);
                        return 7;  // not reached
                      }),
              1000 + SIGKILL);
    Rec got{};
    ASSERT_EQ(od_fseek(data_, 1, nullptr, &desc_, &got), 1);
    EXPECT_EQ(got.number, before);
    EXPECT_EQ(std::string(got.text), MakeRec(before).text);
    Rec next = MakeRec(100 + round);
    ASSERT_EQ(za_fseek(data_, 1, nullptr, &desc_, &next), 1);
    EXPECT_EQ(ReadNumber(1, nullptr), 100 + round);
  }
  EXPECT_EQ(ReadNumber(0, nullptr), 0);
  EXPECT_EQ(ReadNumber(2, nullptr), 2);
}

TEST_F(Registers, ComputerNameForTheModule) {
  char16_t w[32];
  EXPECT_EQ(HostGetComputerName(w, 32), 5);
  EXPECT_EQ(std::u16string(w), u"KASA1");
  EXPECT_EQ(HostGetComputerName(w, 3), 0) << "too small";
}

}  // namespace

namespace {

TEST_F(Registers, ALockIsConfirmedAgainstTheRecordItNames) {
  Open();
  for (int n = 0; n < 4; ++n) Append(n);
  char computer[16], user[32];
  EXPECT_EQ(HostTryLockRecord(data_, 4, computer, user), -1) << "no record 4";
  const int32_t three = 3, two = 2;
  EXPECT_EQ(HostTryLockRecordKeyed(data_, 4, 0, &three, 4, computer, user), -2);
  EXPECT_EQ(HostTryLockRecordKeyed(data_, 2, 0, &three, 4, computer, user), -2) << "record 2 is not number 3";
  // Another station locks number 3; a delete moves it into the hole of
  // record 0, and its lock goes with it.
  const std::string name = name_;
  RegisterDescriptor* d = &desc_;
  ASSERT_EQ(InChild("BAR2",
                    [&] {
                      FILE* f = std::fopen(name.c_str(), "rb+");
                      char c[16], u[32];
                      const int r = HostTryLockRecordKeyed(f, 3, 0, &three, 4, c, u);
                      std::fclose(f);
                      return r == 0 ? 0 : 10 + r;
                    }),
            0);
  // The holder ended: its lock is reclaimable, so a living holder is made here.
  ASSERT_EQ(HostDeleteRegisterRecord(table_, 0, d, &count_, data_, index_, 0), 1);
  EXPECT_EQ(HostTryLockRecordKeyed(data_, 3, 0, &three, 4, computer, user), -2) << "number 3 moved to record 0";
  EXPECT_EQ(HostTryLockRecordKeyed(data_, 0, 0, &three, 4, computer, user), 0);
  EXPECT_EQ(HostTryLockRecordKeyed(data_, 2, 0, &two, 4, computer, user), 0);
  char report[1024];
  EXPECT_EQ(HostTestCheckRegister(name_, 1290, report, sizeof report), 0) << report;
  // Keyed writes and deletes find the record where it is.
  Rec r = MakeRec(3);
  r.amount = 99;
  EXPECT_EQ(HostWriteRecordKeyed(data_, 2, 0, &three, 4, &desc_, &r, 0), 1) << "written at record 0, not 2";
  EXPECT_EQ(ReadNumber(0, nullptr), 3);
  EXPECT_EQ(ReadNumber(2, nullptr), 2);
  const int32_t nine = 9;
  Rec fresh = MakeRec(9);
  EXPECT_EQ(HostWriteRecordKeyed(data_, -1, 0, &nine, 4, &desc_, &fresh, 0), 0);
  EXPECT_EQ(HostWriteRecordKeyed(data_, -1, 0, &nine, 4, &desc_, &fresh, 1), 2);
  EXPECT_EQ(HostCountRegisterRecords(data_), 4);
  EXPECT_EQ(HostDeleteRecordKeyed(data_, 0, 0, &two, 4, &desc_), 1);
  EXPECT_EQ(HostDeleteRecordKeyed(data_, 0, 0, &two, 4, &desc_), 0);
  EXPECT_EQ(HostCountRegisterRecords(data_), 3);
}

TEST_F(Registers, ACutDataFileKeepsItsWholeRecordsAndSumsAreRepairedAtOpen) {
  // The register's summed fields are the process's: none at the start,
  // none left for the tests after.
  ASSERT_EQ(HostSetRegisterSumFields(1291, nullptr, 0), 1);
  struct Forget {
    ~Forget() { HostSetRegisterSumFields(1291, nullptr, 0); }
  } forget;
  RegisterDescriptor own = desc_;
  own.registerId = 1291;
  data_ = HostOpenRegisterFile(1291, name_, &own, &count_);
  ASSERT_NE(data_, nullptr);
  for (int n = 1; n <= 4; ++n) {
    Rec r = MakeRec(n);
    ASSERT_EQ(Nowy_rekord(data_, nullptr, nullptr, nullptr, nullptr, 1291, &own, &r, -2), 0);
  }
  CloseAll();
  // The summed field was not known when the records were written: the
  // sums are brought to the records at the next open.
  const int32_t fields[] = {hostapi::SumField(8, hostapi::kSumDouble)};
  ASSERT_EQ(HostSetRegisterSumFields(1291, fields, 1), 1);
  data_ = HostOpenRegisterFile(1291, name_, &own, &count_);
  ASSERT_EQ(HostReadRegisterSums(&own, data_), 1);
  EXPECT_DOUBLE_EQ(HostRegisterSum(&own, 1), 15.0);
  CloseAll();
  // One byte short: the last record goes, the three before it stay.
  fs::resize_file(name_, fs::file_size(name_) - 1);
  data_ = HostOpenRegisterFile(1291, name_, &own, &count_);
  ASSERT_NE(data_, nullptr);
  EXPECT_EQ(count_, 3);
  ASSERT_EQ(HostReadRegisterSums(&own, data_), 1);
  EXPECT_EQ(HostRegisterSum(&own, 0), 3);
  EXPECT_DOUBLE_EQ(HostRegisterSum(&own, 1), 9.0);
  char report[1024];
  EXPECT_EQ(HostTestCheckRegister(name_, 1291, report, sizeof report), 0) << report;
  std::ifstream log(fs::path(folder_) / "REJESTRY.LOG");
  std::stringstream text;
  text << log.rdbuf();
  EXPECT_NE(text.str().find("ucięty: 3 rekordów z 4"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("naprawiono sumy"), std::string::npos) << text.str();
}

TEST_F(Registers, AWholeFileWhoseIndexCannotBeRenamedReportsTheNewData) {
  Open();
  for (int n = 0; n < 3; ++n) Append(n);
  CloseAll();
  // The index's name is taken by a folder: the data is replaced, the
  // index follows once it can.
  fs::remove(std::string(name_) + ".IDX");
  fs::create_directory(std::string(name_) + ".IDX");
  std::vector<Rec> recs = {MakeRec(7)};
  EXPECT_EQ(HostWriteRegisterFile(name_, &desc_, recs.data(), 1), 1);
  data_ = HostOpenRegisterFile(1290, name_, &desc_, &count_);
  ASSERT_NE(data_, nullptr);
  EXPECT_EQ(count_, 1);
  EXPECT_EQ(ReadNumber(0, nullptr), 7);
  CloseAll();
  fs::remove(std::string(name_) + ".IDX");
  Open();
  EXPECT_EQ(table_[0], 1);
  char report[1024];
  EXPECT_EQ(HostTestCheckRegister(name_, 1290, report, sizeof report), 0) << report;
}

}  // namespace

// A second stream of the same process stands for another station: it has
// a descriptor and a read-ahead of its own.
TEST_F(Registers, ReadsByNumberSeeWhatAnotherStreamWroteOrDeletedSince) {
  Open();
  for (int n = 1; n <= 20; ++n) Append(n);
  for (int i = 0; i < 5; ++i) ASSERT_EQ(ReadNumber(i, nullptr), i + 1);  // 5 and on read ahead
  int32_t otherCount = 0;
  FILE* other = HostOpenRegisterFile(1290, name_, &desc_, &otherCount);
  ASSERT_NE(other, nullptr);
  const Rec changed = MakeRec(105);
  ASSERT_EQ(za_fseek(other, 5, nullptr, &desc_, &changed), 1);
  EXPECT_EQ(ReadNumber(5, nullptr), 105) << "a record read ahead was written since";
  // The last record goes, then record 3 (the last one, 19, moves there).
  ASSERT_EQ(HostDeleteRegisterRecord(nullptr, 19, &desc_, nullptr, other, nullptr, 0), 1);
  ASSERT_EQ(HostDeleteRegisterRecord(nullptr, 3, &desc_, nullptr, other, nullptr, 0), 1);
  for (int i = 10; i < 18; ++i) EXPECT_EQ(ReadNumber(i, nullptr), i + 1);
  EXPECT_EQ(ReadNumber(3, nullptr), 19);
  EXPECT_EQ(ReadNumber(18, nullptr), -1) << "no record 18 any more";
  Rec r{};
  EXPECT_EQ(od_fseek(data_, 18, nullptr, &desc_, &r), 0);
  // A read of the next record after a read by number goes on after it,
  // unless the stream was moved in between.
  ASSERT_EQ(ReadNumber(15, nullptr), 16);
  EXPECT_EQ(ReadNumber(kNextRecord, nullptr), 17);
  ASSERT_EQ(ReadNumber(2, nullptr), 3);
  ASSERT_EQ(std::fseek(data_, 0, SEEK_SET), 0);
  EXPECT_EQ(ReadNumber(kNextRecord, nullptr), 1);
  HostCloseRegisterFiles(0, nullptr, &other, nullptr);
}

// Chunks of records give what reads by number give: through an index of
// runs and jumps, by physical number, at every chunk size, up to the end.
TEST_F(Registers, ChunkedReadsGiveWhatReadsByNumberGive) {
  Open();
  constexpr int kCount = 300;
  for (int n = 1; n <= kCount; ++n) Append(n);
  std::vector<int32_t> table;
  for (int i = 150; i < kCount; ++i) table.push_back(i + 1);  // a run from the middle
  for (int i = 149; i >= 0; i -= 2) table.push_back(i + 1);   // jumps back
  for (int i = 0; i < 150; i += 2) table.push_back(i + 1);
  ASSERT_EQ(table.size(), size_t(kCount));
  for (const int32_t* index : {static_cast<const int32_t*>(nullptr), static_cast<const int32_t*>(table.data())}) {
    std::vector<int> byNumber;
    for (int i = 0; i < kCount; ++i) byNumber.push_back(ReadNumber(i, index));
    for (int chunk : {1, 7, 64, 1000}) {
      std::vector<int> chunked;
      std::vector<Rec> out(static_cast<size_t>(chunk));
      for (int first = 0;;) {
        const int32_t got = HostReadRegisterRecords(data_, index, first, std::min(chunk, kCount - first), &desc_,
                                                    out.data());
        ASSERT_GE(got, 0);
        if (got == 0) break;
        for (int i = 0; i < got; ++i) chunked.push_back(out[static_cast<size_t>(i)].number);
        first += got;
      }
      EXPECT_EQ(chunked, byNumber) << "chunk " << chunk << (index ? " through the index" : " by number");
    }
  }
  std::vector<Rec> out(10);
  EXPECT_EQ(HostReadRegisterRecords(data_, nullptr, kCount - 4, 10, &desc_, out.data()), 4) << "fewer at the end";
  EXPECT_EQ(out[3].number, kCount);
  EXPECT_EQ(HostReadRegisterRecords(data_, nullptr, kCount, 10, &desc_, out.data()), 0);
  EXPECT_EQ(HostReadRegisterRecords(data_, nullptr, -1, 10, &desc_, out.data()), -1);
  EXPECT_EQ(HostReadRegisterRecords(nullptr, nullptr, 0, 10, &desc_, out.data()), -1);
  // A longer descriptor record: each the stored part, the rest cleared.
  RegisterDescriptor longer;
  longer.recordSize = 48;
  std::vector<char> wide(3 * 48, 'x');
  ASSERT_EQ(HostReadRegisterRecords(data_, nullptr, 0, 3, &longer, wide.data()), 3);
  for (int i = 0; i < 3; ++i) {
    Rec r{};
    std::memcpy(&r, wide.data() + i * 48, sizeof r);
    EXPECT_EQ(r.number, i + 1);
    EXPECT_EQ(wide[size_t(i * 48 + 47)], 0);
  }
  // A read of the next record goes on after the chunk.
  ASSERT_EQ(HostReadRegisterRecords(data_, nullptr, 20, 5, &desc_, out.data()), 5);
  EXPECT_EQ(ReadNumber(kNextRecord, nullptr), 26);
}

// What one call read ahead is never used by the next once another stream
// changed the file: the next chunk sees the record written and the
// register one shorter.
TEST_F(Registers, ChunkedReadsSeeWhatAnotherStreamChangedBetweenCalls) {
  Open();
  for (int n = 1; n <= 40; ++n) Append(n);
  std::vector<Rec> out(40);
  ASSERT_EQ(HostReadRegisterRecords(data_, nullptr, 0, 10, &desc_, out.data()), 10);
  int32_t otherCount = 0;
  FILE* other = HostOpenRegisterFile(1290, name_, &desc_, &otherCount);
  ASSERT_NE(other, nullptr);
  const Rec changed = MakeRec(112);
  ASSERT_EQ(za_fseek(other, 12, nullptr, &desc_, &changed), 1);
  ASSERT_EQ(HostDeleteRegisterRecord(nullptr, 39, &desc_, nullptr, other, nullptr, 0), 1);
  ASSERT_EQ(HostReadRegisterRecords(data_, nullptr, 10, 30, &desc_, out.data()), 29);
  EXPECT_EQ(out[2].number, 112);
  EXPECT_EQ(out[28].number, 39);
  HostCloseRegisterFiles(0, nullptr, &other, nullptr);
}

// A standing the host vouches for changes with any later write (another
// stream's here); one it does not vouch for is one taken within the clock
// tick of the last write.
TEST_F(Registers, AVouchedStandingChangesWithAnyLaterWrite) {
  Open();
  for (int n = 1; n <= 5; ++n) Append(n);
  int64_t before[4] = {}, again[4] = {}, after[4] = {};
  int vouched = 0;
  for (int tries = 0; tries < 1000 && vouched != 1; ++tries) {
    vouched = HostRegisterStanding(data_, before);
    if (vouched != 1) usleep(1000);
  }
  ASSERT_EQ(vouched, 1);
  ASSERT_EQ(HostRegisterStanding(data_, again), 1);
  EXPECT_EQ(std::memcmp(before, again, sizeof before), 0) << "nothing written in between";
  int32_t otherCount = 0;
  FILE* other = HostOpenRegisterFile(1290, name_, &desc_, &otherCount);
  ASSERT_NE(other, nullptr);
  const Rec same = MakeRec(3);  // the same bytes: only a new copy of the slot
  ASSERT_EQ(za_fseek(other, 2, nullptr, &desc_, &same), 1);
  ASSERT_GE(HostRegisterStanding(data_, after), 0);
  EXPECT_NE(std::memcmp(before, after, sizeof before), 0);
  HostCloseRegisterFiles(0, nullptr, &other, nullptr);
  EXPECT_EQ(HostRegisterStanding(nullptr, after), -1);
}

// Stamps a data file as last changed a while ago (a register between two
// saves): a reader may keep what it saw of it while it stays so.
void ChangedLongAgo(const char* path) {
  struct stat st {};
  ASSERT_EQ(stat(path, &st), 0);
  timespec times[2] = {st.st_atim, st.st_mtim};
  times[1].tv_sec -= 10;
  ASSERT_EQ(utimensat(AT_FDCWD, path, times, 0), 0);
}

// The record numbers seen from `first` on, `chunk` at a time, through the
// view (or, with byRead, through chunked reads).
std::vector<int> Seen(FILE* data, const int32_t* index, int32_t count, int chunk, RegisterDescriptor* desc,
                      bool byRead) {
  std::vector<int> numbers;
  std::vector<const void*> seen(static_cast<size_t>(chunk));
  std::vector<Rec> out(static_cast<size_t>(chunk));
  for (int first = 0; first < count;) {
    const int32_t got = byRead ? HostReadRegisterRecords(data, index, first, std::min(chunk, count - first), desc,
                                                         out.data())
                               : HostViewRegisterRecords(data, index, first, std::min(chunk, count - first), desc,
                                                         seen.data());
    if (got <= 0) {
      numbers.push_back(got == 0 ? -2 : -1);
      break;
    }
    for (int i = 0; i < got; ++i) {
      Rec r{};
      std::memcpy(&r, byRead ? static_cast<const void*>(&out[size_t(i)]) : seen[size_t(i)], sizeof r);
      numbers.push_back(r.number);
    }
    first += got;
  }
  return numbers;
}

// Records seen in place are the records chunked reads give: through an
// index and by number, at several chunk sizes, on a register changed just
// now (seen in the stretches read ahead) and on one changed long ago (kept
// between calls), and again after another station changed that one.
TEST_F(Registers, RecordsSeenInPlaceAreTheRecordsStoredNow) {
  Open();
  constexpr int kCount = 300;
  for (int n = 1; n <= kCount; ++n) Append(n);
  std::vector<int32_t> table;
  for (int i = 150; i < kCount; ++i) table.push_back(i + 1);
  for (int i = 149; i >= 0; i -= 2) table.push_back(i + 1);
  for (int i = 0; i < 150; i += 2) table.push_back(i + 1);
  const auto compare = [&](const char* when) {
    for (const int32_t* index : {static_cast<const int32_t*>(nullptr), static_cast<const int32_t*>(table.data())})
      for (int chunk : {1, 7, 64, 1000}) {
        const std::vector<int> read = Seen(data_, index, kCount, chunk, &desc_, true);
        ASSERT_EQ(read.size(), size_t(kCount)) << when;
        EXPECT_EQ(Seen(data_, index, kCount, chunk, &desc_, false), read)
            << when << ", chunk " << chunk << (index ? " through the index" : " by number");
      }
  };
  compare("changed just now");
  ChangedLongAgo(name_);
  compare("changed long ago");
  compare("changed long ago, seen again");
  // Another station writes record 12 and deletes the last one: seen at once.
  ASSERT_EQ(InChild("KASA2",
                    [&] {
                      int32_t n = 0;
                      FILE* other = HostOpenRegisterFile(1290, name_, &desc_, &n);
                      const Rec changed = MakeRec(1012);
                      if (!other || za_fseek(other, 12, nullptr, &desc_, &changed) != 1) return 1;
                      if (HostDeleteRegisterRecord(nullptr, n - 1, &desc_, nullptr, other, nullptr, 0) != 1) return 2;
                      return 0;
                    }),
            0);
  std::vector<int> expected;
  for (int n = 1; n < kCount; ++n) expected.push_back(n == 13 ? 1012 : n);
  expected.push_back(-2);  // the register ends one record earlier
  EXPECT_EQ(Seen(data_, nullptr, kCount, 64, &desc_, false), expected);
  ChangedLongAgo(name_);
  EXPECT_EQ(Seen(data_, nullptr, kCount, 64, &desc_, false), expected);
  EXPECT_EQ(Seen(data_, nullptr, kCount, 64, &desc_, false), expected) << "kept";
  // The arguments, the end, and a longer descriptor record (the stored
  // part, the rest cleared).
  std::vector<const void*> seen(10);
  EXPECT_EQ(HostViewRegisterRecords(data_, nullptr, kCount - 1, 10, &desc_, seen.data()), 0);
  EXPECT_EQ(HostViewRegisterRecords(data_, nullptr, -1, 10, &desc_, seen.data()), -1);
  EXPECT_EQ(HostViewRegisterRecords(nullptr, nullptr, 0, 10, &desc_, seen.data()), -1);
  EXPECT_EQ(HostViewRegisterRecords(data_, nullptr, 0, 10, &desc_, nullptr), -1);
  RegisterDescriptor longer;
  longer.recordSize = 48;
  ASSERT_EQ(HostViewRegisterRecords(data_, nullptr, 0, 3, &longer, seen.data()), 3);
  for (int i = 0; i < 3; ++i) {
    Rec r{};
    std::memcpy(&r, seen[size_t(i)], sizeof r);
    EXPECT_EQ(r.number, i + 1);
    EXPECT_EQ(static_cast<const char*>(seen[size_t(i)])[47], 0);
  }
}

// The records the check at open read serve the scan that follows it, and
// never one after a change: another station's write after the open is seen.
// The index an open read is taken again by the next open only while the
// index file stands as it was read: a list rewritten in place, one written
// anew, a record added or deleted by another opening are each seen.
TEST_F(Registers, AnIndexKeptBetweenOpensServesOnlyWhileItsFileStandsSo) {
  Open();
  for (int n = 1; n <= 6; ++n) Append(n);
  CloseAll();
  const std::string index = std::string(name_) + ".IDX";
  const auto listed = [&] {
    Open();
    std::vector<int32_t> entries(table_, table_ + count_);
    CloseAll();
    return entries;
  };
  // The list (count and CRC with it) in place, or written aside and
  // renamed over the index.
  const auto rewrite = [&](const std::vector<int32_t>& entries, bool inPlace) {
    const std::string target = inPlace ? index : index + ".aside";
    if (!inPlace) fs::copy_file(index, target);
    const int fd = ::open(target.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    const int32_t count = int32_t(entries.size());
    const uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(entries.data()), uInt(entries.size() * 4)));
    ASSERT_EQ(pwrite(fd, &count, 4, 8), 4);
    ASSERT_EQ(pwrite(fd, &crc, 4, 12), 4);
    ASSERT_EQ(pwrite(fd, entries.data(), entries.size() * 4, lodrik::reg::kIndexHeadSize), ssize_t(entries.size() * 4));
    ::close(fd);
    if (!inPlace) fs::rename(target, index);
  };
  ChangedLongAgo(index.c_str());
  const std::vector<int32_t> inOrder{1, 2, 3, 4, 5, 6}, reversed{6, 5, 4, 3, 2, 1};
  ASSERT_EQ(listed(), inOrder);
  EXPECT_EQ(listed(), inOrder) << "kept";
  rewrite(reversed, true);
  EXPECT_EQ(listed(), reversed) << "rewritten in place";
  ChangedLongAgo(index.c_str());
  ASSERT_EQ(listed(), reversed);
  rewrite(inOrder, false);
  ChangedLongAgo(index.c_str());
  EXPECT_EQ(listed(), inOrder) << "written anew, its time set back";
  Rec extra = MakeRec(50);
  ASSERT_EQ(Nowy_rekord(nullptr, nullptr, nullptr, nullptr, name_, 1290, &desc_, &extra, -1), 0);
  EXPECT_EQ(listed(), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7})) << "a record added by name";
  ChangedLongAgo(index.c_str());
  ASSERT_EQ(listed().size(), 7u);
  Open();
  ASSERT_EQ(HostDeleteRegisterRecord(table_, 0, &desc_, &count_, data_, index_, 1), 1);
  CloseAll();
  EXPECT_EQ(listed(), (std::vector<int32_t>{2, 3, 4, 5, 6, 1})) << "the last record took the deleted one's place";
}

TEST_F(Registers, TheRecordsOfTheCheckAtOpenServeOnlyWhileTheFileStandsSo) {
  RegisterDescriptor own;
  OpenSummed(own, 40);
  CloseAll();
  const auto otherWrites = [&](int record, int number) {
    return InChild("KASA2", [&] {
      int32_t n = 0;
      FILE* other = HostOpenRegisterFile(1292, name_, &own, &n);
      const Rec changed = MakeRec(number);
      return other && za_fseek(other, record, nullptr, &own, &changed) == 1 ? 0 : 1;
    });
  };
  for (const bool changedAfterOpen : {false, true}) {
    SCOPED_TRACE(changedAfterOpen ? "changed after the open" : "unchanged since the open");
    ASSERT_EQ(otherWrites(5, 500), 0);
    usleep(20000);  // past the clock's tick: the check at open is vouched for
    data_ = HostOpenRegisterFile(1292, name_, &own, &count_);
    ASSERT_NE(data_, nullptr);
    if (changedAfterOpen) ASSERT_EQ(otherWrites(30, 3000), 0);
    std::vector<int> expected;
    for (int n = 1; n <= 40; ++n) expected.push_back(n == 6 ? 500 : n == 31 && changedAfterOpen ? 3000 : n);
    EXPECT_EQ(Seen(data_, nullptr, 40, 16, &own, false), expected);
    EXPECT_EQ(Seen(data_, nullptr, 40, 16, &own, true), expected);
    CloseAll();
    ASSERT_EQ(otherWrites(30, 31), 0);
  }
}

// The check at open of a register of several megabytes (read on several
// threads) finds what the check of a small one finds: the sums right, the
// records it keeps for the scan that follows those the file holds (copy 1
// of a slot where another station wrote it), a write behind the host
// repaired, and a broken slot far into the file not taken for a record.
TEST_F(Registers, TheCheckAtOpenOfALargeRegisterFindsWhatItFindsOfASmallOne) {
  constexpr int kCount = 60000;  // 5.8 MB of slots, many chunks
  RegisterDescriptor own = desc_;
  own.registerId = 1292;
  const int32_t fields[] = {hostapi::SumField(8, hostapi::kSumDouble), hostapi::SumField(0, hostapi::kSumInt32)};
  ASSERT_EQ(HostSetRegisterSumFields(1292, fields, 2), 1);
  std::vector<Rec> recs;
  for (int n = 1; n <= kCount; ++n) {
    Rec r = MakeRec(n);
    r.amount = n * 0.1;  // sums that come out otherwise in another order
    recs.push_back(r);
  }
  data_ = HostOpenRegisterFile(1292, name_, &own, &count_);
  ASSERT_NE(data_, nullptr);
  CloseAll();
  ASSERT_EQ(HostWriteRegisterFile(name_, &own, recs.data(), kCount), 1);
  const auto sums = [&] {
    double amount = 0, numbers = 0;
    for (const Rec& r : recs) {
      amount += r.amount;
      numbers += r.number;
    }
    return std::make_pair(amount, numbers);
  };
  const auto repairs = [&] {
    std::ifstream log(fs::path(folder_) / "REJESTRY.LOG");
    std::stringstream text;
    text << log.rdbuf();
    int n = 0;
    for (size_t at = 0; (at = text.str().find("naprawiono sumy", at)) != std::string::npos; ++at) ++n;
    return n;
  };
  const auto openAndSee = [&](const char* when) {
    SCOPED_TRACE(when);
    usleep(20000);  // past the clock's tick: the check at open is vouched for
    data_ = HostOpenRegisterFile(1292, name_, &own, &count_);
    ASSERT_NE(data_, nullptr);
    ASSERT_EQ(count_, kCount);
    std::vector<int> expected;
    for (const Rec& r : recs) expected.push_back(r.number);
    EXPECT_EQ(Seen(data_, nullptr, kCount, 1000, &own, false), expected);
    ASSERT_EQ(HostReadRegisterSums(&own, data_), 1);
    EXPECT_EQ(HostRegisterSum(&own, 0), kCount);
    // Kept by adding each change: as summed afresh but for the rounding.
    EXPECT_NEAR(HostRegisterSum(&own, 1), sums().first, 1e-5);
    EXPECT_EQ(HostRegisterSum(&own, 2), sums().second);
    CloseAll();
  };
  openAndSee("as written");
  // Another station writes records early, in the middle and last.
  for (int at : {3, 29999, 30000, kCount - 1}) {
    recs[size_t(at)] = MakeRec(-at);
    recs[size_t(at)].amount = at * 0.1;
  }
  ASSERT_EQ(InChild("KASA2",
                    [&] {
                      int32_t n = 0;
                      FILE* other = HostOpenRegisterFile(1292, name_, &own, &n);
                      for (int at : {3, 29999, 30000, kCount - 1})
                        if (!other || za_fseek(other, at, nullptr, &own, &recs[size_t(at)]) != 1) return 1;
                      return 0;
                    }),
            0);
  openAndSee("changed by another station");
  EXPECT_EQ(repairs(), 0) << "the sums were right throughout";
  // An older program writes an amount in place, leaving the sums.
  recs[41000].amount = 1e6;
  WriteBehindTheHost(name_, 41000, recs[41000]);
  openAndSee("written behind the host");
  EXPECT_EQ(repairs(), 1);
  // Both copies of slot 55,000 broken: the view ends at or before it, with
  // the records before as stored.
  {
    std::fstream f(name_, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(lodrik::reg::SlotOffset(sizeof(Rec), 55000));
    const std::string junk(size_t(lodrik::reg::SlotSize(sizeof(Rec))), '\xA5');
    f.write(junk.data(), std::streamsize(junk.size()));
    ASSERT_TRUE(f.good());
  }
  usleep(20000);
  data_ = HostOpenRegisterFile(1292, name_, &own, &count_);
  ASSERT_NE(data_, nullptr);
  const std::vector<int> seen = Seen(data_, nullptr, kCount, 1000, &own, false);
  ASSERT_LE(seen.size(), 55001u);
  ASSERT_GT(seen.size(), 50000u);
  for (size_t i = 0; i + 1 < seen.size(); ++i) ASSERT_EQ(seen[i], recs[i].number) << "record " << i;
  EXPECT_EQ(seen.back(), -1) << "the broken slot";
  CloseAll();
  HostSetRegisterSumFields(1292, nullptr, 0);
}

// The station's own changes are seen by the next scan in place while the
// thread keeps the register's records between scans: writes in place
// (one slot copy, a journalled one that changes the sums, many at once,
// by key, through another stream), then an append and a delete, each
// checked against what chunked reads give and what was written.
TEST_F(Registers, OwnChangesAreSeenByTheNextScanInPlace) {
  RegisterDescriptor own;
  constexpr int kCount = 200;
  OpenSummed(own, kCount);
  std::vector<int> numbers;
  for (int n = 1; n <= kCount; ++n) numbers.push_back(n);
  int32_t otherCount = 0;
  FILE* other = HostOpenRegisterFile(1292, name_, &own, &otherCount);
  ASSERT_NE(other, nullptr);
  ChangedLongAgo(name_);
  const auto seenNow = [&](const char* when) {
    std::vector<int> expected = numbers;
    expected.push_back(-2);
    const int32_t past = int32_t(numbers.size()) + 1;
    EXPECT_EQ(Seen(data_, nullptr, past, 64, &own, true), expected) << when << ", read";
    EXPECT_EQ(Seen(data_, nullptr, past, 64, &own, false), expected) << when << ", in place";
    EXPECT_EQ(Seen(data_, nullptr, past, 7, &own, false), expected) << when << ", in place again";
  };
  seenNow("before");  // the records are kept from here on
  const auto put = [&](int32_t at, int number) {
    numbers[size_t(at)] = number;
    return MakeRec(number);
  };
  const struct {
    const char* name;
    std::function<bool()> change;
  } changes[] = {
      {"one slot copy, the sums as they were",
       [&] {
         Rec r = MakeRec(numbers[12]);
         std::snprintf(r.text, sizeof r.text, "renamed");
         return za_fseek(data_, 12, nullptr, &own, &r) == 1;
       }},
      {"a journalled write that changes the sums",
       [&] {
         const Rec r = put(30, 3000);
         return za_fseek(data_, 30, nullptr, &own, &r) == 1;
       }},
      {"many at once",
       [&] {
         const int32_t at[] = {40, 41, 42, 150};
         const Rec r[] = {put(40, 4000), put(41, 4100), put(42, 42), put(150, 15000)};
         return HostWriteRegisterRecords(data_, nullptr, at, 4, &own, r) == 4;
       }},
      {"by key",
       [&] {
         const int32_t key = 100;
         const Rec r = put(99, 10000);
         return HostWriteRecordKeyed(data_, 3, 0, &key, 4, &own, &r, 0) == 1;
       }},
      {"through another stream",
       [&] {
         const Rec r = put(7, 700);
         return za_fseek(other, 7, nullptr, &own, &r) == 1;
       }},
      {"an append",
       [&] {
         numbers.push_back(201);
         Rec r = MakeRec(201);
         return Nowy_rekord(data_, nullptr, nullptr, nullptr, nullptr, 1292, &own, &r, -2) == 0;
       }},
      {"a delete",
       [&] {
         numbers[5] = numbers.back();
         numbers.pop_back();
         return HostDeleteRegisterRecord(nullptr, 5, &own, nullptr, data_, nullptr, 0) == 1;
       }},
      {"a write after the delete",
       [&] {
         const Rec r = put(5, 555);
         return za_fseek(data_, 5, nullptr, &own, &r) == 1;
       }},
  };
  for (const auto& c : changes) {
    ASSERT_TRUE(c.change()) << c.name;
    seenNow(c.name);
  }
  const void* renamed = nullptr;
  ASSERT_EQ(HostViewRegisterRecords(data_, nullptr, 12, 1, &own, &renamed), 1);
  EXPECT_STREQ(static_cast<const Rec*>(renamed)->text, "renamed");
  char report[512] = {};
  EXPECT_EQ(HostTestCheckRegister(name_, 1292, report, sizeof report), 0) << report;
  HostCloseRegisterFiles(0, nullptr, &other, nullptr);
}

// Another station that writes right after this one's own write, within
// the same tick of the clock files are stamped with and leaving the file
// its length, is seen by the next scan in place.
TEST_F(Registers, AnotherStationsWriteRightAfterAnOwnOneIsSeen) {
  RegisterDescriptor own;
  constexpr int kCount = 50;
  OpenSummed(own, kCount);
  ChangedLongAgo(name_);
  std::vector<int> numbers;
  for (int n = 1; n <= kCount; ++n) numbers.push_back(n);
  ASSERT_EQ(Seen(data_, nullptr, kCount, 64, &own, false), numbers);
  // The other station waits for a round number, writes record 7 with it
  // and stamps the file as a system that stamps writes with the coarse
  // clock does (the tick this write falls in), then answers.
  int ask[2], done[2];
  ASSERT_EQ(pipe(ask), 0);
  ASSERT_EQ(pipe(done), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(ask[1]);
    close(done[0]);
    HostTestSetComputerName("KASA2");
    int32_t n = 0;
    FILE* f = HostOpenRegisterFile(1292, name_, &own, &n);
    int round = 0;
    while (f && read(ask[0], &round, sizeof round) == sizeof round) {
      const Rec r = MakeRec(7000 + round);
      timespec tick{};
      clock_gettime(CLOCK_REALTIME_COARSE, &tick);
      const timespec times[2] = {{0, UTIME_OMIT}, tick};
      if (za_fseek(f, 7, nullptr, &own, &r) != 1 || futimens(fileno(f), times) != 0) _exit(1);
      if (write(done[1], &round, sizeof round) != sizeof round) _exit(2);
    }
    _exit(f ? 0 : 3);
  }
  close(ask[0]);
  close(done[1]);
  for (int round = 1; round <= 20; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    for (int32_t at : {5, 6}) {  // the second one into what the first scan kept
      const Rec mine = MakeRec(at * 1000 + round);
      ASSERT_EQ(za_fseek(data_, at, nullptr, &own, &mine), 1);
      numbers[size_t(at)] = at * 1000 + round;
      ASSERT_EQ(Seen(data_, nullptr, kCount, 64, &own, false), numbers) << "own write " << at;
    }
    int answer = 0;
    ASSERT_EQ(write(ask[1], &round, sizeof round), ssize_t(sizeof round));
    ASSERT_EQ(read(done[0], &answer, sizeof answer), ssize_t(sizeof answer));
    numbers[7] = 7000 + round;
    ASSERT_EQ(Seen(data_, nullptr, kCount, 64, &own, false), numbers) << "the other station's write";
  }
  close(ask[1]);
  close(done[0]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// Records written many at a time read back as written, again and again
// (each write goes over the other copy), with the sums of the records
// (some change them, some do not); a position outside the register stops
// the writes before it, a record of another length writes none.
TEST_F(Registers, RecordsWrittenManyAtOnceKeepTheRegisterSound) {
  const int32_t fields[] = {hostapi::SumField(0, hostapi::kSumInt32), hostapi::SumField(8, hostapi::kSumDouble)};
  ASSERT_EQ(HostSetRegisterSumFields(1290, fields, 2), 1);
  Open();
  constexpr int kCount = 30;
  for (int n = 1; n <= kCount; ++n) Append(n);
  std::vector<int> numbers(kCount);
  for (int i = 0; i < kCount; ++i) numbers[size_t(i)] = i + 1;
  for (int round = 0; round < 3; ++round) {
    std::vector<int32_t> positions;
    std::vector<Rec> records;
    for (int i = 5; i < 15; ++i) {  // a run whose sums stay
      Rec r = MakeRec(numbers[size_t(i)]);
      std::snprintf(r.text, sizeof r.text, "round %d", round);
      positions.push_back(i);
      records.push_back(r);
    }
    for (int i : {20, 2}) {  // jumps that change the sums
      numbers[size_t(i)] += 100;
      positions.push_back(i);
      records.push_back(MakeRec(numbers[size_t(i)]));
    }
    ASSERT_EQ(HostWriteRegisterRecords(data_, table_, positions.data(), int32_t(positions.size()), &desc_,
                                       records.data()),
              int32_t(positions.size()));
    for (int i = 0; i < kCount; ++i) ASSERT_EQ(ReadNumber(i, table_), numbers[size_t(i)]) << i;
    Rec r{};
    ASSERT_EQ(od_fseek(data_, 9, table_, &desc_, &r), 1);
    EXPECT_EQ(std::string(r.text), "round " + std::to_string(round));
    RegisterDescriptor other = desc_;
    ASSERT_EQ(HostReadRegisterSums(&other, data_), 1);
    int sum = 0;
    for (int n : numbers) sum += n;
    EXPECT_EQ(HostRegisterSum(&other, 1), sum);
    EXPECT_DOUBLE_EQ(HostRegisterSum(&other, 2), sum * 1.5);
    char report[512] = {};
    EXPECT_EQ(HostTestCheckRegister(name_, 1290, report, sizeof report), 0) << report;
  }
  const int32_t past[] = {1, kCount, 3};
  const Rec two[] = {MakeRec(501), MakeRec(502), MakeRec(503)};
  EXPECT_EQ(HostWriteRegisterRecords(data_, table_, past, 3, &desc_, two), 1);
  EXPECT_EQ(ReadNumber(1, table_), 501);
  EXPECT_EQ(ReadNumber(3, table_), numbers[3]);
  RegisterDescriptor longer;
  longer.recordSize = 48;
  std::vector<char> wide(48, 0);
  EXPECT_EQ(HostWriteRegisterRecords(data_, table_, past, 1, &longer, wide.data()), 0);
  EXPECT_EQ(HostWriteRegisterRecords(nullptr, table_, past, 1, &desc_, two), -1);
}

// Records written only where they still hold what the caller read: a
// record changed meanwhile (by the sums' journalled path or in place) is
// left as it is and flagged so; a stretch mixes both.
TEST_F(Registers, RecordsWrittenOnlyWhereTheyStillHoldWhatWasRead) {
  const int32_t fields[] = {hostapi::SumField(0, hostapi::kSumInt32)};
  ASSERT_EQ(HostSetRegisterSumFields(1290, fields, 1), 1);
  Open();
  for (int n = 1; n <= 12; ++n) Append(n);
  const std::vector<int32_t> positions = {2, 3, 4, 5, 9};
  std::vector<Rec> read, wanted;
  for (int32_t p : positions) {
    Rec r{};
    ASSERT_EQ(od_fseek(data_, p, table_, &desc_, &r), 1);
    read.push_back(r);
    std::snprintf(r.text, sizeof r.text, "marked %d", p);
    wanted.push_back(r);
  }
  // Two of them change after they were read.
  Rec changed = MakeRec(104);
  ASSERT_EQ(za_fseek(data_, 4, table_, &desc_, &changed), 1);
  changed = read[4];
  std::snprintf(changed.text, sizeof changed.text, "other");
  ASSERT_EQ(za_fseek(data_, 9, table_, &desc_, &changed), 1);
  uint8_t written[5] = {9, 9, 9, 9, 9};
  ASSERT_EQ(HostWriteRegisterRecordsIf(data_, table_, positions.data(), 5, &desc_, read.data(), wanted.data(), written),
            5);
  const uint8_t expected[5] = {1, 1, 0, 1, 0};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(written[i], expected[i]) << positions[i];
    Rec now{};
    ASSERT_EQ(od_fseek(data_, positions[i], table_, &desc_, &now), 1);
    EXPECT_EQ(std::string(now.text), expected[i] ? "marked " + std::to_string(positions[i])
                                                 : std::string(i == 2 ? MakeRec(104).text : "other"));
  }
  char report[512] = {};
  EXPECT_EQ(HostTestCheckRegister(name_, 1290, report, sizeof report), 0) << report;
  // A position past the end stops before it; no expected records, no write.
  const int32_t past[] = {2, 12};
  EXPECT_EQ(HostWriteRegisterRecordsIf(data_, table_, past, 2, &desc_, wanted.data(), read.data(), written), 1);
  EXPECT_EQ(written[0], 1);
  EXPECT_EQ(HostWriteRegisterRecordsIf(data_, table_, past, 1, &desc_, nullptr, read.data(), written), -1);
}

// An update in place is made from what each slot holds under the lock; it
// is told the register still stands as the caller read it while nothing
// but the updates of the chain changed it, and not after another stream's
// write. The sums follow a record whose summed field changes.
struct UpdateLog {
  std::vector<int> numbers;  // the current records the update was given
  std::vector<int> unchanged;
  int leave = -1;  // the position (in the call) left as it is
};
int UpdateRecord(void* context, int32_t i, const void* current, void* out, int unchanged) {
  UpdateLog& log = *static_cast<UpdateLog*>(context);
  Rec r{};
  std::memcpy(&r, current, sizeof r);
  log.numbers.push_back(r.number);
  log.unchanged.push_back(unchanged);
  if (i == log.leave) return 0;
  std::snprintf(r.text, sizeof r.text, "upd %d", r.number);
  if (r.number == 4) r.number = 40;  // a summed field
  std::memcpy(out, &r, sizeof r);
  return 1;
}

TEST_F(Registers, RecordsUpdatedFromWhatTheSlotsHold) {
  const int32_t fields[] = {hostapi::SumField(0, hostapi::kSumInt32)};
  ASSERT_EQ(HostSetRegisterSumFields(1290, fields, 1), 1);
  Open();
  for (int n = 1; n <= 12; ++n) Append(n);
  ChangedLongAgo(name_);
  int64_t standing[4] = {};
  ASSERT_EQ(HostRegisterStanding(data_, standing), 1);
  const auto text = [&](int32_t p) {
    Rec r{};
    return od_fseek(data_, p, table_, &desc_, &r) == 1 ? std::string(r.text) : std::string("?");
  };
  struct Call {
    std::vector<int32_t> positions;
    int leave;
    bool otherWritesFirst;  // another stream rewrites the first position
    std::vector<int> numbers, unchanged;
    std::vector<uint8_t> written;
    bool chainGoesOn;
  };
  const Call calls[] = {
      {{2, 3, 4}, 0, false, {3, 4, 5}, {1, 1, 1}, {0, 1, 1}, true},
      {{5, 6}, -1, false, {6, 7}, {1, 1}, {1, 1}, true},  // the chain's second call
      {{8, 9}, -1, true, {109, 10}, {0, 0}, {1, 1}, false},
      {{10}, -1, false, {11}, {0}, {1}, false},  // the chain ended above
  };
  int32_t otherCount = 0;
  FILE* other = HostOpenRegisterFile(1290, name_, &desc_, &otherCount);
  ASSERT_NE(other, nullptr);
  for (const Call& c : calls) {
    SCOPED_TRACE("from position " + std::to_string(c.positions[0]));
    if (c.otherWritesFirst) {
      const Rec changed = MakeRec(109);
      ASSERT_EQ(za_fseek(other, c.positions[0], nullptr, &desc_, &changed), 1);
    }
    UpdateLog log;
    log.leave = c.leave;
    std::vector<uint8_t> written(c.positions.size(), 9);
    ASSERT_EQ(HostUpdateRegisterRecords(data_, table_, c.positions.data(), int32_t(c.positions.size()), &desc_,
                                        standing, UpdateRecord, &log, written.data()),
              int32_t(c.positions.size()));
    EXPECT_EQ(log.numbers, c.numbers);
    EXPECT_EQ(log.unchanged, c.unchanged);
    EXPECT_EQ(written, c.written);
    EXPECT_EQ(standing[0] != -1, c.chainGoesOn);
    for (size_t i = 0; i < c.positions.size(); ++i)
      EXPECT_EQ(text(c.positions[i]), c.written[i] ? "upd " + std::to_string(c.numbers[i])
                                                   : "rec " + std::to_string(c.numbers[i]));
  }
  HostCloseRegisterFiles(0, nullptr, &other, nullptr);
  Rec r{};
  ASSERT_EQ(od_fseek(data_, 3, table_, &desc_, &r), 1);
  EXPECT_EQ(r.number, 40);
  char report[512] = {};
  EXPECT_EQ(HostTestCheckRegister(name_, 1290, report, sizeof report), 0) << report;
  // Without a standing nothing is vouched for; past the end stops before
  // it; no update, no write.
  UpdateLog log;
  const int32_t past[] = {11, 12};
  EXPECT_EQ(HostUpdateRegisterRecords(data_, table_, past, 2, &desc_, nullptr, UpdateRecord, &log, nullptr), 1);
  EXPECT_EQ(log.unchanged, std::vector<int>{0});
  EXPECT_EQ(HostUpdateRegisterRecords(data_, table_, past, 1, &desc_, nullptr, nullptr, &log, nullptr), -1);
}

// An update in several threads, each over its share of the positions,
// leaves the data file and its index byte for byte as one thread does:
// records whose summed field changes (their sums and journalled copies go
// in the order of the positions) in every share, records left as they
// are, a gap in the positions and shares of just under, on and over the
// least a thread takes.
int UpdateInThreads(void*, int32_t i, const void* current, void* out, int) {
  if (i % 13 == 0) return 0;
  Rec r{};
  std::memcpy(&r, current, sizeof r);
  std::snprintf(r.text, sizeof r.text, "upd %d", r.number);
  if (i % 50 == 7) r.amount = r.amount * 3.1 + 0.7;  // a summed field
  std::memcpy(out, &r, sizeof r);
  return 1;
}

TEST_F(Registers, RecordsUpdatedInThreadsAsInOne) {
  const int32_t fields[] = {hostapi::SumField(8, hostapi::kSumDouble)};
  ASSERT_EQ(HostSetRegisterSumFields(1290, fields, 1), 1);
  struct Forget {
    ~Forget() { HostSetRegisterSumFields(1290, nullptr, 0); }
  } forget;
  struct Case {
    int records, threads;
  };
  // A thread takes no fewer than 64 positions.
  const Case cases[] = {{4 * 64 - 1, 4}, {4 * 64, 4}, {4 * 64 + 1, 4}, {3001, 5}, {3001, 16}};
  const auto update = [&](int records, int threads) {
    std::vector<Rec> recs;
    for (int n = 0; n < records; ++n) recs.push_back(MakeRec(n));
    EXPECT_EQ(HostWriteRegisterFile(name_, &desc_, recs.data(), records), 1);
    Open();
    // Every position but a stretch in the middle.
    std::vector<int32_t> positions;
    for (int32_t p = 0; p < records; ++p)
      if (p < records / 3 || p > records / 3 + 9) positions.push_back(p);
    const int32_t n = int32_t(positions.size());
    std::vector<uint8_t> written(positions.size(), 9);
    EXPECT_EQ(HostUpdateRegisterRecordsInThreads(data_, table_, positions.data(), n, &desc_, nullptr,
                                                 UpdateInThreads, nullptr, written.data(), threads),
              n);
    for (int32_t i = 0; i < n; ++i) EXPECT_EQ(written[size_t(i)], i % 13 == 0 ? 0 : 1) << i;
    CloseAll();
    char report[512] = {};
    EXPECT_EQ(HostTestCheckRegister(name_, 1290, report, sizeof report), 0) << report;
    const auto bytes = [](const std::string& path) {
      std::ifstream in(path, std::ios::binary);
      return std::string(std::istreambuf_iterator<char>(in), {});
    };
    return std::make_pair(bytes(name_), bytes(std::string(name_) + ".IDX"));
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.records) + " records, " + std::to_string(c.threads) + " threads");
    const auto one = update(c.records, 1);
    const auto many = update(c.records, c.threads);
    ASSERT_GT(one.first.size(), size_t(c.records) * sizeof(Rec));
    EXPECT_TRUE(many.first == one.first);
    EXPECT_EQ(many.second, one.second);
  }
}

// Records taken out with one carried in, in one step: the holes take the
// records from the end, the sums, index and the caller's table follow;
// a record no longer as read, a position named twice or outside the list,
// or a failure changes nothing.
TEST_F(Registers, RecordsPurgedWithOneCarriedInOneStep) {
  const int32_t fields[] = {hostapi::SumField(0, hostapi::kSumInt32)};
  ASSERT_EQ(HostSetRegisterSumFields(1290, fields, 1), 1);
  Open();
  for (int n = 1; n <= 8; ++n) Append(n);
  const auto numbers = [&] {
    std::vector<int> out;
    for (int32_t i = 0; i < count_; ++i) out.push_back(ReadNumber(i, table_));
    return out;
  };
  const auto read = [&](std::vector<int32_t> positions) {
    std::vector<Rec> out;
    for (int32_t p : positions) out.push_back(MakeRec(ReadNumber(p, table_)));
    return out;
  };
  const Rec carried = MakeRec(100);
  const std::vector<int> all = {1, 2, 3, 4, 5, 6, 7, 8};
  struct Refused {
    const char* what;
    std::vector<int32_t> positions;
    int changed;  // the position whose expected record is changed, -1 none
    int injected;
    int32_t answer;
  };
  const Refused refused[] = {
      {"a record changed since it was read", {1, 4}, 4, 0, -2},
      {"a position twice", {1, 1}, -1, 0, -2},
      {"a position outside the list", {1, 8}, -1, 0, -2},
      {"a failure", {1, 4}, -1, 3, -1},
  };
  for (const Refused& c : refused) {
    SCOPED_TRACE(c.what);
    std::vector<Rec> expected = read(c.positions);
    for (size_t i = 0; i < c.positions.size(); ++i)
      if (c.positions[i] == c.changed) expected[i].amount += 1;
    if (c.injected) HostTestInjectFailures(c.injected, 1);
    EXPECT_EQ(HostPurgeRegisterRecords(&table_, c.positions.data(), int32_t(c.positions.size()), expected.data(),
                                       &carried, &desc_, &count_, data_),
              c.answer);
    HostTestInjectFailures(c.injected, 0);
    EXPECT_EQ(numbers(), all);
  }
  // The first, the fourth and the last two go (5 and 6 fill their slots);
  // the list keeps its order.
  const std::vector<int32_t> positions = {0, 3, 6, 7};
  const std::vector<Rec> expected = read(positions);
  ASSERT_EQ(HostPurgeRegisterRecords(&table_, positions.data(), 4, expected.data(), &carried, &desc_, &count_, data_), 4);
  EXPECT_EQ(numbers(), (std::vector<int>{2, 3, 5, 6, 100}));
  char report[512] = {};
  EXPECT_EQ(HostTestCheckRegister(name_, 1290, report, sizeof report), 0) << report;
  // The register opened again lists the same; none carried: only gone.
  CloseAll();
  Open();
  EXPECT_EQ(numbers(), (std::vector<int>{2, 3, 5, 6, 100}));
  const int32_t first[] = {0};
  const std::vector<Rec> two = read({0});
  ASSERT_EQ(HostPurgeRegisterRecords(&table_, first, 1, two.data(), nullptr, &desc_, &count_, data_), 1);
  EXPECT_EQ(numbers(), (std::vector<int>{3, 5, 6, 100}));
  EXPECT_EQ(HostTestCheckRegister(name_, 1290, report, sizeof report), 0) << report;
}

// Records deleted together in the order given stand as one delete after
// another would leave them: the same record in each slot, the same list,
// sums and locks; a record no longer as read, a position named twice or
// outside the list changes nothing.
TEST_F(Registers, RecordsDeletedTogetherStandAsDeletedOneAfterAnother) {
  const int32_t fields[] = {hostapi::SumField(0, hostapi::kSumInt32)};
  ASSERT_EQ(HostSetRegisterSumFields(1290, fields, 1), 1);
  struct Stand {
    std::vector<int> physical, listed;
    double sum = 0;
  };
  const auto same = [](const Stand& a, const Stand& b) {
    EXPECT_EQ(a.physical, b.physical);
    EXPECT_EQ(a.listed, b.listed);
    EXPECT_EQ(a.sum, b.sum);
  };
  const auto stand = [&] {
    Stand s;
    for (int32_t i = 0; i < count_; ++i) s.listed.push_back(ReadNumber(i, table_));
    for (int32_t i = 0; i < HostCountRegisterRecords(data_); ++i) s.physical.push_back(ReadNumber(i, nullptr));
    HostReadRegisterSums(&desc_, data_);
    s.sum = HostRegisterSum(&desc_, 0);
    return s;
  };
  // Numbers 1 .. 8, the first deleted (8 takes its slot, so the list is
  // not in file order), each of the seven locked by this station.
  const auto fresh = [&] {
    CloseAll();
    for (const char* end : {"", ".IDX", ".JNL", ".LCK"}) fs::remove(std::string(name_) + end);
    Open();
    for (int n = 1; n <= 8; ++n) Append(n);
    ASSERT_EQ(HostDeleteRegisterRecord(table_, 0, &desc_, &count_, data_, index_, 1), 1);
    char computer[16], user[32];
    for (int32_t n = 2; n <= 8; ++n) ASSERT_EQ(HostTryLockRecordKeyed(data_, -1, 0, &n, 4, computer, user), 0);
  };
  const auto read = [&](const std::vector<int32_t>& positions) {
    std::vector<Rec> out;
    for (int32_t p : positions) out.push_back(MakeRec(ReadNumber(p, table_)));
    return out;
  };
  const std::vector<std::vector<int32_t>> orders = {
      {0, 3, 6}, {6, 5}, {5, 6}, {1, 0, 5, 2}, {0, 1, 2, 3, 4, 5, 6}, {3}};
  char report[1024] = {};
  for (const std::vector<int32_t>& positions : orders) {
    SCOPED_TRACE(::testing::PrintToString(positions));
    fresh();
    for (size_t i = 0; i < positions.size(); ++i) {
      int32_t now = positions[i];
      for (size_t k = 0; k < i; ++k) now -= positions[k] < positions[i] ? 1 : 0;
      ASSERT_EQ(HostDeleteRegisterRecord(table_, now, &desc_, &count_, data_, index_, 1), 1);
    }
    const Stand one = stand();
    EXPECT_EQ(HostTestCheckRegister(name_, 1290, report, sizeof report), 0) << report;
    fresh();
    const std::vector<Rec> expected = read(positions);
    ASSERT_EQ(HostDeleteRegisterRecords(&table_, positions.data(), int32_t(positions.size()), expected.data(), &desc_,
                                        &count_, data_),
              int32_t(positions.size()));
    same(stand(), one);
    EXPECT_EQ(HostTestCheckRegister(name_, 1290, report, sizeof report), 0) << report;
    // Opened again, the register lists the same.
    CloseAll();
    Open();
    EXPECT_EQ(stand().listed, one.listed);
  }
  struct Refused {
    const char* what;
    std::vector<int32_t> positions;
    int changed;  // the position whose expected record is changed, -1 none
  };
  const Refused refused[] = {
      {"a record changed since it was read", {1, 4}, 4},
      {"a position twice", {1, 1}, -1},
      {"a position outside the list", {1, 7}, -1},
  };
  for (const Refused& c : refused) {
    SCOPED_TRACE(c.what);
    fresh();
    const Stand before = stand();
    std::vector<Rec> expected = read(c.positions);
    for (size_t i = 0; i < c.positions.size(); ++i)
      if (c.positions[i] == c.changed) expected[i].amount += 1;
    EXPECT_EQ(HostDeleteRegisterRecords(&table_, c.positions.data(), int32_t(c.positions.size()), expected.data(),
                                        &desc_, &count_, data_),
              -2);
    same(stand(), before);
  }
}

TEST_F(Registers, AScanInFileOrderReadsRecordsAddedWhileItRan) {
  Open();
  for (int n = 1; n <= 5; ++n) Append(n);
  FILE* other = HostOpenRegisterFile(1290, name_, &desc_, nullptr);
  ASSERT_NE(other, nullptr);
  ASSERT_EQ(std::fseek(data_, 0, SEEK_SET), 0);
  std::vector<int> seen;
  for (int i = 0; i < 3; ++i) seen.push_back(ReadNumber(kNextRecord, nullptr));
  for (int n = 6; n <= 7; ++n) {
    Rec r = MakeRec(n);
    ASSERT_EQ(Nowy_rekord(other, nullptr, nullptr, nullptr, nullptr, 1290, &desc_, &r, -2), 0);
  }
  for (int r; (r = ReadNumber(kNextRecord, nullptr)) >= 0;) seen.push_back(r);
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
  Rec last{};
  EXPECT_EQ(od_fseek(data_, kNextRecord, nullptr, &desc_, &last), 0) << "the end, not a failure";
  HostCloseRegisterFiles(0, nullptr, &other, nullptr);
}

// Sums found right at one open are not trusted at the next when a record
// changed behind the host's back (an older program writing in place).
TEST_F(Registers, SumsFoundRightAtOpenAreCheckedAgainAfterAWriteBehindTheHost) {
  RegisterDescriptor own;
  OpenSummed(own, 4);
  for (int round = 0; round < 2; ++round) {  // found right, then remembered
    CloseAll();
    data_ = HostOpenRegisterFile(1292, name_, &own, &count_);
    ASSERT_EQ(HostReadRegisterSums(&own, data_), 1);
    EXPECT_DOUBLE_EQ(HostRegisterSum(&own, 1), 15.0);
  }
  CloseAll();
  // Copy 1 of record 0 (copy 0 has generation 1) with another amount.
  Rec changed = MakeRec(1);
  changed.amount = 100;
  WriteBehindTheHost(name_, 0, changed);
  data_ = HostOpenRegisterFile(1292, name_, &own, &count_);
  ASSERT_EQ(HostReadRegisterSums(&own, data_), 1);
  EXPECT_DOUBLE_EQ(HostRegisterSum(&own, 1), 15.0 - 1.5 + 100);
  char report[1024];
  EXPECT_EQ(HostTestCheckRegister(name_, 1292, report, sizeof report), 0) << report;
}

// A scan reads stretches of slots ahead without moving the stream per
// record: it goes on where it left off, starts again where the caller
// moves the stream, and sees the process's own writes made meanwhile.
TEST_F(Registers, AScanGoesOnAcrossItsReadsAheadAndSeesWritesOfItsOwnProcess) {
  constexpr int kCount = 6000;  // several stretches read ahead
  std::vector<Rec> recs;
  for (int n = 1; n <= kCount; ++n) recs.push_back(MakeRec(n));
  ASSERT_EQ(HostWriteRegisterFile(name_, &desc_, recs.data(), kCount), 1);
  Open();
  const auto scan = [&](int count) {
    std::vector<int> seen;
    for (int i = 0; i < count; ++i) seen.push_back(ReadNumber(kNextRecord, nullptr));
    return seen;
  };
  ASSERT_EQ(std::fseek(data_, 0, SEEK_SET), 0);
  EXPECT_EQ(scan(3), (std::vector<int>{1, 2, 3}));
  ASSERT_EQ(std::fseek(data_, 0, SEEK_SET), 0);
  EXPECT_EQ(scan(2), (std::vector<int>{1, 2})) << "moved back to the start, the scan starts again";
  // Written through the same stream, and through another one, while the
  // scan has them read ahead.
  const Rec own = MakeRec(-4), other = MakeRec(-5);
  ASSERT_EQ(za_fseek(data_, 3, nullptr, &desc_, &own), 1);
  FILE* second = HostOpenRegisterFile(1290, name_, &desc_, nullptr);
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(za_fseek(second, 4, nullptr, &desc_, &other), 1);
  HostCloseRegisterFiles(0, nullptr, &second, nullptr);
  EXPECT_EQ(scan(3), (std::vector<int>{3, -4, -5}));
  // A read by number in between: the scan goes on after it.
  EXPECT_EQ(ReadNumber(4999, nullptr), 5000);
  EXPECT_EQ(scan(1), (std::vector<int>{5001}));
  std::vector<int> rest;
  for (int r; (r = ReadNumber(kNextRecord, nullptr)) != -1;) rest.push_back(r);
  ASSERT_EQ(rest.size(), size_t(kCount - 5001));
  EXPECT_EQ(rest.front(), 5002);
  EXPECT_EQ(rest.back(), kCount);
  Rec last{};
  EXPECT_EQ(od_fseek(data_, kNextRecord, nullptr, &desc_, &last), 0) << "the end, not a failure";
  // Moved to the end by the caller: nothing more; back to the start: all again.
  ASSERT_EQ(std::fseek(data_, 0, SEEK_END), 0);
  EXPECT_EQ(od_fseek(data_, kNextRecord, nullptr, &desc_, &last), 0);
  ASSERT_EQ(std::fseek(data_, 0, SEEK_SET), 0);
  EXPECT_EQ(scan(1), (std::vector<int>{1}));
}

// A scan's records seen in place, many per call: every record once and in
// order across the stretches read ahead, mixed with the scan's own next,
// the current copy of each (the newer one after writes in place), at the
// descriptor's size (the stored one when it names none); a broken slot
// ends what is given before it, and the scan then answers that the file is
// broken; nowhere to put the records is refused.
TEST_F(Registers, AScanSeenInPlaceGivesEveryRecordOnceInOrder) {
  constexpr int kCount = 700;  // several stretches read ahead
  std::vector<Rec> recs;
  for (int n = 1; n <= kCount; ++n) recs.push_back(MakeRec(n));
  ASSERT_EQ(HostWriteRegisterFile(name_, &desc_, recs.data(), kCount), 1);
  Open();
  for (int n : {5, 127, 128, 129, 300}) {  // their second copies now hold the record
    recs[size_t(n)] = MakeRec(-n);
    ASSERT_EQ(za_fseek(data_, n, nullptr, &desc_, &recs[size_t(n)]), 1);
  }
  CloseAll();
  struct Case {
    int32_t size;   // the descriptor's record size
    int32_t asked;  // records asked for per call
  };
  for (const Case c : {Case{int32_t(sizeof(Rec)), 50}, Case{int32_t(sizeof(Rec)), 1000},
                       Case{int32_t(sizeof(Rec)) + 8, 77}, Case{12, 128}, Case{0, 128}}) {
    RegisterDescriptor d = desc_;
    std::vector<char> current(size_t(std::max<int32_t>(c.size, sizeof(Rec))), 'x');
    d.recordSize = c.size;
    d.currentRecord = current.data();
    void* scan = HostOpenRegisterScan(name_, &d, 4);
    ASSERT_NE(scan, nullptr);
    std::vector<const void*> seen(size_t(c.asked));
    int got = 0, calls = 0;
    const size_t size = c.size ? size_t(c.size) : sizeof(Rec);
    const auto check = [&](const char* record, int i) {
      Rec expected = recs[size_t(i)];
      std::vector<char> want(size, 0);
      std::memcpy(want.data(), &expected, std::min(sizeof expected, size));
      ASSERT_EQ(std::memcmp(record, want.data(), want.size()), 0) << "record " << i << " at size " << c.size;
    };
    for (;;) {
      // Every third call the scan's own next, into the current record.
      if (++calls % 3 == 0) {
        const int r = HostNextRegisterRecord(scan);
        if (r == 0) break;
        ASSERT_EQ(r, 1);
        check(static_cast<const char*>(d.currentRecord), got++);
        continue;
      }
      const int32_t n = HostViewScanRecords(scan, seen.data(), c.asked);
      ASSERT_GE(n, 0);
      if (n == 0) break;
      ASSERT_LE(n, c.asked);
      for (int32_t k = 0; k < n; ++k) check(static_cast<const char*>(seen[size_t(k)]), got++);
    }
    EXPECT_EQ(got, kCount) << "size " << c.size;
    EXPECT_EQ(HostViewScanRecords(scan, seen.data(), c.asked), 0) << "the end stays the end";
    HostCloseRegisterScan(scan);
  }
  // Both copies of slot 400 broken.
  {
    std::fstream f(name_, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(lodrik::reg::SlotOffset(sizeof(Rec), 400));
    const std::string junk(size_t(lodrik::reg::SlotSize(sizeof(Rec))), '\xA5');
    f.write(junk.data(), std::streamsize(junk.size()));
    ASSERT_TRUE(f.good());
  }
  RegisterDescriptor d = desc_;
  Rec current{};
  d.currentRecord = &current;
  void* scan = HostOpenRegisterScan(name_, &d, 4);
  ASSERT_NE(scan, nullptr);
  std::vector<const void*> seen(128);
  EXPECT_EQ(HostViewScanRecords(scan, nullptr, 128), -1) << "nowhere to put the records";
  EXPECT_EQ(HostViewScanRecords(scan, seen.data(), -1), -1);
  EXPECT_EQ(HostViewScanRecords(scan, seen.data(), 0), 0);
  int got = 0;
  int32_t n;
  while ((n = HostViewScanRecords(scan, seen.data(), 128)) > 0) got += n;
  EXPECT_EQ(n, -1);
  EXPECT_EQ(got, 400) << "the records before the broken slot, each once";
  HostCloseRegisterScan(scan);
}

// A whole file replaced by one of the same length keeps its index file;
// one of another length gets the index of its records.
TEST_F(Registers, AWholeFileOfTheSameLengthKeepsItsIndex) {
  const std::string index = std::string(name_) + ".IDX";
  const auto inode = [&] {
    struct stat st {};
    return ::stat(index.c_str(), &st) == 0 ? st.st_ino : ino_t(0);
  };
  std::vector<Rec> recs = {MakeRec(1), MakeRec(2), MakeRec(3)};
  ASSERT_EQ(HostWriteRegisterFile(name_, &desc_, recs.data(), 3), 1);
  const ino_t first = inode();
  ASSERT_NE(first, ino_t(0));
  recs = {MakeRec(4), MakeRec(5), MakeRec(6)};
  ASSERT_EQ(HostWriteRegisterFile(name_, &desc_, recs.data(), 3), 1);
  EXPECT_EQ(inode(), first) << "the same three records in file order";
  recs.push_back(MakeRec(7));
  ASSERT_EQ(HostWriteRegisterFile(name_, &desc_, recs.data(), 4), 1);
  EXPECT_NE(inode(), first);
  Open();
  ASSERT_EQ(count_, 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(table_[i], i + 1);
  EXPECT_EQ(ReadNumber(3, table_), 7);
  char report[1024];
  EXPECT_EQ(HostTestCheckRegister(name_, 1290, report, sizeof report), 0) << report;
}

// After a change of the process's own the sums stay found right; a write
// behind the host coming right after it is still caught at the next open.
// So on a file opened first while it was settled, and on one opened right
// after it was written, whose sums are taken as found from the own change
// that stamped it on.
TEST_F(Registers, SumsStayFoundAfterOwnChangesYetAWriteBehindRightAfterIsCaught) {
  RegisterDescriptor own = desc_;
  own.registerId = 1293;
  const int32_t fields[] = {hostapi::SumField(8, hostapi::kSumDouble)};
  ASSERT_EQ(HostSetRegisterSumFields(1293, fields, 1), 1);
  for (const bool settled : {true, false}) {
    SCOPED_TRACE(settled ? "opened first when settled" : "opened first right after it was written");
    std::vector<Rec> recs = {MakeRec(1), MakeRec(2), MakeRec(3)};
    ASSERT_EQ(HostWriteRegisterFile(name_, &desc_, recs.data(), 3), 1);
    if (settled) ::usleep(20000);  // the coarse clock has moved on since the file was written
    data_ = HostOpenRegisterFile(1293, name_, &own, &count_);
    ASSERT_NE(data_, nullptr);
    const Rec changed = [] {
      Rec r = MakeRec(2);
      r.amount = 10;
      return r;
    }();
    ASSERT_EQ(za_fseek(data_, 1, nullptr, &own, &changed), 1);
    CloseAll();
    data_ = HostOpenRegisterFile(1293, name_, &own, &count_);
    ASSERT_EQ(HostReadRegisterSums(&own, data_), 1);
    EXPECT_DOUBLE_EQ(HostRegisterSum(&own, 1), 1.5 + 10 + 4.5);
    // An own change, then at once an older program's write in place of
    // record 2's current copy (its CRC right, the header left as it was).
    const Rec again = [] {
      Rec r = MakeRec(1);
      r.amount = 20;
      return r;
    }();
    ASSERT_EQ(za_fseek(data_, 0, nullptr, &own, &again), 1);
    Rec behind = MakeRec(3);
    behind.amount = 300;
    WriteBehindTheHost(name_, 2, behind);
    CloseAll();
    data_ = HostOpenRegisterFile(1293, name_, &own, &count_);
    ASSERT_EQ(HostReadRegisterSums(&own, data_), 1);
    EXPECT_DOUBLE_EQ(HostRegisterSum(&own, 1), 20 + 10 + 300.0);
    char report[1024];
    EXPECT_EQ(HostTestCheckRegister(name_, 1293, report, sizeof report), 0) << report;
    CloseAll();
  }
}

TEST_F(Registers, ARecordReadByKeyFollowsMovesAndWritesOfAnotherStream) {
  Open();
  for (int n = 1; n <= 10; ++n) Append(n);
  const auto byKey = [&](int32_t key) {
    Rec r{};
    const int32_t at = HostReadRecordKeyed(data_, offsetof(Rec, number), &key, sizeof key, &desc_, &r);
    if (at >= 0) EXPECT_EQ(r.number, key) << "the record read is the key's";
    return at;
  };
  EXPECT_EQ(byKey(7), 6);
  EXPECT_EQ(byKey(10), 9);
  EXPECT_EQ(byKey(11), -1);
  FILE* other = HostOpenRegisterFile(1290, name_, &desc_, nullptr);
  ASSERT_NE(other, nullptr);
  // Record 2 deleted: the last one (10) moves there.
  ASSERT_EQ(HostDeleteRegisterRecord(nullptr, 2, &desc_, nullptr, other, nullptr, 0), 1);
  EXPECT_EQ(byKey(10), 2);
  EXPECT_EQ(byKey(3), -1);
  EXPECT_EQ(byKey(7), 6);
  // Record 4 (key 5) written over with key 77, in place.
  const Rec changed = MakeRec(77);
  ASSERT_EQ(za_fseek(other, 4, nullptr, &desc_, &changed), 1);
  EXPECT_EQ(byKey(77), 4);
  EXPECT_EQ(byKey(5), -1);
  // Written by key through the same index, then read by key again.
  int32_t key = 42;
  Rec appended = MakeRec(42);
  EXPECT_EQ(HostWriteRecordKeyed(other, -1, offsetof(Rec, number), &key, sizeof key, &desc_, &appended, 1), 2);
  EXPECT_EQ(byKey(42), 9);
  Rec wrongLength{};
  RegisterDescriptor other8 = desc_;
  other8.recordSize = 8;
  EXPECT_EQ(HostReadRecordKeyed(data_, 0, &key, sizeof key, &other8, &wrongLength), -2);
  HostCloseRegisterFiles(0, nullptr, &other, nullptr);
}

// A record read by key is the first record with the key in file order, as a
// scan finds it, after every kind of change: the station's own appends,
// writes in place and deletes (which the places it keeps of the keys
// follow) and another station's changes (after which they are found
// again), duplicate keys included.
TEST_F(Registers, ARecordReadByKeyIsTheKeysFirstAfterOwnAndOtherChanges) {
  Open();
  for (int n = 1; n <= 10; ++n) Append(n);
  const int32_t at = offsetof(Rec, number);
  const auto byKey = [&](int32_t key) {
    Rec r{};
    const int32_t found = HostReadRecordKeyed(data_, at, &key, sizeof key, &desc_, &r);
    if (found >= 0) EXPECT_EQ(r.number, key) << "the record read is the key's";
    return found;
  };
  // The first place of every key, read record by record.
  const auto firstPlaces = [&] {
    std::vector<std::pair<int, int32_t>> first;
    const int32_t count = HostCountRegisterRecords(data_);
    for (int32_t n = 0; n < count; ++n) {
      const int key = ReadNumber(n, nullptr);
      if (std::none_of(first.begin(), first.end(), [&](const auto& f) { return f.first == key; }))
        first.emplace_back(key, n);
    }
    return first;
  };
  const auto appendByName = [&](int n) {
    const Rec r = MakeRec(n);
    return Nowy_rekord(nullptr, nullptr, nullptr, nullptr, name_, 1290, &desc_, &r, -1) == 0;
  };
  const auto deleteAt = [&](int32_t physical) {
    return HostDeleteRegisterRecord(nullptr, physical, &desc_, nullptr, data_, nullptr, 0) == 1;
  };
  const auto writeAt = [&](int32_t physical, const Rec& r) { return za_fseek(data_, physical, nullptr, &desc_, &r) == 1; };
  struct Step {
    const char* what;
    std::function<bool()> change;
  };
  const Step steps[] = {
      {"nothing changed", [] { return true; }},
      {"appended through the stream", [&] { Append(11); return true; }},
      {"appended by name", [&] { return appendByName(12); }},
      {"a stored key appended again", [&] { Append(3); return true; }},
      {"written by key, the key kept",
       [&] {
         Rec r = MakeRec(7);
         r.amount = 70;
         int32_t key = 7;
         return HostWriteRecordKeyed(data_, -1, at, &key, sizeof key, &desc_, &r, 0) == 1;
       }},
      {"written in place with another key", [&] { return writeAt(4, MakeRec(55)); }},
      {"another key written over a first one", [&] { return writeAt(1, MakeRec(3)); }},
      {"the first of a repeated key deleted", [&] { return deleteAt(1); }},
      {"a record deleted, the last moved into its place", [&] { return deleteAt(0); }},
      {"deleted by key",
       [&] {
         int32_t key = 9;
         return HostDeleteRecordKeyed(data_, -1, at, &key, sizeof key, &desc_) == 1;
       }},
      {"deleted by the register's delete, then new keys written many at once",
       [&] {
         const Rec records[] = {MakeRec(88), MakeRec(89)};
         const int32_t positions[] = {0, 1};
         return deleteAt(3) && HostWriteRegisterRecords(data_, nullptr, positions, 2, &desc_, records) == 2;
       }},
      {"another station appends, deletes and writes",
       [&] {
         return InChild("KASA2", [&] {
                  int32_t n = 0;
                  FILE* other = HostOpenRegisterFile(1290, name_, &desc_, &n);
                  const Rec changed = MakeRec(66), added = MakeRec(13);
                  if (!other || Nowy_rekord(other, nullptr, nullptr, nullptr, nullptr, 1290, &desc_, &added, -2) != 0)
                    return 1;
                  if (HostDeleteRegisterRecord(nullptr, 2, &desc_, nullptr, other, nullptr, 0) != 1) return 2;
                  return za_fseek(other, 5, nullptr, &desc_, &changed) == 1 ? 0 : 3;
                }) == 0;
       }},
      {"a key another station wrote appended here", [&] { Append(66); return true; }},
      {"appended after another station's changes", [&] { Append(14); return true; }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    ASSERT_TRUE(step.change());
    const auto first = firstPlaces();
    for (const auto& [key, place] : first) EXPECT_EQ(byKey(key), place) << "key " << key;
    for (int32_t key : {0, 88, 89, 99, 100})
      if (std::none_of(first.begin(), first.end(), [&](const auto& f) { return f.first == key; }))
        EXPECT_EQ(byKey(key), -1) << "key " << key;
    // Asked again with nothing changed between: the same answers.
    for (const auto& [key, place] : first) EXPECT_EQ(byKey(key), place) << "key " << key << ", again";
  }
}

// The index an open read stays with the thread across the station's own
// appends in place and serves the next open while the index file stands
// as the last of them left it; another station's append or delete, or a
// list rewritten in place by an older program, right after one of them,
// is seen. Each open's table is the index as stored.
TEST_F(Registers, AnIndexKeptAcrossOwnAppendsServesOnlyWhileItsFileStandsSo) {
  Open();
  for (int n = 1; n <= 4; ++n) Append(n);
  CloseAll();
  const std::string index = std::string(name_) + ".IDX";
  // The entries as the index file holds them (its count and CRC right).
  const auto stored = [&] {
    std::ifstream in(index, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int32_t count = -1;
    uint32_t crc = 0;
    if (bytes.size() >= size_t(lodrik::reg::kIndexHeadSize)) {
      std::memcpy(&count, bytes.data() + 8, 4);
      std::memcpy(&crc, bytes.data() + 12, 4);
    }
    std::vector<int32_t> entries(size_t(std::max(count, 0)));
    EXPECT_EQ(bytes.size(), size_t(lodrik::reg::kIndexHeadSize) + entries.size() * 4);
    if (bytes.size() == size_t(lodrik::reg::kIndexHeadSize) + entries.size() * 4 && !entries.empty())
      std::memcpy(entries.data(), bytes.data() + lodrik::reg::kIndexHeadSize, entries.size() * 4);
    EXPECT_EQ(uint32_t(crc32(0, reinterpret_cast<const Bytef*>(entries.data()), uInt(entries.size() * 4))), crc);
    return entries;
  };
  const auto listed = [&] {
    Open();
    std::vector<int32_t> entries(table_, table_ + count_);
    CloseAll();
    return entries;
  };
  const auto ownAppend = [&](int n) {
    Open();
    const Rec r = MakeRec(n);
    ASSERT_EQ(Nowy_rekord(data_, index_, nullptr, nullptr, nullptr, 1290, &desc_, &r, -2), 0);
    CloseAll();
  };
  const auto inOtherStation = [&](const std::function<int()>& fn) { ASSERT_EQ(InChild("KASA2", fn), 0); };
  const auto appendByName = [&](int n) {
    const Rec r = MakeRec(n);
    ASSERT_EQ(Nowy_rekord(nullptr, nullptr, nullptr, nullptr, name_, 1290, &desc_, &r, -1), 0);
  };
  // As an older program writes it: the entries reversed and the CRC, in
  // place (the same length).
  const auto rewriteReversed = [&] {
    std::vector<int32_t> reversed = stored();
    std::reverse(reversed.begin(), reversed.end());
    const uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(reversed.data()), uInt(reversed.size() * 4)));
    const int fd = ::open(index.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(pwrite(fd, &crc, 4, 12), 4);
    ASSERT_EQ(pwrite(fd, reversed.data(), reversed.size() * 4, lodrik::reg::kIndexHeadSize),
              ssize_t(reversed.size() * 4));
    ::close(fd);
  };
  struct Step {
    const char* what;
    std::function<void()> change;
  };
  const Step steps[] = {
      {"appended through an open stream, no table taken", [&] { ownAppend(5); }},
      {"appended by name", [&] { appendByName(6); }},
      {"appended with the table taken back",
       [&] {
         Open();
         Append(7);
         EXPECT_EQ(std::vector<int32_t>(table_, table_ + count_), stored());
         CloseAll();
       }},
      {"another station appends right after",
       [&] {
         ownAppend(8);
         inOtherStation([&] {
           const Rec r = MakeRec(9);
           return Nowy_rekord(nullptr, nullptr, nullptr, nullptr, name_, 1290, &desc_, &r, -1);
         });
       }},
      {"the list rewritten in place right after, then appended by name",
       [&] {
         ownAppend(10);
         rewriteReversed();
         appendByName(11);
       }},
      {"the list rewritten in place twice at once", [&] {
         listed();
         rewriteReversed();
         listed();
         rewriteReversed();
       }},
      {"appended to the rewritten list", [&] { ownAppend(12); }},
      {"another station deletes right after",
       [&] {
         ownAppend(13);
         inOtherStation([&] {
           int32_t n = 0;
           FILE* other = HostOpenRegisterFile(1290, name_, &desc_, &n);
           return other && HostDeleteRegisterRecord(nullptr, 0, &desc_, nullptr, other, nullptr, 0) == 1 ? 0 : 1;
         });
       }},
  };
  ASSERT_EQ(listed(), stored());
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    const std::vector<int32_t> now = stored();
    EXPECT_EQ(listed(), now);
    EXPECT_EQ(listed(), now) << "kept";
  }
  EXPECT_EQ(stored().size(), 12u);
  char report[1024];
  EXPECT_EQ(HostTestCheckRegister(name_, 1290, report, sizeof report), 0) << report;
}

// Appends by name go through files the thread keeps open; whatever another
// process did to the register's files since, they go into the file the
// name gives now, and processes forked after an append still exclude
// each other.
class KeptRegisterFiles : public Registers {
 protected:
  int AppendByName(int n) {
    const Rec r = MakeRec(n);
    return Nowy_rekord(nullptr, nullptr, nullptr, nullptr, name_, 1290, &desc_, &r, -1);
  }
  std::vector<int> Numbers() {
    std::vector<int> out;
    FILE* f = HostOpenRegisterFile(1290, name_, &desc_, nullptr);
    if (!f) return out;
    Rec r{};
    while (od_fseek(f, kNextRecord, nullptr, &desc_, &r) == 1) out.push_back(r.number);
    HostCloseRegisterFiles(0, nullptr, &f, nullptr);
    return out;
  }
  void ExpectSound() {
    char report[512] = {};
    EXPECT_EQ(HostTestCheckRegister(name_, 1290, report, sizeof report), 0) << report;
  }
};

TEST_F(KeptRegisterFiles, AnAppendByNameGoesIntoTheFileTheNameGivesNow) {
  const std::string name = name_;
  struct Case {
    const char* what;
    std::function<bool()> behind;  // run in another process
    std::vector<int> want;         // after it and one append of 100
  };
  const std::vector<Rec> replacement = {MakeRec(10), MakeRec(11)};
  const std::vector<Case> cases = {
      {"nothing", [] { return true; }, {1, 100}},
      {"the file replaced whole",
       [&] { return HostWriteRegisterFile(name_, &desc_, replacement.data(), 2) == 1; },
       {10, 11, 100}},
      {"every file of the register removed",
       [&] {
         for (const char* ext : {"", ".IDX", ".LCK", ".JNL"}) fs::remove(name + ext);
         return !fs::exists(name);
       },
       {100}},
      {"the lock table and journal removed",
       [&] { return fs::remove(name + ".LCK") && fs::remove(name + ".JNL"); },
       {1, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* ext : {"", ".IDX", ".LCK", ".JNL"}) fs::remove(name + ext);
    ASSERT_EQ(AppendByName(1), 0);  // the files are kept open from here on
    ASSERT_EQ(InChild("KASA2", [&] { return c.behind() ? 0 : 1; }), 0);
    ASSERT_EQ(AppendByName(100), 0);
    EXPECT_EQ(Numbers(), c.want);
    ExpectSound();
  }
}

TEST_F(KeptRegisterFiles, AProcessForkedAfterAnAppendTakesTheShortLockOfItsOwn) {
  constexpr int kEach = 100;
  ASSERT_EQ(AppendByName(0), 0);
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    char go = 0;
    if (read(ready[0], &go, 1) != 1) _exit(2);
    for (int i = 1; i <= kEach; ++i)
      if (AppendByName(i) != 0) _exit(1);
    _exit(0);
  }
  ASSERT_EQ(write(ready[1], "g", 1), 1);
  for (int i = 1; i <= kEach; ++i) ASSERT_EQ(AppendByName(1000 + i), 0);
  int status = 0;
  waitpid(pid, &status, 0);
  close(ready[0]);
  close(ready[1]);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::vector<int> numbers = Numbers();
  std::sort(numbers.begin(), numbers.end());
  std::vector<int> want = {0};
  for (int i = 1; i <= kEach; ++i) want.push_back(i);
  for (int i = 1; i <= kEach; ++i) want.push_back(1000 + i);
  EXPECT_EQ(numbers, want);
  ExpectSound();
}
