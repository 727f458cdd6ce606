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
#include "peers.h"

namespace reportsender {
namespace {

namespace fs = std::filesystem;

class HttpsDownload : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/reportsender_tls_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder_ = pattern;
    if (!testpeers::MakeCertificate(folder_)) GTEST_SKIP() << "openssl missing";
    std::ofstream(folder_ / "answer.txt") << "secure";
    int port = 0;
    peer_ = testpeers::StartPeer(folder_, "peer.py", testpeers::kTlsServicePeer,
                                 {(folder_ / "cert.pem").string(), (folder_ / "key.pem").string(),
                                  (folder_ / "answer.txt").string(), (folder_ / "asked.txt").string()},
                                 &port);
    ASSERT_GT(port, 0) << "the peer did not start";
    url_ = "https://127.0.0.1:" + std::to_string(port) + "/wiadomosci.txt";
    local_ = (folder_ / "WIADOMOSCI.TXT").string();
    std::ofstream(local_) << "old";
  }
  void TearDown() override {
    testpeers::StopPeer(&peer_);
    std::error_code ec;
    if (!folder_.empty()) fs::remove_all(folder_, ec);
  }
  std::string Local() const { return testpeers::ReadFile(local_); }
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
