// brellik: sends the host's exception log to the report server, or with
// "-u" fetches a file of messages. It answers with its exit status (0, or
// the sender's error code). Where a display exists it shows its windows,
// yet stays silent (no box) unless "Anuluj" is pressed.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "brellik_window.h"
#include "sender_options.h"
#include "sender_run.h"

namespace {

// The folder of the program file, or BRELLIK_FOLDER for a sender kept
// apart from its files.
std::string ProgramFolder() {
  if (const char* v = std::getenv("BRELLIK_FOLDER"); v && *v == '/') {
    std::string folder = v;
    if (folder.back() != '/') folder += '/';
    return folder;
  }
  char path[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return {};
  std::string exe(path, static_cast<size_t>(n));
  const std::size_t slash = exe.rfind('/');
  return slash == std::string::npos ? std::string() : exe.substr(0, slash + 1);
}

uint64_t NowMs() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

bool HasReport(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
}

// The arguments as one command line again; a token with blanks is quoted.
std::string CommandLine(int argc, char** argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    const std::string token = argv[i];
    if (!line.empty()) line += ' ';
    line += token.find(' ') == std::string::npos && !token.empty() ? token : "\"" + token + "\"";
  }
  return line;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace reportsender;
  SenderEnvironment env = SenderEnvironmentFromSettings(ProgramFolder());
  const std::string line = CommandLine(argc, argv);
  if (!SenderWindowAvailable()) return RunSender(line, env);
  // Nothing to send: no window at all.
  const auto options = ParseSenderOptions(line, env.programFolder);
  if (!options) return -1;
  if (!options->download && !HasReport(options->localFile)) return 0;
  SenderWindowModel model(NowMs());
  env.stop = model.stopFlag();
  env.status = [&](const std::string& t) { model.SetStatus(t); };
  env.detail = [&](const std::string& t) { model.SetDetail(t); };
  env.event = [&](const TransferEvent& e) { model.AddEvent(e); };
  env.progress = [&](int64_t total, int64_t done) { model.SetSizes(total, done); };
  return RunSenderWindow(model, [&] { return RunSender(line, env); });
}
