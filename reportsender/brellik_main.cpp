// brellik: sends the host's exception log to the report server, or with
// "-u" fetches a file of messages. Silent: it shows nothing and answers
// with its exit status (0, or the sender's error code).
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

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
  const reportsender::SenderEnvironment env = reportsender::SenderEnvironmentFromSettings(ProgramFolder());
  return reportsender::RunSender(CommandLine(argc, argv), env);
}
