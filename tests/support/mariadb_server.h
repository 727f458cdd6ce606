#pragma once
// Tests with a MariaDB server: the build's fixture server (started by
// CTest from scripts/test-mariadb.sh into <build>/mariadb-fixture) when it
// runs, else one of the test program's own from the same script, stopped
// when the program ends. Every test makes a database of its own, so tests
// running at once never meet each other's rows.
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

struct MariaDbServer {
  std::string dir;
  std::string socket;
  std::string user;
  std::string password;  // holds ';', '}' and '\''
  int port = 0;
  std::string odbcSysIni;
  int pid = 0;
};

inline bool ReadMariaDbEnv(const std::string& dir, MariaDbServer* s) {
  std::ifstream in(dir + "/env");
  std::map<std::string, std::string> v;
  std::string line;
  while (std::getline(in, line)) {
    const size_t eq = line.find('=');
    if (eq != std::string::npos) v[line.substr(0, eq)] = line.substr(eq + 1);
  }
  if (v["PORT"].empty() || v["PID"].empty()) return false;
  s->dir = dir;
  s->socket = v["SOCKET"];
  s->user = v["USER"];
  s->password = v["PASSWORD"];
  s->port = std::atoi(v["PORT"].c_str());
  s->odbcSysIni = v["ODBCSYSINI"];
  s->pid = std::atoi(v["PID"].c_str());
  return s->pid > 0 && ::kill(s->pid, 0) == 0;
}

// Runs a program by argument vector; its exit status (-1 not run). Its
// standard output goes to *out when given, else with its errors to
// /dev/null.
inline int RunProgram(const std::vector<std::string>& args, std::string* out = nullptr) {
  int fds[2] = {-1, -1};
  if (out && pipe(fds) != 0) return -1;
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(out ? fds[1] : null, 1);
    dup2(null, 2);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  if (out) {
    close(fds[1]);
    char buf[512];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) out->append(buf, static_cast<size_t>(n));
    close(fds[0]);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The driver name "MySQL ODBC 5.1 Driver" is registered in the build's
// odbcinst.ini (<build>/odbc, made at configure time). unixODBC reads the
// file once per process, so ODBCSYSINI is set as the program starts.
inline const bool kOdbcSysIniSet = [] {
  setenv("ODBCSYSINI", (std::string(MESORA_BIN_DIR) + "/../odbc").c_str(), 0);
  return true;
}();

// The server for this test program, or null with the reason in *error.
inline const MariaDbServer* TestMariaDb(std::string* error) {
  static MariaDbServer server;
  static bool tried = false;
  static bool ok = false;
  static std::string reason;
  if (!tried) {
    tried = true;
    const std::string fixture = std::string(MESORA_BIN_DIR) + "/../mariadb-fixture";
    if (ReadMariaDbEnv(fixture, &server)) {
      ok = true;
    } else {
      char templ[] = "/tmp/mesora-mariadb-XXXXXX";
      if (!mkdtemp(templ)) {
        reason = "no temporary folder";
      } else {
        static std::string own = templ;
        const std::string script = std::string(MESORA_SOURCE_DIR) + "/scripts/test-mariadb.sh";
        const int rc = RunProgram({"bash", script, "start", own});
        if (rc == 3) {
          reason = "MariaDB or its ODBC driver is not installed";
        } else if (rc != 0 || !ReadMariaDbEnv(own, &server)) {
          reason = "the test server did not start";
        } else {
          ok = true;
          std::atexit([] { RunProgram({"bash", std::string(MESORA_SOURCE_DIR) + "/scripts/test-mariadb.sh", "stop", own}); });
        }
        if (!ok) RunProgram({"bash", script, "stop", own});
      }
    }
  }
  if (!ok) {
    if (error) *error = reason;
    return nullptr;
  }
  return &server;
}

// Runs SQL as the server's root through its socket: 0 done.
inline int AdminSql(const MariaDbServer& s, const std::string& sql, std::string* out = nullptr) {
  return RunProgram({"mariadb", "--no-defaults", "-S", s.socket, "-uroot", "-N", "-B", "-e", sql}, out);
}

// A fresh utf8mb4 database of the test's own; its name.
inline std::string FreshDatabase(const MariaDbServer& s) {
  static std::atomic<int> counter{0};
  const std::string name = "t" + std::to_string(getpid()) + "_" + std::to_string(++counter);
  AdminSql(s, "DROP DATABASE IF EXISTS " + name + "; CREATE DATABASE " + name +
                  " CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci;");
  return name;
}

inline void DropDatabase(const MariaDbServer& s, const std::string& name) {
  AdminSql(s, "DROP DATABASE IF EXISTS " + name + ";");
}

// A listener on 127.0.0.1 that takes connections and never answers: a
// server that hangs. Port 0 when it could not be made.
class SilentListener {
 public:
  SilentListener() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd_, 4) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      return;
    port_ = ntohs(a.sin_port);
  }
  ~SilentListener() {
    if (fd_ >= 0) close(fd_);
  }
  SilentListener(const SilentListener&) = delete;
  SilentListener& operator=(const SilentListener&) = delete;
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

}  // namespace testsupport
