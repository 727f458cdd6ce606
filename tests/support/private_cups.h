/*
 * Brings a print scheduler up in the constructor and takes it down, folder included, in the
 * destructor. The constructor picks a port, writes both configuration files, hands the folder to
 * lp when run as root, spawns the daemon and polls until it accepts a connection. A step that
 * fails returns early and leaves Running() false, so check that before calling AddRawQueue.
 * CUPS_SERVER belongs to the whole process, so a second live object would redirect the first one's
 * clients.
 */
#pragma once
// A private CUPS scheduler for the tests: cupsd in a temporary folder on
// 127.0.0.1 (it runs its jobs as lp), with raw queues whose device is a
// socket of a test listener; CUPS_SERVER points the host's client at it.
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

class PrivateCups {
 public:
  PrivateCups() {
    if (::access("/usr/sbin/cupsd", X_OK) != 0 || ::access("/usr/sbin/lpadmin", X_OK) != 0) return;
    char pattern[] = "/tmp/mesora-cups-XXXXXX";
    if (!::mkdtemp(pattern)) return;
    folder_ = pattern;
    for (const char* sub : {"spool", "cache", "state", "log", "tmp", "ppd", "ssl"})
      std::filesystem::create_directories(folder_ / sub);
    port_ = FreePort();
    std::ofstream(folder_ / "cupsd.conf") << "Listen 127.0.0.1:" << port_
                                          << "\nBrowsing Off\nWebInterface No\nDefaultAuthType None\nLogLevel warn\n"
                                             "<Location />\n Order allow,deny\n Allow all\n</Location>\n"
                                             "<Policy default>\n <Limit All>\n  Order allow,deny\n  Allow all\n"
                                             " </Limit>\n</Policy>\n";
    const std::string d = folder_.string();
    std::ofstream(folder_ / "cups-files.conf")
        << "User lp\nGroup lp\nServerRoot " << d << "\nRequestRoot " << d << "/spool\nCacheDir " << d
        << "/cache\nStateDir " << d << "/state\nTempDir " << d << "/tmp\nErrorLog " << d << "/log/error_log\n"
        << "AccessLog " << d << "/log/access_log\nPageLog " << d << "/log/page_log\n"
        << "ServerBin /usr/lib/cups\nDataDir /usr/share/cups\n";
    // Only root can give files away, so for other users the ownership stays as created. This comes
    // after the configuration files are written so that they change hands too.
    if (const passwd* lp = ::getpwnam("lp"); lp && ::geteuid() == 0)
      for (auto& e : std::filesystem::recursive_directory_iterator(folder_))
        if (::chown(e.path().c_str(), lp->pw_uid, lp->pw_gid) != 0) return;
    // The iterator above visits what is in the folder but not the folder itself, which needs its
    // own chown. mkdtemp made it with mode 0700, and 0755 lets other accounts pass through it.
    if (const passwd* lp = ::getpwnam("lp"); lp && ::geteuid() == 0 && ::chown(d.c_str(), lp->pw_uid, lp->pw_gid) != 0)
      return;
    ::chmod(d.c_str(), 0755);
    // -f keeps cupsd in the foreground, so pid_ stays the daemon's own process and the
    // destructor's SIGTERM and waitpid reach it.
    pid_ = Spawn({"/usr/sbin/cupsd", "-f", "-c", d + "/cupsd.conf", "-s", d + "/cups-files.conf"});
    // At most 100 pauses of 50 ms, about five seconds plus the connection attempts.
    for (int i = 0; i < 100 && !Answers(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    running_ = Answers();
    if (running_) ::setenv("CUPS_SERVER", Server().c_str(), 1);
  }
  ~PrivateCups() {
    ::unsetenv("CUPS_SERVER");
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    std::error_code ec;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
  }
  bool Running() const { return running_; }
  std::string Server() const { return "127.0.0.1:" + std::to_string(port_); }
  // A raw queue sending its jobs to 127.0.0.1:port.
  bool AddRawQueue(const std::string& name, int port) {
    // -E placed after -p enables the queue and lets it accept jobs; before -p it would ask for
    // encryption instead.
    const pid_t p = Spawn({"/usr/sbin/lpadmin", "-h", Server(), "-p", name, "-E", "-v",
                           "socket://127.0.0.1:" + std::to_string(port), "-m", "raw"});
    int status = 0;
    ::waitpid(p, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

 private:
  // Port 0, left by the zeroed address, makes the kernel choose; getsockname reads the choice
  // back, and closing the socket frees the port for cupsd.
  static int FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t size = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
    ::close(fd);
    return ntohs(a.sin_port);
  }
  // A completed TCP connect is enough; no print request is sent.
  bool Answers() const {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port_));
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
  }
  // execv does not search PATH, so args[0] has to be a full path. A failed exec ends the child
  // with status 127, which AddRawQueue reports as false. The caller reaps the child.
  static pid_t Spawn(const std::vector<std::string>& args) {
    const pid_t p = ::fork();
    if (p == 0) {
      const int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, 1);
      ::dup2(null, 2);
      std::vector<char*> argv;
      for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    return p;
  }
  std::filesystem::path folder_;
  int port_ = 0;
  pid_t pid_ = -1;
  bool running_ = false;
};

}  // namespace testsupport
