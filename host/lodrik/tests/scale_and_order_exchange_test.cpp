// The scale's commands and reading on a pty, and order files handed to
// another station on 127.0.0.1: what each answer of the peer gives back.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "hostapi/lodrik_exports.h"

namespace lodrik {
namespace {

namespace fs = std::filesystem;

// A scale on a pty: every byte it gets goes to `answer`, whose text is
// written back.
class PtyScale {
 public:
  // If openpty fails, the constructor returns early: path_ stays empty, no thread starts and both
  // descriptors stay -1. A test learns of it by checking that Path() is not empty.
  explicit PtyScale(std::function<std::string(char)> answer) : answer_(std::move(answer)) {
    // Raw mode on the slave keeps the line discipline from echoing bytes or turning a carriage
    // return into a newline. Without it the scale would not see the '\r' that ends a command.
    termios raw{};
    ::cfmakeraw(&raw);
    char name[128];
    if (::openpty(&master_, &slave_, name, &raw, nullptr) != 0) return;
    path_ = name;
    thread_ = std::thread([this] { Run(); });
  }
  // The thread uses master_ and answer_, so it is joined before the descriptors are closed and the
  // members go. It is not joinable when openpty failed.
  ~PtyScale() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    ::close(master_);
    ::close(slave_);
  }
  const std::string& Path() const { return path_; }
  // Returns a copy made under the lock, as Run may still be appending on its own thread.
  std::string Received() {
    std::lock_guard lock(mutex_);
    return received_;
  }

 private:
  void Run() {
    while (!stop_) {
      pollfd p{master_, POLLIN, 0};
      // The 10 ms limit bounds how long the destructor waits for the loop to see stop_.
      if (::poll(&p, 1, 10) <= 0) continue;
      char b[64];
      const ssize_t n = ::read(master_, b, sizeof b);
      // A failed read gives -1, so the loop body does not run and polling goes on.
      for (ssize_t i = 0; i < n; ++i) {
        {
          // The byte is recorded before the answer to it is written, so a caller that already has
          // the answer finds the byte in Received(). The lock is released before answer_ runs.
          std::lock_guard lock(mutex_);
          received_ += b[i];
        }
        const std::string a = answer_(b[i]);
        if (!a.empty() && ::write(master_, a.data(), a.size()) < 0) return;
      }
    }
  }
  std::function<std::string(char)> answer_;
  // The slave end is held open here too, so the master does not report a hang-up when the host
  // closes its own descriptor on the port.
  int master_ = -1, slave_ = -1;
  std::string path_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex mutex_;
  std::string received_;
};

class Scale : public ::testing::Test {
 protected:
  // 7 is the number under which the tests hand the pty's path to HostTestSetComDevice; both must
  // name the same port.
  void SetUp() override { ::setenv("ORVANTA_SCALE", "7", 1); }
  void TearDown() override {
    HostTestSetComDevice(7, nullptr);
    ::unsetenv("ORVANTA_SCALE");
  }
};

// An acknowledgement (0x06) gives 0, another answer gives -2 and silence gives -1. Command 1 goes
// out as "Z\r" and command 2 as "T\r".
TEST_F(Scale, TareAndZeroAreAcknowledgedRefusedOrLeftUnanswered) {
  struct Case {
    const char* name;
    int command;
    std::string answer;  // to the command's carriage return
    int result;
    const char* sent;
  } cases[] = {
      {"tare acknowledged", 2, "\x06", 0, "T\r"},
      {"zero acknowledged", 1, "\x06", 0, "Z\r"},
      {"refused", 2, "\x15", -2, "T\r"},
      {"garbage", 1, "??\r\n", -2, "Z\r"},
      {"silent", 2, "", -1, "T\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The letter gets no answer; the reply comes at the carriage return, when the whole command is
    // in. For "T\r" the scale is silent on 'T' and then sends c.answer.
    PtyScale scale([&](char b) { return b == '\r' ? c.answer : std::string(); });
    ASSERT_FALSE(scale.Path().empty());
    HostTestSetComDevice(7, scale.Path().c_str());
    EXPECT_EQ(HostScaleCommand(c.command, -1, 1), c.result);
    EXPECT_EQ(scale.Received(), c.sent);
  }
  // No such command: nothing is sent.
  PtyScale scale([](char) { return std::string("\x06"); });
  HostTestSetComDevice(7, scale.Path().c_str());
  // This scale would acknowledge whatever byte it got, so -3 together with an empty Received()
  // shows that the number is turned down before the port is written.
  EXPECT_EQ(HostScaleCommand(3, -1, 1), -3);
  EXPECT_EQ(scale.Received(), "");
  // A port that is not there.
  HostTestSetComDevice(7, "/nonexistent/scale");
  EXPECT_EQ(HostScaleCommand(2, -1, 1), -1);
}

TEST_F(Scale, TheReadingIsTheFramesKilogramsInGrams) {
  // The host asks for a reading with byte 0x05. The frame "  1.250kg" has leading blanks and three
  // decimals, and comes back as 1250.
  PtyScale scale([](char b) { return b == 0x05 ? std::string("  1.250kg\r\n") : std::string(); });
  HostTestSetComDevice(7, scale.Path().c_str());
  int32_t weight = 0;
  EXPECT_EQ(HostReadScaleWeight(0, &weight), 0);
  EXPECT_EQ(weight, 1250);
  PtyScale broken([](char b) { return b == 0x05 ? std::string("??\r\n") : std::string(); });
  HostTestSetComDevice(7, broken.Path().c_str());
  // Cleared so that the 1250 of the first reading cannot stand in for a result: after a failed
  // reading the weight has to be 0.
  weight = 0;
  EXPECT_EQ(HostReadScaleWeight(0, &weight), -1);
  EXPECT_EQ(weight, 0);
}

// Another station on 127.0.0.1: takes one connection, keeps what came and
// answers.
class Station {
 public:
  // The port in the zeroed address is 0, so the system picks a free one and getsockname reads it
  // back. The socket is listening before the thread starts, so the host can connect as soon as the
  // constructor returns.
  explicit Station(std::string answer) : answer_(std::move(answer)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd_, 2);
    socklen_t size = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &size);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] {
      pollfd p{fd_, POLLIN, 0};
      // With no connection in five seconds the thread ends, so a join on it cannot hang for good.
      if (::poll(&p, 1, 5000) <= 0) return;
      const int c = ::accept(fd_, nullptr, nullptr);
      std::string got;
      for (;;) {
        pollfd q{c, POLLIN, 0};
        // The end of the message is taken from 300 ms of silence or from the peer closing, not
        // from the length in the header. A host that keeps the connection open to wait gets its
        // answer after that pause.
        if (::poll(&q, 1, 300) <= 0) break;
        char b[4096];
        const ssize_t n = ::read(c, b, sizeof b);
        if (n <= 0) break;
        got.append(b, static_cast<size_t>(n));
      }
      if (!answer_.empty() && ::write(c, answer_.data(), answer_.size()) < 0) {
      }
      ::close(c);
      std::lock_guard lock(mutex_);
      got_ = got;
    });
  }
  ~Station() {
    thread_.join();
    ::close(fd_);
  }
  int Port() const { return port_; }
  // Joining first makes sure that got_ is complete. The finished thread is replaced by an empty
  // one because the destructor joins again, and joining a thread that is not joinable throws.
  std::string Got() {
    thread_.join();
    thread_ = std::thread([] {});
    std::lock_guard lock(mutex_);
    return got_;
  }

 private:
  std::string answer_;
  int fd_ = -1, port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::string got_;
};

class OrderExchange : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("lodrik-order-exchange-" + std::to_string(::getpid()));
    fs::create_directories(folder_);
    file_ = (folder_ / "0012_003_1.txt").string();
    // Binary mode keeps the 29 bytes as written, 13 for the first line and 16 for the second. The
    // temporary stream closes at the end of the statement, so the file is complete before the host
    // opens it.
    std::ofstream(file_, std::ios::binary) << "[Zamowienie]\nNrZamowienia=12\n";
  }
  void TearDown() override {
    ::unsetenv("ORVANTA_ORDER_STATION");
    fs::remove_all(folder_);
  }
  static void PointAt(int port) {
    ::setenv("ORVANTA_ORDER_STATION", ("127.0.0.1:" + std::to_string(port)).c_str(), 1);
  }
  fs::path folder_;
  std::string file_;
};

TEST_F(OrderExchange, TheStationGetsTheFileWholeAndConfirmsIt) {
  Station station("OK\n");
  PointAt(station.Port());
  EXPECT_EQ(HostSendOrderFile(file_.c_str(), 44, 1), 0);
  // The header line carries the 44 from the call, the file's length of 29 bytes and its name
  // without the folder; the content follows unchanged.
  EXPECT_EQ(station.Got(), "ZAMOWIENIE 44 29 0012_003_1.txt\n[Zamowienie]\nNrZamowienia=12\n");
}

TEST_F(OrderExchange, ARefusalNoStationOrNoFileIsTold) {
  {
    Station refusing("ER\n");
    PointAt(refusing.Port());
    EXPECT_EQ(HostSendOrderFile(file_.c_str(), 44, 1), -2);
  }
  {
    // Not waiting, the station's answer does not matter.
    Station silent("");
    PointAt(silent.Port());
    EXPECT_EQ(HostSendOrderFile(file_.c_str(), 44, 0), 0);
  }
  int dead = 0;
  {
    Station gone("OK\n");
    dead = gone.Port();
    PointAt(0);  // the station is not asked
    EXPECT_EQ(HostSendOrderFile(file_.c_str(), 44, 1), -1);
    // The call to port 0 never reached this station, so it is still waiting for its one
    // connection. Using it up here spares the destructor the five-second wait.
    PointAt(gone.Port());
    EXPECT_EQ(HostSendOrderFile(file_.c_str(), 44, 1), 0);
  }
  // The block's end closed the listening socket, so nothing answers on that port now.
  PointAt(dead);
  EXPECT_EQ(HostSendOrderFile(file_.c_str(), 44, 1), -1);
  ::setenv("ORVANTA_ORDER_STATION", "127.0.0.1", 1);
  EXPECT_EQ(HostSendOrderFile(file_.c_str(), 44, 1), -1);
  ::unsetenv("ORVANTA_ORDER_STATION");
  EXPECT_EQ(HostSendOrderFile(file_.c_str(), 44, 1), -1);
  // No station is set at this point either, yet the result is -3: a missing file is told ahead of
  // a missing station.
  EXPECT_EQ(HostSendOrderFile((folder_ / "none.txt").c_str(), 44, 1), -3);
}

}  // namespace
}  // namespace lodrik
