#pragma once
// The hotel web services' test peer (module/hotels/tests/data/
// hotel_web_peer.py): an HTTPS server of /usr/bin/python3 on 127.0.0.1
// with a certificate made here by openssl, in a temporary folder; a second
// certificate stands for a foreign one.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/mariadb_server.h"

namespace mesora::test {

class HotelWebPeer {
 public:
  // user "" lets every request in.
  HotelWebPeer(const std::string& user, const std::string& password, bool foreignCertificate = false) {
    char pattern[] = "/tmp/mesora-hotelweb-XXXXXX";
    if (!::mkdtemp(pattern)) return;
    folder_ = pattern;
    if (!MakeCertificate("ca") || !MakeCertificate("foreign")) return;
    const std::string served = foreignCertificate ? "foreign" : "ca";
    const std::string script = std::string(MESORA_SOURCE_DIR) + "/module/hotels/tests/data/hotel_web_peer.py";
    pid_ = fork();
    if (pid_ == 0) {
      setpgid(0, 0);
      execl("/usr/bin/python3", "python3", script.c_str(), folder_.c_str(), (folder_ + "/" + served + ".pem").c_str(),
            (folder_ + "/" + served + ".key").c_str(), user.c_str(), password.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    // Waits (bounded) for the port it listens on.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < until) {
      std::ifstream in(folder_ + "/port");
      if (in >> port_) break;
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  ~HotelWebPeer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    std::error_code ec;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
  }
  HotelWebPeer(const HotelWebPeer&) = delete;
  HotelWebPeer& operator=(const HotelWebPeer&) = delete;

  int port() const { return port_; }
  std::string url() const { return "https://127.0.0.1:" + std::to_string(port_); }
  // The certificate the test trusts (the served one unless foreign).
  std::string caFile() const { return folder_ + "/ca.pem"; }
  const std::string& folder() const { return folder_; }
  // The next answers (to every method, or to one: "GET", "POST"):
  // status, delay, content type and body.
  void Answer(int status, const std::string& body, const std::string& type = "application/json", int delayMs = 0,
              const std::string& method = "") const {
    const std::string name = folder_ + "/answer" + (method.empty() ? "" : "." + method);
    std::ofstream out(name + ".tmp", std::ios::binary);
    out << status << ' ' << delayMs << ' ' << type << '\n' << body;
    out.close();
    std::filesystem::rename(name + ".tmp", name);
  }
  // The requests logged so far, one JSON text a line.
  std::vector<std::string> Requests() const {
    std::ifstream in(folder_ + "/log");
    std::vector<std::string> out;
    std::string line;
    while (std::getline(in, line)) out.push_back(line);
    return out;
  }

 private:
  bool MakeCertificate(const std::string& name) const {
    return testsupport::RunProgram({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                                    "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", folder_ + "/" + name + ".key",
                                    "-out", folder_ + "/" + name + ".pem", "-days", "2", "-subj", "/CN=127.0.0.1",
                                    "-addext", "subjectAltName=IP:127.0.0.1"}) == 0;
  }

  std::string folder_;
  int pid_ = -1;
  int port_ = 0;
};

}  // namespace mesora::test
