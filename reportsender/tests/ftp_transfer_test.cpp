// The sender's FTP upload and download against pyftpdlib on loopback: a
// user with a password, passive data connections, a read-only user, and a
// server without MLSD.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "ftp_transfer.h"
#include "peers.h"

namespace reportsender {
namespace {

namespace fs = std::filesystem;

using testpeers::ReadFile;

// Runs real FTP transfers against a Python server started for each test, with its files and the
// sender's in two subfolders of one temporary folder. A test starts the peer, fills the folders,
// runs jobs built from a common base and compares result codes, events and the files on both
// sides. This function turns a result's events into text, for the messages of failed checks and
// for searching.
std::string Events(const FtpResult& r) {
  std::string all;
  for (const TransferEvent& e : r.events) all += std::to_string(e.type) + " " + e.text + "\n";
  return all;
}

class FtpTransfer : public ::testing::Test {
 protected:
  // Without pyftpdlib the test is skipped before any folder is made, which leaves folder_ empty.
  void SetUp() override {
    if (!testpeers::HavePython("pyftpdlib")) GTEST_SKIP() << "pyftpdlib missing";
    // mkdtemp writes the chosen name over the X's, so the pattern must be a writable array and not
    // a pointer to a literal.
    char pattern[] = "/tmp/reportsender_ftp_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder_ = pattern;
    fs::create_directories(folder_ / "server");
    fs::create_directories(folder_ / "local");
  }
  // TearDown also runs after a skip in SetUp, hence the check for an empty folder_. The peer is
  // stopped first, as its files lie in the folder that is removed.
  void TearDown() override {
    StopPeer();
    std::error_code ec;
    if (!folder_.empty()) fs::remove_all(folder_, ec);
  }
  void StartPeer(const char* mode = "") {
    peer_ = testpeers::StartPeer(folder_, "peer.py", testpeers::kFtpPeer, {(folder_ / "server").string(), mode}, &port_);
    // A fatal check inside a helper returns from the helper only; the calling test carries on.
    ASSERT_GT(port_, 0) << "the peer did not start";
  }
  void StopPeer() { testpeers::StopPeer(&peer_); }
  // Reads port_, so it has to be called after StartPeer. The short limits keep a hanging transfer
  // from holding up the tests for long.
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
  // Collects the status lines in order, so that the last two can be checked below.
  job.status = [&](const std::string& line) { lines.push_back(line); };
  const FtpResult r = RunFtpTransfer(job);
  ASSERT_EQ(r.code, 0) << Events(r);
  EXPECT_EQ(ReadFile(folder_ / "server" / "!exc" / "2026-10-19=14-03-22.txt"), "raport bledu\r\n") << "bytes as they are";
  EXPECT_TRUE(fs::exists(folder_ / "local" / "WYJATKI.TXT"));
  EXPECT_NE(Events(r).find("Pomyślnie wysłano plik"), std::string::npos);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "Sukces");
  // "raport bledu" is 12 bytes and the line end 2, which makes the 14.
  EXPECT_EQ(lines[lines.size() - 2], "Wys.[14 z 14 B]");

  // Sending again over the same name replaces it; the folder is there now.
  std::ofstream(folder_ / "local" / "WYJATKI.TXT") << "drugi";
  // The second text has 5 bytes against 14, so a file overwritten without being cut would still
  // show the tail of the first.
  const FtpResult again = RunFtpTransfer(job);
  EXPECT_EQ(again.code, 0) << Events(again);
  EXPECT_EQ(ReadFile(folder_ / "server" / "!exc" / "2026-10-19=14-03-22.txt"), "drugi");
}

TEST_F(FtpTransfer, MatchingFilesGoUpAndDownAndAreDeletedWhenAsked) {
  StartPeer();
  // Each file holds its own name, 5 bytes, so the content tells which file arrived where.
  for (const char* name : {"A.TXT", "B.TXT", "C.LOG"}) std::ofstream(folder_ / "local" / name) << name;
  FtpJob up = Job();
  up.flags = kFtpUpload | kFtpPassive | kFtpDeleteSource;
  up.remoteFolder = "/skrzynka/";
  // The pattern picks A.TXT and B.TXT; C.LOG is there to show that a file it does not match is
  // neither sent nor deleted.
  up.localFile = (folder_ / "local" / "*.TXT").string();
  FtpResult r = RunFtpTransfer(up);
  ASSERT_EQ(r.code, 0) << Events(r);
  EXPECT_EQ(ReadFile(folder_ / "server" / "skrzynka" / "A.TXT"), "A.TXT");
  EXPECT_EQ(ReadFile(folder_ / "server" / "skrzynka" / "B.TXT"), "B.TXT");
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
  // The upload deleted the local A.TXT, so finding one here would mean that the counting job had
  // fetched it.
  EXPECT_FALSE(fs::exists(folder_ / "local" / "A.TXT"));

  // Down again into a folder with an older A.TXT, deleting on the server.
  std::ofstream(folder_ / "local" / "A.TXT") << "stary";
  // The copy keeps the remote folder and the "*.txt" pattern; the new flags drop kFtpListOnly, so
  // this time the files are fetched.
  FtpJob down = count;
  down.flags = kFtpPassive | kFtpDeleteSource;
  // The closing slash names a folder, into which both files go under their own names.
  down.localFile = (folder_ / "local").string() + "/";
  r = RunFtpTransfer(down);
  ASSERT_EQ(r.code, 0) << Events(r);
  EXPECT_EQ(ReadFile(folder_ / "local" / "A.TXT"), "A.TXT");
  EXPECT_EQ(ReadFile(folder_ / "local" / "B.TXT"), "B.TXT");
  // Two files of 5 bytes each.
  EXPECT_EQ(r.transferred, 10);
  EXPECT_FALSE(fs::exists(folder_ / "server" / "skrzynka" / "A.TXT"));
  EXPECT_FALSE(fs::exists(folder_ / "local" / "A.TXT.$$$"));
}

TEST_F(FtpTransfer, AServerWithoutMachineListingsIsAskedForNames) {
  // The mode is handed to the peer script as an argument; it makes this the server without MLSD.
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
  EXPECT_EQ(ReadFile(folder_ / "local" / "wiadomosc.txt"), "czesc");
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
  // The rows run in order against one server. The first fails at the login and makes no folder, so
  // "/!exc/" is still missing for the second, while "/in/" exists for the third; the same user
  // therefore fails at two different points.
  for (const Case& c : cases) {
    FtpJob job = Job(c.user);
    job.password = c.password;
    job.flags = c.flags;
    job.remoteFolder = c.folder;
    job.remoteName = "a.txt";
    job.localFile = (folder_ / "local" / "WYJATKI.TXT").string();
    const FtpResult r = RunFtpTransfer(job);
    EXPECT_EQ(r.code, c.code) << c.what << "\n" << Events(r);
    // The -1 stands in for a missing event, so that a failure without events fails this check and
    // back() is not called on an empty list.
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
  // The local file already exists with other content than the server's, so a transfer that went
  // ahead despite the stop would show in the next check.
  EXPECT_EQ(RunFtpTransfer(down).code, -50);
  EXPECT_EQ(ReadFile(folder_ / "local" / "stary.txt"), "stary");

  // Nothing on the server matches: nothing is fetched, and that is no error.
  stop = false;
  down.remoteName = "brak*.txt";
  EXPECT_EQ(RunFtpTransfer(down).code, 0);

  // No server on the port.
  StopPeer();
  // port_ still holds the number the stopped peer was using, so the job now meets a port without a
  // server.
  down.remoteName = "stary.txt";
  const FtpResult gone = RunFtpTransfer(down);
  // The same code as for the wrong password above: connecting and logging in share -4.
  EXPECT_EQ(gone.code, -4) << Events(gone);
  EXPECT_EQ(ReadFile(folder_ / "local" / "stary.txt"), "stary");
}

}  // namespace
}  // namespace reportsender
