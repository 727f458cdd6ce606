// The host's side of the web kitchen feed: the program folder, the
// terminal mode, the company record (register 59), the SQL-script runner
// on the `mariadb` client and the shell's open of an address.
//
// Settings (environment of the host program):
//   ORVANTA_PROGRAM_FOLDER   the program folder (default: the executable's)
//   ORVANTA_COMPANY_ID       the company record's identifier (register 59)
//   ORVANTA_MYSQL_CLIENT     the client program (default /usr/bin/mariadb)
//   ORVANTA_SHELL_OPEN       1: addresses are opened with the desktop's
//                            opener (else only recorded)
//   ORVANTA_SHELL_OPENER     that opener (default /usr/bin/xdg-open)
//   ODBCSYSINI               the folder of odbcinst.ini, where the MariaDB
//                            driver is registered as "MySQL ODBC 5.1 Driver"
//                            (default: the build's <program folder>/../odbc
//                            when it holds one)
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "hostapi/lodrik_exports.h"
#include "hostapi/register_descriptor.h"
#include "hostapi/trubek.h"
#include "host/lodrik/core/lodrik.h"
#include "platform/process.h"

extern char** environ;

namespace lodrik {
namespace {

std::mutex g_mutex;
std::string g_shellOpens;
std::string g_scripts;

constexpr int kCompanyRegister = 59;
constexpr size_t kCompanyIdOffset = 2212;
constexpr size_t kCompanyIdLength = 30;

std::string Utf8(const char* text) { return ConvertText(trubek::kMazovia, trubek::kUtf8, text ? text : ""); }

bool SettingOn(const char* name) {
  const char* v = std::getenv(name);
  return v && std::strcmp(v, "1") == 0;
}

// Runs a program by argument vector, standard input from `inputPath` (null:
// /dev/null), its output and errors to /dev/null; its exit status, -1 when
// it could not be run.
int RunWaiting(const std::vector<std::string>& args, const char* inputPath) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, inputPath ? inputPath : "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// An option file value in double quotes, its backslashes and quotes escaped.
std::string OptionValue(const std::string& v) {
  std::string out = "\"";
  for (char c : v) {
    if (c == '\\' || c == '"') out += '\\';
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out += c;
  }
  return out + "\"";
}

// A MySQL identifier in backticks (a backtick doubled).
std::string QuotedIdentifier(const std::string& name) {
  std::string out = "`";
  for (char c : name) {
    out += c;
    if (c == '`') out += '`';
  }
  return out + "`";
}

// unixODBC reads odbcinst.ini once per process: the folder is settled as
// the host library loads, before any connection.
const bool g_odbcFolderSet = [] {
  if (std::getenv("ODBCSYSINI")) return false;
  std::error_code ec;
  const std::filesystem::path odbc =
      std::filesystem::read_symlink("/proc/self/exe", ec).parent_path().parent_path() / "odbc";
  if (ec || !std::filesystem::exists(odbc / "odbcinst.ini", ec)) return false;
  setenv("ODBCSYSINI", odbc.c_str(), 0);
  return true;
}();

}  // namespace

const char* HostProgramFolder() {
  static thread_local std::string folder;
  if (const char* set = std::getenv("ORVANTA_PROGRAM_FOLDER"); set && *set) {
    folder = set;
  } else {
    std::error_code ec;
    folder = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path().string();
  }
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder.c_str();
}

int HostLoadRegisterRecord(int record, RegisterDescriptor* descriptor) {
  if (!descriptor || descriptor->registerId != kCompanyRegister || record != -1) return 0;
  void* buffer = HostInitRegisterBuffer(descriptor, 255);
  if (!buffer || descriptor->recordSize < kCompanyIdOffset + kCompanyIdLength + 1) return 0;
  auto* bytes = static_cast<char*>(buffer);
  std::memset(bytes, 0, descriptor->recordSize);
  const char* id = std::getenv("ORVANTA_COMPANY_ID");
  const std::string text = id ? ConvertText(trubek::kUtf8, trubek::kMazovia, id) : "";
  std::memcpy(bytes + kCompanyIdOffset, text.data(), std::min(text.size(), kCompanyIdLength));
  return 1;
}

int HostRunMySqlScript(int kind, const char* server, int port, const char* database, const char* user,
                       const char* password, const char* scriptPath) {
  (void)kind;
  if (!server || !*server || !database || !*database || !user || !scriptPath) return -1;
  if (port <= 0 || port > 65535) return -1;
  struct stat st {};
  if (::stat(scriptPath, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  const char* clientSetting = std::getenv("ORVANTA_MYSQL_CLIENT");
  const std::string client = clientSetting && *clientSetting ? clientSetting : "/usr/bin/mariadb";
  {
    std::lock_guard lock(g_mutex);
    g_scripts += Utf8(server) + ":" + std::to_string(port) + "/" + Utf8(database) + " " + Utf8(user) + " " +
                 scriptPath + ";";
  }
  // The password goes in an option file only this user may read (mkstemp
  // makes it 0600), removed after the run.
  std::error_code ec;
  std::string optionTemplate = (std::filesystem::temp_directory_path(ec) / "orvanta-mysql-XXXXXX").string();
  if (ec) optionTemplate = "/tmp/orvanta-mysql-XXXXXX";
  char* optionPath = optionTemplate.data();
  const int fd = mkstemp(optionPath);
  if (fd < 0) return -1;
  const std::string options = "[client]\npassword=" + OptionValue(Utf8(password)) + "\n";
  const bool written = ::write(fd, options.data(), options.size()) == static_cast<ssize_t>(options.size());
  ::close(fd);
  int rc = -1;
  if (written) {
    const std::vector<std::string> common = {client,
                                             std::string("--defaults-file=") + optionPath,
                                             "--host=" + Utf8(server),
                                             "--port=" + std::to_string(port),
                                             "--user=" + Utf8(user),
                                             "--protocol=TCP",
                                             "--connect-timeout=10",
                                             "--default-character-set=utf8mb4"};
    std::vector<std::string> create = common;
    create.push_back("--execute=CREATE DATABASE IF NOT EXISTS " + QuotedIdentifier(Utf8(database)) +
                     " CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci");
    rc = RunWaiting(create, nullptr);
    if (rc == 0) {
      std::vector<std::string> run = common;
      run.push_back("--database=" + Utf8(database));
      rc = RunWaiting(run, scriptPath);
    }
  }
  ::unlink(optionPath);
  return rc;
}

int HostShellOpen(const char* verb, const char* address) {
  if (!address || !*address) return -1;
  const std::string v = verb && *verb ? verb : "open";
  {
    std::lock_guard lock(g_mutex);
    g_shellOpens += v + " " + Utf8(address) + ";";
  }
  if (v != "open") return -1;
  if (!SettingOn("ORVANTA_SHELL_OPEN")) return 0;
  // Started without waiting (the opener may stay with the browser); the
  // platform layer collects it when it ends.
  const char* opener = std::getenv("ORVANTA_SHELL_OPENER");
  const std::string program = opener && *opener ? opener : "/usr/bin/xdg-open";
  return platform::StartProcess(program, {program, Utf8(address)}) > 0 ? 0 : -1;
}

const char* HostTestShellOpenLog(int clear) {
  std::lock_guard lock(g_mutex);
  static thread_local std::string copy;
  copy = g_shellOpens;
  if (clear) g_shellOpens.clear();
  return copy.c_str();
}

const char* HostTestMySqlScriptLog(int clear) {
  std::lock_guard lock(g_mutex);
  static thread_local std::string copy;
  copy = g_scripts;
  if (clear) g_scripts.clear();
  return copy.c_str();
}

}  // namespace lodrik
