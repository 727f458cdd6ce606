#pragma once
// A fresh data folder per test with the printer caches emptied, and small
// file helpers.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "hostapi/host_slots.h"
#include "module/printer_settings/printer_record.h"
#include "module/printer_settings/printers.h"
#include "module/templates/templates.h"

namespace mesora {

class KitchenFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/mesora-kitchen-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder_ = pattern;
    HostTestSetDataFolder(folder_.c_str());
    ClearLocalPrinterCache();
    ClearKitchenPrinterCache();
  }
  void TearDown() override {
    HostTestSetDataFolder(".");
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  void Write(const char* name, const std::string& text) { std::ofstream(folder_ / name, std::ios::binary) << text; }
  std::string Text(const char* name) {
    std::ifstream in(folder_ / name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string Path(const char* name) { return (folder_ / name).string(); }
  // An active printer kept locally on TCP 127.0.0.1:port.
  static void TcpPrinter(int printer, int model, int port) {
    LocalPrinterRecord r{};
    r.model = static_cast<int16_t>(model);
    r.roles = kPrinterActive;
    r.options = kPrinterKeptLocally;
    std::strcpy(r.tcpAddress, "127.0.0.1");
    r.tcpPort = static_cast<int16_t>(port);
    ASSERT_EQ(SaveLocalPrinterSettings(&r, printer, nullptr), 0);
  }
  std::filesystem::path folder_;
};

// The screens' tests: the module's templates, an empty dialog script and
// no boxes or failures left from before.
class KitchenScreens : public KitchenFolder {
 protected:
  void SetUp() override {
    KitchenFolder::SetUp();
    ASSERT_EQ(HostSetTemplateBlock(GetDialogTemplateBlock()), 0);
    HostTestSetDialogScript(nullptr);
    HostTestClearBoxes(0);
    HostTestDialogFailures(1);
  }
  void TearDown() override {
    HostTestSetDialogScript(nullptr);
    KitchenFolder::TearDown();
  }
};

}  // namespace mesora
