/*
 * Gives each test a folder of its own under /tmp, points the host's data folder and the module's
 * log paths there, and deletes it afterwards.
 */
#pragma once
// A temporary data folder for one test; the module log is re-pointed at it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "hostapi/host_slots.h"
#include "module/core/log.h"

namespace mesora::test {

class DataFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/mesora-core-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder_ = pattern;
    HostTestSetDataFolder(folder_.c_str());
    // Has to follow the folder change, since the log paths are not rebuilt by that alone.
    ReopenLogPaths();
  }
  void TearDown() override {
    HandheldServiceCounter() = 0;
    ReleaseLogPaths();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  std::filesystem::path LogFile(const char* name = "MESORA.LOG") const { return folder_ / "LOG" / name; }
  // A file that cannot be opened reads as an empty string.
  static std::string Read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::filesystem::path folder_;
};

}  // namespace mesora::test
