// The sender's FTP upload and download against pyftpdlib on loopback: a
// user with a password, passive data connections, a read-only user, and a
// server without MLSD.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "ftp_transfer.h"

namespace reportsender {
namespace {

namespace fs = std::filesystem;

const char kPeer[] = R"(import logging, sys
logging.basicConfig(level=logging.WARNING)
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer
root = sys.argv[1]
authorizer = DummyAuthorizer()
authorizer.add_user("raport", "tajne", root, perm="elradfmw")
authorizer.add_user("czytelnik", "tajne", root, perm="elr")
class Handler(FTPHandler):
    pass
Handler.authorizer = authorizer
if len(sys.argv) > 2 and sys.argv[2] == "bez-mlsd":
    Handler.proto_cmds = {k: v for k, v in FTPHandler.proto_cmds.items() if k != "MLSD"}
server = FTPServer(("127.0.0.1", 0), Handler)
print(server.address[1], flush=True)
server.serve_forever(timeout=0.2)
)";

std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string Events(const FtpResult& r) {
  std::string all;
  for (const TransferEvent& e : r.events) all += std::to_string(e.type) + " " + e.text + "\n";
  return all;
}

class FtpTransfer : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::system("/usr/bin/python3 -c 'import pyftpdlib' 2>/dev/null") != 0) GTEST_SKIP() << "pyftpdlib missing";
    char pattern[] = "/tmp/reportsender_ftp_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder_ = pattern;
    fs::create_directories(folder_ / "server");
    fs::create_directories(folder_ / "local");
    std::ofstream(folder_ / "peer.py") << kPeer;
  }
  void TearDown() override {
    StopPeer();
    std::error_code ec;
    if (!folder_.empty()) fs::remove_all(folder_, ec);
  }
  void StartPeer(const char* mode = "") {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    peer_ = ::fork();
    if (peer_ == 0) {
      ::dup2(fds[1], 1);
      ::close(fds[0]);
      const std::string script = (folder_ / "peer.py").string(), root = (folder_ / "server").string();
      ::execl("/usr/bin/python3", "python3", script.c_str(), root.c_str(), mode, nullptr);
      ::_exit(127);
    }
    ::close(fds[1]);
    std::string port;
    char c;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') port += c;
    ::close(fds[0]);
    ASSERT_FALSE(port.empty()) << "the peer did not start";
    port_ = std::stoi(port);
  }
  void StopPeer() {
    if (peer_ > 0) {
      ::kill(peer_, SIGTERM);
      ::waitpid(peer_, nullptr, 0);
      peer_ = -1;
    }
  }
  FtpJob Job(const std::string& user = "raport") const {
    FtpJob job;
    job.host = "127.0.0.1";
    job.port = port_;
    job.user = user;
    job.password = "tajne";
    job.sendLimitMs = 5000;
    job.stallLimitMs = 5000;
    return job;
  }
  fs::path folder_;
  pid_t peer_ = -1;
  int port_ = 0;
};

TEST_F(FtpTransfer, TheReportGoesUpUnderItsRemoteNameIntoAFolderMadeForIt) {
  StartPeer();
  std::ofstream(folder_ / "local" / "WYJATKI.TXT") << "raport bledu\r\n";
  FtpJob job = Job();
  job.flags = kFtpUpload | kFtpPassive | kFtpRemoteIsFile;
  job.remoteFolder = "/!exc/";
  job.remoteName = "2026-10-19=14-03-22.txt";
  job.localFile = (folder_ / "local" / "WYJATKI.TXT").string();
  std::vector<std::string> lines;
  job.status = [&](const std::string& line) { lines.push_back(line); };
  const FtpResult r = RunFtpTransfer(job);
  ASSERT_EQ(r.code, 0) << Events(r);
  EXPECT_EQ(Read(folder_ / "server" / "!exc" / "2026-10-19=14-03-22.txt"), "raport bledu\r\n") << "bytes as they are";
  EXPECT_TRUE(fs::exists(folder_ / "local" / "WYJATKI.TXT"));
  EXPECT_NE(Events(r).find("Pomyślnie wysłano plik"), std::string::npos);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "Sukces");
  EXPECT_EQ(lines[lines.size() - 2], "Wys.[14 z 14 B]");

  // Sending again over the same name replaces it; the folder is there now.
  std::ofstream(folder_ / "local" / "WYJATKI.TXT") << "drugi";
  const FtpResult again = RunFtpTransfer(job);
  EXPECT_EQ(again.code, 0) << Events(again);
  EXPECT_EQ(Read(folder_ / "server" / "!exc" / "2026-10-19=14-03-22.txt"), "drugi");
}

TEST_F(FtpTransfer, MatchingFilesGoUpAndDownAndAreDeletedWhenAsked) {
  StartPeer();
  for (const char* name : {"A.TXT", "B.TXT", "C.LOG"}) std::ofstream(folder_ / "local" / name) << name;
  FtpJob up = Job();
  up.flags = kFtpUpload | kFtpPassive | kFtpDeleteSource;
  up.remoteFolder = "/skrzynka/";
  up.localFile = (folder_ / "local" / "*.TXT").string();
  FtpResult r = RunFtpTransfer(up);
  ASSERT_EQ(r.code, 0) << Events(r);
  EXPECT_EQ(Read(folder_ / "server" / "skrzynka" / "A.TXT"), "A.TXT");
  EXPECT_EQ(Read(folder_ / "server" / "skrzynka" / "B.TXT"), "B.TXT");
  EXPECT_FALSE(fs::exists(folder_ / "server" / "skrzynka" / "C.LOG"));
  EXPECT_FALSE(fs::exists(folder_ / "local" / "A.TXT")) << "sent files are deleted";
  EXPECT_TRUE(fs::exists(folder_ / "local" / "C.LOG"));

  // Counting only: nothing is fetched.
  FtpJob count = Job();
  count.flags = kFtpPassive | kFtpListOnly;
  count.remoteFolder = "/skrzynka/";
  count.remoteName = "*.txt";
  count.localFile = (folder_ / "local" / "x").string();
  r = RunFtpTransfer(count);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.remoteCount, 2) << "the pattern matches without regard to case";
  EXPECT_FALSE(fs::exists(folder_ / "local" / "A.TXT"));

  // Down again into a folder with an older A.TXT, deleting on the server.
  std::ofstream(folder_ / "local" / "A.TXT") << "stary";
  FtpJob down = count;
  down.flags = kFtpPassive | kFtpDeleteSource;
  down.localFile = (folder_ / "local").string() + "/";
  r = RunFtpTransfer(down);
  ASSERT_EQ(r.code, 0) << Events(r);
  EXPECT_EQ(Read(folder_ / "local" / "A.TXT"), "A.TXT");
  EXPECT_EQ(Read(folder_ / "local" / "B.TXT"), "B.TXT");
  EXPECT_EQ(r.transferred, 10);
  EXPECT_FALSE(fs::exists(folder_ / "server" / "skrzynka" / "A.TXT"));
  EXPECT_FALSE(fs::exists(folder_ / "local" / "A.TXT.$$$"));
}

TEST_F(FtpTransfer, AServerWithoutMachineListingsIsAskedForNames) {
  StartPeer("bez-mlsd");
  fs::create_directories(folder_ / "server" / "in");
  std::ofstream(folder_ / "server" / "in" / "wiadomosc.txt") << "czesc";
  FtpJob down = Job();
  down.flags = kFtpPassive;
  down.remoteFolder = "/in/";
  down.remoteName = "wiadomosc.txt";
  down.localFile = (folder_ / "local" / "wiadomosc.txt").string();
  const FtpResult r = RunFtpTransfer(down);
  ASSERT_EQ(r.code, 0) << Events(r);
  EXPECT_EQ(r.remoteCount, 1);
  EXPECT_EQ(Read(folder_ / "local" / "wiadomosc.txt"), "czesc");
}

TEST_F(FtpTransfer, FailuresGiveTheirCodesAndKeepWhatWasThere) {
  StartPeer();
  std::ofstream(folder_ / "local" / "WYJATKI.TXT") << "raport";
  std::ofstream(folder_ / "local" / "stary.txt") << "stary";
  fs::create_directories(folder_ / "server" / "in");
  std::ofstream(folder_ / "server" / "in" / "stary.txt") << "nowy";
  struct Case {
    const char* what;
    std::string user, password;
    int flags;
    std::string folder;
    int code;
  } cases[] = {
      {"a wrong password", "raport", "zle", kFtpUpload | kFtpPassive | kFtpRemoteIsFile, "/!exc/", -4},
      {"a folder that cannot be made", "czytelnik", "tajne", kFtpUpload | kFtpPassive | kFtpRemoteIsFile, "/!exc/", -21},
      {"a folder with no listing right", "czytelnik", "tajne", kFtpUpload | kFtpPassive | kFtpRemoteIsFile, "/in/", -23},
  };
  for (const Case& c : cases) {
    FtpJob job = Job(c.user);
    job.password = c.password;
    job.flags = c.flags;
    job.remoteFolder = c.folder;
    job.remoteName = "a.txt";
    job.localFile = (folder_ / "local" / "WYJATKI.TXT").string();
    const FtpResult r = RunFtpTransfer(job);
    EXPECT_EQ(r.code, c.code) << c.what << "\n" << Events(r);
    EXPECT_EQ(r.events.empty() ? -1 : r.events.back().type, 0) << c.what << ": the failure is an error event";
  }
  EXPECT_FALSE(fs::exists(folder_ / "server" / "in" / "a.txt"));

  // A stop asked for before the transfer ends it with -50, the local file
  // as it was.
  std::atomic<bool> stop{true};
  FtpJob down = Job();
  down.flags = kFtpPassive;
  down.remoteFolder = "/in/";
  down.remoteName = "stary.txt";
  down.localFile = (folder_ / "local" / "stary.txt").string();
  down.stop = &stop;
  EXPECT_EQ(RunFtpTransfer(down).code, -50);
  EXPECT_EQ(Read(folder_ / "local" / "stary.txt"), "stary");

  // Nothing on the server matches: nothing is fetched, and that is no error.
  stop = false;
  down.remoteName = "brak*.txt";
  EXPECT_EQ(RunFtpTransfer(down).code, 0);

  // No server on the port.
  StopPeer();
  down.remoteName = "stary.txt";
  const FtpResult gone = RunFtpTransfer(down);
  EXPECT_EQ(gone.code, -4) << Events(gone);
  EXPECT_EQ(Read(folder_ / "local" / "stary.txt"), "stary");
}

}  // namespace
}  // namespace reportsender
