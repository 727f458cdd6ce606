// The sender's HTTP download against a peer on loopback that answers each
// path with a prepared answer.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "http_get.h"

namespace reportsender {
namespace {

namespace fs = std::filesystem;

// Answers every connection with what the handler gives for the request
// text; it serves until it is destroyed.
class LoopbackPeer {
 public:
  using Handler = std::function<void(int socket, const std::string& request)>;
  // Binds to port 0, so the system picks a free port, and reads the number back with getsockname
  // for Url(). The thread starts only once the socket listens; if a step fails, port_ stays 0 and
  // no thread is started.
  explicit LoopbackPeer(Handler handler) : handler_(std::move(handler)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listener_, 8) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &length) != 0)
      return;
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~LoopbackPeer() {
    // done_ is set before the shutdown, which wakes a thread waiting in accept4; a thread busy in
    // a handler sees it when it comes back to the loop. The join then waits for that handler to
    // return.
    done_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    if (thread_.joinable()) thread_.join();
  }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  int requests() const { return requests_; }

 private:
  // Serves one connection at a time: a handler that takes long keeps the next client waiting.
  void Serve() {
    while (!done_) {
      const int s = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (s < 0) return;
      std::string request;
      char buffer[1024];
      ssize_t got;
      // Reads up to the blank line that ends the request's headers, or until the client closes or
      // an error occurs.
      while (request.find("\r\n\r\n") == std::string::npos && (got = ::recv(s, buffer, sizeof buffer, 0)) > 0)
        request.append(buffer, static_cast<size_t>(got));
      // Counted before the handler answers, so a client that has its answer finds its request
      // already in the count.
      ++requests_;
      handler_(s, request);
      ::close(s);
    }
  }
  Handler handler_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> done_{false};
  std::atomic<int> requests_{0};
  std::thread thread_;
};

// MSG_NOSIGNAL keeps a client that has already gone away from ending the test program with
// SIGPIPE.
void Send(int s, const std::string& text) { (void)::send(s, text.data(), text.size(), MSG_NOSIGNAL); }

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class HttpDownload : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/reportsender_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder_ = pattern;
    local_ = (folder_ / "in" / "WIADOMOSCI.TXT").string();
    fs::create_directories(folder_ / "in");
    // The known content lets a test tell a file that was left alone from one that was replaced.
    std::ofstream(local_) << "the old file";
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }
  // Looks through the whole temporary folder for files ending in ".$$$", the mark of a download
  // not yet renamed into place.
  bool NothingAside() const {
    for (const auto& e : fs::recursive_directory_iterator(folder_))
      if (e.path().extension() == ".$$$") return false;
    return true;
  }
  fs::path folder_;
  std::string local_;
};

TEST_F(HttpDownload, AnAnswerOfSuccessReplacesTheLocalFile) {
  LoopbackPeer peer([](int s, const std::string& request) {
    // The blank after the path makes the match exact, so a longer path with the same beginning
    // does not get this answer.
    if (request.rfind("GET /plain ", 0) == 0) Send(s, "HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nhello");
    // No length: the body runs to the end of the connection.
    if (request.rfind("GET /nolength ", 0) == 0) Send(s, "HTTP/1.0 200 OK\r\n\r\nto the end");
    if (request.rfind("GET /named ", 0) == 0)
      Send(s, "HTTP/1.0 200 OK\r\nContent-Disposition: attachment; filename=\"../../Lodrikw.EXE\"\r\n\r\nnamed");
  });
  // savedName is the file expected in the local folder: the one asked for, unless the answer's
  // Content-Disposition header gives another.
  struct Case {
    const char* path;
    const char* savedName;
    const char* body;
  } cases[] = {
      {"/plain", "WIADOMOSCI.TXT", "hello"},
      {"/nolength", "WIADOMOSCI.TXT", "to the end"},
      {"/named", "Lodrikw.EXE", "named"},
  };
  for (const Case& c : cases) {
    HttpGetJob job;
    job.url = peer.Url(c.path);
    job.localPath = local_;
    const HttpGetResult r = HttpGet(job);
    EXPECT_EQ(r.code, 0) << c.path << ": " << (r.events.empty() ? "" : r.events.back().text);
    EXPECT_EQ(r.savedAs, (folder_ / "in" / c.savedName).string()) << "only the base name, in the local folder";
    EXPECT_EQ(ReadAll(r.savedAs), c.body);
  }
  EXPECT_TRUE(NothingAside());
  EXPECT_FALSE(fs::exists(folder_ / "Lodrikw.EXE"));
}

TEST_F(HttpDownload, AFailedAnswerKeepsTheOldFile) {
  // The filler alone is as long as kMaxHeaderBytes, so with its name and the status line the
  // headers are sure to exceed it.
  const std::string longHeader = "X-Filler: " + std::string(kMaxHeaderBytes, 'x') + "\r\n";
  LoopbackPeer peer([&](int s, const std::string& request) {
    if (request.rfind("GET /missing ", 0) == 0) Send(s, "HTTP/1.0 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found");
    if (request.rfind("GET /secret ", 0) == 0) Send(s, "HTTP/1.0 401 Unauthorized\r\nContent-Length: 0\r\n\r\n");
    if (request.rfind("GET /long ", 0) == 0) Send(s, "HTTP/1.0 200 OK\r\n" + longHeader + "\r\nbody");
    // Announces 100 bytes and sends 11 before the connection closes, so the end of the connection
    // must not pass for the end of the body.
    if (request.rfind("GET /cut ", 0) == 0) Send(s, "HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\nonly a part");
  });
  struct Case {
    std::string url;
    int code;
  } cases[] = {
      {peer.Url("/missing"), -16},
      {peer.Url("/secret"), -50},
      {peer.Url("/long"), -16},
      {peer.Url("/cut"), -19},
      {"http://127.0.0.1:1/closed", -14},
      {"gopher://127.0.0.1/x", -51},
  };
  // All the rows share one local file, which has to survive each of them in turn.
  for (const Case& c : cases) {
    HttpGetJob job;
    job.url = c.url;
    job.localPath = local_;
    const HttpGetResult r = HttpGet(job);
    EXPECT_EQ(r.code, c.code) << c.url;
    EXPECT_EQ(ReadAll(local_), "the old file") << c.url;
  }
  EXPECT_TRUE(NothingAside());
}

TEST_F(HttpDownload, CredentialsAnswerTheChallenge) {
  LoopbackPeer peer([](int s, const std::string& request) {
    // "ftp:ftp" in Base64.
    if (request.find("Authorization: Basic ZnRwOmZ0cA==") != std::string::npos)
      Send(s, "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok");
    else
      Send(s, "HTTP/1.0 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"r\"\r\nContent-Length: 0\r\n\r\n");
  });
  HttpGetJob job;
  job.url = peer.Url("/x");
  job.localPath = local_;
  job.user = "ftp";
  job.password = "ftp";
  const HttpGetResult r = HttpGet(job);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(ReadAll(local_), "ok");
  // One request that drew the 401 and one that carried the credentials.
  EXPECT_EQ(peer.requests(), 2);
}

TEST_F(HttpDownload, AStopOrAStalledBodyEndsTheTransfer) {
  // Each peer stalls its answer after the first bytes, at most 3 s.
  std::atomic<bool> release{false};
  // Sends 4 of the 1,000 announced bytes, then holds the connection open for up to 300 waits of 10
  // ms, which is 3 s, or until release is set.
  auto stall = [&](int s, const std::string&) {
    Send(s, "HTTP/1.0 200 OK\r\nContent-Length: 1000\r\n\r\nsome");
    for (int i = 0; i < 300 && !release; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  };
  // Two peers, because each serves one connection at a time and the first may still be in its
  // stall when the second download starts. Both are declared after release, so they are destroyed,
  // and their threads joined, while the flag still exists.
  LoopbackPeer peer(stall), second(stall);
  std::atomic<bool> stop{false};
  HttpGetJob job;
  job.url = peer.Url("/slow");
  job.localPath = local_;
  job.stop = &stop;
  // Sets the flag from another thread 300 ms on, when HttpGet is expected to be waiting for the
  // rest of the body.
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    stop = true;
  });
  const auto start = std::chrono::steady_clock::now();
  HttpGetResult r = HttpGet(job);
  stopper.join();
  EXPECT_EQ(r.code, -50);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
  // The flag is still set and would end the second download as a stop, not as a stall.
  job.stop = nullptr;
  job.url = second.Url("/slow");
  // Well below the peer's 3 s, so the client's own limit runs out before the peer closes the
  // connection.
  job.stallLimitMs = 1000;
  r = HttpGet(job);
  EXPECT_EQ(r.code, -19) << "a body that stalls fails";
  // Lets the handlers return at once; otherwise the peers' destructors would wait for the
  // remainder of a stall.
  release = true;
  EXPECT_EQ(ReadAll(local_), "the old file");
  EXPECT_TRUE(NothingAside());
}

}  // namespace
}  // namespace reportsender
