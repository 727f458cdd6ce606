#pragma once
// A temporary data folder for one floor test, with the module's record
// migration installed and the message-box journal cleared.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "hostapi/host_slots.h"
#include "module/core/log.h"
#include "module/core/migration.h"

namespace mesora::test {

class FloorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/mesora-floor-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder_ = pattern;
    HostTestSetDataFolder(folder_.c_str());
    HostTestSetComputerName("KASA1");
    ReopenLogPaths();
    HostTestClearBoxes(0);
    InstallRecordMigration();
    // No on-screen keyboard left shown by a test before (a screen that
    // shows it leaves it for the next screen).
    HostShowScreenKeyboard(0);
    HostTestScreenCalls(1);
  }
  void TearDown() override {
    RemoveRecordMigration();
    HostTestReleaseClock(0);
    HostTestClearBoxes(0);
    ReleaseLogPaths();
    HostTestSetDataFolder(".");
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  std::filesystem::path folder_;
};

}  // namespace mesora::test
