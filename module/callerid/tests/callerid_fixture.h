#pragma once
// A station of its own for each test: a temporary data folder (the INI
// store, the day's call log and the module log live there), the host's
// clock fixed, no last call, and the module's templates with the host.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "hostapi/host_slots.h"
#include "hostapi/trubek.h"
#include "module/callerid/call_log.h"
#include "module/callerid/settings.h"
#include "module/core/settings_store.h"
#include "module/core/udp.h"
#include "module/inc/text_field.h"
#include "platform/udp.h"
#include "module/core/tests/log_fixture.h"
#include "module/templates/templates.h"

namespace mesora::test {

inline std::string Utf8(const std::string& mazovia) {
  std::string out(mazovia.size() * 3 + 8, '\0');
  const int n = trubek_Convert(trubek::kMazovia, trubek::kUtf8, mazovia.data(), static_cast<int>(mazovia.size()),
                               out.data(), static_cast<int>(out.size()));
  out.resize(n < 0 ? 0 : static_cast<size_t>(n));
  return out;
}

inline std::string Mazovia(const std::string& utf8) {
  std::string out(utf8.size() + 8, '\0');
  const int n = trubek_Convert(trubek::kUtf8, trubek::kMazovia, utf8.data(), static_cast<int>(utf8.size()),
                               out.data(), static_cast<int>(out.size()));
  out.resize(n < 0 ? 0 : static_cast<size_t>(n));
  return out;
}

inline CallRecord Call(const char* number, const char* time, const char* text = "", const char* extra = "") {
  CallRecord c{};
  PutText(c.number, number);
  PutText(c.time, time);
  PutText(c.text, text);
  PutText(c.extra, extra);
  PutText(c.date, "2026.12.19");
  return c;
}

class CallerIdTest : public DataFolderTest {
 protected:
  void SetUp() override {
    DataFolderTest::SetUp();
    ASSERT_EQ(HostTestFixClockAt("26.12.19", "10:30:00"), 0);
    ClearLastCallRecord();
    HostTestClearBoxes(0);
    HostTestTypedText(1);
    HostTestDialogFailures(1);
    HostTestCallerIdDialogs(1);
    std::memset(&CallerIdStateRecord().settings, 0, sizeof(CallerIdSettings));
    HostSetTemplateBlock(GetDialogTemplateBlock());
    // The stations' call notices go to a receiver of the test on loopback.
    uint32_t loopback = 0;
    platform::ParseIPv4("127.0.0.1", &loopback);
    ASSERT_TRUE(notices_.Open());
    ASSERT_TRUE(notices_.Bind(loopback, 0));
    CallBroadcastTarget().address = "127.0.0.1";
    Ini("UdpPort", std::to_string(notices_.LocalPort()).c_str());
  }
  void TearDown() override {
    CallerIdOff(CallerIdStateRecord().runningType);
    HostTestReleaseClock(0);
    HostTestClearBoxes(0);
    HostTestSetDialogScript("");
    CallBroadcastTarget() = {};
    DataFolderTest::TearDown();
  }
  // The next call notice the station sent (empty when none came in time).
  std::string Notice(int timeoutMs = 3000) {
    char buffer[2048];
    const long n = notices_.ReceiveFrom(buffer, sizeof buffer, nullptr, timeoutMs);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
  }
  // Waits (at most timeoutMs) until the day's log has n lines.
  std::vector<std::string> WaitLogLines(size_t n, int timeoutMs = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end && LogLines().size() < n)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return LogLines();
  }
  platform::UdpSocket notices_;
  std::filesystem::path LogPath() const { return folder_ / "LOGS" / "TELEFONY" / "2026-12-19.LOG"; }
  std::vector<std::string> LogLines() const {
    std::vector<std::string> lines;
    std::ifstream in(LogPath(), std::ios::binary);
    std::string line;
    // Lines end as the host writes them, in CR LF.
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
    }
    return lines;
  }
  void WriteLog(const std::string& bytes) {
    std::filesystem::create_directories(LogPath().parent_path());
    std::ofstream(LogPath(), std::ios::binary) << bytes;
  }
  // The texts of the boxes shown so far (UTF-8).
  std::vector<std::string> Boxes() {
    std::vector<std::string> texts;
    for (int i = 0; i < HostTestBoxCount(0); ++i) texts.push_back(HostTestBoxText(i, 1));
    return texts;
  }
  // A value of the station's "CallerID" settings, as the store keeps it.
  void Ini(const char* key, const char* value) {
    ASSERT_EQ(IniFileCall(9, "CallerID", key, "%s", value) & 0xFFFF, 0) << key;
  }
};

}  // namespace mesora::test
