#pragma once
// A fresh data folder per test with the module's templates, an empty
// dialog script and no message boxes left from before.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "hostapi/host_slots.h"
#include "module/templates/templates.h"

namespace mesora::test {

class ReportsFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/mesora-reports-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder_ = pattern;
    HostTestSetDataFolder(folder_.c_str());
    ASSERT_EQ(HostSetTemplateBlock(GetDialogTemplateBlock()), 0);
    HostTestSetDialogScript(nullptr);
    HostTestClearBoxes(0);
    HostTestDialogFailures(1);
  }
  void TearDown() override {
    HostTestSetDialogScript(nullptr);
    HostTestClearBoxes(0);
    HostTestReleaseClock(0);
    HostTestSetDataFolder(".");
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  std::string Text(const std::filesystem::path& name) const {
    std::ifstream in(folder_ / name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The texts of the message boxes shown so far (UTF-8), one a line.
  static std::string Boxes() {
    std::string all;
    for (int i = 0; i < HostTestBoxCount(0); ++i) all += std::string(HostTestBoxText(i, 1)) + "\n";
    return all;
  }
  std::filesystem::path folder_;
};

}  // namespace mesora::test
