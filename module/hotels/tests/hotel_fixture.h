#pragma once
// A data folder with the dialog templates for the hotel exchanges: the
// settings store, the exchange folder and small builders of bills, lines
// and files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "hostapi/host_slots.h"
#include "module/hotels/hotel.h"
#include "module/core/settings_store.h"
#include "module/inc/text_field.h"
#include "module/templates/templates.h"

namespace mesora::test {

class HotelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/mesora-hotel-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder_ = pattern;
    HostTestSetDataFolder(folder_.c_str());
    HostTestClearBoxes(0);
    HostTestReleaseClock(0);
    ASSERT_EQ(HostSetTemplateBlock(GetDialogTemplateBlock()), 0);
    HostTestSetDialogScript(nullptr);
  }
  void TearDown() override {
    HostTestSetDialogScript(nullptr);
    HostTestClearBoxes(0);
    HostTestReleaseClock(0);
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }

  // A setting of section "Gastro" as stored ("" when missing).
  static std::string Setting(const char* key) {
    char value[1024] = {};
    if ((IniFileCall(1, "Gastro", key, "%*[^\n]", static_cast<int>(sizeof value), value) & 0xFFFF) != 0) return {};
    return value;
  }
  static void SetSetting(const char* key, const std::string& value) {
    ASSERT_EQ(IniFileCall(2, "Gastro", key, "%s", value.c_str()) & 0xFFFF, 0);
  }
  // The texts of the message boxes shown so far (UTF-8), joined by '|'.
  static std::string Boxes() {
    std::string all;
    for (int i = 0; i < HostTestBoxCount(0); ++i) {
      const char* t = HostTestBoxText(i, 1);
      all += std::string(t ? t : "") + "|";
    }
    return all;
  }

 public:
  static std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  static void WriteAll(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }

 protected:
  static OrderItemRecord Item(const char* name, int32_t quantity, double price, uint16_t vat = 0) {
    OrderItemRecord l{};
    PutText(l.Nazwa, name);
    l.Ilosc = quantity;
    l.CenaBrutto = price * 10000;
    l.WartoscBrutto = quantity * price * 10000 / 1000.0;
    l.Vat = vat;
    return l;
  }

  std::string folder_;
};

}  // namespace mesora::test
