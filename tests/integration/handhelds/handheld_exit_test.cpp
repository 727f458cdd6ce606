// The host program's handheld exchange ended with Alt+Q while a pad reads
// a download of 8 MiB and then stops reading: the program ends at once,
// without "Błąd zatrzymania wątku serwera.", whatever the pad does.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>

#include "host_run.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A port free on this computer now.
int FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof a;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) != 0) {
    if (fd >= 0) ::close(fd);
    return -1;
  }
  ::close(fd);
  return ntohs(a.sin_port);
}

int Connect(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
  if (fd >= 0) ::close(fd);
  return -1;
}

TEST(HandheldExit, AltQEndsTheProgramWhileAPadStallsInADownload) {
  const fs::path top = fs::temp_directory_path() / ("mesora-handheld-exit-" + std::to_string(getpid()));
  fs::remove_all(top);
  fs::create_directories(top / "wymiana");
  const int port = FreePort();
  ASSERT_GT(port, 0);
  std::ofstream(top / "Lodrik.INI", std::ios::binary)
      << "[Mobilizator]\nPort=" << port << "\nParam=" << (top / "wymiana").string() << "/\n";
  std::ofstream(top / "wymiana" / "01_duzy.zip", std::ios::binary) << std::string(8 * 1024 * 1024, 'P');
  const auto start = Clock::now();
  auto run = std::async(std::launch::async, [&] {
    return itest::RunHostIn(top.string(), "",
                            "--headless --script '" MESORA_SOURCE_DIR "/demo/scripts/handheld-exit-with-a-pad-stalled.txt'");
  });
  // The pad: a download of the big file, a few hundred bytes read, then
  // nothing more.
  int fd = -1;
  for (int i = 0; i < 2000 && fd < 0; ++i) {
    fd = Connect(port);
    if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_GE(fd, 0) << "the exchange's server never listened";
  const int window = 4096;
  ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &window, sizeof window);
  char request[100] = {};
  std::memcpy(request, "Quendal", 8);
  request[11] = 1;  // mode 1
  std::memcpy(request + 17, "01_duzy.zip", 11);
  request[38] = 1;  // download
  ASSERT_EQ(::send(fd, request, sizeof request, MSG_NOSIGNAL), 100);
  char bytes[200];
  pollfd p{fd, POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, 5000), 1);
  ASSERT_GT(::recv(fd, bytes, sizeof bytes, 0), 0);
  // The pad stalls until the program has ended (or 30 s went by).
  const bool ended = run.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
  const long seconds = static_cast<long>(std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start).count());
  ::close(fd);
  ASSERT_TRUE(ended) << "the program waited for the pad";
  const itest::CommandRun r = run.get();
  std::printf("the program ended %ld s after its start (3 s of exchange) with a pad stalled\n", seconds);
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(r.output.find("zatrzymania"), std::string::npos) << r.output;
  EXPECT_LT(seconds, 20);
  fs::remove_all(top);
}

}  // namespace
