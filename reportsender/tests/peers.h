#pragma once
// Loopback peers of the sender's tests, each a python program started by
// the test: the report server (pyftpdlib, users "raport" with every right
// and "czytelnik" with reading only, both with the password "tajne"; "bez-mlsd"
// takes MLSD away) and an address service behind TLS that answers every
// GET with a file's bytes and notes each path asked for.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace reportsender::testpeers {

inline constexpr char kFtpPeer[] = R"(import logging, sys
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

// argv: certificate, key, answer file, file of the paths asked for.
inline constexpr char kTlsServicePeer[] = R"(import http.server, ssl, sys
class Answer(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        with open(sys.argv[4], "a") as log:
            log.write(self.path + "\n")
        body = open(sys.argv[3], "rb").read()
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def log_message(self, *args):
        pass
server = http.server.HTTPServer(("127.0.0.1", 0), Answer)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(sys.argv[1], sys.argv[2])
server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
)";

inline bool HavePython(const char* module) {
  return std::system(("/usr/bin/python3 -c 'import " + std::string(module) + "' 2>/dev/null").c_str()) == 0;
}

// A certificate for 127.0.0.1 (cert.pem, key.pem) in the folder.
inline bool MakeCertificate(const std::filesystem::path& folder) {
  const std::string make = "cd '" + folder.string() +
                           "' && /usr/bin/openssl req -x509 -newkey rsa:2048 -nodes -keyout key.pem -out cert.pem "
                           "-days 1 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 >/dev/null 2>&1";
  return std::filesystem::exists("/usr/bin/openssl") && std::system(make.c_str()) == 0;
}

// Writes the script into the folder and starts it with its arguments; the
// port it prints first, 0 when it did not start.
inline pid_t StartPeer(const std::filesystem::path& folder, const char* name, const char* script,
                       const std::vector<std::string>& args, int* port) {
  const std::string path = (folder / name).string();
  std::ofstream(path) << script;
  int fds[2];
  *port = 0;
  if (::pipe(fds) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(fds[1], 1);
    ::close(fds[0]);
    std::vector<char*> argv{const_cast<char*>("python3"), const_cast<char*>(path.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv("/usr/bin/python3", argv.data());
    ::_exit(127);
  }
  ::close(fds[1]);
  std::string text;
  char c;
  while (::read(fds[0], &c, 1) == 1 && c != '\n') text += c;
  ::close(fds[0]);
  *port = text.empty() ? 0 : std::atoi(text.c_str());
  return pid;
}

inline void StopPeer(pid_t* pid) {
  if (*pid > 0) {
    ::kill(*pid, SIGTERM);
    ::waitpid(*pid, nullptr, 0);
  }
  *pid = -1;
}

inline std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace reportsender::testpeers
