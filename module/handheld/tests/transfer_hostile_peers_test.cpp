// The file-transfer server against hostile or broken peers on loopback:
// slow senders and idle connections from a few addresses leave room for a
// pad, a reader that stalls does not hold the stop, cut-off uploads give
// their memory and their files back, and the exchange directory's room is
// bounded. Each wait is bounded in time; the figures go to the test's
// output.
#include <valgrind/valgrind.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "module/handheld/transfer.h"
#include "transfer_fixture.h"

namespace mesora::test {
namespace {

using Clock = std::chrono::steady_clock;

long ElapsedMs(Clock::time_point since) {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

// A raw client socket from a given loopback address (127.0.0.0/8 is all
// this computer's), connected within timeoutMs; -1 when it is not.
int ConnectFrom(const char* source, int port, int timeoutMs = 3000) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  sockaddr_in from{};
  from.sin_family = AF_INET;
  ::inet_pton(AF_INET, source, &from.sin_addr);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(port));
  ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0) {
    ::close(fd);
    return -1;
  }
  if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0 && errno != EINPROGRESS) {
    ::close(fd);
    return -1;
  }
  pollfd p{fd, POLLOUT, 0};
  int error = 0;
  socklen_t length = sizeof error;
  if (::poll(&p, 1, timeoutMs) != 1 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Whether the server closed the socket within timeoutMs (0: already;
// reads and drops whatever came before).
bool ClosedWithin(int fd, int timeoutMs) {
  const auto start = Clock::now();
  char bytes[4096];
  for (;;) {
    const long left = timeoutMs - ElapsedMs(start);
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(std::clamp(left, 0L, 20L))) == 1) {
      const ssize_t n = ::recv(fd, bytes, sizeof bytes, 0);
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return true;
      continue;
    }
    if (left <= 0) return false;
  }
}

long ResidentKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

// Room for the connections the tests hold (both ends live in this process).
void RaiseOpenFileLimit(rlim_t wanted) {
  rlimit r{};
  if (::getrlimit(RLIMIT_NOFILE, &r) != 0 || r.rlim_cur >= wanted) return;
  r.rlim_cur = std::min(wanted, r.rlim_max);
  ::setrlimit(RLIMIT_NOFILE, &r);
}

// A pad's download of a missing file, answered "not found", from 127.0.0.1.
bool PadServed(int port) {
  PadSimulator pad;
  if (!pad.Connect(port) || !pad.Send(RequestBytes(PadHeader(kDownload, "brak.zip", 0)))) return false;
  HandheldTransferHeader h{};
  std::string content;
  return pad.ReadAnswer(&h, &content) && h.status == kTransferNotFound;
}

class HostilePeersTest : public HandheldTest {
 protected:
  void StartServer(const TransferSettings& settings) {
    server_ = std::make_unique<CSerwerTCPMobilizator>(settings);
    server_->exchangeDirectory = exchangeText_.c_str();
    ASSERT_EQ(server_->Start(0), 0);
    ASSERT_EQ(server_->WaitStarted(3000, 1), 0);
    port_ = server_->Port();
    ASSERT_GT(port_, 0);
  }
  void TearDown() override {
    for (int fd : sockets_) ::close(fd);
    if (server_) {
      server_->Stop();
      EXPECT_EQ(server_->WaitStopped(5000, 1), 0);
      server_.reset();
    }
    HandheldTest::TearDown();
  }
  static TransferSettings Settings() {
    TransferSettings s = LoopbackSettings();
    s.allowedPeers = "127.0.0.0/8";
    return s;
  }
  int Hold(int fd) {
    if (fd >= 0) sockets_.push_back(fd);
    return fd;
  }
  std::unique_ptr<CSerwerTCPMobilizator> server_;
  int port_ = 0;
  std::vector<int> sockets_;
};

TEST_F(HostilePeersTest, SlowSendersAndIdleConnectionsLeaveAPadServed) {
  RaiseOpenFileLimit(2048);
  TransferSettings s = Settings();
  s.idleTimeoutMs = 3000;  // a whole request within 3 s (30 s in a restaurant)
  StartServer(s);
  // Two hostile addresses: 16 slow senders (a header byte every 200 ms)
  // and 500 connections that send nothing.
  const char* hostile[] = {"127.0.0.2", "127.0.0.3"};
  const auto start = Clock::now();
  std::vector<int> slow, idle;
  for (int i = 0; i < 16; ++i) {
    slow.push_back(Hold(ConnectFrom(hostile[i % 2], port_)));
    if (slow.back() >= 0) ::send(slow.back(), "Q", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
  }
  for (int i = 0; i < 500; ++i) idle.push_back(Hold(ConnectFrom(hostile[i % 2], port_)));
  const long openedIn = ElapsedMs(start);
  int connected = 0;
  for (int fd : slow) connected += fd >= 0;
  for (int fd : idle) connected += fd >= 0;
  EXPECT_EQ(connected, 516);
  // The ones beyond each address's share are closed at once (as soon as
  // the server has taken them from its queue).
  std::vector<int> heldSlow, heldIdle;
  for (int fd : slow)
    if (fd >= 0) heldSlow.push_back(fd);
  for (int fd : idle)
    if (fd >= 0) heldIdle.push_back(fd);
  const auto refusing = Clock::now();
  do {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::erase_if(heldSlow, [](int fd) { return ClosedWithin(fd, 0); });
    std::erase_if(heldIdle, [](int fd) { return ClosedWithin(fd, 0); });
  } while (heldSlow.size() + heldIdle.size() > 8 && ElapsedMs(refusing) < 2000);
  const long refusedIn = ElapsedMs(refusing);
  const int refused = connected - static_cast<int>(heldSlow.size() + heldIdle.size());
  std::printf("516 connections opened in %ld ms; the server holds %zu slow senders and %zu idle ones, "
              "%d closed within %ld ms\n",
              openedIn, heldSlow.size(), heldIdle.size(), refused, refusedIn);
  EXPECT_LE(heldSlow.size() + heldIdle.size(), 8u);  // four a peer address
  // The slow senders trickle on; a pad is served at once, and again after
  // the request time limit while they still send.
  std::thread trickle([&] {
    while (ElapsedMs(start) < 5000) {
      for (int fd : heldSlow) ::send(fd, "Q", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  });
  const auto first = Clock::now();
  EXPECT_TRUE(PadServed(port_));
  std::printf("pad served in %ld ms while the connections are held\n", ElapsedMs(first));
  // The slow senders' requests are cut at their time limit, however they
  // trickle.
  int cut = 0;
  for (int fd : heldSlow) cut += ClosedWithin(fd, std::max(1, 5000 - static_cast<int>(ElapsedMs(start))));
  const long cutAfter = ElapsedMs(start);
  EXPECT_EQ(cut, static_cast<int>(heldSlow.size()));
  std::printf("slow senders all cut %ld ms after the first of them connected (limit 3000 ms from its first byte)\n", cutAfter);
  EXPECT_TRUE(PadServed(port_));
  trickle.join();
}

TEST_F(HostilePeersTest, ReaderThatStallsDoesNotHoldTheStop) {
  const std::string big(8 * 1024 * 1024, 'P');
  WriteFile("01_duzy.zip", big);
  StartServer(Settings());
  const int fd = Hold(ConnectFrom("127.0.0.1", port_));
  ASSERT_GE(fd, 0);
  // A small receive window, read 200 bytes at a time five times a second.
  const int window = 4096;
  ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &window, sizeof window);
  const std::string request = RequestBytes(PadHeader(kDownload, "01_duzy.zip", 0));
  ASSERT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
  size_t got = 0;
  for (int i = 0; i < 5; ++i) {
    char bytes[200];
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 1000) == 1) {
      const ssize_t n = ::recv(fd, bytes, sizeof bytes, MSG_DONTWAIT);
      if (n > 0) got += static_cast<size_t>(n);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  EXPECT_GT(got, 0u);
  EXPECT_LT(got, big.size());
  const auto stop = Clock::now();
  server_->Stop();
  EXPECT_EQ(server_->WaitStopped(1000, 1), 0);
  const long stoppedIn = ElapsedMs(stop);
  std::printf("stopped in %ld ms with a reader stalled after %zu bytes\n", stoppedIn, got);
  EXPECT_LT(stoppedIn, 1000);
  server_.reset();
}

TEST_F(HostilePeersTest, CutOffUploadsGiveTheirMemoryAndFilesBack) {
  TransferSettings s = Settings();
  s.connectionsPerPeer = 0;  // sixteen pads behind one address
  StartServer(s);
  const int size = 8 * 1024 * 1024 - 1;
  const std::string block(64 * 1024, 'u');
  auto round = [&] {
    std::vector<std::thread> uploads;
    for (int i = 0; i < 16; ++i)
      uploads.emplace_back([&, i] {
        const char source[] = "127.0.0.1";
        const int fd = ConnectFrom(source, port_);
        if (fd < 0) return;
        const int flags = ::fcntl(fd, F_GETFL);
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
        const std::string head = RequestBytes(PadHeader(kUpload, "0" + std::to_string(i) + "_zam.pal", size));
        ::send(fd, head.data(), head.size(), MSG_NOSIGNAL);
        // All but the last byte, then the pad is gone.
        for (int sent = 0; sent < size - 1;) {
          const int n = std::min<int>(static_cast<int>(block.size()), size - 1 - sent);
          const ssize_t w = ::send(fd, block.data(), static_cast<size_t>(n), MSG_NOSIGNAL);
          if (w <= 0) break;
          sent += static_cast<int>(w);
        }
        ::close(fd);
      });
    for (std::thread& t : uploads) t.join();
  };
  // A first round brings the threads and their arenas in.
  round();
  const auto waitEmpty = [&] {
    for (int i = 0; i < 500 && !Files().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return Files().empty();
  };
  EXPECT_TRUE(waitEmpty());
  const long before = ResidentKiB();
  long peak = before;
  for (int r = 0; r < 3; ++r) {
    round();
    peak = std::max(peak, ResidentKiB());
    EXPECT_TRUE(waitEmpty()) << "left: " << (Files().empty() ? "" : Files().front());
  }
  const long after = ResidentKiB();
  std::printf("resident: %ld KiB before, %ld KiB after 3 x 16 cut-off uploads of %d bytes (peak %ld KiB)\n", before,
              after, size, peak);
  // Under valgrind freed blocks wait in its free queue (--freelist-vol, 20 MB
  // by default) before the memory is reused, so the bound grows by that much.
  const long queueKiB = RUNNING_ON_VALGRIND ? 20000000 / 1024 : 0;
  EXPECT_LT(after - before, 10 * 1024 + queueKiB);
}

TEST_F(HostilePeersTest, ExchangeDirectoryRoomIsBoundedInBytesAndFiles) {
  TransferSettings s = Settings();
  s.folderBytes = 1000;
  s.folderFiles = 3;
  CSerwerTCPMobilizator server(s);
  server.exchangeDirectory = exchangeText_.c_str();
  struct Step {
    const char* what;
    const char* name;
    int size;
    int result;
  };
  const Step steps[] = {
      {"fits", "a.pal", 600, kChunkStored},
      {"beyond the bytes", "b.pal", 600, kChunkRefused},
      {"replacing takes the old file's room", "a.pal", 900, kChunkStored},
      {"second file", "c.pal", 50, kChunkStored},
      {"third file, bytes just fit", "d.pal", 50, kChunkStored},
      {"beyond the files", "e.pal", 0, kChunkRefused},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    const std::string payload(static_cast<size_t>(step.size), 'x');
    // The request, then a download on the same connection: a refused
    // upload's payload is passed over and the next request served.
    const std::string bytes = RequestBytes(PadHeader(kUpload, step.name, step.size), payload);
    EXPECT_EQ(server.ReceiveHandheldChunk(bytes.data(), static_cast<int>(bytes.size()), 0), step.result);
    EXPECT_FALSE(server.RequestPending(0));
    const std::string next = RequestBytes(PadHeader(kUpload, "z.pal", 0));
    EXPECT_EQ(server.ReceiveHandheldChunk(next.data(), 60, 0), kChunkMore);
    EXPECT_TRUE(server.RequestPending(0));
    server.OnDisconnect(0, 0);
  }
  EXPECT_EQ(Files(), (std::vector<std::string>{"a.pal", "c.pal", "d.pal"}));
  EXPECT_EQ(std::filesystem::file_size(exchange_ / "a.pal"), 900u);
  EXPECT_NE(Read(LogFile()).find("brak miejsca w katalogu wymiany na plik b.pal"), std::string::npos);
  // Two uploads under way at once share the room: the second is refused
  // while the first still holds it, and an upload cut off gives it back.
  std::filesystem::remove(exchange_ / "c.pal");
  std::filesystem::remove(exchange_ / "d.pal");
  const std::string first = RequestBytes(PadHeader(kUpload, "f.pal", 100), std::string(10, 'f'));
  const std::string second = RequestBytes(PadHeader(kUpload, "g.pal", 50), std::string(50, 'g'));
  EXPECT_EQ(server.ReceiveHandheldChunk(first.data(), static_cast<int>(first.size()), 1), kChunkMore);
  EXPECT_EQ(server.ReceiveHandheldChunk(second.data(), static_cast<int>(second.size()), 2), kChunkRefused);
  server.OnDisconnect(1, 0);
  EXPECT_EQ(server.ReceiveHandheldChunk(second.data(), static_cast<int>(second.size()), 2), kChunkStored);
  EXPECT_EQ(Files(), (std::vector<std::string>{"a.pal", "g.pal"}));
}

TEST_F(HostilePeersTest, EveryControlCharacterInANameIsRefused) {
  for (int c : {0x01, 0x09, 0x1B, 0x1F, 0x7F}) {
    char name[21] = "ab.pal";
    name[1] = static_cast<char>(c);
    EXPECT_FALSE(PlainTransferName(name, false)) << c;
  }
  char plain[21] = "ab~.pal";
  EXPECT_TRUE(PlainTransferName(plain, false));
}

}  // namespace
}  // namespace mesora::test
