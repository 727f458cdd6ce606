// The handhelds' file transfer: requests cut anywhere, uploads written aside
// and put in place, downloads by name and pattern, refusals of names,
// sizes, magic and peers, and the server on loopback with a pad simulator.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "transfer_fixture.h"
#include "hostapi/mazovia.h"
#include "module/handheld/transfer.h"

namespace mesora::test {
namespace {

using TransferTest = HandheldTest;

TEST_F(TransferTest, UploadCutAnywhereGivesOneFileOnceTheLastByteArrives) {
  const std::string content = "NR#1;IDE5\n\x1a";
  const std::string request = RequestBytes(PadHeader(kUpload, "02_zam.pal", static_cast<int>(content.size()), 0), content);
  // Two blocks cut at every place, and one byte at a time.
  for (size_t cut = 1; cut < request.size(); ++cut) {
    SCOPED_TRACE(cut);
    CSerwerTCPMobilizator server(LoopbackSettings());
    server.exchangeDirectory = exchangeText_.c_str();
    std::filesystem::remove(exchange_ / "02_zam.pal");
    EXPECT_EQ(server.ReceiveHandheldChunk(request.data(), static_cast<int>(cut), 0), kChunkMore);
    // Only the temporary file the payload streams into, if anything.
    for (const std::string& name : Files()) EXPECT_TRUE(name.starts_with("PALM_") && name.ends_with("_00.TMP")) << name;
    EXPECT_EQ(server.ReceiveHandheldChunk(request.data() + cut, static_cast<int>(request.size() - cut), 0),
              kChunkStored);
    EXPECT_EQ(Read(exchange_ / "02_zam.pal"), content);
    EXPECT_EQ(Files(), std::vector<std::string>{"02_zam.pal"});  // no temporary file left
  }
  CSerwerTCPMobilizator server(LoopbackSettings());
  server.exchangeDirectory = exchangeText_.c_str();
  for (size_t i = 0; i + 1 < request.size(); ++i) ASSERT_EQ(server.ReceiveHandheldChunk(&request[i], 1, 3), kChunkMore);
  EXPECT_EQ(server.ReceiveHandheldChunk(&request.back(), 1, 3), kChunkStored);
  EXPECT_EQ(Read(exchange_ / "02_zam.pal"), content);
}

TEST_F(TransferTest, EmptyUploadReplacedFileAndTwoRequestsInOneBlock) {
  CSerwerTCPMobilizator server(LoopbackSettings());
  server.exchangeDirectory = exchangeText_.c_str();
  // Size 0: an empty file as soon as the header is whole.
  const std::string empty = RequestBytes(PadHeader(kUpload, "01_komendy.pal", 0));
  EXPECT_EQ(server.ReceiveHandheldChunk(empty.data(), 100, 0), kChunkStored);
  EXPECT_TRUE(std::filesystem::exists(exchange_ / "01_komendy.pal"));
  EXPECT_EQ(std::filesystem::file_size(exchange_ / "01_komendy.pal"), 0u);
  // The same name again replaces the file; a second upload in the same
  // block is stored too, and the start of a third waits for its rest.
  const std::string third = RequestBytes(PadHeader(kUpload, "c.pal", 2), "zz");
  const std::string block = RequestBytes(PadHeader(kUpload, "01_komendy.pal", 3), "new") +
                            RequestBytes(PadHeader(kUpload, "b.pal", 1), "b") + third.substr(0, 50);
  EXPECT_EQ(server.ReceiveHandheldChunk(block.data(), static_cast<int>(block.size()), 0), kChunkStored);
  EXPECT_EQ(Read(exchange_ / "01_komendy.pal"), "new");
  EXPECT_EQ(Read(exchange_ / "b.pal"), "b");
  EXPECT_EQ(server.ReceiveHandheldChunk(third.data() + 50, static_cast<int>(third.size() - 50), 0), kChunkStored);
  EXPECT_EQ(Read(exchange_ / "c.pal"), "zz");
  // A closed connection forgets what it had begun.
  EXPECT_EQ(server.ReceiveHandheldChunk(third.data(), 60, 1), kChunkMore);
  server.OnDisconnect(1, 0);
  EXPECT_EQ(server.ReceiveHandheldChunk(empty.data(), 100, 1), kChunkStored);
}

TEST_F(TransferTest, BadNamesSizesMagicAndRequestsAreRefusedAndNothingIsWritten) {
  CSerwerTCPMobilizator server(LoopbackSettings());
  server.exchangeDirectory = exchangeText_.c_str();
  const std::string full21(21, 'a');  // no NUL within the field
  struct Case {
    const char* what;
    HandheldTransferHeader header;
    std::string payload;
  };
  HandheldTransferHeader magic = PadHeader(kUpload, "x.pal", 1);
  magic.magic[6] = 'm';
  HandheldTransferHeader noNul = PadHeader(kUpload, "", 1);
  std::memcpy(noNul.name, full21.data(), 21);
  const Case cases[] = {
      {"empty name", PadHeader(kUpload, "", 1), "x"},
      {"dot", PadHeader(kUpload, ".", 1), "x"},
      {"two dots", PadHeader(kUpload, "..", 1), "x"},
      {"climbs out", PadHeader(kUpload, "..\\x.pal", 1), "x"},
      {"slash", PadHeader(kUpload, "a/b", 1), "x"},
      {"drive", PadHeader(kUpload, "c:x.pal", 1), "x"},
      {"wildcard upload", PadHeader(kUpload, "*.pal", 1), "x"},
      {"21 bytes without NUL", noNul, "x"},
      {"magic off by a byte", magic, "x"},
      {"negative size", PadHeader(kUpload, "x.pal", -1), ""},
      {"size 2^31-1", PadHeader(kUpload, "x.pal", 0x7fffffff), ""},
      {"size over the limit", PadHeader(kUpload, "x.pal", 8 * 1024 * 1024 + 1), ""},
      {"request 3", PadHeader(3, "x.pal", 0), ""},
      {"delete climbing out", PadHeader(kDelete, "..", 0), ""},
  };
  WriteFile("keep.pal", "k");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string bytes = RequestBytes(c.header, c.payload);
    EXPECT_EQ(server.ReceiveHandheldChunk(bytes.data(), static_cast<int>(bytes.size()), 0), kChunkRefused);
    EXPECT_EQ(Files(), std::vector<std::string>{"keep.pal"});
    // The connection goes on with the next request.
    const std::string next = RequestBytes(PadHeader(kUpload, "ok.pal", 1), "o");
    EXPECT_EQ(server.ReceiveHandheldChunk(next.data(), static_cast<int>(next.size()), 0), kChunkStored);
    std::filesystem::remove(exchange_ / "ok.pal");
  }
  EXPECT_EQ(Read(exchange_ / "keep.pal"), "k");
}

TEST_F(TransferTest, PolishNamesAreStoredInUtf8AndPeersAreCheckedByTheList) {
  CSerwerTCPMobilizator server(LoopbackSettings());
  server.exchangeDirectory = exchangeText_.c_str();
  const std::string request = RequestBytes(PadHeader(kUpload, "żółw.pal"_mz, 1), "z");
  EXPECT_EQ(server.ReceiveHandheldChunk(request.data(), static_cast<int>(request.size()), 0), kChunkStored);
  EXPECT_TRUE(std::filesystem::exists(exchange_ / "żółw.pal"));
  struct Peer {
    const char* list;
    const char* peer;
    bool allowed;
  };
  const Peer peers[] = {
      {"127.0.0.1", "127.0.0.1", true},     {"127.0.0.1", "127.0.0.2", false},
      {"192.168.0.0/16", "192.168.7.9", true}, {"192.168.0.0/16", "192.169.0.1", false},
      {"10.0.0.1;*", "8.8.8.8", true},      {"", "127.0.0.1", false},
      {"10.0.0.0/33;bad", "10.0.0.1", false}, {"0.0.0.0/0", "1.2.3.4", true},
  };
  for (const Peer& p : peers) EXPECT_EQ(PeerAllowed(p.list, p.peer), p.allowed) << p.list << " " << p.peer;
}

class LoopbackTransferTest : public HandheldTest {
 protected:
  void StartServer(const TransferSettings& settings) {
    server_ = std::make_unique<CSerwerTCPMobilizator>(settings);
    server_->exchangeDirectory = exchangeText_.c_str();
    ASSERT_EQ(server_->Start(0), 0);
    ASSERT_EQ(server_->WaitStarted(3000, 1), 0);
    server_->notificationKind = 1;
    port_ = server_->Port();
    ASSERT_GT(port_, 0);
  }
  void TearDown() override {
    if (server_) {
      server_->Stop();
      EXPECT_EQ(server_->WaitStopped(5000, 1), 0);
      server_.reset();
    }
    HandheldTest::TearDown();
  }
  // Waits (bounded) until the file holds the content.
  static bool WaitForFile(const std::filesystem::path& p, const std::string& content) {
    for (int i = 0; i < 500; ++i) {
      std::error_code ec;
      if (std::filesystem::exists(p, ec) && Read(p) == content) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  std::unique_ptr<CSerwerTCPMobilizator> server_;
  int port_ = 0;
};

TEST_F(LoopbackTransferTest, PadUploadsDownloadsByPatternAndDeletes) {
  StartServer(LoopbackSettings());
  PadSimulator pad;
  ASSERT_TRUE(pad.Connect(port_));
  // Upload cut into single bytes, then a download of a pattern in the same
  // stream.
  const std::string order = "zamowienie\x1a";
  ASSERT_TRUE(pad.Send(RequestBytes(PadHeader(kUpload, "02_komendy.pal", static_cast<int>(order.size())), order), 1));
  EXPECT_TRUE(WaitForFile(exchange_ / "02_komendy.pal", order));
  EXPECT_NE(std::string(HostTestHandheldCalls(0)).find("Notify(1,0)"), std::string::npos);
  WriteFile("01_paczka.zip", "PK-first");
  WriteFile("01_zeta.zip", "PK-second");
  WriteFile("01_X.ZIP", "PK-upper");
  WriteFile("07_żółw.txt", "odpowiedź");
  struct Download {
    const char* name;
    int mode;
    int status;
    const char* answeredName;
    const char* content;
  };
  const Download downloads[] = {
      {"01_*.zip", 1, kTransferDone, "01_X.ZIP", "PK-upper"},  // letters without regard to case, first by name
      {"01_paczka.zip", 1, kTransferDone, "01_paczka.zip", "PK-first"},
      {"05_*.zip", 1, kTransferNotFound, "05_*.zip", ""},
      {"05_paczka.zip", 1, kTransferNotFound, "05_paczka.zip", ""},
      {"01_paczka.zip", 0, kTransferRefused, "01_paczka.zip", ""},
      {"..", 1, kTransferRefused, "..", ""},
      {"07_*.txt", 1, kTransferDone, "07_żółw.txt"_mz, "odpowiedź"},  // the name back in the module's code page
  };
  for (const Download& d : downloads) {
    SCOPED_TRACE(d.name);
    ASSERT_TRUE(pad.Send(RequestBytes(PadHeader(kDownload, d.name, 0, d.mode)), 7));
    HandheldTransferHeader h{};
    std::string content;
    ASSERT_TRUE(pad.ReadAnswer(&h, &content));
    EXPECT_STREQ(h.magic, "Quendal");
    EXPECT_EQ(int{h.mode}, 1);
    EXPECT_EQ(int{h.request}, 0);
    EXPECT_EQ(int{h.status}, d.status);
    EXPECT_STREQ(h.name, d.answeredName);
    EXPECT_EQ(int{h.size}, static_cast<int>(std::strlen(d.content)));
    EXPECT_EQ(content, d.content);
  }
  // Delete, then a download in the same block is still answered.
  ASSERT_TRUE(pad.Send(RequestBytes(PadHeader(kDelete, "01_X.ZIP", 0)) +
                       RequestBytes(PadHeader(kDownload, "01_X.ZIP", 0))));
  HandheldTransferHeader h{};
  std::string content;
  ASSERT_TRUE(pad.ReadAnswer(&h, &content));
  EXPECT_EQ(int{h.status}, kTransferNotFound);
  EXPECT_FALSE(std::filesystem::exists(exchange_ / "01_X.ZIP"));
}

TEST_F(LoopbackTransferTest, RefusedPeerSilentPeerAndConnectionLimit) {
  TransferSettings s = LoopbackSettings();
  s.idleTimeoutMs = 200;
  s.maxConnections = 1;
  StartServer(s);
  // A pad that stops halfway through a header is closed after the idle time.
  PadSimulator half;
  ASSERT_TRUE(half.Connect(port_));
  ASSERT_TRUE(half.Send(std::string(40, 'Q')));
  // Meanwhile a second pad finds the only connection taken.
  PadSimulator second;
  if (second.Connect(port_)) {
    EXPECT_TRUE(second.ClosedByServer());
  }
  EXPECT_TRUE(half.ClosedByServer());
  // Once it is gone the slot serves again.
  bool served = false;
  for (int attempt = 0; attempt < 100 && !served; ++attempt) {
    PadSimulator pad;
    if (pad.Connect(port_) && pad.Send(RequestBytes(PadHeader(kDownload, "none.zip", 0)))) {
      HandheldTransferHeader h{};
      std::string content;
      served = pad.ReadAnswer(&h, &content) && h.status == kTransferNotFound;
    }
    if (!served) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(served);

  // A peer outside the list is closed at once, and the refusal is logged.
  server_->Stop();
  ASSERT_EQ(server_->WaitStopped(5000, 1), 0);
  s.allowedPeers = "10.1.2.3";
  StartServer(s);
  PadSimulator stranger;
  ASSERT_TRUE(stranger.Connect(port_));
  stranger.Send(RequestBytes(PadHeader(kUpload, "x.pal", 1), "x"));
  EXPECT_TRUE(stranger.ClosedByServer());
  EXPECT_FALSE(std::filesystem::exists(exchange_ / "x.pal"));
  EXPECT_NE(Read(LogFile()).find("odmowa połączenia z adresu 127.0.0.1"), std::string::npos);
}

}  // namespace
}  // namespace mesora::test
