/*
 * Gives each test its own host state: the host is pointed at an empty temporary folder, and
 * station number, numbering prefix, boxes and sounds are reset before the body runs. The helpers
 * reach the stores beside the settings object, so a test can prepare or check them independently.
 * Teardown points the host back at the current folder before deleting the temporary one.
 */
#pragma once
// A fresh data folder (and INI folder) for one test of the general
// settings, with helpers to read and write record 183 and the INI store.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "hostapi/host_slots.h"
#include "module/core/counters.h"
#include "module/core/opcje.h"
#include "module/core/settings_store.h"

class SettingsFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    static int n = 0;
    folder_ = std::filesystem::temp_directory_path() /
              ("mesora-opcje-" + std::to_string(getpid()) + "-" + std::to_string(++n));
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    HostTestSetDataFolder(folder_.c_str());
    HostTestSetComputerName("KASA1");
    HostTestSetNumberingPrefix(0);
    HostSetStationNumber(0);
    HostTestClearBoxes(0);
    HostTestPlayedSounds(1);
  }
  void TearDown() override {
    HostTestReleaseClock(0);
    HostTestSetNumberingPrefix(0);
    HostSetStationNumber(0);
    HostTestSetDataFolder(".");
    std::filesystem::remove_all(folder_);
  }
  mesora::GastroOptionsRecord Read183() {
    mesora::GastroOptionsRecord r{};
    // Mode -1 reads and 1 writes. The result is not checked here, so a read that fills nothing in
    // leaves zeros.
    HostReadWriteConfigRecord(-1, 183, &r, sizeof r);
    return r;
  }
  void Write183(mesora::GastroOptionsRecord r) { ASSERT_GT(HostReadWriteConfigRecord(1, 183, &r, sizeof r), 0); }
  std::string IniText() const {
    std::ifstream in(folder_ / "Lodrik.INI");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  void WriteIni(const std::string& text) const { std::ofstream(folder_ / "Lodrik.INI") << text; }

  std::filesystem::path folder_;
};
