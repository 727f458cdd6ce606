#pragma once
// A data folder with order registers (the base fixture's: the orders'
// folder, or the closings' with their fiscal printers and terminal), a
// kitchen printer on loopback, an exchange folder of its own, and helpers
// for the files a handheld writes and reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "hostapi/host_slots.h"
#include "module/handheld/exchange_dir.h"
#include "module/kitchen/tests/kitchen_peers.h"
#include "module/orders/tests/order_fixture.h"
#include "module/templates/templates.h"

namespace mesora::test {

template <class Base>
class HandheldFixture : public Base {
 protected:
  using Base::folder_;
  void SetUp() override {
    Base::SetUp();
    ASSERT_EQ(HostSetTemplateBlock(GetDialogTemplateBlock()), 0);
    HostTestSetDialogScript(nullptr);
    ClearLocalPrinterCache();
    ClearKitchenPrinterCache();
    HostTestSetDeviceTiming(5, 2000);
    std::ofstream(folder_ / "DrukKuch.ini", std::ios::binary) << kitchentest::KitchenTemplatesIni();
    kitchentest::KitchenDisplay(false);
    exchange_ = folder_ / "wymiana";
    std::filesystem::create_directories(exchange_);
    dir_ = exchange_.string() + "/";
    // Kitchen printer 0 on loopback: the lines of printers mask 1 print there.
    kitchen_ = std::make_unique<TcpSink>();
    kitchentest::TcpKitchenPrinter(0, kitchen_->Port());
  }
  void TearDown() override {
    HostTestReleaseClock(0);
    HostTestSetDialogScript(nullptr);
    HostTestSetDeviceTiming(0, 0);
    ClearLocalPrinterCache();
    ClearKitchenPrinterCache();
    Base::TearDown();
    kitchen_.reset();
  }
  // The host's clock fixed: the exchange's waits then take no time (not
  // for tests with fiscal printers, whose waits run on that clock too).
  static void FixClock() { HostTestFixClock(1766000000); }
  // A file of the exchange folder as a handheld leaves it: the text and,
  // unless told otherwise, the end mark.
  void Upload(const std::string& name, const std::string& text, bool endMark = true) const {
    std::ofstream out(exchange_ / name, std::ios::binary);
    out << text;
    if (endMark) out << char(kHandheldEndMark);
  }
  bool Exists(const std::string& name) const { return std::filesystem::exists(exchange_ / name); }
  std::string ReadBack(const std::string& name) const {
    std::ifstream in(exchange_ / name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The names in the exchange folder (or one of its folders), sorted.
  std::vector<std::string> Files(const std::string& sub = "") const {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(exchange_ / sub, ec))
      if (e.is_regular_file()) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // The entries of a zip archive as unzip lists them.
  std::vector<std::string> ZipNames(const std::string& name) const {
    std::vector<std::string> names;
    const std::string command = "unzip -Z1 '" + (exchange_ / name).string() + "' 2>/dev/null";
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return names;
    char line[512];
    while (std::fgets(line, sizeof line, p)) {
      std::string n = line;
      while (!n.empty() && (n.back() == '\n' || n.back() == '\r')) n.pop_back();
      names.push_back(n);
    }
    ::pclose(p);
    std::sort(names.begin(), names.end());
    return names;
  }

  std::unique_ptr<TcpSink> kitchen_;
  std::filesystem::path exchange_;
  std::string dir_;
};

using HandheldTest = HandheldFixture<OrderFolderTest>;

}  // namespace mesora::test
