#pragma once
// A temporary data folder with an exchange directory for one handheld test,
// the module's templates handed to the host, and a pad simulator: a TCP
// client on loopback that speaks the transfer protocol.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "hostapi/host_slots.h"
#include "module/core/tests/log_fixture.h"
#include "module/handheld/transfer.h"
#include "module/templates/templates.h"
#include "platform/tcp.h"

namespace mesora::test {

class HandheldTest : public DataFolderTest {
 protected:
  void SetUp() override {
    DataFolderTest::SetUp();
    exchange_ = folder_ / "wymiana";
    std::filesystem::create_directories(exchange_);
    exchangeText_ = exchange_.string() + "/";
    ASSERT_EQ(HostSetTemplateBlock(GetDialogTemplateBlock()), 0);
    HostTestSetDialogScript(nullptr);
    HostTestClearBoxes(0);
    HostTestHandheldCalls(1);
    HostTestProgressWindow(1);
  }
  void TearDown() override {
    HostTestSetDialogScript(nullptr);
    HostTestClearBoxes(0);
    DataFolderTest::TearDown();
  }
  // Settings of a server on loopback and a free port.
  static TransferSettings LoopbackSettings() {
    TransferSettings s;
    s.address = "127.0.0.1";
    s.port = 0;
    s.allowedPeers = "127.0.0.1";
    s.idleTimeoutMs = 5000;
    return s;
  }
  void WriteFile(const std::string& name, const std::string& content) const {
    std::ofstream(exchange_ / name, std::ios::binary) << content;
  }
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(exchange_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string Ini() const { return Read(folder_ / "Lodrik.INI"); }
  std::filesystem::path exchange_;
  std::string exchangeText_;
};

// A request header as a pad sends it.
inline HandheldTransferHeader PadHeader(int request, const std::string& name, int size, int mode = 1) {
  HandheldTransferHeader h{};
  std::memcpy(h.magic, kTransferMagic, sizeof kTransferMagic);
  h.mode = static_cast<int16_t>(mode);
  h.size = size;
  std::memcpy(h.name, name.data(), std::min(name.size(), sizeof h.name));
  h.request = request;
  return h;
}

inline std::string RequestBytes(const HandheldTransferHeader& h, const std::string& payload = {}) {
  std::string out(reinterpret_cast<const char*>(&h), sizeof h);
  return out + payload;
}

// The pad: writes requests cut into blocks of the given size and reads the
// answers, each wait bounded.
class PadSimulator {
 public:
  bool Connect(int port) { return c_.Connect("127.0.0.1", static_cast<uint16_t>(port), 5000); }
  bool Send(const std::string& bytes, size_t block = 0) {
    if (block == 0) return c_.Write(bytes.data(), bytes.size(), 5000);
    for (size_t at = 0; at < bytes.size(); at += block)
      if (!c_.Write(bytes.data() + at, std::min(block, bytes.size() - at), 5000)) return false;
    return true;
  }
  // One answer: its header and the bytes after it; false when none came.
  bool ReadAnswer(HandheldTransferHeader* h, std::string* content) {
    std::string head;
    if (!Read(sizeof *h, &head)) return false;
    std::memcpy(h, head.data(), sizeof *h);
    content->clear();
    return h->size <= 0 || Read(static_cast<size_t>(h->size), content);
  }
  // Whether the server closed the connection within the wait.
  bool ClosedByServer(int timeoutMs = 5000) { return c_.ReadByte(timeoutMs) == -1; }

 private:
  bool Read(size_t count, std::string* out) {
    out->clear();
    while (out->size() < count) {
      const int b = c_.ReadByte(5000);
      if (b < 0) return false;
      out->push_back(static_cast<char>(b));
    }
    return true;
  }
  platform::TcpConnection c_;
};

}  // namespace mesora::test
