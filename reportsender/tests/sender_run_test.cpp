// The sender's whole run against loopback peers: the address service
// behind TLS (python's http.server with a certificate made for the test)
// and the report server (pyftpdlib).
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "password_protection.h"
#include "peers.h"
#include "sender_run.h"

namespace reportsender {
namespace {

namespace fs = std::filesystem;

using testpeers::ReadFile;

class SenderRun : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testpeers::HavePython("pyftpdlib")) GTEST_SKIP() << "pyftpdlib missing";
    char pattern[] = "/tmp/reportsender_run_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    for (const char* d : {"program", "server", "peers"}) fs::create_directories(dir_ / d);
    const fs::path p = dir_ / "peers";
    if (!testpeers::MakeCertificate(p)) GTEST_SKIP() << "openssl missing";
    ftp_ = testpeers::StartPeer(p, "ftp.py", testpeers::kFtpPeer, {(dir_ / "server").string()}, &ftpPort_);
    ASSERT_GT(ftpPort_, 0);
    Answer("Adres: ftp://raport:tajne@127.0.0.1:" + std::to_string(ftpPort_) + "\r\n");
    service_ = testpeers::StartPeer(p, "service.py", testpeers::kTlsServicePeer,
                                    {(p / "cert.pem").string(), (p / "key.pem").string(), (p / "answer.txt").string(),
                                     (p / "requests.txt").string()},
                                    &servicePort_);
    ASSERT_GT(servicePort_, 0);
    env_ = SenderEnvironment{};
    env_.programFolder = (dir_ / "program").string() + "/";
    env_.lookup.serviceUrl = "https://127.0.0.1:" + std::to_string(servicePort_);
    env_.caFile = (p / "cert.pem").string();
    env_.sendLimitMs = 5000;
    env_.keyPath = (dir_ / "key" / "brellik.key").string();
    env_.now = [] { return std::time_t{1792389802}; };  // 2026-10-19 14:03:22 UTC
  }
  void TearDown() override {
    testpeers::StopPeer(&ftp_);
    testpeers::StopPeer(&service_);
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
  }
  void Answer(const std::string& text) { std::ofstream(dir_ / "peers" / "answer.txt", std::ios::binary) << text; }
  int Lookups() const {
    std::ifstream in(dir_ / "peers" / "requests.txt");
    int n = 0;
    for (std::string line; std::getline(in, line);) n += line.rfind("/serwisant/wybierz.php?wybierz&nip=482065&ser=qpomxe47", 0) == 0;
    return n;
  }
  void Report(const std::string& text) { std::ofstream(dir_ / "program" / "WYJATKI.TXT", std::ios::binary) << text; }
  fs::path Sent(const std::string& name) const { return dir_ / "server" / "!exc" / name; }
  void AgeAddressFile(int days) const {
    const std::string path = (dir_ / "program" / kServerAddressFile).string();
    const std::time_t when = std::time(nullptr) - days * 86400;
    utimbuf times{when, when};
    ASSERT_EQ(::utime(path.c_str(), &times), 0);
  }

  fs::path dir_;
  pid_t ftp_ = -1, service_ = -1;
  int ftpPort_ = 0, servicePort_ = 0;
  SenderEnvironment env_;
};

TEST_F(SenderRun, TheReportGoesUpAfterTheLookupAndTheKeptAddressServesAWeek) {
  Report("0123456789");
  env_.now = [] { return std::time(nullptr); };
  std::string stamp;
  {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%d=", &tm);
    stamp = text;
  }
  ASSERT_EQ(RunSender("", env_), 0);
  EXPECT_EQ(Lookups(), 1);
  bool found = false;
  for (const auto& e : fs::directory_iterator(dir_ / "server" / "!exc"))
    found = found || (e.path().filename().string().rfind(stamp, 0) == 0 && e.path().extension() == ".txt" &&
                      ReadFile(e.path()) == "0123456789");
  EXPECT_TRUE(found) << "a time-named report in /!exc/";
  EXPECT_EQ(ReadFile(dir_ / "program" / "WYJATKI.TXT"), "0123456789") << "the report stays";

  // The kept address: the user's alone, and no password in the clear.
  const fs::path kept = dir_ / "program" / kServerAddressFile;
  const std::string line = ReadFile(kept);
  EXPECT_EQ(line.rfind("Adres: ftp://raport:", 0), 0u) << line;
  EXPECT_EQ(line.find("tajne"), std::string::npos) << line;
  EXPECT_EQ(fs::status(kept).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(fs::status(env_.keyPath).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

  // Three days old: no lookup; eight days: looked up again.
  AgeAddressFile(3);
  ASSERT_EQ(RunSender("-n ab-cd", env_), 0);
  EXPECT_EQ(Lookups(), 1);
  EXPECT_EQ(ReadFile(Sent("abcd.txt")), "0123456789");
  AgeAddressFile(8);
  ASSERT_EQ(RunSender("-n ab-cd", env_), 0);
  EXPECT_EQ(Lookups(), 2);

  // A kept address sealed with another key counts as missing.
  fs::remove(env_.keyPath);
  ASSERT_EQ(RunSender("-n ab-cd", env_), 0);
  EXPECT_EQ(Lookups(), 3);
}

TEST_F(SenderRun, NamesAndAnswersOfTheRun) {
  // No report, or an empty one: nothing to send, nothing asked.
  EXPECT_EQ(RunSender("", env_), 0);
  Report("");
  EXPECT_EQ(RunSender("", env_), 0);
  EXPECT_EQ(Lookups(), 0);

  Report("raport");
  ASSERT_EQ(RunSender("-n " + std::string(20, 'x'), env_), 0);
  const std::string timeName = [] {
    std::time_t t = 1792389802;
    std::tm tm{};
    localtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d=%H-%M-%S.txt", &tm);
    return std::string(text);
  }();
  EXPECT_EQ(ReadFile(Sent(timeName)), "raport")
      << "a name past 16 characters gives the time name";

  // A bad answer of the service: the configuration error, nothing kept.
  fs::remove(dir_ / "program" / kServerAddressFile);
  Answer("Adres: ftp://raport:tajne@127.0.0.1:70000\r\n");
  EXPECT_EQ(RunSender("", env_), -101);
  EXPECT_FALSE(fs::exists(dir_ / "program" / kServerAddressFile));
  EXPECT_EQ(RunSender("-x", env_), -1) << "an unknown option";

  // "-u" with a path on the service's host: a download, no upload.
  Answer("Ważny komunikat");
  ASSERT_EQ(RunSender("-u /wiadomosci/dzis.txt", env_), 0);
  EXPECT_EQ(ReadFile(dir_ / "program" / "KOMUNIKATY.TXT"), "Ważny komunikat");
  EXPECT_EQ(ReadFile(dir_ / "program" / "WYJATKI.TXT"), "raport") << "the unsent report is never overwritten";
}

TEST(PasswordProtection, SealedWithTheUsersOwnKey) {
  const fs::path dir = fs::temp_directory_path() / ("reportsender_key_" + std::to_string(getpid()));
  fs::remove_all(dir);
  const std::string key = (dir / "k" / "brellik.key").string();
  EXPECT_FALSE(UnprotectPassword("abc", key)) << "no key yet: nothing opens";
  const auto sealed = ProtectPassword("tajne hasło", key);
  ASSERT_TRUE(sealed);
  EXPECT_EQ(sealed->find("tajne"), std::string::npos);
  EXPECT_EQ(UnprotectPassword(*sealed, key), "tajne hasło");
  EXPECT_NE(*ProtectPassword("tajne hasło", key), *sealed) << "a fresh nonce each time";
  std::string changed = *sealed;
  changed[changed.size() / 2] = changed[changed.size() / 2] == 'A' ? 'B' : 'A';
  EXPECT_FALSE(UnprotectPassword(changed, key));
  EXPECT_FALSE(UnprotectPassword("***", key));
  fs::permissions(key, fs::perms::group_read, fs::perm_options::add);
  EXPECT_FALSE(UnprotectPassword(*sealed, key)) << "a key others can read is not used";
  EXPECT_FALSE(ProtectPassword("x", key)) << "nor replaced behind the user's back";
  fs::remove_all(dir);
}

}  // namespace
}  // namespace reportsender

namespace reportsender {
namespace {

// The program itself: its folder from the setting, its result as its exit
// status.
TEST(SenderProgram, ExitsWithTheRunsResult) {
  const fs::path dir = fs::temp_directory_path() / ("reportsender_program_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string program = std::string(MESORA_BIN_DIR) + "/brellik";
  auto run = [&](const std::string& args) {
    const std::string command = "BRELLIK_HEADLESS=1 BRELLIK_FOLDER='" + dir.string() + "' BRELLIK_LOOKUP_URL= '" + program + "' " + args;
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? static_cast<signed char>(WEXITSTATUS(status)) : 1000;
  };
  EXPECT_EQ(run(""), 0) << "no report: nothing to send";
  EXPECT_EQ(run("-q"), -1);
  std::ofstream(dir / "WYJATKI.TXT") << "raport";
  EXPECT_EQ(run(""), -51) << "no address service set: a clear error, nothing sent";
  fs::remove_all(dir);
}

}  // namespace
}  // namespace reportsender
