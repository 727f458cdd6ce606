// The sender's steps: address lookup, report upload, message download.
#include "sender_run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "event_log.h"
#include "ftp_transfer.h"
#include "password_protection.h"
#include "report_names.h"
#include "sender_options.h"
#include "transfer_paths.h"

namespace reportsender {
namespace {

// Runs the sender from its command line to a result code. A download is one HTTP fetch; an upload
// first needs a server address, taken from the kept file while that is fresh and otherwise
// fetched, parsed and kept again before the FTP transfer starts. SenderEnvironment carries the
// program folder, the send limit, the stop flag and the callbacks into both paths. The events of a
// transfer are recorded and passed on once it has returned.
constexpr int kStepLookup = 1011, kStepUpload = 1012, kStepDownload = 1013;

void Tell(const SenderEnvironment& env, const std::vector<TransferEvent>& events) {
  for (const TransferEvent& e : events) {
    RecordEvent(nullptr, e, env.programFolder);
    if (env.event) env.event(e);
  }
}

void Status(const SenderEnvironment& env, const std::string& text) {
  if (env.status) env.status(text);
}

// Gives -1 for a path that is missing or is not a regular file, so one comparison with 0 covers
// these and the empty file.
long long FileSize(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? static_cast<long long>(st.st_size) : -1;
}

int Download(const SenderEnvironment& env, const std::string& url, const std::string& local) {
  HttpGetJob job;
  job.url = url;
  job.localPath = local;
  job.caFile = env.caFile;
  job.sendLimitMs = env.sendLimitMs;
  job.stop = env.stop;
  if (env.netIo) job.netIoFile = JoinPathSlash(env.programFolder, "netio.txt");
  const HttpGetResult r = HttpGet(job);
  Tell(env, r.events);
  return r.code;
}

}  // namespace

SenderEnvironment SenderEnvironmentFromSettings(const std::string& programFolder) {
  SenderEnvironment env;
  env.programFolder = programFolder;
  env.lookup = LookupSettingsFromEnvironment();
  if (const char* v = std::getenv("BRELLIK_CA_FILE")) env.caFile = v;
  if (const char* v = std::getenv("BRELLIK_SEND_LIMIT_MS")) {
    // strtol gives 0 for text that does not start with a number, so such a setting keeps the
    // default, as does anything above ten minutes (600,000 ms).
    const long ms = std::strtol(v, nullptr, 10);
    if (ms > 0 && ms <= 600000) env.sendLimitMs = ms;
  }
  if (const char* v = std::getenv("BRELLIK_NETIO")) env.netIo = std::string(v) == "1";
  return env;
}

std::optional<ServerAddress> ReadServerAddressFile(const std::string& path, bool sealed, const std::string& keyPath) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text(1024, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // A file shorter than 1,024 bytes leaves the stream in a failed state, but gcount() still tells
  // how many bytes arrived; the rest of the buffer is cut off here.
  text.resize(static_cast<std::size_t>(in.gcount()));
  auto address = ParseAddressLine(text, sealed ? 400 : 100);
  if (!address || !sealed) return address;
  const auto password = keyPath.empty() ? UnprotectPassword(address->password) : UnprotectPassword(address->password, keyPath);
  if (!password) return std::nullopt;
  address->password = *password;
  return address;
}

bool WriteServerAddressFile(const std::string& path, const ServerAddress& a, const std::string& keyPath) {
  const auto sealed = keyPath.empty() ? ProtectPassword(a.password) : ProtectPassword(a.password, keyPath);
  // The folders come before the open() below, which creates a file but not the folders above it.
  if (!sealed || MakeFileFolders(path) < 0) return false;
  const std::string line =
      "Adres: " + a.scheme + "://" + a.user + ":" + *sealed + "@" + a.host + ":" + std::to_string(a.port) + "\r\n";
  const std::string aside = path + ".$$$";
  const int fd = ::open(aside.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  // A short write counts as a failure. The fsync comes before the rename, so the final name is not
  // given to content that has yet to reach the disk.
  const bool written = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size()) && ::fsync(fd) == 0;
  // close() stands first in the condition so that the descriptor is released whether or not the
  // write succeeded. On failure the file aside is removed and an earlier kept address stays as it
  // was.
  if (::close(fd) != 0 || !written || std::rename(aside.c_str(), path.c_str()) != 0) {
    std::remove(aside.c_str());
    return false;
  }
  return true;
}

int RunSender(const std::string& commandLine, const SenderEnvironment& env) {
  if (env.programFolder.empty()) return -1;
  const auto options = ParseSenderOptions(commandLine, env.programFolder);
  if (!options) return -1;
  const std::string keyPath = env.keyPath;
  if (options->download) {
    Status(env, "Pobieranie ważnych komunikatów");
    std::string url = options->url;
    // A URL that begins with '/' is a path on the lookup service and is completed from its
    // settings; other URLs go to the download as given.
    if (!url.empty() && url[0] == '/') {
      const auto service = ServicePathUrl(env.lookup, url);
      if (!service) return -51;
      url = *service;
    }
    return Download(env, url, options->localFile);
  }
  // No report to send is a normal end: the result is 0, before any lookup or connection.
  if (FileSize(options->localFile) <= 0) return 0;
  // The name is made once, before the lookup, so it carries the time the run began and not the
  // time the upload starts.
  const std::string remoteName = MakeRemoteReportName(options->remoteName, env.now());
  const std::string addressFile = JoinPathSlash(env.programFolder, kServerAddressFile);
  std::optional<ServerAddress> address;
  struct stat st {};
  if (::stat(addressFile.c_str(), &st) == 0 && AddressFileIsFresh(st.st_mtime, env.now()))
    address = ReadServerAddressFile(addressFile, true, keyPath);
  // At most two rounds: a fresh, readable kept address starts at the upload, anything else at the
  // lookup, which then moves on to the upload. The stop flag is looked at before each step.
  for (int step = address ? kStepUpload : kStepLookup; step != 0;) {
    if (env.stop && env.stop->load()) return -50;
    if (step == kStepLookup) {
      Status(env, "Pobieranie adresu serwera");
      const auto url = LookupUrl(env.lookup);
      if (!url) return -51;
      const std::string answer = JoinPathSlash(env.programFolder, kLookupAnswerFile);
      if (const int code = Download(env, *url, answer)) return code;
      address = ReadServerAddressFile(answer, false, keyPath);
      if (!address) return -101;
      // The service's answer holds the password plain and the kept file holds it sealed. Failing
      // to keep the address ends the run here, before the upload.
      if (!WriteServerAddressFile(addressFile, *address, keyPath)) return -102;
      step = kStepUpload;
      continue;
    }
    Status(env, "Wysyłanie pliku \"" + options->localFile + "\"");
    FtpJob job;
    job.host = address->host;
    job.port = address->port;
    job.user = address->user;
    job.password = address->password;
    job.remoteFolder = options->remoteFolder;
    job.remoteName = remoteName;
    job.localFile = options->localFile;
    job.flags = kFtpUpload | kFtpNoListing | kFtpPassive | kFtpRemoteIsFile;
    job.sendLimitMs = env.sendLimitMs;
    job.stop = env.stop;
    job.status = env.detail;
    job.progress = env.progress;
    const FtpResult r = RunFtpTransfer(job);
    Tell(env, r.events);
    return r.code;
  }
  return 0;
}

}  // namespace reportsender
