// The host's end of the record-migration chain: the common part of a record
// stored in another length, or what a hook in front of it converted.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "hostapi/host_slots.h"
#include "hostapi/registers.h"
#include "host/lodrik/core/lodrik.h"

namespace {

// Checks what the host does when a record stored with 20 bytes is read through a descriptor of 30,
// with or without a hook in front of the host's own migration link. Each case stores one record,
// may put FrontHook into the hook cell with g_next pointing at the host's link, then reads record
// 0. The read must give the stored bytes where the hook put them, or at 0 when nothing was
// converted, with zeros around them. The cell and g_next are shared by the whole process, so each
// case puts the host's link back.
HostRecordMigrationFn g_next = nullptr;

// A plug-in's hook that clears the target, converts records of type 1863
// (the stored bytes two places on) and passes everything on.
int FrontHook(void* target, const void* stored, int type, int newLength, int storedLength, int extra) {
  std::memset(target, 0, static_cast<size_t>(newLength));
  // Needs newLength to be at least storedLength + 2; here 20 bytes land at 2 to 21 of 30.
  if (type == 1863) std::memcpy(static_cast<char*>(target) + 2, stored, static_cast<size_t>(storedLength));
  return g_next ? g_next(target, stored, type, newLength, storedLength, extra) : 0;
}

TEST(RecordMigrationChain, TheHostKeepsAConversionMadeInFrontOfIt) {
  char pattern[] = "/tmp/record_migration_XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::string folder = pattern;
  const char* was = std::getenv("ORVANTA_DATA");
  // Copied because the setenv below may invalidate the pointer getenv gave.
  const std::string saved = was ? was : "";
  setenv("ORVANTA_DATA", folder.c_str(), 1);
  lodrik::ReloadSettingsFromEnvironment();
  ASSERT_NE(HostRecordMigrationHookCell(), nullptr) << "the host's own link is in the cell from the start";
  struct Case {
    int type;
    bool front;
    size_t at;  // where the stored bytes land
  } cases[] = {{1863, false, 0}, {1863, true, 2}, {1290, true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + (c.front ? " behind a hook" : " alone"));
    char name[260] = {};
    ASSERT_NE(HostBuildRegisterFileName(c.type, name, "MMM", ".UNR", 'U'), nullptr);
    // The first two cases share type 1863, so a record left by the first would otherwise still be
    // record 0 in the second.
    std::filesystem::remove(name);
    RegisterDescriptor shorter;
    shorter.recordSize = 20;
    std::vector<char> stored(20);
    for (size_t i = 0; i < stored.size(); ++i) stored[i] = static_cast<char>('a' + i);
    int32_t count = 0;
    int32_t* table = nullptr;
    FILE* index = nullptr;
    FILE* data = HostOpenRegisterFile(c.type, name, &shorter, &count);
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(Nowy_rekord(data, nullptr, nullptr, nullptr, nullptr, c.type, &shorter, stored.data(), -2), 0);
    HostCloseRegisterFiles(1, &table, &data, &index);

    // Taken before the cell is overwritten: FrontHook passes the call on to it, and it is put back
    // after the read.
    const HostRecordMigrationFn hostsOwn = HostRecordMigrationHookCell();
    if (c.front) {
      g_next = hostsOwn;
      HostRecordMigrationHookCell() = &FrontHook;
    }
    RegisterDescriptor longer;
    longer.recordSize = 30;
    // Filled with 'x', a value neither the stored bytes 'a' to 't' nor the padding uses, so a byte
    // the read leaves untouched shows up.
    std::vector<char> got(30, 'x');
    data = HostOpenRegisterFile(c.type, name, &longer, &count);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(od_fseek(data, 0, nullptr, &longer, got.data()), 1);
    HostCloseRegisterFiles(1, &table, &data, &index);
    HostRecordMigrationHookCell() = hostsOwn;

    // With at = 2 this is two zeros, the 20 stored bytes, then eight zeros.
    std::vector<char> want(30, 0);
    std::memcpy(want.data() + c.at, stored.data(), stored.size());
    EXPECT_EQ(got, want);
  }
  if (was)
    setenv("ORVANTA_DATA", saved.c_str(), 1);
  else
    unsetenv("ORVANTA_DATA");
  lodrik::ReloadSettingsFromEnvironment();
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}

}  // namespace
