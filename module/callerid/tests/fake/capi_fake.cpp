// A CAPI 2.0 library of our own for the ISDN tests (there is no ISDN
// adapter here). It reads its script when an application registers, from
// the file CAPI_FAKE_SCRIPT names, one step a line:
//     installed <result>      what capi20_isinstalled answers (0: installed)
//     register <result>       what capi20_register answers
//     listen <info>           the Info of the LISTEN_CONF it answers with
//     <hex bytes>             a message for capi20_get_message; an
//                             application id of 0 becomes the registered one
// and appends every message put to the file CAPI_FAKE_JOURNAL, one line
// each: "<command><subcommand> <length> <hex bytes>". When its queue is
// empty, capi20_get_message answers 0x1104.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::mutex g_mutex;
std::deque<std::vector<unsigned char>> g_queue;
unsigned g_installed = 0, g_register = 0, g_listenInfo = 0;
unsigned g_application = 0;
unsigned char g_current[4096];

void ReadScript() {
  g_queue.clear();
  g_installed = g_register = g_listenInfo = 0;
  const char* path = std::getenv("CAPI_FAKE_SCRIPT");
  if (!path) return;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string first;
    if (!(words >> first)) continue;
    if (first == "installed") words >> g_installed;
    else if (first == "register") words >> g_register;
    else if (first == "listen") words >> g_listenInfo;
    else {
      std::vector<unsigned char> bytes;
      std::string hex = first, more;
      while (words >> more) hex += more;
      for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(static_cast<unsigned char>(std::stoul(hex.substr(i, 2), nullptr, 16)));
      if (bytes.size() >= 8) g_queue.push_back(bytes);
    }
  }
}

void Journal(const unsigned char* message) {
  const char* path = std::getenv("CAPI_FAKE_JOURNAL");
  if (!path || !message) return;
  unsigned length = message[0] | (message[1] << 8);
  FILE* f = std::fopen(path, "a");
  if (!f) return;
  std::fprintf(f, "%02X%02X %u ", message[4], message[5], length);
  for (unsigned i = 0; i < length; ++i) std::fprintf(f, "%02X", message[i]);
  std::fprintf(f, "\n");
  std::fclose(f);
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) unsigned capi20_isinstalled() {
  std::lock_guard lock(g_mutex);
  ReadScript();
  return g_installed;
}

__attribute__((visibility("default"))) unsigned capi20_register(unsigned, unsigned, unsigned, unsigned* application) {
  std::lock_guard lock(g_mutex);
  if (g_register != 0) return g_register;
  g_application = 7;
  if (application) *application = g_application;
  return 0;
}

__attribute__((visibility("default"))) unsigned capi20_release(unsigned application) {
  std::lock_guard lock(g_mutex);
  if (application != g_application) return 0x1101;
  g_application = 0;
  return 0;
}

__attribute__((visibility("default"))) unsigned capi20_put_message(unsigned application, unsigned char* message) {
  std::lock_guard lock(g_mutex);
  if (application != g_application || !message) return 0x1101;
  Journal(message);
  if (message[4] == 0x05 && message[5] == 0x80) {
    // LISTEN_CONF: controller and Info.
    std::vector<unsigned char> conf(14, 0);
    conf[0] = 14;
    conf[2] = static_cast<unsigned char>(g_application);
    conf[4] = 0x05;
    conf[5] = 0x81;
    conf[6] = message[6];
    conf[7] = message[7];
    conf[8] = 1;
    conf[12] = static_cast<unsigned char>(g_listenInfo & 0xFF);
    conf[13] = static_cast<unsigned char>(g_listenInfo >> 8);
    g_queue.push_front(conf);
  }
  return 0;
}

__attribute__((visibility("default"))) unsigned capi20_get_message(unsigned application, unsigned char** message) {
  std::lock_guard lock(g_mutex);
  if (message) *message = nullptr;
  if (application != g_application) return 0x1101;
  if (g_queue.empty()) return 0x1104;
  std::vector<unsigned char> next = g_queue.front();
  g_queue.pop_front();
  if (next.size() > sizeof g_current) next.resize(sizeof g_current);
  if (next[2] == 0 && next[3] == 0) next[2] = static_cast<unsigned char>(g_application);
  std::memcpy(g_current, next.data(), next.size());
  if (message) *message = g_current;
  return 0;
}

__attribute__((visibility("default"))) unsigned char* capi20_get_manufacturer(unsigned, unsigned char* buffer) {
  if (buffer) std::strcpy(reinterpret_cast<char*>(buffer), "capi fake");
  return buffer;
}

__attribute__((visibility("default"))) unsigned char* capi20_get_serial_number(unsigned, unsigned char* buffer) {
  if (buffer) std::strcpy(reinterpret_cast<char*>(buffer), "0001");
  return buffer;
}

__attribute__((visibility("default"))) unsigned capi20_waitformessage(unsigned, void*) { return 0; }

}  // extern "C"
