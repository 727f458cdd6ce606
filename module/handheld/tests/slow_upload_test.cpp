// An order file a handheld uploads slowly through the FTP server rooted in
// the exchange folder (pyftpdlib on loopback, the upload driven piece by
// piece by the test): every pass while it is still arriving leaves it
// alone, the pass after its end mark books it once.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "module/handheld/exchange_dir.h"
#include "module/handheld/tests/booking_fixture.h"

namespace mesora {
namespace {

namespace fs = std::filesystem;

// The server and a handheld's client in one program: its commands come
// on standard input ("stor NAME", "send HEX", "end"), each answered "ok"
// once the client has done it. The server writes each piece as it comes
// (pyftpdlib's own files are buffered: a small upload would show nothing
// in the folder before its end).
constexpr char kFtpUpload[] = R"(import ftplib, logging, sys, threading
logging.basicConfig(level=logging.ERROR)
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer
authorizer = DummyAuthorizer()
authorizer.add_user("bonownik", "tajne", sys.argv[1], perm="elradfmw")
class WrittenAsItComes(AbstractedFS):
    def open(self, filename, mode):
        return open(filename, mode, buffering=0)
class Handler(FTPHandler):
    abstracted_fs = WrittenAsItComes
Handler.authorizer = authorizer
server = FTPServer(("127.0.0.1", 0), Handler)
threading.Thread(target=server.serve_forever, kwargs={"timeout": 0.05}, daemon=True).start()
ftp = ftplib.FTP()
ftp.connect("127.0.0.1", server.address[1], timeout=10)
ftp.login("bonownik", "tajne")
ftp.voidcmd("TYPE I")
data = None
print("ready", flush=True)
for line in sys.stdin:
    words = line.split()
    if words[0] == "stor":
        data = ftp.transfercmd("STOR " + words[1])
    elif words[0] == "send":
        data.sendall(bytes.fromhex(words[1]))
    elif words[0] == "end":
        data.close()
        ftp.voidresp()
    print("ok", flush=True)
ftp.quit()
)";

bool HavePyftpdlib() { return std::system("/usr/bin/python3 -c 'import pyftpdlib' 2>/dev/null") == 0; }

// The program above as a child with a pipe each way.
class FtpUpload {
 public:
  FtpUpload(const fs::path& script, const fs::path& root) {
    std::ofstream(script) << kFtpUpload;
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      ::close(in[1]);
      ::close(out[0]);
      ::execl("/usr/bin/python3", "python3", script.c_str(), root.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    to_ = ::fdopen(in[1], "w");
    from_ = ::fdopen(out[0], "r");
    ready_ = Line() == "ready";
  }
  ~FtpUpload() {
    if (to_) std::fclose(to_);
    if (from_) std::fclose(from_);
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  bool Ready() const { return ready_; }
  // One command; true once the client answered it.
  bool Do(const std::string& command) {
    if (!to_ || std::fprintf(to_, "%s\n", command.c_str()) < 0 || std::fflush(to_) != 0) return false;
    return Line() == "ok";
  }
  bool Send(const std::string& bytes) {
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : bytes) hex += {kHex[c >> 4], kHex[c & 15]};
    return Do("send " + hex);
  }

 private:
  // The child's next line (it answers within ten seconds or is gone).
  std::string Line() {
    char line[64] = {};
    if (!from_ || !std::fgets(line, sizeof line, from_)) return {};
    std::string text = line;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
  }
  pid_t pid_ = -1;
  FILE* to_ = nullptr;
  FILE* from_ = nullptr;
  bool ready_ = false;
};

using SlowUpload = test::BookingTest;

TEST_F(SlowUpload, AnOrderStillArrivingIsBookedOnceItsEndMarkCame) {
  if (!HavePyftpdlib()) GTEST_SKIP() << "pyftpdlib missing";
  FixClock();
  FtpUpload upload(folder_ / "ftp_upload.py", exchange_);
  ASSERT_TRUE(upload.Ready());
  const std::string file = Order("", {"1"}) + char(kHandheldEndMark);
  // Cut inside the header, inside the item line, and before the end mark.
  const size_t cuts[] = {10, file.size() / 2, file.size() - 1, file.size()};
  ASSERT_TRUE(upload.Do("stor 03_a.pal"));
  size_t sent = 0;
  for (size_t cut : cuts) {
    SCOPED_TRACE(cut);
    ASSERT_TRUE(upload.Send(file.substr(sent, cut - sent)));
    sent = cut;
    if (cut == file.size()) ASSERT_TRUE(upload.Do("end"));
    // The server has written what came (five seconds at most).
    std::error_code ec;
    for (int i = 0; i < 500 && fs::file_size(exchange_ / "03_a.pal", ec) < cut; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(fs::file_size(exchange_ / "03_a.pal", ec), cut);
    ImportHandheldOrders(dir_.c_str(), nullptr, catalogue_.get());
    if (cut < file.size()) {
      EXPECT_TRUE(StoredHeaders().empty());
      EXPECT_TRUE(Exists("03_a.pal")) << "a file still arriving stays";
    }
  }
  ImportHandheldOrders(dir_.c_str(), nullptr, catalogue_.get());
  ASSERT_EQ(StoredHeaders().size(), 1u);
  EXPECT_EQ(StoredCounts(StoredHeaders()[0].IdentDok)[0], 1);
  EXPECT_FALSE(Exists("03_a.pal"));
  EXPECT_EQ(kitchen_->Received(7, 1), "Zupa 1;");
}

}  // namespace
}  // namespace mesora
