// The download over https: the peer's certificate is checked against the
// certificates the setting names, and a peer the check does not know is
// refused before anything is sent. The peer is /usr/bin/python3's
// http.server behind TLS on loopback, with a certificate made for the test.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "http_get.h"

namespace reportsender {
namespace {

namespace fs = std::filesystem;

const char kPeer[] = R"(import http.server, ssl, sys, time
class Answer(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        body = b"secure"
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def log_message(self, *args):
        pass
server = http.server.HTTPServer(("127.0.0.1", 0), Answer)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(sys.argv[1], sys.argv[2])
server.socket = context.wrap_socket(server.socket, server_side=True)
server.timeout = 2
print(server.server_address[1], flush=True)
end = time.time() + 30
while time.time() < end:
    server.handle_request()
)";

class HttpsDownload : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists("/usr/bin/openssl") || !fs::exists("/usr/bin/python3")) GTEST_SKIP() << "openssl or python3 missing";
    char pattern[] = "/tmp/reportsender_tls_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder_ = pattern;
    const std::string make = "cd '" + folder_.string() +
                             "' && /usr/bin/openssl req -x509 -newkey rsa:2048 -nodes -keyout key.pem -out cert.pem "
                             "-days 1 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 >/dev/null 2>&1";
    ASSERT_EQ(std::system(make.c_str()), 0);
    std::ofstream(folder_ / "peer.py") << kPeer;
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    peer_ = ::fork();
    if (peer_ == 0) {
      ::dup2(fds[1], 1);
      ::close(fds[0]);
      const std::string cert = (folder_ / "cert.pem").string(), key = (folder_ / "key.pem").string(),
                        script = (folder_ / "peer.py").string();
      ::execl("/usr/bin/python3", "python3", script.c_str(), cert.c_str(), key.c_str(), nullptr);
      ::_exit(127);
    }
    ::close(fds[1]);
    std::string port;
    char c;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') port += c;
    ::close(fds[0]);
    ASSERT_FALSE(port.empty()) << "the peer did not start";
    url_ = "https://127.0.0.1:" + port + "/wiadomosci.txt";
    local_ = (folder_ / "WIADOMOSCI.TXT").string();
    std::ofstream(local_) << "old";
  }
  void TearDown() override {
    if (peer_ > 0) {
      ::kill(peer_, SIGTERM);
      ::waitpid(peer_, nullptr, 0);
    }
    std::error_code ec;
    if (!folder_.empty()) fs::remove_all(folder_, ec);
  }
  std::string Local() const {
    std::ifstream in(local_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  fs::path folder_;
  pid_t peer_ = -1;
  std::string url_, local_;
};

TEST_F(HttpsDownload, APeerIsTakenOnlyWithACheckedCertificate) {
  HttpGetJob job;
  job.url = url_;
  job.localPath = local_;
  job.caFile = (folder_ / "key.pem").string() + ".none";
  EXPECT_EQ(HttpGet(job).code, -14) << "certificates that cannot be read check nothing";
  job.caFile.clear();
  EXPECT_EQ(HttpGet(job).code, -14) << "the system's certificates do not know the peer";
  EXPECT_EQ(Local(), "old");
  job.caFile = (folder_ / "cert.pem").string();
  const HttpGetResult r = HttpGet(job);
  EXPECT_EQ(r.code, 0) << (r.events.empty() ? "" : r.events.back().text);
  EXPECT_EQ(Local(), "secure");
}

}  // namespace
}  // namespace reportsender
